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
#include "engine/objects/SimpleData.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameBase.h"
#include "game/world/GameLevelData.h"

class Covenant;
class DatabaseEntry;
class Entity;
class Event;
class GameDefinitions;
class Listener;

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

// A line a town NPC may say, waiting out its time.
struct DynamicNpcChat {
    int npcType = 0;
    // A translation token.
    String text;
    // Seconds; the line is running while this is above 0.
    float remaining = 0.0f;
};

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
    static constexpr double kStartTimeOfDay = 12.0;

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
    // Null outside 0..1499 and for a free slot.
    Entity* getEntity(int number) const;
    const Time& getTime() const { return gameClock_; }
    float getStepLength() const { return stepLength_; }
    int getStartLevel() const { return startLevel_; }
    double getTimeOfDay() const { return timeOfDay_; }
    void setTimeOfDay(double hours) { timeOfDay_ = hours; }
    bool hasLeftStartLevel() const { return leftStartLevel_; }
    // Occupied slots.
    int countEntities() const;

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

    // Players are the entities of the table that report the player kind; the
    // slot of a removed player stays null for the next one.
    static bool isPlayer(const Entity* entity);
    int getNumPlayers() const { return players_.count(); }
    Entity* getPlayer(int index) const;
    int countPlayers() const;
    // Appends.
    void collectPlayers(Array<Entity*>& out) const;
    bool hasPlayers() const;
    Entity* getRandomPlayer() const;
    // Every player but except; out is emptied first.
    void getOtherPlayers(const Entity* except, Array<Entity*>& out) const;
    // Smallest distance in the plane; the first one wins a tie.
    Entity* getNearestPlayer(const Position& position) const;
    // The player of the front end's local client.
    Entity* getLocalPlayer() const;
    bool isAnyPlayerInTown() const;

    // ----- Covenants and unlocks -----

    int getNumCovenants() const { return covenants_.count(); }
    Covenant* getCovenant(int index) const;
    String getUnlockName(int index) const;
    int getNumUnlocks() const { return unlockNames_.count(); }
    void addUnlock(const String& name);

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
    void afterJoin(Entity*) {}

private:
    // One queued event and the sender it was filed under.
    struct QueuedEvent {
        Event* event = nullptr;
        const Listener* key = nullptr;
    };

    // Steps 3, 4 and 20 of the update.
    void processDelayedEvents(float dt);
    void visitPlayerLevels();
    void updateDynamicNpcChats(float dt);
    void advanceTimeOfDay(float dt);
    int countActiveActors() const;
    // Takes the event out of the sender's index.
    void unfile(const QueuedEvent& queued);
    // Releases every queued event to the pool and empties the queue.
    void releaseQueuedEvents();
    static float getRuleTime(int actorLevel, int objectLevel, float minimum, float base, float increase,
                             float decrease);
    using DifficultyTable = float (GameDefinitions::*)(int) const;
    static float getDifficultyMult(const Entity* entity, int difficulty, DifficultyTable table);

    Array<GameEntityData> entities_;
    Array<Entity*> players_;
    int aiCovenantCount_ = 0;
    Array<Covenant*> covenants_;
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
    BitArray bonusChestOpened_;
    BitArray bonusChestPlaced_;
    Array<Position> covenantPositions_;
    int covenantPositionsLeft_ = 0;
    Array<Vector2> pedestalOffsets_;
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
    Timer purgeTimer_;
    Array<String> unlockNames_;
    // The seven timers above, advanced together in the step's order.
    Timers timers_;

#define GV_GAME_SETTING_MEMBER(kind, Key) Value##kind m##Key{};
    GV_GAME_SETTINGS(GV_GAME_SETTING_MEMBER)
#undef GV_GAME_SETTING_MEMBER
};

extern Game* gGame;
