// The converter behind "buildRtxs": a TGA source to its rtx file, the
// chain made with the same filter as TextureRtx.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/FileSystem.h"
#include "render/textures/TgaImage.h"

class RtxBuilder {
public:
    // Reads name + ".tga", builds the chain and writes name + ".rtx" into the
    // folder of kind. False when the source is missing or refused (getError
    // says why when it was refused) or the file could not be written.
    bool convertFile(const String& textureName, int kind = kDirUserOverride);
    bool convert(int kind = kDirUserOverride);
    bool readTga();
    // Red and blue exchanged, then the chain.
    void buildMipChain();
    bool writeRtx(int kind);
    void release();

    const std::vector<uint8_t>& getChain() const { return chain_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getBytesPerPixel() const { return bytesPerPixel_; }
    int getMipCount() const { return mipCount_; }
    const String& getError() const { return error_; }

    String name;
    bool edge = true;

private:
    TgaImage tga_;
    std::vector<uint8_t> chain_;
    size_t levelSize_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bytesPerPixel_ = 0;
    int mipCount_ = 0;
    String error_;
};
