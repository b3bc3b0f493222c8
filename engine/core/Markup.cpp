/*
 * Writes, reads and strips five-character codes. Both writers use the same format, and both
 * readers go through one template that serves either string type. The reader takes any three
 * characters as the value while the stripper insists on digits, so a malformed code can be read
 * and yet not be removed whole.
 */
#include "engine/core/Markup.h"

namespace {

constexpr int kCodeLength = 5;

bool isMarkupKind(unsigned c) { return c == 'c' || c == 'f' || c == 'l'; }
bool isDigit(unsigned c) { return c >= '0' && c <= '9'; }

template <class Str>
bool parseCode(const Str& text, int index, int& kind, int& value)
{
    // The negative test comes first because the cast to size_t would turn -1 into a huge number.
    if (index < 0 || text.size() < static_cast<size_t>(index) + kCodeLength)
        return false;
    const size_t i = static_cast<size_t>(index);
    if (text[i] != '^' || !isMarkupKind(static_cast<unsigned>(text[i + 1])))
        return false;
    kind = static_cast<int>(text[i + 1]);
    // Characters that are not digits still count: "^c0-1" gives 0 - 30 + 1 = -29.
    value = 100 * (static_cast<int>(text[i + 2]) - '0') + 10 * (static_cast<int>(text[i + 3]) - '0') +
            (static_cast<int>(text[i + 4]) - '0');
    return true;
}

} // namespace

String makeMarkupCode(char kind, int value) { return String::format("%c%c%03d", '^', kind, value); }

void makeMarkupCode(String& out, char kind, int value) { out.assignFormat("%c%c%03d", '^', kind, value); }

bool parseMarkupCode(const String& text, int index, int& kind, int& value)
{
    return parseCode(text, index, kind, value);
}

bool parseMarkupCode(const UCString& text, int index, int& kind, int& value)
{
    return parseCode(text, index, kind, value);
}

// Everything before the first caret is caret-free, so one pass from the front
// removes exactly what repeated searches from the start would.
void stripMarkupCodes(String& text)
{
    size_t caret = text.find('^');
    if (caret == String::npos)
        return;
    String out(text, 0, caret);
    const size_t n = text.size();
    size_t i = caret;
    while (i < n) {
        if (text[i] != '^') {
            out.push_back(text[i++]);
            continue;
        }
        const bool code = n - i >= kCodeLength && isMarkupKind(static_cast<unsigned char>(text[i + 1])) &&
                          isDigit(static_cast<unsigned char>(text[i + 2])) &&
                          isDigit(static_cast<unsigned char>(text[i + 3])) &&
                          isDigit(static_cast<unsigned char>(text[i + 4]));
        // A caret that starts no full code goes alone and its text stays, so "a^x" becomes "ax".
        i += code ? kCodeLength : 1;
    }
    text.swap(out);
}
