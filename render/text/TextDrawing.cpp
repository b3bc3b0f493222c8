// Text from bitmap fonts on the 640 x 480 screen: one glyph quad per
// character through the font's shader, markup codes for colours and fonts,
// and the same walk measuring without drawing.
#include <algorithm>

#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/Shader.h"
#include "render/text/FontResource.h"

namespace {

constexpr int kCodeLength = 5;
constexpr int kSpace = 32;

bool isDigit(wchar_t c) { return c >= '0' && c <= '9'; }

// "^", "c", "f" or "l", three digits.
bool codeAt(const UCString& text, size_t i, wchar_t& kind, int& value)
{
    if (text[i] != '^' || i + kCodeLength > text.size())
        return false;
    const wchar_t k = text[i + 1];
    if ((k != 'c' && k != 'f' && k != 'l') || !isDigit(text[i + 2]) || !isDigit(text[i + 3]) || !isDigit(text[i + 4]))
        return false;
    kind = k;
    value = (text[i + 2] - '0') * 100 + (text[i + 3] - '0') * 10 + (text[i + 4] - '0');
    return true;
}

UCString prepare(const UCString& text)
{
    UCString out = gTranslation ? gTranslation->translate(text) : text;
    out.unescapeNewlines();
    return out;
}

UCString widen(const String& text)
{
    UCString wide;
    wide.fromString(text);
    return wide;
}

FontResource* fontOf(const ResourceHandle& handle)
{
    if (!handle.isValid() || !gResourceSystem)
        return nullptr;
    return dynamic_cast<FontResource*>(gResourceSystem->getIfFound(handle));
}

} // namespace

// The measuring font F of a handle and the font G its glyphs come from.
struct TextFonts {
    const FontResource* measure = nullptr;
    const FontResource* glyphs = nullptr;
    // The font an "f" code switched to.
    ResourceHandle switched;

    // False when the handle has no font or, with higher-resolution glyphs, that font has none.
    bool select(GraphicsSystem& graphics, const ResourceHandle& font, bool higherRes)
    {
        measure = fontOf(font);
        glyphs = higherRes ? fontOf(graphics.getHigherResFont(font)) : measure;
        return measure && glyphs;
    }
    // The font the game definitions name for the FontType.
    bool switchTo(GraphicsSystem& graphics, int fontType, bool higherRes)
    {
        ResourceHandle next;
        if (gResourceSystem && gGameDefinitions)
            gResourceSystem->request(gGameDefinitions->getFontName(fontType), next);
        switched = next;
        return select(graphics, switched, higherRes);
    }
    float width(int index) const { return GraphicsSystem::getCharWidth(*measure, *glyphs, index); }
    int height(int index) const { return measure->charData[static_cast<size_t>(index)].height; }
};

const ResourceHandle& GraphicsSystem::getHigherResFont(const ResourceHandle& font) const
{
    if (!font.isValid())
        return font;
    if (font.getIndex() == fontSmallDefault.getIndex())
        return fontDefault;
    if (font.getIndex() == fontDefault.getIndex())
        return fontLargeDefault;
    if (font.getIndex() == fontLargeDefault.getIndex())
        return fontVeryLargeDefault;
    return font;
}

int GraphicsSystem::getCharIndex(const FontResource& font, int character)
{
    const int byte = gTranslation ? gTranslation->unicodeToCodePage(character) : character;
    if (byte < 0 || byte >= FontResource::kCharCount)
        return -1;
    return font.charIndexes[static_cast<size_t>(byte)];
}

float GraphicsSystem::getCharWidth(const FontResource& font, const FontResource& glyphFont, int index)
{
    const FontCharData& glyph = glyphFont.charData[static_cast<size_t>(index)];
    if (glyph.height == 0)
        return 0.0f;
    return static_cast<float>(glyph.width) * static_cast<float>(font.charData[static_cast<size_t>(index)].height) /
           static_cast<float>(glyph.height);
}

void GraphicsSystem::drawText(const ResourceHandle& font, const String& text, int x, int y, const Color& color,
                              bool shadow, float alpha)
{
    drawText(font, widen(text), x, y, color, shadow, alpha);
}

void GraphicsSystem::drawText(const ResourceHandle& font, const UCString& text, int x, int y, const Color& color,
                              bool shadow, float alpha)
{
    const bool higherRes = r_higherResFonts.isValid() && r_higherResFonts.getBool();
    TextFonts fonts;
    if (!fonts.select(*this, font, higherRes))
        return;
    Shader* shader = getShader(fonts.glyphs->shader);
    if (!shader)
        return;
    bindShader(shader);

    const UCString shown = prepare(text);
    Color current = color;
    textColorStack.clear();
    const Color black = gColorSystem ? gColorSystem->getColor(kColorBlack) : Color(0.0f, 0.0f, 0.0f);
    const float x0 = static_cast<float>(x);
    float penX = x0;
    float penY = static_cast<float>(y);
    int lineHeight = 0;
    bool codes = true;
    for (size_t i = 0; i < shown.size(); ++i) {
        const wchar_t c = shown[i];
        wchar_t kind = 0;
        int value = 0;
        if (codeAt(shown, i, kind, value)) {
            i += kCodeLength - 1;
            if (!codes)
                continue;
            if (kind == 'l') {
                codes = false;
            } else if (kind == 'c') {
                if (value == kColorPop) {
                    current = textColorStack.empty() ? color : textColorStack.top();
                    textColorStack.pop();
                } else {
                    textColorStack.push(current);
                    current = gColorSystem ? gColorSystem->getColor(value) : color;
                }
            } else {
                Shader* next = fonts.switchTo(*this, value, higherRes) ? getShader(fonts.glyphs->shader) : nullptr;
                flushBatch(nullptr, false);
                if (!next)
                    return;
                bindShader(next);
            }
            continue;
        }
        if (c == '\n') {
            if (lineHeight == 0)
                lineHeight = fonts.height(0);
            penY += static_cast<float>(lineHeight) + textLayout.spaceBetweenTextLines;
            lineHeight = 0;
            penX = x0;
            continue;
        }
        if (c == '\t') {
            penX += 5.0f * fonts.width(kSpace) + 1.0f;
            continue;
        }
        const int index = getCharIndex(*fonts.measure, static_cast<int>(c));
        if (index < 0)
            continue;
        const float w = fonts.width(index);
        const int h = fonts.height(index);
        const FontCharData& glyph = fonts.glyphs->charData[static_cast<size_t>(index)];
        const float gh = static_cast<float>(h);
        if (shadow)
            addScreenQuadUV(Vector2(penX + 1.0f, penY + 1.0f), Vector2(penX + w + 1.0f, penY + gh + 1.0f), black, alpha,
                            glyph.left, 1.0f - glyph.bottom, glyph.right, 1.0f - glyph.top);
        addScreenQuadUV(Vector2(penX, penY), Vector2(penX + w, penY + gh), current, alpha, glyph.left,
                        1.0f - glyph.bottom, glyph.right, 1.0f - glyph.top);
        penX += w + 1.0f;
        lineHeight = std::max(lineHeight, h);
    }
    flushBatch(nullptr, false);
}

Vector2 GraphicsSystem::getTextSize(const ResourceHandle& font, const String& text)
{
    return getTextSize(font, widen(text));
}

Vector2 GraphicsSystem::getTextSize(const ResourceHandle& font, const UCString& text)
{
    if (text.empty())
        return Vector2();
    const bool higherRes = r_higherResFonts.isValid() && r_higherResFonts.getBool();
    TextFonts fonts;
    if (!fonts.select(*this, font, higherRes) || !fonts.glyphs->shader.isValid())
        return Vector2();

    const UCString shown = prepare(text);
    const float spacing = textLayout.spaceBetweenTextLines;
    float widest = 0.0f;
    float total = 0.0f;
    float line = 0.0f;
    int lineHeight = 0;
    bool lineEmpty = true;
    bool codes = true;
    for (size_t i = 0; i < shown.size(); ++i) {
        const wchar_t c = shown[i];
        wchar_t kind = 0;
        int value = 0;
        if (codeAt(shown, i, kind, value)) {
            i += kCodeLength - 1;
            if (codes && kind == 'l') {
                codes = false;
            } else if (codes && kind == 'f') {
                // A font that cannot be loaded keeps the current one.
                TextFonts next;
                if (next.switchTo(*this, value, higherRes)) {
                    fonts.switched = next.switched;
                    fonts.measure = next.measure;
                    fonts.glyphs = next.glyphs;
                }
            }
        } else if (c == '\n') {
            if (lineHeight == 0)
                lineHeight = fonts.height(0);
            total += static_cast<float>(lineHeight) + spacing;
            line = 0.0f;
            lineHeight = 0;
            lineEmpty = true;
        } else if (c == '\t') {
            line += 5.0f * fonts.width(kSpace) + 1.0f;
        } else {
            const int index = getCharIndex(*fonts.measure, static_cast<int>(c));
            if (index >= 0) {
                line += fonts.width(index) + 1.0f;
                lineHeight = std::max(lineHeight, fonts.height(index));
                lineEmpty = false;
            }
        }
        widest = std::max(widest, line);
    }
    if (!lineEmpty)
        total += static_cast<float>(lineHeight) + spacing;
    return Vector2(widest, total);
}
