// The texture tools run from the console and, for the build commands, at
// start-up: TGA sources turned into rtx and ctx chains, ctx turned back into
// TGA, artwork padded onto a power-of-two canvas, and four generated images.
// Everything they write replaces its file whole in the user's asset override
// folder (the generated images in the user folder), never the installed assets.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/String.h"

namespace TextureTools {

// "convertTexture", "convertTextureDirectory", "generateTextures",
// "buildRtxs", "buildCtxs", "buildTgas", "compressTexture", "uncompressTexture".
void registerCommands();

// A 24-bit TGA of the asset folder placed in the middle of a newWidth x
// newHeight canvas of 32-bit pixels, the key colour (170, 170, 170) made
// transparent.
void convertTexture(const String& fileName, int newWidth, int newHeight);
// directory/textureName/textureName000.tga and on, count files.
void convertTextureDirectory(const String& directory, const String& textureName, int count, int newWidth,
                             int newHeight);
// Every rtx and TGA of the asset folder newer than its ctx (or without one)
// gets a ctx; the number written.
int buildCtxs();
// Every ctx and TGA newer than its rtx (or without one) gets an rtx.
int buildRtxs();
// Every ctx without a TGA of its name gets one.
int buildTgas();
// Development aids on two fixed files.
void compressTexture();
void uncompressTexture();
// "whiteSwipe.tga", "swipeSquare.tga", "whiteStar.tga" and "noise.tga" into the user folder.
void generateTextures();
// The first three's grey pixels, 3 bytes each, bottom row first, as generateTextures writes
// them (64 x 64, 64 x 64, 16 x 16); the sample's effect textures are painted from them.
void paintWhiteSwipe(std::vector<uint8_t>& pixels);
void paintSwipeSquare(std::vector<uint8_t>& pixels);
void paintWhiteStar(std::vector<uint8_t>& pixels);

// The fixed files of the development aids.
constexpr const char* kCompressSource = "Textures/areas/grasslands/floor_earth_05.tga";
constexpr const char* kCompressTarget = "Textures/areas/grasslands/floor_earth_05.ctx";
constexpr const char* kUncompressSource = "Textures/areas/grasslands/floor_earth_01.ctx";
constexpr const char* kUncompressTarget = "Textures/areas/grasslands/floor_earth_01-test.tga";

} // namespace TextureTools
