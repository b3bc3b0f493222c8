// The quest log's description: the plain title, the story of the kind, then the
// sections (time, place, level, progress, return, reward, fail conditions).
// Like the title it holds tokens only; the viewer's side translates it.
#include <cmath>
#include <iterator>

#include "engine/core/Saturate.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/Money.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/quests/QuestBase.h"
#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/QuestTextParts.h"
#include "game/quests/defs/QuestDefinition.h"

namespace {

using questtext::article;
using questtext::kHouseParts;
using questtext::kQuestGivers;
using questtext::kVendors;
using questtext::pluralEnding;
using questtext::questItemNameOf;

const String& nameOf(const MonsterType* monsterType) { return questtext::monsterNameOf(monsterType); }

// Returns a reference, so the answer for no monster type has to be a string that outlives the
// call. The static empty one serves for that; a temporary would dangle in callers that keep the
// reference.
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

} // namespace

// What a story part tells with: the quest, the text so far and the viewer.
struct QuestStory {
    // The story borrows the quest, the text and the viewer's name by reference, so it must not
    // outlive the getDescription call that builds it.
    QuestBase& quest;
    // The very string getDescription is building, with the title already in it. Most parts append
    // to it; the two boss parts may overwrite it.
    String& text;
    const String& viewerName;
    // T: the TextList entry at the text index; a list without it shows no story.
    const String t;

    // The story's key: the row's, else T; empty for none.
    String line(const char* key) const { return key ? String(key) : t; }
    // The M of the tables: coloured, singular, goal 0, without kind unless asked.
    String m(bool withKind = false, int goalIndex = 0) const
    {
        // The last two arguments ask for the singular form. Goal index 1 reaches the second
        // monster of a quest such as a meeting.
        return quest.getMonsterName(true, withKind, goalIndex, false, 1);
    }
    // The count travels with the plural flag, so the name can fit the number that is shown beside
    // it.
    String plural(int count) const { return quest.getMonsterName(true, false, 0, true, count); }
    // An index without a goal reads as 0, so a fixed list longer than the quest's goals shows its
    // extra lines as not yet done.
    int goalCount(int i) const { return quest.goals.validIndex(i) ? quest.goals[static_cast<size_t>(i)].count : 0; }
    // Can be null: getDescription insists on a target just for definitions that need a monster
    // type. The story parts have to cope with that.
    const MonsterType* target() const { return quest.getTarget(0); }
    void killLines()
    {
        // One line per goal in goal order, for quests whose goals each name a monster of their
        // own.
        for (const QuestGoal& goal : quest.goals)
            text += quest.getKillLine(goal);
    }
    // Two newlines end a kill line, a boss text and the tutorial lists; one
    // ends every other story.
    bool killLine()
    {
        // The default story, and the tail of several others. With a target count of 5 it appends
        // "$$Kill$$ 5 ", the plural name and a full stop.
        const MonsterType* kind = target();
        text += "$$Kill$$ ";
        // A boss line leaves the number out, so the name follows the verb directly.
        if (!quest.definition->boss)
            text.appendFormat("%d ", quest.targetCount);
        text += plural(quest.targetCount);
        // Uniques and legends carry a name of their own, so the base name goes in brackets to tell
        // the player what sort of monster to look for.
        if (kind && (kind->isUnique() || kind->isLegend()))
            text.appendFormat(" (%s)", kindNameOf(kind).c_str());
        text += ".";
        return true;
    }
    // A line per NPC type, marked once its goal is reached.
    bool talkList(const char* key, const NpcType* types, int count)
    {
        // The key gives the heading. Entry i of the types is paired with goal i, so the table and
        // the quest's goals must keep the same order; otherwise the wrong line gets the completed
        // mark.
        text += Translation::makeToken(key);
        for (int i = 0; i < count; ++i) {
            // The newline goes between entries, not after the last one, because getDescription
            // ends the story itself once it sees the returned true.
            if (i > 0)
                text += "\n";
            // The argument is a token in its own right, built from the type's table name, so the
            // NPC type is translated on the viewer's side too.
            text += Translation::makeToken("QuestTextTutorialTalkTo", "$$NpcType%s$$",
                                           gNpcTypeTable.numToName(types[i]).c_str());
            if (goalCount(i) > 0)
                text += " $$QuestTextTutorialPartCompleted$$";
        }
        return true;
    }
};

// Puts the text together in a fixed order: title, story, one or two newlines, then the sections.
// The viewer's level matters for the reward line alone, and the viewer's name for the few stories
// that address the player.
String QuestBase::getDescription(int viewerLevel, const Time& now, const String& viewerName)
{
    // A quest without a level or definition has nothing to describe and gives an empty string. So
    // does one that lacks a target its definition needs, since its story would have no monster to
    // name.
    if (level == -1 || !definition || (!getTarget(0) && definition->needsMonsterType))
        return String();
    String text = getTitle(true, Position(-1, Vector2())) + "\n\n";
    getQuestLevelA(false);
    // The text entry is looked up once here and kept in the story, where line() falls back on it
    // for rows without a key.
    QuestStory story{*this, text, viewerName, textEntry(textIndex)};
    const QuestStoryPart& part = questKind(type).story;
    // A kind without a story function gets the kill line. The result says how the story ends: true
    // for a blank line after it, false for a single newline.
    const bool doubleEnd = part.tell ? part.tell(story, part.key) : story.killLine();
    text += doubleEnd ? "\n\n" : "\n";
    appendDescriptionSections(text, viewerLevel, now);
    return text;
}

// Appends each section that applies and skips the others. Sections end their own lines, so one can
// be left out without leaving a gap.
void QuestBase::appendDescriptionSections(String& text, int viewerLevel, const Time& now)
{
    // Dereferenced without a test: getDescription has already returned when there is no
    // definition.
    const QuestDefinition& def = *definition;
    // Needs a time limit and an unfinished quest, so the countdown disappears once the goals are
    // met.
    if (def.maxTime > 0.0f && !isComplete())
        text += "$$TimeLeft$$: " + Time::secondsToString(getTimeLeft(now), true, 0.0f) + "\n";
    // Level index -1 means there is no place to name, and the whole line is dropped. The trait for
    // an unlabelled place removes the label alone; the level name is still written.
    if (getQuestLevelA(false) != -1) {
        if (def.boss)
            text += "$$Location$$: ";
        else if (!questKind(type).has(kQuestTraitUnlabelledPlace))
            text += "$$KnownLocation$$: ";
        text += getLevelName(false, false) + "\n";
    }
    // Levels below 1 are not shown, whatever the definition says about hiding them.
    if (level >= 1 && !def.hideLevel)
        text.appendFormat("$$QuestLevel$$: %d\n", level);
    if (def.optional)
        text += "\n$$QuestOptional$$\n";
    // The completed line takes the place of the progress text, so the two are not shown together.
    if (hasProgress())
        text += isComplete() ? String("$$ProgressCompleted$$\n") : getProgressText(false);
    text += "\n";

    // The cases run from special to general and the first match wins. Revenge must be tested
    // before the plain specific NPC, because its token takes the name without a place.
    if (def.returnForReward) {
        // Goal index 1 names the monster to return to; index 0 is the quest's target.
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

    // The multiplier depends on the viewer's level against the quest's, so two players can read
    // different experience for one quest. Without game definitions the reward is shown unscaled.
    const float mult = gGameDefinitions ? gGameDefinitions->getGoalMult(viewerLevel, level) : 1.0f;
    // The product is formed in double and its fraction cut off, not rounded. A reward of 150 at a
    // multiplier of 0.75 gives 112.5 and is shown as 112.
    const int xp = saturatingInt(std::trunc(static_cast<double>(xpReward) * static_cast<double>(mult)));
    const int score = getScore();
    // Keeps the reward label from appearing with nothing after it.
    if (xp > 0 || moneyReward > 0 || score > 0 || def.armorReward || def.weaponReward) {
        // Collected first and joined afterwards, so no part needs to know whether another precedes
        // it. Experience of 120 with random armour reads "$$Reward$$: 120 $$XP$$ &
        // $$RandomArmorReward$$".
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

    // Kinds without fail conditions hold a null here. The text is appended as it stands, with no
    // newline added.
    if (const char* failConditions = questKind(type).failConditions)
        text += failConditions;
}

// ---------------------------------------------------------------------------
// The kinds' stories: a token of the row's key, or of T when the row has none

namespace quest_parts {

namespace {

// The story's token when it has a key; false for the one newline after it.
bool tell(QuestStory& story, const String& key, const String& token)
{
    // With an empty key the token passed in is meaningless and is dropped. Callers build it before
    // this test, so their arguments must be computable even when no story is shown.
    if (!key.empty())
        story.text += token;
    return false;
}

} // namespace

bool storyPlain(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    return tell(story, line, Translation::makeToken(line));
}

bool storyEmptyArguments(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    // Joins the key to a separately built argument block, where storyPlain passes the key with no
    // arguments at all.
    return tell(story, line, Translation::joinToken(line, Translation::buildArgBlock("")));
}

bool storyKill(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    // Count 2 asks for the plural name whatever the target is; the real number goes in as the
    // second argument.
    return tell(story, line, Translation::makeToken(line, "%s %d", story.plural(2).c_str(), story.quest.targetCount));
}

// The row's key is ignored, as this kind has one fixed text. The kill line follows it and decides
// the ending.
bool storyRecruit(QuestStory& story, const char*)
{
    const QuestBase& q = story.quest;
    // The number and its suffix stand together in the format and form one argument: level 3 with
    // the suffix "rd" arrives as "3rd". Without a translation or game definitions those pieces are
    // left empty.
    story.text +=
        Translation::makeToken("QuestTextRecruit", "%s %d%s %s", q.npcName.c_str(), q.recruitLevel,
                               gTranslation ? gTranslation->getOrdinalSuffix(q.recruitLevel).c_str() : "",
                               gGameDefinitions ? gGameDefinitions->getCharacterClassName(0, true).c_str() : "");
    return story.killLine();
}

// The key goes straight into the token without the fallback to T, so a row using this part for a
// boss needs a key of its own.
bool storyBoss(QuestStory& story, const char* key)
{
    story.killLine();
    // An assignment, not an append: for a boss it discards the title and the kill line written
    // just before. Other quests keep both.
    if (story.quest.definition->boss)
        story.text = Translation::makeToken(key, "%s", story.m().c_str());
    return true;
}

bool storyBossWithViewer(QuestStory& story, const char* key)
{
    story.killLine();
    // Replaces the whole text as storyBoss does, with the viewer's name as a second argument, so
    // each viewer gets a text of their own.
    if (story.quest.definition->boss)
        story.text = Translation::makeToken(key, "%s %s", story.m().c_str(), story.viewerName.c_str());
    return true;
}

bool storyMonster(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    return tell(story, line, Translation::makeToken(line, "%s", story.m().c_str()));
}

bool storyMonsterWithKind(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    // Unlike storyMonster, asks for the name together with its kind.
    return tell(story, line, Translation::makeToken(line, "%s", story.m(true).c_str()));
}

bool storyMonsterNamedTwice(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    // The same monster twice, first with its kind and then without, so a text can introduce it
    // fully and refer back to it briefly.
    return tell(story, line, Translation::makeToken(line, "%s %s", story.m(true).c_str(), story.m().c_str()));
}

bool storyVoskScout(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    // The arguments of storyMonsterNamedTwice followed by the viewer's name. The order must match
    // the placeholders of the translated text.
    return tell(
        story, line,
        Translation::makeToken(line, "%s %s %s", story.m(true).c_str(), story.m().c_str(), story.viewerName.c_str()));
}

bool storyKindName(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    // Takes the name from the monster type itself, not the coloured name the quest builds for its
    // goal.
    return tell(story, line, Translation::makeToken(line, "%s", nameOf(story.target()).c_str()));
}

bool storyMonstersPlural(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    return tell(story, line, Translation::makeToken(line, "%s", story.plural(2).c_str()));
}

bool storyUprising(QuestStory& story, const char* key)
{
    // The result is ignored on purpose: the kill line comes last, so its ending is the one that
    // counts.
    storyMonstersPlural(story, key);
    return story.killLine();
}

bool storyArmy(QuestStory& story, const char* key)
{
    // Used for both the number and the name's form, so the two agree: 12 gives the singular name,
    // 12, and the name as written for 12.
    const int n = story.quest.targetCount;
    const String line = story.line(key);
    return tell(story, line, Translation::makeToken(line, "%s %d %s", story.m().c_str(), n, story.plural(n).c_str()));
}

bool storyMonsterCount(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    return tell(story, line, Translation::makeToken(line, "%s %d", story.m().c_str(), story.quest.targetCount));
}

bool storyBand(QuestStory& story, const char* key)
{
    // The story adds nothing when it has no key, but the kill lines of the goals are still listed.
    storyMonster(story, key);
    story.killLines();
    return false;
}

bool storyPlainBand(QuestStory& story, const char* key)
{
    storyPlain(story, key);
    story.killLines();
    return false;
}

bool storyMeeting(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    // Names both parties, goals 0 and 1, each with its kind, and then the place they meet.
    tell(story, line,
         Translation::makeToken(line, "%s %s %s", story.m(true).c_str(), story.m(true, 1).c_str(),
                                story.quest.getLevelName(false, false).c_str()));
    story.killLines();
    return false;
}

bool storyMonsterItems(QuestStory& story, const char* key)
{
    const QuestBase& q = story.quest;
    const MonsterType* target = story.target();
    const String line = story.line(key);
    // The item name and its plural ending share one argument, as no space parts them in the
    // format. With the ending "s", "Claw" arrives as "Claws".
    return tell(story, line,
                Translation::makeToken(line, "%d %s %s%s", q.targetCount, nameOf(target).c_str(),
                                       questItemNameOf(target).c_str(), pluralEnding(q.targetCount).c_str()));
}

bool storyNullifier(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    return tell(story, line,
                Translation::makeToken(line, "%s %s %s", story.m().c_str(), questItemNameOf(story.target()).c_str(),
                                       story.viewerName.c_str()));
}

bool storyAfflictedNpc(QuestStory& story, const char* key)
{
    QuestBase& q = story.quest;
    const MonsterType* target = story.target();
    const String line = story.line(key);
    // Five values but four spaces in the format: the ending belongs to the item name, as in
    // storyMonsterItems, with the NPC put first.
    return tell(story, line,
                Translation::makeToken(line, "%s %d %s %s%s", q.getNpcText().c_str(), q.targetCount,
                                       nameOf(target).c_str(), questItemNameOf(target).c_str(),
                                       pluralEnding(q.targetCount).c_str()));
}

bool storyItems(QuestStory& story, const char* key)
{
    QuestBase& q = story.quest;
    const String line = story.line(key);
    // The count is passed to the item name as well, so its form can follow the number.
    return tell(story, line,
                Translation::makeToken(line, "%d %s", q.targetCount, q.getItemName(q.targetCount).c_str()));
}

bool storySupply(QuestStory& story, const char* key)
{
    QuestBase& q = story.quest;
    const String line = story.line(key);
    // The NPC comes from the same text lookup as T, under the NPC's index instead of the text
    // index.
    return tell(story, line,
                Translation::makeToken(line, "%s %d %s", q.textEntry(q.npcIndex).c_str(), q.targetCount,
                                       q.getItemName(q.targetCount).c_str()));
}

bool storyCount(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    return tell(story, line, Translation::makeToken(line, "%d", story.quest.targetCount));
}

bool storyKidnapping(QuestStory& story, const char* key)
{
    QuestBase& q = story.quest;
    // A failed kidnapping tells its outcome in a fixed text, whether or not the row has a key.
    if (q.failed) {
        story.text += Translation::makeToken("QuestTextKidnappingFailed");
        return false;
    }
    const String line = story.line(key);
    // Tested here instead of in tell, so the NPC text and the pronoun are not built for a story
    // that will not be shown.
    if (line.empty())
        return false;
    // The pronoun is chosen by the NPC's gender and passed as a nested token, since languages
    // differ in the form they need.
    story.text += Translation::makeToken(
        line, "%s %s %s", story.m(true).c_str(), q.getNpcText().c_str(),
        pronoun(q.isNpcMale(), "QuestMalePronounKidnapping", "QuestFemalePronounKidnapping").c_str());
    return false;
}

bool storyNpcName(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    return tell(story, line, Translation::makeToken(line, "%s", story.quest.npcName.c_str()));
}

bool storyEscort(QuestStory& story, const char* key)
{
    QuestBase& q = story.quest;
    const String line = story.line(key);
    // The two level names differ in the second flag alone, so an escort can name both of its
    // places.
    return tell(story, line,
                Translation::makeToken(line, "%s %s %s", q.npcName.c_str(), q.getLevelName(false, false).c_str(),
                                       q.getLevelName(false, true).c_str()));
}

bool storyClearLevel(QuestStory& story, const char* key)
{
    QuestBase& q = story.quest;
    const String line = story.line(key);
    return tell(story, line, Translation::makeToken(line, "%s %d", q.getLevelName(true, false).c_str(), q.targetCount));
}

bool storyLevel(QuestStory& story, const char* key)
{
    const String line = story.line(key);
    return tell(story, line, Translation::makeToken(line, "%s", story.quest.getLevelName(true, false).c_str()));
}

// The NPC's pronouns are keys of the kind's name: "QuestMalePronounRenegade1" and so on.
bool storyRenegade(QuestStory& story, const char* key)
{
    QuestBase& q = story.quest;
    const String line = story.line(key);
    // Leaves before the four pronoun keys are put together, which are of use to the text alone.
    if (line.empty())
        return false;
    // The type's table name becomes part of the translation keys. Renaming the kind in the table
    // therefore needs its pronoun keys renamed as well.
    const String kind = gQuestTypeTable.numToName(q.type);
    const bool male = q.isNpcMale();
    story.text += Translation::makeToken(
        line, "%s %s %s", q.getNpcText().c_str(),
        pronoun(male, ("QuestMalePronoun" + kind + "1").c_str(), ("QuestFemalePronoun" + kind + "1").c_str()).c_str(),
        pronoun(male, ("QuestMalePronoun" + kind + "2").c_str(), ("QuestFemalePronoun" + kind + "2").c_str()).c_str());
    return false;
}

bool storyGhostRevenge(QuestStory& story, const char* key)
{
    QuestBase& q = story.quest;
    // Empty when the quest has no target, and then the article is worked out from an empty name.
    // The reference stays valid, as it points at the type's own field or at the static string.
    const String& kind = kindNameOf(story.target());
    const String line = story.line(key);
    return tell(story, line,
                Translation::makeToken(line, "%s %s %s %s", q.getNpcText().c_str(), story.m().c_str(),
                                       article(kind).c_str(), kind.c_str()));
}

bool storyRevenge(QuestStory& story, const char* key)
{
    QuestBase& q = story.quest;
    const String& kind = kindNameOf(story.target());
    const String line = story.line(key);
    // Much like storyGhostRevenge, but the monster comes first and the NPC is read from the text
    // entry at the NPC's index. The two orders are not interchangeable.
    return tell(story, line,
                Translation::makeToken(line, "%s %s %s %s", story.m().c_str(), q.textEntry(q.npcIndex).c_str(),
                                       article(kind).c_str(), kind.c_str()));
}

bool storyMonsterQuest(QuestStory& story, const char* key)
{
    const QuestBase& q = story.quest;
    // Takes the number from the first goal's requirement, not from the target count. A quest
    // without goals shows 0.
    const int required = q.goals.validIndex(0) ? q.goals[0].required : 0;
    const String line = story.line(key);
    return tell(story, line, Translation::makeToken(line, "%s %d", story.plural(required).c_str(), required));
}

bool storyHouse(QuestStory& story, const char* key)
{
    // No fallback to T and no test for an empty key: the rows using this part must supply one.
    story.text += Translation::makeToken(key);
    for (int i = 0; i < static_cast<int>(std::size(kHouseParts)); ++i) {
        if (i > 0)
            story.text += "\n";
        story.text += kHouseParts[i];
        // Part i is done when goal i has counted something, so the order of the house parts must
        // follow the order of the goals.
        if (story.goalCount(i) > 0)
            story.text += " $$QuestTextTutorialPartCompleted$$";
    }
    return true;
}

bool storyTalkToQuestGivers(QuestStory& story, const char* key)
{
    // The table's order is also the goal order, which is how talkList knows which line to mark.
    return story.talkList(key, kQuestGivers, static_cast<int>(std::size(kQuestGivers)));
}

bool storyTalkToVendors(QuestStory& story, const char* key)
{
    // Same pairing by position as for the quest givers: inserting a vendor in the middle shifts
    // the marks of those after it.
    return story.talkList(key, kVendors, static_cast<int>(std::size(kVendors)));
}

} // namespace quest_parts
