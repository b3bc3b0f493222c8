// The quest log's description: the plain title, the story of the kind, then the
// sections (time, place, level, progress, return, reward, fail conditions).
// Like the title it holds tokens only; the viewer's side translates it.
#include <cmath>

#include "engine/core/Saturate.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/Money.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/quests/QuestBase.h"
#include "game/quests/QuestTextParts.h"
#include "game/quests/defs/QuestDefinition.h"

namespace {

using questtext::article;
using questtext::kQuestGivers;
using questtext::kVendors;
using questtext::pluralEnding;
using questtext::questItemNameOf;

const String& nameOf(const MonsterType* monsterType) { return questtext::monsterNameOf(monsterType); }

const String& kindNameOf(const MonsterType* monsterType)
{
    static const String none;
    return monsterType ? monsterType->baseName : none;
}

// A pronoun by the NPC's gender, as a token that is itself one argument.
String pronoun(bool male, const char* maleKey, const char* femaleKey)
{
    return Translation::makeToken(male ? maleKey : femaleKey);
}

// The kinds whose place is named without a label.
bool isUnlabelledLocation(QuestType type)
{
    switch (type) {
    case kQuestTypeLevelQuestItem:
    case kQuestTypeClearLevel:
    case kQuestTypeScoutLocation:
    case kQuestTypeArmorsmithLevelQuestItem:
    case kQuestTypeWeaponsmithLevelQuestItem:
    case kQuestTypeStoryVoskGraves:
    case kQuestTypeStoryMorratFindItem: return true;
    default: return false;
    }
}

} // namespace

String QuestBase::getDescription(int viewerLevel, const Time& now, const String& viewerName)
{
    if (level == -1 || !definition || (!getTarget(0) && definition->needsMonsterType))
        return String();
    const QuestDefinition& def = *definition;
    String text = getTitle(true, Position(-1, Vector2())) + "\n\n";
    getQuestLevelA(false);

    const MonsterType* target = getTarget(0);
    // The M of the tables: coloured, singular, goal 0, without kind unless asked.
    auto m = [this](bool withKind = false, int goalIndex = 0) {
        return getMonsterName(true, withKind, goalIndex, false, 1);
    };
    auto plural = [this](int count) { return getMonsterName(true, false, 0, true, count); };
    auto goalCount = [this](int i) { return goals.validIndex(i) ? goals[static_cast<size_t>(i)].count : 0; };
    // T: the TextList entry at the text index; a list without it shows no story.
    const String t = textEntry(textIndex);
    const bool hasT = !t.empty();
    auto killLines = [this, &text] {
        for (const QuestGoal& goal : goals)
            text += getKillLine(goal);
    };
    auto killLine = [&] {
        text += "$$Kill$$ ";
        if (!def.boss)
            text.appendFormat("%d ", targetCount);
        text += plural(targetCount);
        if (target && (target->isUnique() || target->isLegend()))
            text.appendFormat(" (%s)", kindNameOf(target).c_str());
        text += ".";
    };
    auto talkList = [&](const NpcType* types, int count) {
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += "\n";
            text += Translation::makeToken("QuestTextTutorialTalkTo", "$$NpcType%s$$",
                                           gNpcTypeTable.numToName(types[i]).c_str());
            if (goalCount(i) > 0)
                text += " $$QuestTextTutorialPartCompleted$$";
        }
    };

    if (type == kQuestTypeRecruit)
        text +=
            Translation::makeToken("QuestTextRecruit", "%s %d%s %s", npcName.c_str(), recruitLevel,
                                   gTranslation ? gTranslation->getOrdinalSuffix(recruitLevel).c_str() : "",
                                   gGameDefinitions ? gGameDefinitions->getCharacterClassName(0, true).c_str() : "");

    // Two newlines end a kill line, a boss text and the tutorial lists; one
    // ends every other story.
    bool doubleEnd = false;
    switch (type) {
    case kQuestTypeMonsterQuestItem:
    case kQuestTypePlague:
    case kQuestTypeArmorsmithMonsterQuestItem:
    case kQuestTypeWeaponsmithMonsterQuestItem:
        if (hasT)
            text += Translation::makeToken(t, "%d %s %s%s", targetCount, nameOf(target).c_str(),
                                           questItemNameOf(target).c_str(), pluralEnding(targetCount).c_str());
        break;
    case kQuestTypeStoryQuellinNullifier:
        text += Translation::makeToken("QuestTextQuellinNullifier", "%s %s %s", m().c_str(),
                                       questItemNameOf(target).c_str(), viewerName.c_str());
        break;
    case kQuestTypeDeadlyPoison:
    case kQuestTypePetrify:
        text += Translation::makeToken(type == kQuestTypeDeadlyPoison ? "QuestTextDeadlyPoison" : "QuestTextPetrify",
                                       "%s %d %s %s%s", getNpcText().c_str(), targetCount, nameOf(target).c_str(),
                                       questItemNameOf(target).c_str(), pluralEnding(targetCount).c_str());
        break;
    case kQuestTypeKidnapping:
        if (failed)
            text += Translation::makeToken("QuestTextKidnappingFailed");
        else if (hasT)
            text += Translation::makeToken(
                t, "%s %s %s", m(true).c_str(), getNpcText().c_str(),
                pronoun(isNpcMale(), "QuestMalePronounKidnapping", "QuestFemalePronounKidnapping").c_str());
        break;
    case kQuestTypeSiege:
        if (hasT)
            text += Translation::makeToken(t, "%d", targetCount);
        break;
    case kQuestTypeLevelQuestItem:
    case kQuestTypeArmorsmithLevelQuestItem:
    case kQuestTypeWeaponsmithLevelQuestItem:
        if (hasT)
            text += Translation::makeToken(t, "%d %s", targetCount, getItemName(targetCount).c_str());
        break;
    case kQuestTypeStoryVoskGraves:
    case kQuestTypeStoryMorratFindItem:
        text += Translation::makeToken(type == kQuestTypeStoryVoskGraves ? "QuestTextVoskGraves"
                                                                         : "QuestTextMorratFindItem",
                                       "%d %s", targetCount, getItemName(targetCount).c_str());
        break;
    case kQuestTypePoisonedSupply:
        text += Translation::makeToken("QuestTextPoisonedSupply", "%s %d %s", textEntry(npcIndex).c_str(), targetCount,
                                       getItemName(targetCount).c_str());
        break;
    case kQuestTypeKillMonsterGroup:
        if (hasT)
            text += Translation::makeToken(t, "%s", m().c_str());
        killLines();
        break;
    case kQuestTypeMeeting:
        if (hasT)
            text += Translation::makeToken(t, "%s %s %s", m(true).c_str(), m(true, 1).c_str(),
                                           getLevelName(false, false).c_str());
        killLines();
        break;
    case kQuestTypeStoryBellamOrvanDassel:
        text += Translation::makeToken("QuestTextBellamOrvanDassel");
        killLines();
        break;
    case kQuestTypeRescueNpc:
    case kQuestTypeDelivery:
        if (hasT)
            text += Translation::makeToken(t, "%s", npcName.c_str());
        break;
    case kQuestTypeStoryBellamRescue:
        text += Translation::makeToken("QuestTextBellamRescue", "%s", npcName.c_str());
        break;
    case kQuestTypeEscort:
        if (hasT)
            text += Translation::makeToken(t, "%s %s %s", npcName.c_str(), getLevelName(false, false).c_str(),
                                           getLevelName(false, true).c_str());
        break;
    case kQuestTypeTrigger:
        if (hasT)
            text += Translation::joinToken(t, Translation::buildArgBlock(""));
        break;
    case kQuestTypeClearLevel:
        if (hasT)
            text += Translation::makeToken(t, "%s %d", getLevelName(true, false).c_str(), targetCount);
        break;
    case kQuestTypeScoutLocation:
        if (hasT)
            text += Translation::makeToken(t, "%s", getLevelName(true, false).c_str());
        break;
    case kQuestTypeUniqueMonsterSpotted:
    case kQuestTypeAssassin:
        if (hasT)
            text += Translation::makeToken(t, "%s", m(true).c_str());
        break;
    case kQuestTypeStoryKillVoskScout:
        text += Translation::makeToken("QuestTextKillVoskScout", "%s %s %s", m(true).c_str(), m().c_str(),
                                       viewerName.c_str());
        break;
    case kQuestTypeStoryKillBellamPartner:
        text += Translation::makeToken("QuestTextKillBellamPartner", "%s", m().c_str());
        break;
    case kQuestTypeStoryKillMorratGuard:
    case kQuestTypeStoryKillQuellinMage:
        text += Translation::makeToken(type == kQuestTypeStoryKillMorratGuard ? "QuestTextKillMorratGuard"
                                                                              : "QuestTextKillQuellinMage",
                                       "%s %s", m(true).c_str(), m().c_str());
        break;
    case kQuestTypeMonsterScout:
        if (hasT)
            text += Translation::makeToken(t, "%s", nameOf(target).c_str());
        break;
    case kQuestTypeRenegade:
        if (hasT) {
            const bool male = isNpcMale();
            text += Translation::makeToken(
                t, "%s %s %s", getNpcText().c_str(),
                pronoun(male, "QuestMalePronounRenegade1", "QuestFemalePronounRenegade1").c_str(),
                pronoun(male, "QuestMalePronounRenegade2", "QuestFemalePronounRenegade2").c_str());
        }
        break;
    case kQuestTypeRenegadeAttack:
        if (hasT) {
            const bool male = isNpcMale();
            text += Translation::makeToken(
                t, "%s %s %s", getNpcText().c_str(),
                pronoun(male, "QuestMalePronounRenegadeAttack1", "QuestFemalePronounRenegadeAttack1").c_str(),
                pronoun(male, "QuestMalePronounRenegadeAttack2", "QuestFemalePronounRenegadeAttack2").c_str());
        }
        break;
    case kQuestTypeGhostRevenge:
        if (hasT)
            text += Translation::makeToken(t, "%s %s %s %s", getNpcText().c_str(), m().c_str(),
                                           article(kindNameOf(target)).c_str(), kindNameOf(target).c_str());
        break;
    case kQuestTypeRevenge:
        text += Translation::makeToken("QuestTextRevenge", "%s %s %s %s", m().c_str(), textEntry(npcIndex).c_str(),
                                       article(kindNameOf(target)).c_str(), kindNameOf(target).c_str());
        break;
    case kQuestTypeTreasureMap:
    case kQuestTypeThief:
        if (hasT)
            text += Translation::makeToken(t);
        break;
    case kQuestTypeTutorialEquipWeapon: text += Translation::makeToken("QuestTextTutorialEquipWeapon"); break;
    case kQuestTypeTutorialGetQuest: text += Translation::makeToken("QuestTextTutorialGetQuest"); break;
    case kQuestTypeTutorialUseSlot: text += Translation::makeToken("QuestTextTutorialUseSlot"); break;
    case kQuestTypeTutorialInvestigateHouse: {
        static const char* const kHouse[] = {"$$QuestTextHouseGate$$",      "$$QuestTextHouseLifestone$$",
                                             "$$QuestTextHousePedestal$$",  "$$QuestTextHouseStash$$",
                                             "$$QuestTextHouseBookshelf$$", "$$QuestTextHouseCovStash$$"};
        text += Translation::makeToken("QuestTextTutorialInvestigateHouse");
        for (int i = 0; i < 6; ++i) {
            if (i > 0)
                text += "\n";
            text += kHouse[i];
            if (goalCount(i) > 0)
                text += " $$QuestTextTutorialPartCompleted$$";
        }
        doubleEnd = true;
        break;
    }
    case kQuestTypeTutorialTalkToQuestGivers:
        text += Translation::makeToken("QuestTextTutorialTalkToQuestGivers");
        talkList(kQuestGivers, 3);
        doubleEnd = true;
        break;
    case kQuestTypeTutorialTalkToVendors:
        text += Translation::makeToken("QuestTextTutorialTalkToVendors");
        talkList(kVendors, 5);
        doubleEnd = true;
        break;
    case kQuestTypeTutorialCovenantTrade: text += Translation::makeToken("QuestTextTutorialCovenantTrade"); break;
    case kQuestTypeStoryVoskArmy:
    case kQuestTypeStoryMorratHorde:
        text += Translation::makeToken(type == kQuestTypeStoryVoskArmy ? "QuestTextVoskArmy" : "QuestTextMorratHorde",
                                       "%s %d %s", m().c_str(), targetCount, plural(targetCount).c_str());
        break;
    case kQuestTypeStoryQuellinArmy:
        text += Translation::makeToken("QuestTextQuellinArmy", "%s %d", m().c_str(), targetCount);
        break;
    case kQuestTypeWarAgainstBarbarians:
        if (hasT)
            text += Translation::makeToken(t, "%s", plural(2).c_str());
        break;
    case kQuestTypeMonsterQuest: {
        const int required = goals.validIndex(0) ? goals[0].required : 0;
        if (hasT)
            text += Translation::makeToken(t, "%s %d", plural(required).c_str(), required);
        break;
    }
    case kQuestTypeKillMonsters:
        if (hasT)
            text += Translation::makeToken(t, "%s %d", plural(2).c_str(), targetCount);
        break;
    case kQuestTypeUprising:
        if (hasT)
            text += Translation::makeToken(t, "%s", plural(2).c_str());
        killLine();
        doubleEnd = true;
        break;
    default:
        killLine();
        doubleEnd = true;
        if (def.boss) {
            const char* key = type == kQuestTypeBossKnight   ? "QuestTextVosk"
                              : type == kQuestTypeBossLord   ? "QuestTextBellam"
                              : type == kQuestTypeBossPrince ? "QuestTextMorrat"
                              : type == kQuestTypeBossKing   ? "QuestTextQuellin"
                                                             : nullptr;
            if (key && type == kQuestTypeBossLord)
                text = Translation::makeToken(key, "%s %s", m().c_str(), viewerName.c_str());
            else if (key)
                text = Translation::makeToken(key, "%s", m().c_str());
        }
        break;
    }
    text += doubleEnd ? "\n\n" : "\n";
    appendDescriptionSections(text, viewerLevel, now);
    return text;
}

void QuestBase::appendDescriptionSections(String& text, int viewerLevel, const Time& now)
{
    const QuestDefinition& def = *definition;
    if (def.maxTime > 0.0f && !isComplete())
        text += "$$TimeLeft$$: " + Time::secondsToString(getTimeLeft(now), true, 0.0f) + "\n";
    if (getQuestLevelA(false) != -1) {
        if (def.boss)
            text += "$$Location$$: ";
        else if (!isUnlabelledLocation(type))
            text += "$$KnownLocation$$: ";
        text += getLevelName(false, false) + "\n";
    }
    if (level >= 1 && !def.hideLevel)
        text.appendFormat("$$QuestLevel$$: %d\n", level);
    if (def.optional)
        text += "\n$$QuestOptional$$\n";
    if (hasProgress())
        text += isComplete() ? String("$$ProgressCompleted$$\n") : getProgressText(false);
    text += "\n";

    if (def.returnForReward) {
        if (def.returnToMonster)
            text += Translation::makeToken("TalkToMonster", "%s %s", getMonsterName(false, false, 1, false, 1).c_str(),
                                           getLevelName(false, false).c_str());
        else if (def.returnToSpecificNpc && type == kQuestTypeRevenge)
            text += Translation::makeToken("TalkToRevenge", "%s", npcName.c_str());
        else if (def.returnToSpecificNpc)
            text += Translation::makeToken("TalkToSpecificNpc", "%s %s", npcName.c_str(),
                                           getLevelName(false, false).c_str());
        else
            text += Translation::makeToken("TalkToNpcType", "$$NpcType%s$$",
                                           gNpcTypeTable.numToName(static_cast<NpcType>(def.returnNpcType)).c_str());
    }

    const float mult = gGameDefinitions ? gGameDefinitions->getGoalMult(viewerLevel, level) : 1.0f;
    const int xp = saturatingInt(std::trunc(static_cast<double>(xpReward) * static_cast<double>(mult)));
    const int score = getScore();
    if (xp > 0 || moneyReward > 0 || score > 0 || def.armorReward || def.weaponReward) {
        Array<String> parts;
        if (xp != 0)
            parts.push_back(String::format("%d $$XP$$", xp));
        if (score != 0)
            parts.push_back(Translation::formatNumber(score) + " $$Score$$");
        if (moneyReward != 0)
            parts.push_back(formatMoneyShort(moneyReward));
        if (def.armorReward)
            parts.push_back("$$RandomArmorReward$$");
        if (def.weaponReward)
            parts.push_back("$$RandomWeaponReward$$");
        text += "$$Reward$$: ";
        for (int i = 0; i < parts.count(); ++i) {
            if (i > 0)
                text += " & ";
            text += parts[static_cast<size_t>(i)];
        }
        text += "\n";
    }

    switch (type) {
    case kQuestTypeRecruit: text += "$$FailConditionsRecruit$$"; break;
    case kQuestTypeRescueNpc:
    case kQuestTypeEscort:
    case kQuestTypeKidnapping: text += "$$FailConditionsRescue$$"; break;
    case kQuestTypeDelivery: text += "$$FailConditionsDelivery$$"; break;
    default: break;
    }
}
