// AI covenant items and guards on the sample World: where a found item goes,
// what is sold and for how much, the loot of a kill, chests opened for the
// covenant, the starting items and the guards it buys.
#include <vector>

#include "engine/database/Database.h"
#include "game/actors/Chest.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Vendor.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "tests/game/actors/CovenantWorldFixture.h"

namespace {

class CovenantItems : public CovenantTown {
protected:
    void SetUp() override
    {
        CovenantTown::SetUp();
        if (HasFatalFailure())
            return;
        covenant = make("Stoneguild", 0.3f, 0.3f, 5);
    }

    // An item of the entry worth exactly the value, which any member may use.
    static Item* worth(const char* entry, int value)
    {
        Item* item = SpawnSystem::newItem(gDatabase->findEntry(entry), false);
        EXPECT_NE(item, nullptr) << entry;
        if (item) {
            item->cachedValue = value;
            item->levelRequirement = 0;
            item->statRequirements.fill(0);
        }
        return item;
    }
    Item* house(int slot) { return covenant->getItem(kInventoryGroupIndexHouse, slot); }
    Item* stash(int slot) { return covenant->getItem(kInventoryGroupIndexStash, slot); }
    void emptyBags()
    {
        for (int s = 0; s < Covenant::kNumHouseSlots; ++s)
            covenant->deleteItem(kInventoryGroupIndexHouse, s);
        for (int s = 0; s < ActorCovenant::kStashSlots; ++s)
            covenant->deleteItem(kInventoryGroupIndexStash, s);
    }
    std::vector<Recruit*> records() const
    {
        std::vector<Recruit*> out;
        for (int i = 0; i < covenant->getRecruitSlotCount(); ++i)
            if (Recruit* r = covenant->getRecruit(i); r && r->getActor())
                out.push_back(r);
        return out;
    }

    ActorCovenant* covenant = nullptr;
};

TEST_F(CovenantItems, MoneySellsForItsAmountAndAnythingElseForItsSalePrice)
{
    const int before = covenant->getHeroGold();
    Item* coins = worth("Coins", 1);
    coins->count = 1234;
    EXPECT_EQ(covenant->sellItem(coins), 1234);
    Item* cap = worth("YewBow", 1000);
    // floor(1000 x the sell percent of 1000 x SellPercent 0.45).
    const int expected = static_cast<int>(1000.0f * gGameDefinitions->getSellPercent(1000) * 0.45f);
    EXPECT_EQ(covenant->getSaleValue(1000), expected);
    EXPECT_EQ(covenant->sellItem(cap), expected);
    EXPECT_EQ(covenant->getHeroGold(), before + 1234 + expected);
    delete coins;
    delete cap;
}

TEST_F(CovenantItems, RelicsTakeTheWeakestPedestalAndShowThere)
{
    emptyBags();
    const int values[] = {400, 100, 300, 200};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(covenant->placeFoundItem(worth("Relic1", values[i])));
        EXPECT_EQ(house(Covenant::kFirstRelicSlot + i)->cachedValue, values[i]);
    }
    EXPECT_EQ(covenant->getWeakestRelicSlot(), Covenant::kFirstRelicSlot + 1);
    EXPECT_EQ(covenant->getRelicSlotFor(100), -1);
    EXPECT_EQ(covenant->getRelicSlotFor(101), Covenant::kFirstRelicSlot + 1);

    // A better one displaces the 100: that display goes, the new one stands at "tag_relic".
    const int slot = Covenant::kFirstRelicSlot + 1;
    SafePtr<Entity> oldDisplay(covenant->getRelicDisplay(slot));
    ASSERT_NE(oldDisplay.get(), nullptr);
    const int gold = covenant->getHeroGold();
    Item* better = worth("Relic2", 250);
    ASSERT_TRUE(covenant->placeFoundItem(better));
    EXPECT_EQ(house(slot), better);
    EXPECT_TRUE(better->identified);
    EXPECT_EQ(oldDisplay.get(), nullptr);
    Entity* display = covenant->getRelicDisplay(slot);
    ASSERT_NE(display, nullptr);
    Entity* pedestal = covenant->getPedestal(1);
    int carrier = -1;
    int tag = -1;
    display->getLinkIds(carrier, tag);
    EXPECT_EQ(carrier, pedestal->getEntityNumber());
    EXPECT_EQ(tag, pedestal->getTagIndex("tag_relic"));
    EXPECT_EQ(covenant->getHeroGold(), gold + covenant->getSaleValue(100));

    // Worth less than every relic of the full house: the stash takes it, or it is sold.
    Item* poor = worth("Relic1", 50);
    ASSERT_TRUE(poor->isTradeWorthy());
    ASSERT_TRUE(covenant->placeFoundItem(poor));
    EXPECT_EQ(stash(0), poor);
    for (int s = 1; s < ActorCovenant::kStashSlots; ++s)
        covenant->getInventory()->putItem(kInventoryGroupIndexStash, s, worth("Relic1", 1000));
    const int before = covenant->getHeroGold();
    Item* poorer = worth("Relic1", 10);
    EXPECT_FALSE(covenant->placeFoundItem(poorer));
    EXPECT_EQ(covenant->getHeroGold(), before + covenant->getSaleValue(10));
    delete poorer;
    // The stash's cheapest gives way to a better find.
    Item* fair = worth("Relic1", 60);
    ASSERT_TRUE(covenant->placeFoundItem(fair));
    EXPECT_EQ(stash(0), fair);
}

TEST_F(CovenantItems, EquipmentGoesToTheMemberWhoseItemIsWorthLeast)
{
    const std::vector<Recruit*> members = records();
    ASSERT_GE(members.size(), 2u);
    // No one holds a bow: the first member takes it at once.
    for (Recruit* r : members)
        r->getInventory()->deleteItem(kInventoryGroupIndexEquipment, kEquipedLocationRanged);
    Item* first = worth("YewBow", 100);
    ASSERT_TRUE(covenant->placeFoundItem(first));
    EXPECT_EQ(members[0]->getInventory()->getItem(kInventoryGroupIndexEquipment, kEquipedLocationRanged), first);
    // The others hold bows of 300 and 200: one of 250 replaces the cheapest it
    // beats, the first member's 100.
    members[1]->getInventory()->putItem(kInventoryGroupIndexEquipment, kEquipedLocationRanged, worth("YewBow", 300));
    for (size_t i = 2; i < members.size(); ++i)
        members[i]->getInventory()->putItem(kInventoryGroupIndexEquipment, kEquipedLocationRanged,
                                            worth("YewBow", 200));
    const int gold = covenant->getHeroGold();
    Item* second = worth("YewBow", 250);
    ASSERT_TRUE(covenant->placeFoundItem(second));
    EXPECT_EQ(members[0]->getInventory()->getItem(kInventoryGroupIndexEquipment, kEquipedLocationRanged), second);
    EXPECT_EQ(covenant->getHeroGold(), gold + covenant->getSaleValue(100));
    // A sword no member may wield ends in the stash; a bow worse than every
    // one held is not worth trading and is sold.
    emptyBags();
    const int before = covenant->getHeroGold();
    Item* plain = worth("YewBow", 150);
    EXPECT_FALSE(covenant->placeFoundItem(plain));
    EXPECT_EQ(covenant->getHeroGold(), before + covenant->getSaleValue(150));
    delete plain;
    Item* third = worth("ArmingSword", 150);
    ASSERT_TRUE(covenant->placeFoundItem(third));
    EXPECT_EQ(stash(0), third);
}

TEST_F(CovenantItems, AKillsLootLeavesTheCorpseForTheCovenant)
{
    emptyBags();
    Actor* hero = member(covenant, true);
    Actor* victim = addMonster("BarrowShade", 3, Position(0, hero->getPosition().toVector2() + Vector2(60, 0)));
    ASSERT_NE(victim, nullptr);
    // Its loot lies in the corpse, which has the room for it.
    victim->chooseKiller(hero);
    victim->dropLoot(false);
    const InventoryBag* bag = victim->getOwnInventory()->getBag(kInventoryGroupIndexLoot);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->getSize(), Actor::kCorpseLootSlots);
    for (int s = 0; s < bag->getSize(); ++s)
        victim->getOwnInventory()->deleteItem(kInventoryGroupIndexLoot, s);
    Item* loot = worth("Relic1", 500);
    ASSERT_EQ(victim->addItemToInventory(loot, kInventoryGroupIndexLoot, true), 0);
    hero->onKilledBy(victim);
    EXPECT_EQ(house(Covenant::kFirstRelicSlot), loot);
    EXPECT_EQ(victim->getOwnInventory()->getItem(kInventoryGroupIndexLoot, 0), nullptr);
}

TEST_F(CovenantItems, ACovenantAPlayerBelongsToSellsItsFindsAndKeepsNothing)
{
    Actor* hero = member(covenant, true);
    Player* player = addPlayer(0, hero->getPosition().x - 200.0f, hero->getPosition().y);
    auto held = [&] {
        int n = 0;
        for (int s = 0; s < Covenant::kNumHouseSlots; ++s)
            n += house(s) ? 1 : 0;
        for (int s = 0; s < ActorCovenant::kStashSlots; ++s)
            n += stash(s) ? 1 : 0;
        for (Recruit* r : records())
            for (int s = 0; s < kEquipedLocationNone; ++s)
                n += r->getInventory()->getItem(kInventoryGroupIndexEquipment, s) ? 1 : 0;
        return n;
    };
    for (bool belongs : {true, false}) {
        SCOPED_TRACE(belongs ? "a player belongs to it" : "no player belongs to it");
        player->setCovenantIndex(belongs ? covenant->getOwnIndex() : -1);
        emptyBags();
        for (Recruit* r : records())
            for (int s = 0; s < kEquipedLocationNone; ++s)
                r->getInventory()->deleteItem(kInventoryGroupIndexEquipment, s);

        // A kill's loot: sold for the hero's gold and left for the player to take.
        Actor* victim = addMonster("BarrowShade", 3, Position(0, hero->getPosition().toVector2() + Vector2(60, 0)));
        ASSERT_NE(victim, nullptr);
        victim->chooseKiller(hero);
        victim->dropLoot(false);
        for (int s = 0; s < Actor::kCorpseLootSlots; ++s)
            victim->getOwnInventory()->deleteItem(kInventoryGroupIndexLoot, s);
        Item* loot = worth("Relic1", 500);
        ASSERT_EQ(victim->addItemToInventory(loot, kInventoryGroupIndexLoot, true), 0);
        int gold = covenant->getHeroGold();
        hero->onKilledBy(victim);
        if (belongs) {
            EXPECT_EQ(covenant->getHeroGold(), gold + covenant->getSaleValue(500));
            EXPECT_EQ(victim->getOwnInventory()->getItem(kInventoryGroupIndexLoot, 0), loot);
            EXPECT_EQ(held(), 0);
        } else {
            EXPECT_EQ(house(Covenant::kFirstRelicSlot), loot);
            EXPECT_EQ(victim->getOwnInventory()->getItem(kInventoryGroupIndexLoot, 0), nullptr);
        }
        game->deleteEntity(victim, true);

        // A chest's items: every one sold, none kept.
        emptyBags();
        Chest* chest = gSpawnSystem->createChest(1, gDatabase->findEntry("ChestRewardSmall"), 5);
        ASSERT_NE(chest, nullptr);
        chest->setLeadsToSecretLevel(false);
        gold = covenant->getHeroGold();
        const int before = held();
        covenant->openChestForCovenant(chest, hero, 1);
        delete chest;
        if (belongs) {
            EXPECT_GT(covenant->getHeroGold(), gold);
            EXPECT_EQ(held(), before);
        } else {
            EXPECT_GT(held(), before);
        }
    }
}

TEST_F(CovenantItems, ChestsGiveSecretExperienceOrTheirItems)
{
    Actor* hero = member(covenant, true);
    const int level = 1;
    Chest* chest = gSpawnSystem->createChest(level, gDatabase->findEntry("ChestRewardSmall"), 5);
    ASSERT_NE(chest, nullptr);
    // A chest that leads to a secret level: experience and nothing else.
    chest->setLeadsToSecretLevel(true);
    const int xp = hero->getStat(kCharacterStatXp) + 1000 * hero->getStat(kCharacterStatLevel);
    const int gold = covenant->getHeroGold();
    covenant->openChestForCovenant(chest, nullptr, level);
    EXPECT_GT(hero->getStat(kCharacterStatXp) + 1000 * hero->getStat(kCharacterStatLevel), xp);
    EXPECT_EQ(covenant->getHeroGold(), gold);
    // Otherwise its item count is rolled and each item placed or sold.
    chest->setLeadsToSecretLevel(false);
    ASSERT_GT(chest->getItemChance(), 0.99f);
    ASSERT_GT(chest->getMinItems(), 0);
    emptyBags();
    int heldBefore = 0;
    for (Recruit* r : records())
        for (int s = 0; s < kEquipedLocationNone; ++s)
            heldBefore += r->getInventory()->getItem(kInventoryGroupIndexEquipment, s) ? 1 : 0;
    const int goldBefore = covenant->getHeroGold();
    covenant->openChestForCovenant(chest, hero, level);
    int heldAfter = 0;
    for (Recruit* r : records())
        for (int s = 0; s < kEquipedLocationNone; ++s)
            heldAfter += r->getInventory()->getItem(kInventoryGroupIndexEquipment, s) ? 1 : 0;
    int stashed = 0;
    for (int s = 0; s < ActorCovenant::kStashSlots; ++s)
        stashed += stash(s) ? 1 : 0;
    EXPECT_TRUE(heldAfter > heldBefore || stashed > 0 || covenant->getHeroGold() > goldBefore);
    delete chest;
}

TEST_F(CovenantItems, StartingItemsRelicsAndTheirPlaces)
{
    // Level 20: BaseStartItem per member, three random items, four relics.
    ActorCovenant* rich = make("Thornwardens", 0.7f, 0.7f, 20);
    int relics = 0;
    for (int s = Covenant::kFirstRelicSlot; s < Covenant::kNumHouseSlots; ++s)
        if (Item* relic = rich->getItem(kInventoryGroupIndexHouse, s)) {
            ++relics;
            EXPECT_EQ(relic->itemType, kItemTypeRelic);
            EXPECT_TRUE(relic->identified);
            EXPECT_NE(rich->getRelicDisplay(s), nullptr);
        }
    EXPECT_EQ(relics, 4);
    // The members' bows and the random items were worn, stashed or sold.
    int stashed = 0;
    for (int s = 0; s < ActorCovenant::kStashSlots; ++s)
        stashed += rich->getItem(kInventoryGroupIndexStash, s) ? 1 : 0;
    EXPECT_TRUE(stashed > 0 || rich->getHeroGold() > rich->getDefinition()->getStartMoneyDrops(20));
    // Level 0: nothing at all.
    ActorCovenant* poor = make("Thornwardens", 0.1f, 0.8f, 0);
    for (int s = 0; s < Covenant::kNumHouseSlots; ++s)
        EXPECT_EQ(poor->getItem(kInventoryGroupIndexHouse, s), nullptr);
}

TEST_F(CovenantItems, AGuardCandidateIsDroppedForEachOfItsFourReasons)
{
    CovenantDefinition& d = tuning(covenant);
    d.minGuardBoost = 20.0f;
    d.ignoreMinGuardBoostMult = 2.0f;
    auto candidate = [&](int value, int upkeep) {
        Item* item = Vendor::makeGuardItem(5);
        EXPECT_NE(item, nullptr);
        if (item) {
            item->cachedValue = value;
            item->cachedGuardUpkeep = upkeep;
        }
        return item;
    };
    const int income = covenant->getIncome();
    ASSERT_GE(income, 0);
    // An empty slot: only the crystals and the upkeep count.
    emptyBags();
    covenant->addMoney(999 - covenant->getMoney());
    EXPECT_FALSE(covenant->buyGuardItem(candidate(1000, 0))) << "dearer than the crystals";
    EXPECT_FALSE(covenant->buyGuardItem(candidate(500, income + 1))) << "upkeep above the income";
    ASSERT_TRUE(covenant->buyGuardItem(candidate(999, income)));
    EXPECT_EQ(covenant->getMoney(), 0);
    EXPECT_NE(covenant->getGuard(0), nullptr);
    // Every slot held by a living guard: the weakest is the one to beat.
    for (int s = 1; s < Covenant::kNumGuardSlots; ++s) {
        covenant->addMoney(5000);
        ASSERT_TRUE(covenant->buyGuardItem(candidate(2000 + s, 0)));
    }
    covenant->addMoney(100000 - covenant->getMoney());
    ASSERT_EQ(covenant->getWeakestGuardSlot(), 0);
    EXPECT_FALSE(covenant->buyGuardItem(candidate(998, 0))) << "worth less than the weakest";
    // Worth exactly the weakest: below MinGuardBoost x its sale value, bought
    // only while the crystals reach IgnoreMinGuardBoostMult x its price.
    covenant->addMoney(1997 - covenant->getMoney());
    EXPECT_FALSE(covenant->buyGuardItem(candidate(999, 0))) << "too small a boost";
    covenant->addMoney(1998 - covenant->getMoney());
    SafePtr<Actor> oldGuard(covenant->getGuard(0));
    const int sale = covenant->getSaleValue(999);
    ASSERT_TRUE(covenant->buyGuardItem(candidate(999, 0)));
    EXPECT_EQ(oldGuard.get(), nullptr);
    EXPECT_NE(covenant->getGuard(0), nullptr);
    EXPECT_EQ(covenant->getMoney(), 1998 + sale - 999);
}

TEST_F(CovenantItems, GuardsAreBoughtOnlyWhileTheGuardVendorLives)
{
    emptyBags();
    covenant->addMoney(1000000);
    // Taxes enough for any guard's upkeep.
    covenant->getInfluenceParts().add(kCovenantInfluenceComponentAdventure, 100000);
    covenant->getGuardTimer().stop();
    covenant->buyGuard();
    EXPECT_EQ(covenant->getItem(kInventoryGroupIndexHouse, 0), nullptr);
    game->createTownNpcs();
    Actor* vendor = game->getNpcByType(kNpcTypeVendorGuard);
    ASSERT_NE(vendor, nullptr);
    covenant->getGuardTimer().stop();
    covenant->buyGuard();
    EXPECT_NE(covenant->getItem(kInventoryGroupIndexHouse, 0), nullptr);
    // Not again before the timer runs out.
    covenant->buyGuard();
    EXPECT_EQ(covenant->getItem(kInventoryGroupIndexHouse, 1), nullptr);
    vendor->kill();
    covenant->getGuardTimer().stop();
    covenant->buyGuard();
    EXPECT_EQ(covenant->getItem(kInventoryGroupIndexHouse, 1), nullptr);
}

} // namespace
