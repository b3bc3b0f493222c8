/*
 * Checks how TokenParser splits narrow and UTF-16 text into tokens and converts them to numbers,
 * booleans and strings. A text is handed over with setText, after which every read moves one
 * shared position forward, so the order of calls in a test matters. The bool argument of the read
 * calls decides whether a read may cross a line end, which is what lets line-based data have
 * optional trailing values. Running out of text shows as a false result, not as an empty token,
 * since a quoted token may itself be empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TokenParser.h"

namespace {

// Reads across line ends until getToken returns false. An empty quoted token still returns true,
// so it lands in the list and does not end the loop.
std::vector<std::string> readAll(const std::string& text, bool detect = false)
{
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), detect);
    std::vector<std::string> tokens;
    String token;
    while (parser.getToken(token, true))
        tokens.push_back(token);
    return tokens;
}

// UTF-16 little-endian with its mark.
std::string utf16(const std::u16string& text)
{
    // The mark FF FE comes first, then the low byte of each unit before its high byte. Units are
    // written as they stand, so a test can also embed FFFF.
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

using Tokens = std::vector<std::string>;

} // namespace

TEST(TokenParser, TokenisesTable)
{
    struct Case {
        const char* name;
        std::string text;
        Tokens tokens;
    };
    // Literals are split after \xFF because a following a or c would be read as a further hex
    // digit. A quoted token may close with another kind of quote than it opened with, and a line
    // end closes it too, so the words on the next line are separate tokens again. An unterminated
    // block comment swallows the rest of the text.
    const Case cases[] = {
        {"two blanks", "a  b", {"a", "b"}},
        {"tabs and line ends", "\ta\r\n\tb\n", {"a", "b"}},
        {"line comment behind token", "a// note\nb", {"a", "b"}},
        {"block comment before token", "/* x */c", {"c"}},
        {"block comment behind token", "a/* x */ b", {"a", "b"}},
        {"block comment over lines", "a /* one\ntwo */ b", {"a", "b"}},
        {"comment only", "// nothing\n/* here */", {}},
        {"quoted words", "\"two words\" x", {"two words", "x"}},
        {"empty quoted", "\"\" x", {"", "x"}},
        {"escaped quote inside quotes", "\"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"backslash outside quotes", "a\\\"b", {"a\\", "b"}},
        {"backslash alone inside quotes", "\"a\\b\"", {"a\\b"}},
        {"typographic quotes", "\x93two words\x94 x", {"two words", "x"}},
        {"mixed quote kinds", "\"a b\x94", {"a b"}},
        {"comment marks inside quotes", "\"a // b /* c\"", {"a // b /* c"}},
        {"braces and equals", "{ key = 1 }", {"{", "key", "=", "1", "}"}},
        {"byte 255 ends text",
         std::string("a b\xFF"
                     "c d"),
         {"a", "b"}},
        {"byte 255 first",
         std::string("\xFF"
                     "a"),
         {}},
        {"lone slash", "a / b", {"a", "/", "b"}},
        {"slash at end", "a/", {"a/"}},
        {"empty text", "", {}},
        {"blanks only", "  \t \n ", {}},
        {"unterminated block comment", "a /* b", {"a"}},
        {"quote behind token starts a new one", "ab\"c d\"", {"ab", "c d"}},
        {"open quote ends at line end", "\"a b\nc d", {"a b", "c", "d"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAll(c.text), c.tokens) << c.name;
}

TEST(TokenParser, NewlineFlagStopsAtLineEnd)
{
    const std::string text = "a b\nc";
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    String token;
    EXPECT_TRUE(parser.getToken(token, false));
    EXPECT_EQ(token, "a");
    EXPECT_TRUE(parser.getToken(token, false));
    EXPECT_EQ(token, "b");
    // At the end of the line: nothing, and the position stays on the line end.
    EXPECT_FALSE(parser.getToken(token, false));
    // A failed read clears the token, so the previous one cannot be mistaken for a new result.
    EXPECT_EQ(token, "");
    EXPECT_EQ(parser.peekNextChar(), '\n');
    EXPECT_FALSE(parser.getToken(token, false));
    EXPECT_EQ(parser.peekNextChar(), '\n');
    EXPECT_EQ(parser.peekPrevChar(), 'b');
    // Once newlines are allowed, the same position yields the token of the next line.
    EXPECT_TRUE(parser.getToken(token, true));
    EXPECT_EQ(token, "c");
    EXPECT_FALSE(parser.getToken(token, true));
    EXPECT_EQ(parser.peekNextChar(), -1);
}

TEST(TokenParser, LineOrientedRecordsWithOptionalNumbers)
{
    // A name with optional numbers on its own line, read the way data formats do.
    const std::string text = "sword 3 4.5\nshield\n\n  helm 7 // light\n";
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    std::vector<std::pair<std::string, std::vector<int>>> records;
    String name;
    // The outer read may cross lines and so skips the blank line before helm; the inner read may
    // not, so it stops at the end of the record and leaves the next name unread. Were newlines
    // allowed inside, getInt would consume "shield" as a number. The 4.5 is read as the integer 4,
    // and the comment after 7 adds nothing.
    while (parser.getString(name, true)) {
        std::vector<int> numbers;
        int n = 0;
        while (parser.getInt(n, false))
            numbers.push_back(n);
        records.emplace_back(name, numbers);
    }
    // Stops the test here on a wrong count, as the lines below index the records.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].first, "sword");
    EXPECT_EQ(records[0].second, (std::vector<int>{3, 4}));
    EXPECT_EQ(records[1].first, "shield");
    EXPECT_TRUE(records[1].second.empty());
    EXPECT_EQ(records[2].first, "helm");
    EXPECT_EQ(records[2].second, (std::vector<int>{7}));
}

TEST(TokenParser, ConversionsTable)
{
    // The tokens are consumed strictly in this order, one per call. Conversion takes the leading
    // number and ignores the rest, so 12abc gives 12, while text without a number, such as x,
    // gives 0 and still counts as read.
    const std::string text = "2 0 true -17 12abc \"\" 1.5e2 -0.25 x";
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    bool b = false;
    EXPECT_TRUE(parser.getBool(b, false));
    EXPECT_TRUE(b);
    // Set to the opposite of the expected value, so that an output left untouched would show.
    b = true;
    EXPECT_TRUE(parser.getBool(b, false));
    EXPECT_FALSE(b);
    b = true;
    EXPECT_TRUE(parser.getBool(b, false));
    EXPECT_FALSE(b) << "a boolean is a number";
    EXPECT_EQ(parser.getInt(false), -17);
    EXPECT_EQ(parser.getInt(false), 12);
    int i = 99;
    EXPECT_TRUE(parser.getInt(i, false));
    EXPECT_EQ(i, 0) << "an empty quoted token converts to 0";
    EXPECT_FLOAT_EQ(parser.getFloat(false), 150.0f);
    float f = 0.0f;
    EXPECT_TRUE(parser.getFloat(f, false));
    EXPECT_FLOAT_EQ(f, -0.25f);
    EXPECT_FLOAT_EQ(parser.getFloat(false), 0.0f);
    // At the end: outputs untouched, value forms give zero.
    i = 5;
    f = 5.0f;
    b = true;
    EXPECT_FALSE(parser.getInt(i, true));
    EXPECT_FALSE(parser.getFloat(f, true));
    EXPECT_FALSE(parser.getBool(b, true));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(f, 5.0f);
    EXPECT_TRUE(b);
    // The value forms return the same zero for a missing token as for a real 0; the forms with an
    // output argument tell the two apart.
    EXPECT_EQ(parser.getInt(true), 0);
    EXPECT_EQ(parser.getFloat(true), 0.0f);
    EXPECT_FALSE(parser.getBool(true));
    EXPECT_EQ(parser.getString(true), "");
    EXPECT_EQ(parser.getUCString(true), UCString());
}

TEST(TokenParser, ExpectTokenConsumesEitherWay)
{
    const std::string text = "{ Key key }";
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    EXPECT_TRUE(parser.expectToken("{", true, true));
    // The last argument asks for an exact-case match. Key fails it but is used up all the same, so
    // the next call compares KEY with the token key, this time ignoring case.
    EXPECT_FALSE(parser.expectToken("key", true, true));
    EXPECT_TRUE(parser.expectToken("KEY", true, false));
    EXPECT_TRUE(parser.expectToken("}", true, false));
    EXPECT_FALSE(parser.expectToken("}", true, false));
    EXPECT_FALSE(parser.expectToken("", true, true)) << "no token is not an empty token";
}

TEST(TokenParser, EmptyParserReadsNothing)
{
    TokenParser parser;
    String token = "old";
    EXPECT_FALSE(parser.getToken(token, true));
    EXPECT_EQ(token, "");
    EXPECT_EQ(parser.peekNextChar(), -1);
    EXPECT_EQ(parser.peekPrevChar(), -1);
    // A null text is empty whatever length comes with it, and so is a negative length on a real
    // buffer.
    parser.setText(nullptr, 10, true);
    EXPECT_FALSE(parser.getToken(token, true));
    const char text[] = "a";
    parser.setText(text, -3, false);
    EXPECT_FALSE(parser.getToken(token, true));
}

TEST(TokenParser, Utf16Detection)
{
    const std::string bytes = utf16(u"alpha \"b c\"\n// note\nd");
    {
        TokenParser parser;
        parser.setText(bytes.data(), static_cast<int>(bytes.size()), true);
        EXPECT_TRUE(parser.isWide());
        UCString token;
        ASSERT_TRUE(parser.getWideToken(token, true));
        EXPECT_EQ(token, UCString(L"alpha"));
        ASSERT_TRUE(parser.getToken(token, true));
        EXPECT_EQ(token, UCString(L"b c"));
        // The closing quote is consumed along with its token, so the position already stands on
        // the line end and the next read without newlines fails.
        EXPECT_EQ(parser.peekPrevChar(), '"');
        EXPECT_EQ(parser.peekNextChar(), '\n');
        EXPECT_FALSE(parser.getToken(token, false));
        // Skips the comment line and narrows the wide text into a String.
        EXPECT_EQ(parser.getString(true), "d");
        EXPECT_FALSE(parser.getToken(token, true));
    }
    // Without detection the mark is plain bytes, and byte 255 ends narrow text.
    TokenParser narrow;
    narrow.setText(bytes.data(), static_cast<int>(bytes.size()), false);
    EXPECT_FALSE(narrow.isWide());
    EXPECT_EQ(narrow.getString(true), "");
    // The mark alone, or with one odd byte, holds no text.
    EXPECT_EQ(readAll("\xFF\xFE", true), Tokens{});
    EXPECT_EQ(readAll("\xFF\xFE"
                      "a",
                      true),
              Tokens{});
}

TEST(TokenParser, Utf16CharactersEndingInByte255ReadWhole)
{
    // U+4EFF is stored FF 4E: only the whole unit FFFF ends the text.
    const std::string bytes = utf16(u"a\u4EFFb \u00FFc\uFFFFd");
    TokenParser parser;
    parser.setText(bytes.data(), static_cast<int>(bytes.size()), true);
    UCString token;
    ASSERT_TRUE(parser.getToken(token, true));
    EXPECT_EQ(token, UCString(L"a\u4EFFb"));
    ASSERT_TRUE(parser.getToken(token, true));
    EXPECT_EQ(token, UCString(L"\u00FFc"));
    EXPECT_FALSE(parser.getToken(token, true));
    // A narrow token keeps the low byte of each unit.
    parser.setText(bytes.data(), static_cast<int>(bytes.size()), true);
    // 4EFF is cut to FF, which here is an ordinary character of the token and not the end of the
    // text.
    EXPECT_EQ(parser.getString(true), String("a\xFF"
                                             "b"));
}

TEST(TokenParser, NarrowTextGivesWideTokensByteForByte)
{
    const std::string text = "caf\xE9 \x93q\x94";
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), true);
    // Detection is on, but without the mark the text stays narrow. Byte E9 becomes U+00E9 with no
    // code page conversion, and 93 and 94 still act as quotes.
    EXPECT_EQ(parser.getUCString(true), UCString(L"caf\u00E9"));
    EXPECT_EQ(parser.getUCString(true), UCString(L"q"));
}
