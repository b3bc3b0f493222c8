// The sound driver over OpenAL: one device and context, up to 256 sources
// (0 and 1 for the music, the rest for effects), buffers filled from PCM
// samples, and the listener at the local player.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include "engine/core/Containers.h"
#include "engine/core/Vector.h"
#include "sound/SoundDriver.h"

// One record per source.
struct OpenALSource {
    ALuint source = 0;
};

class OpenALDriver : public SoundDriver {
public:
    static constexpr int kMaxSources = 256;

    OpenALDriver() = default;
    ~OpenALDriver() override;
    OpenALDriver(const OpenALDriver&) = delete;
    OpenALDriver& operator=(const OpenALDriver&) = delete;

    bool open() override;
    void close() override;
    void reservedHook() override {}
    int getNumSources() override { return numSources_; }
    void onInitialized() override {}
    void setSpeakerType(int) override {}
    float getCpuUsage() override { return 0.0f; }
    int getNumPlaying() override;
    void setMasterVolume(float gain) override;
    void setListener(const Position3& position) override;
    void stopSource(SoundVoice voice) override;
    void setVolume(SoundVoice voice, float gain) override;
    void setPosition(SoundVoice voice, const Position3& position) override;
    void setDistances(SoundVoice voice, float minDistance, float maxDistance) override;
    void setPitch(SoundVoice voice, int sampleRate, float pitch) override;
    bool isPlaying(SoundVoice voice) override;
    void setLooping(SoundVoice voice, bool loop) override;
    SoundBuffer createBuffer(const void* data, uint32_t size, const WaveInfo& info) override;
    SoundVoice bindBuffer(int source, SoundBuffer buffer) override;
    void playBuffer(SoundVoice voice, SoundBuffer buffer) override;
    void deleteBuffer(SoundBuffer buffer) override;
    bool pause(SoundVoice voice) override;
    bool play(SoundVoice voice) override;
    void getSourceRange(int kind, int& first, int& count) override;
    bool isPositional(int kind) override { return kind == 0 || kind == 2 || kind == 3; }

    // Generates sources one at a time until one fails or 256 exist, deletes
    // them again and returns how many there were.
    static int countSources();
    // Logs the pending OpenAL error by name (a developer line); false when there was one.
    static bool checkError();
    // The game's point as OpenAL sees it from the local player: x stays, the
    // height goes up and the ground distance is depth in front, at least 16.
    static Vector3 toListenerSpace(const Position3& position);

    bool isOpen() const { return device_ != nullptr; }

protected:
    // Opens one device by name (null: the default); the tests put a refusing one in.
    virtual ALCdevice* openDevice(const char* name);

private:
    // The source of a voice; null for a voice the driver does not have.
    const OpenALSource* sourceOf(SoundVoice voice) const;
    bool fail(const char* message);

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    int numSources_ = 0;
    Array<OpenALSource> sources_;
};
