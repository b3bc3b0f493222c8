// Model description text from a damaged or hostile source: read, then every
// animation, command, sprite frame and collision cell answers its queries.
#include <cstddef>
#include <cstdint>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "render/model/ModelResource.h"

namespace {

// Tiles of 64 with two grid cells a side, so offsets and turned grids are measured.
bool setUp()
{
    setReportSink([](int, const String&) {});
    Database::create();
    RandomSystem::create();
    static const char kGameSystem[] = "GameSystem {\n TileSize 64\n GridSize 32\n LevelTileWidth 64\n"
                                      " LevelTileHeight 48\n BlockTileWidth 16\n BlockTileHeight 16\n}\n";
    gDatabase->beginSubDatabase("system.gdb", 0, -1);
    gDatabase->readEntries(kGameSystem, static_cast<int>(sizeof(kGameSystem) - 1));
    GameDefinitions::create();
    return gGameDefinitions != nullptr;
}

} // namespace

// Keeps the reads from being optimised away.
volatile int64_t gSink;

// Frames and times are whatever a file gives: summed in 64 bits, and a time
// only once it fits.
int64_t whole(float value) { return value > -1e15f && value < 1e15f ? static_cast<int64_t>(value) : 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = setUp();
    (void)ready;
    Resource* made = ModelResource::create("fuzz.mdl", const_cast<uint8_t*>(data), static_cast<uint32_t>(size), 0);
    auto* model = static_cast<ModelResource*>(made);
    int64_t sum = 0;
    for (int a = 0; a < model->getAnimationCount(); ++a) {
        const Animation* animation = model->getAnimation(a);
        const int frames = animation->getNumFrames();
        for (int type = -1; type <= 6; ++type)
            for (int frame = -1; frame <= frames && frame < 64; ++frame)
                for (bool client : {true, false})
                    for (int i = animation->findFirstCommand(type, frame, client); i >= 0;
                         i = animation->findCommand(type, frame, i, client))
                        sum += animation->getCommand(i, client)->frame;
        for (const AnimationCommand& command : animation->serverCommands)
            sum += int64_t{animation->getCommandFrame(command.name)} + static_cast<int64_t>(command.args.size());
        sum += whole(animation->getCommandTime("x", 0.0f) + animation->getDuration());
        for (int d = -1; d <= 8; ++d)
            sum += animation->getSpriteTexture(d, frames / 2) != nullptr;
        sum += model->findRandomAnimation(animation->name);
    }
    for (int d = 0; d < 8; ++d) {
        const int w = model->getCollisionWidth(d);
        const int h = model->getCollisionHeight(d);
        for (int r = -1; r <= h && r < 256; ++r)
            for (int c = -1; c <= w && c < 256; ++c)
                sum += model->isCollisionCell(c, r, d);
        sum += whole(model->getOffset(d).x) + model->getCollisionGridOffsetX(d);
    }
    delete made;
    gSink = sum;
    return 0;
}
