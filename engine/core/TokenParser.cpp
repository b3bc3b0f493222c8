/*
 * Cuts a byte or UTF-16 buffer into tokens, skipping blanks and both comment styles and taking a
 * quoted run as one token. setText() chooses the character width and sets the read position; the
 * getters then go through readToken(), instantiated for each width, which moves pos_ forward.
 * Number, bool and comparison calls work on the token it yields. The newline argument says whether
 * the search for a token may cross line ends.
 */
#include "engine/core/TokenParser.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr bool isLineEnd(unsigned c) { return c == 10 || c == 13; }
constexpr bool isBlank(unsigned c) { return c == 32 || c == 9; }
// The plain double quote and the two typographic ones of code page 1252.
constexpr bool isQuote(unsigned c) { return c == 34 || c == 147 || c == 148; }

// One character is a byte, or a UTF-16 unit in wide mode.
template <bool Wide>
struct TextView {
    static constexpr int kStep = Wide ? 2 : 1;
    // The end mark is a whole unit: a character U+xxFF must not end wide text.
    static constexpr unsigned kEndMark = Wide ? 0xFFFFu : 0xFFu;

    const uint8_t* end;
    bool swap;

    // In wide mode a single odd byte at the end does not count as a character, so at() never reads
    // past the buffer.
    bool has(const uint8_t* p) const { return end - p >= kStep; }
    unsigned at(const uint8_t* p) const
    {
        if constexpr (Wide) {
            // Copied bytewise because a unit may lie at an odd address, where a direct 16-bit read
            // is not allowed.
            uint16_t unit;
            std::memcpy(&unit, p, sizeof(unit));
            return swap ? swapBytes16(unit) : unit;
        } else {
            return *p;
        }
    }
    bool atEnd(const uint8_t* p) const { return !has(p) || at(p) == kEndMark; }
};

// Bytes that can only continue an unquoted token: not blank, line end, quote,
// slash or end mark.
struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes()
    {
        for (unsigned c = 0; c < 256; ++c)
            plain[c] = !isBlank(c) && !isLineEnd(c) && !isQuote(c) && c != '/' && c != 0xFF;
    }
};
constexpr PlainBytes kPlainBytes;

// A UTF-16 unit going into byte text keeps only its low byte.
void appendChar(String& out, unsigned c) { out.push_back(static_cast<char>(c & 0xFF)); }
void appendChar(UCString& out, unsigned c) { out.push_back(static_cast<wchar_t>(c)); }

} // namespace

void TokenParser::setText(const void* data, int length, bool detectUnicode)
{
    // Only the pointer is kept, so the buffer must outlive the parsing. Null data or a length of
    // zero or less leaves start_ null, which the reading methods take as no text.
    start_ = data && length > 0 ? static_cast<const uint8_t*>(data) : nullptr;
    length_ = start_ ? length : 0;
    quoted_ = 0;
    wide_ = 0;
    swap_ = 0;
    if (detectUnicode && length_ >= 2 && start_[0] == 0xFF && start_[1] == 0xFE) {
        wide_ = 1;
        start_ += 2;
        length_ -= 2;
        // The units are little-endian in the buffer, so only a big-endian machine has to swap
        // them.
        swap_ = std::endian::native == std::endian::big ? 1 : 0;
    }
    pos_ = start_;
}

template <bool Wide, class Out>
bool TokenParser::readToken(Out& out, bool newline)
{
    using View = TextView<Wide>;
    constexpr int kStep = View::kStep;
    out.clear();
    lastQuoted_ = 0;
    if (!start_)
        return false;
    const View text{start_ + length_, swap_ != 0};
    const uint8_t* p = pos_;
    if (text.atEnd(p))
        return false;

    // Moves along with everything skipped before the token, so that once seen is set it marks the
    // token's first character.
    const uint8_t* tokenStart = p;
    const uint8_t* blockOpen = nullptr;
    bool seen = false;
    bool lineComment = false;
    bool blockComment = false;
    bool wasQuoted = false;
    int advance = 0; // characters to step past the stopping one

    while (!text.atEnd(p)) {
        const unsigned c = text.at(p);

        // Unquoted runs of plain characters are the bulk of every file.
        if constexpr (!Wide) {
            // Needs seen, so a token's first character takes the full path below, which sets it.
            // Inside quotes or comments the plain table does not apply, as blanks and slashes mean
            // something else there.
            if (seen && !quoted_ && !lineComment && !blockComment && kPlainBytes.plain[c]) {
                const uint8_t* q = p + 1;
                while (q < text.end && kPlainBytes.plain[*q])
                    ++q;
                p = q;
                continue;
            }
        }

        const bool hasNext = text.has(p + kStep);
        if (!lineComment && !blockComment && !quoted_ && c == '/' && hasNext) {
            const unsigned next = text.at(p + kStep);
            if (next == '/')
                lineComment = true;
            else if (next == '*') {
                blockComment = true;
                blockOpen = p;
            }
            // A comment directly behind a token ends it with p still on the slash: abc//x yields
            // abc, and the next call meets the comment afresh.
            if ((lineComment || blockComment) && seen)
                break;
        }
        // Steps over backslash and quote together, so the quote does not close the token. Both
        // stay in the span; the copy loop at the end drops the backslash.
        if (quoted_ && c == '\\' && hasNext && isQuote(text.at(p + kStep))) {
            seen = true;
            p += 2 * kStep;
            continue;
        }
        if (isLineEnd(c)) {
            // A quote still open at the end of a line ends with it, so one stray quote
            // cannot swallow the lines after it.
            quoted_ = 0;
            // The line end itself is not consumed. Further calls without newline therefore keep
            // finding no token on this line, until a call with newline set moves past it.
            if (!newline || seen)
                break;
            lineComment = false;
            p += kStep;
            tokenStart = p;
            continue;
        }
        if (lineComment) {
            p += kStep;
            tokenStart = p;
            continue;
        }
        if (blockComment) {
            // The opening "/" never closes its own comment.
            if (c == '/' && p - blockOpen >= 2 * kStep && text.at(p - kStep) == '*')
                blockComment = false;
            p += kStep;
            tokenStart = p;
            continue;
        }
        if (isQuote(c)) {
            if (quoted_) {
                quoted_ = 0;
                // Steps past the closing quote, which would otherwise open a new token on the next
                // call.
                advance = 1;
                break;
            }
            // A quote behind token characters starts the next token.
            if (seen)
                break;
            quoted_ = 1;
            wasQuoted = true;
            p += kStep;
            tokenStart = p;
            continue;
        }
        if (quoted_) {
            seen = true;
            p += kStep;
            continue;
        }
        if (isBlank(c)) {
            if (seen) {
                // Takes one blank along with the token; a line end, a comment or an opening quote
                // stays for the next call.
                advance = 1;
                break;
            }
            p += kStep;
            tokenStart = p;
            continue;
        }
        seen = true;
        p += kStep;
    }

    const uint8_t* tokenEnd = p;
    pos_ = p + advance * kStep;
    lastQuoted_ = wasQuoted ? 1 : 0;

    // An unquoted token has no escapes to remove, so byte text can be copied in one go. An empty
    // span here means that only blanks or comments were found.
    if constexpr (!Wide && sizeof(typename Out::value_type) == 1) {
        if (!wasQuoted) {
            out.assign(reinterpret_cast<const char*>(tokenStart), static_cast<size_t>(tokenEnd - tokenStart));
            return !out.empty();
        }
    }
    out.reserve(static_cast<size_t>(tokenEnd - tokenStart) / kStep);
    for (const uint8_t* q = tokenStart; q < tokenEnd; q += kStep) {
        const unsigned c = text.at(q);
        // Skips just the backslash; the next round copies the quote, so a\"b inside quotes comes
        // out as a"b.
        if (wasQuoted && c == '\\' && tokenEnd - q > kStep && isQuote(text.at(q + kStep)))
            continue;
        appendChar(out, c);
    }
    // A pair of quotes with nothing between them is a real, empty token and reports success,
    // unlike finding nothing.
    return !out.empty() || wasQuoted;
}

bool TokenParser::getToken(UCString& out, bool newline)
{
    return wide_ ? readToken<true>(out, newline) : readToken<false>(out, newline);
}

bool TokenParser::getToken(String& out, bool newline)
{
    return wide_ ? readToken<true>(out, newline) : readToken<false>(out, newline);
}

// An empty result can mean no token or an empty quoted one; getToken() tells them apart.
String TokenParser::getString(bool newline)
{
    String token;
    getToken(token, newline);
    return token;
}

UCString TokenParser::getUCString(bool newline)
{
    UCString token;
    getToken(token, newline);
    return token;
}

bool TokenParser::getInt(int& out, bool newline)
{
    String token;
    if (!getToken(token, newline))
        return false;
    // Success means that a token was there, not that it was a number. Without a token, out keeps
    // its value, which is how the overload below comes to return 0.
    out = token.toInt();
    return true;
}

int TokenParser::getInt(bool newline)
{
    int value = 0;
    getInt(value, newline);
    return value;
}

bool TokenParser::getFloat(float& out, bool newline)
{
    String token;
    if (!getToken(token, newline))
        return false;
    out = token.toFloat();
    return true;
}

float TokenParser::getFloat(bool newline)
{
    float value = 0.0f;
    getFloat(value, newline);
    return value;
}

bool TokenParser::getBool(bool& out, bool newline)
{
    int value = 0;
    if (!getInt(value, newline))
        return false;
    // The token is read as an integer, and any value but 0 counts as true.
    out = value != 0;
    return true;
}

bool TokenParser::getBool(bool newline)
{
    bool value = false;
    getBool(value, newline);
    return value;
}

// The token is consumed even when it does not match, so a caller cannot try another text on the
// same token.
bool TokenParser::expectToken(const String& text, bool newline, bool caseSensitive)
{
    String token;
    if (!getToken(token, newline))
        return false;
    return caseSensitive ? token == text : token.compareNoCase(text) == 0;
}

// Looks at the character at the read position without moving it; -1 means no text or nothing left.
// The end mark is returned like any other character.
int TokenParser::peekNextChar() const
{
    if (!start_)
        return -1;
    if (wide_) {
        const TextView<true> text{start_ + length_, swap_ != 0};
        return text.has(pos_) ? static_cast<int>(text.at(pos_)) : -1;
    }
    return pos_ < start_ + length_ ? *pos_ : -1;
}

int TokenParser::peekPrevChar() const
{
    if (!start_)
        return -1;
    if (wide_) {
        const TextView<true> text{start_ + length_, swap_ != 0};
        // One character back is two bytes here. setText() moved start_ behind the FF FE mark, so
        // the mark is never returned. After a token ended by a blank this gives that blank; after
        // one ended by a line end, the token's last character.
        return pos_ - start_ >= 2 ? static_cast<int>(text.at(pos_ - 2)) : -1;
    }
    return pos_ > start_ ? pos_[-1] : -1;
}
