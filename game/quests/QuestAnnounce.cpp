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
#include "game/quests/QuestNews.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/Game.h"

namespace {

constexpr float kAnnounceSoundRange = 100.0f;

// "QuestAnnounce" and the kind's name.
String announceKey(QuestType type) { return "QuestAnnounce" + gQuestTypeTable.numToName(type); }

} // namespace

namespace quest_news {

void sendToAll(const String& text)
{
    if (gGame && !text.empty())
        gGame->sendMessageToAll(text, Player::kMessageNews);
}

String textLine(const Quest& quest, int index)
{
    const QuestDefinition* d = quest.definition;
    return d && d->textList.validIndex(index) ? d->textList[static_cast<size_t>(index)] : String();
}

bool hasTextLine(const Quest& quest, int index)
{
    return quest.definition && quest.definition->textList.validIndex(index);
}

String questItemName(const MonsterType* monsterType)
{
    return monsterType && monsterType->archetype ? monsterType->archetype->questItemName : String();
}

} // namespace quest_news

using namespace quest_news;

// False for a kind without a row, and for a row whose actor or target is
// missing: the plain title goes out then.
bool Quest::buildAnnouncement(String& text)
{
    const Actor* who = actor.get();
    const MonsterType* target = getTarget(0);
    const MonsterType* second = getTarget(1);
    const String m = getMonsterName(true, false, 0, false, 1);
    const String mKind = getMonsterName(true, true, 0, false, 1);
    const String mPlural = getMonsterName(true, false, 0, true, 2);
    const String first = getLevelName(true, false);
    switch (type) {
    case kQuestTypeRecruit: {
        if (!who)
            return false;
        const CharacterClass* c = who->getCharacterClass();
        text = Translation::makeToken("QuestAnnounceRecruit", "%s %d %s", who->getName().c_str(),
                                      who->getStat(kCharacterStatLevel), c ? c->name.c_str() : "");
        return true;
    }
    case kQuestTypeUniqueMonsterSpotted:
        if (!target)
            return false;
        text = Translation::makeToken("QuestAnnounceUniqueMonsterSpotted", "%s %s", mKind.c_str(), first.c_str());
        return true;
    case kQuestTypeAssassin:
        if (!target)
            return false;
        text = Translation::makeToken("QuestAnnounceAssassin", "%s", mKind.c_str());
        return true;
    case kQuestTypeMonsterScout:
        if (!target)
            return false;
        text = Translation::makeToken("QuestAnnounceMonsterScout", "%s", target->name.c_str());
        return true;
    case kQuestTypeRenegade:
    case kQuestTypeRenegadeAttack:
    case kQuestTypeDelivery:
    case kQuestTypeRescueNpc:
    case kQuestTypeDeadlyPoison:
    case kQuestTypePetrify: text = Translation::makeToken(announceKey(type), "%s", getNpcText().c_str()); return true;
    case kQuestTypeKillMonsterGroup:
        if (!target)
            return false;
        text = Translation::makeToken("QuestAnnounceKillMonsterGroup", "%s %s", mKind.c_str(), first.c_str());
        return true;
    case kQuestTypeMeeting:
        if (!target || !second)
            return false;
        text = Translation::makeToken("QuestAnnounceMeeting", "%s %s %s", m.c_str(),
                                      getMonsterName(true, false, 1, false, 1).c_str(), first.c_str());
        return true;
    case kQuestTypeEscort:
        text = Translation::makeToken("QuestAnnounceEscort", "%s %s %s", getNpcText().c_str(), first.c_str(),
                                      getLevelName(true, true).c_str());
        return true;
    case kQuestTypeWar:
        if (!target || !second)
            return false;
        // Each faction's name is a key of its own.
        text = Translation::makeToken("QuestAnnounceWar", "$$%s$$ $$%s$$", target->getFactionName().c_str(),
                                      second->getFactionName().c_str());
        return true;
    case kQuestTypeTreasureMap:
        text = Translation::makeToken("QuestAnnounceTreasureMap", "%s", first.c_str());
        return true;
    case kQuestTypePoisonedSupply:
        if (!hasTextLine(*this, npcIndex))
            return false;
        text = Translation::makeToken("QuestAnnouncePoisonedSupply", "%s", textLine(*this, npcIndex).c_str());
        return true;
    case kQuestTypeMonsterQuestItem:
    case kQuestTypeArmorsmithMonsterQuestItem:
    case kQuestTypeWeaponsmithMonsterQuestItem:
        if (!target)
            return false;
        text = Translation::makeToken(announceKey(type), "%s %s", target->name.c_str(), questItemName(target).c_str());
        return true;
    case kQuestTypeLevelQuestItem:
    case kQuestTypeArmorsmithLevelQuestItem:
    case kQuestTypeWeaponsmithLevelQuestItem:
        text = Translation::makeToken(announceKey(type), "%s", getItemName(2).c_str());
        return true;
    case kQuestTypeTownTraps:
    case kQuestTypeThief: text = Translation::makeToken(announceKey(type)); return true;
    case kQuestTypeKidnapping:
        if (!target || !who || !gGame)
            return false;
        text = Translation::makeToken("QuestAnnounceKidnapping", "%s %s", mKind.c_str(),
                                      gGame->getEntityDisplayName(who).c_str());
        return true;
    case kQuestTypeSiege:
        text = Translation::makeToken("QuestAnnounceSiege", "%d", static_cast<int>(targetCount));
        return true;
    case kQuestTypeUprising:
        if (!target)
            return false;
        text = Translation::makeToken("QuestAnnounceUprising", "%s %s", mPlural.c_str(), first.c_str());
        return true;
    case kQuestTypeWarAgainstBarbarians:
        if (!target)
            return false;
        text = Translation::makeToken("QuestAnnounceWarAgainstBarbarians", "%s", mPlural.c_str());
        return true;
    default: return false;
    }
}

void Quest::announce()
{
    if (!definition || !definition->announce || definition->eventOnly || definition->boss || !gGame)
        return;
    String text;
    if (!buildAnnouncement(text))
        text = getTitle(true, Position(-1, Vector2()));
    sendToAll(text);
    if (!definition->announceSound.empty())
        gGame->playSoundForAll(definition->announceSound, kAnnounceSoundRange, 0);
}
