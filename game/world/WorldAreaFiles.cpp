// The World's area-file processor: levels request their area files by name and
// the loader thread reads them through it.
#include <climits>

#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/diag/MemorySystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/world/AreaResource.h"
#include "game/world/World.h"

// Hooks area files into the resource system: registration ties the name "ara" to a callback, which
// parses the bytes it is handed into a new AreaResource and returns that even when it warns of
// damage.
void World::init() { registerAreaFileProcessor(); }

void World::registerAreaFileProcessor()
{
    if (gResourceSystem)
        gResourceSystem->registerFileProcessor("ara", &World::createAreaResource, nullptr, kMemoryGeneral, true,
                                               String(), true, nullptr);
}

Resource* World::createAreaResource(const String& name, void* data, uint32_t size, int)
{
    auto* area = new AreaResource;
    area->setOwnsData(false);
    TokenParser parser;
    // The parser takes its length as an int, so a larger size is cut to INT_MAX instead of turning
    // negative.
    parser.setText(data, size > INT_MAX ? INT_MAX : static_cast<int>(size), false);
    area->load(parser);
    if (!area->getDamage().empty())
        reportWarning("%s is damaged: %s; it is read as far as it goes\n", name.c_str(), area->getDamage().c_str());
    // Bad values are counted apart from damage, so one file can raise both warnings.
    if (area->getNumBadValues() > 0)
        reportWarning("%s: %d values outside their lists or ranges read as empty\n", name.c_str(),
                      area->getNumBadValues());
    return area;
}
