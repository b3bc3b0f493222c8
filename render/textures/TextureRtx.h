// Raw textures ("rtx"): a texture's whole mip chain as plain pixels behind a
// four-word header (width, height, bytes per pixel, level count, each a
// 32-bit little-endian word), and the chain builder with its 1-2-2-1
// down-sampling filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/FileSystem.h"
#include "render/textures/TextureBase.h"

// Where the levels of a checked rtx file lie.
struct RtxLayout {
    static constexpr int kHeaderSize = 16;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    int mipCount = 0;
    size_t chainSize = 0;
};

class TextureRtx : public TextureBase {
public:
    static constexpr int kMaxSize = 65535;

    TextureRtx();
    ~TextureRtx() override;

    // Stores the size and builds the chain from the pixels (not kept). With
    // swapRedBlue the first and third byte of every given pixel are exchanged
    // in place first (BGR to RGB: the caller's buffer changes). False, with
    // nothing held, for a size that is not a power of two of at most 65535,
    // or bytes per pixel other than 3 or 4.
    bool setImage(uint8_t* pixels, int width, int height, int bytesPerPixel, bool swapRedBlue);
    // The chain of setImage or load to fileName, or to the name + ".rtx" when
    // it is empty, replacing the file whole when it is closed. False when
    // there is nothing to write or the file could not be written.
    bool save(const String& fileName, int kind = kDirUserOverride) const;
    // Adds the extension "rtx" when missing and reads the file whole; the
    // chain stays inside the file contents. False when the file is missing
    // or refused (getError says why).
    bool load(const String& fileName);
    bool loadFromMemory(std::vector<char> contents);

    // Checks a header against the bytes that follow it: sizes 1 to 65535
    // (the words hold 16-bit values), 3 or 4 bytes per pixel, 1 to the full
    // number of levels, and exactly the chain's bytes after the header.
    static bool readLayout(const uint8_t* data, size_t size, RtxLayout& layout, String& error);

    // The chain of the held pixels (level 0 is copied in already).
    void buildMipChain();
    // One level from the one before it, w x h being the previous level's size.
    void downsampleLevel(const uint8_t* source, int w, int h, uint8_t* target);
    // Adds one weighted sample of the previous level to the running sum;
    // outside the level it is left out (edge flag) or wrapped.
    void filterSample(const uint8_t* source, int w, int h, int x, int y, int channel, int weight);

    // A whole chain of a power-of-two image, level 0 first; used by the rtx builder too.
    static void makeMipChain(const uint8_t* pixels, int width, int height, int bytesPerPixel, bool edge,
                             std::vector<uint8_t>& chain);
    static size_t chainBytes(int width, int height, int bytesPerPixel, int mipCount);

    const uint8_t* getChain() const { return chain_; }
    size_t getChainSize() const { return chainSize_; }
    size_t getLevelSize() const { return levelSize_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getBytesPerPixel() const { return bytesPerPixel_; }
    int getMipCount() const { return mipCount_; }
    const String& getError() const { return error_; }

    String name;
    // Samples outside a level are left out of the filter.
    bool edge = true;

private:
    void release();

    std::vector<char> contents_;
    const uint8_t* source_ = nullptr;
    uint16_t width_ = 0;
    uint16_t height_ = 0;
    std::vector<uint8_t> ownedChain_;
    const uint8_t* chain_ = nullptr;
    bool ownsChain_ = false;
    size_t levelSize_ = 0;
    size_t chainSize_ = 0;
    int bytesPerPixel_ = 0;
    int mipCount_ = 0;
    int sum_ = 0;
    int weights_ = 0;
    String error_;
};
