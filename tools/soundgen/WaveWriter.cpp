/*
 * Builds a RIFF wave file in memory: pcm16() turns float samples into little-endian 16-bit bytes,
 * and makeWave() puts the header chunks around bytes it is given. It does not check that the bytes
 * fit the spec.
 */
#include "tools/soundgen/WaveWriter.h"

#include <algorithm>
#include <cmath>

namespace {

void put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

// Low half first, whatever the host's byte order: 22,050 (0x5622) becomes 22 56 00 00.
void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

} // namespace

std::string makeWave(const WaveSpec& spec, const std::string& sampleBytes)
{
    std::string fmt;
    put16(fmt, spec.extensible ? 0xFFFEu : static_cast<uint32_t>(spec.formatTag) & 0xffffu);
    put16(fmt, static_cast<uint32_t>(spec.channels));
    put32(fmt, static_cast<uint32_t>(spec.sampleRate));
    const uint32_t block = static_cast<uint32_t>(spec.channels * spec.bitsPerSample / 8);
    put32(fmt, static_cast<uint32_t>(spec.sampleRate) * block);
    put16(fmt, block);
    put16(fmt, static_cast<uint32_t>(spec.bitsPerSample));
    if (spec.extensible) {
        // Counts the bytes that follow: 2 for valid bits, 4 for the speaker mask, 16 for the GUID.
        put16(fmt, 22);
        put16(fmt, static_cast<uint32_t>(spec.bitsPerSample));
        put32(fmt, spec.channels == 2 ? 3u : 4u);
        // The sub-format's tag, then the rest of the standard GUID.
        put16(fmt, static_cast<uint32_t>(spec.subFormat));
        static const unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.append(reinterpret_cast<const char*>(kGuidTail), sizeof kGuidTail);
    } else {
        fmt.append(static_cast<size_t>(std::max(0, spec.fmtExtra)), '\0');
    }

    std::string body = "WAVE";
    body += "fmt ";
    put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    // Chunks start on even offsets. The pad byte is left out of the chunk's own size but counted
    // in the RIFF size.
    if (fmt.size() & 1u)
        body.push_back('\0');
    body += "data";
    // A dataLength of zero or more replaces the declared size alone; the bytes written stay the
    // same.
    put32(body,
          spec.dataLength >= 0 ? static_cast<uint32_t>(spec.dataLength) : static_cast<uint32_t>(sampleBytes.size()));
    body += sampleBytes;
    if (sampleBytes.size() & 1u)
        body.push_back('\0');

    std::string file = "RIFF";
    put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

std::string pcm16(const std::vector<float>& samples)
{
    std::string out;
    out.reserve(samples.size() * 2);
    for (float s : samples) {
        // Without the clamp, louder sums would wrap round to the opposite sign.
        const float clamped = std::clamp(s, -1.0f, 1.0f);
        const auto v = static_cast<int16_t>(std::lround(clamped * 32767.0f));
        put16(out, static_cast<uint16_t>(v));
    }
    return out;
}
