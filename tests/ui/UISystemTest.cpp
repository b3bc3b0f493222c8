// The UI system over a folder of menu files: the factories and menu types,
// lookups, the menu stack, a reload that keeps what may not be reloaded, the
// side stack, and the one removal path that leaves no pointer behind (run
// under AddressSanitizer in CI).
#include <gtest/gtest.h>

#include "tests/ui/UIFixture.h"

namespace {

using UISystemTest = UITest;

// Adds nothing to UIMenu. Its distinct type lets dynamic_cast tell which factory built a menu.
class FancyMenu : public UIMenu {};

// Returns the names in the stack's own order, topmost entry first: pushing M1, M2 and M3 and then
// popping M2 gives M3, M1.
std::vector<std::string> stackNames()
{
    std::vector<std::string> out;
    for (const UIMenu* menu : gUISystem->getMenuStack())
        out.push_back(menu->getName());
    return out;
}

TEST_F(UISystemTest, MenuTypesAreChosenByTheFirstTokenAndUnknownOnesAreSkipped)
{
    // The factory has to be known before loadMenus runs, because a file's type is decided while it
    // is being read.
    UISystem::registerMenuType("Fancy", []() -> UIMenu* { return new FancyMenu; });
    file("UI/a.mnu", "menutype menu\nname A\n");
    file("UI/b.mnu", "MenuType Fancy\nname B\n");
    file("UI/c.mnu", "MenuType Odd\nname C\n");
    // D has no type line, so its first token is already a setting. It must still become a menu and
    // keep that first token as its name.
    file("UI/d.mnu", "name D\nWidget { name x }\n");
    ReportCapture report;
    loadMenus();
    ASSERT_NE(menu("A"), nullptr);
    EXPECT_EQ(dynamic_cast<FancyMenu*>(menu("A")), nullptr);
    EXPECT_NE(dynamic_cast<FancyMenu*>(menu("B")), nullptr);
    EXPECT_EQ(menu("C"), nullptr);
    EXPECT_NE(report.joined().find("Unknown menu type Odd"), String::npos);
    // Neither the type lines nor the rest of the skipped file C may be reported as unknown menu
    // settings.
    EXPECT_EQ(report.joined().find("Unknown menu parm"), String::npos);
    EXPECT_EQ(menu("D")->getFileName(), "UI/d.mnu");
}

TEST_F(UISystemTest, LookupsTakeTheFirstOfANameAndReportWhatIsMissing)
{
    file("UI/a.mnu", "name Inventory\nWidget { internalName Bag }\n");
    file("UI/b.mnu", "name Inventory\n");
    loadMenus();
    EXPECT_EQ(gUISystem->findMenu("Inventory")->getFileName(), "UI/a.mnu");
    // Menu names are compared with their case, unlike the menutype keyword, which the test above
    // also writes in lower case.
    EXPECT_EQ(gUISystem->findMenu("inventory"), nullptr);
    EXPECT_NE(gUISystem->findWidget("Inventory::Bag"), nullptr);
    // Capturing starts after the loading and the good lookups, so the two errors counted below
    // come from the two failing calls.
    ReportCapture report;
    EXPECT_EQ(gUISystem->findWidget("Inventory"), nullptr);
    EXPECT_EQ(gUISystem->findWidget("Nowhere::Bag"), nullptr);
    const std::vector<String> errors = report.errors();
    ASSERT_EQ(errors.size(), 2u);
    // A path without "::" has no widget part. The menu Inventory is found, so the error is about a
    // widget with an empty name.
    EXPECT_EQ(errors[0], "Could not find widget \n");
    EXPECT_EQ(errors[1], "Could not find menu Nowhere\n");
}

TEST_F(UISystemTest, TheStackPopsTheTopmostEntryAndKeepsTheOrderAbove)
{
    // The hide command marks the menu's name, so marks() tells which menus a pop has hidden.
    for (const char* name : {"M1", "M2", "M3"})
        file(std::string("UI/") + name + ".mnu",
             std::string("name ") + name + "\naddHideCommand \"mark " + name + "\"\n");
    loadMenus();
    // Nothing has been pushed yet: popping an empty stack has to be harmless.
    gUISystem->popTopMenu();
    for (const char* name : {"M1", "M2", "M3"})
        gUISystem->pushMenu(name);
    gUISystem->popMenu("M2");
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"M3", "M1"}));
    EXPECT_FALSE(menu("M2")->isVisible());
    EXPECT_EQ(marks(), "M2;");
    // M2 has already left the stack and Missing is no menu. Both calls must leave the stack as it
    // is.
    gUISystem->popMenu("M2");
    gUISystem->popMenu("Missing");
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"M3", "M1"}));

    // M1 is now stacked twice, as M1, M3, M1. The pop takes the upper entry and leaves M3, M1, and
    // it clears the stacked flag although the lower entry remains.
    gUISystem->pushMenu("M1");
    gUISystem->popMenu("M1");
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"M3", "M1"}));
    EXPECT_FALSE(menu("M1")->isStacked());

    // M2 is visible but not stacked. pushPopMenu has to go by the stack, so it pushes M2 instead
    // of hiding it, and the three pops below take M2, M3 and M1.
    gUISystem->showMenu("M2", true);
    gUISystem->pushPopMenu("M2");
    EXPECT_TRUE(menu("M2")->isVisible());
    gUISystem->popTopMenu();
    gUISystem->popTopMenu();
    gUISystem->popTopMenu();
    EXPECT_TRUE(stackNames().empty());
}

TEST_F(UISystemTest, AShownMenuIsProcessedAgainWhenPushedAndHiddenWhenPopped)
{
    file("UI/a.mnu", "name A\naddShowCommand \"mark show\"\naddHideCommand \"mark hide\"\nvisible 1\n");
    loadMenus();
    gUISystem->pushMenu("A");
    gUISystem->popMenu("A");
    // The first show comes from "visible 1" at loading, the second from the push although the menu
    // is already visible, and the hide from the pop.
    EXPECT_EQ(marks(), "show;show;hide;");
    EXPECT_TRUE(menu("A")->isVisible());
}

TEST_F(UISystemTest, ReloadReplacesWhatMayBeReloadedAndRebuildsTheStack)
{
    file("UI/m1.mnu", "name M1\nWidget { internalName w }\n");
    file("UI/m2.mnu", "name M2\nallowedToReload 0\n");
    loadMenus();
    // The reload deletes this menu, so the pointer must not be used afterwards. The new M1 is
    // recognised by its widget w2, since a new object may well get the old address.
    UIMenu* oldM1 = menu("M1");
    UIMenu* m2 = menu("M2");
    gUISystem->pushMenu("M1");
    gUISystem->pushMenu("M2");
    // Focus and hover point into the menu about to be deleted, so the reload has to set both to
    // null.
    gUISystem->setFocusWidget(oldM1->findWidget("w"));
    gUISystem->setHoverWidget(oldM1->findWidget("w"));
    file("UI/m1.mnu", "name M1\nWidget { internalName w2 }\n");
    gUISystem->reloadMenus();
    EXPECT_NE(menu("M1")->findWidget("w2"), nullptr);
    EXPECT_EQ(menu("M2"), m2);
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"M2", "M1"}));
    EXPECT_EQ(gUISystem->getFocusWidget(), nullptr);
    EXPECT_EQ(gUISystem->getHoverWidget(), nullptr);
    // The kept M2 must not be loaded a second time beside itself, which would make three menus.
    EXPECT_EQ(gUISystem->getMenus().size(), 2u);
}

TEST_F(UISystemTest, AReloadAskedForByAButtonRunsOnceTheClickReturns)
{
    // The command asks for a reload from inside the click of a widget which that reload deletes,
    // so the work has to wait until the click has returned.
    gCommandSystem->registerCommand(
        "reloadMenus", [](const Array<String>&) { gUISystem->reloadMenus(); }, "", "", "", false, 0);
    // The button runs two commands. The mark "after" shows that the one following the reload
    // request is still carried out.
    file("UI/a.mnu", "name A\nvisible 1\n"
                     "Widget { internalName button\n canClick 1\n selectable 1\n size 10 10\n"
                     " addCommand reloadMenus\n addCommand \"mark after\" }\n");
    loadMenus();
    UIMenu* old = menu("A");
    gUISystem->setDragWidget(old->findWidget("button"));
    // When this call returns the reload has already run, so old is no longer valid and the checks
    // below look the menu up by name.
    EXPECT_TRUE(old->mouseButton(0, true, 5, 5));
    EXPECT_EQ(marks(), "after;");
    EXPECT_NE(menu("A"), nullptr);
    EXPECT_FALSE(gUISystem->isReloadPending());
    EXPECT_EQ(gUISystem->getDragWidget(), nullptr);
    EXPECT_TRUE(menu("A")->isVisible());
}

TEST_F(UISystemTest, DeletingAMenuClearsOtherMenusReferencesToIt)
{
    file("UI/a.mnu", "name Child\nsubMenu 1\nWidget { internalName w }\n");
    file("UI/b.mnu", "name Parent\naddSubMenu Child\nWidget { internalName follower\n parentWidget Child::w }\n");
    loadMenus();
    UIMenu* parent = menu("Parent");
    // Parent holds two links to Child: its submenu entry and the follower's parent widget.
    // Deleting Child must drop both, or the draw and update below would follow freed memory.
    gUISystem->deleteMenu(menu("Child"));
    EXPECT_TRUE(parent->getSubMenus().empty());
    EXPECT_EQ(parent->findWidget("follower")->getParentWidget(), nullptr);
    parent->draw();
    parent->update(0.1f);
}

TEST_F(UISystemTest, TheSideStackFillsColumnsUpwardsFromTheStart)
{
    gUISystem->setSideStack(Vector2(600, 400), Vector2(10, 5));
    UIMenu* bags[3];
    for (UIMenu*& bag : bags) {
        bag = new UIMenu;
        bag->setSize(Vector2(100, 250));
        gUISystem->addMenu(bag);
        gUISystem->addToSideStack(bag);
    }
    // The bottom edge is at 400, so y is 400 - 250 = 150. A second bag above would need 250 + 5 +
    // 250 = 505, more than 400, so it opens a column at 600 - 100 - 10 = 490, and the third at
    // 380.
    EXPECT_EQ(bags[0]->getPosition().x, 600.0f);
    EXPECT_EQ(bags[0]->getPosition().y, 150.0f);
    EXPECT_EQ(bags[1]->getPosition().x, 490.0f);
    EXPECT_EQ(bags[1]->getPosition().y, 150.0f);
    EXPECT_EQ(bags[2]->getPosition().x, 380.0f);
    EXPECT_EQ(bags[2]->getPosition().y, 150.0f);
}

TEST_F(UISystemTest, WidgetClassesRegisterByKeywordAndCloneAsThemselves)
{
    class Gauge : public UIWidget {
    public:
        int level = 0;
    };
    UISystem::registerWidgetClass(
        "Gauge", []() -> UIWidget* { return new Gauge; },
        [](const UIWidget& source) -> UIWidget* {
            // The cloner is handed a base reference. For a widget of another class the cast gives
            // null, and the cloner then returns null instead of a wrong copy.
            const Gauge* gauge = dynamic_cast<const Gauge*>(&source);
            return gauge ? new Gauge(*gauge) : nullptr;
        });
    file("UI/a.mnu", "name A\ngauge { internalName g }\n");
    loadMenus();
    Gauge* gauge = dynamic_cast<Gauge*>(gUISystem->findWidget("A::g"));
    ASSERT_NE(gauge, nullptr);
    gauge->level = 4;
    // The clone belongs to the caller and is in no menu, hence the unique_ptr. Its level of 4, not
    // the default 0, shows that the whole Gauge was copied.
    std::unique_ptr<UIWidget> copy(UISystem::cloneWidget(gauge));
    ASSERT_NE(dynamic_cast<Gauge*>(copy.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Gauge*>(copy.get())->level, 4);
}

TEST_F(UISystemTest, TheMainMenuShowsMainAndHelpAndHidesTheRest)
{
    file("UI/main.mnu", "name Main\n");
    file("UI/help.mnu", "name Help\n");
    file("UI/other.mnu", "name Other\nvisible 1\n");
    // Main and Help have no visible line and Other has one, so the three results below come from
    // init and not from the files.
    gUISystem->init();
    EXPECT_TRUE(gUISystem->isMenuVisible("Main"));
    EXPECT_TRUE(gUISystem->isMenuVisible("Help"));
    EXPECT_FALSE(gUISystem->isMenuVisible("Other"));
    EXPECT_TRUE(gUISystem->isInitialised());
}

} // namespace
