// The interface's input through the real input service: the events become
// command texts, which the fixture routes the way the client does (the mouse
// widget first, then the interface). The input order, dispatch, drag and
// drop, the frame, the mouse repeat, the busy cursor and the cursor choice.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/input/VirtualKeySystem.h"
#include "game/defs/EntityBase.h"
#include "platform/mac/MacInputSystem.h"
#include "platform/mac/base/MacSystemInfo.h"
#include "tests/ui/UIInputFixture.h"

namespace {

TEST_F(UIInputTest, AFullScreenStackEntryLeavesOnlyAlwaysOnTopMenusAndItself)
{
    add("Top", "visible 1\nalwaysOnTop 1");
    add("Plain", "visible 1");
    add("Full", "fullScreen 1");
    add("Below", "alwaysOnBottom 1\nvisible 1");
    add("Under", "");
    gUISystem->pushMenu("Under");
    gUISystem->pushMenu("Full");
    // With the first argument set, the walk ends at the full-screen stack entry, which drops
    // Under, Plain and Below. Top stays in because always-on-top menus come before the stack.
    EXPECT_EQ(inputOrder(true, true), (std::vector<std::string>{"Top", "Full"}));
    // Without that stop the whole order shows: always on top, then the stack with the newest entry
    // first (Full was pushed after Under), then the ordinary menus, then those on the bottom.
    EXPECT_EQ(inputOrder(false, false), (std::vector<std::string>{"Top", "Full", "Under", "Plain", "Below"}));
    // Drawing runs back to front, so the texts come in the reverse of the stopped input order and
    // Top ends up over Full.
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"Full", "Top"}));
    // The fixture's add gives each menu's widget hot key 30, so the mark names whichever menu was
    // asked first.
    press(30);
    EXPECT_EQ(marks(), "Top;") << "the first menu takes the key";
    // Top was made visible but never pushed. Popping it by name leaves the stack alone: Full still
    // takes the click and still counts as the full-screen menu showing.
    gUISystem->popMenu("Top");
    menu("Top")->setShown(false, false);
    click(5, 5);
    EXPECT_EQ(marks(), "Top;Full;");
    EXPECT_TRUE(gUISystem->isFullScreenMenuShowing());
    EXPECT_TRUE(gUISystem->isAnyFullScreenMenuVisible());
}

TEST_F(UIInputTest, AnOrdinaryFullScreenMenuHidesLaterOrdinaryOnesButNotThoseOnTheBottom)
{
    add("First", "visible 1");
    add("Full", "visible 1\nfullScreen 1");
    add("Later", "visible 1");
    add("Below", "visible 1\nalwaysOnBottom 1");
    // Ordinary menus are asked in the order they were added. First precedes Full and stays, Later
    // follows it and is cut, and Below belongs to the bottom group, which the cut doesn't reach.
    EXPECT_EQ(inputOrder(true, true), (std::vector<std::string>{"First", "Full", "Below"}));
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"Below", "Full", "First"}));
    menu("First")->setShown(false, false);
    // Full stays visible but its only widget now refuses clicks, so the click passes on. Later
    // covers the same point and would leave its own mark if it were asked.
    menu("Full")->getWidgets().front()->setCanClick(false);
    click(5, 5);
    EXPECT_EQ(marks(), "Below;") << "past the full-screen menu only the bottom one is asked";
}

TEST_F(UIInputTest, AHiddenMenuThatAlwaysHandlesInputTakesItButIsNeitherDrawnNorUpdated)
{
    add("Watcher", "alwaysHandleInput 1");
    // This menu has no widget, so it can't go through the fixture's add, which sets a hot key on
    // the first one.
    gUISystem->addMenu(readMenu("name Music\nvisible 1\nMusic Sounds/tune.ogg\n"));
    EXPECT_EQ(inputOrder(true, true), (std::vector<std::string>{"Watcher", "Music"}));
    // The second argument decides whether hidden menus with alwaysHandleInput are listed. Without
    // it only the visible Music is left.
    EXPECT_EQ(inputOrder(true, false), (std::vector<std::string>{"Music"}));
    EXPECT_TRUE(drawnTexts().empty());
    press(30);
    click(5, 5);
    // One mark comes from the key press and one from the mouse press; neither release adds any.
    EXPECT_EQ(marks(), "Watcher;Watcher;");
    EXPECT_EQ(gUISystem->getMenuMusic(), "Sounds/tune.ogg");
}

// A widget being dragged: it refuses every target and counts drops on the world.
class DraggedWidget : public UIWidget {
public:
    bool dropOn(UIWidget* target) override
    {
        // The target may be null: a press over no widget is offered as well, before the drop goes
        // to the world.
        ++offers;
        lastTarget = target;
        return false;
    }
    void dropOnWorld() override { ++worldDrops; }
    int offers = 0;
    int worldDrops = 0;
    UIWidget* lastTarget = nullptr;
};

TEST_F(UIInputTest, ARefusedDropGoesToTheWorldUnlessAFullScreenMenuIsMet)
{
    file("UI/a.mnu", "name Bag\nvisible 1\nWidget { position 0 0\n size 100 100\n canClick 1 }\n");
    file("UI/b.mnu", "name Full\nfullScreen 1\n");
    loadMenus();
    DraggedWidget dragged;
    gUISystem->setDragWidget(&dragged);

    moveMouse(50, 50);
    gInputSystem->mouseButtonEvent(1, true);
    // Read before the release, because the fixture overwrites the flag with each button event that
    // it hands to the interface.
    EXPECT_TRUE(lastButtonHandled) << "the bag's widget takes the right button";
    gInputSystem->mouseButtonEvent(1, false);
    // Press and release together make one offer. The refusal doesn't pass the drop on to the world
    // here, since a widget was under the mouse.
    EXPECT_EQ(dragged.offers, 1);
    EXPECT_NE(dragged.lastTarget, nullptr) << "the widget under the mouse is offered";
    EXPECT_EQ(dragged.worldDrops, 0);

    // This point lies outside the 100 x 100 widget. The dragged widget is offered null, which
    // resets lastTarget, and after its refusal dropOnWorld runs.
    moveMouse(300, 300);
    gInputSystem->mouseButtonEvent(2, true);
    EXPECT_EQ(dragged.lastTarget, nullptr);
    EXPECT_EQ(dragged.worldDrops, 1);
    EXPECT_TRUE(lastButtonHandled);
    gInputSystem->mouseButtonEvent(2, false);
    EXPECT_EQ(dragged.worldDrops, 1) << "only a press drops";

    // Full has no widgets and takes nothing itself, yet while it shows the press stops short of
    // the world and is reported as not handled.
    gUISystem->showMenu("Full", true);
    gInputSystem->mouseButtonEvent(2, true);
    EXPECT_EQ(dragged.worldDrops, 1);
    EXPECT_FALSE(lastButtonHandled);
    // The interface was given the address of a local, so it has to let go of it before the scope
    // ends.
    gUISystem->clearDragWidget(&dragged);
}

TEST_F(UIInputTest, WithDrawUIOffMenusStillUpdateAndTakeInputAndTheDraggedWidgetIsDrawn)
{
    initialise();
    add("Plain", "visible 1");
    gUserVarSystem->setString("drawUI", "0");
    EXPECT_FALSE(gUISystem->isDrawUI());
    EXPECT_TRUE(drawnTexts().empty());
    // The setting stops the drawing alone: Plain's hot key still runs its command.
    press(30);
    EXPECT_EQ(marks(), "Plain;");
    std::unique_ptr<UIWidget> dragged(readWidget("text Dragged\nsize 20 10"));
    gUISystem->setDragWidget(dragged.get());
    moveMouse(100, 100);
    trace.clear();
    // A single draw rather than a whole frame. Plain is not drawn, so the one text counted must be
    // the dragged widget's.
    gUISystem->draw();
    ASSERT_EQ(trace.count(DrawCall::kText), 1);
    EXPECT_EQ(graphics->getCursorType(), 8);
    EXPECT_EQ(dragged->getPosition().x, 0.0f) << "its own position comes back";
    gUISystem->clearDragWidget(dragged.get());
}

TEST_F(UIInputTest, RepeatsFireInTheFifthFrameThenEverySecondAndAReleaseAnywhereEndsThem)
{
    file("UI/a.mnu", "name Spin\nvisible 1\nWidget { position 10 10\n size 20 20\n canClick 1\n mouseCanRepeat 1\n"
                     " addCommand \"mark up\" }\n");
    initialise();
    gUISystem->showMenu("Spin", true);
    // The times and the 0.125 s step are powers of two, so their float sums are exact and the
    // frame numbers below can't drift.
    gUISystem->setMouseRepeatTimes(0.5f, 0.25f);
    moveMouse(15, 15);
    gInputSystem->mouseButtonEvent(0, true);
    EXPECT_EQ(marks(), "up;") << "the press clicks at once";
    // From now on the fixture sends button events to this widget's repeatClick instead of the
    // menus. That is how a release far away from the widget still reaches it.
    ASSERT_NE(gUISystem->getMouseWidget(), nullptr);
    std::string seen;
    for (int frame = 1; frame <= 9; ++frame) {
        // Each repeat appends "up;", so a longer text tells that this frame fired.
        const size_t before = marks().size();
        gUISystem->update(0.125f);
        if (marks().size() != before)
            seen += std::to_string(frame) + " ";
    }
    // Four frames make up exactly the 0.5 s delay and the first repeat comes in the one after.
    // From then on 0.25 s is two frames, which gives 7 and 9.
    EXPECT_EQ(seen, "5 7 9 ");
    moveMouse(400, 400);
    gInputSystem->mouseButtonEvent(0, false);
    EXPECT_EQ(gUISystem->getMouseWidget(), nullptr);
    EXPECT_EQ(gUISystem->getMouseRepeatWidget(), nullptr);
    // A full second would be enough for more repeats if the widget were still held. The count
    // stays at one press and three repeats.
    gUISystem->update(1.0f);
    EXPECT_EQ(marks(), "up;up;up;up;");
}

TEST_F(UIInputTest, TheBusyCursorStaysForMinBusyFramesAndTheThirdFrameShowsTheNormalOne)
{
    loadMenus();
    graphics->setMinBusyFrames(2);
    gUISystem->setBusyCursor();
    EXPECT_TRUE(gUISystem->isBusyCursor());
    // With a minimum of 2, the first and second draw keep the busy cursor and the third puts type
    // 1 back.
    gUISystem->draw();
    EXPECT_TRUE(gUISystem->isBusyCursor());
    gUISystem->draw();
    EXPECT_TRUE(gUISystem->isBusyCursor());
    gUISystem->draw();
    EXPECT_FALSE(gUISystem->isBusyCursor());
    EXPECT_EQ(graphics->getCursorType(), 1);
}

TEST_F(UIInputTest, CursorTypesFollowTheActionUnlessAWidgetIsUnderTheMouse)
{
    file("UI/a.mnu", "name Bar\nvisible 1\nWidget { position 0 0\n size 50 50\n canClick 1 }\n");
    loadMenus();
    // Static, so the lambda can read the current value without a capture and the binding never
    // refers to a dead local.
    static int action = 0;
    UIBindings::World world;
    world.cursorAction = [](EntityBase*) { return action; };
    UIBindings::setWorld(world);
    moveMouse(300, 300);
    struct Row {
        int action;
        int cursor;
    };
    // The groups are not ranges: 16 and 17 lie between 15 and 18, which give cursor 4, yet both
    // give the plain cursor 1. A new action therefore needs its own row here.
    const Row rows[] = {{0, 1},  {2, 2}, {10, 3}, {11, 3}, {23, 3}, {12, 4}, {15, 4}, {18, 4}, {21, 4},
                        {16, 1}, {5, 6}, {9, 6},  {22, 6}, {24, 6}, {28, 6}, {29, 1}, {17, 1}, {1, 1}};
    for (const Row& row : rows) {
        action = row.action;
        EXPECT_EQ(gUISystem->getCursorType(), row.cursor) << "action " << row.action;
    }
    // Action 10 gave cursor 3 in the table. Getting 1 over the widget shows that the action is
    // ignored there.
    action = 10;
    moveMouse(20, 20);
    EXPECT_EQ(gUISystem->getCursorType(), 1) << "a widget under the mouse";
    // A dragged widget comes before both other rules: the mouse is still over the bar's widget,
    // and the cursor becomes 8.
    UIWidget dragged;
    gUISystem->setDragWidget(&dragged);
    EXPECT_EQ(gUISystem->getCursorType(), 8);
    gUISystem->clearDragWidget(&dragged);
}

// A help pop-up that shows one entity's label under the mouse.
class LabelHelp : public UIWidget {
public:
    // Static because the menu reader creates the widget through the registered function, so the
    // test sets the entity without holding the object.
    static EntityBase* labelled;
    EntityBase* getLabelEntity() const override { return labelled; }
};
EntityBase* LabelHelp::labelled = nullptr;

TEST_F(UIInputTest, TheCursorStandsForTheEntityTheBottomHelpLabels)
{
    // Registered before the menus are loaded, because the file uses the class name as the keyword
    // of its block. The explicit return type makes the lambda give a base pointer.
    UISystem::registerWidgetClass("LabelHelp", []() -> UIWidget* { return new LabelHelp; });
    file("UI/help.mnu", "name HelpBottom\nLabelHelp { internalName Help\n position 0 0\n size 10 10 }\n");
    loadMenus();
    EntityBase entity;
    // Makes sure the keyword produced this class and not a plain widget; otherwise the cursor
    // checks below would fail without showing why.
    ASSERT_NE(dynamic_cast<LabelHelp*>(gUISystem->findWidget("HelpBottom::Help")), nullptr);
    UIBindings::World world;
    // A chest under the label, an enemy under the mouse.
    world.cursorAction = [](EntityBase* e) { return e ? 10 : 2; };
    UIBindings::setWorld(world);
    moveMouse(300, 300);
    // Without a label the procedure gets null and answers action 2, hence cursor 2. With the
    // entity it answers 10, hence cursor 3.
    EXPECT_EQ(gUISystem->getCursorType(), 2);
    LabelHelp::labelled = &entity;
    EXPECT_EQ(gUISystem->getCursorType(), 3);
    // The static outlives the local entity, so it must not keep pointing at it.
    LabelHelp::labelled = nullptr;
}

TEST_F(UIInputTest, HoverRefreshesOnlyOnceInitialisedAndTheWheelGoesThroughTheMenus)
{
    gUISystem->addMenu(readMenu("name Bar\nWidget { position 0 0\n size 50 50\n canClick 1 }\n"));
    moveMouse(10, 10);
    gUISystem->showMenu("Bar", true);
    // The mouse is already over the widget, but showing a menu before init does not look for a
    // hover widget.
    EXPECT_EQ(gUISystem->getHoverWidget(), nullptr);
    initialise();
    // Bar is already shown, so it is hidden first to make the next show a real change.
    gUISystem->hideAllMenus();
    gUISystem->showMenu("Bar", true);
    EXPECT_NE(gUISystem->getHoverWidget(), nullptr);
    gInputSystem->mouseWheel(1);
    gInputSystem->mouseWheel(-1);
    // The scroll commands drop the answer of mouseScroll, so it is asked for directly here.
    EXPECT_FALSE(gUISystem->mouseScroll(true)) << "no widget here takes the wheel";
}

TEST_F(UIInputTest, TooltipsComeFromTheMenusThenTheWorldUnlessAWidgetIsUnderTheMouse)
{
    // The second widget has no texts and blocksMouse 0, so it offers no tooltip of its own while
    // still counting as a widget under the mouse.
    gUISystem->addMenu(readMenu("name Bar\nvisible 1\nWidget { position 0 0\n size 50 50\n canClick 1\n"
                                " highlightText Tip\n}\nWidget { position 100 0\n size 50 50\n canClick 1\n"
                                " blocksMouse 0 }\n"));
    UIBindings::World world;
    world.entityHover = [](UIBindings::HoverInfo& out) {
        out.title = "Wolf";
        out.anchorSize = Vector2(32, 32);
        return true;
    };
    UIBindings::setWorld(world);
    String title;
    String text;
    Vector2 position;
    Vector2 size;
    float alpha = 0.0f;
    moveMouse(10, 10);
    gUISystem->getHoverInfo(title, text, position, size, alpha);
    EXPECT_EQ(title, "Tip");
    moveMouse(110, 10);
    gUISystem->getHoverInfo(title, text, position, size, alpha);
    // The title still held "Tip" from the call before, so this also shows that old text is cleared
    // when there is nothing to show.
    EXPECT_TRUE(title.empty()) << "a widget under the mouse keeps the world's tooltip away";
    moveMouse(300, 300);
    gUISystem->getHoverInfo(title, text, position, size, alpha);
    EXPECT_EQ(title, "Wolf");
    EXPECT_EQ(size.x, 32.0f);
    world.isWorldMapShown = [] { return true; };
    world.worldMapHover = [](UIBindings::HoverInfo& out) { out.title = "Map"; };
    UIBindings::setWorld(world);
    // Back over the widget that gave "Tip": the map's answer now wins over the menus as well as
    // over the entity.
    moveMouse(10, 10);
    gUISystem->getHoverInfo(title, text, position, size, alpha);
    EXPECT_EQ(title, "Map") << "the open world map answers alone";
}

// ---------------------------------------------------------------- widget input

TEST_F(UIInputTest, WidgetInputTable)
{
    gCommandSystem->registerVerifyProc("refuse", [] { return false; });
    // Created before any widget is read, since some rows name VirtualOpen as their hot key. The
    // fixture's TearDown destroys it.
    VirtualKeySystem::create();
    gVirtualKeySystem->findOrCreate("VirtualOpen", true);

    // Appends to the same variable as the mark command, so a row's text shows whether use ran and
    // in which order.
    struct Use : UIWidget {
        void use() override { gUserVarSystem->setString("marks", gUserVarSystem->getString("marks") + "use;"); }
    };
    // The text starts at the opening brace, where readBlock begins. A row's own keys come last,
    // after the shared commands.
    auto make = [](const std::string& keys) {
        Use* widget = new Use;
        const std::string block = "{\n position 0 0\n size 100 100\n canClick 1\n addCommand \"mark cmd\"\n"
                                  " addRightClickCommand \"mark right\"\n addFailCommand \"mark fail\"\n" +
                                  keys + "\n}\n";
        TokenParser parser;
        parser.setText(block.data(), static_cast<int>(block.size()), false);
        widget->readBlock(parser);
        return std::unique_ptr<UIWidget>(widget);
    };
    struct Row {
        const char* what;
        const char* keys;
        int clickButton;
        bool key; // a key event, else a mouse press at (5, 5)
        int code;
        bool repeat;
        bool hidden;
        bool taken;
        const char* marks;
    };
    // Mouse rows ignore the repeat column, as mouseButton has no such argument. The last row is
    // still taken: a refused verify consumes the press, running the fail commands in place of the
    // normal ones and of use.
    const Row rows[] = {
        {"a repeat is refused by default", "", 0, true, 30, true, false, false, ""},
        {"a repeat is taken with ignoreRepeatedKeys 0", "ignoreRepeatedKeys 0", 0, true, 30, true, false, true,
         "cmd;use;"},
        {"a hidden widget's hot key does nothing", "", 0, true, 30, false, true, false, ""},
        {"a virtual key bound to a key runs with use", "hotKey VirtualOpen", 0, true, 31, false, false, true,
         "cmd;use;"},
        {"a virtual key bound to a button runs without use", "hotKey VirtualOpen", 0, false, 4, false, false, true,
         "cmd;"},
        {"the right button with clickButton 1 runs the commands", "", 1, false, 1, false, false, true, "cmd;use;"},
        {"the right button runs the right-click commands", "", 0, false, 1, false, false, true, "right;"},
        {"the middle button is not taken", "", 0, false, 2, false, false, false, ""},
        {"a refused verify runs only the fail commands", "verifyProc refuse", 0, false, 0, false, false, true, "fail;"},
    };
    for (const Row& row : rows) {
        std::unique_ptr<UIWidget> widget = make(row.keys);
        widget->setClickButton(row.clickButton);
        widget->setVisible(!row.hidden);
        // A row that names VirtualOpen no longer has -1 here and keeps its virtual key; the others
        // answer to key 30.
        if (widget->getHotKey() == -1)
            widget->setHotKey(30);
        // The virtual key is bound to key 31 for key rows, to button 4 for mouse rows.
        VirtualKeyMapping* mapping = gVirtualKeySystem->findOrCreate("VirtualOpen", false);
        // Set after the widget was read, so the binding has to be looked up when the event comes.
        // The button row is read while the mapping still says key 31, and it answers to button 4.
        mapping->keyCode = row.key ? 31 : 4;
        mapping->mouse = row.key ? 0 : 1;
        gUserVarSystem->setString("marks", "");
        const bool taken =
            row.key ? widget->handleKey(row.code, true, row.repeat) : widget->mouseButton(row.code, true, 5, 5);
        EXPECT_EQ(taken, row.taken) << row.what;
        EXPECT_EQ(marks(), row.marks) << row.what;
    }

    // Tooltips: a name and a hot key give the name and the hint; without texts and blocksMouse 0, none.
    std::unique_ptr<UIWidget> named = make("name $$Inventory$$");
    named->setHotKey(30);
    String text;
    String second;
    ASSERT_TRUE(named->getHighlightInfo(5, 5, text, second));
    EXPECT_NE(text.find("$$Inventory$$\n"), String::npos);
    EXPECT_NE(text.find("PressHotKeyAction"), String::npos);
    EXPECT_NE(text.find("$$open$$"), String::npos);
    EXPECT_EQ(text.find("^c008"), text.find("\n") + 1) << "the hint in cyan";
    std::unique_ptr<UIWidget> plain = make("blocksMouse 0");
    // The earlier call filled this string, so it is emptied to show that a refusal writes nothing.
    text.clear();
    EXPECT_FALSE(plain->getHighlightInfo(5, 5, text, second));
    EXPECT_TRUE(text.empty());
}

} // namespace
