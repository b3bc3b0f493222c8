// Arbitrary bytes through the token parser in both text modes and both line
// modes, and every token through the markup functions.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/core/Markup.h"
#include "engine/core/TokenParser.h"

namespace {

void checkMarkup(String token)
{
    int kind = 0;
    int value = 0;
    for (int i = -1; i <= token.length(); ++i)
        parseMarkupCode(token, i, kind, value);
    UCString wide;
    wide.fromString(token);
    for (int i = -1; i <= wide.length(); ++i)
        parseMarkupCode(wide, i, kind, value);
    stripMarkupCodes(token);
    if (token.find('^') != String::npos)
        __builtin_trap();
}

void readAll(const uint8_t* data, int size, bool detect, bool newline)
{
    TokenParser parser;
    parser.setText(data, size, detect);
    // Every token consumes at least one character, and a call with newline false
    // that stops at a line end is followed by one that passes it.
    const int limit = size + 2;
    String token;
    UCString wide;
    for (int calls = 0; calls <= limit; ++calls) {
        parser.peekNextChar();
        parser.peekPrevChar();
        bool read = (calls & 1) ? parser.getToken(wide, newline) : parser.getToken(token, newline);
        if (read) {
            if (calls & 1)
                token.fromUCString(wide);
            checkMarkup(token);
            continue;
        }
        if (newline || !parser.getToken(token, true))
            return;
        checkMarkup(token);
    }
    __builtin_trap(); // the parser stopped advancing
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int>::max() / 2))
        return 0;
    const int length = static_cast<int>(size);
    for (bool detect : {false, true})
        for (bool newline : {false, true})
            readAll(data, length, detect, newline);

    TokenParser parser;
    parser.setText(data, length, true);
    parser.getInt(true);
    parser.getFloat(true);
    parser.getBool(false);
    parser.expectToken("{", true, false);
    parser.getUCString(true);
    return 0;
}
