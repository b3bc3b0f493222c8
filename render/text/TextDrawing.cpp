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

bool isDigit(wchar_t c) { return c >= '0' && c <= '9'; }

// "^", "c", "f" or "l", three digits.
bool codeAt(const UCString& text, size_t i, wchar_t& kind, int& value)
{
    // With 7 characters in the text a caret at 2 can still start a code, one at 3 cannot; the test
    // keeps the reads below inside the text.
    if (text[i] != '^' || i + kCodeLength > text.size())
        return false;
    const wchar_t k = text[i + 1];
    if ((k != 'c' && k != 'f' && k != 'l') || !isDigit(text[i + 2]) || !isDigit(text[i + 3]) || !isDigit(text[i + 4]))
        return false;
    kind = k;
    // For "^f012" this gives 0 * 100 + 1 * 10 + 2 = 12; three digits keep the value in 0 ... 999.
    value = (text[i + 2] - '0') * 100 + (text[i + 3] - '0') * 10 + (text[i + 4] - '0');
    return true;
}

// Drawing and measuring both pass their text through here, so that a measured size belongs to the
// text that is drawn. Newlines are unescaped after translation, which lets those inside a
// translation break lines too.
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
        // Layout heights stay those of the measuring font, while texture rectangles and shader
        // come from the glyph font. Both are read with the same record index, so their records
        // must be ordered alike.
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
        // On false the old pointers are already replaced and one may be null. A caller that wants
        // to go on must try the switch on a separate TextFonts, as Measure does.
        return select(graphics, switched, higherRes);
    }
    float width(int index) const { return GraphicsSystem::getCharWidth(*measure, *glyphs, index); }
    int height(int index) const { return measure->charData[static_cast<size_t>(index)].height; }
};

// Moves one step up the default fonts, from small to default to large to very large; any other
// font is returned as it is.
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

// Takes two lookups: the character becomes a code page byte, and the byte picks an entry of the
// font's table. -1 means there is nothing to draw, so it must be tested for before charData is
// indexed.
int GraphicsSystem::getCharIndex(const FontResource& font, int character)
{
    const int byte = gTranslation ? gTranslation->unicodeToCodePage(character) : character;
    if (byte < 0 || byte >= FontResource::kCharCount)
        return -1;
    return font.charIndexes[static_cast<size_t>(byte)];
}

// Scales the glyph to the measuring font's height and keeps its proportions: a record 24 wide and
// 32 high, against a measuring height of 16, gives 24 * 16 / 32 = 12. The test for height 0 avoids
// a division by zero.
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
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // Goes straight to the untraced drawing, since the UCString overload would trace the same text
    // a second time.
    if (traced(DrawCall::kText, font, fx, fy, fx, fy, color, alpha, shadow ? 1 : 0, text))
        drawTextUntraced(font, widen(text), x, y, color, shadow, alpha);
}

namespace {

// The walk drawing and measuring share: codes (until an "l"), newlines with
// entry 0's height for an empty line, tabs and the glyphs of the measuring
// font, each handed to the visitor in order. A visitor's font returning
// false ends the walk.
template <class Visitor>
void walkText(const UCString& shown, TextFonts& fonts, Visitor& visitor)
{
    constexpr int kSpace = 32;
    int lineHeight = 0;
    bool codes = true;
    for (size_t i = 0; i < shown.size(); ++i) {
        const wchar_t c = shown[i];
        wchar_t kind = 0;
        int value = 0;
        if (codeAt(shown, i, kind, value)) {
            i += kCodeLength - 1;
            // After an "l" later codes are still swallowed, not shown as text, but have no effect.
            if (!codes)
                continue;
            if (kind == 'l')
                codes = false;
            else if (kind == 'c')
                visitor.color(value);
            else if (!visitor.font(value))
                return;
        } else if (c == '\n') {
            if (lineHeight == 0)
                lineHeight = fonts.height(0);
            visitor.newline(lineHeight);
            lineHeight = 0;
        } else if (c == '\t') {
            // A tab is a fixed distance, not a jump to a column: with record 32 at 6 wide it is 5
            // * 6 + 1 = 31.
            visitor.advance(5.0f * fonts.width(kSpace) + 1.0f);
        } else {
            const int index = GraphicsSystem::getCharIndex(*fonts.measure, static_cast<int>(c));
            if (index < 0)
                continue;
            const int height = fonts.height(index);
            visitor.glyph(index, fonts.width(index), height);
            lineHeight = std::max(lineHeight, height);
        }
    }
    visitor.end(lineHeight);
}

} // namespace

void GraphicsSystem::drawText(const ResourceHandle& font, const UCString& text, int x, int y, const Color& color,
                              bool shadow, float alpha)
{
    String narrow;
    // The narrow copy serves the trace alone, so it is built only while tracing.
    if (trace_)
        for (wchar_t c : text)
            narrow += static_cast<char>(c < 256 ? c : '?');
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (traced(DrawCall::kText, font, fx, fy, fx, fy, color, alpha, shadow ? 1 : 0, narrow))
        drawTextUntraced(font, text, x, y, color, shadow, alpha);
}

void GraphicsSystem::drawTextUntraced(const ResourceHandle& font, const UCString& text, int x, int y,
                                      const Color& color, bool shadow, float alpha)
{
    const bool higherRes = r_higherResFonts.isValid() && r_higherResFonts.getBool();
    TextFonts fonts;
    if (!fonts.select(*this, font, higherRes))
        return;
    Shader* shader = getShader(fonts.glyphs->shader);
    if (!shader)
        return;
    bindShader(shader);
    // The stack belongs to the graphics system and outlives the call; colours an earlier text
    // pushed but did not pop would otherwise turn up in this one.
    textColorStack.clear();

    struct Pen {
        GraphicsSystem& graphics;
        TextFonts& fonts;
        bool higherRes;
        const Color& given;
        bool shadow;
        float alpha;
        float x0;
        float x;
        float y;
        Color current;
        Color black;

        // A colour code saves the colour in force before taking its own, so nested codes are
        // undone one by one with kColorPop.
        void color(int value)
        {
            Stack<Color>& stack = graphics.textColorStack;
            if (value == kColorPop) {
                current = stack.empty() ? given : stack.top();
                stack.pop();
            } else {
                stack.push(current);
                current = gColorSystem ? gColorSystem->getColor(value) : given;
            }
        }
        // The glyphs so far go with their font; a font that cannot draw ends the text.
        bool font(int fontType)
        {
            Shader* next =
                fonts.switchTo(graphics, fontType, higherRes) ? graphics.getShader(fonts.glyphs->shader) : nullptr;
            // The batched quads must go out while their own shader is still bound, so the flush
            // comes before bindShader. It also runs when next is null, because the walk then stops
            // without reaching end.
            graphics.flushBatch(nullptr, false);
            if (next)
                graphics.bindShader(next);
            return next != nullptr;
        }
        void newline(int lineHeight)
        {
            y += static_cast<float>(lineHeight) + graphics.textLayout.spaceBetweenTextLines;
            x = x0;
        }
        void advance(float width) { x += width; }
        void glyph(int index, float w, int height)
        {
            const FontCharData& g = fonts.glyphs->charData[static_cast<size_t>(index)];
            const float h = static_cast<float>(height);
            // The shadow is the same quad one unit right and down, added first so that the glyph
            // covers it.
            if (shadow)
                graphics.addScreenQuadUV(Vector2(x + 1.0f, y + 1.0f), Vector2(x + w + 1.0f, y + h + 1.0f), black, alpha,
                                         g.left, 1.0f - g.bottom, g.right, 1.0f - g.top);
            // The record counts from the texture's top, the quad's coordinates from its bottom:
            // top 0.25 and bottom 0.5 become 0.75 and 0.5.
            graphics.addScreenQuadUV(Vector2(x, y), Vector2(x + w, y + h), current, alpha, g.left, 1.0f - g.bottom,
                                     g.right, 1.0f - g.top);
            // One unit separates the glyphs. Measure::glyph adds the same, and the two must stay
            // equal or centred texts move off their place.
            x += w + 1.0f;
        }
        void end(int) { graphics.flushBatch(nullptr, false); }
    };
    const float x0 = static_cast<float>(x);
    Pen pen{*this,
            fonts,
            higherRes,
            color,
            shadow,
            alpha,
            x0,
            x0,
            static_cast<float>(y),
            color,
            gColorSystem ? gColorSystem->getColor(kColorBlack) : Color(0.0f, 0.0f, 0.0f)};
    walkText(prepare(text), fonts, pen);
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

    struct Measure {
        GraphicsSystem& graphics;
        TextFonts& fonts;
        bool higherRes;
        float spacing;
        float widest = 0.0f;
        float total = 0.0f;
        float line = 0.0f;
        bool lineEmpty = true;

        void color(int) {}
        // A font that cannot be loaded keeps the current one.
        bool font(int fontType)
        {
            // Tried on a separate object, because a failed switch would leave fonts without usable
            // pointers for the rest of the walk.
            TextFonts next;
            if (next.switchTo(graphics, fontType, higherRes))
                fonts = next;
            return true;
        }
        void newline(int lineHeight)
        {
            total += static_cast<float>(lineHeight) + spacing;
            line = 0.0f;
            lineEmpty = true;
        }
        void advance(float width)
        {
            line += width;
            // Updated at each step, so the last line counts without a newline after it. Glyphs 10
            // and 8 wide reach 11 + 9 = 20.
            widest = std::max(widest, line);
        }
        void glyph(int, float w, int)
        {
            advance(w + 1.0f);
            lineEmpty = false;
        }
        void end(int lineHeight)
        {
            // A last line without glyphs adds nothing, so "A" followed by a newline is as high as
            // "A" alone.
            if (!lineEmpty)
                total += static_cast<float>(lineHeight) + spacing;
        }
    };
    Measure measure{*this, fonts, higherRes, textLayout.spaceBetweenTextLines};
    walkText(prepare(text), fonts, measure);
    return Vector2(measure.widest, measure.total);
}
