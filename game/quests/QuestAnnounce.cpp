// A new quest or world event told to every player: one token naming what
// happened with the quest's monsters, people and places, and the definition's
// sound.
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Player.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/QuestNews.h"
#include "game/quests/QuestTextParts.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"

namespace {

constexpr float kAnnounceSoundRange = 100.0f;

// "QuestAnnounce" and the kind's name.
String announceKey(QuestType type) { return "QuestAnnounce" + gQuestTypeTable.numToName(type); }

// The announcement of a quest that has its monster; false without one.
bool withTarget(const Quest& q, String& text, const String& token)
{
    // The caller builds the token before this test runs, so its arguments are evaluated even
    // without a target. On false, text keeps its old value.
    if (!q.getTarget(0))
        return false;
    text = token;
    return true;
}

} // namespace

namespace quest_news {

// An empty text sends nothing, so a title that comes out empty leaves the players without a
// message.
void sendToAll(const String& text)
{
    if (gGame && !text.empty())
        gGame->sendMessageToAll(text, Player::kMessageNews);
}

String textLine(const Quest& quest, int index)
{
    const QuestDefinition* d = quest.definition;
    // The index is tested before the cast, because a negative one would turn into a huge size_t.
    return d && d->textList.validIndex(index) ? d->textList[static_cast<size_t>(index)] : String();
}

// Unlike an empty result from textLine, this tells a missing line from one that exists but is
// empty.
bool hasTextLine(const Quest& quest, int index)
{
    return quest.definition && quest.definition->textList.validIndex(index);
}

// Gives an empty name for a missing monster type or archetype, which announceMonsterItems relies
// on when it builds its token before the target is checked.
String questItemName(const MonsterType* monsterType)
{
    return monsterType && monsterType->archetype ? monsterType->archetype->questItemName : String();
}

} // namespace quest_news

using namespace quest_news;

// False for a kind without an announcement, and for one whose actor or target
// is missing: the plain title goes out then.
bool Quest::buildAnnouncement(String& text)
{
    // The values fill QuestAnnouncement by position, so their order must follow its fields. The
    // monster names here are all for target 0; a kind that needs another target asks for it
    // itself.
    const QuestAnnouncement parts{getMonsterName(true, false, 0, false, 1), getMonsterName(true, true, 0, false, 1),
                                  getMonsterName(true, false, 0, true, 2), getLevelName(true, false)};
    const auto announceKind = questKind(type).announce;
    // A kind whose row names no announcement function ends here with false, before text is
    // touched.
    return announceKind && announceKind(*this, parts, text);
}

void Quest::announce()
{
    if (!definition || !definition->announce || definition->eventOnly || definition->boss || !gGame)
        return;
    String text;
    // Both reasons for false, no function for the kind or a missing actor or target, end in the
    // plain title. The sound below plays in either case.
    if (!buildAnnouncement(text))
        text = getTitle(true, Position(-1, Vector2()));
    sendToAll(text);
    if (!definition->announceSound.empty())
        gGame->playSoundForAll(definition->announceSound, kAnnounceSoundRange, 0);
}

// ---------------------------------------------------------------------------
// The kinds' announcements, each of the key "QuestAnnounce" and the kind's name

namespace quest_parts {

bool announcePlain(Quest& q, const QuestAnnouncement&, String& text)
{
    // The key is put together from the kind's name in the type table: a kind named Siege there
    // looks up QuestAnnounceSiege. Renaming a kind therefore needs its translation key renamed
    // too.
    text = Translation::makeToken(announceKey(q.type));
    return true;
}

bool announceRecruit(Quest& q, const QuestAnnouncement&, String& text)
{
    const Actor* who = q.actor.get();
    if (!who)
        return false;
    const CharacterClass* c = who->getCharacterClass();
    // The actor is required, but its class is not: without one the third argument is empty. The
    // arguments must keep the order the translated text expects, here name, level, class.
    text = Translation::makeToken(announceKey(q.type), "%s %d %s", who->getName().c_str(),
                                  who->getStat(kCharacterStatLevel), c ? c->name.c_str() : "");
    return true;
}

bool announceMonsterAt(Quest& q, const QuestAnnouncement& a, String& text)
{
    return withTarget(q, text, Translation::makeToken(announceKey(q.type), "%s %s", a.mKind.c_str(), a.first.c_str()));
}

bool announceMonsterWithKind(Quest& q, const QuestAnnouncement& a, String& text)
{
    return withTarget(q, text, Translation::makeToken(announceKey(q.type), "%s", a.mKind.c_str()));
}

bool announceKindName(Quest& q, const QuestAnnouncement&, String& text)
{
    const MonsterType* target = q.getTarget(0);
    // The target is passed on unchecked, and withTarget drops the finished token when it is null.
    return withTarget(q, text,
                      Translation::makeToken(announceKey(q.type), "%s", questtext::monsterNameOf(target).c_str()));
}

bool announceMonstersAt(Quest& q, const QuestAnnouncement& a, String& text)
{
    return withTarget(q, text,
                      Translation::makeToken(announceKey(q.type), "%s %s", a.mPlural.c_str(), a.first.c_str()));
}

bool announceMonsters(Quest& q, const QuestAnnouncement& a, String& text)
{
    return withTarget(q, text, Translation::makeToken(announceKey(q.type), "%s", a.mPlural.c_str()));
}

bool announceMeeting(Quest& q, const QuestAnnouncement& a, String& text)
{
    if (!q.getTarget(0) || !q.getTarget(1))
        return false;
    // The shared parts only know target 0, so the second group's name is asked for here with
    // target index 1.
    text = Translation::makeToken(announceKey(q.type), "%s %s %s", a.m.c_str(),
                                  q.getMonsterName(true, false, 1, false, 1).c_str(), a.first.c_str());
    return true;
}

bool announceWar(Quest& q, const QuestAnnouncement&, String& text)
{
    const MonsterType* target = q.getTarget(0);
    const MonsterType* second = q.getTarget(1);
    if (!target || !second)
        return false;
    // Each faction's name is a key of its own.
    text = Translation::makeToken(announceKey(q.type), "$$%s$$ $$%s$$", target->getFactionName().c_str(),
                                  second->getFactionName().c_str());
    return true;
}

bool announceNpc(Quest& q, const QuestAnnouncement&, String& text)
{
    text = Translation::makeToken(announceKey(q.type), "%s", q.getNpcText().c_str());
    return true;
}

// Names two places. The first is the shared level name, made with false as the second argument of
// getLevelName; the other is asked for here with true.
bool announceEscort(Quest& q, const QuestAnnouncement& a, String& text)
{
    text = Translation::makeToken(announceKey(q.type), "%s %s %s", q.getNpcText().c_str(), a.first.c_str(),
                                  q.getLevelName(true, true).c_str());
    return true;
}

bool announceKidnapping(Quest& q, const QuestAnnouncement& a, String& text)
{
    const Actor* who = q.actor.get();
    // Needs the monster, the kidnapped actor and also the game, since the display name comes from
    // gGame. Any one missing leads to the plain title.
    if (!q.getTarget(0) || !who || !gGame)
        return false;
    text =
        Translation::makeToken(announceKey(q.type), "%s %s", a.mKind.c_str(), gGame->getEntityDisplayName(who).c_str());
    return true;
}

bool announceLevel(Quest& q, const QuestAnnouncement& a, String& text)
{
    text = Translation::makeToken(announceKey(q.type), "%s", a.first.c_str());
    return true;
}

bool announceTextLine(Quest& q, const QuestAnnouncement&, String& text)
{
    // npcIndex serves as the index into the definition's text list, so a quest whose index has no
    // line there falls back to the title.
    if (!hasTextLine(q, q.npcIndex))
        return false;
    text = Translation::makeToken(announceKey(q.type), "%s", textLine(q, q.npcIndex).c_str());
    return true;
}

bool announceMonsterItems(Quest& q, const QuestAnnouncement&, String& text)
{
    const MonsterType* target = q.getTarget(0);
    return withTarget(q, text,
                      Translation::makeToken(announceKey(q.type), "%s %s", questtext::monsterNameOf(target).c_str(),
                                             questItemName(target).c_str()));
}

bool announceLevelItems(Quest& q, const QuestAnnouncement&, String& text)
{
    text = Translation::makeToken(announceKey(q.type), "%s", q.getItemName(2).c_str());
    return true;
}

bool announceSiege(Quest& q, const QuestAnnouncement&, String& text)
{
    // The cast gives the variadic call the int that %d reads, whatever integer type targetCount
    // has.
    text = Translation::makeToken(announceKey(q.type), "%d", static_cast<int>(q.targetCount));
    return true;
}

} // namespace quest_parts
