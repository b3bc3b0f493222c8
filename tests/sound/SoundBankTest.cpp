// Sound banks and level sound banks as files: what they read, what they pick
// and what they play.
#include "engine/core/TokenParser.h"
#include "tests/sound/SoundFixture.h"

namespace {

// Two waves on disk, a started system over 256 recording sources and one frame already run; the
// tests add their own .snd and .lsb files and read them back through bank() or the channels.
class SoundBankTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        asset("a.wav", toneWave());
        // Half the length of a.wav: 0.25 s at 22050 samples a second gives 5512 samples against
        // 11025, so a picked sound can be told by its sample count.
        asset("b.wav", toneWave(0.25f));
        driver = &startRecording();
        frame();
    }
    static SoundBankResource* bank(const ResourceHandle& handle)
    {
        return dynamic_cast<SoundBankResource*>(gResourceSystem->getIfFound(handle));
    }

    RecordingSoundDriver* driver = nullptr;
};

TEST_F(SoundBankTest, TheKeysOfABank)
{
    // The text mixes upper and lower case, quoted and bare names and a comment line;
    // PlayDuringPause gets 2 to show that a number other than 1 also reads as true.
    asset("all.snd", "// a comment\nSound a.wav\nSOUND \"b.wav\"\nMinDist 32\nmaxdist 900\nVolume 0.7\n"
                     "Pitch 1.2\nPlayDuringPause 2\nShimmer 7 Sound\n");
    const ResourceHandle handle = load("all.snd");
    const SoundBankResource* b = bank(handle);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->isMissing());
    // The unknown key is skipped by itself: "7" too; the last "Sound" has no value.
    ASSERT_EQ(b->getNumSounds(), 2);
    EXPECT_EQ(gResourceSystem->getName(b->getSound(0)), "a.wav");
    EXPECT_EQ(gResourceSystem->getName(b->getSound(1)), "b.wav");
    EXPECT_FLOAT_EQ(b->getMinDist(), 32.0f);
    EXPECT_FLOAT_EQ(b->getMaxDist(), 900.0f);
    EXPECT_FLOAT_EQ(b->getVolume(), 0.7f);
    EXPECT_FLOAT_EQ(b->getPitch(), 1.2f);
    EXPECT_TRUE(b->getPlayDuringPause());

    // A bank's values go to the channel, the minimum distance unless the caller gives one.
    gSoundSystem->playSound(handle, -1, 1, false, at(0, 0));
    gSoundSystem->playSound(handle, -1, 2, false, at(0, 0), 100.0f);
    const VirtualSoundChannel* own = gSoundSystem->findChannel(-1, 1);
    const VirtualSoundChannel* given = gSoundSystem->findChannel(-1, 2);
    ASSERT_TRUE(own && given);
    EXPECT_FLOAT_EQ(own->getMinDistance(), 32.0f);
    EXPECT_FLOAT_EQ(own->getMaxDistance(), 900.0f);
    EXPECT_FLOAT_EQ(given->getMinDistance(), 100.0f);
    // The recording driver stores twice the minimum distance, so 32 arrives as 64.
    EXPECT_FLOAT_EQ(driver->at(own->getVoice())->referenceDistance, 64.0f);
    EXPECT_FLOAT_EQ(driver->at(own->getVoice())->pitch, 1.2f);
    EXPECT_FLOAT_EQ(driver->at(own->getVoice())->gain, 0.7f);
}

TEST_F(SoundBankTest, VariationsStayInTheirRange)
{
    asset("varied.snd", "Sound a.wav\nSound b.wav\nVolume 0.8\nVolumeVariation 0.1\nPitch 1\nPitchVariation 0.2\n");
    const ResourceHandle handle = load("varied.snd");
    const SoundBankResource* b = bank(handle);
    ASSERT_TRUE(b);
    // A fixed seed makes the draws from stream 0 the same in every run, so the limits on the
    // counts below cannot fail now and then.
    RandomSystem::seedStream(0, 12345);
    float lowest = 1.0f, highest = 0.0f;
    int picks[2] = {0, 0};
    for (int i = 0; i < 1000; ++i) {
        const float v = b->getVolume();
        // The range is half open: 0.8 - 0.1 may be drawn, 0.8 + 0.1 may not. The small allowance
        // covers the rounding of the subtraction.
        ASSERT_GE(v, 0.7f - 1e-6f);
        ASSERT_LT(v, 0.9f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        const float p = b->getPitch();
        ASSERT_GE(p, 0.8f - 1e-6f);
        ASSERT_LT(p, 1.2f);
        const SoundResource* picked = b->pickSound();
        ASSERT_TRUE(picked);
        ++picks[picked->getSampleCount() == 11025 ? 0 : 1];
    }
    // The draws cover the range, not one point of it.
    EXPECT_LT(lowest, 0.72f);
    EXPECT_GT(highest, 0.88f);
    // An even choice gives about 500 of each with a spread of about 16, so 350 leaves room for
    // chance but catches a pick that leans to one sound.
    EXPECT_GT(picks[0], 350);
    EXPECT_GT(picks[1], 350);
}

TEST_F(SoundBankTest, WhatLeavesNothingToPlay)
{
    asset("empty.snd", "Volume 0.5\n");
    asset("lost.snd", "Sound gone.wav\n");
    asset("model.snd", "Sound Models/orc.mdl\n");
    for (const char* name : {"empty.snd", "lost.snd", "model.snd", "absent.snd", "absent.wav"}) {
        SCOPED_TRACE(name);
        const ResourceHandle handle = load(name);
        // Played several times since slot 0 of owner -1 replaces nothing: a channel taken by a
        // failed play would stay and show in the count.
        for (int i = 0; i < 5; ++i)
            gSoundSystem->playSound(handle, -1, 0, false, at(0, 0));
        EXPECT_EQ(playingCount(), 0);
    }
    // A missing file gets the stand-in, marked missing.
    const ResourceHandle absent = load("absent.snd");
    ASSERT_TRUE(bank(absent));
    EXPECT_TRUE(bank(absent)->isMissing());
    auto* wave = dynamic_cast<SoundResource*>(gResourceSystem->getIfFound(load("absent.wav")));
    ASSERT_TRUE(wave);
    EXPECT_TRUE(wave->isMissing());
}

TEST_F(SoundBankTest, ALevelBanksRecordsAndBaseSound)
{
    // After the name come delay, interval, chance, minimum and maximum distance, in that order.
    // The last line is an unknown key without a value and must add no record.
    asset("town.lsb", "baseSound a.wav\nrandomSound b.wav 10 2 1 100 200\nRANDOMSOUND a.wav 1 1 0 5 6\nnoise\n");
    const ResourceHandle handle = load("town.lsb");
    auto* level = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getIfFound(handle));
    ASSERT_TRUE(level);
    EXPECT_EQ(level->getBaseSoundName(), "a.wav");
    EXPECT_EQ(gResourceSystem->getName(level->getBaseSound()), "a.wav");
    ASSERT_EQ(level->getNumSounds(), 2);
    const LevelSoundBankSound& first = level->getSound(0);
    EXPECT_EQ(gResourceSystem->getName(first.sound), "b.wav");
    EXPECT_FLOAT_EQ(first.delay, 10.0f);
    EXPECT_FLOAT_EQ(first.interval, 2.0f);
    EXPECT_FLOAT_EQ(first.chance, 1.0f);
    EXPECT_FLOAT_EQ(first.minDistance, 100.0f);
    EXPECT_FLOAT_EQ(first.maxDistance, 200.0f);
    EXPECT_FALSE(first.delayTimer.isActive());
    EXPECT_FALSE(first.intervalTimer.isActive());
    // A missing level bank is no resource at all.
    EXPECT_FALSE(gResourceSystem->getIfFound(load("nowhere.lsb")));
}

TEST_F(SoundBankTest, RandomSoundsRollOncePerIntervalAndRestAfterAPlay)
{
    // Chance 1 passes each roll and chance 0 none, so the plays counted below come from the first
    // bank and their times are exact.
    asset("sure.lsb", "randomSound b.wav 10 2 1 100 200\n");
    asset("never.lsb", "randomSound a.wav 1 1 0 100 200\n");
    auto* sure = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getIfFound(load("sure.lsb")));
    auto* never = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getIfFound(load("never.lsb")));
    ASSERT_TRUE(sure && never);
    view.listener = Position(0, Vector2(1000.0f, 1000.0f));
    std::vector<float> playedAt;
    int lastPlays = 0;
    // 30.5 s in steps of a quarter second.
    for (int step = 0; step <= 122; ++step) {
        // The banks' timers run on the seconds passed here, not on the services' timer, which
        // frame() moves by just 16 ms a step.
        sure->update(0.25f);
        never->update(0.25f);
        int plays = 0;
        for (const auto& s : driver->sources)
            plays += s.plays;
        if (plays > lastPlays)
            playedAt.push_back(step * 0.25f);
        lastPlays = plays;
        // Each sound plays only once on its source here, so the channels free.
        for (auto& s : driver->sources)
            s.playing = false;
        // The frame lets the system see the stopped sources and free their channels, so the next
        // play finds channel 2 free again.
        frame();
    }
    // With chance 1 the play at 0 s starts the rest of 10 s, and the 2 s interval adds nothing to
    // it. Multiples of 0.25 are exact in a float, so plain equality works.
    EXPECT_EQ(playedAt, (std::vector<float>{0.0f, 10.0f, 20.0f, 30.0f}));
    // Around the listener, at the distance asked, on the ground.
    const VirtualSoundChannel& channel = gSoundSystem->getChannel(2);
    // The last play has ended by now, but a stopped channel still holds its position.
    const Vector3 d = channel.getPosition() - Position3(view.listener);
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    EXPECT_GE(distance, 100.0f - 0.01f);
    EXPECT_LT(distance, 200.0f + 0.01f);
    EXPECT_FLOAT_EQ(channel.getPosition().z, 0.0f);
    EXPECT_EQ(channel.getOwnerId(), -1);
    EXPECT_EQ(channel.getSlot(), 0);
    EXPECT_FALSE(channel.isLooping());
}

TEST_F(SoundBankTest, TheLevelsBaseSoundLoopsWithTheLocalPlayerAndFadesOut)
{
    asset("town.lsb", "baseSound a.wav\n");
    auto* level = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getIfFound(load("town.lsb")));
    ASSERT_TRUE(level);
    // The base sound is owned by the local entity, so that entity needs a place in the view for
    // the loop to live and follow it.
    view.localEntity = 31;
    view.entities[31] = at(400, 300);
    playLevelBaseSound(*level);
    VirtualSoundChannel* base = gSoundSystem->findChannel(31, kSoundSlotLevelBase);
    ASSERT_TRUE(base);
    EXPECT_TRUE(base->isLooping());
    EXPECT_TRUE(base->isFadingIn());
    frame(2500);
    // Half the volume after 2.5 s: the fade-in takes five seconds, and the next 2.5 s complete it
    // before the stop.
    EXPECT_NEAR(base->getVolume(), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(driver->at(base->getVoice())->position.x, 400.0f);
    frame(2500);
    stopLevelBaseSound();
    // The pointer taken earlier is still needed here, as findChannel does not give back a channel
    // that fades out.
    EXPECT_TRUE(base->isFadingOut());
    frame(2500);
    EXPECT_TRUE(base->isPlaying());
    frame(2600);
    EXPECT_FALSE(base->isPlaying());

    // Without a client the base sound has no owner, and lives on.
    gSoundSystem->setClientView(nullptr);
    playLevelBaseSound(*level);
    ASSERT_TRUE(gSoundSystem->findChannel(-1, kSoundSlotLevelBase));
    frame(6000);
    EXPECT_TRUE(gSoundSystem->findChannel(-1, kSoundSlotLevelBase));
}

// The readers on text that is no bank at all: they read what they can and stop at the end.
TEST(SoundBankReader, HostileTextReadsToItsEnd)
{
    // Keys without their values, an open quote, an open comment and a zero byte inside the text.
    // The length of 10 is given since a string built from the bare literal would end at the zero.
    const std::string texts[] = {"",
                                 "Sound",
                                 "randomSound",
                                 "randomSound x 1",
                                 "baseSound",
                                 "\"unclosed",
                                 std::string("Volume \0 1", 10),
                                 "/* open comment"};
    for (const std::string& text : texts) {
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), true);
        SoundBankResource bank;
        bank.read(parser);
        TokenParser again;
        again.setText(text.data(), static_cast<int>(text.size()), true);
        LevelSoundBankResource level;
        level.read(again);
        EXPECT_LE(bank.getNumSounds() + level.getNumSounds(), 1);
    }
}

} // namespace
