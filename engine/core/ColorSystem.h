// The table of the 149 named colours, indexed by ColorType. Displayed text
// switches colour with "^c" and a three-digit index into this table.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/ColorType.h"
#include "engine/core/String.h"

class ColorSystem {
public:
    static constexpr int kColorCount = kColorTypeCount;

    static void create();
    static void destroy();

    ColorSystem();

    // Any index outside 0..148 (markup codes may carry negative or missing
    // digits) gives entry 0, White.
    const Color& getColor(int index) const;

    // Empty text gives Black; a colour name (any case) gives its entry;
    // anything else (and "None") is read as up to three floats r g b, missing ones 0.
    Color parseColor(const String& text) const;
    // parseColor on the global table; without one, reports an error and leaves out alone.
    static void getColorByName(const String& text, Color& out);

    // "^c" and the index in three digits; an index outside the table gives White's code.
    static String getColorCode(int index);
    // The code of a colour name; an unknown name gives that of None (146).
    static String getColorCode(const String& name);

private:
    Color mColors[kColorCount];
};

extern ColorSystem* gColorSystem;
