/*
 * Fires a level trigger once and keeps that in triggered_, which picks the idle animation, blocks
 * a second firing and goes into the save. Nearness in update and use both lead to fire.
 * showTriggered holds the visible part apart, so that loading a save shows the fired state without
 * broadcasting or awarding again.
 */
#include "game/actors/Trigger.h"

#include "engine/data/PackedData.h"
#include "game/actors/Player.h"
#include "game/defs/EntryRead.h"
#include "game/server/Game.h"

Trigger::Trigger() { setRelocateWhenStuck(false); }

// clang-format off
#define GV_TRIGGER_KEYS(X) \
    X(Text, triggerName_, TriggerName) \
    X(Float, triggerDistance_, TriggerDistance) \
    X(Bool, solid, Solid) \
    X(Bool, superSecret_, SuperSecret) \
    X(Text, unlockName_, UnlockName) \
    X(Float, fadeTime_, FadeTime)
// clang-format on

namespace {
GV_ENTRY_RECORD(TriggerDefinitionRecord, GV_TRIGGER_KEYS)
} // namespace

void Trigger::readDefinition(DatabaseEntry* entry)
{
    Entity::readDefinition(entry);
    if (!entry)
        return;
    const DatabaseEntry& e = *entry;
    bool solid = false;
    const TriggerDefinitionRecord& record = entry_read::cachedRecord<TriggerDefinitionRecord>(e);
    GV_TRIGGER_KEYS(GV_ENTRY_RECORD_TAKE)
    setSolid(solid);
}

#undef GV_TRIGGER_KEYS

void Trigger::update(float dt)
{
    Entity::update(dt);
    playAnimationByName(triggered_ ? "idleOn" : "idleOff", kAnimationPriorityIdle, kAnimationLoop, false, false);
    // A distance of 0 or less turns the nearness check off and leaves firing to use.
    if (triggered_ || !(triggerDistance_ > 0.0f) || !gGame)
        return;
    Player* nearest = gGame->getNearestPlayer(getPosition());
    if (nearest && nearest->getPosition().level == getPosition().level &&
        nearest->getPosition().getDistanceTo(getPosition()) < triggerDistance_)
        fire(nearest);
}

void Trigger::showTriggered()
{
    playAnimationByName("triggered", kAnimationPriorityMovement, kAnimationPlayOnce, true, false);
    triggered_ = true;
}

void Trigger::fire(Entity* user)
{
    if (triggered_)
        return;
    // Marks it triggered before the broadcast, so a listener that leads back to fire stops at the
    // check above.
    showTriggered();
    if (gGame) {
        gGame->broadcastTrigger(user, triggerName_);
        if (superSecret_)
            gGame->awardSuperSecretFound(user);
        // Other creatures earn no unlock.
        if (!unlockName_.empty() && Game::isPlayer(user))
            gGame->addUnlock(unlockName_);
    }
    if (fadeTime_ > 0.0f)
        fadeOutAndDelete(fadeTime_);
}

// A fired trigger with a fade time of 2 is left out of the save, since it is on its way out; with
// 0 it stays and is saved.
bool Trigger::shouldSave() const { return !triggered_ || !(fadeTime_ > 0.0f); }

void Trigger::writeSaveData(PackedData& stream) const { stream.writeBool(triggered_); }

void Trigger::readSaveData(int, PackedData& stream)
{
    const bool triggered = stream.readBool();
    if (!stream.isBad() && triggered)
        showTriggered();
}
