// The driver's Ogg Vorbis streams for real, on OpenAL-soft's null output: the
// memory callbacks, the four queued buffers, loops, one-shots, the buffers kept
// for the next stream, and streams that cannot play.
#include <chrono>
#include <cstring>
#include <thread>

#include "sound/OpenALDriver.h"
#include "tests/sound/SoundFixture.h"

namespace {

// Takes one of the decoder's functions away.
class DriverWithout : public OpenALDriver {
public:
    // 0 takes the seek away, and 1 to 4 take the open, info, read and clear functions. The driver
    // is refused at init for 1 to 4 and opens for 0.
    explicit DriverWithout(int missing) : missing_(missing) {}

protected:
    VorbisFunctions findVorbisFunctions() override
    {
        VorbisFunctions f = VorbisFunctions::linked();
        switch (missing_) {
        case 0: f.pcmSeek = nullptr; break;
        case 1: f.openCallbacks = nullptr; break;
        case 2: f.info = nullptr; break;
        case 3: f.read = nullptr; break;
        default: f.clear = nullptr; break;
        }
        return f;
    }

private:
    int missing_;
};

class OggStreamTest : public SoundTest {
protected:
    // The driver goes to gSoundSystem by pointer and no test deletes it. ASSERT cannot stand in a
    // function that returns a reference, hence the EXPECT.
    OpenALDriver& startReal()
    {
        auto* d = new OpenALDriver;
        EXPECT_TRUE(gSoundSystem->init(d)) << "OpenAL needs ALSOFT_DRIVERS=null here";
        gSoundSystem->setClientView(&view);
        return *d;
    }
    // The stream is created on the copy in kept_, so a test may pass a temporary. When kept_ grows
    // its strings are moved, and one as long as an Ogg file takes its heap block along, so earlier
    // pointers still hold.
    SoundStream* stream(OpenALDriver& d, const std::string& bytes)
    {
        kept_.push_back(bytes);
        return d.createStream(kept_.back().data(), static_cast<int>(kept_.back().size()));
    }
    // AL_BUFFERS_QUEUED counts played buffers too until they are unqueued, so 0 means that the
    // last one has also been taken off.
    static ALint queued(const OpenALDriver& d, int source)
    {
        ALint n = 0;
        alGetSourcei(d.getSource(source)->source, AL_BUFFERS_QUEUED, &n);
        return n;
    }
    // Until the null output has played one of the source's buffers, at most 3 s.
    static bool waitProcessed(const OpenALDriver& d, int source)
    {
        for (int i = 0; i < 300; ++i) {
            ALint n = 0;
            alGetSourcei(d.getSource(source)->source, AL_BUFFERS_PROCESSED, &n);
            if (n > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The frame that will be decoded next, which runs ahead of what is heard by the buffers still
    // queued.
    static ogg_int64_t pcmPosition(const OpenALDriver& d, int source)
    {
        return ov_pcm_tell(const_cast<OggVorbis_File*>(&d.getSource(source)->decoder));
    }

    std::vector<std::string> kept_;
};

TEST_F(OggStreamTest, TheMemoryCallbacksStayInsideTheBytes)
{
    std::string bytes(100, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    SoundStream data;
    data.data = reinterpret_cast<const uint8_t*>(bytes.data());
    data.size = 100;
    // A refused seek returns -1 and leaves the offset alone: from 20, SEEK_CUR by -30 would land
    // on -10, and SEEK_END by -101 on -1. Adding INT64_MAX to 20 would overflow and is refused in
    // the same way.
    struct Seek {
        int64_t from;
        ogg_int64_t offset;
        int whence;
        int result;
        int64_t to;
    };
    // clang-format off
    const Seek seeks[] = {
        {0, 10, SEEK_SET, 0, 10},    {10, 5, SEEK_CUR, 0, 15},   {0, -10, SEEK_END, 0, 90},
        {20, 50, 3, 0, 20},          {20, -1, SEEK_SET, -1, 20}, {20, -30, SEEK_CUR, -1, 20},
        {20, -101, SEEK_END, -1, 20}, {20, 0, SEEK_END, 0, 100}, {20, 500, SEEK_SET, 0, 500},
        {20, INT64_MAX, SEEK_CUR, -1, 20},
    };
    // clang-format on
    for (const Seek& c : seeks) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.offset << " " << c.whence);
        OpenALSource record;
        record.stream = &data;
        record.readOffset = c.from;
        // Past the end is allowed, so 500 in 100 bytes succeeds. The unknown whence 3 also returns
        // 0, but does not move.
        EXPECT_EQ(OpenALDriver::memorySeek(&record, c.offset, c.whence), c.result);
        EXPECT_EQ(record.readOffset, c.to);
    }

    struct Read {
        int64_t from;
        size_t size, count;
        size_t bytes;
    };
    // The result counts bytes and not items: at 95, four items of 4 ask for 16 bytes and get the 5
    // that are left. SIZE_MAX times 2 does not fit a size_t, and the read still stops at the last
    // 2 bytes.
    const Read reads[] = {{0, 1, 10, 10},  {95, 1, 10, 5}, {95, 4, 4, 5},
                          {100, 1, 10, 0}, {150, 1, 1, 0}, {98, SIZE_MAX, 2, 2}};
    for (const Read& c : reads) {
        SCOPED_TRACE(c.from);
        OpenALSource record;
        record.stream = &data;
        record.readOffset = c.from;
        char out[16] = {};
        ASSERT_EQ(OpenALDriver::memoryRead(out, c.size, c.count, &record), c.bytes);
        for (size_t i = 0; i < c.bytes; ++i)
            EXPECT_EQ(out[i], bytes[static_cast<size_t>(c.from) + i]);
        EXPECT_EQ(record.readOffset, c.bytes ? c.from + static_cast<int64_t>(c.bytes) : c.from);
        EXPECT_EQ(OpenALDriver::memoryTell(&record), static_cast<long>(record.readOffset));
        EXPECT_EQ(OpenALDriver::memoryClose(&record), 0);
    }

    // Without a stream nothing is read, found or closed.
    OpenALSource none;
    char out[4];
    EXPECT_EQ(OpenALDriver::memoryRead(out, 1, 4, &none), 0u);
    EXPECT_EQ(OpenALDriver::memorySeek(&none, 0, SEEK_SET), -1);
    EXPECT_EQ(OpenALDriver::memoryClose(&none), -1);
    EXPECT_EQ(OpenALDriver::memoryTell(&none), 0);
    EXPECT_EQ(OpenALDriver::memoryRead(out, 1, 4, nullptr), 0u);
}

TEST_F(OggStreamTest, ALoopRefillsFromItsStartInTheSameStepAndKeepsPlaying)
{
    OpenALDriver& d = startReal();
    SoundStream* loop = stream(d, toneOgg(0.3f));
    ASSERT_TRUE(loop);
    // Looping has to be set before the start, because startStream fills the queue at once and a
    // short stream without it gets a single buffer.
    d.setStreamLooping(2, loop, true);
    d.startStream(2, loop);
    // A loop shorter than a buffer starts again for each of the four.
    EXPECT_EQ(queued(d, 2), 4);
    // The decode buffer still holds what was decoded last, here for the fourth buffer. 0.3 s at
    // 22,050 Hz are 13,230 bytes of 44,100, so that buffer began at the loop's start, and each
    // refill must too.
    const std::string start(d.getDecodeBuffer(), d.getDecodeBuffer() + 4000);
    EXPECT_TRUE(d.isPlaying(2));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(waitProcessed(d, 2));
        d.updateStreams();
        EXPECT_EQ(queued(d, 2), 4) << "every processed buffer is refilled at once";
        EXPECT_EQ(std::string(d.getDecodeBuffer(), d.getDecodeBuffer() + 4000), start) << "from the start";
        EXPECT_TRUE(d.isPlaying(2));
    }
    d.stopStream(2, loop);
    d.deleteStream(loop);
}

TEST_F(OggStreamTest, AOneShotStopsQueueingAndEndsAfterItsLastBuffer)
{
    OpenALDriver& d = startReal();
    SoundStream* once = stream(d, toneOgg(0.3f));
    d.setStreamLooping(2, once, false);
    d.startStream(2, once);
    // The whole tone, 13,230 bytes, fits into the first buffer of 44,100, and without a loop there
    // is nothing for the other three.
    EXPECT_EQ(queued(d, 2), 1);
    EXPECT_TRUE(d.isPlaying(2));
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        d.updateStreams();
        EXPECT_LE(queued(d, 2), 1);
        ended = !d.isPlaying(2);
    }
    EXPECT_TRUE(ended);
    // The played buffer is already off the queue here, before stopStream is called.
    EXPECT_EQ(queued(d, 2), 0);
    d.stopStream(2, once);
    d.deleteStream(once);
}

TEST_F(OggStreamTest, StoppedStreamsKeepTheirBuffersForTheNextOne)
{
    OpenALDriver& d = startReal();
    SoundStream* music = stream(d, toneOgg(3.0f, 2, 44100));
    d.startStream(2, music);
    ASSERT_EQ(queued(d, 2), 4);
    ALuint names[4];
    std::memcpy(names, d.getSource(2)->streamBuffers, sizeof names);
    EXPECT_EQ(d.getNumFreeBuffers(), 0);
    d.stopStream(2, music);
    EXPECT_EQ(d.getNumFreeBuffers(), 4);
    // The first buffer given back is the first handed out, which is why source 3 below gets the
    // same four in the same order.
    EXPECT_EQ(d.peekFreeBuffer(), names[0]);
    EXPECT_FALSE(d.getSource(2)->streaming);
    EXPECT_FALSE(d.getSource(2)->decoderOpen);
    EXPECT_FALSE(d.isPlaying(2));

    d.startStream(3, music);
    EXPECT_EQ(d.getNumFreeBuffers(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.getSource(3)->streamBuffers[i], names[i]) << i;
    // Started again without a stop, the source gives up its old stream and buffers first.
    d.startStream(3, music);
    EXPECT_EQ(d.getNumFreeBuffers(), 0);
    EXPECT_EQ(queued(d, 3), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.getSource(3)->streamBuffers[i], names[i]) << i;
    // Closing empties the free list but does not free the stream, which the test deletes itself.
    d.close();
    EXPECT_EQ(d.getNumFreeBuffers(), 0);
    delete music;
}

TEST_F(OggStreamTest, OneStreamOnTwoSourcesDecodesFromTwoPlaces)
{
    OpenALDriver& d = startReal();
    EXPECT_TRUE(d.canPlayDuplicateStreams());
    SoundStream* music = stream(d, toneOgg(3.0f, 2, 44100));
    d.startStream(2, music);
    // Four buffers of 44,100 bytes: 11,025 frames each.
    EXPECT_EQ(pcmPosition(d, 2), 44100);
    // One buffer decoded by hand moves source 2 from frame 44,100 to 55,125. If the two sources
    // shared a decoder, starting source 3 would disturb that position.
    EXPECT_EQ(d.decode(*const_cast<OpenALSource*>(d.getSource(2))), OpenALDriver::kDecodeBufferSize);
    d.startStream(3, music);
    EXPECT_EQ(pcmPosition(d, 2), 55125);
    EXPECT_EQ(pcmPosition(d, 3), 44100);
    EXPECT_TRUE(d.isPlaying(2));
    EXPECT_TRUE(d.isPlaying(3));

    // Deleting the stream stops both sources first.
    d.deleteStream(music);
    for (int source : {2, 3}) {
        EXPECT_EQ(d.getSource(source)->stream.load(), nullptr);
        EXPECT_FALSE(d.getSource(source)->streaming);
        EXPECT_FALSE(d.isPlaying(source));
    }
    EXPECT_EQ(d.getNumFreeBuffers(), 8);
}

TEST_F(OggStreamTest, StreamsThatCannotPlayNeverStartAndFreeTheirChannels)
{
    startReal();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Three channels, damaged data, no samples and no bytes at all. Each loads as a resource that
    // is not missing, so it is the start of playback that has to fail.
    const Case cases[] = {
        {"three.ogg", toneOgg(0.5f, 3)},
        {"damaged.ogg", damagedOgg()},
        {"nothing.ogg", toneOgg(0.0f)},
        {"empty.ogg", std::string()},
    };
    for (const Case& c : cases)
        asset(c.name, c.bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResourceHandle handle = load(c.name);
        auto* music = dynamic_cast<MusicResource*>(gResourceSystem->getIfFound(handle));
        ASSERT_TRUE(music);
        EXPECT_FALSE(music->isMissing());
        // The loop matters for nothing.ogg, where going back to the start gives no samples again
        // and the refill must still come to an end.
        for (bool loop : {false, true}) {
            gSoundSystem->playSound(handle, -1, 0, loop, Position3());
            frame();
            EXPECT_EQ(playingCount(), 0);
            // Sources 0 and 1 are kept for music, so the channels for sounds begin at 2; -1 means
            // that no virtual channel holds this one.
            for (int i = 2; i < gSoundSystem->getNumRealChannels(); ++i)
                ASSERT_EQ(gSoundSystem->getRealChannel(i).virtualChannel, -1) << i;
        }
    }
    // A good one plays on.
    asset("good.ogg", toneOgg(1.0f));
    gSoundSystem->playSound(load("good.ogg"), -1, 0, true, Position3());
    frame();
    EXPECT_EQ(playingCount(), 1);
}

TEST_F(OggStreamTest, AChainedFilePlaysOnlyWhileItsFormatStays)
{
    OpenALDriver& d = startReal();
    const std::string mono = toneOgg(0.05f), stereo = toneOgg(0.05f, 2, 44100, 2), again = toneOgg(0.05f, 1, 22050, 3);
    auto decodedBytes = [&](const std::string& bytes) {
        SoundStream* s = stream(d, bytes);
        OpenALSource record;
        EXPECT_TRUE(d.openDecoder(record, s));
        int total = 0;
        for (int got; (got = d.decode(record)) > 0;)
            total += got;
        d.closeDecoder(record);
        record.stream = nullptr;
        delete s;
        return total;
    };
    const int once = decodedBytes(mono);
    // 0.05 s at 22,050 Hz are 1,102.5 frames, cut to 1,102, at 2 bytes each.
    EXPECT_EQ(once, 2 * 1102);
    // Where the decoder starts in a chain is its own; what it gives stays in the opened format.
    EXPECT_GE(decodedBytes(mono + again), once) << "a part of the same format plays";
    // The stereo part alone would add 2,205 frames of 4 bytes, 8,820 in all, so a decoder that ran
    // on into it would exceed the 2,204.
    EXPECT_LE(decodedBytes(mono + stereo), once) << "the stereo part is never queued as mono";
}

TEST_F(OggStreamTest, TheDriverDoesNotOpenWithoutTheDecodersFunctions)
{
    for (int missing = 1; missing <= 4; ++missing) {
        SCOPED_TRACE(missing);
        capture.clear();
        auto* d = new DriverWithout(missing);
        EXPECT_FALSE(gSoundSystem->init(d));
        EXPECT_EQ(capture.errors(), (std::vector<String>{"Failed to open vorbis/ogg dll!\n"}));
        EXPECT_FALSE(d->isOpen());
    }
    // The seek is not asked for: without it a loop plays once.
    auto* d = new DriverWithout(0);
    ASSERT_TRUE(gSoundSystem->init(d));
    SoundStream* loop = stream(*d, toneOgg(0.3f));
    d->setStreamLooping(2, loop, true);
    d->startStream(2, loop);
    // The same tone fills four buffers when it can loop. With no way back to its start it gets
    // one, and streamLoop is false although looping was asked for.
    EXPECT_EQ(queued(*d, 2), 1);
    EXPECT_FALSE(d->getSource(2)->streamLoop);
    d->deleteStream(loop);
}

} // namespace
