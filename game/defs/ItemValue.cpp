// An item's combat values, its value in copper and every price built on it.
// Values come from data and stack counts: products are taken wide and brought
// back into the int range instead of wrapping.
#include <algorithm>
#include <cmath>

#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/ItemBase.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/StatusEffectBase.h"

namespace {

// Selects the sum over the damage types in getMinDamage and getMaxDamage. Both test for a single
// type first, so this number must not fall below kDamageTypeCount, or it would pick one array
// element instead.
constexpr int kAllDamageTypes = 7;

// With no game definitions loaded each point is worth 0, so prices fall to zero instead of
// failing.
float points(int kind, float amount)
{
    return gGameDefinitions ? gGameDefinitions->getPointsValue(kind, amount) : 0.0f;
}

float points(int kind, int amount) { return points(kind, static_cast<float>(amount)); }

// Prices are single-precision products; only the conversion back saturates.
int ceilToInt(float value) { return saturatingInt(static_cast<double>(std::ceil(value))); }

} // namespace

// ---------------------------------------------------------------------------
// Combat values

int ItemBase::getArmor() const
{
    // Widening to 64 bits before the addition keeps a large armor plus a large stat bonus from
    // overflowing int.
    const float t = static_cast<float>(int64_t{armor} + getStat(kCharacterStatArmor));
    // The multiplier is a bonus on top of the whole: armor 100 with armorMult 0.25 gives 25 + 100
    // = 125.
    return saturatingInt(armorMult * t + t);
}

int ItemBase::getDefense() const
{
    return saturatingInt(static_cast<double>(int64_t{defense} + getStat(kCharacterStatDefense)));
}

// weaponSpeed is the fraction taken off: speed 2.0 with 0.25 gives 1.5. The result is a time per
// hit, since getDps divides by it, so smaller is faster.
float ItemBase::getSpeed() const { return speed - speed * weaponSpeed; }

int ItemBase::getMinDamage(int type) const
{
    // Only physical damage takes the stat bonus and the multipliers; other types return their
    // stored number. The two multipliers add up and do not compound: base 20 with 0.25 and 0.5
    // gives 20 x 1.75 = 35.
    if (type == kDamageTypePhysical) {
        const float base = static_cast<float>(int64_t{minDamage[0]} + getStat(kCharacterStatMinDamage));
        return saturatingInt(base * (1.0f + damageMult + minDamageMult));
    }
    if (type > kDamageTypePhysical && type < kDamageTypeCount)
        return minDamage[static_cast<size_t>(type)];
    if (type != kAllDamageTypes)
        return 0;
    int64_t sum = 0;
    // Calling back with each single type lets the physical share bring its bonuses into the total.
    for (int t = 0; t < kDamageTypeCount; ++t)
        sum += getMinDamage(t);
    return saturatingInt(static_cast<double>(sum));
}

int ItemBase::getMaxDamage(int type) const
{
    if (type == kDamageTypePhysical) {
        const float base = static_cast<float>(int64_t{maxDamage[0]} + getStat(kCharacterStatMaxDamage));
        return saturatingInt(base * (1.0f + damageMult + maxDamageMult));
    }
    if (type > kDamageTypePhysical && type < kDamageTypeCount)
        return maxDamage[static_cast<size_t>(type)];
    if (type != kAllDamageTypes)
        return 0;
    int64_t sum = 0;
    for (int t = 0; t < kDamageTypeCount; ++t)
        sum += getMaxDamage(t);
    return saturatingInt(static_cast<double>(sum));
}

float ItemBase::getDps() const
{
    const float s = getSpeed();
    const int a = getMaxDamage(kAllDamageTypes);
    const int b = getMinDamage(kAllDamageTypes);
    // Both ends of the damage range must reach 1, so an item with a maximum but no minimum has no
    // dps. The negated comparison also turns away a NaN speed, and the division below never sees
    // zero.
    if (a < 1 || b < 1 || !(s > 0.0f))
        return 0.0f;
    // Average damage over the time per hit: 10 to 30 damage at speed 2 gives 40 / 4 = 10.
    return (static_cast<float>(a) + static_cast<float>(b)) / (2.0f * s);
}

float ItemBase::getTimeOnGround() const
{
    // A positive time set on the item itself overrides the default for its rarity.
    if (timeOnGround > 0.0f)
        return timeOnGround;
    if (!gGameDefinitions)
        return 0.0f;
    return gGameDefinitions->getBaseItemTimeOnGround() * gGameDefinitions->getItemTimeOnGroundMult(rarity);
}

// ---------------------------------------------------------------------------
// Values

int ItemBase::getValue(bool withCount)
{
    // -1 means not yet computed. Later changes to stats or to the broken flag show only once the
    // cache is back at -1, while the price multiplier is applied outside the cache and so takes
    // effect at once.
    if (cachedValue == -1)
        computeValue();
    const float mult = getPriceMult();
    // Only stackable items count their stack. It is rounded up once as a whole: value 3, count 5
    // and multiplier 0.5 give 7.5, hence 8, not five times 2.
    if (withCount && maxStack >= 2)
        return ceilToInt(static_cast<float>(int64_t{cachedValue} * count) * mult);
    return ceilToInt(static_cast<float>(cachedValue) * mult);
}

float ItemBase::getBaseStatValue(float dps, int armorValue, int defenseValue) const
{
    const float armorFactor = gGameDefinitions ? gGameDefinitions->getArmorValueMult(itemRequirement) : 1.0f;
    return points(kItemValueKindDps, dps) + points(kItemValueKindArmor, armorValue) * armorFactor +
           points(kItemValueKindDefense, defenseValue);
}

void ItemBase::computeValue()
{
    // Storing 0 first gives broken and undroppable items a finished result that getValue will not
    // compute again.
    cachedValue = 0;
    if (broken || noDrop)
        return;
    if (guardMonster) {
        computeGuardValue();
        return;
    }
    auto s = [this](int stat) { return getStat(stat); };
    const float t = static_cast<float>(int64_t{armor} + s(kCharacterStatArmor));
    const int a = saturatingInt(armorMult * t + t);
    // Armor goes in with its stat bonus and multiplier, because the armor factor applies to the
    // total. Defense goes in bare: its stat bonus is priced further down, and passing getDefense()
    // here would count it twice.
    float v = getBaseStatValue(getDps(), a, defense);
    // A gain range is priced at its midpoint: 10 to 20 counts as 15 points.
    v += points(kItemValueKindHealthGain, static_cast<float>(int64_t{minHealthGain} + maxHealthGain) * 0.5f) +
         points(kItemValueKindPowerGain, static_cast<float>(int64_t{minPowerGain} + maxPowerGain) * 0.5f);
    // The loops walk the enumeration, so a stat placed between these bounds is priced as an
    // attribute or a resistance without further code.
    for (int i = kCharacterStatStrength; i <= kCharacterStatSpirit; ++i)
        v += points(kItemValueKindAttribute, s(i));
    for (int i = kCharacterStatResistancePhysical; i <= kCharacterStatResistanceMagic; ++i)
        v += points(kItemValueKindResistance, s(i));
    // Health regeneration is scaled down before pricing: a stat of 250 counts as 2.5 points.
    v += points(kItemValueKindDefense, s(kCharacterStatDefense)) +
         points(kItemValueKindAttack, s(kCharacterStatAttack)) + points(kItemValueKindPower, s(kCharacterStatPower)) +
         points(kItemValueKindMaxPower, s(kCharacterStatMaxPower)) +
         points(kItemValueKindMaxHealth, s(kCharacterStatMaxHealth)) +
         points(kItemValueKindHealthRegen, static_cast<float>(s(kCharacterStatHealthRegen)) / 100.0f) +
         points(kItemValueKindPowerRegen, s(kCharacterStatPowerRegen)) +
         points(kItemValueKindMovement, s(kCharacterStatMovement)) +
         points(kItemValueKindExtraMoney, s(kCharacterStatExtraMoney)) +
         points(kItemValueKindItemsChance, s(kCharacterStatItemsChance)) +
         points(kItemValueKindMagicChance, s(kCharacterStatMagicChance)) +
         points(kItemValueKindLightIntensity, s(kCharacterStatLightIntensity));
    // Turns a multiplier into percentage points: 1.25 gives 25, 1 adds nothing, and a multiplier
    // below 1 gives a negative amount.
    auto percent = [this](int type) { return (getCovenantMultiplier(type) - 1.0f) * 100.0f; };
    v += points(kItemValueKindInfluence, percent(kCovenantMultiplierTypeInfluence)) +
         points(kItemValueKindTaxes, percent(kCovenantMultiplierTypeTaxes)) +
         points(kItemValueKindLifestone, percent(kCovenantMultiplierTypeLifeStone)) +
         points(kItemValueKindDiplomacy, percent(kCovenantMultiplierTypeDiplomacyPositive));
    if (useEffect)
        v += useEffect->getPointsValue();
    if (itemType == kItemTypeBag)
        v += points(kItemValueKindBagSlot, size);
    // Scales everything summed so far, so any new benefit must be added above this line to be
    // included.
    if (itemType == kItemTypeHandBoth)
        v *= points(kItemValueKindTwoHanded, 1);
    // The increase is looked up from the sum before valueMult: a sum of 100 with increase 1.5 and
    // valueMult 2 ends at 300.
    const float increase = gGameDefinitions ? gGameDefinitions->getPriceIncreaseMult(v) : 1.0f;
    cachedValue = saturatingInt(static_cast<double>(std::floor(v * increase * valueMult)));
}

int ItemBase::getGamblePrice()
{
    DatabaseEntry* e = getDefinition();
    // Special items are compared with the entry they derive from, so that their own bonuses count
    // as the excess over a plain item.
    if (e && isSetUniqueOrArtifact())
        e = e->getBase();
    int baseArmor = 0, baseDefense = 0, lo = 0, hi = 0;
    float baseSpeed = 0.0f;
    readBaseStats(e, baseArmor, baseDefense, baseSpeed, lo, hi);
    float d = 0.0f;
    // The same formula as getDps, but fed with the entry's base numbers and without the item's
    // bonuses.
    if (lo > 0 && hi > 0 && baseSpeed > 0.0f)
        d = (static_cast<float>(lo) + static_cast<float>(hi)) / (2.0f * baseSpeed);
    const int b = ceilToInt(getBaseStatValue(d, baseArmor, baseDefense));
    // An item worth less than its base adds nothing; the gamble price never drops below the base
    // value for that reason.
    const int64_t x = std::max<int64_t>(0, int64_t{getValue(false)} - b);
    // The share of the stack counts in hundredths, as a fraction.
    const float share = static_cast<float>(count) / 100.0f;
    const float gamble = gGameDefinitions ? gGameDefinitions->getGamblePercent() : 0.0f;
    // With base 100, value 300, count 50 and a gamble percent of 0.5, the price is 100 + 0.5 x 200
    // x 0.5 = 150.
    return ceilToInt(static_cast<float>(b) + share * static_cast<float>(x) * gamble);
}

int ItemBase::getSellPrice()
{
    const int v = getValue(false);
    // The percentage depends on the value of a single item, not of the stack. The result is
    // rounded down where getValue rounds up: 99 at 0.25 gives 24.
    const float percent = gGameDefinitions ? gGameDefinitions->getSellPercent(v) : 0.0f;
    return saturatingInt(static_cast<double>(std::floor(static_cast<float>(v) * percent)));
}

// ---------------------------------------------------------------------------
// Guard items

int ItemBase::getGuardLevel() const
{
    if (!guardMonster)
        return 0;
    const int start =
        gGameDefinitions ? gGameDefinitions->getDifficultyMonsterLevelStart(getWorldInfo().difficulty) : 0;
    return saturatingInt(static_cast<double>(int64_t{guardMonster->getInt("Level", 0)} + start));
}

// A guard whose monster has no archetype is worth nothing and costs nothing.
int ItemBase::computeGuardValue()
{
    // Writes the same cache as computeValue, which hands guard items over before any stat is
    // priced. getValue still applies the price multiplier afterwards.
    cachedValue = 0;
    if (guardArchetype)
        cachedValue = saturatingInt(std::floor(points(kItemValueKindGuardLevel, getGuardLevel()) *
                                               guardArchetype->xpMult * guardArchetype->guardValueMult));
    return cachedValue;
}

void ItemBase::computeGuardUpkeep()
{
    // Upkeep has its own cache with the same -1 mark. It is priced by the tax kind and leaves
    // guardValueMult out, so raising a guard's price does not raise its upkeep.
    if (cachedGuardUpkeep != -1)
        return;
    cachedGuardUpkeep = 0;
    if (guardMonster && guardArchetype)
        cachedGuardUpkeep =
            saturatingInt(std::floor(points(kItemValueKindGuardLevelTax, getGuardLevel()) * guardArchetype->xpMult));
}

int ItemBase::getGuardUpkeep()
{
    // Tested outside the cache, so breaking or mending the item changes the upkeep without a new
    // computation.
    if (broken)
        return 0;
    computeGuardUpkeep();
    return cachedGuardUpkeep;
}

// ---------------------------------------------------------------------------
// Identification

int GameDefinitions::getIdentifyCost(ItemBase* item) const
{
    if (!item || !item->needsIdentification())
        return 0;
    // The whole stack's value picks the sell percentage as well: 200 at 0.25 with an identify
    // factor of 0.5 costs 25.
    const int v = item->getValue(true);
    const float f = getSellPercent(v);
    return ceilToInt(f * static_cast<float>(v) * mIdentifyCost);
}

int GameDefinitions::getIdentifyAllCost(InventoryBase* inventory) const
{
    if (!inventory)
        return 0;
    int64_t sum = 0;
    for (int group = 0; group < inventory->getNumBags(); ++group) {
        const InventoryBag* bag = inventory->getBag(group);
        if (!bag || bag->borrowed)
            continue;
        // Empty slots and items that need no identification add 0. Each item is rounded up on its
        // own before the sum.
        for (int i = 0; i < bag->getSize(); ++i)
            sum += getIdentifyCost(bag->getItem(i));
    }
    return saturatingInt(static_cast<double>(sum));
}
