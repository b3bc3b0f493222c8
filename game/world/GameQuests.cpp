// The game's quest list and its creator.
#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/Entity.h"
#include "game/world/Game.h"
#include "game/world/World.h"

// Keeps the game's quests in slots, where null marks a free one, so a quest's index stays the same
// while it lives and its slot can be reused afterwards. Creation picks a definition, fits the
// level to the players and the world, starts the quest and stores it only if it is active and
// valid. The list owns what it stores: quests are deleted through these methods.
Quest* Game::getQuest(int index) const
{
    return quests_.validIndex(index) ? quests_[static_cast<size_t>(index)] : nullptr;
}

int Game::getFreeQuestSlot() const { return quests_.find(nullptr); }

void Game::addQuest(Quest* quest)
{
    if (!quest)
        return;
    int slot = getFreeQuestSlot();
    if (slot == -1) {
        slot = quests_.count();
        quests_.push_back(nullptr);
    }
    quests_[static_cast<size_t>(slot)] = quest;
    // The quest carries its own slot number, which must match its place in the list.
    quest->gameQuestIndex = slot;
}

void Game::deleteQuest(int index)
{
    Quest* quest = getQuest(index);
    if (!quest)
        return;
    quest->cleanUp();
    // The clean-up may have started the next quest in another slot; this one is
    // still where it was.
    quests_[static_cast<size_t>(index)] = nullptr;
    delete quest;
}

void Game::deleteAllQuests()
{
    Array<Quest*> quests;
    // Swapped out first, so the game's list is already empty while the quests are destroyed.
    // Unlike deleteQuest, this does not call cleanUp.
    quests.swap(quests_);
    quests.deleteMembers();
}

Quest* Game::createQuest(DatabaseEntry* definition, Quest* source, int level)
{
    // A given definition gets a single try; random picks get several, because a quest may turn out
    // inactive or invalid once started.
    const int attempts = definition ? 1 : getCreateQuestTries();
    int requested = level;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        DatabaseEntry* entry = definition;
        if (!entry && gGameDefinitions)
            entry = gGameDefinitions->pickRandomQuestEntry();
        if (!entry)
            return nullptr;
        Quest* quest = new Quest();
        // The result is fed back, so a level drawn at random on the first try also serves the
        // later ones.
        requested = chooseQuestLevel(requested);
        quest->start(requested, RandomSystem::randomRaw(0), entry, gameClock_, 0, source);
        if (quest->definition && quest->definition->eventOnly) {
            delete quest;
            return nullptr;
        }
        if (quest->isActive() && !quest->invalid) {
            addQuest(quest);
            return quest;
        }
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

// With players of level 10 and 14, an easy difference of 2 and a hard one of 3 that applies, the
// range is 8 to 17: a request of 5 gives 8, 20 gives 17, and -1 draws from the range. A created
// world narrows it to its monster levels.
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
    // Without players there is no range; the request stands, and anything below 1, including -1,
    // becomes 0.
    if (!any)
        return requested < 1 ? 0 : requested;
    // Computed in 64 bits so the sums cannot overflow, then brought back to int by saturation.
    int64_t low = int64_t{lowest} - getEasyQuestLevelDiff();
    int64_t high = highest;
    if (highest >= getMinLevelForHardQuests())
        high += getHardQuestLevelDiff();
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
