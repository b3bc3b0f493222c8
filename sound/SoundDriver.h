// The audio output under the sound system: devices, sources, buffers and the
// listener, addressed by source indices and buffer handles. A voice is the
// handle of a bound source, -1 for none. The streamed operations join this
// interface with the music.
#pragma once

#include <cstdint>

#include "engine/core/Position.h"

struct WaveInfo;

using SoundVoice = int;
using SoundBuffer = unsigned int;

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
    // The listener's gain, unclamped.
    virtual void setMasterVolume(float gain) = 0;
    virtual void setListener(const Position3& position) = 0;
    // Stops a buffer source and detaches its buffer.
    virtual void stopSource(SoundVoice voice) = 0;
    // Negative gains become 0.
    virtual void setVolume(SoundVoice voice, float gain) = 0;
    virtual void setPosition(SoundVoice voice, const Position3& position) = 0;
    virtual void setDistances(SoundVoice voice, float minDistance, float maxDistance) = 0;
    virtual void setPitch(SoundVoice voice, int sampleRate, float pitch) = 0;
    virtual bool isPlaying(SoundVoice voice) = 0;
    virtual void setLooping(SoundVoice voice, bool loop) = 0;
    // A buffer of the PCM samples; 0 for a format the driver cannot play.
    // Runs on the resource loader thread.
    virtual SoundBuffer createBuffer(const void* data, uint32_t size, const WaveInfo& info) = 0;
    // The voice of a source; -1 for a source the driver does not have.
    virtual SoundVoice bindBuffer(int source, SoundBuffer buffer) = 0;
    // Attaches the buffer and plays.
    virtual void playBuffer(SoundVoice voice, SoundBuffer buffer) = 0;
    virtual void deleteBuffer(SoundBuffer buffer) = 0;
    virtual bool pause(SoundVoice voice) = 0;
    virtual bool play(SoundVoice voice) = 0;
    // The sources that serve a sound kind: first and count.
    virtual void getSourceRange(int kind, int& first, int& count) = 0;
    virtual bool isPositional(int kind) = 0;
};

// The driver the sound system opened; null while there is none.
extern SoundDriver* gSoundDriver;
