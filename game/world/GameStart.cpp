// Starting an adventure on the Game: a new world, the game running, and the
// restart that keeps the first player. The AI covenants, gates and town NPCs
// of a new world come with their classes.
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Player.h"
#include "game/world/Entity.h"
#include "game/world/Game.h"
#include "game/world/World.h"

namespace {

constexpr int kChatKind = 7;

} // namespace

bool Game::startGame(bool load, int startingLevel, int difficultyLevel, int worldDifficultyLevel, int numAiCovenants,
                     const String& adventure, const String& saveName)
{
    startLevel_ = 0;
    if (load) {
        reportError("Couldn't load world %s\n", saveName.c_str());
        return false;
    }
    // A false here means that newWorld() found a game already running, found no World, or could
    // not build the adventure.
    if (!newWorld(startingLevel, difficultyLevel, worldDifficultyLevel, numAiCovenants, adventure))
        return false;
    running_ = true;
    // The announcement is optional: without a database, or without an entry for the adventure, the
    // game still starts and the result is still true.
    if (DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(adventure) : nullptr) {
        static const DatabaseKey kName("Name");
        sendMessageToAll(Translation::makeToken("AdventureStarted", "%s", entry->getString(kName).c_str()), kChatKind);
    }
    return true;
}

bool Game::newWorld(int startingLevel, int difficultyLevel, int worldDifficultyLevel, int numAiCovenants,
                    const String& adventure)
{
    (void)startingLevel;
    (void)numAiCovenants;
    // A running game is never replaced in place; running_ must be false again before a new world
    // can be built.
    if (running_ || !gWorld)
        return false;
    gWorld->clearSeed();
    if (!gWorld->create(adventure, worldDifficultyLevel)) {
        reportError("The world of %s could not be built\n", adventure.c_str());
        return false;
    }
    // Reached only after create() has succeeded, so a failed build returns without drawing a
    // secret seed.
    gWorld->setSecretSeed(RandomSystem::randomRaw(0));
    gWorld->keepLevelActive(0);
    createLevelData();
    running_ = true;
    setDifficultyLevel(difficultyLevel);
    return true;
}

bool Game::restartAdventure(int startingLevel, int difficultyLevel, int worldDifficultyLevel, int numAiCovenants)
{
    // The first player is taken out before reset(), so it is not among the entities the reset
    // works on. It is put back even when the start failed, since otherwise nothing here would hold
    // it any longer.
    Player* kept = getPlayer(0);
    removeEntity(kept);
    reset();
    bool started =
        startGame(false, startingLevel, difficultyLevel, worldDifficultyLevel, numAiCovenants, String(), String());
    if (kept) {
        addEntity(kept);
        kept->restartAdventure();
    }
    return started;
}
