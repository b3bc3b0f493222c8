/*
 * Plays sounds through OpenAL, either from buffers uploaded whole or from Ogg Vorbis streams
 * decoded piece by piece. A voice is simply the index of a source record, and sourceOf turns it
 * into that record or null. For a stream, startStream opens the decoder and queues the first
 * buffers; updateStreams must then be called regularly to refill those already played, until
 * stopStream gives the buffers back to a shared pool. Decoding for all sources goes through one
 * decode buffer, which queue hands to OpenAL before the next decode overwrites it. open has to
 * succeed before sounds can play, and close undoes it even when it stopped halfway.
 */
#include "sound/OpenALDriver.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/Report.h"
#include "sound/SoundResources.h"
#include "sound/SoundSystem.h"

SoundDriver* gSoundDriver = nullptr;

namespace {

// Tried in this order for the device choices 0, 1 and 2; the default
// follows once more when all of them failed.
const char* const kDeviceNames[] = {nullptr, "DirectSound", "MMSYSTEM"};

// The music's two sources.
constexpr int kMusicSources = 2;

// vorbisfile's sample words: 16 bits, signed, in the host's order.
constexpr int kWordBytes = 2;
constexpr int kSigned = 1;
constexpr int kBigEndian = std::endian::native == std::endian::big ? 1 : 0;
// The highest sample rate a stream may claim; OpenAL is handed nothing wilder.
constexpr long kMaxStreamRate = 768000;

OpenALSource* recordOf(void* source) { return static_cast<OpenALSource*>(source); }

} // namespace

OpenALDriver::~OpenALDriver() { close(); }

ALCdevice* OpenALDriver::openDevice(const char* name) { return alcOpenDevice(name); }

// Lets open give up in one statement: close takes down whatever was already made, and the false is
// passed on to open's caller.
bool OpenALDriver::fail(const char* message)
{
    reportError("%s", message);
    close();
    return false;
}

bool OpenALDriver::open()
{
    if (device_)
        return true;
    // Without a sound system, or with a choice outside 0 to 2, the search starts at the default
    // device.
    int choice = gSoundSystem ? gSoundSystem->getSoundDevice() : 0;
    if (choice < 0 || choice >= 3)
        choice = 0;
    // Only later names are tried after a failure: choice 1 goes to DirectSound, then MMSYSTEM,
    // then the default below.
    for (int i = choice; i < 3 && !device_; ++i)
        device_ = openDevice(kDeviceNames[i]);
    if (!device_)
        device_ = openDevice(nullptr);
    if (!device_) {
        reportError("Failed to open sound device!\n");
        return false;
    }
    const ALCchar* specifier = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    reportLine("Opened %s Device\n", specifier ? specifier : "");

    context_ = alcCreateContext(device_, nullptr);
    if (!context_)
        return fail("Failed to create sound context!\n");
    if (!alcMakeContextCurrent(context_))
        return fail("Failed to make sound context current!\n");

    // Sources belong to the current context, so they can be counted only after it was made
    // current.
    const int count = countSources();
    if (count < 1)
        return fail("No sound sources available!\n");
    // Drops any older error; otherwise the check after the first alGenSources would blame it for a
    // failure it did not have.
    alGetError();
    sources_ = std::make_unique<OpenALSource[]>(static_cast<size_t>(count));
    // Set before the sources are made, so that close walks all records when the loop stops early;
    // those without a name hold 0 and are skipped there.
    numSources_ = count;
    bool made = true;
    for (int i = 0; i < numSources_; ++i) {
        OpenALSource& s = sources_[static_cast<size_t>(i)];
        alGenSources(1, &s.source);
        if (alGetError() != AL_NO_ERROR) {
            s.source = 0;
            made = false;
            break;
        }
    }
    if (!made)
        return fail("Failed to make sound sources!\n");
    reportLine("Using %d sound sources\n", numSources_);
    if (!prepareDecoding())
        return fail("Failed to open vorbis/ogg dll!\n");
    return true;
}

VorbisFunctions VorbisFunctions::linked()
{
    VorbisFunctions f;
    f.pcmSeek = &ov_pcm_seek;
    f.openCallbacks = &ov_open_callbacks;
    f.info = &ov_info;
    f.read = &ov_read;
    f.clear = &ov_clear;
    return f;
}

VorbisFunctions OpenALDriver::findVorbisFunctions() { return VorbisFunctions::linked(); }

bool OpenALDriver::prepareDecoding()
{
    vorbis_ = findVorbisFunctions();
    // Without a seek a loop cannot restart; it then ends as a one-shot.
    if (!vorbis_.clear || !vorbis_.read || !vorbis_.info || !vorbis_.openCallbacks)
        return false;
    // One buffer of 44100 bytes lasts a quarter of a second for 16-bit stereo at 44100 Hz, so the
    // four buffers of a stream cover about one second between refills.
    decodeBuffer_.assign(kDecodeBufferSize, 0);
    return true;
}

// Finds the limit by trying, and leaves no source behind, so open can generate the real ones
// afterwards. A context must be current.
int OpenALDriver::countSources()
{
    ALuint names[kMaxSources];
    int count = 0;
    alGetError();
    while (count < kMaxSources) {
        alGenSources(1, &names[count]);
        if (alGetError() != AL_NO_ERROR)
            break;
        ++count;
    }
    if (count > 0) {
        // OpenAL deletes none of the names when it rejects one of them, hence the second pass that
        // deletes them singly.
        alDeleteSources(count, names);
        if (alGetError() != AL_NO_ERROR) {
            for (int i = 0; i < count; ++i)
                alDeleteSources(1, &names[i]);
            alGetError();
        }
    }
    return count;
}

// The order matters: streams stop first and return their buffers to the pool, then the pool and
// the sources are deleted, then the context goes and last the device. Calling it again does
// nothing, as the handles are null and the counts 0 by then.
void OpenALDriver::close()
{
    // OpenAL calls act on whichever context is current, so names are deleted only while that is
    // this driver's own.
    const bool current = context_ && alcGetCurrentContext() == context_;
    for (int i = 0; i < numSources_; ++i) {
        OpenALSource& s = sources_[static_cast<size_t>(i)];
        if (current && (s.streaming || s.decoderOpen))
            stopStream(i, s.stream.load());
        // Needed even without a current context, because the decoder's memory is vorbisfile's and
        // not OpenAL's. After stopStream it finds nothing left to do.
        closeDecoder(s);
    }
    if (current) {
        while (!freeBuffers_.empty()) {
            ALuint buffer = freeBuffers_.front();
            freeBuffers_.pop();
            alDeleteBuffers(1, &buffer);
        }
        for (int i = 0; i < numSources_; ++i) {
            OpenALSource& s = sources_[static_cast<size_t>(i)];
            if (s.source) {
                alSourceStop(s.source);
                alSourcei(s.source, AL_BUFFER, 0);
                alDeleteSources(1, &s.source);
            }
        }
        checkError();
    }
    // Buffer names of a context that is gone mean nothing.
    while (!freeBuffers_.empty())
        freeBuffers_.pop();
    sources_.reset();
    numSources_ = 0;
    if (context_) {
        // A context must not be current when it is destroyed, and a device cannot be closed while
        // it still has one.
        if (alcGetCurrentContext() == context_)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(device_);
        device_ = nullptr;
    }
}

// alGetError also clears the error, so each call reports on the OpenAL calls since the last one. A
// code outside the list is not logged but still gives false.
bool OpenALDriver::checkError()
{
    const ALenum error = alGetError();
    const char* name = nullptr;
    switch (error) {
    case AL_INVALID_NAME: name = "AL_INVALID_NAME"; break;
    case AL_INVALID_ENUM: name = "AL_INVALID_ENUM"; break;
    case AL_INVALID_VALUE: name = "AL_INVALID_VALUE"; break;
    case AL_INVALID_OPERATION: name = "AL_INVALID_OPERATION"; break;
    case AL_OUT_OF_MEMORY: name = "AL_OUT_OF_MEMORY"; break;
    default: break;
    }
    if (name)
        reportDeveloper("%s\n", name);
    return error == AL_NO_ERROR;
}

// With the local player at x 100, y 200, a sound at (130, 150, 40) becomes (30, 40, -50). One only
// 5 away in y is put at depth -16. The sign of the y distance is lost, so sounds on either side of
// the player in y lie in front.
Vector3 OpenALDriver::toListenerSpace(const Position3& position)
{
    Position3 reference(gSoundSystem ? gSoundSystem->getClientView().getListenerPosition() : Position());
    // The height is measured from 0 and not from the player, so only x and y are relative.
    reference.z = 0.0f;
    const Vector3 d = position - reference;
    return {d.x, d.z, -std::max(16.0f, std::fabs(d.y))};
}

OpenALSource* OpenALDriver::sourceOf(SoundVoice voice) const
{
    if (voice < 0 || voice >= numSources_ || !sources_)
        return nullptr;
    return &sources_[static_cast<size_t>(voice)];
}

int OpenALDriver::getNumPlaying()
{
    int playing = 0;
    for (int i = 0; i < numSources_; ++i)
        if (isPlaying(i))
            ++playing;
    return playing;
}

void OpenALDriver::setMasterVolume(float gain)
{
    if (!context_)
        return;
    alListenerf(AL_GAIN, gain);
    checkError();
}

void OpenALDriver::setListener(const Position3& position)
{
    if (!context_)
        return;
    const Vector3 p = toListenerSpace(position);
    const ALfloat at[3] = {p.x, p.y, p.z};
    alListenerfv(AL_POSITION, at);
    checkError();
    // Facing down negative z with y up, which matches the axes toListenerSpace produces. A
    // listener at the reference point itself lands at z = -16, level with the sources whose y
    // distance is 16 or less.
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    checkError();
}

void OpenALDriver::stopSource(SoundVoice voice)
{
    if (const OpenALSource* s = sourceOf(voice)) {
        // Stopped first because OpenAL refuses to change the buffer of a playing source. Detaching
        // it lets the buffer be deleted later.
        alSourceStop(s->source);
        checkError();
        alSourcei(s->source, AL_BUFFER, 0);
        checkError();
    }
}

void OpenALDriver::setVolume(SoundVoice voice, float gain)
{
    if (const OpenALSource* s = sourceOf(voice)) {
        // OpenAL rejects a negative gain and would keep the old one; clamping makes it silent
        // instead.
        alSourcef(s->source, AL_GAIN, std::max(0.0f, gain));
        checkError();
    }
}

void OpenALDriver::setPosition(SoundVoice voice, const Position3& position)
{
    if (const OpenALSource* s = sourceOf(voice)) {
        const Vector3 p = toListenerSpace(position);
        const ALfloat at[3] = {p.x, p.y, p.z};
        alSourcefv(s->source, AL_POSITION, at);
        checkError();
    }
}

void OpenALDriver::setDistances(SoundVoice voice, float minDistance, float)
{
    if (const OpenALSource* s = sourceOf(voice)) {
        // Up to this distance the gain is not reduced: a minimum of 100 gives 200. The maximum
        // distance is not used.
        alSourcef(s->source, AL_REFERENCE_DISTANCE, 2.0f * minDistance);
        checkError();
    }
}

void OpenALDriver::setPitch(SoundVoice voice, int, float pitch)
{
    if (const OpenALSource* s = sourceOf(voice)) {
        // The pitch is passed on as a factor, 1 being the recorded speed; the sample rate argument
        // has no part in it.
        alSourcef(s->source, AL_PITCH, pitch);
        checkError();
    }
}

bool OpenALDriver::isPlaying(SoundVoice voice)
{
    const OpenALSource* s = sourceOf(voice);
    if (!s)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    checkError();
    if (state == AL_PLAYING)
        return true;
    // A stream whose source stopped may merely have run dry. A looping one counts as playing until
    // its loop flag is cleared, a one-shot as long as buffers are queued. Played buffers count as
    // queued until updateStreams takes them off, so the end shows only after that call.
    if (!s->streaming)
        return false;
    if (s->streamLoop)
        return true;
    ALint queued = 0;
    alGetSourcei(s->source, AL_BUFFERS_QUEUED, &queued);
    checkError();
    return queued > 0;
}

// For whole buffers only; a stream's loop goes through setStreamLooping.
void OpenALDriver::setLooping(SoundVoice voice, bool loop)
{
    if (const OpenALSource* s = sourceOf(voice)) {
        alSourcei(s->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        checkError();
    }
}

SoundBuffer OpenALDriver::createBuffer(const void* data, uint32_t size, const WaveInfo& info)
{
    ALenum format = 0;
    if (info.channels == 1 && info.bitsPerSample == 8)
        format = AL_FORMAT_MONO8;
    else if (info.channels == 1 && info.bitsPerSample == 16)
        format = AL_FORMAT_MONO16;
    else if (info.channels == 2 && info.bitsPerSample == 8)
        format = AL_FORMAT_STEREO8;
    else if (info.channels == 2 && info.bitsPerSample == 16)
        format = AL_FORMAT_STEREO16;
    if (!format || !context_ || info.sampleCount <= 0 || info.sampleRate <= 0 || !info.samples || !data)
        return 0;
    // The samples must lie inside the bytes handed in.
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    // The channel count does not enter, so sampleCount has to count single samples: one second of
    // 16-bit stereo at 22050 Hz is 44100 samples and 88200 bytes.
    const uint64_t bytes = static_cast<uint64_t>(info.bitsPerSample / 8) * static_cast<uint64_t>(info.sampleCount);
    if (info.samples < begin || static_cast<uint64_t>(info.samples - begin) + bytes > size)
        return 0;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (!checkError())
        return 0;
    alBufferData(buffer, format, info.samples, static_cast<ALsizei>(bytes), info.sampleRate);
    if (!checkError()) {
        // The name exists although the upload failed, so it is given back before returning 0.
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

// Only the pointer is kept, so the bytes must stay in place until deleteStream. Whether they are
// Vorbis at all shows up first in openDecoder.
SoundStream* OpenALDriver::createStream(const void* data, int size)
{
    if (!data || size <= 0)
        return nullptr;
    auto* stream = new SoundStream;
    stream->data = static_cast<const uint8_t*>(data);
    stream->size = size;
    return stream;
}

// Only checks that the source exists; the buffer is attached in playBuffer, and a stream likewise
// in startStream. The source's index becomes the voice, -1 means there is none.
SoundVoice OpenALDriver::bindBuffer(int source, SoundBuffer) { return sourceOf(source) ? source : -1; }

SoundVoice OpenALDriver::bindStream(int source, SoundStream*) { return sourceOf(source) ? source : -1; }

void OpenALDriver::playBuffer(SoundVoice voice, SoundBuffer buffer)
{
    if (const OpenALSource* s = sourceOf(voice)) {
        alSourcei(s->source, AL_BUFFER, static_cast<ALint>(buffer));
        checkError();
        alSourcePlay(s->source);
        checkError();
    }
}

void OpenALDriver::deleteBuffer(SoundBuffer buffer)
{
    // Once the device is closed its buffers went with it.
    if (!buffer || !context_)
        return;
    ALuint name = buffer;
    alDeleteBuffers(1, &name);
    checkError();
}

// Returns true even for a voice that does not exist, and so does play.
bool OpenALDriver::pause(SoundVoice voice)
{
    if (const OpenALSource* s = sourceOf(voice)) {
        alSourcePause(s->source);
        checkError();
    }
    return true;
}

bool OpenALDriver::play(SoundVoice voice)
{
    if (const OpenALSource* s = sourceOf(voice)) {
        alSourcePlay(s->source);
        checkError();
    }
    return true;
}

// With 32 sources the effects get 2 to 31 and the music 0 and 1. With a single source the music
// has it and the effects get a count of 0. An unknown kind gets an empty range.
void OpenALDriver::getSourceRange(int kind, int& first, int& count)
{
    first = 0;
    count = 0;
    if (kind >= kSoundKind3D && kind <= kSoundKindDialog) {
        first = kMusicSources;
        count = std::max(0, numSources_ - kMusicSources);
    } else if (kind == kSoundKindMusic) {
        count = std::min(kMusicSources, numSources_);
    }
}

// ---------------------------------------------------------------- streams

const ov_callbacks OpenALDriver::kMemoryCallbacks = {&OpenALDriver::memoryRead, &OpenALDriver::memorySeek,
                                                     &OpenALDriver::memoryClose, &OpenALDriver::memoryTell};

// Returns bytes where fread counts items; vorbisfile reads with an item size of 1, so both are the
// same. At offset 900 of 1000 bytes a request for 4096 yields 100, and the next one 0, the end of
// the data.
size_t OpenALDriver::memoryRead(void* destination, size_t size, size_t count, void* source)
{
    OpenALSource* record = recordOf(source);
    const SoundStream* stream = record ? record->stream.load() : nullptr;
    if (!stream || !stream->data || !destination || record->readOffset < 0 || record->readOffset >= stream->size)
        return 0;
    size_t wanted = 0;
    // A product too large for size_t becomes the largest value, which the minimum below cuts to
    // what is left.
    if (__builtin_mul_overflow(size, count, &wanted))
        wanted = SIZE_MAX;
    const size_t left = static_cast<size_t>(stream->size - record->readOffset);
    const size_t bytes = std::min(wanted, left);
    std::memcpy(destination, stream->data + record->readOffset, bytes);
    record->readOffset += static_cast<int64_t>(bytes);
    return bytes;
}

int OpenALDriver::memorySeek(void* source, ogg_int64_t offset, int whence)
{
    OpenALSource* record = recordOf(source);
    const SoundStream* stream = record ? record->stream.load() : nullptr;
    if (!stream)
        return -1;
    int64_t target = record->readOffset;
    bool overflow = false;
    switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: overflow = __builtin_add_overflow(record->readOffset, offset, &target); break;
    case SEEK_END: overflow = __builtin_add_overflow(static_cast<int64_t>(stream->size), offset, &target); break;
    default: break;
    }
    // Before the data: refused, and the next read still starts where it did.
    if (overflow || target < 0)
        return -1;
    // A target past the end is accepted, as with files; memoryRead then returns 0. With 1000
    // bytes, SEEK_END and -100 lead to 900.
    record->readOffset = target;
    return 0;
}

// Frees nothing, as the bytes belong to whoever made the stream.
int OpenALDriver::memoryClose(void* source)
{
    const OpenALSource* record = recordOf(source);
    return record && record->stream.load() ? 0 : -1;
}

long OpenALDriver::memoryTell(void* source)
{
    const OpenALSource* record = recordOf(source);
    if (!record || !record->stream.load())
        return 0;
    // Capped because long has only 32 bits on some platforms.
    return static_cast<long>(std::min<int64_t>(record->readOffset, LONG_MAX));
}

bool OpenALDriver::openDecoder(OpenALSource& record, SoundStream* stream)
{
    closeDecoder(record);
    record.format = 0;
    record.rate = 0;
    record.readOffset = 0;
    // Stored before the decoder opens, since opening already calls memoryRead and memorySeek,
    // which find the bytes through this record.
    record.stream.store(stream);
    if (!stream || !vorbis_.openCallbacks || !vorbis_.info)
        return false;
    if (vorbis_.openCallbacks(&record, &record.decoder, nullptr, 0, kMemoryCallbacks) != 0)
        return false;
    // Set before the format is checked, so that a decoder refused for its rate or channels is
    // still cleared by the next closeDecoder.
    record.decoderOpen = true;
    const vorbis_info* info = vorbis_.info(&record.decoder, -1);
    if (!info || info->rate <= 0 || info->rate > kMaxStreamRate)
        return false;
    if (info->channels == 1)
        record.format = AL_FORMAT_MONO16;
    else if (info->channels == 2)
        record.format = AL_FORMAT_STEREO16;
    else
        return false;
    record.rate = static_cast<int>(info->rate);
    return true;
}

void OpenALDriver::closeDecoder(OpenALSource& record)
{
    if (record.decoderOpen && vorbis_.clear)
        vorbis_.clear(&record.decoder);
    record.decoderOpen = false;
}

// ov_read hands out small pieces, so the loop gathers them until the buffer is full. A short total
// is normal at the end of a stream; 0 means there is nothing more to play.
int OpenALDriver::decode(OpenALSource& record)
{
    if (!record.decoderOpen || !record.format || !vorbis_.read || decodeBuffer_.empty())
        return 0;
    const int channels = record.format == AL_FORMAT_STEREO16 ? 2 : 1;
    const int size = static_cast<int>(decodeBuffer_.size());
    char* buffer = decodeBuffer_.data();
    int total = 0;
    while (total < size) {
        int link = 0;
        const long got =
            vorbis_.read(&record.decoder, buffer + total, size - total, kBigEndian, kWordBytes, kSigned, &link);
        // 0 is the end and a negative value an error; what was decoded before either still counts.
        if (got < 1 || got > size - total)
            break;
        // A chained file whose next part has other channels or another rate
        // would be played in the wrong format: it ends here.
        const vorbis_info* info = vorbis_.info ? vorbis_.info(&record.decoder, link) : nullptr;
        // Leaves before the total grows, so the piece in the other format is dropped.
        if (!info || info->channels != channels || info->rate != record.rate)
            break;
        total += static_cast<int>(got);
    }
    return total;
}

int OpenALDriver::decodeNext(OpenALSource& record)
{
    // The restart waits for a decode that yields nothing. The last buffer of a pass may therefore
    // be short, and the next one begins at sample 0.
    int bytes = decode(record);
    if (bytes > 0 || !record.streamLoop)
        return bytes;
    if (vorbis_.pcmSeek && record.decoderOpen && vorbis_.pcmSeek(&record.decoder, 0) == 0)
        bytes = decode(record);
    // Nothing from the start again: damaged bytes must not hold a source for ever.
    if (bytes <= 0)
        record.streamLoop = false;
    return bytes;
}

ALuint OpenALDriver::getFreeBuffer()
{
    if (!freeBuffers_.empty()) {
        const ALuint buffer = freeBuffers_.front();
        freeBuffers_.pop();
        return buffer;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    return checkError() ? buffer : 0;
}

void OpenALDriver::queue(OpenALSource& record, ALuint buffer, int bytes)
{
    // OpenAL copies the samples here, which is why the decode buffer can be shared by all sources.
    // A failed upload leaves the buffer out of the queue.
    alBufferData(buffer, record.format, decodeBuffer_.data(), bytes, record.rate);
    if (!checkError())
        return;
    alSourceQueueBuffers(record.source, 1, &buffer);
    checkError();
}

void OpenALDriver::startStream(SoundVoice voice, SoundStream* stream)
{
    OpenALSource* record = sourceOf(voice);
    if (!record || !context_)
        return;
    // A record still on a stream gives it up first; the looping set for this one stays.
    const bool loop = record->streamLoop;
    if (record->streaming || record->decoderOpen)
        stopStream(voice, record->stream.load());
    // stopStream has just cleared the flag, so the saved value is put back.
    record->streamLoop = loop;
    // On failure the record keeps the stream pointer but is not marked as streaming. updateStreams
    // passes it over, and deleteStream still finds and resets it.
    if (!openDecoder(*record, stream))
        return;
    for (ALuint& slot : record->streamBuffers) {
        slot = getFreeBuffer();
        if (!slot)
            break;
        // A loop shorter than a buffer restarts here too, so all four are queued.
        const int bytes = decodeNext(*record);
        // A short one-shot may fill fewer than four buffers. The unused names stay in their slots
        // until stopStream returns them.
        if (bytes > 0)
            queue(*record, slot, bytes);
    }
    alSourcePlay(record->source);
    checkError();
    record->streaming = true;
}

void OpenALDriver::updateStreams()
{
    if (!context_)
        return;
    for (int i = 0; i < numSources_; ++i) {
        OpenALSource& record = sources_[static_cast<size_t>(i)];
        if (!record.streaming)
            continue;
        ALint processed = 0;
        alGetSourcei(record.source, AL_BUFFERS_PROCESSED, &processed);
        checkError();
        // Each played buffer comes off the queue, is refilled and goes to the back. At the end of
        // a one-shot it is not queued again, but its name remains in streamBuffers for stopStream
        // to collect.
        for (ALint k = 0; k < processed; ++k) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(record.source, 1, &buffer);
            if (!checkError())
                break;
            const int bytes = decodeNext(record);
            if (bytes > 0)
                queue(record, buffer, bytes);
        }
        ALint state = AL_STOPPED;
        alGetSourcei(record.source, AL_SOURCE_STATE, &state);
        ALint queued = 0;
        alGetSourcei(record.source, AL_BUFFERS_QUEUED, &queued);
        checkError();
        // It ran dry before this refill.
        if (state != AL_PLAYING && queued > 0) {
            alSourcePlay(record.source);
            checkError();
        }
    }
}

void OpenALDriver::setStreamLooping(SoundVoice voice, SoundStream*, bool loop)
{
    if (OpenALSource* s = sourceOf(voice)) {
        // OpenAL's own looping would repeat the queued buffers and never report them as processed,
        // so no refill would happen. decodeNext does the looping from the flag instead, which may
        // be set before startStream.
        alSourcei(s->source, AL_LOOPING, AL_FALSE);
        checkError();
        s->streamLoop = loop;
    }
}

// Stops whatever the source holds; the stream argument is not looked at.
void OpenALDriver::stopStream(SoundVoice voice, SoundStream*)
{
    OpenALSource* record = sourceOf(voice);
    if (!record)
        return;
    if (context_) {
        // Stopping marks all queued buffers as processed, so the loop below can take the whole
        // queue off.
        alSourceStop(record->source);
        checkError();
        ALint processed = 0;
        alGetSourcei(record->source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint k = 0; k < processed; ++k) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(record->source, 1, &buffer);
        }
        alSourcei(record->source, AL_BUFFER, 0);
        checkError();
    }
    // Goes by the slots and not by the queue, so buffers that were never queued or had already run
    // out return to the pool too. Zeroing the slot keeps a second stop from returning the same
    // name twice.
    for (ALuint& buffer : record->streamBuffers) {
        if (buffer)
            freeBuffers_.push(buffer);
        buffer = 0;
    }
    // Closed while the stream pointer is still set, because ov_clear calls memoryClose, which
    // looks at it.
    closeDecoder(*record);
    record->format = 0;
    record->streaming = false;
    record->streamLoop = false;
    record->stream.store(nullptr);
}

// Checks all sources without stopping at the first match, as several may play the same stream.
void OpenALDriver::deleteStream(SoundStream* stream)
{
    if (!stream)
        return;
    // A source still decoding from it would read freed bytes.
    for (int i = 0; i < numSources_; ++i)
        if (sources_[static_cast<size_t>(i)].stream.load() == stream)
            stopStream(i, stream);
    delete stream;
}
