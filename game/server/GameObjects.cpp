// What the world's objects ask of the game: the award for a secret found, what
// reaching a new dungeon depth brings, triggers fired by name and the bonus
// chest of each level.
#include "engine/core/Markup.h"
#include "engine/database/Database.h"
#include "game/actors/Chest.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

constexpr float kSecretSoundRange = 100.0f;
// The experience kind of secrets, and the font of the gains shown.
constexpr int kXpKindSecret = 1;
constexpr int kGainFont = 6;
constexpr int kBonusChestFacing = 5;

} // namespace

void Game::awardSecretFound(Entity* finder, int level)
{
    awardSecret(finder, "$$SecretFound$$", gGameDefinitions ? gGameDefinitions->getScoreForSecret() : 0, level);
}

// The level of -1 marks the award as tied to no level: awardSecret then gives score only, with no
// experience and no count of secrets found.
void Game::awardSuperSecretFound(Entity* finder)
{
    awardSecret(finder, "$$SuperSecretFound$$", gGameDefinitions ? gGameDefinitions->getScoreForSuperSecret() : 0, -1);
}

// With shared scores every player present receives the full award, undivided, even if the finder
// is no player. Otherwise only a finder that is a player does, and for any other finder the list
// stays empty and nothing happens.
void Game::awardSecret(Entity* finder, const char* text, int score, int level)
{
    Array<Player*> recipients;
    if (gGameDefinitions && gGameDefinitions->getShouldShareScore())
        collectPlayers(recipients);
    else if (isPlayer(finder))
        recipients.push_back(static_cast<Player*>(finder));
    // Zero stands in when there is no world or no level.
    const int monsterLevel = gWorld && level >= 0 ? gWorld->getLevelMonsterLevel(level) : 0;
    const String font = makeMarkupCode('f', kGainFont);
    for (Player* player : recipients) {
        player->sendMessage(text, Player::kMessageNotice);
        player->playSound("Sounds/secretFound.ogg", kSecretSoundRange, 0);
        Stats* stats = player->getStats();
        if (level >= 0) {
            if (stats)
                stats->add(kCharacterStatSecretsFound, 1);
            // What addXp returns is what the client is shown, so a player who gains nothing sees
            // no number.
            const int gain = player->addXp(monsterLevel, kXpKindSecret, 1.0f);
            if (gain > 0)
                player->sendCommand(String::format("dmg %d +%d$$xp$$", player->getEntityNumber(), gain));
        }
        // A score of zero, as without definitions, shows nothing. For entity 12 and a score of 50
        // the command is "dmg 12", the font code and then "+50" with the score label.
        if (score > 0 && stats) {
            stats->add(kCharacterStatScore, score);
            player->sendCommand(
                String::format("dmg %d %s+%d$$ScorePrint$$", player->getEntityNumber(), font.c_str(), score));
        }
    }
}

void Game::onDungeonDepth(Entity* entity)
{
    if (!gGameDefinitions || !entity || !entity->isSentient())
        return;
    // The two settings are independent. Any sentient entity can gain the level, but keys are
    // cleared only for players, which the cast below relies on.
    if (gGameDefinitions->getLevelUpOnDungeonDepth())
        static_cast<Sentient*>(entity)->levelUp();
    if (gGameDefinitions->getClearKeysOnDungeonDepth() && isPlayer(entity))
        static_cast<Player*>(entity)->removeKeys();
}

void Game::broadcastTrigger(Entity* source, const String& name)
{
    // The table is walked by number and each slot is looked up at its turn, so entities that
    // disappear during the triggers are not touched through old pointers.
    for (int i = 0; i < kMaxEntities; ++i)
        if (Entity* entity = getEntity(i))
            entity->onTrigger(source, name);
    // A quest done by the trigger may delete quests, so each slot is read in its turn.
    for (int i = 0; i < getNumQuests(); ++i)
        if (Quest* quest = getQuest(i))
            quest->onTrigger(source, name);
}

// A level outside the table counts as not placed, so callers need their own range check before
// writing.
bool Game::isBonusChestPlaced(int level) const
{
    return level >= 0 && level < bonusChestPlaced_.count() && bonusChestPlaced_[static_cast<size_t>(level)];
}

// Gives a level its one bonus chest. Nothing happens on level 0, on secret levels, or where one
// has been placed or opened, so repeated calls do no harm.
void Game::placeBonusChest(int level)
{
    // Both tables are checked because both are consulted for this level, and the placed mark is
    // written without a further check at the end.
    if (level <= 0 || level >= bonusChestPlaced_.count() || level >= bonusChestOpened_.count())
        return;
    if (isBonusChestPlaced(level) || isBonusChestOpened(level) || !gWorld || !gGameDefinitions || !gSpawnSystem)
        return;
    const Level* record = gWorld->getLevel(level);
    if (!record || gWorld->isSecretLevel(level))
        return;
    const GameDefinitions& defs = *gGameDefinitions;
    // The deepest grade is tested first, since a great depth would normally pass the good test
    // too. With limits of 10 and 5, depth 12 gives the great chest and depth 7 the good one; depth
    // 3 gives the decent chest on a dungeon level and the normal one elsewhere.
    const String& name = record->depth >= defs.getBonusChestGreatDepth()  ? defs.getBonusChestGreatName()
                         : record->depth >= defs.getBonusChestGoodDepth() ? defs.getBonusChestGoodName()
                         : gWorld->isDungeonLevel(level)                  ? defs.getBonusChestDecentName()
                                                                          : defs.getBonusChestNormalName();
    // An empty name is how the definitions leave a grade without a chest.
    if (name.empty() || !gDatabase)
        return;
    DatabaseEntry* entry = gDatabase->findEntry(name);
    Chest* chest = entry ? gSpawnSystem->createChest(level, entry, 0) : nullptr;
    if (!chest)
        return;
    const Position open = gWorld->getRandomOpenPosition(level);
    Position spot = open;
    findFreePosition(open, SpawnSystem::getPlacementRings(), spot, chest, false, false, true, 0);
    chest->setPosition(spot);
    chest->setMovePosition(spot);
    chest->setDirection(kBonusChestFacing);
    chest->setBonusChest(true);
    chest->setOpeningReported(true);
    // Until the table accepts it, the chest belongs to this method. The mark below is set only
    // after success, so a failed attempt can be repeated.
    if (addEntity(chest) < 0) {
        delete chest;
        return;
    }
    bonusChestPlaced_[static_cast<size_t>(level)] = true;
}
