// The ctx codec: the file layout, the encoder's pair search, endpoint order
// and palettes against hand-computed blocks, the decoder's expansion, and the
// reader's checks of damaged headers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/textures/TextureCtx.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t word(const Bytes& file, size_t at)
{
    return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (static_cast<uint32_t>(file[at + 3]) << 24);
}

void setWord(Bytes& file, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A 5:6:5 colour as the pixel bytes that map onto it exactly.
void putColor(uint8_t* p, uint16_t c)
{
    p[0] = static_cast<uint8_t>((c >> 8) & 0xF8);
    p[1] = static_cast<uint8_t>((c >> 3) & 0xFC);
    p[2] = static_cast<uint8_t>((c << 3) & 0xF8);
}

// A 4 x 4 RGB image of the colours given first, the rest the last colour.
Bytes block(std::initializer_list<uint16_t> colors)
{
    Bytes pixels(16 * 3);
    int i = 0;
    uint16_t last = 0;
    for (uint16_t c : colors) {
        putColor(&pixels[i++ * 3], c);
        last = c;
    }
    for (; i < 16; ++i)
        putColor(&pixels[i * 3], last);
    return pixels;
}

// A chain of the right size for width x height in mips levels, each pixel from f.
Bytes chain(int width, int height, int bpp, int mips, uint8_t (*f)(int level, int i, int channel))
{
    Bytes pixels;
    for (int k = 0; k < mips; ++k) {
        const int w = std::max(1, width >> k);
        const int h = std::max(1, height >> k);
        for (int i = 0; i < w * h; ++i)
            for (int c = 0; c < bpp; ++c)
                pixels.push_back(f(k, i, c));
    }
    return pixels;
}

uint8_t gradient(int level, int i, int channel) { return static_cast<uint8_t>(level * 31 + i * 7 + channel * 50); }

bool decode(const Bytes& file, TextureCtx& ctx)
{
    return ctx.loadFromMemory(std::vector<char>(file.begin(), file.end()));
}

TEST(TextureCtxTest, TheHeaderPutsTheHeightFirstAndTheFormatFollowsTheBytesPerPixel)
{
    TextureCtx ctx;
    Bytes file;
    const Bytes rgb = chain(256, 128, 3, 9, gradient);
    ASSERT_TRUE(ctx.encode(rgb.data(), 256, 128, 3, 9, file));
    EXPECT_EQ(word(file, 0), 128u);
    EXPECT_EQ(word(file, 4), 256u);
    EXPECT_EQ(word(file, 8), 3u);
    EXPECT_EQ(word(file, 12), 9u);
    EXPECT_EQ(word(file, 16), TextureCtx::kFourCCDxt1);
    // Whole blocks of every level, 8 bytes each: 64 x 32, 32 x 16, ..., and a block each for 2 x 1 and 1 x 1.
    EXPECT_EQ(file.size(), 20u + 8u * (2048 + 512 + 128 + 32 + 8 + 2 + 1 + 1 + 1)) << "no tail: not square";

    const Bytes rgba = chain(64, 64, 4, 7, gradient);
    ASSERT_TRUE(ctx.encode(rgba.data(), 64, 64, 4, 7, file));
    EXPECT_EQ(word(file, 16), TextureCtx::kFourCCDxt5);
    const size_t blocks = 256 + 64 + 16 + 4 + 1 + 1 + 1;
    ASSERT_EQ(file.size(), 20u + 16u * blocks + 21u * 4) << "the square texture ends with its 21-pixel tail";
    // The tail repeats the 4 x 4, 2 x 2 and 1 x 1 levels as they were given.
    const size_t tailStart = (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8) * 4;
    EXPECT_EQ(0, std::memcmp(file.data() + file.size() - 84, rgba.data() + tailStart, 84));

    EXPECT_FALSE(ctx.encode(rgb.data(), 100, 64, 3, 1, file)) << "100 is not a power of two";
    EXPECT_TRUE(file.empty());
    EXPECT_FALSE(ctx.encode(rgb.data(), 0, 0, 3, 1, file));
    EXPECT_FALSE(ctx.encode(rgb.data(), 4, 4, 2, 1, file)) << "2 bytes per pixel";
    EXPECT_FALSE(ctx.encode(rgb.data(), 4, 4, 3, 4, file)) << "4 x 4 has three levels";
}

TEST(TextureCtxTest, TheTailFollowsTheLevelCount)
{
    TextureCtx ctx;
    Bytes file;
    struct Case {
        int size, mips;
        size_t blocks, tailPixels;
    };
    // 2 x 2 in two levels: one whole block each and the 5 pixels of both; one level: its first pixel.
    for (const Case& c : {Case{2, 2, 2, 5}, Case{2, 1, 1, 1}, Case{8, 2, 5, 5}, Case{1, 1, 1, 1}}) {
        const Bytes pixels = chain(c.size, c.size, 3, c.mips, gradient);
        ASSERT_TRUE(ctx.encode(pixels.data(), c.size, c.size, 3, c.mips, file)) << c.size;
        EXPECT_EQ(file.size(), 20 + 8 * c.blocks + 3 * c.tailPixels) << c.size << " in " << c.mips;
        EXPECT_EQ(0, std::memcmp(file.data() + 20 + 8 * c.blocks, pixels.data(), 3 * c.tailPixels));
        TextureCtx back;
        ASSERT_TRUE(decode(file, back));
        EXPECT_EQ(back.getLayout().tailOffset, 20 + 8 * c.blocks);
    }
    // The 2 x 2 level's block is whole: the level after it starts 8 bytes later.
    const Bytes pixels = chain(2, 2, 3, 2, gradient);
    ASSERT_TRUE(ctx.encode(pixels.data(), 2, 2, 3, 2, file));
    TextureCtx back;
    ASSERT_TRUE(decode(file, back));
    EXPECT_EQ(back.getLayout().levelOffset[0], 20u);
    EXPECT_EQ(back.getLayout().levelOffset[1], 28u);
    EXPECT_EQ(back.getPixelsSize(), (4u + 1u) * 3u);
}

TEST(TextureCtxTest, HandComputedBlocksPinThePairChoiceTiesAndPalettes)
{
    // Black, magenta (248, 0, 248), red (248, 0, 0), blue (0, 0, 248), then black: black and magenta
    // and red and blue are equally far apart; the first pair in order wins.
    TextureCtx ctx;
    Bytes file;
    Bytes pixels = block({0x0000, 0xF81F, 0xF800, 0x001F, 0x0000});
    ASSERT_TRUE(ctx.encode(pixels.data(), 4, 4, 3, 1, file));
    ASSERT_EQ(file.size(), 20u + 8u + 3u);
    // Colour 0 >= colour 1: magenta first. Red and blue lie as near to the third entry as to the
    // fourth (34168 both): the first one, index 2. Black is index 1, magenta 0.
    const Bytes expected = {0x1F, 0xF8, 0x00, 0x00, 0xA1, 0x55, 0x55, 0x55};
    EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 28), expected);

    pixels = block({0xF800, 0x001F, 0x0000, 0xF81F, 0x0000});
    ASSERT_TRUE(ctx.encode(pixels.data(), 4, 4, 3, 1, file));
    EXPECT_EQ(word(file, 20), 0x001Fu << 16 | 0xF800u) << "red and blue, red the larger";

    // One colour: both endpoints equal and every index 0.
    pixels = block({0x7BEF});
    ASSERT_TRUE(ctx.encode(pixels.data(), 4, 4, 3, 1, file));
    EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 28), (Bytes{0xEF, 0x7B, 0xEF, 0x7B, 0, 0, 0, 0}));
}

TEST(TextureCtxTest, DxtFiveAlphaSpansTheBlockAndAllOpaqueStaysOpaque)
{
    uint8_t alphas[16] = {0, 255, 128, 102, 204, 51};
    for (int i = 6; i < 16; ++i)
        alphas[i] = 0;
    uint8_t a0 = 0, a1 = 0;
    TextureCtx::findAlphaEndpoints(alphas, 16, a0, a1);
    EXPECT_EQ(a0, 0);
    EXPECT_EQ(a1, 255);
    uint8_t indices[6];
    TextureCtx::encodeDxt5AlphaIndices(alphas, 0xFFFF, a0, a1, indices);
    // Palette 0, 255, 51, 102, 153, 204, 0, 255: 128 is nearer 153 (25) than 102 (26); 0 and 255
    // take the first of their two entries.
    const uint64_t expected = 0ull | 1ull << 3 | 4ull << 6 | 3ull << 9 | 5ull << 12 | 2ull << 15;
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(indices[i]) << (8 * i);
    EXPECT_EQ(bits, expected);

    // All 255: a0 = a1 = 255, every index 0, decoded 255 everywhere.
    Bytes pixels(16 * 4, 255);
    pixels[0] = 10;
    TextureCtx ctx;
    Bytes file;
    ASSERT_TRUE(ctx.encode(pixels.data(), 4, 4, 4, 1, file));
    EXPECT_EQ(file[20], 255);
    EXPECT_EQ(file[21], 255);
    for (int i = 22; i < 28; ++i)
        EXPECT_EQ(file[i], 0);
    TextureCtx back;
    ASSERT_TRUE(decode(file, back));
    for (size_t i = 3; i < back.getPixelsSize(); i += 4)
        EXPECT_EQ(back.getPixels()[i], 255);
}

TEST(TextureCtxTest, ATransparentPixelPutsADxtOneBlockInThreeColorMode)
{
    // Opaque red and blue, a transparent pixel of the blue: colour 0 <= colour 1, the hole is index 3.
    uint16_t colors[16];
    uint8_t alphas[16];
    for (int i = 0; i < 16; ++i) {
        colors[i] = i < 8 ? 0xF800 : 0x001F;
        alphas[i] = 255;
    }
    alphas[15] = 0;
    TextureCtx ctx;
    ctx.setFormat(TextureCtx::kDxt1);
    Bytes pixels(16 * 4);
    for (int i = 0; i < 16; ++i) {
        putColor(&pixels[i * 4], colors[i]);
        pixels[i * 4 + 3] = alphas[i];
    }
    Bytes out;
    ctx.compressLevel(pixels.data(), 4, 4, 4, out);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[0] | out[1] << 8, 0x001F);
    EXPECT_EQ(out[2] | out[3] << 8, 0xF800);
    const uint32_t indices = out[4] | out[5] << 8 | out[6] << 16 | static_cast<uint32_t>(out[7]) << 24;
    EXPECT_EQ(indices, 0x5555u << 0 | 0x0000u << 16 | 3u << 30) << "red 1, blue 0, the hole 3";
}

TEST(TextureCtxTest, DecodingExpandsWithoutBitReplication)
{
    // One DXT1 level of 4 x 4: colour 0 = 0xFFFF (index 0), colour 1 = 0 (index 1), then the two
    // thirds (2, 3).
    Bytes file(20 + 8 + 3, 0);
    setWord(file, 0, 4);
    setWord(file, 4, 4);
    setWord(file, 8, 3);
    setWord(file, 12, 1);
    setWord(file, 16, TextureCtx::kFourCCDxt1);
    const Bytes blockBytes = {0xFF, 0xFF, 0x00, 0x00, 0b11100100, 0, 0, 0};
    std::copy(blockBytes.begin(), blockBytes.end(), file.begin() + 20);
    TextureCtx ctx;
    ASSERT_TRUE(decode(file, ctx));
    ASSERT_EQ(ctx.getBytesPerPixel(), 3);
    const uint8_t* p = ctx.getPixels();
    EXPECT_EQ(Bytes(p, p + 12), (Bytes{248, 252, 248, 0, 0, 0, 165, 168, 165, 82, 84, 82}));

    // Colour 0 <= colour 1 in DXT1: the half and a transparent black; with 4 bytes per pixel the alpha too.
    const Bytes threeColor = {0x00, 0x00, 0xFF, 0xFF, 0b11100100, 0, 0, 0};
    std::copy(threeColor.begin(), threeColor.end(), file.begin() + 20);
    setWord(file, 8, 4);
    file.resize(20 + 8 + 4);
    ASSERT_TRUE(decode(file, ctx));
    p = ctx.getPixels();
    EXPECT_EQ(Bytes(p, p + 16), (Bytes{0, 0, 0, 255, 248, 252, 248, 255, 124, 126, 124, 255, 0, 0, 0, 0}));

    // DXT3: nibble v becomes (v << 4) | v, and the colours are always four-colour.
    Bytes dxt3(20 + 16 + 4, 0);
    dxt3.assign(file.begin(), file.begin() + 20);
    setWord(dxt3, 16, TextureCtx::kFourCCDxt3);
    const Bytes dxt3Block = {0x10, 0x32, 0x54, 0x76, 0x98,       0xBA, 0xDC, 0xFE,
                             0x00, 0x00, 0xFF, 0xFF, 0b11100100, 0,    0,    0};
    dxt3.insert(dxt3.end(), dxt3Block.begin(), dxt3Block.end());
    dxt3.resize(dxt3.size() + 4, 0);
    ASSERT_TRUE(decode(dxt3, ctx));
    p = ctx.getPixels();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i * 4 + 3], i * 17) << i;
    EXPECT_EQ(Bytes(p + 8, p + 11), (Bytes{82, 84, 82})) << "a third, not the half";
}

TEST(TextureCtxTest, EncodedChainsDecodeCloseToTheirPixels)
{
    // A smooth ramp survives DXT5 within what 5:6:5 and the palette lose.
    auto ramp = [](int level, int i, int channel) -> uint8_t {
        const int w = 16 >> level;
        return static_cast<uint8_t>(((i % w) * 8 + (i / w) * 4 + channel * 20) >> level);
    };
    const Bytes pixels = chain(16, 16, 4, 5, ramp);
    TextureCtx ctx;
    Bytes file;
    ASSERT_TRUE(ctx.encode(pixels.data(), 16, 16, 4, 5, file));
    TextureCtx back;
    ASSERT_TRUE(decode(file, back));
    ASSERT_EQ(back.getPixelsSize(), pixels.size());
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        worst = std::max(worst, std::abs(back.getPixels()[i] - pixels[i]));
    EXPECT_LE(worst, 24);
}

TEST(TextureCtxTest, DamagedHeadersAreRefusedWithNoPixels)
{
    const Bytes pixels = chain(8, 8, 4, 4, gradient);
    TextureCtx ctx;
    Bytes good;
    ASSERT_TRUE(ctx.encode(pixels.data(), 8, 8, 4, 4, good));
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
    };
    const Case cases[] = {
        {"a byte short", [](Bytes& f) { f.pop_back(); }},
        {"a byte over", [](Bytes& f) { f.push_back(0); }},
        {"no tail", [](Bytes& f) { f.resize(f.size() - 21 * 4); }},
        {"only a header", [](Bytes& f) { f.resize(19); }},
        {"0 wide", [](Bytes& f) { setWord(f, 4, 0); }},
        {"0 high", [](Bytes& f) { setWord(f, 0, 0); }},
        {"70000 wide", [](Bytes& f) { setWord(f, 4, 70000); }},
        {"0 bytes per pixel, read as 1", [](Bytes& f) { setWord(f, 8, 0); }},
        {"2 bytes per pixel", [](Bytes& f) { setWord(f, 8, 2); }},
        {"5 bytes per pixel", [](Bytes& f) { setWord(f, 8, 5); }},
        {"no level", [](Bytes& f) { setWord(f, 12, 0); }},
        {"5 levels of 8 x 8", [](Bytes& f) { setWord(f, 12, 5); }},
        {"a huge level count", [](Bytes& f) { setWord(f, 12, 0xFFFFFFFF); }},
        {"DXT1 blocks counted for DXT5 bytes", [](Bytes& f) { setWord(f, 16, TextureCtx::kFourCCDxt1); }},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        c.damage(file);
        TextureCtx damaged;
        EXPECT_FALSE(decode(file, damaged)) << c.what;
        EXPECT_EQ(damaged.getPixels(), nullptr) << c.what;
        EXPECT_FALSE(damaged.getError().empty()) << c.what;
    }
    ASSERT_TRUE(decode(good, ctx));
    EXPECT_TRUE(ctx.getError().empty());
}

TEST(TextureCtxTest, DxtFiveWithThreeBytesInTheHeaderDecodesFourAndAnUnknownFourCCKeepsTheFormat)
{
    const Bytes pixels = chain(4, 4, 4, 3, gradient);
    TextureCtx ctx;
    Bytes file;
    ASSERT_TRUE(ctx.encode(pixels.data(), 4, 4, 4, 3, file));
    // Say 3 bytes per pixel, with a tail of 3-byte pixels: the blocks still decode to RGBA.
    setWord(file, 8, 3);
    file.resize(file.size() - 21);
    TextureCtx back;
    ASSERT_TRUE(decode(file, back)) << back.getError();
    EXPECT_EQ(back.getBytesPerPixel(), 4);
    EXPECT_EQ(back.getLayout().fileBytesPerPixel, 3);
    EXPECT_EQ(back.getPixelsSize(), (16u + 4u + 1u) * 4u);

    // An unknown FourCC: a new object reads DXT5 blocks; one that read DXT1 before reads DXT1.
    setWord(file, 16, 0x12345678);
    TextureCtx fresh;
    EXPECT_TRUE(decode(file, fresh));
    EXPECT_EQ(fresh.getFormat(), TextureCtx::kDxt5);
    TextureCtx afterDxt1;
    Bytes dxt1;
    const Bytes rgb = chain(4, 4, 3, 3, gradient);
    ASSERT_TRUE(afterDxt1.encode(rgb.data(), 4, 4, 3, 3, dxt1));
    ASSERT_TRUE(decode(dxt1, afterDxt1));
    setWord(dxt1, 16, 0x12345678);
    EXPECT_TRUE(decode(dxt1, afterDxt1));
    EXPECT_EQ(afterDxt1.getFormat(), TextureCtx::kDxt1);
    EXPECT_EQ(TextureCtx::formatFromFourCC(0x12345678), TextureCtx::kDxt5);
    EXPECT_EQ(TextureCtx::formatFromFourCC(TextureCtx::kFourCCDxt3), TextureCtx::kDxt3);
}

} // namespace
