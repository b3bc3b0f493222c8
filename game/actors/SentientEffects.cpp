// A creature's status effects: how they are added and stack, their steps and
// their end, and the group operations of dispels, cures and set bonuses.
#include "engine/database/Database.h"
#include "game/actors/Inventory.h"
#include "game/actors/Sentient.h"
#include "game/actors/StatusEffect.h"

// Effects come in by name or by entry, are built here and pass through one insertion step that
// applies their stacking rule against what the creature already has. Ending an effect only marks
// it; the per-step update is what finishes it, takes it out of the list and deletes it. Whatever
// changes the list or ends an effect also recomputes the creature's stats. Events and incoming
// damage run through the same list in insertion order.
void Sentient::addStatusEffect(DatabaseEntry* entry, Entity* inflicter, int level)
{
    if (!entry)
        return;
    auto* effect = new StatusEffect();
    effect->loadWithLevel(entry, level, inflicter);
    insertStatusEffect(effect, inflicter);
}

void Sentient::addStatusEffect(const String& name, Entity* inflicter, int level)
{
    if (name.empty() || !gDatabase)
        return;
    if (DatabaseEntry* entry = gDatabase->findEntry(name))
        addStatusEffect(entry, inflicter, level);
}

StatusEffect* Sentient::findMatchingStatusEffect(const StatusEffectBase* effect, const Entity* inflicter) const
{
    for (StatusEffect* present : statusEffects_)
        if (present->matches(effect, inflicter))
            return present;
    return nullptr;
}

// The effect belongs to this call from here on: it ends up in the list or deleted, so a caller
// must not touch its pointer afterwards.
void Sentient::insertStatusEffect(StatusEffect* effect, Entity* inflicter)
{
    if (!effect)
        return;
    if (isDead()) {
        delete effect;
        return;
    }
    effect->setInflicter(inflicter);
    StatusEffect* match = findMatchingStatusEffect(effect, inflicter);
    bool insert = true;
    switch (effect->getEffectType()) {
    case kStatusEffectTypeCombine:
        if (match) {
            // The present effect takes in the newcomer, which is then deleted below.
            match->combine(effect);
            insert = false;
        }
        break;
    case kStatusEffectTypeOnlyOne:
    case kStatusEffectTypeOnePerInflicter:
    case kStatusEffectTypeOnlyOneExact:
        // The old effect is only marked, so it stays in the list beside the new one until the next
        // update removes it.
        if (match)
            match->ended = true;
        break;
    case kStatusEffectTypeOnlyOneKeepOld: insert = !match; break;
    // This kind works as a toggle: a second application ends the first and adds nothing.
    case kStatusEffectTypeCancel:
        if (match) {
            match->ended = true;
            insert = false;
        }
        break;
    default: break;
    }
    if (insert) {
        // The owner is set before the start, and the effect joins the list only once it has
        // started.
        effect->setOwner(this);
        effect->start();
        statusEffects_.push_back(effect);
    } else {
        delete effect;
    }
    // Needed even when the newcomer was dropped, since its match may have been combined or ended.
    updateStats(false);
}

void Sentient::updateStatusEffects(float dt)
{
    bool removed = false;
    // Effects that the steps add join the end and take their first step now.
    for (int i = 0; i < statusEffects_.count(); ++i) {
        // Indexed access, because a step may append to the array while the loop runs.
        StatusEffect* effect = statusEffects_[static_cast<size_t>(i)];
        if (!effect->update(this, dt))
            continue;
        // Ended, so that an effect its end adds does not stack against it.
        effect->ended = true;
        effect->finish();
        // Looked up again by pointer, since finishing may have changed the list and moved the
        // effect from index i.
        statusEffects_.removeAtIndex(statusEffects_.find(effect));
        delete effect;
        removed = true;
        // The next effect has slid into this index. If B of A, B, C ends at index 1, C moves to 1
        // and still gets its step.
        --i;
    }
    if (removed)
        updateStats(false);
}

void Sentient::endAllStatusEffects()
{
    for (StatusEffect* effect : statusEffects_)
        effect->ended = true;
    updateStats(false);
}

void Sentient::endStatusEffect(const DatabaseEntry* definition)
{
    for (StatusEffect* effect : statusEffects_)
        if (effect->getDefinition() == definition)
            effect->ended = true;
    updateStats(false);
}

void Sentient::dispelStatusEffect(const String& group, int strength)
{
    // A dispel is used up by the first effect it really weakens; one where the result is 0 lets
    // the search go on.
    for (StatusEffect* effect : statusEffects_)
        if (effect->getGroupName() == group && effect->weaken(strength) > 0) {
            updateStats(false);
            return;
        }
}

void Sentient::changeStatusEffectHealth(const String& group, float amount)
{
    for (StatusEffect* effect : statusEffects_)
        if (effect->getGroupName() == group)
            effect->reduceHealthChange(amount);
}

StatusEffect* Sentient::getStatusEffect(int index) const
{
    return statusEffects_.validIndex(index) ? statusEffects_[static_cast<size_t>(index)] : nullptr;
}

void Sentient::processSimpleEvent(SimpleEvent event, Entity* other)
{
    // The count is taken first, so effects added by a handler miss this event; the second test
    // covers a list that has shrunk.
    const int count = statusEffects_.count();
    for (int i = 0; i < count && i < statusEffects_.count(); ++i)
        statusEffects_[static_cast<size_t>(i)]->processSimpleEvent(event, other);
}

int Sentient::modifyByStatusEffects(Entity* attacker, int amount, DamageType type)
{
    const int count = statusEffects_.count();
    // Each effect sees what the earlier ones left: if the first absorbs 20 of 50, the second is
    // offered 30.
    for (int i = 0; i < count && i < statusEffects_.count(); ++i)
        statusEffects_[static_cast<size_t>(i)]->absorbDamage(attacker, type, amount);
    return amount;
}

bool Sentient::hasSetBonus(const StatusEffectBase* bonus) const { return isItemSetComplete(bonus); }

void Sentient::updateEquippedItems()
{
    if (inventory_ && inventory_->updateEquipped(this))
        updateStats(false);
}
