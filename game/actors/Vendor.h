// A merchant of the town: an actor whose Loot bag holds its stock in 24 typed
// slots. It makes its stock for a level that follows the first player (or its
// own), always offers the basic potions and food, makes random equipment
// within the limits of its entry, may sell guards or run games of chance,
// keeps the last two items sold to it for buying back, and replaces stock
// slowly while nobody browses it. Buying and selling are the player's.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Timer.h"
#include "game/actors/Actor.h"

class DatabaseEntry;
class Item;
class Player;

enum VendorSlotType : int32_t {
    kVendorSlotGuard = 0,
    kVendorSlotBaseHealth = 1,
    kVendorSlotBaseFood = 2,
    kVendorSlotBaseMana = 3,
    kVendorSlotBaseDrink = 4,
    kVendorSlotRandom = 5,
    kVendorSlotSpare = 6,
    kVendorSlotBuyBack = 7,
    kVendorSlotUnassigned = 8,
};

class Vendor : public Actor {
public:
    static constexpr int kNumSlots = 24;
    // A guard for sale never runs out.
    static constexpr int kGuardPieces = 1000000000;
    // The older and the newer buy-back slot.
    static constexpr int kOlderBuyBackSlot = kNumSlots - 2;
    static constexpr int kNewerBuyBackSlot = kNumSlots - 1;
    // What placeItem reports to takeSoldItem: the stock item itself went, or a copy.
    static constexpr int kSoldItself = 0;
    static constexpr int kSoldCopy = 2;

    Vendor();
    // The stock goes with the vendor.
    ~Vendor() override;

    // The vendor keys of the entry (after the actor's set-up from its monster
    // type), then the slot layout.
    void load(const DatabaseEntry* entry);
    void layOutSlots();

    // The actor's step; then the stock follows the first player's level and,
    // while that player does not browse it, one slot is replaced each time the
    // restock timer runs out.
    void update(float dt) override;
    // The vendor's own bags.
    InventoryBag* getBag(int index) override;
    // The actor's record, the vendor level and the stock.
    void writeSaveData(PackedData& stream) const override;
    // A damaged record (a level outside -1..MaxLevel, a bad inventory) marks the stream bad.
    void readSaveData(int version, PackedData& stream) override;

    // The slot's item is deleted and the item (or nothing) put in; a gambler's
    // stock stays unidentified.
    void putStockItem(int slot, Item* item);
    // The sold item (or a new one of its entry with that many pieces when
    // pieces is above 0) into the newer buy-back slot; the newer one moves to
    // the older slot, whose item goes.
    void addSoldItem(Item* item, int pieces);
    // A bought item leaves its slot: base stock is replaced at once, a stack
    // gives one piece (kSoldCopy) and stays.
    void takeSoldItem(int slot, int mode);
    bool isBuyBackSlot(int slot) const;
    bool canMoveBetweenSlots(int from, int to) const;
    // The sell percentage of a buy-back item's value, 1 for any other slot.
    float getSlotPriceFactor(int slot);
    // Up to count random-stock items go (the thieves' haul), their value with
    // pieces added to total; how many went.
    int removeRandomStockItems(int count, int64_t& total);
    // A guard of a monster type fitting the level for sale; null when none fits.
    static Item* makeGuardItem(int level);
    void fillSlot(int slot);
    void restockAll();
    // The stock is made for the player's level when it never was; the vendor
    // turns to the player.
    void setUpForPlayer(Player* player);
    // A random-stock item a thief could take (the stock made for a random
    // player first when it never was).
    bool hasStealableStock();

    Item* getStockItem(int slot) const;
    VendorSlotType getSlotType(int slot) const;
    int getVendorLevel() const { return vendorLevel_; }
    bool isGuardVendor() const { return guardVendor_; }
    bool isGambler() const { return gambler_; }
    int getRandomItemsToMake() const { return randomItemsToMake_; }
    int getRandomItemsMade() const { return randomItemsMade_; }
    const Timer& getRestockTimer() const { return restockTimer_; }

private:
    // The base entry a slot of types 1 to 4 is filled from.
    static const char* baseEntryName(VendorSlotType type);
    static bool isBaseSlotType(VendorSlotType type);
    void fillRandomSlot(int slot);
    // False when the random item breaks the entry's limits or does not suit the player.
    bool isAcceptableRandomItem(Item* item, Player* player) const;

    int vendorLevel_ = -1;
    bool guardVendor_ = false;
    bool gambler_ = false;
    Array<VendorSlotType> slotTypes_;
    Timer restockTimer_;
    int slotCount_ = kNumSlots;
    int magicChance_ = 0;
    int minSpread_ = 0;
    int maxSpread_ = 0;
    float aboveLevelChance_ = 0.0f;
    int aboveLevelSpread_ = 0;
    float classSkewChance_ = 0.0f;
    bool useVendorLevel_ = false;
    int maxItemGenerationTries_ = 0;
    bool allowWeapons_ = false;
    bool allowArmor_ = false;
    bool allowMisc_ = false;
    int minGambleSuccessChance_ = 0;
    int maxGambleSuccessChance_ = 0;
    int randomItemsToMake_ = 0;
    int randomItemsMade_ = 0;
};
