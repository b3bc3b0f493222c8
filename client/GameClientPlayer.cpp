// The game client as the client connection's mirror: the join's prototypes,
// the character it enters with, the local player's life and its state, the
// server's warps, the won adventure, the autosave and the lists of classes
// and adventures a new game offers.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "client/GameClient.h"
#include "client/UserProfile.h"
#include "client/WorldMap.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/BitArray.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedSchema.h"
#include "engine/database/Database.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "render/GraphicsSystem.h"
#include "sound/SoundSystem.h"
#include "ui/UISystem.h"

namespace {

// Ties the local player's object to the connection, the profile and the menus. Joining reads one
// prototype per object kind and writes the covenant's data ahead of the player's; later states are
// first decoded from the message and then applied from the committed object. Creating, saving and
// clearing the player handle its covenant along with it, and the world map is loaded and saved
// after the character. The remaining code answers server warps, records a win, runs the autosave
// timer and filters database entries for the new game lists.
constexpr int kJoinKinds = 14;
constexpr int kSoundWonGame = 11;

// A committed object read back: nothing changed, so every value is the object's.
struct ObjectReader {
    PackedData stream;
    explicit ObjectReader(const PackedDataObject& object)
    {
        stream.packed = true;
        // This one flag is all the stream holds. The rewind puts the read position back in front
        // of it, since the object read has to consume it before falling back to the object's
        // values.
        stream.writeBool(false);
        stream.rewind();
        stream.startObjectRead(const_cast<PackedDataObject*>(&object), false);
    }
    // The object is only borrowed, so it must outlive the reader; leaving object mode here
    // detaches the stream from it.
    ~ObjectReader() { stream.clearObjectMode(); }
};

bool entryFlag(const DatabaseEntry* entry, const char* key) { return entry && entry->getBool(key); }

} // namespace

// ---------------------------------------------------------------- the join

bool GameClient::readJoinState(PackedData& message, PackedDataObject* prototypes[14])
{
    bool ok = true;
    // The kinds follow each other without a gap in the message, so after one fails the position of
    // the next is unknown and the loop stops. Slots beyond the failed kind keep what the caller
    // put in them.
    for (int kind = 0; kind < kJoinKinds && ok; ++kind) {
        const PackedDataObject* schema = gGame ? gGame->getBaseline(kind) : nullptr;
        ok = readWithLayout(message, schema);
        message.clearObjectMode();
        // Releasing hands the object over to the caller's array and leaves the message free to
        // build the next kind.
        prototypes[kind] = message.releaseObject();
    }
    if (!ok)
        return false;
    // The game section of the join is the game's state as it stands.
    if (const PackedDataObject* game = prototypes[kNetworkObjectTypeGame]) {
        ObjectReader reader(*game);
        // Read into a local first, so that the clock, the counts and the NPC lists below are
        // assigned together, and only once the whole section has been read.
        GameSection section;
        ok = readGameSection(reader.stream, section, true);
        if (ok) {
            gameTime_ = section.clock;
            timeOfDay_ = section.timeOfDay;
            covenantCount_ = section.covenantCount;
            npcTypes_ = section.npcTypes;
            npcNames_ = section.npcNames;
        }
    }
    return true;
}

bool GameClient::writeCharacter(PackedData& message, int worldSize, uint32_t worldSeed)
{
    if (!player_ || !gGameDefinitions)
        return false;
    // The covenant block is written whenever covenants are in use, even when the player has none,
    // so the layout of the message depends on the setting alone.
    if (gGameDefinitions->getUsingCovenants()) {
        if (playerCovenant_) {
            playerCovenant_->writeJoinData(message);
        } else {
            // The join data of no covenant: no name, no inventory, no recruits.
            message.writeString(String());
            message.writeBool(false);
            message.writeBool(false);
        }
    }
    player_->writeJoinData(message, worldSize, worldSeed);
    player_->setWorld();
    return true;
}

// The covenant is created before the character is loaded, because loadCharacter is handed it. A
// failed load goes through clearPlayer, which drops both and resets the game as well, so no
// half-loaded player remains.
bool GameClient::createPlayer(bool load)
{
    player_ = std::make_unique<PlayerClient>();
    if (gGameDefinitions && gGameDefinitions->getUsingCovenants())
        createPlayerCovenant();
    if (load && !player_->loadCharacter(getUserName(), playerCovenant_.get())) {
        clearPlayer();
        return false;
    }
    // The result is ignored on purpose: a character whose map cannot be loaded still enters the
    // game.
    if (load && gWorldMap)
        (void)gWorldMap->load(getProfileName());
    // The hot bar and the other widgets of the player rebuild from the new object's records.
    if (gUISystem)
        gUISystem->notifyPlayerChanged();
    return true;
}

// The character is written first and the map only after that has succeeded, so a character that
// was not saved does not end up beside a newer map.
void GameClient::saveCharacter()
{
    // The menus' fake player is no character.
    if (!player_ || player_->isFake())
        return;
    // The body is there for as long as the game runs; without it nothing is written.
    if (!player_->saveCharacter(playerCovenant_.get()))
        return;
    // The map reports its own failure.
    if (gWorldMap)
        (void)gWorldMap->save(getProfileName());
}

void GameClient::clearPlayer()
{
    player_.reset();
    clearPlayerCovenant();
    // Slot indices start at 0, so -1 matches none of them and pickEntity no longer takes a slot
    // for the player's.
    localEntityNumber_ = -1;
    // The game goes with its player: a later start is a game of its own, which the server's
    // first state starts again with the game's menus.
    reset();
    if (gGraphicsSystem)
        gGraphicsSystem->clearTextMessages();
}

void GameClient::setPlayerLevel(int level)
{
    if (!player_)
        return;
    // Only the level changes; x and y carry over to the new level. The level is not checked here,
    // so the caller has to pass a valid one.
    Position at = player_->getPosition();
    at.level = level;
    player_->warp(at);
}

void GameClient::resetForNewWorld()
{
    beginNewWorld();
    if (playerCovenant_)
        playerCovenant_->reset();
    if (player_)
        player_->resetForWorld();
}

// Decoding needs no player and changes none; applyPlayer brings the committed state into the
// player's object later.
bool GameClient::readPlayer(PackedData& message) { return PlayerClient::decodeState(message); }

void GameClient::applyPlayer(const PackedDataObject& object)
{
    if (!player_)
        return;
    // Every committed state was decoded whole with its message.
    ObjectReader reader(object);
    player_->readPackedData(reader.stream);
}

void GameClient::updatePlayerEntity()
{
    if (player_)
        player_->syncWithEntity();
}

// Without a player the default input is returned, so callers need no check of their own.
PlayerInput GameClient::getInput() const
{
    PlayerInput input;
    if (!player_)
        return input;
    input.position = player_->getPosition();
    // A standing player reports its own position as the goal, so an old destination is not sent as
    // if it were still being walked to.
    input.movePosition = player_->isWalking() ? player_->getDestination() : player_->getPosition();
    input.facing = player_->getDirection();
    // Idle with a target of the server's own choosing, the player fights it (3).
    input.action = player_->getEffectiveAction();
    input.actionTarget = player_->getTargetNumber(true);
    input.moving = player_->hasWalkedThisFrame();
    return input;
}

int GameClient::getPlayerCovenantIndex() const { return playerCovenant_ ? playerCovenant_->getOwnIndex() : -1; }

EntityClient* GameClient::getSelectedNpc() const
{
    const EntityClient* selected = player_ ? player_->getSelected() : nullptr;
    // The selection is const, so the entity is looked up again by its number to get a pointer that
    // callers may change. The result is null if that lookup finds nothing.
    return selected && selected->isNpc() ? getEntity(selected->getEntityNumber()) : nullptr;
}

EntityClient* GameClient::getPartyMember(int i) const
{
    return player_ ? getEntity(player_->getPartyMember(i)) : nullptr;
}

Position GameClient::getPlayerPosition() const
{
    return gClientSystem ? gClientSystem->getPlayerPosition() : Position();
}

EntityBase* GameClient::getPlayerEntity() const { return getPlayerBody(); }

bool GameClient::getEntityPosition(int entity, Position3& out) const
{
    // The local number is answered from the player's own object instead of its slot, the same
    // object the drawing passes use for the player. On failure the output is left untouched.
    const EntityClient* e = entity == localEntityNumber_ && player_ ? player_.get() : getEntity(entity);
    if (!e)
        return false;
    Matrix3x3 orientation;
    e->getWorldTransform(out, orientation);
    return true;
}

bool GameClient::isBusyCursor() const { return gUISystem && gUISystem->isBusyCursor(); }

// ---------------------------------------------------------------- the lists of a new game

void GameClient::buildClassList(Array<Info>& out, bool official, bool unofficial, bool specialAllowed,
                                bool unlockedOnly)
{
    out.clear();
    if (!gDatabase)
        return;
    const GameClient* client = gGameClient;
    for (DatabaseEntry* entry = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeClass); entry;
         entry = gDatabase->getNextEntryOfType(entry)) {
        // An entry is either official or not, so the two switches select separate groups: with
        // both on none is dropped here, and with both off the list stays empty.
        const bool isOfficial = entryFlag(entry, "OfficialClass");
        if (!((isOfficial && official) || (!isOfficial && unofficial)))
            continue;
        if (!specialAllowed && entryFlag(entry, "SpecialClass"))
            continue;
        if (!entryFlag(entry, "PlayerClass"))
            continue;
        // Only an entry flagged with Unlocks can be locked. Without a client there is nobody to
        // ask, so such an entry counts as locked.
        if (unlockedOnly && entryFlag(entry, "Unlocks") && !(client && client->isUnlocked(entry->getName())))
            continue;
        Info info;
        // The label is the name to show, while the value is the entry's database name, the same
        // one the unlock check uses.
        info.label = entry->getString("Name");
        info.value = entry->getName();
        out.push_back(info);
    }
}

// Follows the class list's rules for official and locked entries, without the tests for special
// and player classes.
void GameClient::buildAdventureList(Array<Info>& out, bool official, bool unofficial, bool unlockedOnly)
{
    out.clear();
    if (!gDatabase)
        return;
    const GameClient* client = gGameClient;
    for (DatabaseEntry* entry = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeAdventure); entry;
         entry = gDatabase->getNextEntryOfType(entry)) {
        const bool isOfficial = entryFlag(entry, "OfficialAdventure");
        if (!((isOfficial && official) || (!isOfficial && unofficial)))
            continue;
        if (unlockedOnly && entryFlag(entry, "Unlocks") && !(client && client->isUnlocked(entry->getName())))
            continue;
        Info info;
        info.label = entry->getString("Name");
        info.value = entry->getName();
        out.push_back(info);
    }
}

DatabaseEntry* GameClient::pickRandomClass(bool unlockedOnly, bool officialOnly)
{
    if (!gDatabase)
        return nullptr;
    const GameClient* client = gGameClient;
    // Candidates are collected before drawing, so each one that passes the filters has its own
    // place in the draw and a rejected entry never costs a second try.
    Array<DatabaseEntry*> candidates;
    for (DatabaseEntry* entry = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeClass); entry;
         entry = gDatabase->getNextEntryOfType(entry)) {
        if (officialOnly && !entryFlag(entry, "OfficialClass"))
            continue;
        if (unlockedOnly && entryFlag(entry, "Unlocks") && !(client && client->isUnlocked(entry->getName())))
            continue;
        if (!entryFlag(entry, "PlayerClass"))
            continue;
        candidates.push_back(entry);
    }
    if (candidates.empty())
        return nullptr;
    const int pick = RandomSystem::randomInt(candidates.count(), 0);
    // The clamp keeps the index inside the list whatever was drawn: with three candidates a 3
    // would become 2. It needs a non-empty list, which the check above ensures.
    return candidates[static_cast<size_t>(std::clamp(pick, 0, candidates.count() - 1))];
}

void GameClient::getAvailableClasses(Array<Info>& out, bool official, bool unofficial, bool specialAllowed,
                                     bool unlockedOnly) const
{
    buildClassList(out, official, unofficial, specialAllowed, unlockedOnly);
}

void GameClient::getAvailableAdventures(Array<Info>& out, bool official, bool unofficial, bool unlockedOnly) const
{
    buildAdventureList(out, official, unofficial, unlockedOnly);
}

// ---------------------------------------------------------------- warps, the win and the autosave

void GameClient::handleWarp(const Array<String>& args)
{
    if (!player_ || args.count() < 3)
        return;
    const int level = args[0].toInt();
    // atof also accepts texts such as "nan" and "inf", and gives 0 for text that is no number; the
    // finite check below stops the first two, while the 0 passes as a coordinate.
    const float x = static_cast<float>(std::atof(args[1].c_str()));
    const float y = static_cast<float>(std::atof(args[2].c_str()));
    // The server never sends these; a warp into nowhere is not confirmed.
    if (!std::isfinite(x) || !std::isfinite(y) || !gWorld || !gWorld->isValidLevel(level))
        return;
    const Position at(level, Vector2(x, y));
    // The player moves first and then confirms. The confirmation carries one decimal, so an x of
    // 12.34 is sent as 12.3 while the player stands at 12.34.
    player_->warp(at);
    if (gClientSystem)
        gClientSystem->queueServerCommand(
            String::format("warpConfirm %d %.1f %.1f", at.level, static_cast<double>(at.x), static_cast<double>(at.y)));
}

void GameClient::handleWarpDir(const Array<String>& args)
{
    if (!player_ || args.empty())
        return;
    const int direction = args[0].toInt();
    // Checked before the cast, so that only the eight values 0 to 7 can become a Direction.
    if (direction < 0 || direction > 7)
        return;
    player_->setDirection(static_cast<Direction>(direction));
    player_->updateTurning(0.0f, true);
}

void GameClient::onGameWon()
{
    gameOver_ = true;
    gameLost_ = false;
    if (player_)
        player_->showHelpTopic("WonGame");
    ++soundsPlayed_[kSoundWonGame];
    if (gSoundSystem)
        gSoundSystem->playSound(sounds_[kSoundWonGame], localEntityNumber_, 0, false, Position3());
    winText_ = gGameDefinitions ? gGameDefinitions->getRandomWonGameText() : String();
    // The win is recorded before applyUnlocks runs, so the unlocks are applied with this win
    // already in the profile.
    if (userProfile_ && player_ && gWorld)
        userProfile_->recordWin(gWorld->getName(), player_->getStatsBlock(), player_->getFunStats(),
                                player_->getCharacterClass());
    applyUnlocks();
    if (gGameDefinitions && gGameDefinitions->getForceWin()) {
        if (gUISystem) {
            // The other menus are cleared and the game's own brought back before the win menu is
            // asked for, so that the hiding cannot take it away again.
            gUISystem->hideAllMenus();
            gUISystem->showGameMenus();
        }
        if (gCommandSystem)
            gCommandSystem->execute("showMenu WinGame", true, CommandSource::Program);
    }
}

void GameClient::updateAutoSave()
{
    if (!started_)
        return;
    const float every = getAutoSaveTime();
    // The first pass without a running timer only starts it, so the first save comes a full
    // interval after the game starts and not at once.
    if (!autoSaveTimer_.isActive()) {
        if (every > 0.0f)
            autoSaveTimer_.start(every);
        return;
    }
    if (!autoSaveTimer_.isExpired())
        return;
    if (services_.saveGameOnExit)
        services_.saveGameOnExit();
    // The interval is read on each call but used only when the timer starts. Changed from 300 to
    // 600 during a wait, it still saves at the end of the 300 and then waits 600; changed to 0, it
    // saves once more and stops.
    if (every > 0.0f)
        autoSaveTimer_.start(every);
    else
        autoSaveTimer_.stop();
}
