// Narrow and wide text types, thin layers over the standard strings.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

class UCString;

#if defined(__GNUC__)
#define GV_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define GV_PRINTF(fmtIndex, firstArg)
#endif

// Bytes of text: names, keys, paths, commands and data-file tokens.
class String : public std::string {
public:
    using std::string::string;
    String() = default;
    String(const std::string& s) : std::string(s) {}
    String(std::string&& s) : std::string(std::move(s)) {}
    String(const char* s) : std::string(s ? s : "") {}

    // Case-blind name hash: sum of lower-cased bytes taken as signed, modulo 2^32.
    uint32_t getHash() const;
    uint32_t getCaseSensitiveHash() const;
    static uint32_t hashOf(const char* text);

    int compareNoCase(const String& other) const;
    int compareNoCase(const char* other) const;
    bool equalsNoCase(const char* other) const { return compareNoCase(other) == 0; }
    bool containsNoCase(const String& text) const;
    bool isNumber() const;
    int toInt() const;
    // The number the text starts with, as strtof reads it (0 when there is none).
    float toFloat() const;

    // printf formatting into a 1024-byte buffer: longer results are cut to 1023 characters.
    static String vformat(const char* fmt, va_list args) GV_PRINTF(1, 0);
    static String format(const char* fmt, ...) GV_PRINTF(1, 2);
    void assignFormat(const char* fmt, ...) GV_PRINTF(2, 3);
    void appendFormat(const char* fmt, ...) GV_PRINTF(2, 3);
    void prependFormat(const char* fmt, ...) GV_PRINTF(2, 3);

    using std::string::find;
    int findLast(const String& marker, int start = 0) const;

    using std::string::erase;
    // A count of -1 erases to the end; a negative index does nothing.
    void erase(int index, int count);
    int eraseUpTo(const String& marker, bool include);
    int eraseAfter(const String& marker, bool include);
    int truncateAfter(int index);
    String getBefore(const String& marker) const;
    String getAfter(const String& marker) const;
    String getFrom(int index) const;
    void split(const String& marker, String& before, String& after) const;
    void prepend(const String& text) { insert(0, text); }

    void replaceAll(const String& search, const String& replacement);
    void replaceChar(char from, char to);
    void unescapeNewlines();
    void toLower(int index = -1);
    void toUpper(int index = -1);
    String lowered() const
    {
        String s(*this);
        s.toLower();
        return s;
    }

    void fromUCString(const UCString& text);
    int length() const { return static_cast<int>(std::string::size()); }
};

// Displayed text, one code point per 4-byte character.
class UCString : public std::wstring {
public:
    static_assert(sizeof(wchar_t) == 4, "UCString needs 4-byte characters");
    using std::wstring::wstring;
    UCString() = default;
    UCString(const std::wstring& s) : std::wstring(s) {}
    UCString(std::wstring&& s) : std::wstring(std::move(s)) {}
    UCString(const wchar_t* s) : std::wstring(s ? s : L"") {}

    static UCString format(const char* fmt, ...) GV_PRINTF(1, 2);

    using std::wstring::find;
    using std::wstring::erase;
    void erase(int index, int count);
    void replaceAll(const UCString& search, const UCString& replacement);
    void unescapeNewlines();

    void fromString(const String& text);
    void fromCText(const char* text);
    void fromBytes(const void* data, int length);
    // With detect set, a buffer starting FF FE is read as UTF-16 little-endian.
    void fromText(const void* data, int length, bool detect);
    String toString() const;
    int length() const { return static_cast<int>(std::wstring::size()); }
};

bool isVowel(int c);
uint16_t swapBytes16(uint16_t v);
inline int asciiLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline int asciiUpper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
