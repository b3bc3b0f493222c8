/*
 * Runs a door as a small state machine: a use, a matching trigger or a breaking blow leads to
 * toggle(), which starts a move, and update() ends the move once the resting pose can play. In a
 * double door the primary half holds the state, key and trap, while the second half passes uses
 * and attacks to it and only shares its solidity. build() relies on the definition having been
 * read, since that decides on the second half, the trap chance and the health.
 */
#include "game/actors/Door.h"

#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/loc/Translation.h"
#include "engine/objects/Event.h"
#include "game/actors/Sentient.h"
#include "game/actors/Trap.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"
#include "render/model/ModelResource.h"

// The door owns its trap; the other half is only linked and is not deleted here.
Door::~Door() { delete trap_; }

// clang-format off
#define GV_DOOR_KEYS(X) \
    X(Bool, doubleWide_, DoubleWide) \
    X(Float, trapChance_, TrapChance) \
    X(Text, requiresKey_, RequiresKey) \
    X(Bool, secret_, Secret) \
    X(Bool, illusion_, Illusion) \
    X(Bool, canAttack, CanAttack) \
    X(Float, fadeTime_, FadeTime) \
    X(Int, minHealth_, MinHealth) \
    X(Int, maxHealth_, MaxHealth)
// clang-format on

namespace {
GV_ENTRY_RECORD(DoorDefinitionRecord, GV_DOOR_KEYS)
} // namespace

void Door::readDefinition(DatabaseEntry* entry)
{
    Entity::readDefinition(entry);
    if (!entry)
        return;
    const DatabaseEntry& e = *entry;
    // The key list fills this local in place of the member, so a false value leaves canAttack_ as
    // it was and only a true one sets it.
    bool canAttack = false;
    const DoorDefinitionRecord& record = entry_read::cachedRecord<DoorDefinitionRecord>(e);
    GV_DOOR_KEYS(GV_ENTRY_RECORD_TAKE)
    if (canAttack)
        canAttack_ = true;
}

#undef GV_DOOR_KEYS

// ---------------------------------------------------------------- state

bool Door::setState(int state)
{
    state_ = state;
    // Opening and closing count as solid, so the way is free only once the open pose has started.
    const bool solid = state != kDoorStateOpen;
    setSolid(solid);
    // Only the solidity is passed on; the other half's own state_ is left alone.
    if (Door* half = otherHalf_.get())
        half->setSolid(solid);
    return solid;
}

void Door::update(float dt)
{
    Entity::update(dt);
    switch (state_) {
    case kDoorStateClosed: playAnimationByName("closed", kAnimationPriorityIdle, kAnimationLoop, false, false); break;
    case kDoorStateOpen: playAnimationByName("open", kAnimationPriorityIdle, kAnimationLoop, false, false); break;
    case kDoorStateOpening:
        // The resting pose has a lower priority than the move, so it is refused while the move
        // still plays. Its first success therefore marks the end of the move.
        if (startResting("open"))
            setState(kDoorStateOpen);
        break;
    case kDoorStateClosing:
        if (startResting("closed"))
            setState(kDoorStateClosed);
        break;
    default: break;
    }
}

bool Door::startResting(const char* animation)
{
    // A model without the resting pose would hold the door in its move for ever.
    return playAnimationByName(animation, kAnimationPriorityIdle, kAnimationLoop, false, false) ||
           !findAnimationRecord(animation);
}

float Door::getTrapWindow() const
{
    const Animation* opening = findAnimationRecord("opening");
    const float length = opening ? opening->getDuration() : 0.0f;
    // An "opening" of zero length also gets the default, so the trap's window is never 0.
    return length > 0.0f ? length : kDefaultTrapWindow;
}

void Door::unlinkOtherHalf()
{
    otherHalf_ = nullptr;
    setLinkIds(-1, -1);
}

// Starts the opening move, then settles what opening reveals: the secret, the illusion and last
// the trap. The key isn't checked here; finishUse() does that.
void Door::open(Entity* user)
{
    playAnimationByName("opening", kTransitionPriority, kAnimationPlayOnce, true, false);
    setState(kDoorStateOpening);
    if (secret_ && !secretFound_) {
        // Counted once per door: closing and opening it again finds nothing new.
        secretFound_ = true;
        if (gGame)
            gGame->awardSecretFound(user, getPosition().level);
    }
    if (illusion_) {
        if (user && gGame)
            gGame->sendMessage(user, secret_ ? "$$FoundSecretIllusion$$" : "$$FoundIllusion$$", 2);
        // setState() has just made the door solid for the move, but an illusion lets creatures
        // through at once while it fades.
        setSolid(false);
        fadeOutAndDelete(fadeTime_);
        if (Door* half = otherHalf_.get()) {
            // The back link is cut before the half is deleted, and this door's own link after it,
            // so that neither keeps pointing at the other.
            half->otherHalf_ = nullptr;
            if (gGame)
                gGame->deleteEntity(half, false);
        }
        unlinkOtherHalf();
    }
    if (trap_)
        trap_->trip(getTrapWindow(), user);
}

// Opens a closed door and closes an open one. During a move it does nothing, so a second use can't
// reverse or restart the animation.
void Door::toggle(Entity* user)
{
    switch (state_) {
    case kDoorStateClosed: open(user); break;
    case kDoorStateOpen: {
        // Something standing in the doorway keeps it open.
        if (!gGame || !gGame->isPositionFree(getPosition(), this, 0))
            return;
        // Both tiles of a double door must be free, each half being left out of the test of its
        // own tile.
        if (Door* half = otherHalf_.get(); half && !gGame->isPositionFree(half->getPosition(), half, 0))
            return;
        playAnimationByName("closing", kTransitionPriority, kAnimationPlayOnce, true, false);
        setState(kDoorStateClosing);
        break;
    }
    default: break;
    }
}

void Door::finishUse(Entity* user)
{
    if (!primary_) {
        if (Door* primary = otherHalf_.get())
            primary->finishUse(user);
        return;
    }
    // Only a sentient user can hold the key, so a null user or another entity is turned away with
    // the locked sound.
    if (!requiresKey_.empty()) {
        const Sentient* creature = user && user->isSentient() ? static_cast<const Sentient*>(user) : nullptr;
        if (!creature || !creature->hasKey(requiresKey_)) {
            if (user && gGame)
                gGame->sendMessage(user,
                                   Translation::makeToken("RequiresKeyXDoor", "$$%sSimple$$", requiresKey_.c_str()), 2);
            playSound("Sounds/Objects/doorLocked.ogg", kLockedSoundRange, 0);
            return;
        }
    }
    toggle(user);
}

void Door::onTrigger(Entity* user, const String& name)
{
    // A trigger takes the place of the key and skips the check in finishUse(). The name is
    // compared without regard to case, and a door without a key ignores triggers, even one with an
    // empty name.
    if (primary_ && !requiresKey_.empty() && requiresKey_.compareNoCase(name) == 0)
        toggle(user);
}

void Door::handleBeingAttacked(Entity* attacker)
{
    if (!primary_) {
        if (Door* primary = otherHalf_.get())
            primary->handleBeingAttacked(attacker);
        return;
    }
    Door* half = otherHalf_.get();
    // Death of either half is enough, and broken_ lets this happen only once however many blows
    // follow.
    if (broken_ || !(isDead() || (half && half->isDead())))
        return;
    // Goes straight to toggle(), so breaking a locked door needs no key.
    toggle(attacker && attacker->isSentient() ? attacker : nullptr);
    broken_ = true;
    setHealth(0);
    // The other half may still have health left; both go to 0 together.
    if (half)
        half->setHealth(0);
}

void Door::closeIfPlain()
{
    if (isOpen() && !secret_ && !illusion_ && !canAttack_)
        finishUse(nullptr);
}

// ---------------------------------------------------------------- building

void Door::build()
{
    if (doubleWide_ && primary_ && gGame) {
        auto* half = new Door();
        // Must be cleared before half->build() below: a primary half would build yet another half
        // and could get a trap of its own.
        half->primary_ = false;
        half->otherHalf_ = this;
        otherHalf_ = half;
        half->setDefinition(getDefinition());
        const Vector2 tile = gGameDefinitions ? gGameDefinitions->getTileSizeVector() : Vector2();
        const int facing = getDirection();
        Position at = getPosition();
        // Facing 0 or 4 puts the second half one tile along x, other facings one tile along y.
        // With tiles of 2 by 2, a door at (10, 10) gets its half at (12, 10) or (10, 12).
        at += facing == 0 || facing == 4 ? Vector2(tile.x, 0.0f) : Vector2(0.0f, tile.y);
        half->setDirection(getDirection());
        half->setPosition(at);
        half->setMovePosition(at);
        half->setRelocateWhenStuck(false);
        half->setEntityFlag(kFlagModelHidden, true);
        half->build();
        // A half the game doesn't take is freed again, and the door goes on as a single one.
        if (gGame->addEntity(half) < 0) {
            otherHalf_ = nullptr;
            delete half;
        } else {
            setLinkIds(half->getEntityNumber(), -1);
        }
    }
    if (primary_ && RandomSystem::randomFloat() < trapChance_ && gWorld && gWorld->trapsAllowed(getPosition().level))
        addTrap();
    if (canAttack_) {
        // At least 1, so a definition without health doesn't build a door that is dead from the
        // start. Each half rolls its own value.
        const int health = std::max(1, RandomSystem::randomIntRange(minHealth_, maxHealth_));
        setMaxHealth(health);
        setHealth(health);
    }
}

void Door::addTrap()
{
    const int level = gWorld ? gWorld->getLevelMonsterLevel(getPosition().level) : 0;
    addTrap(gSpawnSystem ? gSpawnSystem->pickTrapEntry(level) : nullptr);
}

void Door::addTrap(DatabaseEntry* definition)
{
    // A door carries one trap at most, so an earlier one is freed before it is replaced.
    delete trap_;
    trap_ = new Trap();
    trap_->setOwner(this);
    trap_->setDefinition(definition);
}

int Door::getStat(CharacterStat stat) const
{
    if (stat != kCharacterStatSkill1)
        return 0;
    return gWorld ? gWorld->getLevelMonsterLevel(getPosition().level) : 0;
}

// ---------------------------------------------------------------- the world save

bool Door::shouldSave() const
{
    if (broken_ || !primary_)
        return false;
    // A secret or illusion is saved only while it is still closed.
    return !((secret_ || illusion_) && state_ != kDoorStateClosed);
}

void Door::writeSaveData(PackedData& stream) const { stream.writeInt(state_, 32); }

void Door::readSaveData(int, PackedData& stream)
{
    const int state = stream.readInt(32);
    // A failed read leaves the door in the state it was built with.
    if (stream.isBad())
        return;
    if (state < kDoorStateClosed || state >= kDoorStateCount) {
        stream.markBad("door state");
        return;
    }
    // Goes through setState() so that the solidity matches the loaded state. A door saved during a
    // move is settled by update().
    setState(state);
}
