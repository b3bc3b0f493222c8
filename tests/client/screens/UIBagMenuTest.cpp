// Bag menus: the template of the bag's capacity copied and pointed at the
// bag, places past the capacity hidden, the menu closed when its bag goes,
// and open bags lined up on the side stack.
#include "client/screens/UIBagMenu.h"
#include "tests/client/screens/ItemScreensFixture.h"

namespace {

// Checks how a bag menu follows the bag it shows. SetUp places the side stack and registers three
// template menus of 8, 12 and 16 places; bagMenu() then registers a bag menu whose text ties
// capacities to those templates by name. The tests put sacks into the inventory, push the menu,
// change or delete the sack and run an update, because an open menu takes up the change there.
// slots() and visibleSlots() tell the places that exist from the places that are shown.
class UIBagMenuTest : public ItemScreensTest {
protected:
    void SetUp() override
    {
        ItemScreensTest::SetUp();
        if (HasFatalFailure())
            return;
        gUISystem->setSideStack(Vector2(400.0f, 400.0f), Vector2(10.0f, 10.0f));
        for (int n : {8, 12, 16}) {
            // Four places to a row at a pitch of 36, so the height is 8 plus 36 per row, written
            // as 8 + 9 * n. For n = 12 that is three rows and 116. The shortcut needs n to be a
            // multiple of four.
            std::string text = "name Sack" + std::to_string(n) + "\nsize 148 " + std::to_string(8 + 9 * n) + "\n";
            // The template's places name the Main group. A copy of them has to be pointed at the
            // bag menu's own group, which the first test checks through getBag().
            for (int i = 0; i < n; ++i)
                text += "ItemSlot {\n inventorySlot Main " + std::to_string(i) + "\n position " +
                        std::to_string(4 + 36 * (i % 4)) + " " + std::to_string(4 + 36 * (i / 4)) +
                        "\n size 32 32\n}\n";
            gUISystem->addMenu(read(new UIMenu, text));
        }
    }
    static UIMenu* read(UIMenu* menu, const std::string& text)
    {
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        menu->load(parser);
        return menu;
    }
    UIBagMenu* bagMenu(const char* name, const char* group, const char* templates)
    {
        auto* menu = new UIBagMenu;
        // The text is loaded before the menu is registered, so the name that pushMenu() asks for
        // is already set.
        read(menu, std::string("MenuType BagMenu\nname ") + name + "\ngroup " + group + "\n" + templates);
        gUISystem->addMenu(menu);
        return menu;
    }
    static std::vector<UIItemSlot*> slots(UIMenu* menu)
    {
        std::vector<UIItemSlot*> out;
        for (UIWidget* w : menu->getWidgets())
            if (auto* s = dynamic_cast<UIItemSlot*>(w))
                out.push_back(s);
        return out;
    }
    static int visibleSlots(UIMenu* menu)
    {
        int n = 0;
        for (UIItemSlot* s : slots(menu))
            n += s->isVisible() ? 1 : 0;
        return n;
    }
    static constexpr const char* kAll = "bagTemplate 8 Sack8\nbagTemplate 12 Sack12\nbagTemplate 16 Sack16\n";
};

} // namespace

TEST_F(UIBagMenuTest, TheCapacityChoosesTheTemplateAndAChangeSwapsItAtTheNextUpdate)
{
    UIBagMenu* menu = bagMenu("bag1", "Bag2", kAll);
    EXPECT_EQ(menu->getCapacity(), 0);
    // The sack in Main place 1 is what holds the group Bag2, so the capacity goes from 0 to 12
    // with no update in between.
    give("TestSack12", kInventoryGroupIndexMain, 1);
    EXPECT_EQ(menu->getCapacity(), 12);
    gUISystem->pushMenu("bag1");
    EXPECT_EQ(menu->getCurrentTemplate(), "Sack12");
    ASSERT_EQ(slots(menu).size(), 12u);
    for (UIItemSlot* s : slots(menu)) {
        EXPECT_EQ(s->getBag(), kInventoryGroupIndexBag2);
        EXPECT_EQ(s->getItemSlotType(), kItemSlotTypeGeneral);
    }
    EXPECT_EQ(menu->getSize(), Vector2(148.0f, 116.0f));

    // A smaller bag in its place, while one of the old places is dragged and hovered.
    give("TestRing", kInventoryGroupIndexBag2, 11);
    // Place 11 has no counterpart in a sack of eight, so this slot cannot outlive the swap.
    UIItemSlot* last = slots(menu).back();
    last->update(0.0f);
    gUISystem->setDragWidget(last);
    gUISystem->setHoverWidget(last);
    gUISystem->setFocusWidget(last);
    // The ring goes before the sack that holds it. The smaller sack then takes the same Main
    // place, so the menu still shows Bag2 but with a capacity of 8.
    player->getInventory()->deleteItem(kInventoryGroupIndexBag2, 11);
    player->getInventory()->deleteItem(kInventoryGroupIndexMain, 1);
    give("TestSack8", kInventoryGroupIndexMain, 1);
    menu->update(0.1f);
    EXPECT_EQ(menu->getCurrentTemplate(), "Sack8");
    EXPECT_EQ(slots(menu).size(), 8u);
    EXPECT_EQ(visibleSlots(menu), 8);
    EXPECT_EQ(gUISystem->getDragWidget(), nullptr);
    EXPECT_EQ(gUISystem->getHoverWidget(), nullptr);
    EXPECT_EQ(gUISystem->getFocusWidget(), nullptr);
    // The interface's next update and a press reach no deleted slot (the sanitizer run watches).
    gUISystem->update(0.1f);
    gUISystem->mouseButtonEvent(0, true, 190, 390);
}

TEST_F(UIBagMenuTest, ACapacityWithoutATemplateKeepsTheWidgetsAndHidesThePlacesPastIt)
{
    UIBagMenu* menu = bagMenu("stashBag2", "LootBag3", "bagTemplate 8 Sack8\nbagTemplate 12 Sack12\n");
    // LootBag3 is held by place 2 of the Loot bag.
    give("TestSack12", kInventoryGroupIndexLoot, 2);
    EXPECT_EQ(menu->getCapacity(), 12);
    gUISystem->pushMenu("stashBag2");
    // The pointers are kept, not just the count, so the later comparison shows that the same
    // widgets stayed in the menu.
    const std::vector<UIItemSlot*> before = slots(menu);
    ASSERT_EQ(before.size(), 12u);
    player->getInventory()->deleteItem(kInventoryGroupIndexLoot, 2);
    give("TestSack10", kInventoryGroupIndexLoot, 2);
    menu->update(0.1f);
    EXPECT_EQ(menu->getCurrentTemplate(), "");
    EXPECT_EQ(slots(menu), before);
    // The sack of 10 matches neither 8 nor 12, so the twelve old places remain and those with
    // index 10 and 11 are hidden.
    EXPECT_EQ(visibleSlots(menu), 10);
    EXPECT_FALSE(before[10]->isVisible());
    EXPECT_FALSE(before[11]->isVisible());
}

TEST_F(UIBagMenuTest, ASoldBagClosesItsMenuAndTheNextMovesUpTheSideStack)
{
    // Main places 0 and 2 hold the groups Bag1 and Bag3, which the two menus below show.
    give("TestSack8", kInventoryGroupIndexMain, 0);
    give("TestSack16", kInventoryGroupIndexMain, 2);
    UIBagMenu* first = bagMenu("bag0", "Bag1", kAll);
    UIBagMenu* second = bagMenu("bag2", "Bag3", kAll);
    gUISystem->pushMenu("bag0");
    gUISystem->pushMenu("bag2");
    const Vector2 firstPlace = first->getPosition();
    // The stack's point is the menu's bottom left corner: a sack of 8 is 80 high, so its menu
    // starts at y = 320 and the next one stands above it.
    EXPECT_EQ(firstPlace, Vector2(400.0f, 400.0f - first->getSize().y));
    EXPECT_LT(second->getPosition().y, firstPlace.y);
    // Sold: gone from the inventory, the menu pops at its next update.
    player->getInventory()->deleteItem(kInventoryGroupIndexMain, 0);
    // One update of the whole UI both pops the first menu and moves the second down to the stack's
    // point, at y = 400 - 152 = 248.
    gUISystem->update(0.1f);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->getPosition(), Vector2(400.0f, 400.0f - second->getSize().y));
    // Without a local player every open bag closes.
    gGameClient->clearPlayer();
    gUISystem->update(0.1f);
    EXPECT_FALSE(second->isVisible());
}
