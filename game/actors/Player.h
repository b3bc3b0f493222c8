// The server's object for one human player's character: a creature that the
// game lists as a player, created when a client joins (and once as the
// prototype of the player baseline). Beside the creature it carries what only a
// human-controlled character has: the play statistics, six held quest copies,
// the solved-quest bits, known gates, visited levels, item timers, the
// interaction its client reports, auto-targeting, the memory of the score
// bonuses' kill sprees and the music that follows its fights.
//
// Its life (the step, death, resurrection, warps, levels and points) is in
// PlayerLife.cpp, the score bonuses in PlayerBonus.cpp and the two stream forms
// (the state its client mirrors, the character a client joins with) in
// PlayerStream.cpp.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Stats.h"
#include "engine/core/Time.h"
#include "engine/core/Timer.h"
#include "engine/data/BitArray.h"
#include "game/actors/DynamicMusic.h"
#include "game/actors/Sentient.h"
#include "game/defs/GateInfoList.h"
#include "game/enums/GameEnums.h"

class Actor;
class Covenant;
class DatabaseEntry;
class Event;
class ItemGround;
class MonsterType;
class PackedData;
class PlayerCovenant;
class Quest;
class Stash;
class Vendor;

class Player : public Sentient {
public:
    bool isPlayerCharacter() const override { return true; }
    static constexpr int kNumQuestSlots = 6;
    // The stats of the state stream after the base and current attributes.
    static constexpr int kStateStatFieldCount = 27;
    static constexpr int kNumItemTimers = kItemTimerCount;
    // Solved-quest bits: 0 the tutorial, 1..64 the quest definitions' bits,
    // then the two challenges a character is made with.
    static constexpr int kNumSolvedQuestBits = 67;
    static constexpr int kSolvedBitTutorial = 0;
    static constexpr int kSolvedBitHardcore = 65;
    static constexpr int kSolvedBitLoner = 66;
    static constexpr float kLightIntensity = 40.0f;
    // Reports closer than this (in both axes, squared) are no move.
    static constexpr float kMinMove = 0.01f;
    // A client's warp confirmation within this of the warp target ends the warp.
    static constexpr float kWarpConfirmDistance = 0.5f;
    // Seconds the attack timer waits when auto-targeting picks an attacker.
    static constexpr float kAutoTargetAttackDelay = 0.25f;
    static constexpr float kSoundRange = 100.0f;
    // A character name is cut to this many bytes.
    static constexpr int kMaxNameBytes = 32;
    // A new character brings at most one bonus per skill slot.
    static constexpr int kMaxSkillBonuses = 60;
    // A client's position report may run ahead of its movement by this much
    // time and this many grid cells (reports and steps are not in lock step).
    static constexpr float kReportTimeSlack = 0.5f;
    static constexpr float kReportCellSlack = 2.0f;
    // Movement counted at most this long between two reports.
    static constexpr float kMaxReportGap = 2.0f;

    // The interaction kinds the client reports that the player's own code tells apart.
    enum Interaction : int32_t {
        kInteractionNone = 0,
        kInteractionAttacking = 2,
        kInteractionFighting = 3,
        kInteractionLooting = 10,
        kInteractionViewingEquipment = 15,
        kInteractionAtHouse = 17,
        kInteractionUsing = 18,
        kInteractionUsingClose = 19,
        kInteractionUsingOther = 20,
        kInteractionUsingOtherClose = 21,
        kInteractionTrading = 22,
        kInteractionAtCovenantStash = 29,
    };

    // Message kinds.
    static constexpr int kMessageNotice = 2;
    static constexpr int kMessageNews = 3;
    static constexpr int kMessageRefusal = 4;

    Player();
    ~Player() override;

    // The class "Player" (parent "Sentient") with its handlers of "SuccessfulKill" and "Resurrect".
    static void registerClass();
    static void registerEvents() {}
    static void registerHandlers();

    // Back to the player's start values; autoTarget stays.
    void reset();
    // The bags whose sizes are the game's, whatever a saved inventory held.
    static constexpr InventoryGroupIndex kStartingBags[] = {
        kInventoryGroupIndexMain,  kInventoryGroupIndexStash,     kInventoryGroupIndexEquipment,
        kInventoryGroupIndexHouse, kInventoryGroupIndexBookshelf, kInventoryGroupIndexBackup,
    };
    // Main InventorySize, Stash 8, Equipment 18, House 8, Bookshelf
    // BookshelfSize, Backup 2; -1 for any other bag.
    static int getStartingBagSize(int group);
    void setupStartingBags();
    // The class's five base attributes into the base attribute stats; nothing without a class.
    void applyClassAttributes();

    // ----- Overrides of the entity and the shared base -----

    ClassInfo* getClassInfo() const override { return sClassInfo; }
    // Nothing for a move under kMinMove; else the move, the world's record of
    // the player, the Move event, no auto target, and the level visited.
    void setPosition(const Position& position) override;
    void update(float dt) override;
    // May attack: what belongs to a covenant only when the player's covenant
    // is hostile to it, an NPC only when its kind may be attacked or it has a
    // covenant, never a quest's NPC, and of the rest nothing of the own
    // covenant, nothing dead and nothing that cannot be attacked. The
    // creature's question (melee, areas) asks this one after its own.
    using Sentient::canAttack;
    bool canAttack(const SkillEntity* target) const override;
    // A two-handed weapon and a shield: the player is told it cannot wear both.
    void onEquipConflict(ItemBase* placed, ItemBase* displaced) override;
    // The House bag is the covenant's house: a guard item placed there stands
    // guard, a relic stands on its pedestal, and each goes with its item.
    void onItemAdded(int bag, int slot, ItemBase* item) override;
    void onItemRemoved(int bag, int slot, ItemBase* item) override;
    void handleBeingAttacked(Entity* attacker) override;
    // The interaction entity, else (while fighting) the auto target; never a dead one.
    Entity* getEnemy() const override;
    bool isAlly(Entity* other) const override;
    void getCombatEffectName(AttackSoundType type, String& out) const override;
    // Where the last skill was aimed.
    Position getHomePosition() const override { return targetPosition_; }
    void raiseRecord(int damage) override;
    // The combat music hears of attacks that missed either way and of skills used on the player.
    void handleWhenMissed(Entity* attacker, int result) override;
    void handleAttackAvoided(Entity* defender, int result) override;
    void handleSkillUsedOn(Entity* user, Skill* skill) override;
    // A trap the player disarmed: the best one into its records.
    void handleTrapDetected(Trap* trap) override;
    // The warp of a player: the creature's move, then the client is told and
    // position reports wait for its confirmation.
    void teleportTo(const Position& position) override;
    // Half the loot falls into the world while the covenant adventures with an AI covenant.
    float getSpawnLootInWorldChance() const override;
    bool canMove() const override { return true; }
    bool isInanimate() const override { return false; }
    bool canPurge() const override { return false; }
    bool shouldSave() const override { return false; }
    NetworkObjectType getNetworkObjectType() const override { return kNetworkObjectTypePlayerEntity; }

    // ----- Overrides of the creature -----

    // Damage taken: the records and the big-pain bonus.
    void onDamaged(int amount, Entity* attacker, bool overTime, bool silent) override;
    // Damage dealt: first blood, overkill and the record.
    void onSuccessfulHit(int damage, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                         bool overTime) override;
    void levelUp() override;
    // The Loot bag and the loot bags show what the interaction names: a body's
    // loot, a stash's bags, a creature's equipment.
    InventoryBag* getBag(int index) override;
    // Without a covenant nobody; a covenant's member unless the player's
    // covenant is hostile to it; a quest's NPC; an NPC that does not dislike the player.
    bool isFriendlyFaction(Entity* other) const override;
    // The interaction partner is an NPC of the player's own covenant.
    bool isAtOwnCovenantNpc() const override;
    void death(Entity* killer) override;
    bool useClassAsDatabaseEntry() const override { return true; }
    bool isItemTimerReady(ItemTimer timer) const override;
    void startItemTimer(ItemTimer timer, float seconds) override;
    bool isAttacking() const override { return interactionType_ == kInteractionAttacking; }
    Entity* getFocusEntity() const override { return interactionPartner_.get(); }
    float getBaseSize() const override;
    void sendMessage(const String& text, int kind) override;
    void noteHealAmount(int amount) override;
    void warpDirection() override;
    // An item found: a set, unique or artifact one sets the town talking.
    void onItemIdentified(Item* item) override;
    void sendCommand(const String& command) override;
    void unlock(const String& name) override;

    // ----- Interaction -----

    // The client's report: a kind and an entity number (for kind 29 a covenant
    // index). Kinds that use an entity take effect only for one on the
    // player's level within reach; otherwise the interaction is none.
    void setInteraction(int kind, int id);
    int getInteractionType() const { return interactionType_; }
    Entity* getInteractionEntity() const { return interactionPartner_.get(); }
    Sentient* getInteractionSentient() const { return interactionSentient_.get(); }
    Stash* getInteractionStash() const;
    Covenant* getInteractionCovenant() const { return interactionCovenant_; }
    // Within the reach of a use without a skill plus one grid cell, on the player's level.
    bool isWithinReach(const Entity* entity) const;
    void setActiveLevel(int level);
    int getActiveLevel() const { return activeLevel_; }
    Entity* getAutoTarget() const { return autoTarget_.get(); }
    void setMoving(bool moving) { moving_ = moving; }
    bool isMoving() const { return moving_; }
    // Aims at the position, ends a use of the interaction entity, then the creature's use.
    void useSkillAt(int tree, int index, int targetNumber, const Position& target);
    // The player's part of what its client is sent: its party and its own soul stone.
    bool isEntityRelevant(Entity* entity) const;
    // A client's position report, taken when it is plausible: on the player's
    // level or the neighbour it crosses into, not further than the player's
    // movement allows since the last report (with slack), not in a blocked
    // cell. Otherwise the player is warped back. Nothing while a warp is pending.
    bool takeReportedPosition(const Position& position, const Position& movePosition);

    // ----- Items and trade -----

    // The client's item requests. Refusals are silent but for the messages
    // named where they are made.
    void moveItem(int fromBag, int fromSlot, int toBag, int toSlot);
    void useItem(int bag, int slot);
    // The powerup slots kept packed towards the first.
    void compactPowerups();
    // a, b, c become c, a, b (up) or b, c, a (down).
    void shiftPowerupsUp();
    void shiftPowerupsDown();
    // The two hands and the two backup slots change places.
    void switchItemSet();
    // An NPC of the player's side uses one of the player's items.
    void forceUse(int entityNumber, int bag, int slot);
    void forceFood(int entityNumber);
    void forcePotion(int entityNumber);
    // In the carried bags, the item of the highest ItemLevel whose entry
    // derives from the base; false when none.
    bool findBestItemOfBase(const DatabaseEntry* base, int& bag, int& slot);
    void identifyAll();
    // The ground item of that number within reach is picked up.
    void pickup(int entityNumber);
    void sellItem(int bag, int slot);
    // The item of the vendor's stock at (bag 15, slot).
    void buyItem(int bag, int slot);
    // The class's StartingMoney, StartingItem and AutoStartItem values.
    void giveStartingItems();
    // The equipped items' bonuses again, then the stats.
    void refreshEquipment();
    // The vendor the player trades with within reach; null when none.
    Vendor* getVendor() const;
    // The creature can use the item's requirement and, for armour, it is of
    // the heaviest kind the creature can wear or the next lighter one.
    static bool isItemSuitable(Sentient* sentient, const ItemBase* item);

    // ----- Life, death and levels -----

    // Only a dead player; with limited lives only while lives are left.
    void resurrect(bool atCovenant);
    void requestResurrect();
    void startInWorld();
    // The character starts the world anew.
    void restart();
    void removeGuardItemsFromBags();
    void removeKeys();
    void visitLevel(int level);
    bool confirmWarp(const Position& position);
    bool isWarpPending() const { return warpPending_ != 0; }
    const Position& getWarpPosition() const { return warpPosition_; }
    void announceBonusSkill(int stat);
    // IncAtrb: one of the five attribute names raises its base attribute.
    void raiseAttribute(const String& name);

    // ----- Score bonuses -----

    void awardBonus(const String& key, int points, const String& extra);
    // Near death, then close call.
    void checkHealthBonuses();
    // True when a spree completes.
    static bool trackSpree(DatabaseEntry* kind, const Time& now, float window, int count, bool sameKind,
                           LinkedList<DatabaseEntry*>& kinds, LinkedList<Time>& times);
    // The handler of "SuccessfulKill" (the creature's onKill sends it).
    using Sentient::onKill;
    void onKill(Event* event);
    // The kill of a monster into the records: the strongest defeated and the
    // toughest battle won.
    void recordMonsterKill(const MonsterType* type, int level, int levelBonus);
    // The monster that killed the player into the killed-by records.
    void recordMonsterKiller(const MonsterType* type, int level, int levelBonus);
    // A kill record at index and index + 1 of the play statistics.
    void recordKill(const MonsterType* type, int level, int levelBonus, int index);
    // The killing (or courage), specific and massacre sprees of a monster kill.
    void trackMonsterSprees(const MonsterType* type);
    // The object spree of a destroyed chest.
    void trackObjectSpree(DatabaseEntry* kind);
    int getLowestHealth() const { return lowestHealth_; }
    const DynamicMusic& getMusic() const { return music_; }

    // ----- Streams -----

    // The player's state in its client's messages and in the player baseline.
    void writePackedData(PackedData& stream);
    // The character section of a joining client. False when it did not read
    // whole or named what the game cannot hold; the caller then removes the player.
    [[nodiscard]] bool readPackedData(PackedData& stream);
    // The adventure rebuilt with the same player.
    void restartAdventure();

    // ----- Quest slots (PlayerQuests.cpp) -----

    // A copy of game quest i in the first free slot, its progress raised to the
    // best of the game quest and the other players' copies; the game quest
    // hears of it. Null when there is no such quest, it is held already, or no
    // slot is free ("$$FullQuestSlots$$").
    Quest* acceptQuest(int index);
    // The slot holding game quest i, -1 when none does.
    int findQuestSlot(int index) const;
    bool hasQuest(int index) const { return findQuestSlot(index) != -1; }
    // The held copy is complete; false when not held.
    bool isQuestComplete(int index) const;
    bool hasFreeQuestSlot() const;
    int countActiveQuests() const;
    // Completes the copy's goals; with clientOnly only for a definition that
    // lets a client do so.
    void completeQuest(int index, bool clientOnly);
    void failQuest(int index);
    // The copy's progress becomes the game quest's.
    void syncQuestProgress(int index);
    // The game quest goes: copies of it keep what they show but point nowhere,
    // so a later quest in its slot is not taken for it.
    void forgetGameQuest(int index);
    bool isQuestSolved(int solvedBit) const { return bit(solvedQuestBits_, solvedBit); }
    void setQuestBit(int solvedBit, bool value);

    // ----- Covenant, party and recruits (PlayerParty.cpp) -----

    // The player becomes the covenant's hero and takes its index; null changes nothing.
    void setCovenant(PlayerCovenant* covenant);
    // Player and covenant let go of each other: the player has no covenant after.
    void leaveCovenant();
    // Null without a covenant or when the covenant is not a player's.
    PlayerCovenant* getPlayerCovenant() const;
    // The recruit command's actor must be the covenant's potential recruit
    // within reach; quest solving names its own NPC (fromQuest).
    void recruit(Actor* actor, bool joinParty, bool fromQuest = false);
    void inviteRecruit(int recruit, int maxGroupSize);
    void kickRecruit(int recruit);
    // Only one of the player's own followers leaves, and its covenant sends it
    // home (the creature's removeFollower stays the plain party removal).
    void removeNpc(Sentient* follower);
    void dismissParty();
    // "covenantIndex npc1 .. npc10": the target, then recruit slots.
    void startRaid(const Array<String>& args);
    void stopRaid();

    // ----- Gates (PlayerGates.cpp) -----

    static constexpr int kGateRings = 8;
    // A pair at the position and near the home gate; restore (a saved
    // character's gates) may fall back to the level start. The old pair of the
    // kind goes only once both new spots are found.
    void createGates(const Position& position, bool raid, bool restore);
    void deleteGates(bool raid, bool first, bool second);
    Entity* getGate(bool raid, int i) const;
    // Gate travel needs the player at a gate within reach.
    void gateTo(int index);
    void gateToCovenant(int covenant);
    void gateToTown(int townGate);

    // ----- Quests played to their end (PlayerQuests.cpp) -----

    // An active slot's copy ends; the game hears of the decline first. A slot
    // outside 0..5 does nothing.
    void declineQuest(int slot);
    // The held copy is reset; the game quest hears of the skip either way.
    void skipQuest(int index);
    // -1: the complete copy that the interaction actor takes back; an index
    // only from the server's own callers. Rewards, then the game solves it.
    void solveQuest(int index);
    // The NPC within reach follows the player on its Escort quest, accepted
    // first when it is not held ("$$NoFreeQuestSlots$$" without a free slot).
    void escort(Actor* npc);
    // The game's rescue quest of the NPC within reach tries the rescue.
    void rescue(Actor* npc);
    // The first held quest that counts the ground item (and, shared, each
    // other player's) advances; false when no quest wants it.
    bool collectQuestItem(ItemGround* item, bool share);
    // The first active slot whose complete copy the entity takes back; -1 when none.
    int findQuestToHandIn(Entity* entity) const;
    bool wantsQuestItemsFrom(const MonsterType* monsterType) const;
    bool isTutorialDone() const { return bit(solvedQuestBits_, kSolvedBitTutorial); }
    void endTutorial(bool skipped);
    void restartTutorial();
    // The completed quests handed in, the unlocks, the score multipliers.
    void winAdventure();

    // ----- State -----

    Stats& getFunStats() { return funStats_; }
    const Stats& getFunStats() const { return funStats_; }
    int getFunStat(CharacterFunStat stat) const { return funStats_.get(stat); }
    Quest* getQuest(int slot) const;
    GateInfoList& getKnownGates() { return knownGates_; }
    GateInfoList& getSavedKnownGates() { return savedKnownGates_; }
    // The known flag of the level's gate record; false without one.
    bool isGateKnown(int level);
    // In both lists, where the level has a record.
    void markGateKnown(int level);
    BitArray& getVisitedLevels() { return visitedLevels_; }
    BitArray& getSolvedQuestBits() { return solvedQuestBits_; }
    bool isHardcore() const { return bit(solvedQuestBits_, kSolvedBitHardcore); }
    bool isLoner() const { return bit(solvedQuestBits_, kSolvedBitLoner); }
    const Position& getPlayerGatePosition() const { return playerGatePosition_; }
    const Position& getRaidGatePosition() const { return raidGatePosition_; }
    const Timer& getItemTimer(int timer) const;
    bool hasConfirmedWin() const { return confirmedWin_ != 0; }
    void setConfirmedWin(bool confirmed) { confirmedWin_ = confirmed ? 1 : 0; }

    // A name as a character may carry it: no control characters, double
    // quotes or bytes that are no UTF-8, at most that many bytes (cut between characters).
    static String cleanName(const String& name, int maxBytes = kMaxNameBytes);

private:
    // The spree memories, in the order of their settings.
    enum Spree { kSpreeKilling, kSpreeSpecific, kSpreeObject, kSpreeMassacre, kSpreeCount };

    static ClassInfo* sClassInfo;
    static const Event* sResurrectEvent;

    static bool bit(const BitArray& bits, int i) { return i >= 0 && i < bits.count() && bits[static_cast<size_t>(i)]; }
    // The handler of "Resurrect": at the covenant.
    void onResurrectEvent(Event* event);
    // The handler of "CreateGate": a player gate pair where the player stands.
    void onCreateGateEvent(Event* event);
    // Some gate of the game stands within the player's reach.
    bool isAtGate() const;
    // Timed actions end, then the warp.
    void travelTo(const Position& position);
    void chooseAutoTarget();
    // A body the player loots: the AI covenant adventuring with the player's takes its share.
    void openLootContainer(Entity* container);
    void autoTargetAttacker(Entity* attacker);
    void updateLifeAnimation();
    void leaveSoulStone(int lostXp);
    // One of the two health bonuses on lowestHealth.
    void checkHealthBonus(const char* key, int score, int minHealth, int maxHealth);
    // A held copy kept only as a copy of the game quest at its index.
    void checkHeldQuest(Quest& quest, bool sameWorld);
    bool readExistingCharacter(PackedData& stream);
    bool readNewCharacter(PackedData& stream);
    // The saved inventory in the game's bag sizes.
    void fitBagsToGame();
    void sizeVisitedLevels();
    int getMaxSkillPoints(int stat) const;
    // The three powerup slots of Main.
    static int powerupSlot(int i);
    // Bags 15..23 show another's: at a vendor only its stock moves, between
    // slots it allows; a covenant's house or stash only when it is the own.
    bool mayTouchViewedBags(int fromBag, int toBag) const;
    // A new item of a starting entry into the bags from the group.
    void giveStartingItem(DatabaseEntry* entry, int group);
    // A copy of the key into every other player's key slots.
    void shareKey(const Item* key);
    // The item placed by its kind: usable ones among the powerups, keys in the
    // key slots, others through the bags; 0 placed, 2 stacked, 1 no room.
    int placePickedUpItem(Item* item);

    Stats funStats_;
    int32_t activeLevel_ = -1;
    int32_t interactionType_ = kInteractionNone;
    // Both copies always hold the same entity: the first is read as the
    // fight partner, the second as the interaction partner.
    SafePtr<Entity> interactionEnemy_;
    SafePtr<Entity> interactionPartner_;
    SafePtr<Sentient> interactionSentient_;
    SafePtr<Stash> interactionStash_;
    Covenant* interactionCovenant_ = nullptr;
    SafePtr<Entity> autoTarget_;
    Position playerGatePosition_;
    Position raidGatePosition_;
    // The two pairs, in the game's table; index 0 at the position, 1 near home.
    SafePtr<Entity> playerGates_[2];
    SafePtr<Entity> raidGates_[2];
    // Owned.
    Quest* quests_[kNumQuestSlots] = {};
    Timer itemTimers_[kNumItemTimers];
    Position targetPosition_;
    GateInfoList knownGates_;
    GateInfoList savedKnownGates_;
    BitArray visitedLevels_;
    BitArray solvedQuestBits_;
    Position warpPosition_;
    uint8_t warpPending_ = 0;
    LinkedList<DatabaseEntry*> spreeKinds_[kSpreeCount];
    LinkedList<Time> spreeTimes_[kSpreeCount];
    int32_t lowestHealth_ = 0;
    DynamicMusic music_;
    bool moving_ = false;
    uint8_t confirmedWin_ = 0;
    // When the last position report was taken.
    Time lastReportTime_;
    // Set while another creature is asked for the bag the player shows.
    bool lendingBag_ = false;
};
