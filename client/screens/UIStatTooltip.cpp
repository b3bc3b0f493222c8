// The long tooltip of a statistic: for the attributes, the combat values,
// money, damage and the resistances it says what the number does, from the
// character's class, the game's rules and the generic monster at the local
// player's level.
#include <cmath>

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/screens/UIStatValue.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/Money.h"
#include "game/defs/MonsterBaseInfo.h"
#include "game/defs/SkillDefinition.h"
#include "game/enums/NameTables.h"

namespace {

constexpr const char* kGenericMonsterClass = "ClassMonsterGeneric";

PlayerClient* localPlayer() { return gGameClient ? gGameClient->getPlayer() : nullptr; }

// The generic monster's class and its attribute record; false when the
// database has either missing, so the combat texts fall back to the plain one.
bool findGenericMonster(const CharacterClass*& monsterClass, const MonsterBaseInfo*& info)
{
    // The class may already be set when a later step returns false, so callers use the two outputs
    // only after a true result.
    if (!gGameDefinitions || !gDatabase)
        return false;
    monsterClass = gGameDefinitions->findCharacterClassByEntryName(kGenericMonsterClass);
    if (!monsterClass)
        return false;
    const String monsterName = gGameDefinitions->getMonsterClassName(monsterClass->classIndex);
    // Either the class's own record or the common NPC record is enough. This only checks that one
    // exists; the numbers come from getMonsterBaseInfo.
    if (!gDatabase->findEntry("MonsterAttributes" + monsterName) && !gDatabase->findEntry("MonsterAttributesNpcBase"))
        return false;
    info = gGameDefinitions->getMonsterBaseInfo(monsterClass->classIndex);
    return info != nullptr;
}

String currentLine(const String& valueText) { return String::format("$$CurrentAmount$$: %s\n", valueText.c_str()); }

// The name is wrapped in the $$ marks, so it has to be a key: 13 and Strength give "$$StatAt$$ 13
// $$Strength$$:".
String statAtLine(int value, const String& name)
{
    return String::format("$$StatAt$$ %d $$%s$$:\n", value, name.c_str());
}

// Called once with the present value and once with one point more, so the player can compare the
// two blocks. All amounts are totals for x points, not the gain of a single point.
String intelligenceBlock(const CharacterClass& c, int x)
{
    String text;
    const int power = x * c.powerPerInt;
    if (power > 0)
        text.appendFormat("  +%d %s\n", power, c.powerName.c_str());
    // The class's base regeneration is part of the sum: 20 points at 0.05 with a base of 1 show
    // +2.00. A class that gains none from this attribute gets no line, even if its base is above
    // 0.
    if (c.powerRegenPerInt > 0.0f)
        text.appendFormat("  +%.2f %s $$RegenEverySecond$$\n",
                          static_cast<double>(static_cast<float>(x) * c.powerRegenPerInt + c.basePowerRegen),
                          c.powerName.c_str());
    // The factor is already in percent, so it is not multiplied by 100 as the strength factor is:
    // 20 points at 0.1 show +2.0%.
    text.appendFormat("  +%.1f%% $$CriticalHitSpellChance$$\n\n",
                      static_cast<double>(static_cast<float>(x) * c.criticalPerInt));
    return text;
}

String spiritBlock(const CharacterClass& c, int x)
{
    String text;
    if (c.powerRegenPerSpr > 0.0f)
        text.appendFormat("  +%.1f %s $$RegenEverySecond$$\n",
                          static_cast<double>(static_cast<float>(x) * c.powerRegenPerSpr + c.basePowerRegen),
                          c.powerName.c_str());
    // This line is written even when the amount is 0, unlike the regeneration and power lines
    // around it.
    text.appendFormat("  +%.1f $$ToElementalResistances$$\n",
                      static_cast<double>(static_cast<float>(x) * c.resistancePerSpr));
    const int power = x * c.powerPerSpr;
    if (power != 0)
        text.appendFormat("  +%d %s\n", power, c.powerName.c_str());
    // The closing blank line is added separately because the power line before it may be left out.
    text += "\n";
    return text;
}

} // namespace

void UIStatValue::appendNextSkillSection(int attribute, String& text) const
{
    const PlayerClient* player = localPlayer();
    // When no skill is short of this attribute, the section is left out and the tooltip ends after
    // the comparison.
    const SkillBase* skill = player ? player->findSkillLackingStat(attribute) : nullptr;
    const SkillDefinition* definition = skill ? skill->getDefinition() : nullptr;
    if (!definition)
        return;
    const int level = skill->getLevel();
    // The missing points are added to what the player has now: 25 with 7 missing asks for 32. The
    // query takes the skill's present level, while the text names the level after it.
    const int needed =
        player->getStatsBlock().get(attribute) + definition->getMissingStatPoints(player->getStatsBlock(), level);
    text += "$$NextBonusSkill$$:\n";
    text += Translation::makeToken("SkillLevelXAtYAttribute", "%s %d %d $$%s$$", definition->baseName.c_str(),
                                   level + 1, needed, statName.c_str());
}

// The text of a Normal stat by its index; false keeps the default text.
bool UIStatValue::buildAttributeText(String& text) const
{
    const auto* entity = dynamic_cast<const EntityClient*>(getEntity());
    const CharacterClass* c = entity ? entity->getCharacterClass() : nullptr;
    const PlayerClient* player = localPlayer();
    if (!c || !player)
        return false;
    const int v = getStatValue(0);
    // The level comes from the local player even if the shown stat belongs to another entity,
    // whereas the class comes from that entity.
    const int level = player->getStatsBlock().get(kCharacterStatLevel);
    const String title = highlightText.empty() ? String::format("$$%s$$\n\n", statName.c_str())
                                               : String::format("%s\n\n", highlightText.c_str());
    // This heading serves the five attributes only; the other cases build their own. It is put
    // together before the switch, so text stays untouched until a case has what it needs.
    const String head = title + String::format("$$BaseAmount$$: %s\n", getBaseAttributeText(true).c_str()) +
                        currentLine(getValueText(true));
    switch (statIndex) {
    case kCharacterStatPower: text = c->powerName + "\n" + getValueText(false); return true;
    case kCharacterStatStrength: {
        // The class keeps DamageMultPerStr divided by 100.
        const float d = c->damageMultPerStr * 100.0f;
        text = head;
        // With damageMultPerStr at 0.005, d is 0.5, so 20 points show +10.0% and the line for 21
        // points shows +10.5%.
        text.appendFormat("  +%.1f%% $$Damage$$\n\n", static_cast<double>(static_cast<float>(v) * d));
        text += statAtLine(v + 1, statName);
        text.appendFormat("  +%.1f%% $$Damage$$\n\n", static_cast<double>(static_cast<float>(v + 1) * d));
        // The number is the attribute's index in the player's stat block, 0 to 4 over the five
        // attribute cases. It has to match its case, or the section would name a skill that waits
        // for another attribute.
        appendNextSkillSection(0, text);
        return true;
    }
    case kCharacterStatDexterity:
        text = head;
        // The first pass needs no heading because head already ends with the current amount; the
        // second gets one for v + 1. Defense and attack both come from the class's own conversion
        // of dexterity.
        for (int x : {v, v + 1}) {
            if (x != v)
                text += statAtLine(x, statName);
            text.appendFormat("  +%d $$Defense$$\n", c->getDefenseFromDexterity(x));
            text.appendFormat("  +%d $$Attack$$\n\n", c->getAttackFromDexterity(x));
        }
        appendNextSkillSection(1, text);
        return true;
    case kCharacterStatVitality:
        text = head;
        // At 1.5 health per point, 10 points show +15.0 and the next block shows +16.5.
        text.appendFormat("  +%.1f $$Health$$\n\n", static_cast<double>(static_cast<float>(v) * c->healthPerVit));
        text += statAtLine(v + 1, statName);
        text.appendFormat("  +%.1f $$Health$$\n\n", static_cast<double>(static_cast<float>(v + 1) * c->healthPerVit));
        appendNextSkillSection(2, text);
        return true;
    case kCharacterStatIntelligence:
        text = head + intelligenceBlock(*c, v) + statAtLine(v + 1, statName) + intelligenceBlock(*c, v + 1);
        appendNextSkillSection(3, text);
        return true;
    case kCharacterStatSpirit:
        text = head + spiritBlock(*c, v) + statAtLine(v + 1, statName) + spiritBlock(*c, v + 1);
        appendNextSkillSection(4, text);
        return true;
    case kCharacterStatAttack:
    case kCharacterStatDefense:
    case kCharacterStatArmor: {
        const CharacterClass* monsterClass = nullptr;
        const MonsterBaseInfo* monster = nullptr;
        // Nothing has been written to text yet, so returning false keeps the caller's plain name
        // and value.
        if (!findGenericMonster(monsterClass, monster))
            return false;
        text = String::format("$$%s$$\n\n", statName.c_str()) + currentLine(getValueText(true));
        // The monster's dexterity at the player's level feeds both its defense and its attack, so
        // the attack and defense cases compare against the same opponent.
        const int dexterity = monster->getAttribute(1, level);
        if (statIndex == kCharacterStatAttack) {
            // getHitChance takes the attacker's attack first and the defender's defense second;
            // here the shown value attacks. A chance of 0.75 is printed as 75%.
            const float chance = gGameDefinitions->getHitChance(v, monsterClass->getDefenseFromDexterity(dexterity));
            text += Translation::makeToken("XChanceToHitLevelYMonster", "%.0f%% %d",
                                           static_cast<double>(chance * 100.0f), level);
        } else if (statIndex == kCharacterStatDefense) {
            // The roles are swapped: the monster attacks and the shown value defends, so a higher
            // value is good when the chance falls.
            const float chance = gGameDefinitions->getHitChance(monsterClass->getAttackFromDexterity(dexterity), v);
            text += Translation::makeToken("XChanceLevelYMonsterWillHitYou", "%.0f%% %d",
                                           static_cast<double>(chance * 100.0f), level);
        } else {
            // Uses the midpoint between the minimum share and 1. A minimum of 0.5 gives 0.75, so
            // 40 armor with a multiplier of 0.5 absorbs 15 points.
            const float absorbed = (gGameDefinitions->getArmorMinAbsorbPercent() + 1.0f) * 0.5f *
                                   static_cast<float>(v) * gGameDefinitions->getArmorAbsorbMultiplier();
            const float average =
                static_cast<float>(monster->getMinDamage(level) + monster->getMaxDamage(level)) * 0.5f;
            // 15 absorbed out of an average hit of 20 gives 75%, and 15 against 12 stops at 100%.
            // An average of 0 also takes the 1.0 branch, which keeps it out of the division.
            const float share = absorbed < average && average > 0.0f ? absorbed / average : 1.0f;
            text += Translation::makeToken("AbsorbXDamageFromLevelYMonster", "%.0f%% %d",
                                           static_cast<double>(share * 100.0f), level);
        }
        return true;
    }
    case kCharacterStatMinDamage:
        text = "$$Damage$$\n\n";
        // The minimum damage stat stands for the whole range: v is the lower end and getMaxValue()
        // the upper, with the widget's divider between them.
        text.appendFormat("%d %s %d $$DamagePerSuccessulHit$$", v, divider.c_str(), getMaxValue());
        return true;
    case kCharacterStatMoney:
        text = "$$Money$$\n\n" + formatMoneyLong(v) + "\n\n" + formatMoneyExchangeRates();
        return true;
    case kCharacterStatResistanceFire:
    case kCharacterStatResistanceCold:
    case kCharacterStatResistancePoison:
    case kCharacterStatResistanceLightning:
    case kCharacterStatResistanceMagic: {
        // The check comes before text is assigned, so the plain text survives when there are no
        // definitions.
        if (!gGameDefinitions)
            return false;
        const float factor = gGameDefinitions->getResistanceFactor(static_cast<float>(v), level);
        // The stat is mapped to its damage type, which lets the five resistances share one
        // sentence. A factor of 0.125 prints as 12.5%.
        const String& damage = damageTypeName(statToDamageType(static_cast<CharacterStat>(statIndex)));
        text = Translation::makeToken(statName) + "\n\n" + currentLine(getValueText(true));
        text += Translation::makeToken("AbsorbXYDamageFromLevelZMonster", "%.1f%% $$%s$$ %d",
                                       static_cast<double>(factor * 100.0f), damage.c_str(), level);
        return true;
    }
    default: return false;
    }
}

bool UIStatValue::getHighlightInfo(int x, int y, String& text, String& secondText)
{
    // A redirect that supplies its own information wins, and nothing below is added to it.
    if (getRedirectHighlightInfo(x, y, text, secondText))
        return true;
    if (!localPlayer())
        return false;
    // The plain name and value are written first as the fallback; the branches below replace them
    // only where they have something better.
    text = Translation::makeToken(statName) + "\n" + getValueText(false);
    if (statType != kStatTypeNormal) {
        if (statType == kStatTypeCovenant && statIndex == kCovenantStatMoney)
            text = String::format("$$Money$$\n\n%d $$Crystals$$", getStatValue(0));
        else if (statType == kStatTypeOther && statIndex == kStatOtherIndexDps && getEntity())
            text = String::format("$$DPS$$\n\n%.1f $$DamagePerSecond$$",
                                  static_cast<double>(getEntity()->getDamagePerSecond()));
    } else {
        const auto* entity = dynamic_cast<const EntityClient*>(getEntity());
        // A Normal stat needs an entity with a class. Without one there is no tooltip, although
        // text has already been filled.
        if (!entity || !entity->getCharacterClass())
            return false;
        // The result can be ignored, because each path that returns false leaves text as it was.
        buildAttributeText(text);
    }
    if (!highlightText.empty())
        text += highlightText;
    if (hasHighlightTextSource())
        text += buildHighlightText();
    return true;
}
