// The channel rules over a driver that records and a client the test scripts.
#include "tests/sound/SoundFixture.h"

namespace {

// The stage for the channel rules: a mono and a stereo wave, 256 recording sources and a listener
// at (100, 100). The listener is set before the first frame, because the system takes it from the
// view in update.
class SoundChannelTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        asset("tone.wav", toneWave());
        asset("stereo.wav", stereoWave());
        driver = &startRecording();
        tone = load("tone.wav");
        view.listener = Position(0, Vector2(100.0f, 100.0f));
        frame();
    }
    // Null when no sound plays there, and also once the sound fades out.
    VirtualSoundChannel* channelOf(int owner, int slot) { return gSoundSystem->findChannel(owner, slot); }
    // The channel must be playing on a source. The reference stays good from frame to frame, since
    // the driver's list of sources is refilled in open() alone.
    RecordingSoundDriver::Source& sourceOf(const VirtualSoundChannel* channel)
    {
        return *driver->at(channel->getVoice());
    }

    RecordingSoundDriver* driver = nullptr;
    ResourceHandle tone;
};

TEST_F(SoundChannelTest, AFullTableTakesNoMoreAndDisplacesNothing)
{
    // Each sound has an owner of its own, so none replaces another; 254 is the 256 channels less
    // the two of the music range.
    for (int i = 0; i < 254; ++i)
        gSoundSystem->playSound(tone, 1000 + i, 0, false, at(0, 0));
    EXPECT_EQ(playingCount(), 254);
    EXPECT_FALSE(gSoundSystem->getChannel(0).isPlaying());
    EXPECT_FALSE(gSoundSystem->getChannel(1).isPlaying());
    // One more, with an owner not yet used: it is dropped, and no older sound is ended to make
    // room.
    gSoundSystem->playSound(tone, 7, 0, false, at(0, 0));
    EXPECT_EQ(playingCount(), 254);
    EXPECT_FALSE(channelOf(7, 0));
    for (int i = 0; i < 254; ++i)
        ASSERT_TRUE(channelOf(1000 + i, 0)) << i;
    // Each playing channel holds its own source of the effects' range.
    for (int i = 2; i < 256; ++i)
        EXPECT_EQ(gSoundSystem->getRealChannel(i).virtualChannel, i);
}

TEST_F(SoundChannelTest, APositiveSlotOfAnOwnerHoldsOneSoundSlotZeroAny)
{
    gSoundSystem->playSound(tone, 5, 3, false, at(0, 0));
    VirtualSoundChannel* first = channelOf(5, 3);
    ASSERT_TRUE(first);
    // The index is kept as a number because the second play may reuse the same channel object, and
    // the pointer would then speak for the new sound.
    const int firstIndex = first->getIndex();
    gSoundSystem->playSound(tone, 5, 3, false, at(0, 0));
    EXPECT_EQ(playingCount(), 1);
    EXPECT_TRUE(channelOf(5, 3));
    // The newer one took the freed channel again.
    EXPECT_EQ(channelOf(5, 3)->getIndex(), firstIndex);
    // Two starts on one source show that the second call played anew rather than leaving the first
    // sound running.
    EXPECT_EQ(sourceOf(channelOf(5, 3)).plays, 2);

    gSoundSystem->playSound(tone, 5, 0, false, at(0, 0));
    gSoundSystem->playSound(tone, 5, 0, false, at(0, 0));
    EXPECT_EQ(playingCount(), 3);
    // Owner -1 has no slots to replace.
    gSoundSystem->playSound(tone, -1, 3, false, at(0, 0));
    gSoundSystem->playSound(tone, -1, 3, false, at(0, 0));
    EXPECT_EQ(playingCount(), 5);
}

TEST_F(SoundChannelTest, ALoopLivesAsLongAsItsOwnerAndAMenusLoopUntilStopped)
{
    view.entities[9] = at(120, 100);
    gSoundSystem->playSound(tone, 9, 1, true, at(0, 0));
    gSoundSystem->playSound(tone, -1, 0, true, at(0, 0));
    frame();
    EXPECT_TRUE(channelOf(9, 1));
    EXPECT_TRUE(channelOf(-1, 0));
    // The owner leaves the view, and the next frame ends its loop; the sound of owner -1 has
    // nobody to lose.
    view.entities.clear();
    frame();
    EXPECT_FALSE(channelOf(9, 1));
    // A loop of no owner (the main menu's) is not ended by the vanished-owner rule.
    for (int i = 0; i < 5; ++i)
        frame();
    ASSERT_TRUE(channelOf(-1, 0));

    // It ends by each of the three stops.
    gSoundSystem->stopSound(-1, 0);
    EXPECT_FALSE(channelOf(-1, 0));
    // Each stop gets a freshly started loop. stopAllSounds comes last because it also closes the
    // driver, after which nothing can start.
    gSoundSystem->playSound(tone, -1, 0, true, at(0, 0));
    gSoundSystem->stopSoundsOfResource(tone);
    EXPECT_FALSE(channelOf(-1, 0));
    gSoundSystem->playSound(tone, -1, 0, true, at(0, 0));
    gSoundSystem->stopAllSounds();
    EXPECT_FALSE(channelOf(-1, 0));
    EXPECT_EQ(driver->closes, 1);
    // Closed: nothing plays any more.
    gSoundSystem->playSound(tone, -1, 0, false, at(0, 0));
    EXPECT_EQ(playingCount(), 0);
}

TEST_F(SoundChannelTest, AFinishedSourceFreesItsChannelAndItsSource)
{
    gSoundSystem->playSound(tone, 4, 0, false, at(0, 0));
    VirtualSoundChannel* channel = channelOf(4, 0);
    ASSERT_TRUE(channel);
    const int real = channel->getRealChannel();
    // The driver answers isPlaying from this flag, so clearing it stands for a wave that has run
    // out.
    sourceOf(channel).playing = false;
    frame();
    EXPECT_FALSE(channelOf(4, 0));
    EXPECT_EQ(gSoundSystem->getRealChannel(real).virtualChannel, -1);
}

TEST_F(SoundChannelTest, APauseSilencesLoopsButNotOneShots)
{
    asset("ambient.snd", "Sound tone.wav\nVolume 0.6\nPlayDuringPause 1\n");
    const ResourceHandle ambient = load("ambient.snd");
    gSoundSystem->playSound(tone, -1, 1, true, at(0, 0));
    gSoundSystem->playSound(tone, -1, 2, false, at(0, 0));
    gSoundSystem->playSound(ambient, -1, 3, true, at(0, 0));
    frame();
    RecordingSoundDriver::Source& loop = sourceOf(channelOf(-1, 1));
    RecordingSoundDriver::Source& once = sourceOf(channelOf(-1, 2));
    RecordingSoundDriver::Source& kept = sourceOf(channelOf(-1, 3));
    EXPECT_FLOAT_EQ(loop.gain, 1.0f);
    view.paused = true;
    frame();
    EXPECT_TRUE(gSoundSystem->isPaused());
    // The loop is silenced by its gain and not stopped, so it can come back when the pause ends.
    // The bank with PlayDuringPause is exempt and keeps its 0.6, and a one-shot plays on at full
    // gain.
    EXPECT_FLOAT_EQ(loop.gain, 0.0f);
    EXPECT_FLOAT_EQ(once.gain, 1.0f);
    EXPECT_FLOAT_EQ(kept.gain, 0.6f);
    view.paused = false;
    frame();
    EXPECT_FLOAT_EQ(loop.gain, 1.0f);
    EXPECT_FLOAT_EQ(kept.gain, 0.6f);
}

TEST_F(SoundChannelTest, AnInactiveWindowMutesTheListenerAndAnActiveOneGivesItBack)
{
    SoundServices::setVar("s_volumeMaster", "0.8");
    frame();
    ASSERT_FALSE(driver->masterGains.empty());
    EXPECT_FLOAT_EQ(driver->masterGains.back(), 0.8f);
    services->systemInfo->windowActive = false;
    frame();
    EXPECT_FLOAT_EQ(driver->masterGains.back(), 0.0f);
    // A new volume in the background waits for the window.
    SoundServices::setVar("s_volumeMaster", "0.5");
    frame();
    EXPECT_FLOAT_EQ(driver->masterGains.back(), 0.0f);
    services->systemInfo->windowActive = true;
    frame();
    // The volume set in the background counts now, not the 0.8 from before the window became
    // inactive.
    EXPECT_FLOAT_EQ(driver->masterGains.back(), 0.5f);
}

TEST_F(SoundChannelTest, AFadeInRisesAtOneOverItsTimeAndStopsAtTheVolume)
{
    asset("half.snd", "Sound tone.wav\nVolume 0.5\n");
    // The last argument is the fade-in time. Two seconds mean a rise of 0.5 per second, whatever
    // the bank's volume, so 0.5 is reached after one second and not after two.
    gSoundSystem->playSound(load("half.snd"), 3, 1, false, at(0, 0), 0.0f, 2.0f);
    VirtualSoundChannel* channel = channelOf(3, 1);
    ASSERT_TRUE(channel);
    EXPECT_FLOAT_EQ(sourceOf(channel).gain, 0.0f);
    frame(500);
    EXPECT_NEAR(channel->getVolume(), 0.25f, 1e-4f);
    frame(500);
    EXPECT_NEAR(channel->getVolume(), 0.5f, 1e-4f);
    // A third half second would lead to 0.75; the volume must halt at the bank's 0.5 and the fade
    // must end.
    frame(500);
    EXPECT_FLOAT_EQ(channel->getVolume(), 0.5f);
    EXPECT_FALSE(channel->isFadingIn());
    EXPECT_FLOAT_EQ(sourceOf(channel).gain, 0.5f);
}

TEST_F(SoundChannelTest, FadeOutsAndStops)
{
    // Time 0 fades over one second.
    gSoundSystem->playSound(tone, 3, 1, false, at(0, 0));
    gSoundSystem->fadeOutSound(3, 1, 0.0f);
    // Fetched by index, as findChannel passes over a fading channel; 2 is the first one of the
    // effects' range.
    VirtualSoundChannel* fading = &gSoundSystem->getChannel(2);
    frame(500);
    EXPECT_TRUE(fading->isPlaying());
    EXPECT_NEAR(fading->getVolume(), 0.5f, 1e-4f);
    // A fading channel is not found again, so a second fade or stop leaves it alone.
    EXPECT_FALSE(gSoundSystem->findChannel(3, 1));
    frame(500);
    EXPECT_FALSE(fading->isPlaying());

    // The whole time since the last step counts, minutes too: 61 s of a 100 s fade.
    gSoundSystem->playSound(tone, 3, 2, false, at(0, 0));
    VirtualSoundChannel* slow = channelOf(3, 2);
    gSoundSystem->fadeOutSound(3, 2, 100.0f);
    frame(61000);
    // 1 - 61/100 = 0.39. A step that dropped whole minutes would count one second and leave 0.99.
    EXPECT_NEAR(slow->getVolume(), 0.39f, 1e-3f);

    gSoundSystem->playSound(tone, 3, 3, false, at(0, 0));
    gSoundSystem->stopSound(3, 3);
    EXPECT_FALSE(channelOf(3, 3));
}

TEST_F(SoundChannelTest, SoundsFollowTheirOwnerAndPositionlessOnesTheListener)
{
    view.entities[8] = at(150, 100);
    // Position3() means no place given. Owner 8 is in the view, owner 12 is not, and the third
    // sound has a place but no owner, so the three cases differ in where the position comes from.
    gSoundSystem->playSound(tone, 8, 0, false, Position3());
    gSoundSystem->playSound(tone, 12, 0, false, Position3());
    gSoundSystem->playSound(tone, -1, 0, false, at(300, 40));
    frame();
    const RecordingSoundDriver::Source& owned = sourceOf(channelOf(8, 0));
    const RecordingSoundDriver::Source& lost = sourceOf(channelOf(12, 0));
    const RecordingSoundDriver::Source& placed = sourceOf(channelOf(-1, 0));
    EXPECT_FLOAT_EQ(owned.position.x, 150.0f);
    // No place and no owner: at the listener, not at the world's origin.
    EXPECT_EQ(lost.position.level, 0);
    EXPECT_FLOAT_EQ(lost.position.x, 100.0f);
    EXPECT_FLOAT_EQ(lost.position.y, 100.0f);
    EXPECT_FLOAT_EQ(placed.position.x, 300.0f);
    // Both the owner and the listener move, to show which of the two each sound follows; the
    // placed one follows neither.
    view.entities[8] = at(170, 90);
    view.listener = Position(0, Vector2(110.0f, 105.0f));
    frame();
    EXPECT_FLOAT_EQ(owned.position.x, 170.0f);
    EXPECT_FLOAT_EQ(lost.position.x, 110.0f);
    EXPECT_FLOAT_EQ(placed.position.x, 300.0f);
    EXPECT_FLOAT_EQ(driver->listener.x, 110.0f);
    EXPECT_FLOAT_EQ(driver->listener.y, 105.0f);
    // Stereo sounds are not positional and take no position.
    gSoundSystem->playSound(load("stereo.wav"), 20, 0, false, at(5, 5));
    EXPECT_EQ(channelOf(20, 0)->getKind(), kSoundKind2D);
    // at(5, 5) carries level 0, so the -1 shows that the position given did not reach the source.
    EXPECT_EQ(sourceOf(channelOf(20, 0)).position.level, -1);
}

TEST_F(SoundChannelTest, TheMoveOffRuleKeepsSoundsTwoUnitsAway)
{
    SoundServices::setVar("s_moveOffListener", "1");
    // The listener is at (100, 100). Here x is 0.5 off and y not at all, both less than two, so
    // both go to 102.
    gSoundSystem->playSound(tone, -1, 1, false, at(100.5f, 100));
    // x equals the listener's and may go to 98 or 102; y is 3 off and stays.
    gSoundSystem->playSound(tone, -1, 2, false, at(100, 97));
    gSoundSystem->playSound(tone, -1, 3, false, at(110, 110));
    const VirtualSoundChannel* right = channelOf(-1, 1);
    const VirtualSoundChannel* onX = channelOf(-1, 2);
    const VirtualSoundChannel* far = channelOf(-1, 3);
    // No frame has run since the plays, so playSound itself applies the rule.
    EXPECT_FLOAT_EQ(right->getPosition().x, 102.0f);
    EXPECT_FLOAT_EQ(right->getPosition().y, 102.0f);
    const float side = onX->getPosition().x - 100.0f;
    EXPECT_TRUE(side == 2.0f || side == -2.0f) << side;
    EXPECT_FLOAT_EQ(onX->getPosition().y, 97.0f);
    // The side is kept: the next steps move it no further.
    for (int i = 0; i < 3; ++i)
        frame();
    // A side chosen anew in every frame would now and then jump by four units.
    EXPECT_FLOAT_EQ(onX->getPosition().x, 100.0f + side);
    EXPECT_FLOAT_EQ(right->getPosition().x, 102.0f);
    // Two units off on both axes already: left where it is.
    EXPECT_FLOAT_EQ(far->getPosition().x, 110.0f);
    EXPECT_FLOAT_EQ(far->getPosition().y, 110.0f);
}

TEST_F(SoundChannelTest, VolumesOfTheKinds)
{
    gSoundSystem->playSound(tone, -1, 1, false, at(0, 0));
    RecordingSoundDriver::Source& source = sourceOf(channelOf(-1, 1));
    SoundServices::setVar("s_volumeSfx", "0.5");
    SoundServices::setVar("s_volumeMusic", "0.25");
    frame();
    EXPECT_FLOAT_EQ(gSoundSystem->getVolume(kSoundKind3D), 0.5f);
    EXPECT_FLOAT_EQ(gSoundSystem->getVolume(kSoundKind2D), 0.5f);
    EXPECT_FLOAT_EQ(gSoundSystem->getVolume(kSoundKindMusic), 0.25f);
    EXPECT_FLOAT_EQ(gSoundSystem->getVolume(kSoundKindDialog), 1.0f);
    EXPECT_FLOAT_EQ(source.gain, 0.5f);
    SoundServices::setVar("s_speakerType", "2");
    frame();
    // 4 was sent when the system started and 2 after the change; the frames between send nothing,
    // as the type did not change.
    EXPECT_EQ(driver->speakerTypes, (std::vector<int>{4, 2}));
}

TEST_F(SoundChannelTest, OnlyTheEffectsRangeOfSourcesIsUsed)
{
    // Closes the fixture's driver before another is started; from here on the checks use small,
    // since driver still points at the first.
    gSoundSystem->stopAllSounds();
    SoundServices::setVar("s_initSound", "1");
    // Three sources less the two of the music range leave one for effects, so the second play
    // finds none.
    RecordingSoundDriver& small = startRecording(3);
    gSoundSystem->playSound(tone, -1, 1, false, at(0, 0));
    gSoundSystem->playSound(tone, -1, 2, false, at(0, 0));
    EXPECT_EQ(playingCount(), 1);
    EXPECT_EQ(channelOf(-1, 1)->getRealChannel(), 2);
    EXPECT_TRUE(small.sources[2].playing);
}

TEST(SoundSystemStart, WithoutInitSoundNothingOpensOrPlays)
{
    TempDir tmp;
    tmp.write("Assets/tone.wav", toneWave());
    SoundServices services(tmp.str() + "/Assets");
    ReportCapture capture;
    SoundServices::setVar("s_initSound", "0");
    auto* driver = new RecordingSoundDriver(256);
    // Being told not to start counts as success; a driver that fails to open gives false.
    EXPECT_TRUE(gSoundSystem->init(driver));
    // -1 is the value before any call of open(); a refusal would have left 0.
    EXPECT_EQ(driver->opened, -1);
    EXPECT_FALSE(gSoundSystem->isInitialized());
    EXPECT_EQ(capture.at(kPrintWarning), (std::vector<String>{"Skipped sound system initialization\n"}));
    const ResourceHandle tone = SoundServices::request("tone.wav");
    gSoundSystem->playSound(tone, -1, 0, false, Position3());
    gSoundSystem->update();
    EXPECT_EQ(gSoundSystem->getNumVirtualChannels(), 0);
    // The wave loads, without a buffer.
    auto* sound = dynamic_cast<SoundResource*>(gResourceSystem->getIfFound(tone));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->getBuffer(), 0u);
}

TEST(SoundSystemStart, InitRegistersTheVariablesAndOpensTheDriver)
{
    TempDir tmp;
    SoundServices services(tmp.str() + "/Assets");
    ReportCapture capture;
    auto* driver = new RecordingSoundDriver(40);
    EXPECT_TRUE(gSoundSystem->init(driver));
    EXPECT_EQ(driver->opened, 1);
    EXPECT_EQ(driver->initializedCalls, 1);
    EXPECT_EQ(gSoundDriver, driver);
    EXPECT_EQ(gSoundSystem->getNumRealChannels(), 40);
    EXPECT_EQ(gSoundSystem->getNumVirtualChannels(), 256);
    EXPECT_EQ(capture.at(kPrintPlain), (std::vector<String>{"Sound system initialized\n"}));
    for (const char* name : {"s_cpuUsage", "s_soundsPlaying", "s_initSound", "s_moveOffListener", "s_volumeMaster",
                             "s_volumeSfx", "s_volumeMusic", "s_volumeDialog", "s_soundDevice", "s_speakerType"})
        EXPECT_TRUE(gUserVarSystem->findVar(name, String(), false)) << name;
    EXPECT_EQ(gUserVarSystem->getString("s_speakerType"), "4");

    // The statistics lines of every frame.
    SoundServices::setVar("s_cpuUsage", "1");
    SoundServices::setVar("s_soundsPlaying", "1");
    capture.clear();
    gSoundSystem->update();
    // 1.5 is what the recording driver gives as its load, 0 its count of playing sources.
    EXPECT_EQ(capture.at(kPrintPlain), (std::vector<String>{"Sound CPU percent = 1.5%\n", "# sound playing = 0\n"}));

    // A driver that does not open fails the start.
    gSoundSystem->stopAllSounds();
    auto* refusing = new RecordingSoundDriver(40);
    refusing->refuseOpen = true;
    EXPECT_FALSE(gSoundSystem->init(refusing));
    EXPECT_FALSE(gSoundSystem->isInitialized());
}

TEST(SoundSystemStart, TheInfoProceduresListSpeakersAndDevices)
{
    TempDir tmp;
    SoundServices services(tmp.str() + "/Assets");
    Array<Info> rows;
    // The lists are there without a started system: init is not called in this test.
    gCommandSystem->callInfoProc("getSpeakerTypes", rows);
    ASSERT_EQ(rows.count(), 9);
    EXPECT_EQ(rows[0].label, "Dolby");
    EXPECT_EQ(rows[4].label, "Stereo");
    EXPECT_EQ(rows[4].value, "4");
    EXPECT_EQ(rows[8].label, "Prologic2Interior");
    EXPECT_EQ(rows[8].value, "8");
    gCommandSystem->callInfoProc("getSoundDevices", rows);
    // Three and not twelve: the second call replaces the rows of the first.
    ASSERT_EQ(rows.count(), 3);
    EXPECT_EQ(rows[0].label, "DirectSound3D");
    EXPECT_EQ(rows[0].value, "0");
    EXPECT_EQ(rows[2].label, "MMSYSTEM");
    EXPECT_EQ(rows[2].value, "2");
}

} // namespace
