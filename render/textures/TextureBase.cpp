#include "render/textures/TextureBase.h"

#include "engine/files/FileSystem.h"

TextureBase::~TextureBase() = default;

bool TextureBase::readTextureFile(const String& fileName, std::vector<char>& data)
{
    if (gFileSystem)
        return gFileSystem->readFile(fileName, data, kDirAssets);
    return FileIO::readWholeFile(fileName, data);
}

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
    constexpr size_t kPiece = size_t{1} << 30;
    while (size > 0 && gFileSystem) {
        const size_t piece = size < kPiece ? size : kPiece;
        gFileSystem->write(file, bytes, static_cast<int>(piece));
        bytes += piece;
        size -= piece;
    }
}
