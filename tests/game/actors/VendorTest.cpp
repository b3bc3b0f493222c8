// Vendors: their typed stock, restocking, buy-back, guards and save data, and
// the player's trade with them: buying, selling, buying back and gambling.
#include <set>

#include "engine/data/PackedData.h"
#include "game/actors/Covenant.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "tests/game/actors/ItemsFixture.h"

namespace {

// A vendor keeps its stock in the loot group of its own inventory, so the trade calls name a stock
// slot by this group and its number.
constexpr int kStock = kInventoryGroupIndexLoot;
constexpr int kBag1 = kInventoryGroupIndexBag1;

// The covenant a player leads, as far as trade needs one.
class HeldCovenant : public Covenant {
public:
    bool playerControlled() const override { return true; }
    Sentient* getHero() const override { return hero; }
    // Set by the test to the trading player before the covenant joins the game; null until then.
    Sentient* hero = nullptr;
};

// Places vendors of the test's own entries and records what a player and a vendor hold, so that a
// refused trade can be shown to have changed nothing.
class VendorTest : public ItemsTest {
protected:
    std::string extraDatabase() const override
    {
        // Equal minimum and maximum fix the number of random items at 3, while 0 for both means no
        // limit. TestVendorFruitless may not try even once, so each item it sets out to make
        // fails. ItemChangeTime 0 lets the stock change at every step.
        return R"(
TestVendorLimited { Base VendorBase Archetype ArchetypeNpcVendorBasic Name "$$NpcTypeVendorBasic$$"
                    AllowWeapons 1 AllowArmor 1 AllowMisc 1 ItemChangeTime 0
                    MinRandomItemsToGenerate 3 MaxRandomItemsToGenerate 3 }
TestVendorFruitless { Base TestVendorLimited MaxItemGenerationTries 0 }
TestVendorEndless { Base TestVendorLimited MinRandomItemsToGenerate 0 MaxRandomItemsToGenerate 0 }
TestMap { Base ItemDefaults Name "$$Coins$$" ItemType TreasureMap CanBeUsed 1 ModifiersAllowed 0 AlwaysIdentified 1 }
)";
    }
    // A vendor of the monster type beside the town's start, in the game.
    Vendor* addVendor(const char* typeName)
    {
        const MonsterType* type = gGameDefinitions->findMonsterType(typeName);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
        EXPECT_NE(type, nullptr) << typeName;
        auto* vendor = new Vendor();
        // Type, entry and place are set in this order before the vendor joins the game, so its
        // first step already finds it complete.
        vendor->setupMonster(type, 1, false);
        vendor->load(type->entry);
        Position at = gGameDefinitions->getStartPosition();
        at.x += 40.0f;
        vendor->setPosition(at);
        vendor->setMovePosition(at);
        game->addEntity(vendor);
        return vendor;
    }
    static int countStock(const Vendor* v, VendorSlotType type)
    {
        int n = 0;
        // A slot keeps its type while it is empty, so both the type and the item are tested.
        for (int slot = 0; slot < Vendor::kNumSlots; ++slot)
            n += v->getSlotType(slot) == type && v->getStockItem(slot) ? 1 : 0;
        return n;
    }
    // Money and every stock slot's item and pieces, to see that nothing changed.
    static std::string snapshot(Player* p, const Vendor* v)
    {
        std::string s = std::to_string(p->getStat(kCharacterStatMoney)) + "|";
        for (int slot = 0; slot < Vendor::kNumSlots; ++slot) {
            const Item* item = v->getStockItem(slot);
            // The item's address stands for its identity, so replacing an item by an equal one
            // would show too, and the count shows a stack that lost a piece.
            s += item ? std::to_string(reinterpret_cast<uintptr_t>(item)) + "x" + std::to_string(item->count) : "-";
            s += ",";
        }
        // Bags enter only by their number of items, so a move within one bag is not noticed. The
        // qualified call asks for the base class's getBag.
        for (int bag = 0; bag < InventoryBase::kNumBags; ++bag)
            s += std::to_string(p->getOwnInventory()->InventoryBase::getBag(bag)->countItems()) + ",";
        return s;
    }
};

} // namespace

TEST_F(VendorTest, TheSlotsAreLaidOutByTheVendorsKind)
{
    struct Case {
        NpcType kind;
        VendorSlotType first[4];
        VendorSlotType middle;
    };
    // The slots fall into four runs: 0 to 3 depend on the kind, 4 to 19 share one type, 20 and 21
    // are spare, and 22 and 23 hold what players sold. Only the first two runs differ between
    // vendors, so the table lists just those.
    const Case cases[] = {
        {kNpcTypeVendorBasic,
         {kVendorSlotBaseHealth, kVendorSlotBaseFood, kVendorSlotBaseMana, kVendorSlotBaseDrink},
         kVendorSlotRandom},
        {kNpcTypeVendorGuard,
         {kVendorSlotGuard, kVendorSlotGuard, kVendorSlotGuard, kVendorSlotGuard},
         kVendorSlotGuard},
        {kNpcTypeGambler,
         {kVendorSlotRandom, kVendorSlotRandom, kVendorSlotRandom, kVendorSlotRandom},
         kVendorSlotRandom},
    };
    for (const Case& c : cases) {
        // createTownNpc returns a more general type; the cast gives null if the kind did not
        // produce a vendor.
        auto* v = dynamic_cast<Vendor*>(game->createTownNpc(c.kind));
        ASSERT_NE(v, nullptr) << c.kind;
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(v->getSlotType(slot), c.first[slot]) << c.kind << " " << slot;
        for (int slot = 4; slot < 20; ++slot)
            EXPECT_EQ(v->getSlotType(slot), c.middle) << c.kind << " " << slot;
        for (int slot : {20, 21})
            EXPECT_EQ(v->getSlotType(slot), kVendorSlotSpare);
        for (int slot : {22, 23})
            EXPECT_TRUE(v->isBuyBackSlot(slot));
        // Numbers just past either end must be answered with false, not read as slots.
        EXPECT_FALSE(v->isBuyBackSlot(24));
        EXPECT_FALSE(v->isBuyBackSlot(-1));
        EXPECT_EQ(v->getOwnInventory()->getBagSize(kStock), Vendor::kNumSlots);
        // -1 marks a vendor that has not been set up for a player yet.
        EXPECT_EQ(v->getVendorLevel(), -1);
    }
}

TEST_F(VendorTest, NothingIsStockedBeforeAPlayerIsMetThenTheBaseSlotsAlwaysRefill)
{
    auto* v = dynamic_cast<Vendor*>(game->createTownNpc(kNpcTypeVendorBasic));
    Player* p = join();
    // One second of steps with a player in the game: being present does not count as being met.
    steps(20);
    EXPECT_EQ(v->getVendorLevel(), -1);
    EXPECT_EQ(v->getOwnInventory()->countItems(kStock), 0) << "no restock before a player is met";

    v->setUpForPlayer(p);
    // The vendor takes its level from the player, who is new and so at level 1.
    EXPECT_EQ(v->getVendorLevel(), 1);
    // In the order of the slot types of a basic vendor: health, food, mana, drink.
    const char* bases[] = {"HealingDraught", "RyeBread", "ManaTonic", "EmberBrew"};
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_NE(v->getStockItem(slot), nullptr) << slot;
        EXPECT_EQ(v->getStockItem(slot)->getDefinition()->getName(), bases[slot]);
        EXPECT_TRUE(v->getStockItem(slot)->identified);
    }
    EXPECT_TRUE(v->getRestockTimer().isActive());

    // Buying one with exactly enough money leaves 0 and a fresh one in the slot.
    Position beside = v->getPosition();
    beside.x += 20.0f;
    p->teleportTo(beside);
    p->confirmWarp(beside);
    p->setInteraction(Player::kInteractionTrading, v->getEntityNumber());
    // Checks that the trade really began; without it, a purchase refused for distance would look
    // like a fault in buying.
    ASSERT_EQ(p->getVendor(), v);
    Item* offer = v->getStockItem(0);
    // The price is read before the purchase, since the offer belongs to the player afterwards and
    // may have been merged into a stack. getValue(false) is the price of one piece.
    const int price = offer->getValue(false);
    p->getStats()->set(kCharacterStatMoney, price);
    p->buyItem(kStock, 0);
    EXPECT_EQ(stat(p, kCharacterStatMoney), 0);
    // One draught from the start plus the one bought, in the same slot.
    EXPECT_EQ(at(p, kBag1, 0)->count, 2) << "onto the starting draught";
    // No step has run since the purchase, so the refill is part of buying and does not wait for
    // the restock timer.
    ASSERT_NE(v->getStockItem(0), nullptr);
    EXPECT_EQ(v->getStockItem(0)->getDefinition()->getName(), "HealingDraught");
}

TEST_F(VendorTest, TheFirstTradeStocksTheVendorAtThePlayersLevel)
{
    Vendor* v = nullptr;
    // joinAtVendor also fills in v. setUpForPlayer is not called in this test: starting the trade
    // has to do it.
    Player* p = joinAtVendor(kNpcTypeVendorBasic, v);
    EXPECT_EQ(v->getVendorLevel(), 1);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_NE(v->getStockItem(slot), nullptr) << slot;
    const Item* first = v->getStockItem(0);
    // Leaving and trading again keeps the goods the player saw.
    p->setInteraction(Player::kInteractionNone, -1);
    p->setInteraction(Player::kInteractionTrading, v->getEntityNumber());
    // Comparing the pointers shows that the goods were kept; a refill with another draught would
    // pass a comparison by name.
    EXPECT_EQ(v->getStockItem(0), first);
}

TEST_F(VendorTest, RandomItemsAreLimitedOverTheVendorsLifeAndFailuresCount)
{
    join();
    struct Case {
        const char* type;
        int made;
        int stocked;
    };
    // There are 16 random slots, 4 to 19. The limited vendor stops at 3 of them, the fruitless one
    // uses up its 3 without stocking anything, and the endless one fills all 16.
    const Case cases[] = {
        {"TestVendorLimited", 3, 3},
        {"TestVendorFruitless", 3, 0},
        {"TestVendorEndless", 16, 16},
    };
    for (const Case& c : cases) {
        Vendor* v = addVendor(c.type);
        v->setUpForPlayer(game->getPlayer(0));
        EXPECT_EQ(v->getRandomItemsMade(), c.made) << c.type;
        // An upper bound only, because an attempt may fail and still be counted as made.
        EXPECT_LE(countStock(v, kVendorSlotRandom), c.stocked) << c.type;
        if (c.stocked == 0) {
            EXPECT_EQ(countStock(v, kVendorSlotRandom), 0) << c.type;
        }
    }
}

TEST_F(VendorTest, WithoutAChangeTimeOneSlotIsReplacedEveryStepWhileNobodyBrowses)
{
    Player* p = join();
    Vendor* v = addVendor("TestVendorEndless");
    v->setUpForPlayer(p);
    // Setting up has already filled the random slots, so items made from here on are replacements.
    const int before = v->getRandomItemsMade();
    steps(40);
    const int made = v->getRandomItemsMade();
    EXPECT_GT(made, before) << "random slots are among those refilled";
    // At most one slot is replaced a step. The count may well stay below 40, since a step that
    // picks a base slot makes no random item.
    EXPECT_LE(made, before + 40);
    // Browsing stops it.
    p->teleportTo(v->getPosition());
    p->confirmWarp(v->getPosition());
    p->setInteraction(Player::kInteractionTrading, v->getEntityNumber());
    // If the trade were refused, the vendor would go on changing its stock and the last check
    // would fail for the wrong reason.
    ASSERT_EQ(p->getInteractionEntity(), v);
    steps(40);
    EXPECT_EQ(v->getRandomItemsMade(), made);
}

TEST_F(VendorTest, AGamblersStockIsUnknownAndItsPiecesAreItsChances)
{
    Player* p = join();
    auto* v = dynamic_cast<Vendor*>(game->createTownNpc(kNpcTypeGambler));
    v->setUpForPlayer(p);
    int seen = 0;
    for (int slot = 0; slot < 20; ++slot) {
        const Item* item = v->getStockItem(slot);
        if (!item)
            continue;
        ++seen;
        // An item may be identified only if its kind always is; anything else has to be a riddle
        // to the buyer.
        EXPECT_FALSE(item->identified && !item->alwaysIdentified) << slot;
        // For an item that does not stack, the piece count is free to carry the chance of winning
        // in percent, here 20 to 60. Stackable items are left out because their count is a number
        // of pieces.
        if (item->maxStack <= 1) {
            EXPECT_GE(item->count, 20) << slot;
            EXPECT_LE(item->count, 60) << slot;
        }
    }
    // Without this, an empty stock would pass the loop unchecked.
    EXPECT_GT(seen, 0);
}

TEST_F(VendorTest, OnlyTheLastTwoSalesCanBeBoughtBack)
{
    // This vendor has not met a player, so buying back works without any stock having been made.
    auto* v = dynamic_cast<Vendor*>(game->createTownNpc(kNpcTypeVendorBasic));
    Item* first = make("Hatchet");
    Item* second = make("OakShield");
    Item* third = make("LeatherCap");
    v->addSoldItem(first, 0);
    v->addSoldItem(second, 0);
    // The newest sale goes into slot 23 and pushes the one before it down to 22.
    EXPECT_EQ(v->getStockItem(23), second);
    EXPECT_EQ(v->getStockItem(22), first);
    // The third sale pushes the first out of the vendor's hands, so first must not be used after
    // this line.
    v->addSoldItem(third, 0);
    EXPECT_EQ(v->getStockItem(23), third);
    EXPECT_EQ(v->getStockItem(22), second);
    // One piece of a stack is kept as a new item.
    Item* stack = make("RyeBread", 5);
    // With 1 as the second argument only that many pieces are taken, as an item of their own; with
    // 0, as above, the vendor takes over the item itself.
    v->addSoldItem(stack, 1);
    EXPECT_NE(v->getStockItem(23), stack);
    EXPECT_EQ(v->getStockItem(23)->count, 1);
    EXPECT_EQ(v->getStockItem(22), third);
    // The vendor took a new item and not this one, so the rest of the stack still belongs to the
    // test.
    delete stack;
    // Buying back is at the selling price.
    Item* back = v->getStockItem(22);
    // The factor multiplies the item's value, so it is the sell percentage for that value and not
    // a fixed number. Ordinary slots have the factor 1.
    EXPECT_FLOAT_EQ(v->getSlotPriceFactor(22), gGameDefinitions->getSellPercent(back->getValue(false)));
    EXPECT_FLOAT_EQ(v->getSlotPriceFactor(0), 1.0f);
    EXPECT_FLOAT_EQ(v->getSlotPriceFactor(21), 1.0f) << "an empty spare slot";
}

TEST_F(VendorTest, StockMovesOnlyBetweenOrdinarySlots)
{
    auto* v = dynamic_cast<Vendor*>(game->createTownNpc(kNpcTypeVendorBasic));
    struct Case {
        int from, to;
        bool allowed;
    };
    // Slots 5 and 6 are random and 20 is spare, so moves among them are allowed. Slots 0 and 2 are
    // base slots and 22 and 23 hold sold items; these refuse as source and as target. The
    // remaining numbers lie outside the stock at either end.
    const Case cases[] = {
        {5, 6, true},   {5, 20, true},  {5, 0, false},  {5, 2, false},  {2, 5, false},  {5, 22, false},
        {23, 5, false}, {5, 24, false}, {5, -1, false}, {-3, 5, false}, {30, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v->canMoveBetweenSlots(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST_F(VendorTest, GuardsForSaleHoldEndlessPiecesAndThievesTakeOnlyRandomStock)
{
    Player* p = join();
    auto* guards = dynamic_cast<Vendor*>(game->createTownNpc(kNpcTypeVendorGuard));
    guards->setUpForPlayer(p);
    Item* guard = guards->getStockItem(0);
    ASSERT_NE(guard, nullptr);
    // The count stands for a supply that does not run out, not for guards at hand.
    EXPECT_EQ(guard->count, Vendor::kGuardPieces);
    ASSERT_TRUE(guard->hasGuardMonster());
    // The item carries only a database entry; the monster type is looked up by its name to see
    // that its archetype may serve as a guard.
    const MonsterType* type = gGameDefinitions->findMonsterType(guard->guardMonster->getName());
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->archetype->canBeGuard);
    EXPECT_EQ(guard->itemType, kItemTypeGuard);
    // getValue(true) covers all the pieces, so price times count has to fit; a value that wrapped
    // round could come out negative.
    EXPECT_GT(guard->getValue(true), 0) << "no overflow over its pieces";
    EXPECT_FALSE(guards->hasStealableStock());

    Vendor* v = addVendor("TestVendorEndless");
    // Only asking changes the vendor: it has met nobody, so the question sets it up first, and its
    // level is no longer -1 afterwards.
    EXPECT_TRUE(v->hasStealableStock()) << "the stock is made for a random player first";
    EXPECT_NE(v->getVendorLevel(), -1);
    const int random = countStock(v, kVendorSlotRandom);
    int64_t total = 0;
    EXPECT_EQ(v->removeRandomStockItems(2, total), 2);
    EXPECT_GT(total, 0);
    EXPECT_EQ(countStock(v, kVendorSlotRandom), random - 2);
    // Asked for 100, it returns how many it could really remove, so callers must use the result
    // and not their request.
    EXPECT_EQ(v->removeRandomStockItems(100, total), random - 2) << "stops when none is left";
    EXPECT_FALSE(v->hasStealableStock());
    EXPECT_EQ(countStock(v, kVendorSlotBaseHealth), 1) << "base stock is not stolen";
}

TEST_F(VendorTest, TheSaveDataKeepsLevelAndStockAndADamagedRecordIsRefused)
{
    Player* p = join();
    Vendor* v = addVendor("TestVendorEndless");
    v->setUpForPlayer(p);
    // Adds a sold item, so the record covers a buy-back slot as well as base and random ones.
    v->addSoldItem(make("Hatchet"), 0);
    PackedData saved;
    v->writeSaveData(saved);
    saved.rewind();

    // The copy is of the same type but has met no player, so its level and stock can come only
    // from the record.
    Vendor* copy = addVendor("TestVendorEndless");
    copy->readSaveData(40, saved);
    ASSERT_FALSE(saved.isBad());
    EXPECT_EQ(copy->getVendorLevel(), v->getVendorLevel());
    for (int slot = 0; slot < Vendor::kNumSlots; ++slot) {
        const Item* a = v->getStockItem(slot);
        const Item* b = copy->getStockItem(slot);
        // Either both slots are empty or both are filled; without this the item checks would read
        // through null.
        ASSERT_EQ(a == nullptr, b == nullptr) << slot;
        if (a) {
            // Definitions are shared, so comparing pointers is enough. The items themselves are
            // separate objects in the two vendors.
            EXPECT_EQ(a->getDefinition(), b->getDefinition()) << slot;
            EXPECT_EQ(a->count, b->count) << slot;
        }
    }
    // The copy was never set up for a player, so reading the record has to start the restock timer
    // itself.
    EXPECT_TRUE(copy->getRestockTimer().isActive());

    // A level beyond the last, and a record cut short.
    PackedData bad;
    bad.writeInt(100, 32);
    bad.writeInt(0, 32);
    // The level is the third number of the record; one more than the highest allowed must mark the
    // data as bad.
    bad.writeInt(gGameDefinitions->getMaxLevel() + 1, 32);
    bad.rewind();
    Vendor* third = addVendor("TestVendorEndless");
    third->readSaveData(40, bad);
    EXPECT_TRUE(bad.isBad());
    EXPECT_EQ(third->getVendorLevel(), -1);
    PackedData cut;
    // Writes 50, 50 and 3, so the level is valid this time. One more number follows and then the
    // data ends, so reading the stock runs out.
    for (int i = 0; i < 3; ++i)
        cut.writeInt(i == 2 ? 3 : 50, 32);
    cut.writeInt(27, 32);
    cut.rewind();
    third->readSaveData(40, cut);
    EXPECT_TRUE(cut.isBad());
    // Still -1 although level 3 could be read: a record that fails part of the way must not leave
    // its level behind.
    EXPECT_EQ(third->getVendorLevel(), -1);
}

TEST_F(VendorTest, ForbiddenTradesLeaveMoneyAndStockAsTheyWere)
{
    Vendor* v = nullptr;
    Player* p = joinAtVendor(kNpcTypeVendorBasic, v);
    v->setUpForPlayer(p);
    // Fills the stock, so the search below has a random item to find.
    v->restockAll();
    p->getStats()->set(kCharacterStatMoney, 100000);
    int random = 4;
    // The bound is tested before the slot is read. The search starts at 4 because the first four
    // slots are base slots.
    while (random < 20 && !v->getStockItem(random))
        ++random;
    ASSERT_LT(random, 20);
    put(p, "Hatchet", kBag1, 3);
    // Taken once for all the refused trades below. Since each must leave things as they were, the
    // same snapshot serves throughout.
    const std::string before = snapshot(p, v);

    p->moveItem(kStock, random, kBag1, 5);
    EXPECT_EQ(snapshot(p, v), before) << "stock is bought, not taken";
    p->useItem(kStock, random);
    EXPECT_EQ(snapshot(p, v), before) << "nor taken by a use";
    // forceUse names the vendor by its entity number and so is a way to its stock of its own; it
    // has to be refused as well.
    p->forceUse(v->getEntityNumber(), kStock, 0);
    EXPECT_EQ(snapshot(p, v), before);
    p->moveItem(kBag1, 3, kStock, 21);
    EXPECT_EQ(snapshot(p, v), before) << "nor given";
    p->buyItem(kBag1, 0);
    EXPECT_EQ(snapshot(p, v), before) << "the player's own item is no offer";
    p->sellItem(kStock, random);
    // Loot bags are not the player's own either, so their contents cannot be sold.
    p->sellItem(kInventoryGroupIndexLootBag1, 0);
    EXPECT_EQ(snapshot(p, v), before);
    p->moveItem(kStock, random, kStock, 0);
    EXPECT_EQ(snapshot(p, v), before) << "nothing into a base slot";

    // The vendor rearranges its stock between ordinary slots.
    p->moveItem(kStock, random, kStock, 21);
    EXPECT_NE(v->getStockItem(21), nullptr);

    const std::string rearranged = snapshot(p, v);
    p->getStats()->set(kCharacterStatMoney, 0);
    // Taken anew because the purse was emptied by the test itself; compared with an older
    // snapshot, the money alone would make a difference.
    const std::string poor = snapshot(p, v);
    p->buyItem(kStock, 21);
    EXPECT_EQ(snapshot(p, v), poor) << "no money, no sale";
    p->getStats()->set(kCharacterStatMoney, 100000);
    (void)rearranged;

    // A dead vendor trades no more.
    v->kill();
    // Taken after the kill, so that only what the trades change can show up.
    const std::string dead = snapshot(p, v);
    p->buyItem(kStock, 0);
    // The refusal of the purchase is told to the player, not just carried out.
    EXPECT_EQ(lastMessage(p), refusal("VendorIsDead"));
    p->sellItem(kBag1, 3);
    EXPECT_EQ(snapshot(p, v), dead);
}

TEST_F(VendorTest, SellingPaysTheSellPriceAndGuardsGoOnlyToTheGuardVendor)
{
    Vendor* v = nullptr;
    Player* p = joinAtVendor(kNpcTypeVendorBasic, v);
    // Starting from 0, the money afterwards is exactly what the sale paid.
    p->getStats()->set(kCharacterStatMoney, 0);
    Item* hatchet = put(p, "Hatchet", kBag1, 3);
    const int price = hatchet->getSellPrice();
    ASSERT_GT(price, 0);
    p->sellItem(kBag1, 3);
    EXPECT_EQ(stat(p, kCharacterStatMoney), price);
    EXPECT_EQ(at(p, kBag1, 3), nullptr);
    // The item itself moves to the vendor, so the same pointer serves to find it again after it is
    // bought back.
    EXPECT_EQ(v->getStockItem(23), hatchet);
    // A stack sells one piece.
    Item* bread = put(p, "RyeBread", kBag1, 4, 5);
    p->sellItem(kBag1, 4);
    // 5 - 1 = 4 stay with the player; the vendor gets a separate single loaf, which pushes the
    // hatchet down to slot 22.
    EXPECT_EQ(bread->count, 4);
    EXPECT_EQ(v->getStockItem(23)->count, 1);
    EXPECT_EQ(v->getStockItem(22), hatchet);
    // Buying back costs what the sale paid.
    p->getStats()->set(kCharacterStatMoney, price);
    p->buyItem(kStock, 22);
    EXPECT_EQ(stat(p, kCharacterStatMoney), 0);
    int bag = -1, slot = -1;
    // The item may land in a free slot other than its old one, so it is looked up by pointer.
    // findItem reports through bag and slot, and -1 means not found.
    p->getOwnInventory()->findItem(hatchet, bag, slot);
    EXPECT_EQ(bag, kBag1);
    EXPECT_NE(slot, -1);
    EXPECT_EQ(v->getStockItem(22), nullptr);

    // Guards are sold to the guard vendor, other items are not.
    Item* guard = Vendor::makeGuardItem(3);
    ASSERT_NE(guard, nullptr);
    p->getOwnInventory()->putItem(kBag1, 6, guard);
    const int money = stat(p, kCharacterStatMoney);
    // The basic vendor refuses a guard: item and money stay where they are.
    p->sellItem(kBag1, 6);
    EXPECT_EQ(at(p, kBag1, 6), guard);
    EXPECT_EQ(stat(p, kCharacterStatMoney), money);
    Vendor* trainer = nullptr;
    // A second player with another class trades with the guard vendor, while the first stays with
    // the basic one.
    Player* q = joinAtVendor(kNpcTypeVendorGuard, trainer, "ClassHexer");
    Item* axe = put(q, "Hatchet", kBag1, 2);
    q->sellItem(kBag1, 2);
    EXPECT_EQ(at(q, kBag1, 2), axe);
    // Nor bought without a covenant to pay for them.
    trainer->setUpForPlayer(q);
    // Plenty of money of the player's own, so the refusal cannot be for want of it: guards are
    // paid for by a covenant, and this player has none.
    q->getStats()->set(kCharacterStatMoney, 1000000);
    const std::string before = snapshot(q, trainer);
    q->buyItem(kStock, 0);
    EXPECT_EQ(snapshot(q, trainer), before);
}

TEST_F(VendorTest, AGambleWinsByItsChanceAndANormalWinSoundsLikeALoss)
{
    Vendor* v = nullptr;
    Player* p = joinAtVendor(kNpcTypeGambler, v);
    v->setUpForPlayer(p);
    struct Case {
        // The offer's base item; chance becomes its piece count, magic says whether it gets a
        // modifier, and itself whether the buyer receives the offered object or a plain
        // replacement.
        const char* entry;
        int chance;
        bool magic;
        bool itself;
        const char* sound;
    };
    // The first row always loses and the second always wins. The third wins as well, but an offer
    // without magic plays the failure sound, so the sound does not tell the buyer that the win was
    // an ordinary item.
    const Case cases[] = {
        {"Hatchet", 0, true, false, "Sounds/gamblingFailure.ogg"},
        {"Hatchet", 100, true, true, "Sounds/gamblingSuccess.ogg"},
        {"Hatchet", 100, false, true, "Sounds/gamblingFailure.ogg"},
    };
    for (const Case& c : cases) {
        // Repeated because a gamble is drawn by chance: 0 and 100 have to hold in each of the
        // rounds.
        for (int round = 0; round < 5; ++round) {
            // The chance is passed as the number of pieces, which is where a gambler's offer keeps
            // it.
            Item* offer = make(c.entry, c.chance);
            if (c.magic) {
                ASSERT_TRUE(offer->addMagicModifier(gDatabase->findEntry("Keen"), 0.5f, true));
            }
            v->putStockItem(4, offer);
            // Slot 0 holds the starting draught, so clearing slot 1 makes it the first free place,
            // where the purchase of each round is then looked for.
            p->getOwnInventory()->deleteItem(kBag1, 1);
            p->getStats()->set(kCharacterStatMoney, offer->getGamblePrice());
            // Cleared before the purchase, so the last sound is known to come from this round.
            link.sounds.clear();
            p->buyItem(kStock, 4);
            EXPECT_EQ(stat(p, kCharacterStatMoney), 0) << c.chance;
            Item* got = at(p, kBag1, 1);
            ASSERT_NE(got, nullptr) << c.chance;
            // Compares pointers only. After a loss the offered item is not read, as the player
            // holds a different object.
            EXPECT_EQ(got == offer, c.itself) << c.chance << " " << c.magic;
            EXPECT_TRUE(got->identified || !got->needsIdentification());
            // The count that carried the chance must be turned back into a single piece, even for
            // an offer won at 100.
            EXPECT_EQ(got->count, 1);
            if (!c.itself) {
                EXPECT_EQ(got->modifiers.count(), 0) << "a plain item of the offer's base";
            }
            EXPECT_EQ(v->getStockItem(4), nullptr);
            ASSERT_FALSE(link.sounds.empty());
            EXPECT_EQ(link.sounds.back().file, c.sound);
            EXPECT_FLOAT_EQ(link.sounds.back().range, 100.0f);
        }
    }
}

TEST_F(VendorTest, LootFromTheFieldIsSoldBoughtBackAndAPotionBoughtRefills)
{
    Vendor* v = nullptr;
    Player* p = joinAtVendor(kNpcTypeVendorBasic, v);
    v->setUpForPlayer(p);
    // Wolves fall beside the player until one leaves an item behind.
    ItemGround* loot = nullptr;
    // What a wolf drops is left to chance, so up to 40 are tried and the loop ends at the first
    // usable find.
    for (int i = 0; i < 40 && !loot; ++i) {
        Actor* wolf = spawnMonster("GreyWolf", p->getPosition(), 2);
        // More damage than the wolf has health, so one blow is enough whatever its level gives it.
        wolf->takeDamage(wolf->getHealth() + 1000, p, false, false);
        steps(30);
        for (int n = 0; n < Game::kMaxEntities && !loot; ++n) {
            auto* ground = dynamic_cast<ItemGround*>(game->getEntity(n));
            // Accepts only real items that cannot be used from the inventory, which passes over
            // money and things like food and potions.
            if (ground && ground->getItem() && ground->getType() == kDatabaseEntryTypeItem &&
                !ground->getItem()->canBeUsedFromInventory())
                loot = ground;
        }
    }
    ASSERT_NE(loot, nullptr) << "no wolf left anything";
    Item* item = loot->getItem();
    p->teleportTo(loot->getPosition());
    p->confirmWarp(loot->getPosition());
    p->pickup(loot->getEntityNumber());
    int bag = -1, slot = -1;
    p->getOwnInventory()->findItem(item, bag, slot);
    // The pickup is checked on its own, because bag and slot are needed for the sale and -1 would
    // name no slot.
    ASSERT_NE(slot, -1) << "picked up";

    p->teleportTo(v->getPosition());
    p->confirmWarp(v->getPosition());
    p->setInteraction(Player::kInteractionTrading, v->getEntityNumber());
    ASSERT_EQ(p->getVendor(), v);
    p->getStats()->set(kCharacterStatMoney, 0);
    // Read while the player still has the item; the same sum has to come in at the sale and go out
    // again when it is bought back.
    const int price = item->getSellPrice();
    p->sellItem(bag, slot);
    EXPECT_EQ(stat(p, kCharacterStatMoney), price);
    EXPECT_EQ(v->getStockItem(23), item);
    p->buyItem(kStock, 23);
    EXPECT_EQ(stat(p, kCharacterStatMoney), 0) << "bought back at the price it sold for";
    // The search starts afresh and overwrites bag and slot, which still name the place the item
    // was sold from.
    p->getOwnInventory()->findItem(item, bag, slot);
    EXPECT_NE(slot, -1);

    Item* potion = v->getStockItem(0);
    p->getStats()->set(kCharacterStatMoney, potion->getValue(false));
    p->buyItem(kStock, 0);
    EXPECT_EQ(stat(p, kCharacterStatMoney), 0);
    EXPECT_NE(v->getStockItem(0), nullptr) << "the potion's slot refills";
    // The slot holds another object than the one just bought, so this is a refill and not the old
    // offer left in place.
    EXPECT_NE(v->getStockItem(0), potion);
}

TEST_F(VendorTest, ADeadVendorsStockIsNoLoot)
{
    Vendor* v = nullptr;
    Player* p = joinAtVendor(kNpcTypeVendorBasic, v);
    v->setUpForPlayer(p);
    v->kill();
    p->setInteraction(Player::kInteractionLooting, v->getEntityNumber());
    // The looting itself is allowed to begin; it is the stock that stays out of reach, as a null
    // bag.
    ASSERT_EQ(p->getInteractionEntity(), v);
    EXPECT_EQ(p->getBag(kStock), nullptr);
    Item* draught = v->getStockItem(0);
    p->useItem(kStock, 0);
    // The same object is still in its slot, so the use neither took nor drank it.
    EXPECT_EQ(v->getStockItem(0), draught);
}

TEST_F(VendorTest, GuardsAreTradedWithTheCovenantsMoney)
{
    Vendor* trainer = nullptr;
    Player* p = joinAtVendor(kNpcTypeVendorGuard, trainer);
    trainer->setUpForPlayer(p);
    auto* covenant = new HeldCovenant();
    covenant->setDefinition("Human");
    // The hero is set before the covenant joins the game, so that it is complete once the player
    // is tied to it.
    covenant->hero = p;
    game->addCovenant(covenant);
    // The covenant was added last, so its index is the count less one.
    p->setCovenantIndex(game->getNumCovenants() - 1);
    ASSERT_EQ(p->getCovenant(), covenant);
    // Both purses start empty, so it is plain which of them the sale fills.
    p->getStats()->set(kCharacterStatMoney, 0);
    covenant->getStats().set(kCovenantStatMoney, 0);

    Item* guard = Vendor::makeGuardItem(3);
    ASSERT_NE(guard, nullptr);
    const int price = guard->getSellPrice();
    ASSERT_GT(price, 0);
    p->getOwnInventory()->putItem(kBag1, 6, guard);
    p->sellItem(kBag1, 6);
    EXPECT_EQ(covenant->getMoney(), price);
    EXPECT_EQ(stat(p, kCharacterStatMoney), 0);

    // Buying one takes the covenant's money, not the player's.
    Item* offer = trainer->getStockItem(0);
    ASSERT_NE(offer, nullptr);
    const int cost = offer->getValue(false);
    p->getStats()->set(kCharacterStatMoney, cost);
    // The covenant is one coin short while the player could pay in full, so a purchase that drew
    // on the wrong purse would go through here.
    covenant->getStats().set(kCovenantStatMoney, cost - 1);
    p->buyItem(kStock, 0);
    EXPECT_EQ(stat(p, kCharacterStatMoney), cost) << "the covenant cannot pay";
    covenant->getStats().set(kCovenantStatMoney, cost);
    p->buyItem(kStock, 0);
    EXPECT_EQ(covenant->getMoney(), 0);
    EXPECT_EQ(stat(p, kCharacterStatMoney), cost);
    int bag = -1, slot = -1;
    p->getOwnInventory()->findItem(offer, bag, slot);
    EXPECT_NE(slot, -1) << "the guard itself goes to the buyer";
    // Guards are not refilled on the spot as base goods are; the slot stays empty after the
    // purchase.
    EXPECT_EQ(trainer->getStockItem(0), nullptr);
}

TEST_F(VendorTest, ATreasureMapIsKeptWhenNoQuestCanBeMadeOfIt)
{
    Player* p = join();
    // A full quest log leaves no slot for the map's quest.
    for (int i = 0; i < Player::kNumQuestSlots; ++i) {
        Quest* quest = gGame->createQuest(gDatabase->findEntry("QuestCullTheWolves"), nullptr, -1);
        ASSERT_NE(quest, nullptr);
        ASSERT_NE(p->acceptQuest(quest->gameQuestIndex), nullptr);
    }
    Item* map = put(p, "TestMap", kBag1, 2);
    p->useItem(kBag1, 2);
    // The map is used up only if a quest comes of it; the pointer shows that the same map is still
    // in its slot.
    EXPECT_EQ(at(p, kBag1, 2), map);
    EXPECT_FALSE(lastMessage(p).empty()) << "the player hears why";
}
