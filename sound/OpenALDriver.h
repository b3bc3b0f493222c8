// The sound driver over OpenAL: one device and context, up to 256 sources
// (0 and 1 for the music, the rest for effects), buffers filled from PCM
// samples, the listener at the local player, and Ogg Vorbis streams decoded
// from memory into four queued buffers per source.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <memory>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "engine/core/Containers.h"
#include "engine/core/Vector.h"
#include "sound/SoundDriver.h"

// The five vorbisfile functions the driver calls, stored when it opens.
struct VorbisFunctions {
    int (*pcmSeek)(OggVorbis_File*, ogg_int64_t) = nullptr;
    int (*openCallbacks)(void*, OggVorbis_File*, const char*, long, ov_callbacks) = nullptr;
    vorbis_info* (*info)(OggVorbis_File*, int) = nullptr;
    long (*read)(OggVorbis_File*, char*, int, int, int, int, int*) = nullptr;
    int (*clear)(OggVorbis_File*) = nullptr;

    // The library's own, linked into the program.
    static VorbisFunctions linked();
};

// One record per source; also the memory callbacks' data source.
struct OpenALSource {
    static constexpr int kStreamBuffers = 4;

    ALuint source = 0;
    // The buffers a stream queued, 0 when none.
    ALuint streamBuffers[kStreamBuffers] = {};
    OggVorbis_File decoder{};
    // ov_clear only on a decoder that opened.
    bool decoderOpen = false;
    // AL_FORMAT_MONO16 or AL_FORMAT_STEREO16; 0 for none.
    ALenum format = 0;
    int rate = 0;
    bool streaming = false;
    bool streamLoop = false;
    // The callbacks' position in the stream's bytes.
    int64_t readOffset = 0;
    // Read by deleteStream, which may run on the loader thread.
    std::atomic<SoundStream*> stream{nullptr};
};

class OpenALDriver : public SoundDriver {
public:
    static constexpr int kMaxSources = 256;
    static constexpr int kDecodeBufferSize = 44100;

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
    void updateStreams() override;
    void setMasterVolume(float gain) override;
    void setListener(const Position3& position) override;
    void stopStream(SoundVoice voice, SoundStream* stream) override;
    void stopSource(SoundVoice voice) override;
    void setVolume(SoundVoice voice, float gain) override;
    void setPosition(SoundVoice voice, const Position3& position) override;
    void setDistances(SoundVoice voice, float minDistance, float maxDistance) override;
    void setPitch(SoundVoice voice, int sampleRate, float pitch) override;
    bool isPlaying(SoundVoice voice) override;
    void setLooping(SoundVoice voice, bool loop) override;
    void setStreamLooping(SoundVoice voice, SoundStream* stream, bool loop) override;
    SoundBuffer createBuffer(const void* data, uint32_t size, const WaveInfo& info) override;
    SoundStream* createStream(const void* data, int size) override;
    SoundVoice bindBuffer(int source, SoundBuffer buffer) override;
    void playBuffer(SoundVoice voice, SoundBuffer buffer) override;
    SoundVoice bindStream(int source, SoundStream* stream) override;
    void startStream(SoundVoice voice, SoundStream* stream) override;
    void deleteBuffer(SoundBuffer buffer) override;
    void deleteStream(SoundStream* stream) override;
    bool pause(SoundVoice voice) override;
    bool play(SoundVoice voice) override;
    void getSourceRange(int kind, int& first, int& count) override;
    bool canPlayDuplicateStreams() override { return true; }
    bool isPositional(int kind) override { return kind == 0 || kind == 2 || kind == 3; }

    // Generates sources one at a time until one fails or 256 exist, deletes
    // them again and returns how many there were.
    static int countSources();
    // Logs the pending OpenAL error by name (a developer line); false when there was one.
    static bool checkError();
    // The game's point as OpenAL sees it from the local player: x stays, the
    // height goes up and the ground distance is depth in front, at least 16.
    static Vector3 toListenerSpace(const Position3& position);

    // The memory callbacks over a source record's stream; they never touch a
    // byte outside [0, size).
    static size_t memoryRead(void* destination, size_t size, size_t count, void* source);
    // A seek to before the data fails (-1) and keeps the offset.
    static int memorySeek(void* source, ogg_int64_t offset, int whence);
    static int memoryClose(void* source);
    static long memoryTell(void* source);
    static const ov_callbacks kMemoryCallbacks;

    // The decoding half, which needs no device: the vorbisfile functions and
    // the shared decode buffer (open's last steps); false without the four it needs.
    bool prepareDecoding();
    // Opens the record's decoder on the stream and reads its format; false
    // (format 0) for bytes it cannot decode or neither mono nor stereo.
    bool openDecoder(OpenALSource& record, SoundStream* stream);
    // Fills the decode buffer from the decoder; the bytes decoded. A decoder
    // error ends this buffer's decode.
    int decode(OpenALSource& record);
    // decode, and for a looping stream at its end from sample 0 once more; a
    // loop that yields nothing after its restart stops looping.
    int decodeNext(OpenALSource& record);
    void closeDecoder(OpenALSource& record);
    const char* getDecodeBuffer() const { return decodeBuffer_.data(); }

    bool isOpen() const { return device_ != nullptr; }
    // For the tests: the stream buffers given back, the records.
    int getNumFreeBuffers() const { return freeBuffers_.size(); }
    ALuint peekFreeBuffer() const { return freeBuffers_.empty() ? 0 : freeBuffers_.front(); }
    const OpenALSource* getSource(int index) const { return sourceOf(index); }

protected:
    // Opens one device by name (null: the default); the tests put a refusing one in.
    virtual ALCdevice* openDevice(const char* name);
    // The vorbisfile functions as they are found; the tests take one away.
    virtual VorbisFunctions findVorbisFunctions();

private:
    // The source of a voice; null for a voice the driver does not have.
    OpenALSource* sourceOf(SoundVoice voice) const;
    bool fail(const char* message);
    // The front of the free buffers, else a new one; 0 when none could be made.
    ALuint getFreeBuffer();
    // Fills the buffer with the decode buffer's first bytes and queues it.
    void queue(OpenALSource& record, ALuint buffer, int bytes);

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    int numSources_ = 0;
    std::unique_ptr<OpenALSource[]> sources_;
    Array<char> decodeBuffer_;
    Queue<ALuint> freeBuffers_;
    VorbisFunctions vorbis_;
};
