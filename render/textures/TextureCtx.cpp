#include "render/textures/TextureCtx.h"

#include <cstring>
#include <new>

namespace {

uint32_t read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

int levelSize(int size, int level)
{
    const int s = size >> level;
    return s > 1 ? s : 1;
}

// A 5:6:5 colour as bytes; the low bits stay 0 (no bit replication).
struct Expanded {
    int r, g, b;
};

Expanded expand(uint16_t value) { return {(value >> 8) & 0xF8, (value >> 3) & 0xFC, (value << 3) & 0xF8}; }

uint16_t pack565(const uint8_t* p)
{
    return static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
}

int blockBytes(int format) { return format == TextureCtx::kDxt1 ? 8 : 16; }

int tailPixelCount(int mipCount) { return mipCount >= 3 ? 21 : (mipCount == 2 ? 5 : 1); }

// Pixels as R | G << 8 | B << 16 | A << 24, the bytes R, G, B, A in memory.
uint32_t rgba(int r, int g, int b, int a)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) |
           (static_cast<uint32_t>(a) << 24);
}

void colorPalette(const uint8_t* block, bool fourColor, uint32_t palette[4])
{
    const uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
    const Expanded e0 = expand(c0);
    const Expanded e1 = expand(c1);
    palette[0] = rgba(e0.r, e0.g, e0.b, 255);
    palette[1] = rgba(e1.r, e1.g, e1.b, 255);
    if (fourColor || c0 > c1) {
        palette[2] = rgba((2 * e0.r + e1.r) / 3, (2 * e0.g + e1.g) / 3, (2 * e0.b + e1.b) / 3, 255);
        palette[3] = rgba((e0.r + 2 * e1.r) / 3, (e0.g + 2 * e1.g) / 3, (e0.b + 2 * e1.b) / 3, 255);
    } else {
        palette[2] = rgba((e0.r + e1.r) / 2, (e0.g + e1.g) / 2, (e0.b + e1.b) / 2, 255);
        palette[3] = 0;
    }
}

void dxt5AlphaPalette(int a0, int a1, uint8_t palette[8])
{
    palette[0] = static_cast<uint8_t>(a0);
    palette[1] = static_cast<uint8_t>(a1);
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i)
            palette[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1 + 3) / 7);
    } else {
        for (int i = 1; i <= 4; ++i)
            palette[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1 + 2) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
}

// The 16 pixels of one block.
void decodeBlock(const uint8_t* block, int format, uint32_t out[16])
{
    uint32_t palette[4];
    if (format == TextureCtx::kDxt1) {
        colorPalette(block, false, palette);
        uint32_t indices = read32(block + 4);
        for (int i = 0; i < 16; ++i, indices >>= 2)
            out[i] = palette[indices & 3];
        return;
    }
    colorPalette(block + 8, true, palette);
    uint32_t indices = read32(block + 12);
    if (format == TextureCtx::kDxt3) {
        for (int i = 0; i < 16; ++i, indices >>= 2) {
            const int v = (block[i >> 1] >> ((i & 1) * 4)) & 0x0F;
            out[i] = (palette[indices & 3] & 0x00FFFFFF) | (static_cast<uint32_t>((v << 4) | v) << 24);
        }
        return;
    }
    uint8_t alphas[8];
    dxt5AlphaPalette(block[0], block[1], alphas);
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i, indices >>= 2, bits >>= 3)
        out[i] = (palette[indices & 3] & 0x00FFFFFF) | (static_cast<uint32_t>(alphas[bits & 7]) << 24);
}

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

void decodeLevel(const uint8_t* blocks, int format, int w, int h, int bpp, uint8_t* out)
{
    const int bw = (w + 3) / 4;
    const int bh = (h + 3) / 4;
    const int stride = blockBytes(format);
    const size_t row = static_cast<size_t>(w) * bpp;
    uint32_t pixels[16];
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx, blocks += stride) {
            decodeBlock(blocks, format, pixels);
            uint8_t* dst = out + static_cast<size_t>(by) * 4 * row + static_cast<size_t>(bx) * 4 * bpp;
            const int cw = w - bx * 4 < 4 ? w - bx * 4 : 4;
            const int ch = h - by * 4 < 4 ? h - by * 4 : 4;
            if (cw == 4 && ch == 4 && bpp == 4) {
                for (int y = 0; y < 4; ++y)
                    std::memcpy(dst + y * row, pixels + 4 * y, 16);
                continue;
            }
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    putPixel(dst + y * row + static_cast<size_t>(x) * bpp, pixels[4 * y + x], bpp);
        }
    }
}

} // namespace

TextureCtx::TextureCtx() = default;

TextureCtx::~TextureCtx() = default;

void TextureCtx::release()
{
    contents_.clear();
    contents_.shrink_to_fit();
    decoded_.clear();
    decoded_.shrink_to_fit();
    layout_ = CtxLayout();
    error_.clear();
}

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
        if (!(validMask & (1u << i)))
            continue;
        uint32_t index = 0;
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
    const int palette[8] = {
        a0, a1, (4 * a0 + a1 + 2) / 5, (3 * a0 + 2 * a1 + 2) / 5, (2 * a0 + 3 * a1 + 2) / 5, (a0 + 4 * a1 + 2) / 5,
        0,  255};
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        if (!(validMask & (1u << i)))
            continue;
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
    for (int i = 0; i < 6; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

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
                    mask = static_cast<uint16_t>(mask | (1u << entry));
                    ++n;
                }
            }
            uint16_t c0 = 0;
            uint16_t c1 = 0;
            findColorEndpoints(inside, n, c0, c1);
            const bool threeColor = format_ == kDxt1 && transparent;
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
                for (int i = 0; i < 16; i += 2)
                    out.push_back(static_cast<uint8_t>((alphas[i] >> 4) | (alphas[i + 1] & 0xF0)));
            }
            put16(out, c0);
            put16(out, c1);
            put32(out, encodeColorIndices(colors, alphas, mask, c0, c1, threeColor));
        }
    }
}

bool TextureCtx::encode(const uint8_t* pixels, int width, int height, int bytesPerPixel, int mipCount,
                        std::vector<uint8_t>& out)
{
    out.clear();
    if (!pixels || !isPowerOfTwo(width) || !isPowerOfTwo(height) || width > kMaxSize || height > kMaxSize ||
        (bytesPerPixel != 3 && bytesPerPixel != 4) || mipCount < 1 || mipCount > fullMipCount(width, height))
        return false;
    format_ = bytesPerPixel == 3 ? kDxt1 : kDxt5;
    put32(out, static_cast<uint32_t>(height));
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(bytesPerPixel));
    put32(out, static_cast<uint32_t>(mipCount));
    put32(out, format_ == kDxt1 ? kFourCCDxt1 : kFourCCDxt5);
    const uint8_t* level = pixels;
    size_t tailStart = 0;
    const int tailLevel = mipCount > 3 ? mipCount - 3 : 0;
    for (int k = 0; k < mipCount; ++k) {
        const int w = levelSize(width, k);
        const int h = levelSize(height, k);
        if (k == tailLevel)
            tailStart = static_cast<size_t>(level - pixels);
        compressLevel(level, w, h, bytesPerPixel, out);
        level += static_cast<size_t>(w) * h * bytesPerPixel;
    }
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
    uint32_t bpp = read32(data + 8);
    if (bpp == 0)
        bpp = 1;
    if (bpp != 3 && bpp != 4) {
        error = String::format("%u bytes per pixel", bpp);
        return false;
    }
    layout.fileBytesPerPixel = static_cast<int>(bpp);
    const uint32_t mips = read32(data + 12);
    const int most = fullMipCount(layout.width, layout.height);
    if (mips < 1 || mips > static_cast<uint32_t>(most)) {
        error = String::format("%u levels where %d x %d has at most %d", mips, layout.width, layout.height, most);
        return false;
    }
    layout.mipCount = static_cast<int>(mips);
    layout.fourCC = read32(data + 16);
    const bool known = layout.fourCC == kFourCCDxt1 || layout.fourCC == kFourCCDxt3 || layout.fourCC == kFourCCDxt5;
    layout.format = known ? formatFromFourCC(layout.fourCC) : previousFormat;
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
    if (offset + layout.tailBytes != size) {
        error = String::format("%d x %d in %d levels needs %llu bytes, the file has %llu", layout.width, layout.height,
                               layout.mipCount, static_cast<unsigned long long>(offset + layout.tailBytes),
                               static_cast<unsigned long long>(size));
        return false;
    }
    return true;
}

void TextureCtx::decompress(const uint8_t* file, const CtxLayout& layout, uint8_t* out)
{
    for (int k = 0; k < layout.mipCount; ++k) {
        const int w = levelSize(layout.width, k);
        const int h = levelSize(layout.height, k);
        decodeLevel(file + layout.levelOffset[k], layout.format, w, h, layout.bytesPerPixel, out);
        out += static_cast<size_t>(w) * h * layout.bytesPerPixel;
    }
}

bool TextureCtx::load(const String& fileName)
{
    release();
    String path = fileName;
    FileSystem::addExtensionIfMissing("ctx", path);
    std::vector<char> data;
    if (!readTextureFile(path, data))
        return false;
    return loadFromMemory(std::move(data));
}

bool TextureCtx::loadFromMemory(std::vector<char> contents)
{
    release();
    CtxLayout layout;
    const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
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
    contents_ = std::move(contents);
    return true;
}
