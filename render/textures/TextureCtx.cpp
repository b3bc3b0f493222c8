/*
 * Packs mip chains into ctx files of 4 x 4 DXT blocks and unpacks them again. Encoding writes a
 * five-word header, the blocks of each level from the largest down and, for square images, a raw
 * copy of the chain's last pixels. Loading first has readLayout check the header against the exact
 * file size and work out where each level lies; decompress then trusts that layout without further
 * checks. Encoder and decoder must agree on palette order, rounding and bit positions, and format_
 * carries over from one load to the next.
 */
#include "render/textures/TextureCtx.h"

#include <array>
#include <cstring>
#include <new>

namespace {

// A side stops at 1 while the other still shrinks: 8 x 2 gives 8 x 2, 4 x 1, 2 x 1, 1 x 1.
int levelSize(int size, int level)
{
    const int s = size >> level;
    return s > 1 ? s : 1;
}

// A 5:6:5 colour as bytes; the low bits stay 0 (no bit replication).
struct Expanded {
    int r, g, b;
};

// White, 0xFFFF, comes back as 248, 252, 248 and not as 255.
Expanded expand(uint16_t value) { return {(value >> 8) & 0xF8, (value >> 3) & 0xFC, (value << 3) & 0xF8}; }

// Drops the low bits without rounding: 255, 128, 7 becomes 31, 32, 0, packed as 0xFC00.
uint16_t pack565(const uint8_t* p)
{
    return static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
}

// DXT1 has only the 8-byte colour part; the other formats put 8 bytes of alpha before it.
int blockBytes(int format) { return format == TextureCtx::kDxt1 ? 8 : 16; }

// 21 is 16 + 4 + 1, the 4 x 4, 2 x 2 and 1 x 1 levels that end a full square chain; shorter chains
// keep 4 + 1 or 1.
int tailPixelCount(int mipCount) { return mipCount >= 3 ? 21 : (mipCount == 2 ? 5 : 1); }

// A colour's expanded channels in three 21-bit lanes of one word (R at bit 0, G at 21,
// B at 42), so that the decoder's sums, halves and thirds of all three are taken at
// once: a sum never passes 767 in its lane, and 767 x 683 stays inside it.
constexpr uint64_t kLaneMask = 0xFFull | (0xFFull << 21) | (0xFFull << 42);

inline uint64_t lanes(uint16_t value)
{
    return static_cast<uint64_t>((value >> 8) & 0xF8) | (static_cast<uint64_t>((value >> 3) & 0xFC) << 21) |
           (static_cast<uint64_t>((value << 3) & 0xF8) << 42);
}

// x / 3 in every lane, exactly for lanes up to 767.
inline uint64_t thirds(uint64_t x) { return ((x * 683) >> 11) & kLaneMask; }

// Red goes to the lowest byte, so on a little-endian machine the word lies in memory as R, G, B,
// A.
inline uint32_t laneRgba(uint64_t l)
{
    return static_cast<uint32_t>(l & 0xFF) | (static_cast<uint32_t>((l >> 21) & 0xFF) << 8) |
           (static_cast<uint32_t>((l >> 42) & 0xFF) << 16) | 0xFF000000u;
}

// The four colours of a block's colour part, alpha 255 (0 for the transparent entry).
[[gnu::always_inline]] inline void colorPalette(const uint8_t* block, bool fourColor, uint32_t palette[4])
{
    const uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
    const uint64_t l0 = lanes(c0);
    const uint64_t l1 = lanes(c1);
    palette[0] = laneRgba(l0);
    palette[1] = laneRgba(l1);
    // DXT1 stores its mode in the order of the two packed endpoints, compared as plain numbers;
    // DXT3 and DXT5 pass true and ignore the order. With 0xF800 and 0x001F the third colour is red
    // 165, blue 82.
    if (fourColor || c0 > c1) {
        palette[2] = laneRgba(thirds(2 * l0 + l1));
        palette[3] = laneRgba(thirds(l0 + 2 * l1));
    } else {
        palette[2] = laneRgba(((l0 + l1) >> 1) & kLaneMask);
        palette[3] = 0;
    }
}

[[gnu::always_inline]] inline uint64_t read64(const uint8_t* p)
{
    return static_cast<uint64_t>(TextureBase::read32(p)) | (static_cast<uint64_t>(TextureBase::read32(p + 4)) << 32);
}

// n / divisor for every n up to the largest interpolation numerator of two alphas.
template <int Divisor, size_t Count>
constexpr std::array<uint8_t, Count> quotients()
{
    std::array<uint8_t, Count> table{};
    // The array size is one more than the largest numerator: sevenths go up to 7 x 255 + 3 = 1788,
    // and 1788 / 7 is 255, which still fits a byte.
    for (size_t n = 0; n < Count; ++n)
        table[n] = static_cast<uint8_t>(n / Divisor);
    return table;
}
constexpr auto kSevenths = quotients<7, 7 * 255 + 4>();
constexpr auto kFifths = quotients<5, 5 * 255 + 3>();

// One block's palettes and index bits; pixel(i) is entry i = 4y + x.
template <int Format>
struct BlockDecoder {
    explicit BlockDecoder(const uint8_t* block)
    {
        // DXT1 has no alpha part: its colours start at byte 0 and its alpha comes from the
        // palette, so alphas stays unset and pixel does not read it.
        if constexpr (Format == TextureCtx::kDxt1) {
            colorPalette(block, false, palette);
            indices = TextureBase::read32(block + 4);
            return;
        }
        colorPalette(block + 8, true, palette);
        // Clears the palette's alpha of 255, so that pixel can OR in the alpha from the block's
        // first half.
        for (uint32_t& entry : palette)
            entry &= 0x00FFFFFF;
        indices = TextureBase::read32(block + 12);
        alphaBits = read64(block);
        if constexpr (Format == TextureCtx::kDxt5) {
            // Shifts out the two endpoint bytes; the 48 bits left are sixteen 3-bit indices.
            alphaBits >>= 16;
            const uint32_t a0 = block[0];
            const uint32_t a1 = block[1];
            alphas[0] = a0 << 24;
            alphas[1] = a1 << 24;
            // The divisions are table lookups: a block's eight alphas cost less than its sixteen pixels.
            if (a0 > a1) {
                for (uint32_t i = 1; i <= 6; ++i)
                    alphas[i + 1] = static_cast<uint32_t>(kSevenths[(7 - i) * a0 + i * a1 + 3]) << 24;
            } else {
                for (uint32_t i = 1; i <= 4; ++i)
                    alphas[i + 1] = static_cast<uint32_t>(kFifths[(5 - i) * a0 + i * a1 + 2]) << 24;
                alphas[6] = 0;
                alphas[7] = 0xFF000000u;
            }
        }
    }
    uint32_t pixel(int i) const
    {
        const uint32_t color = palette[(indices >> (2 * i)) & 3];
        if constexpr (Format == TextureCtx::kDxt1)
            return color;
        // Times 17 spreads 4 bits over the full range: 0 stays 0, 8 gives 136 and 15 gives 255.
        if constexpr (Format == TextureCtx::kDxt3)
            return color | (static_cast<uint32_t>((alphaBits >> (4 * i)) & 0x0F) * 17) << 24;
        return color | alphas[(alphaBits >> (3 * i)) & 7];
    }

    uint32_t palette[4];
    uint32_t alphas[8];
    uint32_t indices = 0;
    uint64_t alphaBits = 0;
};

// With 3 bytes per pixel the alpha is dropped. The 4-byte copy gives R, G, B, A only on a
// little-endian machine.
void putPixel(uint8_t* dst, uint32_t pixel, int bpp)
{
    if (bpp == 4) {
        std::memcpy(dst, &pixel, 4);
        return;
    }
    dst[0] = static_cast<uint8_t>(pixel);
    dst[1] = static_cast<uint8_t>(pixel >> 8);
    dst[2] = static_cast<uint8_t>(pixel >> 16);
}

// Unpacks one level into tightly packed rows. Blocks are stored whole even where the image ends
// inside them, so a 2 x 2 level still reads one full block but writes only 4 pixels; cw and ch cut
// off the rest.
template <int Format>
void decodeLevel(const uint8_t* blocks, int w, int h, int bpp, uint8_t* out)
{
    const int bw = (w + 3) / 4;
    const int bh = (h + 3) / 4;
    constexpr int stride = Format == TextureCtx::kDxt1 ? 8 : 16;
    const size_t row = static_cast<size_t>(w) * bpp;
    for (int by = 0; by < bh; ++by) {
        uint8_t* line = out + static_cast<size_t>(by) * 4 * row;
        const int ch = h - by * 4 < 4 ? h - by * 4 : 4;
        for (int bx = 0; bx < bw; ++bx, blocks += stride) {
            const BlockDecoder<Format> block(blocks);
            uint8_t* dst = line + static_cast<size_t>(bx) * 4 * bpp;
            const int cw = w - bx * 4 < 4 ? w - bx * 4 : 4;
            if (cw == 4 && ch == 4 && bpp == 4) {
                // Every pixel on its own, unrolled, two to a store: the lookups do not wait for each other.
#pragma GCC unroll 8
                for (int i = 0; i < 16; i += 2) {
                    const uint64_t pair =
                        static_cast<uint64_t>(block.pixel(i)) | (static_cast<uint64_t>(block.pixel(i + 1)) << 32);
                    // i is even, so a pair starts at column 0 or 2 and never crosses a row: i = 6
                    // writes columns 2 and 3 of row 1.
                    std::memcpy(dst + static_cast<size_t>(i >> 2) * row + static_cast<size_t>(i & 3) * 4, &pair, 8);
                }
                // The loop header still moves blocks on to the next one.
                continue;
            }
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    putPixel(dst + y * row + static_cast<size_t>(x) * bpp, block.pixel(4 * y + x), bpp);
        }
    }
}

} // namespace

TextureCtx::TextureCtx() = default;

TextureCtx::~TextureCtx() = default;

// format_ is deliberately left out: readLayout falls back on it when a file's code is unknown.
void TextureCtx::release()
{
    contents_.clear();
    contents_.shrink_to_fit();
    decoded_.clear();
    decoded_.shrink_to_fit();
    layout_ = CtxLayout();
    error_.clear();
}

// Any other code gives DXT5 here; readLayout tests for the known codes first and so does not rely
// on that.
int TextureCtx::formatFromFourCC(uint32_t fourCC)
{
    if (fourCC == kFourCCDxt1)
        return kDxt1;
    if (fourCC == kFourCCDxt3)
        return kDxt3;
    return kDxt5;
}

// ---------------------------------------------------------------- encoding

void TextureCtx::findColorEndpoints(const uint16_t* colors, int count, uint16_t& color0, uint16_t& color1)
{
    color0 = count > 0 ? colors[0] : 0;
    color1 = color0;
    int best = -1;
    for (int i = 0; i < count; ++i) {
        const Expanded a = expand(colors[i]);
        for (int j = i + 1; j < count; ++j) {
            const Expanded b = expand(colors[j]);
            const float dr = static_cast<float>(a.r - b.r);
            const float dg = static_cast<float>(a.g - b.g);
            const float db = static_cast<float>(a.b - b.b);
            const int distance = static_cast<int>(dr * dr + dg * dg + db * db);
            if (distance > best) {
                best = distance;
                color0 = colors[i];
                color1 = colors[j];
            }
        }
    }
}

// Gives each pixel the index of the nearest palette colour, two bits per pixel from bit 0 up. The
// endpoints must already be in their stored order, since swapping them afterwards would change
// what each index means.
uint32_t TextureCtx::encodeColorIndices(const uint16_t colors[16], const uint8_t alphas[16], uint16_t validMask,
                                        uint16_t color0, uint16_t color1, bool threeColor)
{
    const Expanded e0 = expand(color0);
    const Expanded e1 = expand(color1);
    float palette[4][3] = {
        {static_cast<float>(e0.r), static_cast<float>(e0.g), static_cast<float>(e0.b)},
        {static_cast<float>(e1.r), static_cast<float>(e1.g), static_cast<float>(e1.b)},
    };
    const int entries = threeColor ? 3 : 4;
    for (int c = 0; c < 3; ++c) {
        if (threeColor) {
            palette[2][c] = (palette[0][c] + palette[1][c]) / 2.0f;
        } else {
            palette[2][c] = (2.0f * palette[0][c] + palette[1][c]) / 3.0f;
            palette[3][c] = (palette[0][c] + 2.0f * palette[1][c]) / 3.0f;
        }
    }
    uint32_t word = 0;
    for (int i = 0; i < 16; ++i) {
        // Pixels beyond the image edge keep index 0; the decoder does not write them out.
        if (!(validMask & (1u << i)))
            continue;
        uint32_t index = 0;
        // Entry 3 is the transparent one in this mode, so it goes to pixels with alpha below 128
        // and is left out of the search for the others.
        if (threeColor && alphas[i] < 128) {
            index = 3;
        } else {
            const Expanded p = expand(colors[i]);
            int best = -1;
            for (int e = 0; e < entries; ++e) {
                const float dr = static_cast<float>(p.r) - palette[e][0];
                const float dg = static_cast<float>(p.g) - palette[e][1];
                const float db = static_cast<float>(p.b) - palette[e][2];
                const int distance = static_cast<int>(dr * dr + dg * dg + db * db);
                // The strict comparison keeps the lowest index on a tie. This matters for a
                // one-colour DXT1 block: its equal endpoints decode in three-colour mode, where
                // index 3 would be transparent, but the pixels stay at index 0.
                if (best < 0 || distance < best) {
                    best = distance;
                    index = static_cast<uint32_t>(e);
                }
            }
        }
        word |= index << (2 * i);
    }
    return word;
}

// Returns the minimum first and the maximum second, the order that selects the decoder's palette
// with fixed 0 and 255. No pixels give 255 for both.
void TextureCtx::findAlphaEndpoints(const uint8_t* alphas, int count, uint8_t& alpha0, uint8_t& alpha1)
{
    alpha0 = 255;
    alpha1 = 0;
    for (int i = 0; i < count; ++i) {
        if (alphas[i] < alpha0)
            alpha0 = alphas[i];
        if (alphas[i] > alpha1)
            alpha1 = alphas[i];
    }
    if (count == 0)
        alpha0 = alpha1 = 255;
}

void TextureCtx::encodeDxt5AlphaIndices(const uint8_t alphas[16], uint16_t validMask, uint8_t alpha0, uint8_t alpha1,
                                        uint8_t out[6])
{
    // The six-value palette with 0 and 255: alpha 0 is never above alpha 1.
    const int a0 = alpha0;
    const int a1 = alpha1;
    // Same order and rounding as the decoder's second form. Endpoints 0 and 255 give 0, 255, 51,
    // 102, 153, 204, 0, 255, so alpha 120 takes index 3, the value 102.
    const int palette[8] = {
        a0, a1, (4 * a0 + a1 + 2) / 5, (3 * a0 + 2 * a1 + 2) / 5, (2 * a0 + 3 * a1 + 2) / 5, (a0 + 4 * a1 + 2) / 5,
        0,  255};
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        if (!(validMask & (1u << i)))
            continue;
        // Above the largest possible difference of 255, so entry 0 is accepted first and later
        // entries must be strictly closer.
        int best = 256;
        uint64_t index = 0;
        for (int e = 0; e < 8; ++e) {
            const int d = alphas[i] > palette[e] ? alphas[i] - palette[e] : palette[e] - alphas[i];
            if (d < best) {
                best = d;
                index = static_cast<uint64_t>(e);
            }
        }
        bits |= index << (3 * i);
    }
    // The 48 bits go out lowest byte first, as read64 expects them.
    for (int i = 0; i < 6; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Appends the blocks of one level, left to right and top to bottom, in the layout chosen by
// format_, which must be set before the call. Colours are reduced to 5:6:5 once for the whole
// level, and the endpoint search and index choice both work on those reduced values.
void TextureCtx::compressLevel(const uint8_t* pixels, int width, int height, int bytesPerPixel,
                               std::vector<uint8_t>& out)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint16_t> colorMap(count);
    std::vector<uint8_t> alphaMap(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + i * bytesPerPixel;
        colorMap[i] = pack565(p);
        alphaMap[i] = bytesPerPixel == 4 ? p[3] : 255;
    }
    const int bw = (width + 3) / 4;
    const int bh = (height + 3) / 4;
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            uint16_t colors[16] = {};
            uint8_t alphas[16] = {};
            // The arrays named inside hold only real pixels, packed together, so the zeros that
            // fill colors and alphas past the edge cannot become endpoints.
            uint16_t inside[16];
            uint8_t insideAlphas[16];
            uint16_t mask = 0;
            int n = 0;
            bool transparent = false;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    const int px = bx * 4 + x;
                    const int py = by * 4 + y;
                    if (px >= width || py >= height)
                        continue;
                    const size_t at = static_cast<size_t>(py) * width + px;
                    const int entry = 4 * y + x;
                    colors[entry] = colorMap[at];
                    alphas[entry] = alphaMap[at];
                    inside[n] = colorMap[at];
                    insideAlphas[n] = alphaMap[at];
                    transparent = transparent || alphaMap[at] < 128;
                    // A 2 x 2 level sets entries 0, 1, 4 and 5, a mask of 0x33.
                    mask = static_cast<uint16_t>(mask | (1u << entry));
                    ++n;
                }
            }
            uint16_t c0 = 0;
            uint16_t c1 = 0;
            findColorEndpoints(inside, n, c0, c1);
            const bool threeColor = format_ == kDxt1 && transparent;
            // The stored order tells a DXT1 decoder the mode: the first endpoint must not be
            // larger for three colours and comes first when larger for four. The swap precedes the
            // index search so that the indices match the stored order.
            if (threeColor ? c0 > c1 : c0 < c1) {
                const uint16_t t = c0;
                c0 = c1;
                c1 = t;
            }
            if (format_ == kDxt5) {
                uint8_t a0 = 0;
                uint8_t a1 = 0;
                findAlphaEndpoints(insideAlphas, n, a0, a1);
                uint8_t indices[6];
                encodeDxt5AlphaIndices(alphas, mask, a0, a1, indices);
                out.push_back(a0);
                out.push_back(a1);
                out.insert(out.end(), indices, indices + 6);
            } else if (format_ == kDxt3) {
                // The left pixel of each pair takes the low four bits: alphas 0xAB and 0xCD make
                // the byte 0xCA, read back as 0xAA and 0xCC.
                for (int i = 0; i < 16; i += 2)
                    out.push_back(static_cast<uint8_t>((alphas[i] >> 4) | (alphas[i + 1] & 0xF0)));
            }
            put16(out, c0);
            put16(out, c1);
            put32(out, encodeColorIndices(colors, alphas, mask, c0, c1, threeColor));
        }
    }
}

// Expects pixels to hold the whole mip chain, tightly packed from the largest level down, not just
// the top image. Refused input returns false with out empty and format_ unchanged; otherwise
// format_ is set here for compressLevel.
bool TextureCtx::encode(const uint8_t* pixels, int width, int height, int bytesPerPixel, int mipCount,
                        std::vector<uint8_t>& out)
{
    out.clear();
    if (!pixels || !isPowerOfTwo(width) || !isPowerOfTwo(height) || width > kMaxSize || height > kMaxSize ||
        (bytesPerPixel != 3 && bytesPerPixel != 4) || mipCount < 1 || mipCount > fullMipCount(width, height))
        return false;
    format_ = bytesPerPixel == 3 ? kDxt1 : kDxt5;
    // Height comes before width, the order readLayout reads.
    put32(out, static_cast<uint32_t>(height));
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(bytesPerPixel));
    put32(out, static_cast<uint32_t>(mipCount));
    put32(out, format_ == kDxt1 ? kFourCCDxt1 : kFourCCDxt5);
    const uint8_t* level = pixels;
    size_t tailStart = 0;
    // The raw tail starts three levels from the end, or at level 0 for shorter chains. For 256 x
    // 256 with 9 levels that is level 6, 4 x 4, and the tail holds 21 pixels, 63 bytes at 3 bytes
    // each.
    const int tailLevel = mipCount > 3 ? mipCount - 3 : 0;
    for (int k = 0; k < mipCount; ++k) {
        const int w = levelSize(width, k);
        const int h = levelSize(height, k);
        if (k == tailLevel)
            tailStart = static_cast<size_t>(level - pixels);
        compressLevel(level, w, h, bytesPerPixel, out);
        level += static_cast<size_t>(w) * h * bytesPerPixel;
    }
    // Only square images get the tail; readLayout applies the same test when it adds up the size.
    if (width == height) {
        const size_t bytes = static_cast<size_t>(tailPixelCount(mipCount)) * bytesPerPixel;
        out.insert(out.end(), pixels + tailStart, pixels + tailStart + bytes);
    }
    return true;
}

bool TextureCtx::save(const uint8_t* pixels, int width, int height, int bytesPerPixel, int mipCount,
                      const String& fileName, int kind)
{
    std::vector<uint8_t> file;
    if (!encode(pixels, width, height, bytesPerPixel, mipCount, file) || !gFileSystem)
        return false;
    GenericFile* out = gFileSystem->openWrite(fileName, kind);
    if (!out)
        return false;
    writeBytes(out, file.data(), file.size());
    // writeBytes reports nothing, so the result of close is the result of the save.
    return gFileSystem->close(out);
}

// ---------------------------------------------------------------- decoding

bool TextureCtx::readLayout(const uint8_t* data, size_t size, int previousFormat, CtxLayout& layout, String& error)
{
    layout = CtxLayout();
    if (!data || size < CtxLayout::kHeaderSize) {
        error = String::format("%d bytes hold no header", static_cast<int>(size));
        return false;
    }
    const uint32_t height = read32(data);
    const uint32_t width = read32(data + 4);
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
        error = String::format("a size of %u x %u", width, height);
        return false;
    }
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    // A stored 0 is read as 1 (and refused with it).
    const uint32_t bpp = read32(data + 8) == 0 ? 1 : read32(data + 8);
    const uint32_t mips = read32(data + 12);
    // Runs before the loop below, so the level index stays within a full chain for this size.
    if (!checkPixelsAndLevels(bpp, mips, layout.width, layout.height, error))
        return false;
    layout.fileBytesPerPixel = static_cast<int>(bpp);
    layout.mipCount = static_cast<int>(mips);
    layout.fourCC = read32(data + 16);
    const bool known = layout.fourCC == kFourCCDxt1 || layout.fourCC == kFourCCDxt3 || layout.fourCC == kFourCCDxt5;
    // An unknown code is no error: the file is read in the format passed in, which loadFromMemory
    // takes from the last successful load or encode.
    layout.format = known ? formatFromFourCC(layout.fourCC) : previousFormat;
    // DXT3 and DXT5 carry alpha, so they decode to 4 bytes per pixel even when the header says 3.
    // The tail below still uses the header's count.
    layout.bytesPerPixel = layout.format == kDxt1 ? layout.fileBytesPerPixel : 4;

    // Sizes of at most 65535: a level's blocks and the sums stay far inside 64 bits.
    size_t offset = CtxLayout::kHeaderSize;
    for (int k = 0; k < layout.mipCount; ++k) {
        const int w = levelSize(layout.width, k);
        const int h = levelSize(layout.height, k);
        layout.levelOffset[k] = offset;
        layout.levelBytes[k] = static_cast<size_t>((w + 3) / 4) * ((h + 3) / 4) * blockBytes(layout.format);
        offset += layout.levelBytes[k];
        layout.decodedSize += static_cast<size_t>(w) * h * layout.bytesPerPixel;
    }
    layout.tailOffset = offset;
    if (layout.width == layout.height) {
        layout.tailBytes = static_cast<size_t>(tailPixelCount(layout.mipCount)) * layout.fileBytesPerPixel;
        layout.tailFirstLevel = layout.mipCount > 3 ? layout.mipCount - 3 : 0;
    }
    // The size must match exactly; a longer file is refused as well as a shorter one. An 8 x 8
    // DXT1 image with 3 bytes per pixel and 4 levels has 4 + 1 + 1 + 1 blocks, 56 bytes, and a
    // tail of 63, so 119 bytes follow the header.
    if (offset + layout.tailBytes != size) {
        error = String::format("%d x %d in %d levels needs %llu bytes, the file has %llu", layout.width, layout.height,
                               layout.mipCount, static_cast<unsigned long long>(offset + layout.tailBytes),
                               static_cast<unsigned long long>(size));
        return false;
    }
    return true;
}

// Needs a layout readLayout accepted for this same file and room for decodedSize bytes in out. The
// levels land one after another without gaps, largest first; the raw tail is not read.
void TextureCtx::decompress(const uint8_t* file, const CtxLayout& layout, uint8_t* out)
{
    for (int k = 0; k < layout.mipCount; ++k) {
        const int w = levelSize(layout.width, k);
        const int h = levelSize(layout.height, k);
        const uint8_t* blocks = file + layout.levelOffset[k];
        switch (layout.format) {
        case kDxt1: decodeLevel<kDxt1>(blocks, w, h, layout.bytesPerPixel, out); break;
        case kDxt3: decodeLevel<kDxt3>(blocks, w, h, layout.bytesPerPixel, out); break;
        default: decodeLevel<kDxt5>(blocks, w, h, layout.bytesPerPixel, out); break;
        }
        out += static_cast<size_t>(w) * h * layout.bytesPerPixel;
    }
}

bool TextureCtx::load(const String& fileName)
{
    release();
    std::vector<char> data;
    // A file that cannot be read returns false with an empty error text; a refused one has its
    // reason in error_.
    return readTextureFile(fileName, "ctx", data) && loadFromMemory(std::move(data));
}

// Decodes into decoded_ and takes over the file bytes. The layout, the format and the contents are
// stored only after everything has succeeded, so a refused file leaves the old format_ in place
// for the next load.
bool TextureCtx::loadFromMemory(std::vector<char> contents)
{
    release();
    CtxLayout layout;
    const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
    // format_ still holds the earlier format here, since release does not reset it.
    if (!readLayout(bytes, contents.size(), format_, layout, error_))
        return false;
    // Bounded by the file: at most 8 decoded bytes for each byte of blocks.
    try {
        decoded_.resize(layout.decodedSize);
    } catch (const std::bad_alloc&) {
        error_ =
            String::format("no memory for %llu decoded bytes", static_cast<unsigned long long>(layout.decodedSize));
        return false;
    }
    decompress(bytes, layout, decoded_.data());
    format_ = layout.format;
    layout_ = layout;
    // Moved last, because bytes points into contents while decompress runs.
    contents_ = std::move(contents);
    return true;
}
