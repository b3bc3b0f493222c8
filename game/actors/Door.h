// A door of a level: it blocks the way while it is not open and opens and
// closes through its animations. It may want a key, carry a trap that springs
// as it opens, be a secret or an illusion found by opening it, be double wide
// (a second, hidden door entity beside it acts with it) and be breakable.
// Creatures use it, a trigger named like its key toggles it, and a skill's
// close-doors effect shuts it.
#pragma once

#include <cstdint>

#include "engine/core/String.h"
#include "game/actors/Entity.h"

class Trap;

enum DoorState : int32_t {
    kDoorStateClosed = 0,
    kDoorStateOpen = 1,
    kDoorStateOpening = 2,
    kDoorStateClosing = 3,
    kDoorStateCount = 4,
};

class Door : public Entity {
public:
    // A trap's window when the model has no "opening" to time it.
    static constexpr float kDefaultTrapWindow = 0.5f;
    static constexpr float kLockedSoundRange = 100.0f;
    // The transitional animations outrank the resting ones.
    static constexpr int kTransitionPriority = kAnimationPriorityMovement;

    Door() = default;
    ~Door() override;

    // The entity keys, then the door's; nothing for a null entry.
    void readDefinition(DatabaseEntry* entry) override;
    void update(float dt) override;
    // The second half, a trap by chance where the level allows traps, and the
    // health of a breakable door.
    void build() override;
    // A second half passes the use to its primary half; a locked door wants the key.
    void finishUse(Entity* user) override;
    void onTrigger(Entity* user, const String& name) override;
    // Breaks both halves once either is dead.
    void handleBeingAttacked(Entity* attacker) override;
    // The monster level of the door's level for Skill1.
    int getStat(CharacterStat stat) const override;
    bool shouldSave() const override;
    void writeSaveData(PackedData& stream) const override;
    // A state outside 0..3 marks the stream bad and changes nothing.
    void readSaveData(int version, PackedData& stream) override;
    NetworkObjectType getNetworkObjectType() const override { return kNetworkObjectTypeDoor; }

    // Both halves are solid unless the state is open; returns whether solid.
    bool setState(int state);
    int getState() const { return state_; }
    bool isOpen() const { return state_ == kDoorStateOpen; }
    void toggle(Entity* user);
    // The trap the spawn system picks for the monster level of the door's level.
    void addTrap();
    // The trap of a definition (none: a trap that never springs).
    void addTrap(DatabaseEntry* definition);
    // An open door that is neither secret, illusion nor breakable is used by nobody.
    void closeIfPlain();

    bool isPrimary() const { return primary_; }
    Door* getOtherHalf() const { return otherHalf_.get(); }
    Trap* getTrap() const { return trap_; }
    bool isDoubleWide() const { return doubleWide_; }
    const String& getRequiredKey() const { return requiresKey_; }
    bool isSecret() const { return secret_; }
    bool isIllusion() const { return illusion_; }
    bool isBreakable() const { return canAttack_; }
    bool isBroken() const { return broken_; }
    bool isSecretFound() const { return secretFound_; }
    float getTrapChance() const { return trapChance_; }
    float getFadeTime() const { return fadeTime_; }
    // The trap's window: the length of "opening", else kDefaultTrapWindow.
    float getTrapWindow() const;

private:
    void open(Entity* user);
    // Starts the resting animation once the move's has finished; true when
    // started, or when the model has no such pose.
    bool startResting(const char* animation);
    void unlinkOtherHalf();

    int state_ = kDoorStateClosed;
    bool doubleWide_ = false;
    bool primary_ = true;
    SafePtr<Door> otherHalf_;
    float trapChance_ = 0.0f;
    Trap* trap_ = nullptr;
    String requiresKey_;
    bool secret_ = false;
    bool illusion_ = false;
    bool canAttack_ = false;
    bool broken_ = false;
    int minHealth_ = 0;
    int maxHealth_ = 0;
    float fadeTime_ = 0.0f;
    // Finding a secret counts once per door, however often it is opened.
    bool secretFound_ = false;
};
