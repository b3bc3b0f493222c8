// soundprobe: the real sound system and OpenAL driver in a process of their
// own, for the checks that need an OpenAL configuration (ALSOFT_CONF,
// ALSOFT_DRIVERS) of their own. OpenAL reads it once per process.
//   soundprobe sources           prints "sources N effects M"
//   soundprobe scene NAME ASSETS plays a scene in real time on the output that
//                                the configuration names (the wave backend's file):
//     center  a 440 Hz loop at the listener: 1.2 s at full volume, 1.2 s with
//             s_volumeSfx 0.5, 1.2 s paused, 1.2 s again
//     pan     the loop 300 units right of the listener for 1.5 s
//     town    the town's level bank for 6 s, then three clicks 300 units right
//             at 6.5, 7.0 and 7.5 s
//     loop    loop.ogg streamed as a looping sound at the listener for 2.2 s
//     fades   music.ogg as music: a 1 s fade-in, at 1.3 s adjusted to 0.5 over
//             0.3 s, until 2.5 s
//     music   "Music/town.ogg" fading in over 2 s to 0.5, and at 3 s the one-shot
//             "Sounds/levelUp.ogg" streamed 40 units right, until 5 s
//     beep    the console's beep, through the hook the application sets: at
//             0.5 s an area file that cannot be saved, until 1.2 s
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "engine/console/DebugSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/world/AreaResource.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundResources.h"
#include "sound/SoundSystem.h"
#include "tests/sound/SoundServices.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLocalEntity = 7;

// Frames every 10 ms until the scene's clock passes the time; step runs at every frame.
template <class Step>
void runUntil(SoundServices& services, Clock::time_point begin, float seconds, Step step)
{
    for (;;) {
        const float t = std::chrono::duration<float>(Clock::now() - begin).count();
        if (t >= seconds)
            return;
        services.timer->now = 1000 + static_cast<uint32_t>(t * 1000.0f);
        services.timer->update();
        step(t);
        gSoundSystem->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Position3 listenerPlus(const ScriptedView& view, float dx)
{
    Position3 at(view.listener);
    at.x += dx;
    return at;
}

int scene(const std::string& name, const std::string& assets)
{
    SoundServices services(assets);
    ScriptedView view;
    view.listener = Position(0, Vector2(1000.0f, 1000.0f));
    view.localEntity = kLocalEntity;
    view.entities[kLocalEntity] = Position3(view.listener);
    if (!gSoundSystem->init(new OpenALDriver)) {
        std::fprintf(stderr, "soundprobe: the driver did not open\n");
        return 1;
    }
    gSoundSystem->setClientView(&view);
    RandomSystem::seedStream(0, 2024);
    const Clock::time_point begin = Clock::now();
    auto nothing = [](float) {};
    if (name == "center" || name == "pan") {
        const ResourceHandle tone = SoundServices::request("tone.wav");
        if (!gResourceSystem->getIfFound(tone))
            return 1;
        if (name == "pan") {
            gSoundSystem->playSound(tone, -1, 1, true, listenerPlus(view, 300.0f));
            runUntil(services, begin, 1.5f, nothing);
        } else {
            // No place and no owner: it plays at the listener.
            gSoundSystem->playSound(tone, -1, 1, true, Position3());
            runUntil(services, begin, 1.2f, nothing);
            SoundServices::setVar("s_volumeSfx", "0.5");
            runUntil(services, begin, 2.4f, nothing);
            view.paused = true;
            runUntil(services, begin, 3.6f, nothing);
            view.paused = false;
            runUntil(services, begin, 4.8f, nothing);
        }
    } else if (name == "town") {
        const ResourceHandle bankHandle = SoundServices::request("Sounds/Levels/town.lsb");
        const ResourceHandle click = SoundServices::request("Sounds/UI/select.wav");
        auto* bank = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getIfFound(bankHandle));
        if (!bank || !gResourceSystem->getIfFound(click))
            return 1;
        playLevelBaseSound(*bank);
        float last = 0.0f;
        runUntil(services, begin, 6.0f, [&](float t) {
            bank->update(t - last);
            last = t;
        });
        gSoundSystem->stopSoundsOfResource(bank->getBaseSound());
        for (int i = 0; i < bank->getNumSounds(); ++i)
            gSoundSystem->stopSoundsOfResource(bank->getSound(i).sound);
        int clicks = 0;
        runUntil(services, begin, 8.2f, [&](float t) {
            if (clicks < 3 && t >= 6.5f + 0.5f * clicks) {
                gSoundSystem->playSound(click, -1, 0, false, listenerPlus(view, 300.0f));
                ++clicks;
            }
        });
    } else if (name == "loop") {
        const ResourceHandle loop = SoundServices::request("loop.ogg");
        if (!gResourceSystem->getIfFound(loop))
            return 1;
        gSoundSystem->playSound(loop, -1, 0, true, Position3());
        runUntil(services, begin, 2.2f, nothing);
    } else if (name == "fades") {
        const ResourceHandle piece = SoundServices::request("music.ogg");
        if (!gResourceSystem->getIfFound(piece))
            return 1;
        gSoundSystem->playMusic(piece, 1.0f, 1.0f);
        runUntil(services, begin, 1.3f, nothing);
        gSoundSystem->adjustMusic(0.3f, 0.5f);
        runUntil(services, begin, 2.5f, nothing);
    } else if (name == "music") {
        const ResourceHandle town = SoundServices::request("Music/town.ogg");
        const ResourceHandle chime = SoundServices::request("Sounds/levelUp.ogg");
        if (!gResourceSystem->getIfFound(town) || !gResourceSystem->getIfFound(chime))
            return 1;
        gSoundSystem->playMusic(town, 2.0f, 0.5f);
        runUntil(services, begin, 3.0f, nothing);
        gSoundSystem->playSound(chime, -1, 0, false, listenerPlus(view, 40.0f));
        runUntil(services, begin, 5.0f, nothing);
    } else if (name == "beep") {
        DebugSystem::create();
        gDebugSystem->start();
        gDebugSystem->setBeepHook(&SoundSystem::playForLocalPlayer);
        gResourceSystem->getIfFound(gDebugSystem->getBeep());
        runUntil(services, begin, 0.5f, nothing);
        // Below a file: the save fails.
        AreaResource area(16, 16);
        const bool saved = area.save("Sounds/debugBeep.ogg/area.ara", kDirAssets);
        std::printf("saved %d\n", saved ? 1 : 0);
        runUntil(services, begin, 1.2f, nothing);
    } else {
        std::fprintf(stderr, "soundprobe: no scene %s\n", name.c_str());
        return 2;
    }
    gSoundSystem->setClientView(nullptr);
    // Closing the device finishes the wave backend's file.
    gSoundSystem->stopAllSounds();
    DebugSystem::destroy();
    return 0;
}

int sources()
{
    SoundServices services("/nonexistent");
    if (!gSoundSystem->init(new OpenALDriver)) {
        std::printf("failed\n");
        return 1;
    }
    int first = 0, count = 0;
    gSoundDriver->getSourceRange(kSoundKind3D, first, count);
    std::printf("sources %d effects %d\n", gSoundDriver->getNumSources(), count);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "sources") == 0)
        return sources();
    if (argc >= 4 && std::strcmp(argv[1], "scene") == 0)
        return scene(argv[2], argv[3]);
    std::fprintf(stderr, "usage: soundprobe sources | scene NAME ASSETS\n");
    return 2;
}
