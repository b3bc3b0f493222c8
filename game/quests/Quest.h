// The server's quest. Every quest and every world event of the running game is
// one Quest, told apart by its kind and tuned by its definition. Beyond the
// shared state it keeps what only the authoritative game needs: the entities it
// made or claimed, the victims of a plague, a place, and the counters of the
// world events.
//
// A Quest lives either in the game's quest list (a game quest, which owns its
// actors and spawned entities and is the one that runs) or in a holder (a
// player's quest slot, an AI covenant's quest): a held copy, which reaches the
// live entities through the game quest of its index. The quest never deletes
// an entity itself; it fades it out or asks the game to delete it.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Timer.h"
#include "engine/objects/SimpleData.h"
#include "game/quests/QuestBase.h"

class Actor;
class Chest;
class Covenant;
class DatabaseEntry;
class Entity;
class Event;
class ItemGround;
class MonsterType;
class PackedData;
class Player;
class Sentient;
class TradeOffer;

// One entity a plague has infected.
struct QuestVictim {
    SafePtr<Sentient> entity;
    // The victim's covenant in the game; -1 for a town NPC.
    int32_t covenantIndex = -1;
    // A town NPC's index in the game's NPC list, a recruit's slot in its
    // covenant, -1 for a player.
    int32_t slot = -1;
};

class Quest : public QuestBase {
public:
    // World files before this version always carry a Recruit quest's actor.
    static constexpr int kRecruitPresenceVersion = 28;
    // From this version on world files hold the supply multiplier, and the
    // target-from-source flag.
    static constexpr int kSupplyMultVersion = 6;
    static constexpr int kTargetFromSourceVersion = 24;

    // The state flag of an NPC a player escorts; the world events spare it.
    static constexpr uint32_t kStateFlagEscorted = 0x100;

    Quest();
    ~Quest() override = default;

    // ----- The shared operations -----

    void onReset() override;
    // The first failure of a game quest starts the definition's next quest.
    void fail() override;
    GameBase* getGame() const override;
    bool isReturnNpc(int npcType, EntityBase* entity) const override;
    // The game's NPC slots.
    int getNumNpcs() const override;
    String getNpcName(int npcIndex) const override;
    int getNpcType(int npcIndex) const override;

    // ----- The quest itself -----

    // The game quest of a held copy (this quest for a game quest); null when
    // that quest is gone.
    Quest* getGameQuest() const;
    void startNextQuest();
    // Before the game destroys a game quest, or the creator one that came out invalid.
    void cleanUp();
    // A player declined the quest: first the game quest, then the player's copy.
    void finish();
    void accepted(Entity* player);

    // The record in the world file, after its presence bit.
    void writeToWorld(PackedData& stream) const;
    // False when the stream failed (the world load refuses the file then).
    [[nodiscard]] bool readFromWorld(int version, PackedData& stream);

    // The entities that belong to the quest. A null entity is not added; an
    // entry whose entity is gone is reused.
    void addSpawnedEntity(Entity* entity);
    // -1 for null or an entity that is not there.
    int findSpawnedEntity(const Entity* entity) const;
    bool releaseSpawnedEntity(const Entity* entity);
    // Each one still there is deleted by the game at its next event delivery.
    void deleteSpawnedEntities();
    // Entities that died without being released leave spawnedCount behind;
    // limits on what is out in the world count these instead.
    int countLiveSpawnedEntities() const;

    // A living entity the plague has not reached yet, uniformly chosen (stream
    // 0) among the town NPCs, the covenants' recruits and the players; an
    // empty victim when there is none.
    QuestVictim chooseVictim() const;
    bool hasVictim(const EntityBase* entity) const;

    // ----- What the game tells the quest -----

    // The game quest's actor; null when the game quest is gone.
    Actor* getQuestActor() const;
    // The actor and the second actor fade out over 5 s and go.
    void fadeOutActors();
    // A Trigger quest hears its TriggerName (any case): it is done.
    void onTrigger(Entity* source, const String& name);
    // The entity is the quest's actor, or of its DefaultMonster type.
    bool isForNpc(const Entity* entity) const;
    // The entity is the one whose death fails the quest (its kind's charge).
    bool isCharge(const Entity* entity) const;
    // An open Delivery quest's actor.
    bool isDeliveryTarget(const Entity* entity) const;
    // The player holds the quest and brings its package: done, the NPC fades out.
    bool onDelivery(Player* player, Entity* npc);
    // An escorted NPC near the gate travels with the player who holds the quest.
    void onGateUsed(Player* player, const Position& gate, const Position& destination);
    // A player attacking a Meeting's monster disturbs the meeting.
    void onQuestActorAttacked(Actor* victim, Entity* attacker);
    // A plague victim brought back to life is infected again.
    void reapplyPlague(Entity* entity);
    // A spotted monster that an open revenge quest hunts.
    bool isRevengeTarget() const;
    // The quest hunts monsters of the type, so no other quest may.
    bool usesMonsterType(const MonsterType* monsterType) const;
    // A TownTraps quest's trap was used up.
    void onTrapDone(Entity* trap);

    // ----- Set-up by kind (QuestSetup.cpp: what the quest is about; QuestSpawn.cpp:
    // what it puts into the world, also after a load; each kind's parts are
    // named by its row in QuestKinds.cpp) -----

    void setupByType(bool loading, QuestBase* source) override;
    void setupFromEntity(EntityBase* entity) override;
    // The definition allows the quest now.
    bool canStart();
    // Both describe the same thing, so one of them is enough.
    bool isDuplicateOf(Quest* other);
    // The quest moved to the level by drawing new seeds (MaxSyncTries); false
    // when none lands there.
    bool syncToLevel(int levelIndex);
    // The source's level and seed, the details rolled again keeping the target.
    void copyLevelAndSeed(QuestBase* source);
    // An ordinary kind of the quest level that goes with the kind: friends of its
    // faction, or followers of its archetype; any ordinary kind when none does.
    MonsterType* chooseRelatedMonsterType(const MonsterType* monsterType, bool byFaction) const;
    // The active spotted-monster quest of a would-be boss with the most success.
    Quest* findStrongestSpottedMonster() const;
    // The town NPC of the type is an available vendor with something to steal.
    bool canRobVendor(NpcType npcType) const;
    // The town centre or an AI covenant's house, announced.
    void chooseTownAttackTarget();
    // A free boss kind of the rank's section, unless the quest has a target.
    void chooseBossTarget();
    void spawnBossMonster();
    void createPotentialRecruit();
    // The recruit at the recruit's place in town, added to the game.
    void placeRecruit();
    // A quest monster that stays awake, kept with the spawned entities.
    void addSpawnedMonster(Actor* monster);

    // ----- Level items, pending block, supplies, the thief (QuestLevelItems.cpp) -----

    // The level quest items, once the first quest level is generated.
    void spawnQuestItems();
    // The ordinary monsters of the pending block, once its level is generated.
    void populatePendingBlock();
    void onLevelGenerated(int levelIndex);
    void onPlayerJoined(Player* player);
    // The game's food or drink price factor moves from the old to the new multiplier.
    void setSupplyMult(float oldMult, float newMult);
    // The thief goes to a vendor it can rob; true when it won instead.
    bool chooseThiefTarget(bool allowWin);
    void thiefWins();

    // ----- The step, the player's hooks and the outcomes -----

    // The per-step check: the kind's goals that no kill or item reports, a
    // meeting come apart, a loaded plague's victims, and the time limit of a
    // game quest. player is null for a game quest, the holder for a copy.
    void update(float dt, Player* player);
    bool isLate() const;
    void meetingFailed();
    void resolveVictims();
    // A ground item (or an item) that this quest counts when picked up.
    bool countsItem(ItemGround* item);
    void onQuestItemPickedUp(Player* player);
    void onCovenantTrade(const TradeOffer& offer, Covenant* covenant);
    // The entity takes the complete quest back.
    bool canSolveWith(Entity* entity) const;
    bool isReturnNpcAlive() const;
    bool isEscortTarget(const Entity* entity) const;
    void startEscort(Player* player, Actor* npc);
    bool isRescueTarget(const Entity* entity) const;
    void onMeetingGoal();
    // A held quest hears its holder's "SuccessfulKill".
    void onEvent(Event* event);
    // Experience, money, score, a reward item and reputation for the player.
    void giveRewards(Player* player);
    void createRewardItem(Player* player, float classSkewChance);
    void solve(Player* player);
    void skip(Player* player);
    void solvedByOtherCovenant(Covenant* covenant);
    void onTreasureChestOpened(Entity* opener, Chest* chest);
    void rescue(Actor* npc, Player* player);
    void unlockRescuedClass(Actor* npc, Player* player);
    bool playerHasSolved(const Player* player) const;

    // ----- The world hears of it: announcements, kill reports, world events -----

    // A new game quest told to every player (Announce, neither EventOnly nor
    // Boss): its kind's line, else its plain title, and the AnnounceSound.
    void announce();
    // Every death in the game, with its killer (null for none), in quest-list
    // order before the AI covenants hear of it. May delete this quest.
    void onEntityKilled(Entity* victim, Entity* killer);
    // True when a covenant that is not the players' made the kill: the quest
    // then failed for everyone (and may be gone). Every player-controlled
    // covenant, and each one adventuring with such a covenant, is the players'.
    bool checkCovenantKill(Entity* killer);
    // One step of a world event (MaxEventTime above 0): its gates, then its
    // chances rolled in their order on stream 0. May delete this quest.
    void updateWorldEvent(float dt);
    // Thief: items taken from the vendor robbed, and the thief leaving the world.
    void stealItems();
    void thiefDisappears();
    // Siege: every spawned actor's shot at a random spot of the town.
    void fireVolley();

    // ----- State, in this order -----

    // The unique monster, recruit, thief, kidnapped or escorted NPC, ghost,
    // renegade or town-attack gate.
    SafePtr<Actor> actor;
    // Meeting: the leader of the second group.
    SafePtr<Actor> secondActor;
    // TreasureMap: the treasure chest.
    SafePtr<Chest> chest;
    bool heldCopy = false;
    // The world event's timer, advanced by the quest.
    Timer eventTimer;
    int32_t success = 0;
    // PoisonedSupply: the current food or drink multiplier.
    float supplyMult = 1.0f;
    Array<QuestVictim> victims;
    // Read from a world file; bound to their entities once the game has a player.
    bool victimsUnresolved = false;
    // TownAttack: the place attacked; world events spawn there.
    Position position{-1, Vector2()};
    // TownAttack: the gate's health fraction read from a world file.
    float savedHealthFraction = 1.0f;
    Array<SafePtr<Entity>> spawnedEntities;
    // Additions less releases.
    int32_t spawnedCount = 0;
    // The actor left the world through a gate, or the thief disappeared.
    bool outOfWorld = false;
    // Level quest items still have to be placed.
    bool itemsPending = false;
    // RescueNpc: the block whose monsters come once the level exists.
    int32_t pendingBlock = -1;
    // Made from another quest; Revenge kinds then spawn no target monster.
    bool targetFromSource = false;
    DatabaseEntry* stealthEffect = nullptr;
    // Meeting: a player attacked one of the meeting's monsters.
    bool meetingDisturbed = false;

private:
    // The second half of the set-up by kind; the first is the kind's choice.
    void spawnByType(bool loading, Quest* source);

    // ----- Announcements, kill reports and world events -----

    bool buildAnnouncement(String& text);
    // The victim is the game quest's actor.
    bool isActorVictim(const Entity* victim) const;
};
