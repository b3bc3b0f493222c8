#include "sound/OpenALDriver.h"

#include <algorithm>
#include <cmath>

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

} // namespace

OpenALDriver::~OpenALDriver() { close(); }

ALCdevice* OpenALDriver::openDevice(const char* name) { return alcOpenDevice(name); }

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
    int choice = gSoundSystem ? gSoundSystem->getSoundDevice() : 0;
    if (choice < 0 || choice >= 3)
        choice = 0;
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

    const int count = countSources();
    if (count < 1)
        return fail("No sound sources available!\n");
    alGetError();
    sources_.assign(static_cast<size_t>(count), OpenALSource());
    numSources_ = count;
    bool made = true;
    for (OpenALSource& s : sources_) {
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
    return true;
}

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
        alDeleteSources(count, names);
        if (alGetError() != AL_NO_ERROR) {
            for (int i = 0; i < count; ++i)
                alDeleteSources(1, &names[i]);
            alGetError();
        }
    }
    return count;
}

void OpenALDriver::close()
{
    if (context_ && alcGetCurrentContext() == context_) {
        for (OpenALSource& s : sources_)
            if (s.source) {
                alSourceStop(s.source);
                alSourcei(s.source, AL_BUFFER, 0);
                alDeleteSources(1, &s.source);
            }
        checkError();
    }
    sources_.clear();
    numSources_ = 0;
    if (context_) {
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

Vector3 OpenALDriver::toListenerSpace(const Position3& position)
{
    Position3 reference(gSoundSystem ? gSoundSystem->getClientView().getListenerPosition() : Position());
    reference.z = 0.0f;
    const Vector3 d = position - reference;
    return {d.x, d.z, -std::max(16.0f, std::fabs(d.y))};
}

const OpenALSource* OpenALDriver::sourceOf(SoundVoice voice) const
{
    if (voice < 0 || voice >= numSources_)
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
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    checkError();
}

void OpenALDriver::stopSource(SoundVoice voice)
{
    if (const OpenALSource* s = sourceOf(voice)) {
        alSourceStop(s->source);
        checkError();
        alSourcei(s->source, AL_BUFFER, 0);
        checkError();
    }
}

void OpenALDriver::setVolume(SoundVoice voice, float gain)
{
    if (const OpenALSource* s = sourceOf(voice)) {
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
        alSourcef(s->source, AL_REFERENCE_DISTANCE, 2.0f * minDistance);
        checkError();
    }
}

void OpenALDriver::setPitch(SoundVoice voice, int, float pitch)
{
    if (const OpenALSource* s = sourceOf(voice)) {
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
    return state == AL_PLAYING;
}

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
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

SoundVoice OpenALDriver::bindBuffer(int source, SoundBuffer) { return sourceOf(source) ? source : -1; }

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
