// Starting an adventure on the Game: a new world with its AI covenants, gates
// and town NPCs, the game running, and the restart that keeps the first player.
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/world/World.h"

namespace {

constexpr int kChatKind = 7;

} // namespace

bool Game::startGame(bool load, int startingLevel, int difficultyLevel, int worldDifficultyLevel, int numAiCovenants,
                     const String& adventure, const String& saveName)
{
    startLevel_ = 0;
    if (load) {
        if (running_ || !loadWorld(saveName))
            return false;
        // The file holds no AI covenants, gates or town folk: the loaded world
        // gets new rivals, its gates and its NPCs, as a new world does.
        aiCovenantCount_ = chooseAiCovenantCount(numAiCovenants);
        createAiCovenants(startingLevel, difficultyLevel, gWorld ? gWorld->getDifficulty() : worldDifficultyLevel);
        createGates();
        setDifficultyLevel(difficultyLevel);
        createTownNpcs();
    } else {
        if (!newWorld(startingLevel, difficultyLevel, worldDifficultyLevel, numAiCovenants, adventure))
            return false;
        createTownNpcs();
    }
    running_ = true;
    if (DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(adventure) : nullptr) {
        static const DatabaseKey kName("Name");
        sendMessageToAll(Translation::makeToken("AdventureStarted", "%s", entry->getString(kName).c_str()), kChatKind);
    }
    return true;
}

bool Game::newWorld(int startingLevel, int difficultyLevel, int worldDifficultyLevel, int numAiCovenants,
                    const String& adventure)
{
    if (running_ || !gWorld)
        return false;
    gWorld->clearSeed();
    if (!gWorld->create(adventure, worldDifficultyLevel)) {
        reportError("The world of %s could not be built\n", adventure.c_str());
        return false;
    }
    gWorld->setSecretSeed(RandomSystem::randomRaw(0));
    gWorld->keepLevelActive(0);
    createLevelData();
    aiCovenantCount_ = chooseAiCovenantCount(numAiCovenants);
    createAiCovenants(startingLevel, difficultyLevel, worldDifficultyLevel);
    createGates();
    initialQuestsRequested_ = true;
    running_ = true;
    setDifficultyLevel(difficultyLevel);
    return true;
}

int Game::chooseAiCovenantCount(int numAiCovenants) const
{
    const int low = gGameDefinitions ? gGameDefinitions->getMinAiCovenants() : 0;
    const int high = gGameDefinitions ? gGameDefinitions->getMaxAiCovenants() : 0;
    int count =
        numAiCovenants >= low && numAiCovenants <= high ? numAiCovenants : RandomSystem::randomIntRange(low, high);
    // Each AI covenant starts at a position of its own.
    if (count > covenantPositions_.count()) {
        reportWarning("%d AI covenants asked for, but only %d covenant positions; %d are made\n", count,
                      covenantPositions_.count(), covenantPositions_.count());
        count = covenantPositions_.count();
    }
    return count < 0 ? 0 : count;
}

bool Game::restartAdventure(int startingLevel, int difficultyLevel, int worldDifficultyLevel, int numAiCovenants)
{
    Player* kept = getPlayer(0);
    // The kept player's covenant crosses with it: its recruits' records keep
    // what their actors were, and the reset does not destroy it.
    PlayerCovenant* covenant = kept ? kept->getPlayerCovenant() : nullptr;
    if (covenant) {
        covenant->storeRecruitActors();
        covenants_[static_cast<size_t>(covenant->getOwnIndex())] = nullptr;
    }
    removeEntity(kept);
    reset();
    bool started =
        startGame(false, startingLevel, difficultyLevel, worldDifficultyLevel, numAiCovenants, String(), String());
    if (kept) {
        addEntity(kept);
        if (covenant) {
            addCovenant(covenant);
            kept->setCovenant(covenant);
            covenant->setUpWorld();
        }
        kept->restartAdventure();
        raiseNpcsToPlayerLevel(kept);
    }
    return started;
}
