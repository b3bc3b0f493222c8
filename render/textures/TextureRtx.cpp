/*
 * Builds, saves and reads textures stored as a plain mip chain behind a header of four 32-bit
 * words. An image enters through setImage, which checks it and has buildMipChain filter each
 * further level from the one before; a file enters through loadFromMemory, which checks it with
 * readLayout and keeps its bytes as they are. Either way chain_ ends up pointing at level 0, in
 * ownedChain_ or inside contents_, and save writes from there. Both ways begin with release, so a
 * refused image or file leaves no chain behind, just the reason in error_.
 */
#include "render/textures/TextureRtx.h"

#include <cstring>

namespace {

// The filter's weights along one axis. They add up to 6, so a full 4 x 4 neighbourhood weighs 36.
// filterInterior has the same weights written out in its sums, so the two must change together.
constexpr int kTapWeights[4] = {1, 2, 2, 1};

// A size word holds a 16-bit value, stored unsigned or sign-extended.
bool readSize(uint32_t word, int& size)
{
    // 0x00008000 and 0xFFFF8000 both give 32768, while 0x00010000 is refused. A low half of 0 is
    // refused below in either form.
    const uint32_t high = word >> 16;
    if (high != 0 && high != 0xFFFF)
        return false;
    size = static_cast<int>(word & 0xFFFF);
    return size > 0;
}

// The whole 4 x 4 neighbourhood lies inside the level: every weight is used, 36 in all.
template <int Bpp>
void filterInterior(const uint8_t* source, int w, int x0, int x1, int y, uint8_t* row)
{
    // Needs x0 and y of at least 1, because the neighbourhood of target pixel (x, y) starts one
    // column and one row before source pixel (2x, 2y).
    const size_t stride = static_cast<size_t>(w) * Bpp;
    const uint8_t* r0 = source + static_cast<size_t>(2 * y - 1) * stride;
    const uint8_t* r1 = r0 + stride;
    const uint8_t* r2 = r1 + stride;
    const uint8_t* r3 = r2 + stride;
    for (int x = x0; x < x1; ++x) {
        const size_t c = static_cast<size_t>(2 * x - 1) * Bpp;
        for (int ch = 0; ch < Bpp; ++ch) {
            const size_t i = c + ch;
            const int h0 = r0[i] + 2 * (r0[i + Bpp] + r0[i + 2 * Bpp]) + r0[i + 3 * Bpp];
            const int h1 = r1[i] + 2 * (r1[i + Bpp] + r1[i + 2 * Bpp]) + r1[i + 3 * Bpp];
            const int h2 = r2[i] + 2 * (r2[i + Bpp] + r2[i + 2 * Bpp]) + r2[i + 3 * Bpp];
            const int h3 = r3[i] + 2 * (r3[i + Bpp] + r3[i + 2 * Bpp]) + r3[i + 3 * Bpp];
            // The weighted sum is at most 255 x 36 = 9180 and the result at most 255. The division
            // rounds down just as in downsampleLevel's general path, so the two paths leave no
            // seam.
            row[static_cast<size_t>(x) * Bpp + ch] = static_cast<uint8_t>((h0 + 2 * (h1 + h2) + h3) / 36);
        }
    }
}

} // namespace

TextureRtx::TextureRtx() = default;

TextureRtx::~TextureRtx() = default;

// Forgets the image and gives up its memory, for which clear alone would not do. The pointers are
// reset along with the buffers they point into. edge is left alone, so a value set before setImage
// still applies.
void TextureRtx::release()
{
    contents_.clear();
    contents_.shrink_to_fit();
    ownedChain_.clear();
    ownedChain_.shrink_to_fit();
    source_ = nullptr;
    chain_ = nullptr;
    ownsChain_ = false;
    width_ = 0;
    height_ = 0;
    levelSize_ = 0;
    chainSize_ = 0;
    bytesPerPixel_ = 0;
    mipCount_ = 0;
    error_.clear();
}

// A side stops shrinking at 1 while the other goes on. For 4 x 2 pixels of 3 bytes and three
// levels this adds 8, 2 and 1 pixels, 33 bytes.
size_t TextureRtx::chainBytes(int width, int height, int bytesPerPixel, int mipCount)
{
    size_t total = 0;
    int w = width;
    int h = height;
    for (int level = 0; level < mipCount; ++level) {
        total += static_cast<size_t>(w > 1 ? w : 1) * static_cast<size_t>(h > 1 ? h : 1) * bytesPerPixel;
        w >>= 1;
        h >>= 1;
    }
    return total;
}

bool TextureRtx::setImage(uint8_t* pixels, int width, int height, int bytesPerPixel, bool swapRedBlue)
{
    release();
    // filterSample wraps coordinates with a mask of size - 1, which works only for powers of two,
    // and the size must be checked before it is narrowed to 16 bits.
    if (!pixels || !isPowerOfTwo(width) || !isPowerOfTwo(height) || width > kMaxSize || height > kMaxSize) {
        error_ = String::format("a size of %d x %d is not a power of two", width, height);
        return false;
    }
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        error_ = String::format("%d bytes per pixel", bytesPerPixel);
        return false;
    }
    width_ = static_cast<uint16_t>(width);
    height_ = static_cast<uint16_t>(height);
    bytesPerPixel_ = bytesPerPixel;
    // The swap happens in the caller's buffer, which stays swapped after the call.
    if (swapRedBlue) {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        uint8_t* p = pixels;
        for (size_t i = 0; i < count; ++i, p += bytesPerPixel) {
            const uint8_t red = p[2];
            p[2] = p[0];
            p[0] = red;
        }
    }
    source_ = pixels;
    buildMipChain();
    // The pixels were only borrowed: level 0 has been copied into ownedChain_, so the caller may
    // free them.
    source_ = nullptr;
    return true;
}

// Expects source_, the size and the bytes per pixel to be set, and works out the rest.
void TextureRtx::buildMipChain()
{
    mipCount_ = fullMipCount(width_, height_);
    chainSize_ = chainBytes(width_, height_, bytesPerPixel_, mipCount_);
    levelSize_ = static_cast<size_t>(width_) * height_ * bytesPerPixel_;
    // The whole chain is allocated at once, because the loop holds pointers into it that a later
    // resize would invalidate.
    ownedChain_.assign(chainSize_, 0);
    std::memcpy(ownedChain_.data(), source_, levelSize_);
    int w = width_;
    int h = height_;
    uint8_t* level = ownedChain_.data();
    // Each pass reads the level just written. From 8 x 2 the levels are 4 x 1, 2 x 1 and 1 x 1.
    for (int k = 1; k < mipCount_; ++k) {
        uint8_t* next = level + static_cast<size_t>(w) * h * bytesPerPixel_;
        downsampleLevel(level, w, h, next);
        level = next;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    chain_ = ownedChain_.data();
    ownsChain_ = true;
}

void TextureRtx::filterSample(const uint8_t* source, int w, int h, int x, int y, int channel, int weight)
{
    // With edge set, samples outside the level are left out together with their weight, so the
    // average stays correct. This test has to come before the masks, which bring every coordinate
    // inside.
    if (edge && (x < 0 || x >= w || y < 0 || y >= h))
        return;
    // Without edge the level repeats: in a width of 8, column -1 becomes 7 and column 8 becomes 0.
    // In a width of 1 all four taps read column 0.
    x &= w - 1;
    y &= h - 1;
    sum_ += source[(static_cast<size_t>(y) * w + x) * bytesPerPixel_ + channel] * weight;
    weights_ += weight;
}

void TextureRtx::downsampleLevel(const uint8_t* source, int w, int h, uint8_t* target)
{
    const int bpp = bytesPerPixel_;
    const int nw = w > 1 ? w / 2 : 1;
    const int nh = h > 1 ? h / 2 : 1;
    // Columns 1 .. (w - 3) / 2 and rows alike see only samples inside the level.
    const int x0 = 1;
    // For w = 8 this is 3, so columns 1 and 2 are interior and 0 and 3 take the general path. For
    // w = 4 it is 1, which leaves no interior column.
    const int x1 = w >= 4 ? (w - 3) / 2 + 1 : 1;
    const int y0 = 1;
    const int y1 = h >= 4 ? (h - 3) / 2 + 1 : 1;
    for (int y = 0; y < nh; ++y) {
        uint8_t* row = target + static_cast<size_t>(y) * nw * bpp;
        const bool interiorRow = y >= y0 && y < y1;
        if (interiorRow && x1 > x0) {
            // The pixel size is a template argument, so only 3 and 4 are served; whatever is not 4
            // is filtered as 3.
            if (bpp == 4)
                filterInterior<4>(source, w, x0, x1, y, row);
            else
                filterInterior<3>(source, w, x0, x1, y, row);
        }
        for (int x = 0; x < nw; ++x) {
            // Already written by filterInterior; only the border is left for the slower path.
            if (interiorRow && x >= x0 && x < x1)
                continue;
            for (int ch = 0; ch < bpp; ++ch) {
                sum_ = 0;
                weights_ = 0;
                // The taps cover columns 2x - 1 to 2x + 2 and the same span of rows. sum_ and
                // weights_ gather one channel of one pixel, hence the reset before each round.
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        filterSample(source, w, h, 2 * x - 1 + i, 2 * y - 1 + j, ch, kTapWeights[i] * kTapWeights[j]);
                // The divisor is 36 when the samples wrap. With edge set, the corner pixel of a
                // level at least 4 wide and high loses one tap each way and divides by 5 x 5 = 25.
                row[static_cast<size_t>(x) * bpp + ch] = static_cast<uint8_t>(weights_ > 0 ? sum_ / weights_ : 0);
            }
        }
    }
}

void TextureRtx::makeMipChain(const uint8_t* pixels, int width, int height, int bytesPerPixel, bool edge,
                              std::vector<uint8_t>& chain)
{
    // A temporary object does the work, and its chain is moved out at the end. setImage's checks
    // are not made here, so the caller must pass powers of two that fit 16 bits and 3 or 4 bytes
    // per pixel. The pixels are only read.
    TextureRtx builder;
    builder.edge = edge;
    builder.width_ = static_cast<uint16_t>(width);
    builder.height_ = static_cast<uint16_t>(height);
    builder.bytesPerPixel_ = bytesPerPixel;
    builder.source_ = pixels;
    builder.buildMipChain();
    chain = std::move(builder.ownedChain_);
}

bool TextureRtx::save(const String& fileName, int kind) const
{
    if (!chain_ || chainSize_ == 0)
        return false;
    String path = fileName;
    if (path.empty())
        path = name + ".rtx";
    std::vector<uint8_t> header;
    // The order of these four words is what readLayout expects at offsets 0, 4, 8 and 12.
    put32(header, width_);
    put32(header, height_);
    put32(header, static_cast<uint32_t>(bytesPerPixel_));
    put32(header, static_cast<uint32_t>(mipCount_));
    if (!gFileSystem)
        return false;
    GenericFile* file = gFileSystem->openWrite(path, kind);
    if (!file)
        return false;
    gFileSystem->write(file, header.data(), static_cast<int>(header.size()));
    writeBytes(file, chain_, chainSize_);
    return gFileSystem->close(file);
}

bool TextureRtx::readLayout(const uint8_t* data, size_t size, RtxLayout& layout, String& error)
{
    // Starts from defaults, but a later refusal may leave some fields filled, so the layout counts
    // only when true is returned.
    layout = RtxLayout();
    // Also guards the subtraction further down, which would wrap around for a file shorter than
    // the header.
    if (!data || size < RtxLayout::kHeaderSize) {
        error = String::format("%d bytes hold no header", static_cast<int>(size));
        return false;
    }
    if (!readSize(read32(data), layout.width) || !readSize(read32(data + 4), layout.height)) {
        error = String::format("a size of %u x %u", read32(data), read32(data + 4));
        return false;
    }
    const uint32_t bpp = read32(data + 8);
    const uint32_t mips = read32(data + 12);
    // Checked while still unsigned, before the values are turned into int.
    if (!checkPixelsAndLevels(bpp, mips, layout.width, layout.height, error))
        return false;
    layout.bytesPerPixel = static_cast<int>(bpp);
    layout.mipCount = static_cast<int>(mips);
    // At most 65535 x 65535 x 4 x 4 / 3 bytes: no overflow.
    layout.chainSize = chainBytes(layout.width, layout.height, layout.bytesPerPixel, layout.mipCount);
    // The match must be exact, so surplus bytes are refused as well as missing ones. A 2 x 2
    // texture of 3 bytes per pixel with two levels needs 12 + 3 = 15 bytes after the header.
    if (size - RtxLayout::kHeaderSize != layout.chainSize) {
        error = String::format("the chain needs %llu bytes after the header, the file has %llu",
                               static_cast<unsigned long long>(layout.chainSize),
                               static_cast<unsigned long long>(size - RtxLayout::kHeaderSize));
        return false;
    }
    return true;
}

bool TextureRtx::load(const String& fileName)
{
    release();
    std::vector<char> data;
    return readTextureFile(fileName, "rtx", data) && loadFromMemory(std::move(data));
}

bool TextureRtx::loadFromMemory(std::vector<char> contents)
{
    release();
    RtxLayout layout;
    // Comes after release, which would otherwise wipe the reason written to error_.
    if (!readLayout(reinterpret_cast<const uint8_t*>(contents.data()), contents.size(), layout, error_))
        return false;
    contents_ = std::move(contents);
    width_ = static_cast<uint16_t>(layout.width);
    height_ = static_cast<uint16_t>(layout.height);
    bytesPerPixel_ = layout.bytesPerPixel;
    mipCount_ = layout.mipCount;
    chainSize_ = layout.chainSize;
    levelSize_ = static_cast<size_t>(width_) * height_ * bytesPerPixel_;
    // Points into contents_, so it has to be taken after the move and holds only as long as
    // contents_ is not changed. ownsChain_ is false because ownedChain_ stays empty.
    chain_ = reinterpret_cast<const uint8_t*>(contents_.data()) + RtxLayout::kHeaderSize;
    ownsChain_ = false;
    return true;
}
