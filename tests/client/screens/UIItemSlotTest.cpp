// Item slots: what each press asks of the server or refuses, the drag it
// leaves, buying and selling with the three price rules, drops on the world,
// and what a slot draws over its picture and says in its tooltip.
#include <optional>

#include "engine/core/ColorSystem.h"
#include "game/defs/GameDefinitions.h"
#include "render/DrawTrace.h"
#include "tests/client/screens/ItemScreensFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Drives single item slots and compares what they ask of the server, refuse, draw and say. give()
// fills inventory places, slot() makes a widget for one of them from menu text, and press() or a
// direct call acts on it. What was asked or refused is then read with taken(), and the drag left
// behind with dragged(). A drop needs the source slot set as the UI system's drag widget before
// the target is pressed. Drawing is checked through drawn(), which records a single draw.
class UIItemSlotTest : public ItemScreensTest {
protected:
    static void press(UIItemSlot& target, int button = 0)
    {
        // Two units inside the slot's top left corner, in screen coordinates, so the press hits
        // the slot wherever it stands. Button 0 is the left one and 1 the right.
        target.mouseButton(button, true, static_cast<int>(target.getScreenPosition().x) + 2,
                           static_cast<int>(target.getScreenPosition().y) + 2);
    }
    void setMoney(int value) { player->getStats()->set(kCharacterStatMoney, value); }
    // A copy of the first call of the operation: the trace may be a temporary.
    static std::optional<DrawCall> drawnWith(const DrawTrace& trace, DrawCall::Operation operation)
    {
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == operation)
                return call;
        return std::nullopt;
    }
    DrawTrace drawn(UIItemSlot& target)
    {
        DrawTrace trace;
        // The trace is a local, so the graphics system must let go of it before the function
        // returns; otherwise later draws would write to a dead object.
        gGraphicsSystem->setDrawTrace(&trace);
        target.draw();
        gGraphicsSystem->setDrawTrace(nullptr);
        return trace;
    }
};

} // namespace

TEST_F(UIItemSlotTest, EachPressAsksOnceRefusesOnceOrDoesNothing)
{
    give("TestRing", kInventoryGroupIndexMain, 4);
    give("TestSack8", kInventoryGroupIndexMain, 0);
    // Bag1 is the inside of the sack in Main place 0, so this draught makes that sack a bag that
    // holds items while leaving it room for more.
    give("TestDraught", kInventoryGroupIndexBag1, 2, 2);
    give("TestBound", kInventoryGroupIndexMain, 8);
    give("TestSack8", kInventoryGroupIndexStash, 0);
    give("TestHelm", kInventoryGroupIndexLoot, 3);
    auto ring = slot("inventorySlot Main 4");
    auto empty = slot("inventorySlot Main 6");
    auto head = slot("inventorySlot Equipment Head\nitemSlotType Head");
    auto bagPlace = slot("inventorySlot Main 0\nitemSlotType Bag");
    auto inBag = slot("inventorySlot Bag1 2");
    auto bagRoom = slot("inventorySlot Bag1 5");
    auto bound = slot("inventorySlot Main 8");
    auto stash = slot("inventorySlot StashBag1 1");
    auto fixed = slot("inventorySlot Main 4\ncanMove 0");
    auto dropOnly = slot("inventorySlot Main 7\nonlyDrop 1");
    auto loot = slot("inventorySlot Loot 3");
    auto stashPlace = slot("inventorySlot Stash 2");
    struct Case {
        const char* what;
        UIItemSlot* from;
        UIItemSlot* onto;
        Lines expected;
        // What is dragged after the second press (or the only one).
        UIItemSlot* after;
    };
    // A row without a source presses a slot with nothing dragged; the others drag the source first
    // and press the target. The numbers of a move are group and place of the source, then of the
    // target: "moveItem 0 4 6 2" is Main place 4 to Stash place 2. A refusal usually ends the
    // drag, but a place the item may not take leaves the ring in hand.
    const Case cases[] = {
        {"pick up", nullptr, ring.get(), {}, ring.get()},
        {"onto an empty place", ring.get(), empty.get(), {"moveItem 0 4 0 6"}, nullptr},
        {"onto itself, which the server leaves", ring.get(), ring.get(), {"moveItem 0 4 0 4"}, nullptr},
        {"onto a slot it does not fit",
         ring.get(),
         head.get(),
         {"refused $$SlotCanOnlyHold$$ $$HeadOnlyHold$$!"},
         nullptr},
        {"a bag that holds items", nullptr, bagPlace.get(), {"refused $$CantPickupBagsWithItems$$"}, nullptr},
        {"into a bag with room", ring.get(), bagPlace.get(), {"moveItem 0 4 0 0"}, nullptr},
        {"from the bag onto its own place", inBag.get(), bagPlace.get(), {"refused $$CantMoveItemHere$$"}, nullptr},
        {"a later main place into the stash", ring.get(), stashPlace.get(), {"moveItem 0 4 6 2"}, nullptr},
        {"a bound item into the stash", bound.get(), stash.get(), {"refused $$ItemMustStayInInventory$$"}, nullptr},
        {"onto a place it may not take", ring.get(), loot.get(), {"refused $$BagIsFull$$"}, ring.get()},
        {"take what is not the player's", nullptr, loot.get(), {"refused $$CantTakeThisItem$$"}, nullptr},
        {"a place that cannot move", nullptr, fixed.get(), {}, nullptr},
        {"a drop-only place picked", nullptr, dropOnly.get(), {}, nullptr},
        {"onto a drop-only place", ring.get(), dropOnly.get(), {"moveItem 0 4 0 7"}, nullptr},
        {"an empty place picked", nullptr, empty.get(), {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some rows end with the ring still dragged, so the drag is cleared to keep a row from
        // depending on the one before it.
        gUISystem->clearDragWidget(nullptr);
        if (c.from) {
            gUISystem->setDragWidget(c.from);
            ASSERT_EQ(dragged(), c.from);
        }
        press(*c.onto);
        // taken() also empties the record, so the comparison covers this press alone.
        EXPECT_EQ(taken(), c.expected);
        EXPECT_EQ(dragged(), c.after);
    }
    // The bag of place 0 into its own first place.
    gUISystem->setDragWidget(bagPlace.get());
    // Bag1 is the inside of the very sack being dragged, so the move would put the bag into
    // itself.
    press(*bagRoom);
    EXPECT_EQ(taken(), Lines{"refused $$CantMoveItemHere$$"});
    // A place that cannot move still uses its item with the right button.
    give("TestDraught", kInventoryGroupIndexMain, 4, 3);
    // The slot existed before the draught replaced the ring in its place, so it is updated before
    // it is pressed.
    fixed->update(0.0f);
    press(*fixed, 1);
    EXPECT_EQ(taken(), Lines{"useItem 0 4"});
    // The right button on a bag place opens its menu.
    const int pickups = client->getSoundsPlayed(0);
    press(*bagPlace, 1);
    // Opening the menu is a local matter: nothing is asked of the server, and the count of sound 0
    // stays where it was.
    EXPECT_EQ(taken(), Lines{});
    EXPECT_EQ(client->getSoundsPlayed(0), pickups);
}

TEST_F(UIItemSlotTest, VendorsSellBuyAndPriceByValueRepurchaseOrGamble)
{
    EntityClient* shop = stand("TestShop", 900);
    ASSERT_TRUE(shop->isNpc());
    ASSERT_TRUE(shop->isVendor());
    player->setSelected(shop);
    // The same definition stands in both places, so the two slots differ in price by their rule
    // and not by their item.
    ItemClient* goods = give("MailHauberk", kInventoryGroupIndexLoot, 1);
    ItemClient* old = give("MailHauberk", kInventoryGroupIndexLoot, 22);
    auto offer = slot("inventorySlot Loot 1\nvendorSlot 1");
    auto back = slot("inventorySlot Loot 22\nvendorSlot 1\nrepurchaseSlot 1");
    const int value = goods->getValue(false);
    ASSERT_GT(value, 1);
    // The price of buying back: the value times the sell percent, cut to a whole number. The
    // assertion below makes sure it is lower than the value, or the next step could not tell the
    // two rules apart.
    const int resale = static_cast<int>(value * gGameDefinitions->getSellPercent(old->getValue(false)));
    ASSERT_LT(resale, value);

    // Money for exactly the lower price: the offer at full value is refused while the same kind of
    // item can be bought back.
    setMoney(resale);
    const int buys = client->getSoundsPlayed(6);
    press(*offer, 1);
    EXPECT_EQ(taken(), Lines{"refused $$CantAffordItem$$"});
    press(*back, 1);
    EXPECT_EQ(taken(), Lines{"buyItem 15 22"});
    setMoney(value);
    press(*offer, 1);
    EXPECT_EQ(taken(), Lines{"buyItem 15 1"});
    // Three presses, but the refused one plays no purchase sound.
    EXPECT_EQ(client->getSoundsPlayed(6), buys + 2);

    // A gambler prices its offers by the gamble, its last two places by value.
    EntityClient* gambler = stand("TestGambler", 901);
    player->setSelected(gambler);
    ASSERT_TRUE(offer->isGamblerOffer());
    ASSERT_FALSE(back->isGamblerOffer());
    const int gamble = goods->getGamblePrice();
    // Were the two prices equal, the checks at the limit would pass even if the offer were still
    // priced by value.
    ASSERT_NE(gamble, value);
    setMoney(gamble);
    EXPECT_TRUE(offer->canAfford());
    // One coin less than the gamble price is too little, so the limit itself is still affordable.
    setMoney(gamble - 1);
    EXPECT_FALSE(offer->canAfford());

    // Selling: dropped onto the vendor's place, in the order of the refusals.
    player->setSelected(shop);
    give("TestRing", kInventoryGroupIndexMain, 4);
    give("TestBound", kInventoryGroupIndexMain, 5);
    ItemClient* guard = give("TestRing", kInventoryGroupIndexMain, 6);
    // A guard monster turns an ordinary ring into a guard item, which the plain shop refuses and
    // the guard shop takes.
    guard->setGuardMonster(entry("GreyWolf"));
    ASSERT_TRUE(guard->hasGuardMonster());
    auto ring = slot("inventorySlot Main 4");
    auto bound = slot("inventorySlot Main 5");
    auto guarded = slot("inventorySlot Main 6");
    const int sales = client->getSoundsPlayed(7);
    const struct {
        UIItemSlot* from;
        EntityClient* at;
        const char* expected;
    } sales_[] = {
        {ring.get(), shop, "sellItem 0 4"},
        {bound.get(), shop, "refused $$CantSellItem$$"},
        {guarded.get(), shop, "refused $$CanOnlySellGuardsToGuardVendor$$"},
    };
    for (const auto& s : sales_) {
        SCOPED_TRACE(s.expected);
        player->setSelected(s.at);
        gUISystem->setDragWidget(s.from);
        // With an item dragged, a left press on a vendor's slot sells it instead of placing it
        // there. The drag ends whether the sale is asked for or refused.
        press(*offer);
        EXPECT_EQ(taken(), Lines{s.expected});
        EXPECT_EQ(dragged(), nullptr);
    }
    // Of the three rows just the ring is sold; the two refusals play no sale sound.
    EXPECT_EQ(client->getSoundsPlayed(7), sales + 1);
    EntityClient* guardShop = stand("TestGuardShop", 902);
    player->setSelected(guardShop);
    ASSERT_TRUE(ring->isAtVendor(true));
    // Sold by a direct call, without a drag: the guard shop has the opposite rule to the plain
    // shop, refusing the ring and taking the guard.
    ring->sell();
    EXPECT_EQ(taken(), Lines{"refused $$CanOnlySellItemsToVendor$$"});
    guarded->sell();
    EXPECT_EQ(taken(), Lines{"sellItem 0 6"});

    // The vendor's own goods are neither sold back nor read.
    give("TestTome", kInventoryGroupIndexLoot, 2);
    auto tome = slot("inventorySlot Loot 2");
    player->setSelected(shop);
    // The tome lies in the Loot group, which holds the vendor's goods here, so neither call may
    // reach the server, and no text may open.
    tome->sell();
    tome->use();
    EXPECT_EQ(taken(), Lines{});
    EXPECT_TRUE(gUISystem->getTextFile().empty());
}

TEST_F(UIItemSlotTest, AGuardIsPaidFromTheCovenantsMoney)
{
    EntityClient* shop = stand("TestGuardShop", 903);
    player->setSelected(shop);
    ItemClient* guard = give("MailHauberk", kInventoryGroupIndexLoot, 0);
    guard->setGuardMonster(entry("GreyWolf"));
    auto offer = slot("inventorySlot Loot 0\nvendorSlot 1");
    const int price = guard->getValue(false);
    ASSERT_GT(price, 1);
    // The player has nothing and the covenant exactly the price, then the player has ten times the
    // price and the covenant one coin too few. The answer follows the covenant's money both times.
    setMoney(0);
    gGameClient->getPlayerCovenant()->getStats().set(kCovenantStatMoney, price);
    EXPECT_TRUE(offer->canAfford());
    setMoney(price * 10);
    gGameClient->getPlayerCovenant()->getStats().set(kCovenantStatMoney, price - 1);
    EXPECT_FALSE(offer->canAfford());
}

TEST_F(UIItemSlotTest, ADropOnTheWorldForceUsesOnAFriendOrDropsTheItem)
{
    give("TestBalm", kInventoryGroupIndexMain, 4);
    give("TestRing", kInventoryGroupIndexMain, 5);
    give("TestBound", kInventoryGroupIndexMain, 6);
    auto balm = slot("inventorySlot Main 4");
    auto ring = slot("inventorySlot Main 5");
    auto bound = slot("inventorySlot Main 6");
    EntityClient* friendly = stand("TestFriend", 910, kNetworkObjectTypeActor, 2);
    EntityClient* stranger = stand("GreyWolf", 911, kNetworkObjectTypeActor, 5);
    // A forced use names the target entity first and then group and place, so "forceUse 910 0 4"
    // is the balm from Main place 4 on entity 910. It takes both a usable item and a friend: the
    // balm over the wolf and the ring over the friend are dropped. The bound item is refused.
    const struct {
        UIItemSlot* what;
        EntityClient* under;
        const char* expected;
    } cases[] = {
        {balm.get(), friendly, "forceUse 910 0 4"},
        {balm.get(), stranger, "dropItem 0 4"},
        {ring.get(), friendly, "dropItem 0 5"},
        {bound.get(), nullptr, "refused $$CantDropItem$$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        gUISystem->setDragWidget(c.what);
        // dropOnWorld() takes no target, so the entity under the mouse is set before it is called.
        client->setEntityUnderMouse(c.under);
        c.what->dropOnWorld();
        EXPECT_EQ(taken(), Lines{c.expected});
        EXPECT_EQ(dragged(), nullptr);
    }
    client->setEntityUnderMouse(nullptr);
}

TEST_F(UIItemSlotTest, TheCooldownWipeAndTheWaitLineFollowTheTimer)
{
    ItemClient* draught = give("TestDraught", kInventoryGroupIndexMain, 4, 7);
    auto place = slot("inventorySlot Main 4");
    place->setPosition(Vector2(100.0f, 50.0f));
    // A definition without a colour leaves the picture as it is.
    EXPECT_EQ(place->getColor(), Color(1.0f, 1.0f, 1.0f));
    const String red = ColorSystem::getColorCode(kColorRed), pop = ColorSystem::getColorCode(145);
    // The wipe is the time left as a share of the item's timer: 2.5 gives 0.25 and 0.4 gives 0.04,
    // so the draught's timer is 10 seconds. The tooltip rounds up to whole seconds, which makes
    // 0.4 read as 1, in the singular. With no time left there is no wipe.
    const struct {
        float left;
        const char* fraction;
        const char* line;
    } cases[] = {
        {2.5f, "0.25", "\nCan't use for another 3 seconds"},
        {0.4f, "0.04", "\nCan't use for another 1 second"},
        {0.0f, nullptr, ""},
        // Beyond the int range the whole seconds stay at its top.
        {3.0e9f, "3e+08", "\nCan't use for another 2147483647 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        player->startItemTimer(draught->itemTimer, c.left);
        const DrawTrace trace = drawn(*place);
        const std::optional<DrawCall> wipe = drawnWith(trace, DrawCall::kClockWipe);
        if (c.fraction) {
            ASSERT_TRUE(wipe.has_value());
            EXPECT_EQ(wipe->text, c.fraction);
            EXPECT_EQ(wipe->alpha, 0.5f);
            EXPECT_EQ(wipe->color, Color(kColorBlack));
        } else {
            EXPECT_FALSE(wipe.has_value());
        }
        String text, second;
        EXPECT_TRUE(place->getHighlightInfo(0, 0, text, second));
        const std::string tail = (red + c.line + pop).c_str();
        // The length is checked first because the subtraction below is unsigned and would wrap for
        // a text shorter than the expected ending.
        ASSERT_GE(text.length(), tail.size());
        EXPECT_EQ(std::string(text.c_str()).substr(text.length() - tail.size()), tail);
    }
    // The pieces near the corner; a single-piece item shows none.
    const std::optional<DrawCall> count = drawnWith(drawn(*place), DrawCall::kText);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->text, "7");
    // The number stands 22 right of and 21 below the slot's corner at (100, 50).
    EXPECT_EQ(count->x0, 122.0f);
    EXPECT_EQ(count->y0, 71.0f);
    give("TestRing", kInventoryGroupIndexMain, 5);
    auto ring = slot("inventorySlot Main 5");
    EXPECT_FALSE(drawnWith(drawn(*ring), DrawCall::kText).has_value());
}

TEST_F(UIItemSlotTest, BagPlacesCountTheirBagAndDraggedRingsLightTheirPlaces)
{
    give("TestSack8", kInventoryGroupIndexMain, 1);
    // Bag2 is the inside of the sack in Main place 1. Three of its eight places are filled, with
    // gaps between them, so the count must be of items and not of the last place used.
    for (int i : {0, 3, 6})
        give("TestRing", kInventoryGroupIndexBag2, i);
    auto bagPlace = slot("inventorySlot Main 1\nitemSlotType Bag");
    const std::optional<DrawCall> fill = drawnWith(drawn(*bagPlace), DrawCall::kText);
    ASSERT_TRUE(fill.has_value());
    EXPECT_EQ(fill->text, "3/8");

    give("TestRing", kInventoryGroupIndexMain, 10);
    ItemClient* heavy = give("TestRing", kInventoryGroupIndexMain, 11);
    // A requirement the player does not meet: the ring still fits the place by its type but may
    // not be worn.
    heavy->levelRequirement = 99;
    auto ring = slot("inventorySlot Main 10");
    auto heavyRing = slot("inventorySlot Main 11");
    auto ringPlace = slot("inventorySlot Equipment Ring1\nitemSlotType Ring");
    auto headPlace = slot("inventorySlot Equipment Head\nitemSlotType Head");
    // Without the key an item has no place of its own, so every ring place lights.
    EXPECT_EQ(ring->getItem()->forcedItemSlot, -1);
    // Only places whose type fits the dragged ring light, by the placement rule.
    const int ringImages = drawn(*ringPlace).count(DrawCall::kImage);
    const int headImages = drawn(*headPlace).count(DrawCall::kImage);
    for (UIItemSlot* held : {ring.get(), heavyRing.get()}) {
        gUISystem->setDragWidget(held);
        // The light is one more image, and it appears for the heavy ring as well, because it goes
        // by the type of the place. canPlace() below is stricter and turns that ring down.
        EXPECT_EQ(drawn(*ringPlace).count(DrawCall::kImage), ringImages + 1);
        EXPECT_EQ(drawn(*headPlace).count(DrawCall::kImage), headImages);
    }
    gUISystem->clearDragWidget(nullptr);
    EXPECT_TRUE(ringPlace->canPlace(ring->getItem()));
    EXPECT_FALSE(ringPlace->canPlace(heavyRing->getItem()));
}

TEST_F(UIItemSlotTest, AnItemStillToIdentifyIsMarkedButNotOnAGamblersShelf)
{
    ItemClient* ring = give("TestRing", kInventoryGroupIndexMain, 4);
    // These fields together make the ring need identification, which the assertion confirms before
    // anything is drawn.
    ring->alwaysIdentified = false;
    ring->identified = false;
    ring->prefixCount = 1;
    ASSERT_TRUE(ring->needsIdentification());
    auto place = slot("inventorySlot Main 4");
    // The mark is the last image: first without the rarity outline, then with it.
    const DrawTrace plain = drawn(*place);
    ASSERT_FALSE(plain.getCalls().empty());
    // The handle of the last image is kept, so the second draw can show that the same mark still
    // comes last, on top of the outline.
    const int mark = plain.getCalls().back().handle;
    const int imagesWithout = plain.count(DrawCall::kImage);
    // Reading the settings turns the rarity outlines on, so the plain draw has to come before this
    // call.
    gUISystem->readSettings();
    ASSERT_TRUE(gUISystem->getSettings().showItemRarityOutlines);
    const DrawTrace outlined = drawn(*place);
    EXPECT_EQ(outlined.count(DrawCall::kImage), imagesWithout + 1);
    EXPECT_EQ(outlined.getCalls().back().handle, mark);
    // Offered by a gambler: neither outline nor mark.
    EntityClient* gambler = stand("TestGambler", 920);
    player->setSelected(gambler);
    give("TestRing", kInventoryGroupIndexLoot, 4)->prefixCount = 1;
    auto shelf = slot("inventorySlot Loot 4");
    // Only its picture: no outline and no mark.
    EXPECT_EQ(drawn(*shelf).count(DrawCall::kImage), 1);
    // An empty place names its kind; one that hides when empty has no tooltip.
    auto general = slot("inventorySlot Main 30");
    String text, second;
    EXPECT_TRUE(general->getHighlightInfo(0, 0, text, second));
    EXPECT_EQ(text, "$$GeneralItemSlot$$");
    auto hidden = slot("inventorySlot Main 31\nhideIfEmpty 1");
    // Cleared so that the check below sees what this second call writes and not the text left by
    // the first.
    text.clear();
    EXPECT_FALSE(hidden->getHighlightInfo(0, 0, text, second));
    EXPECT_TRUE(text.empty());
}
