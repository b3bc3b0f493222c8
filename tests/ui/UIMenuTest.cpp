// Menus read from their text: the order of drawing and input, show and hide
// processing with commands that append to a variable, the keys that act at
// once, sub-menus and their commands, the user-variable commands and the
// flow answers behind "inGameOnly" and "hideWhenPaused".
#include <gtest/gtest.h>

#include "tests/ui/UIFixture.h"

namespace {

using UIMenuTest = UITest;

// The menu keeps its widgets in drawing order, so the last name returned is the one on top.
std::vector<std::string> order(const UIMenu& menu)
{
    std::vector<std::string> out;
    for (const UIWidget* widget : menu.getWidgets())
        out.push_back(widget->getInternalName());
    return out;
}

TEST_F(UIMenuTest, TheFirstWrittenOfEqualOrdersIsOnTopAndOfferedInputFirst)
{
    std::unique_ptr<UIMenu> menu(
        readMenu("visible 1\n"
                 "Widget { internalName a\n canClick 1\n size 50 50\n addCommand \"mark a\" }\n"
                 "Widget { internalName b\n canClick 1\n size 50 50\n addCommand \"mark b\" }\n"
                 "Widget { internalName c\n drawOrder 1 }\n"));
    // Of equal orders the one read later goes below the earlier: b lands under a, and c with its
    // higher order comes last.
    EXPECT_EQ(order(*menu), (std::vector<std::string>{"b", "a", "c"}));
    // Both a and b cover the point. Input is offered from the top of the list down and stops at
    // the widget that takes it, so b leaves no mark.
    EXPECT_TRUE(menu->mouseButton(0, true, 10, 10));
    EXPECT_EQ(marks(), "a;");
    EXPECT_EQ(menu->widgetAt(10, 10, false)->getInternalName(), "a");
    menu->findWidget("b")->setDrawOrder(2);
    EXPECT_EQ(order(*menu), (std::vector<std::string>{"a", "c", "b"}));
    // Now a has the same order as c and stays beneath it.
    menu->findWidget("a")->setDrawOrder(1);
    EXPECT_EQ(order(*menu), (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(UIMenuTest, ShowRunsStartCommandsInFileOrderThenTheWidgetsThenTheEndCommands)
{
    // The end command is written first on purpose, to show that the key decides when it runs.
    // addShowCommand and addShowStartCommand feed one list, which runs in file order.
    std::unique_ptr<UIMenu> menu(readMenu("addShowEndCommand \"mark end\"\n"
                                          "addShowCommand \"mark one\"\n"
                                          "addShowStartCommand \"mark two\"\n"
                                          "addHideCommand \"mark hide\"\n"
                                          "Widget { userVar marks widget }\n"));
    menu->setShown(true, false);
    // The widget's first show writes its value over what the start commands wrote.
    EXPECT_EQ(marks(), "widgetend;");
    // The menu is already shown, so nothing runs a second time.
    menu->setShown(true, false);
    EXPECT_EQ(marks(), "widgetend;");
    menu->setShown(false, false);
    menu->setShown(true, false);
    // On the second show the widget no longer writes its value, so the start commands' marks
    // survive this time.
    EXPECT_EQ(marks(), "widgetend;hide;one;two;end;");
}

TEST_F(UIMenuTest, VisibleBeforeTheWidgetsShowsAnEmptyMenu)
{
    // "visible 1" acts as soon as it is read. The show command above it already runs, while the
    // widget below it doesn't exist yet and can't write its variable.
    std::unique_ptr<UIMenu> menu(readMenu("addShowCommand \"mark shown\"\nvisible 1\nWidget { userVar volume 5 }\n"));
    EXPECT_EQ(marks(), "shown;");
    EXPECT_EQ(gUserVarSystem->getString("volume"), "");
    // The next show after hiding is the widget's first, and that is when it writes 5.
    menu->setShown(false, false);
    menu->setShown(true, false);
    EXPECT_EQ(gUserVarSystem->getString("volume"), "5");
}

TEST_F(UIMenuTest, InGameOnlyTakesNoValueAndFollowsTheFlowAnswer)
{
    // Capturing has to start before the menu is read, because the message comes from the reading.
    ReportCapture report;
    std::unique_ptr<UIMenu> menu(readMenu("inGameOnly 1\nvisible 1\n"));
    // The key takes no value, so the 1 after it is read as a key of its own and reported, and the
    // reading goes on.
    EXPECT_NE(report.joined().find("Unknown menu parm 1"), String::npos);
    EXPECT_TRUE(menu->isInGameOnly());
    EXPECT_FALSE(menu->isVisible());
    bool inGame = true;
    UIBindings::Flow flow;
    flow.isInGame = [&inGame] { return inGame; };
    UIBindings::setFlow(flow);
    // The answer is asked for at each call: the menu becomes visible without being shown again.
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(UIMenuTest, HideWhenPausedHidesWithoutProcessing)
{
    std::unique_ptr<UIMenu> menu(readMenu("hideWhenPaused 1\naddHideCommand \"mark hide\"\nvisible 1\n"));
    bool paused = true;
    UIBindings::Flow flow;
    flow.isPaused = [&paused] { return paused; };
    UIBindings::setFlow(flow);
    EXPECT_FALSE(menu->isVisible());
    // Pausing changes only what isVisible answers. The shown state stays, so no hide command runs
    // and the menu returns by itself when the pause ends.
    EXPECT_TRUE(menu->isShown());
    paused = false;
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(marks(), "");
}

TEST_F(UIMenuTest, PausingMenusHoldThePauseWhileUpdatedAndLetGoWhenHidden)
{
    std::unique_ptr<UIMenu> menu(readMenu("pausesGame 1\nvisible 1\n"));
    int held = 0;
    UIBindings::Flow flow;
    flow.pauseFromMenu = [&held] { ++held; };
    // Sets -1 rather than counting down, so a release can't be mistaken for a missing hold.
    flow.unpauseFromMenu = [&held] { held = -1; };
    UIBindings::setFlow(flow);
    // The bindings were set after the menu had been shown, so both calls counted come from the
    // updates: each one asks for the pause anew.
    menu->update(0.1f);
    menu->update(0.1f);
    EXPECT_EQ(held, 2);
    menu->setShown(false, false);
    EXPECT_EQ(held, -1);
}

TEST_F(UIMenuTest, ASubMenusMenuCommandHidesItsParent)
{
    file("UI/a.mnu", "name Tab\nsubMenu 1\n"
                     "Widget { internalName close\n canClick 1\n size 10 10\n addCommand \"menuCommand hide\" }\n");
    file("UI/b.mnu", "name Book\naddSubMenu Tab\nvisible 1\n"
                     "Widget { internalName tab\n subMenuTab 1 }\n");
    loadMenus();
    UIMenu* book = menu("Book");
    UIMenu* tab = menu("Tab");
    ASSERT_TRUE(book && tab);
    EXPECT_EQ(tab->getParent(), book);
    EXPECT_EQ(book->getSelectedSubMenu(), 0);
    EXPECT_TRUE(book->getTabs()[0]->isSelected());
    // Book passes the click to its selected sub-menu, where the close widget takes it.
    EXPECT_TRUE(book->mouseButton(0, true, 5, 5));
    EXPECT_FALSE(book->isVisible());
    // The hide command went up to the parent. Tab keeps its own shown state, so it need not be
    // shown again when Book comes back.
    EXPECT_TRUE(tab->isShown());
}

TEST_F(UIMenuTest, AMenuCannotHoldOrFollowItselfRoundAboutOrDirectly)
{
    // A names itself as parent and as sub-menu. Both are refused, which leaves it free to be taken
    // by B.
    file("UI/a.mnu", "name A\nparent A\naddSubMenu A\nvisible 1\nWidget { subMenuTab 1\n}\n");
    file("UI/b.mnu", "name B\naddSubMenu A\nvisible 1\n");
    ReportCapture report;
    loadMenus();
    UIMenu* a = menu("A");
    UIMenu* b = menu("B");
    EXPECT_EQ(a->getParent(), b);
    EXPECT_TRUE(a->getSubMenus().empty());
    // This would close a ring of two, as B already holds A. It is refused, and so is the direct
    // self-parent; the existing link stays.
    a->addSubMenu(b);
    a->setParent(a);
    EXPECT_TRUE(a->getSubMenus().empty());
    EXPECT_EQ(a->getParent(), b);
    EXPECT_NE(report.joined().find("Menu A can't hold A as a sub-menu"), String::npos);
    // Commands climb through the parents, while drawing, updates and clicks go down through the
    // sub-menus. With a ring in either direction these calls could go on without end.
    a->menuCommand("mark round");
    b->draw();
    b->update(0.1f);
    EXPECT_FALSE(b->mouseButton(0, true, 1, 1));
    EXPECT_EQ(marks(), "round;");
}

TEST_F(UIMenuTest, TabsWithoutSubMenusSelectNone)
{
    std::unique_ptr<UIMenu> menu(readMenu("visible 1\nWidget { subMenuTab 1\n text Tab }\n"));
    // The index is 0 even without any sub-menu, so it doesn't prove that there is one; the pointer
    // does.
    EXPECT_EQ(menu->getSelectedSubMenu(), 0);
    EXPECT_EQ(menu->getSelectedSubMenuMenu(), nullptr);
    trace.clear();
    menu->draw();
    menu->update(0.1f);
    EXPECT_FALSE(menu->mouseButton(0, true, 1, 1));
    EXPECT_EQ(menu->widgetAt(0, 0, false), nullptr);
    // The tab widget still draws its own text though it leads nowhere.
    EXPECT_EQ(trace.count(DrawCall::kText), 1);
}

TEST_F(UIMenuTest, ApplyUserVarsRestartsVideoOnceAfterAMarkedChangeOnly)
{
    // Stands in for the real restart and leaves a mark for each call, so the restarts can be
    // counted.
    gCommandSystem->registerCommand(
        "vidRestart", [](const Array<String>&) { mark({"restart"}); }, "", "", "", false, 0);
    gUserVarSystem->setString("r_width", "800");
    gUserVarSystem->setString("r_height", "600");
    gUserVarSystem->setString("name", "x");
    // Only the two sizes are flagged as needing a restart; the name is not, which makes it the
    // control case.
    gUserVarSystem->findVar("r_width", "", false)->setVideoRestart();
    gUserVarSystem->findVar("r_height", "", false)->setVideoRestart();
    // A value stands on its key's line, so the brace goes on the next.
    std::unique_ptr<UIMenu> menu(readMenu("Widget { userVar r_width\n}\nWidget { userVar r_height\n}\n"
                                          "Widget { userVar name\n}\n"));
    menu->menuCommand("menuCommand saveUserVars");
    EXPECT_EQ(menu->getSavedVarNames().size(), 3u);
    // An unflagged change alone must not restart the video.
    gUserVarSystem->setString("name", "y");
    menu->menuCommand("menuCommand applyUserVars");
    EXPECT_EQ(marks(), "");
    gUserVarSystem->setString("r_width", "1024");
    gUserVarSystem->setString("r_height", "768");
    // Two flagged variables changed since they were saved, yet the restart runs once for both.
    menu->menuCommand("menuCommand applyUserVars");
    EXPECT_EQ(marks(), "restart;");
    menu->menuCommand("menuCommand restoreUserVars");
    // The values return to those from saveUserVars. Applying in between does not replace them, so
    // 800 comes back and not 1024.
    EXPECT_EQ(gUserVarSystem->getString("r_width"), "800");
    EXPECT_EQ(gUserVarSystem->getString("name"), "x");
}

TEST_F(UIMenuTest, OtherTextsGoToTheCommandSystem)
{
    std::unique_ptr<UIMenu> menu(readMenu(""));
    menu->menuCommand("mark direct");
    // An unknown word after menuCommand leaves no mark, while the text without that prefix reached
    // the command system.
    menu->menuCommand("menuCommand nonsense");
    EXPECT_EQ(marks(), "direct;");
}

TEST_F(UIMenuTest, AFileEndingInsideABlockEndsTheWidgetAndTheMenu)
{
    // Both the quoted text and the block are left open. Reading stops at the end of the text, and
    // the unfinished widget is still added to its menu.
    std::unique_ptr<UIMenu> menu(readMenu("name Cut\nWidget { text \"unfinished"));
    ASSERT_EQ(menu->getWidgets().size(), 1u);
    EXPECT_EQ(menu->getName(), "Cut");
}

} // namespace
