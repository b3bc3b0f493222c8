/*
 * Carries out what an item does for the creature that wears it and manages the skill it casts on
 * use. Stat totals come in two forms, raw and effective, which differ only for Armor, Defense and
 * the two damage sums. The one-stat and all-stats routines must agree on that list. Set bonuses
 * are tried one by one and added to the wearer only when not already present. The skill is built
 * once by finishCreation and belongs to the item, while the ground entity is only referred to.
 */
#include "game/actors/Item.h"

#include "engine/core/Saturate.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/defs/DamageList.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/StatusEffectBase.h"
#include "game/server/Game.h"

namespace {

// ItemBase's damage getters give the sum of every type for this value.
constexpr int kAllDamageTypes = 7;

} // namespace

// Named with its class because a virtual call made in a constructor would not reach a further
// derived reset anyway.
Item::Item() { Item::reset(); }

Item::~Item()
{
    delete onUseSkill_;
    onUseSkill_ = nullptr;
    ground_ = nullptr;
}

float Item::getPriceMult() const { return gGame ? gGame->getItemTypeMultiplier(itemType) : 1.0f; }

void Item::finishCreation()
{
    ItemBase::finishCreation();
    // A skill that already exists is kept, so a second call neither leaks nor rebuilds it. The
    // definition is set before build.
    if (onUseSkillName.empty() || onUseSkill_ || !gGameDefinitions)
        return;
    onUseSkill_ = new Skill();
    onUseSkill_->setDefinition(gGameDefinitions->findSkillDefinition(onUseSkillName));
    onUseSkill_->setPosition(0, 0);
    onUseSkill_->build();
}

void Item::reset()
{
    ItemBase::reset();
    ground_ = nullptr;
}

bool Item::applySetBonuses(Sentient* sentient) const
{
    // Each is asked, whatever the one before did.
    const bool partial = applySetBonus(partialBonusEffect, sentient);
    const bool partial2 = applySetBonus(partialBonusEffect2, sentient);
    const bool full = applySetBonus(fullBonusEffect, sentient);
    return partial || partial2 || full;
}

bool Item::applySetBonus(const StatusEffectBase* bonus, Sentient* sentient) const
{
    // The bonus needs a definition, since both the level check and the adding below go through it.
    if (!bonus || !sentient || !bonus->getDefinition() || !sentient->hasSetBonus(bonus))
        return false;
    // A bonus the creature already bears is not added again: a set effect whose
    // stacking rule lets copies stand side by side would gain one every step.
    if (sentient->getStatusEffectLevel(bonus->getDefinition()) > 0 ||
        !sentient->canAddStatusEffect(const_cast<StatusEffectBase*>(bonus), sentient))
        return false;
    // Added by definition at level 1 with the creature as its own source; the item's bonus object
    // is only used for the checks.
    sentient->addStatusEffect(bonus->getDefinition(), sentient, 1);
    return true;
}

ItemGround* Item::getGround() const { return ground_.get(); }

void Item::setGround(ItemGround* ground) { ground_ = ground; }

int Item::getEffectiveValue(int stat) const
{
    // A new stat with an effective value of its own must also join the list at the end of
    // addAllStats, or the two ways of totalling drift apart.
    switch (stat) {
    case kCharacterStatArmor: return getArmor();
    case kCharacterStatDefense: return getDefense();
    case kCharacterStatMinDamage: return getMinDamage(kAllDamageTypes);
    case kCharacterStatMaxDamage: return getMaxDamage(kAllDamageTypes);
    default: return getStat(stat);
    }
}

int Item::addStatToTotal(CharacterStat stat, int total, int mode) const
{
    // Stays 0 for modes other than 0 and 1, so the total comes back with nothing added.
    int value = 0;
    if (mode == 0)
        value = getStat(stat);
    else if (mode == 1)
        value = getEffectiveValue(stat);
    return saturatingInt(int64_t{total} + value);
}

void Item::addAllStats(int64_t (&raw)[kCharacterStatNum], int64_t (&effective)[kCharacterStatNum]) const
{
    // Most of an item's values are 0.
    const int n = statChanges.getCount() < kCharacterStatNum ? statChanges.getCount() : kCharacterStatNum;
    const int32_t* values = statChanges.data();
    for (int s = 0; s < n; ++s)
        if (values[s] != 0) {
            raw[s] += values[s];
            effective[s] += values[s];
        }
    // The loop above has already added the raw value to both totals, so only the difference is
    // added here. With a raw Armor of 10 and an effective one of 14, effective gains 10 and then
    // 4, raw just 10.
    for (int s : {int(kCharacterStatArmor), int(kCharacterStatDefense), int(kCharacterStatMinDamage),
                  int(kCharacterStatMaxDamage)})
        effective[s] += int64_t{getEffectiveValue(s)} - statChanges.get(s);
}

void Item::addDamageToList(int mode, DamageList& list) const
{
    if (mode != 1)
        return;
    for (int t = 0; t < kDamageTypeCount; ++t)
        list.add(getMinDamage(t), getMaxDamage(t), static_cast<DamageType>(t));
}
