/*
 * Converts one TGA image into an rtx file: four header words (width, height, bytes per pixel,
 * level count) followed by the mip chain. Reading, building and writing must run in that order,
 * since each step uses the members the one before it filled.
 */
#include "render/textures/RtxBuilder.h"

#include "render/textures/TextureRtx.h"

bool RtxBuilder::convertFile(const String& textureName, int kind)
{
    name = textureName;
    return convert(kind);
}

bool RtxBuilder::convert(int kind)
{
    error_.clear();
    // The comma runs buildMipChain only after a successful read and makes writeRtx the result.
    const bool ok = readTga() && (buildMipChain(), writeRtx(kind));
    // Frees the pixels and the chain on both paths; the sizes, level count and error text stay
    // readable.
    release();
    return ok;
}

bool RtxBuilder::readTga()
{
    if (!readTgaImage(tga_, name + ".tga")) {
        error_ = tga_.error;
        return false;
    }
    width_ = tga_.getWidth();
    height_ = tga_.getHeight();
    bytesPerPixel_ = tga_.header.pixelDepth == 32 ? 4 : 3;
    if (!TextureBase::isPowerOfTwo(width_) || !TextureBase::isPowerOfTwo(height_)) {
        error_ = String::format("a size of %d x %d is not a power of two", width_, height_);
        tga_.release();
        return false;
    }
    return true;
}

void RtxBuilder::buildMipChain()
{
    const size_t count = static_cast<size_t>(width_) * height_;
    levelSize_ = count * bytesPerPixel_;
    // Works on a copy, so the pixels held by tga_ keep their blue, green, red order.
    std::vector<uint8_t> level(tga_.pixels, tga_.pixels + levelSize_);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = level.data() + i * bytesPerPixel_;
        const uint8_t blue = p[0];
        p[0] = p[2];
        p[2] = blue;
    }
    mipCount_ = TextureBase::fullMipCount(width_, height_);
    TextureRtx::makeMipChain(level.data(), width_, height_, bytesPerPixel_, edge, chain_);
}

bool RtxBuilder::writeRtx(int kind)
{
    // These failures leave error_ empty.
    if (!gFileSystem || chain_.empty())
        return false;
    GenericFile* file = gFileSystem->openWrite(name + ".rtx", kind);
    if (!file)
        return false;
    const uint32_t header[4] = {static_cast<uint32_t>(width_), static_cast<uint32_t>(height_),
                                static_cast<uint32_t>(bytesPerPixel_), static_cast<uint32_t>(mipCount_)};
    for (uint32_t word : header)
        gFileSystem->write(file, word);
    TextureBase::writeBytes(file, chain_.data(), chain_.size());
    return gFileSystem->close(file);
}

void RtxBuilder::release()
{
    tga_.release();
    chain_.clear();
    chain_.shrink_to_fit();
}
