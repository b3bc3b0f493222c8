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
#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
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

// Empty while the game definitions are not loaded, so callers can append the result without
// testing the pointer themselves.
String rarityColor(int rarity) { return gGameDefinitions ? gGameDefinitions->getMonsterColor(rarity) : String(); }

String levelNameOf(int levelIndex) { return gWorld ? gWorld->getLevelName(levelIndex) : String(); }

// A key with an argument block that holds no argument.
String tokenWithoutArguments(const String& key) { return Translation::joinToken(key, Translation::buildArgBlock("")); }

// The title of a kill: the unique monster, else the count of the monster (the
// kind's TitleList line, else the common key); the kind's line alone without a
// monster.
void appendKillTitle(QuestBase& q, String& title)
{
    // Goal 0 alone decides the title; further goals of the quest are not mentioned here.
    const MonsterType* target = q.getTarget(0);
    const String entry = q.titleEntry(q.textIndex);
    if (!target) {
        // Nothing to name: the kind's own line when it has one.
        if (!entry.empty())
            title += tokenWithoutArguments(entry);
        return;
    }
    // A unique or legend monster is named without a count, and the kind's own TitleList line is
    // not used for it.
    if (target->isUnique() || target->isLegend()) {
        title += Translation::makeToken("QuestTitleKillUniqueMonster", "%s",
                                        q.getMonsterName(true, false, 0, false, 1).c_str());
        return;
    }
    // The monster quest keeps its number in goal 0, other kinds in targetCount. The same n feeds
    // both "%d" and the choice of noun, so the two agree: 1 keeps the singular name, 5 takes the
    // plural.
    const int n = q.type == kQuestTypeMonsterQuest ? (q.goals.validIndex(0) ? q.goals[0].required : 0) : q.targetCount;
    // A TitleList line used here stands in for the common key, so its translation receives the
    // same two arguments: count first, then name.
    title += Translation::makeToken(entry.empty() ? String("QuestTitleKillMonsters") : entry, "%d %s", n,
                                    q.getMonsterName(true, false, 0, true, n).c_str());
}

// The M of the titles: coloured, goal 0 unless named, singular.
String m(const QuestBase& q, int goalIndex = 0, bool withKind = false)
{
    return q.getMonsterName(true, withKind, goalIndex, false, 1);
}

void token(String& title, const char* key, const String& a) { title += Translation::makeToken(key, "%s", a.c_str()); }

void token2(String& title, const char* key, const String& a, const String& b)
{
    title += Translation::makeToken(key, "%s %s", a.c_str(), b.c_str());
}

void countToken(String& title, const char* key, int count, const String& a)
{
    title += Translation::makeToken(key, "%d %s", count, a.c_str());
}

// The TitleList entry without arguments, else the row's key with one.
void entryOr(const QuestBase& q, String& title, const char* key, const String& argument)
{
    // An empty entry covers an index outside the list, a missing definition and a blank line
    // alike; all of them fall back to the row's key. A line that is found drops the argument.
    const String entry = q.titleEntry(q.textIndex);
    if (!entry.empty())
        title += tokenWithoutArguments(entry);
    else
        title += Translation::makeToken(key, "%s", argument.c_str());
}

} // namespace

// An empty result is the signal for "no line of its own"; appendKillTitle and entryOr test for it
// instead of checking the index.
String QuestBase::titleEntry(int index) const
{
    return definition && definition->titleList.validIndex(index) ? definition->titleList[static_cast<size_t>(index)]
                                                                 : String();
}

// Unlike titleEntry, which the titles call with textIndex, this one is called with npcIndex by
// titleTextLine and titleRevenge.
String QuestBase::textEntry(int index) const
{
    return definition && definition->textList.validIndex(index) ? definition->textList[static_cast<size_t>(index)]
                                                                : String();
}

// The monster has three sources: goal 0 for the goal kinds, a lookup by the definition's monster
// type for the siege, and the stored targetMonster for the rest. The result can be null, which
// getProgressText checks when the definition needs a monster.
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
    // The boss test comes first, so the target of a boss quest takes the boss colour even if it is
    // also unique or legend. A rarity of -1 means no colour, and the same test guards the closing
    // code below, so every opened colour is popped.
    if (coloured)
        rarity = isBoss()        ? kMonsterRarityBoss
                 : m->isUnique() ? kMonsterRarityUnique
                 : m->isLegend() ? kMonsterRarityLegend
                                 : -1;
    String text;
    if (rarity != -1)
        text += rarityColor(rarity);
    // The monster's own plural replaces the whole name only from a count of 2. Otherwise the
    // ending for the count is attached to the singular name, and with plural false the count has
    // no effect.
    if (plural && count >= 2 && !m->pluralName.empty())
        text += m->pluralName;
    else
        text += m->name + (plural ? pluralEnding(count) : String());
    if (rarity != -1)
        text += ColorSystem::getColorCode(kColorPop);
    // Added after the colour is popped, so the kind stays uncoloured. A unique X of base Y reads
    // "X, <article> Y,"; the trailing comma lets a sentence run on.
    if (withKind && !isBoss() && special && !m->baseName.empty())
        text.appendFormat(", %s %s,", article(m->baseName).c_str(), m->baseName.c_str());
    return text;
}

String QuestBase::getItemName(int count)
{
    // A default item in the definition wins over the item of the quest's area.
    if (definition && definition->defaultItem) {
        const DatabaseEntry& item = *definition->defaultItem;
        const String& plural = item.getString("NamePlural");
        if (count > 1 && !plural.empty())
            return plural;
        return item.getString("Name") + pluralEnding(count);
    }
    // The item belongs to the area of the first quest level. A missing world, level, area or entry
    // ends in an empty name.
    const Level* first = gWorld ? gWorld->getLevel(getQuestLevelA(false)) : nullptr;
    const DatabaseEntry* area = first && first->area ? first->area->getEntry() : nullptr;
    if (!area)
        return String();
    const String& single = area->getString("QuestItemName");
    // Counts 0 and 1 both return the bare singular here, while the default item above leaves those
    // counts to pluralEnding.
    if (count < 2)
        return single;
    const String& plural = area->getString("QuestItemNamePlural");
    return plural.empty() ? String(single + pluralEnding(count)) : plural;
}

String QuestBase::getLevelName(bool plain, bool second)
{
    const int first = getQuestLevelA(false);
    // secondQuestLevel is read only after getQuestLevelA has run, even when the first level is not
    // shown; keep this order unless that call is known to leave the field alone.
    const int shown = second ? secondQuestLevel : first;
    String text = ColorSystem::getColorCode(kColorGreen);
    // Only a dungeon level gets the two-part name with its parent. Plain texts, and calls without
    // a world, take the simple name; the green colour code and its pop enclose either form.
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
    // The name is filled in on first use and kept in npcName, so later calls return the stored
    // text. A name that is already set stays as it is, without a type added. Code that reads
    // npcName directly sees the type only after this has run.
    if (isTownNpcKind(type) && npcName.empty() && npcIndex >= 0 && npcIndex < getNumNpcs()) {
        npcName = getNpcName(npcIndex);
        const int npcType = getNpcType(npcIndex);
        // Both ends are excluded, so kNpcTypeNone adds nothing. A table name of X gives "
        // ($$NpcTypeX$$)", a token left for the showing side.
        if (npcType > kNpcTypeNone && npcType < kNpcTypeCount)
            npcName.appendFormat(" ($$NpcType%s$$)", gNpcTypeTable.numToName(static_cast<NpcType>(npcType)).c_str());
    }
    return npcName;
}

String QuestBase::getKillLine(const QuestGoal& goal) const
{
    // Builds its own name instead of calling getMonsterName: the monster's pluralName and the boss
    // colour play no part in this line.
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
    // The ending follows the colour pop, so only the name itself is coloured.
    line += pluralEnding(goal.required);
    if (special)
        line.appendFormat(" (%s)", m->baseName.c_str());
    // With 5 required, a count of 2 adds "(2 $$killed$$)", a count of 5 adds the completed token,
    // and 0 adds nothing.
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
    // Only the short form is replaced by the failed text; the full form goes on to the numbers
    // even for a failed quest.
    if (failed && !full)
        return Translation::makeToken("QuestProgressFailed");
    // With targetCount 10 and progress 4, 6 remain. The monster quest counts in goal 0 instead, so
    // 8 required and 3 counted leave 5.
    int remaining = targetCount - progress;
    if (type == kQuestTypeMonsterQuest)
        remaining = goals.validIndex(0) ? goals[0].required - goals[0].count : 0;

    // A kind's own function has the last word: progressNone ends here with an empty text, whereas
    // a null entry goes on to the common kill text.
    if (const auto progressOf = questKind(type).progress)
        return progressOf(*this, full, remaining);
    if (definition->boss || !definition->needsMonsterType)
        return String();
    if (!full)
        return Translation::makeToken("QuestProgressKillMonsterPartial", "%d", remaining);
    return Translation::makeToken("QuestProgressKillMonsterFull", "%d %s", remaining,
                                  getMonsterName(true, false, 0, true, remaining).c_str());
}

// Goals are searched as well as progress because the monster quest, for one, counts in its goals.
// A failure counts as progress, except for the kind ruled out first.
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
    // An active quest that needs a monster but has none in goal 0 is shown as an empty slot.
    if (!getTarget(0) && definition->needsMonsterType)
        return empty;
    String title;
    // The mark goes in front of the title and disappears once the quest is complete or failed. A
    // viewer level of -1 never matches, whatever the quest levels hold.
    if (!plain && viewer.level != -1 && !failed && !isComplete() &&
        (viewer.level == getQuestLevelA(false) || viewer.level == getQuestLevelB(false)))
        title += Translation::makeToken("QuestTitlePlayerInQuestLevel");
    // The kind's row supplies both the function and the key handed to it. Without a function the
    // kill title is used, except for a boss quest, which gets no body text.
    const QuestTitlePart& part = questKind(type).title;
    if (part.append)
        part.append(*this, part.key, plain, title);
    else if (!isBoss())
        appendKillTitle(*this, title);
    if (!plain) {
        // Completion is tested first, so a quest that is both complete and failed shows only the
        // completed mark.
        if (isComplete())
            title += " " + Translation::makeToken("QuestCompleted");
        else if (failed)
            title += " " + Translation::makeToken("QuestFailed");
    }
    return title;
}

// ---------------------------------------------------------------------------
// The kinds' titles and progress

namespace quest_parts {

// These functions share one signature so that the kind table can hold any of them. Each must
// append to title, not assign, because getTitle may already have put the level mark there.
void titlePlain(QuestBase&, const char* key, bool, String& title) { title += Translation::makeToken(key); }

void titleMonsterItems(QuestBase& q, const char* key, bool, String& title)
{
    const MonsterType* target = q.getTarget(0);
    // The last two "%s" touch, so the plural ending lands directly on the item name.
    title += Translation::makeToken(key, "%d %s %s%s", q.targetCount, monsterNameOf(target).c_str(),
                                    questItemNameOf(target).c_str(), pluralEnding(q.targetCount).c_str());
}

void titleMonsterAndItem(QuestBase& q, const char* key, bool, String& title)
{
    token2(title, key, m(q), questItemNameOf(q.getTarget(0)));
}

// The plain form fetches the name by its index, after a range check, and leaves npcName untouched.
// The other form goes through getNpcText, which may fill npcName and add the NPC's type.
void titleDeadlyPoison(QuestBase& q, const char* key, bool plain, String& title)
{
    token(title, key,
          plain ? (q.npcIndex >= 0 && q.npcIndex < q.getNumNpcs() ? q.getNpcName(q.npcIndex) : String())
                : String(q.getNpcText()));
}

void titleNpcText(QuestBase& q, const char* key, bool, String& title) { token(title, key, q.getNpcText()); }

void titleItems(QuestBase& q, const char* key, bool, String& title)
{
    countToken(title, key, q.targetCount, q.getItemName(q.targetCount));
}

// npcIndex selects a line of the definition's text list here; an index outside it gives an empty
// argument.
void titleTextLine(QuestBase& q, const char* key, bool, String& title) { token(title, key, q.textEntry(q.npcIndex)); }

void titleMonster(QuestBase& q, const char* key, bool, String& title) { token(title, key, m(q)); }

void titleTwoMonsters(QuestBase& q, const char* key, bool, String& title) { token2(title, key, m(q, 0), m(q, 1)); }

// The first name carries the kind of a unique or legend monster, the second is bare. For an
// ordinary monster both are the same.
void titleMonsterNamedTwice(QuestBase& q, const char* key, bool, String& title)
{
    token2(title, key, m(q, 0, true), m(q));
}

void titleKindName(QuestBase& q, const char* key, bool, String& title)
{
    token(title, key, monsterNameOf(q.getTarget(0)));
}

void titleMonstersPlural(QuestBase& q, const char* key, bool, String& title)
{
    // The fixed count of 2 only forces the plural name; no number appears in the title.
    token(title, key, q.getMonsterName(true, false, 0, true, 2));
}

void titleLevelCount(QuestBase& q, const char* key, bool, String& title)
{
    countToken(title, key, q.targetCount, levelNameOf(q.getQuestLevelA(false)));
}

void titleListedOrLevel(QuestBase& q, const char* key, bool, String& title)
{
    entryOr(q, title, key, levelNameOf(q.getQuestLevelA(false)));
}

// Reads npcName as it stands, so a name not yet filled in by getNpcText is passed on empty.
void titleListedOrNpc(QuestBase& q, const char* key, bool, String& title) { entryOr(q, title, key, q.npcName); }

void titleNpcName(QuestBase& q, const char* key, bool, String& title) { token(title, key, q.npcName); }

void titleRevenge(QuestBase& q, const char* key, bool, String& title)
{
    token2(title, key, q.npcName, q.textEntry(q.npcIndex));
}

void titleKidnapping(QuestBase& q, const char* key, bool, String& title)
{
    // The failed form names nobody. getTitle may still add its general failed mark behind it.
    if (q.failed)
        title += Translation::makeToken("QuestTitleKindappingFailed");
    else
        token(title, key, q.getNpcText());
}

void titleDelivery(QuestBase& q, const char* key, bool plain, String& title)
{
    if (plain)
        title += Translation::makeToken("QuestTitleDeliverySimple");
    else
        token(title, key, q.npcName);
}

// The key of the row is ignored, as both keys are fixed here. In the full form the kill title
// follows the recruit token directly, and a boss quest stops after the token.
void titleRecruit(QuestBase& q, const char*, bool plain, String& title)
{
    if (plain) {
        title += Translation::makeToken("QuestTitleRecruitSimple");
        return;
    }
    title += Translation::makeToken("QuestTitleRecruit");
    if (!q.isBoss())
        appendKillTitle(q, title);
}

void titleBoss(QuestBase& q, const char* key, bool, String& title)
{
    // The row's key serves only the boss form; other quests of the kind are titled like a plain
    // kill.
    if (!q.isBoss())
        appendKillTitle(q, title);
    else
        token(title, key, m(q));
}

String progressMonsterItems(QuestBase& q, bool full, int remaining)
{
    if (!full)
        return Translation::makeToken("QuestProgressMonsterItemPartial", "%d", remaining);
    const MonsterType* target = q.getProgressMonster();
    return Translation::makeToken("QuestProgressMonsterItemFull", "%d %s %s%s", remaining,
                                  monsterNameOf(target).c_str(), questItemNameOf(target).c_str(),
                                  pluralEnding(remaining).c_str());
}

String progressLevelItems(QuestBase& q, bool full, int remaining)
{
    if (!full)
        return Translation::makeToken("QuestProgressLevelItemPartial", "%d", remaining);
    // The item is named for the remaining count, so the noun turns singular when one is left.
    return Translation::makeToken("QuestProgressLevelItemFull", "%d %s", remaining, q.getItemName(remaining).c_str());
}

String progressBand(QuestBase& q, bool full, int)
{
    // Counts unfinished goals, not kills: goals at 3 of 3, 1 of 4 and 0 of 2 give 2. The remaining
    // count passed in is therefore ignored.
    int open = 0;
    for (const QuestGoal& goal : q.goals)
        if (goal.count < goal.required)
            ++open;
    return Translation::makeToken(full ? "QuestProgressMonsterGroupFull" : "QuestProgressMonsterGroupPartial", "%d %s",
                                  open, pluralEnding(open).c_str());
}

// The short and full forms are the same; only the number and its plural ending are passed.
String progressClearLevel(QuestBase&, bool, int remaining)
{
    return Translation::makeToken("QuestProgressClearLevel", "%d %s", remaining, pluralEnding(remaining).c_str());
}

String progressNone(QuestBase&, bool, int) { return String(); }

} // namespace quest_parts
