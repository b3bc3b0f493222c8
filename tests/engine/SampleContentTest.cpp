/*
 * Runs the engine on a copy of the sample content and checks what it loads: default variables,
 * language, keyboard mapping and code page. The fixture copies the content and starts the engine
 * before each test, so the tests only query the global systems.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "EngineFixture.h"

namespace {

// Copies Assets and User into the test's own app directory and then starts the engine there. The
// parent directory is created first because the recursive copy makes only the last level of its
// target, and the content must be in place before startAll.
class SampleContentTest : public EngineTest {
protected:
    void SetUp() override
    {
        const std::filesystem::path content = std::filesystem::path(GRIMVALE_SOURCE_DIR) / "content/Grimvale";
        std::filesystem::create_directories(path("app"));
        std::filesystem::copy(content / "Assets", path("app/Assets"), std::filesystem::copy_options::recursive);
        std::filesystem::copy(content / "User", path("app/User"), std::filesystem::copy_options::recursive);
        startAll();
    }
};

} // namespace

TEST_F(SampleContentTest, StartsWithoutComplaintsAndLoadsTheDefaults)
{
    EXPECT_EQ(consoleText().find("Couldn't"), std::string::npos) << consoleText();
    EXPECT_EQ(gUserVarSystem->getInt("developer"), 0);
    EXPECT_EQ(gUserVarSystem->getString("loc_language"), "English");
    for (const char* saved : {"developer", "logfile", "loc_language", "loc_keyboardType", "ParentGameDir"})
        EXPECT_TRUE(gUserVarSystem->findVar(saved, "", false)->isSaved()) << saved;
    Array<Info> languages;
    gCommandSystem->callInfoProc("getSupportedLanguages", languages);
    // Asserted rather than expected, since the next check reads element 0.
    ASSERT_EQ(languages.size(), 1u);
    EXPECT_EQ(gTranslation->translate(languages[0].label).toString(), "English");
    ASSERT_EQ(gTranslation->getKeyboardMappingCount(), 1);
    EXPECT_EQ(gTranslation->translate(gTranslation->getKeyboardMappingName(0)).toString(), "U.S.");
    EXPECT_EQ(gTranslation->getOrdinalSuffix(2), "nd");
}

TEST_F(SampleContentTest, TheKeyboardMapsHostKeysToTheProgramsKeys)
{
    // One key: the host's code, the program's code, its name, and the characters it types without
    // and with shift. A 0 means that the key types no character.
    struct Case {
        int raw;
        int key;
        const char* name;
        int plain;
        int shifted;
    } cases[] = {
        {0x35, 1, "Escape", 0, 0},
        {0x33, 14, "Backspace", 0, 0},
        {0x30, 15, "Tab", 0, 0},
        {0x24, 28, "Enter", 0, 0},
        {0x3B, 29, "LeftControl", 0, 0},
        {0x38, 42, "LeftShift", 0, 0},
        {0x3C, 54, "RightShift", 0, 0},
        {0x3A, 56, "LeftOption", 0, 0},
        {0x7E, 200, "Up", 0, 0},
        {0x7D, 208, "Down", 0, 0},
        {0x7B, 203, "Left", 0, 0},
        {0x7C, 205, "Right", 0, 0},
        {0x32, 41, "Grave", '`', '~'},
        {0x00, 30, "A", 'a', 'A'},
        {0x12, 2, "1", '1', '!'},
        {0x27, 40, "Apostrophe", '\'', '"'},
        {0x2A, 43, "Backslash", '\\', '|'},
        {0x2C, 53, "Slash", '/', '?'},
        {0x31, 57, "Space", ' ', ' '},
        {0x73, 199, "Home", 0, 0},
        {0x77, 207, "End", 0, 0},
        {0x74, 201, "PageUp", 0, 0},
        {0x79, 209, "PageDown", 0, 0},
        {0x7A, 59, "F1", 0, 0},
        {0x6F, 88, "F12", 0, 0},
        {0x4C, 156, "NumpadEnter", 0, 0},
    };
    // Follows each key from host code to program code, then to its name and characters, and from
    // the name back to the code. Host code 0x00 is a real key here: it gives 30, "A", 'a' and 'A'.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gTranslation->mapKeyCode(c.raw), c.key);
        EXPECT_EQ(gTranslation->getKeyName(c.key), c.name);
        EXPECT_EQ(gTranslation->getKeyCharacter(c.key, false), c.plain);
        EXPECT_EQ(gTranslation->getKeyCharacter(c.key, true), c.shifted);
        EXPECT_EQ(gTranslation->findKeyCode(c.name, false), c.key);
    }
    // Every host key lands on its own named key, or on none.
    std::set<int> seen;
    for (int raw = 0; raw < 128; ++raw) {
        int key = gTranslation->mapKeyCode(raw);
        // 0 is the answer for a host code with no mapping.
        if (key == 0)
            continue;
        // insert reports false when an earlier host code already gave this key.
        EXPECT_TRUE(seen.insert(key).second) << raw;
        EXPECT_FALSE(gTranslation->getKeyName(key).empty()) << raw;
    }
    // Without this floor an empty mapping would pass the loop, as every code would be skipped.
    EXPECT_GE(seen.size(), 100u);
}

TEST_F(SampleContentTest, TheCodePageMapsTheWesternCharacters)
{
    // The euro sign and the curly apostrophe sit in the 0x80 to 0x9F range, as in Windows-1252, so
    // their codes change. U+00E9 keeps its value, and a character with no place in the page gives
    // -1.
    EXPECT_EQ(gTranslation->unicodeToCodePage(0x20AC), 0x80);
    EXPECT_EQ(gTranslation->unicodeToCodePage(0x2019), 0x92);
    EXPECT_EQ(gTranslation->unicodeToCodePage(0xE9), 0xE9);
    EXPECT_EQ(gTranslation->unicodeToCodePage(0x4E00), -1);
}
