/*
 * Checks the text codes made of a caret, a kind letter and three digits: building them, parsing
 * one at a given position and stripping them from a text. Parsing is run on narrow and wide
 * strings, which must agree.
 */
#include <gtest/gtest.h>

#include "engine/core/Markup.h"

TEST(Markup, MakeMarkupCode)
{
    EXPECT_EQ(makeMarkupCode('c', 5), "^c005");
    EXPECT_EQ(makeMarkupCode('f', 123), "^f123");
    // The old content must be replaced, not appended to.
    String out = "old";
    makeMarkupCode(out, 'l', 0);
    EXPECT_EQ(out, "^l000");
}

TEST(Markup, ParseMarkupCodeTable)
{
    struct Case {
        const char* text;
        int index;
        bool found;
        int kind;
        int value;
    };
    const Case cases[] = {
        {"^c005", 0, true, 'c', 5},
        {"ab^f123cd", 2, true, 'f', 123},
        {"^l000", 0, true, 'l', 0},
        {"^x123", 0, false, 0, 0},
        {"x^c12", 1, false, 0, 0}, // the last four characters
        {"^c005", 1, false, 0, 0},
        {"^c005", -1, false, 0, 0},
        {"^c005", 99, false, 0, 0},
        {"", 0, false, 0, 0},
        {"^c0a5", 0, true, 'c', 10 * ('a' - '0') + 5}, // digits are not checked
    };
    // A code needs five characters from the index on, and of the letters tried c, f and l are
    // accepted while x is not. In "^c0a5" the letter a counts as 49, which gives 0 + 490 + 5 =
    // 495.
    for (const Case& c : cases) {
        int kind = 0;
        int value = 0;
        EXPECT_EQ(parseMarkupCode(String(c.text), c.index, kind, value), c.found) << c.text << " @" << c.index;
        if (c.found) {
            EXPECT_EQ(kind, c.kind) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
        }
        UCString wide;
        wide.fromCText(c.text);
        int wideKind = 0;
        int wideValue = 0;
        EXPECT_EQ(parseMarkupCode(wide, c.index, wideKind, wideValue), c.found) << c.text;
        // Compared even when nothing was found, so both versions must leave their outputs alike.
        EXPECT_EQ(wideKind, kind);
        EXPECT_EQ(wideValue, value);
    }
}

TEST(Markup, StripMarkupCodesTable)
{
    struct Case {
        const char* text;
        const char* stripped;
    };
    const Case cases[] = {
        {"^c005Warning", "Warning"},
        {"a^f007b^c001c", "abc"},
        {"^x12", "x12"},
        {"^c5", "c5"},
        {"^c12x", "c12x"},
        {"^^c001x", "x"},
        {"^c0^c00112", "c012"},
        {"50^", "50"},
        {"^^^", ""},
        {"plain", "plain"},
        {"", ""},
    };
    // A caret that starts no complete code is dropped alone, as in "^c12x". Taking the inner code
    // out of "^c0^c00112" leaves "^c012", which looks like a new code but only loses its caret.
    for (const Case& c : cases) {
        String text = c.text;
        stripMarkupCodes(text);
        EXPECT_EQ(text, c.stripped) << c.text;
    }
}
