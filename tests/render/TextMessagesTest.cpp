// The messages on screen on the graphics service without a display, on a
// clock the test moves: replacing by type, ageing and the history's limit,
// paging through the text events, what a pass draws (the window of events,
// the fading, the times held under a full-screen menu or a pause), and the
// text events saved with a character. No fonts here: every text measures
// (0, 0); what the fonts change is in tests/render/gl/TextMessagesGLTest.cpp.
#include <gtest/gtest.h>

#include "engine/commands/CommandSystem.h"
#include "engine/data/PackedData.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/RenderClient.h"
#include "render/RenderUi.h"
#include "tests/render/StageSetup.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TestGraphicsSystem.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

using TextMessagePass = GraphicsSystem::TextMessagePass;

// Each query reads a public field, so a test can change the state between two passes. The defaults
// describe a running, unpaused game.
class GameClient : public RenderClient {
public:
    bool isPaused() const override { return paused; }
    bool isGameActive() const override { return inGame; }
    bool paused = false;
    bool inGame = true;
};

class Interface : public RenderUi {
public:
    bool isDrawUI() const override { return drawUI; }
    bool isFullScreenMenuShowing() const override { return fullScreenMenu; }
    bool drawUI = true;
    bool fullScreenMenu = false;
};

class TextMessagesTest : public ::testing::Test {
protected:
    // The services go up in dependency order, with graphics last. The client and ui it is given
    // are members of the fixture, so they are still alive when TearDown destroys the graphics
    // system.
    void SetUp() override
    {
        PlatformSystem::install(new TestPlatformSystem);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        timer = installClockAt(0.0f);
        graphics = new TestGraphicsSystem;
        GraphicsSystem::install(graphics);
        graphics->init();
        graphics->setClient(&client);
        graphics->setUi(&ui);
        // Ten is enough to show every event these tests create at once, so fading and paging alone
        // decide what a pass contains.
        gUserVarSystem->setString("ui_maxTextEventsShown", "10");
    }
    // Exact reverse of SetUp: graphics goes first, while the clock, the user variables and the
    // commands still exist.
    void TearDown() override
    {
        GraphicsSystem::destroy();
        TimerSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        PlatformSystem::destroy();
    }

    // Paging goes through the command system as console input, so the tests cover the command
    // names as well as what they do.
    static void run(const String& line) { gCommandSystem->execute(line, true, CommandSource::Console); }
    // Adding 0.5 before the cast rounds to the nearest millisecond, so 0.25 advances the clock by
    // 250. The value becomes unsigned, so seconds must not be negative.
    void wait(float seconds) { timer->advance(static_cast<uint32_t>(seconds * 1000.0f + 0.5f)); }
    // The last argument keeps earlier messages of the same type, so repeated calls build up a
    // history. The default of 30 seconds outlasts the waits in these tests.
    TextMessage* event(const char* text, float seconds = 30.0f)
    {
        return graphics->addTextMessage(text, 10, 400, seconds, TextMessage::kTypeTextEvent, kTextBottomLeft, true);
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& message : graphics->getTextMessages())
            out.push_back(message->text);
        return out;
    }
    // Planning is not a plain read: it can push back the times of held events and end paging that
    // has timed out. An extra call can therefore change what a test sees later.
    TextMessagePass plan(bool eventPass)
    {
        TextMessagePass pass;
        graphics->planTextMessages(eventPass, pass);
        return pass;
    }
    static std::vector<std::string> drawn(const TextMessagePass& pass)
    {
        std::vector<std::string> out;
        for (const auto& draw : pass.draws)
            out.push_back(draw.message->text);
        return out;
    }

    TestTimer* timer = nullptr;
    TestGraphicsSystem* graphics = nullptr;
    GameClient client;
    Interface ui;
};

TEST_F(TextMessagesTest, ATypeReplacesItsFirstMessageUnlessItIsZeroOrKeepsThePrevious)
{
    graphics->addTextMessage("first", 0, 0, 1, 8, kTextBottomLeft, false);
    TextMessage* second = graphics->addTextMessage("second", 5, 6, 3, 8, kTextBottomLeft, false);
    EXPECT_EQ(texts(), (std::vector<std::string>{"second"}));
    EXPECT_EQ(graphics->findTextMessage(8), second);
    EXPECT_FLOAT_EQ(second->x, 5.0f);

    graphics->clearTextMessages();
    // Both are added with the keep flag off, yet both stay: type 0 never replaces.
    graphics->addTextMessage("a", 0, 0, 1, 0, kTextBottomLeft, false);
    graphics->addTextMessage("b", 0, 0, 1, 0, kTextBottomLeft, false);
    graphics->addTextMessage("c", 0, 0, 1, 3, kTextBottomLeft, true);
    graphics->addTextMessage("d", 0, 0, 1, 3, kTextBottomLeft, true);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(graphics->findTextMessage(0), nullptr) << "type 0 is never found";
    // With two messages of type 3 in the list, the search returns the older one.
    EXPECT_EQ(graphics->findTextMessage(3)->text, "c");

    // A text event that replaces one counts once.
    graphics->clearTextMessages();
    event("e1");
    graphics->addTextMessage("e2", 0, 0, 30, TextMessage::kTypeTextEvent, kTextBottomLeft, false);
    EXPECT_EQ(texts(), (std::vector<std::string>{"e2"}));
    EXPECT_EQ(graphics->getTextEventCount(), 1);
    EXPECT_EQ(graphics->getActiveTextEvents(), 1);

    // The literal holds a backslash and an n as two characters; translatedText must hold one real
    // newline.
    TextMessage* message = graphics->addTextMessage("line\\nbreak", 0, 0, 1, 1, kTextBottomLeft, false);
    EXPECT_EQ(message->translatedText, UCString(L"line\nbreak"));
}

TEST_F(TextMessagesTest, FadedMessagesGoFadedTextEventsStayInTheHistory)
{
    graphics->addTextMessage("notice", 0, 0, 0, 1, kTextBottomLeft, false);
    event("event", 0);
    // At 0 seconds the fade starts at once and lasts one second, so after 0.25 s the alpha is 1 -
    // 0.25 = 0.75.
    wait(0.25f);
    graphics->updateTextMessages();
    EXPECT_EQ(texts().size(), 2u);
    // Two messages exist but one draw is expected, because the event belongs to the other pass.
    const TextMessagePass pass = plan(false);
    ASSERT_EQ(pass.draws.size(), 1u);
    EXPECT_NEAR(pass.draws[0].alpha, 0.75f, 1e-3f) << "a 0-second message fades within its second";

    // The clock is now at 1.25 s, past the end of both fades. The notice is removed, while the
    // event only turns inactive.
    wait(1.0f);
    graphics->updateTextMessages();
    EXPECT_EQ(texts(), (std::vector<std::string>{"event"}));
    EXPECT_FALSE(graphics->getTextMessages().front()->active);
    EXPECT_EQ(graphics->getTextEventCount(), 1);
    EXPECT_EQ(graphics->getActiveTextEvents(), 0);

    // The history holds ui_maxTextEventsSaved: the oldest goes at the next frame start.
    graphics->clearTextMessages();
    gUserVarSystem->setString("ui_maxTextEventsSaved", "3");
    // Adding does not trim: all four are present until updateTextMessages runs, which drops "1".
    for (const char* text : {"1", "2", "3", "4"})
        event(text);
    EXPECT_EQ(texts().size(), 4u);
    graphics->updateTextMessages();
    EXPECT_EQ(texts(), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(graphics->getTextEventCount(), 3);
    EXPECT_EQ(graphics->getActiveTextEvents(), 3);
}

TEST_F(TextMessagesTest, PagingBackShowsOlderEventsAndReturnsByItself)
{
    // Ten events, the oldest five faded into the history.
    for (int i = 0; i < 10; ++i) {
        graphics->addTextMessage(std::to_string(i), 10, 400, i < 5 ? 0.0f : 30.0f, TextMessage::kTypeTextEvent,
                                 kTextBottomLeft, true);
    }
    // Two seconds is past the one-second fade of events 0 to 4, and far from the end of the other
    // five.
    wait(2.0f);
    graphics->updateTextMessages();
    ASSERT_EQ(graphics->getActiveTextEvents(), 5);
    EXPECT_EQ(drawn(plan(true)), (std::vector<std::string>{"5", "6", "7", "8", "9"}));
    EXPECT_TRUE(drawn(plan(false)).empty()) << "text events under the menus by default";

    // Each step back adds one older event and keeps the newer ones: offset 3 brings in 4, 3 and 2
    // before 5 to 9.
    for (int i = 0; i < 3; ++i)
        run("prevTextEvent");
    EXPECT_TRUE(graphics->isBrowsingTextEvents());
    const TextMessagePass paged = plan(true);
    EXPECT_EQ(drawn(paged), (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8", "9"}));
    for (const auto& draw : paged.draws)
        EXPECT_FLOAT_EQ(draw.alpha, 1.0f) << draw.message->text << ": the older ones at full alpha";
    // Three steps plus five would give 8, but only 10 - 5 = 5 events are inactive, so the offset
    // stops at 5.
    for (int i = 0; i < 5; ++i)
        run("prevTextEvent");
    EXPECT_EQ(graphics->getTextEventOffset(), 5) << "the offset stops at the inactive events";

    run("resetTextEvent");
    EXPECT_EQ(graphics->getTextEventOffset(), 0);
    run("nextTextEvent");
    EXPECT_EQ(graphics->getTextEventOffset(), 0);
    EXPECT_EQ(graphics->getActiveTextEvents(), 4) << "next at 0 dismisses the oldest shown";
    EXPECT_EQ(drawn(plan(true)), (std::vector<std::string>{"6", "7", "8", "9"}));

    // ui_textEventsTime seconds after the last paging the view returns.
    gUserVarSystem->setString("ui_textEventsTime", "5");
    run("prevTextEvent");
    // The pass at 4 s must not restart the countdown: it runs from the paging command, so 4 + 1.5
    // = 5.5 s exceeds the 5 s limit.
    wait(4.0f);
    plan(true);
    EXPECT_EQ(graphics->getTextEventOffset(), 1);
    wait(1.5f);
    plan(true);
    EXPECT_EQ(graphics->getTextEventOffset(), 0);
}

TEST_F(TextMessagesTest, TextEventsDoNotAgeUnderAFullScreenMenuOrAPause)
{
    // This is the amount each held pass adds to an event's times, separate from the clock, which
    // does not move until the loop below.
    graphics->setFrameSeconds(0.5f);
    TextMessage* e = event("event", 1.0f);
    TextMessage* notice = graphics->addTextMessage("notice", 0, 0, 1.0f, 1, kTextBottomLeft, false);
    // Taken by value before any pass changes it. The notice was added at the same clock time for
    // the same duration, so it also serves as the notice's end.
    const Time shown = e->showUntil;

    ui.fullScreenMenu = true;
    const TextMessagePass covered = plan(true);
    EXPECT_TRUE(covered.draws.empty()) << "not drawn under the menu";
    EXPECT_FALSE(covered.box);
    EXPECT_FLOAT_EQ(static_cast<float>((e->showUntil - shown).toSeconds()), 0.5f);
    // The fade ends one second after showUntil, and both move together: 1 + 0.5 = 1.5.
    EXPECT_FLOAT_EQ(static_cast<float>((e->fadeUntil - shown).toSeconds()), 1.5f);
    ui.fullScreenMenu = false;

    client.paused = true;
    EXPECT_EQ(drawn(plan(true)), (std::vector<std::string>{"event"})) << "drawn while paused";
    // The second held pass adds another half second to the first: 0.5 + 0.5 = 1.0.
    EXPECT_FLOAT_EQ(static_cast<float>((e->showUntil - shown).toSeconds()), 1.0f);
    EXPECT_EQ(notice->showUntil, shown) << "other messages age";

    // Five frames of half a second each under the menu: the event outlives its two seconds.
    ui.fullScreenMenu = true;
    // The clock reaches 2.5 s. The notice ended at 1 + 1 = 2 s, while the event's times were
    // pushed back on every pass.
    for (int i = 0; i < 5; ++i) {
        wait(0.5f);
        plan(true);
        graphics->updateTextMessages();
    }
    EXPECT_TRUE(e->active);
    EXPECT_EQ(graphics->findTextMessage(1), nullptr) << "the notice faded";

    // The paused notice moves to the corner under a full-screen menu; nothing shows out of a game.
    graphics->addTextMessage("paused", 320, 50, 0, 6, kTextBottomLeft, false);
    // The full-screen menu is still on from the loop, which is what replaces the given 320, 50
    // with 540, 5.
    TextMessagePass pass = plan(false);
    ASSERT_EQ(pass.draws.size(), 1u);
    EXPECT_EQ(pass.draws[0].x, 540);
    EXPECT_EQ(pass.draws[0].y, 5);
    client.inGame = false;
    EXPECT_TRUE(plan(false).draws.empty());
    ui.drawUI = false;
    // Back in a game, so drawUI is the only reason left for an empty pass.
    client.inGame = true;
    EXPECT_TRUE(plan(false).draws.empty()) << "drawUI off";
}

TEST_F(TextMessagesTest, TextEventsAreSavedAndReadBackFromVersion17)
{
    event("first");
    // Placed between the two events to show that only text events are written.
    graphics->addTextMessage("notice", 0, 0, 1, 1, kTextBottomLeft, false);
    // The prefix must come back unchanged, so it is the raw text that is saved.
    event("^c001second");
    PackedData data;
    graphics->writeTextEvents(data);

    struct Case {
        int version;
        std::vector<std::string> texts;
    };
    for (const Case& c : {Case{17, {"first", "^c001second"}}, Case{51, {"first", "^c001second"}}, Case{16, {}}}) {
        // Reading replaces the list instead of adding to it. Even version 16, which reads nothing,
        // must remove this event.
        event("left over");
        data.rewind();
        graphics->readTextEvents(c.version, data);
        EXPECT_EQ(texts(), c.texts) << "version " << c.version;
        EXPECT_EQ(graphics->getTextEventCount(), static_cast<int>(c.texts.size()));
        EXPECT_FALSE(data.isBad());
    }
    // Read back at 0 seconds: they fade within a second and stay in the history.
    data.rewind();
    graphics->readTextEvents(17, data);
    wait(1.5f);
    graphics->updateTextMessages();
    EXPECT_EQ(graphics->getTextEventCount(), 2);
    EXPECT_EQ(graphics->getActiveTextEvents(), 0);

    // A count the bytes cannot hold reads nothing.
    ReportCapture reports;
    PackedData bad;
    // A count of a million followed by a single string: the read must fail, mark the data bad and
    // still clear the old event.
    bad.writeInt(1000000, 32);
    bad.writeString("one");
    bad.rewind();
    event("left over");
    graphics->readTextEvents(17, bad);
    EXPECT_TRUE(bad.isBad());
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(graphics->getTextEventCount(), 0);

    // A history whose last text is cut short is refused whole.
    PackedData whole;
    whole.writeInt(2, 32);
    whole.writeString("one");
    whole.writeString("the second, cut short");
    PackedData cut;
    // The count of 2 is plausible here, and the missing four bytes fall inside the second string.
    // The failure comes after "one" was readable, so that text must not remain either.
    cut.writeBytes(whole.getData(), whole.getSize() - 4);
    cut.rewind();
    event("left over");
    graphics->readTextEvents(17, cut);
    EXPECT_TRUE(cut.isBad());
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(graphics->getTextEventCount(), 0);
    EXPECT_EQ(graphics->getActiveTextEvents(), 0);
}

} // namespace
