/*
 * Checks how $$Key$$ tokens are replaced by texts from the language tables, how tokens with
 * arguments are built and escaped, and how language, keyboard and code page files are loaded. The
 * first group of tests feeds tables from memory into a bare Translation object. The second writes
 * language folders to disk and starts the engine, so that console variables, commands and the file
 * system take part. There, a changed variable takes effect at the next lookup or translated text,
 * so the tests make such a call before they look at the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/resources/ResourceSystem.h"

namespace {

std::string narrowed(const UCString& text) { return text.toString(); }

// Gives each test a fresh global Translation, so tables read by one test cannot reach another;
// this matters because the first definition of a key wins. The helpers feed tables straight from
// memory and bring results back as narrow strings for comparison.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override { Translation::create(); }
    void TearDown() override { Translation::destroy(); }
    Translation& loc() { return *gTranslation; }
    void table(const std::string& text) { loc().readTranslations(text.data(), static_cast<int>(text.size())); }
    void layout(const std::string& text) { loc().readLayout(text.data(), static_cast<int>(text.size())); }
    std::string tr(const String& text) { return narrowed(loc().translate(text)); }
    ReportCapture capture;
};

} // namespace

TEST_F(TranslationTest, TokensAreReplacedByTheirTexts)
{
    table("NotEnoughGold \"You cannot afford that.\"\n"
          "Greeting \"##1## has ##2## gold\"\n"
          "Wrapped \"[$$Inner$$]\"\n"
          "Inner \"inside\"\n"
          "Twice first\n"
          "Twice second\n"
          "Cased \"exact\"\n");
    // Arguments stand in a block ~<a@@b@@>~ behind the key and fill ##1##, ##2## and so on. An
    // unknown key is shown without its markers and its arguments are dropped. In the nested case
    // the inner Greeting gives "a has b gold", which then becomes the second argument of the outer
    // one.
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"no tokens here", "no tokens here"},
        {"$$NotEnoughGold$$", "You cannot afford that."},
        {"a $$Unknown$$ b", "a Unknown b"},
        {"$$cased$$ $$Cased$$", "cased exact"}, // keys compare exactly
        {"$$Greeting~<Knight@@5@@>~$$", "Knight has 5 gold"},
        {"$$Greeting~<Knight@@>~$$", "Knight has ##2## gold"}, // a place without argument stays
        {"$$Missing~<Knight@@>~$$", "Missing"},
        {"$$Wrapped$$", "[inside]"},
        {"$$Twice$$", "first"},
        {"$$Greeting~<$$Wrapped$$@@$$Greeting~<a@@b@@>~$$@@>~$$", "[inside] has a has b gold gold"},
        {"unclosed $$token", "unclosed $$token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tr(c.text), c.expect);
    }
    // Unknown keys and unclosed tokens are normal input and must not produce a report.
    EXPECT_TRUE(reportedTexts().empty());
}

TEST_F(TranslationTest, TenPassesAtMost)
{
    // Level n's text is a token of level n + 1; the last level is plain text.
    auto chain = [&](int levels) {
        // For 3 levels this writes L3_1 as $$L3_2$$, L3_2 as $$L3_3$$ and L3_3 as done. The level
        // count is part of the key because the cases share one Translation, where a key from an
        // earlier case would win over a later one.
        std::string text;
        for (int i = 1; i < levels; ++i)
            text += "L" + std::to_string(levels) + "_" + std::to_string(i) + " \"$$L" + std::to_string(levels) + "_" +
                    std::to_string(i + 1) + "$$\"\n";
        text += "L" + std::to_string(levels) + "_" + std::to_string(levels) + " done\n";
        table(text);
        return "$$L" + std::to_string(levels) + "_1$$";
    };
    struct Case {
        int levels;
        const char* expect;
        bool reported;
    } cases[] = {
        {9, "done", false},
        {10, "done", true},       // replaced fully, yet the eleventh call reports
        {11, "$$L11_11$$", true}, // the eleventh level stays a token
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        // Drops the report of the previous case, so that the count below belongs to this one.
        capture.clear();
        String text = chain(c.levels);
        EXPECT_EQ(tr(text), c.expect);
        std::vector<std::string> lines = reportedTexts();
        if (c.reported) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], "Too many translation passes on " + std::string(c.expect) + "!\n");
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(TranslationTest, DataCannotMakeATextGrowWithoutEnd)
{
    // The text of Boom holds 40 tokens of itself. If a pass replaces them all, ten passes would
    // give 40^10 copies, so the limit on passes alone cannot bound the size and a length limit is
    // needed as well.
    std::string doubling = "Boom \"";
    for (int i = 0; i < 40; ++i)
        doubling += "$$Boom$$";
    table(doubling + "\"\n");
    UCString out = loc().translate(String("$$Boom$$"));
    EXPECT_LE(out.size(), Translation::kMaxTranslatedLength);
    ASSERT_EQ(reportedTexts().size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the message is the text itself and is
    // left open.
    EXPECT_EQ(reportedTexts()[0].rfind("Translation grows too long on ", 0), 0u);
}

TEST_F(TranslationTest, TokensAreBuiltFromFormatsAndArguments)
{
    // The spaces of the format separate the arguments, not the spaces in the values: "%s" becomes
    // ~<%s@@>~ before the value goes in, so "two words" stays one argument.
    EXPECT_EQ(Translation::makeToken("Key", "%s %d", "Knight", 5), "$$Key~<Knight@@5@@>~$$");
    EXPECT_EQ(Translation::makeToken("Key", "%s", "two words"), "$$Key~<two words@@>~$$");
    EXPECT_EQ(Translation::makeToken("Key"), "$$Key$$");
    EXPECT_EQ(Translation::formatArgs("%d %d", 1, 2), "~<1@@2@@>~");
    EXPECT_EQ(Translation::formatArgs(nullptr), "");
    EXPECT_EQ(Translation::buildArgBlock("%s %s %d"), "~<%s@@%s@@%d@@>~");
    EXPECT_EQ(Translation::joinToken("Skill", "Name"), "$$SkillName$$");
    EXPECT_EQ(Translation::removeTokenMarkers("$$a$$ and $$b$$"), "a and b");
    // A block cut at its limit still closes.
    String big = Translation::formatArgs("%s", std::string(3000, 'x').c_str());
    // The 3000 characters are cut to fit, and the closing mark is kept within the 1023; without it
    // the block would have no end for the translation to find.
    EXPECT_EQ(big.length(), 1023);
    EXPECT_EQ(big.substr(big.size() - 2), ">~");
}

TEST_F(TranslationTest, PlayerChosenNamesCannotFormTokensOrCodes)
{
    // Secret is in the table so that a name that still formed a token would show up as "the vault
    // code".
    table("Hello \"Welcome, ##1##!\"\nSecret \"the vault code\"\nTwo \"##1## and ##2##\"\n");
    struct Case {
        const char* name;
        const char* escaped;
    } cases[] = {
        {"Aldric", "Aldric"},      {"$$Secret$$", " $ $Secret$ $ "},
        {"^c001Red", "^ c001Red"}, {"a~<b>~c", "a~ <b> ~c"},
        {"Bob@", "Bob@ "},         {"@@", " @ @ "},
        {"##2##", " # #2# # "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // escapeText puts spaces between and around the characters that form markers, so $$
        // becomes " $ $" in front of a word. The name stays readable, and the spaces remain in the
        // text shown.
        String escaped = Translation::escapeText(c.name);
        EXPECT_EQ(escaped, c.escaped);
        std::string shown = tr(Translation::makeToken("Hello", "%s", escaped.c_str()));
        EXPECT_EQ(shown, "Welcome, " + std::string(c.escaped) + "!");
        EXPECT_EQ(shown.find("vault"), std::string::npos);
    }
    // A trailing "@" no longer eats the separator: both arguments stay whole.
    String two = Translation::makeToken("Two", "%s %s", Translation::escapeText("x@").c_str(), "y");
    EXPECT_EQ(tr(two), "x@  and y");
}

TEST_F(TranslationTest, NumbersAndWords)
{
    // INT_MIN has no positive counterpart in int, so it cannot be formatted by simply negating it
    // first.
    struct NumberCase {
        int value;
        const char* text;
    } numbers[] = {{0, "0"},
                   {999, "999"},
                   {1000, "1,000"},
                   {-1000, "-1,000"},
                   {1234567, "1,234,567"},
                   {INT_MAX, "2,147,483,647"},
                   {INT_MIN, "-2,147,483,648"}};
    for (const NumberCase& c : numbers)
        EXPECT_EQ(Translation::formatNumber(c.value), c.text) << c.value;

    // The last two digits decide before the last one: 11, 12 and 13 take "th", and so do 111, 211
    // and 1012, while 21 and 101 take "st".
    struct OrdinalCase {
        int value;
        const char* suffix;
    } ordinals[] = {{1, "st"},   {2, "nd"},   {3, "rd"},   {4, "th"},    {11, "th"},  {12, "th"},
                    {13, "th"},  {21, "st"},  {22, "nd"},  {23, "rd"},   {101, "st"}, {111, "th"},
                    {112, "th"}, {113, "th"}, {211, "th"}, {1012, "th"}, {0, "th"},   {INT_MIN, "th"}};
    for (const OrdinalCase& c : ordinals)
        EXPECT_EQ(loc().getOrdinalSuffix(c.value), c.suffix) << c.value;

    // Zero gets no plural ending, just like one.
    EXPECT_EQ(loc().getPluralEnding(0), "");
    EXPECT_EQ(loc().getPluralEnding(1), "");
    EXPECT_EQ(loc().getPluralEnding(2), "s");
    EXPECT_EQ(loc().getArticle("apple"), "an");
    EXPECT_EQ(loc().getArticle("Orc"), "an");
    EXPECT_EQ(loc().getArticle("sword"), "a");
    EXPECT_EQ(loc().getArticle(""), "a");
    EXPECT_EQ(Translation::getPossessiveEnding("Boss"), "'");
    EXPECT_EQ(Translation::getPossessiveEnding("Knight"), "'s");
    EXPECT_EQ(Translation::getPossessiveEnding(""), "");

    // A language without English endings turns them off.
    layout("AddRankEndings 0 AddPluralEnding 0\nAddAOrAn 0\n");
    EXPECT_EQ(loc().getOrdinalSuffix(1), "");
    EXPECT_EQ(loc().getPluralEnding(5), "");
    EXPECT_EQ(loc().getArticle("apple"), "");
    // The possessive ending is a static function and does not depend on the layout, so it stays.
    EXPECT_EQ(Translation::getPossessiveEnding("Knight"), "'s");
}

TEST_F(TranslationTest, LayoutKeyboardAndCodePageTables)
{
    layout("TranslationFile \"a.loc\"\nTranslationFile \"\"\nKeyboardMappingFile US us.map\n"
           "KeyboardMappingFile Lonely\nstray words AddAOrAn\nTranslationFile b.loc\n");
    // Lonely has no file name behind it on its line and is not counted. The stray line is skipped
    // without hiding the entry after it, and an index past the end gives an empty name.
    EXPECT_EQ(loc().getKeyboardMappingCount(), 1);
    EXPECT_EQ(loc().getKeyboardMappingName(0), "US");
    EXPECT_EQ(loc().getKeyboardMappingName(1), "");

    // Each line holds the code page value first and the Unicode value second. The lines with 70000
    // and -1 lie outside the map and must be passed over without harm.
    std::string codePage = "128 8364\n233 233\n70000 5\n-1 3\n200\n";
    loc().readCodePageMap(codePage.data(), static_cast<int>(codePage.size()));
    EXPECT_EQ(loc().unicodeToCodePage(8364), 128);
    EXPECT_EQ(loc().unicodeToCodePage('A'), 'A');  // unmapped below 256: itself
    EXPECT_EQ(loc().unicodeToCodePage(8000), -1);  // unmapped above 255
    EXPECT_EQ(loc().unicodeToCodePage(70000), -1); // beyond the map
    EXPECT_EQ(loc().unicodeToCodePage(0), 200);    // a missing Unicode value is 0
    // 20AC is 8364, which the table maps to 128, or byte 80. 1F40 is 8000, which has no mapping,
    // so its -1 becomes byte FF.
    EXPECT_EQ(loc().toCodePage(UCString(L"A\x20AC\x1F40")), String("A\x80\xFF"));

    // A line holds the key code, its name, its plain character and its shifted character. Empty
    // quotes mean that the key types nothing, which reads back as 0.
    std::string keys = "1 Escape \"\" \"\"\n30 A a A\n57 Space \" \" \" \"\n300 Beyond x y\n";
    loc().readKeyNames(keys.data(), static_cast<int>(keys.size()));
    EXPECT_EQ(loc().getKeyName(30), "A");
    EXPECT_EQ(loc().getKeyCharacter(30, false), 'a');
    EXPECT_EQ(loc().getKeyCharacter(30, true), 'A');
    EXPECT_EQ(loc().getKeyCharacter(1, false), 0);
    EXPECT_EQ(loc().getKeyCharacter(57, false), ' ');
    EXPECT_EQ(loc().getKeyCharacter(-1, false), 0);
    EXPECT_EQ(loc().getKeyName(256), "");
    EXPECT_EQ(loc().findKeyCode("space", false), 57);
    EXPECT_EQ(loc().findKeyCode("Nothing", false), -1);
    // With the flag set, an unknown name gets a free code instead of -1: 1 is taken by Escape, so
    // the result is 2.
    EXPECT_EQ(loc().findKeyCode("Nothing", true), 2);
    EXPECT_EQ(loc().findKeyCode("", false), -1);

    // Each line maps the first code to the second. Codes without a mapping, and codes outside the
    // table such as 999 and -3, come back unchanged.
    std::string mapping = "53 1\n0 30\n999 5\n12 4000\n";
    loc().readKeyboardMapping(mapping.data(), static_cast<int>(mapping.size()));
    EXPECT_EQ(loc().mapKeyCode(53), 1);
    EXPECT_EQ(loc().mapKeyCode(0), 30);
    EXPECT_EQ(loc().mapKeyCode(12), 12); // a mapped code outside the key table is refused
    EXPECT_EQ(loc().mapKeyCode(7), 7);
    EXPECT_EQ(loc().mapKeyCode(999), 999);
    EXPECT_EQ(loc().mapKeyCode(-3), -3);
}

TEST_F(TranslationTest, TheFirstDefinitionOfAKeyWins)
{
    // The rule holds within one table, across two tables and for addTranslation, which returns
    // false when the key is already taken.
    table("Dup first\nDup second\n");
    table("Dup third\n");
    EXPECT_EQ(tr("$$Dup$$"), "first");
    EXPECT_FALSE(loc().addTranslation(L"Dup", L"fourth"));
    EXPECT_TRUE(loc().addTranslation(L"New", L"fifth"));
    EXPECT_EQ(tr("$$New$$"), "fifth");
}

// --- with language folders on disk ---------------------------------------------

namespace {

// Writes a small set of language folders before each test. The engine is not started here, so that
// a test can still remove or add files first; every test calls startAll itself.
class LanguageFilesTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The folders differ on purpose: a folder with layout.loc is offered as a language, while
        // layoutMac.loc is the layout that is read. Elvish has just the first, so it can be chosen
        // but not loaded; NotListed has just the second, so it is never offered.
        write("app/Assets/Loc/English/layout.loc", "");
        write("app/Assets/Loc/English/layoutMac.loc", "TranslationFile \"text.loc\"\n"
                                                      "KeyboardMappingFile US us.map\n"
                                                      "KeyboardMappingFile Alt alt.map\n");
        write("app/Assets/Loc/English/text.loc", "Hello \"Hello\"\nEnglish English\n");
        write("app/Assets/Loc/English/keyNames.loc", "1 Escape \"\" \"\"\n30 A a A\n");
        write("app/Assets/Loc/English/us.map", "53 1\n0 30\n");
        write("app/Assets/Loc/English/alt.map", "0 31\n");
        write("app/Assets/Loc/Esperanto/layout.loc", "");
        write("app/Assets/Loc/Esperanto/layoutMac.loc", "TranslationFile \"teksto.loc\"\nAddAOrAn 0\n");
        write("app/Assets/Loc/Esperanto/teksto.loc", "Hello \"Saluton\"\n");
        write("app/Assets/Loc/Elvish/layout.loc", "");
        write("app/Assets/Loc/NotListed/layoutMac.loc", "");
    }
    std::string tr(const char* text) { return narrowed(gTranslation->translate(String(text))); }
};

} // namespace

TEST_F(LanguageFilesTest, TheLanguageFilesAreLoaded)
{
    startAll();
    EXPECT_EQ(tr("$$Hello$$"), "Hello");
    EXPECT_EQ(gTranslation->getKeyName(30), "A");
    EXPECT_EQ(gTranslation->mapKeyCode(53), 1);
    EXPECT_EQ(gTranslation->mapKeyCode(0), 30);
    // A new keyboard type is loaded at the next lookup.
    gUserVarSystem->setString("loc_keyboardType", "1");
    EXPECT_EQ(gTranslation->mapKeyCode(0), 31);
    // Code 53 is mapped in us.map alone, so getting it back unchanged shows that the old mapping
    // was cleared and not merged with the new one.
    EXPECT_EQ(gTranslation->mapKeyCode(53), 53);
    gUserVarSystem->setString("loc_keyboardType", "7");
    // Index 7 has no entry, so this lookup falls back to the first mapping and writes 0 back to
    // the variable, which is why the variable is checked afterwards.
    EXPECT_EQ(gTranslation->mapKeyCode(0), 30);
    EXPECT_EQ(gUserVarSystem->getString("loc_keyboardType"), "0");
    EXPECT_FALSE(consoleHas("Couldn't"));

    String path = "$$lang$$/keyNames.loc";
    // Rewrites the path in place; $$lang$$ stands for the folder of the current language.
    gTranslation->translatePath(path);
    EXPECT_EQ(path, "loc/English/keyNames.loc");
}

TEST_F(LanguageFilesTest, OnlyListedLanguagesAreOffered)
{
    startAll();
    Array<Info> languages;
    gCommandSystem->callInfoProc("getSupportedLanguages", languages);
    std::vector<std::string> values;
    for (const Info& info : languages) {
        values.push_back(info.value);
        EXPECT_EQ(info.label, "$$" + info.value + "$$");
    }
    // The order in which a directory is listed is not fixed, so the names are sorted before the
    // comparison.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"Elvish", "English", "Esperanto"}));
}

TEST_F(LanguageFilesTest, ChangingTheLanguageTakesEffectAtTheNextText)
{
    startAll();
    gUserVarSystem->setString("loc_language", "esperanto");
    // This call loads the new language. The variable is checked after it because the load also
    // replaces the typed "esperanto" with the spelling of the folder.
    EXPECT_EQ(tr("$$Hello$$"), "Saluton");
    EXPECT_EQ(gUserVarSystem->getString("loc_language"), "Esperanto");
    // AddAOrAn 0 in the Esperanto layout has switched the article off.
    EXPECT_EQ(gTranslation->getArticle("apple"), "");
    String path = "$$lang$$/x";
    gTranslation->translatePath(path);
    EXPECT_EQ(path, "loc/Esperanto/x");
}

TEST_F(LanguageFilesTest, ALanguageOutsideTheListFallsBackToEnglish)
{
    // Written before startAll, so the name is already in place when the engine reads its
    // configuration.
    write("app/User/default.cfg", "loc_language \"../../../etc\" Save\n");
    startAll();
    EXPECT_EQ(gUserVarSystem->getString("loc_language"), "English");
    EXPECT_EQ(tr("$$Hello$$"), "Hello");
    EXPECT_TRUE(consoleHas("Unknown language ../../../etc!\n"));

    // A language name becomes part of a folder path, so it has to match a listed name. The last
    // one would resolve to the real Esperanto folder, yet it is refused because the name itself is
    // not in the list.
    for (const char* name : {"NotListed", "/tmp", "English/../Esperanto"}) {
        gUserVarSystem->setString("loc_language", name);
        EXPECT_EQ(tr("$$Hello$$"), "Hello") << name;
        EXPECT_EQ(gUserVarSystem->getString("loc_language"), "English");
    }
}

TEST_F(LanguageFilesTest, AMissingLayoutFallsBackToEnglish)
{
    startAll();
    gUserVarSystem->setString("loc_language", "Elvish");
    // Elvish passes the check against the list but has no layoutMac.loc, so loading falls back to
    // English, and the variable follows.
    EXPECT_EQ(tr("$$Hello$$"), "Hello");
    EXPECT_EQ(gUserVarSystem->getString("loc_language"), "English");
    EXPECT_TRUE(consoleHas("Couldn't find translation file loc/Elvish/layoutMac.loc!\n"));
}

TEST_F(LanguageFilesTest, MissingFilesAreReported)
{
    std::filesystem::remove(path("app/Assets/Loc/English/text.loc"));
    std::filesystem::remove(path("app/Assets/Loc/English/keyNames.loc"));
    std::filesystem::remove(path("app/Assets/Loc/English/us.map"));
    startAll();
    EXPECT_TRUE(consoleHas("Couldn't find translation file loc/English/text.loc!\n"));
    EXPECT_TRUE(consoleHas("Couldn't find keynames file loc/English/keyNames.loc!\n"));
    EXPECT_TRUE(consoleHas("Couldn't find keyboard mappings file loc/English/us.map!\n"));
    // With no table loaded, this Hello is the unknown key shown without its markers, not the
    // English text.
    EXPECT_EQ(tr("$$Hello$$"), "Hello");
    EXPECT_EQ(gTranslation->mapKeyCode(53), 53);
}

TEST_F(LanguageFilesTest, TurningTranslationOffKeepsTokensButNotInPaths)
{
    startAll();
    // Turning translation off affects displayed texts; paths still need $$lang$$ resolved, or no
    // language file could be found.
    gUserVarSystem->setString("loc_translate", "0");
    EXPECT_EQ(tr("$$Hello$$"), "$$Hello$$");
    String path = "$$lang$$/keyNames.loc";
    gTranslation->translatePath(path);
    EXPECT_EQ(path, "loc/English/keyNames.loc");
    // Reloading while translation is off must not lose the tables, as the text is expected again
    // once it is switched on.
    gCommandSystem->execute("reloadTranslations", false, CommandSource::Console);
    gUserVarSystem->setString("loc_translate", "1");
    EXPECT_EQ(tr("$$Hello$$"), "Hello");
}

TEST_F(LanguageFilesTest, ReloadingTheTranslationsReloadsTheTextFiles)
{
    write("app/Assets/notes.txt", "first");
    startAll();
    ResourceSystem::create();
    gResourceSystem->init();
    ResourceHandle notes;
    gResourceSystem->request("notes.txt", notes);
    // Looks the resource up anew on each call, because a reload may replace its data. The size is
    // passed along since the file content need not end in a zero byte.
    auto text = [&] {
        const Resource* r = gResourceSystem->get(notes);
        return r ? std::string(static_cast<const char*>(r->getData()), r->getSize()) : std::string();
    };
    EXPECT_EQ(text(), "first");
    write("app/Assets/notes.txt", "second");
    gCommandSystem->execute("reloadTranslations", false, CommandSource::Console);
    EXPECT_EQ(text(), "second");
    // A language changed by its variable reloads them at the next translated text.
    write("app/Assets/notes.txt", "third");
    gUserVarSystem->setString("loc_language", "Esperanto");
    // The language change waits for a translated text, so this call is what triggers the reload;
    // its result is not needed.
    gTranslation->translate(String("$$Hello$$"));
    EXPECT_EQ(text(), "third");
    // Lets go of the handle while the resource system still exists, before it is destroyed.
    notes = ResourceHandle();
    ResourceSystem::destroy();
}

TEST_F(LanguageFilesTest, TheFileSystemTranslatesEveryPathItOpens)
{
    startAll();
    EXPECT_TRUE(gFileSystem->fileExists("$$lang$$/layoutMac.loc"));
    gUserVarSystem->setString("loc_language", "Esperanto");
    // Makes the pending language change take effect, so that $$lang$$ points to the Esperanto
    // folder below. That folder has teksto.loc but no text.loc.
    gTranslation->translate(String("$$Hello$$"));
    EXPECT_TRUE(gFileSystem->fileExists("$$lang$$/teksto.loc"));
    EXPECT_FALSE(gFileSystem->fileExists("$$lang$$/text.loc"));
}
