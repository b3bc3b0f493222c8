// The game's quest list and its creator.
#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Chest.h"
#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"
#include "game/world/World.h"

namespace {

constexpr float kTutorFadeSeconds = 5.0f;

// Null, completed and failed quests all count as not open. The test does not ask isActive(), so a
// quest that is neither complete nor failed is open whether active or not.
bool isOpen(const Quest* quest) { return quest && !quest->isComplete() && !quest->failed; }

// A new quest that did not start, or must not exist, goes without entering the game.
bool keepNewQuest(Quest* quest, bool refuseEventOnly)
{
    if (refuseEventOnly && quest->definition && quest->definition->eventOnly)
        return false;
    return quest->isActive() && !quest->invalid;
}

// An event-only definition is dropped before its quest is set up: the set-up
// of some kinds already sends news or touches a victim.
bool isEventOnly(const DatabaseEntry* entry)
{
    const QuestDefinition* definition = gGameDefinitions ? gGameDefinitions->getQuestDefinitionOfEntry(entry) : nullptr;
    // An entry without a quest definition counts as not event-only, so the callers go on and let
    // Quest::start deal with it.
    return definition && definition->eventOnly;
}

} // namespace

// Null both for an index outside the list and for a slot emptied by deleteQuest, so callers need
// one null test for either case.
Quest* Game::getQuest(int index) const
{
    return quests_.validIndex(index) ? quests_[static_cast<size_t>(index)] : nullptr;
}

// The first emptied slot, or -1 when there is none. Slots are reused and not erased, because
// players, covenants and the quests themselves refer to a quest by its index.
int Game::getFreeQuestSlot() const { return quests_.find(nullptr); }

// The list takes ownership here: from now on the quest is freed through deleteQuest or
// deleteAllQuests, and the caller must not delete it.
void Game::addQuest(Quest* quest)
{
    if (!quest)
        return;
    int slot = getFreeQuestSlot();
    // With slots 0, 1 and 2 all taken, the list grows by one and the quest gets index 3; had slot
    // 1 been null, it would get 1 and the list would keep its length.
    if (slot == -1) {
        slot = quests_.count();
        quests_.push_back(nullptr);
    }
    quests_[static_cast<size_t>(slot)] = quest;
    // The index is set before the covenants bind to the quest and before it is announced, since
    // both may need to name it by its slot.
    quest->gameQuestIndex = slot;
    // A Recruit quest was offered to the covenants while it was being made.
    for (int i = 0; i < covenants_.count(); ++i)
        if (auto* covenant = dynamic_cast<ActorCovenant*>(getCovenant(i)))
            covenant->bindQuestIndex(quest);
    quest->announce();
    if (quest->definition && quest->definition->autoGiveToPlayer)
        for (Player* player : players_)
            if (player)
                player->acceptQuest(slot);
}

// Empties the slot without closing the gap, so the indices of the other quests stay valid and
// loops over the slots may call this as they go.
void Game::deleteQuest(int index)
{
    Quest* quest = getQuest(index);
    if (!quest)
        return;
    // The quest keeps its slot while it cleans up. Were the slot cleared first, a quest started by
    // the clean-up could take it and then be lost to the null written below.
    quest->cleanUp();
    // The clean-up may have started the next quest in another slot; this one is
    // still where it was.
    quests_[static_cast<size_t>(index)] = nullptr;
    // Freed last, when getQuest no longer returns it, so nothing reached from the destructor can
    // find a half-destroyed quest through the list.
    delete quest;
}

void Game::deleteAllQuests()
{
    // The list is swapped out first, so quests_ is already empty while the members are destroyed.
    // Unlike deleteQuest, this does not call cleanUp on them.
    Array<Quest*> quests;
    quests.swap(quests_);
    quests.deleteMembers();
}

// A given definition gets one attempt. Without one, each attempt draws a random entry, until a
// quest starts, the tries run out, or an entry is missing or event-only, which ends the search.
// Null means that no quest entered the game; a returned quest belongs to the list.
Quest* Game::createQuest(DatabaseEntry* definition, Quest* source, int level)
{
    const int attempts = definition ? 1 : getCreateQuestTries();
    int requested = level;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        DatabaseEntry* entry = definition;
        if (!entry && gGameDefinitions)
            entry = gGameDefinitions->pickRandomQuestEntry();
        if (!entry)
            return nullptr;
        // The answer replaces the request, so a retry starts from the level already chosen and not
        // from the caller's value.
        requested = chooseQuestLevel(requested);
        const uint32_t seed = RandomSystem::randomRaw(0);
        if (isEventOnly(entry))
            return nullptr;
        Quest* quest = new Quest();
        quest->start(requested, seed, entry, gameClock_, 0, source);
        if (keepNewQuest(quest, false)) {
            addQuest(quest);
            return quest;
        }
        // A refused quest never got a slot, so deleteQuest cannot reach it: it is cleaned up and
        // freed by hand.
        quest->cleanUp();
        delete quest;
        definition = nullptr;
    }
    return nullptr;
}

Quest* Game::createQuestFromDefinition(QuestType type, Quest* source, int level)
{
    const QuestDefinition* definition = gGameDefinitions ? gGameDefinitions->getQuestDefinitionOfType(type) : nullptr;
    return definition ? createQuest(definition->getDefinition(), source, level) : nullptr;
}

// Fits a requested level to the players' range, or rolls one in it for -1. With players of levels
// 10 and 14, an easy difference of 3 and no hard bonus, the range is 7 to 14: a request of 20
// gives 14, a request of 2 gives 7.
int Game::chooseQuestLevel(int requested) const
{
    bool any = false;
    int lowest = 0;
    int highest = 0;
    for (const Player* player : players_) {
        if (!player)
            continue;
        const int level = player->getStat(kCharacterStatLevel);
        lowest = any ? std::min(lowest, level) : level;
        highest = any ? std::max(highest, level) : level;
        any = true;
    }
    // Without players there is no range to fit: the request is kept, and anything below 1, the -1
    // for a random level included, becomes 0.
    if (!any)
        return requested < 1 ? 0 : requested;
    // The sums are made in 64 bits, so that extreme levels or differences cannot overflow;
    // saturatingInt brings the bounds back to int.
    int64_t low = int64_t{lowest} - getEasyQuestLevelDiff();
    int64_t high = highest;
    if (highest >= getMinLevelForHardQuests())
        high += getHardQuestLevelDiff();
    // Once the world exists, its monsters narrow the range further: in a range of 7 to 14, a
    // lowest monster level of 9 leaves 9 to 14.
    if (gWorld && gWorld->isCreated()) {
        low = std::max<int64_t>(low, gWorld->getLowestMonsterLevel());
        high = std::min<int64_t>(high, gWorld->getHighestMonsterLevel());
    }
    const int lo = saturatingInt(low);
    const int hi = saturatingInt(high);
    if (requested == -1)
        return RandomSystem::randomIntRange(lo, hi, 0);
    return requested < lo ? lo : std::min(requested, hi);
}

// ---------------------------------------------------------------- creation

float Game::getQuestChance(const Array<int>& thresholds, const Array<float>& chances, int activeQuests)
{
    // The first threshold above the number of active quests picks the chance, so the thresholds
    // must ascend. With thresholds 3 and 6 and chances 0.5 and 0.2, four active quests give 0.2,
    // and six or more give 0.
    for (int i = 0; i < thresholds.count(); ++i)
        if (thresholds[static_cast<size_t>(i)] > activeQuests)
            // A threshold without its chance counts as no chance.
            return chances.validIndex(i) ? chances[static_cast<size_t>(i)] : 0.0f;
    return 0.0f;
}

void Game::updateQuestTimers(float dt)
{
    // Without players everything stands still: no quest is created or removed, no timer is
    // restarted and no quest is updated.
    if (!hasPlayers())
        return;
    if (initialQuestsRequested_)
        createInitialQuests();
    if (questTimer_.isExpired() && leftStartLevel_) {
        const float chance = getQuestChance(mQuestThreshold, mQuestChance, countActiveQuests());
        if (chance > RandomSystem::randomFloat())
            createQuest(nullptr, nullptr, -1);
    }
    // The random number is drawn last, so a roll is spent only when the timer has run out and the
    // start level has been left.
    if (eventTimer_.isExpired() && leftStartLevel_ && mEventChance > RandomSystem::randomFloat())
        createRandomEvent();
    // Must come before the restart below, because removeOldQuests itself asks whether
    // oldQuestTimer_ has expired.
    removeOldQuests();
    // An expired timer starts again whether or not its roll made a quest. One that was not running
    // is started too, which sets the timers going on the first update.
    for (Timer* timer : {&questTimer_, &eventTimer_, &oldQuestTimer_})
        if (!timer->isActive() || timer->isExpired())
            timer->start();
    // A quest's step may delete it or others, so each slot is read in its turn.
    for (int i = 0; i < quests_.count(); ++i)
        if (Quest* quest = quests_[static_cast<size_t>(i)])
            quest->update(dt, nullptr);
}

void Game::createInitialQuests()
{
    // Returning here leaves initialQuestsRequested_ set, so the next update tries again until the
    // game runs.
    if (!running_)
        return;
    const int count = RandomSystem::randomIntRange(mMinInitialQuests, mMaxInitialQuests);
    for (int i = 0; i < count; ++i)
        createQuest(nullptr, nullptr, -1);
    // A name that the database does not know is passed over, and the remaining names are still
    // tried.
    auto createNamed = [this](const String& name) {
        if (DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr)
            createQuest(entry, nullptr, -1);
    };
    for (const String& name : mBeginningQuest)
        createNamed(name);
    for (int i = 0; gWorld && i < gWorld->getNumBeginningQuests(); ++i)
        createNamed(gWorld->getBeginningQuest(i));
    // Only the player in slot 0 decides about the tutorial; the solved bits of the others are not
    // looked at.
    const Player* first = getPlayer(0);
    if (first && !first->isQuestSolved(Player::kSolvedBitTutorial))
        createQuestFromDefinition(kQuestTypeTutorialEquipWeapon, nullptr, -1);
    // Cleared last: until then catchUpQuestChain returns at once, so it cannot start a story quest
    // while the opening ones are still being made.
    initialQuestsRequested_ = false;
}

void Game::createRandomEvent()
{
    DatabaseEntry* entry = gGameDefinitions ? gGameDefinitions->pickRandomEventEntry() : nullptr;
    if (!entry)
        return;
    const int level = chooseQuestLevel(-1);
    const uint32_t seed = RandomSystem::randomRaw(0);
    if (isEventOnly(entry))
        return;
    auto* quest = new Quest();
    quest->start(level, seed, entry, gameClock_, 0, nullptr);
    if (keepNewQuest(quest, true))
        addQuest(quest);
    else
        delete quest;
}

// Starts a quest from an entity, at a random level in the players' range. Event-only definitions
// are let through here, while createQuest refuses them.
Quest* Game::createQuestForDefinition(DatabaseEntry* definition, Entity* entity)
{
    if (!definition)
        return nullptr;
    auto* quest = new Quest();
    quest->startFromEntity(chooseQuestLevel(-1), RandomSystem::randomRaw(0), definition, gameClock_, entity);
    if (keepNewQuest(quest, false)) {
        addQuest(quest);
        return quest;
    }
    quest->cleanUp();
    delete quest;
    return nullptr;
}

Quest* Game::createQuestOfType(QuestType type, Entity* entity)
{
    const QuestDefinition* definition = gGameDefinitions ? gGameDefinitions->getQuestDefinitionOfType(type) : nullptr;
    return definition ? createQuestForDefinition(definition->getDefinition(), entity) : nullptr;
}

// Acts on a monster of unique or legend rarity, unless the other type is of such a rarity too. The
// monster may be deleted in this call, so the caller must not rely on it afterwards.
void Game::onMonsterSpawned(Actor* monster, const MonsterType* other)
{
    const MonsterType* type = monster ? monster->getMonsterType() : nullptr;
    auto isUnique = [](const MonsterType* t) {
        return t && (t->rarity == kMonsterRarityUnique || t->rarity == kMonsterRarityLegend);
    };
    if (!isUnique(type) || isUnique(other))
        return;
    // A type that an active quest already uses must not appear a second time, so the newcomer is
    // removed instead of getting a quest of its own.
    if (isMonsterTypeInQuest(type)) {
        deleteEntity(monster, false);
        return;
    }
    createQuestOfType(kQuestTypeUniqueMonsterSpotted, monster);
}

// Removes at most one quest each time the timer runs out, and none while the active quests number
// fewer than the threshold.
void Game::removeOldQuests()
{
    if (!hasPlayers() || !oldQuestTimer_.isExpired() || countActiveQuests() < mDeleteOldQuestsThreshold)
        return;
    int lowest = 0;
    bool any = false;
    for (const Player* player : players_) {
        if (!player)
            continue;
        const int level = player->getStat(kCharacterStatLevel);
        lowest = any ? std::min(lowest, level) : level;
        any = true;
    }
    // Measured from the weakest player, so that no one loses a quest still fit for them. With a
    // lowest level of 20 and a difference of 10, quests of level 10 and below qualify.
    const int64_t outgrown = int64_t{lowest} - mDeleteOldQuestsLevelDiff;
    int chosen = -1;
    for (int i = 0; i < quests_.count(); ++i) {
        const Quest* quest = quests_[static_cast<size_t>(i)];
        if (!quest || !quest->definition || !quest->definition->canRemoveFromAge || quest->level > outgrown ||
            isQuestHeld(i) || quest->isRevengeTarget())
            continue;
        // The lowest level goes first; the strict comparison leaves a tie to the earlier slot.
        if (chosen == -1 || quest->level < quests_[static_cast<size_t>(chosen)]->level)
            chosen = i;
    }
    if (chosen != -1)
        deleteQuest(chosen);
}

// Walks the story chain from the first beginning quest and starts the first one this player has
// not solved at the world's difficulty.
void Game::catchUpQuestChain(Player* player)
{
    if (!player || initialQuestsRequested_ || mBeginningQuest.empty() || !gDatabase || !gGameDefinitions)
        return;
    const int difficulty = gWorld ? gWorld->getDifficultyLevel() : 0;
    // An open quest with a solved bit means that the story is already under way, so no second one
    // is started beside it.
    for (const Quest* quest : quests_)
        if (isOpen(quest) && quest->getSolvedBit(difficulty) != -1)
            return;
    String name = mBeginningQuest[0];
    // A chain whose next names lead in a circle ends after as many steps as
    // there are quest definitions.
    for (int step = 0; step <= gGameDefinitions->getNumQuestDefinitions(); ++step) {
        DatabaseEntry* entry = gDatabase->findEntry(name);
        const QuestDefinition* definition = entry && entry->getType() == kDatabaseEntryTypeQuest
                                                ? gGameDefinitions->getQuestDefinitionOfEntry(entry)
                                                : nullptr;
        // The walk ends without a new quest when a name leads to no quest entry, as it does after
        // the last quest of a chain.
        if (!definition)
            return;
        const int bit = definition->questSolvedBit;
        // Each difficulty has its own bit, counted from the definition's: bit 40 at difficulty 2
        // is bit 42. A definition without a bit can never be recorded as solved, so it is stepped
        // over; stopping there would start it again on every call.
        if (bit == -1 || player->isQuestSolved(saturatingInt(int64_t{bit} + difficulty))) {
            name = definition->nextQuest;
            continue;
        }
        // Story quests are named after their kind; any other is of its own kind.
        QuestType type = gQuestTypeTable.nameToNum(entry->getName(), true);
        if (type == kQuestTypeNone)
            type = definition->questType;
        createQuestFromDefinition(type, nullptr, -1);
        return;
    }
}

void Game::solveQuestByCovenant(Covenant* covenant, int index)
{
    Quest* quest = getQuest(index);
    if (!covenant || !quest)
        return;
    // The quest hears of the covenant first, while it still exists. The steps after it go by
    // index, so they look the quest up afresh and do not touch this pointer again.
    quest->solvedByOtherCovenant(covenant);
    failQuestForPlayers(index);
    deleteQuestIfUnused(index);
}

// ---------------------------------------------------------------- lookups

bool Game::isQuestHeld(int index) const
{
    for (const Player* player : players_)
        if (player && player->hasQuest(index))
            return true;
    return false;
}

bool Game::isQuestCompletedByAnyPlayer(int index) const
{
    for (const Player* player : players_)
        if (player && player->isQuestComplete(index))
            return true;
    return false;
}

// Does nothing while any player still has the quest, so it may be called whenever a player might
// have been the last to let go of it.
void Game::deleteQuestIfUnused(int index)
{
    if (getQuest(index) && !isQuestHeld(index))
        deleteQuest(index);
}

void Game::solveQuest(Player* player, int index)
{
    Quest* quest = getQuest(index);
    if (!player || !quest)
        return;
    quest->solve(player);
    // Deletion goes through the index again: if solving already emptied the slot, deleteQuest
    // finds nothing and returns.
    deleteQuest(index);
}

void Game::skipQuest(Player* player, int index)
{
    if (Quest* quest = player ? getQuest(index) : nullptr)
        quest->skip(player);
}

void Game::finishQuest(int index)
{
    if (Quest* quest = getQuest(index))
        quest->finish();
}

// The quest in the lowest slot wins, and completed or failed ones still in the list are found too;
// hasOpenQuestOfType is the test that leaves those out.
Quest* Game::findQuestOfType(QuestType type) const
{
    for (Quest* quest : quests_)
        if (quest && quest->type == type)
            return quest;
    return nullptr;
}

Quest* Game::findQuestForNpc(const Entity* npc, QuestType type) const
{
    for (Quest* quest : quests_)
        if (quest && quest->type == type && quest->isForNpc(npc))
            return quest;
    return nullptr;
}

bool Game::hasOpenQuestOfType(QuestType type) const
{
    for (const Quest* quest : quests_)
        if (isOpen(quest) && quest->type == type)
            return true;
    return false;
}

// Besides a dead or null NPC, one that an open kidnapping or petrify quest concerns is
// unavailable; quests of other kinds do not tie it up.
bool Game::isNpcAvailable(const Actor* npc) const
{
    if (!npc || npc->isDead())
        return false;
    for (const Quest* quest : quests_)
        if (isOpen(quest) && (quest->type == kQuestTypeKidnapping || quest->type == kQuestTypePetrify) &&
            quest->isForNpc(npc))
            return false;
    return true;
}

bool Game::isMonsterTypeInQuest(const MonsterType* type) const
{
    for (const Quest* quest : quests_)
        if (quest && quest->isActive() && quest->usesMonsterType(type))
            return true;
    return false;
}

void Game::getQuestsForActor(const Actor* actor, Array<int>& out) const
{
    out.clear();
    if (!actor)
        return;
    // The list is const and so is the actor, but isReturnNpc takes a plain pointer, hence the
    // cast.
    auto* entity = const_cast<Actor*>(actor);
    for (int i = 0; i < quests_.count(); ++i) {
        const Quest* quest = quests_[static_cast<size_t>(i)];
        if (quest && quest->isActive() && quest->isReturnNpc(actor->getNpcType(), entity))
            out.push_back(i);
    }
}

// Goes by the definition's activeQuest flag and not by Quest::isActive(), so a finished quest of
// such a definition counts until it is deleted. The creation chance and the removal of old quests
// both rest on this number.
int Game::countActiveQuests() const
{
    int count = 0;
    for (const Quest* quest : quests_)
        if (quest && quest->definition && quest->definition->activeQuest)
            ++count;
    return count;
}

// The product over all quests, 1 when there are none. Factors of 2 and 0.5 cancel out, and a
// single 0 makes the whole result 0.
float Game::getQuestRarityFactor(int level, const MonsterType* type) const
{
    float factor = 1.0f;
    for (Quest* quest : quests_)
        if (quest)
            factor *= quest->getMonsterMult(level, type);
    return factor;
}

// ---------------------------------------------------------------- the players' copies

void Game::completeQuestForPlayers(int index)
{
    const Quest* quest = getQuest(index);
    if (!quest)
        return;
    // Read before the loop, so that the quest is not touched again once players begin to complete
    // it.
    const bool give = quest->definition && quest->definition->autoGiveToPlayerWhenCompleted;
    for (Player* player : players_) {
        if (!player)
            continue;
        // Accepted before it is completed, so that a player who did not have the quest holds it
        // when completeQuest runs.
        if (give)
            player->acceptQuest(index);
        player->completeQuest(index, false);
    }
}

void Game::failQuestForPlayers(int index)
{
    for (Player* player : players_)
        if (player)
            player->failQuest(index);
}

void Game::syncQuestProgressForPlayers(int index)
{
    for (Player* player : players_)
        if (player)
            player->syncQuestProgress(index);
}

// ---------------------------------------------------------------- notices

// A quest may delete itself or others while it hears, so each slot is read when its turn comes.
#define GV_FOR_EACH_QUEST(quest) \
    for (int questIndex_ = 0; questIndex_ < quests_.count(); ++questIndex_) \
        if (Quest* quest = quests_[static_cast<size_t>(questIndex_)])

// Every quest in the list hears this, active or not, whereas gate use and opened treasure chests
// reach active quests alone.
void Game::notifyQuestsOfResurrection(Entity* entity) { GV_FOR_EACH_QUEST(quest) quest->reapplyPlague(entity); }

void Game::notifyQuestsOfActorEvent(Actor* actor, Entity* other)
{
    GV_FOR_EACH_QUEST(quest) quest->onQuestActorAttacked(actor, other);
}

void Game::notifyQuestsOfTrap(Entity* trap) { GV_FOR_EACH_QUEST(quest) quest->onTrapDone(trap); }

void Game::notifyQuestsOfGateUse(Player* player, const Position& gate, const Position& destination)
{
    GV_FOR_EACH_QUEST(quest) if (quest->isActive()) quest->onGateUsed(player, gate, destination);
}

void Game::notifyQuestsOfChestOpened(Player* player, Chest* chest)
{
    if (!chest)
        return;
    // A bonus chest belongs to its level and not to a quest: it marks the level's flag, if the
    // level is in range, and no quest is told.
    if (chest->isBonusChest()) {
        const int level = chest->getPosition().level;
        if (level >= 0 && level < bonusChestOpened_.count())
            bonusChestOpened_[static_cast<size_t>(level)] = true;
        return;
    }
    GV_FOR_EACH_QUEST(quest) if (quest->isActive()) quest->onTreasureChestOpened(player, chest);
}

#undef GV_FOR_EACH_QUEST

void Game::removeTutorial(bool all)
{
    if (Actor* tutor = tutor_.get())
        tutor->fadeOutAndDelete(kTutorFadeSeconds);
    // The reference is dropped at once, so the game has no tutor any more while the old one is
    // still fading out.
    tutor_.setSafePtr(nullptr);
    if (!all)
        return;
    // Deleting in the middle of the loop skips no quest, since deleteQuest empties the slot and
    // moves nothing.
    for (int i = 0; i < quests_.count(); ++i) {
        const Quest* quest = quests_[static_cast<size_t>(i)];
        if (quest && quest->definition && quest->definition->returnNpcType == kNpcTypeTutor)
            deleteQuest(i);
    }
}

// ---------------------------------------------------------------- quests set up by kind

bool Game::hasDuplicateQuest(Quest* quest) const
{
    // The quest itself is passed over, so the answer is the same before and after it joins the
    // list. A null quest has no duplicate.
    for (Quest* other : quests_)
        if (other && other != quest && quest && quest->isDuplicateOf(other))
            return true;
    return false;
}

void Game::onLevelGenerated(int level)
{
    // The count and the slot are read anew at each step, so a quest may delete others or add new
    // ones while it hears of the level.
    for (int i = 0; i < quests_.count(); ++i)
        if (Quest* quest = quests_[static_cast<size_t>(i)])
            quest->onLevelGenerated(level);
}

void Game::offerQuestToAiCovenants(Quest* quest)
{
    if (!quest)
        return;
    // Covenants that are not an ActorCovenant fail the cast and are left out. The quest may not
    // have its index yet; addQuest binds it later.
    for (int i = 0; i < covenants_.count(); ++i)
        if (auto* covenant = dynamic_cast<ActorCovenant*>(getCovenant(i)))
            covenant->setQuest(quest);
}

void Game::resetAiCovenantQuests()
{
    for (int i = 0; i < covenants_.count(); ++i)
        if (auto* covenant = dynamic_cast<ActorCovenant*>(getCovenant(i)))
            covenant->resetQuest();
}
