// The reader of every text data file: blank-separated tokens, quoted strings,
// "//" and "/* */" comments, 8-bit text or UTF-16 text marked by FF FE.
// The parser walks the caller's buffer in place and never owns it.
#pragma once

#include <cstdint>

#include "engine/core/String.h"

class TokenParser {
public:
    TokenParser() = default;

    // With detectUnicode set, a buffer starting FF FE is read as UTF-16 little-endian.
    void setText(const void* data, int length, bool detectUnicode);

    // newline false: the token must start on the current line; at a line end nothing
    // is read and the position stays on it. newline true: line ends count as blanks.
    bool getToken(UCString& out, bool newline);
    bool getToken(String& out, bool newline);
    bool getWideToken(UCString& out, bool newline) { return getToken(out, newline); }

    bool getString(String& out, bool newline) { return getToken(out, newline); }
    String getString(bool newline);
    UCString getUCString(bool newline);

    // The output is written only when a token was read; an empty token converts to 0.
    bool getInt(int& out, bool newline);
    int getInt(bool newline);
    bool getFloat(float& out, bool newline);
    float getFloat(bool newline);
    // A boolean is a number: non-zero is true, so the word "true" reads as false.
    bool getBool(bool& out, bool newline);
    bool getBool(bool newline);

    // Consumes the next token either way.
    bool expectToken(const String& text, bool newline, bool caseSensitive);

    // The character at the position (the next to be read) and the one before it,
    // one byte or one UTF-16 unit; -1 where there is none.
    int peekNextChar() const;
    int peekPrevChar() const;

    bool isWide() const { return wide_ != 0; }
    // Whether the last token read stood between quotes.
    bool wasQuoted() const { return lastQuoted_ != 0; }

private:
    template <bool Wide, class Out>
    bool readToken(Out& out, bool newline);

    const uint8_t* start_ = nullptr;
    const uint8_t* pos_ = nullptr;
    int length_ = 0;
    uint8_t quoted_ = 0;
    uint8_t wide_ = 0;
    uint8_t swap_ = 0;
    uint8_t lastQuoted_ = 0;
};
