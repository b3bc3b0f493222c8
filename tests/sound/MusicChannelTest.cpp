// Oggs as sounds (streamed effects and dialog) and the two music channels with
// their fades, over a driver that records and a client the test scripts.
#include "engine/diag/MemorySystem.h"
#include "sound/MusicSystem.h"
#include "tests/sound/SoundFixture.h"

namespace {

// Plays oggs through gSoundSystem as effects, dialog and music, and checks each step from two
// sides: the state of the virtual channel and what the recording driver's source was told. Tests
// script the client through view, change volumes with setVar, and move time on with frame, whose
// argument is in milliseconds. SetUp has to write the assets and start the driver before a test
// loads anything, since an ogg requested before the driver opens gets no stream. The last test
// stands outside the fixture to show just that state.
class MusicChannelTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        asset("tone.wav", toneWave());
        for (const char* name : {"a.ogg", "b.ogg", "c.ogg"})
            asset(name, toneOgg(0.5f));
        // Borrowed: the address comes from a returned reference, and this class never deletes it.
        driver = &startRecording();
        // Sounds in the tests are placed around this point, so x 140 is 40 to the right of the
        // listener and x 60 is 40 to the left.
        view.listener = Position(0, Vector2(100.0f, 100.0f));
        frame();
    }
    VirtualSoundChannel& music(int channel) { return gSoundSystem->getChannel(channel); }
    // Takes a voice number as getVoice gives it. A music channel's voice equals its own index, so
    // music(0) and source(0) belong together.
    RecordingSoundDriver::Source& source(int i) { return *driver->at(i); }
    // The handle comes by reference, so looking adds no count of its own. A slot without data
    // gives -1, which can't be mistaken for a count.
    static int references(const ResourceHandle& handle)
    {
        ResourceData data;
        return gResourceSystem->getSlotData(handle.getIndex(), data) ? data.references : -1;
    }

    RecordingSoundDriver* driver = nullptr;
};

TEST_F(MusicChannelTest, AnOggPlaysAsAStreamedSoundAndInSlotMinusThreeAsDialog)
{
    const ResourceHandle a = load("a.ogg");
    auto* resource = dynamic_cast<MusicResource*>(gResourceSystem->getIfFound(a));
    ASSERT_TRUE(resource);
    EXPECT_TRUE(resource->isStreamed());
    ASSERT_TRUE(resource->getStream());
    // The pointers are compared, not the bytes: the stream reads the resource's own buffer, so
    // that buffer has to live as long as the stream.
    EXPECT_EQ(resource->getData(), resource->getStream()->data) << "the resource keeps the file for its stream";

    // A loop lives with its owner and plays where it is; the dialog's speaker is gone.
    view.entities[5] = at(140, 100);
    // The position passed is empty, so the 140 expected below can come only from entity 5 in the
    // view. Owner 9 has no entity there, and its dialog stays at the 60 it was given.
    gSoundSystem->playSound(a, 5, 0, true, Position3());
    gSoundSystem->playSound(a, 9, kSoundSlotDialog, false, at(60, 100));
    gSoundSystem->playSound(load("tone.wav"), 5, 1, false, at(100, 100));
    VirtualSoundChannel* effect = gSoundSystem->findChannel(5, 0);
    VirtualSoundChannel* dialog = gSoundSystem->findChannel(9, kSoundSlotDialog);
    VirtualSoundChannel* wave = gSoundSystem->findChannel(5, 1);
    ASSERT_TRUE(effect && dialog && wave);
    EXPECT_EQ(effect->getKind(), kSoundKindStreamed);
    EXPECT_EQ(dialog->getKind(), kSoundKindDialog);
    EXPECT_EQ(effect->getStream(), resource->getStream());
    EXPECT_EQ(dialog->getStream(), resource->getStream()) << "one stream on two sources";
    RecordingSoundDriver::Source& e = source(effect->getVoice());
    RecordingSoundDriver::Source& d = source(dialog->getVoice());
    // Voices 0 and 1 are the music's, so an effect has to land above them.
    EXPECT_GE(effect->getRealChannel(), 2);
    EXPECT_EQ(e.stream, resource->getStream());
    EXPECT_TRUE(e.streamLoop);
    EXPECT_FALSE(e.looping) << "a stream loops by restarting, not by the source";
    EXPECT_FALSE(d.streamLoop);
    EXPECT_FLOAT_EQ(e.position.x, 140.0f) << "both are positional";
    EXPECT_FLOAT_EQ(d.position.x, 60.0f);

    // The dialog volume is the dialog's alone.
    SoundServices::setVar("s_volumeDialog", "0.5");
    frame();
    EXPECT_FLOAT_EQ(d.gain, 0.5f);
    EXPECT_FLOAT_EQ(e.gain, 1.0f);
    EXPECT_FLOAT_EQ(source(wave->getVoice()).gain, 1.0f);
    SoundServices::setVar("s_volumeSfx", "0.25");
    frame();
    EXPECT_FLOAT_EQ(e.gain, 0.25f);
    // Still 0.5 and not 0.125: the effects volume is not multiplied into dialog.
    EXPECT_FLOAT_EQ(d.gain, 0.5f);

    // A finished stream frees its channel and source; stopping gives the stream back.
    const int real = dialog->getRealChannel();
    // Imitates a source that has run to its end; the next frame has to notice it. The real
    // channel's number was read beforehand, because the virtual channel gives it up in that frame.
    d.playing = false;
    frame();
    EXPECT_FALSE(gSoundSystem->findChannel(9, kSoundSlotDialog));
    EXPECT_EQ(gSoundSystem->getRealChannel(real).virtualChannel, -1);
    gSoundSystem->stopSound(5, 0);
    EXPECT_EQ(e.stream, nullptr);
    EXPECT_EQ(effect->getStream(), nullptr);
}

TEST_F(MusicChannelTest, ADriverThatCannotShareAStreamStopsTheOtherPlayer)
{
    const ResourceHandle a = load("a.ogg");
    gSoundSystem->playSound(a, 1, 0, false, at(0, 0));
    gSoundSystem->playSound(a, 2, 0, false, at(0, 0));
    EXPECT_EQ(playingCount(), 2);
    // Switched off once two sounds already share the stream. The third takes it from both, so the
    // count falls from 2 to 1 instead of rising to 3.
    driver->duplicateStreams = false;
    gSoundSystem->playSound(a, 3, 0, false, at(0, 0));
    EXPECT_EQ(playingCount(), 1);
    EXPECT_TRUE(gSoundSystem->findChannel(3, 0));
}

// Music alternates between channels 0 and 1, so the third piece returns to 0. No frame runs inside
// the loop, so what is checked is the effect of playMusic itself.
TEST_F(MusicChannelTest, EachPieceTakesTheOtherChannelAndStopsTheLastAtOnce)
{
    EXPECT_EQ(gSoundSystem->getCurrentMusicChannel(), -1);
    const ResourceHandle pieces[] = {load("a.ogg"), load("b.ogg"), load("c.ogg")};
    const int expected[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        gSoundSystem->playMusic(pieces[i], 2.0f, 1.0f);
        const int c = expected[i];
        EXPECT_EQ(gSoundSystem->getCurrentMusicChannel(), c);
        VirtualSoundChannel& playing = music(c);
        EXPECT_TRUE(playing.isPlaying());
        EXPECT_FALSE(music(1 - c).isPlaying()) << "no cross-fade";
        EXPECT_EQ(playing.getKind(), kSoundKindMusic);
        EXPECT_EQ(playing.getVoice(), c) << "music source of its index";
        EXPECT_EQ(playing.getRealChannel(), -1);
        EXPECT_FALSE(playing.isLooping()) << "a pause never silences music";
        EXPECT_TRUE(playing.isFadingIn());
        EXPECT_TRUE(source(c).streamLoop);
        // A fade in starts from silence, so the source must not sound at the target volume before
        // the first frame.
        EXPECT_FLOAT_EQ(source(c).gain, 0.0f);
        EXPECT_FALSE(source(1 - c).playing);
    }
    for (int i = 2; i < 256; ++i)
        ASSERT_FALSE(music(i).isPlaying()) << "effects' channels stay free";
}

// A fade of T seconds moves the volume by 1/T per second, whatever the distance. With 2.0 that is
// 0.5 per second, so a target of 0.5 takes one second, not two.
TEST_F(MusicChannelTest, FadesInAdjustsAndStops)
{
    gSoundSystem->playMusic(load("a.ogg"), 2.0f, 0.5f);
    VirtualSoundChannel& m = music(0);
    frame(500);
    EXPECT_NEAR(m.getVolume(), 0.25f, 1e-4f);
    frame(500);
    EXPECT_NEAR(m.getVolume(), 0.5f, 1e-4f) << "1/time per second: 0.5 after one second";
    frame(500);
    EXPECT_FLOAT_EQ(m.getVolume(), 0.5f);
    EXPECT_FALSE(m.isFadingIn());
    EXPECT_FLOAT_EQ(source(0).gain, 0.5f);

    // The same target again changes nothing; a lower one fades down and stays.
    gSoundSystem->adjustMusic(2.0f, 0.5f);
    EXPECT_FALSE(m.isFadingIn() || m.isFadingDown());
    gSoundSystem->adjustMusic(2.0f, 0.25f);
    EXPECT_TRUE(m.isFadingDown());
    frame(250);
    EXPECT_NEAR(m.getVolume(), 0.375f, 1e-4f);
    // From 0.375 this frame could take off another 0.25, down to 0.125; the volume has to stop at
    // the target of 0.25.
    frame(500);
    EXPECT_FLOAT_EQ(m.getVolume(), 0.25f);
    EXPECT_FALSE(m.isFadingDown());
    frame(1000);
    EXPECT_FLOAT_EQ(m.getVolume(), 0.25f);
    EXPECT_FLOAT_EQ(source(0).gain, 0.25f);

    // The music volume scales it; a pause leaves it alone.
    SoundServices::setVar("s_volumeMusic", "0.5");
    frame();
    // The fade's 0.25 times the music volume of 0.5. The channel's own volume is untouched, so
    // later fades don't start from the scaled value.
    EXPECT_FLOAT_EQ(source(0).gain, 0.125f);
    view.paused = true;
    frame();
    EXPECT_FLOAT_EQ(source(0).gain, 0.125f);
    view.paused = false;
    SoundServices::setVar("s_volumeMusic", "1");
    frame();

    gSoundSystem->stopMusic(0.0f);
    EXPECT_FALSE(m.isPlaying());
    EXPECT_FALSE(source(0).playing);

    gSoundSystem->playMusic(load("b.ogg"), 0.0f, 1.0f);
    VirtualSoundChannel& next = music(1);
    EXPECT_FLOAT_EQ(source(1).gain, 1.0f);
    gSoundSystem->stopMusic(3.0f);
    // Half of the three seconds: 1 - 1.5/3 = 0.5. The piece keeps playing until the volume reaches
    // zero, and then channel and source stop together.
    frame(1500);
    EXPECT_TRUE(next.isPlaying());
    EXPECT_NEAR(next.getVolume(), 0.5f, 1e-4f);
    frame(1500);
    EXPECT_FALSE(next.isPlaying());
    EXPECT_FALSE(source(1).playing);
}

// A request that can't be played has to be turned down before the channels switch, or the old
// piece would be stopped for nothing. Tried with a missing file, a wave and an empty handle.
TEST_F(MusicChannelTest, AMissingOrForeignResourceKeepsTheOldPiece)
{
    gSoundSystem->playMusic(load("a.ogg"), 0.0f, 1.0f);
    capture.clear();
    gSoundSystem->playMusic(load("gone.ogg"), 0.0f, 1.0f);
    gSoundSystem->playMusic(load("tone.wav"), 0.0f, 1.0f);
    gSoundSystem->playMusic(ResourceHandle(), 0.0f, 1.0f);
    EXPECT_EQ(gSoundSystem->getCurrentMusicChannel(), 0);
    EXPECT_TRUE(music(0).isPlaying());
    // A missing ogg as a sound plays nothing either.
    gSoundSystem->playSound(load("gone.ogg"), -1, 0, false, Position3());
    // The one counted is the music itself.
    EXPECT_EQ(playingCount(), 1);
}

// A time of 0 can't go through the 1/time rate, so the call sets volume and gain itself; no frame
// runs before the first checks.
TEST_F(MusicChannelTest, AdjustingAtOnceIsHeardAtOnce)
{
    gSoundSystem->playMusic(load("a.ogg"), 0.0f, 1.0f);
    gSoundSystem->adjustMusic(0.0f, 0.4f);
    EXPECT_FLOAT_EQ(music(0).getVolume(), 0.4f);
    EXPECT_FLOAT_EQ(source(0).gain, 0.4f) << "the gain follows without waiting for a later change";
    // And a fade back to the earlier volume is not taken as done.
    gSoundSystem->adjustMusic(1.0f, 1.0f);
    EXPECT_TRUE(music(0).isFadingIn());
    frame(1000);
    EXPECT_FLOAT_EQ(music(0).getVolume(), 1.0f);
}

TEST_F(MusicChannelTest, AFadeUpAfterAnUnfinishedFadeDownRisesAtItsRate)
{
    gSoundSystem->playMusic(load("a.ogg"), 0.0f, 1.0f);
    gSoundSystem->adjustMusic(2.0f, 0.2f);
    frame(400);
    ASSERT_NEAR(music(0).getVolume(), 0.8f, 1e-4f);
    gSoundSystem->adjustMusic(2.0f, 0.9f);
    EXPECT_TRUE(music(0).isFadingIn());
    EXPECT_FALSE(music(0).isFadingDown());
    frame(100);
    EXPECT_NEAR(music(0).getVolume(), 0.85f, 1e-4f);
    frame(100);
    EXPECT_NEAR(music(0).getVolume(), 0.9f, 1e-4f);
}

TEST_F(MusicChannelTest, APieceStartedWithoutAFadeTakesItsVolumeAsTheTarget)
{
    // Channel 0 last faded to 0.5; its next piece starts at 1 and must still fade to 0.5.
    gSoundSystem->playMusic(load("a.ogg"), 1.0f, 0.5f);
    frame(1000);
    gSoundSystem->playMusic(load("b.ogg"), 0.0f, 1.0f);
    gSoundSystem->playMusic(load("c.ogg"), 0.0f, 1.0f);
    ASSERT_EQ(gSoundSystem->getCurrentMusicChannel(), 0);
    // Adjusting to the present target does nothing, so a 0.5 left over from the first piece would
    // make this call a no-op and leave the volume at 1.
    gSoundSystem->adjustMusic(1.0f, 0.5f);
    EXPECT_TRUE(music(0).isFadingDown());
    frame(1000);
    EXPECT_FLOAT_EQ(music(0).getVolume(), 0.5f);
}

TEST_F(MusicChannelTest, APlayingPieceHoldsItsResourceUntilItStops)
{
    ResourceHandle client = load("a.ogg");
    const ResourceHandle probe = client;
    gSoundSystem->playMusic(client, 0.0f, 1.0f);
    // Three holders: client, probe and the playing channel. The probe keeps the slot readable to
    // the end, so the last count expected is 1.
    EXPECT_EQ(references(probe), 3);
    // The client moves its handle on while the old piece fades out.
    gSoundSystem->stopMusic(2.0f);
    client = load("b.ogg");
    EXPECT_EQ(references(probe), 2) << "the fading channel still holds the piece it decodes";
    gSoundSystem->playMusic(client, 0.0f, 1.0f);
    // The new piece stops the old one at once, even in the middle of its two second fade, and that
    // drops the channel's reference.
    EXPECT_EQ(references(probe), 1) << "let go once stopped";
    // A stream deleted under a source would be found by the driver.
    gSoundSystem->stopMusic(0.0f);
    EXPECT_EQ(driver->deletedWhilePlaying, 0);
}

TEST_F(MusicChannelTest, StreamsRefillEachFrameUnlessTheBusyCursorShows)
{
    // Counted from here because the frame in SetUp may already have refilled the streams.
    const int before = driver->streamUpdates;
    frame();
    EXPECT_EQ(driver->streamUpdates, before + 1);
    view.busy = true;
    frame();
    frame();
    EXPECT_EQ(driver->streamUpdates, before + 1);
    view.busy = false;
    frame();
    // One more, not three: the two refills skipped while busy are not made up.
    EXPECT_EQ(driver->streamUpdates, before + 2);
}

TEST(MusicSystemTest, RegistersTheOggProcessorWithAMissingStandIn)
{
    // Declared before the services, so the folder is removed after they have shut down.
    TempDir tmp;
    SoundServices services(tmp.str() + "/Assets");
    ASSERT_TRUE(gMusicSystem);
    const FileProcessorInfo* ogg = gResourceSystem->findFileProcessor("x.ogg");
    ASSERT_TRUE(ogg);
    EXPECT_EQ(ogg->memoryType, kMemoryMusic);
    EXPECT_TRUE(ogg->reloadable);
    ReportCapture capture;
    const ResourceHandle gone = SoundServices::request("gone.ogg");
    auto* music = dynamic_cast<MusicResource*>(gResourceSystem->getIfFound(gone));
    // A missing file still gives a MusicResource, marked as missing, and not a null pointer.
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->isMissing());
    EXPECT_EQ(music->getStream(), nullptr);
    // Before the driver opened, an ogg has no stream.
    tmp.write("Assets/a.ogg", toneOgg(0.2f));
    auto* early = dynamic_cast<MusicResource*>(gResourceSystem->getIfFound(SoundServices::request("a.ogg")));
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->isMissing());
    // A null stream alone doesn't mean a missing file: this ogg was found, but had no driver to
    // make a stream.
    EXPECT_EQ(early->getStream(), nullptr);
}

} // namespace
