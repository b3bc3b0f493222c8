/*
 * Turns TGA bytes into a TgaImage and pixels back into TGA bytes. Reading by file name loads the
 * bytes through TextureBase and hands them to the overload for bytes in memory, which parses the
 * header, has checkTgaHeader test it against the byte count and only then stores anything but an
 * error in the image. The pixels pointer aims into the image's own contents, so it holds only
 * while that vector is neither resized nor released. encodeTga goes the other way and swaps red
 * and blue as it copies.
 */
#include "render/textures/TgaImage.h"

#include "engine/files/FileSystem.h"
#include "render/textures/TextureBase.h"

namespace {

// Low byte first whatever the host's order: the bytes 0x80 0x02 give 0x0280, which is 640.
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

} // namespace

bool TgaHeader::read(const uint8_t* data, size_t size)
{
    if (!data || size < kSize)
        return false;
    imageIdLength = data[0];
    colorMapType = data[1];
    imageType = data[2];
    colorMapOrigin = read16(data + 3);
    colorMapLength = read16(data + 5);
    colorMapEntrySize = data[7];
    xOrigin = read16(data + 8);
    yOrigin = read16(data + 10);
    width = read16(data + 12);
    height = read16(data + 14);
    pixelDepth = data[16];
    imageDescriptor = data[17];
    return true;
}

void TgaHeader::write(std::vector<uint8_t>& out) const
{
    using Put = TextureBase;
    out.push_back(imageIdLength);
    out.push_back(colorMapType);
    out.push_back(imageType);
    Put::put16(out, colorMapOrigin);
    Put::put16(out, colorMapLength);
    out.push_back(colorMapEntrySize);
    Put::put16(out, xOrigin);
    Put::put16(out, yOrigin);
    Put::put16(out, width);
    Put::put16(out, height);
    out.push_back(pixelDepth);
    out.push_back(imageDescriptor);
}

TgaImage::TgaImage() = default;

void TgaImage::release()
{
    // clear alone would keep the capacity, so the shrink asks for the memory back. The error text
    // is left alone; both readers clear it themselves.
    contents.clear();
    contents.shrink_to_fit();
    fileSize = 0;
    pixels = nullptr;
    header = TgaHeader();
}

bool checkTgaHeader(const TgaHeader& header, size_t fileSize, size_t& pixelOffset, String& error)
{
    // A refused header leaves the offset at 0, never at a half-checked value.
    pixelOffset = 0;
    if (header.imageType != 2) {
        error = String::format("image type %d is not uncompressed true colour", header.imageType);
        return false;
    }
    if (header.colorMapType != 0) {
        error = String::format("colour map type %d", header.colorMapType);
        return false;
    }
    if (header.pixelDepth != 24 && header.pixelDepth != 32) {
        error = String::format("%d bits per pixel", header.pixelDepth);
        return false;
    }
    if (header.width == 0 || header.height == 0) {
        error = String::format("a size of %d x %d", header.width, header.height);
        return false;
    }
    // At most 65535 x 65535 x 4 bytes: no overflow in 64 bits.
    const uint64_t offset = TgaHeader::kSize + static_cast<uint64_t>(header.imageIdLength);
    // For 640 x 480 at 24 bits this is 921600 bytes; with an empty ID field the file must hold at
    // least 921618. Bytes after the pixels are allowed.
    const uint64_t bytes = static_cast<uint64_t>(header.width) * header.height * (header.pixelDepth / 8);
    if (offset + bytes > fileSize) {
        error =
            String::format("%d x %d pixels need %llu bytes, the file has %llu", header.width, header.height,
                           static_cast<unsigned long long>(offset + bytes), static_cast<unsigned long long>(fileSize));
        return false;
    }
    pixelOffset = static_cast<size_t>(offset);
    return true;
}

bool readTgaImage(TgaImage& image, const String& fileName)
{
    // Released before loading, so a file that cannot be read does not leave the previous picture
    // behind.
    image.release();
    image.error.clear();
    std::vector<char> data;
    return TextureBase::readTextureFile(fileName, "tga", data) && readTgaImage(image, std::move(data));
}

bool readTgaImage(TgaImage& image, std::vector<char> contents)
{
    image.release();
    image.error.clear();
    const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
    TgaHeader header;
    if (!header.read(bytes, contents.size())) {
        image.error = String::format("%d bytes hold no header", static_cast<int>(contents.size()));
        return false;
    }
    size_t offset = 0;
    if (!checkTgaHeader(header, contents.size(), offset, image.error))
        return false;
    // Reached only with a checked header, so a refused read leaves the image empty but for its
    // error.
    image.contents = std::move(contents);
    image.fileSize = static_cast<int>(image.contents.size());
    image.header = header;
    image.pixels = reinterpret_cast<uint8_t*>(image.contents.data()) + offset;
    return true;
}

void encodeTga(const uint8_t* pixels, int width, int height, int bytesPerPixel, std::vector<uint8_t>& out)
{
    out.clear();
    // Any value but 3 counts as 4, and the source is then read four bytes per pixel.
    const int bpp = bytesPerPixel == 3 ? 3 : 4;
    TgaHeader header;
    header.imageType = 2;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.pixelDepth = static_cast<uint8_t>(bpp * 8);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    out.reserve(TgaHeader::kSize + count * bpp);
    header.write(out);
    const size_t start = out.size();
    // Grown before dst is taken, since a resize may move the storage.
    out.resize(start + count * bpp);
    uint8_t* dst = out.data() + start;
    for (size_t i = 0; i < count; ++i, pixels += bpp, dst += bpp) {
        dst[0] = pixels[2];
        dst[1] = pixels[1];
        dst[2] = pixels[0];
        if (bpp == 4)
            dst[3] = pixels[3];
    }
}
