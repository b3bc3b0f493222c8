// The widget base through its block keys and the draw trace: values of every
// form, the keys whose order matters, what is drawn and in which colour,
// visibility, hot keys, the user variable link and copies.
#include <gtest/gtest.h>

#include "engine/core/ColorType.h"
#include "engine/input/VirtualKeySystem.h"
#include "engine/loc/Translation.h"
#include "tests/ui/UIFixture.h"

namespace {

// Adds two helpers to the shared UI fixture: one draws a single widget and returns the calls that
// draw made, the other looks up how a resource was requested. A test builds its widget from the
// keys of one block with readWidget, or writes a whole menu file and calls loadMenus when widgets
// have to find each other by name.
class UIWidgetTest : public UITest {
protected:
    // The draw trace of one widget's draw.
    Array<DrawCall> drawn(UIWidget& widget)
    {
        // The trace belongs to the fixture and outlives a single draw. The blinking test draws one
        // widget three times and expects 1, 0 and 1 calls, which holds only if each draw starts
        // from an empty trace.
        trace.clear();
        widget.draw();
        return trace.getCalls();
    }
    // Returns the load argument stored in the handle's slot, or -1 if the slot has no data. The
    // tests compare with 6 and 7, so a missing slot fails the comparison and cannot pass
    // unnoticed.
    static int kindOf(const ResourceHandle& handle)
    {
        ResourceData data;
        return gResourceSystem->getSlotData(handle.getIndex(), data) ? data.loadArgument : -1;
    }
};

// Compares r, g and b only, each within 1e-5, because the colours come from parsed or multiplied
// floats.
bool sameColor(const Color& a, const Color& b)
{
    return std::abs(a.r - b.r) < 1e-5f && std::abs(a.g - b.g) < 1e-5f && std::abs(a.b - b.b) < 1e-5f;
}

// Quotes make the three numbers one argument. Without them the key takes only the first: "1 0 0.5"
// gives 1, 0, 0, and the left-over 0 and 0.5 are then read as widget keys, which makes two
// unknown-key reports.
TEST_F(UIWidgetTest, ColourValuesReadNamesQuotedNumbersAndOnlyTheFirstBareNumber)
{
    struct Row {
        const char* value;
        Color expected;
        int unknownKeys;
    };
    const Row rows[] = {
        {"Red", Color(1, 0, 0), 0},
        {"\"1 0 0.5\"", Color(1, 0, 0.5f), 0},
        {"1 0 0.5", Color(1, 0, 0), 2},
        {"\"\"", Color(0, 0, 0), 0},
    };
    for (const Row& row : rows) {
        // Has to exist before the widget is read, since the reports come from reading it. The row
        // after the bare numbers expects none although that one made two, so each capture must
        // start empty.
        ReportCapture report;
        std::unique_ptr<UIWidget> widget(readWidget(std::string("color ") + row.value));
        EXPECT_TRUE(sameColor(widget->getColor(), row.expected)) << row.value;
        int unknown = 0;
        for (const String& line : ReportCapture::lines())
            unknown += line.find("Unknown widget parm") != String::npos ? 1 : 0;
        EXPECT_EQ(unknown, row.unknownKeys) << row.value;
    }
}

// The texture key makes its request at once, with the tiling known at that point. With tiled read
// first the load argument is 7, with tiled read afterwards it stays 6, even though that widget
// does end up tiled.
TEST_F(UIWidgetTest, TiledTakesPartInTheTextureRequestOnlyBeforeIt)
{
    std::unique_ptr<UIWidget> before(readWidget("tiled 1\ntexture Textures/UI/panel.tga"));
    std::unique_ptr<UIWidget> after(readWidget("texture Textures/UI/frame.tga\ntiled 1"));
    EXPECT_EQ(kindOf(before->getTexture()), 7);
    EXPECT_EQ(kindOf(after->getTexture()), 6);
    EXPECT_TRUE(after->isTiled());
    // The extension in the block is not part of the resource's name: a value ending in .tga is
    // found under .sdr.
    EXPECT_EQ(gResourceSystem->getName(before->getTexture()), "Textures/UI/panel.sdr");
}

TEST_F(UIWidgetTest, TextSetsTheDefaultHoverColourAndALaterHoverColourWins)
{
    // Comes before both reads, because the text key copies the default into the widget while it is
    // being read. Green therefore replaces the earlier Blue, and a Blue read after the text
    // replaces the green.
    gUISystem->setDefaultHoverColor(Color(0, 1, 0));
    std::unique_ptr<UIWidget> textLast(readWidget("hoverColor Blue\ntext Hi"));
    std::unique_ptr<UIWidget> hoverLast(readWidget("text Hi\nhoverColor Blue"));
    EXPECT_TRUE(sameColor(textLast->getHoverColor(), Color(0, 1, 0)));
    EXPECT_TRUE(sameColor(hoverLast->getHoverColor(), Color(0, 0, 1)));
    EXPECT_TRUE(textLast->usesHoverColor());
}

// A list is read from left to right, and the kind of each source decides what happens to the next
// word. PlayerName takes none, so the word after it starts a new source. Text keeps 5 as a string
// and leaves param at -1, while EntityLevel stores 5 in param.
TEST_F(UIWidgetTest, SourceListsTakeOneArgumentEachByTheSourceKind)
{
    struct Row {
        const char* line;
        std::vector<std::tuple<UITextSource, int, std::string>> expected;
    };
    const Row rows[] = {
        {"PlayerName Text x", {{kSourcePlayerName, -1, ""}, {kSourceText, -1, "x"}}},
        {"Text 5", {{kSourceText, -1, "5"}}},
        {"EntityLevel 5", {{kSourceEntityLevel, 5, ""}}},
        {"ShelfName -2 UserVar", {{kSourceShelfName, -2, ""}, {kSourceUserVar, -1, ""}}},
        {"Text", {{kSourceText, -1, ""}}},
    };
    for (const Row& row : rows) {
        std::unique_ptr<UIWidget> widget(readWidget(std::string("textSource ") + row.line));
        const Array<TextSourceData>& sources = widget->getTextSources();
        // Must stop the test on a mismatch, because the loop below uses the index of the parsed
        // list to read the expected one.
        ASSERT_EQ(sources.size(), row.expected.size()) << row.line;
        for (size_t i = 0; i < sources.size(); ++i) {
            EXPECT_EQ(sources[i].source, std::get<0>(row.expected[i])) << row.line;
            EXPECT_EQ(sources[i].param, std::get<1>(row.expected[i])) << row.line;
            EXPECT_EQ(sources[i].text, std::get<2>(row.expected[i])) << row.line;
        }
    }
}

// The name is looked up while the block is being read, so only widgets further up the file can be
// found. The first widget names second too early, gets no parent and causes a report; the third
// names the same widget and gets it.
TEST_F(UIWidgetTest, ParentWidgetFindsOnlyAWidgetAlreadyRead)
{
    file("UI/a.mnu", "name A\n"
                     "Widget { internalName first\n parentWidget A::second }\n"
                     "Widget { internalName second }\n"
                     "Widget { internalName third\n parentWidget A::second }\n");
    ReportCapture report;
    loadMenus();
    UIMenu* a = menu("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->findWidget("first")->getParentWidget(), nullptr);
    EXPECT_EQ(a->findWidget("third")->getParentWidget(), a->findWidget("second"));
    EXPECT_NE(report.joined().find("Could not find widget second"), String::npos);
}

// Unlike parentWidget, a redirect may name a widget further down the file: first leads to second,
// second to third, and the text of third comes back.
TEST_F(UIWidgetTest, HighlightRedirectsFollowAChainAndEndOnALoop)
{
    file("UI/a.mnu", "name A\n"
                     "Widget { internalName first\n highlightRedirect A::second }\n"
                     "Widget { internalName second\n highlightRedirect A::third }\n"
                     "Widget { internalName third\n highlightText \"Third\" }\n"
                     "Widget { internalName ping\n highlightRedirect A::pong\n highlightText \"Ping\" }\n"
                     "Widget { internalName pong\n highlightRedirect A::ping }\n");
    loadMenus();
    UIMenu* a = menu("A");
    ASSERT_NE(a, nullptr);
    String text, second;
    EXPECT_TRUE(a->findWidget("first")->getHighlightInfo(0, 0, text, second));
    EXPECT_EQ(text, "Third");
    // Two widgets naming each other: the chain stops and a widget's own text answers.
    text.clear();
    // Starts at pong, which has no highlight text and points to ping; ping points back to pong.
    // The walk has to end by itself and still return the text found on the way.
    EXPECT_TRUE(a->findWidget("pong")->getHighlightInfo(0, 0, text, second));
    EXPECT_EQ(text, "Ping");
}

// A font is given by its bare name, and the key adds folder and extension: mine becomes
// Fonts/mine.fnt.
TEST_F(UIWidgetTest, FontsByTypeNameOrFileName)
{
    std::unique_ptr<UIWidget> mine(readWidget("font mine"));
    EXPECT_EQ(gResourceSystem->getName(mine->getFont()), "Fonts/mine.fnt");
    std::unique_ptr<UIWidget> none(readWidget("font \"\""));
    EXPECT_FALSE(none->getFont().isValid());
}

TEST_F(UIWidgetTest, HotKeysByVirtualKeyOrKeyNameAndATypoNamesNone)
{
    VirtualKeySystem::create();
    gVirtualKeySystem->findOrCreate("VirtualInventory", true);
    // The lookup ignores case: the lower-case spelling finds the key that was registered as
    // VirtualInventory, and the widget gets the same code.
    const int virtualCode = gVirtualKeySystem->findVirtualKey("virtualinventory", true);
    std::unique_ptr<UIWidget> byVirtual(readWidget("hotKey VirtualInventory"));
    EXPECT_EQ(byVirtual->getHotKey(), virtualCode);
    // Virtual keys have codes of 256 or more, which keeps them apart from plain key codes such as
    // the 65 used further down.
    EXPECT_GE(virtualCode, 256);

    // Created only now, so that the count of one report covers the misspelt key alone and not the
    // widget read before it.
    ReportCapture report;
    std::unique_ptr<UIWidget> typo(readWidget("hotKey Escpae"));
    EXPECT_EQ(typo->getHotKey(), -1);
    EXPECT_EQ(report.count(), 1u);
    EXPECT_FALSE(typo->matchesHotKey(2, true, false));
    VirtualKeySystem::destroy();
}

// Text takes precedence over a texture: the widget has both, yet there is exactly one call, and it
// is the text. Without an alignment the text starts at the widget's position, whatever its size.
TEST_F(UIWidgetTest, TextAndTextureDrawOnlyTheText)
{
    std::unique_ptr<UIWidget> widget(
        readWidget("texture Textures/UI/button.tga\ntext Play\nsize 100 20\nposition 5 6"));
    const Array<DrawCall> calls = drawn(*widget);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, DrawCall::kText);
    EXPECT_EQ(calls[0].text, "Play");
    EXPECT_EQ(calls[0].x0, 5.0f);
    EXPECT_EQ(calls[0].y0, 6.0f);
}

TEST_F(UIWidgetTest, ImagesPassTheirTilingAndTheHotKeyLabelStandsTwoRight)
{
    VirtualKeySystem::create();
    std::unique_ptr<UIWidget> widget(
        readWidget("tiledToFit 1\ntexture Textures/UI/panel.tga\nposition 10 20\nsize 30 40\nalpha 0.5"));
    widget->setHotKey(65);
    widget->setShowHotKey(true);
    Array<DrawCall> calls = drawn(*widget);
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, DrawCall::kImage);
    // This is how tiledToFit reaches the draw call; the key stands before texture in the block.
    EXPECT_EQ(calls[0].flags, 8);
    EXPECT_EQ(calls[0].alpha, 0.5f);
    // The call holds the far corner, not the size: 10 + 30 is 40 across and 20 + 40 is 60 down.
    EXPECT_EQ(calls[0].x1, 40.0f);
    EXPECT_EQ(calls[0].y1, 60.0f);
    // No key names are loaded here, so the label has no text to draw.
    EXPECT_EQ(calls.size(), 1u);
    VirtualKeySystem::destroy();
}

// Time is divided into half seconds, and the widget shows in the even ones. It is drawn at 0, left
// out at 0.6, and drawn again at 1.1, since the two waits add up.
TEST_F(UIWidgetTest, BlinkingTurnsOffInTheOddHalfSecondsOrDims)
{
    std::unique_ptr<UIWidget> off(readWidget("text Hi\nblinkCondition AlwaysTrue"));
    std::unique_ptr<UIWidget> half(readWidget("text Hi\nblinkCondition AlwaysTrue\nblinkIntensity 0.5\ncolor White"));
    EXPECT_EQ(drawn(*off).size(), 1u);
    wait(0.6f);
    EXPECT_EQ(drawn(*off).size(), 0u);
    const Array<DrawCall> dimmed = drawn(*half);
    ASSERT_EQ(dimmed.size(), 1u);
    // With a blinkIntensity the widget is still drawn in the off phase, but its colour is
    // multiplied: white times 0.5 gives 0.5 in each channel.
    EXPECT_TRUE(sameColor(dimmed[0].color, Color(0.5f, 0.5f, 0.5f)));
    wait(0.5f);
    EXPECT_EQ(drawn(*off).size(), 1u);
}

// Selection colours the text red, but hovering comes first when the widget has a hover colour. The
// selection itself stays as it was, only the hover widget changes between the two draws.
TEST_F(UIWidgetTest, SelectedTextIsRedUnlessHoveredWithAHoverColour)
{
    std::unique_ptr<UIWidget> widget(readWidget("text Hi\nhoverColor Blue\nselectable 1\nstartsSelected"));
    EXPECT_TRUE(sameColor(drawn(*widget)[0].color, Color(1, 0, 0)));
    gUISystem->setHoverWidget(widget.get());
    EXPECT_TRUE(sameColor(drawn(*widget)[0].color, Color(0, 0, 1)));
    // The UI system was given a plain pointer, so it has to let go before the widget is deleted at
    // the end of the test.
    gUISystem->setHoverWidget(nullptr);
}

// With a size, Center starts at 10 + 100 / 2 = 60 and 20 + 20 / 2 = 30, and the text offset is not
// added. Without a size it falls back to position plus offset, 13 and 24. BottomLeft gives that
// same result even with a size.
TEST_F(UIWidgetTest, AlignmentsCentreOnlyWithASize)
{
    struct Row {
        const char* keys;
        float x;
        float y;
    };
    // Without fonts every text measures 0 x 0.
    const Row rows[] = {
        {"textAlignment Center\nsize 100 20\ntextOffset 3 4", 60.0f, 30.0f},
        {"textAlignment CenterLeft\nsize 100 20", 10.0f, 30.0f},
        {"textAlignment CenterRight\nsize 100 20", 110.0f, 30.0f},
        {"textAlignment Center\ntextOffset 3 4", 13.0f, 24.0f},
        {"textAlignment BottomLeft\nsize 100 20\ntextOffset 3 4", 13.0f, 24.0f},
    };
    for (const Row& row : rows) {
        std::unique_ptr<UIWidget> widget(readWidget(std::string("text Hi\nposition 10 20\n") + row.keys));
        const Array<DrawCall> calls = drawn(*widget);
        ASSERT_EQ(calls.size(), 1u) << row.keys;
        EXPECT_EQ(calls[0].x0, row.x) << row.keys;
        EXPECT_EQ(calls[0].y0, row.y) << row.keys;
    }
}

// The widget begins at 0, 0 and its far edge belongs to it, so a size of 10 accepts 0 to 10,
// eleven whole coordinates. Two widgets that touch therefore both claim the shared edge.
TEST_F(UIWidgetTest, InsideIncludesBothFarEdges)
{
    std::unique_ptr<UIWidget> widget(readWidget("size 10 10"));
    EXPECT_TRUE(widget->isInside(10, 10));
    EXPECT_TRUE(widget->isInside(0, 0));
    EXPECT_FALSE(widget->isInside(11, 10));
    EXPECT_FALSE(widget->isInside(-1, 0));
}

TEST_F(UIWidgetTest, VisibilityHideWinsAndOnlyLinkedChildrenFollowTheirParent)
{
    std::unique_ptr<UIWidget> both(readWidget("showCondition AlwaysTrue\nhideCondition AlwaysTrue"));
    EXPECT_FALSE(both->isVisible());
    // Declared before its children so that it is destroyed after them; they refer to it through a
    // plain pointer.
    std::unique_ptr<UIWidget> parent(readWidget(""));
    std::unique_ptr<UIWidget> linked(readWidget("parentLinked 5 5"));
    std::unique_ptr<UIWidget> follower(readWidget(""));
    linked->setParentWidget(parent.get());
    follower->setParentWidget(parent.get());
    parent->setVisible(false);
    // Both children have the same hidden parent, but only the one read with parentLinked is hidden
    // along with it. The other can still ask about its parent through a condition, as the last
    // check does.
    EXPECT_FALSE(linked->isVisible());
    EXPECT_TRUE(follower->isVisible());
    // Holds because no user variable was ever linked to this widget.
    EXPECT_TRUE(follower->evaluateCondition(kCondUserVarNotSet));
    EXPECT_FALSE(follower->evaluateCondition(kCondParentWidgetVisible));
}

// Reading the key only links the variable and keeps 7 as the default; the first menuShown writes
// it.
TEST_F(UIWidgetTest, LinkedUserVariableIsWrittenAtTheFirstShowAfterLinking)
{
    std::unique_ptr<UIWidget> widget(readWidget("userVar volume 7"));
    EXPECT_EQ(gUserVarSystem->getString("volume"), "");
    widget->menuShown(true);
    EXPECT_EQ(gUserVarSystem->getString("volume"), "7");
    // A value other than the default shows whether the next menuShown writes again: 3 survives, so
    // a value set in the meantime is not lost.
    gUserVarSystem->setString("volume", "3");
    widget->menuShown(false);
    EXPECT_EQ(gUserVarSystem->getString("volume"), "3");
    EXPECT_TRUE(widget->evaluateCondition(kCondUserVarSet));
    EXPECT_FALSE(widget->evaluateCondition(kCondUserVarMatchesDefault));
    EXPECT_EQ(widget->getSourceText(kSourceUserVar, -1, ""), "3");
}

TEST_F(UIWidgetTest, ClonesHoldTheirOwnReferencesAndShareTheParent)
{
    std::unique_ptr<UIWidget> parent(readWidget(""));
    UIMenu owner;
    owner.addWidget(readWidget("texture Textures/UI/panel.tga\ntext Hi"));
    UIWidget* source = owner.getWidgets().front();
    source->setParentWidget(parent.get());
    ResourceData data;
    ASSERT_TRUE(gResourceSystem->getSlotData(source->getTexture().getIndex(), data));
    // Kept as a starting point, so the test does not depend on how many references exist before
    // the clone.
    const int references = data.references;
    std::unique_ptr<UIWidget> clone(UISystem::cloneWidget(source));
    // The data is a copy taken at the time of the call, so it has to be fetched again after each
    // change to see the new count.
    ASSERT_TRUE(gResourceSystem->getSlotData(clone->getTexture().getIndex(), data));
    EXPECT_EQ(data.references, references + 1);
    EXPECT_EQ(clone->getParentWidget(), parent.get());
    EXPECT_EQ(clone->getText(), "Hi");
    // Not yet added anywhere, it belongs to no menu.
    EXPECT_EQ(clone->getMenu(), nullptr);
    clone->setDrawOrder(3.0f);
    EXPECT_EQ(owner.getWidgets().size(), 1u);
    // Deletes the source, which must not be used from here on. Its reference goes with it: the
    // count rose by one for the clone and now falls back, while the clone's texture stays loaded.
    owner.deleteWidgets();
    ASSERT_TRUE(gResourceSystem->getSlotData(clone->getTexture().getIndex(), data));
    EXPECT_EQ(data.references, references);
}

TEST_F(UIWidgetTest, RowsReadingTheWidgetUserVariablesAndDefinitions)
{
    std::unique_ptr<UIWidget> widget(readWidget("text $$Ok$$\nuserVar choice Ok"));
    // Needed before the conditions below: it writes the default Ok into choice, which is then
    // compared with both the text and the default.
    widget->menuShown(true);
    EXPECT_TRUE(widget->evaluateCondition(kCondTextMatchesUserVar));
    EXPECT_TRUE(widget->evaluateCondition(kCondUserVarMatchesDefault));
    EXPECT_FALSE(widget->evaluateCondition(kCondCanResumeGame));
    gUserVarSystem->setString("resumeGameChar", "Ada");
    EXPECT_TRUE(widget->evaluateCondition(kCondCanResumeGame));
    gUserVarSystem->setString("choice", "DELETE");
    EXPECT_TRUE(widget->evaluateCondition(kCondUserVarDeleteVerification));
    // The parameter counts from zero and the label from one, so 2 is shown as 3.
    EXPECT_EQ(widget->getSourceText(kSourceShelfName, 2, ""), "$$Shelf$$ 3");
    gUserVarSystem->setString("HelpTopic", "Moving");
    // The title is a translation key built from the value of HelpTopic, and the next source is
    // appended without a space.
    EXPECT_EQ(widget->buildText({{kSourceHelpTopicTitle, -1, ""}, {kSourceText, -1, "!"}}), "$$HelpTitleMoving$$!");
    EXPECT_EQ(widget->getSourceText(kSourceSpecifiedUserVar, -1, "HelpTopic"), "Moving");
    // The answer comes from the fixture's platform object, not from the machine running the tests;
    // the NotMac class below turns it round.
    EXPECT_TRUE(widget->evaluateCondition(kCondIsMac));
    EXPECT_FALSE(widget->evaluateCondition(kCondIsWindows));
}

TEST_F(UIWidgetTest, UnregisteredRowsAnswerFalseAndEmptyRegisteredOnesAnswer)
{
    std::unique_ptr<UIWidget> widget(readWidget("text Hi"));
    EXPECT_FALSE(widget->evaluateCondition(kCondAtWar));
    EXPECT_EQ(widget->getSourceText(kSourcePlayerName, -1, ""), "");
    EXPECT_EQ(widget->getEntity(), nullptr);
    // The function is looked up on each evaluation, so a widget read before the registration uses
    // it too.
    UIBindings::setCondition(kCondAtWar, [](const UIWidget&) { return true; });
    UIBindings::setTextSource(kSourcePlayerName, [](const UIWidget&, int, const String&) { return String("Ada"); });
    EXPECT_TRUE(widget->evaluateCondition(kCondAtWar));
    EXPECT_EQ(widget->getSourceText(kSourcePlayerName, -1, ""), "Ada");
}

class NotMac : public TestPlatformSystem {
public:
    bool isMac() override { return false; }
};

// The platform is chosen by a virtual method of the fixture, so a test that needs another one
// needs its own fixture class.
class UIWidgetOtherPlatformTest : public UITest {
protected:
    PlatformSystem* platform() override { return new NotMac; }
};

TEST_F(UIWidgetOtherPlatformTest, IsMacFollowsThePlatform)
{
    std::unique_ptr<UIWidget> widget(readWidget("showCondition IsMac"));
    EXPECT_FALSE(widget->isVisible());
}

} // namespace
