// The quest's small texts and its title. They hold no words of any language:
// translation tokens and colour codes that the showing side translates.
#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/quests/QuestBase.h"
#include "game/quests/QuestTextParts.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

using questtext::article;
using questtext::monsterNameOf;
using questtext::pluralEnding;
using questtext::questItemNameOf;

String rarityColor(int rarity) { return gGameDefinitions ? gGameDefinitions->getMonsterColor(rarity) : String(); }

String levelNameOf(int levelIndex) { return gWorld ? gWorld->getLevelName(levelIndex) : String(); }

// A key with an argument block that holds no argument.
String tokenWithoutArguments(const String& key) { return Translation::joinToken(key, Translation::buildArgBlock("")); }

} // namespace

String QuestBase::titleEntry(int index) const
{
    return definition && definition->titleList.validIndex(index) ? definition->titleList[static_cast<size_t>(index)]
                                                                 : String();
}

String QuestBase::textEntry(int index) const
{
    return definition && definition->textList.validIndex(index) ? definition->textList[static_cast<size_t>(index)]
                                                                : String();
}

MonsterType* QuestBase::getProgressMonster() const
{
    if (isGoalTargetKind(type))
        return getTarget(0);
    if (type == kQuestTypeSiege)
        return definition && gGameDefinitions ? gGameDefinitions->findMonsterType(definition->monsterType) : nullptr;
    return targetMonster;
}

// ---------------------------------------------------------------------------
// Small texts

String QuestBase::getMonsterName(bool coloured, bool withKind, int goalIndex, bool plural, int count) const
{
    const MonsterType* m = getTarget(goalIndex);
    if (!m)
        return String();
    const bool special = m->isUnique() || m->isLegend();
    int rarity = -1;
    if (coloured)
        rarity = isBoss()        ? kMonsterRarityBoss
                 : m->isUnique() ? kMonsterRarityUnique
                 : m->isLegend() ? kMonsterRarityLegend
                                 : -1;
    String text;
    if (rarity != -1)
        text += rarityColor(rarity);
    if (plural && count >= 2 && !m->pluralName.empty())
        text += m->pluralName;
    else
        text += m->name + (plural ? pluralEnding(count) : String());
    if (rarity != -1)
        text += ColorSystem::getColorCode(kColorPop);
    if (withKind && !isBoss() && special && !m->baseName.empty())
        text.appendFormat(", %s %s,", article(m->baseName).c_str(), m->baseName.c_str());
    return text;
}

String QuestBase::getItemName(int count)
{
    if (definition && definition->defaultItem) {
        const DatabaseEntry& item = *definition->defaultItem;
        const String& plural = item.getString("NamePlural");
        if (count > 1 && !plural.empty())
            return plural;
        return item.getString("Name") + pluralEnding(count);
    }
    const Level* first = gWorld ? gWorld->getLevel(getQuestLevelA(false)) : nullptr;
    const DatabaseEntry* area = first && first->area ? first->area->getEntry() : nullptr;
    if (!area)
        return String();
    const String& single = area->getString("QuestItemName");
    if (count < 2)
        return single;
    const String& plural = area->getString("QuestItemNamePlural");
    return plural.empty() ? String(single + pluralEnding(count)) : plural;
}

String QuestBase::getLevelName(bool plain, bool second)
{
    const int first = getQuestLevelA(false);
    const int shown = second ? secondQuestLevel : first;
    String text = ColorSystem::getColorCode(kColorGreen);
    if (!plain && gWorld && gWorld->isDungeonLevel(shown)) {
        const Level* level = gWorld->getLevel(shown);
        if (level && level->parentLevel)
            text += Translation::makeToken("LevelUnderLevel", "%s %s", levelNameOf(shown).c_str(),
                                           level->parentLevel->getName().c_str());
    } else {
        text += levelNameOf(shown);
    }
    text += ColorSystem::getColorCode(kColorPop);
    return text;
}

const String& QuestBase::getNpcText()
{
    if (isTownNpcKind(type) && npcName.empty() && npcIndex >= 0 && npcIndex < getNumNpcs()) {
        npcName = getNpcName(npcIndex);
        const int npcType = getNpcType(npcIndex);
        if (npcType > kNpcTypeNone && npcType < kNpcTypeCount)
            npcName.appendFormat(" ($$NpcType%s$$)", gNpcTypeTable.numToName(static_cast<NpcType>(npcType)).c_str());
    }
    return npcName;
}

String QuestBase::getKillLine(const QuestGoal& goal) const
{
    const MonsterType* m = goal.monsterType;
    if (!m)
        return String();
    const bool special = m->isUnique() || m->isLegend();
    String line = "$$Kill$$ ";
    if (goal.required > 1)
        line.appendFormat("%d ", goal.required);
    if (special)
        line += rarityColor(m->isUnique() ? kMonsterRarityUnique : kMonsterRarityLegend);
    line += m->name;
    if (special)
        line += ColorSystem::getColorCode(kColorPop);
    line += pluralEnding(goal.required);
    if (special)
        line.appendFormat(" (%s)", m->baseName.c_str());
    if (goal.count > 0) {
        if (goal.count < goal.required)
            line.appendFormat("(%d $$killed$$)", goal.count);
        else
            line += "$$QuestTextTutorialPartCompleted$$";
    }
    line += "\n";
    return line;
}

String QuestBase::getProgressText(bool full)
{
    if (!definition)
        return String();
    const MonsterType* m = getProgressMonster();
    if (!m && definition->needsMonsterType)
        return String();
    if (failed && !full)
        return Translation::makeToken("QuestProgressFailed");
    int remaining = targetCount - progress;
    if (type == kQuestTypeMonsterQuest)
        remaining = goals.validIndex(0) ? goals[0].required - goals[0].count : 0;

    if (isMonsterItemKind(type)) {
        if (!full)
            return Translation::makeToken("QuestProgressMonsterItemPartial", "%d", remaining);
        return Translation::makeToken("QuestProgressMonsterItemFull", "%d %s %s%s", remaining, monsterNameOf(m).c_str(),
                                      questItemNameOf(m).c_str(), pluralEnding(remaining).c_str());
    }
    if (isLevelItemKind(type)) {
        if (!full)
            return Translation::makeToken("QuestProgressLevelItemPartial", "%d", remaining);
        return Translation::makeToken("QuestProgressLevelItemFull", "%d %s", remaining, getItemName(remaining).c_str());
    }
    switch (type) {
    case kQuestTypeKillMonsterGroup:
    case kQuestTypeStoryBellamOrvanDassel:
    case kQuestTypeMeeting: {
        int open = 0;
        for (const QuestGoal& goal : goals)
            if (goal.count < goal.required)
                ++open;
        return Translation::makeToken(full ? "QuestProgressMonsterGroupFull" : "QuestProgressMonsterGroupPartial",
                                      "%d %s", open, pluralEnding(open).c_str());
    }
    case kQuestTypeClearLevel:
        return Translation::makeToken("QuestProgressClearLevel", "%d %s", remaining, pluralEnding(remaining).c_str());
    case kQuestTypeScoutLocation:
    case kQuestTypeRenegade:
    case kQuestTypeEscort:
    case kQuestTypeTreasureMap:
    case kQuestTypeGhostRevenge:
    case kQuestTypeRevenge:
    case kQuestTypeUniqueMonsterSpotted:
    case kQuestTypeKidnapping:
    case kQuestTypeRenegadeAttack:
    case kQuestTypeAssassin:
    case kQuestTypeMonsterScout:
    case kQuestTypeStoryKillVoskScout:
    case kQuestTypeStoryKillBellamPartner:
    case kQuestTypeStoryKillMorratGuard:
    case kQuestTypeStoryKillQuellinMage:
    case kQuestTypeWarAgainstBarbarians:
    case kQuestTypeTrigger: return String();
    default: break;
    }
    if (definition->boss || !definition->needsMonsterType)
        return String();
    if (!full)
        return Translation::makeToken("QuestProgressKillMonsterPartial", "%d", remaining);
    return Translation::makeToken("QuestProgressKillMonsterFull", "%d %s", remaining,
                                  getMonsterName(true, false, 0, true, remaining).c_str());
}

bool QuestBase::hasProgress() const
{
    if (type == kQuestTypeWarAgainstBarbarians)
        return false;
    if (progress > 0 || failed)
        return true;
    for (const QuestGoal& goal : goals)
        if (goal.count > 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Title

String QuestBase::getTitle(bool plain, const Position& viewer)
{
    const String empty = Translation::makeToken("QuestSlotEmpty");
    if (!isActive() || !definition)
        return empty;
    if (!getTarget(0) && definition->needsMonsterType)
        return empty;
    String title;
    if (!plain && viewer.level != -1 && !failed && !isComplete() &&
        (viewer.level == getQuestLevelA(false) || viewer.level == getQuestLevelB(false)))
        title += Translation::makeToken("QuestTitlePlayerInQuestLevel");
    if (type == kQuestTypeRecruit) {
        if (plain)
            return Translation::makeToken("QuestTitleRecruitSimple");
        title += Translation::makeToken("QuestTitleRecruit");
    }
    appendKindTitle(plain, title);
    if (!plain) {
        if (isComplete())
            title += " " + Translation::makeToken("QuestCompleted");
        else if (failed)
            title += " " + Translation::makeToken("QuestFailed");
    }
    return title;
}

void QuestBase::appendKindTitle(bool plain, String& title)
{
    const MonsterType* target = getTarget(0);
    // The M of the rows: coloured, goal 0 unless named, singular.
    auto m = [this](int goalIndex = 0, bool withKind = false) {
        return getMonsterName(true, withKind, goalIndex, false, 1);
    };
    auto token = [&title](const String& key, const String& a) {
        title += Translation::makeToken(key, "%s", a.c_str());
    };
    auto token2 = [&title](const String& key, const String& a, const String& b) {
        title += Translation::makeToken(key, "%s %s", a.c_str(), b.c_str());
    };
    auto countToken = [&title](const String& key, int count, const String& a) {
        title += Translation::makeToken(key, "%d %s", count, a.c_str());
    };
    // ScoutLocation, RescueNpc and Trigger: the TitleList entry without
    // arguments, else the fixed key with one.
    auto entryOr = [this, &title](const char* key, const String& argument) {
        const String entry = titleEntry(textIndex);
        if (!entry.empty())
            title += tokenWithoutArguments(entry);
        else
            title += Translation::makeToken(key, "%s", argument.c_str());
    };

    switch (type) {
    case kQuestTypeMonsterQuestItem:
    case kQuestTypeArmorsmithMonsterQuestItem:
    case kQuestTypeWeaponsmithMonsterQuestItem:
        title += Translation::makeToken("QuestTitleMonsterQuestItem", "%d %s %s%s", targetCount,
                                        monsterNameOf(target).c_str(), questItemNameOf(target).c_str(),
                                        pluralEnding(targetCount).c_str());
        return;
    case kQuestTypeStoryQuellinNullifier: token2("QuestTitleQuellinNullifier", m(), questItemNameOf(target)); return;
    case kQuestTypeDeadlyPoison:
        token("QuestTitleDeadlyPoison",
              plain ? (npcIndex >= 0 && npcIndex < getNumNpcs() ? getNpcName(npcIndex) : String())
                    : String(getNpcText()));
        return;
    case kQuestTypePetrify: token("QuestTitlePetrify", getNpcText()); return;
    case kQuestTypePlague: title += Translation::makeToken("QuestTitlePlague"); return;
    case kQuestTypeLevelQuestItem:
    case kQuestTypeArmorsmithLevelQuestItem:
    case kQuestTypeWeaponsmithLevelQuestItem:
        countToken("QuestTitleLevelQuestItem", targetCount, getItemName(targetCount));
        return;
    case kQuestTypeStoryVoskGraves: countToken("QuestTitleVoskGraves", targetCount, getItemName(targetCount)); return;
    case kQuestTypeStoryMorratFindItem:
        countToken("QuestTitleMorratFindItem", targetCount, getItemName(targetCount));
        return;
    case kQuestTypePoisonedSupply: token("QuestTitlePoisonedSupply", textEntry(npcIndex)); return;
    case kQuestTypeKillMonsterGroup: token("QuestTitleMonsterGroup", m()); return;
    case kQuestTypeMeeting: token2("QuestTitleMeeting", m(0), m(1)); return;
    case kQuestTypeStoryBellamOrvanDassel: title += Translation::makeToken("QuestTitleBellamOrvanDassel"); return;
    case kQuestTypeClearLevel:
        countToken("QuestTitleClearLevel", targetCount, levelNameOf(getQuestLevelA(false)));
        return;
    case kQuestTypeScoutLocation: entryOr("QuestTitleScoutLocation", levelNameOf(getQuestLevelA(false))); return;
    case kQuestTypeRescueNpc: entryOr("QuestTitleRescueNpc", npcName); return;
    case kQuestTypeStoryBellamRescue: token("QuestTitleBellamRescue", npcName); return;
    case kQuestTypeKidnapping:
        if (failed)
            title += Translation::makeToken("QuestTitleKindappingFailed");
        else
            token("QuestTitleKindapping", getNpcText());
        return;
    case kQuestTypeSiege: title += Translation::makeToken("QuestTitleSiege"); return;
    case kQuestTypeEscort: token("QuestTitleEscort", npcName); return;
    case kQuestTypeTrigger: entryOr("QuestTitleTrigger", npcName); return;
    case kQuestTypeDelivery:
        if (plain)
            title += Translation::makeToken("QuestTitleDeliverySimple");
        else
            token("QuestTitleDelivery", npcName);
        return;
    case kQuestTypeUprising: token("QuestTitleUprising", monsterNameOf(target)); return;
    case kQuestTypeWarAgainstBarbarians:
        token("QuestTitleWarAgainstBarbarians", getMonsterName(true, false, 0, true, 2));
        return;
    case kQuestTypeStoryVoskArmy: token("QuestTitleVoskArmy", monsterNameOf(target)); return;
    case kQuestTypeStoryMorratHorde: token("QuestTitleMorratHorde", monsterNameOf(target)); return;
    case kQuestTypeStoryQuellinArmy: token("QuestTitleQuellinArmy", monsterNameOf(target)); return;
    case kQuestTypeRenegade:
    case kQuestTypeRenegadeAttack: token("QuestTitleRenegade", npcName); return;
    case kQuestTypeGhostRevenge: token("QuestTitleGhostRevenge", npcName); return;
    case kQuestTypeRevenge: token2("QuestTitleRevenge", npcName, textEntry(npcIndex)); return;
    case kQuestTypeTreasureMap: title += Translation::makeToken("QuestTitleTreasureMap"); return;
    case kQuestTypeTutorialEquipWeapon: title += Translation::makeToken("QuestTitleTutorialEquipWeapon"); return;
    case kQuestTypeTutorialGetQuest: title += Translation::makeToken("QuestTitleTutorialGetQuest"); return;
    case kQuestTypeTutorialUseSlot: title += Translation::makeToken("QuestTitleTutorialUseSlot"); return;
    case kQuestTypeTutorialInvestigateHouse:
        title += Translation::makeToken("QuestTitleTutorialInvestigateHouse");
        return;
    case kQuestTypeTutorialTalkToQuestGivers:
        title += Translation::makeToken("QuestTitleTutorialTalkToQuestGivers");
        return;
    case kQuestTypeTutorialTalkToVendors: title += Translation::makeToken("QuestTitleTutorialTalkToVendors"); return;
    case kQuestTypeTutorialCovenantTrade: title += Translation::makeToken("QuestTitleTutorialCovenantTrade"); return;
    case kQuestTypeThief: title += Translation::makeToken("QuestTitleThief"); return;
    case kQuestTypeMonsterScout: token("QuestTitleMonsterScout", monsterNameOf(target)); return;
    case kQuestTypeStoryKillVoskScout: token("QuestTitleKillVoskScout", m()); return;
    case kQuestTypeStoryKillBellamPartner: token("QuestTitleKillBellamPartner", m()); return;
    case kQuestTypeStoryKillMorratGuard: token2("QuestTitleKillMorratGuard", m(0, true), m()); return;
    case kQuestTypeStoryKillQuellinMage: token2("QuestTitleKillQuellinMage", m(0, true), m()); return;
    default: break;
    }

    if (!isBoss()) {
        appendKillTitle(title);
        return;
    }
    switch (type) {
    case kQuestTypeBossKnight: token("QuestTitleVosk", m()); break;
    case kQuestTypeBossLord: token("QuestTitleBellam", m()); break;
    case kQuestTypeBossPrince: token("QuestTitleMorrat", m()); break;
    case kQuestTypeBossKing: token("QuestTitleQuellin", m()); break;
    default: break;
    }
}

void QuestBase::appendKillTitle(String& title)
{
    const MonsterType* target = getTarget(0);
    const String entry = titleEntry(textIndex);
    if (!target) {
        // Nothing to name: the kind's own line when it has one.
        if (!entry.empty())
            title += tokenWithoutArguments(entry);
        return;
    }
    if (target->isUnique() || target->isLegend()) {
        title += Translation::makeToken("QuestTitleKillUniqueMonster", "%s",
                                        getMonsterName(true, false, 0, false, 1).c_str());
        return;
    }
    const int n = type == kQuestTypeMonsterQuest ? (goals.validIndex(0) ? goals[0].required : 0) : targetCount;
    title += Translation::makeToken(entry.empty() ? String("QuestTitleKillMonsters") : entry, "%d %s", n,
                                    getMonsterName(true, false, 0, true, n).c_str());
}
