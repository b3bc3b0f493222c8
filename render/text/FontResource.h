// A bitmap font: a "fnt" file maps each byte of the code page to a
// rectangle of the font's texture, "Textures/Fonts/" + name + ".tga", drawn
// through the Interface shader of that texture.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/resources/Resource.h"

struct FontCharData {
    // The glyph's rectangle in the texture, from its top-left corner, 0 ... 1.
    float left = -1.0f;
    float top = -1.0f;
    float right = -1.0f;
    float bottom = -1.0f;
    // Its size on the 640 x 480 screen.
    int width = -1;
    int height = -1;
};

class FontResource : public Resource {
public:
    static constexpr int kCharCount = 256;

    FontResource();
    ~FontResource() override;

    // The "fnt" processor: whole file, reloadable, no stand-in.
    static void registerProcessor();
    // Reads the file and requests the shader of its texture; keeps no data.
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);
    // Only the numbers, in their fixed order: "size" and one integer,
    // "charIndexes" "{" 256 integers "}", "charData" "{" 256 records of four
    // floats and two integers "}". The words are not compared and missing
    // numbers read 0; an index outside -1 ... 255 becomes -1.
    void parse(const void* data, int length);

    // The file's name without folders and extension.
    String name;
    int size = 0;
    Array<int> charIndexes;
    Array<FontCharData> charData;
    ResourceHandle shader;
};
