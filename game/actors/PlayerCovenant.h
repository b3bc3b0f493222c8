// The covenant of one human player: where an AI covenant decides, this one
// passes offers and answers to its player's client as command texts and lets
// the player's commands decide. It owns the player's buildings in the start
// level (stashes, bookshelf, lifestone, home gate, pedestals), the covenant
// inventory, the recruit slots, the raid the player leads, the partnership of
// adventuring together, a mirror of the character the player talks to when it
// could be recruited, and the covenant's section of the player's state.
//
// The Game's covenant table owns it like every covenant; the player is linked,
// never owned, and either may go first: each unlinks the other.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Stats.h"
#include "engine/objects/SimpleData.h"
#include "game/actors/Covenant.h"

class Actor;
class Entity;
class Player;
class Recruit;

class PlayerCovenant : public Covenant {
public:
    static constexpr int kStashSlots = 8;
    static constexpr int kNumCovenantStats = 4;
    // Rings searched around the lifestone and the home gate.
    static constexpr int kNearRings = 5;
    // The player this near to the raid target's home has arrived.
    static constexpr float kRaidArrivalDistance = 300.0f;
    // A party of the player and the other covenant's leader.
    static constexpr int kAdventurePartyLimit = 2;
    static constexpr int kMessageNotice = 2;
    static constexpr int kMessageRelation = 6;

    PlayerCovenant();
    // Deletes the recruit records (their actors with them) and the mirror record.
    ~PlayerCovenant() override;

    void reset();

    // ----- The owner -----

    void setPlayer(Player* player);
    void clearPlayer();
    Player* getPlayer() const;

    // ----- Buildings and the world -----

    void createBuildings();
    // Every building this covenant placed goes from the game (a departed player's base).
    void deleteBuildings();
    void setUpWorld();
    void resetProgress();
    void storeRecruitActors();
    Entity* getHomeGate() const;

    // ----- Join data and state -----

    // The client's section of a join. False, with the stream marked bad, when it
    // does not read whole or holds what the covenant cannot take; the caller
    // then refuses the join and removes the covenant.
    [[nodiscard]] bool readJoinData(PackedData& stream);
    // Nothing on the server: the client's own covenant reads its state.
    void readPackedData(PackedData&) {}
    void writePackedData(PackedData& stream);

    // ----- The covenant's virtual operations -----

    bool playerControlled() const override { return true; }
    void update(float seconds) override;
    void receiveTradeOffer(int from, const TradeOffer& offer) override;
    void receiveTradeResponse(int from, const TradeOffer& offer, bool accepted, int response) override;
    void receiveDiplomacyResponse(int from, int response) override;
    void onOfferExpired(int from) override;
    void updatePeoplePower() override;
    void updateItemsPower() override;
    bool canBeRaided() const override { return true; }
    Sentient* getNonRecruitHero() const override;
    Sentient* getHero() const override;
    // House items are the player's own; every other bag is the covenant inventory's.
    Item* getItem(int bag, int slot) override;
    void deleteItem(int bag, int slot) override;
    InventoryBag* getBag(int bag) override;
    // The player's own inventory while there is a player.
    InventoryBase* getHouseInventory() override;
    // A house item the player placed: a guard item not spent stands at its
    // slot's post, a relic on its slot's pedestal. Taken, either goes.
    void placeHouseItem(Item* item, int slot);
    void removeHouseItem(int slot);
    // Only the player's own bags: the views of another's (Loot and the loot bags) never.
    Item* getTradeItem(int bag, int slot) override;
    void removeTradeItem(int bag, int slot) override;
    // Into the player's bags, else onto the ground at its feet.
    bool giveItem(Item* item) override;
    bool isInRaidParty(const Entity* entity) const override;
    void getRaidPartyStatus(int& alive, int& dead) const override;
    void forgetCovenant(Covenant* covenant) override;
    void onRelationChangedBy(int covenant, float amount) override;
    void onQuestEvent() override;
    void destroyCovenant(Covenant* destroyer, bool killMembers, bool announce) override;
    bool hasRaidStarted() const override { return raidStarted_; }
    int getNumRecruits() const override { return countRecruits() + 1; }
    void joinSharedAdventure(int covenant) override;
    void endSharedAdventure(int covenant) override;

    // ----- Recruits -----

    void sendRecruitHome(Entity* entity);
    Actor* getRecruitActor(int slot, Player* player) const;
    Recruit* findRecruitByActor(const Entity* entity) const;
    void despawnRecruitActor(Entity* entity);
    void dismissRecruit(int slot, Player* player);
    // The character the player talks to, while it could be recruited; null otherwise.
    Actor* getPotentialRecruit() const;

    // ----- Raids -----

    void startRaid(int target, const Array<int>& slots, Player* player);
    void addRaidParty(Player* player, const Array<int>& slots, Covenant* target);
    void endRaid(Player* player);

    // ----- Positions -----

    Position getPositionNearLifestone(Entity* entity);
    Position getPositionNearHomeGate(Entity* entity);

    Stats& getCovenantStats() { return covenantStats_; }

private:
    // Rings of free spots around the centre, the centre itself when none; level -1 without one.
    Position getPositionNear(const Entity* centre, Entity* entity);
    void checkRaidArrival();
    void refreshPotentialRecruit();
    bool qualifiesAsPotentialRecruit(const Actor* actor) const;
    void message(const String& text, int kind);
    void command(const String& text);
    void addPlayerStat(int stat);
    // A new record in the slot; a record already there is deleted with its actor.
    void storeRecruit(int slot, Recruit* record);
    // The building of the entry at the spot, added to the game; null when it cannot be.
    Entity* placeBuilding(Entity* building, const char* entryName, const Position& at);

    Stats covenantStats_;
    SafePtr<Player> player_;
    SafePtr<Entity> homeGate_;
    bool raidStarted_ = false;
    Recruit* potentialRecruit_ = nullptr;
    Array<SafePtr<Entity>> buildings_;
};
