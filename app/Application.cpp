#include "app/Application.h"

#include "engine/commands/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/FrameLimiter.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TimerSystem.h"
#include "engine/database/Database.h"
#include "engine/diag/MemorySystem.h"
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
#include "game/defs/GameDefinitions.h"
#include "game/defs/NameGenerator.h"
#include "game/world/AreaFileProcessor.h"
#include "game/world/World.h"
#include "net/NetworkSystem.h"
#include "platform/mac/MacFileSystem.h"
#include "platform/mac/MacGraphicsSystem.h"
#include "platform/mac/MacInputSystem.h"
#include "platform/mac/MacNetworkSystem.h"
#include "platform/mac/MacPlatformSystem.h"
#include "platform/mac/MacSystemInfo.h"
#include "platform/mac/MacTimerSystem.h"
#include "render/GraphicsSystem.h"
#include "render/model/ModelSystem.h"
#include "render/shaders/ShaderSystem.h"
#include "ui/InputSystem.h"

namespace {

FrameClock gFrameClock;
float gFrameSeconds = 0.0f;
AppStepObserver gStepObserver = nullptr;

void step(const char* name)
{
    if (gStepObserver)
        gStepObserver(name);
}

} // namespace

void setAppStepObserver(AppStepObserver observer) { gStepObserver = observer; }

const FrameClock& getFrameClock() { return gFrameClock; }

uint32_t getFrameElapsed() { return gFrameClock.elapsed; }

float getFrameElapsedSeconds() { return gFrameSeconds; }

void createSystems()
{
    step("MemorySystem::create");
    MemorySystem::create();
    step("PlatformSystem::install");
    PlatformSystem::install(new MacPlatformSystem);
    step("FileSystem::install");
    FileSystem::install(new MacFileSystem, "Assets");
    step("DebugSystem::create");
    DebugSystem::create();
    step("LogSystem::install");
    LogSystem::install(new LogSystem);
    step("Translation::create");
    Translation::create();
    step("ClassInfoRegistry::create");
    ClassInfoRegistry::create();
    step("EventSystem::create");
    EventSystem::create();
    step("CommandSystem::create");
    CommandSystem::create();
    step("VirtualKeySystem::create");
    VirtualKeySystem::create();
    // Reads every configuration file at once, so everything created later finds its values.
    step("UserVarSystem::install");
    UserVarSystem::install(new UserVarSystem);
    step("TimerSystem::install");
    TimerSystem::install(new MacTimerSystem);
    step("Profiler::create");
    Profiler::create();
    step("ColorSystem::create");
    ColorSystem::create();
    step("NameGenerator::create");
    NameGenerator::create();
    step("RandomSystem::create");
    RandomSystem::create();
    step("ResourceSystem::create");
    ResourceSystem::create();
    step("ShaderSystem::create");
    ShaderSystem::create();
    step("GraphicsSystem::install");
    GraphicsSystem::install(new MacGraphicsSystem);
    step("ModelSystem::create");
    ModelSystem::create();
    step("Database::create");
    Database::create();
    step("SystemInfo::install");
    SystemInfo::install(new MacSystemInfo);
    step("InputSystem::set");
    InputSystem::set(new MacInputSystem);
    step("NetworkSystem::create");
    NetworkSystem::create(new MacNetworkSystem);
}

void initSystems()
{
    step("MemorySystem::registerCommands");
    MemorySystem::registerCommands();
    // The user and parent-game folders; without the parent game the program ends here.
    step("FileSystem::init");
    gFileSystem->init();
    step("DebugSystem::init");
    gDebugSystem->init();
    step("LogSystem::start");
    gLogSystem->start();
    step("FileSystem::printDirectories");
    gFileSystem->printDirectories();
    step("Translation::init");
    gTranslation->init();
    step("EventSystem::init");
    gEventSystem->init();
    step("CommandSystem::init");
    gCommandSystem->init();
    step("UserVarSystem::registerCommands");
    gUserVarSystem->registerCommands();
    step("TimerSystem::init");
    gTimerSystem->init();
    step("Profiler::registerVars");
    gProfiler->registerVars();
    step("NameGenerator::registerCommands");
    gNameGenerator->registerCommands();
    step("ResourceSystem::init");
    gResourceSystem->init();
    // The "sdr" processor, "reloadShaders" and every shader file.
    step("ShaderSystem::init");
    gShaderSystem->init();
    step("GraphicsSystem::init");
    gGraphicsSystem->init();
    step("ModelSystem::registerLoaders");
    gModelSystem->registerLoaders();
    step("InputSystem::init");
    gInputSystem->init();
    step("VirtualKeySystem::init");
    gVirtualKeySystem->init();
}

void registerApplicationCommands()
{
    if (gCommandSystem)
        gCommandSystem->registerCommand("quit", &quitCommand, "", "", "Quits the game", false, 0);
}

void quitCommand(const Array<String>&)
{
    if (gPlatformSystem)
        gPlatformSystem->quit();
}

namespace {

// What depends on the drawing context rebuilds after a video restart.
void restartContextDependents()
{
    if (gInputSystem)
        gInputSystem->restart();
}

} // namespace

void startupApplication(void* inputStart, void* graphicsSetup)
{
    createSystems();
    initSystems();
    step("Database::load");
    gDatabase->load();

    step("GameDefinitions::create");
    GameDefinitions::create();

    step("Version");
    gLogSystem->printDeveloper(String::format("Version %s\n\n", gGameDefinitions->getVersion().c_str()));

    // Positions snap to the game's placement grid and wrap at its level size.
    step("GraphicsSystem::setup");
    gGraphicsSystem->setRestartHook(&restartContextDependents);
    gGraphicsSystem->setup(static_cast<int>(reinterpret_cast<intptr_t>(graphicsSetup)));

    // The World exists from here to shutdown; a game builds it from an adventure.
    step("World::createWorld");
    World::createWorld();

    step("Math::setPlacementGrid");
    const Vector2& grid = gGameDefinitions->getGridSizeVector();
    Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffsetVector().x);
    step("LevelLayout::setLevelSize");
    const Vector2& level = gGameDefinitions->getLevelSize();
    LevelLayout::setLevelSize(level.x, level.y);
    step("World::init");
    registerAreaFileProcessor();

    step("SystemInfo::init");
    SystemInfo::init();
    step("InputSystem::start");
    if (!gInputSystem->start(inputStart))
        gPlatformSystem->criticalError("Input system failed to initialize!  See User/log.txt for more info.");
    step("DebugSystem::start");
    gDebugSystem->start();
    step("FrameClock::start");
    gFrameClock.current = gTimerSystem->getCurrentTime();
    gFrameClock.previous = gFrameClock.current;
    gFrameClock.elapsed = 0;
    step("ClassInfoRegistry::setupAll");
    gClassInfoRegistry->setupAll();
    step("registerApplicationCommands");
    registerApplicationCommands();
    step("GraphicsSystem::onStartupComplete");
    gGraphicsSystem->onStartupComplete();
}

void runFrame()
{
    step("Profiler::beginFrame");
    gProfiler->beginFrame();

    step("FrameClock::advance");
    gFrameClock.previous = gFrameClock.current;
    gFrameClock.current = gTimerSystem->getCurrentTime();
    gFrameClock.elapsed = gTimerSystem->getElapsed(gFrameClock.previous, gFrameClock.current);
    gFrameSeconds = static_cast<float>(gFrameClock.elapsed) / 1000.0f;

    step("TimerSystem::update");
    gTimerSystem->update();
    step("World::update");
    if (gWorld)
        gWorld->update();
    step("PlatformSystem::keepRunning");
    gPlatformSystem->keepRunning();
    // The client's frame start and end come here with the client; until then
    // the frame runs the input layer's steps and the renderer's frame itself.
    step("InputSystem::updateKeyRepeat");
    gInputSystem->updateKeyRepeat();
    step("GraphicsSystem::drawFrame");
    gGraphicsSystem->drawFrame();
    step("InputSystem::clearFrameState");
    gInputSystem->clearFrameState();
    step("Profiler::endFrame");
    gProfiler->endFrame();

    step("PlatformSystem::sleep");
    const bool active = !gSystemInfo || gSystemInfo->windowActive;
    const bool hidden = gSystemInfo && gSystemInfo->applicationHidden;
    const unsigned limiterDelay = gGraphicsSystem->getFrameSleepTime(gFrameClock.elapsed);
    gPlatformSystem->sleep(frameSleepTime(active, hidden, limiterDelay));
}

bool gameUsesSaveGames() { return gGameDefinitions && gGameDefinitions->getUsesSaveGames(); }

void saveGameOnExit()
{
    step("saveGameOnExit");
    if (!gameUsesSaveGames())
        return;
    // The client's character save and the server's world save come here with
    // their services; until then there is nothing to save.
}

void shutdownApplication(bool save)
{
    if (save)
        saveGameOnExit();

    // The loader stops before any service it uses goes.
    step("ResourceSystem::stopLoader");
    if (gResourceSystem)
        gResourceSystem->stopLoader();

    step("InputSystem::shutdown");
    if (gInputSystem)
        gInputSystem->shutdown();

    step("FileSystem::printStats");
    if (gFileSystem)
        gFileSystem->printStats();
    step("MemorySystem::printStats");
    MemorySystem::printStats();
    step("DebugSystem::printStats");
    if (gDebugSystem)
        gDebugSystem->printStats();
    step("UserVarSystem::printStats");
    if (gUserVarSystem)
        gUserVarSystem->printStats();
    step("Profiler::printOverall");
    if (gProfiler)
        gProfiler->printOverall();

    step("NetworkSystem::destroy");
    NetworkSystem::destroy();
    // The game objects (the definitions, then the spawn system and the world)
    // follow the database; none of them reads it while it is destroyed.
    step("VirtualKeySystem::destroy");
    VirtualKeySystem::destroy();
    step("InputSystem::destroy");
    InputSystem::destroy();
    step("Database::destroy");
    Database::destroy();
    step("GameDefinitions::destroy");
    GameDefinitions::destroy();
    step("World::destroyWorld");
    World::destroyWorld();
    step("ModelSystem::destroy");
    ModelSystem::destroy();
    step("GraphicsSystem::shutdownDisplay");
    if (gGraphicsSystem)
        gGraphicsSystem->shutdownDisplay();
    step("GraphicsSystem::destroy");
    GraphicsSystem::destroy();
    step("SystemInfo::remove");
    SystemInfo::remove();
    step("ShaderSystem::destroy");
    ShaderSystem::destroy();
    step("ResourceSystem::destroy");
    ResourceSystem::destroy();
    // Nothing after this may call the platform.
    step("PlatformSystem::destroy");
    PlatformSystem::destroy();
    step("NameGenerator::destroy");
    NameGenerator::destroy();
    step("ColorSystem::destroy");
    ColorSystem::destroy();
    step("Profiler::destroy");
    Profiler::destroy();
    step("TimerSystem::destroy");
    TimerSystem::destroy();
    step("UserVarSystem::destroy");
    UserVarSystem::destroy();
    step("CommandSystem::destroy");
    CommandSystem::destroy();
    step("EventSystem::destroy");
    EventSystem::destroy();
    step("ClassInfoRegistry::destroy");
    ClassInfoRegistry::destroy();
    step("Translation::destroy");
    Translation::destroy();
    step("LogSystem::destroy");
    LogSystem::destroy();
    step("DebugSystem::destroy");
    DebugSystem::destroy();
    step("FileSystem::destroy");
    FileSystem::destroy();
    step("MemorySystem::destroy");
    MemorySystem::destroy();
}
