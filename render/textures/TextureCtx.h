// Compressed textures ("ctx"): a whole mip chain in the S3TC block formats
// DXT1, DXT3 or DXT5 behind a five-word header (height, width, bytes per
// pixel, level count, FourCC; 32-bit little-endian), then, for a square
// texture, its smallest levels again as plain pixels (the tail). Our own
// encoder writes DXT1 for 3 bytes per pixel and DXT5 otherwise; DXT3 is
// read only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/FileSystem.h"
#include "render/textures/TextureBase.h"

// Where the parts of a checked ctx file lie.
struct CtxLayout {
    static constexpr int kHeaderSize = 20;
    static constexpr int kMaxLevels = 16;

    int width = 0;
    int height = 0;
    // As the header says (a stored 0 read as 1): the tail's pixels.
    int fileBytesPerPixel = 0;
    // Of the decoded pixels: the header's for DXT1, 4 for DXT3 and DXT5.
    int bytesPerPixel = 0;
    int mipCount = 0;
    int format = 2;
    uint32_t fourCC = 0;
    // From the start of the file.
    size_t levelOffset[kMaxLevels] = {};
    size_t levelBytes[kMaxLevels] = {};
    size_t tailOffset = 0;
    size_t tailBytes = 0;
    // The first level the tail repeats (its pixels run on through the smaller levels).
    int tailFirstLevel = 0;
    size_t decodedSize = 0;
};

class TextureCtx : public TextureBase {
public:
    enum Format { kDxt1 = 0, kDxt3 = 1, kDxt5 = 2 };
    static constexpr uint32_t kFourCCDxt1 = 0x31545844;
    static constexpr uint32_t kFourCCDxt3 = 0x33545844;
    static constexpr uint32_t kFourCCDxt5 = 0x35545844;
    static constexpr int kMaxSize = 65535;

    TextureCtx();
    ~TextureCtx() override;

    // The pixels are the whole chain, level after level (level k of
    // max(1, width >> k) x max(1, height >> k) pixels). False, with nothing
    // written, for a size that is 0 or not a power of two, bytes per pixel
    // other than 3 or 4, a level count outside 1 to the full chain, or a file
    // that cannot be written (replaced whole when it is closed).
    bool save(const uint8_t* pixels, int width, int height, int bytesPerPixel, int mipCount, const String& fileName,
              int kind = kDirUserOverride);
    // The same file in memory.
    bool encode(const uint8_t* pixels, int width, int height, int bytesPerPixel, int mipCount,
                std::vector<uint8_t>& out);
    // Adds the extension "ctx" when missing, reads the file whole and decodes
    // every level. False, with no pixels, when the file is missing or refused
    // (getError says why).
    bool load(const String& fileName);
    bool loadFromMemory(std::vector<char> contents);

    // Checks a header against the file's size: sizes 1 to 65535, 3 or 4 bytes
    // per pixel, 1 to the full number of levels, and exactly the whole blocks
    // of every level and the tail of a square texture. An unknown FourCC
    // takes previousFormat.
    static bool readLayout(const uint8_t* data, size_t size, int previousFormat, CtxLayout& layout, String& error);
    // Decodes every level of a checked file into out (layout.decodedSize bytes).
    static void decompress(const uint8_t* file, const CtxLayout& layout, uint8_t* out);
    // 0 for "DXT1", 1 for "DXT3", 2 for anything else.
    static int formatFromFourCC(uint32_t fourCC);

    // One level in the current format, its blocks appended to out.
    void compressLevel(const uint8_t* pixels, int width, int height, int bytesPerPixel, std::vector<uint8_t>& out);
    // The pair of the block's 5:6:5 colours farthest apart, the first such pair in order.
    static void findColorEndpoints(const uint16_t* colors, int count, uint16_t& color0, uint16_t& color1);
    // The 2-bit index of each entry of a block set in validMask (bit 4y + x).
    static uint32_t encodeColorIndices(const uint16_t colors[16], const uint8_t alphas[16], uint16_t validMask,
                                       uint16_t color0, uint16_t color1, bool threeColor);
    static void findAlphaEndpoints(const uint8_t* alphas, int count, uint8_t& alpha0, uint8_t& alpha1);
    static void encodeDxt5AlphaIndices(const uint8_t alphas[16], uint16_t validMask, uint8_t alpha0, uint8_t alpha1,
                                       uint8_t out[6]);

    // After a load: every level decoded, level 0 first.
    const uint8_t* getPixels() const { return decoded_.empty() ? nullptr : decoded_.data(); }
    size_t getPixelsSize() const { return decoded_.size(); }
    int getWidth() const { return layout_.width; }
    int getHeight() const { return layout_.height; }
    // Of the decoded pixels (4 for DXT3 and DXT5 whatever the header says).
    int getBytesPerPixel() const { return layout_.bytesPerPixel; }
    int getMipCount() const { return layout_.mipCount; }
    const CtxLayout& getLayout() const { return layout_; }
    const std::vector<char>& getContents() const { return contents_; }
    int getFormat() const { return format_; }
    // The encoder's format; save chooses it by bytes per pixel.
    void setFormat(int format) { format_ = format; }
    const String& getError() const { return error_; }

private:
    void release();

    std::vector<char> contents_;
    CtxLayout layout_;
    std::vector<uint8_t> decoded_;
    int format_ = kDxt5;
    String error_;
};
