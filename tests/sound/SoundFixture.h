// The sound tests' parts: the services over a temporary asset folder, a
// driver that records what it is told, and a client view the test scripts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sound/SoundResources.h"
#include "sound/SoundSystem.h"
#include "tests/sound/SoundServices.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tools/soundgen/OggWriter.h"
#include "tools/soundgen/WaveWriter.h"

// Sources as a driver keeps them, without any sound.
class RecordingSoundDriver : public SoundDriver {
public:
    // What the system last told one source; the tests read it and clear playing to end a sound.
    // The gain starts at -1, which setVolume cannot leave behind, so it marks a source never given
    // a volume.
    struct Source {
        bool playing = false;
        bool looping = false;
        float gain = -1.0f;
        float pitch = 1.0f;
        float referenceDistance = 0.0f;
        Position3 position;
        SoundBuffer buffer = 0;
        int plays = 0;
        SoundStream* stream = nullptr;
        bool streamLoop = false;
    };

    // The list of sources stays empty until open(), so before that at() gives null and the calls
    // on a voice do nothing.
    explicit RecordingSoundDriver(int sources) : numSources(sources) {}

    bool open() override
    {
        opened = refuseOpen ? 0 : 1;
        // Fresh records for a fresh start, filled in even when the open is refused; references to
        // older records end here.
        sources.assign(static_cast<size_t>(numSources), Source());
        return !refuseOpen;
    }
    void close() override { ++closes; }
    void reservedHook() override {}
    int getNumSources() override { return numSources; }
    void onInitialized() override { ++initializedCalls; }
    void setSpeakerType(int type) override { speakerTypes.push_back(type); }
    float getCpuUsage() override { return 1.5f; }
    int getNumPlaying() override
    {
        int n = 0;
        for (const Source& s : sources)
            n += s.playing ? 1 : 0;
        return n;
    }
    void updateStreams() override { ++streamUpdates; }
    void setMasterVolume(float gain) override { masterGains.push_back(gain); }
    void setListener(const Position3& position) override { listener = position; }
    void stopStream(SoundVoice voice, SoundStream*) override
    {
        if (Source* s = at(voice)) {
            s->playing = false;
            // Taken off the source here, which is what lets deleteStream tell a stopped stream
            // from one still in use.
            s->stream = nullptr;
            s->streamLoop = false;
        }
    }
    void stopSource(SoundVoice voice) override
    {
        if (Source* s = at(voice)) {
            s->playing = false;
            s->buffer = 0;
        }
    }
    void setVolume(SoundVoice voice, float gain) override
    {
        if (Source* s = at(voice))
            s->gain = std::max(0.0f, gain);
    }
    void setPosition(SoundVoice voice, const Position3& position) override
    {
        if (Source* s = at(voice))
            s->position = position;
    }
    void setDistances(SoundVoice voice, float minDistance, float) override
    {
        // The factor of two is part of what the tests check: a minimum of 32 is kept as 64. The
        // maximum is not recorded.
        if (Source* s = at(voice))
            s->referenceDistance = 2.0f * minDistance;
    }
    void setPitch(SoundVoice voice, int, float pitch) override
    {
        if (Source* s = at(voice))
            s->pitch = pitch;
    }
    bool isPlaying(SoundVoice voice) override
    {
        Source* s = at(voice);
        return s && s->playing;
    }
    void setLooping(SoundVoice voice, bool loop) override
    {
        if (Source* s = at(voice))
            s->looping = loop;
    }
    SoundBuffer createBuffer(const void*, uint32_t, const WaveInfo& info) override
    {
        // Takes 8 or 16 bits in one or two channels; anything else gives 0, the mark for no
        // buffer. The numbers handed out start at 1, so none is mistaken for it.
        if ((info.bitsPerSample != 8 && info.bitsPerSample != 16) || (info.channels != 1 && info.channels != 2))
            return 0;
        return ++lastBuffer;
    }
    void setStreamLooping(SoundVoice voice, SoundStream*, bool loop) override
    {
        if (Source* s = at(voice)) {
            s->looping = false;
            s->streamLoop = loop;
        }
    }
    SoundStream* createStream(const void* data, int size) override
    {
        if (!data || size <= 0)
            return nullptr;
        ++streamsMade;
        auto* stream = new SoundStream;
        // The stream points into the caller's bytes and takes no copy, so they must outlive it;
        // deleteStream frees the stream alone.
        stream->data = static_cast<const uint8_t*>(data);
        stream->size = size;
        return stream;
    }
    // The voice is simply the source's number; -1 says there is no such source.
    SoundVoice bindStream(int source, SoundStream*) override { return at(source) ? source : -1; }
    void startStream(SoundVoice voice, SoundStream* stream) override
    {
        if (Source* s = at(voice)) {
            s->stream = stream;
            s->playing = true;
            ++s->plays;
        }
    }
    void deleteStream(SoundStream* stream) override
    {
        if (!stream)
            return;
        // Looks before the delete for sources that still hold the stream. A stream that ran out
        // without stopStream counts as well, as playing is not asked.
        for (Source& s : sources)
            if (s.stream == stream)
                ++deletedWhilePlaying;
        ++streamsDeleted;
        delete stream;
    }
    bool canPlayDuplicateStreams() override { return duplicateStreams; }
    SoundVoice bindBuffer(int source, SoundBuffer) override { return at(source) ? source : -1; }
    void playBuffer(SoundVoice voice, SoundBuffer buffer) override
    {
        if (Source* s = at(voice)) {
            s->buffer = buffer;
            s->playing = true;
            ++s->plays;
        }
    }
    void deleteBuffer(SoundBuffer) override {}
    bool pause(SoundVoice) override { return true; }
    bool play(SoundVoice) override { return true; }
    void getSourceRange(int kind, int& first, int& count) override
    {
        // Sources 0 and 1 are for music, the rest for every other kind: 256 give 254 for effects,
        // 3 give one, and with fewer than two the maximum keeps the count from going below zero.
        first = kind == kSoundKindMusic ? 0 : 2;
        count = kind == kSoundKindMusic ? std::min(2, numSources) : std::max(0, numSources - 2);
    }
    bool isPositional(int kind) override { return kind == 0 || kind == 2 || kind == 3; }

    Source* at(SoundVoice voice)
    {
        // Null for a voice out of range, -1 included, which lets the setters above ignore such
        // calls.
        return voice >= 0 && voice < static_cast<int>(sources.size()) ? &sources[static_cast<size_t>(voice)] : nullptr;
    }

    int numSources;
    bool refuseOpen = false;
    int opened = -1;
    int closes = 0;
    int initializedCalls = 0;
    std::vector<Source> sources;
    std::vector<float> masterGains;
    std::vector<int> speakerTypes;
    Position3 listener;
    SoundBuffer lastBuffer = 0;
    int streamUpdates = 0;
    int streamsMade = 0;
    int streamsDeleted = 0;
    // A stream deleted while a source still played it: the bytes freed under a decoder.
    int deletedWhilePlaying = 0;
    bool duplicateStreams = true;
};

// Samples of a sine, mono.
inline std::vector<float> sine(float hz, float seconds, float level = 0.5f, int rate = 22050)
{
    // The fraction is cut off: 0.25 s at 22050 gives 5512 samples.
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = level * std::sin(6.2831853f * hz * static_cast<float>(i) / rate);
    return out;
}

inline std::string toneWave(float seconds = 0.5f) { return makeWave(WaveSpec(), pcm16(sine(440.0f, seconds))); }

inline std::string stereoWave(float seconds = 0.5f)
{
    WaveSpec spec;
    spec.channels = 2;
    // Two values make one stereo frame, so twice the seconds are generated: 22050 values give
    // 11025 frames for the default length.
    return makeWave(spec, pcm16(sine(440.0f, seconds * 2.0f)));
}

// An ogg of a 440 Hz tone, the same on every channel; files to be chained need serials of their own.
inline std::string toneOgg(float seconds, int channels = 1, int rate = 22050, uint32_t serial = 1)
{
    const std::vector<float> mono = sine(440.0f, seconds, 0.5f, rate);
    std::vector<float> interleaved;
    for (float v : mono)
        for (int c = 0; c < channels; ++c)
            interleaved.push_back(v);
    return encodeOgg(interleaved, channels, rate, 0.4f, serial);
}

// Bytes the decoder refuses: the first page's header is no longer one.
inline std::string damagedOgg()
{
    std::string bytes = toneOgg(0.3f);
    // Every third byte is changed, from byte 0 on. Bytes 0 and 3 lie in the four-letter mark that
    // opens an ogg page, so the damage shows at once.
    for (size_t i = 0; i < 64 && i < bytes.size(); i += 3)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    return bytes;
}

// The services over a temporary asset folder; the test starts the sound system
// with a driver of its choice.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override { services = std::make_unique<SoundServices>(tmp.str() + "/Assets"); }
    void TearDown() override
    {
        // The system must let go of the view before it shuts down, for view is a member of the
        // test. services is reset here because view, declared after it, would otherwise be
        // destroyed first.
        if (gSoundSystem)
            gSoundSystem->setClientView(nullptr);
        services.reset();
    }

    void asset(const std::string& name, const std::string& bytes) const { tmp.write("Assets/" + name, bytes); }
    // A started system over a recording driver of that many sources.
    RecordingSoundDriver& startRecording(int sources = 256)
    {
        auto* driver = new RecordingSoundDriver(sources);
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. A failed
        // start shows here and the test goes on.
        EXPECT_TRUE(gSoundSystem->init(driver));
        gSoundSystem->setClientView(&view);
        return *driver;
    }
    static ResourceHandle load(const String& name)
    {
        ResourceHandle handle = SoundServices::request(name);
        gResourceSystem->getIfFound(handle);
        return handle;
    }
    // One frame of the given milliseconds.
    void frame(uint32_t ms = 16)
    {
        // Time moves first, so that the update sees these milliseconds as passed since the last
        // one; the fades depend on it.
        services->timer->advance(ms);
        gSoundSystem->update();
    }
    static Position3 at(float x, float y, int level = 0) { return Position3(level, Vector3(x, y, 0.0f)); }
    static int playingCount()
    {
        int n = 0;
        // Fading channels count too, as they still play. Without a started system there are no
        // channels and the count is 0.
        for (int i = 0; i < gSoundSystem->getNumVirtualChannels(); ++i)
            n += gSoundSystem->getChannel(i).isPlaying() ? 1 : 0;
        return n;
    }

    TempDir tmp;
    ReportCapture capture;
    std::unique_ptr<SoundServices> services;
    ScriptedView view;
};
