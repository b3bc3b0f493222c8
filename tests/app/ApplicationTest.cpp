// The application frame over the staged sample content, with the user's
// folder in a temporary tree.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "app/Application.h"
#include "client/WorldMap.h"
#include "engine/commands/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/FrameLimiter.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/TimerSystem.h"
#include "engine/database/Database.h"
#include "engine/diag/Profiler.h"
#include "engine/files/FileSystem.h"
#include "engine/input/VirtualKeySystem.h"
#include "engine/loc/Translation.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/platform/SystemInfo.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/GameSystem.h"
#include "game/actors/StatSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/NameGenerator.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"
#include "platform/host/Alert.h"
#include "render/GraphicsSystem.h"
#include "render/effects/EffectManager.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "sound/MusicSystem.h"
#include "sound/SoundSystem.h"
#include "tests/app/StagedApplicationFixture.h"
#include "tests/support/TempDir.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

namespace fs = std::filesystem;

namespace {

// Drives the application through startup, frames and shutdown over the sample content and checks
// what its global services hold at each point. The fixture installs record() as the step observer,
// so the steps the application reports gather in gSteps, which tests compare with the phases that
// joined() puts together from the golden file. gSteps is shared by the fixture's tests: SetUp
// empties it, and a test that cares only for later steps empties it again. A test writes its user
// configuration before startupApplication and reads the global system pointers after it. The last
// two tests start no application and run tables of cases over the frame sleep and the save rule.
std::vector<std::string> gSteps;

// The observer is set as a plain function pointer with no context argument, which is why the list
// it fills is a global. The name is copied into a string, so it need not outlive the call.
void record(const char* step) { gSteps.push_back(step); }

// The expected steps of each phase, from the golden file.
using Steps = std::vector<std::string>;
// A line in square brackets opens a phase and the lines after it are its steps, in file order.
// "[frame]" has 7 characters, so substr(1, 5) gives "frame". A header that comes twice adds to the
// same phase.
std::map<std::string, Steps> readPhases()
{
    std::map<std::string, Steps> phases;
    std::ifstream in(GRIMVALE_SOURCE_DIR "/tests/fixtures/app/steps.txt");
    // Null until the first header, so steps before it are dropped. The pointer stays good while
    // more phases are added, because a std::map never moves its elements on insertion.
    Steps* phase = nullptr;
    for (std::string line; std::getline(in, line);) {
        // The empty test has to come first: line[0] here and front() and back() below need at
        // least one character.
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']')
            phase = &phases[line.substr(1, line.size() - 2)];
        else if (phase)
            phase->push_back(line);
    }
    // A file that can't be opened gives an empty map and no error here; joined() then reports each
    // phase name it is asked for.
    return phases;
}

// The steps of the named phases one after the other.
Steps joined(std::initializer_list<const char*> names)
{
    // Read once for the whole process, at the first call; later calls share the map and only look
    // phases up.
    static const std::map<std::string, Steps> phases = readPhases();
    Steps out;
    for (const char* name : names) {
        auto it = phases.find(name);
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and can't be used
        // in a function that returns one. The run therefore goes on after a missing phase, and the
        // check below keeps the end iterator from being dereferenced.
        EXPECT_NE(it, phases.end()) << "no phase " << name << " in steps.txt";
        if (it != phases.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

class ApplicationTest : public StagedApplicationTest {
protected:
    void SetUp() override
    {
        // The base goes first and the observer is set last, over an emptied list, so neither the
        // staging nor an earlier test leaves steps in this one.
        StagedApplicationTest::SetUp();
        gSteps.clear();
        setAppStepObserver(&record);
    }
    void TearDown() override
    {
        // The observer is still set while the base tears down, so steps reported then are recorded
        // too; the next SetUp clears them. Some tests have shut the application down by then and
        // others leave it running, so the base's teardown meets both states.
        StagedApplicationTest::TearDown();
        setAppStepObserver(nullptr);
    }
};

} // namespace

// One full run with two frames, so the "frame" phase must appear twice in a row. The true given to
// the shutdown is what puts "save" ahead of "shutdown" and "destroy".
TEST_F(ApplicationTest, ServicesRunInTheFramesOrders)
{
    startupApplication(nullptr, nullptr);
    runFrame();
    runFrame();
    shutdownApplication(true);
    EXPECT_EQ(gSteps, joined({"create", "init", "startup", "frame", "frame", "save", "shutdown", "destroy"}));

    // Everything is gone again, but the random streams, which are never destroyed.
    EXPECT_EQ(gPlatformSystem, nullptr);
    EXPECT_EQ(gFileSystem, nullptr);
    EXPECT_EQ(gDebugSystem, nullptr);
    EXPECT_EQ(gLogSystem, nullptr);
    EXPECT_EQ(gTranslation, nullptr);
    EXPECT_EQ(gClassInfoRegistry, nullptr);
    EXPECT_EQ(gEventSystem, nullptr);
    EXPECT_EQ(gCommandSystem, nullptr);
    EXPECT_EQ(gVirtualKeySystem, nullptr);
    EXPECT_EQ(gUserVarSystem, nullptr);
    EXPECT_EQ(gTimerSystem, nullptr);
    EXPECT_EQ(gProfiler, nullptr);
    EXPECT_EQ(gColorSystem, nullptr);
    EXPECT_EQ(gResourceSystem, nullptr);
    EXPECT_EQ(gShaderSystem, nullptr);
    EXPECT_EQ(gDatabase, nullptr);
    EXPECT_EQ(gGameDefinitions, nullptr);
    EXPECT_EQ(gWorld, nullptr);
    EXPECT_EQ(gFactionSystem, nullptr);
    EXPECT_EQ(gCombatSystem, nullptr);
    EXPECT_EQ(gStatSystem, nullptr);
    EXPECT_EQ(gGameEventData, nullptr);
    EXPECT_EQ(gLevelLayout, nullptr);
    EXPECT_EQ(gNameGenerator, nullptr);
    EXPECT_EQ(gSystemInfo, nullptr);

    // Read after the shutdown, so that the statistics are looked for in the finished log.
    const std::string text = log();
    EXPECT_NE(text.find("Version 0.1\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nFile System Stats\n"), std::string::npos);
    EXPECT_NE(text.find("No files are open\n"), std::string::npos);
    EXPECT_NE(text.find("\nMemory System Stats\n"), std::string::npos);
}

TEST_F(ApplicationTest, ShutdownWithoutSaveSkipsOnlyTheSave)
{
    startupApplication(nullptr, nullptr);
    // Drops the steps of the start, so the comparison below covers the shutdown alone.
    gSteps.clear();
    shutdownApplication(false);
    EXPECT_EQ(gSteps, joined({"shutdown", "destroy"}));
}

TEST_F(ApplicationTest, ASecondCopyOnTheSameUserFolderEndsAndLeavesItAlone)
{
    // The threadsafe style runs the test binary afresh for the child instead of going on from a
    // bare fork. The child repeats this test from its start up to the EXPECT_EXIT, so the lines
    // before it run in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tmp.write("Zornhold/User/log.txt", "the first copy's log\n");
    // This descriptor plays the first copy. O_CREAT makes the file if it is absent but not its
    // folder, which must be there already.
    const int held =
        ::open((tmp.str() + "/Zornhold/User/" + FileSystem::kLockFileName).c_str(), O_RDWR | O_CREAT, 0600);
    // A flock lock belongs to the open file description, so another open of the same file
    // conflicts with it even within one process. LOCK_NB makes a lock that is already taken fail
    // the test at once instead of hanging it.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    // The start runs in a child process, so its exit doesn't end the test run and this process's
    // globals stay as they were. The child must exit normally with code 1, and the pattern is
    // matched against what it wrote to stderr.
    EXPECT_EXIT(startupApplication(nullptr, nullptr), ::testing::ExitedWithCode(1),
                "Another copy of the game is already running with the user folder .*Zornhold/User");
    // The whole text is compared, not searched, so an added line counts as a difference just as a
    // truncated file does.
    EXPECT_EQ(log(), "the first copy's log\n");
    ::close(held);
}

TEST_F(ApplicationTest, StartedServicesAndTheQuitCommand)
{
    startupApplication(nullptr, nullptr);
    ASSERT_NE(gResourceSystem, nullptr);
    EXPECT_TRUE(gResourceSystem->isLoaderRunning());
    EXPECT_NE(gResourceSystem->findFileProcessor("a.txt"), nullptr);
    EXPECT_NE(gResourceSystem->findFileProcessor("Levels/grimvale.ara"), nullptr);
    ASSERT_NE(gDatabase->findEntry("GameSystem"), nullptr);
    ASSERT_NE(gGameDefinitions, nullptr);
    EXPECT_EQ(gGameDefinitions->getVersion(), "0.1");
    EXPECT_TRUE(gameUsesSaveGames()) << "the sample's rules use saves";
    // The sample's grid and level size reach the maths module and the positions.
    EXPECT_FLOAT_EQ(Math::getPlacementGrid().cellWidth, gGameDefinitions->getGridSize());
    // The grid size serves for both sides of a cell: a size of 32 would have to give a cellWidth
    // of 32 and a halfCellHeight of 16.
    EXPECT_FLOAT_EQ(Math::getPlacementGrid().halfCellHeight, gGameDefinitions->getGridSize() / 2);
    EXPECT_FLOAT_EQ(Math::getPlacementGrid().offset, gGameDefinitions->getGridOffset());
    EXPECT_FLOAT_EQ(LevelLayout::getLevelWidth(), gGameDefinitions->getLevelSize().x);
    EXPECT_GT(LevelLayout::getLevelHeight(), 0.0f);
    // The World waits for a game to build it; positions cross levels through it.
    ASSERT_NE(gWorld, nullptr);
    EXPECT_FALSE(gWorld->isCreated());
    EXPECT_NE(gLevelLayout, nullptr);
    EXPECT_EQ(gGateWorld, gWorld);
    // The game's systems come with it, the factions from the sample's entries.
    ASSERT_NE(gFactionSystem, nullptr);
    EXPECT_NE(gFactionSystem->getPlayerFaction(), -1);
    ASSERT_NE(gCombatSystem, nullptr);
    EXPECT_GT(gCombatSystem->getCombatEventTime(), 0.0f);
    EXPECT_NE(gStatSystem, nullptr);
    ASSERT_NE(gGameEventData, nullptr);
    EXPECT_EQ(gGameEventData->getSystems().count(), 2);
    ASSERT_NE(gNameGenerator, nullptr);
    EXPECT_NE(gCommandSystem->findCommand("generateNames"), nullptr);
    EXPECT_NE(gCommandSystem->findCommand("monsterNames"), nullptr);
    // The sample shaders are parsed; the renderer builds them with their stages.
    ASSERT_NE(gShaderSystem, nullptr);
    EXPECT_NE(gShaderSystem->findDefinition("tiles/grass"), nullptr);
    EXPECT_NE(gShaderSystem->findDefinition("map/wall"), nullptr);
    EXPECT_NE(gResourceSystem->findFileProcessor("a.sdr"), nullptr);
    EXPECT_NE(gCommandSystem->findCommand("reloadShaders"), nullptr);
    // The spawn system has read its entry and built its pools.
    ASSERT_NE(gSpawnSystem, nullptr);
    EXPECT_GT(gSpawnSystem->getPool(SpawnSystem::kPoolBaseItems).count(), 0);
    EXPECT_NE(gCommandSystem->findCommand("randomModifier"), nullptr);
    // The built-in shaders and the cursors ask for their textures at setup, and each is there.
    for (int i = 0; i < GraphicsSystem::kBuiltInShaderCount; ++i)
        EXPECT_TRUE(gGraphicsSystem->getBuiltInShader(i)->isValid()) << GraphicsSystem::getBuiltInShaderKey(i);
    // Cursor types count from 1, not 0. The 7 comes back in the lower bound for the texture count
    // below, so the two must change together.
    for (int type = 1; type <= 7; ++type)
        EXPECT_TRUE(gGraphicsSystem->getCursorTexture(type).isValid()) << type;
    // Loads go on beside the test while the loader runs; without this wait the loaded flags read
    // below would depend on its pace.
    gResourceSystem->waitForAllLoads();
    int textures = 0;
    for (int slot = 0; slot < gResourceSystem->getNumSlots(); ++slot) {
        ResourceData data;
        // Slots without data and resources that aren't textures are passed over, so the count and
        // the check after it concern texture files only.
        if (!gResourceSystem->getSlotData(slot, data) ||
            !(FileSystem::hasExtension(data.name, "tga") || FileSystem::hasExtension(data.name, "rtx") ||
              FileSystem::hasExtension(data.name, "ctx")))
            continue;
        ++textures;
        // All three are asked for, since a finished load alone doesn't say that the file was found
        // or that an object came of it. The file name in the message tells which texture failed.
        EXPECT_TRUE(data.loaded && !data.notFound && data.resource) << data.name;
    }
    // The models the definitions load ask for their skins' textures too.
    EXPECT_GT(textures, GraphicsSystem::kBuiltInShaderCount + 7);
    for (const String& line : gDebugSystem->getConsoleLines())
        EXPECT_EQ(line.find("Unknown "), std::string::npos) << line;
    // The sample starts without a single warning or error.
    for (const String& line : gDebugSystem->getConsoleLines()) {
        // Warnings and errors are told by the colour code their line begins with, so this holds
        // whatever their wording is.
        EXPECT_FALSE(line.starts_with(ColorSystem::getColorCode(1))) << line;
        EXPECT_FALSE(line.starts_with(ColorSystem::getColorCode(5))) << line;
    }
    // The sample's idle program draws at most 60 frames a second; the renderer's own default is no limit.
    ASSERT_NE(gUserVarSystem->findVar("maxFps", "", false), nullptr);
    EXPECT_EQ(gUserVarSystem->getString("maxFps"), "60");
    EXPECT_TRUE(gUserVarSystem->findVar("maxFps", "", false)->isSaved());
    // The sample's default binding, resolved through the language's key names.
    EXPECT_EQ(gVirtualKeySystem->findVirtualKey("VirtualTakeScreenshot", true), 256);
    EXPECT_EQ(gVirtualKeySystem->getBoundKeyText(256), "F12");
    // 256 is the number of the virtual key, not a key code. The code bound to it and the one the
    // translation gives for "F12" must agree, and the next check keeps two failed lookups that
    // both gave 0 from passing as agreement.
    EXPECT_EQ(gVirtualKeySystem->getKeyCode(256), gTranslation->findKeyCode("F12", false));
    EXPECT_GT(gVirtualKeySystem->getKeyCode(256), 0);

    const CommandInfo* quit = gCommandSystem->findCommand("quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->description, "Quits the game");
    EXPECT_FALSE(quit->internal);
    // Checked before the command as well, so that the true afterwards can only come from it. The
    // command merely raises the request: execute() returns and the application is still up.
    EXPECT_FALSE(host::quitRequested());
    ASSERT_TRUE(gCommandSystem->execute("quit", false, CommandSource::Console));
    EXPECT_TRUE(host::quitRequested()) << "quit makes the event loop return";
}

namespace {
// Puts nothing between the lines. Searches for text that ends in a newline therefore rely on the
// console lines carrying their own.
std::string consoleText()
{
    std::string out;
    for (const String& line : gDebugSystem->getConsoleLines())
        out += line;
    return out;
}
} // namespace

// OpenAL Soft takes its output from ALSOFT_DRIVERS, so the variable must be in the environment
// before the device is opened; with "null" no sound hardware is needed.
TEST_F(ApplicationTest, TheSoundStartsOnTheNullOutputWithItsProcessorsAndSavedSettings)
{
    startupApplication(nullptr, nullptr);
    ASSERT_NE(gSoundSystem, nullptr);
    EXPECT_TRUE(gSoundSystem->isInitialized()) << "OpenAL needs ALSOFT_DRIVERS=null here";
    const std::string console = consoleText();
    for (const char* line : {"Opened OpenAL Soft Device\n", "Using 256 sound sources\n", "Sound system initialized\n"})
        EXPECT_NE(console.find(line), std::string::npos) << line;
    for (const char* name : {"a.wav", "a.snd", "a.lsb", "a.ogg"})
        EXPECT_NE(gResourceSystem->findFileProcessor(name), nullptr) << name;
    ASSERT_NE(gMusicSystem, nullptr);
    // The console's beep plays through the sound, streamed.
    gDebugSystem->playBeep();
    const VirtualSoundChannel* beep = gSoundSystem->findChannel(-1, 0);
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep->getKind(), kSoundKindStreamed);
    // The resource index ties the channel to the console's own beep; the kind alone would fit
    // another streamed sound as well.
    EXPECT_EQ(beep->getResource().getIndex(), gDebugSystem->getBeep().getIndex());
    Array<Info> rows;
    gCommandSystem->callInfoProc("getSpeakerTypes", rows);
    EXPECT_EQ(rows.count(), 9);
    for (const char* name :
         {"s_volumeMaster", "s_volumeSfx", "s_volumeMusic", "s_volumeDialog", "s_soundDevice", "s_speakerType"}) {
        const UserVar* var = gUserVarSystem->findVar(name, "", false);
        ASSERT_NE(var, nullptr) << name;
        EXPECT_TRUE(var->isSaved()) << name;
    }
    shutdownApplication(false);
    EXPECT_EQ(gSoundSystem, nullptr);
    EXPECT_EQ(gMusicSystem, nullptr);
}

TEST_F(ApplicationTest, TheEffectProcessorsReadTheSampleEffectsWithoutAComplaint)
{
    startupApplication(nullptr, nullptr);
    ASSERT_NE(gEffectManager, nullptr);
    for (const char* name : {"a.eff", "a.bem", "a.swp"})
        EXPECT_NE(gResourceSystem->findFileProcessor(name), nullptr) << name;
    ResourceHandle handles[4];
    const char* const names[4] = {"Effects/test.eff", "Effects/rain.eff", "Effects/test.bem", "Effects/test.swp"};
    // names[i] and handles[i] belong together, and the casts below rely on the same order.
    for (int i = 0; i < 4; ++i)
        gResourceSystem->request(names[i], handles[i], 0);
    gResourceSystem->waitForAllLoads();
    // getIfFound is asked only after the wait. The cast gives null for a resource that isn't there
    // and also for one of another type, so the single assertion below covers both.
    const auto* burst = dynamic_cast<const EffectDefinition*>(gResourceSystem->getIfFound(handles[0]));
    const auto* rain = dynamic_cast<const EffectDefinition*>(gResourceSystem->getIfFound(handles[1]));
    const auto* beam = dynamic_cast<const BeamDefinition*>(gResourceSystem->getIfFound(handles[2]));
    const auto* swipe = dynamic_cast<const SwipeDefinition*>(gResourceSystem->getIfFound(handles[3]));
    // On failure the message is four digits in the order burst, rain, beam, swipe: 1011 says that
    // only the rain is missing or of the wrong type.
    ASSERT_TRUE(burst && rain && beam && swipe)
        << (burst != nullptr) << (rain != nullptr) << (beam != nullptr) << (swipe != nullptr);
    // These figures come from the sample effect files, so a change to the files has to be carried
    // over here.
    EXPECT_EQ(burst->spawnCount, 12);
    EXPECT_TRUE(rain->spawnRateMultWeather);
    EXPECT_EQ(beam->segmentLength, 20.0f);
    EXPECT_FLOAT_EQ(swipe->updateTime, 0.03f);
    // Their textures are there, and nothing was complained of.
    for (const ResourceHandle* shader : {&burst->shader, &rain->shader, &beam->shader, &swipe->shader})
        EXPECT_NE(gGraphicsSystem->getShader(*shader), nullptr);
    for (const String& line : gDebugSystem->getConsoleLines()) {
        EXPECT_EQ(line.find("Unknown "), std::string::npos) << line;
        EXPECT_FALSE(line.starts_with(ColorSystem::getColorCode(1))) << line;
        EXPECT_FALSE(line.starts_with(ColorSystem::getColorCode(5))) << line;
    }
    runFrame();
    shutdownApplication(true);
    EXPECT_EQ(gEffectManager, nullptr);
}

TEST_F(ApplicationTest, WithoutInitSoundTheGameRunsSilent)
{
    // Written before the start, which is when the setting has to take effect. The sound system
    // object must exist all the same, so it is isInitialized() and not a null pointer that tells a
    // silent game.
    tmp.write("Zornhold/User/user.cfg", "developer 1\ns_initSound 0\n");
    startupApplication(nullptr, nullptr);
    runFrame();
    ASSERT_NE(gSoundSystem, nullptr);
    EXPECT_FALSE(gSoundSystem->isInitialized());
    const std::string console = consoleText();
    EXPECT_NE(console.find("Skipped sound system initialization\n"), std::string::npos) << console;
    // Searches for the bare word, so a device opened under another name would fail this too.
    EXPECT_EQ(console.find("Opened"), std::string::npos) << console;
}

TEST_F(ApplicationTest, TheWheelZoomsTheCameraWithinItsBoundsAtTheNextFrame)
{
    startupApplication(nullptr, nullptr);
    runFrame();
    ASSERT_FLOAT_EQ(gGraphicsSystem->getZoom(), 1.0f);
    // The wheel event changes the zoom at the next frame, so each turn here is followed by a
    // runFrame().
    gInputSystem->mouseWheel(-1);
    runFrame();
    // The tolerance of 1e-6 is a little wider than EXPECT_FLOAT_EQ's four units in the last place,
    // about 4.8e-7 at this size.
    EXPECT_NEAR(gGraphicsSystem->getZoom(), 1.1f, 1e-6f) << "down zooms out";
    // Eight more notches of 0.1 would bring 1.1 to 1.9; the upper bound holds it at 1.4.
    for (int i = 0; i < 8; ++i) {
        gInputSystem->mouseWheel(-1);
        runFrame();
    }
    EXPECT_FLOAT_EQ(gGraphicsSystem->getZoom(), 1.4f) << "zoomMax";
    // The variable must hold the bounded value too. Had it run on to 1.9, one notch back would
    // give 1.8, still past the bound, and the zoom would stay at 1.4 instead of going to 1.3.
    EXPECT_EQ(std::string(gUserVarSystem->getString("zoom").c_str()), "1.400000");
    gInputSystem->mouseWheel(1);
    runFrame();
    EXPECT_NEAR(gGraphicsSystem->getZoom(), 1.3f, 1e-6f) << "up zooms in";
}

// The map keeps a pointer to its menu and a reload replaces the menus, so the pointer has to be
// renewed with them. The frame at the end runs with the new menu in place.
TEST_F(ApplicationTest, AMenuReloadGivesTheWorldMapItsNewMenu)
{
    startupApplication(nullptr, nullptr);
    runFrame();
    ASSERT_NE(gWorldMap->getMenu(), nullptr);
    gCommandSystem->execute("reloadMenus", true, CommandSource::Console);
    // The old menu is gone: the map must hold the one the reload made.
    EXPECT_EQ(gWorldMap->getMenu(), gUISystem->findMenu("WorldMap"));
    runFrame();
}

TEST_F(ApplicationTest, TheFrameClockFollowsTheTimer)
{
    startupApplication(nullptr, nullptr);
    // A copy, so it keeps the values from the start while the frames move the clock on.
    const FrameClock start = getFrameClock();
    EXPECT_EQ(start.previous, start.current);
    EXPECT_EQ(start.elapsed, 0u);
    // An inactive window gives each frame a fixed 100 ms sleep, which sets a lower limit for the
    // times checked below: two frames take at least 200 ms. No upper limit is checked, since a
    // busy machine may take longer.
    gSystemInfo->windowActive = false;
    const auto before = std::chrono::steady_clock::now();
    gSteps.clear();
    runFrame();
    runFrame();
    const auto slept = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(gSteps, joined({"frame", "frame"})) << "an inactive frame still runs every step";
    EXPECT_GE(slept, std::chrono::milliseconds(200)) << "and sleeps 100 ms";
    const FrameClock& clock = getFrameClock();
    EXPECT_EQ(clock.elapsed, gTimerSystem->getElapsed(clock.previous, clock.current));
    // This is why two frames are run: between the clock readings of the first and the second lies
    // one full sleep, whereas the first frame is measured only from the start.
    EXPECT_GE(clock.elapsed, 100u);
    // The clock counts whole milliseconds, so an elapsed time of 105 must read as 0.105 seconds.
    EXPECT_FLOAT_EQ(getFrameElapsedSeconds(), static_cast<float>(clock.elapsed) / 1000.0f);
    EXPECT_GT(gTimerSystem->getTime().seconds, 0.0f);
}

TEST(FrameSleepTest, TheLimiterWhileActiveAndShownElse100Ms)
{
    // One call's input and the sleep expected of it. The elapsed time is the full time since the
    // last frame, with the last sleep in it; a maxFps of 0 or less means no limit.
    struct Frame {
        bool active;
        bool hidden;
        int maxFps;
        uint32_t elapsed;
        unsigned sleep;
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
    } cases[] = {
        {"no limit", {{true, false, 0, 5, 0}, {true, false, -3, 5, 0}}},
        // 50 fps: 20 ms a frame; work is the elapsed time less the last delay.
        {"limited",
         {{true, false, 50, 5, 15}, {true, false, 50, 20, 15}, {true, false, 50, 40, 0}, {true, false, 50, 3, 17}}},
        {"inactive", {{false, false, 50, 5, 100}, {false, false, 0, 5, 100}}},
        {"hidden", {{true, true, 50, 5, 100}, {false, true, 0, 5, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new limiter for each case but one for all its frames, because it remembers the delay
        // it gave last and the order of the frames matters.
        FrameLimiter limiter;
        // The limited case at 20 ms a frame: 5 elapsed leaves 15 to sleep; 20 less that 15 is
        // again 5 of work, so 15; 40 less 15 is 25, over the budget, so 0; 3 less 0 is 3, so 17.
        // For an inactive or hidden frame the limiter is still asked, but the result is 100
        // whatever it says.
        for (const Frame& f : c.frames)
            EXPECT_EQ(frameSleepTime(f.active, f.hidden, limiter.delay(f.maxFps, f.elapsed)), f.sleep) << f.elapsed;
    }
}

TEST(SaveOnExitTest, OnlyWhenTheRulesUseSaves)
{
    // A null database means that none is created at all, which is not the same as one without a
    // GameSystem entry. Only an explicit 1 in that entry counts: the key in another entry, a 0 and
    // a missing key all give false.
    struct Case {
        const char* database;
        bool saves;
    } cases[] = {
        {nullptr, false},
        {"Other { UsesSaveGames 1 }", false},
        {"GameSystem { UsesSaveGames 0 }", false},
        {"GameSystem { Version \"1\" }", false},
        {"GameSystem { UsesSaveGames 1 }", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database ? c.database : "no database");
        if (c.database) {
            Database::create();
            // The sub-database is opened before its entries are read, and the definitions are
            // created last, once the entries are in.
            gDatabase->beginSubDatabase("system.gdb", 0, -1);
            gDatabase->readEntries(c.database, static_cast<int>(std::strlen(c.database)));
            GameDefinitions::create();
        }
        EXPECT_EQ(gameUsesSaveGames(), c.saves);
        // No game is running here, so even in the case with saves the call must simply return;
        // nothing it does is checked beyond that.
        saveGameOnExit();
        // Taken down in the reverse order of creation, so that the next case starts with neither.
        // In the null case nothing was created, and both calls have to accept that.
        GameDefinitions::destroy();
        Database::destroy();
    }
}
