// A covenant run by the AI: set up when a world is built, it keeps an attitude
// towards every other covenant (fear, wishes, remembered damage, natural
// hate), lets its relations drift, breaks treaties and declares war, spreads
// rumours, reacts to what the others do, and sends its hero on adventures whose
// battles it simulates where no player is.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Time.h"
#include "engine/core/Timer.h"
#include "engine/data/BitArray.h"
#include "game/actors/Covenant.h"

class Chest;
class CovenantTrait;
class Entity;
class Event;
class InventoryBase;
class Quest;

// What an AI covenant feels towards one covenant index.
struct CovenantAttitude {
    float fear = 0.0f;
    float tradeWish = 0.0f;
    // Never below 0.
    float demandWish = 0.0f;
    float damageTaken = 0.0f;
    float naturalHate = 0.0f;
    float sharedXp = 0.0f;
};

// Where a found item goes: an inventory's bag and slot; no inventory when nowhere.
struct CovenantItemPlace {
    InventoryBase* inventory = nullptr;
    int bag = -1;
    int slot = -1;
};

enum AdventureType : int32_t {
    kAdventureTypeStayHome = 0,
    kAdventureTypeAdventure = 1,
    kAdventureTypeDefendTownAttack = 2,
    kAdventureTypeDefendSiege = 3,
};

enum AdventureState : int32_t {
    kAdventureStateHome = 0,
    kAdventureStateDefendingTownAttack = 1,
    kAdventureStateDefendingSiege = 2,
    kAdventureStateAdventuring = 3,
    kAdventureStateBack = 4,
    kAdventureStateVisitingTown = 5,
    kAdventureStateShared = 6,
};

class ActorCovenant : public Covenant {
public:
    static constexpr int kStashSlots = 10;
    // The trait choice gives up after this many draws per trait.
    static constexpr int kTraitDrawsPerTrait = 20;
    static constexpr float kTeleportEffectSeconds = 5.0f;
    static constexpr const char* kTeleportEffect = "Models/Effects/teleport.mdl";

    ActorCovenant();
    // Deletes every recruit record and the quest.
    ~ActorCovenant() override;

    // ----- Setup -----

    void setup(int level, int difficultyLevel, const Position& basePosition);
    void chooseTraits();
    void setupTimers();
    void initRelations();
    void createStartingRecruits(int level);

    // ----- Overrides -----

    void treatyChanged(int other, CovenantTreaty treaty, const Time* time) override;
    void update(float seconds) override;
    void onTreatyCancelled(int covenant, int canceller, int treaty) override;
    void onTradeRouteCancelled(int covenant, int canceller, int size) override;
    void onMemberDamaged(Entity* member, Entity* attacker, float damage, bool noAlert) override;
    void updatePeoplePower() override;
    void updateItemsPower() override;
    bool isMemberAway(const Entity* entity) const override;
    void onRaidedBy(int covenantIndex) override;
    Sentient* getHero() const override;
    int getQuestNpcNumber() const override;
    Item* getItem(int bag, int slot) override;
    void deleteItem(int bag, int slot) override;
    InventoryBag* getBag(int bag) override;
    int getNumTraits() const override;
    int getTraitId(int i) const override;
    void applyTraitsToMember(Actor* actor) override;
    float getMultiplier(int type) const override;
    void killCovenantMembers() override;
    void fadeOutCovenantMembers() override;
    float getRelationForPeace(int other) override;
    float getRelationChangeCancelledTreaty(int treaty) override;
    void onTradeBetween(const TradeOffer& offer, int a, int b) override;
    void onMemberXp(Entity* entity, float xp) override;
    void markLevelVisited(int level, Entity* entity) override;
    void onWarAgreed(int other) override;
    void forgetCovenant(Covenant* covenant) override;
    int getDifficultyLevel() const override;
    void onEntityKilled(Entity* victim, Entity* killer) override;
    Covenant* getDestroyingCovenant() override;
    void raiseAlert() override;
    void onHeroRevived(Entity* entity) override;
    bool hasAdventureGoalPosition() const override;
    Position getAdventureGoalPosition() const override;
    void joinSharedAdventure(int covenant) override;
    void endSharedAdventure(int covenant) override;
    void onSharedAdventureXp(int a, int b) override;
    void onRumorStarted(int by) override;
    float getDamageFrom(int covenant) const override;
    bool canUseQuestLevel(int level) const override;
    bool isRaidRequester(int covenantIndex) const override;
    void joinRaid(int requester, int target) override;
    bool isInRaidParty(const Entity* entity) const override;
    bool isDefender(const Entity* entity) const override;
    void getRaidPartyStatus(int& alive, int& dead) const override;
    // The found item's place (placeFoundItem).
    bool giveItem(Item* item) override;

    // ----- Diplomacy -----

    // The one way the AI changes its own relation; the sign is the amount's,
    // positive only picks the multipliers.
    void changeRelation(int other, float amount, bool positive);
    // Null outside 0..31.
    CovenantAttitude* getAttitude(int other);
    void updateWishes(int other);
    void updateFear(int other);
    void driftRelations();
    void updateDiplomacy();
    // The rumour line at the relation.
    float getRumorChance(float relation) const;
    void startRumor(int other);
    void onKilledThreateningMonster(Entity* monster, Entity* killer);

    // ----- Trade (ActorCovenantTrade.cpp) -----

    // The AI's trade items live in the Stash, whatever bag a code names.
    static constexpr int kTradeItemBag = 15;
    // Advantage of a counter-offer this covenant fills in.
    static constexpr float kCounterOfferAdvantage = 1.2f;

    void receiveTradeOffer(int from, const TradeOffer& offer) override;
    // A matching answer carries out the stored offer, never the answer's copy.
    void receiveTradeResponse(int from, const TradeOffer& offer, bool accepted, int response) override;
    float getItemTradeValue(Item* item, bool stashRank) override;
    void onTradeExecuted(const TradeOffer& offer, int side, int other) override;
    // Recorded as outstanding (answer time and re-sends), then handed over.
    void sendTradeOffer(int to, const TradeOffer& offer) override;
    void offerToBuyItem(int from) override;
    Item* getTradeItem(int bag, int slot) override;
    void removeTradeItem(int bag, int slot) override;

    // Diplomacy step e: no player member, no offer outstanding and the chance drawn.
    bool mayMakeOffer(int other);
    // A demand, a trade proposal or a gift, by the kind lines.
    void makeOffer(int other);
    // False when there is no candidate or their weights add up to 0.
    bool chooseOfferItem(int other, bool demand, bool gift, TradeItem& chosen);
    // Payments added until the offer is worth making; a CovenantResponse.
    int balanceOffer(int other, TradeOffer& offer, float advantage);
    void makeDemand(int other);
    void makeGift(int other);
    // A demand or gift of one chosen item; to a player only at that chance.
    void sendOneItemOffer(int other, int kind, float chanceWithPlayer);
    void makeTradeProposal(int other);
    // Update step 6: outstanding offers are sent again or withdrawn as ignored.
    void updateOffers(float seconds);
    // Without penalty (Covenant), or with the demand's and the ignored offer's.
    using Covenant::withdrawOffer;
    void withdrawOffer(int other, bool ignored);
    // How much of an upgrade the item is where the covenant would put it (not
    // the Stash): 0 without a place, 1 for an empty one or one worth nothing.
    float getUpgradeRatio(Item* item);
    int getPendingPurchaseBag() const { return pendingPurchaseBag_; }
    int getPendingPurchaseSlot() const { return pendingPurchaseSlot_; }

    // ----- Adventures and recruits -----

    int getAdventureType();
    void updateAdventure();
    void startAdventure();
    void defendTown(int state);
    void visitTown();
    void sendPartyOut();
    void comeHome(bool chooseNewLevels);
    void simulateBattles();
    // A member killed away moves one monster level shallower.
    void onAwayMemberKilled(int recruitSlot);
    bool tryRecruit(Actor* actor, bool alreadyInGame, bool fromQuest);
    // The record slot of the hero, -1 when none.
    int getHeroSlot() const;

    // ----- Raids (ActorCovenantRaids.cpp) -----

    // Away members arrive within this many rings of the raid gate.
    static constexpr int kRaidArrivalRings = 5;
    // A continuation score at or below this ends the raid.
    static constexpr float kRaidStopScore = 0.01f;

    // The raid decision's c; 0 when no raid is possible at all.
    float getRaidDesire(int target, bool ignoreSlowStart, float factor);
    // c reaches 1; no random draw.
    bool wantsToRaid(int target, bool ignoreSlowStart, float factor);
    void startRaid(int target);
    void chooseRaidParty();
    // Update step 5: a hero left out gathers the party again; then the test.
    void updateRaid();
    // The continuation score of the raid running now.
    float getRaidScore();
    bool shouldStopRaid();
    void endRaid();
    Entity* getRaidGate() const;
    const Time& getRaidStart() const { return raidStart_; }
    const Time& getLastRaidEnd() const { return lastRaidEnd_; }
    float getOwnDamageBase() const { return ownDamageBase_; }
    float getRequesterDamageBase() const { return requesterDamageBase_; }

    // ----- Items and guards (ActorCovenantItems.cpp) -----

    // floor(value x the sell percent of that value x SellPercent).
    int getSaleValue(int value) const;
    // The item's sale value (a purse's amount) to the hero; the gold given.
    int sellItem(Item* item);
    // The weakest relic slot when its relic is worth less than the value, else -1.
    int getRelicSlotFor(int value);
    CovenantItemPlace findPlaceForItem(Item* item, bool allowStash);
    // Identified and placed, what it displaces sold; sold when it finds no
    // place (false: the caller keeps and deletes it).
    bool placeFoundItem(Item* item);
    void announceUniqueFind(Item* item);
    // Each item of the monster's Loot bag: sold for a player's covenant (the
    // item stays), else placed (and out of the bag when it found a place).
    void lootMonster(Actor* monster);
    // The share of a partner's find: of the Loot bag of the container the
    // partner opened, what has a place here is taken; the rest stays.
    void takeLootShare(InventoryBase* container);
    // Member null: the hero. The chest is the caller's.
    void openChestForCovenant(Chest* chest, Sentient* member, int level);
    // Each chest the level's area gives a block, made, opened for the covenant and deleted.
    void simulateChests(int level, Sentient* member);
    void createStartingItems(int level);
    // The guard step of the update: a candidate from the guard vendor.
    void buyGuard();
    // The candidate (owned from here) bought into the weakest guard slot, or deleted.
    bool buyGuardItem(Item* candidate);

    // ----- The covenant's quest (CovenantQuests.cpp) -----

    // The slot becomes a held copy of the game quest (its recruit is then
    // worth pursuing); null leaves it as it is.
    void setQuest(Quest* gameQuest);
    void resetQuest();
    // A member's event reaches the quest while the slot holds one.
    void questEvent(Event* event);
    // A copy taken while its quest was still being made learns the quest's
    // index once the game adds it.
    void bindQuestIndex(const Quest* added);
    Quest* getQuest() const { return quest_; }
    bool isPursuingQuestRecruit() const;
    // Update step 9: the actor of the game quest the slot refers to, while
    // that quest exists and has not failed.
    void tryQuestRecruit();
    // Away members deep enough go to the level the quest targets.
    void moveToQuestLevel();

    // ----- Plain state -----

    int getAdventureState() const { return adventureState_; }
    void setAdventureState(int state) { adventureState_ = state; }
    float getSpeedModifier() const { return speedModifier_; }
    const Array<CovenantTrait*>& getTraits() const { return traits_; }
    Timer& getBattleTimer() { return battleTimer_; }
    Timer& getAdventureLengthTimer() { return adventureLengthTimer_; }
    Timer& getBetweenAdventuresTimer() { return betweenAdventuresTimer_; }
    Timer& getRelationTimer() { return relationTimer_; }
    Timer& getAdventureTypeTimer() { return adventureTypeTimer_; }
    Timer& getRaidCheckTimer() { return raidCheckTimer_; }
    Timer& getGuardTimer() { return guardTimer_; }
    float getMonsterDamage() const { return monsterDamage_; }
    const BitArray& getVisitedLevels() const { return visitedLevels_; }
    int getRaidRequester() const { return raidRequester_; }
    const Time& getLongAlertUntil() const { return longAlertUntil_; }

private:
    // Random X of the definition for the named pair.
    float drawChange(float (CovenantDefinition::*draw)() const) const;
    void warpWithEffects(Actor* actor, const Position& position);
    void createTeleportEffect(const Position& position);
    Position chooseLevelPosition(int level);
    // Out of its party, and its own party broken up.
    static void leaveParty(Actor* actor);
    void openRaidGate(Covenant* target);
    void deleteRaidGate();
    // The requested raid's result towards the requester; the request is forgotten.
    void settleRequestedRaid();
    // The lazily filled relation records make the plain questions non-const.
    ActorCovenant* self() const { return const_cast<ActorCovenant*>(this); }

    Timers timers_;
    Timer battleTimer_;
    Timer adventureLengthTimer_;
    Timer betweenAdventuresTimer_;
    Timer relationTimer_;
    Timer adventureTypeTimer_;
    Timer raidCheckTimer_;
    Timer guardTimer_;
    int adventureState_ = kAdventureStateHome;
    SafePtr<Entity> raidGate_;
    Time lastRaidEnd_;
    Time raidStart_;
    int difficultyLevel_ = kCovenantDifficultyLevelAverage;
    float speedModifier_ = 1.0f;
    // The held copy of a game quest, owned.
    Quest* quest_ = nullptr;
    SafePtr<Actor> questRecruit_;
    bool pursueQuestRecruit_ = false;
    Array<CovenantTrait*> traits_;
    std::array<CovenantAttitude, kMaxCovenants> attitudes_{};
    BitArray visitedLevels_;
    int pendingPurchaseBag_ = -1;
    int pendingPurchaseSlot_ = -1;
    float monsterDamage_ = 0.0f;
    bool hasGoalPosition_ = false;
    Position goalPosition_;
    int adventureType_ = kAdventureTypeAdventure;
    int raidRequester_ = -1;
    float requesterDamageBase_ = 0.0f;
    float ownDamageBase_ = 0.0f;
    Time longAlertUntil_;
};
