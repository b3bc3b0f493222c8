// The audio output under the sound system: devices, sources, buffers, streams
// and the listener, addressed by source indices and opaque buffer and stream
// handles. A voice is the handle of a bound source, -1 for none.
#pragma once

#include <cstdint>

#include "engine/core/Position.h"

struct WaveInfo;

using SoundVoice = int;
using SoundBuffer = unsigned int;

// A compressed sound file in memory; the bytes stay the caller's (a music
// resource keeps them for the stream's whole life).
struct SoundStream {
    const uint8_t* data = nullptr;
    int size = 0;
};

class SoundDriver {
public:
    virtual ~SoundDriver() = default;

    // Opens the device and its sources; false on failure, with a line saying why.
    virtual bool open() = 0;
    // Releases everything open made.
    virtual void close() = 0;
    virtual void reservedHook() = 0;
    virtual int getNumSources() = 0;
    // Once, after the sound system initialised.
    virtual void onInitialized() = 0;
    // A speaker configuration 0 to 8.
    virtual void setSpeakerType(int type) = 0;
    virtual float getCpuUsage() = 0;
    // Sources for which isPlaying is true.
    virtual int getNumPlaying() = 0;
    // Refills every streaming source; once a frame.
    virtual void updateStreams() = 0;
    // The listener's gain, unclamped.
    virtual void setMasterVolume(float gain) = 0;
    virtual void setListener(const Position3& position) = 0;
    // Stops a streaming source and closes its decoder; its buffers are kept for the next stream.
    virtual void stopStream(SoundVoice voice, SoundStream* stream) = 0;
    // Stops a buffer source and detaches its buffer.
    virtual void stopSource(SoundVoice voice) = 0;
    // Negative gains become 0.
    virtual void setVolume(SoundVoice voice, float gain) = 0;
    virtual void setPosition(SoundVoice voice, const Position3& position) = 0;
    virtual void setDistances(SoundVoice voice, float minDistance, float maxDistance) = 0;
    virtual void setPitch(SoundVoice voice, int sampleRate, float pitch) = 0;
    virtual bool isPlaying(SoundVoice voice) = 0;
    virtual void setLooping(SoundVoice voice, bool loop) = 0;
    // The stream starts again from its beginning at its end while the flag is set.
    virtual void setStreamLooping(SoundVoice voice, SoundStream* stream, bool loop) = 0;
    // A buffer of the PCM samples; 0 for a format the driver cannot play.
    // Runs on the resource loader thread.
    virtual SoundBuffer createBuffer(const void* data, uint32_t size, const WaveInfo& info) = 0;
    // A stream over compressed bytes that stay the caller's; null for no bytes.
    // Runs on the resource loader thread.
    virtual SoundStream* createStream(const void* data, int size) = 0;
    // The voice of a source; -1 for a source the driver does not have.
    virtual SoundVoice bindBuffer(int source, SoundBuffer buffer) = 0;
    // Attaches the buffer and plays.
    virtual void playBuffer(SoundVoice voice, SoundBuffer buffer) = 0;
    virtual SoundVoice bindStream(int source, SoundStream* stream) = 0;
    // Opens the decoder and starts streaming; a stream it cannot decode never plays.
    virtual void startStream(SoundVoice voice, SoundStream* stream) = 0;
    virtual void deleteBuffer(SoundBuffer buffer) = 0;
    // Deletes the stream (null allowed), not its bytes; a source still on it stops first.
    virtual void deleteStream(SoundStream* stream) = 0;
    virtual bool pause(SoundVoice voice) = 0;
    virtual bool play(SoundVoice voice) = 0;
    // The sources that serve a sound kind: first and count.
    virtual void getSourceRange(int kind, int& first, int& count) = 0;
    // One stream may play on two sources at once.
    virtual bool canPlayDuplicateStreams() = 0;
    virtual bool isPositional(int kind) = 0;
};

// The driver the sound system opened; null while there is none.
extern SoundDriver* gSoundDriver;
