// The one authoritative server game of the running adventure. It owns every
// live entity in a fixed table of 1500 slots (an entity's number is its slot),
// the players, the covenants, the per-level records, a queue of delayed events,
// the game clock and the time of day, and advances them in fixed steps that the
// server front end asks for. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/core/Timer.h"
#include "engine/core/Vector.h"
#include "engine/data/BitArray.h"
#include "engine/data/PackedData.h"
#include "engine/objects/SimpleData.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/CovenantTrade.h"
#include "game/defs/CovenantInfluence.h"
#include "game/defs/GameBase.h"
#include "game/defs/NpcChat.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"
#include "game/server/GameLevelData.h"
#include "net/transport/NetTypes.h"

class Actor;
class BehaviorBase;
class BehaviorStack;
class Chest;
class Covenant;
class DatabaseEntry;
class Entity;
class Event;
class GameDefinitions;
class Item;
class ItemBase;
class Level;
class Listener;
class MonsterArchetype;
class MonsterType;
class Player;
class PlayerCovenant;
struct PlayerInput;
class Quest;
class Sentient;
class TradeOffer;
struct TradeItem;
class Weather;

// The flags of Game::findEntities. The exclusions apply first (in the order
// below), then an entity is kept when it passes any keep test.
enum EntityQueryFlag : int32_t {
    kQueryKeepAll = 0x1,
    kQueryKeepAllies = 0x2,
    kQueryKeepAttackable = 0x4,
    // Faction attitude like or love.
    kQueryKeepLiked = 0x8,
    kQueryExcludeSource = 0x10,
    kQueryKeepDead = 0x20,
    kQueryExcludeNotAlive = 0x40,
    kQueryKeepProjectiles = 0x80,
    kQueryExcludeAllies = 0x100,
    // Faction attitude neutral or better.
    kQueryKeepNotDisliked = 0x200,
    kQueryExcludeCovenants = 0x400,
    // Chests stay even when no keep test passed.
    kQueryKeepChests = 0x800,
    kQueryExcludeNotHostile = 0x1000,
    kQueryExcludeNotSentient = 0x2000,
};

// X(kind, Key): the game's own keys of the "GameSystem" entry after the covenant
// positions and pedestal offsets, in reading order. Each becomes a member and a
// getter named get + key; absent numbers read 0, absent lists are empty.
#define GV_GAME_SETTINGS(X) \
    X(Int, MaxRaidGroupSize) \
    X(Int, MaxAdventureGroupSize) \
    X(Float, PotentialRecruitArriveTime) \
    X(Float, PotentialRecruitArriveChance) \
    X(Float, XpDebtPerDeath) \
    X(Float, SoulStoneXpReduction) \
    X(Int, MinInitialQuests) \
    X(Int, MaxInitialQuests) \
    X(Int, CreateQuestTries) \
    X(Texts, BeginningQuest) \
    X(Ints, QuestThreshold) \
    X(Floats, QuestChance) \
    X(Float, EventChance) \
    X(Float, NewQuestMinTime) \
    X(Float, NewQuestMaxTime) \
    X(Float, NewEventMinTime) \
    X(Float, NewEventMaxTime) \
    X(Int, DeleteOldQuestsThreshold) \
    X(Int, DeleteOldQuestsLevelDiff) \
    X(Int, EasyQuestLevelDiff) \
    X(Int, HardQuestLevelDiff) \
    X(Int, MinLevelForHardQuests) \
    X(Float, DeleteOldQuestsTime) \
    X(Texts, NpcType) \
    X(Int, SpawnSteps) \
    X(Float, SpawnStepDistance) \
    X(Float, MinIdentifyTime) \
    X(Float, BaseIdentifyTime) \
    X(Float, IdentifyTimeIncreasePerLevel) \
    X(Float, IdentifyTimeDecreasePerLevel) \
    X(Float, MinChestOpenTime) \
    X(Float, BaseChestOpenTime) \
    X(Float, ChestOpenTimeIncreasePerLevel) \
    X(Float, ChestOpenTimeDecreasePerLevel) \
    X(Float, DynamicChatChance) \
    X(Float, PurgeEntitiesTime) \
    X(Float, PurgeEntitiesThreshold)

class Game : public GameBase {
    // The kinds of the settings' members and getters.
    using ValueInt = int32_t;
    using ValueFloat = float;
    using ValueTexts = Array<String>;
    using ValueInts = Array<int>;
    using ValueFloats = Array<float>;
    using ReturnInt = int32_t;
    using ReturnFloat = float;
    using ReturnTexts = const Array<String>&;
    using ReturnInts = const Array<int>&;
    using ReturnFloats = const Array<float>&;

public:
    static constexpr int kMaxEntities = 1500;
    // A freed slot is reused this long after it was freed, unless none is older.
    static constexpr float kSlotReuseSeconds = 1.0f;
    // The slots a passing effect (createEntity) leaves free, so that a player
    // can still join a crowded fight and the world's objects find room.
    static constexpr int kEffectReserveSlots = 64;
    static constexpr double kStartTimeOfDay = 12.0;
    // The town talks about rain heavier than this.
    static constexpr float kRainChatIntensity = 0.2f;

    // A second call keeps the first game.
    static void create();
    static void destroy();

    Game();
    ~Game() override;

    // The keys of the "GameSystem" entry (read once by the constructor).
    void readSettings();
    // Back to the empty state; the settings stay.
    void reset();
    // reset, and no game runs.
    void clear();

    // ----- Starting a game -----

    // A new world of the adventure (an unknown name builds the default one),
    // or the saved world of that name with load; false, starting nothing, when
    // the world cannot be built or the save not read.
    bool startGame(bool load, int startingLevel, int difficultyLevel, int worldDifficultyLevel, int numAiCovenants,
                   const String& adventure, const String& saveName);
    // Nothing (false) while a game runs; otherwise the World built from the adventure.
    bool newWorld(int startingLevel, int difficultyLevel, int worldDifficultyLevel, int numAiCovenants,
                  const String& adventure);
    // The default world built anew; the first player keeps its entity and comes back into the new one.
    bool restartAdventure(int startingLevel, int difficultyLevel, int worldDifficultyLevel, int numAiCovenants);
    // The asked count inside MinAiCovenants..MaxAiCovenants, else one drawn
    // from that range; never more than there are covenant positions.
    int chooseAiCovenantCount(int numAiCovenants) const;
    int getAiCovenantCount() const { return aiCovenantCount_; }
    // The first count covenants of the list are the AI's (the world's builder sets it).
    void setAiCovenantCount(int count) { aiCovenantCount_ = count; }
    // A new world asks for its initial quests; a reset drops the request.
    bool isInitialQuestsRequested() const { return initialQuestsRequested_; }
    void setInitialQuestsRequested(bool requested) { initialQuestsRequested_ = requested; }

    // ----- Server commands -----

    // Chat texts and names are cut to these before they are escaped, so the
    // "msg" line stays well inside one command.
    static constexpr int kMaxChatBytes = 400;
    static constexpr int kMaxChatNameBytes = 64;
    // The commands clients send, registered once at creation.
    static void registerServerCommands();
    // Text a player chose, safe inside a quoted argument and a translated
    // line: controls become blanks, quotes single quotes, backslashes
    // slashes, token markers are split; at most maxBytes of the text are kept.
    static String escapeQuotedText(const String& text, int maxBytes);
    // The offer commands' arguments (kind, covenant index, then whole triples
    // of side, trade type and value) into the pending offer; the covenant
    // named, or null (also for fewer than two arguments).
    Covenant* readPendingOffer(const Array<String>& args);
    TradeOffer& getPendingOffer() { return pendingOffer_; }

    // ----- The world save -----

    // The version every save file of this build writes.
    static constexpr int kWorldSaveVersion = 51;
    // "chars/<name>.wld" with the name's dots removed; false for a name that
    // holds a path separator or a control character, or nothing but dots.
    static bool makeWorldSavePath(const String& name, String& path);
    // Written whole or not at all (the old file stays), and only while a game
    // runs with a local player; false when nothing was written.
    bool saveWorld(const String& name);
    // Fields in file order: the world, the level records, clock and flags,
    // quests, factions, weather, unlocks and the savable entities.
    void writeWorld(PackedData& stream) const;
    // On a reset Game: the world rebuilt from the saved seed and the saved
    // state on top. A missing or damaged file is reported, leaves the Game and
    // the World reset and answers false.
    bool loadWorld(const String& name);
    // The stream's part of loadWorld; false as soon as a record is refused.
    // The file ends at the entities' end flag or, as this build writes it, at
    // the checksum trailer after it (a tag, then the CRC-32 of every byte
    // before the trailer); any other bytes there refuse it.
    bool readWorld(PackedData& stream);
    // Why the last readWorld refused its stream; empty after one it took.
    const String& getWorldLoadProblem() const { return loadProblem_; }
    // How many saved entities the last readWorld could not make again.
    int getWorldLoadLostCount() const { return loadLost_; }
    // What the load branch of startGame makes anew rather than reads: the
    // town's NPCs, the gates and whatever belongs to a covenant (the file
    // holds no covenants), and what the quests make again as their records
    // are read. The save leaves these out.
    bool isRemadeOnLoad(const Entity* entity) const;
    // What the save writes: an entity that saves itself, is not made anew on
    // load, and that a load can make again from its model (a fleeting effect
    // waiting for its deletion cannot).
    bool isWrittenToSave(const Entity* entity) const;

    // ----- Joining players -----

    // The player of a joining client, made from the rest of its CharacterData
    // (the covenant's join data when covenants are used, then the character):
    // added, registered with the World at the start level, warped to the start
    // and given its character. Null, with nothing left behind, when the data
    // does not read whole or names what the game cannot hold.
    Player* createJoiningPlayer(PackedData& message);

    // ----- Network baselines -----

    // The reference object of each kind that clients decode state against:
    // built once at creation, sent whole to every joining client. A kind whose
    // object cannot be made yet holds an empty object; kind 14 holds nothing.
    void loadBaselines();
    PackedDataObject* getBaseline(int networkObjectType) override;
    // Every baseline's bits, in kind order.
    void writeBaselines(PackedData& stream);
    // The game's record of a state message (the player's weather; the world's
    // without one): the clock, the difficulty, the covenants, the time of day,
    // the town NPCs, the quests against the quest baseline, the price factors,
    // the weather and the victory flags.
    void writeGameState(Entity* player, PackedData& stream);
    // A round of state records (the snapshots of one step): the fields every
    // client's record shares are written once, at the round's first record in
    // object mode, and added to each record of the round. Nothing may change
    // the game between the two calls.
    void beginStateRecords();
    void endStateRecords();

    // One fixed step.
    void update(float dt);
    bool isRunning() const { return running_; }
    void setRunning(bool running) { running_ = running; }

    // ----- The entity table -----

    // The slot number, or -1 when the table is full (the caller keeps the entity).
    int addEntity(Entity* entity);
    // A plain, unselectable entity with its model hidden, deleted after lifetime.
    Entity* createEntity(const String& model, const Position& position, float lifetime);
    // Deferred through the entity's "delete" event, or at once; null does nothing.
    void deleteEntity(Entity* entity, bool now);
    // Out of the game without being destroyed.
    void removeEntity(Entity* entity);
    // Null outside 0..1499 and for a free slot. Inline: the queries ask it for every candidate.
    Entity* getEntity(int number) const
    {
        if (static_cast<unsigned>(number) >= static_cast<unsigned>(kMaxEntities))
            return nullptr;
        return entities_[static_cast<size_t>(number)].entity;
    }
    const Time& getTime() const { return gameClock_; }
    // The clock moved at once (tests of what waits on game time).
    void setTime(const Time& time) { gameClock_ = time; }
    float getStepLength() const { return stepLength_; }
    int getStartLevel() const { return startLevel_; }
    double getTimeOfDay() const { return timeOfDay_; }
    void setTimeOfDay(double hours) { timeOfDay_ = hours; }
    bool hasLeftStartLevel() const { return leftStartLevel_; }
    void setLeftStartLevel(bool left) { leftStartLevel_ = left; }
    // Occupied slots.
    int countEntities() const;
    // Whether addEntity would find a slot.
    bool hasFreeEntitySlot() const;

    // ----- Level records -----

    // count records over the level rectangle, both bonus-chest bit sets sized
    // to them; the records of the levels that were there before are dropped.
    void resizeLevelData(int count);
    int getNumLevelData() const { return levelData_.count(); }
    // Null for a level without a record.
    GameLevelData* getLevelData(int level);
    // The entity's number in the index of its position's level; an entity without
    // a number or a position without a record is not indexed.
    void addToLevelIndex(Entity* entity);
    void removeFromLevelIndex(Entity* entity);
    void moveInLevelIndex(Entity* entity, const Position& from, const Position& to);
    // One record per level of the World; the factions are built again for it.
    void createLevelData();
    // Every number in the level's index; out is emptied first.
    void getLevelEntityNumbers(int level, Array<int>& numbers) const;
    // The level of the position and the block holding it (clamped into the level's grid).
    void getBlockIndex(const Position& position, int& level, int& blockIndex) const;
    // The block counts as spawned once; the level counts as visited now.
    void markBlockSpawned(GameLevelData& record, int blockIndex);
    // A respawn at the position after the delay varied by up to 5 percent.
    void addRespawn(GameLevelData& record, const Position& spawnPosition, float delay);
    // A monster of no covenant and no quest, that may respawn, comes back at
    // its home after MonsterRespawnTime when that lies on level 1 or beyond.
    void queueMonsterRespawn(Actor* monster, Entity* killer);
    // The block holding the position is populated unless it was; quests force
    // its monsters. True once the block counts as spawned.
    bool spawnBlock(const Position& position, bool force);
    static bool isBlockSpawned(const GameLevelData& record, int blockIndex);
    // A bonus chest of the level has been opened; false for a level without a record.
    bool isBonusChestOpened(int level) const
    {
        return level >= 0 && level < bonusChestOpened_.count() && bonusChestOpened_[static_cast<size_t>(level)];
    }
    // The level a crowded table empties: of the purgeable levels above the
    // town that hold spawned blocks and are not active, the one visited
    // earliest (the highest index among equals); -1 when none.
    int choosePurgeLevel() const;
    // Its blocks and respawns forgotten, its purgeable entities deleted.
    void purgeLevel(int level);
    // The secret levels in turn: the walker starts below 0 and is moved on; null
    // after the last level.
    Level* getNextLevel(int& walker) const;
    // The next level of the game's own walker, the one chests lead on.
    Level* getNextSecretLevel() { return getNextLevel(secretLevelWalker_); }

    // The World's full-data listeners: a level became active or stopped being.
    static void onLevelActivated(int level);
    static void onLevelDeactivated(int level);
    const LinkedList<int>& getActiveLevels() const { return activeLevels_; }

    // ----- Spatial queries -----

    // Solid masks: bit (1 << SolidType) blocks.
    static constexpr int kSolidMaskDefault = 5;
    static constexpr int kSolidMaskAll = 7;
    // How far the index search reaches beyond a radius when entity radii count.
    static constexpr float kIndexRadiusMargin = 64.0f;

    // The entities within radius of the position on its level and its eight
    // neighbours, in index order; with countRadii an entity's radius is taken
    // off its distance. out is emptied first.
    void getEntitiesInRadius(const Position& position, float radius, bool countRadii, Array<Entity*>& out);
    // The candidates within radius (grown by the source's radius when radii
    // count) that pass the flags (EntityQueryFlag). out is emptied first.
    void findEntities(Entity* source, float radius, int flags, const Position& position, bool countRadii,
                      Array<Entity*>& out);
    // Every findEntities so far, for the benchmarks' queries per step.
    int getEntityQueryCount() const { return entityQueryCount_; }
    // Around the source; nothing without one.
    void findEntitiesNear(Entity* source, float radius, int flags, bool countRadii, Array<Entity*>& out);
    // The nearest that findEntities keeps (radii not counted); the first found wins a tie.
    Entity* findNearestEntity(Entity* source, const Position& position, float radius, int flags);
    Entity* findNearestEntityTo(Entity* source, float radius, int flags);
    // The event goes to every entity findEntitiesNear keeps, then back to the pool.
    void sendEventToEntitiesNear(Entity* source, Event* event, float radius, int flags);
    // "HeardSound" naming the noise maker, to the entities around the source
    // that the flags keep (by default the living ones but the source); nothing
    // until a class registers that event.
    void broadcastHeardSound(Entity* source, Entity* noiseMaker, float radius,
                             int flags = kQueryKeepAll | kQueryExcludeSource | kQueryExcludeNotAlive);

    // The mover fits on the snapped spot: no blocked cell under its radius and no
    // solid entity of a type in the mask (0 is the default, 5). Never without a mover.
    bool isPositionFree(const Position& position, Entity* mover, int solidMask);
    // No blocked cell, no item lying on the ground and no chest at the spot.
    bool isGroundFreeForItem(const Position& position);
    // The first free spot in rings of grid cells around the centre (ring 0 is
    // the centre itself), on the centre's level unless anyLevel; with
    // fallBackToCentre the centre when none is free.
    bool findFreePosition(const Position& centre, int maxRing, Position& out, Entity* mover, bool itemMode,
                          bool anyLevel, bool fallBackToCentre, int solidMask);
    // A blocked grid point on the straight line (sight for mask 1, movement
    // otherwise) or a solid entity of the mask on it near the mover; blocker,
    // when given, receives that entity.
    bool isPathBlocked(const Position& from, const Position& to, int solidMask, Entity* mover, Entity* ignored,
                       Entity** blocker);
    // Entities of the level that stand where they do not fit move to the nearest free spot.
    void relocateStuckEntities(int level);

    // ----- Delayed events -----

    // The sender is the one whose dispatch takes the event when it is due (an
    // entity, a trap); an event without a sender is released unhandled.
    void postDelayedEvent(Event* event, Listener* sender, float delay);
    // The first queued event of the type from the sender, rewound; null when none.
    Event* findPostedEvent(const Listener* sender, const Event* type) const;
    // Marks the sender's queued events of the type; true when there were any.
    bool cancelEvents(const Event* type, const Listener* sender);
    // Marks every queued event of the sender.
    void cancelEventsFor(const Listener* sender);
    int getNumQueuedEvents() const { return static_cast<int>(delayedEvents_.size()); }
    // Every listener of the list still alive handles the event, which then goes
    // back to the pool. The list is copied first: handlers may change it.
    void sendEventToList(Event* event, Array<SafePtr<Entity>> list);

    // ----- Players -----

    // The player characters of the entity table; the slot of a removed player
    // stays null for the next one.
    static bool isPlayer(const Entity* entity);
    int getNumPlayers() const { return players_.count(); }
    Player* getPlayer(int index) const;
    int countPlayers() const;
    // Appends.
    void collectPlayers(Array<Player*>& out) const;
    bool hasPlayers() const;
    Player* getRandomPlayer() const;
    // Every player but except; out is emptied first.
    void getOtherPlayers(const Entity* except, Array<Player*>& out) const;
    // With ShouldShareScore every other player's Score grows by the points.
    void shareScore(Entity* scorer, int points);
    // Smallest distance in the plane; the first one wins a tie. distance,
    // when given, receives it (kNoDistance without a player).
    Player* getNearestPlayer(const Position& position, float* distance = nullptr) const;
    // A client's input for its player, whose values the front end checked for
    // what the record can hold (finite coordinates, a facing of 0 to 7, a
    // target of -1 to 1499): false, nothing applied, when a position names a
    // level the world does not hold. A reported position the player could not
    // have reached warps it back (Player::takeReportedPosition), and the kinds
    // that use an entity take only one within reach (Player::setInteraction).
    bool applyPlayerInput(Player& player, const PlayerInput& input);
    // Whether the nearest player stands within distance, without choosing it.
    bool isPlayerWithin(const Position& position, float distance) const;
    // The finder (every player with ShouldShareScore) hears of the secret and
    // gains its count, experience by the level's monster level and the score.
    void awardSecretFound(Entity* finder, int level);
    // The same news with the super secret's score, without the count or experience.
    void awardSuperSecretFound(Entity* finder);
    // What a gate into a new dungeon depth brings: a level, or the keys cleared.
    void onDungeonDepth(Entity* entity);
    // Every entity hears the trigger's name.
    void broadcastTrigger(Entity* source, const String& name);
    // The level's bonus chest by its depth, once per level, at a random open
    // spot; none in the town, on secret levels or once it was opened.
    void placeBonusChest(int level);
    bool isBonusChestPlaced(int level) const;
    // The gate of every level with a place for one, the pairs joining
    // connected levels (with SpawnConnectingGates) and the town gates.
    void createGates();
    // Two partnered gates of the type, each at the free spot nearest its
    // position, named as the World names the connection.
    void createGatePair(const Position& a, const Position& b, int type);
    // A newcomer with ShouldShareScore takes the score and secrets of the first other player.
    void shareScoreOnJoin(Player* newcomer);
    // A newcomer with ShouldShareKeys gets a copy of every key the other players carry.
    void shareKeysOnJoin(Player* newcomer);
    // Every other player gets a copy of the key the finder picked up, where it
    // has room, and the key's pickup text.
    void shareKey(Player* finder, Item* item);
    // The player of the front end's local client.
    Player* getLocalPlayer() const;
    bool isAnyPlayerInTown() const;

    // ----- News -----

    // A town or wandering NPC's death told to everyone (unless quiet), and the
    // town's talk of its monster killer.
    void announceDeath(Actor* victim, Entity* killer, bool quiet);
    // The town raised to the newcomer's level, the quests given to everyone
    // handed over, score and keys shared, the story caught up, and the news.
    void playerJoined(Player* player);
    void announcePlayerLeft(Player* player);
    // A TreasureMap quest at the item's level accepted by the player; false,
    // with the reason told, when no slot is free or no quest can be made.
    bool startTreasureMapQuest(Entity* player, Item* item);
    // The first quest that takes the package; the player is told when none does.
    void deliverPackage(Player* player, Actor* actor);

    // ----- Covenants and unlocks -----

    int getNumCovenants() const { return covenants_.count(); }
    Covenant* getCovenant(int index) const;

    // ----- Covenants: registry, diplomacy, news and victory -----
    // Covenants are named by their index; a missing index, the same covenant
    // twice or an eliminated one makes an operation do nothing.

    // Appended; its index is its place in the list.
    void addCovenant(Covenant* covenant);
    // The coloured label; empty for no covenant.
    String getCovenantName(int index) const;
    // Of player i; null without the player or its covenant.
    Covenant* getPlayerCovenant(int player) const;
    bool isPlayerCovenant(const Covenant* covenant) const;
    // Some player is talking to the covenant's representative.
    bool isPlayerDealingWithCovenant(const Covenant* covenant) const;
    // The active covenant of the most total power, the first on ties; null when none.
    Covenant* getStrongestCovenant() const;
    Covenant* getRandomActiveCovenant() const;
    // The integer average of a CovenantStat over the active covenants (stat 3:
    // the influence total); 0 when none.
    int getAverageCovenantValue(int stat) const;
    // Every AI covenant is destroyed quietly and marked eliminated.
    void endAllCovenants();
    // When either belongs to a covenant, every covenant hears of the kill.
    void notifyCovenantsOfKill(Entity* victim, Entity* killer);
    // The AI covenants near the kill react to a threat gone.
    void onMonsterKilled(Entity* killer, Entity* victim);

    // A War between a raider and its target stays a Raid; the treaty a pair
    // already holds changes nothing. Knock-on wars of allies and pact partners
    // complete before this returns.
    void setTreaty(int a, int b, CovenantTreaty treaty, bool quiet);
    // a declared war or raid on b: the route ends, b's partners and a's allies join.
    void onWarDeclared(int a, int b);
    void callAlliesToWar(int a, int b);
    void callPactPartnersToWar(int a, int b);
    void setTradeRoute(int a, int b, TradeRoute size, bool quiet);
    // level is a RumorPlanning; nothing when the spreader cannot pay.
    void spreadRumor(int spreader, int target, int level);
    void startRaid(int raider, int target);
    void stopRaid(int raider, int target);
    // a offers (side 0), b receives (side 1). Opposite payments of a resource
    // net out; a giver hands over no more than it holds.
    void executeTrade(const TradeOffer& offer, int a, int b);
    // Whether a (side 0) and b (side 1) can give what the offer lists: a sound
    // offer (at most kMaxTradeItems items, sides 0..2, known types, no negative
    // amount, route sizes 1..5, agreements about a third covenant that exists)
    // whose gold, crystals, influence and items each giver holds.
    bool canPayOffer(const TradeOffer& offer, int a, int b) const;
    // The answer to an offer, announced; an accepted offer is carried out by
    // the offering side, never here.
    void announceTradeAnswer(int offerer, int answerer, const TradeOffer& offer, bool accepted);
    // Broadcasts to every active covenant (the trade skips a and b).
    void notifyTreatyBroken(int a, int b, CovenantTreaty old);
    void notifyTradeRouteCancelled(int a, int b, TradeRoute old);
    void notifyTradeDone(const TradeOffer& offer, int a, int b);
    // Quietly, for a covenant leaving the game.
    void makePeaceWithAll(int index);
    void clearTradeRoutesWithAll(int index);

    // Kind 0 is highlighted (kind 2) when about player 0's covenant, kind 1 also
    // when about its ally; otherwise general news (kind 3). Nothing without
    // player 0's covenant.
    void sendCovenantMessage(const String& text, int kind, int covenant);
    void announcePeaceRejected(int proposer, int rejecter, const TradeOffer& offer, bool quiet);
    // Below 0.25 in danger, below 0.5 threatened.
    void announceLifestoneDanger(int covenant, float fraction);
    // The world hears of it; a destroyer gains influence and the destroyed
    // hero's reward chest (null destroyer: monsters).
    void destroyCovenant(Covenant* destroyed, Covenant* destroyer);
    // The world-conquered sequence: game over, every player rewarded.
    void conquerWorld(bool soleVictory);
    void confirmVictory();
    // The player confirms the win; the last one, or the timer, completes it.
    void confirmWin(Player* player);
    void alliedVictoryAccept();
    // The AI covenants go to war with the player's covenant.
    void alliedVictoryReject(Player* player);
    bool isWinConditionMet() const;
    bool isAllianceVictory() const;
    // The local covenant is gone and the game is over: no more steps.
    bool isPaused() const;
    bool isGameOver() const { return gameOver_; }
    bool isAlliedVictoryOffered() const { return alliedVictoryOffered_; }
    bool isAwaitingWinConfirmation() const { return awaitingWinConfirmation_; }
    bool isWinConfirmed() const { return winConfirmed_; }
    const Timer& getWinConfirmationTimer() const { return winConfirmationTimer_; }

    // ----- Player covenants (GamePlayerCovenants.cpp) -----
    // A departed player's covenant leaves the game: with keepInfluence its
    // influence waits for the next player covenant added, its treaties and
    // routes end, its base and recruits go, and its slot is left empty for the
    // next covenant. The player must have let go of it first.
    void removePlayerCovenant(PlayerCovenant* covenant, bool keepInfluence);
    bool hasDepartedInfluence() const { return hasDepartedInfluence_; }
    // The record of a slot a departed player's covenant left: an eliminated covenant of no kind.
    static void writeVacantCovenant(PackedData& stream);

    // ----- Covenants: the AI covenants of a world, their steps and influence -----

    // New-world step 5: distinct definitions (all but the list's last, not above
    // the world difficulty) drawn, each set up at a covenant position, then
    // every one's starting relations.
    void createAiCovenants(int startingLevel, int difficultyLevel, int worldDifficultyLevel);
    // Step 9 of the update and step 13 (once per TaxPeriod).
    void updateCovenants(float dt);
    void payCovenantUpkeep();
    // World events: ceil(the average influence of the active covenants x a
    // factor drawn in the range), at most the covenant's own total, off or onto
    // its transferred part. The amount moved.
    int takeInfluence(Covenant* covenant, float minFactor, float maxFactor);
    int giveInfluence(Covenant* covenant, float minFactor, float maxFactor);
    void deleteAllCovenants();

    String getUnlockName(int index) const;
    int getNumUnlocks() const { return unlockNames_.count(); }
    void addUnlock(const String& name);

    // ----- Game quests -----

    // A deleted quest leaves its slot empty for the next one.
    int getNumQuests() const { return quests_.count(); }
    // Null outside the list and for an empty slot.
    Quest* getQuest(int index) const;
    // The first empty slot, -1 when none is.
    int getFreeQuestSlot() const;
    // Takes the first empty slot (else a new one at the end); the quest learns its index.
    void addQuest(Quest* quest);
    // Cleans the quest up, destroys it and empties its slot; nothing for an empty slot.
    void deleteQuest(int index);
    // One attempt with a definition, CreateQuestTries with definitions drawn by
    // their RandomQuestChance without; each at a level chosen from the one
    // asked for (-1: any), with a fresh seed and the game clock. A definition
    // that is EventOnly gives nothing at once. The quest added, or null.
    Quest* createQuest(DatabaseEntry* definition, Quest* source, int level);
    // With the first definition of the kind; null when there is none.
    Quest* createQuestFromDefinition(QuestType type, Quest* source, int level);
    // Without players 0 below 1, else as asked; with players within their
    // levels widened by the margins and kept inside the world's monster levels,
    // -1 drawing one of that range.
    int chooseQuestLevel(int requested) const;
    // Step 10: the initial quests once asked for, a quest and a world event by
    // chance as their timers run out (only once a player has left the town),
    // one outgrown quest removed, the timers started again.
    void updateQuestTimers(float dt);
    // MinInitialQuests..MaxInitialQuests drawn ones, the beginning quests of the
    // settings and of the World, and the tutorial's first quest for a new
    // first player; the request is then cleared. Nothing unless running.
    void createInitialQuests();
    // A definition drawn by RandomEventChance; an EventOnly one, or one that
    // does not start, is dropped.
    void createRandomEvent();
    // One attempt around the entity, with no EventOnly test.
    Quest* createQuestForDefinition(DatabaseEntry* definition, Entity* entity);
    Quest* createQuestOfType(QuestType type, Entity* entity);
    // A unique or legend monster the spawn system placed (other is what it
    // stands for, when it stands for one): a new UniqueMonsterSpotted quest,
    // or, when an active quest already hunts its type, it vanishes.
    void onMonsterSpawned(Actor* monster, const MonsterType* other);
    // The QuestChance of the first QuestThreshold above the count; 0 past the
    // last threshold and for a threshold without a chance.
    static float getQuestChance(const Array<int>& thresholds, const Array<float>& chances, int activeQuests);
    // The next quest of the story chain a joining player has not solved yet.
    void catchUpQuestChain(Player* player);
    // An AI covenant took the quest: the players' copies fail, and it goes
    // unless a player holds it.
    void solveQuestByCovenant(Covenant* covenant, int index);
    // Some player holds it.
    bool isQuestHeld(int index) const;
    bool isQuestCompletedByAnyPlayer(int index) const;
    void deleteQuestIfUnused(int index);
    // The player solved it; it goes.
    void solveQuest(Player* player, int index);
    // The player skipped the quest: it goes when the player has solved it before.
    void skipQuest(Player* player, int index);
    // The quest's decline rule.
    void finishQuest(int index);
    Quest* findQuestOfType(QuestType type) const;
    // The first quest of the type that belongs to the NPC.
    Quest* findQuestForNpc(const Entity* npc, QuestType type) const;
    // Neither complete nor failed.
    bool hasOpenQuestOfType(QuestType type) const;
    // Alive, and neither kidnapped nor petrified by an open quest.
    bool isNpcAvailable(const Actor* npc) const;
    // Some active quest uses the type.
    bool isMonsterTypeInQuest(const MonsterType* type) const;
    // The indices of the quests the actor hands out or takes back; out is emptied first.
    void getQuestsForActor(const Actor* actor, Array<int>& out) const;
    // The quests whose definition is an ActiveQuest.
    int countActiveQuests() const;
    // The product of every quest's factor for monsters of the type on the level.
    float getQuestRarityFactor(int level, const MonsterType* type) const;
    // Every player's copy completed (accepted first for an
    // AutoGiveToPlayerWhenCompleted definition) / failed / given the game
    // quest's progress.
    void completeQuestForPlayers(int index);
    void failQuestForPlayers(int index);
    void syncQuestProgressForPlayers(int index);
    // What every quest hears of: a creature brought back to life, a quest
    // actor attacked, a quest trap used up, a player's gate travel, a chest opened.
    void notifyQuestsOfResurrection(Entity* entity);
    void notifyQuestsOfActorEvent(Actor* actor, Entity* other);
    void notifyQuestsOfTrap(Entity* trap);
    void notifyQuestsOfGateUse(Player* player, const Position& gate, const Position& destination);
    void notifyQuestsOfChestOpened(Player* player, Chest* chest);
    // The tutor fades out and goes; with all, the quests returned to it too.
    void removeTutorial(bool all);

    // ----- Quests set up by kind -----

    // Some game quest already describes what the quest does.
    bool hasDuplicateQuest(Quest* quest) const;
    // A level's contents exist now: the quests waiting for it place what they hold back.
    void onLevelGenerated(int level);
    // Every AI covenant's quest slot becomes a copy of the quest.
    void offerQuestToAiCovenants(Quest* quest);
    // Every AI covenant's quest slot is emptied.
    void resetAiCovenantQuests();

    // ----- Town NPCs -----

    // The NPC of the kind (monster type "Npc" + the kind's name) at the free
    // spot nearest its town position, added to the game; null, with an error
    // line, when the monster type is missing.
    Actor* createTownNpc(NpcType type);
    // Entry i of the NPC type list made and kept in entry i of the NPC list.
    void createListedNpc(int index);
    // The NPC list sized to the type list, each entry made in order.
    void createTownNpcs();
    // Null outside the list and once the NPC is destroyed.
    Actor* getNpc(int index) const;
    int getNumNpcs() const { return npcs_.count(); }
    // None outside the type list.
    NpcType getNpcTypeAt(int index) const;
    // -1 when the type is not listed.
    int findNpcTypeIndex(NpcType type) const;
    Actor* getNpcByType(NpcType type) const;
    int countLivingNpcs() const;
    Actor* getRandomLivingNpc() const;
    Actor* getTutor() const;
    String generateNpcName() const;
    // What the NPC says to the player: its stored dynamic line, its
    // introduction, or a line of a fitting chat record (the record given
    // back); empty and null when nothing fits.
    void pickNpcChat(Actor* npc, Player* player, ChatDialogType type, String& text, const NpcChat** record);
    // The town NPCs (those of one kind unless None) react to the occasion: a
    // line they pick may be stored as a dynamic line with the argument.
    void triggerNpcChat(ChatDialogType type, const String& argument, NpcType only);
    // Every town NPC levelled up to the player's level, keeping its share of health.
    void raiseNpcsToPlayerLevel(const Sentient* player);

    // ----- Monsters -----

    // No living monster is left but traps, secret monsters and recruits.
    bool areAllMonstersKilled() const;
    // The unique, legend or boss types of the level range that no active quest
    // uses; nothing for any other rarity.
    void collectFreeMonsterTypes(MonsterRarity rarity, int minLevel, int maxLevel, Array<MonsterType*>& out) const;
    // A monster of the type in the block (drawn among the unspawned blocks,
    // else among all, when -1 and written back), not marking it spawned.
    Actor* spawnInRandomBlock(const MonsterType* type, int level, int& block, int monsterLevel);
    // The actor's or entity's name with its covenant, else a town NPC's kind.
    String getEntityDisplayName(const Entity* entity) const;
    // Some active quest uses the level.
    bool isQuestLevel(int level) const;

    // ----- Town NPC chat -----

    // The line overwrites the first record that has run out, else joins the list.
    void addDynamicNpcChat(int npcType, const String& text, float duration);
    // Some running line waits for that NPC type.
    bool hasDynamicNpcChat(int npcType) const;
    // The running line of the type with the most time left; with consume its
    // time runs out. False, and out untouched, when there is none.
    bool takeDynamicNpcChat(int npcType, bool consume, String& out);
    // Every running line loses the seconds.
    void updateDynamicNpcChats(float dt);
    const Array<DynamicNpcChat>& getDynamicNpcChats() const { return npcChats_; }

    // ----- Weather -----

    Weather& getWeather() const { return *weather_; }
    // A gust: every torch within the radius feels the strength.
    void applyWindToTorches(const Position& position, float radius, float strength);
    // The rain intensity and the wind at the position.
    void getWeatherAt(const Position& position, float& intensity, Vector2& wind) const;

    // ----- Messages and sounds -----

    void sendCommandToPlayer(Entity* player, const String& command);
    void sendCommandToAll(const String& command);
    // To every player closer to the position than distance.
    void sendCommandToPlayersNear(const String& command, const Position& position, float distance);
    // "msg %d \"%s\"" when the kind is allowed.
    void sendMessage(Entity* player, const String& text, int kind);
    void sendMessageToAll(const String& text, int kind);
    static bool isMessageKindAllowed(int kind);
    void playSound(const String& file, int entityNumber, const Position& position, float range, int flags,
                   bool onlyOwnClient);
    // For every player at its own position, to its own client only.
    void playSoundForAll(const String& file, float range, int flags);

    // ----- Behaviour stacks -----

    // One stack per monster archetype whose entry names a "BehaviorStack";
    // read with the settings.
    void readBehaviorStacks();
    // Copies of the archetype's stack appended for the actor; nothing without one.
    void cloneBehaviorStack(const MonsterArchetype* archetype, Actor* actor, Array<BehaviorBase*>& out) const;
    // Null when the archetype has none.
    const BehaviorStack* findBehaviorStack(const MonsterArchetype* archetype) const;
    int getNumBehaviorStacks() const { return behaviorStacks_.count(); }
    // Whether the last actor set up hid itself; reading clears it.
    bool takeLastActorHidden();
    void setLastActorHidden(bool hidden) { lastActorHidden_ = hidden; }

    // ----- Settings and rules -----

#define GV_GAME_SETTING_GETTER(kind, Key) \
    Return##kind get##Key() const { return m##Key; }
    GV_GAME_SETTINGS(GV_GAME_SETTING_GETTER)
#undef GV_GAME_SETTING_GETTER

    const Array<Position>& getCovenantPositions() const { return covenantPositions_; }
    int getNumCovenantPositionsLeft() const { return covenantPositionsLeft_; }
    // One of the positions not yet handed out, at random; false and an invalid
    // position once none is left.
    bool takeRandomCovenantPosition(Position& out);
    const Array<Vector2>& getPedestalOffsets() const { return pedestalOffsets_; }
    float getIdentifyTime(int characterLevel, int itemLevel) const;
    float getChestOpenTime(int characterLevel, int chestLevel) const;
    bool isNight() const;
    // False for null; recruits scale only without an NPC type.
    static bool scalesWithDifficulty(const Entity* entity);
    // The game definitions' value for the world difficulty for an entity that
    // scales, else 1.
    static float getDifficultyArmorMult(const Entity* entity, int difficulty);
    static float getDifficultyDefenseMult(const Entity* entity, int difficulty);
    static float getDifficultyAttackMult(const Entity* entity, int difficulty);
    static float getDifficultyHealthMult(const Entity* entity, int difficulty);
    static float getDifficultyDamageMult(const Entity* entity, int difficulty);
    static float getDifficultyResistanceMult(const Entity* entity, int difficulty);

    // The front end's hooks at the start and end of its frame and after a join.
    void beginFrame() {}
    void endFrame() {}
    void afterJoin(Player*) {}

private:
    // sendEventToEntitiesNear; a sound leaves out those that would not heed it.
    void deliverToEntitiesNear(Entity* source, Event* event, float radius, int flags, bool sound);

    // One queued event and the sender it was filed under.
    struct QueuedEvent {
        Event* event = nullptr;
        const Listener* key = nullptr;
    };

    // Destroyed as they are, without their clean-up: the game they belong to goes.
    void deleteAllQuests();
    // At most one quest the players have outgrown, once the old-quest timer has run out.
    void removeOldQuests();
    // A secret's news; a level below 0 counts no secret and gives no experience.
    void awardSecret(Entity* finder, const char* text, int score, int level);
    // A copy of the key in the receiver's key slots (or the next free place);
    // null, with the copy destroyed, when there is no room.
    static Item* giveKeyCopy(Player* receiver, const ItemBase* key);
    // Steps 3, 4 and 20 of the update.
    void processDelayedEvents(float dt);
    void visitPlayerLevels();
    // Steps 5 and 7 of the update.
    void spawnAroundPlayers();
    void purgeEntities();
    void advanceTimeOfDay(float dt);
    // The amount takeInfluence and giveInfluence move.
    int drawInfluenceAmount(const Covenant* covenant, float minFactor, float maxFactor) const;
    // Steps 15 to 18 of the update: win, confirmation, allied offer, loss.
    void updateVictory();
    // Each side's items of the resource lose the smaller side's total.
    static void netOutPayments(Array<TradeItem>& items, int type);
    // One item of an executed trade, giver to receiver.
    void applyTradeItem(const TradeItem& item, const TradeOffer& offer, int a, int b, int giver, int receiver);
    // A reward chest at the free spot nearest the centre, added as a bonus chest; null below level 1.
    Chest* placeRewardChest(const char* entry, int chestLevel, const Position& centre, int rings);
    int countActiveActors() const;
    // Takes the event out of the sender's index.
    void unfile(const QueuedEvent& queued);
    // Releases every queued event to the pool and empties the queue.
    void releaseQueuedEvents();
    static float getRuleTime(int actorLevel, int objectLevel, float minimum, float base, float increase,
                             float decrease);
    using DifficultyTable = float (GameDefinitions::*)(int) const;
    static float getDifficultyMult(const Entity* entity, int difficulty, DifficultyTable table);

    PackedData baselines_[kNetworkObjectTypeCount];
    // The state record's fields up to the weather, the same for every client.
    void writeSharedState(PackedData& stream);
    // The round's shared fields, recorded at its first record, and the last
    // round's, which they are compared with.
    PackedData sharedState_;
    PackedData earlierSharedState_;
    bool stateRound_ = false;
    bool sharedStateRecorded_ = false;
    // What the player's last offer command said.
    TradeOffer pendingOffer_;
    Array<GameEntityData> entities_;
    // Every slot below this one holds an entity: the search for a free slot starts here.
    int firstFreeCandidate_ = 0;
    Array<Player*> players_;
    int aiCovenantCount_ = 0;
    bool initialQuestsRequested_ = false;
    Array<Covenant*> covenants_;
    // The influence of the last player covenant that left, for the next one.
    CovenantInfluence departedInfluence_;
    bool hasDepartedInfluence_ = false;
    int startLevel_ = -1;
    float stepLength_ = 0.0f;
    Time gameClock_;
    double timeOfDay_ = kStartTimeOfDay;
    UserVarRef aiNumActive_;
    LinkedList<int> activeLevels_;
    bool running_ = false;
    LinkedList<QueuedEvent> delayedEvents_;
    // The queued events of each sender in queue order, so that questions about
    // one sender do not walk the whole queue.
    std::unordered_map<const Listener*, Array<Event*>> eventsBySender_;
    Array<GameLevelData> levelData_;
    // The index's candidates of one query.
    Array<int> queryNumbers_;
    // The entities a path test looks at.
    Array<Entity*> pathCandidates_;
    // The entities a free-spot test looks at; nothing it calls tests a spot again.
    Array<Entity*> spotCandidates_;
    // The entities of findEntitiesNear (every one kept, radii counted) that may
    // stand near the segment; false when only the full query can tell.
    bool findEntitiesNearSegment(Entity* source, float radius, const Position& from, const Position& to,
                                 Array<Entity*>& out);
    BitArray bonusChestOpened_;
    BitArray bonusChestPlaced_;
    int secretLevelWalker_ = -1;
    Array<Position> covenantPositions_;
    int covenantPositionsLeft_ = 0;
    // The positions in the settings' order: the handed-out list is shuffled as
    // it goes, and each new game starts again from this order.
    Array<Position> settingsCovenantPositions_;
    Array<Vector2> pedestalOffsets_;
    Array<BehaviorStack*> behaviorStacks_;
    int entityQueryCount_ = 0;
    bool lastActorHidden_ = false;
    bool leftStartLevel_ = false;
    bool gameOver_ = false;
    bool alliedVictoryOffered_ = false;
    bool awaitingWinConfirmation_ = false;
    bool winConfirmed_ = false;
    Timer winConfirmationTimer_;
    Timer tradeOfferTimer_;
    Timer upkeepTimer_;
    Timer questTimer_;
    Timer eventTimer_;
    Timer oldQuestTimer_;
    Array<DynamicNpcChat> npcChats_;
    Array<SafePtr<Actor>> npcs_;
    SafePtr<Actor> tutor_;
    Timer purgeTimer_;
    Array<String> unlockNames_;
    String loadProblem_;
    int loadLost_ = 0;
    Array<Quest*> quests_;
    // The seven timers above, advanced together in the step's order.
    Timers timers_;
    // Made with the Game and kept across resets.
    Weather* weather_ = nullptr;

    // While the entities step the levels stand as they are, so the offset
    // from one level's frame into another's is found once per pair a step.
    struct LevelOffset {
        int from = -1;
        int target = -1;
        Vector2 offset;
    };
    static constexpr int kLevelOffsetSlots = 16;
    mutable LevelOffset levelOffsets_[kLevelOffsetSlots];
    mutable int nextLevelOffset_ = 0;
    bool entitiesStepping_ = false;
    // The distance from position to at across their levels, as Position's own.
    float distanceAcrossLevels(const Position& position, const Position& at) const;

#define GV_GAME_SETTING_MEMBER(kind, Key) Value##kind m##Key{};
    GV_GAME_SETTINGS(GV_GAME_SETTING_MEMBER)
#undef GV_GAME_SETTING_MEMBER
};

extern Game* gGame;
