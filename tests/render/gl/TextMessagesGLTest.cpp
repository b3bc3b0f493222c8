// The messages on screen with fonts: a centred message placed by its size,
// text events stacked upwards by the small font's line and their interior
// line breaks with the box behind them, and the two passes drawn in the
// sample fonts (a golden: GRIMVALE_KEEP_IMAGES=1 keeps
// build/golden/render/text_messages.actual.tga).
#include "tests/render/gl/TextGLFixture.h"

namespace {

class InGame : public RenderClient {
public:
    bool isGameActive() const override { return true; }
};

// The built-in fonts replaced: "W" is 99 x 18 in the default font, "T" 4 x 8 in the small one.
class MessageLayoutTest : public TextGLTest {
protected:
    void writeFonts() override
    {
        writeFont("default", {{'W', 99, 18}, {'T', 6, 12}});
        writeFont("small", {{'T', 4, 8}});
    }
    void SetUp() override
    {
        TextGLTest::SetUp();
        set("r_higherResFonts", "0");
        layout.spaceBetweenTextLines = 2.0f;
        layout.eventsTextPosition = Vector2(10, 400);
        layout.fullUseSlotsOffset = Vector2(0, -50);
        graphics->setTextLayout(layout);
        graphics->setClient(&client);
    }
    void TearDown() override
    {
        graphics->setClient(nullptr);
        TextGLTest::TearDown();
    }
    void event(const char* text)
    {
        graphics->addTextMessage(text, layout.eventsTextPosition.x, layout.eventsTextPosition.y, 30,
                                 TextMessage::kTypeTextEvent, kTextBottomLeft, true);
    }
    GraphicsSystem::TextMessagePass plan(bool eventPass)
    {
        GraphicsSystem::TextMessagePass pass;
        graphics->planTextMessages(eventPass, pass);
        return pass;
    }

    TextLayout layout;
    InGame client;
};

TEST_F(MessageLayoutTest, ACentredMessageStandsHalfItsSizeUpAndLeft)
{
    ASSERT_EQ(graphics->getTextSize(*graphics->getStandardResource(3), String("W")), Vector2(100, 20));
    const TextMessage* message = graphics->addTextMessage("W", 320, 240, 1, 8, kTextCenter, false);
    EXPECT_FLOAT_EQ(message->x, 270.0f);
    EXPECT_FLOAT_EQ(message->y, 230.0f);
    message = graphics->addTextMessage("W", 320, 240, 1, 1, kTextCenterLeft, false);
    EXPECT_FLOAT_EQ(message->x, 320.0f) << "only Center moves a message";
}

TEST_F(MessageLayoutTest, TextEventsStackUpwardsOverTheirBox)
{
    event("T");
    event("T\\nT");
    event("TT\n");
    graphics->addTextMessage("W", 320, 240, 1, 8, kTextCenter, false);

    GraphicsSystem::TextMessagePass pass = plan(true);
    ASSERT_EQ(pass.draws.size(), 3u) << "the events before the menus";
    // Lines of 8 + 2: the oldest at the bottom, each above the lines stacked before it and its own breaks.
    EXPECT_EQ(pass.draws[0].y, 400);
    EXPECT_EQ(pass.draws[1].y, 380);
    EXPECT_EQ(pass.draws[2].y, 370) << "a trailing newline is no interior break";
    EXPECT_EQ(pass.draws[2].x, 10);
    // Four lines (three events and one break) of 10 above the position's line, 2 beside the widest ("TT", 10).
    ASSERT_TRUE(pass.box);
    EXPECT_EQ(pass.boxTopLeft, Vector2(8, 370));
    EXPECT_EQ(pass.boxBottomRight, Vector2(22, 410));
    pass = plan(false);
    ASSERT_EQ(pass.draws.size(), 1u) << "the notice after the menus";
    EXPECT_EQ(pass.draws[0].y, 230);
    EXPECT_FALSE(pass.box);

    set("fullUseSlots", "1");
    layout.eventTextOnTopOfUI = true;
    graphics->setTextLayout(layout);
    EXPECT_TRUE(plan(true).draws.empty());
    pass = plan(false);
    ASSERT_EQ(pass.draws.size(), 4u) << "the events after the menus, with the notice";
    EXPECT_EQ(pass.draws[0].y, 350) << "moved by the offset of the full use slots";
    EXPECT_EQ(pass.boxBottomRight, Vector2(22, 360));
}

TEST_F(TextGLTest, TheMessagesOfBothPassesInTheSampleFonts)
{
    InGame client;
    graphics->setClient(&client);
    TextLayout layout;
    layout.spaceBetweenTextLines = 1.0f;
    layout.eventsTextPosition = Vector2(12, 440);
    graphics->setTextLayout(layout);
    for (const char* text : {"Wren joined the covenant.", "^c005A chest opens.^c145\\nIt holds 40 gold.",
                             "^c001Brannoc fell.", "The weather turns."})
        graphics->addTextMessage(text, 12, 440, 30, TextMessage::kTypeTextEvent, kTextBottomLeft, true);
    graphics->addTextMessage("You cannot use that here.", 320, 240, 3, 8, kTextCenter, false);
    graphics->addTextMessage("^f005Paused", 320, 50, 0, 6, kTextCenter, false);
    graphics->addTextMessage("1 12.5 40.0", 10, 30, 1.5f, 3, kTextBottomLeft, false);
    timer->advance(500);

    GraphicsSystem::TextMessagePass events;
    graphics->planTextMessages(true, events);
    ASSERT_TRUE(events.box);
    ContextHold hold(*graphics);
    clearScreen(0.35f, 0.45f, 0.3f);
    graphics->drawTextMessages(true);
    graphics->drawTextMessages(false);
    graphics->setClient(nullptr);
    EXPECT_TRUE(near(pixel(6, 300), {89, 115, 77})) << "beside the box the ground shows";
    // The top line ("The weather turns.") is shorter than the widest.
    EXPECT_TRUE(near(pixel(static_cast<int>(events.boxBottomRight.x) - 2, static_cast<int>(events.boxTopLeft.y) + 1),
                     {22, 29, 19}, 3))
        << "the box lets a quarter through";
    EXPECT_TRUE(golden::matchesGolden(grab(), "render", "text_messages", golden::within(2).allowing(0.002, 40)));
}

} // namespace
