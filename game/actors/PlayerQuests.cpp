// The player's six quest slots: held copies of the game's quests.
#include <cmath>

#include "engine/core/Saturate.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"
#include "game/world/World.h"

namespace {

// The score of a win times a multiplier, held to the stat's range.
int32_t scaleScore(int32_t score, float mult)
{
    // The product is rounded down and saturated, so 101 at 1.5 gives 151 and a huge score stops at
    // the limit instead of wrapping.
    return saturatingInt(std::floor(static_cast<double>(score) * static_cast<double>(mult)));
}

bool isReturnedToTutor(const Quest* quest)
{
    return quest && quest->isActive() && quest->definition && quest->definition->returnNpcType == kNpcTypeTutor;
}

} // namespace

int Player::findQuestSlot(int index) const
{
    // Copies cut loose by forgetGameQuest stay active with index -1, so a negative search must be
    // refused or it would match one of them.
    if (index < 0)
        return -1;
    for (int slot = 0; slot < kNumQuestSlots; ++slot)
        if (quests_[slot] && quests_[slot]->isActive() && quests_[slot]->gameQuestIndex == index)
            return slot;
    return -1;
}

// Copies a game quest into a free slot and returns that copy. Null means that the quest does not
// exist, is already held, or found no free slot; only the last of these sends the player a
// message.
Quest* Player::acceptQuest(int index)
{
    Quest* game = gGame ? gGame->getQuest(index) : nullptr;
    if (!game || hasQuest(index))
        return nullptr;
    for (Quest* copy : quests_) {
        // Slots are reused: a free one is a copy that exists but is not active, and a null entry
        // cannot take a quest.
        if (!copy || copy->isActive())
            continue;
        copy->copyFrom(game);
        // Progress is merged from the game's quest and then from every other player holding it, so
        // a late joiner does not start behind the others.
        copy->mergeProgress(game);
        for (int i = 0; i < gGame->getNumPlayers(); ++i) {
            const Player* other = gGame->getPlayer(i);
            const int slot = other && other != this ? other->findQuestSlot(index) : -1;
            if (slot != -1)
                copy->mergeProgress(other->quests_[slot]);
        }
        game->accepted(this);
        return copy;
    }
    sendMessage("$$FullQuestSlots$$", kMessageRefusal);
    return nullptr;
}

bool Player::isQuestComplete(int index) const
{
    const int slot = findQuestSlot(index);
    return slot != -1 && quests_[slot]->isComplete();
}

bool Player::hasFreeQuestSlot() const
{
    for (const Quest* copy : quests_)
        if (copy && !copy->isActive())
            return true;
    return false;
}

int Player::countActiveQuests() const
{
    int count = 0;
    for (const Quest* copy : quests_)
        if (copy && copy->isActive())
            ++count;
    return count;
}

void Player::completeQuest(int index, bool clientOnly)
{
    const int slot = findQuestSlot(index);
    if (slot == -1)
        return;
    Quest* copy = quests_[slot];
    // A request marked as coming from the client counts only if the definition allows it; a copy
    // without a definition is refused.
    if (clientOnly && !(copy->definition && copy->definition->canSolveFromClient))
        return;
    copy->completeGoals();
    // The goals are completed first, and without automatic solving the quest then waits to be
    // handed in.
    if (copy->definition && copy->definition->autoSolveQuest)
        solveQuest(index);
}

void Player::failQuest(int index)
{
    const int slot = findQuestSlot(index);
    if (slot != -1)
        quests_[slot]->fail();
}

void Player::syncQuestProgress(int index)
{
    const int slot = findQuestSlot(index);
    const Quest* game = gGame ? gGame->getQuest(index) : nullptr;
    // This overwrites the copy's progress with the game's value, where acceptQuest merges.
    if (slot != -1 && game)
        quests_[slot]->progress = game->progress;
}

void Player::setQuestBit(int solvedBit, bool value)
{
    if (solvedBit >= 0 && solvedBit < solvedQuestBits_.count())
        solvedQuestBits_[static_cast<size_t>(solvedBit)] = value;
}

// Cuts held copies loose from a game quest. They stay active but can no longer be found by index,
// which leaves the NPC in solveQuest or the slot number in declineQuest to reach them.
void Player::forgetGameQuest(int index)
{
    if (index < 0)
        return;
    for (Quest* copy : quests_)
        if (copy && copy->isActive() && copy->gameQuestIndex == index)
            copy->gameQuestIndex = -1;
}

// ---------------------------------------------------------------- played to their end

void Player::declineQuest(int slot)
{
    if (slot < 0 || slot >= kNumQuestSlots || !quests_[slot] || !quests_[slot]->isActive())
        return;
    // The game's quest is finished while the copy still holds its index.
    if (gGame)
        gGame->finishQuest(quests_[slot]->gameQuestIndex);
    quests_[slot]->finish();
}

void Player::skipQuest(int index)
{
    const int slot = findQuestSlot(index);
    if (slot != -1)
        quests_[slot]->reset();
    if (gGame)
        gGame->skipQuest(this, index);
}

// Hands in a quest, pays its rewards and clears its slot. A negative index means the quest that
// the NPC in interaction can take; any other index looks up the held copy and leaves npc null.
void Player::solveQuest(int index)
{
    Actor* npc = nullptr;
    int slot = -1;
    if (index < 0) {
        npc = dynamic_cast<Actor*>(getInteractionEntity());
        slot = npc ? findQuestToHandIn(npc) : -1;
    } else {
        slot = findQuestSlot(index);
    }
    Quest* copy = slot != -1 ? quests_[slot] : nullptr;
    if (!copy || copy->failed || !gGame)
        return;
    if (copy->type == kQuestTypeRecruit) {
        // Only the NPC itself joins: by index there is no NPC to take.
        Covenant* own = getCovenant();
        if (!own)
            return;
        if (isLoner()) {
            sendMessage("$$LonerChallengeWarning$$", kMessageRefusal);
            return;
        }
        if (!npc || !own->canRecruitMore(npc)) {
            sendMessage("$$AlreadyHaveMaxCovenantRecruits$$", kMessageRefusal);
            return;
        }
        // The player's recruiting: into the party when it has room, else home.
        const int groupSize = gGame->getMaxAdventureGroupSize();
        // Passing true for fromQuest skips the reach and candidate checks in recruit, which are
        // meant for direct requests.
        recruit(npc, getNumFollowers() < groupSize - 1, true);
        // recruit reports nothing back, so the NPC's covenant shows whether it joined. Without
        // this test a refused recruit would still pay the rewards.
        if (npc->getCovenantIndex() != own->getOwnIndex())
            return;
    }
    // The index is saved before the rewards and the reset can touch the copy, and the reset comes
    // last because the rewards are read from it.
    const int gameIndex = copy->gameQuestIndex;
    copy->giveRewards(this);
    gGame->solveQuest(this, gameIndex);
    funStats_.set(kCharacterFunStatQuestsSolved,
                  saturatingInt(int64_t{funStats_.get(kCharacterFunStatQuestsSolved)} + 1));
    copy->reset();
}

void Player::escort(Actor* npc)
{
    if (!npc || !isWithinReach(npc) || !gGame)
        return;
    // A held escort quest for this NPC is used first, so asking again does not take a second slot.
    for (Quest* copy : quests_)
        if (copy && copy->isActive() && copy->isEscortTarget(npc)) {
            copy->startEscort(this, npc);
            return;
        }
    if (!hasFreeQuestSlot()) {
        sendMessage("$$NoFreeQuestSlots$$", kMessageRefusal);
        return;
    }
    const Quest* quest = gGame->findQuestForNpc(npc, kQuestTypeEscort);
    if (Quest* copy = quest ? acceptQuest(quest->gameQuestIndex) : nullptr)
        copy->startEscort(this, npc);
}

void Player::rescue(Actor* npc)
{
    if (!npc || !isWithinReach(npc) || !gGame)
        return;
    // The types are tried in this order and the first match ends the search. The rescue is
    // reported to the game's quest, not to a held copy.
    for (QuestType type : {kQuestTypeRescueNpc, kQuestTypeKidnapping, kQuestTypeStoryBellamRescue})
        if (Quest* quest = gGame->findQuestForNpc(npc, type)) {
            quest->rescue(npc, this);
            return;
        }
}

// Counts a picked up item for the first matching quest only, even if several want it, and returns
// whether one did. When shared, every other player also gets at most one point, but nothing is
// shared if this player had no use for the item.
bool Player::collectQuestItem(ItemGround* item, bool share)
{
    Quest* counted = nullptr;
    for (Quest* copy : quests_)
        if (copy && copy->isActive() && copy->countsItem(item)) {
            counted = copy;
            break;
        }
    if (!counted)
        return false;
    counted->addProgress(1);
    if (share && gGame)
        for (int i = 0; i < gGame->getNumPlayers(); ++i) {
            Player* other = gGame->getPlayer(i);
            if (other && other != this)
                for (Quest* copy : other->quests_)
                    if (copy && copy->isActive() && copy->countsItem(item)) {
                        copy->addProgress(1);
                        break;
                    }
        }
    counted->onQuestItemPickedUp(this);
    return true;
}

// When several quests fit the same entity, the lowest slot is handed in first.
int Player::findQuestToHandIn(Entity* entity) const
{
    for (int slot = 0; slot < kNumQuestSlots; ++slot)
        if (quests_[slot] && quests_[slot]->isActive() && quests_[slot]->canSolveWith(entity))
            return slot;
    return -1;
}

bool Player::wantsQuestItemsFrom(const MonsterType* monsterType) const
{
    for (const Quest* copy : quests_)
        if (copy && copy->isActive() && copy->wantsItemsFrom(monsterType))
            return true;
    return false;
}

void Player::endTutorial(bool skipped)
{
    if (skipped) {
        sendMessage("$$TutorialSkipped$$", kMessageNotice);
        for (Quest* copy : quests_)
            if (isReturnedToTutor(copy))
                copy->reset();
    } else {
        sendMessage("$$TutorialFinished$$", kMessageNotice);
    }
    if (gGame)
        gGame->removeTutorial(skipped);
    // The bit is set for a skipped and a finished tutorial alike.
    setQuestBit(kSolvedBitTutorial, true);
}

void Player::restartTutorial()
{
    for (Quest* copy : quests_)
        if (isReturnedToTutor(copy))
            copy->reset();
    // The old tutorial is removed before its first quest is created again below, so the removal
    // cannot take the new one.
    if (gGame)
        gGame->removeTutorial(true);
    setQuestBit(kSolvedBitTutorial, false);
    if (gGame)
        gGame->createQuestFromDefinition(kQuestTypeTutorialEquipWeapon, nullptr, -1);
}

void Player::winAdventure()
{
    if (!gGame)
        return;
    // Completed quests are handed in before the score is read, so whatever they add is multiplied
    // too. Index -1 is left out because solveQuest would take it as a request to use the current
    // NPC.
    for (Quest* copy : quests_)
        if (copy && copy->isActive() && copy->isComplete() && copy->gameQuestIndex != -1)
            solveQuest(copy->gameQuestIndex);
    for (int i = 0; gWorld && i < gWorld->getNumUnlocksOnWin(); ++i)
        gGame->addUnlock(gWorld->getUnlockOnWin(i));
    // The whole unlock list is sent, not just what this win added.
    for (int i = 0; i < gGame->getNumUnlocks(); ++i)
        sendCommand("unlock " + gGame->getUnlockName(i));

    bool monsterLeft = false;
    // One living actor that is neither NPC nor trap is enough to end the search.
    for (int i = 0; i < Game::kMaxEntities && !monsterLeft; ++i) {
        const auto* actor = dynamic_cast<const Actor*>(gGame->getEntity(i));
        monsterLeft = actor && !actor->isNpc() && !actor->isTrap() && actor->isAlive();
    }
    int32_t score = getStat(kCharacterStatScore);
    // Each multiplier works on the result already rounded down, so order can matter: 5 at 1.5
    // gives 7, and at 1.5 again 10, not 11.
    if (gWorld)
        score = scaleScore(score, gWorld->getTimeScoreMult(gGame->getTime()));
    if (gGameDefinitions) {
        const GameDefinitions& defs = *gGameDefinitions;
        score = scaleScore(score, defs.getDeathScoreMult(getFunStat(kCharacterFunStatDeaths)));
        if (!monsterLeft)
            score = scaleScore(score, defs.getKillAllMonstersScoreMult());
        // A world with no secrets meets this test with zero found.
        if (gWorld && getStat(kCharacterStatSecretsFound) >= gWorld->getNumSecrets())
            score = scaleScore(score, defs.getFoundAllSecretsScoreMult());
    }
    if (Stats* stats = getStats())
        stats->set(kCharacterStatScore, score);
    // Play statistic 23 records a world left without a living monster.
    funStats_.set(kCharacterFunStatDestroyedByMonsters, monsterLeft ? 0 : 1);
    sendCommand("adventureWon");
}
