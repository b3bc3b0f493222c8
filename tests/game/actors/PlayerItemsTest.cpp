// The player's items: using them, the powerup slots, item sets, the bookshelf,
// items given to NPCs, identifying everything, picking up and the starting items.
#include "tests/game/actors/ItemsFixture.h"

namespace {

// Items are addressed by a group and a slot in it. Main holds the packs from slot 0 on, and also
// the powerup and key slots. Bag1 is the room given by the pack in Main's slot 0, so it has no
// room until a pack lies there.
constexpr int kMain = kInventoryGroupIndexMain;
constexpr int kBag1 = kInventoryGroupIndexBag1;

} // namespace

// The section that join() has the player read carries only a name, a class, bonuses and two flags.
// The money and items checked here therefore come from the class definition, and two classes are
// joined to show that they differ.
TEST_F(ItemsTest, ANewCharacterStartsWithItsClasssMoneyAndItems)
{
    Player* p = join("ClassWarden");
    EXPECT_EQ(stat(p, kCharacterStatMoney), 20000) << "two gold";
    EXPECT_STREQ(entryAt(p, kMain, 0), "TravellersPack");
    EXPECT_EQ(p->getOwnInventory()->getBagSize(kBag1), 8) << "the pack carries the other items";
    EXPECT_STREQ(entryAt(p, kBag1, 0), "HealingDraught");
    EXPECT_STREQ(entryAt(p, kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary), "Hatchet");
    Player* hexer = join("ClassHexer", "Second");
    EXPECT_STREQ(entryAt(hexer, kBag1, 0), "ManaTonic");
    EXPECT_STREQ(entryAt(hexer, kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary), "RowanStaff");
}

TEST_F(ItemsTest, APotionIsUsedUpPieceByPieceAndNotWhileItsTimerRuns)
{
    Player* p = join();
    const int slot = powerup(0);
    // Three pieces let the same stack serve a use that works, a use refused by the timer and, once
    // its count is cut to one, the use that empties the slot.
    Item* draught = put(p, "HealingDraught", kMain, slot, 3);
    p->setHealth(10);
    p->useItem(kMain, slot);
    // The gain has only a lower bound here, as minHealthGain is the least the draught gives.
    // Health was set to 10 beforehand so that the gain can show.
    EXPECT_GE(p->getHealth(), 10 + draught->minHealthGain);
    EXPECT_EQ(at(p, kMain, slot), draught);
    EXPECT_EQ(draught->count, 2);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatPowerupsUsed), 1);
    EXPECT_EQ(lastCommand(p, "itemTimer"), "itemTimer 1 3.0");

    // Its timer still runs: nothing happens, but the attempt counts.
    const int health = p->getHealth();
    // lastCommand() returns the newest match among all recorded commands. Without clearing them it
    // would find the itemTimer of the first use, and the check below would fail.
    link.commands.clear();
    p->useItem(kMain, slot);
    EXPECT_EQ(p->getHealth(), health);
    EXPECT_EQ(draught->count, 2);
    EXPECT_EQ(lastCommand(p, "itemTimer"), "") << "the timer is not started again";
    EXPECT_EQ(p->getFunStat(kCharacterFunStatPowerupsUsed), 2);

    // These steps must outlast the 3.0 timer started by the first use, or the next use would be
    // refused like the second.
    steps(61);
    draught->count = 1;
    p->useItem(kMain, slot);
    EXPECT_EQ(at(p, kMain, slot), nullptr) << "the last piece is used up and leaves its slot";
}

TEST_F(ItemsTest, AHearthCharmIsNeverUsedUpAndOpensNoGateWithoutACovenant)
{
    Player* p = join();
    const int slot = powerup(0);
    Item* charm = put(p, "HearthCharm", kMain, slot);
    // Being 20 short of full health leaves room for the whole gain of 10, which ends 10 below the
    // maximum. Closer to full, the gain could be cut off and the sum would not show it.
    p->setHealth(p->getMaxHealth() - 20);
    link.commands.clear();
    p->useItem(kMain, slot);
    EXPECT_EQ(at(p, kMain, slot), charm);
    EXPECT_EQ(charm->count, 1);
    EXPECT_EQ(p->getHealth(), p->getMaxHealth() - 10) << "its gain is given";
    EXPECT_EQ(lastCommand(p, "itemTimer"), "itemTimer 4 60.0");
    EXPECT_EQ(lastCommand(p, "timer "), "") << "no gate is made";
}

TEST_F(ItemsTest, UsingAnItemOfTheStashTakesItIntoThePacksWhenThereIsRoom)
{
    // addPlayer() stops before a character is read, so this player has no starting pack and empty
    // hands. Both matter: the first use must find no room, and the hatchet later needs a free
    // primary hand.
    Player* p = addPlayer();
    Item* bread = put(p, "RyeBread", kInventoryGroupIndexStash, 1, 4);
    p->useItem(kInventoryGroupIndexStash, 1);
    EXPECT_EQ(lastMessage(p), refusal("NoRoomInInventory")) << "no pack, no room";
    EXPECT_EQ(at(p, kInventoryGroupIndexStash, 1), bread);

    put(p, "TravellersPack", kMain, 0);
    Item* held = put(p, "RyeBread", kBag1, 3, 2);
    p->useItem(kInventoryGroupIndexStash, 1);
    EXPECT_EQ(at(p, kInventoryGroupIndexStash, 1), nullptr);
    // The 4 loaves from the stash join the 2 in the bag, making 6 in the same item, so the bag
    // still counts one entry.
    EXPECT_EQ(held->count, 6) << "stacked onto the bread carried";
    EXPECT_EQ(p->getOwnInventory()->countItems(kBag1), 1);

    // Equipment in a pack is put on; a pack in a pack goes to Main's holder slots.
    Item* hatchet = put(p, "Hatchet", kBag1, 0);
    p->useItem(kBag1, 0);
    EXPECT_EQ(at(p, kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary), hatchet);
    Item* pack = put(p, "TravellersPack", kBag1, 1);
    p->useItem(kBag1, 1);
    // The first pack already fills Main's slot 0, so the second goes to the next holder slot, 1.
    EXPECT_EQ(at(p, kMain, 1), pack);
}

TEST_F(ItemsTest, AnUnidentifiedItemStartsItsIdentification)
{
    Player* p = join();
    Item* sword = put(p, "ArmingSword", kBag1, 1);
    // The sword needs both a magic modifier and a cleared identified flag for this test; the
    // assertion on needsIdentification() confirms the setup before the use is tried.
    ASSERT_TRUE(sword->addMagicModifier(gDatabase->findEntry("Keen"), 0.5f, true));
    sword->identified = false;
    ASSERT_TRUE(sword->needsIdentification());
    p->useItem(kBag1, 1);
    const std::string timer = lastCommand(p, "timer ");
    // This has to stop the test when no timer was sent: on an empty string size() - 2 wraps round
    // to a huge index and substr() throws.
    ASSERT_FALSE(timer.empty());
    EXPECT_EQ(timer.substr(timer.size() - 2), " 2");
    EXPECT_EQ(at(p, kBag1, 1), sword);
}

TEST_F(ItemsTest, ThePowerupsRotateAndCloseUp)
{
    Player* p = join();
    const char* abc[] = {"HealingDraught", "RyeBread", "EmberBrew"};
    // Each rotation starts from the same order, so whatever lies in the three slots is deleted
    // before the new items are put in.
    auto fill = [&] {
        for (int i = 0; i < 3; ++i) {
            p->getOwnInventory()->deleteItem(kMain, powerup(i));
            put(p, abc[i], kMain, powerup(i));
        }
    };
    // An empty slot adds an empty name, so a trailing comma means that the third slot is free. The
    // first name is made a std::string because two plain char pointers cannot be added.
    auto order = [&] {
        return std::string(entryAt(p, kMain, powerup(0))) + "," + entryAt(p, kMain, powerup(1)) + "," +
               entryAt(p, kMain, powerup(2));
    };
    fill();
    p->shiftPowerupsUp();
    // Shifting up moves each item one slot higher and brings the last round to the first; shifting
    // down is the reverse. After one shift the draught from slot 0 is in slot 1, or in slot 2 when
    // shifted down.
    EXPECT_EQ(order(), "EmberBrew,HealingDraught,RyeBread");
    fill();
    p->shiftPowerupsDown();
    EXPECT_EQ(order(), "RyeBread,EmberBrew,HealingDraught");
    // Using up the first closes the gap.
    fill();
    p->useItem(kMain, powerup(0));
    EXPECT_EQ(order(), "RyeBread,EmberBrew,");
}

TEST_F(ItemsTest, TheItemSetsChangePlaces)
{
    Player* p = join();
    Item* hatchet = at(p, kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary);
    Item* shield = put(p, "OakShield", kInventoryGroupIndexBackup, 1);
    // Backup slot 0 pairs with the primary hand and slot 1 with the secondary. Empty places are
    // exchanged too: the bare secondary hand leaves backup slot 1 empty. The pointers show that
    // the same items move, not copies.
    p->switchItemSet();
    EXPECT_EQ(at(p, kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary), nullptr);
    EXPECT_EQ(at(p, kInventoryGroupIndexEquipment, kEquipedLocationHandSecondary), shield);
    EXPECT_EQ(at(p, kInventoryGroupIndexBackup, 0), hatchet);
    EXPECT_EQ(at(p, kInventoryGroupIndexBackup, 1), nullptr);
}

TEST_F(ItemsTest, EveryBookHasItsPlaceOnTheShelf)
{
    Player* p = join();
    Item* tome = put(p, "TomeOfEmbers", kBag1, 2);
    // The 7 is only the slot asked for; the book lands at its own forcedItemSlot whatever the move
    // says.
    p->moveItem(kBag1, 2, kInventoryGroupIndexBookshelf, 7);
    EXPECT_EQ(at(p, kInventoryGroupIndexBookshelf, tome->forcedItemSlot), tome);
    EXPECT_EQ(lastMessage(p),
              "msg 2 \"" + std::string(tome->getDisplayName(false).c_str()) + " $$AddedToBookshelf$$\"");
    // Taken out onto an occupied slot, it stays.
    put(p, "RyeBread", kBag1, 2);
    p->moveItem(kInventoryGroupIndexBookshelf, tome->forcedItemSlot, kBag1, 2);
    EXPECT_EQ(at(p, kInventoryGroupIndexBookshelf, tome->forcedItemSlot), tome);
    // A move the inventory refuses says so.
    p->moveItem(kBag1, 2, kInventoryGroupIndexEquipment, kEquipedLocationHead);
    EXPECT_EQ(lastMessage(p), refusal("CantMoveItemHere"));
}

TEST_F(ItemsTest, ItemsAreGivenToNpcsButNotToMonsters)
{
    Player* p = join();
    Position near = p->getPosition();
    near.x += 30.0f;
    Actor* wolf = spawnMonster("GreyWolf", near);
    p->forcePotion(wolf->getEntityNumber());
    EXPECT_EQ(lastMessage(p), refusal("InvalidCantGiveItemsMonsters"));

    Actor* steward = spawnMonster("NpcSteward", near);
    ASSERT_TRUE(steward->isNpc());
    // At health 1 the potion's gain is sure to show.
    steward->setHealth(1);
    link.sounds.clear();
    p->forcePotion(steward->getEntityNumber());
    EXPECT_GT(steward->getHealth(), 1);
    EXPECT_EQ(at(p, kBag1, 0), nullptr) << "the starting draught was used on the steward";
    ASSERT_FALSE(link.sounds.empty());
    EXPECT_EQ(link.sounds.back().file, "Sounds/Items/drink.ogg");
    // Nothing of the best food when there is none.
    p->forceFood(steward->getEntityNumber());
    int bag = -1, slot = -1;
    put(p, "RyeBread", kBag1, 5);
    ASSERT_TRUE(p->findBestItemOfBase(gDatabase->findEntry("BaseFood"), bag, slot));
    EXPECT_EQ(bag, kBag1);
    EXPECT_EQ(slot, 5);
}

TEST_F(ItemsTest, IdentifyingEverythingCostsMoneyOrIsRefused)
{
    Player* p = join();
    Item* sword = put(p, "ArmingSword", kBag1, 1);
    ASSERT_TRUE(sword->addMagicModifier(gDatabase->findEntry("Keen"), 0.5f, true));
    sword->identified = false;
    const int cost = gGameDefinitions->getIdentifyAllCost(p->getOwnInventory());
    // A positive cost keeps cost - 1 from going negative below. One coin short is refused and
    // leaves the sword as it was; cost + 5 pays and leaves 5.
    ASSERT_GT(cost, 0);
    p->getStats()->set(kCharacterStatMoney, cost - 1);
    p->identifyAll();
    EXPECT_EQ(lastMessage(p), refusal("DontHaveEnoughMoneyToIdentifyEverything"));
    EXPECT_FALSE(sword->identified);
    p->getStats()->set(kCharacterStatMoney, cost + 5);
    p->identifyAll();
    EXPECT_TRUE(sword->identified);
    EXPECT_EQ(stat(p, kCharacterStatMoney), 5);
}

TEST_F(ItemsTest, PickingUpMoneyCapsItButCountsTheWholePile)
{
    Player* p = join();
    const int most = gGameDefinitions->getMaxMoney();
    p->getStats()->set(kCharacterStatMoney, most - 10);
    ItemGround* coins = drop("Coins", p->getPosition(), 100);
    // The number is kept because the ground entity leaves the game once it is picked up, and the
    // lookup by number is what shows it gone.
    const int number = coins->getEntityNumber();
    link.sounds.clear();
    p->pickup(number);
    // Only 10 of the 100 coins fit under the limit, yet the gold found statistic grows by all 100.
    EXPECT_EQ(stat(p, kCharacterStatMoney), most);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatGoldFound), 100);
    EXPECT_EQ(game->getEntity(number), nullptr);

    // Out of reach nothing is taken.
    Position far = p->getPosition();
    far.x += 600.0f;
    ItemGround* faraway = drop("HealingDraught", far);
    p->pickup(faraway->getEntityNumber());
    EXPECT_NE(faraway->getItem(), nullptr);

    // A usable item goes among the powerups.
    ItemGround* draught = drop("HealingDraught", p->getPosition());
    p->pickup(draught->getEntityNumber());
    EXPECT_STREQ(entryAt(p, kMain, powerup(0)), "HealingDraught");
}

TEST_F(ItemsTest, AQuestItemNobodyWantsStaysOnTheGround)
{
    Player* p = join();
    ItemGround* shard = drop("WaystoneShard", p->getPosition());
    p->pickup(shard->getEntityNumber());
    EXPECT_EQ(lastMessage(p), refusal("AlreadyHaveAllWeNeed"));
    EXPECT_NE(shard->getItem(), nullptr);
    EXPECT_TRUE(shard->isPlayingAnimation("fall"));
    EXPECT_FALSE(shard->isLanded()) << "it falls again";
}

TEST_F(ItemsTest, OnlyTheOwnerOfASoulStoneTakesItsDebtBack)
{
    Player* fallen = join("ClassWarden", "Fallen");
    // Both players share a class on purpose. The stone's quest entry is the player's definition,
    // which alone could not tell them apart, so its owner has to decide.
    Player* other = join("ClassWarden", "Other");
    Actor* wolf = spawnMonster("GreyWolf", fallen->getPosition());
    fallen->takeDamage(fallen->getHealth(), wolf, false, false);
    fallen->death(wolf);
    const std::vector<ItemGround*> stones = soulStonesOf(fallen);
    ASSERT_EQ(stones.size(), 1u);
    ItemGround* stone = stones[0];
    EXPECT_EQ(stone->getOwner(), fallen);
    const int pieces = stone->getItem()->count;
    ASSERT_GT(pieces, 0);
    // The wolf is killed so that it takes no further part while the steps let the stone fall and
    // land.
    wolf->kill();
    steps(25);
    ASSERT_TRUE(stone->isLanded());

    other->teleportTo(stone->getPosition());
    other->confirmWarp(stone->getPosition());
    // A debt of its own gives the other player something to lose, so a stone wrongly accepted
    // would show as a lower number.
    other->getStats()->set(kCharacterStatXpDebt, 1000);
    other->pickup(stone->getEntityNumber());
    EXPECT_EQ(stat(other, kCharacterStatXpDebt), 1000) << "the same class, but not the same player";
    EXPECT_NE(stone->getItem(), nullptr);

    fallen->resurrect(false);
    ASSERT_FALSE(fallen->isDead());
    fallen->teleportTo(stone->getPosition());
    fallen->confirmWarp(stone->getPosition());
    // The debt is read after the resurrection, so that only the pickup lies between the two
    // readings. Each piece in the stone pays back one point: a debt of 500 with 40 pieces would
    // leave 460.
    const int debt = stat(fallen, kCharacterStatXpDebt);
    const int number = stone->getEntityNumber();
    fallen->pickup(number);
    EXPECT_EQ(stat(fallen, kCharacterStatXpDebt), debt - pieces);
    EXPECT_EQ(game->getEntity(number), nullptr);
}

TEST_F(ItemsTest, ASharedKeyReachesTheOtherPlayersKeySlots)
{
    Player* finder = join("ClassWarden", "Finder");
    Player* friendly = join("ClassHexer", "Friend");
    ItemGround* key = drop("BarrowKey", finder->getPosition());
    finder->pickup(key->getEntityNumber());
    const int slot = gGameDefinitions->getInventoryKeysStart();
    EXPECT_STREQ(entryAt(finder, kMain, slot), "BarrowKey");
    EXPECT_STREQ(entryAt(friendly, kMain, slot), "BarrowKey");
    // Sharing gives each player an item of their own, not one item held in two inventories.
    EXPECT_NE(at(friendly, kMain, slot), at(finder, kMain, slot));
    EXPECT_TRUE(friendly->hasKey("BarrowKey"));
}

TEST_F(ItemsTest, AGemIsSpentAsItIsPickedUp)
{
    Player* p = join();
    Item* gem = make("EmberGem");
    gem->applyMagicModifiers();
    ItemGround* ground = ItemGround::placeItem(p->getPosition(), gem, true, false, false);
    ASSERT_NE(ground, nullptr);
    // The score is read first so that the check measures the gem's 25 points and not the total.
    const int score = stat(p, kCharacterStatScore);
    const int number = ground->getEntityNumber();
    p->pickup(number);
    EXPECT_EQ(stat(p, kCharacterStatScore), score + 25);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatGemsFound), 1);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatPowerupsUsed), 0) << "used on pickup, not from the packs";
    EXPECT_EQ(at(p, kMain, gGameDefinitions->getInventoryTempSlot()), nullptr);
    EXPECT_NE(lastCommand(p, "dmg").find("+25$$ScorePrint$$"), std::string::npos);
    // rfind() with position 0 can only match at the very start, so this is a test for a prefix and
    // the rest of the message is left open.
    EXPECT_EQ(lastMessage(p).rfind("msg 2 \"$$GemPickedUp", 0), 0u);
    EXPECT_EQ(game->getEntity(number), nullptr) << "a gem used on pickup goes at once";
}

TEST_F(ItemsTest, WhichArmourSuitsAClass)
{
    Player* warden = join("ClassWarden");
    Player* hexer = join("ClassHexer", "Second");
    Item* item = make("LeatherCap");
    struct Case {
        Player* who;
        ItemRequirement kind;
        bool suits;
    };
    const Case cases[] = {
        {warden, kItemRequirementArmorPlate, true},    {warden, kItemRequirementArmorMail, true},
        {warden, kItemRequirementArmorLeather, false}, {warden, kItemRequirementArmorCloth, false},
        {hexer, kItemRequirementArmorLeather, true},   {hexer, kItemRequirementArmorCloth, true},
        {hexer, kItemRequirementArmorMail, false},     {hexer, kItemRequirementWeaponStaff, true},
        {warden, kItemRequirementWeaponStaff, false},  {warden, kItemRequirementNone, true},
    };
    for (const Case& c : cases) {
        // One cap serves all cases, its requirement overwritten each time, so only the requirement
        // and the player's class vary.
        item->itemRequirement = c.kind;
        EXPECT_EQ(Player::isItemSuitable(c.who, item), c.suits) << c.who->getEntityName().c_str() << " " << c.kind;
    }
    // The cap was never put in an inventory or on the ground, so the test still owns it and must
    // delete it.
    delete item;
}
