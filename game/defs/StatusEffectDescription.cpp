// The text the player reads for a status effect: its duration, description,
// every stat and damage change, its restrictions and its conditions, built from
// translation tokens and numbers and translated when it is shown.
#include <cmath>

#include "engine/core/Saturate.h"
#include "engine/core/Time.h"
#include "engine/loc/Translation.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/StatusEffectBase.h"

namespace {

// Without the definitions every GameSystem value reads as an absent key would.
const GameDefinitions& definitions()
{
    // Static, so that the reference handed out stays valid after the return.
    static const GameDefinitions none;
    return gGameDefinitions ? *gGameDefinitions : none;
}

String timeText(float seconds) { return Time::secondsToString(seconds, false, 0.05f); }

// Values of the definition D at level L, with P holding the increase per level.
class Levelled {
public:
    // Below level 2 the pointer is dropped and the steps are 0, so the readers below need only
    // test the pointer. Level 4 gives 3 steps.
    Levelled(const StatusEffectBase* perLevel, int level)
        : p_(level >= 2 ? perLevel : nullptr), steps_(level >= 2 ? level - 1 : 0)
    {
    }

    // The caller passes the base value and names the same field for the increase: 5 with 2 per
    // level at level 4 is 5 + 3 x 2 = 11.
    float operator()(float d, float StatusEffectBase::*field) const
    {
        return p_ ? d + static_cast<float>(steps_) * (p_->*field) : d;
    }
    int operator()(int32_t d, int32_t StatusEffectBase::*field) const
    {
        // Summed in 64 bits and limited to the int range, as are the stat and damage readers
        // below.
        return p_ ? saturatingInt(static_cast<double>(int64_t{d} + int64_t{steps_} * (p_->*field))) : d;
    }
    float at(float d, Array<float> StatusEffectBase::*field, int i) const
    {
        // The index is not checked here. The StatusEffectBase constructor gives these arrays
        // kDynamicStatCount elements, and callers must stay below that.
        return p_ ? d + static_cast<float>(steps_) * (p_->*field)[static_cast<size_t>(i)] : d;
    }
    int stat(int32_t d, Stats StatusEffectBase::*field, int i) const
    {
        return p_ ? saturatingInt(static_cast<double>(int64_t{d} + int64_t{steps_} * (p_->*field).get(i))) : d;
    }
    int damage(int32_t d, std::array<int32_t, kDamageTypeCount> StatusEffectBase::*field, int t) const
    {
        return p_ ? saturatingInt(
                        static_cast<double>(int64_t{d} + int64_t{steps_} * (p_->*field)[static_cast<size_t>(t)]))
                  : d;
    }
    const StatusEffectBase* perLevel() const { return p_; }
    int steps() const { return steps_; }

private:
    const StatusEffectBase* p_;
    int steps_;
};

} // namespace

String StatusEffectBase::getDescription(const CharacterClass* characterClass) const
{
    // The members already hold the values for the level the effect was loaded at, so no per-level
    // increase is passed.
    return getDescription(nullptr, 1, 0, characterClass);
}

// Appends one line per property that applies, in a fixed order. Some sections test the levelled
// value, others the base value: stat multipliers, dynamic stats and damage bonuses get no line
// when their base is 0, even if perLevel would add something.
String StatusEffectBase::getDescription(const StatusEffectBase* perLevel, int atLevel, int enemyLevel,
                                        const CharacterClass* characterClass) const
{
    const GameDefinitions& defs = definitions();
    const Levelled lv(perLevel, atLevel);
    // Without a class the general token stands in, to be translated along with the rest.
    const String powerName = characterClass ? characterClass->powerName : String("$$Power$$");
    // The fraction passes through getBonusMult before it becomes a percentage, so the number shown
    // need not be x times 100.
    auto bonusPercent = [&defs](float x) { return static_cast<double>(100.0f * defs.getBonusMult(x, true)); };
    String text;

    // Duration, scaled by strength against the enemy's level where the effect has one.
    float duration = getTotalTime(perLevel, atLevel);
    if (duration > 0.0f && !forever) {
        // Changes duration itself, so the tick count and the totals further down follow the scaled
        // time. For example, a factor of 1.2 turns 10 seconds into 12. An effect that lasts
        // forever skips this and keeps its plain total time.
        if (strengthTime > 0.0f)
            duration *= getStrengthEffect(lv(strengthTime, &StatusEffectBase::strengthTime), enemyLevel);
        text.appendFormat("$$Duration$$: %s", timeText(duration).c_str());
        if (strengthTime > 0.0f)
            text += " (" + Translation::makeToken("LevelXEnemy", "%d", enemyLevel) + ")";
        text += "\n";
    }

    if (!desc.empty()) {
        text += "\n" + desc + "\n";
        // A written description can replace the generated lines: with details switched off the
        // text stops here, after duration and description. An effect without a description gets
        // its details regardless of the setting.
        if (!defs.getShowStatusEffectDetails())
            return text;
    }

    for (int s = 0; s < kStatCount; ++s) {
        const String statName = characterStatName(s, true);
        const int change = lv.stat(statChange.get(s), &StatusEffectBase::statChange, s);
        if (change != 0) {
            // The stats from extra money to magic chance are shown as percentages, which depends
            // on their order in the enum. Health regeneration is kept in hundredths, so 150 reads
            // +1.5.
            if (s >= kCharacterStatExtraMoney && s <= kCharacterStatMagicChance)
                text.appendFormat("%+d%% %s\n", change, statName.c_str());
            else if (s == kCharacterStatHealthRegen)
                text.appendFormat("%+.1f %s\n", static_cast<double>(change) / 100.0, statName.c_str());
            else
                text.appendFormat("%+d %s\n", change, statName.c_str());
        }
        if (statMult.get(s) != 0) {
            // Both parts are in thousandths: 250 with 50 per level at level 3 is 0.25 + 0.1 =
            // 0.35. The product is made in 64 bits so that many levels cannot overflow it.
            float m = static_cast<float>(statMult.get(s)) / 1000.0f;
            if (lv.perLevel())
                m += static_cast<float>(lv.perLevel()->statMult.get(s) * static_cast<int64_t>(lv.steps())) / 1000.0f;
            text.appendFormat("%+.0f%% %s\n", bonusPercent(m), statName.c_str());
        }
    }

    for (int d = 0; d < kDynamicStatCount; ++d) {
        const size_t i = static_cast<size_t>(d);
        const String statName = dynamicStatName(d, true);
        // The change is already a percentage and is printed as it is, 5 as 5.0%, whereas the
        // multiplier below is a fraction and goes through bonusPercent. A negative chance gets no
        // line; a negative multiplier does.
        if (dynamicStatChange[i] > 0.0f)
            text += Translation::makeToken(
                        "XChanceOfDynamicStat", "%.1f%% %s",
                        static_cast<double>(lv.at(dynamicStatChange[i], &StatusEffectBase::dynamicStatChange, d)),
                        statName.c_str()) +
                    "\n";
        if (dynamicStatMult[i] != 0.0f) {
            // With a class at hand, the power gain multiplier is named after that class's own
            // power instead of the general stat name.
            const String multName =
                characterClass && d == kDynamicStatPowerGainMult ? String(powerName + " $$Gain$$") : statName;
            text.appendFormat("%+.0f%% %s\n",
                              bonusPercent(lv.at(dynamicStatMult[i], &StatusEffectBase::dynamicStatMult, d)),
                              multName.c_str());
        }
        if (defendingDynamicStatChange[i] > 0.0f)
            text += Translation::makeToken("XChanceOfDynamicStat", "%.1f%% %s",
                                           static_cast<double>(lv.at(defendingDynamicStatChange[i],
                                                                     &StatusEffectBase::defendingDynamicStatChange, d)),
                                           statName.c_str()) +
                    "\n";
        if (defendingDynamicStatMult[i] != 0.0f)
            text.appendFormat(
                "%+.0f%% %s\n",
                bonusPercent(lv.at(defendingDynamicStatMult[i], &StatusEffectBase::defendingDynamicStatMult, d)),
                statName.c_str());
    }

    const float tick = lv(tickTime, &StatusEffectBase::tickTime);
    // Counts whole ticks within the strength-scaled duration: 10 seconds at 3 a tick gives 3. A
    // tick time of 0 gives no ticks instead of a division by zero.
    const int ticks = tick > 0.0f ? saturatingInt(std::floor(duration / tick)) : 0;

    const float hc = lv(healthChange, &StatusEffectBase::healthChange);
    // Damage is given per tick with its sign removed. Healing of limited length is given as a
    // total: 4 a tick over 3 ticks reads +12.0.
    if (hc < 0.0f)
        text +=
            Translation::makeToken("XDamageEveryY", "%.1f %s", static_cast<double>(-hc), timeText(tick).c_str()) + "\n";
    else if (hc > 0.0f && forever)
        text += Translation::makeToken("XHealthEachSecond", "+%.1f", static_cast<double>(hc)) + "\n";
    else if (hc > 0.0f)
        text += Translation::makeToken("XHealthOverY", "+%.1f %s", static_cast<double>(hc * static_cast<float>(ticks)),
                                       timeText(duration).c_str()) +
                "\n";

    if (healthChangePercent != 0.0f && tick > 0.0f) {
        // Turns a fraction per tick into a percentage per second: 0.02 every 2 seconds reads 1.0%.
        const double perSecond = static_cast<double>(healthChangePercent * 100.0f / tick);
        if (healthChangePercent > 0.0f)
            text += Translation::makeToken("RegeneratesXHealthPerSecond", "%.1f%%", perSecond) + "\n";
        else
            text.appendFormat("%.1f%% $$DamagePerSecond$$\n", perSecond);
    }

    const float steal = lv(lifeSteal, &StatusEffectBase::lifeSteal);
    if (steal > 0.0f)
        text.appendFormat("%.0f%% $$LifeStolenPerHit$$\n", static_cast<double>(steal * 100.0f));

    const float pc = lv(powerChange, &StatusEffectBase::powerChange);
    // A lasting effect shows the amount of one tick, a limited one the sum over its ticks: 5 a
    // tick with 3 ticks reads 15.0. Drains keep their minus sign.
    if (pc != 0.0f) {
        if (forever)
            text += Translation::makeToken("XPowerEveryY", "%.1f %s %s", static_cast<double>(pc), powerName.c_str(),
                                           timeText(tickTime).c_str());
        else
            text +=
                Translation::makeToken("XPowerOverY", "%.1f %s %s", static_cast<double>(pc * static_cast<float>(ticks)),
                                       powerName.c_str(), timeText(duration).c_str());
        text += "\n";
    }

    if (powerChangePercent > 0.0f && tick > 0.0f)
        text += Translation::makeToken("RegeneratesPowerPerSecond", "%.1f%%",
                                       static_cast<double>(powerChangePercent * 100.0f / tick)) +
                "\n";

    const int leech = lv(powerLeechPerHit, &StatusEffectBase::powerLeechPerHit);
    if (leech != 0)
        text += Translation::makeToken("LeachesXPowerPerHit", "%d %s", leech, powerName.c_str()) + "\n";

    const int onHit = lv(damageOnHit, &StatusEffectBase::damageOnHit);
    if (onHit != 0)
        text += Translation::makeToken("CausesXDamageEachTimeHit", "%d", onHit) + "\n";
    const float onHitPercent = lv(damageOnHitPercent, &StatusEffectBase::damageOnHitPercent);
    // This fraction comes from the entry without a division by 100, unlike lifeSteal, so an entry
    // value of 0.25 reads 25%. The power burn below works the same way.
    if (onHitPercent > 0.0f)
        text += Translation::makeToken("CausesXPercentDamageEachTimeHit", "%.0f%%",
                                       static_cast<double>(onHitPercent * 100.0f)) +
                "\n";

    if (powerBurnPerHitPercent > 0.0f)
        text += Translation::makeToken("BurnsXPowerEachSuccessfulHit", "%.0f%%",
                                       static_cast<double>(powerBurnPerHitPercent * 100.0f)) +
                "\n";

    for (int t = 0; t < kDamageTypeCount; ++t) {
        const size_t i = static_cast<size_t>(t);
        // One bound above 0 is enough, and both are then printed, so 0 and 20 read +0 20%.
        if (extraMinDamagePercent[i] > 0 || extraMaxDamagePercent[i] > 0)
            text +=
                Translation::makeToken("SkillXToYDamageType", "+%d %d%% $$%s$$",
                                       lv.damage(extraMinDamagePercent[i], &StatusEffectBase::extraMinDamagePercent, t),
                                       lv.damage(extraMaxDamagePercent[i], &StatusEffectBase::extraMaxDamagePercent, t),
                                       damageTypeName(t).c_str()) +
                "\n";
    }
    if (extraMinDamagePercentElemental > 0 || extraMaxDamagePercentElemental > 0)
        text += Translation::makeToken(
                    "XToYRandomElementalDamage", "+%d %d%%",
                    lv(extraMinDamagePercentElemental, &StatusEffectBase::extraMinDamagePercentElemental),
                    lv(extraMaxDamagePercentElemental, &StatusEffectBase::extraMaxDamagePercentElemental)) +
                "\n";

    for (int t = 0; t < kDamageTypeCount; ++t) {
        const size_t i = static_cast<size_t>(t);
        if (damageMult[i] == 0.0f)
            continue;
        // Unlike the other values this one follows any per-level definition, at every level.
        const float steps = static_cast<float>(atLevel) - 1.0f;
        // Level 1 adds nothing, and level 0 takes one step away: 0.3 with 0.1 per level becomes
        // 0.2.
        const float value = perLevel ? damageMult[i] + steps * perLevel->damageMult[i] : damageMult[i];
        text.appendFormat("%+.0f%% $$%s$$ $$damage$$\n", bonusPercent(value), damageTypeName(t).c_str());
    }

    // Shows the full amount for the level; the strength already lost is not considered.
    const int absorb = lv(absorbDamage, &StatusEffectBase::absorbDamage);
    if (absorb != 0)
        text += Translation::makeToken("AbsorbsUpToXDamage", "%d", absorb) + "\n";
    if (absorbAllDamage)
        text += "$$AbsorbsAllDamage$$\n";

    // One line stands for the three restrictions together; the separate lines, including the one
    // for spells, appear only when the three are not all set.
    if (cantAttack && cantUseSkills && cantMove) {
        text += "$$FreezesTarget$$\n";
    } else {
        if (cantUseSpells)
            text += "$$PreventsUsingSpells$$\n";
        if (cantUseSkills)
            text += "$$PreventsUsingSkills$$\n";
        if (cantMove)
            text += "$$PreventsMovement$$\n";
    }

    if (damageBreaks)
        text += "$$AnyDamageBreaksEffect$$\n";
    if (mustFocus)
        text += "$$MustFocusToKeepEffect$$\n";
    if (mustPartiallyFocus)
        text += "$$AttackingOrSkillDisruptsEeffect$$\n";

    if (entityStates != 0) {
        text += "$$Causes$$:";
        // Tests one bit per state, so the names come out in enum order whatever their order in the
        // entry.
        for (int state = 0; state < kEntityStateCount; ++state)
            if (entityStates & (1u << state))
                text += " " + entityStateName(state, true);
        text += "\n";
    }

    if (onlyWhenRaiding)
        text += "$$OnlyActiveWhenRaiding$$\n";
    // Each section closes its line with a newline, so a text that is not empty ends with one. It
    // stays empty when nothing applies.
    return text;
}
