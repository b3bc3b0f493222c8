// Sounds as resources: wave files decoded into a driver buffer at load, sound
// banks (several sounds, one picked at random each time, with distances,
// volume and pitch and their variation) and level sound banks (a level's
// ambient base sound and its randomly placed sounds).
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Timer.h"
#include "engine/resources/Resource.h"
#include "sound/SoundDriver.h"

class TokenParser;

// What a wave file says of its samples; every field 0 until read.
struct WaveInfo {
    int formatTag = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int channels = 0;
    // Samples of all channels together, whole frames only.
    int sampleCount = 0;
    // Inside the file's bytes.
    const uint8_t* samples = nullptr;
    // The sub-format of an extensible fmt chunk, 0 for any other.
    int subFormatTag = 0;
};

// The format tags as the fmt chunk's signed word holds them.
constexpr int kWaveFormatPcm = 1;
constexpr int kWaveFormatExtensible = -2;

// The chunk header with that id from begin on, or null. A header needs its 8
// bytes inside the range; chunk lengths are added in 64 bits.
const uint8_t* findChunk(const uint8_t* begin, const uint8_t* end, const char id[4]);
// Fills the info from a RIFF/WAVE file; leaves it zero when the bytes are not
// one. The fmt fields are read only from a body of at least 16 bytes, and the
// sample count covers only whole frames present in the file. 16-bit samples
// are put in the host's byte order in place.
void readWaveFile(WaveInfo& info, void* data, uint32_t size);
// Integer PCM: format tag 1, or extensible with the PCM sub-format.
bool isPcmWave(const WaveInfo& info);

class BaseSoundResource : public Resource {
public:
    // The stand-in made for a file that was not found.
    bool isMissing() const { return missing_; }
    void setMissing(bool missing) { missing_ = missing; }

private:
    bool missing_ = false;
};

// A PCM sound in a driver buffer.
class SoundResource : public BaseSoundResource {
public:
    // Deletes its buffer through the driver while one exists.
    ~SoundResource() override;

    void setFromWave(const WaveInfo& info);
    void setBuffer(SoundBuffer buffer) { buffer_ = buffer; }

    int getSampleCount() const { return sampleCount_; }
    bool isStreamed() const { return streamed_; }
    int getBitsPerSample() const { return bitsPerSample_; }
    int getSampleRate() const { return sampleRate_; }
    bool isStereo() const { return stereo_; }
    SoundBuffer getBuffer() const { return buffer_; }

protected:
    void setStreamed(bool streamed) { streamed_ = streamed; }

private:
    int sampleCount_ = 0;
    bool streamed_ = false;
    int bitsPerSample_ = 0;
    int sampleRate_ = 0;
    bool stereo_ = false;
    SoundBuffer buffer_ = 0;
};

// An Ogg Vorbis file ("ogg"), kept whole in memory and decoded while it
// plays through the driver's stream over its bytes: music, and streamed
// effects and dialog when played as a sound.
class MusicResource : public SoundResource {
public:
    MusicResource() { setStreamed(true); }
    // The stream goes first (the driver stops a source still on it), then the bytes.
    ~MusicResource() override;

    // Keeps the file's bytes and, once the driver exists, makes the stream over them.
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);
    // The stand-in for a file that was not found: missing, no stream.
    static Resource* createMissing(const String& name);

    SoundStream* getStream() const { return stream_; }

private:
    SoundStream* stream_ = nullptr;
};

// A "snd" file: member sounds and how to play them.
class SoundBankResource : public BaseSoundResource {
public:
    // Keys case-blind, one value each on the key's line; any other token is skipped.
    void read(TokenParser& parser);
    // Requests the named sound and appends its handle.
    void addSound(const String& name);

    float getMinDist() const { return minDistance_; }
    float getMaxDist() const { return maxDistance_; }
    // The volume and the pitch with their random variation (stream 0).
    float getVolume() const;
    float getPitch() const;
    bool getPlayDuringPause() const { return playDuringPause_; }
    // A member chosen at random, waiting for its load; null when there is none
    // or it is not a sound.
    SoundResource* pickSound() const;
    int getNumSounds() const { return sounds_.count(); }
    const ResourceHandle& getSound(int i) const { return sounds_[static_cast<size_t>(i)]; }

private:
    float minDistance_ = 64.0f;
    float maxDistance_ = 10000.0f;
    float volume_ = 1.0f;
    float volumeVariation_ = 0.0f;
    float pitch_ = 1.0f;
    float pitchVariation_ = 0.0f;
    bool playDuringPause_ = false;
    Array<ResourceHandle> sounds_;
};

// One random sound of a level bank.
struct LevelSoundBankSound {
    ResourceHandle sound;
    // Quiet after a play, the time between two rolls, and the chance per roll.
    float delay = 0.0f;
    float interval = 0.0f;
    float chance = 0.0f;
    // How far from the player it is placed.
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    Timer delayTimer;
    Timer intervalTimer;
};

// An "lsb" file: a level's base sound and its random sounds.
class LevelSoundBankResource : public Resource {
public:
    LevelSoundBankResource() = default;
    ~LevelSoundBankResource() override;

    // "randomSound" name delay interval chance minDistance maxDistance, and
    // "baseSound" name, case-blind; any other token is skipped.
    void read(TokenParser& parser);
    // The random-sound step of one frame: each quiet sound rolls once per
    // interval and plays around the listener when the roll succeeds.
    void update(float seconds);

    const String& getBaseSoundName() const { return baseSoundName_; }
    const ResourceHandle& getBaseSound() const { return baseSound_; }
    int getNumSounds() const { return sounds_.count(); }
    const LevelSoundBankSound& getSound(int i) const { return *sounds_[static_cast<size_t>(i)]; }

private:
    Array<LevelSoundBankSound*> sounds_;
    String baseSoundName_;
    ResourceHandle baseSound_;
};
