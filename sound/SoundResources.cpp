/*
 * Turns loaded file bytes into playable sounds and makes the random choices of the sound banks.
 * Wave bytes pass through readWaveFile, which walks the chunks with findChunk and fills a
 * WaveInfo; a SoundResource then copies its format fields. An ogg becomes a MusicResource whose
 * driver stream points into the bytes the resource keeps, so the stream has to go before them.
 * Banks request their members while their text is read, but a member is looked up only when it is
 * picked. The level bank plays through gSoundSystem, around wherever the listener stands at that
 * moment.
 */
#include "sound/SoundResources.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/TokenParser.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundSystem.h"

namespace {

// Little-endian, put together from single bytes, so neither the host's byte order nor the
// address's alignment matters: 10 27 00 00 gives 0x2710, which is 10000.
uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint32_t kChunkHeader = 8;
constexpr uint32_t kFmtBody = 16;
// An extensible fmt body holds the sub-format's tag at this offset.
constexpr uint32_t kExtensibleBody = 40;
constexpr uint32_t kSubFormatOffset = 24;

} // namespace

// The result points at the chunk's header, so callers add 8 to reach the body. The chunk's length
// is not compared with the end of the range; a caller has to clamp it to the bytes present.
const uint8_t* findChunk(const uint8_t* begin, const uint8_t* end, const char id[4])
{
    if (!begin || !end || begin >= end)
        return nullptr;
    const uint64_t total = static_cast<uint64_t>(end - begin);
    uint64_t at = 0;
    while (at + kChunkHeader <= total) {
        const uint8_t* header = begin + at;
        if (std::memcmp(header, id, 4) == 0)
            return header;
        const uint64_t length = readU32(header + 4);
        // Chunk bodies are padded to an even size: a length of 5 advances 8 + 5 + 1 = 14 bytes, a
        // length of 4 advances 12. The 64-bit sum cannot wrap back to an earlier chunk on a huge
        // length.
        at += kChunkHeader + length + (length & 1u);
    }
    return nullptr;
}

void readWaveFile(WaveInfo& info, void* data, uint32_t size)
{
    info = WaveInfo();
    if (!data)
        return;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    const uint8_t* end = bytes + size;
    const uint8_t* riff = findChunk(bytes, end, "RIFF");
    if (!riff || end - riff < 12 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return;
    const uint8_t* fmt = findChunk(riff + 12, end, "fmt ");
    if (!fmt)
        return;
    const uint64_t fmtLength = readU32(fmt + 4);
    // Cannot go below zero, because findChunk only returns a header whose 8 bytes lie inside the
    // range.
    const uint64_t fmtPresent = static_cast<uint64_t>(end - fmt) - kChunkHeader;
    if (fmtLength < kFmtBody || fmtPresent < kFmtBody)
        return;
    const uint8_t* body = fmt + kChunkHeader;
    WaveInfo read;
    // The signed cast turns a stored 0xFFFE into -2, the value kWaveFormatExtensible is compared
    // with.
    read.formatTag = static_cast<int16_t>(readU16(body));
    read.channels = readU16(body + 2);
    read.sampleRate = static_cast<int>(std::min<uint32_t>(readU32(body + 4), 0x7fffffffu));
    read.bitsPerSample = readU16(body + 14);
    if (read.formatTag == kWaveFormatExtensible && fmtLength >= kExtensibleBody && fmtPresent >= kExtensibleBody)
        read.subFormatTag = readU16(body + kSubFormatOffset);

    // First looks right behind the 16 fixed fmt bytes, where the next chunk begins if the body is
    // exactly that long. With a longer body, say 18, this walk starts inside the extra bytes, so
    // when it finds nothing a second walk steps from the first chunk by the declared lengths.
    const uint8_t* dataChunk = findChunk(body + kFmtBody, end, "data");
    if (!dataChunk)
        dataChunk = findChunk(bytes + 12, end, "data");
    if (dataChunk) {
        const uint64_t present = static_cast<uint64_t>(end - dataChunk) - kChunkHeader;
        // A file cut short declares more than it holds; the smaller number wins.
        const uint64_t length = std::min<uint64_t>(readU32(dataChunk + 4), present);
        const int sampleBytes = read.bitsPerSample / 8;
        if (sampleBytes > 0 && read.channels > 0) {
            const uint64_t frameBytes = static_cast<uint64_t>(sampleBytes) * static_cast<uint64_t>(read.channels);
            // Division drops a partial frame: 10 bytes of 16-bit stereo have 4-byte frames, so 2
            // frames and 4 samples. Under 8 bits per sample this block is skipped and the count
            // stays 0.
            const uint64_t frames = length / frameBytes;
            const uint64_t samples = frames * static_cast<uint64_t>(read.channels);
            // The cap keeps the count times four bytes within an int.
            read.sampleCount = static_cast<int>(std::min<uint64_t>(samples, 0x7fffffffu / 4));
            // Whole frames of the clamped count.
            read.sampleCount -= read.sampleCount % read.channels;
        }
        read.samples = dataChunk + kChunkHeader;
        if constexpr (std::endian::native == std::endian::big) {
            if (read.bitsPerSample == 16) {
                uint8_t* p = bytes + (read.samples - bytes);
                for (int i = 0; i < read.sampleCount; ++i, p += 2)
                    std::swap(p[0], p[1]);
            }
        }
    }
    // Assigned only here, so the early returns leave zeros. A file with a good fmt chunk but no
    // data chunk still reports its format, with no samples.
    info = read;
}

bool isPcmWave(const WaveInfo& info)
{
    return info.formatTag == kWaveFormatPcm ||
           (info.formatTag == kWaveFormatExtensible && info.subFormatTag == kWaveFormatPcm);
}

// ---------------------------------------------------------------- SoundResource

SoundResource::~SoundResource()
{
    if (buffer_ && gSoundDriver)
        gSoundDriver->deleteBuffer(buffer_);
}

// Copies the format only; the buffer is set separately. Exactly two channels count as stereo,
// which later decides between 2D and 3D playback.
void SoundResource::setFromWave(const WaveInfo& info)
{
    streamed_ = false;
    sampleCount_ = info.sampleCount;
    bitsPerSample_ = info.bitsPerSample;
    sampleRate_ = info.sampleRate;
    stereo_ = info.channels == 2;
}

// ---------------------------------------------------------------- MusicResource

MusicResource::~MusicResource()
{
    if (gSoundDriver)
        gSoundDriver->deleteStream(stream_);
    else
        delete stream_;
}

Resource* MusicResource::create(const String&, void* data, uint32_t size, int)
{
    auto* music = new MusicResource;
    music->setData(data, size);
    // The driver takes the size as an int, hence the upper bound. An ogg loaded before the sound
    // system is initialised gets no stream and stays silent.
    if (data && size > 0 && size <= static_cast<uint32_t>(INT32_MAX) && gSoundSystem && gSoundSystem->isInitialized() &&
        gSoundDriver)
        music->stream_ = gSoundDriver->createStream(data, static_cast<int>(size));
    return music;
}

Resource* MusicResource::createMissing(const String&)
{
    auto* music = new MusicResource;
    music->setMissing(true);
    return music;
}

// ---------------------------------------------------------------- SoundBankResource

void SoundBankResource::read(TokenParser& parser)
{
    String key;
    // An unknown key does not consume its values, so they come round as keys themselves.
    while (parser.getString(key, true)) {
        if (key.compareNoCase("Sound") == 0) {
            String name;
            if (parser.getString(name, false))
                addSound(name);
        } else if (key.compareNoCase("MinDist") == 0) {
            parser.getFloat(minDistance_, false);
        } else if (key.compareNoCase("MaxDist") == 0) {
            parser.getFloat(maxDistance_, false);
        } else if (key.compareNoCase("Volume") == 0) {
            parser.getFloat(volume_, false);
        } else if (key.compareNoCase("VolumeVariation") == 0) {
            parser.getFloat(volumeVariation_, false);
        } else if (key.compareNoCase("Pitch") == 0) {
            parser.getFloat(pitch_, false);
        } else if (key.compareNoCase("PitchVariation") == 0) {
            parser.getFloat(pitchVariation_, false);
        } else if (key.compareNoCase("PlayDuringPause") == 0) {
            int value = 0;
            if (parser.getInt(value, false))
                playDuringPause_ = value != 0;
        }
    }
}

void SoundBankResource::addSound(const String& name)
{
    sounds_.emplace_back();
    if (gResourceSystem)
        gResourceSystem->request(name, sounds_.back());
}

// The variation goes both ways and is drawn anew on each call: volume 0.8 with variation 0.1 gives
// 0.7 to 0.9. Nothing clamps the result.
float SoundBankResource::getVolume() const
{
    if (volumeVariation_ == 0.0f)
        return volume_;
    return volume_ + RandomSystem::randomRange(-volumeVariation_, volumeVariation_);
}

float SoundBankResource::getPitch() const
{
    if (pitchVariation_ == 0.0f)
        return pitch_;
    return pitch_ + RandomSystem::randomRange(-pitchVariation_, pitchVariation_);
}

SoundResource* SoundBankResource::pickSound() const
{
    if (sounds_.empty() || !gResourceSystem)
        return nullptr;
    // A member that cannot be played keeps its share of the draw, so one bad member in three
    // silences about a third of the plays.
    const int i = RandomSystem::randomInt(sounds_.count());
    // A member that is missing or not a sound plays nothing; it never ends the program.
    return dynamic_cast<SoundResource*>(gResourceSystem->getIfFound(sounds_[static_cast<size_t>(i)]));
}

// ---------------------------------------------------------------- LevelSoundBankResource

LevelSoundBankResource::~LevelSoundBankResource() { sounds_.deleteMembers(); }

void LevelSoundBankResource::read(TokenParser& parser)
{
    String key;
    while (parser.getString(key, true)) {
        if (key.compareNoCase("randomSound") == 0) {
            auto* sound = new LevelSoundBankSound;
            String name;
            if (parser.getString(name, false) && gResourceSystem)
                gResourceSystem->request(name, sound->sound);
            // The five numbers are positional, so these calls must keep the file's order. "10 2
            // 0.25 200 600" means 10 seconds quiet after a play, a roll every 2 seconds, a chance
            // of one in four, and a distance of 200 to 600.
            sound->delay = parser.getFloat(false);
            sound->interval = parser.getFloat(false);
            sound->chance = parser.getFloat(false);
            sound->minDistance = parser.getFloat(false);
            sound->maxDistance = parser.getFloat(false);
            sounds_.push_back(sound);
        } else if (key.compareNoCase("baseSound") == 0) {
            String name;
            if (parser.getString(name, false)) {
                baseSoundName_ = name;
                if (gResourceSystem)
                    gResourceSystem->request(name, baseSound_);
            }
        }
    }
}

void LevelSoundBankResource::update(float seconds)
{
    for (LevelSoundBankSound* s : sounds_) {
        s->delayTimer.update(seconds);
        s->intervalTimer.update(seconds);
        // A timer that was never started does not hold the sound back, so the first roll comes on
        // the first update.
        if ((s->delayTimer.isActive() && !s->delayTimer.isExpired()) ||
            (s->intervalTimer.isActive() && !s->intervalTimer.isExpired()))
            continue;
        // Restarted before the roll, whatever its outcome; otherwise a failed roll would be
        // repeated on the next frame.
        s->intervalTimer.start(s->interval);
        if (s->chance > RandomSystem::randomFloat()) {
            Position3 at(gSoundSystem ? gSoundSystem->getClientView().getListenerPosition() : Position());
            const Vector2 direction = randomUnitVector2();
            const float distance = RandomSystem::randomRange(s->minDistance, s->maxDistance);
            // The listener's height is dropped here as in the sound system, so the drawn distance
            // is measured in one plane.
            at.z = 0.0f;
            at += Vector3(direction.x * distance, direction.y * distance, 0.0f);
            // Owner -1 and slot 0 mean it follows nothing and replaces nothing; a minimum distance
            // of 0 keeps the sound's own.
            if (gSoundSystem)
                gSoundSystem->playSound(s->sound, -1, 0, false, at, 0.0f, 0.0f);
            s->delayTimer.start(s->delay);
        }
    }
}
