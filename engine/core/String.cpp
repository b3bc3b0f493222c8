/*
 * Implements the byte string String and its wide counterpart UCString on top of the standard
 * string operations. Editing shared by both lives in templates, and all formatting passes through
 * String::vformat with its fixed buffer. Conversion between the two maps one byte to one wide
 * character and back, without decoding any multi-byte encoding. Positions out of range and missing
 * markers leave the text unchanged or give an empty result instead of throwing.
 */
#include "engine/core/String.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFormatBuffer = 1024;

// The search resumes where a new first occurrence can begin, which gives what a
// restart from 0 gives ("aa" by "a" turns "aaaa" into "a"). A replacement holding the
// search text would never let it go, and a longer one can rebuild it with the text
// around it without end (a shrinking text runs out first, within the budget): then the
// search goes on behind the inserted text.
template <class Str>
void replaceAllImpl(Str& text, const Str& search, const Str& replacement)
{
    // Empty text is found at every position, so there would be no end to the replacing.
    if (search.empty())
        return;
    bool behind = replacement.find(search) != Str::npos;
    // A shrinking replacement removes at least one character each time, so it can happen at most
    // text.size() times and stays within this budget.
    size_t budget = text.size() + 64;
    size_t from = 0;
    for (;;) {
        const size_t pos = text.find(search, from);
        if (pos == Str::npos)
            break;
        text.replace(pos, search.size(), replacement);
        if (!behind && --budget == 0)
            behind = true;
        // A new match can begin at most search.size() - 1 characters before the replacement.
        // Removing "ab" from "aabb" matches at 1 and leaves "ab", which is found only because the
        // search steps back to 0. The test keeps the unsigned subtraction from wrapping.
        from = behind ? pos + replacement.size() : (pos >= search.size() - 1 ? pos - (search.size() - 1) : 0);
    }
}

template <class Str>
void eraseImpl(Str& text, int index, int count)
{
    // The standard erase throws for a start beyond the end, so bad indexes stop here.
    if (index < 0 || static_cast<size_t>(index) >= text.size())
        return;
    const size_t at = static_cast<size_t>(index);
    // A negative count erases to the end; one larger than the rest is cut to it by erase.
    text.erase(at, count < 0 ? Str::npos : static_cast<size_t>(count));
}

template <class Str>
void unescapeNewlinesImpl(Str& text)
{
    // Spelled as single characters so the same code builds char and wide text; the 0 ends each for
    // the constructor.
    typename Str::value_type pattern[3] = {'\\', 'n', 0};
    typename Str::value_type newline[2] = {'\n', 0};
    replaceAllImpl(text, Str(pattern), Str(newline));
}

// Bytes count as signed values: byte 200 adds -56.
uint32_t hashBytes(const char* p, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<uint32_t>(
            static_cast<int32_t>(static_cast<signed char>(asciiLower(static_cast<unsigned char>(p[i])))));
    return sum;
}

} // namespace

// vsnprintf truncates at the buffer, so nothing is written past it.
String String::vformat(const char* fmt, va_list args)
{
    if (!fmt)
        return String();
    char buffer[kFormatBuffer];
    int n = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    if (n < 0)
        return String();
    // vsnprintf returns the length the full text would have had. For 1500 only 1023 characters are
    // in the buffer, and using 1500 would read past it.
    if (n >= kFormatBuffer)
        n = kFormatBuffer - 1;
    return String(buffer, static_cast<size_t>(n));
}

uint32_t String::hashOf(const char* text) { return text ? hashBytes(text, std::strlen(text)) : 0; }

uint32_t String::getHash() const { return hashBytes(data(), size()); }

uint32_t String::getCaseSensitiveHash() const
{
    // A plain sum ignores order: "ab" and "ba" both give 97 + 98 = 195, so equal hashes do not
    // prove equal texts.
    uint32_t sum = 0;
    for (char c : *this)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return sum;
}

int String::compareNoCase(const char* other) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(data());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(other ? other : "");
    size_t n = size();
    size_t i = 0;
    for (;; ++i) {
        // The end of this string is played as a 0 to match the terminator of the other. The loop
        // stops at the first difference or at a shared 0, so neither text is read past its end. A
        // zero byte inside this string ends the comparison too, unlike in the String overload,
        // which goes by size.
        int ca = i < n ? asciiLower(a[i]) : 0;
        int cb = asciiLower(b[i]);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int String::compareNoCase(const String& other) const
{
    size_t n = std::min(size(), other.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = asciiLower(static_cast<unsigned char>((*this)[i]));
        int cb = asciiLower(static_cast<unsigned char>(other[i]));
        if (ca != cb)
            return ca - cb;
    }
    if (size() == other.size())
        return 0;
    // One text is a prefix of the other here, and the shorter sorts first.
    return size() < other.size() ? -1 : 1;
}

bool String::containsNoCase(const String& text) const
{
    // Both sides are lowered as copies, so the originals keep their case. Empty text counts as
    // contained.
    String me(*this), other(text);
    me.toLower();
    other.toLower();
    return me.std::string::find(other) != npos;
}

// Looks only at the start: "12abc" and "-5" pass, while "-", ".5" and " 5" do not.
bool String::isNumber() const
{
    if (empty())
        return false;
    unsigned char c0 = static_cast<unsigned char>((*this)[0]);
    if (c0 >= '0' && c0 <= '9')
        return true;
    if (size() >= 2 && (c0 == '+' || c0 == '-')) {
        unsigned char c1 = static_cast<unsigned char>((*this)[1]);
        return c1 >= '0' && c1 <= '9';
    }
    return false;
}

// Reads leading digits and ignores what follows, so "12abc" gives 12 and text without digits gives
// 0.
int String::toInt() const
{
    const char* p = c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate in 64 bits and saturate, so data can never overflow the int.
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        // Clamping after each digit keeps the next multiplication far inside 64 bits. The limit is
        // one above the largest int because its negative, -2147483648, is valid; the positive case
        // is lowered below.
        if (value > 2147483648LL)
            value = 2147483648LL;
        ++p;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        value = 2147483647LL;
    return static_cast<int>(value);
}

float String::toFloat() const
{
    // The data reads thousands of plain decimals: those take the fast reader,
    // which rounds as strtof does; anything else (a sign of "+", hexadecimal,
    // a value out of range) goes to strtof itself.
    const char* p = c_str();
    // from_chars does not skip white space as strtof does, so it is skipped here for both.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char* digits = *p == '-' ? p + 1 : p;
    const bool plain = (*digits >= '0' && *digits <= '9') || *digits == '.';
    // from_chars would read "0x10" as 0 and stop at the x, where strtof gives 16.
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (plain && !hex) {
        float value = 0.0f;
        const auto [end, error] = std::from_chars(p, c_str() + length(), value);
        if (error == std::errc() && end != p)
            return value;
    }
    return std::strtof(p, nullptr);
}

String String::format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    String s = String::vformat(fmt, args);
    va_end(args);
    return s;
}

void String::assignFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The text is complete before this string changes, so the arguments may point into this
    // string. The append and prepend forms rely on the same order.
    String s = String::vformat(fmt, args);
    va_end(args);
    assign(s);
}

void String::appendFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    String s = String::vformat(fmt, args);
    va_end(args);
    append(s);
}

void String::prependFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    String s = String::vformat(fmt, args);
    va_end(args);
    insert(0, s);
}

int String::findLast(const String& marker, int start) const
{
    size_t pos = rfind(marker);
    // Only the last occurrence is considered: in "a,b,c" the last comma is at 3, so a start of 4
    // gives -1. The signed comparison lets a negative start accept any position.
    if (pos == npos || static_cast<long long>(pos) < start)
        return -1;
    return static_cast<int>(pos);
}

void String::erase(int index, int count) { eraseImpl(*this, index, count); }

int String::eraseUpTo(const String& marker, bool include)
{
    size_t pos = find(marker);
    if (pos == npos)
        return 0;
    // Named in full to reach the base class's erase instead of the int version above. On
    // "key=value" with the marker "=", include leaves "value", otherwise "=value" remains.
    std::string::erase(0, include ? pos + marker.size() : pos);
    return 1;
}

int String::eraseAfter(const String& marker, bool include)
{
    size_t pos = find(marker);
    if (pos == npos)
        return 0;
    // On "key=value" with the marker "=", include leaves "key", otherwise "key=" remains.
    std::string::erase(include ? pos : pos + marker.size());
    return 1;
}

int String::truncateAfter(int index)
{
    // The character at index is kept: index 2 cuts "abcdef" to "abc". For the last index there is
    // nothing to cut, and the result is 0.
    if (index < 0 || static_cast<size_t>(index) + 1 >= size())
        return 0;
    std::string::erase(static_cast<size_t>(index) + 1);
    return 1;
}

String String::getBefore(const String& marker) const
{
    size_t pos = find(marker);
    // A missing marker and a marker at the very start both give empty text; split keeps the whole
    // text in before when there is no marker.
    if (pos == npos)
        return String();
    return String(substr(0, pos));
}

String String::getAfter(const String& marker) const
{
    size_t pos = find(marker);
    if (pos == npos)
        return String();
    return String(substr(pos + marker.size()));
}

String String::getFrom(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= size())
        return String();
    return String(substr(static_cast<size_t>(index)));
}

void String::split(const String& marker, String& before, String& after) const
{
    size_t pos = find(marker);
    if (pos == npos) {
        String whole(*this);
        before = whole;
        after.clear();
        return;
    }
    // Both parts are copied out before either output is written, since before or after may be this
    // string or the marker.
    String head(substr(0, pos));
    String tail(substr(pos + marker.size()));
    before = head;
    after = tail;
}

void String::replaceAll(const String& search, const String& replacement) { replaceAllImpl(*this, search, replacement); }

void String::replaceChar(char from, char to)
{
    for (char& c : *this)
        if (c == from)
            c = to;
}

void String::unescapeNewlines() { unescapeNewlinesImpl(*this); }

void String::toLower(int index)
{
    // A negative index converts the whole text; one past the end changes nothing.
    if (index < 0) {
        for (char& c : *this)
            c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
    } else if (static_cast<size_t>(index) < size()) {
        char& c = (*this)[static_cast<size_t>(index)];
        c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
    }
}

void String::toUpper(int index)
{
    if (index < 0) {
        for (char& c : *this)
            c = static_cast<char>(asciiUpper(static_cast<unsigned char>(c)));
    } else if (static_cast<size_t>(index) < size()) {
        char& c = (*this)[static_cast<size_t>(index)];
        c = static_cast<char>(asciiUpper(static_cast<unsigned char>(c)));
    }
}

void String::fromUCString(const UCString& text)
{
    std::string out;
    out.reserve(text.size());
    // Only the low 8 bits survive: 0x20AC becomes the byte 0xAC.
    for (wchar_t c : text)
        out.push_back(static_cast<char>(static_cast<uint32_t>(c) & 0xFF));
    assign(out);
}

UCString UCString::format(const char* fmt, ...)
{
    // Formatted as bytes and then widened, so the length limit of vformat applies here too.
    va_list args;
    va_start(args, fmt);
    String s = String::vformat(fmt, args);
    va_end(args);
    UCString w;
    w.fromString(s);
    return w;
}

void UCString::erase(int index, int count) { eraseImpl(*this, index, count); }

void UCString::replaceAll(const UCString& search, const UCString& replacement)
{
    replaceAllImpl(*this, search, replacement);
}

void UCString::unescapeNewlines() { unescapeNewlinesImpl(*this); }

void UCString::fromString(const String& text) { fromBytes(text.data(), static_cast<int>(text.size())); }

void UCString::fromCText(const char* text) { fromBytes(text, text ? static_cast<int>(std::strlen(text)) : 0); }

void UCString::fromBytes(const void* data, int length)
{
    clear();
    if (!data || length <= 0)
        return;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    reserve(static_cast<size_t>(length));
    // Read as unsigned, so the byte 0xE9 becomes the character 0xE9 and not a sign-extended value.
    for (int i = 0; i < length; ++i)
        push_back(static_cast<wchar_t>(p[i]));
}

void UCString::fromText(const void* data, int length, bool detect)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // FF FE is the byte order mark of little-endian UTF-16. Without it, or without detect, each
    // byte becomes one character.
    if (detect && p && length >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        clear();
        // The mark takes one unit: 8 bytes hold 3 characters. An odd last byte is dropped.
        int units = length / 2 - 1;
        reserve(static_cast<size_t>(units));
        for (int i = 0; i < units; ++i) {
            const unsigned char* u = p + 2 + 2 * i;
            // The low byte comes first, so 41 00 gives 0x0041.
            push_back(static_cast<wchar_t>(u[0] | (u[1] << 8)));
        }
        return;
    }
    fromBytes(data, length);
}

String UCString::toString() const
{
    String s;
    s.fromUCString(*this);
    return s;
}

bool isVowel(int c)
{
    switch (asciiLower(c)) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u': return true;
    default: return false;
    }
}

// The shift works on a promoted int, and the cast drops what lies above 16 bits: 0x1234 becomes
// 0x3412.
uint16_t swapBytes16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
