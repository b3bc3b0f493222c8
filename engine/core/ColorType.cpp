#include "engine/core/ColorType.h"

#include "engine/core/EnumLookup.h"

namespace {

const String* colorTypeNames()
{
    // Built on first use so that lookups from other static initialisers are safe.
    static const String names[kColorTypeCount] = {
#define GV_COLOR_NAME(name, r, g, b) #name,
        GV_NAMED_COLORS(GV_COLOR_NAME)
#undef GV_COLOR_NAME
            "",
    };
    return names;
}

} // namespace

ColorType colorTypeFromName(const String& name)
{
    return static_cast<ColorType>(
        enumNameToNum(name, colorTypeNames(), kColorTypeCount, kColorNone, "ColorType", true));
}
