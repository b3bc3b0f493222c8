// The player's trade with a vendor: selling, buying, buying back and gambling.
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "game/actors/Covenant.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Player.h"
#include "game/actors/Vendor.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"

namespace {

// buyItem() accepts this bag number alone, while sellItem() refuses it as a source.
constexpr int kStock = kInventoryGroupIndexLoot;
constexpr float kGambleSoundRange = 100.0f;
// A gamble's chance is its offer's piece count in percent.
constexpr int kGambleRange = 100;

} // namespace

// Gives the vendor only while the player is trading with it and stands within reach. Both are
// tested anew at each sale and purchase, so walking away ends the trade without further notice.
Vendor* Player::getVendor() const
{
    if (interactionType_ != kInteractionTrading)
        return nullptr;
    auto* vendor = dynamic_cast<Vendor*>(interactionPartner_.get());
    return vendor && isWithinReach(vendor) ? vendor : nullptr;
}

void Player::sellItem(int bag, int slot)
{
    Vendor* vendor = getVendor();
    Inventory* inventory = getOwnInventory();
    if (!vendor || !inventory)
        return;
    if (vendor->isDead()) {
        sendMessage("$$VendorIsDead$$", kMessageRefusal);
        return;
    }
    // Bags 15..23 show what others hold.
    if (bag >= kInventoryGroupIndexLoot && bag <= kInventoryGroupIndexLootBag8)
        return;
    auto* item = dynamic_cast<Item*>(inventory->InventoryBase::getItem(bag, slot));
    // Items with a guard monster go to guard vendors only, and other items only to the other
    // vendors.
    if (!item || item->noDrop || item->hasGuardMonster() != vendor->isGuardVendor())
        return;
    // A bag that still holds items cannot leave its slot.
    const bool stack = item->isStack();
    if (!stack && !inventory->canTakeFrom(bag, slot))
        return;
    // A guard is paid to the covenant it guarded for.
    if (Covenant* covenant = item->hasGuardMonster() ? getCovenant() : nullptr)
        covenant->addMoney(item->getSellPrice());
    else
        addMoney(item->getSellPrice());
    // A stack sells one piece per call and keeps its slot, any other item leaves the bag whole.
    // The money was paid above, while the count still had its old value.
    if (stack) {
        --item->count;
        item->clearCachedValues();
        vendor->addSoldItem(item, 1);
    } else {
        inventory->removeItem(bag, slot);
        vendor->addSoldItem(item, 0);
    }
    refreshEquipment();
}

// All the refusals that need no change come first. After that the offer may be altered for a
// gamble, then the item is placed, and money moves only once it has found room.
void Player::buyItem(int bag, int slot)
{
    Vendor* vendor = getVendor();
    if (!vendor || !getOwnInventory())
        return;
    if (vendor->isDead()) {
        sendMessage("$$VendorIsDead$$", kMessageRefusal);
        return;
    }
    // Only the vendor's stock is for sale.
    Item* offer = bag == kStock ? vendor->getStockItem(slot) : nullptr;
    if (!offer)
        return;
    // What the player sold to a gambler is bought back at the ordinary price, without a roll.
    const bool gamble = vendor->isGambler() && !vendor->isBuyBackSlot(slot);
    const int64_t price = gamble
                              ? offer->getGamblePrice()
                              : static_cast<int64_t>(std::floor(static_cast<double>(offer->getValue(false)) *
                                                                static_cast<double>(vendor->getSlotPriceFactor(slot))));
    // A guard is bought with a covenant's money: without one there is nobody to pay.
    Covenant* covenant = offer->hasGuardMonster() ? getCovenant() : nullptr;
    if (offer->hasGuardMonster() && !covenant)
        return;
    const int64_t funds = covenant ? covenant->getMoney() : getStat(kCharacterStatMoney);
    if (price > funds)
        return;

    Item* given = offer;
    // Kept because a gamble alters the offer before it is known whether the inventory has room.
    const int oldCount = offer->count;
    const bool oldIdentified = offer->identified;
    if (gamble) {
        // The roll has to come before the count is set to 1, since until then the count holds the
        // chance.
        const bool won = RandomSystem::randomInt(kGambleRange) < offer->count;
        offer->count = 1;
        offer->clearCachedValues();
        offer->identify();
        onItemIdentified(offer);
        const bool special = offer->rarity != kItemRarityNormal;
        // The success sound needs both a win and a rarity above normal, so a won plain item sounds
        // like a loss.
        playSound(won && special ? "Sounds/gamblingSuccess.ogg" : "Sounds/gamblingFailure.ogg", kGambleSoundRange, 0);
        if (!won) {
            // The loser still receives something: a plain item of the base entry, or of the
            // offer's own definition if it has no base.
            DatabaseEntry* base = offer->getBaseItemEntry();
            given = SpawnSystem::newItem(base ? base : offer->getDefinition(), false);
        }
    } else if (offer->isStack()) {
        // One new piece is made for the player, and the stack itself stays with the vendor.
        given = SpawnSystem::newItem(offer->getDefinition(), false);
        if (given) {
            given->identify();
            given->count = 1;
            given->clearCachedValues();
        }
    }
    // Results 0 and 2 both count as sold. At 2 the inventory has not kept the object itself, so a
    // fresh item is deleted below. An item that could not be made counts as a refusal.
    const int result = given ? addItemToInventory(given, kInventoryGroupIndexBag1, false) : 1;
    if (result != 0 && result != 2) {
        if (given != offer)
            delete given;
        // Nothing was sold: the offer stays as it was.
        offer->count = oldCount;
        offer->identified = oldIdentified;
        offer->clearCachedValues();
        sendMessage(offer->getType() == kDatabaseEntryTypeQuestItem ? "$$AlreadyHaveAllWeNeed$$"
                                                                    : "$$NoRoomInInventory$$",
                    kMessageRefusal);
        return;
    }
    if (result == 2 && given != offer)
        delete given;
    if (covenant)
        covenant->getStats().set(kCovenantStatMoney, saturatingInt(funds - price));
    else
        addMoney(-saturatingInt(price));
    // The vendor must learn whether its own object now belongs to the player. That is so only when
    // the offer itself was given and the result was 0.
    vendor->takeSoldItem(slot, given == offer && result == 0 ? Vendor::kSoldItself : Vendor::kSoldCopy);
    refreshEquipment();
}
