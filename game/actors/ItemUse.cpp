// Using an item: taking it from a stash or a body, identifying it, putting on
// equipment from a carried bag, and consuming a potion, food or charm.
#include <cmath>

#include "engine/core/Markup.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "engine/loc/Translation.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Player.h"
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillDefinition.h"
#include "game/server/Game.h"

namespace {

constexpr int kMessageKindRefusal = 4;
constexpr int kMessageKindNotice = 2;
// A use effect without a time of its own shows this long.
constexpr float kDefaultUseEffectTime = 5.0f;
// The font of the score a used item gives.
constexpr int kScoreFont = 6;

// Halves round up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
int roundToInt(double value) { return saturatingInt(std::floor(value + 0.5)); }

// The value times the user's factor of the modifier.
double scaled(const Sentient& user, DynamicStat modifier, double value)
{
    // The modifier works on a float in place, so very large values lose their last digits here.
    float v = static_cast<float>(value);
    user.applyModifierToValue(modifier, nullptr, nullptr, v);
    return v;
}

} // namespace

GameBase* Item::getGame() const { return gGame; }

void Item::showPickupText(Player* player) const
{
    if (!player || pickupText.empty())
        return;
    // The pickup text is the template, and the display name fills its %s.
    player->sendMessage(Translation::makeToken(pickupText, "%s", getDisplayName(false).c_str()), kMessageKindNotice);
}

bool Item::use(Sentient* user)
{
    // The order of these first cases matters. An item still in a stash or a body is only taken,
    // whatever else it could do. True here means it merged into carried stacks, and useItem then
    // removes the leftover object.
    if (user && isInStashOrLoot())
        return take(user);
    // Comes before equipping, so an unidentified piece of equipment is identified on the first use
    // and not put on. False keeps it in its slot.
    if (user && needsIdentification()) {
        startIdentify(user);
        return false;
    }
    if (user && isEquipmentInContainerBag()) {
        equipFromContainerBag(user);
        return false;
    }
    // A null user falls through the cases above and is turned away here, before the first
    // dereference.
    if (!canBeUsed || !user)
        return false;
    if (itemRequirement != kItemRequirementNone && !user->canUseItemRequirement(itemRequirement))
        return false;
    if (!user->isItemTimerReady(itemTimer))
        return false;
    // Started once all checks have passed and before any effect, so the uses that return early
    // further down, such as the trip home, start the timer too.
    user->startItemTimer(itemTimer, itemTimerTime);

    // The flat and the percentage gain are independent: an item with both heals twice, each part
    // scaled by the user's modifier.
    if (maxHealthGain > 0) {
        const int gain = RandomSystem::randomIntRange(minHealthGain, maxHealthGain);
        user->heal(roundToInt(scaled(*user, kDynamicStatItemHealMult, gain)), user, true);
    }
    if (healthGainPercent > 0.0f) {
        // The percentage is a fraction of maximum health, rounded up before scaling: 0.25 of 130
        // is 32.5, which becomes 33.
        const int part = saturatingInt(std::ceil(static_cast<double>(healthGainPercent) * user->getMaxHealth()));
        user->heal(roundToInt(scaled(*user, kDynamicStatItemHealMult, part)), user, true);
    }
    Stats& stats = *user->getStats();
    if (maxPowerGain > 0) {
        const int gain = RandomSystem::randomIntRange(minPowerGain, maxPowerGain);
        // Power is written straight into the stats, so the maximum is passed along as the cap.
        stats.addCapped(kCharacterStatPower, roundToInt(scaled(*user, kDynamicStatItemPowerGainMult, gain)),
                        stats.get(kCharacterStatMaxPower));
    }
    if (powerGainPercent > 0.0f) {
        // A fraction of maximum power, not of what is left: 0.1 of 95 becomes 10 before the
        // modifier.
        const double part = std::ceil(static_cast<double>(stats.get(kCharacterStatMaxPower)) * powerGainPercent);
        stats.addCapped(kCharacterStatPower, roundToInt(scaled(*user, kDynamicStatItemPowerGainMult, part)),
                        stats.get(kCharacterStatMaxPower));
    }
    // The effect has the level of the item when statusEffectUseLevel is set, otherwise level 1.
    if (!statusEffectName.empty())
        user->addStatusEffect(statusEffectName, user, statusEffectUseLevel ? itemLevel : 1);

    // Returns before the stat changes, the skill and the count, so a charm's other late effects do
    // not run. The gains and the status effect above have already been applied.
    if (teleportHome) {
        // A charm that brings its bearer home is kept: the gate home needs a covenant.
        if (dynamic_cast<Player*>(user) && user->getCovenant() && gGameDefinitions)
            user->startTimedAction(kTimedActionCreatingGate, gGameDefinitions->getCreateGateTime(),
                                   Sentient::getEventType(Sentient::kEventCreateGate));
        return false;
    }
    // A map is spent once its quest is taken.
    if (itemType == kItemTypeTreasureMap)
        return gGame && gGame->startTreasureMapQuest(user, this);
    if (!useEffectName.empty())
        user->createTimedAttachment(useEffectName, "origin",
                                    useEffectTime > 0.0f ? useEffectTime : kDefaultUseEffectTime);
    if (useStatChanges) {
        // Bounded by both the item's list and the number of stats, as i indexes both.
        const int n = statChanges.getCount() < kCharacterStatNum ? statChanges.getCount() : kCharacterStatNum;
        for (int i = 0; i < n; ++i) {
            int v = statChanges.get(i);
            if (v == 0)
                continue;
            // Score is the one stat scaled by a modifier. The scaled amount is shared through the
            // game, shown over the user, and then also added to the user's own stat below.
            if (i == kCharacterStatScore) {
                v = roundToInt(scaled(*user, kDynamicStatScoreItemMult, v));
                if (gGame)
                    gGame->shareScore(user, v);
                user->sendCommand(String::format("dmg %d %s+%d$$ScorePrint$$", user->getEntityNumber(),
                                                 makeMarkupCode('f', kScoreFont).c_str(), v));
            }
            // Added in 64 bits so that the sum cannot overflow before it is narrowed.
            stats.set(i, saturatingInt(int64_t{stats.get(i)} + v));
            // Skill stats run on from Skill1, and the offset splits into tree and place: offset 0
            // is the first skill of tree 0, offset kSkillsPerTree the first of tree 1. The skill
            // is told after the stat is set, so it receives the new level.
            if (i >= kCharacterStatSkill1 && i <= kCharacterStatSkill60) {
                const int slot = i - kCharacterStatSkill1;
                if (Skill* skill = user->getSkill(slot / kSkillsPerTree, slot % kSkillsPerTree))
                    skill->onLevelRaised(stats.get(i));
            }
        }
    }
    if (disappear)
        user->dropFromEnemyLists();
    if (onUseSkill_)
        onUseSkill_->use(user, user, 2, true);
    // The last one is left for the caller to remove, so its count is not lowered. A stack of 3
    // drops to 2 and stays, and a stack of 1 returns true.
    if (count < 2)
        return true;
    --count;
    // The count has just changed, so values cached from the old one are dropped.
    clearCachedValues();
    return false;
}

bool Item::take(Sentient* user)
{
    // The search goes through the user's own inventory, whose getBag follows a borrowed bag to the
    // stash or loot being shown.
    Inventory* inventory = user ? user->getOwnInventory() : nullptr;
    const InventoryBag* from = inventory ? inventory->getBag(inventoryGroup) : nullptr;
    const int index = from ? from->slots.find(this) : -1;
    // Remembered before placing, so the clean-up at the end still checks the source slot should
    // placing change inventoryGroup.
    const int group = inventoryGroup;
    if (index < 0 || !inventory->canTakeFrom(group, index))
        return false;
    // Onto the stacks in the carried bags first; a stack that takes all of it
    // leaves it for the caller to delete.
    int remaining = count;
    // A successful pass with an unchanged count means the whole item was absorbed; a lower count
    // means part of it went and the rest tries again. With 10 potions and room for 4 in one stack,
    // count falls to 6 and the loop goes round with remaining at 6.
    while (inventory->tryStack(this, kInventoryGroupIndexBag1)) {
        if (count == remaining)
            return true;
        remaining = count;
    }
    // Anything but 0 means no free slot. What was stacked above stays in the bags, and the rest
    // remains where it was.
    if (inventory->placeInFirstFreeSlot(this, kInventoryGroupIndexBag1, 0, 0) != 0) {
        user->sendMessage("$$NoRoomInInventory$$", kMessageKindRefusal);
        return false;
    }
    // Placed: the slot it came from no longer holds it.
    if (inventory->getItem(group, index) == this)
        inventory->removeItem(group, index);
    return false;
}

void Item::startIdentify(Sentient* user)
{
    if (!user || !gGame)
        return;
    // Only starts the timed identification, whose length comes from the user's level and the
    // item's level requirement. The item is not marked identified here.
    user->startIdentifyItem(this, gGame->getIdentifyTime(user->getStat(kCharacterStatLevel), levelRequirement));
}

void Item::equipFromContainerBag(Sentient* user)
{
    Inventory* inventory = user ? user->getOwnInventory() : nullptr;
    const InventoryBag* from = inventory ? inventory->getBag(inventoryGroup) : nullptr;
    const int index = from ? from->slots.find(this) : -1;
    // The item must really be in the bag it names, since the index is what moveItem works with.
    if (index < 0)
        return;
    const int group = inventoryGroup;
    // Each of holder slots 0 to 3 is tried until an empty one accepts the bag; if none does, it
    // stays where it is.
    if (itemType == kItemTypeBag) {
        // A bag goes where bags are carried: the first free holder slot of Main.
        for (int slot = 0; slot < 4; ++slot)
            if (!inventory->getItem(kInventoryGroupIndexMain, slot) &&
                inventory->moveItem(group, index, kInventoryGroupIndexMain, slot))
                return;
        return;
    }
    // An item without an equip location is left in its bag.
    const EquipedLocation location = getEquipLocation();
    if (location != kEquipedLocationNone)
        inventory->moveItem(group, index, kInventoryGroupIndexEquipment, location);
}
