#include "app/Application.h"

#include <cstdlib>

#include "client/GameClient.h"
#include "client/MiniMap.h"
#include "client/SavedPlayerStats.h"
#include "client/WorldMap.h"
#include "client/screens/GameScreens.h"
#include "editors/AreaEditor.h"
#include "editors/EditorsRender.h"
#include "editors/ModelEditor.h"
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
#include "game/enums/NameTables.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/PathFinder.h"
#include "game/world/World.h"
#include "net/ClientMirror.h"
#include "net/ClientSystem.h"
#include "net/MasterServerClient.h"
#include "net/ServerSystem.h"
#include "net/transport/NetworkSystem.h"
#include "platform/mac/MacBrowser.h"
#include "platform/mac/MacGraphicsSystem.h"
#include "platform/mac/MacInputSystem.h"
#include "platform/mac/MacPlatformSystem.h"
#include "platform/mac/base/MacFileSystem.h"
#include "platform/mac/base/MacNetworkSystem.h"
#include "platform/mac/base/MacSystemInfo.h"
#include "platform/mac/base/MacTimerSystem.h"
#include "render/GraphicsSystem.h"
#include "render/LightingSystem.h"
#include "render/effects/EffectManager.h"
#include "render/model/ModelSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "sound/MusicSystem.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundSystem.h"
#include "ui/UIBindings.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"
#include "ui/input/InputSystem.h"

namespace {

FrameClock gFrameClock;
float gFrameSeconds = 0.0f;
// The client's pause, as the server's frame start is told it.
bool gFramePaused = false;
AppStepObserver gStepObserver = nullptr;
// The start-up's two values, for the steps that pass them on.
void* gInputStart = nullptr;
void* gGraphicsSetup = nullptr;

// One step of a phase: its name for the observer, and what it does.
struct Step {
    const char* name;
    void (*call)();
};

void notifyStep(const char* name)
{
    if (gStepObserver)
        gStepObserver(name);
}

template <size_t N>
void runSteps(const Step (&steps)[N])
{
    for (const Step& s : steps) {
        notifyStep(s.name);
        s.call();
    }
}

// What depends on the drawing context rebuilds after a video restart.
void restartContextDependents()
{
    if (gInputSystem)
        gInputSystem->restart();
}

// The World takes the graphics setting of ground detail as a value; the
// renderer's frame start puts a change in place.
void copyGroundDetail()
{
    if (gWorld && gGraphicsSystem)
        gWorld->setGroundDetail(gGraphicsSystem->getGroundDetail());
}

const Step kCreateSteps[] = {
    {"MemorySystem::create", [] { MemorySystem::create(); }},
    {"PlatformSystem::install", [] { PlatformSystem::install(new MacPlatformSystem); }},
    {"FileSystem::install", [] { FileSystem::install(new MacFileSystem, "Assets"); }},
    {"DebugSystem::create", [] { DebugSystem::create(); }},
    {"LogSystem::install", [] { LogSystem::install(new LogSystem); }},
    {"Translation::create", [] { Translation::create(); }},
    {"ClassInfoRegistry::create", [] { ClassInfoRegistry::create(); }},
    {"EventSystem::create", [] { EventSystem::create(); }},
    {"CommandSystem::create", [] { CommandSystem::create(); }},
    {"VirtualKeySystem::create", [] { VirtualKeySystem::create(); }},
    // Reads every configuration file at once, so everything created after it finds its values.
    {"UserVarSystem::install", [] { UserVarSystem::install(new UserVarSystem); }},
    {"TimerSystem::install", [] { TimerSystem::install(new MacTimerSystem); }},
    {"Profiler::create", [] { Profiler::create(); }},
    {"ColorSystem::create", [] { ColorSystem::create(); }},
    {"NameGenerator::create", [] { NameGenerator::create(); }},
    {"RandomSystem::create", [] { RandomSystem::create(); }},
    {"ResourceSystem::create", [] { ResourceSystem::create(); }},
    {"ShaderSystem::create", [] { ShaderSystem::create(); }},
    {"GraphicsSystem::install", [] { GraphicsSystem::install(new MacGraphicsSystem); }},
    {"EffectManager::create", [] { EffectManager::create(); }},
    {"LightingSystem::create", [] { LightingSystem::create(); }},
    {"ModelSystem::create", [] { ModelSystem::create(); }},
    {"Database::create", [] { Database::create(); }},
    {"UISystem::create",
     [] {
         UISystem::create();
         // The game's own widgets and menus, before any menu file is read.
         registerGameScreens();
         // What the menus ask of the game's flow, over the client and its mirror.
         UIBindings::Flow flow;
         flow.isInGame = [] {
             return gClientSystem && gClientSystem->isInGame() && gClientSystem->getMirror() &&
                    gClientSystem->getMirror()->isGameRunning();
         };
         flow.isPaused = [] { return gClientSystem && gClientSystem->isPaused(); };
         flow.pauseFromMenu = [] {
             if (gClientSystem)
                 gClientSystem->pauseFromMenu();
         };
         flow.unpauseFromMenu = [] {
             if (gClientSystem)
                 gClientSystem->unpauseFromMenu();
         };
         flow.showInvalidAction = [](const String& text) {
             if (gClientSystem && gClientSystem->getMirror())
                 gClientSystem->getMirror()->showInvalidAction(text, false);
         };
         UIBindings::setFlow(flow);
     }},
    {"SystemInfo::install", [] { SystemInfo::install(new MacSystemInfo); }},
    {"InputSystem::set", [] { InputSystem::set(new MacInputSystem); }},
    {"SoundSystem::create", [] { SoundSystem::create(); }},
    {"MusicSystem::create", [] { MusicSystem::create(); }},
    {"NetworkSystem::create", [] { NetworkSystem::create(new MacNetworkSystem); }},
    {"ClientSystem::create",
     [] {
         ClientSystem::create();
         // The client's frame steps hold the input frame and the drawing, which lie above the networking.
         ClientSystem::FrameServices services;
         services.inputFrameStart = [] { gInputSystem->updateKeyRepeat(); };
         services.clearLights = [] {
             if (gLightingSystem)
                 gLightingSystem->clearLights();
         };
         services.updateSound = [] {
             if (gSoundSystem)
                 gSoundSystem->update();
         };
         // The server's sounds: slot 0, once, on the ground, no fade-in.
         services.playSound = [](const ResourceHandle& sound, int owner, const Position& position, float minDistance) {
             if (gSoundSystem)
                 gSoundSystem->playSound(sound, owner, 0, false, Position3(position), minDistance, 0.0f);
         };
         services.drawFrame = [](float seconds) { gGraphicsSystem->drawFrame(seconds); };
         services.zoomIn = [] { gGraphicsSystem->zoomIn(); };
         services.zoomOut = [] { gGraphicsSystem->zoomOut(); };
         services.getViewScale = [](float& zoom, float& heightFactor, float& widescreen) {
             zoom = gGraphicsSystem->getZoom();
             heightFactor = gGraphicsSystem->getHeightFactor();
             widescreen = gGraphicsSystem->getWidescreenScale();
         };
         services.addTextMessage = [](const String& text, float x, float y, float seconds, int type, int orientation,
                                      bool keepPrevious) {
             gGraphicsSystem->addTextMessage(text, x, y, seconds, type, orientation, keepPrevious);
         };
         services.updateEffects = [](float seconds) {
             if (gEffectManager)
                 gEffectManager->update(seconds);
         };
         services.updateEditors = [](float seconds) {
             if (gModelEditor)
                 gModelEditor->update(seconds);
         };
         services.setFrameSeconds = [](float seconds) { gGraphicsSystem->setFrameSeconds(seconds); };
         services.inputFrameEnd = [] { gInputSystem->clearFrameState(); };
         gClientSystem->setFrameServices(services);
         // The interface lies above the networking: its input goes through these routes.
         ClientSystem::InputRoutes routes;
         routes.mouseWidget = [](int button, bool down, bool& handled) {
             UIWidget* widget = gUISystem ? gUISystem->getMouseWidget() : nullptr;
             if (!widget)
                 return false;
             handled = widget->repeatClick(button, down);
             return true;
         };
         routes.interfaceButton = [](int button, bool down, int x, int y) {
             return gUISystem && gUISystem->mouseButtonEvent(button, down, x, y);
         };
         routes.interfaceKey = [](int key, bool down, bool repeat) {
             return gUISystem && gUISystem->keyPressed(key, down, repeat);
         };
         routes.interfaceScroll = [](bool up) { return gUISystem && gUISystem->mouseScroll(up); };
         routes.worldMapClick = [](int button, bool down, int x, int y) {
             return gWorldMap && gWorldMap->click(button, down, x, y);
         };
         routes.isFullScreenMenuShowing = [] { return gUISystem && gUISystem->isFullScreenMenuShowing(); };
         routes.editorKey = [](int key, bool down) { return gAreaEditor && gAreaEditor->keyPressed(key, down); };
         routes.editorButton = [](int button, bool down, int x, int y) {
             return gAreaEditor && gAreaEditor->mouseButton(button, down, x, y) > 0;
         };
         gClientSystem->setInputRoutes(routes);
         gClientSystem->setBrowserOpener([](const String& address) { openBrowser(address); });
         // The console takes the client's key hook while it is open.
         DebugSystem::KeyHookHost hooks;
         hooks.set = [](DebugSystem::KeyHook hook) {
             if (gClientSystem)
                 gClientSystem->setKeyPressHook(hook);
         };
         hooks.clear = [](DebugSystem::KeyHook hook) {
             if (gClientSystem)
                 gClientSystem->clearKeyPressHook(hook);
         };
         gDebugSystem->setKeyHookHost(hooks);
     }},
    {"ServerSystem::create", [] { ServerSystem::create(); }},
    {"MasterServerClient::create", [] { MasterServerClient::create(); }},
    {"SavedPlayerStatsList::create", [] { SavedPlayerStatsList::create(); }},
    {"WorldMap::create", [] { WorldMap::create(); }},
    {"MiniMap::create", [] { MiniMap::create(); }},
    {"AreaEditor::create",
     [] {
         AreaEditor::create();
         gGraphicsSystem->setEditors(&EditorsRender::instance());
     }},
    {"ModelEditor::create", [] { ModelEditor::create(); }},
};

const Step kInitSteps[] = {
    {"MemorySystem::registerCommands", [] { MemorySystem::registerCommands(); }},
    // Before anything writes to the user's folder: a second copy of the program
    // would overwrite the first one's log and saves, so it ends here instead.
    {"FileSystem::claimUserFolder",
     [] {
         if (!gFileSystem->claimUserFolder())
             gPlatformSystem->criticalError(
                 String::format("Another copy of the game is already running with the user folder %s.",
                                gFileSystem->getDirectory(kDirUser).c_str()));
     }},
    // The user and parent-game folders; without the parent game the program ends here.
    {"FileSystem::init", [] { gFileSystem->init(); }},
    {"DebugSystem::init", [] { gDebugSystem->init(); }},
    {"LogSystem::start", [] { gLogSystem->start(); }},
    {"FileSystem::printDirectories", [] { gFileSystem->printDirectories(); }},
    {"Translation::init", [] { gTranslation->init(); }},
    {"EventSystem::init", [] { gEventSystem->init(); }},
    {"CommandSystem::init", [] { gCommandSystem->init(); }},
    {"UserVarSystem::registerCommands", [] { gUserVarSystem->registerCommands(); }},
    {"TimerSystem::init", [] { gTimerSystem->init(); }},
    {"Profiler::registerVars", [] { gProfiler->registerVars(); }},
    {"NameGenerator::registerCommands", [] { gNameGenerator->registerCommands(); }},
    {"ResourceSystem::init", [] { gResourceSystem->init(); }},
    // The "sdr" processor, "reloadShaders" and every shader file.
    {"ShaderSystem::init", [] { gShaderSystem->init(); }},
    {"GraphicsSystem::init", [] { gGraphicsSystem->init(); }},
    {"ModelSystem::registerLoaders", [] { gModelSystem->registerLoaders(); }},
    {"InputSystem::init", [] { gInputSystem->init(); }},
    {"VirtualKeySystem::init", [] { gVirtualKeySystem->init(); }},
    {"SoundSystem::registerProcessors", [] { gSoundSystem->registerProcessors(); }},
    {"MusicSystem::init", [] { gMusicSystem->init(); }},
    {"NetworkSystem::registerVars", [] { gNetworkSystem->registerVars(); }},
    {"ClientSystem::registerCommands", [] { gClientSystem->registerCommands(); }},
    {"ServerSystem::registerCommands", [] { gServerSystem->init(); }},
    {"MasterServerClient::registerCommands", [] { gMasterServerClient->init(); }},
};

const Step kStartupSteps[] = {
    {"Database::load", [] { gDatabase->load(); }},
    {"GameDefinitions::create", [] { GameDefinitions::create(); }},
    {"Version",
     [] { gLogSystem->printDeveloper(String::format("Version %s\n\n", gGameDefinitions->getVersion().c_str())); }},
    // The lighting's settings, before the graphics setup sizes its list.
    {"LightingSystem::init", [] { gLightingSystem->init(); }},
    {"GraphicsSystem::setup",
     [] {
         gGraphicsSystem->setRestartHook(&restartContextDependents);
         gGraphicsSystem->setup(static_cast<int>(reinterpret_cast<intptr_t>(gGraphicsSetup)));
     }},
    {"SoundSystem::init",
     [] {
         if (!gSoundSystem->init(new OpenALDriver))
             gPlatformSystem->criticalError("Sound system failed to initialize!  See User/log.txt for more info.");
         // The console lies below the sound: it beeps through the application.
         gDebugSystem->setBeepHook(&SoundSystem::playForLocalPlayer);
     }},
    // The effects' bounce sounds go through the application: sound lies beside the renderer.
    {"EffectManager::registerEffectProcessors",
     [] {
         EffectManager::registerEffectProcessors();
         gEffectManager->setSoundPlayer([](const ResourceHandle& sound, const Position3& position) {
             if (gSoundSystem)
                 gSoundSystem->playSound(sound, -1, 0, false, position);
         });
     }},
    // The World exists from here to shutdown; a game builds it from an adventure.
    {"World::createWorld",
     [] {
         World::createWorld();
         copyGroundDetail();
     }},
    // Positions snap to the game's placement grid and wrap at its level size.
    {"Math::setPlacementGrid",
     [] {
         const Vector2& grid = gGameDefinitions->getGridSizeVector();
         Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffsetVector().x);
     }},
    {"LevelLayout::setLevelSize",
     [] {
         const Vector2& level = gGameDefinitions->getLevelSize();
         LevelLayout::setLevelSize(level.x, level.y);
     }},
    {"World::init", [] { gWorld->init(); }},
    {"SpawnSystem::create", [] { SpawnSystem::create(); }},
    {"SpawnSystem::loadSettings", [] { gSpawnSystem->loadSettings(); }},
    {"UISystem::init", [] { gUISystem->init(); }},
    {"SystemInfo::init", [] { SystemInfo::init(); }},
    {"InputSystem::start",
     [] {
         if (!gInputSystem->start(gInputStart))
             gPlatformSystem->criticalError("Input system failed to initialize!  See User/log.txt for more info.");
     }},
    {"DebugSystem::start", [] { gDebugSystem->start(); }},
    {"FrameClock::start",
     [] {
         gFrameClock.current = gTimerSystem->getCurrentTime();
         gFrameClock.previous = gFrameClock.current;
         gFrameClock.elapsed = 0;
     }},
    // The server game registers its listener classes before every class sets up its events.
    {"Game::create", [] { Game::create(); }},
    {"PathFinder::create", [] { PathFinder::create(); }},
    {"GameClient::registerCommands",
     [] {
         GameClient::registerCommands();
         // The autosave and the allied victory save as quitting does.
         GameClient::AppServices services;
         services.saveGameOnExit = [] { saveGameOnExit(); };
         services.composeMail = [](const String& address, const String& subject, const String& body) {
             composeMail(address, subject, body);
         };
         gGameClient->setAppServices(services);
     }},
    // Only read: the records of this run live in memory.
    {"SavedPlayerStatsList::load",
     [] {
         if (gSavedPlayerStatsList)
             gSavedPlayerStatsList->load();
     }},
    // The maps after the interface, whose settings they read; the mini map after the world map.
    {"WorldMap::init", [] { gWorldMap->init(); }},
    {"MiniMap::init", [] { gMiniMap->init(); }},
    // After the interface's menus and the maps; it finds its widgets again after each menu reload.
    {"AreaEditor::registerCommands",
     [] {
         AreaEditor::registerCommands();
         gUISystem->setMenusReloadedHook([] {
             // The world map holds its menu and scroll bars, which a reload deletes.
             if (gWorldMap)
                 gWorldMap->findWidgets();
             if (gAreaEditor)
                 gAreaEditor->findWidgets();
             if (gModelEditor)
                 gModelEditor->findWidgets();
         });
     }},
    {"ModelEditor::registerCommands", [] { ModelEditor::registerCommands(); }},
    {"ClassInfoRegistry::setupAll", [] { gClassInfoRegistry->setupAll(); }},
    {"registerApplicationCommands", [] { registerApplicationCommands(); }},
    {"GraphicsSystem::onStartupComplete", [] { gGraphicsSystem->onStartupComplete(); }},
};

const Step kFrameSteps[] = {
    {"Profiler::beginFrame", [] { gProfiler->beginFrame(); }},
    {"FrameClock::advance",
     [] {
         gFrameClock.previous = gFrameClock.current;
         gFrameClock.current = gTimerSystem->getCurrentTime();
         gFrameClock.elapsed = gTimerSystem->getElapsed(gFrameClock.previous, gFrameClock.current);
         gFrameSeconds = static_cast<float>(gFrameClock.elapsed) / 1000.0f;
     }},
    {"TimerSystem::update", [] { gTimerSystem->update(); }},
    {"World::update",
     [] {
         if (gWorld)
             gWorld->update();
     }},
    // Before the server's frame start, which may hand it the master server's messages.
    {"MasterServerClient::update",
     [] {
         if (gMasterServerClient)
             gMasterServerClient->update(gFrameSeconds);
     }},
    {"ClientSystem::isPaused", [] { gFramePaused = gClientSystem && gClientSystem->isPaused(); }},
    {"ServerSystem::beginFrame",
     [] {
         if (gServerSystem)
             gServerSystem->beginFrame(gFrameClock.elapsed, gFramePaused);
     }},
    {"PlatformSystem::keepRunning", [] { gPlatformSystem->keepRunning(); }},
    // The input frame starts here and the picture is drawn in the client's end.
    {"ClientSystem::clientStart",
     [] {
         if (gClientSystem)
             gClientSystem->clientStart();
     }},
    {"ClientSystem::clientRun",
     [] {
         if (gClientSystem)
             gClientSystem->clientRun(gFrameSeconds);
     }},
    {"ServerSystem::runFrame",
     [] {
         if (gServerSystem)
             gServerSystem->runFrame(gFrameSeconds);
     }},
    // Before the client's end, which ends the input frame: the console key is read here.
    {"DebugSystem::update", [] { gDebugSystem->update(gFrameSeconds); }},
    {"ClientSystem::clientEnd",
     [] {
         if (gClientSystem)
             gClientSystem->clientEnd(gFrameSeconds);
     }},
    {"ServerSystem::endFrame",
     [] {
         if (gServerSystem)
             gServerSystem->endFrame();
     }},
    {"Profiler::endFrame", [] { gProfiler->endFrame(); }},
    // A crash in a later frame leaves the log as it stood.
    {"DebugSystem::flushLog", [] { gDebugSystem->flushLog(); }},
    {"PlatformSystem::sleep",
     [] {
         const bool active = !gSystemInfo || gSystemInfo->windowActive;
         const bool hidden = gSystemInfo && gSystemInfo->applicationHidden;
         const unsigned limiterDelay = gGraphicsSystem->getFrameSleepTime(gFrameClock.elapsed);
         gPlatformSystem->sleep(frameSleepTime(active, hidden, limiterDelay));
     }},
};

// Shutdown runs after a failed start-up too, so each step tests its service.
const Step kShutdownSteps[] = {
    {"PathFinder::destroy", [] { PathFinder::destroy(); }},
    {"Game::destroy", [] { Game::destroy(); }},
    {"GameClient::destroy", [] { GameClient::destroy(); }},
    // The loader stops before any service it uses goes.
    {"ResourceSystem::stopLoader",
     [] {
         if (gResourceSystem)
             gResourceSystem->stopLoader();
     }},
    {"SoundSystem::stopAllSounds",
     [] {
         if (gSoundSystem)
             gSoundSystem->stopAllSounds();
     }},
    {"InputSystem::shutdown",
     [] {
         if (gInputSystem)
             gInputSystem->shutdown();
     }},
    {"FileSystem::printStats",
     [] {
         if (gFileSystem)
             gFileSystem->printStats();
     }},
    {"MemorySystem::printStats", [] { MemorySystem::printStats(); }},
    {"DebugSystem::printStats",
     [] {
         if (gDebugSystem)
             gDebugSystem->printStats();
     }},
    {"UserVarSystem::printStats",
     [] {
         if (gUserVarSystem)
             gUserVarSystem->printStats();
     }},
    {"Profiler::printOverall",
     [] {
         if (gProfiler)
             gProfiler->printOverall();
     }},
};

const Step kDestroySteps[] = {
    // Its handles and level go back while the resources and the World stand.
    {"AreaEditor::destroy",
     [] {
         if (gUISystem)
             gUISystem->setMenusReloadedHook(nullptr);
         if (gGraphicsSystem)
             gGraphicsSystem->setEditors(nullptr);
         AreaEditor::destroy();
     }},
    {"ModelEditor::destroy", [] { ModelEditor::destroy(); }},
    // Their textures go back to the graphics system, which still stands.
    {"MiniMap::destroy", [] { MiniMap::destroy(); }},
    {"WorldMap::destroy", [] { WorldMap::destroy(); }},
    {"SavedPlayerStatsList::destroy", [] { SavedPlayerStatsList::destroy(); }},
    {"ClientSystem::destroy", [] { ClientSystem::destroy(); }},
    {"ServerSystem::destroy", [] { ServerSystem::destroy(); }},
    // Logs out through the network before it goes.
    {"MasterServerClient::destroy", [] { MasterServerClient::destroy(); }},
    {"NetworkSystem::destroy", [] { NetworkSystem::destroy(); }},
    {"MusicSystem::destroy", [] { MusicSystem::destroy(); }},
    {"SoundSystem::destroy", [] { SoundSystem::destroy(); }},
    {"VirtualKeySystem::destroy", [] { VirtualKeySystem::destroy(); }},
    {"InputSystem::destroy", [] { InputSystem::destroy(); }},
    {"UISystem::destroy",
     [] {
         UISystem::destroy();
         UIBindings::clear();
     }},
    // The game definitions and the World follow the database; they do not read it while it goes.
    {"Database::destroy", [] { Database::destroy(); }},
    {"GameDefinitions::destroy", [] { GameDefinitions::destroy(); }},
    {"SpawnSystem::destroy", [] { SpawnSystem::destroy(); }},
    {"World::destroyWorld", [] { World::destroyWorld(); }},
    {"ModelSystem::destroy", [] { ModelSystem::destroy(); }},
    {"LightingSystem::destroy", [] { LightingSystem::destroy(); }},
    {"EffectManager::destroy", [] { EffectManager::destroy(); }},
    {"GraphicsSystem::shutdownDisplay",
     [] {
         if (gGraphicsSystem)
             gGraphicsSystem->shutdownDisplay();
     }},
    {"GraphicsSystem::destroy", [] { GraphicsSystem::destroy(); }},
    {"SystemInfo::remove", [] { SystemInfo::remove(); }},
    {"ShaderSystem::destroy", [] { ShaderSystem::destroy(); }},
    {"ResourceSystem::destroy", [] { ResourceSystem::destroy(); }},
    // Nothing after this may call the platform.
    {"PlatformSystem::destroy", [] { PlatformSystem::destroy(); }},
    {"NameGenerator::destroy", [] { NameGenerator::destroy(); }},
    {"ColorSystem::destroy", [] { ColorSystem::destroy(); }},
    {"Profiler::destroy", [] { Profiler::destroy(); }},
    {"TimerSystem::destroy", [] { TimerSystem::destroy(); }},
    {"UserVarSystem::destroy", [] { UserVarSystem::destroy(); }},
    {"CommandSystem::destroy", [] { CommandSystem::destroy(); }},
    {"EventSystem::destroy", [] { EventSystem::destroy(); }},
    {"ClassInfoRegistry::destroy", [] { ClassInfoRegistry::destroy(); }},
    {"Translation::destroy", [] { Translation::destroy(); }},
    {"LogSystem::destroy", [] { LogSystem::destroy(); }},
    {"DebugSystem::destroy", [] { DebugSystem::destroy(); }},
    {"FileSystem::destroy", [] { FileSystem::destroy(); }},
    {"MemorySystem::destroy", [] { MemorySystem::destroy(); }},
};

} // namespace

void setAppStepObserver(AppStepObserver observer) { gStepObserver = observer; }

const FrameClock& getFrameClock() { return gFrameClock; }

uint32_t getFrameElapsed() { return gFrameClock.elapsed; }

float getFrameElapsedSeconds() { return gFrameSeconds; }

void createSystems() { runSteps(kCreateSteps); }

void initSystems() { runSteps(kInitSteps); }

namespace {

// The game client's side of the client; null until the game client sets it,
// and then every player a command would make is refused.
ClientMirror* mirror() { return gClientSystem ? gClientSystem->getMirror() : nullptr; }

String userVar(const char* name) { return gUserVarSystem ? gUserVarSystem->getString(name) : String(); }

void setUserVar(const char* name, const String& value)
{
    if (gUserVarSystem)
        gUserVarSystem->setString(name, value);
}

String userName()
{
    ClientMirror* m = mirror();
    return m ? m->getProfileName() : String();
}

bool joinedRemote() { return gClientSystem && gClientSystem->isNetworkJoin(); }

// The player could not be made (a saved character that does not load), or its
// world did not load or could not be built: the refusal's sound, and with a save
// that does not load nothing left to resume.
void refuseStart(bool forgetResume)
{
    if (ClientMirror* m = mirror())
        m->showInvalidAction(String(), false);
    if (forgetResume)
        setUserVar("resumeGameChar", String());
}

// The "both" mode: the player, this program's server game unless the client is
// joined to another's, the announcement and the client's entry. False when it
// ended early, before resumeGameChar is set.
bool startBoth(bool load)
{
    if (!gClientSystem || !gClientSystem->createPlayer(load)) {
        refuseStart(true);
        return false;
    }
    if (load) {
        // A world save that does not load leaves no game to enter, unless another's
        // server runs it: refused as a character that does not load is.
        const bool started = gServerSystem && gServerSystem->startGame(true, 0, 0, 0, 0, String(), userName());
        if (gServerSystem && !started && !joinedRemote()) {
            gClientSystem->clearPlayer();
            refuseStart(true);
            return false;
        }
    } else {
        const String startingLevel = userVar("CovenantStartingLevel");
        const int covenantDifficulty = covenantDifficultyLevelFromName(userVar("CovenantDifficultyLevel"));
        int worldDifficulty = 0;
        if (gGameDefinitions && gGameDefinitions->getUseUserDifficulty())
            worldDifficulty = mirror() ? mirror()->getUserDifficulty() : 0;
        else
            worldDifficulty = worldDifficultyLevelFromName(userVar("WorldDifficultyLevel"));
        const int covenants = gUserVarSystem ? gUserVarSystem->getInt("NumCovenants") : 0;
        const String worldName = userVar("WorldName");
        const String playerClass = userVar("PlayerClass");
        if (!isClassAvailable(playerClass))
            return false;
        if (joinedRemote()) {
            // The other server runs the game; this one starts and announces nothing.
            gClientSystem->startClient(true);
            return true;
        }
        if (!isAdventureUnlocked(worldName))
            return false;
        // A world that could not be built leaves no game to enter: the refusal's sound and no
        // player, while a game saved before stays there to resume.
        if (gServerSystem && !gServerSystem->startGame(false, std::atoi(startingLevel.c_str()), covenantDifficulty,
                                                       worldDifficulty, covenants, worldName, userName())) {
            gClientSystem->clearPlayer();
            refuseStart(false);
            return false;
        }
    }
    if (gMasterServerClient)
        gMasterServerClient->announceIfAdventureChanged();
    gClientSystem->startClient(joinedRemote() || (gServerSystem && gServerSystem->isNetworked()));
    return true;
}

void saveAndExitCommand(const Array<String>& args)
{
    saveGameOnExit();
    returnToMainMenu(args);
}

void startServerCommand(const Array<String>&)
{
    if (gServerSystem)
        gServerSystem->setupSocket(true);
    if (gClientSystem) {
        gClientSystem->setupSocket(true);
        gClientSystem->joinLocal();
    }
}

void startInternetServerCommand(const Array<String>& args)
{
    startServerCommand(args);
    if (gMasterServerClient)
        gMasterServerClient->startAnnouncing();
}

void disconnectCommand(const Array<String>& args)
{
    if (gServerSystem)
        gServerSystem->stop();
    // The disconnect goes to the server; no message is shown, whoever's server it was.
    if (gClientSystem)
        gClientSystem->disconnect(true, false);
    returnToMainMenu(args);
}

void leaveGameCommand(const Array<String>& args)
{
    if (gClientSystem)
        gClientSystem->leaveGame(true);
    returnToMainMenu(args);
}

} // namespace

void registerApplicationCommands()
{
    if (!gCommandSystem)
        return;
    CommandSystem& c = *gCommandSystem;
    c.registerCommand("quit", &quitCommand, "", "", "Quits the game", false, 0);
    c.registerCommand("start", &startCommand, "si", "startWhat loadedCharacter", "Starts a game", false, 0);
    c.registerCommand("resumeGame", &resumeGameCommand, "", "", "Resumes the last game", false, 0);
    c.registerCommand("saveAndExit", &saveAndExitCommand, "", "", "Saves and exits game", false, 0);
    c.registerCommand("exitWithoutSave", &returnToMainMenu, "", "", "Exits the game without saving", false, 0);
    c.registerCommand("startServer", &startServerCommand, "", "", "Starts a server", false, 0);
    c.registerCommand("startInternetServer", &startInternetServerCommand, "", "", "Starts an internet server", false,
                      0);
    c.registerCommand("disconnect", &disconnectCommand, "", "", "Disconnects/Shuts down the server and/or client",
                      false, 0);
    c.registerCommand("leaveGame", &leaveGameCommand, "", "", "Leaves the multiplayer game", false, 0);
}

void quitCommand(const Array<String>&)
{
    if (gPlatformSystem)
        gPlatformSystem->quit();
}

void returnToMainMenu(const Array<String>&)
{
    if (gClientSystem)
        gClientSystem->clearPlayer();
    if (gServerSystem)
        gServerSystem->endGame();
    if (gWorld)
        gWorld->reset();
    if (gUISystem) {
        gUISystem->showMainMenu();
        gUISystem->hideAllMenus();
        gUISystem->clearFocus();
        gUISystem->showMenu("Main", true);
        gUISystem->showMenu("Help", true);
    }
}

void startCommand(const Array<String>& args)
{
    const String mode = args.empty() ? String() : args[0];
    const bool load = args.count() > 1 && std::atoi(args[1].c_str()) != 0;
    if (gUISystem)
        gUISystem->setBusyCursor();
    if (mode == "client") {
        // The player must exist before the client enters with it.
        if (!gClientSystem || !gClientSystem->createPlayer(load)) {
            refuseStart(true);
            return;
        }
        gClientSystem->startClient(true);
    } else if (mode == "both") {
        if (!startBoth(load))
            return;
    }
    setUserVar("resumeGameChar", userVar("PlayerName"));
}

void resumeGameCommand(const Array<String>&)
{
    const String name = userVar("resumeGameChar");
    if (name.empty())
        return;
    setUserVar("PlayerName", name);
    Array<String> args;
    args.push_back("both");
    args.push_back("1");
    startCommand(args);
    setUserVar("paused", "0");
    setUserVar("pausedAuto", "0");
}

bool isClassAvailable(const String& name)
{
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
    if (!entry)
        return false;
    if (entry->getName().equalsNoCase("ClassRandom"))
        return true;
    ClientMirror* m = mirror();
    if (!m)
        return false;
    Array<Info> classes;
    m->getAvailableClasses(classes, true, true, true, false);
    for (const Info& info : classes)
        if (entry->getName().compareNoCase(info.value) == 0)
            return true;
    return false;
}

bool isAdventureUnlocked(const String& name)
{
    ClientMirror* m = mirror();
    if (!m)
        return false;
    Array<Info> adventures;
    m->getAvailableAdventures(adventures, true, true, false);
    for (const Info& info : adventures)
        if (name.compareNoCase(info.value) == 0)
            return true;
    return false;
}

void startupApplication(void* inputStart, void* graphicsSetup)
{
    gInputStart = inputStart;
    gGraphicsSetup = graphicsSetup;
    createSystems();
    initSystems();
    runSteps(kStartupSteps);
}

void runFrame() { runSteps(kFrameSteps); }

bool gameUsesSaveGames() { return gGameDefinitions && gGameDefinitions->getUsesSaveGames(); }

void saveGameOnExit()
{
    notifyStep("saveGameOnExit");
    if (!gameUsesSaveGames())
        return;
    // The game client saves the character only while its player exists, and
    // the world is saved only while a game runs, so quitting from the main
    // menu writes nothing over the last saves.
    if (gClientSystem)
        gClientSystem->saveCharacter();
    // The world is saved under the profile's name; without a profile there is none to save it under.
    if (gServerSystem && gServerSystem->isGameRunning() && !userName().empty())
        gServerSystem->saveWorld(userName());
}

void shutdownApplication(bool save)
{
    if (save)
        saveGameOnExit();
    runSteps(kShutdownSteps);
    runSteps(kDestroySteps);
}
