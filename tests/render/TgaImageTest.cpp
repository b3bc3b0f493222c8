// TGA reading and writing: what is accepted, where the pixels start, and the
// bytes the writer lays down.
#include <gtest/gtest.h>

#include <vector>

#include "render/textures/TgaImage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes small TGA files byte by byte, passes them to readTgaImage through read, and checks the
// bytes that encodeTga produces. The 18 header bytes are set by hand and not with TgaHeader, so
// the reader is held to the format's fixed offsets. Reading keeps the stored channel order, while
// writing turns R, G, B into B, G, R; the last test feeds the writer's output back to the reader.
Bytes tga(int type, int depth, int width, int height, int idLength, uint8_t descriptor = 0)
{
    Bytes file = {static_cast<uint8_t>(idLength),
                  0,
                  static_cast<uint8_t>(type),
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  static_cast<uint8_t>(width & 0xFF),
                  static_cast<uint8_t>(width >> 8),
                  static_cast<uint8_t>(height & 0xFF),
                  static_cast<uint8_t>(height >> 8),
                  static_cast<uint8_t>(depth),
                  descriptor};
    file.resize(file.size() + idLength, 'i');
    // The pixel bytes count up from 0 and wrap after 255, so a value tells its own offset from the
    // start of the pixels.
    for (int i = 0; i < width * height * depth / 8; ++i)
        file.push_back(static_cast<uint8_t>(i));
    return file;
}

bool read(const Bytes& file, TgaImage& image)
{
    return readTgaImage(image, std::vector<char>(file.begin(), file.end()));
}

TEST(TgaImageTest, PixelsStartAfterTheHeaderAndTheImageIdAndStayAsStored)
{
    TgaImage image;
    ASSERT_TRUE(read(tga(2, 32, 3, 2, 10, 0x28), image));
    // 18 header bytes and an id of 10 put the first pixel at 28.
    EXPECT_EQ(image.pixels - reinterpret_cast<const uint8_t*>(image.contents.data()), 28);
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getBytesPerPixel(), 4);
    EXPECT_EQ(image.pixels[5], 5) << "B, G, R, A as in the file";
    EXPECT_EQ(image.header.imageDescriptor, 0x28) << "the origin bits are kept, not applied";
    EXPECT_TRUE(image.header.isTopDown());
    EXPECT_EQ(image.fileSize, 28 + 3 * 2 * 4);
}

TEST(TgaImageTest, OnlyWholeUncompressedTrueColourImagesAreAccepted)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes colourMapped = tga(2, 24, 2, 2, 0);
    // Byte 1 declares a colour map. The image type stays 2, so this byte alone must cause the
    // refusal.
    colourMapped[1] = 1;
    Bytes short1 = tga(2, 24, 4, 4, 3);
    // 68 bytes remain where 18 + 3 + 48 = 69 are needed. A check that forgot the id would ask for
    // only 66 and accept the file.
    short1.pop_back();
    const Case cases[] = {
        {"run-length encoded", tga(10, 24, 2, 2, 0)},
        {"colour-mapped", colourMapped},
        {"16 bits", tga(2, 16, 2, 2, 0)},
        {"0 wide", tga(2, 24, 0, 2, 0)},
        {"a byte short of its pixels", short1},
        {"only the header's start", Bytes(10, 2)},
    };
    for (const Case& c : cases) {
        TgaImage image;
        EXPECT_FALSE(read(c.file, image)) << c.what;
        EXPECT_EQ(image.pixels, nullptr) << c.what;
        EXPECT_FALSE(image.error.empty()) << c.what;
    }
    // 65535 x 2 at 32 bits: the size is counted in 64 bits and the short file refused.
    Bytes wide = tga(2, 32, 1, 1, 0);
    // Bytes 12 and 13 are the width, low byte first. The header now asks for 65535 x 2 x 4 =
    // 524280 pixel bytes, and the file holds 4.
    wide[12] = wide[13] = 0xFF;
    wide[14] = 2;
    TgaImage image;
    EXPECT_FALSE(read(wide, image));
}

TEST(TgaImageTest, TheWriterSwapsRedAndBlueAndDeclaresTheLowerLeftOrigin)
{
    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes out;
    encodeTga(rgba.data(), 2, 1, 4, out);
    ASSERT_EQ(out.size(), 18u + 8u);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(out[12], 2);
    EXPECT_EQ(out[14], 1);
    EXPECT_EQ(out[16], 32);
    EXPECT_EQ(out[17], 0);
    // Only the first and third byte of a pixel change places; alpha stays fourth.
    EXPECT_EQ(Bytes(out.begin() + 18, out.end()), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
    const Bytes rgb = {10, 20, 30};
    // Reuses the vector that still holds the first image, so the encoder must replace its contents
    // and not append to them.
    encodeTga(rgb.data(), 1, 1, 3, out);
    EXPECT_EQ(out[16], 24);
    EXPECT_EQ(Bytes(out.begin() + 18, out.end()), (Bytes{30, 20, 10}));
    TgaImage back;
    ASSERT_TRUE(read(out, back));
    EXPECT_FALSE(back.header.isTopDown());
}

} // namespace
