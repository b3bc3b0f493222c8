// Gates move the player who uses one: to its partner, to the player's home
// gate, to a named destination gate or into the next dungeon level, as its gate
// type decides. A stash is a container building of a covenant's base: it
// decides whose bags a player sees while using it.
#pragma once

#include <cstdint>

#include "engine/core/String.h"
#include "game/actors/Entity.h"

class InventoryBag;
class Player;
class Sentient;

enum GateType : int32_t {
    kGateTypeKnown = 0,         // learnt on first use, then to the home gate
    kGateTypePlayer = 1,        // near the partner (player and raid gates)
    kGateTypeConnection = 2,    // exactly onto the partner (the game's pairs)
    kGateTypeSecret = 3,        // near the partner; the pair's first use finds a secret
    kGateTypeTown = 4,          // to the home gate
    kGateTypeDown = 5,          // to the start of the linked deeper level
    kGateTypeTeleportStart = 6, // to the nearest end of the same name
    kGateTypeTeleportEnd = 7,   // a destination only
};

class Gate : public Entity {
public:
    // Rings searched for a free spot near the partner.
    static constexpr int kArrivalRings = 4;
    static constexpr int kArrivalSolidMask = 7;
    static constexpr float kSoundRange = 300.0f;
    static constexpr float kEffectTime = 2.0f;

    Gate() = default;
    ~Gate() override = default;

    // The entity keys, then GateName, SoundName and EffectName.
    void readDefinition(DatabaseEntry* entry) override;
    // The partner's position, unchanged (-1, 0, 0) without one.
    void writeKindData(PackedData& stream) const override;
    // Only players travel.
    void use(Entity* user) override;
    bool canPurge() const override { return false; }
    NetworkObjectType getNetworkObjectType() const override { return kNetworkObjectTypeGate; }

    void setGateType(int type) { gateType_ = type; }
    int getGateType() const { return gateType_; }
    // Not owned; the creator links a pair both ways.
    void setPartner(Gate* partner) { partner_ = partner; }
    Gate* getPartner() const { return partner_.get(); }
    int getLevel() const { return getPosition().level; }
    bool isUsed() const { return used_; }
    const String& getGateName() const { return gateName_; }
    // The entity's numbered sounds stay callable beside the gate's own.
    using Entity::getSoundName;
    const String& getSoundName() const { return soundName_; }
    const String& getEffectName() const { return effectName_; }

    // The gate of type 7 with the name (case-blind): one on this gate's level
    // before any other, then the nearest, then the first in the table.
    Gate* findByName(const String& name) const;
    // Cancels the traveller's timed actions, moves it, and plays the gate's
    // sound and effect on it.
    void warpUser(Sentient* traveller, const Position& position);

private:
    // Near the home gate of the player's covenant; nothing without one.
    void warpHome(Player* player);
    // A free spot around the partner on its level, else the partner's position.
    Position getArrivalNearPartner(Sentient* traveller) const;

    int gateType_ = kGateTypeKnown;
    String gateName_;
    SafePtr<Gate> partner_;
    bool used_ = false;
    String soundName_;
    String effectName_;
};

class Stash : public Entity {
public:
    Stash() = default;
    ~Stash() override = default;

    // The entity keys, then PlayerStash.
    void readDefinition(DatabaseEntry* entry) override;
    bool canPurge() const override { return false; }

    // The bag a player sees for one of its loot bags: Loot is the stash bag,
    // LootBag1..8 are StashBag1..8; the player's own with PlayerStash, else its
    // covenant's. Null for any other index or without a player.
    InventoryBag* getBag(int bag, Sentient* player) const;
    // The stash bag that the player's loot bag stands for; -1 for none.
    static int mapToStashBag(int bag);
    bool isPlayerStash() const { return playerStash_; }

private:
    bool playerStash_ = true;
};
