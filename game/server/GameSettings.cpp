// The game's own keys of the "GameSystem" entry and the rules built on them.
#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/actors/Behavior.h"
#include "game/actors/Entity.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/server/Game.h"

namespace {

// The unnamed last parameter only selects the overload: Game::readSettings passes the member being
// assigned, so the member's type decides how its key is parsed. The member's old value is not used
// as a default.
int32_t readSetting(const DatabaseEntry& e, const DatabaseKey& k, int32_t) { return entry_read::readInt(e, k); }
float readSetting(const DatabaseEntry& e, const DatabaseKey& k, float) { return entry_read::readFloat(e, k); }
Array<String> readSetting(const DatabaseEntry& e, const DatabaseKey& k, const Array<String>&)
{
    return entry_read::readTexts(e, k);
}
Array<int> readSetting(const DatabaseEntry& e, const DatabaseKey& k, const Array<int>&)
{
    return entry_read::readInts(e, k);
}
Array<float> readSetting(const DatabaseEntry& e, const DatabaseKey& k, const Array<float>&)
{
    Array<float> values;
    e.getFloatValues(k, values, true, false);
    return values;
}

} // namespace

// Fills the settings in an order that matters: the timers at the end take their durations from
// members that the macro has just assigned.
void Game::readSettings()
{
    const DatabaseEntry* e = gDatabase ? gDatabase->findEntry("GameSystem") : nullptr;
    if (!e) {
        // Returns before any member is touched, so values from an earlier read stay in force.
        reportError("GameSystem database entry not found!\n");
        return;
    }
    // Covenant positions are fractions of the level, pedestal offsets as written.
    const Vector2 levelSize = gGameDefinitions ? gGameDefinitions->getLevelSize() : Vector2();
    // Emptied first, so that reading the settings again replaces the positions instead of
    // appending to them.
    settingsCovenantPositions_.clear();
    for (const String& pair : entry_read::readTexts(*e, DatabaseKey("CovenantPosition"))) {
        const Vector2 fraction = parseVector2(pair);
        // The position lies on level 0. On a level of 200 by 100, the pair (0.5, 0.25) becomes
        // (100, 25).
        settingsCovenantPositions_.push_back(Position(0, Vector2(fraction.x * levelSize.x, fraction.y * levelSize.y)));
    }
    // The working list is a copy because takeRandomCovenantPosition reorders it. The settings list
    // keeps the order of the database, and the count marks every position as free again.
    covenantPositions_ = settingsCovenantPositions_;
    covenantPositionsLeft_ = covenantPositions_.count();
    pedestalOffsets_.clear();
    for (const String& pair : entry_read::readTexts(*e, DatabaseKey("PedestalOffset")))
        pedestalOffsets_.push_back(parseVector2(pair));
    readBehaviorStacks();

#define GV_GAME_SETTING_READ(kind, Key) m##Key = readSetting(*e, DatabaseKey(#Key), m##Key);
    // For a list entry PurgeEntitiesTime this expands to a read of the key "PurgeEntitiesTime"
    // into mPurgeEntitiesTime. Key and member therefore share one name, and a member of a new type
    // needs its own readSetting overload.
    GV_GAME_SETTINGS(GV_GAME_SETTING_READ)
#undef GV_GAME_SETTING_READ

    questTimer_.setMinMax(mNewQuestMinTime, mNewQuestMaxTime);
    eventTimer_.setMinMax(mNewEventMinTime, mNewEventMaxTime);
    oldQuestTimer_.setDuration(mDeleteOldQuestsTime);
    purgeTimer_.setDuration(mPurgeEntitiesTime);
}

void Game::readBehaviorStacks()
{
    // The list owns the stacks created below, so a pointer from findBehaviorStack must not be kept
    // across another read of the settings.
    behaviorStacks_.deleteMembers();
    if (!gGameDefinitions)
        return;
    static const DatabaseKey kBehaviorStack("BehaviorStack");
    for (int i = 0; i < gGameDefinitions->getNumMonsterArchetypes(); ++i) {
        const MonsterArchetype* archetype = gGameDefinitions->getMonsterArchetype(i);
        if (!archetype || !archetype->entry)
            continue;
        // An archetype whose entry names no stack gets none, and findBehaviorStack then returns
        // null for it.
        const String& name = archetype->entry->getString(kBehaviorStack);
        if (name.empty())
            continue;
        BehaviorStack* stack = new BehaviorStack();
        stack->load(name, archetype);
        behaviorStacks_.push_back(stack);
    }
}

// Matches by the address of the archetype, not by its name. A null archetype finds nothing.
const BehaviorStack* Game::findBehaviorStack(const MonsterArchetype* archetype) const
{
    for (const BehaviorStack* stack : behaviorStacks_)
        if (archetype && stack->getOwner() == archetype)
            return stack;
    return nullptr;
}

// Leaves out as it was when the archetype has no stack.
void Game::cloneBehaviorStack(const MonsterArchetype* archetype, Actor* actor, Array<BehaviorBase*>& out) const
{
    if (const BehaviorStack* stack = findBehaviorStack(archetype))
        stack->cloneInto(actor, out);
}

// Reading the flag also resets it, so a second call returns false until the flag is set again.
bool Game::takeLastActorHidden()
{
    const bool hidden = lastActorHidden_;
    lastActorHidden_ = false;
    return hidden;
}

// Draws without repetition by keeping the free positions at the front of the list. With 4 left and
// a draw of 1, entries 1 and 3 swap, 3 are left, and out receives what now stands at index 3.
bool Game::takeRandomCovenantPosition(Position& out)
{
    // The second test keeps the indices below inside the list should the count exceed its size. On
    // failure out is still overwritten, with a default position.
    if (covenantPositionsLeft_ <= 0 || covenantPositionsLeft_ > covenantPositions_.count()) {
        out = Position();
        return false;
    }
    // The taken one goes behind the ones left, so a reset hands out the whole list again.
    const int i = RandomSystem::randomInt(covenantPositionsLeft_);
    const int last = covenantPositionsLeft_ - 1;
    std::swap(covenantPositions_[static_cast<size_t>(i)], covenantPositions_[static_cast<size_t>(last)]);
    --covenantPositionsLeft_;
    out = covenantPositions_[static_cast<size_t>(last)];
    return true;
}

// With base 5 and increase 2, an object 3 levels above the actor takes 11. With decrease 1.5, an
// actor 4 levels above the object gets 5 - 6 = -1, which is raised to the minimum. The minimum is
// applied only in that second case.
float Game::getRuleTime(int actorLevel, int objectLevel, float minimum, float base, float increase, float decrease)
{
    if (objectLevel > actorLevel)
        return base + static_cast<float>(objectLevel - actorLevel) * increase;
    if (actorLevel > objectLevel) {
        const float t = base - static_cast<float>(actorLevel - objectLevel) * decrease;
        return t < minimum ? minimum : t;
    }
    return base;
}

float Game::getIdentifyTime(int characterLevel, int itemLevel) const
{
    return getRuleTime(characterLevel, itemLevel, mMinIdentifyTime, mBaseIdentifyTime, mIdentifyTimeIncreasePerLevel,
                       mIdentifyTimeDecreasePerLevel);
}

float Game::getChestOpenTime(int characterLevel, int chestLevel) const
{
    return getRuleTime(characterLevel, chestLevel, mMinChestOpenTime, mBaseChestOpenTime,
                       mChestOpenTimeIncreasePerLevel, mChestOpenTimeDecreasePerLevel);
}

bool Game::isNight() const { return gGameDefinitions && gGameDefinitions->isNight(static_cast<float>(timeOfDay_)); }

// No entity is a recruit before recruits exist.
bool Game::scalesWithDifficulty(const Entity* entity) { return entity != nullptr; }

// The table is a pointer to a GameDefinitions method, so the public variants below share this
// check and differ only in the method they name. The fallback of 1 leaves a multiplied value
// unchanged.
float Game::getDifficultyMult(const Entity* entity, int difficulty, DifficultyTable table)
{
    if (!scalesWithDifficulty(entity) || !gGameDefinitions)
        return 1.0f;
    return (gGameDefinitions->*table)(difficulty);
}

float Game::getDifficultyArmorMult(const Entity* entity, int difficulty)
{
    return getDifficultyMult(entity, difficulty, &GameDefinitions::getDifficultyArmorMult);
}

float Game::getDifficultyDefenseMult(const Entity* entity, int difficulty)
{
    return getDifficultyMult(entity, difficulty, &GameDefinitions::getDifficultyDefenseMult);
}

float Game::getDifficultyAttackMult(const Entity* entity, int difficulty)
{
    return getDifficultyMult(entity, difficulty, &GameDefinitions::getDifficultyAttackMult);
}

float Game::getDifficultyHealthMult(const Entity* entity, int difficulty)
{
    return getDifficultyMult(entity, difficulty, &GameDefinitions::getDifficultyHealthMult);
}

float Game::getDifficultyDamageMult(const Entity* entity, int difficulty)
{
    return getDifficultyMult(entity, difficulty, &GameDefinitions::getDifficultyDamageMult);
}

float Game::getDifficultyResistanceMult(const Entity* entity, int difficulty)
{
    return getDifficultyMult(entity, difficulty, &GameDefinitions::getDifficultyResistanceMult);
}
