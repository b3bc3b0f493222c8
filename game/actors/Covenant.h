// The server's covenant: a faction with a lifestone, a house of guards and
// relics, members (recruits and a hero), crystals, influence and relations to
// every other covenant. The Game owns every covenant in its list and steps it;
// the AI's covenant (ActorCovenant) and the player's derive from it.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/objects/SimpleData.h"
#include "game/actors/CovenantTrade.h"
#include "game/defs/CovenantBase.h"
#include "game/defs/CovenantInfluence.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"

class Actor;
class CovenantDefinition;
class Entity;
class InventoryBag;
class InventoryBase;
class Item;
class ItemBase;
class PackedData;
class Recruit;
class Sentient;

class Covenant : public CovenantBase {
public:
    static constexpr int kNumGuardSlots = 4;
    static constexpr int kFirstRelicSlot = 4;
    static constexpr int kNumRelicSlots = 4;
    static constexpr int kNumHouseSlots = kNumGuardSlots + kNumRelicSlots;
    // Members this near to the covenant position raise the alarm when hurt.
    static constexpr float kAlertRadius = 200.0f;
    static constexpr float kAlertSeconds = 10.0f;
    static constexpr float kFadeSeconds = 5.0f;
    // The lifestone approach lies this far beside the lifestone.
    static constexpr float kApproachOffset = 200.0f;
    // Lifestone fractions that warn, and those that must be passed again to re-arm.
    static constexpr float kDangerFraction = 0.25f;
    static constexpr float kThreatenedFraction = 0.5f;
    static constexpr float kDangerRearmFraction = 0.3f;
    static constexpr float kThreatenedRearmFraction = 0.55f;
    // A member's death never takes the lifestone below this share of its maximum.
    static constexpr float kDeathFloorFraction = 0.25f;

    // Makes the server inventory.
    Covenant();
    // The recruit records belong to the subclass; this releases its own parts only.
    ~Covenant() override;

    // ----- CovenantBase -----

    int setDefinition(const String& definitionName) override;
    void setDefinitionIndex(int index) override;
    // The lifestone's health; 0 and nothing without a lifestone.
    void setHealth(int health) override;
    int getHealth() const override;
    void setMaxHealth(int maxHealth) override;
    int getMaxHealth() const override;
    // The influence total (the tax base).
    int getInfluence() const override;
    // floor(the base income x the Taxes multiplier).
    int getIncome() const override;
    // 0 when the other covenant does not exist.
    int getTradeRouteIncome(int taxes, int other, TradeRoute size, const Time& start) const override;

    // ----- The covenant's own virtual operations, in table order -----

    virtual void update(float seconds);
    virtual void receiveTradeOffer(int from, const TradeOffer& offer);
    virtual void receiveTradeResponse(int from, const TradeOffer& offer, bool accepted, int response);
    virtual void receiveDiplomacyResponse(int from, int response);
    virtual void onOfferExpired(int from);
    virtual void onTreatyCancelled(int covenant, int canceller, int treaty);
    virtual void onTradeRouteCancelled(int covenant, int canceller, int size);
    // value x the sell percent of that value.
    virtual float getItemTradeValue(Item* item, bool stashRank);
    virtual void onTradeExecuted(const TradeOffer& offer, int side, int other);
    virtual void onMemberDamaged(Entity* member, Entity* attacker, float damage, bool noAlert);
    virtual void updatePeoplePower();
    virtual void updateItemsPower();
    virtual bool isMemberAway(const Entity* entity) const;
    virtual bool canBeRaided() const;
    virtual void onRaidedBy(int covenantIndex);
    virtual Sentient* getNonRecruitHero() const;
    virtual Sentient* getHero() const = 0;
    virtual int getQuestNpcNumber() const;
    virtual Item* getItem(int bag, int slot);
    virtual void deleteItem(int bag, int slot);
    virtual InventoryBag* getBag(int bag);
    virtual Item* getTradeItem(int bag, int slot);
    virtual void removeTradeItem(int bag, int slot);
    // False: the caller keeps (and deletes) an item that found no place.
    virtual bool giveItem(Item* item);
    virtual int getNumTraits() const;
    virtual int getTraitId(int i) const;
    virtual void applyTraitsToMember(Actor* actor);
    virtual bool isInRaidParty(const Entity* entity) const;
    virtual bool isDefender(const Entity* entity) const;
    virtual void getRaidPartyStatus(int& alive, int& dead) const;
    virtual float getMultiplier(int type) const;
    virtual void killCovenantMembers();
    virtual void fadeOutCovenantMembers();
    virtual float getRelationForPeace(int other);
    virtual float getRelationChangeCancelledTreaty(int treaty);
    // Hands a non-empty offer to the receiver.
    virtual void sendTradeOffer(int to, const TradeOffer& offer);
    virtual void onTradeBetween(const TradeOffer& offer, int a, int b);
    virtual void onMemberXp(Entity* entity, float xp);
    virtual void markLevelVisited(int level, Entity* entity);
    virtual void onWarAgreed(int other);
    // Every recruit's actor drops the enemies of that covenant.
    virtual void forgetCovenant(Covenant* covenant);
    virtual int getDifficultyLevel() const;
    virtual void offerToBuyItem(int from);
    virtual void onRelationChangedBy(int covenant, float amount);
    virtual void onEntityKilled(Entity* victim, Entity* killer);
    virtual Covenant* getDestroyingCovenant();
    virtual void raiseAlert();
    virtual void onQuestEvent();
    virtual void destroyCovenant(Covenant* destroyer, bool killMembers, bool announce);
    virtual void onHeroRevived(Entity* entity);
    virtual bool hasAdventureGoalPosition() const;
    // Level -1 when there is none.
    virtual Position getAdventureGoalPosition() const;
    virtual bool hasRaidStarted() const;
    virtual int getNumRecruits() const;
    virtual void joinSharedAdventure(int covenant);
    virtual void endSharedAdventure(int covenant);
    virtual void onSharedAdventureXp(int a, int b);
    virtual void onRumorStarted(int by);
    virtual void joinRaid(int requester, int target);
    virtual float getDamageFrom(int covenant) const;
    virtual bool canUseQuestLevel(int level) const;
    virtual bool isRaidRequester(int covenantIndex) const;

    // ----- Members and powers -----

    void recalculateFromMembers();
    void updateGuardCosts();
    void updatePowers();
    void addRelicBonuses(CharacterStat stat, int& total, int phase);
    // kind 0 combat, 1 secret, 2 quest, 3 exploration.
    void addInfluenceFromXp(int level, int kind, float amount);
    void onMemberDied(Entity* entity);

    // The first free slot; nothing for a dead actor, a guard, one already in a
    // covenant or a full array. The slot, or -1.
    int addRecruit(Actor* actor);
    void removeRecruit(int i);
    // A record's new actor joins: the traits reach it and the members are summed up again.
    void addMember(Actor* actor);
    // A record's adventure level changed: a new level counts as visited.
    void setRecruitLevel(int level, Actor* actor);
    // Whether a record may leave its old adventure level for the new one.
    bool canUseRecruitLevel(int oldLevel, int newLevel) const;
    // The slot of the record whose actor is the entity, -1 when none.
    int findRecruit(const Entity* entity) const;
    Recruit* getRecruit(int i) const;
    Actor* getRecruitEntity(int i) const;
    int getRecruitSlotCount() const { return recruits_.count(); }
    int countRecruits() const;
    bool canRecruitMore(const Entity* entity) const;
    // (Level + Xp / XpNeeded) squared, truncated.
    static int getMemberStrength(const Sentient* member);
    // The summed value, stacks counted, of the member's equipment.
    static int getEquipmentWorth(const Sentient* member);
    void updateMemberStats(const Entity* except);

    // ----- Guards and relics -----

    // Where the covenant keeps its House: its own inventory, for a player's
    // covenant the player's (null never).
    virtual InventoryBase* getHouseInventory();
    Item* getHouseItem(int slot);

    Position getGuardPost(int slot) const;
    // Nothing without a monster type or once eliminated; the actor, or null.
    Actor* spawnGuard(Item* item, int slot);
    Actor* getGuard(int slot) const;
    void releaseGuard(int slot);
    void deleteGuard(int slot);
    void fadeOutGuard(int slot);
    void releaseAllGuards();
    void deleteAllGuards();
    void fadeOutAllGuards();
    // The guard slot holding the most valuable living guard item, -1 when none.
    int getBestGuardSlot();
    void createPedestals();
    Entity* getPedestal(int i) const;
    void placeRelicDisplay(Item* item, int slot);
    void removeRelicDisplay(int slot);
    Entity* getRelicDisplay(int slot) const;
    // The first empty relic slot, else the one of the least valuable relic.
    int getWeakestRelicSlot();
    // The first empty, non-guard or dead guard's slot, else the least valuable guard's.
    int getWeakestGuardSlot();

    // ----- Lifestone and positions -----

    void setLifestone(Entity* entity);
    Entity* getLifestone() const;
    float getLifestoneFraction() const;
    void setLifestoneGlow(float fraction);
    Position getLifestoneApproach() const;
    Position findSpotNearBase(Entity* entity);
    Position getRespawnPosition(Entity* member);
    float getResurrectionTime(const Entity* member) const;
    int getAttitudeTo(const Entity* entity);
    int getBestStat(const Entity* entity, CharacterStat stat) const;
    int getLifestoneRegen() const { return lifestoneRegen_; }

    // ----- Gold, crystals and influence -----

    Item* getTradeItemByCode(int bag, int slot);
    void addHeroGold(int amount);
    void takeHeroGold(int amount);
    int getHeroGold() const;
    CovenantInfluence& getInfluenceParts() { return influence_; }
    const CovenantInfluence& getInfluenceParts() const { return influence_; }

    // ----- Income and upkeep -----

    bool canAffordTradeRoute(int size, int other);
    int getBestTradeRoutePartner();
    void payUpkeep();

    // ----- Treaties, raids and alerts -----

    bool isRaidInProgress();
    bool isBeingRaided(int except);
    int countRaiders(int except);
    int countWars(int except, bool includeRaids);
    int countProtectionPacts(int other);
    int countAlliances(int other);
    bool isEnemyOfMyFriends(int other);
    bool isAlerted() const;
    void clearAlert();
    const Time& getAlertUntil() const { return alertUntil_; }

    // ----- Trades -----

    OutstandingTrade& getOutstandingTrade(int covenant);
    int getSharedAdventurePartner() const { return sharedAdventurePartner_; }
    void setSharedAdventurePartner(int covenant) { sharedAdventurePartner_ = covenant; }

    // The client's record of the covenant.
    void writePackedData(PackedData& stream);

    // ----- Trade valuation -----

    // The offer's worth to this covenant on mySide against other, as a TradeValueMode:
    // the summed positive item values, and the summed magnitudes of the negative ones.
    void sumTradeOfferRelationValue(const TradeOffer& offer, int other, int mySide, int mode, float& gain, float& loss);
    // An item is this covenant's own when its side is mySide; what it gives counts negative.
    float getTradeItemRelationValue(const TradeItem& item, int other, int mySide, int mode);
    float getInfluenceRelationValue(int64_t amount, bool own);
    float getCrystalRelationValue(int64_t amount, bool own);
    // Each chunk of chunkPercent of the growing holding (at least minimum) is
    // worth mult x chunkPercent, a last part its share of it; at most cap.
    static float getResourceRelationValue(int64_t amount, int64_t holding, int64_t minimum, float mult, float cap,
                                          float chunkPercent);
    // The crystals and the value of the living guard items.
    int64_t getCrystalWorth();
    // The smallest amount of the holder's crystals (influence), beyond what the
    // offer already takes from it on that side, whose value to this covenant
    // reaches the magnitude wanted; -1 when the whole holding does not.
    int getCrystalsForRelation(Covenant* holder, bool own, float wanted, const TradeOffer& offer, int side);
    int getInfluenceForRelation(Covenant* holder, bool own, float wanted, const TradeOffer& offer, int side);

protected:
    // The covenant that the index names, null for this one's own or none.
    Covenant* otherCovenant(int index) const;
    static CovenantDefinition* lookUpDefinition(int index);
    // A free recruit slot, -1 when none.
    int findFreeRecruitSlot() const;
    // A player belongs to it: the hero is one, or a player's covenant is this one
    // (a player in an AI covenant, whose hero is one of its members).
    bool hasPlayerMember() const;
    // Covenants (active, not other) with that treaty with this one, with which other has no alliance.
    int countTreatiesBeside(int other, CovenantTreaty treaty);
    void messageHero(const String& text);
    // Upkeep step b: the first guard item in the hero's bags sold; false when none.
    bool sellGuardItemFromHero();

    // What the covenant asks of the Game's diplomacy and announcements.
    void announceLifestoneState(float fraction);
    void announceDestruction(Covenant* destroyer);
    // War declared by the attacker's covenant (between raider and target Raid stays).
    void declareWarOnDamage(Covenant* attacker);
    // This covenant ends its route, sets a treaty or spreads a rumour (a RumorPlanning).
    void cancelTradeRouteWith(int other);
    void setTreatyWith(int other, CovenantTreaty treaty);
    void spreadRumorAgainst(int other, int planning);
    // The offer waiting for the other's answer withdrawn, and the other told.
    void withdrawOffer(int other);
    // Every treaty with this covenant back to Peace, every route to None, both ways.
    void resetTreatiesWithAll();

    CovenantInfluence influence_;
    Array<Recruit*> recruits_;
    CovenantDefinition* definition_ = nullptr;
    SafePtr<Entity> lifestone_;
    std::array<SafePtr<Entity>, kNumRelicSlots> pedestals_;
    int lifestoneRegen_ = 0;
    int bestArmor_ = 0;
    int bestDefense_ = 0;
    std::array<int, 6> bestResistance_{};
    int sharedAdventurePartner_ = -1;
    float lastWarnedFraction_ = 1.0f;
    Array<SafePtr<Actor>> guards_;
    Array<SafePtr<Entity>> relicDisplays_;
    std::array<OutstandingTrade, kMaxCovenants> outstandingTrades_;
    Array<float> multipliers_;
    Time alertUntil_;
};
