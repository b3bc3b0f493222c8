/*
 * Tests String and its wide counterpart UCString, mostly through tables of inputs and expected
 * results. They cover hashing, comparing, number parsing, formatting, cutting, replacing and
 * converting between the two. Several tables run the same row through both classes, so a change to
 * one that the other does not follow shows up here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/String.h"

TEST(StringHash, CaseBlindSumOfSignedBytes)
{
    EXPECT_EQ(String("").getHash(), 0u);
    EXPECT_EQ(String("Sword").getHash(), String("sword").getHash());
    EXPECT_EQ(String("SWORD").getHash(), String("sword").getHash());
    // A plain sum ignores order: both give 97 + 98 = 195. Equal hashes therefore do not prove
    // equal texts, and the comparison on the next line is what tells them apart.
    EXPECT_EQ(String("ab").getHash(), String("ba").getHash());
    EXPECT_NE(String("ab").compareNoCase("ba"), 0);
    // The byte 0xC8 counts as -56, not 200, and the sum wraps to 4294967240 as an unsigned value.
    EXPECT_EQ(String("\xC8").getHash(), static_cast<uint32_t>(-56));
}

TEST(StringHash, ValuesAndVariants)
{
    struct Case {
        const char* text;
        uint32_t hash;
        uint32_t caseSensitive;
    };
    // The first number folds A to Z to lower case before summing, the second does not. "Ab" gives
    // 97 + 98 = 195 folded and 65 + 98 = 163 as written.
    const Case cases[] = {
        {"a", 97, 97},
        {"A", 97, 65},
        {"Ab", 97 + 98, 65 + 98},
        {"\xC8x", static_cast<uint32_t>(-56 + 120), static_cast<uint32_t>(-56 + 120)},
        {"\xFF\xFF", static_cast<uint32_t>(-2), static_cast<uint32_t>(-2)},
        {"[@]", 91 + 64 + 93, 91 + 64 + 93}, // only A to Z fold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).getHash(), c.hash) << c.text;
        // The static form must agree with the member, so that a plain C text can be looked up by
        // hash without building a String.
        EXPECT_EQ(String::hashOf(c.text), c.hash) << c.text;
        EXPECT_EQ(String(c.text).getCaseSensitiveHash(), c.caseSensitive) << c.text;
    }
    EXPECT_EQ(String::hashOf(nullptr), 0u);
}

TEST(StringCompare, NoCaseTable)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Letters fold to lower case, which decides where the characters between 'Z' and 'a' sort.
    // Folding to upper case would turn 'a' into 65 and put "[" after it.
    const Case cases[] = {
        {"Sword", "sWORD", 0}, {"", "", 0},      {"a", "b", -1}, {"B", "a", 1},
        {"ab", "abc", -1},     {"abc", "AB", 1}, {"[", "a", -1}, // '[' (91) stays below 'a'
        {"\xE9", "\xC9", 1},                                     // no folding outside ASCII
    };
    // Only the sign of the comparison is checked; its size is not part of the expectation.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(String(c.a).compareNoCase(c.b)), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(sign(String(c.a).compareNoCase(String(c.b))), c.sign) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(String("The Old Sword").containsNoCase("old sWORD"));
    // An empty search text is found in any text, while one longer than the text is not.
    EXPECT_TRUE(String("abc").containsNoCase(""));
    EXPECT_FALSE(String("abc").containsNoCase("abcd"));
}

TEST(StringTests, IsNumberAndToInt)
{
    struct Case {
        const char* text;
        bool number;
        int value;
    };
    // isNumber wants a digit first, or one straight after a single sign, and ignores what follows,
    // so "7x" passes. toInt also skips leading white space, so " 1" is no number yet reads as 1.
    // Values out of range stop at the int limits. The lowest int is written as a subtraction
    // because 2147483648 does not fit an int.
    const Case cases[] = {
        {"7x", true, 7},
        {"-5", true, -5},
        {"+12", true, 12},
        {"+", false, 0},
        {"-x", false, 0},
        {"", false, 0},
        {" 1", false, 1},
        {"x7", false, 0},
        {"0", true, 0},
        {"--5", false, 0},
        {"\t-3z", false, -3},
        {"99999999999", true, 2147483647},
        {"-99999999999", true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).isNumber(), c.number) << c.text;
        EXPECT_EQ(String(c.text).toInt(), c.value) << c.text;
    }
    const char vowels[] = "aeiouAEIOU";
    for (const char* v = vowels; *v; ++v)
        EXPECT_TRUE(isVowel(*v)) << *v;
    // The int casts give the list one element type, and 0xE9 is passed as a positive code rather
    // than a negative char.
    for (int c : {int('y'), int('Y'), int('b'), int(' '), 0, 0xE9})
        EXPECT_FALSE(isVowel(c)) << c;
}

// The fast path for plain decimals must give strtof's bits, and every other
// form what strtof gives.
TEST(StringTests, ToFloatReadsAsStrtofDoes)
{
    // The last rows sit on rounding edges. 16777217 is 2^24 + 1, the first whole number a float
    // cannot hold, and rounds to 16777216. 7e-46 is just under half the smallest float and rounds
    // to 0. The long integer lies exactly halfway between the largest float and the next step up,
    // so it becomes infinity.
    const char* texts[] = {"0",
                           "-0",
                           "1.5",
                           "0.1",
                           "3.4028235e38",
                           "3.5e38",
                           "1e-39",
                           "1e-50",
                           "  \t7.25x",
                           "\n-2.5",
                           ".5",
                           "-.5",
                           ".",
                           "-",
                           "+4.5",
                           "0x1p3",
                           "-0X10",
                           "inf",
                           "-Infinity",
                           "nan",
                           "1e",
                           "1.0f",
                           "123456789",
                           "2.5e+3",
                           "1e-45",
                           "",
                           "x1",
                           "16777217",
                           "0.3333333333333333333333",
                           "7e-46",
                           "340282356779733661637539395458142568448"};
    for (const char* text : texts) {
        const float expected = std::strtof(text, nullptr);
        const float got = String(text).toFloat();
        // Comparing bytes tells -0 from 0, which == would not. Two NaNs pass whatever their bits,
        // and got != got is true only for a NaN.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got) == 0 || (got != got && expected != expected), true)
            << "\"" << text << "\": " << got << " against " << expected;
    }
}

TEST(StringFormat, FormsAndLongResults)
{
    EXPECT_EQ(String::format("%s %d %03d", "x", -4, 7), "x -4 007");
    String s = "mid";
    s.appendFormat("+%d", 1);
    s.prependFormat("%c:", 'p');
    EXPECT_EQ(s, "p:mid+1");
    s.assignFormat("%.1f", 2.25);
    // 2.25 is exact in binary, so this is a true tie, and it goes to the even digit: 2.2, not 2.3.
    EXPECT_EQ(s, "2.2");
    EXPECT_EQ(UCString::format("%s%c", "caf", 0xE9), UCString(L"caf\u00E9"));

    // Past 1023 characters the result is cut, never written past the buffer.
    const std::string longText(5000, 'q');
    String cut = String::format("<%s>", longText.c_str());
    // The '<' and 1022 q's fill the result, so the closing '>' is lost.
    ASSERT_EQ(cut.size(), 1023u);
    EXPECT_EQ(cut[0], '<');
    EXPECT_EQ(cut[1022], 'q');
    String grown = "abc";
    grown.appendFormat("%s", longText.c_str());
    // The limit applies to the formatted piece, not to the whole string. The old three characters
    // stay and 1023 are added; the prepend below adds another 1023.
    EXPECT_EQ(grown.size(), 3u + 1023u);
    grown.prependFormat("%s", longText.c_str());
    EXPECT_EQ(grown.size(), 2u * 1023u + 3u);
    grown.assignFormat("%2000d", 1);
    EXPECT_EQ(grown.size(), 1023u);
    EXPECT_EQ(UCString::format("%s", longText.c_str()).size(), 1023u);
    // Exactly 1023 fits whole.
    EXPECT_EQ(String::format("%s", longText.substr(0, 1023).c_str()), longText.substr(0, 1023));
}

TEST(StringCut, MarkersTable)
{
    const String path = "a/b/c";
    String s = path;
    // These calls work at the first marker and return 1 if they found it. The flag says whether
    // the marker goes too: with true "a/b/c" becomes "b/c", with false "/b/c".
    EXPECT_EQ(s.eraseUpTo("/", true), 1);
    EXPECT_EQ(s, "b/c");
    s = path;
    EXPECT_EQ(s.eraseUpTo("/", false), 1);
    EXPECT_EQ(s, "/b/c");
    s = path;
    EXPECT_EQ(s.eraseAfter("/", false), 1);
    EXPECT_EQ(s, "a/");
    s = path;
    EXPECT_EQ(s.eraseAfter("/", true), 1);
    EXPECT_EQ(s, "a");
    s = "abc";
    // With no marker in the text both calls return 0 and change nothing.
    EXPECT_EQ(s.eraseUpTo("/", true), 0);
    EXPECT_EQ(s.eraseAfter("/", true), 0);
    EXPECT_EQ(s, "abc");

    EXPECT_EQ(path.findLast("/", 0), 3);
    EXPECT_EQ(String("abc").findLast("/", 0), -1);
    // The second argument is the lowest position that counts. The last slash is at 3, so a search
    // limited to 4 and up finds nothing.
    EXPECT_EQ(path.findLast("/", 4), -1);
    EXPECT_EQ(path.find("/"), 1u);
    // find reports a miss with the unsigned npos, findLast with -1, so the two results must not be
    // tested the same way.
    EXPECT_EQ(path.find("x"), String::npos);

    EXPECT_EQ(path.getBefore("/"), "a");
    EXPECT_EQ(path.getAfter("/"), "b/c");
    EXPECT_EQ(path.getBefore("x"), "");
    EXPECT_EQ(path.getAfter("x"), "");
    EXPECT_EQ(path.getFrom(2), "b/c");
    EXPECT_EQ(path.getFrom(-1), "");
    EXPECT_EQ(path.getFrom(99), "");

    String before, after;
    path.split("/", before, after);
    EXPECT_EQ(before, "a");
    EXPECT_EQ(after, "b/c");
    // A missing marker puts the whole text in before, unlike getBefore, which gives an empty
    // string. It also empties after, which still held "b/c" from the split above.
    path.split("x", before, after);
    EXPECT_EQ(before, path);
    EXPECT_EQ(after, "");
    // Either output may be the text itself.
    s = path;
    s.split("/", s, after);
    EXPECT_EQ(s, "a");
    s = path;
    s.split("/", before, s);
    EXPECT_EQ(s, "b/c");

    s = "bc";
    s.prepend("a");
    EXPECT_EQ(s, "abc");
}

TEST(StringCut, EraseAndTruncateTable)
{
    struct Case {
        int index;
        int count;
        const char* result;
    };
    // A count of -1 erases to the end, and a count that is too large stops there. An index of -1,
    // or of 5, which is the length, erases nothing.
    const Case erases[] = {
        {1, 2, "ade"}, {1, -1, "a"}, {0, 99, ""}, {-1, 2, "abcde"}, {5, 1, "abcde"}, {4, 1, "abcd"},
    };
    for (const Case& c : erases) {
        String s = "abcde";
        s.erase(c.index, c.count);
        EXPECT_EQ(s, c.result) << c.index << "," << c.count;
        UCString w = L"abcde";
        w.erase(c.index, c.count);
        EXPECT_EQ(w.toString(), c.result) << c.index << "," << c.count;
    }
    struct Truncate {
        int index;
        int result;
        const char* text;
    };
    // Keeps the character at the index and drops the rest, returning 1 only if something was
    // dropped. Index 2 is the last character of "abc", so it returns 0 just like an index outside
    // the text.
    const Truncate truncates[] = {{1, 1, "ab"}, {-1, 0, "abc"}, {2, 0, "abc"}, {7, 0, "abc"}, {0, 1, "a"}};
    for (const Truncate& t : truncates) {
        String s = "abc";
        EXPECT_EQ(s.truncateAfter(t.index), t.result) << t.index;
        EXPECT_EQ(s, t.text) << t.index;
    }
}

TEST(StringReplace, ReplaceAllTable)
{
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
    };
    // "aaaa" shrinks to "a" because the text a replacement leaves behind is searched again. That
    // cannot hold when the replacement contains the search text, as with "a" by "aa": the search
    // would meet its own output forever, so each original match is replaced once.
    const Case cases[] = {
        {"a\nb\n", "\n", "<br>", "a<br>b<br>"},
        {"aaaa", "aa", "a", "a"},    // joined text is searched again
        {"x-y-z", "-", "", "xyz"},   // empty replacement removes
        {"abc", "", "x", "abc"},     // empty search ends at once
        {"aXa", "a", "aa", "aaXaa"}, // replacement holding the search
        {"%%", "%", "%%", "%%%%"},
        {"abab", "ab", "abab", "abababab"},
        {"", "a", "b", ""},
        {"nothing", "x", "y", "nothing"},
    };
    for (const Case& c : cases) {
        String s = c.text;
        s.replaceAll(c.search, c.replacement);
        EXPECT_EQ(s, c.result) << c.text << " / " << c.search << " / " << c.replacement;
        UCString w, search, replacement;
        w.fromCText(c.text);
        search.fromCText(c.search);
        replacement.fromCText(c.replacement);
        w.replaceAll(search, replacement);
        EXPECT_EQ(w.toString(), c.result) << c.text;
    }
    // A growing replacement that rebuilds the search text with its neighbours
    // ("ab" by "bbaa" doubles the b's before every a) still ends.
    String grows = std::string(60, 'a') + "b";
    // Replacing until no "ab" is left would take the single b past 60 a's, doubling the b's each
    // time, to more than 2^60 characters. The bound of 1000 leaves room for some growth from the
    // 61 at the start.
    grows.replaceAll("ab", "bbaa");
    EXPECT_LT(grows.size(), 1000u);
}

TEST(StringReplace, CharsCaseAndNewlines)
{
    String path = "a\\b\\c";
    path.replaceChar('\\', '/');
    EXPECT_EQ(path, "a/b/c");

    // The text holds a backslash followed by an n, two characters, and each pair becomes one
    // newline.
    String s = "one\\ntwo\\n";
    s.unescapeNewlines();
    EXPECT_EQ(s, "one\ntwo\n");
    UCString w = L"x\\ny";
    w.unescapeNewlines();
    EXPECT_EQ(w, UCString(L"x\ny"));

    struct Case {
        int index;
        const char* lower;
        const char* upper;
    };
    // An index changes that one character and -1 changes all of them. Index 3 is the byte outside
    // ASCII, which has no other case here, and 9 is past the end, so both leave the text alone.
    const Case cases[] = {
        {0, "aBC\xC9", "Abc\xE9"}, {-1, "abc\xC9", "ABC\xE9"}, {3, "ABC\xC9", "abc\xE9"}, {9, "ABC\xC9", "abc\xE9"}};
    for (const Case& c : cases) {
        String lower = "ABC\xC9";
        lower.toLower(c.index);
        EXPECT_EQ(lower, c.lower) << c.index;
        String upper = "abc\xE9";
        upper.toUpper(c.index);
        EXPECT_EQ(upper, c.upper) << c.index;
    }
    String empty;
    // Index 0 is already out of range in an empty text.
    empty.toLower(0);
    empty.toUpper(-1);
    EXPECT_TRUE(empty.empty());
}

TEST(StringConvert, ByteForCharacter)
{
    String narrow = "\xE9t\xE9";
    UCString wide;
    wide.fromString(narrow);
    // The byte 0xE9 must become U+00E9. Widening it as a signed char would give a different
    // character.
    EXPECT_EQ(wide, UCString(L"\u00E9t\u00E9"));
    EXPECT_EQ(wide.toString(), narrow);
    String back;
    back.fromUCString(UCString(L"\u20AC\u00E9A"));
    // The literal is split because a hex escape takes every hex digit after it, and the A would be
    // read as part of \xE9.
    EXPECT_EQ(back, String("\xAC\xE9"
                           "A")); // low byte only
    wide.fromCText("ok");
    EXPECT_EQ(wide, UCString(L"ok"));
    wide.fromCText(nullptr);
    EXPECT_TRUE(wide.empty());
    const char bytes[] = {'a', 0, 'b'};
    // The length is passed in, so the zero byte is kept as a character, and the find below still
    // reaches the b behind it.
    wide.fromBytes(bytes, 3);
    EXPECT_EQ(wide, UCString(std::wstring(L"a\0b", 3)));
    EXPECT_EQ(wide.find(UCString(L"b")), 2u);

    struct Case {
        std::string bytes;
        bool detect;
        std::wstring text;
    };
    // With detect on, a leading FF FE means 16-bit characters, low byte first: AC 20 reads as
    // U+20AC. The mark is dropped, and so is an odd last byte, which is why five bytes give just
    // "A". With detect off, or after FE FF or a lone FF, each byte becomes one character, mark
    // included. Rows with zero bytes state their length, as a plain literal would end at the first
    // zero.
    const Case cases[] = {
        {std::string("\xFF\xFE"
                     "A\0B\0",
                     6),
         true, L"AB"},
        {std::string("\xFF\xFE"
                     "A\0B",
                     5),
         true, L"A"},
        {"\xFF\xFE", true, L""},
        {"\xFF\xFE"
         "\xAC\x20",
         true, L"\u20AC"},
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         false,
         L"\u00FF\u00FE"
         L"A" +
             std::wstring(1, L'\0')},
        {"\xFE\xFF"
         "A",
         true,
         L"\u00FE\u00FF"
         L"A"},
        {"\xFF", true, L"\u00FF"},
    };
    for (const Case& c : cases) {
        UCString t;
        t.fromText(c.bytes.data(), static_cast<int>(c.bytes.size()), c.detect);
        EXPECT_EQ(t, UCString(c.text)) << c.bytes.size();
    }
    EXPECT_EQ(swapBytes16(0x12AB), 0xAB12);
}
