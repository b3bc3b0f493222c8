/*
 * Carries a chest from its definition and random setup through opening or breaking to its removal.
 * Using it starts a timed action on the creature; finishUse then checks reach and key before it
 * opens. Breaking it leads to the same open, which gives out collected contents, a gate to a
 * secret level or random loot. closed_ ties these paths together: it is cleared at the first
 * opening, so a second one gives nothing. The update chooses the animation from this state and
 * starts the fade, while the world save keeps the contents by name.
 */
#include "game/actors/Chest.h"

#include <algorithm>

#include "engine/core/EnumLookup.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/actors/Sentient.h"
#include "game/actors/Trap.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "render/model/ModelResource.h"

Chest::Chest() { setLevel(1); }

Chest::~Chest() { delete trap_; }

// clang-format off
#define GV_CHEST_KEYS(X) \
    X(Float, itemChance_, ItemChance) \
    X(Float, trapChance_, TrapChance) \
    X(Int, minItems_, MinItems) \
    X(Int, maxItems_, MaxItems) \
    X(Int, increasedMagicChance_, IncreasedMagicChance) \
    X(Float, secretLevelChance_, SecretLevelChance) \
    X(Bool, anyDirection_, AnyDirection) \
    X(Bool, canAttack, CanAttack) \
    X(Int, minHealth_, MinHealth) \
    X(Int, maxHealth_, MaxHealth) \
    X(Float, fadeTime_, FadeTime) \
    X(Float, collectDist_, CollectDist) \
    X(Text, requiresKey_, RequiresKey) \
    X(Bool, save_, Save) \
    X(Bool, solid, Solid)
// clang-format on

namespace {

// The key list serves twice, here for the cached record and in readDefinition to hand its values
// to the chest, so a new key is added in one place.
GV_ENTRY_RECORD(ChestDefinitionRecord, GV_CHEST_KEYS)

// The timed action the entry names, found once; a name that is no action is
// looked up (and reported) for each chest as before.
struct ChestActionRecord {
    // Kept for readDefinition, which looks the name up again when found is false.
    String name;
    TimedAction action = kTimedActionNone;
    bool found = true;

    void read(const DatabaseEntry& e)
    {
        static const DatabaseKey kTimedAction("TimedAction");
        name = e.getString(kTimedAction);
        // An empty name is a valid way to have no action: found stays true and no lookup follows.
        if (name.empty())
            return;
        action = static_cast<TimedAction>(
            enumNameToNum(name, gTimedActionNames, kTimedActionCount, kTimedActionNone, String(), true));
        // kTimedActionNone is both the answer for an unknown name and an action with a name of its
        // own. Comparing the names tells the two apart, so only the unknown one counts as not
        // found.
        found = action != kTimedActionNone || name.compareNoCase(gTimedActionNames[kTimedActionNone]) == 0;
    }
};

} // namespace

void Chest::readDefinition(DatabaseEntry* entry)
{
    Entity::readDefinition(entry);
    if (!entry)
        return;
    const DatabaseEntry& e = *entry;
    // These two keys have no trailing underscore because they land in locals: their values go
    // through breakable_ and setSolid instead of straight into members.
    bool canAttack = false;
    bool solid = false;
    const ChestDefinitionRecord& record = entry_read::cachedRecord<ChestDefinitionRecord>(e);
    GV_CHEST_KEYS(GV_ENTRY_RECORD_TAKE)
    const ChestActionRecord& action = entry_read::cachedRecord<ChestActionRecord>(e);
    timedAction_ = action.found ? action.action : timedActionFromName(action.name);
    // Only ever switched on here; a definition without CanAttack leaves breakable_ as it was.
    if (canAttack)
        breakable_ = true;
    setSolid(solid);
}

#undef GV_CHEST_KEYS

// ---------------------------------------------------------------- placement

void Chest::setTrap(DatabaseEntry* definition)
{
    // The chest owns its trap. The old one goes before the definition is tested, so passing null
    // removes a trap.
    delete trap_;
    trap_ = nullptr;
    // A trap without a definition would never spring: the chest goes without.
    if (!definition)
        return;
    trap_ = new Trap();
    trap_->setOwner(this);
    trap_->setDefinition(definition);
}

// The chest's level must be set before this call, since the trap is picked for it.
void Chest::randomize(int levelIndex)
{
    if (RandomSystem::randomFloat() < trapChance_ && gWorld && gWorld->trapsAllowed(levelIndex))
        setTrap(gSpawnSystem ? gSpawnSystem->pickTrapEntry(getLevel()) : nullptr);
    // A chest that stands in a secret level never leads on to another.
    if (gWorld && !gWorld->isSecretLevel(levelIndex) && RandomSystem::randomFloat() < secretLevelChance_)
        leadsToSecretLevel_ = true;
    // Without AnyDirection the three directions are about equally likely: 0.33 for 4, then half of
    // the remaining 0.67, or 0.335, for each of 5 and 6.
    if (anyDirection_)
        setDirection(RandomSystem::randomInt(8));
    else if (RandomSystem::randomFloat() < 0.33f)
        setDirection(4);
    else
        setDirection(RandomSystem::randomFloat() < 0.5f ? 5 : 6);
    if (breakable_) {
        // At least 1, so that a breakable chest whose entry gives no health range does not start
        // out with 0 health.
        const int health = std::max(1, RandomSystem::randomIntRange(minHealth_, maxHealth_));
        setMaxHealth(health);
        setHealth(health);
    }
}

bool Chest::isContentEntry(const DatabaseEntry* entry)
{
    return entry && (entry->getType() == kDatabaseEntryTypeItem || entry->getType() == kDatabaseEntryTypeQuestItem);
}

// True means the chest has taken the entry over, and collectNearbyItems deletes the ground item
// only then. An item exactly collectDist_ away still counts.
bool Chest::addContent(DatabaseEntry* entry, const Position& position)
{
    if (!isContentEntry(entry))
        return false;
    if (position.level != getPosition().level || getPosition().getDistanceTo(position) > collectDist_)
        return false;
    contents_.push_back(entry);
    return true;
}

void Chest::collectNearbyItems()
{
    // A distance of 0 turns collecting off.
    if (!(collectDist_ > 0.0f) || !gGame)
        return;
    Array<Entity*> near;
    gGame->getEntitiesInRadius(getPosition(), collectDist_, false, near);
    for (Entity* e : near) {
        if (e->getNetworkObjectType() != kNetworkObjectTypeItemGround)
            continue;
        const Item* item = static_cast<ItemGround*>(e)->getItem();
        DatabaseEntry* definition = item ? item->getDefinition() : nullptr;
        // Only the definition is kept. The item on the ground is deleted, and opening the chest
        // drops a new one made from that definition.
        if (addContent(definition, e->getPosition()))
            gGame->deleteEntity(e, true);
    }
}

// ---------------------------------------------------------------- opening

void Chest::use(Entity* user)
{
    if (!user || !user->isSentient())
        return;
    auto* creature = static_cast<Sentient*>(user);
    // The time depends on the user's level and the chest's; without a game it is 0.
    const float seconds = gGame ? gGame->getChestOpenTime(creature->getStat(kCharacterStatLevel), getLevel()) : 0.0f;
    creature->startTimedAction(timedAction_, seconds, Sentient::getEventType(Sentient::kEventUseEntity));
    // The trap gets the same duration as the timed action.
    if (trap_)
        trap_->trip(seconds, user);
}

void Chest::cancelUse(Entity* user)
{
    if (!user)
        return;
    if (user->isSentient())
        static_cast<Sentient*>(user)->cancelUseEntity();
    if (trap_)
        trap_->cancelIfVictim(user);
}

// The user must not be null; finishUse tests that first.
bool Chest::isWithinReachOf(const Entity* user) const
{
    if (!user->isAlive() || user->getPosition().level != getPosition().level)
        return false;
    // The reach of a use without a skill, and one cell for reports still in flight.
    const float grid = gGameDefinitions ? gGameDefinitions->getGridSize() : 0.0f;
    // The limit itself is already out of reach. Without definitions the grid size is 0, and so
    // nobody is within reach.
    return (EntityBase::kReachCells + 1.0f) * grid > user->getDistance(this, true);
}

void Chest::finishUse(Entity* user)
{
    // Tested at the end of the action because things may have changed since use: someone else may
    // have opened the chest, or the user may have died or walked off.
    if (!closed_ || !user || !isWithinReachOf(user))
        return;
    if (!requiresKey_.empty()) {
        const Sentient* creature = user->isSentient() ? static_cast<const Sentient*>(user) : nullptr;
        // Only a sentient user can hold a key. A refused user leaves the chest closed, so it can
        // be tried again.
        if (!creature || !creature->hasKey(requiresKey_)) {
            if (gGame)
                gGame->sendMessage(user, Translation::makeToken("RequiresKeyXChest", "$$%s$$", requiresKey_.c_str()),
                                   2);
            playSound("Sounds/Objects/doorLocked.ogg", kSoundRange, 0);
            return;
        }
    }
    open(user);
    // With an opening animation the fade is left to update, which starts it from the open state of
    // an unbreakable chest. Without one it starts right here.
    if (findAnimationRecord("opening"))
        playAnimationByName("opening", kAnimationPriorityAttak, kAnimationPlayOnce, true, false);
    else
        fadeOutAndDelete(fadeTime_);
    // Only an opening by use is reported to quests; a chest that is broken goes straight to open
    // and never gets here.
    if (openingReported_ && gGame && Game::isPlayer(user))
        gGame->notifyQuestsOfChestOpened(static_cast<Player*>(user), this);
}

void Chest::open(Entity* user)
{
    // A chest opened once and broken afterwards gives nothing more.
    if (!closed_)
        return;
    // Cleared before anything is given out, so whichever way the chest is opened next finds it
    // spent.
    closed_ = false;
    setSolid(false);
    // The three outcomes exclude each other, in this order: contents, secret level, random loot. A
    // chest that holds contents does not open its secret level.
    if (!contents_.empty()) {
        if (gSpawnSystem)
            for (DatabaseEntry* entry : contents_)
                gSpawnSystem->dropRandomItem(entry, getPosition());
        return;
    }
    if (leadsToSecretLevel_) {
        openSecretLevel();
        return;
    }
    if (!gSpawnSystem)
        return;
    // A chest opened by nobody, or by something that is not sentient, rolls its loot with bonuses
    // of 0.
    const Entity* bonusSource = user && user->isSentient() ? user : nullptr;
    gSpawnSystem->dropChestLoot(this, bonusSource ? bonusSource->getStat(kCharacterStatItemsChance) : 0,
                                bonusSource ? bonusSource->getStat(kCharacterStatMagicChance) : 0);
}

bool Chest::openSecretLevel()
{
    Level* secret = gGame ? gGame->getNextSecretLevel() : nullptr;
    if (!secret || !gWorld)
        return false;
    gGame->createGatePair(getPosition(), gWorld->getRandomOpenPosition(secret->index), kSecretGateType);
    // Monsters there are one level above those where the chest stands: 12 here gives 13 there.
    secret->setMonsterLevelValue(gWorld->getLevelMonsterLevel(getPosition().level) + 1);
    playSound("Sounds/secretFound.ogg", kSoundRange, 0);
    return true;
}

void Chest::handleBeingAttacked(Entity* attacker)
{
    // Acts only once the health is gone, and broken_ keeps later hits from breaking the chest
    // again. One that was opened before still plays its break animation, but open returns at once.
    if (broken_ || !isDead())
        return;
    open(attacker && attacker->isSentient() ? attacker : nullptr);
    playAnimationByName("break", kAnimationPriorityDying, kAnimationPlayOnce, true, false);
    broken_ = true;
}

// ---------------------------------------------------------------- state

void Chest::update(float dt)
{
    Entity::update(dt);
    // Set only in the two end states, broken and open, from what playAnimationByName returns; a
    // chest still in use never starts to fade here.
    bool resting = false;
    if (breakable_) {
        if (broken_)
            resting = playAnimationByName("broken", kAnimationPriorityDead, kAnimationLoop, false, false);
        else
            playAnimationByName("idle", kAnimationPriorityIdle, kAnimationLoop, false, false);
    } else if (closed_) {
        playAnimationByName("closed", kAnimationPriorityIdle, kAnimationLoop, false, false);
    } else {
        resting = playAnimationByName("open", kAnimationPriorityIdle, kAnimationLoop, false, false);
    }
    // With a fade time of 0 this step leaves the spent chest standing.
    if (resting && fadeTime_ > 0.0f)
        fadeOutAndDelete(fadeTime_);
}

// The chest's level is offered as kCharacterStatSkill1; any other stat reads 0.
int Chest::getStat(CharacterStat stat) const { return stat == kCharacterStatSkill1 ? getLevel() : 0; }

void Chest::writeKindData(PackedData& stream) const { stream.writeBool(closed_); }

// ---------------------------------------------------------------- the world save

void Chest::writeSaveData(PackedData& stream) const
{
    // Names are saved instead of indices or pointers, and readSaveData finds the entries again by
    // them.
    stream.writeInt(contents_.count(), 32);
    for (const DatabaseEntry* entry : contents_)
        stream.writeString(entry->getName());
}

void Chest::readSaveData(int, PackedData& stream)
{
    // Emptied first and filled only at the end, so a damaged stream leaves the chest empty and not
    // half filled.
    contents_.clear();
    const int count = stream.readInt(32);
    if (stream.isBad())
        return;
    // Each name takes at least a byte.
    if (count > kMaxSavedContents) {
        stream.markBad("chest contents");
        return;
    }
    if (!stream.checkReadCount(count, 8, 1))
        return;
    Array<DatabaseEntry*> read;
    for (int i = 0; i < count; ++i) {
        const String name = stream.readString();
        if (stream.isBad())
            return;
        // A name the database no longer knows (or that is no item) is dropped.
        DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
        // Dropping happens after the name is read, so the stream stays in step: of 5 saved names
        // with 1 unknown, 4 entries remain.
        if (isContentEntry(entry))
            read.push_back(entry);
    }
    contents_ = std::move(read);
}
