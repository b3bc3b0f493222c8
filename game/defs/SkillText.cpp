// The texts that explain a skill to the player: the tooltip of a skill slot, the
// effects at one level and the prices of raising and lowering it. Display text:
// translation keys and tokens, colour codes and one font code, translated and
// drawn by the interface.
#include <algorithm>

#include "engine/core/ColorSystem.h"
#include "engine/core/Markup.h"
#include "engine/core/Saturate.h"
#include "engine/core/Time.h"
#include "engine/loc/Translation.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/Money.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/StatusEffectBase.h"

namespace {

// Opens a coloured run; the text added after it should end with pop(), or the colour runs on into
// the following lines.
String color(ColorType c) { return ColorSystem::getColorCode(c); }

const String& pop()
{
    // Looked up once, on the first call, and shared from then on, which is why a reference can be
    // returned.
    static const String code = ColorSystem::getColorCode(kColorPop);
    return code;
}

// The class's power name; the plain word without a class.
String powerName(const CharacterClass* characterClass)
{
    return characterClass ? characterClass->powerName : String("$$Power$$");
}

// Turns a stored multiplier into the percentage shown. The conversion rule lives in the game
// definitions; without them the result is 0, so a line that is printed anyway reads "+0%".
double bonusPercent(float multiplier)
{
    return gGameDefinitions ? 100.0 * gGameDefinitions->getBonusMult(multiplier, true) : 0.0;
}

String timeText(float seconds) { return Time::secondsToString(seconds, false, 0.05f); }

// The one-of states. The enemy distraction states are nested (a major one is
// also decent and minor), so a state already implied by a lesser one is left out.
void appendOneOfStates(uint32_t mask, String& text)
{
    constexpr int kMinor = kEntityStateEnemyMinorDistraction;
    constexpr int kDecent = kEntityStateEnemyDecentDistraction;
    constexpr int kMajor = kEntityStateEnemyMajorDistraction;
    auto has = [mask](int s) { return (mask & (1u << s)) != 0; };
    Array<int> listed;
    for (int s = 0; s < kEntityStateCount; ++s) {
        // Since any one state is enough, only the weakest distraction state asked for matters.
        // With minor, decent and major all in the mask, just minor is listed, and the prefix below
        // turns it into "at least minor". Dropping a state always leaves a lesser one, so this
        // step cannot empty the list.
        if (!has(s) || (s == kDecent && has(kMinor)) || (s == kMajor && (has(kMinor) || has(kDecent))))
            continue;
        listed.push_back(s);
    }
    const int n = listed.count();
    text += n <= 1 ? "$$Requires$$:" : "$$RequiresOne$$:";
    int onLine = 0;
    for (int k = 0; k < n; ++k) {
        const int s = listed[static_cast<size_t>(k)];
        text += k == 0 ? " " : ",";
        // Two states go on a line, and the break takes the place of the space after the comma.
        // Four states A to D give " A, B,", then an indented "C, $$or$$ D".
        if (onLine == 2) {
            text += "\n  ";
            onLine = 0;
        } else if (k > 0) {
            text += " ";
        }
        if (k > 0 && k == n - 1)
            text += "$$or$$ ";
        // The major state gets no prefix because it is the top of the nesting; for the lesser two
        // the stronger states satisfy the requirement as well.
        if (s == kMinor || s == kDecent)
            text += "$$AtLeast$$ ";
        text += entityStateName(s, true);
        ++onLine;
    }
    text += "\n";
}

} // namespace

// Builds the tooltip from top to bottom: title and description, what holds at every level, the
// effects at the current level and at the next, then the price. The level comes from the stat
// block, so the text follows the stats passed in and needs no entity.
void SkillDefinition::getDescriptionText(const Stats& stats, const CharacterClass* characterClass, int slotStat,
                                         bool skipMoney, String& text) const
{
    const int level = getLevelFromStats(stats, slotStat);
    text += makeMarkupCode('f', 7);
    text += baseName;
    // A skill without a per-level record does not grow, so its title carries no level.
    if (level > 0 && perLevel)
        text += " - " + Translation::makeToken("SkillLevel", "%d", level);
    text += "\n";
    if (!desc.empty())
        text += "\n" + desc + "\n";
    text += "\n";
    if (passive)
        text += color(kColorRoyalBlue) + "$$PassiveSkill$$\n" + pop();
    // With details switched off, or before the definitions exist, the tooltip ends here with just
    // the price added.
    if (!gGameDefinitions || !gGameDefinitions->getShowSkillDetails()) {
        appendNextPointCostText(stats, slotStat, skipMoney, text);
        return;
    }

    // Equal costs at levels 1 and 2 mean that the cost does not grow, so it is shown once here. A
    // growing cost is left to appendLevelEffects, which makes the opposite test and prints it for
    // each level.
    if (getPowerNeeded(1) == getPowerNeeded(2))
        text +=
            Translation::makeToken("PowerNeededX", "%s %d", powerName(characterClass).c_str(), getPowerNeeded(level)) +
            "\n";
    // The first flag that holds wins, so a skill with both AllEnemies and NeedsEnemy is described
    // as hitting all enemies.
    if (allEnemies)
        text += "$$TargetAllEnemiesInRange$$\n";
    else if (needsEnemy)
        text += "$$TargetCurrentEnemy$$\n";
    else if (allAllies)
        text += "$$TargetAllAllies$$\n";
    else if (self)
        text += needsFriend ? "$$TargetSelfOrFriend$$\n" : "$$TargetSelf$$\n";
    // 16 world units to the foot.
    if (minRange > 0.0f || maxRange > 0.0f)
        text += Translation::makeToken("RangeInFeet", "%.0f %.0f", minRange * 0.0625, maxRange * 0.0625) + "\n";
    text += "\n";
    if (extraEnemies == 1)
        text += "$$HitsOneExtraNearbyEnemy$$\n";
    else if (extraEnemies > 1)
        text += Translation::makeToken("HitsXExtraNearbyEnemies", "%d", extraEnemies) + "\n";
    if (interrupt)
        text += "$$InterruptsSpells$$\n";
    // This is the character's own attack speed, not a value of the record; the stat is in
    // thousandths, so 1500 reads as 1.50.
    if (showAttackTime)
        text.appendFormat("$$AttackTime$$: %0.2f\n", stats.get(kCharacterStatAttackSpeed) * 0.001);
    if (requiredEntityStateOne != 0)
        appendOneOfStates(requiredEntityStateOne, text);
    // Here nested states are not folded together: each bit that is set gets its name in the list.
    if (requiredEntityStateAll != 0) {
        text += "$$RequiresAll$$:";
        for (int s = 0; s < kEntityStateCount; ++s)
            if (requiredEntityStateAll & (1u << s))
                text += " " + entityStateName(s, true);
        text += "\n";
    }

    if (level > 0) {
        text.appendFormat("$$AtCurrentSkillLevel$$ (%d)\n", level);
        appendLevelEffects(level, stats, characterClass, text);
    } else {
        text += color(kColorRed) + "$$DontHaveThisSkill$$\n" + pop();
    }
    // Points can carry a skill past MaxSkillLevel, and isMaxed covers that too, so no next level
    // is offered beyond the limit.
    if (isMaxed(level)) {
        text += color(kColorGold) + "\n$$SkillMaxed$$" + pop();
    } else {
        text.appendFormat("\n$$AtNextSkillLevel$$ (%d)\n", level + 1);
        appendLevelEffects(level + 1, stats, characterClass, text);
        // A MaxSkillLevel of 0 means no limit, so no maximum is printed for it.
        if (basicSkill || maxSkillLevel > 0)
            text.appendFormat("$$MaxSkillLevel$$: %d\n", basicSkill ? 1 : maxSkillLevel);
    }
    appendNextPointCostText(stats, slotStat, skipMoney, text);
}

// Lists what the skill gives at one level, which should be 1 or more: at level 0 getStatMult
// answers 1.0, not 0, and every stat would get a multiplier line. getDescriptionText keeps to this
// by passing the current level only when it is above 0, and otherwise just level + 1.
void SkillDefinition::appendLevelEffects(int level, const Stats& stats, const CharacterClass* characterClass,
                                         String& text) const
{
    const String power = powerName(characterClass);
    if (!passive && getPowerNeeded(1) != getPowerNeeded(2))
        text += Translation::makeToken("PowerNeededX", "%s %d", power.c_str(), getPowerNeeded(level)) + "\n";

    const int characterLevel = stats.get(kCharacterStatLevel);
    for (int s = 0; s < kSkillStatCount; ++s) {
        const String name = characterStatName(s, true);
        const int change = getStatChange(level, s);
        // Flat changes are listed only when they are gains, while the multipliers below are listed
        // with either sign.
        if (change > 0) {
            text.appendFormat("+%d %s\n", change, name.c_str());
            // The chance is worked out from what this skill level adds, not from the character's
            // whole stat, and against the character's own level.
            if (s == kCharacterStatDisarmTrap && gGameDefinitions)
                text += "  " +
                        Translation::makeToken("ChanceToDisarmTrap", "%.1f%% %d",
                                               gGameDefinitions->getDisarmTrapChance(characterLevel, change) * 100.0,
                                               characterLevel) +
                        "\n";
        }
        if (const float mult = getStatMult(level, s); mult != 0.0f)
            text.appendFormat("%+.0f%% %s\n", bonusPercent(mult), name.c_str());
    }

    for (int d = 0; d < kDynamicStatCount; ++d) {
        const String name = dynamicStatName(d, true);
        if (const float change = getDynamicStatChange(level, d); change > 0.0f) {
            const String shown = d == kDynamicStatExtraPowerGainChance && characterClass
                                     ? Translation::makeToken("ExtraPowerGainChanceFormat", "%s", power.c_str())
                                     : name;
            // Extra damage is a plain amount; the other dynamic stats already hold percentages, so
            // a change of 5 prints as "+5.0%" without scaling.
            text.appendFormat(d == kDynamicStatExtraDamage ? "+%.0f %s\n" : "+%.1f%% %s\n", double(change),
                              shown.c_str());
        }
        if (const float mult = getDynamicStatMult(level, d); mult != 0.0f)
            text.appendFormat("%+.0f%% %s\n", bonusPercent(mult), name.c_str());
        if (const float change = getDefendingDynamicStatChange(level, d); change > 0.0f)
            text +=
                Translation::makeToken("XPercentLessChanceOfEnemyStat", "%.1f %s", double(change), name.c_str()) + "\n";
        if (const float mult = getDefendingDynamicStatMult(level, d); mult != 0.0f)
            text += Translation::makeToken("XChanceOfEnemyStat", "%+.0f%% %s", bonusPercent(mult), name.c_str()) + "\n";
    }

    // getDamageMult answers with the all-types value when there is one, so listing the types as
    // well would repeat the same percentage for each of them.
    if (const float all = getDamageMultAll(level); all != 0.0f) {
        text.appendFormat("%+.0f%% $$damage$$\n", bonusPercent(all));
    } else {
        for (int t = 0; t < kDamageTypeCount; ++t)
            if (const float mult = getDamageMult(t, level); mult != 0.0f)
                text += Translation::makeToken("PercentDamageType", "%+.0f%% $$%s$$", bonusPercent(mult),
                                               damageTypeName(t).c_str()) +
                        "\n";
    }
    if (const float rage = getDamagePerExtraRage(level); rage > 0.0f)
        text.appendFormat("%+.1f $$ExtraDamagePerRage$$\n", double(rage));
    if (const float cure = getCureEffectStrength(level); !cureEffectName.empty() && cure > 0.0f)
        text += Translation::makeToken("CuresXDamageTypePerSec", "%.1f $$%s$$", double(cure), cureEffectName.c_str()) +
                "\n";
    if (const float hate = getHateChange(level); hate != 0.0f)
        text.appendFormat("%+.0f $$EnemyHate$$\n", double(hate));
    // The record's own values decide whether a line is shown; the numbers are the level's.
    if (powerAdded != 0)
        text += Translation::makeToken(powerAddedOnKill ? "AddsPowerIfKillingBlow" : "AddsPower", "%d %s",
                                       getPowerAdded(level), power.c_str()) +
                "\n";
    if (haltsPowerDrop)
        text += "$$HaltsMomentumDrop$$\n";
    // With ProjMinDamage 10 and 3 in the per-level record, level 4 shows 10 + 3 x 3 = 19.
    if (projMinDamage > 0 || projMaxDamage > 0)
        text += Translation::makeToken("SkillXToYDamageType", "%d %d $$%s$$", getProjMinDamage(level),
                                       getProjMaxDamage(level), damageTypeName(projDamageType).c_str()) +
                "\n";
    if (projRadiusMinDamage > 0 || projRadiusMaxDamage > 0)
        text += Translation::makeToken("SkillXToYDamageTypeWithinRadius", "%d %d $$%s$$", getProjRadiusMinDamage(level),
                                       getProjRadiusMaxDamage(level), damageTypeName(projDamageType).c_str()) +
                "\n";
    if (minDamage > 0 || maxDamage > 0)
        text += Translation::makeToken("SkillXToYDamageType", "%d %d $$%s$$", getMinDamage(level), getMaxDamage(level),
                                       damageTypeName(damageType).c_str()) +
                "\n";
    // A tooltip has no target whose maximum health HealPercent could be taken from, so null is
    // passed. Only the flat Heal decides whether the line appears.
    if (heal > 0)
        text.appendFormat("$$Healing$$: %d\n", getHeal(nullptr, level));
    // The value is a fraction: 0.25 prints as 25%.
    if (reduceAllHate > 0.0f)
        text.appendFormat("$$ReducesHate$$ %.0f%%\n", getReduceAllHate(level) * 100.0);
    if (castTime > 0.0f)
        text += "$$CastTime$$: " + timeText(getCastTime(level)) + "\n";
    if (reuseTime > 0.0f)
        text += "$$ReuseTime$$: " + timeText(getReuseTime(level)) + "\n";
    if (statusEffect)
        text += statusEffect->getDescription(statusEffectPerLevel, level, characterLevel, characterClass);
}

void SkillDefinition::appendNextPointCostText(const Stats& stats, int slotStat, bool skipMoney, String& text) const
{
    // The level is worked out again from the stats, so this text can also be asked for on its own,
    // outside the tooltip.
    const int level = getLevelFromStats(stats, slotStat);
    if (isMaxed(level))
        return;
    String part;
    if (isBoughtWithPoints()) {
        const int cost = getCostForLevel(level);
        // Green means the character can pay; having exactly the cost is enough, here and for the
        // money below.
        part += color(stats.get(kCharacterStatSkillPointsLeft) >= cost ? kColorGreen : kColorRed);
        part.appendFormat("\n  $$SkillPoints$$: %d", cost);
        part += pop();
        // The training price follows from the skill points, and a price below 1 gets no line.
        if (const int money = getTrainingPrice(cost); !skipMoney && money >= 1) {
            part += color(money <= stats.get(kCharacterStatMoney) ? kColorGreen : kColorRed);
            part += "\n  $$Money$$: " + formatMoneyShort(money);
            part += pop();
        }
    } else {
        // Points cannot buy this kind of skill; it rises with its stat, so the line tells how much
        // of that stat is still lacking.
        const int missing = getMissingStatPoints(stats, level);
        part += color(kColorRed);
        part += Translation::makeToken("XMoreStatRequired", "%d %s", missing, characterStatName(statReq, true).c_str());
        // Only the level stat is counted in words that need a plural; the ending must come
        // directly after the token to join its last word.
        if (statReq == kCharacterStatLevel && gTranslation)
            part += gTranslation->getPluralEnding(missing);
        part += pop();
    }
    if (!part.empty())
        text += "$$CostForNextPoint$$: " + part;
}

void SkillDefinition::appendDecreaseCostText(const Stats& stats, int slotStat, String& text) const
{
    // The point given back is the one that led from L - 1 to L, hence the cost for L - 1: at level
    // 3 it is getCostForLevel(2), the price of the third point. This presumes a level of at least
    // 1.
    const int regained = getCostForLevel(getLevelFromStats(stats, slotStat) - 1);
    // Taking a point back costs three times its training price, so 200 becomes 600. The
    // multiplication saturates because a wrapped, negative price would pass the test below and
    // show as affordable.
    const int money = saturatingMultiply(3, getTrainingPrice(regained));
    text += "$$CostToDecrease$$:";
    text += color(money <= stats.get(kCharacterStatMoney) ? kColorGreen : kColorRed);
    text += "\n  $$Money$$: " + formatMoneyShort(money);
    text += pop();
    text.appendFormat("\n  $$SkillPointsRegained$$: %d", regained);
}
