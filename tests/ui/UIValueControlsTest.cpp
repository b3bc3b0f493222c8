// The controls that edit a value, read from menu files through the widget
// factory and driven by the real input service: the scroll bar's paging,
// repeat and drag, the check box and the slider on user variables, the text's
// scrolling and the one-line input, and the capture of the next key or button.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/console/ConsoleBar.h"
#include "engine/console/DebugSystem.h"
#include "engine/input/VirtualKeySystem.h"
#include "engine/loc/Translation.h"
#include "tests/ui/UIInputFixture.h"
#include "ui/UIScrollBar.h"
#include "ui/UIText.h"
#include "ui/UIValueControls.h"
#include "ui/UIVirtualKeyInput.h"

namespace {

// Builds widgets from menu text, sends mouse and key events through gInputSystem, lets time pass
// with update or frame, and then reads the widget or its user variable. Translation lives inside
// the base fixture's lifetime: it is created after the base SetUp and destroyed before the base
// TearDown.
class UIValueControlsTest : public UIInputTest {
protected:
    void SetUp() override
    {
        UIInputTest::SetUp();
        Translation::create();
        // The key names the tests type: code, name, character, shifted character.
        const std::string keys = "1 Escape \"\" \"\"\n2 1 1 !\n3 2 2 @\n12 Minus - _\n14 Backspace \"\" \"\"\n"
                                 "15 Tab \"\" \"\"\n28 Enter \"\" \"\"\n30 A a A\n32 D d D\n46 C c C\n48 B b B\n"
                                 "52 Period . >\n87 F11 \"\" \"\"\n88 F12 \"\" \"\"\n";
        gTranslation->readKeyNames(keys.data(), static_cast<int>(keys.size()));
    }
    void TearDown() override
    {
        Translation::destroy();
        UIInputTest::TearDown();
    }
    // A visible menu holding the widgets of the text; the first of the class is returned.
    template <class W = UIWidget>
    W* build(const std::string& widgets, const std::string& menuName = "M")
    {
        file("UI/" + menuName + ".mnu", "name " + menuName + "\nvisible 1\n" + widgets);
        // The reload reads the whole folder again and replaces the menus built before. A widget
        // pointer from an earlier build call must not be used after the next one.
        gUISystem->reloadMenus();
        UIMenu* m = menu(menuName.c_str());
        EXPECT_NE(m, nullptr);
        if (!m)
            return nullptr;
        // With the default class UIWidget the first widget of the menu matches. Otherwise the
        // widgets of other classes are passed over, and null is returned if none fits.
        for (UIWidget* w : m->getWidgets())
            if (W* typed = dynamic_cast<W*>(w))
                return typed;
        return nullptr;
    }
    // Leaves the button held, which the repeat and drag tests need. Follow it with up(), so that
    // the widget lets go of the mouse.
    static void down(int x, int y)
    {
        moveMouse(x, y);
        gInputSystem->mouseButtonEvent(0, true);
    }
    static void up() { gInputSystem->mouseButtonEvent(0, false); }
    // The images the frame drew, in order.
    Array<DrawCall> drawnImages()
    {
        // The trace is emptied first so that the counts cover one frame. That frame lasts 0
        // seconds, so drawing does not advance a repeat or a blink.
        trace.clear();
        gUISystem->frame(0.0f);
        Array<DrawCall> out;
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == DrawCall::kImage)
                out.push_back(call);
        return out;
    }
    static std::string var(const char* name) { return gUserVarSystem->getString(name); }
};

// A vertical bar at (284, 100), 16 x 160: arrows of 16, a track of 128 from 116.
const char* const kBar = "ScrollBar {\n name Bar\n basicSetup 100 100 200 160\n}\n";

TEST_F(UIValueControlsTest, TheScrollBarClampsPagesAndKeepsItsPlaceForTheSameRange)
{
    UIScrollBar* bar = build<UIScrollBar>(kBar);
    ASSERT_NE(bar, nullptr);
    // The qualified call is needed: UIScrollBar has its own getPosition, which gives the item
    // index, while the widget's gives pixels. x is 100 + 200 - 16 = 284.
    EXPECT_EQ(bar->UIWidget::getPosition().x, 284.0f);
    EXPECT_EQ(bar->getSize().x, 16.0f);
    bar->setRange(10, 4);
    bar->setPosition(3);
    bar->setRange(10, 4);
    EXPECT_EQ(bar->getPosition(), 3) << "the same range keeps the place";
    // A different item count sends the position back to 0, whereas setting the same range again
    // above kept it at 3.
    bar->setRange(11, 4);
    EXPECT_EQ(bar->getPosition(), 0);
    bar->setRange(10, 4);
    // Each click lands in the track below the bar and pages by the four visible items: 0 to 4, to
    // 8, then 12 is cut to 9. The limit is the last item's index, not the last full view at 6.
    for (int expected : {4, 8, 9}) {
        gUISystem->update(0.0f);
        click(290, 235);
        EXPECT_EQ(bar->getPosition(), expected) << "a page forward, clamped to the last item";
    }
    bar->setPosition(0);
    bar->scroll(-3);
    EXPECT_EQ(bar->getPosition(), 0);
    // With no items the end is 0, not -1.
    bar->setRange(0, 4);
    bar->scrollToEnd();
    EXPECT_EQ(bar->getPosition(), 0);
    EXPECT_EQ(bar->hitTest(283, 150), ScrollBarPart::None);
    EXPECT_EQ(bar->hitTest(284, 100), ScrollBarPart::BackArrow);
    // The right edge counts as inside: x 300 is 284 + 16 and still hits the arrow, while 283 above
    // is one pixel out on the left.
    EXPECT_EQ(bar->hitTest(300, 259), ScrollBarPart::ForwardArrow);
}

TEST_F(UIValueControlsTest, AHeldArrowStepsAtThePressAfterAQuarterSecondThenEveryTwentieth)
{
    UIScrollBar* bar = build<UIScrollBar>(kBar);
    ASSERT_NE(bar, nullptr);
    bar->setRange(100, 4);
    // y 255 lies in the forward arrow, which spans 244 to 260. The press itself takes the first
    // step.
    down(290, 255);
    EXPECT_EQ(bar->getPosition(), 1);
    EXPECT_EQ(gUISystem->getMouseWidget(), bar);
    // 0.2 seconds is short of the first delay of 0.25, so nothing moves. The next 0.06 brings 0.26
    // and the second step.
    gUISystem->update(0.2f);
    EXPECT_EQ(bar->getPosition(), 1);
    gUISystem->update(0.06f);
    EXPECT_EQ(bar->getPosition(), 2);
    // 0.03 seconds after the last step is less than the interval of 0.05. The 0.02 that follows
    // completes it and gives position 3.
    gUISystem->update(0.03f);
    EXPECT_EQ(bar->getPosition(), 2);
    gUISystem->update(0.02f);
    EXPECT_EQ(bar->getPosition(), 3);
    moveMouse(10, 10);
    gUISystem->update(0.05f);
    EXPECT_EQ(bar->getPosition(), 4) << "the repeat goes on off the arrow";
    up();
    EXPECT_EQ(gUISystem->getMouseWidget(), nullptr);
    // A whole second would be worth many steps, so the unchanged position shows that the release
    // ended the repeat.
    gUISystem->update(1.0f);
    EXPECT_EQ(bar->getPosition(), 4);
}

TEST_F(UIValueControlsTest, ADragMovesWholeItemsAndCarriesTheRest)
{
    UIScrollBar* bar = build<UIScrollBar>(kBar);
    ASSERT_NE(bar, nullptr);
    // Four of eight items are visible, so the bar takes half of the 128 pixel track. The other 64
    // pixels are shared among the eight items.
    bar->setRange(8, 4); // bar 64 long, 8 pixels an item
    ASSERT_EQ(bar->getPixelsPerItem(), 8.0f);
    gUISystem->update(0.0f);
    down(290, 130);
    EXPECT_EQ(bar->getPressedPart(), ScrollBarPart::Bar);
    moveMouse(290, 150);
    gUISystem->update(0.0f);
    EXPECT_EQ(bar->getPosition(), 2) << "20 pixels are two and a half items";
    // The anchor moves by the two whole items, 130 + 16 = 146, and not to the mouse at 150. The 4
    // pixels in between are the part still owed.
    EXPECT_EQ(bar->getDragAnchor().y, 146.0f);
    // From the anchor it is 155 - 146 = 9 pixels, enough for one item of 8. Measured from 150 it
    // would be 5, and the position would stay at 2.
    moveMouse(290, 155);
    gUISystem->update(0.0f);
    EXPECT_EQ(bar->getPosition(), 3) << "the half carried over";
    up();
}

TEST_F(UIValueControlsTest, ADragOfABarWithNothingToStepDoesNothing)
{
    UIScrollBar* bar = build<UIScrollBar>(kBar);
    ASSERT_NE(bar, nullptr);
    // Zero items, and three in a view of four, leave nothing to scroll. Neither may cause a
    // division by zero.
    for (int count : {0, 3}) {
        bar->setRange(count, 4);
        bar->dragBar(50.0f, false);
        // So large a distance does not fit an int, and converting it unchecked is undefined in
        // C++. The position must still come out as 0.
        bar->dragBar(-1.0e30f, true);
        EXPECT_EQ(bar->getPosition(), 0) << count;
    }
}

TEST_F(UIValueControlsTest, ABarNotNeededIsNeitherDrawnNorClicked)
{
    // Of equal draw orders the first read is offered the press first.
    UIScrollBar* bar =
        build<UIScrollBar>("ScrollBar {\n basicSetup 100 100 200 160\n hideIfNotNeeded 1\n}\n"
                           "Widget {\n position 0 0\n size 640 480\n canClick 1\n addCommand \"mark under\"\n}\n");
    ASSERT_NE(bar, nullptr);
    bar->setRange(3, 4);
    EXPECT_FALSE(bar->isNeeded());
    EXPECT_EQ(drawnImages().count(), 0);
    // The bar covers this point but is not needed, so it has to refuse the press. The large widget
    // below it then runs its command.
    click(290, 250);
    EXPECT_EQ(marks(), "under;") << "the press went past the bar";
    bar->setRange(5, 4);
    // Five items in a view of four make the bar needed, and its four images are drawn. The large
    // widget adds no image of its own, as the count of 0 above shows.
    EXPECT_EQ(drawnImages().count(), 4);
    click(290, 235);
    EXPECT_EQ(marks(), "under;") << "a needed bar takes the press";
    // A page from 0 is four items, which is also the last index of five.
    EXPECT_EQ(bar->getPosition(), 4);
}

TEST_F(UIValueControlsTest, BasicSetupUsesTheOrientationOfThatMoment)
{
    // basicSetup is read while the bar is still vertical, so it takes the right edge: x 284 and
    // height 160. The later "vertical 0" changes the orientation and leaves this geometry alone.
    UIScrollBar* late = build<UIScrollBar>("ScrollBar {\n basicSetup 100 100 200 160\n vertical 0\n}\n");
    ASSERT_NE(late, nullptr);
    EXPECT_FALSE(late->isVertical());
    EXPECT_EQ(late->UIWidget::getPosition().x, 284.0f);
    EXPECT_EQ(late->getSize().y, 160.0f);
    // Here the orientation is set first, so the bar lies along the bottom edge: y is 100 + 160 -
    // 16 = 244 and the width is the full 200. Building N has replaced M, so late is not used any
    // more.
    UIScrollBar* early = build<UIScrollBar>("ScrollBar {\n vertical 0\n basicSetup 100 100 200 160\n}\n", "N");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->UIWidget::getPosition().y, 244.0f);
    EXPECT_EQ(early->getSize().x, 200.0f);
}

TEST_F(UIValueControlsTest, TheLastArrowBlinksWhileTheViewReachesTheEnd)
{
    UIScrollBar* bar = build<UIScrollBar>(kBar);
    ASSERT_NE(bar, nullptr);
    bar->setRange(8, 4);
    const Color grey = gColorSystem->getColor(kColorGrey);
    const Color white = gColorSystem->getColor(kColorWhite);
    struct Case {
        int position;
        float wait;
        bool isGrey;
    };
    // The phase turns each second: White in the first, Grey in the second.
    for (const Case& c : {Case{4, 0.5f, false}, Case{4, 1.0f, true}, Case{3, 0.0f, true}, Case{5, 0.0f, false}}) {
        bar->setPosition(c.position);
        // The waits add up: the first case is drawn at 0.5 seconds and the other three at 1.5, in
        // the Grey second. There positions 4 and 3 show Grey, while 5, whose view of four would
        // pass the eighth item, stays White.
        wait(c.wait);
        const Array<DrawCall> images = drawnImages();
        ASSERT_EQ(images.count(), 4);
        EXPECT_EQ(images.back().color, c.isGrey ? grey : white) << c.position;
        // The first image is White in both phases, so the blinking is limited to the last arrow.
        EXPECT_EQ(images.front().color, white);
    }
}

TEST_F(UIValueControlsTest, ACheckBoxTicksWhileItsValueIsNotZeroAndAClickToggles)
{
    // The value is 2 rather than 1, to show that another value than 1 ticks the box too. The first
    // click makes it 0 and the second 1, so the old 2 does not come back.
    gUserVarSystem->setString("cb", "2");
    UICheckBox* box = build<UICheckBox>("CheckBox {\n position 10 10\n size 100 16\n userVar cb\n text Tick\n}\n");
    ASSERT_NE(box, nullptr);
    Array<DrawCall> images = drawnImages();
    EXPECT_EQ(images.count(), 2) << "box and tick";
    // The box is a square as high as the widget, so it ends at 10 + 16 = 26 and not at the full
    // width of 100.
    EXPECT_EQ(images.front().x1, 26.0f);
    click(12, 12);
    EXPECT_EQ(var("cb"), "0");
    EXPECT_EQ(drawnImages().count(), 1);
    click(12, 12);
    EXPECT_EQ(var("cb"), "1");
}

TEST_F(UIValueControlsTest, ASliderWritesItsValueAndDragsOnlyFromTheNotch)
{
    gUserVarSystem->setString("sv", "15");
    UISlider* slider =
        build<UISlider>("Slider {\n position 100 100\n size 200 20\n minValue 10\n maxValue 20\n userVar sv\n}\n");
    ASSERT_NE(slider, nullptr);
    // 15 is halfway from 10 to 20, which is x 200 on a bar from 100 to 300. The notch's position
    // is 4 pixels to the left of that point.
    EXPECT_EQ(slider->getNotchPosition().x, 196.0f);
    // (250 - 100) / 200 is 0.75 of the range, which gives 17.5. The variable receives it as text
    // with six decimals.
    click(250, 110);
    EXPECT_EQ(var("sv"), "17.500000");
    // A press off the notch jumps without a drag.
    down(150, 110);
    EXPECT_EQ(var("sv"), "12.500000");
    moveMouse(290, 110);
    // The button is still held, but the press at 150 was off the notch, so the move to 290 must
    // not change the value.
    gUISystem->update(0.0f);
    EXPECT_EQ(var("sv"), "12.500000");
    up();
    // From the notch the value follows the mouse, clamped at the ends.
    down(static_cast<int>(slider->getNotchPosition().x) + 2, 110);
    EXPECT_EQ(gUISystem->getMouseWidget(), slider);
    // 600 lies beyond the right end at 300 and gives the maximum. The move to 0 below gives the
    // minimum in the same way.
    moveMouse(600, 110);
    gUISystem->update(0.0f);
    EXPECT_EQ(var("sv"), "20.000000");
    moveMouse(0, 110);
    gUISystem->update(0.0f);
    EXPECT_EQ(var("sv"), "10.000000");
    up();
    EXPECT_EQ(gUISystem->getMouseWidget(), nullptr);
    // Writing through the mouse clamps, but a value set from outside is drawn as it stands.
    gUserVarSystem->setString("sv", "5");
    EXPECT_LT(slider->getNotchPosition().x, 100.0f) << "below the minimum the notch stands left of the bar";
}

TEST_F(UIValueControlsTest, ASliderWithEqualEndsOrNoWidthStaysDefined)
{
    gUserVarSystem->setString("sv", "3");
    UISlider* same =
        build<UISlider>("Slider {\n position 100 100\n size 200 20\n minValue 7\n maxValue 7\n userVar sv\n}\n");
    ASSERT_NE(same, nullptr);
    // With equal ends the fraction would be a division by zero. The notch stands in the middle
    // instead, 100 + 100 - 4 = 196, whatever the variable holds.
    EXPECT_EQ(same->getNotchPosition().x, 196.0f);
    // Wherever the click lands, the range holds the single value 7, so the old 3 is replaced by
    // it.
    click(120, 110);
    EXPECT_EQ(var("sv"), "7.000000");
    UISlider* thin =
        build<UISlider>("Slider {\n position 100 100\n size 0 20\n minValue 10\n maxValue 20\n userVar sv\n}\n", "N");
    ASSERT_NE(thin, nullptr);
    // With a width of 0 the mouse position cannot be turned into a fraction of the bar. It counts
    // as the start and gives the minimum.
    thin->setFromMouseX(100);
    EXPECT_EQ(var("sv"), "10.000000");
}

TEST_F(UIValueControlsTest, ATextInputKeepsItsLimitAndFilters)
{
    build("TextInput {\n position 0 0\n size 200 20\n userVar pn\n maxCharacters 3\n}\n"
          "TextInput {\n position 0 40\n size 200 20\n userVar num\n onlyAllowNumbers 1\n}\n");
    click(5, 5);
    // The keys type a, b, c and d, and the limit is three characters.
    for (int key : {30, 48, 46, 32})
        press(key);
    EXPECT_EQ(var("pn"), "abc") << "the fourth is ignored";
    press(14);
    press(32);
    EXPECT_EQ(var("pn"), "abd") << "backspace frees one";
    click(5, 45);
    // The keys are 1, minus, period and 2. onlyAllowNumbers drops the minus and the period as
    // well, so no sign or fraction can be entered.
    for (int key : {2, 12, 52, 3})
        press(key);
    EXPECT_EQ(var("num"), "12");
    // The click gave the focus to the second input, so its keys must not reach the first.
    EXPECT_EQ(var("pn"), "abd");
}

TEST_F(UIValueControlsTest, EnterPressesTheRedirectAndEscapeReachesTheMenusHotKey)
{
    build("Widget {\n internalName Ok\n position 300 300\n size 40 20\n canClick 1\n addCommand \"mark ok\"\n}\n"
          "Widget {\n hotKey Escape\n addCommand \"mark esc\"\n}\n"
          "TextInput {\n position 0 0\n size 200 20\n userVar pn\n enterRedirect \"M::Ok\"\n}\n");
    click(5, 5);
    press(30);
    // Enter runs the command of M::Ok although the mouse is nowhere near that widget.
    press(28);
    EXPECT_EQ(marks(), "ok;");
    // The input has the focus but must not take Escape, or the hot key would not work while a name
    // is being typed.
    press(1);
    EXPECT_EQ(marks(), "ok;esc;");
    // Neither Enter nor Escape may add a character to the value.
    EXPECT_EQ(var("pn"), "a");
}

TEST_F(UIValueControlsTest, TabPassesTheFocusAndOnlyTheFocusedInputShowsTheCaret)
{
    // The two inputs name each other as the Tab target, so two presses lead back to A.
    build("TextInput {\n internalName A\n position 0 0\n size 200 20\n tabRedirect \"M::B\"\n}\n"
          "TextInput {\n internalName B\n position 0 40\n size 200 20\n tabRedirect \"M::A\"\n}\n");
    click(5, 5);
    press(30);
    // B is empty and without focus, so it draws no text at all. The caret is appended to A's text.
    EXPECT_EQ(drawnTexts(0.0f), (std::vector<std::string>{"a_"}));
    press(15);
    EXPECT_EQ(drawnTexts(0.0f), (std::vector<std::string>{"_", "a"})) << "B, read later, is drawn first";
    press(15);
    EXPECT_TRUE(gUISystem->isFocusWidget(gUISystem->findWidget("M::A")));
}

// Starts each test with a visible capture for VirtualB, which is bound to key 48, while key 30
// belongs to VirtualA. The tests press a key or button and read the binding back through b().
class VirtualKeyInputTest : public UIValueControlsTest {
protected:
    void SetUp() override
    {
        UIValueControlsTest::SetUp();
        // An existing system is reused. The two keys are bound explicitly afterwards, so the
        // starting state is the same either way.
        if (!gVirtualKeySystem)
            VirtualKeySystem::create();
        gVirtualKeySystem->findOrCreate("VirtualA", true);
        gVirtualKeySystem->findOrCreate("VirtualB", true);
        gVirtualKeySystem->bindKey("VirtualA", 30, 0);
        gVirtualKeySystem->bindKey("VirtualB", 48, 0);
        gUserVarSystem->setString("kname", "VirtualB");
        // kshow has to be 1 before the capture is built, because the capture is active while this
        // variable shows it, and it writes 0 there when it ends.
        gUserVarSystem->setString("kshow", "1");
        file("UI/warn.mnu", "name KeyInUse\nWidget { text InUse }\n");
        capture = build<UIVirtualKeyInput>("VirtualKeyInput {\n position 0 0\n size 10 10\n ShowUserVar kshow\n"
                                           " VirtualKeyUserVar kname\n DuplicateMenuName KeyInUse\n}\n");
        // A failed ASSERT in SetUp makes googletest skip the test body, so the tests can use
        // capture without checking it.
        ASSERT_NE(capture, nullptr);
    }
    // Looks the mapping up anew on each call, so it shows the binding as it is at that moment.
    const VirtualKeyMapping* b() const
    {
        return gVirtualKeySystem->getMapping(gVirtualKeySystem->findVirtualKey("VirtualB", false));
    }
    UIVirtualKeyInput* capture = nullptr;
};

TEST_F(VirtualKeyInputTest, AKeyInUseIsStoredWarnedAboutAndEndsTheCapture)
{
    // false means the event was not taken. Were a release taken, letting go of the key that opened
    // the capture would already end it.
    EXPECT_FALSE(capture->keyPressed(30, false)) << "a release passes";
    EXPECT_FALSE(capture->keyPressed(41, true)) << "the console key passes";
    EXPECT_EQ(var("kshow"), "1");
    // Key 30 belongs to VirtualA. It is bound to VirtualB all the same, and the menu KeyInUse
    // appears as a warning, not as a refusal.
    press(30);
    EXPECT_EQ(b()->keyCode, 30);
    EXPECT_EQ(b()->mouse, 0);
    EXPECT_TRUE(gUISystem->isMenuVisible("KeyInUse"));
    EXPECT_EQ(var("kshow"), "0");
}

TEST_F(VirtualKeyInputTest, EscapeCancelsAndAMousePressAnywhereBindsTheButton)
{
    press(1);
    // Key 48 is the binding from SetUp: Escape ends the capture and is not stored itself.
    EXPECT_EQ(b()->keyCode, 48);
    EXPECT_EQ(var("kshow"), "0");
    EXPECT_FALSE(gUISystem->isMenuVisible("KeyInUse"));
    gUserVarSystem->setString("kshow", "1");
    // The point is far outside the capture's 10 x 10 area, and the press is still taken.
    click(600, 400, 1);
    // keyCode holds the button number here, and mouse tells the two kinds apart: without it, 1
    // would read as the Escape key.
    EXPECT_EQ(b()->keyCode, 1);
    EXPECT_EQ(b()->mouse, 1);
    EXPECT_EQ(var("kshow"), "0");
    EXPECT_FALSE(gUISystem->isMenuVisible("KeyInUse"));
}

TEST_F(UIValueControlsTest, TheWheelScrollsATextOnlyUnderTheMouseAndTheKeysWithTheFocus)
{
    UIText* text = build<UIText>("Text {\n position 100 100\n size 200 100\n keyboardControl 1\n"
                                 " text \"L0\\nL1\\nL2\\nL3\\nL4\\nL5\\nL6\\nL7\\nL8\\nL9\"\n}\n");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->getLines().count(), 10);
    ASSERT_NE(text->getScrollBar(), nullptr);
    EXPECT_EQ(text->getScrollBar()->getMenu(), text->getMenu());
    EXPECT_EQ(text->getScrollBar()->getDrawOrder(), 1.0f);
    // The text makes its own bar and puts it at its right edge: 100 + 200 - 16 = 284.
    EXPECT_EQ(text->getScrollBar()->UIWidget::getPosition().x, 284.0f);
    gUISystem->frame(0.0f);
    moveMouse(150, 150);
    EXPECT_TRUE(gUISystem->mouseScroll(false));
    EXPECT_EQ(text->getScrollBar()->getPosition(), 1);
    moveMouse(10, 10);
    // false tells the caller that the wheel was not used, so it can be offered elsewhere.
    EXPECT_FALSE(gUISystem->mouseScroll(false)) << "the wheel elsewhere is left to others";
    EXPECT_EQ(text->getScrollBar()->getPosition(), 1);
    press(209);
    EXPECT_EQ(text->getScrollBar()->getPosition(), 1) << "the keys wait for the focus";
    // keyboardControl in the menu file is not enough. The same text ignored a key above and obeys
    // the next two once it has the focus.
    gUISystem->setFocusWidget(text);
    press(207);
    // The last line's index is the limit, as for a plain scroll bar, and not the last full page.
    EXPECT_EQ(text->getScrollBar()->getPosition(), 9) << "End shows the last line";
    press(199);
    EXPECT_EQ(text->getScrollBar()->getPosition(), 0);
}

TEST_F(UIValueControlsTest, ATextFileIsReadAsBytesOrAfterFFFEAsUTF16)
{
    // The length must be given, since the text contains zero bytes and would otherwise end at the
    // first one. It is 2 bytes for the mark, 12 for six characters and 1 left over.
    const std::string utf16("\xFF\xFEh\0i\0\r\0\n\0x\0\xE9\0z", 15);
    file("Text/wide.txt", utf16);
    // A carriage return with a newline is one line break, and the newline at the end does not
    // start a third line.
    file("Text/plain.txt", "one\r\ntwo\n");
    gResourceSystem->init(); // the text files' reader and the loader
    UIText* text = build<UIText>("Text {\n position 0 0\n size 200 100\n}\n");
    ASSERT_NE(text, nullptr);
    text->loadTextFile("Text/wide.txt");
    ASSERT_EQ(text->getLines().count(), 2);
    EXPECT_EQ(text->getLines()[0], UCString(L"hi"));
    EXPECT_EQ(text->getLines()[1], UCString(L"x\u00e9")) << "the odd trailing byte is dropped";
    text->loadTextFile("Text/plain.txt");
    ASSERT_EQ(text->getLines().count(), 2);
    EXPECT_EQ(text->getLines()[0], UCString(L"one"));
    // The path leads out of the assets. The two lines of plain.txt stay, and only the remembered
    // name changes.
    text->loadTextFile("../outside.txt");
    EXPECT_EQ(text->getFileName(), "../outside.txt") << "kept, so it is not asked for again";
    EXPECT_EQ(text->getLines().count(), 2);
    text->loadTextFile("Text/missing.txt");
    EXPECT_EQ(text->getLines().count(), 2) << "a missing file leaves the lines";
}

TEST_F(UIValueControlsTest, AClickOnTheConsolesBarMovesTheViewAndIsNotTheConsoles)
{
    // This test needs a console, which the fixture does not provide, so the test also has to
    // destroy it at its end.
    DebugSystem::create();
    gDebugSystem->init();
    // Thirty lines are more than the view shows, so there is something to scroll. The ASSERT on
    // last makes sure of it.
    for (int i = 0; i < 30; ++i)
        gDebugSystem->printLine(String::format("line %d\n", i));
    initialise();
    ASSERT_NE(gDebugSystem->getConsoleBar(), nullptr);
    gDebugSystem->toggleConsole();
    gDebugSystem->update(0.0f);
    const int last = gDebugSystem->getLastScrollPosition();
    ASSERT_GT(last, 2);
    ASSERT_EQ(gDebugSystem->getScrollPosition(), last);
    // The bar's up arrow at the console's top right.
    moveMouse(630, 5);
    // true means the console takes the press, so it goes no further. The mouse widget set by it
    // shows that the bar received the click.
    EXPECT_TRUE(gDebugSystem->handleKey(0, true, 630, 5));
    ASSERT_NE(gUISystem->getMouseWidget(), nullptr);
    gUISystem->getMouseWidget()->repeatClick(0, false);
    gDebugSystem->update(0.0f);
    EXPECT_EQ(gDebugSystem->getScrollPosition(), last - 1);
    EXPECT_TRUE(gDebugSystem->handleKey(0, true, 100, 100)) << "over the lines the click is the console's";
    gDebugSystem->update(0.0f);
    // A click over the lines is taken as well, but it must not scroll.
    EXPECT_EQ(gDebugSystem->getScrollPosition(), last - 1);
    gDebugSystem->printLine("newest\n");
    gDebugSystem->update(0.0f);
    // last is the end as it was before the new line. The position has moved from last - 1 to last
    // along with the text, so the view does not jump to the newest line.
    EXPECT_EQ(gDebugSystem->getScrollPosition(), last) << "a new line keeps the view where it was";
    trace.clear();
    gDebugSystem->getConsoleBar()->draw();
    EXPECT_EQ(trace.count(DrawCall::kImage), 4);
    // The UI goes first, while the console is still alive, to check that the console drops its
    // pointer to the bar. UISystem is created again at the end because the fixture's TearDown
    // still follows.
    UISystem::destroy();
    EXPECT_EQ(gDebugSystem->getConsoleBar(), nullptr);
    DebugSystem::destroy();
    UISystem::create();
}

} // namespace

namespace {

// The game's own menus of the sample content over the real user variables,
// which write user.cfg, and the virtual key of default.cfg; "start" keeps its
// arguments in the variable "started".
class SampleMenusTest : public UIValueControlsTest {
protected:
    // The order matters: default.cfg must be on disk before gVirtualKeySystem->init reads it, and
    // the commands must be registered before the menus that use them are run.
    void SetUp() override
    {
        UIValueControlsTest::SetUp();
        dir.write("app/User/default.cfg", "VirtualKey VirtualTakeScreenshot \"F12\"\n");
        VirtualKeySystem::create();
        UserVarSystem::install(new UserVarSystem);
        gVirtualKeySystem->init();
        gUserVarSystem->registerCommands();
        gUISystem->registerCommands();
        gCommandSystem->registerCommand("start", &start, "si", "mode load", "keeps its arguments", false, 0);
        // Copies the menus of the source tree into the test's own asset folder, so the tests
        // follow changes to the real content.
        for (const char* name : {"main", "options", "keys", "keyinuse", "newgame"})
            file(std::string("UI/") + name + ".mnu", sample(name));
        gUISystem->reloadMenus();
        gUISystem->pushMenu("Main");
    }
    // Joins the two arguments with a blank, so one comparison checks both.
    static void start(const Array<String>& args) { gUserVarSystem->setString("started", args[0] + " " + args[1]); }
    static std::string sample(const char* name)
    {
        std::ifstream in(std::string(GRIMVALE_SOURCE_DIR) + "/content/Grimvale/Assets/UI/" + name + ".mnu");
        std::ostringstream text;
        text << in.rdbuf();
        // A file that cannot be opened gives an empty text. Failing here names the file, instead
        // of leaving a test to stumble over a missing menu later.
        EXPECT_FALSE(text.str().empty()) << name;
        return text.str();
    }
    static std::string boundKey()
    {
        const int code = gVirtualKeySystem->findVirtualKey("VirtualTakeScreenshot", true);
        return gVirtualKeySystem->getBoundKeyText(code).c_str();
    }
    // Compares whole lines and reads the file anew on each call, so a binding counts as kept once
    // its exact line is on disk.
    bool userConfigHolds(const std::string& line) const
    {
        std::istringstream text(dir.read("data/Zornhold/User/user.cfg"));
        for (std::string got; std::getline(text, got);)
            if (got == line)
                return true;
        return false;
    }
    bool drawn(const std::string& text)
    {
        for (const std::string& got : drawnTexts(0.0f))
            if (got == text)
                return true;
        return false;
    }
    // Expects the Keys menu to be loaded, since the widget that was found is used without a check.
    static bool capturing() { return gUISystem->findWidget("Keys::KeyInput")->isVisible(); }
};

} // namespace

TEST_F(SampleMenusTest, TheKeysPageBindsTheNextKeyOrButtonAndUserCfgKeepsIt)
{
    // The positions in this test are those of the buttons in the sample menus. Moving a button in
    // the content means changing them here too.
    click(320, 231);
    ASSERT_TRUE(gUISystem->isMenuVisible("Options"));
    click(140, 396);
    ASSERT_TRUE(gUISystem->isMenuVisible("Keys"));
    EXPECT_TRUE(drawn("F12")) << "the row shows the bound key";
    EXPECT_FALSE(capturing());

    click(495, 164);
    EXPECT_TRUE(capturing());
    EXPECT_EQ(var("KeyToBind"), "VirtualTakeScreenshot");
    press(1);
    EXPECT_FALSE(capturing()) << "Escape cancels the capture";
    EXPECT_TRUE(gUISystem->isMenuVisible("Keys")) << "and does not reach the page's Back";
    EXPECT_EQ(boundKey(), "F12");

    // A key held from before the capture repeats and is let go: neither ends it.
    gInputSystem->keyDown(30);
    click(495, 164);
    // Key 30 has been held since before the capture opened. The second of waiting makes a repeat
    // due, and updateKeyRepeat then sends it.
    wait(1.0f);
    gInputSystem->updateKeyRepeat();
    gInputSystem->keyUp(30);
    EXPECT_TRUE(capturing()) << "repeats and releases do not end the capture";
    EXPECT_EQ(boundKey(), "F12");
    // 87 is F11 in the fixture's key names. No other virtual key uses it, so the warning menu
    // stays hidden.
    press(87);
    EXPECT_FALSE(capturing());
    EXPECT_EQ(boundKey(), "F11");
    EXPECT_FALSE(gUISystem->isMenuVisible("KeyInUse"));
    // The line must be in user.cfg as soon as the key is bound, without leaving the page.
    EXPECT_TRUE(userConfigHolds("VirtualKey VirtualTakeScreenshot \"F11\""));
    EXPECT_TRUE(drawn("F11"));

    // A press on the page's Back while capturing is the capture's alone.
    click(495, 164);
    click(320, 396, 1);
    EXPECT_TRUE(gUISystem->isMenuVisible("Keys"));
    EXPECT_FALSE(capturing());
    // The button's name is asked from the system, so the test does not depend on its wording.
    const std::string button = VirtualKeySystem::getMouseButtonName(1).c_str();
    EXPECT_EQ(boundKey(), button);
    EXPECT_TRUE(userConfigHolds("VirtualKey VirtualTakeScreenshot \"" + button + "\""));

    // The capture has ended, so this time Escape does reach the page and leads back to Options.
    press(1);
    EXPECT_FALSE(gUISystem->isMenuVisible("Keys"));
    EXPECT_TRUE(gUISystem->isMenuVisible("Options"));
}

TEST_F(SampleMenusTest, NewGameTakesANameOfTwentyAndEnterPressesStart)
{
    click(320, 186);
    ASSERT_TRUE(gUISystem->isMenuVisible("NewGame"));
    EXPECT_TRUE(gUISystem->isFocusWidget(gUISystem->findWidget("NewGame::PlayerName"))) << "the name has the focus";
    // Six rounds of a, b, c, d make 24 key presses. The first twenty are kept, which is five
    // rounds.
    for (int i = 0; i < 6; ++i)
        for (int key : {30, 48, 46, 32})
            press(key);
    EXPECT_EQ(var("PlayerName"), "abcdabcdabcdabcdabcd");
    // Typing alone must not start the game. This check comes before Enter, so the value read after
    // it belongs to that key.
    EXPECT_EQ(var("started"), "");
    press(28);
    // The Start button's command passes "both" and 0, which start() has joined.
    EXPECT_EQ(var("started"), "both 0");
}
