/*
 * Loads a skill's definition from a database entry, then answers what the skill does at a given
 * level, whether it can be used now, and what a level needs or costs. Loading resolves names to
 * pointers through the global definitions and database, so those must be in place first; without
 * them the links stay null. The stat and damage getters combine this definition's own number with
 * level - 1 steps taken from the linked perLevel definition. The accumulators and checkUse build
 * on those getters, while the functions at the end turn stat values or points into levels and back
 * into shortfalls and costs.
 */
#include "game/defs/SkillDefinition.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/database/Database.h"
#include "game/defs/DamageList.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ModifierKeys.h"
#include "game/defs/SkillBase.h"
#include "game/defs/SkillEntity.h"
#include "game/defs/StatusEffectBase.h"

namespace {

// The enum and the key table expand the same list in the same order, so adding or moving an entry
// there keeps an index and its key in step.
enum KeyIndex {
#define GV_SKILL_KEY_INDEX(kind, member, key) k##key##Key,
    GV_SKILL_DEFINITION_KEYS(GV_SKILL_KEY_INDEX)
#undef GV_SKILL_KEY_INDEX
        kNumSkillKeys
};

// Spelled and hashed once for every record.
const DatabaseKey* skillKeys()
{
    // Built on the first call and shared by later reads. The key's spelling in the list is the
    // name looked up in the database.
    static const DatabaseKey keys[kNumSkillKeys] = {
#define GV_SKILL_KEY(kind, member, key) DatabaseKey(#key),
        GV_SKILL_DEFINITION_KEYS(GV_SKILL_KEY)
#undef GV_SKILL_KEY
    };
    return keys;
}

const ModifierKeys& families()
{
    static const ModifierKeys keys;
    return keys;
}

using entry_read::readBool;
using entry_read::readFloat;
using entry_read::readInt;
using entry_read::readText;
// An absent key is looked up as the empty name, which the table reports.
StatusType readStatusType(const DatabaseEntry& e, const DatabaseKey& k) { return statusTypeFromName(e.getString(k)); }
// The macro in readDefinition pastes an entry's kind onto "read", so a new kind in the key list
// needs a function of that name taking an entry and a key.
SimpleEvent readSimpleEvent(const DatabaseEntry& e, const DatabaseKey& k)
{
    return simpleEventFromName(e.getString(k));
}
SkillType readSkillType(const DatabaseEntry& e, const DatabaseKey& k) { return skillTypeFromName(e.getString(k)); }
DamageType readDamageType(const DatabaseEntry& e, const DatabaseKey& k) { return damageTypeFromName(e.getString(k)); }
ItemType readItemType(const DatabaseEntry& e, const DatabaseKey& k) { return itemTypeFromName(e.getString(k)); }
CharacterStat readCharacterStat(const DatabaseEntry& e, const DatabaseKey& k)
{
    return characterStatFromName(e.getString(k));
}

Array<String> readTexts(const DatabaseEntry& e, const char* key) { return entry_read::readTexts(e, DatabaseKey(key)); }

DatabaseEntry* findEntry(const DatabaseEntry& e, const char* key) { return entry_read::readEntry(e, DatabaseKey(key)); }

// Null also when the global definitions do not exist yet, so callers must accept a missing skill.
const SkillDefinition* findSkill(const String& name)
{
    return gGameDefinitions ? gGameDefinitions->findSkillDefinition(name) : nullptr;
}

// An unknown name sets the bit of the table's default after its report line.
uint32_t readStateMask(const DatabaseEntry& e, const char* key)
{
    // States with the values 1 and 3 give binary 1010. An empty list gives 0, which
    // meetsEntityStateRequirements takes as no requirement. The shift needs state values below 32.
    uint32_t mask = 0;
    for (const String& name : readTexts(e, key))
        mask |= 1u << entityStateFromName(name);
    return mask;
}

bool validIndex(int i, int count) { return i >= 0 && i < count; }

} // namespace

SkillDefinition::SkillDefinition()
{
    // The tables get their slots before readStats sets values by stat number.
    statChange.resize(kSkillStatCount);
    statMult.resize(kSkillStatCount);
    requiredEnemyStatus = kStatusTypeNormal;
    enemyEvent = kSimpleEventNone;
    skillType = kSkillTypeDirectDamage;
    statReq = kCharacterStatNone;
    upgradeItemType = kItemTypeOther;
    projDamageType = kDamageTypePhysical;
    damageType = kDamageTypePhysical;
}

// The two status effects are owned here. The per-level definition, the enhanced skills and the
// database entries are only pointed to and must not be deleted with them.
SkillDefinition::~SkillDefinition() { deleteStatusEffects(); }

void SkillDefinition::deleteStatusEffects()
{
    delete statusEffect;
    delete statusEffectPerLevel;
    // Cleared so that a later read or the destructor can run this again without deleting twice.
    statusEffect = nullptr;
    statusEffectPerLevel = nullptr;
}

// A name that matches no entry still makes the effect, without a definition.
void SkillDefinition::readStatusEffect(const DatabaseEntry& e)
{
    // Done before the name is looked at, so reading again frees the old effects even when the new
    // entry names none.
    deleteStatusEffects();
    const String& name = e.getString("StatusEffect");
    if (name.empty())
        return;
    statusEffect = new StatusEffectBase();
    statusEffect->loadWithLevel(gDatabase ? gDatabase->findEntry(name) : nullptr, 1);
    // The second effect comes from an entry held by the first, so the first must be loaded before
    // this test. Without such an entry statusEffectPerLevel stays null.
    if (statusEffect->perLevelEntry) {
        statusEffectPerLevel = new StatusEffectBase();
        statusEffectPerLevel->loadWithLevel(statusEffect->perLevelEntry, 1);
    }
}

void SkillDefinition::readDefinition(DatabaseEntry* entry)
{
    // A null entry leaves the definition as it was.
    if (!entry)
        return;
    const DatabaseEntry& e = *entry;
    const DatabaseKey* keys = skillKeys();
// Makes one assignment per list entry. Fields that depend on another field, need a special default
// or fill a list are read by hand below.
#define GV_SKILL_READ(kind, member, key) member = read##kind(e, keys[k##key##Key]);
    GV_SKILL_DEFINITION_KEYS(GV_SKILL_READ)
#undef GV_SKILL_READ

    readStatusEffect(e);
    // Records are made in flat order, so a per-level entry after this one is not found.
    perLevel = findSkill(e.getString("PerLevel"));
    projAdditionalDir = entry_read::readInts(e, DatabaseKey("ProjAdditionalDir"));

    if (explosion) {
        explosionDamage = e.getInt("ExplosionDamage", 0);
        explosionRange = e.getFloat("ExplosionRange", 0.0f);
        explosionDamageType = damageTypeFromName(e.getString("ExplosionDamageType"));
    } else {
        // Without an explosion its values are reset whatever the entry says, so nothing remains
        // from an earlier read.
        explosionDamage = 0;
        explosionRange = 0.0f;
        explosionDamageType = kDamageTypePhysical;
    }

    requiredEntityStateOne = readStateMask(e, "RequiredEntityState-One");
    requiredEntityStateAll = readStateMask(e, "RequiredEntityState-All");

    // Entries that spawn nothing skip these lookups. An empty archetype or type name leaves its
    // pointer unchanged, while an empty rarity means normal.
    if (monstersToSpawn > 0 || maxMonstersToSpawn > 0) {
        if (!e.getString("MonsterArchetype").empty())
            monsterArchetype = findEntry(e, "MonsterArchetype");
        if (!e.getString("MonsterType").empty())
            monsterType = findEntry(e, "MonsterType");
        const String& rarity = e.getString("MinMonsterRarity");
        minMonsterRarity = rarity.empty() ? kMonsterRarityNormal : monsterRarityFromName(rarity);
    }

    // The key is tested first so that an absent one means no requirement instead of being looked
    // up as an empty name.
    weaponType = e.hasKey("WeaponType") ? itemRequirementFromName(e.getString("WeaponType")) : kItemRequirementNone;
    itemRequirement =
        e.hasKey("ItemRequirement") ? itemRequirementFromName(e.getString("ItemRequirement")) : kItemRequirementNone;

    const ModifierKeys& f = families();
    for (int t = 0; t < kDamageTypeCount; ++t)
        damageMult[static_cast<size_t>(t)] = e.getFloat(f.damageMult[t], 0.0f);
    damageMultAll = e.getFloat("DamageMultAll", 0.0f);
    readStats(e);

    // Emptied first so that a second read does not append duplicates. Names without a definition
    // are dropped, and enhances treats two empty lists as no restriction.
    enhancedSkills.clear();
    for (const String& skill : readTexts(e, "Skill"))
        if (const SkillDefinition* found = findSkill(skill))
            enhancedSkills.push_back(found);
    enhancedStatusEffects.clear();
    for (const DatabaseEntry* found : entry_read::readEntries(e, DatabaseKey("EnhanceStatusEffect")))
        enhancedStatusEffects.push_back(found);
    addItemInList = findEntry(e, "AddItemInList");
}

void SkillDefinition::readStats(const DatabaseEntry& e)
{
    const ModifierKeys& f = families();
    // Only stats whose key is present are set; an absent key leaves the slot alone.
    for (int s = 0; s < kSkillStatCount; ++s) {
        if (e.findKeyValue(f.statChange[s]))
            statChange.set(s, e.getInt(f.statChange[s], 0));
        // Thousandths, truncated toward zero.
        if (e.findKeyValue(f.statMult[s]))
            statMult.set(s, saturatingInt(double(e.getFloat(f.statMult[s], 0.0f)) * 1000.0));
    }
    // Unlike the stats above, these are plain floats and are always written, with 0 for an absent
    // key.
    for (int d = 0; d < kDynamicStatCount; ++d) {
        const auto i = static_cast<size_t>(d);
        dynamicStatChange[i] = e.getFloat(f.dynamicStatChange[d], 0.0f);
        dynamicStatMult[i] = e.getFloat(f.dynamicStatMult[d], 0.0f);
        defendingDynamicStatChange[i] = e.getFloat(f.defendingDynamicStatChange[d], 0.0f);
        defendingDynamicStatMult[i] = e.getFloat(f.defendingDynamicStatMult[d], 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Per-level values

int SkillDefinition::getHeal(const SkillEntity* target, int level) const
{
    // healPercent is a fraction of the target's maximum health and does not grow with the level: a
    // heal of 50 with 0.25 on a target with 400 health gives 50 + 100 = 150. Without a target only
    // the flat part counts.
    int healed = levelled(&SkillDefinition::heal, level);
    if (healPercent > 0.0f && target)
        healed = saturatingInt(double(healed) + double(saturatingInt(double(healPercent) * target->getMaxHealth())));
    return healed;
}

int SkillDefinition::getStatChange(int level, int stat) const
{
    // Level 0 gives the same as level 1. With 10 of its own and 3 per level, level 5 gives 10 + 4
    // * 3 = 22. The sum is made in double so that large levels are clamped instead of overflowing
    // an int.
    const int own = statChange.get(stat);
    if (!perLevel || level == 0)
        return own;
    return saturatingInt(double(own) + (double(level) - 1.0) * perLevel->statChange.get(stat));
}

float SkillDefinition::getStatMult(int level, int stat) const
{
    // Level 0 gives the neutral factor 1, not the skill's own value as in getStatChange.
    if (level == 0)
        return 1.0f;
    // Undoes the thousandths of readStats: 250 stored with 50 per level gives 0.25 + 2 * 0.05 =
    // 0.35 at level 3.
    const float own = static_cast<float>(statMult.get(stat)) / 1000.0f;
    const float step = perLevel && level >= 2 ? static_cast<float>(perLevel->statMult.get(stat)) / 1000.0f : 0.0f;
    return own + static_cast<float>(level - 1) * step;
}

float SkillDefinition::getMaxDamageStatMult(int level, bool none) const
{
    return none ? 0.0f : getStatMult(level, kCharacterStatMaxDamage);
}

float SkillDefinition::getDamageMult(int damageType, int level) const
{
    // A nonzero common multiplier replaces those by type, and does so before the type is checked,
    // so even an invalid type gets it.
    if (damageMultAll != 0.0f)
        return getDamageMultAll(level);
    if (!validIndex(damageType, kDamageTypeCount))
        return 0.0f;
    const auto t = static_cast<size_t>(damageType);
    // Level 0 must leave here, or the factor level - 1 would take one step off.
    if (!perLevel || level == 0)
        return damageMult[t];
    return damageMult[t] + static_cast<float>(level - 1) * perLevel->damageMult[t];
}

// The member pointer picks one of the dynamic stat arrays and reads the same element from this
// definition and from perLevel. The two modes part only at negative levels, where fromLevel2 keeps
// the own value: at level 0 neither adds a step, and at level 1 the step is multiplied by 0.
float SkillDefinition::levelledElement(const DynamicStats SkillDefinition::*field, int index, int level,
                                       bool fromLevel2) const
{
    if (!validIndex(index, kDynamicStatCount))
        return 0.0f;
    const auto i = static_cast<size_t>(index);
    const float own = (this->*field)[i];
    const bool applies = perLevel && (fromLevel2 ? level >= 2 : level != 0);
    return applies ? own + static_cast<float>(level - 1) * (perLevel->*field)[i] : own;
}

float SkillDefinition::getDynamicStatChange(int level, int dynamicStat) const
{
    return levelledElement(&SkillDefinition::dynamicStatChange, dynamicStat, level, false);
}

float SkillDefinition::getDynamicStatMult(int level, int dynamicStat) const
{
    return levelledElement(&SkillDefinition::dynamicStatMult, dynamicStat, level, true);
}

float SkillDefinition::getDefendingDynamicStatChange(int level, int dynamicStat) const
{
    return levelledElement(&SkillDefinition::defendingDynamicStatChange, dynamicStat, level, false);
}

float SkillDefinition::getDefendingDynamicStatMult(int level, int dynamicStat) const
{
    return levelledElement(&SkillDefinition::defendingDynamicStatMult, dynamicStat, level, true);
}

// ---------------------------------------------------------------------------
// Accumulation

void SkillDefinition::addProjectileDamage(int level, DamageList& damage) const
{
    damage.add(getProjMinDamage(level), getProjMaxDamage(level), projDamageType);
}

// Radius damage has its own amounts but shares the projectile's damage type.
void SkillDefinition::addRadiusDamage(int level, DamageList& damage) const
{
    damage.add(getProjRadiusMinDamage(level), getProjRadiusMaxDamage(level), projDamageType);
}

void SkillDefinition::addDirectDamage(int level, DamageList& damage) const
{
    damage.add(getMinDamage(level), getMaxDamage(level), damageType);
}

// Only mode 1 adds anything. The amounts come from the stat changes for minimum and maximum damage
// and count as physical.
void SkillDefinition::addStatDamage(int level, int mode, DamageList& damage) const
{
    if (mode == 1)
        damage.add(getStatChange(level, kCharacterStatMinDamage), getStatChange(level, kCharacterStatMaxDamage),
                   kDamageTypePhysical);
}

// Adds to what the caller already has in sum, so the caller must give it a starting value.
void SkillDefinition::addDynamicStatChange(int level, bool skip, int dynamicStat, float& sum) const
{
    if (!skip)
        sum += getDynamicStatChange(level, dynamicStat);
}

void SkillDefinition::addDefendingDynamicStatChange(int level, bool skip, int dynamicStat, float& sum) const
{
    if (!skip)
        sum += getDefendingDynamicStatChange(level, dynamicStat);
}

// ---------------------------------------------------------------------------
// Queries

DamageType SkillDefinition::getDamageType() const
{
    // Direct damage decides before projectile damage. The base maxima are tested, not those at a
    // level, so a skill that gains damage only through perLevel counts as physical.
    if (maxDamage > 0)
        return damageType;
    if (projMaxDamage >= 1)
        return projDamageType;
    return kDamageTypePhysical;
}

// The first mask needs one shared bit, the second needs its full set. With One = 0110 and All =
// 1000, the state 1010 passes, while 0010 fails for lack of the fourth bit.
bool SkillDefinition::meetsEntityStateRequirements(uint32_t stateMask) const
{
    if (requiredEntityStateOne != 0 && (requiredEntityStateOne & stateMask) == 0)
        return false;
    return (requiredEntityStateAll & stateMask) == requiredEntityStateAll;
}

bool SkillDefinition::enhances(const SkillBase* skill, const DatabaseEntry* statusEffect) const
{
    // A definition that lists nothing enhances everything, even when both arguments are null.
    // Otherwise a match in either list is enough.
    if (enhancedSkills.empty() && enhancedStatusEffects.empty())
        return true;
    if (!skill && !statusEffect)
        return false;
    if (skill && enhancedSkills.find(skill->getDefinition()) >= 0)
        return true;
    return statusEffect && enhancedStatusEffects.find(statusEffect) >= 0;
}

bool SkillDefinition::isTargetInRange(const SkillEntity* user, const SkillEntity* target) const
{
    if (!user || !target)
        return false;
    // A range of 0 switches that bound off, and the distance is measured only when a bound is on.
    // Both bounds are inclusive.
    if (minRange > 0.0f || maxRange > 0.0f) {
        const float d = user->getDistance(target, true);
        if (minRange > 0.0f && minRange > d)
            return false;
        if (maxRange > 0.0f && d > maxRange)
            return false;
    }
    if (!(lineOfSightDegrees > 0.0f))
        return true;
    const Position& from = user->getPosition();
    // The length of 32 does not matter, since both vectors are normalized before the angle is
    // compared.
    Vector2 facing = (from + Math::directionToVector2(user->getDirection()) * 32.0f) - from;
    Vector2 toTarget = target->getPosition() - from;
    facing.normalize();
    toTarget.normalize();
    // The setting is the full width of the cone, so half of it lies on either side: 90 degrees
    // allows 45 each way, a dot product of at least about 0.707. Comparing cosines avoids working
    // out the angle itself.
    const float halfWidth = 0.5f * lineOfSightDegrees * Math::kDegreesToRadians;
    return std::cos(halfWidth) <= facing.dot(toTarget);
}

bool SkillDefinition::isWellInRange(const SkillEntity* user, const SkillEntity* target) const
{
    if (!user || !target)
        return false;
    if (!(minRange > 0.0f) && !(maxRange > 0.0f))
        return true;
    const float d = user->getDistance(target, true);
    // Narrows the range by a margin at both ends: 10 to 40 becomes 12.5 to 30. Facing is not
    // checked. When the bounds lie close together no distance fits, as 20 to 30 becomes 25 to
    // 22.5.
    const float nearest = 1.25f * minRange;
    const float farthest = 0.75f * maxRange;
    if (nearest > 0.0f && nearest > d)
        return false;
    return !(farthest > 0.0f && d > farthest);
}

SkillUseResult SkillDefinition::checkUse(const SkillEntity* user, const Stats& stats, const SkillEntity* target,
                                         uint32_t stateMask, int level) const
{
    // The order of the tests decides which reason is reported when several fail. Power equal to
    // the need is enough.
    if (stats.get(kCharacterStatPower) < getPowerNeeded(level))
        return kSkillUseNotEnoughPower;
    // A missing user also ends here, so the later range check has both a user and a target.
    if (needsEnemy && (!target || !user || !user->canAttack(target)))
        return kSkillUseNeedsEnemy;
    if (combatOnly && !target)
        return kSkillUseNeedsTarget;
    if (!meetsEntityStateRequirements(stateMask))
        return kSkillUseMissingState;
    // Range and facing matter only to skills that need an enemy; a combatOnly skill without that
    // need accepts a target at any distance.
    if (!needsEnemy)
        return kSkillUseOk;
    return isTargetInRange(user, target) ? kSkillUseOk : kSkillUseOutOfRange;
}

bool SkillDefinition::meetsWeaponRequirement(int primaryHand, int secondaryHand) const
{
    // The primary hand must match exactly, and the shield is a separate demand on the secondary
    // hand; both must hold.
    if (weaponType != kItemRequirementNone && primaryHand != weaponType)
        return false;
    return !requiresShield || secondaryHand == kItemRequirementShield;
}

// ---------------------------------------------------------------------------
// Levels and prices

int SkillDefinition::getLevelFromStatValue(int value) const
{
    if (statReq == kCharacterStatNone || pointsReq == 0 || value < pointsReq)
        return 0;
    if (!perLevel)
        return 1;
    // Never 0: pointsReq is not 0 here.
    const int64_t step = perLevel->pointsReq >= 1 ? perLevel->pointsReq : pointsReq;
    // With 20 points required and 5 per level, a value of 33 gives 13 / 5 + 1 = level 3. The
    // division drops the unfinished part of a level.
    int64_t level = (int64_t{value} - pointsReq) / step + 1;
    if (basicSkill && level >= 1)
        return 1;
    // A maximum below 1 means no cap.
    if (!basicSkill && maxSkillLevel >= 1)
        level = std::min<int64_t>(level, maxSkillLevel);
    return saturatingInt(double(level));
}

namespace {

// The slot stats Skill1..Skill60; any other stat is no slot.
bool isSkillSlot(int stat) { return stat >= kCharacterStatSkill1 && stat <= kCharacterStatSkill60; }

} // namespace

int SkillDefinition::getLevelForOwner(const SkillEntity* owner, int slotStat) const
{
    if (!owner)
        return 0;
    // Skills bought with points keep their level in the slot stat itself, so a stat outside the
    // slots means level 0. Other skills derive it from the stat they depend on.
    if (isBoughtWithPoints())
        return isSkillSlot(slotStat) ? owner->getStat(static_cast<CharacterStat>(slotStat)) : 0;
    return getLevelFromStatValue(owner->getStat(statReq));
}

int SkillDefinition::getLevelFromStats(const Stats& stats, int slotStat) const
{
    // Decided before any stat is read, so a basic skill has level 1 here even when its required
    // stat is too low; getLevelForOwner has no such shortcut.
    if (basicSkill)
        return 1;
    if (isBoughtWithPoints())
        return isSkillSlot(slotStat) ? stats.get(slotStat) : 0;
    return getLevelFromStatValue(stats.get(statReq));
}

int SkillDefinition::getMissingStatPoints(const Stats& stats, int level) const
{
    // What the stats lack for the level after the given one. With 20 required and 5 per level,
    // level 3 needs 20 + 3 * 5 = 35 for level 4, so a stat of 33 lacks 2. A surplus gives 0.
    int64_t required = pointsReq;
    if (level > 0 && perLevel)
        required += int64_t{level} * perLevel->pointsReq;
    return saturatingInt(double(std::max<int64_t>(0, required - stats.get(statReq))));
}

int SkillDefinition::getCostForLevel(int level) const
{
    if (!isBoughtWithPoints())
        return 0;
    // The level is the one already held: a base of 2 and an increase of 1 make the step from level
    // 3 cost 5.
    return saturatingInt(double(baseCost) + double(level) * costIncreasePerLevel);
}

int SkillDefinition::getTrainingPrice(int skillPoints)
{
    if (!gGameDefinitions)
        return 0;
    // Rounded down before the conversion, so a fraction never raises the price.
    return saturatingInt(std::floor(double(gGameDefinitions->getPointsValue(kItemValueKindTraining, skillPoints))));
}

int SkillDefinition::calculateSkillLevel(int first, int increment, int points)
{
    // 64 bits: a negative cost adds to the budget, which may then pass 32 bits.
    int64_t budget = points;
    int64_t cost = first;
    int levels = 0;
    // Buys levels while the next one is affordable: first 1, increment 1 and 10 points pay 1 + 2 +
    // 3 + 4, giving 4 levels. The limit ends the loop when costs of 0 or less would never use up
    // the budget.
    while (cost <= budget && levels < kMaxAffordableLevels) {
        ++levels;
        budget -= cost;
        cost += increment;
    }
    return levels;
}
