// What the game tells its players of deaths, comings and goings, deliveries,
// treasure maps and secrets.
#include "engine/core/ColorSystem.h"
#include "engine/core/Stats.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"

namespace {

constexpr int kMessageFavourable = 2;
constexpr int kMessageNews = 3;
constexpr int kMessageRefusal = 4;
constexpr int kMessageChat = 7;

// Only these three ranks count, tested by name rather than by order. The death message below gives
// a killer of such a rank its rarity colour, and any other killer the plain wording.
bool isRareRank(int rarity)
{
    return rarity == kMonsterRarityUnique || rarity == kMonsterRarityLegend || rarity == kMonsterRarityBoss;
}

// Without definitions the colour is empty, so a name built with it simply keeps the colour of the
// text around it.
String rarityColor(int rarity) { return gGameDefinitions ? gGameDefinitions->getMonsterColor(rarity) : String(); }

String monsterTypeName(const Actor* actor)
{
    return actor && actor->getMonsterType() ? actor->getMonsterType()->name : String();
}

// The name a player's client joined with, safe inside a token.
String clientName(Entity* player)
{
    return gServerLink ? Translation::escapeText(gServerLink->getPlayerName(player)) : String();
}

} // namespace

// Two independent steps: the message to all players, which quiet suppresses, and the chat the
// town's NPCs may take up, which runs even for a quiet death. A null victim ends both. The killer
// may be null.
void Game::announceDeath(Actor* victim, Entity* killer, bool quiet)
{
    if (!victim)
        return;
    // Null both for no killer and for a killer that is not an Actor. The message then says only
    // that the victim died, and the chat step is skipped.
    const auto* slayer = dynamic_cast<const Actor*>(killer);
    // Code 145 switches back to the colour the text had before the name.
    const String colourBack = ColorSystem::getColorCode(kColorPop);
    if (!quiet) {
        const MonsterArchetype* archetype = victim->getArchetype();
        const MonsterType* type = victim->getMonsterType();
        const String name = getEntityDisplayName(victim);
        String text;
        // Only quest givers and vendors get a message that can name the killer. Among those a
        // recruit as killer is never named: both naming branches exclude it, so it falls through
        // to the plain death text.
        if ((archetype && archetype->givesQuests) || (type && type->vendor)) {
            if (slayer && !slayer->isRecruit() && isRareRank(slayer->getRarity()))
                text = Translation::makeToken("XWasKilledByY", "%s %s%s%s", name.c_str(),
                                              rarityColor(slayer->getRarity()).c_str(), monsterTypeName(slayer).c_str(),
                                              colourBack.c_str());
            else if (slayer && !slayer->isRecruit())
                text = Translation::makeToken("XWaskilledByAY", "%s %s", name.c_str(), monsterTypeName(slayer).c_str());
            else
                text = Translation::makeToken("XHasDied", "%s", name.c_str());
        } else {
            text = Translation::makeToken("XWanderingRecruitHasDied", "%s", name.c_str());
        }
        sendMessageToAll(text, kMessageNews);
    }
    if (!slayer)
        return;
    // This split goes by rank order, and a recruit is not excluded here. The victim's NPC type
    // goes along as the filter of triggerNpcChat, so only listed NPCs of that type pick up the
    // line, or all of them if the type is kNpcTypeNone.
    if (slayer->getRarity() < kMonsterRarityUnique)
        triggerNpcChat(kChatDialogTypeNpcKilledByNormalMonster,
                       Translation::formatArgs("%s", monsterTypeName(slayer).c_str()), victim->getNpcType());
    else
        triggerNpcChat(kChatDialogTypeNpcKilledByUniqueMonster,
                       Translation::formatArgs("%s%s%s", rarityColor(slayer->getRarity()).c_str(),
                                               monsterTypeName(slayer).c_str(), colourBack.c_str()),
                       victim->getNpcType());
}

// The order matters: automatic quests are accepted before any quest hears of the join, so
// onPlayerJoined finds the player already holding them. The chat message goes out last, when
// levels, score and keys are settled.
void Game::playerJoined(Player* player)
{
    if (!player)
        return;
    raiseNpcsToPlayerLevel(player);
    // The index in quests_ is the number acceptQuest takes, so null slots are skipped and not
    // closed up.
    for (int i = 0; i < quests_.count(); ++i) {
        const Quest* quest = quests_[static_cast<size_t>(i)];
        if (quest && quest->definition && quest->definition->autoGiveToPlayer)
            player->acceptQuest(i);
    }
    for (int i = 0; i < quests_.count(); ++i)
        if (Quest* quest = quests_[static_cast<size_t>(i)])
            quest->onPlayerJoined(player);
    shareScoreOnJoin(player);
    shareKeysOnJoin(player);
    catchUpQuestChain(player);
    sendMessageToAll(Translation::makeToken("PlayerJoinedGame", "%s", clientName(player).c_str()), kMessageChat);
}

void Game::announcePlayerLeft(Player* player)
{
    if (player)
        sendMessageToAll(Translation::makeToken("PlayerLeftGame", "%s", clientName(player).c_str()), kMessageChat);
}

// The newcomer takes over the values of the first other player found. They are set and not added:
// if that player has a score of 500, the newcomer has 500 too, whatever it brought along.
void Game::shareScoreOnJoin(Player* newcomer)
{
    if (!newcomer || !gGameDefinitions || !gGameDefinitions->getShouldShareScore())
        return;
    for (const Player* other : players_) {
        if (!other || other == newcomer)
            continue;
        Stats* stats = newcomer->getStats();
        if (stats) {
            stats->set(kCharacterStatScore, other->getStat(kCharacterStatScore));
            stats->set(kCharacterStatSecretsFound, other->getStat(kCharacterStatSecretsFound));
        }
        // Stands outside the stats test, so one other player is enough to end the search. With
        // nobody else in the game the loop runs out and the newcomer keeps its own values.
        return;
    }
}

// False tells the caller that no quest came of the item; the player has then been told why, unless
// it was no player or there was no item.
bool Game::startTreasureMapQuest(Entity* player, Item* item)
{
    if (!isPlayer(player) || !item)
        return false;
    auto* finder = static_cast<Player*>(player);
    // Asked before the quest is created, so a player without room leaves no unowned quest in the
    // game's list.
    if (!finder->hasFreeQuestSlot()) {
        sendMessage(finder, "$$FullQuestSlots$$", kMessageRefusal);
        return false;
    }
    Quest* quest = createQuestFromDefinition(kQuestTypeTreasureMap, nullptr, item->itemLevel);
    if (!quest) {
        sendMessage(finder, Translation::makeToken("QuestTreasureMapOutOfRange"), kMessageFavourable);
        return false;
    }
    finder->acceptQuest(quest->gameQuestIndex);
    return true;
}

void Game::deliverPackage(Player* player, Actor* actor)
{
    // The NPC must stand within the player's reach.
    if (!player || !actor || !player->isWithinReach(actor))
        return;
    // The first quest that accepts the delivery ends the search, so one call serves at most one
    // quest. The refusal below is reached only when every quest has declined.
    for (int i = 0; i < quests_.count(); ++i)
        if (Quest* quest = quests_[static_cast<size_t>(i)])
            if (quest->onDelivery(player, actor))
                return;
    sendMessage(player, Translation::makeToken("DontHavePackageForX", "%s", getEntityDisplayName(actor).c_str()),
                kMessageRefusal);
}

// Returns the new item, which the receiver's inventory then holds, or null when nothing was given.
// The copy is built from the key's definition alone, so nothing particular to the original item is
// carried over.
Item* Game::giveKeyCopy(Player* receiver, const ItemBase* key)
{
    Inventory* to = receiver ? receiver->getOwnInventory() : nullptr;
    if (!to || !key || !key->getDefinition() || !gGameDefinitions)
        return nullptr;
    auto* copy = new Item();
    copy->setDefinition(key->getDefinition());
    copy->finishCreation();
    // The search is confined to the key slots, from their start for their number. Zero means
    // placed; with any other result the copy still belongs to this method and is deleted.
    if (to->placeInFirstFreeSlot(copy, kInventoryGroupIndexMain, gGameDefinitions->getInventoryKeysStart(),
                                 gGameDefinitions->getInventoryNumKeys()) == 0)
        return copy;
    delete copy;
    return nullptr;
}

void Game::shareKeysOnJoin(Player* newcomer)
{
    if (!newcomer || !gGameDefinitions || !gGameDefinitions->getShouldShareKeys())
        return;
    for (const Player* other : players_) {
        const Inventory* from = other && other != newcomer ? other->getOwnInventory() : nullptr;
        // A player without an inventory, and the newcomer itself, leave the source null, which
        // ends the loop before its first step. The whole main bag is searched, not just the key
        // slots.
        for (int slot = 0; from && slot < from->getBagSize(kInventoryGroupIndexMain); ++slot) {
            const ItemBase* key = from->getItem(kInventoryGroupIndexMain, slot);
            if (key && key->hasKeyNames())
                giveKeyCopy(newcomer, key);
        }
    }
}

// The finder is skipped because it has the original. With a null finder every player gets a copy.
// A player whose key slots are full gets neither key nor message.
void Game::shareKey(Player* finder, Item* item)
{
    if (!item)
        return;
    for (Player* player : players_) {
        if (!player || player == finder)
            continue;
        const Item* copy = giveKeyCopy(player, item);
        if (copy && !copy->pickupText.empty())
            sendMessage(player, Translation::makeToken(copy->pickupText, "%s", copy->getDisplayName(true).c_str()),
                        kMessageFavourable);
    }
}
