// The screenshot formats: JPEG (libjpeg, quality 75, baseline) and PNG
// (libpng, 8-bit RGB). Pixels are R, G, B, rows bottom-up as the framebuffer
// gives them; the files show the picture upright. Each file is encoded in
// memory and then replaces its name whole in the user folder.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/String.h"

// False, with one reported line, when the library refuses the image.
bool encodeJpegImage(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out);
bool encodePngImage(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out);

// Into the writable user folder (kDirUser); false when nothing was written.
bool writeJpegImage(const uint8_t* pixels, int width, int height, const String& fileName);
bool writePngImage(const uint8_t* pixels, int width, int height, const String& fileName);
