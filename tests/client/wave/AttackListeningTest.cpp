// What the player hears of a blow: a wolf the server writes, mirrored by the
// client, plays its attack, whose first frame's command plays the swish on
// the real sound system. OpenAL-soft's wave backend writes what it mixed to
// a file of this test's own configuration, read back and measured.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/EntityClient.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/MusicSystem.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundSystem.h"
#include "tests/client/LocalPlayerWorldFixture.h"
#include "tests/sound/Recording.h"
#include "tests/sound/SoundServices.h"
#include "tests/support/TestTimer.h"
#include "tools/soundgen/SampleSounds.h"

namespace {

using Clock = std::chrono::steady_clock;

class AttackListeningTest : public LocalPlayerWorldTest {
protected:
    void SetUp() override
    {
        LocalPlayerWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        namespace fs = std::filesystem;
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Sounds";
        ASSERT_TRUE(fs::is_directory(staged / "Weapons")) << "build the stage target first";
        fs::copy(staged, tmp.path() / "app/Assets/Sounds",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // A file of its own: the weather's listening test writes the configuration's other one.
        const fs::path listening = fs::path(GRIMVALE_BINARY_DIR) / "listening";
        fs::create_directories(listening);
        fs::remove(file);
        const std::string conf = tmp.str() + "/alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = " << file << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        timer = new TestTimer;
        TimerSystem::install(timer);
        timer->update();
        SoundSystem::create();
        MusicSystem::create();
        gSoundSystem->registerProcessors();
        // The oggs' loader.
        gMusicSystem->init();
        ASSERT_TRUE(gSoundSystem->init(new OpenALDriver)) << "no wave output";
        opened = Clock::now();
        gSoundSystem->setClientView(&view);
        EntityClient::registerClass("EntityClient", "Listener", &EntityClient::registerEventTypes,
                                    &EntityClient::registerEventHandlers);
        EntityClient::registerEventTypes();
        EntityClient::registerEventHandlers();
    }
    void TearDown() override
    {
        closeDevice();
        MusicSystem::destroy();
        SoundSystem::destroy();
        TimerSystem::destroy();
        LocalPlayerWorldTest::TearDown();
    }
    // Closing the device finishes the wave backend's file.
    void closeDevice()
    {
        if (!gSoundSystem)
            return;
        gSoundSystem->setClientView(nullptr);
        if (gResourceSystem)
            gResourceSystem->stopLoader();
        gSoundSystem->stopAllSounds();
    }

    const std::string file = std::string(GRIMVALE_BINARY_DIR) + "/listening/attack.wav";
    TestTimer* timer = nullptr;
    ScriptedView view;
    // The recording starts as the device opens.
    Clock::time_point opened;
};

TEST_F(AttackListeningTest, TheWolfsAttackPlaysTheSwishOfItsFirstFrame)
{
    findOpenCentre();
    player->warp(centre);
    Entity* served = add("GreyWolf", centre + Vector2(grid, 0.0f), false);
    commit();
    EntityClient* wolf = gGameClient->getEntity(served->getEntityNumber());
    ASSERT_NE(wolf, nullptr);
    ResourceHandle swish;
    gResourceSystem->request("Sounds/Weapons/swish.ogg", swish);
    gResourceSystem->waitForAllLoads();
    ASSERT_NE(wolf->getModel(), nullptr);
    // The listener stands at the wolf, so the blow is heard at full strength.
    view.listener = wolf->getPosition();
    view.entities[wolf->getEntityNumber()] = Position3(wolf->getPosition());

    // It idles first, as a wolf does before it strikes: a start after nothing reports no frames.
    wolf->update(0.05f);
    const Clock::time_point begin = Clock::now();
    ASSERT_TRUE(wolf->playAnimationByName("attack", 9, 0, true, true));
    float last = 0.0f;
    for (;;) {
        const float t = std::chrono::duration<float>(Clock::now() - begin).count();
        if (t >= 1.0f)
            break;
        timer->now = 1000 + static_cast<uint32_t>(t * 1000.0f);
        timer->update();
        wolf->update(t - last);
        last = t;
        gSoundSystem->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    closeDevice();

    Recording r;
    ASSERT_TRUE(r.read(file)) << "no readable recording " << file;
    const float at = std::chrono::duration<float>(begin - opened).count();
    ASSERT_GE(r.seconds(), at + 0.9f);
    double sum = 0.0;
    size_t count = 0;
    for (const SampleOgg& ogg : sampleOggs())
        if (std::string(ogg.path) == "Sounds/Weapons/swish.ogg")
            for (float v : ogg.make()) {
                sum += static_cast<double>(v) * v;
                ++count;
            }
    ASSERT_GT(count, 0u);
    const float generated = static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
    // The swish's 0.22 s at its start, the silence after it.
    const auto power = [&](float from, float to) {
        return std::hypot(r.leftRms(at + from, at + to), r.rightRms(at + from, at + to));
    };
    EXPECT_LT(power(-0.2f, 0.0f), 0.05f * generated) << "silent before the blow";
    EXPECT_GT(power(0.0f, 0.3f), 0.3f * generated) << "the attack's first frame played the swish";
    EXPECT_LT(power(0.6f, 0.9f), 0.05f * generated) << "and nothing after it";
}

} // namespace
