// The creature's life: construction and its listener class, the entity
// operations it answers in its own way, its step, death and its party.
#include "game/actors/Sentient.h"

#include <cmath>

#include "engine/core/Prefetch.h"
#include "engine/core/Report.h"
#include "engine/data/PackedLayout.h"
#include "engine/database/Database.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Covenant.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Skill.h"
#include "game/actors/StatusEffect.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillTree.h"
#include "game/defs/StatusEffectBase.h"
#include "game/server/Game.h"

// These class-wide pointers stay null until registerClass, registerEvents and registerHandlers
// have filled them.
ClassInfo* Sentient::sClassInfo = nullptr;
const Event* Sentient::sEvents[kEventCount] = {};
const Event* Sentient::sEnemyHealedEvent = nullptr;
const Event* Sentient::sEnemyBuffedEvent = nullptr;
// The lifetime recordAttacker gives a combat record. While it is zero, a new record is freed by
// the next step of updateCombatStates.
float Sentient::sCombatEventTime = 0.0f;

namespace {

// The registered names of the event types, in the order of their ids.
const char* const kEventNames[Sentient::kEventCount] = {
    "SuccessfulHit", "WhenHit",  "WhenMissed", "WhenKilled", "EnemyKilled", "SuccessfulKill",
    "IdentifyItem",  "UseSkill", "UseEntity",  "Attack",     "CreateGate",  "Resurrect",
};

// A walk up a chain of leaders that a damaged party could close into a circle
// stops after as many steps as the table has entities.
constexpr int kMaxLeaderSteps = Game::kMaxEntities;

// The equipment a creature's clients draw, in the order they read it.
constexpr EquipedLocation kShownLocations[] = {
    kEquipedLocationHead,        kEquipedLocationShoulders,     kEquipedLocationChest, kEquipedLocationWrists,
    kEquipedLocationHands,       kEquipedLocationWaist,         kEquipedLocationLegs,  kEquipedLocationFeet,
    kEquipedLocationHandPrimary, kEquipedLocationHandSecondary,
};
// writeKindData walks this table while getPackedKindLayout sizes its fields from the constant. If
// the two counts differed, power and maximum power would be written under the wrong fields.
static_assert(sizeof kShownLocations / sizeof kShownLocations[0] == Sentient::kShownLocationCount);

} // namespace

// Gives the creature its own inventory and skill list, both deleted in the destructor. The stats
// are sized first, because the set calls below need their slots to exist.
Sentient::Sentient()
{
    stats_.resize(kStatCount);
    stats_.set(kCharacterStatLevel, 1);
    stats_.set(kCharacterStatPowerRising, 1);
    stats_.set(kCharacterStatLastSkillRaised, kNoSkillRaised);
    inventory_ = new Inventory();
    inventory_->setOwner(this);
    // Bag 1 holds what is worn, one slot per location.
    inventory_->setBagSize(kInventoryGroupIndexEquipment, kEquipedLocationCount);
    skills_ = new SkillList();
    powerTimer_.setRegistered();
    getTimers().add(&powerTimer_);
}

// Frees the owned parts, then leaves the leader's party so that its list drops this creature and
// the shares of those who remain are worked out again.
Sentient::~Sentient()
{
    delete inventory_;
    inventory_ = nullptr;
    delete skills_;
    skills_ = nullptr;
    statusEffects_.deleteMembers();
    if (Sentient* leader = leader_.get())
        leader->removeFollower(this);
}

// ---------------------------------------------------------------- class registration

void Sentient::registerClass()
{
    sClassInfo = gClassInfoRegistry ? gClassInfoRegistry->registerClass("Sentient", "Entity", &Sentient::registerEvents,
                                                                        &Sentient::registerHandlers)
                                    : nullptr;
}

void Sentient::registerEvents()
{
    // The position in kEventNames is the event's id, so a name added or moved there must match the
    // order of the kEvent constants.
    for (int i = 0; i < kEventCount; ++i)
        sEvents[i] = gEventSystem->registerEventType(kEventNames[i]);
}

// The actor registers the two events creatures send to those who hunt them.
void Sentient::registerHandlers()
{
    // Handlers are keyed by the pointers in sEvents, so registerEvents has to run before this. The
    // event types without a handler here still reach status effects through processEvent.
    sClassInfo->addHandler(sEvents[kEventIdentifyItem], makeEventHandler(&Sentient::onIdentifyItemEvent));
    sClassInfo->addHandler(sEvents[kEventUseSkill], makeEventHandler(&Sentient::onUseSkillEvent));
    sClassInfo->addHandler(sEvents[kEventUseEntity], makeEventHandler(&Sentient::onUseEntityEvent));
    sClassInfo->addHandler(sEvents[kEventAttack], makeEventHandler(&Sentient::onAttackEvent));
    sEnemyHealedEvent = gEventSystem->findEventType("EnemyHealed", true);
    sEnemyBuffedEvent = gEventSystem->findEventType("EnemyBuffed", true);
}

// An id outside 0 to kEventCount - 1 gives null instead of reading past the table.
const Event* Sentient::getEventType(int which) { return which >= 0 && which < kEventCount ? sEvents[which] : nullptr; }

// ---------------------------------------------------------------- the step

void Sentient::update(float dt)
{
    // Stats are rebuilt here only when the skill list reports a change. Status effects step before
    // the combat states, because updateCombatStates copies the state flags of the effects that are
    // in the list at that moment.
    Entity::update(dt);
    if (skills_ && skills_->refresh(dt, this, characterClass_))
        updateStats(false);
    updateEquippedItems();
    updateStatusEffects(dt);
    updateCombatStates(dt);
    updatePowerTimer();
}

void Sentient::prefetchStep(int stage) const
{
    // Stage 0 fetches the object itself, since the later stages read pointers and counts stored
    // inside it.
    if (stage == 0) {
        prefetchMemory(this, sizeof(Sentient));
        return;
    }
    prefetchCreature(stage, choosesSkills());
}

// Each stage follows pointers that an earlier one brought in: stage 1 fetches the array of effect
// pointers, stage 2 the effects behind them. The skill list runs one stage behind, so its stage 0
// falls on stage 1 here.
void Sentient::prefetchCreature(int stage, bool acting) const
{
    if (stage == 1) {
        prefetchMemory(statusEffects_.data(), static_cast<size_t>(statusEffects_.count()) * sizeof(StatusEffect*));
        // The skills' use tests read the power.
        if (acting && stats_.validIndex(kCharacterStatPower))
            prefetchMemory(stats_.data() + kCharacterStatPower, sizeof(int32_t));
        prefetchMemory(combatEvents_.data(), 64);
        prefetchTimers();
        if (inventory_)
            inventory_->prefetchEquipment();
    } else if (stage == 2) {
        for (const StatusEffect* effect : statusEffects_)
            effect->prefetchStep();
    }
    // A skill's step reads its use check past the shared part; a creature
    // that chooses among its skills reads every one.
    if (skills_)
        skills_->prefetchStep(stage - 1, sizeof(Skill), stage == 3 && acting);
}

// Ages the combat records, then raises state flags from the status effects, the enemies nearby and
// the current enemy. With no enemy, the parts that depend on one are skipped.
void Sentient::updateCombatStates(float dt)
{
    for (CombatEvent& record : combatEvents_) {
        if (record.entityNumber == -1)
            continue;
        record.remaining -= dt;
        // An expired record is marked free with -1 and keeps its place, so the array does not
        // shift during the walk and recordAttacker can reuse the slot.
        if (record.remaining <= 0.0f)
            record.entityNumber = -1;
    }
    for (const StatusEffectBase* effect : statusEffects_)
        addStateFlags(effect->entityStates);
    // Asks for any living event target within kNoticeRange that can reach this creature, whoever
    // that target is fighting.
    setStateFlag(kEntityStateHasEnemies, hasEnemiesNear(false, false, true, kNoticeRange));
    Entity* enemy = getEnemy();
    if (!enemy)
        return;
    // A record raises its flag only while it names the current enemy. Records of other attackers
    // keep running down and count again if the enemy changes back in time.
    for (const CombatEvent& record : combatEvents_)
        if (record.entityNumber != -1 && record.entityNumber == enemy->getEntityNumber())
            setStateFlag(record.kind, true);
    if (!enemy->isSentient())
        return;
    // The enemy's own states Block .. Stealthed become this one's Enemy states.
    constexpr int kEnemyOffset = kEntityStateEnemyBlock - kEntityStateBlock;
    // The first term has all bits up to Stealthed, the second removes those below Block. If Block
    // were 3 and Stealthed 5, this would be 0x3F without 0x07, which is 0x38.
    constexpr uint32_t kOwnStates =
        ((uint32_t(1) << (kEntityStateStealthed + 1)) - 1) & ~((uint32_t(1) << kEntityStateBlock) - 1);
    // One shift serves the whole range only if both ends lie the same distance apart. The second
    // condition keeps the highest shifted bit inside the 32-bit word.
    static_assert(kEntityStateEnemyStealthed - kEntityStateStealthed == kEnemyOffset &&
                  kEntityStateEnemyStealthed < 32);
    addStateFlags((enemy->getFlags() & kOwnStates) << kEnemyOffset);
}

// ---------------------------------------------------------------- entity operations

bool Sentient::canUseItemRequirement(ItemRequirement requirement)
{
    if (requirement == kItemRequirementNone)
        return true;
    // Any single source is enough: the class, the extra requirements or a skill. The skills are
    // asked last, and only if the others say no.
    if (characterClass_ && characterClass_->canUseItemRequirement(requirement))
        return true;
    if (extraItemRequirements_.find(requirement) >= 0)
        return true;
    return skills_ && skills_->allowsItemRequirement(this, requirement);
}

InventoryBase* Sentient::getInventory() { return inventory_; }

ItemBase* Sentient::getItem(int bag, int slot) { return inventory_ ? inventory_->getItem(bag, slot) : nullptr; }

bool Sentient::hasFreeSlot(int bag) { return inventory_ && inventory_->hasFreeSlot(bag); }

// Replays every level in rising order, so a skill at level 3 gets calls for 1, 2 and 3. Level 0
// makes no call.
void Sentient::applySkill(SkillBase* skill)
{
    if (!skill)
        return;
    const int level = skill->getLevel();
    for (int l = 1; l <= level; ++l)
        skill->onLevelRaised(l);
}

// Appends to out without clearing it. An effect that has ended but is still in the list is left
// out.
void Sentient::getStatusEffects(Array<StatusEffectBase*>& out) const
{
    for (StatusEffect* effect : statusEffects_)
        if (effect->isPublic() && !effect->ended && effect->isActive())
            out.push_back(effect);
}

// Describes the fields that writeKindData writes: ten equipment entries, then power and maximum
// power, twelve in all. It is built on the first call and shared by every creature, so both
// functions must change together.
const PackedLayout& Sentient::getPackedKindLayout()
{
    static const PackedLayout layout = [] {
        std::vector<PackedField> f(kShownLocationCount, packedInt(32, true));
        f.insert(f.end(), {packedInt(32), packedInt(32)});
        return PackedLayout(f);
    }();
    return layout;
}

void Sentient::writeKindData(PackedData& stream) const
{
    // The array is sized for exactly the shown locations plus the two power values. A further
    // value needs a larger count here and a matching field in the layout.
    PackedValues<kShownLocationCount + 2> values;
    for (EquipedLocation location : kShownLocations)
        values.putInt(getEquippedDefinitionIndex(location));
    values.putInt(stats_.get(kCharacterStatPower));
    values.putInt(stats_.get(kCharacterStatMaxPower));
    stream.writeFields(getPackedKindLayout(), values.data());
}

// The base applies the damage first, so the reaction in onDamaged sees the state after the blow.
void Sentient::takeDamage(int amount, Entity* attacker, bool overTime, bool silent)
{
    Entity::takeDamage(amount, attacker, overTime, silent);
    onDamaged(amount, attacker, overTime, silent);
}

// The dead are not healed and raise no event. The event carries the amount asked for, while the
// return value is what the base reports as added.
int Sentient::heal(int amount, Entity* healer, bool notify)
{
    if (isDead())
        return 0;
    const int added = Entity::heal(amount, healer, notify);
    if (notify)
        sendToEventTargets(sEnemyHealedEvent, healer, amount);
    return added;
}

// The alarm climbs to the top leader, who passes it to the whole party. A creature without a
// leader is its own top and alerts its own followers. Harm a creature does to itself raises no
// alarm.
void Sentient::handleBeingAttacked(Entity* attacker)
{
    if (attacker == this)
        return;
    if (Sentient* top = getTopLeader())
        top->alertParty(attacker);
    processSimpleEvent(kSimpleEventAttacked, attacker);
}

// Only the three types named here are limited to one matching effect. The others are accepted
// however many are already present, and a null effect is refused.
bool Sentient::canAddStatusEffect(StatusEffectBase* effect, Entity* inflicter)
{
    if (!effect)
        return false;
    const StatusEffectType type = effect->getEffectType();
    if (type != kStatusEffectTypeOnlyOne && type != kStatusEffectTypeOnePerInflicter &&
        type != kStatusEffectTypeOnlyOneExact)
        return true;
    return !findMatchingStatusEffect(effect, inflicter);
}

bool Sentient::checkStatus(StatusType type) const
{
    for (const StatusEffectBase* effect : statusEffects_)
        if (effect->hasStatusType(type))
            return true;
    return false;
}

// Renews a record of the same kind and attacker if there is one, then tries a free slot, and grows
// the array only when neither exists. One attacker can hold several records at once, one for each
// kind.
void Sentient::recordAttacker(EntityState kind, int entityNumber)
{
    CombatEvent* record = findCombatEvent(kind, entityNumber);
    if (!record)
        for (CombatEvent& r : combatEvents_)
            if (r.entityNumber == -1) {
                record = &r;
                break;
            }
    if (!record) {
        combatEvents_.push_back(CombatEvent());
        // The address is taken after the push, because growing the array may move its elements.
        record = &combatEvents_.back();
    }
    record->kind = kind;
    record->entityNumber = entityNumber;
    record->remaining = sCombatEventTime;
}

// The test against -1 keeps a lookup with number -1 from matching a free slot, whose kind is left
// over from earlier use.
CombatEvent* Sentient::findCombatEvent(EntityState kind, int entityNumber)
{
    for (CombatEvent& record : combatEvents_)
        if (record.entityNumber != -1 && record.entityNumber == entityNumber && record.kind == kind)
            return &record;
    return nullptr;
}

void Sentient::clearCombatEvent(EntityState kind, int entityNumber)
{
    if (CombatEvent* record = findCombatEvent(kind, entityNumber))
        record->entityNumber = -1;
}

// A single effect that forbids damage is enough to make the creature untargetable.
bool Sentient::isTargetable() const
{
    for (const StatusEffectBase* effect : statusEffects_)
        if (!effect->allowsDamage())
            return false;
    return true;
}

// Duplicates are not filtered: an entity added twice is listed twice.
void Sentient::addEventTarget(Entity* entity)
{
    if (entity)
        eventTargets_.push_back(SafePtr<Entity>(entity));
}

void Sentient::removeEventTarget(Entity* entity)
{
    // Stops at the first match, so one removal undoes one addition. Returning at once also means
    // the loop never continues over the shifted indices.
    for (int i = 0; i < eventTargets_.count(); ++i)
        if (eventTargets_[static_cast<size_t>(i)].get() == entity) {
            eventTargets_.removeAtIndex(i);
            return;
        }
}

bool Sentient::isAlly(Entity* other) const
{
    if (!other)
        return false;
    // An index of -1 means no covenant, and without this test two creatures that both lack one
    // would count as allies.
    if (getCovenantIndex() != -1 && getCovenantIndex() == other->getCovenantIndex())
        return true;
    if (other == leader_.get())
        return true;
    for (const SafePtr<Sentient>& follower : followers_)
        if (follower.get() == other)
            return true;
    return false;
}

// Cheap exclusions come first: itself, a spared entity, an ally, or something with no maximum
// health. The cast at the end selects the overload for SkillEntity; without it the call would pick
// this function again and recurse without end.
bool Sentient::canAttack(Entity* other) const
{
    if (!other || other == this || isSparing(other) || isAlly(other) || other->getMaxHealth() == 0)
        return false;
    // The hostility test of the kind of creature (a player's covenant, say).
    return canAttack(static_cast<const SkillEntity*>(other));
}

// The weapon in the primary hand decides the sound. The general definitions are asked only when
// there is no weapon or it names no sound, and out stays empty if neither supplies one.
void Sentient::getSoundName(int kind, String& out) const
{
    out.clear();
    if (const Item* weapon = getEquippedItem(kEquipedLocationHandPrimary))
        out = weapon->getAttackSound(kind);
    if (out.empty() && gGameDefinitions)
        out = gGameDefinitions->getAttackSound(kind);
}

// The class's power gain is applied before the event goes out, so effects that react to the hit
// already find the new power. Readers must take the target first and the flag second, as they are
// written here.
void Sentient::handleWhenHit(Entity* attacker, bool flag)
{
    if (characterClass_ && characterClass_->powerGainOnDamage > 0.0f)
        gainPower(characterClass_->powerGainOnDamage);
    Event* event = gEventSystem->createEvent(sEvents[kEventWhenHit]);
    event->writeTarget(attacker);
    event->writeBool(flag);
    processEvent(event, true);
}

void Sentient::handleWhenMissed(Entity* attacker, int result)
{
    // Defence results 1 and 2 are a block and a parry.
    if (characterClass_ && characterClass_->powerGainOnBlockOrParry > 0.0f && (result == 1 || result == 2))
        gainPower(characterClass_->powerGainOnBlockOrParry);
    raiseTargetEvent(kEventWhenMissed, attacker);
}

// The distance is measured before the base moves the creature; afterwards it would no longer show
// the length of the jump. A skill in use is cancelled for short moves too.
void Sentient::teleportTo(const Position& position)
{
    // A long jump leaves the creature's own projectiles behind.
    if ((position - getPosition()).length() > kLongJumpDistance)
        deleteOwnProjectiles(kOwnProjectileReach);
    Entity::teleportTo(position);
    cancelSkillUse();
}

// ---------------------------------------------------------------- added operations

void Sentient::onDamaged(int, Entity* attacker, bool overTime, bool silent)
{
    // Damage over time takes precedence over silent: it raises its own event even when silent is
    // set. The silent flag suppresses only the event of a direct hit.
    if (overTime)
        processSimpleEvent(kSimpleEventDamageOverTime, attacker);
    else if (!silent)
        processSimpleEvent(kSimpleEventHit, attacker);
}

// The gains of all matching kinds add up before the weapon's speed scales them. A melee critical
// hit with gains of 2 and 3 and a speed of 1.5 yields 7.5 power; without a weapon it yields 5.
void Sentient::onSuccessfulHit(int damage, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                               bool overTime)
{
    if (const CharacterClass* c = characterClass_) {
        float gain = 0.0f;
        if (melee && c->powerGainOnHit > 0.0f)
            gain += c->powerGainOnHit;
        if (critical && c->powerGainOnCriticalHit > 0.0f)
            gain += c->powerGainOnCriticalHit;
        if (crushing && c->powerGainOnCrushingBlow > 0.0f)
            gain += c->powerGainOnCrushingBlow;
        if (deepWound && c->powerGainOnDeepWounds > 0.0f)
            gain += c->powerGainOnDeepWounds;
        if (gain > 0.0f) {
            if (const Item* weapon = getEquippedItem(kEquipedLocationHandPrimary))
                gain *= weapon->getSpeed();
            gainPower(gain);
        }
    }
    // The event is raised even without a class or a gain. Its fields must be read in this order:
    // target, damage, melee, over time.
    Event* event = gEventSystem->createEvent(sEvents[kEventSuccessfulHit]);
    event->writeTarget(target);
    event->writeInt(static_cast<uint32_t>(damage));
    event->writeBool(melee);
    event->writeBool(overTime);
    processEvent(event, true);
}

// The whole party hears of the kill through the top leader, who also releases the event, so it
// must not be touched after that call. The power gain goes to the killer alone.
void Sentient::onKill(Entity* victim)
{
    Event* event = gEventSystem->createEvent(sEvents[kEventSuccessfulKill]);
    event->writeTarget(victim);
    if (Sentient* top = getTopLeader())
        top->sendEventToParty(event, true, true);
    if (characterClass_ && characterClass_->powerGainOnKill > 0.0f) {
        gainPower(characterClass_->powerGainOnKill);
        // The timer is restarted and the rising flag set only when the class gains power from
        // kills.
        restartPowerTimer(true);
        stats_.set(kCharacterStatPowerRising, 1);
    }
}

// The qualified call skips the inventory's own lookup. An ordinary call would go through that
// lookup, which asks here again.
InventoryBag* Sentient::getBag(int index)
{
    // The base's own bag: the inventory asks here for the bags it does not own.
    return inventory_ ? inventory_->InventoryBase::getBag(index) : nullptr;
}

// Any entry that passes answers, so the entries that pass without a path test
// are looked for first and the path tests come after, in list order.
bool Sentient::hasEnemiesNear(bool targetsMe, bool targetsParty, bool mustReach, float range) const
{
    // A range of zero or less means no limit. When both flags are set, targetsMe wins and the
    // party test is not reached.
    auto candidate = [&](const Entity* e) {
        if (!e || !e->isAlive() || e->isTrap())
            return false;
        if (range > 0.0f && getDistance(e, false) > range)
            return false;
        if (targetsMe)
            return e->getEnemy() == this;
        if (targetsParty)
            return isInPartyWith(e->getEnemy());
        return true;
    };
    // Without mustReach nothing needs a path. With it, entities that are not sentient and those
    // already within the reach cell pass without the costlier canReach.
    auto needsPathTest = [&](const Entity* e) {
        return mustReach && e->isSentient() && !static_cast<const Sentient*>(e)->isWithinReachCell(this);
    };
    // The first few that need a path test are kept from the first walk; past
    // them the list is walked again from the first one not kept.
    constexpr int kKept = 8;
    const Sentient* kept[kKept];
    int keptCount = 0;
    // Index of the first entry that found no room in kept, or -1 if all fitted. With ten entries
    // needing a path, the first eight are kept and rest holds the list index of the ninth.
    int rest = -1;
    for (int i = 0; i < eventTargets_.count(); ++i) {
        const Entity* e = eventTargets_[static_cast<size_t>(i)].get();
        if (!candidate(e))
            continue;
        if (!needsPathTest(e))
            return true;
        if (keptCount < kKept)
            kept[keptCount++] = static_cast<const Sentient*>(e);
        else if (rest < 0)
            rest = i;
    }
    for (int i = 0; i < keptCount; ++i)
        if (kept[i]->canReach(this))
            return true;
    // With rest at -1 the loop does not run. The conditions are tested again because the first
    // walk noted only where to resume, not which later entries had qualified.
    for (int i = rest; i >= 0 && i < eventTargets_.count(); ++i) {
        const Entity* e = eventTargets_[static_cast<size_t>(i)].get();
        if (candidate(e) && needsPathTest(e) && static_cast<const Sentient*>(e)->canReach(this))
            return true;
    }
    return false;
}

// Like or love; without a faction system every attitude is neutral.
bool Sentient::isFriendlyFaction(Entity* other) const
{
    // Only an attitude above neutral counts as friendly; neutral itself does not.
    return gFactionSystem && gFactionSystem->getAttitude(this, other) > kFactionAttitudeNeutral;
}

// An empty name or a missing faction system leaves the creature without a faction, shown by -1. A
// name not yet known gets a new index.
void Sentient::setFaction(const String& name)
{
    factionIndex_ = gFactionSystem && !name.empty() ? gFactionSystem->getOrCreateFactionIndex(name) : -1;
}

// The covenant is told first, then running actions are cancelled and the body stops being solid.
// Only after that do this creature's own effects hear WhenKilled, followed by EnemyKilled for its
// event targets, if there are any.
void Sentient::death(Entity* killer)
{
    if (Covenant* covenant = getCovenant())
        covenant->onMemberDied(this);
    cancelSkillUse();
    cancelUseEntity();
    cancelTimedActions();
    setSolid(false);
    raiseTargetEvent(kEventWhenKilled, killer);
    if (!gGame || eventTargets_.empty())
        return;
    Event* event = gEventSystem->createEvent(sEvents[kEventEnemyKilled]);
    event->writeTarget(this);
    gGame->sendEventToList(event, eventTargets_);
}

// Offers the event to each status effect. With release set the event goes back to the event system
// at the end, so the caller must not use it again.
void Sentient::processEvent(Event* event, bool release)
{
    if (!event)
        return;
    // Effects that a reaction adds join the end and wait for the next event.
    const int count = statusEffects_.count();
    // The second bound covers effects that a reaction removes: the list may become shorter than
    // the count taken before the loop.
    for (int i = 0; i < count && i < statusEffects_.count(); ++i) {
        // Reading moves the event's position, so each effect needs it set back to the start to
        // find the first field.
        event->rewind();
        statusEffects_[static_cast<size_t>(i)]->processEvent(event);
    }
    if (release && gEventSystem)
        gEventSystem->releaseEvent(event);
}

// Fills out only for a creature that has a leader; a leader calling this gets nothing. The caller
// is itself among its leader's followers, so it can appear in the result. A distance equal to
// range still counts.
void Sentient::getPartyMembersInRange(Array<Sentient*>& out, float range) const
{
    const Sentient* leader = leader_.get();
    if (!leader)
        return;
    for (const SafePtr<Sentient>& follower : leader->followers_) {
        const Sentient* f = follower.get();
        if (f && getDistance(f, false) <= range)
            out.push_back(const_cast<Sentient*>(f));
    }
    if (getDistance(leader, false) <= range)
        out.push_back(const_cast<Sentient*>(leader));
}

// ---------------------------------------------------------------- identity and class

void Sentient::setClass(int classIndex, bool keepDefinition)
{
    // Read before the class is replaced, because the attachments to remove further down belong to
    // the old definition.
    DatabaseEntry* previous = characterClass_ ? characterClass_->getDefinition() : nullptr;
    characterClass_ = gGameDefinitions ? gGameDefinitions->getCharacterClass(classIndex) : nullptr;
    DatabaseEntry* entry = characterClass_ ? characterClass_->getDefinition() : nullptr;
    // On failure the stats, model and attachments keep their old values, but the class pointer has
    // already been replaced and may now be null.
    if (!entry) {
        reportError("Unknown class index %d\n", classIndex);
        return;
    }
    static const DatabaseKey kBaseSpeed("BaseSpeed");
    baseSpeed_ = entry->getInt(kBaseSpeed, 0);
    for (int t = 0; t < kSkillTreeCount; ++t) {
        const SkillTree* tree = characterClass_->getSkillTree(t);
        if (!tree)
            continue;
        // Every slot of the tree is overwritten, so skill levels raised earlier are lost. With
        // startingSkills at 2, slots 0 and 1 get level 1 and the rest 0.
        for (int s = 0; s < kSkillsPerTree; ++s)
            stats_.set(getSkillSlotStat(t, s), s < tree->startingSkills ? 1 : 0);
    }
    stats_.set(kCharacterStatClass, classIndex);
    if (useClassAsDatabaseEntry())
        setDefinition(entry);
    setModel(characterClass_->modelName);
    // With keepDefinition set the old attachments stay. Otherwise the old ones go before the new
    // ones come, so anything both definitions share is attached afresh.
    if (!keepDefinition) {
        removeAttachments(previous);
        addAttachments(entry);
    }
}

bool Sentient::isMale() const { return characterClass_ && characterClass_->male; }

// ---------------------------------------------------------------- party

Sentient* Sentient::getTopLeader() const
{
    // Climbs until a creature has no leader. The result is never null: without a leader it is this
    // creature itself.
    const Sentient* s = this;
    for (int steps = 0; steps < kMaxLeaderSteps && s->leader_; ++steps)
        s = s->leader_.get();
    return const_cast<Sentient*>(s);
}

// Entries whose creature is gone read as null and are passed over.
Sentient* Sentient::getFirstFollower() const
{
    for (const SafePtr<Sentient>& follower : followers_)
        if (follower)
            return follower.get();
    return nullptr;
}

bool Sentient::isInPartyWith(const Entity* other) const
{
    if (!other)
        return false;
    // The party is the top leader and its direct followers. Asking from any member gives the same
    // answer, and a lone creature is in a party with itself.
    const Sentient* top = getTopLeader();
    if (other == top)
        return true;
    for (const SafePtr<Sentient>& follower : top->followers_)
        if (follower.get() == other)
            return true;
    return false;
}

// Appends the top leader first, then the followers that still exist, so out gains at least one
// entry.
void Sentient::getPartyMembers(Array<Sentient*>& out) const
{
    Sentient* top = getTopLeader();
    out.push_back(top);
    for (const SafePtr<Sentient>& follower : top->followers_)
        if (follower)
            out.push_back(follower.get());
}

void Sentient::getFollowerNumbers(Array<int>& out) const
{
    for (const SafePtr<Sentient>& follower : followers_)
        if (follower)
            out.push_back(follower->getEntityNumber());
}

// The leader takes one of the places: a maximum of 4 allows at most three followers, so a fourth
// is refused.
bool Sentient::canAddFollower(int maxPartySize) const { return followers_.count() < maxPartySize - 1; }

bool Sentient::canAddFollower(const Sentient* candidate, int maxPartySize) const
{
    return candidate && canAddFollower(maxPartySize);
}

namespace {

// Whether the chain of leaders above from reaches target (from itself counts).
bool leadsUpTo(const Sentient* from, const Sentient* target)
{
    // The start itself is compared before the climb, and the step limit ends the walk even if the
    // links form a circle.
    const Sentient* s = from;
    for (int steps = 0; s && steps <= kMaxLeaderSteps; ++steps) {
        if (s == target)
            return true;
        s = s->getLeader();
    }
    return false;
}

} // namespace

// Joins both directions of the link: the follower's leader pointer and this creature's list.
void Sentient::addFollower(Sentient* follower, int maxPartySize)
{
    // A creature never follows itself or one who follows it: the party would
    // have no top and its walks no end.
    if (!canAddFollower(follower, maxPartySize) || leadsUpTo(this, follower))
        return;
    // This takes the follower out of its former party first. If it already followed this creature,
    // its old entry is removed here, so the push below does not list it twice.
    follower->setLeader(this);
    // setLeader can decline, and then the follower must not enter the list without pointing back
    // here.
    if (follower->leader_.get() != this)
        return;
    followers_.push_back(SafePtr<Sentient>(follower));
    updatePartyShares();
}

// Changes only the pointer upwards and does not enter this creature in the new leader's list;
// addFollower does both. Null detaches it from its party.
void Sentient::setLeader(Sentient* leader)
{
    if (leader && leadsUpTo(leader, this))
        return;
    // The old leader is told before the pointer changes, while it still names that party.
    // removeFollower then clears the pointer and resets the share to 1.
    if (Sentient* old = leader_.get())
        old->removeFollower(this);
    leader_ = leader;
}

// The pointer is cleared only if it still names this creature, so a follower that has moved on
// keeps its new leader. Its share returns to 1 before the rest of the party is recalculated.
void Sentient::removeFollower(Sentient* follower)
{
    if (!follower)
        return;
    if (follower->leader_.get() == this)
        follower->leader_ = nullptr;
    for (int i = 0; i < followers_.count(); ++i)
        if (followers_[static_cast<size_t>(i)].get() == follower) {
            followers_.removeAtIndex(i);
            break;
        }
    follower->partyShare_ = 1.0f;
    updatePartyShares();
}

// Unlinks the followers directly, since calling removeFollower here would remove entries from the
// list during the walk. Afterwards the former leader is a party of one, with share 1.
void Sentient::disbandParty()
{
    for (SafePtr<Sentient>& follower : followers_) {
        Sentient* f = follower.get();
        if (!f)
            continue;
        if (f->leader_.get() == this)
            f->leader_ = nullptr;
        f->partyShare_ = 1.0f;
    }
    followers_.clear();
    updatePartyShares();
}

void Sentient::updatePartyShares()
{
    // Only the top of a party sets shares; a call on a creature that still has a leader changes
    // nothing.
    if (leader_)
        return;
    Array<Sentient*> members;
    getPartyMembers(members);
    const float n = static_cast<float>(members.count());
    // Each member gets an equal part plus half of what the others' parts come to. Alone the share
    // is 1, with two it is 0.5 + 0.25 = 0.75, and with four it is 0.25 + 0.375 = 0.625.
    const float share = 1.0f / n + (1.0f - 1.0f / n) * 0.5f;
    for (Sentient* member : members)
        member->partyShare_ = share;
}

// The class handlers run first, then the status effects. No rewind is needed between them, as
// processEvent rewinds before each effect.
void Sentient::receiveEvent(Event* event, bool release)
{
    if (!event)
        return;
    handleEvent(event, false);
    processEvent(event, release);
}

// One event serves the whole party, so each inner call passes release as false and the event is
// returned once, after the last member. Releasing it earlier would leave later members with an
// event already given back.
void Sentient::sendEventToParty(Event* event, bool includeLeader, bool release)
{
    if (!event)
        return;
    if (includeLeader) {
        handleEvent(event, false);
        event->rewind();
        processEvent(event, false);
    }
    // A handler may change the party: the walk goes over a copy.
    const Array<SafePtr<Sentient>> followers = followers_;
    for (const SafePtr<Sentient>& follower : followers) {
        Sentient* f = follower.get();
        if (!f)
            continue;
        // The handlers of the member before have moved the reading position, so it is set back
        // before each new reader.
        event->rewind();
        f->handleEvent(event, false);
        event->rewind();
        f->processEvent(event, false);
    }
    if (release && gEventSystem)
        gEventSystem->releaseEvent(event);
}

void Sentient::alertParty(Entity* attacker)
{
    if (!attacker)
        return;
    onPartyMemberAttacked(attacker);
    // The walk uses a copy because a reaction may add or remove followers, which would shift the
    // list being walked.
    const Array<SafePtr<Sentient>> followers = followers_;
    for (const SafePtr<Sentient>& follower : followers)
        if (follower)
            follower->onPartyMemberAttacked(attacker);
}

// Tells the followers only; the leader, who has already engaged the target, gets no call.
void Sentient::alertFollowers(Entity* target)
{
    if (!target)
        return;
    const Array<SafePtr<Sentient>> followers = followers_;
    for (const SafePtr<Sentient>& follower : followers)
        if (follower)
            follower->onLeaderEngaged(target);
}

// ---------------------------------------------------------------- events

void Sentient::raiseTargetEvent(int which, Entity* target)
{
    // The id is not checked here, so which must lie within the table. Releasing at the end makes
    // the event unusable after processEvent returns.
    Event* event = gEventSystem->createEvent(sEvents[which]);
    event->writeTarget(target);
    processEvent(event, true);
}

void Sentient::sendToEventTargets(const Event* type, Entity* second, int amount)
{
    // Tested before the event is created, so no event is taken from the system when nobody is
    // there to receive it.
    if (!type || !gGame || eventTargets_.empty())
        return;
    Event* event = gEventSystem->createEvent(type);
    // Readers must take this creature first, then the healer or buffer, then the amount.
    event->writeTarget(this);
    event->writeTarget(second);
    event->writeInt(static_cast<uint32_t>(amount));
    gGame->sendEventToList(event, eventTargets_);
}

// A buff the creature gives itself is not announced to those who hunt it.
void Sentient::notifyEnemyBuffed(Entity* buffer, int amount)
{
    if (buffer == this)
        return;
    sendToEventTargets(sEnemyBuffedEvent, buffer, amount);
}

void Sentient::onIdentifyItemEvent(Event* event)
{
    // The cast gives null both for a missing target and for one that is not an item, and in either
    // case nothing happens.
    if (Item* item = dynamic_cast<Item*>(event->readTarget())) {
        item->identify();
        onItemIdentified(item);
    }
}

void Sentient::onUseEntityEvent(Event*)
{
    // The entity comes from the creature's current focus, not from the event. If the focus has
    // gone by the time the event arrives, the use ends without effect.
    if (Entity* focus = getFocusEntity())
        focus->finishUse(this);
}

void Sentient::onAttackEvent(Event* event)
{
    Entity* target = dynamic_cast<Entity*>(event->readTarget());
    // Without a target or a combat system the attack ends here, before any hit is resolved.
    if (!target || !gCombatSystem)
        return;
    raiseRecord(gCombatSystem->resolveMeleeHit(this, target, nullptr, false, 1.0f));
}
