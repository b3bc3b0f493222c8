// How a quest ends for a player and what the player gets: rewards, solving,
// skipping, a recruit taken by another covenant, the treasure chest and rescues.
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Chest.h"
#include "game/actors/Covenant.h"
#include "game/actors/Entity.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"

namespace {

constexpr int kMessageNotice = 2;
constexpr int kMessageNews = 3;
constexpr int kMessageRefusal = 4;
// Experience of a quest.
constexpr int kXpKindQuest = 2;
constexpr float kFadeOutSeconds = 5.0f;
// A single bit, so rescue can clear it and leave the NPC's other state flags as they were.
constexpr uint32_t kStateFlagCaptive = 0x200;
// Attitudes: hate 0, dislike 1, neutral 2.
constexpr int kAttitudeNeutral = 2;

// Solved bits are looked up by this difficulty, so a quest solved on one difficulty can still be
// open on another.
int worldDifficulty() { return gWorld ? gWorld->getDifficultyLevel() : 0; }

// Builds the text command that reports a gain on an entity: entity 12 gaining 250 gives "dmg 12
// +250xp".
String xpCommand(const Entity* entity, int gain)
{
    return String::format("dmg %d +%sxp", entity->getEntityNumber(), Translation::formatNumber(gain).c_str());
}

// The town NPC is freed of the definition's status effect and thanks its healer.
void cure(Quest& q, ChatDialogType chat)
{
    // The actor may have gone by the time the quest is solved; then nobody is cured and no thanks
    // are spoken. gGame is used below without a test, which solve has made before it calls the
    // row's part.
    Actor* npc = q.actor.get();
    if (!npc)
        return;
    if (DatabaseEntry* effect = q.definition ? q.definition->statusEffect : nullptr)
        npc->endStatusEffect(effect);
    gGame->triggerNpcChat(chat, Translation::formatArgs("%s", q.getNpcText().c_str()), npc->getNpcType());
}

} // namespace

bool Quest::playerHasSolved(const Player* player) const
{
    // A bit of -1 means that the quest keeps no solved mark at this difficulty, so it counts as
    // unsolved for everyone.
    const int bit = getSolvedBit(worldDifficulty());
    return player && bit != -1 && player->isQuestSolved(bit);
}

// Experience, money and score come from the quest itself and are paid even without a definition;
// items and reputation need one. Call this before solve: solve sets the solved bit, and the
// one-time item reward below is withheld once that bit is set.
void Quest::giveRewards(Player* player)
{
    if (!player || !gGame || !gGameDefinitions)
        return;
    const GameDefinitions& defs = *gGameDefinitions;
    const float goalPercent = defs.getGoalPercent(1, 1);
    // The reward is turned into a multiple of the goal percentage: an xpReward of 50 against a
    // percentage of 20 gives 2.5. A percentage of zero gives a factor of 0 instead of a division
    // by zero.
    const float factor = goalPercent != 0.0f ? static_cast<float>(xpReward) / goalPercent : 0.0f;
    const int gain = player->addXp(level, kXpKindQuest, factor);
    if (gain > 0)
        gGame->sendCommandToPlayer(player, xpCommand(player, gain));
    // Only the first follower shares in the experience, with the same factor but through its own
    // addXp, so its gain can differ from the player's. Everyone within screen distance of it is
    // told.
    if (Sentient* follower = player->getFirstFollower()) {
        const int followerGain = follower->addXp(level, kXpKindQuest, factor);
        if (followerGain > 0)
            gGame->sendCommandToPlayersNear(xpCommand(follower, followerGain), follower->getPosition(),
                                            defs.getOnScreenDistance());
    }
    Stats* stats = player->getStats();
    // addCapped holds the player's money at the game's maximum, so a reward that would pass it is
    // paid only in part.
    if (stats && moneyReward != 0)
        stats->addCapped(kCharacterStatMoney, moneyReward, defs.getMaxMoney());
    const int score = getScore();
    if (stats && score > 0) {
        stats->add(kCharacterStatScore, score);
        gGame->shareScore(player, score);
    }
    if (!definition)
        return;
    if (definition->armorReward || definition->weaponReward) {
        createRewardItem(player, definition->classSkewChance);
        gGame->sendMessage(player,
                           Translation::makeToken(definition->armorReward ? "QuestArmorReward" : "QuestWeaponReward"),
                           kMessageNotice);
    }
    // Given only while the player has not solved the quest at this difficulty. A quest without a
    // solved bit gives it every time.
    if (definition->itemReward && !playerHasSolved(player)) {
        if (gSpawnSystem)
            gSpawnSystem->dropRandomItem(definition->itemReward, player->getPosition());
        gGame->sendMessage(player, Translation::makeToken("QuestItemReward"), kMessageNotice);
    }
    Actor* giver = type == kQuestTypeMonsterQuest ? getQuestActor() : nullptr;
    if (giver && gFactionSystem) {
        // The attitude is read on both sides of the reputation change so that only a crossing into
        // neutral is announced: going from 1 to 2 sends the truce news, while 0 to 1 or a start at
        // 2 sends none.
        const int before = gFactionSystem->getAttitude(giver, player);
        gFactionSystem->adjustReputation(giver->getFactionIndex(), player->getFactionIndex(),
                                         definition->reputationChange);
        const int after = gFactionSystem->getAttitude(giver, player);
        const MonsterType* giverType = giver->getMonsterType();
        if (before < kAttitudeNeutral && after >= kAttitudeNeutral && giverType)
            gGame->sendMessageToAll(
                Translation::makeToken("QuestMonsterQuestTruce", "$$%s$$", giverType->getFactionName().c_str()),
                kMessageNotice);
    }
}

// Draws random items until one is of the wanted kind and either suits the player's class or passes
// the skew roll, then drops it at the player's feet. With maxItemGenerationTries at 10 there are
// at most 20 draws, 10 in each pass, and a skew of 0 leaves only the first pass. If every draw
// fails, nothing is dropped.
void Quest::createRewardItem(Player* player, float classSkewChance)
{
    if (!player || !definition || !gSpawnSystem)
        return;
    float skew = classSkewChance;
    for (;;) {
        for (int attempt = 0; attempt < definition->maxItemGenerationTries; ++attempt) {
            Item* item = gSpawnSystem->createRandomItem(level, definition->magicChance, definition->minSpread,
                                                        definition->maxSpread, definition->aboveLevelChance,
                                                        definition->aboveLevelSpread, nullptr, kItemRarityNormal);
            if (!item)
                continue;
            // A shield counts as armor. This test holds in both passes; only the class test is
            // relaxed in the second.
            const bool kindFits = (!definition->armorReward || item->isArmor() || item->isShield()) &&
                                  (!definition->weaponReward || item->isWeapon());
            // The higher the skew, the more rarely an item that does not suit the class gets
            // through. A suitable item skips the roll.
            const bool accepted =
                kindFits && (Player::isItemSuitable(player, item) || RandomSystem::randomScaled(1.0f, 0) >= skew);
            if (!accepted) {
                // The item belongs to this method until placeItem accepts it, so a rejected one
                // has to be deleted here.
                delete item;
                continue;
            }
            // A failed placement also ends the search: the item is deleted and no further draw is
            // made.
            if (!ItemGround::placeItem(player->getPosition(), item, false, true, true))
                delete item;
            return;
        }
        // The second pass lets any class's item through.
        if (!(skew > 0.0f))
            return;
        skew = 0.0f;
    }
}

// Tells the player, undoes what the quest did to the world, starts the follow-up and marks the
// quest as solved for this difficulty. It pays nothing; giveRewards does that.
void Quest::solve(Player* player)
{
    if (!player || !gGame)
        return;
    if (type == kQuestTypeRecruit) {
        const Actor* recruit = actor.get();
        // A recruit no longer there is named as the quest names its NPC.
        const String name = recruit ? recruit->getName() : String(getNpcText());
        gGame->sendMessage(player,
                           Translation::makeToken("QuestSolvedRecruit", "%s %s",
                                                  gGame->getCovenantName(player->getCovenantIndex()).c_str(),
                                                  name.c_str()),
                           kMessageNews);
        gGame->resetAiCovenantQuests();
    } else {
        gGame->sendMessage(player, Translation::makeToken("QuestSolved", "%s", getTitle(false, Position()).c_str()),
                           kMessageNews);
    }
    // A part in the kind's row replaces the common clean-up, so a level-item kind that has its own
    // part must remove leftover items itself.
    if (const auto solved = questKind(type).solved)
        solved(*this);
    else if (isLevelItemKind(type))
        deleteSpawnedEntities();
    if (definition && definition->tutorialEnd)
        player->endTutorial(false);
    startNextQuest();
    const int bit = getSolvedBit(worldDifficulty());
    if (bit != -1)
        player->setQuestBit(bit, true);
}

// Open only to a player who has already solved the quest at this difficulty. The follow-up starts
// as it does after solving, but no reward is given here.
void Quest::skip(Player* player)
{
    if (!playerHasSolved(player) || !gGame)
        return;
    gGame->sendMessage(player, Translation::makeToken("QuestSkipped", "%s", getTitle(false, Position()).c_str()),
                       kMessageNews);
    if (isFixedItemKind(type))
        deleteSpawnedEntities();
    fadeOutActors();
    startNextQuest();
    // Deletion has to be the last step, since the clean-up and the follow-up still work on this
    // quest.
    gGame->deleteQuest(gameQuestIndex);
}

void Quest::solvedByOtherCovenant(Covenant* covenant)
{
    if (type != kQuestTypeRecruit || !gGame)
        return;
    const Actor* recruit = actor.get();
    const String name = recruit ? recruit->getName() : String(getNpcText());
    // Without a covenant the index is -1, and getCovenantName is asked for the name that goes with
    // it.
    const int index = covenant ? covenant->getOwnIndex() : -1;
    gGame->sendMessageToAll(Translation::makeToken("QuestSolvedRecruitOtherCovenant", "%s %s",
                                                   gGame->getCovenantName(index).c_str(), name.c_str()),
                            kMessageNews);
    // The covenant keeps the recruit: it is not faded out.
    actor.setSafePtr(nullptr);
}

void Quest::onTreasureChestOpened(Entity* opener, Chest* chest)
{
    // The chest must be the very one this quest holds, so opening another chest solves nothing.
    // The player test is also what permits the cast below.
    if (type != kQuestTypeTreasureMap || !chest || chest != this->chest.get() || !Game::isPlayer(opener) || !gGame)
        return;
    // Solving deletes this quest; nothing of it is read afterwards.
    Game* game = gGame;
    static_cast<Player*>(opener)->solveQuest(gameQuestIndex);
    game->sendMessage(opener, Translation::makeToken("QuestSolvedTreasureMap"), kMessageNotice);
}

// Refuses while danger is near, then completes the quest for its players and sends the NPC on its
// way: a kidnapped one goes back to its place in town, any other fades out and is deleted.
void Quest::rescue(Actor* npc, Player* player)
{
    if (!npc || !player || !gGame || !isRescueTarget(npc))
        return;
    Array<Entity*> near;
    // Without a definition the search range is 0.
    gGame->findEntities(npc, definition ? definition->safeRange : 0.0f, kQueryKeepAll, npc->getPosition(), false, near);
    for (Entity* entity : near) {
        // One living entity that the NPC could attack is enough to refuse. The quest is unchanged
        // by then, so the player can clear the area and try again.
        if (entity != npc && entity->isAlive() && npc->canAttack(entity)) {
            gGame->sendMessage(player, Translation::makeToken("QuestResceNotSafe"), kMessageRefusal);
            return;
        }
    }
    // Completing may hand the quest in for its players and delete it, so what
    // the rescue needs afterwards is taken now.
    const QuestType kind = type;
    const bool unlock = definition && definition->unlockClass;
    const String chatArgument = Translation::formatArgs("%s", getNpcText().c_str());
    const NpcType homeType = gGame->getNpcTypeAt(npcIndex);
    const int index = gameQuestIndex;
    // The goals are completed first, so that the quest is already complete when it is handed in
    // for its players.
    completeGoals();
    gGame->completeQuestForPlayers(index);
    if (unlock)
        unlockRescuedClass(npc, player);
    if (kind == kQuestTypeKidnapping) {
        if (gGameDefinitions)
            npc->teleportTo(gGameDefinitions->getNpcPosition(homeType));
        // The NPC stays in the world, so everything that marked it as a captive of the quest is
        // taken back: the flag, its role as quest actor and its passiveness.
        npc->setStateFlags(npc->getFlags() & ~kStateFlagCaptive);
        npc->setQuestActor(false);
        npc->setPassive(false);
        gGame->triggerNpcChat(kChatDialogTypeRescuedMe, chatArgument, npc->getNpcType());
        return;
    }
    gGame->triggerNpcChat(kChatDialogTypeRescuedNpc, chatArgument, kNpcTypeNone);
    npc->fadeOutAndDelete(kFadeOutSeconds);
}

void Quest::unlockRescuedClass(Actor* npc, Player* player)
{
    if (!npc || !player || !gGame)
        return;
    // The unlock is recorded under the name of the class's database entry. An NPC without a class,
    // or a class without an entry, unlocks nothing.
    const CharacterClass* characterClass = npc->getCharacterClass();
    const DatabaseEntry* entry = characterClass ? characterClass->getDefinition() : nullptr;
    if (entry)
        gGame->addUnlock(entry->getName());
}

// ---------------------------------------------------------------------------
// What solving the kinds undoes

namespace quest_parts {

void solvedRevenge(Quest& q)
{
    if (q.actor)
        q.fadeOutActors();
}

void solvedPoisonCured(Quest& q) { cure(q, kChatDialogTypeCuredMePoison); }

void solvedPetrifyCured(Quest& q) { cure(q, kChatDialogTypeCuredMePetrify); }

// The vendors' price goes back to what it was before the supply was fouled.
void solvedSupply(Quest& q) { q.setSupplyMult(q.supplyMult, 1.0f); }

void solvedPlague(Quest& q)
{
    DatabaseEntry* effect = q.definition ? q.definition->statusEffect : nullptr;
    // A victim may have left the world since it fell ill; its pointer is then null and it is
    // passed over. The chat below is sent even if nobody was left to cure.
    for (QuestVictim& victim : q.victims)
        if (Sentient* entity = victim.entity.get(); entity && effect)
            entity->endStatusEffect(effect);
    gGame->triggerNpcChat(kChatDialogTypeCuredPlague, String(), kNpcTypeNone);
}

} // namespace quest_parts
