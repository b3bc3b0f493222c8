/*
 * Checks how named virtual keys get their bindings from default.cfg and user.cfg, how key texts
 * become codes, and how changed bindings are written back. Each test starts the services through
 * the fixture, which writes the two files first because installing the user variables reads them.
 * Bindings are then looked up through gVirtualKeySystem, and some tests stop everything and start
 * again with the written user.cfg to show that the bindings survive.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "EngineFixture.h"
#include "engine/input/VirtualKeySystem.h"

namespace {

// Each line gives a key code and three texts. Bindings use the first text: F12 has nothing in the
// other two and is still found as 88.
const char* const kKeyNames = "16 \"Q\" \"q\" \"Q\"\n"
                              "30 \"A\" \"a\" \"A\"\n"
                              "57 \"Space\" \" \" \" \"\n"
                              "88 \"F12\" \"\" \"\"\n";

class VirtualKeyTest : public EngineTest {
protected:
    // The program's order: virtual keys before the user variables, whose
    // installation reads the configuration; codes resolved once key names exist.
    void start(const std::string& defaults, const std::string& user)
    {
        write("app/User/default.cfg", defaults);
        // With empty text no user.cfg is made, so the bindings come from default.cfg alone.
        if (!user.empty())
            write("data/Zornhold/User/user.cfg", user);
        startFiles();
        DebugSystem::create();
        LogSystem::install(new LogSystem);
        Translation::create();
        CommandSystem::create();
        VirtualKeySystem::create();
        UserVarSystem::install(new UserVarSystem);
        gTranslation->readKeyNames(kKeyNames, static_cast<int>(std::strlen(kKeyNames)));
        gVirtualKeySystem->init();
    }
    void TearDown() override
    {
        VirtualKeySystem::destroy();
        EngineTest::TearDown();
    }
    VirtualKeySystem& keys() { return *gVirtualKeySystem; }
    // An unknown name gives a shared empty mapping, so callers can compare fields without checking
    // for null. The false passed to findVirtualKey asks for the plain index, not the number
    // counted from 256.
    const VirtualKeyMapping& mapping(const char* name)
    {
        static const VirtualKeyMapping none;
        const VirtualKeyMapping* m = keys().getMapping(keys().findVirtualKey(name, false));
        return m ? *m : none;
    }
    ReportCapture capture;
};

// These three get the numbers 256, 257 and 258 in this order. The last names a key missing from
// kKeyNames, so it stays without a code.
const char* const kDefaults = "VirtualKey VirtualTakeScreenshot \"F12\"\n"
                              "VirtualKey VirtualJump \"Space\"\n"
                              "VirtualKey VirtualBroken \"NoSuchKey\"\n";

} // namespace

TEST_F(VirtualKeyTest, BindingsFromTheConfigurationFiles)
{
    start(kDefaults, "VirtualKey VirtualJump \"RightMouseButton\"\nVirtualKey VirtualOnlyUser \"Q\"\n");
    ASSERT_EQ(keys().getCount(), 4);
    EXPECT_EQ(keys().findVirtualKey("VirtualTakeScreenshot", true), 256) << "the first key read is 256";
    EXPECT_EQ(keys().findVirtualKey("virtualjump", true), 257);
    EXPECT_EQ(keys().findVirtualKey("VirtualOnlyUser", false), 3) << "a key known only from user.cfg is appended";
    EXPECT_EQ(keys().findVirtualKey("Absent", true), -1);

    // The code of a mouse binding is the button, so RightMouseButton gives mouse 1 and code 1. A
    // key text that cannot be resolved is emptied, but the default text is kept. A key found just
    // in user.cfg takes its first binding as default.
    struct Case {
        const char* name;
        const char* text;
        int mouse;
        int code;
        const char* defaultText;
        int defaultCode;
    } cases[] = {
        {"VirtualTakeScreenshot", "F12", 0, 88, "F12", 88},
        {"VirtualJump", "RightMouseButton", 1, 1, "Space", 57},
        {"VirtualBroken", "", 0, -1, "NoSuchKey", -1},
        {"VirtualOnlyUser", "Q", 0, 16, "Q", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VirtualKeyMapping& m = mapping(c.name);
        EXPECT_EQ(m.keyText, c.text);
        EXPECT_EQ(m.mouse, c.mouse);
        EXPECT_EQ(m.keyCode, c.code);
        EXPECT_EQ(m.defaultKeyText, c.defaultText);
        EXPECT_EQ(m.defaultKeyCode, c.defaultCode);
    }
    // The last argument tells mouse from keyboard: code 1 matches as a mouse button but not as a
    // keyboard key.
    EXPECT_TRUE(keys().isBound(257, 1, 1));
    EXPECT_FALSE(keys().isBound(257, 1, 0));
    EXPECT_FALSE(keys().isBound(258, -1, 0)) << "an unbound key answers to nothing";
    EXPECT_EQ(keys().getBoundKeyText(256), "F12");
    // Four keys occupy 256 to 259, so 255 and 260 lie just outside either end.
    for (int outside : {255, 260, -1}) {
        EXPECT_EQ(keys().getKeyCode(outside), -1);
        EXPECT_FALSE(keys().isBound(outside, 88, 0));
        EXPECT_EQ(keys().getBoundKeyText(outside), "");
    }
}

TEST_F(VirtualKeyTest, RebindingWritesUserCfgAndTellsOfDoubleBindings)
{
    start(kDefaults, "");
    EXPECT_TRUE(keys().bindKey("VirtualTakeScreenshot", 30, 0));
    // The result false does not mean that nothing was bound: both virtual keys answer to code 30
    // afterwards.
    EXPECT_FALSE(keys().bindKey("VirtualJump", 30, 0)) << "the second key on A is reported";
    EXPECT_TRUE(keys().isBound(256, 30, 0));
    EXPECT_TRUE(keys().isBound(257, 30, 0));
    EXPECT_FALSE(keys().bindKey("NoSuchVirtualKey", 16, 0));
    // A key without a name leaves the binding as it was.
    keys().bindKey("VirtualBroken", 200, 0);
    // Code 200 is not in kKeyNames, so there is no text to store and the key stays unbound.
    EXPECT_EQ(mapping("VirtualBroken").keyCode, -1);
    // Buttons count from 0 but their texts from 1, so button 2 is written as MouseButton3.
    EXPECT_TRUE(keys().bindKey("VirtualBroken", 2, 1));

    const std::string user = read("data/Zornhold/User/user.cfg");
    // No saved variable here: the empty line, then the bindings.
    EXPECT_EQ(user, "\nVirtualKey VirtualTakeScreenshot \"A\"\n"
                    "VirtualKey VirtualJump \"A\"\n"
                    "VirtualKey VirtualBroken \"MouseButton3\"\n");

    // Read back, the bindings are the same; the defaults still come from default.cfg.
    stopServices();
    // The old key system has to go before start creates a new one. The file's text was copied
    // above and is written again by start.
    VirtualKeySystem::destroy();
    start(kDefaults, user);
    EXPECT_EQ(mapping("VirtualJump").keyCode, 30);
    EXPECT_EQ(mapping("VirtualJump").defaultKeyText, "Space");
    EXPECT_EQ(mapping("VirtualBroken").mouse, 1);
}

TEST_F(VirtualKeyTest, ResetGoesBackToTheDefaultKeyboardKeys)
{
    start(kDefaults, "");
    // Moves one key to the mouse and the other to another keyboard key, so the reset has to
    // restore the kind of device as well as the code.
    keys().bindKey("VirtualJump", 0, 1);
    keys().bindKey("VirtualTakeScreenshot", 16, 0);
    ASSERT_TRUE(gCommandSystem->execute("resetVirtualKeys", false, CommandSource::Console));
    EXPECT_TRUE(keys().isBound(257, 57, 0));
    EXPECT_EQ(mapping("VirtualJump").keyText, "Space");
    EXPECT_TRUE(keys().isBound(256, 88, 0));
    EXPECT_EQ(mapping("VirtualBroken").keyText, "");
    const std::string user = read("data/Zornhold/User/user.cfg");
    EXPECT_NE(user.find("VirtualKey VirtualJump \"Space\"\n"), std::string::npos) << user;
    // The default NoSuchKey has no code, so the reset leaves this key unbound and writes an empty
    // text for it.
    EXPECT_NE(user.find("VirtualKey VirtualBroken \"\"\n"), std::string::npos) << user;
}

TEST_F(VirtualKeyTest, BindingLinesComeBackWholeAndExactly)
{
    // A name with blanks, and one so long that its line passes the limit of a configuration line.
    const std::string longName = "Virtual" + std::string(1100, 'L');
    // After the C++ escapes, the file holds a quoted name with its own backslash escapes, which
    // reads back as back\slash "q".
    start(kDefaults + std::string("VirtualKey \"My Key\" F12\nVirtualKey \"back\\\\slash \\\"q\\\"\" Q\n"), "");
    ASSERT_GE(keys().findVirtualKey("My Key", false), 0);
    EXPECT_EQ(mapping("back\\slash \"q\"").keyText, "Q");
    // Sets the text directly, without bindKey, so nothing is written yet. Binding My Key on the
    // next line writes the whole file, this long entry included.
    keys().findOrCreate(String(longName), true)->keyText = "Space";
    EXPECT_TRUE(keys().bindKey("My Key", 30, 0));

    const std::string user = read("data/Zornhold/User/user.cfg");
    EXPECT_NE(user.find("VirtualKey \"My Key\" \"A\"\n"), std::string::npos) << user;
    EXPECT_NE(user.find("VirtualKey " + longName + " \"Space\"\n"), std::string::npos) << "written whole";

    // Read back: the long line is refused with a warning and takes nothing else with it.
    stopServices();
    VirtualKeySystem::destroy();
    start(kDefaults + std::string("VirtualKey \"My Key\" F12\nVirtualKey \"back\\\\slash \\\"q\\\"\" Q\n"), user);
    EXPECT_EQ(mapping("My Key").keyCode, 30);
    EXPECT_EQ(mapping("back\\slash \"q\"").keyCode, 16);
    // The line has 11 characters before the name, 1107 in it and 8 after it, 1126 in all, which is
    // over the limit of 1023.
    EXPECT_EQ(keys().findVirtualKey(String(longName), false), -1);
    gDebugSystem->init(); // shows what was reported while the configuration was read
    EXPECT_TRUE(consoleHas("user.cfg line 7 is longer than 1023 characters; ignored\n")) << consoleText();
    EXPECT_EQ(keys().getCount(), 5);
}
