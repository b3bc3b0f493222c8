// Markup codes of displayed text: "^", a kind letter and a three-digit value.
// Kinds: 'c' a colour index, 'f' a font index, 'l' read by the text renderer.
#pragma once

#include "engine/core/String.h"

// Values above 999 give four digits, which no reader recognises.
String makeMarkupCode(char kind, int value);
void makeMarkupCode(String& out, char kind, int value);

// True when a code starts at the index; the three value characters are not checked
// for being digits, so callers range-check the value.
bool parseMarkupCode(const String& text, int index, int& kind, int& value);
bool parseMarkupCode(const UCString& text, int index, int& kind, int& value);

// Removes every complete code and every other caret.
void stripMarkupCodes(String& text);
