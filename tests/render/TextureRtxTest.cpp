// Raw mip chains: the level sizes, the 1-2-2-1 filter at the border and
// inside, the file, and the reader's checks.
#include <gtest/gtest.h>

#include <vector>

#include "render/textures/TextureRtx.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Tests both ways into a TextureRtx: setImage, which builds the smaller levels from pixels, and
// loadFromMemory, which takes a finished file. The building tests compare level counts, chain
// sizes and the first reduced level with values worked out by hand. The reading test makes a good
// file with fileOf, changes header words with setWord and hands the result to load. The header is
// four 32-bit words, low byte first, for width, height, bytes per pixel and level count, and the
// chain follows directly.
void setWord(Bytes& file, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// What save writes, without the file system.
Bytes fileOf(int width, int height, int bpp, int mips, size_t chain)
{
    // 16 bytes are the four header words. The rest is filled with 7 so that a test can recognise
    // the first byte of the chain; the caller gives the chain's length, which is not worked out
    // from the sizes here.
    Bytes file(16 + chain, 7);
    setWord(file, 0, static_cast<uint32_t>(width));
    setWord(file, 4, static_cast<uint32_t>(height));
    setWord(file, 8, static_cast<uint32_t>(bpp));
    setWord(file, 12, static_cast<uint32_t>(mips));
    return file;
}

bool load(const Bytes& file, TextureRtx& rtx)
{
    return rtx.loadFromMemory(std::vector<char>(file.begin(), file.end()));
}

TEST(TextureRtxTest, ChainsGoDownToOneByOne)
{
    struct Case {
        int width, height, levels;
        size_t bytes;
    };
    // A side that has reached 1 stays there while the other goes on halving: 8 x 2 gives 8 x 2, 4
    // x 1, 2 x 1 and 1 x 1, which is 4 levels and 23 pixels of 3 bytes.
    for (const Case& c : {Case{1, 1, 1, 3}, Case{8, 2, 4, 3 * (16 + 4 + 2 + 1)}, Case{4, 1, 3, 3 * (4 + 2 + 1)},
                          Case{64, 64, 7, 3 * (4096 + 1024 + 256 + 64 + 16 + 4 + 1)}}) {
        Bytes pixels(static_cast<size_t>(c.width) * c.height * 3, 40);
        TextureRtx rtx;
        ASSERT_TRUE(rtx.setImage(pixels.data(), c.width, c.height, 3, false));
        EXPECT_EQ(rtx.getMipCount(), c.levels) << c.width << " x " << c.height;
        EXPECT_EQ(rtx.getChainSize(), c.bytes) << c.width << " x " << c.height;
        // Without an argument the level size is that of the top level, the image as it was given.
        EXPECT_EQ(rtx.getLevelSize(), pixels.size());
    }
    // The file of a 64 x 64 RGB chain: 16 + 3 x (4096 + ... + 1) bytes.
    EXPECT_EQ(16 + TextureRtx::chainBytes(64, 64, 3, 7), 16u + 3u * 5461u);
}

TEST(TextureRtxTest, TheFilterDividesByTheWeightsItUses)
{
    // 4 x 4, all 0 but (2, 2) = 250: for (0, 0) row and column -1 are left out, 25 of 36 weights
    // remain and (2, 2) weighs 1; for (1, 1) it weighs 2 x 2 of 25.
    Bytes pixels(16, 0);
    pixels[2 * 4 + 2] = 250;
    TextureRtx rtx;
    // One byte per pixel is no texture: use 3 and look at the first channel.
    Bytes rgb(16 * 3, 0);
    for (int i = 0; i < 16; ++i)
        rgb[i * 3] = pixels[i];
    ASSERT_TRUE(rtx.setImage(rgb.data(), 4, 4, 3, false));
    // Level 1 follows the 16 pixels of level 0 without a gap. It is 2 x 2, so its pixel (1, 1) is
    // number 3.
    const uint8_t* level1 = rtx.getChain() + 16 * 3;
    EXPECT_EQ(level1[0], 10);
    EXPECT_EQ(level1[(1 * 2 + 1) * 3], 40);
    EXPECT_EQ(level1[1 * 3], 250 * 2 / 25) << "(1, 0): column weight 2, row weight 1";

    // Without the edge flag the positions wrap: all 36 weights, (2, 2) weighs 1 for (0, 0).
    TextureRtx wrapped;
    // Set before setImage, because that call already filters the levels.
    wrapped.edge = false;
    Bytes again(16 * 3, 0);
    again[(2 * 4 + 2) * 3] = 250;
    ASSERT_TRUE(wrapped.setImage(again.data(), 4, 4, 3, false));
    // Integer division: 250 / 36 is 6, against 10 with the edge flag on.
    EXPECT_EQ(wrapped.getChain()[16 * 3], 250 / 36);
}

TEST(TextureRtxTest, InsideTheLevelTheFastPathAgreesWithTheSampleSums)
{
    // A 16 x 8 RGBA image of varied bytes: every pixel of level 1 against the weighted sum by hand.
    const int w = 16, h = 8;
    Bytes pixels(static_cast<size_t>(w) * h * 4);
    // The pattern varies from byte to byte, so a wrong offset, row or channel in the filter shows
    // up as a different sum.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 37 + (i >> 3) * 11) & 0xFF);
    // setImage takes the pixels through a pointer it may write to, so the expected sums are taken
    // from a copy made beforehand.
    Bytes source = pixels;
    TextureRtx rtx;
    ASSERT_TRUE(rtx.setImage(pixels.data(), w, h, 4, false));
    const uint8_t* level1 = rtx.getChain() + pixels.size();
    const int weights[4] = {1, 2, 2, 1};
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0, total = 0;
                for (int j = 0; j < 4; ++j) {
                    for (int i = 0; i < 4; ++i) {
                        // Pixel x of level 1 draws on columns 2x - 1 to 2x + 2 of level 0. For x =
                        // 0 these are -1 to 2, for x = 7 they are 13 to 16, and the ones outside
                        // the image are left out.
                        const int sx = 2 * x - 1 + i, sy = 2 * y - 1 + j;
                        if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                            continue;
                        sum += source[(sy * w + sx) * 4 + c] * weights[i] * weights[j];
                        // The total is 36 inside the level, 30 along a border and 25 in a corner.
                        // Dividing by 36 throughout would darken the borders.
                        total += weights[i] * weights[j];
                    }
                }
                // The quotient is cut, not rounded, so a filter that rounds would fail here.
                ASSERT_EQ(level1[(y * (w / 2) + x) * 4 + c], sum / total) << x << ", " << y << " channel " << c;
            }
        }
    }
}

TEST(TextureRtxTest, AUniformImageStaysUniformAndRedAndBlueSwapInPlace)
{
    Bytes pixels(64 * 32 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 51;
        pixels[i + 1] = 34;
        pixels[i + 2] = 17;
        pixels[i + 3] = 68;
    }
    TextureRtx rtx;
    // The last argument asks for the exchange of red and blue. It is done in the caller's buffer,
    // so both that buffer and the chain then read 17, 34, 51, 68.
    ASSERT_TRUE(rtx.setImage(pixels.data(), 64, 32, 4, true));
    EXPECT_EQ(pixels[0], 17) << "the caller's pixels changed";
    EXPECT_EQ(pixels[2], 51);
    // Runs over all levels: a weighted sum of equal values divided by its own weights gives the
    // value back exactly, even at borders and where a side is down to 1.
    for (size_t i = 0; i < rtx.getChainSize(); i += 4) {
        ASSERT_EQ(rtx.getChain()[i], 17) << i;
        ASSERT_EQ(rtx.getChain()[i + 1], 34) << i;
        ASSERT_EQ(rtx.getChain()[i + 2], 51) << i;
        ASSERT_EQ(rtx.getChain()[i + 3], 68) << i;
    }
}

TEST(TextureRtxTest, SizesThatAreNotPowersOfTwoAreRefused)
{
    Bytes pixels(60 * 30 * 3, 1);
    TextureRtx rtx;
    EXPECT_FALSE(rtx.setImage(pixels.data(), 60, 30, 3, true));
    EXPECT_EQ(pixels[0], 1) << "nothing was changed";
    EXPECT_EQ(rtx.getChain(), nullptr);
    // A side of 0 and a pixel size other than 3 or 4 bytes are refused too.
    EXPECT_FALSE(rtx.setImage(pixels.data(), 0, 4, 3, false));
    EXPECT_FALSE(rtx.setImage(pixels.data(), 4, 4, 2, false));
}

TEST(TextureRtxTest, TheReaderTakesSixteenBitSizesAndChecksTheChainAgainstTheFile)
{
    // 32768 x 1 reads as 32768 whether the word holds it unsigned or sign-extended.
    const size_t wide = TextureRtx::chainBytes(32768, 1, 3, 16);
    for (uint32_t stored : {0x8000u, 0xFFFF8000u}) {
        Bytes file = fileOf(32768, 1, 3, 16, wide);
        setWord(file, 0, stored);
        TextureRtx rtx;
        ASSERT_TRUE(load(file, rtx)) << rtx.getError();
        EXPECT_EQ(rtx.getWidth(), 32768);
        EXPECT_EQ(rtx.getChainSize(), wide);
        // 7 is the filler from fileOf, so the chain starts right behind the header.
        EXPECT_EQ(rtx.getChain()[0], 7);
    }

    // The four levels of 8 x 4 are 8 x 4, 4 x 2, 2 x 1 and 1 x 1: 43 pixels of 4 bytes, 172 bytes.
    const size_t chain = TextureRtx::chainBytes(8, 4, 4, 4);
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
    };
    // Each entry spoils a file that is otherwise good. In 0x00010008 the low half is a valid 8, so
    // the reader must look at the high half to refuse it.
    const Case cases[] = {
        {"0 wide", [](Bytes& f) { setWord(f, 0, 0); }},
        {"0 high", [](Bytes& f) { setWord(f, 4, 0); }},
        {"a size word with other high bits", [](Bytes& f) { setWord(f, 0, 0x00010008); }},
        {"2 bytes per pixel", [](Bytes& f) { setWord(f, 8, 2); }},
        {"no level", [](Bytes& f) { setWord(f, 12, 0); }},
        {"5 levels of 8 x 4", [](Bytes& f) { setWord(f, 12, 5); }},
        {"a byte short", [](Bytes& f) { f.pop_back(); }},
        {"a byte over", [](Bytes& f) { f.push_back(0); }},
        {"only part of the header", [](Bytes& f) { f.resize(12); }},
    };
    for (const Case& c : cases) {
        Bytes file = fileOf(8, 4, 4, 4, chain);
        c.damage(file);
        // A new object for each case, so the null chain and the error text come from this load and
        // not from an earlier one.
        TextureRtx rtx;
        EXPECT_FALSE(load(file, rtx)) << c.what;
        EXPECT_EQ(rtx.getChain(), nullptr) << c.what;
        EXPECT_FALSE(rtx.getError().empty()) << c.what;
    }
    // Fewer levels than the full chain are a chain too.
    TextureRtx partial;
    // Two levels are (32 + 8) x 4 = 160 bytes; the file's length has to fit the level count in its
    // header, not the full chain.
    EXPECT_TRUE(load(fileOf(8, 4, 4, 2, TextureRtx::chainBytes(8, 4, 4, 2)), partial));
}

} // namespace
