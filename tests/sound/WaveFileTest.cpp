// Wave files through the reader and the real driver on OpenAL's null output.
#include "sound/OpenALDriver.h"
#include "tests/sound/SoundFixture.h"

namespace {

std::string bytes(int n, char fill = '\x10') { return std::string(static_cast<size_t>(n), fill); }

// Fields not set here keep WaveSpec's defaults, so a case changes only what it tests. Tag 1 is
// plain PCM.
WaveSpec spec(int channels, int bits, int tag = 1)
{
    WaveSpec s;
    s.channels = channels;
    s.bitsPerSample = bits;
    s.formatTag = tag;
    return s;
}

struct WaveCase {
    const char* what;
    std::string file;
    // The tag as the fmt chunk stores it: an extensible file is expected to report
    // kWaveFormatExtensible, not its sub-format.
    int formatTag;
    int channels;
    int bits;
    // Counts samples over all channels, not frames: 400 bytes of 8-bit stereo give 400, of 16-bit
    // stereo 200.
    int sampleCount;
    // The driver makes a buffer of it.
    bool plays;
};

std::vector<WaveCase> waveCases()
{
    WaveSpec eighteen = spec(1, 16);
    eighteen.fmtExtra = 2;
    WaveSpec extensible = spec(2, 16);
    extensible.extensible = true;
    WaveSpec extensibleFloat = spec(2, 32);
    extensibleFloat.extensible = true;
    // Sub-format 3 is IEEE float. The reader still has to report 32 bits and 100 samples, though
    // the driver makes no buffer.
    extensibleFloat.subFormat = 3;
    WaveSpec longer = spec(1, 16);
    // The header claims 100000 bytes but only 400 follow, so the expected count is 400 / 2 = 200.
    longer.dataLength = 100000;
    const std::string plain = makeWave(spec(1, 16), bytes(400));
    std::string notWave = plain;
    // Bytes 8 to 11 hold the RIFF form type; the chunks behind it stay intact, so only this check
    // can reject the file.
    notWave.replace(8, 4, "AVI ");
    // A frame is 4 bytes, so 403 bytes hold 100 whole frames, or 200 samples, and 3 bytes are
    // dropped.
    std::string odd = makeWave(spec(2, 16), bytes(403));
    // The RIFF header takes 12 bytes and a 16-byte fmt chunk 24 more. A cut at 30 therefore falls
    // inside fmt and leaves every field 0, while a cut at 40 keeps the format but only half of the
    // data chunk's header.
    return {
        {"16-bit mono, 16-byte fmt", plain, 1, 1, 16, 200, true},
        {"18-byte fmt: the second search finds the data", makeWave(eighteen, bytes(400)), 1, 1, 16, 200, true},
        {"8-bit stereo", makeWave(spec(2, 8), bytes(400)), 1, 2, 8, 400, true},
        {"24-bit", makeWave(spec(1, 24), bytes(300)), 1, 1, 24, 100, false},
        {"extensible PCM", makeWave(extensible, bytes(400)), kWaveFormatExtensible, 2, 16, 200, true},
        {"extensible float", makeWave(extensibleFloat, bytes(400)), kWaveFormatExtensible, 2, 32, 100, false},
        {"compressed (ADPCM tag)", makeWave(spec(1, 16, 2), bytes(400)), 2, 1, 16, 200, false},
        {"data longer than the file: what is there", makeWave(longer, bytes(400)), 1, 1, 16, 200, true},
        {"an odd count: whole frames only", odd, 1, 2, 16, 200, true},
        {"a cut header", plain.substr(0, 30), 0, 0, 0, 0, false},
        {"cut inside the data chunk's header", plain.substr(0, 40), 1, 1, 16, 0, false},
        {"not RIFF/WAVE", notWave, 0, 0, 0, 0, false},
        {"no fmt chunk", std::string("RIFF\x04\0\0\0WAVE", 12), 0, 0, 0, 0, false},
    };
}

class WaveFileTest : public SoundTest {};

TEST_F(WaveFileTest, TheReaderAndTheDriverOnATableOfFiles)
{
    ASSERT_TRUE(gSoundSystem->init(new OpenALDriver)) << "OpenAL needs ALSOFT_DRIVERS=null here";
    const std::vector<WaveCase> cases = waveCases();
    for (size_t i = 0; i < cases.size(); ++i)
        asset("w" + std::to_string(i) + ".wav", cases[i].file);
    for (size_t i = 0; i < cases.size(); ++i) {
        const WaveCase& c = cases[i];
        SCOPED_TRACE(c.what);
        // info.samples points into this buffer, so it must outlive the checks below.
        std::string copy = c.file;
        WaveInfo info;
        readWaveFile(info, copy.data(), static_cast<uint32_t>(copy.size()));
        EXPECT_EQ(info.formatTag, c.formatTag);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.bitsPerSample, c.bits);
        EXPECT_EQ(info.sampleCount, c.sampleCount);
        if (info.samples) {
            const auto* begin = reinterpret_cast<const uint8_t*>(copy.data());
            EXPECT_LE(info.samples + info.sampleCount * (info.bitsPerSample / 8), begin + copy.size());
        }
        // Drops what earlier cases printed, so the line count below belongs to this load alone.
        capture.clear();
        const ResourceHandle handle = load(("w" + std::to_string(i) + ".wav").c_str());
        auto* sound = dynamic_cast<SoundResource*>(gResourceSystem->getIfFound(handle));
        ASSERT_TRUE(sound);
        // A file the driver refuses is still a found resource; only its buffer is 0.
        EXPECT_FALSE(sound->isMissing());
        EXPECT_EQ(sound->getBuffer() != 0, c.plays);
        // One developer line says why a file does not play.
        EXPECT_EQ(capture.at(kPrintDeveloper).size(), c.plays ? 0u : 1u);
        EXPECT_TRUE(capture.errors().empty());
    }
}

TEST(WaveChunks, TheSearchStaysInsideItsRange)
{
    // The explicit length 8 keeps the zero bytes of the chunk size. The headers start at 0 and 16,
    // and "data" fills bytes 24 to 27 with no size after it.
    std::string data = std::string("abcd\x08\0\0\0", 8) + bytes(8) + "fmt \xff\xff\xff\xff" + "data";
    const auto* begin = reinterpret_cast<const uint8_t*>(data.data());
    const uint8_t* end = begin + data.size();
    EXPECT_EQ(findChunk(begin, end, "abcd"), begin);
    // A matching tag is returned even though its own length runs past the end.
    EXPECT_EQ(findChunk(begin, end, "fmt "), begin + 16);
    // A length past the end ends the search; a header of 4 bytes is no header.
    EXPECT_EQ(findChunk(begin, end, "data"), nullptr);
    EXPECT_EQ(findChunk(begin + 28, end, "data"), nullptr);
    // An odd length is padded to the next even byte.
    std::string padded =
        std::string("odd1\x03\0\0\0", 8) + "xyz" + std::string(1, '\0') + std::string("next\0\0\0\0", 8);
    const auto* p = reinterpret_cast<const uint8_t*>(padded.data());
    // 8 bytes of header and 3 of body end at 11, and the pad byte moves the next chunk to 12.
    EXPECT_EQ(findChunk(p, p + padded.size(), "next"), p + 12);
    EXPECT_EQ(findChunk(nullptr, nullptr, "RIFF"), nullptr);
    WaveInfo info;
    // A null pointer must leave info untouched even when the size is not 0.
    readWaveFile(info, nullptr, 10);
    EXPECT_EQ(info.formatTag, 0);
}

} // namespace
