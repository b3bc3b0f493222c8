// The record of one hero a covenant holds in a recruit slot: everything needed
// to make the hero again as a live actor (monster type, stats, inventory,
// monster enhancements, skills, name seed) and, while the hero is in the world,
// a safe pointer to that actor. Records outlive their actors (world rebuilds,
// despawning, saves) and spawn them again. AI covenants also keep a recruit's
// adventure level and its streaks of successes and failures.
#pragma once

#include <cstdint>

#include "engine/core/Position.h"
#include "game/actors/Actor.h"
#include "game/defs/RecruitBase.h"

class Covenant;
class Item;
class Sentient;

class Recruit : public RecruitBase {
public:
    // Ten successes in a row move a recruit one level deeper, three failures one shallower.
    static constexpr int kSuccessesToDeepen = 9;
    static constexpr int kFailuresToRetreat = 2;

    // The record's own inventory is made here.
    Recruit();
    // A live actor goes from the game with its record.
    ~Recruit() override;

    // Refreshed from the actor first; then the hero flag.
    void write(PackedData& stream) override;
    // Besides the base's checks, every entry must be of its kind: the monster
    // type, the enhancements and the skills. A failed read marks the stream bad.
    [[nodiscard]] bool read(int version, PackedData& stream) override;

    // The form written into the player covenant's state and sent with a join;
    // readFields checks each count against what remains and each index against
    // an entry of its kind (or -1 for a skill), and marks the stream bad when one fails.
    // With unknownTypeAllowed a monster type that names no monster type entry
    // reads whole and leaves the record's type -1, for the caller to drop.
    void writeFields(PackedData& stream);
    [[nodiscard]] bool readFields(PackedData& stream, int version, bool unknownTypeAllowed = false);

    // Null clears the pointer only; with keepState nothing but the pointer changes.
    void setActor(Actor* actor, bool keepState);
    Actor* getActor() const { return actor_.get(); }
    // A new actor made from the record, not yet in the game.
    Actor* spawn(Covenant* covenant, bool fromSave);
    void despawn();
    void place(const Position& position);
    void refreshFromActor(Actor* actor);
    // The enhancements applied to the actor, in the order it holds them.
    void collectEnhancements();
    // A monster of the type (a database index) at the level copied into the
    // record; without one the record stays as it is.
    void refreshFromNewMonster(int monsterType, int level);

    int getStat(CharacterStat stat) const;
    InventoryBase* getInventory() const;
    // Null for an empty slot or one that does not hold an Item.
    Item* getItem(int bag, int index) const;
    void addXp(int level, int kind, float amount);
    void addFollower(Sentient* follower, int maxPartySize);
    void dismissFollowers();
    // The best place for the item: an empty candidate first, else the one
    // holding the cheapest item it beats; None (17) for none, -1 when a
    // two-handed item and the other hand are in each other's way.
    int findEquipSlot(Item* item) const;

    void setAdventureLevel(int level);
    void pickAdventureLevel(int delta);
    void recordAdventureResult(bool success);
    int getAdventureLevel(bool assign);

    int getCovenantIndex() const { return covenantIndex_; }
    void setCovenantIndex(int index) { covenantIndex_ = index; }
    bool isRaidMember() const { return raidMember_; }
    void setRaidMember(bool member) { raidMember_ = member; }
    int getSuccessStreak() const { return successStreak_; }
    int getFailureStreak() const { return failureStreak_; }
    bool isHero() const { return hero_; }
    void setHero(bool hero) { hero_ = hero; }

private:
    Covenant* getCovenant() const;
    // Each index names an entry of the type, or is -1 where allowed.
    static bool checkEntries(const Array<int>& indices, int type, bool noneAllowed);
    [[nodiscard]] static bool readIndices(PackedData& stream, Array<int>& out, const char* what);

    SafePtr<Actor> actor_;
    int covenantIndex_ = -1;
    bool raidMember_ = false;
    int adventureLevel_ = -1;
    int successStreak_ = 0;
    int failureStreak_ = 0;
    bool hero_ = false;
};
