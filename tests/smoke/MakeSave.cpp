#include "tests/smoke/MakeSave.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/Application.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Player.h"
#include "game/server/Game.h"
#include "game/world/PathFinder.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "render/model/ModelSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/net/harness/GameServices.h"

namespace {

constexpr const char* kProfile = "Smoke";
constexpr uint32_t kStepMs = 50;
constexpr int kSteps = 40;
// Frames the start may take before the player stands on its loaded level.
constexpr int kMaxStartFrames = 400;

// The game's lines are kept and shown only when the save fails: the client
// here asks for fonts and sounds that nothing in this process can load.
std::string gLines;

void keepLine(int, const String& text) { gLines += text.c_str(); }

bool fail(const char* what)
{
    std::fprintf(stderr, "savedump: make-save: %s\n", what);
    return false;
}

// One frame of the application's order as far as the game goes: the world
// loads the levels asked for, then the network steps run. Every load asked
// for is waited for, so what the game reads of models never depends on the
// loader's pace.
void step()
{
    gWorld->update();
    gResourceSystem->waitForAllLoads();
    GameServices::runNetworkFrame(kStepMs);
}

bool run(const char* line) { return gCommandSystem->execute(line, false, CommandSource::Console); }

bool entered()
{
    const PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    return gClientSystem->getState() == ClientSystem::kStateInGame && player && player->getBody() &&
           gWorld->isLevelLoaded(player->getPosition().level);
}

// A whole number from 0 to the most, or false.
bool readCount(const char* text, long most, int& out)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!*text || *end || n < 0 || n > most)
        return false;
    out = static_cast<int>(n);
    return true;
}

// The server's player of this client, whose purse the save then holds.
bool setMoney(int copper)
{
    auto* player = dynamic_cast<Player*>(gGame ? gGame->getEntity(gGameClient->getLocalEntityNumber()) : nullptr);
    if (!player)
        return fail("the player has no entity on the server");
    player->getStats()->set(kCharacterStatMoney, copper);
    // The client hears of it before it saves.
    for (int i = 0; i < 10; ++i)
        step();
    return gGameClient->getPlayer()->getStat(kCharacterStatMoney) == copper ||
           fail("the purse did not reach the client");
}

bool playAndSave(const MakeSaveOptions& options)
{
    const uint32_t seed = options.seed;
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"UserName", kProfile},
                                      {"NewUserName", kProfile},
                                      {"UserDifficultyLevel", "Champion"},
                                      {"PlayerName", "Aldra"},
                                      {"PlayerClass", "ClassWarden"},
                                      {"WorldName", "World"},
                                      {"CovenantDifficultyLevel", "Average"},
                                      {"WorldDifficultyLevel", "Normal"}})
        GameServices::setVar(name, value);
    if (options.covenants >= 0)
        GameServices::setVar("NumCovenants", std::to_string(options.covenants));
    GameClient::registerCommands();
    registerApplicationCommands();
    gGameClient->newUser();
    if (gGameClient->getUserName() != kProfile)
        return fail("the profile could not be made");
    for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
        RandomSystem::seedStream(stream, seed);
    if (!run("start both 0"))
        return fail("the start command did not run");
    for (int i = 0; i < kMaxStartFrames && !entered(); ++i)
        step();
    if (!entered())
        return fail("the player did not enter the game");
    if (options.skillPoints >= 0) {
        Player* server = gGame ? gGame->getLocalPlayer() : nullptr;
        if (!server)
            return fail("the server has no player");
        server->getStats()->set(kCharacterStatSkillPointsLeft, options.skillPoints);
    }
    for (int i = 0; i < kSteps; ++i)
        step();
    if (options.money >= 0 && !setMoney(options.money))
        return false;
    // As the program saves on exit.
    gClientSystem->saveCharacter();
    if (!gServerSystem->isGameRunning() || !gServerSystem->saveWorld(kProfile))
        return fail("the world was not saved");
    run("exitWithoutSave");
    return true;
}

} // namespace

bool parseMakeSaveOptions(int argc, char** argv, int first, MakeSaveOptions& options, std::string& why)
{
    bool seeded = false;
    for (int a = first; a < argc; ++a) {
        const char* arg = argv[a];
        if (std::strcmp(arg, "--seed") == 0) {
            char* end = nullptr;
            const char* value = a + 1 < argc ? argv[++a] : "";
            const unsigned long n = std::strtoul(value, &end, 10);
            if (!*value || *end || n > 0xffffffffUL) {
                why = "--seed takes a number";
                return false;
            }
            options.seed = static_cast<uint32_t>(n);
            seeded = true;
        } else if (std::strcmp(arg, "--covenants") == 0) {
            if (!readCount(a + 1 < argc ? argv[++a] : "", 31, options.covenants)) {
                why = "--covenants takes a number from 0 to 31";
                return false;
            }
        } else if (std::strcmp(arg, "--skill-points") == 0) {
            if (!readCount(a + 1 < argc ? argv[++a] : "", 1000000, options.skillPoints)) {
                why = "--skill-points takes a number from 0 to 1000000";
                return false;
            }
        } else if (std::strcmp(arg, "--money") == 0) {
            if (!readCount(a + 1 < argc ? argv[++a] : "", 0x7fffffffL, options.money)) {
                why = "--money takes a number of copper";
                return false;
            }
        } else if (arg[0] == '-') {
            why = std::string("unknown option ") + arg;
            return false;
        } else if (options.userFolder.empty()) {
            options.userFolder = arg;
        } else {
            why = "one user folder only";
            return false;
        }
    }
    if (!seeded)
        why = "--seed is needed";
    else if (options.userFolder.empty())
        why = "the user folder is missing";
    return seeded && !options.userFolder.empty();
}

int makeSave(const std::string& contentFolder, const MakeSaveOptions& options)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(options.userFolder) / "chars", error);
    if (error) {
        fail("the user folder cannot be made");
        return 1;
    }
    bool saved = false;
    const ReportSink sink = getReportSink();
    setReportSink(&keepLine);
    {
        GameServices services(contentFolder, true, options.userFolder, false);
        // What the program's server reads besides the database: the area files
        // with their tiles' shaders, and the models of what stands in the levels.
        ResourceSystem::create();
        ShaderSystem::create();
        ModelSystem::create();
        gResourceSystem->init();
        gShaderSystem->init();
        gModelSystem->registerLoaders();
        World::registerAreaFileProcessor();
        PathFinder::create();
        saved = playAndSave(options);
        PathFinder::destroy();
        GameClient::destroy();
        gResourceSystem->stopLoader();
        ModelSystem::destroy();
        ShaderSystem::destroy();
        ResourceSystem::destroy();
    }
    setReportSink(sink);
    if (!saved)
        std::fputs(gLines.c_str(), stderr);
    return saved ? 0 : 1;
}
