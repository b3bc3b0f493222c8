/*
 * Loads bitmap fonts for the resource system. registerProcessor hands over create as the loader
 * for the "fnt" extension, and without a resource system does nothing. create names a new font
 * after its file, has parse read the glyph numbers and then requests the shader of the font's
 * texture. parse fills the two arrays in place, so it relies on the constructor having sized them.
 */
#include "render/text/FontResource.h"

#include "engine/core/TokenParser.h"
#include "engine/diag/MemorySystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "render/shaders/defs/ShaderDefinition.h"
#include "render/shaders/defs/ShaderSystem.h"

FontResource::FontResource()
    : charIndexes(static_cast<size_t>(kCharCount), -1), charData(static_cast<size_t>(kCharCount))
{
}

FontResource::~FontResource() = default;

void FontResource::registerProcessor()
{
    if (gResourceSystem)
        gResourceSystem->registerFileProcessor("fnt", &create, nullptr, kMemoryGraphics, true, String(), true, nullptr);
}

namespace {

void skipWord(TokenParser& parser)
{
    String word;
    parser.getToken(word, true);
}

} // namespace

void FontResource::parse(const void* data, int length)
{
    TokenParser parser;
    parser.setText(data, length, true);
    skipWord(parser);
    size = parser.getInt(true);
    // Skips "charIndexes" and its "{"; a word too few or too many here would shift the numbers
    // that follow.
    skipWord(parser);
    skipWord(parser);
    for (int& index : charIndexes) {
        index = parser.getInt(true);
        // Anything else would index past the glyph records.
        if (index < -1 || index >= kCharCount)
            index = -1;
    }
    skipWord(parser);
    skipWord(parser);
    skipWord(parser);
    for (FontCharData& glyph : charData) {
        glyph.left = parser.getFloat(true);
        glyph.top = parser.getFloat(true);
        glyph.right = parser.getFloat(true);
        glyph.bottom = parser.getFloat(true);
        glyph.width = parser.getInt(true);
        glyph.height = parser.getInt(true);
    }
}

Resource* FontResource::create(const String& fileName, void* data, uint32_t length, int)
{
    auto* font = new FontResource;
    String base = FileSystem::stripDirectories(fileName);
    FileSystem::removeExtension(base);
    font->name = base;
    font->parse(data, static_cast<int>(length));
    // For a file "x/a.fnt" base is "a" and the texture "Textures/Fonts/a.tga". Without a shader
    // system the handle stays as constructed.
    if (gShaderSystem)
        gShaderSystem->requestShader("Textures/Fonts/" + base + ".tga", font->shader, kShaderKindInterface);
    return font;
}
