/*
 * Holds what the texture readers and writers share: loading a whole file, counting mip levels,
 * writing long buffers and checking header values. It keeps no state of its own, and the file
 * calls go through the global file system.
 */
#include "render/textures/TextureBase.h"

#include "engine/files/FileSystem.h"

TextureBase::~TextureBase() = default;

bool TextureBase::readTextureFile(const String& fileName, const char* extension, std::vector<char>& data)
{
    String path = fileName;
    FileSystem::addExtensionIfMissing(extension, path);
    if (gFileSystem)
        return gFileSystem->readFile(path, data, kDirAssets);
    return FileIO::readWholeFile(path, data);
}

// Counts halvings of the longer side until it reaches 0: 256 x 64 gives 9. A size of 0 gives 0
// levels.
int TextureBase::fullMipCount(int width, int height)
{
    int size = width > height ? width : height;
    int count = 0;
    while (size > 0) {
        ++count;
        size >>= 1;
    }
    return count;
}

void TextureBase::writeBytes(GenericFile* file, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // 2^30 bytes fit an int, so 2.5 GiB goes out as two full pieces and a half one.
    constexpr size_t kPiece = size_t{1} << 30;
    while (size > 0 && gFileSystem) {
        const size_t piece = size < kPiece ? size : kPiece;
        gFileSystem->write(file, bytes, static_cast<int>(piece));
        bytes += piece;
        size -= piece;
    }
}

bool TextureBase::checkPixelsAndLevels(uint32_t bytesPerPixel, uint32_t mipCount, int width, int height, String& error)
{
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        error = String::format("%u bytes per pixel", bytesPerPixel);
        return false;
    }
    const int most = fullMipCount(width, height);
    // The lower bound also makes a chain of 0 levels fail.
    if (mipCount < 1 || mipCount > static_cast<uint32_t>(most)) {
        error = String::format("%u levels where %d x %d has at most %d", mipCount, width, height, most);
        return false;
    }
    return true;
}
