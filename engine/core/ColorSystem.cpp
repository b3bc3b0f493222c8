/*
 * Keeps one global table of colours and converts in both directions: an index, a name or three
 * floats into a colour, and an index or a name into a markup code. The lookup by name into an out
 * parameter goes through gColorSystem, so create has to run before it, while the code-making
 * functions need no table.
 */
#include "engine/core/ColorSystem.h"

#include "engine/core/Markup.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"

ColorSystem* gColorSystem = nullptr;

void ColorSystem::create()
{
    // A repeated call keeps the existing table, so references handed out by getColor stay valid.
    if (!gColorSystem)
        gColorSystem = new ColorSystem();
}

void ColorSystem::destroy()
{
    delete gColorSystem;
    gColorSystem = nullptr;
}

ColorSystem::ColorSystem()
    : mColors{
#define GV_COLOR_VALUE(name, r, g, b) Color(r, g, b),
          GV_NAMED_COLORS(GV_COLOR_VALUE)
#undef GV_COLOR_VALUE
              Color(GV_UNNAMED_COLOR_RGB),
      }
{
}

const Color& ColorSystem::getColor(int index) const
{
    if (index < 0 || index >= kColorCount)
        index = kColorWhite;
    return mColors[index];
}

Color ColorSystem::parseColor(const String& text) const
{
    if (text.empty())
        return mColors[kColorBlack];
    ColorType type = colorTypeFromName(text);
    if (type != kColorNone)
        return getColor(type);

    Color c;
    TokenParser parser;
    parser.setText(text.data(), text.length(), false);
    parser.getFloat(c.r, true);
    parser.getFloat(c.g, true);
    parser.getFloat(c.b, true);
    return c;
}

void ColorSystem::getColorByName(const String& text, Color& out)
{
    if (!gColorSystem) {
        reportError("Color system not available yet!\n");
        return;
    }
    out = gColorSystem->parseColor(text);
}

String ColorSystem::getColorCode(int index)
{
    // The fallback keeps the number within 0..148, so the code has exactly three digits: index 5
    // gives "^c005".
    if (index < 0 || index >= kColorCount)
        index = kColorWhite;
    return makeMarkupCode('c', index);
}

String ColorSystem::getColorCode(const String& name) { return getColorCode(colorTypeFromName(name)); }
