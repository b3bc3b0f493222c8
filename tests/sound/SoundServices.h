// The services the sound system runs on, over an asset folder: the platform
// without a display, the file system, commands, user variables, a clock the
// caller moves, random numbers, the resource loader with the sound and music
// processors, and the sound system itself. Shared by the tests and the listening probe.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/platform/SystemInfo.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "platform/mac/base/MacFileSystem.h"
#include "sound/MusicSystem.h"
#include "sound/SoundSystem.h"
#include "tests/support/TestPlatformSystem.h"
#include "tests/support/TestTimer.h"

// Assets in a folder of the caller's; nothing is written.
class SoundFileSystem : public MacFileSystem {
public:
    explicit SoundFileSystem(std::string assets) : assets_(std::move(assets)) { setDefaultParentGameDir(String()); }
    void setRoots(const String&) override
    {
        setDirectory(kDirApplication, assets_ + "/..");
        setDirectory(kDirAssets, assets_);
        for (int kind : {kDirUserReadOnly, kDirUser, kDirUserOverride, kDirMachineOverride})
            setDirectory(kind, assets_ + "/../no-user-folder");
    }

private:
    std::string assets_;
};

// The window's activity, set by the test.
class TestSystemInfo : public SystemInfo {
public:
    void fill() override {}
};

// The client as the test wants it.
class ScriptedView : public SoundClientView {
public:
    Position getListenerPosition() const override { return listener; }
    bool getEntityPosition(int entity, Position3& out) const override
    {
        auto it = entities.find(entity);
        if (it == entities.end())
            return false;
        out = it->second;
        return true;
    }
    int getLocalEntityNumber() const override { return localEntity; }
    bool isPaused() const override { return paused; }
    bool isBusyCursor() const override { return busy; }

    Position listener;
    std::map<int, Position3> entities;
    int localEntity = -1;
    bool paused = false;
    bool busy = false;
};

class SoundServices {
public:
    explicit SoundServices(const std::string& assets)
    {
        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new SoundFileSystem(assets), "Assets");
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        timer = new TestTimer;
        TimerSystem::install(timer);
        timer->update();
        RandomSystem::create();
        SystemInfo::install(systemInfo = new TestSystemInfo);
        ResourceSystem::create();
        gResourceSystem->init();
        SoundSystem::create();
        MusicSystem::create();
        gSoundSystem->registerProcessors();
        gMusicSystem->init();
    }
    ~SoundServices()
    {
        // The loader stops before the driver goes; the resources go last, as in the program.
        if (gResourceSystem)
            gResourceSystem->stopLoader();
        if (gSoundSystem)
            gSoundSystem->stopAllSounds();
        MusicSystem::destroy();
        SoundSystem::destroy();
        ResourceSystem::destroy();
        SystemInfo::remove();
        RandomSystem::destroy();
        TimerSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }
    SoundServices(const SoundServices&) = delete;
    SoundServices& operator=(const SoundServices&) = delete;

    static void setVar(const char* name, const char* value) { gUserVarSystem->setString(name, value); }
    // The resource of a name, loaded.
    static ResourceHandle request(const String& name)
    {
        ResourceHandle handle;
        gResourceSystem->request(name, handle);
        return handle;
    }

    TestTimer* timer = nullptr;
    TestSystemInfo* systemInfo = nullptr;
};
