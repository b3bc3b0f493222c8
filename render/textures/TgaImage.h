// Uncompressed true-colour TGA images: the reader of the texture tools'
// sources and the encoder behind every TGA the program writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/String.h"

// The 18-byte header, its 16-bit fields little-endian in the file.
struct TgaHeader {
    static constexpr int kSize = 18;

    uint8_t imageIdLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapOrigin = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t imageDescriptor = 0;

    // The fields as stored; false when fewer than 18 bytes are there.
    bool read(const uint8_t* data, size_t size);
    // Appends the 18 bytes.
    void write(std::vector<uint8_t>& out) const;
    // Bit 5 of the descriptor: rows run top-down. Readers keep the bit but do not apply it.
    bool isTopDown() const { return (imageDescriptor & 0x20) != 0; }
};

// What readTgaImage fills: the file whole, its header and where the pixels
// begin (B, G, R(, A) per pixel, rows in file order).
class TgaImage {
public:
    TgaImage();
    void release();

    int getWidth() const { return header.width; }
    int getHeight() const { return header.height; }
    int getBytesPerPixel() const { return header.pixelDepth / 8; }

    std::vector<char> contents;
    int fileSize = 0;
    // Inside the contents; the tools may change the pixels in place.
    uint8_t* pixels = nullptr;
    TgaHeader header;
    // Why the last read refused the bytes; empty when the file was missing or read.
    String error;
};

// Accepts image type 2 (uncompressed true colour), no colour map, 24 or 32
// bits per pixel, a size of at least 1 x 1 and the whole pixel block inside
// the file (after the header and the image ID field). False otherwise, with
// the reason in error; pixelOffset is where the pixels start.
bool checkTgaHeader(const TgaHeader& header, size_t fileSize, size_t& pixelOffset, String& error);

// Adds the extension "tga" when missing and reads the file whole.
bool readTgaImage(TgaImage& image, const String& fileName);
// The same on bytes already read (kept by the image).
bool readTgaImage(TgaImage& image, std::vector<char> contents);

// A whole TGA file: type 2, pixel depth 24 for 3 bytes per pixel else 32,
// descriptor 0 (origin at the lower left), the pixels (R, G, B(, A)) stored
// as B, G, R(, A) in the rows' order as given.
void encodeTga(const uint8_t* pixels, int width, int height, int bytesPerPixel, std::vector<uint8_t>& out);
