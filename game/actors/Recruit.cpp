/*
 * Moves a hero's state back and forth between a stored record and a live actor. Spawning builds an
 * actor from the record and links the two; while the link holds, stat and inventory queries go to
 * the actor, and writing or despawning first copies the actor's state back. Reading checks each
 * stored database index against the kind of entry it must name. The remaining code finds equipment
 * places on the live hero and moves the recruit's adventure level up or down by its streaks of
 * results.
 */
#include "game/actors/Recruit.h"

#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Skill.h"
#include "game/actors/StatusEffect.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillBase.h"
#include "game/defs/SkillDefinition.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

int entryIndex(const SimpleData* data) { return data ? data->getDefinitionIndex() : -1; }

// The class's Name without the text markers of a translated name.
String plainClassName(const CharacterClass* c)
{
    // A missing class gives an empty name, which leaves setActor with an effect name that ends
    // after "Hero" or "Basic".
    if (!c)
        return String();
    String name = c->name;
    // "$$Mage$$" has 8 characters, so the 4 after the first two are kept: "Mage". The size test
    // leaves a bare "$$$$" as it is.
    if (name.size() > 4 && name.compare(0, 2, "$$") == 0 && name.compare(name.size() - 2, 2, "$$") == 0)
        name = String(name.substr(2, name.size() - 4));
    return name;
}

} // namespace

Recruit::Recruit() { inventory = new Inventory(); }

Recruit::~Recruit()
{
    // Without a game there is nothing to remove the actor from, so it is left alone.
    if (Actor* actor = actor_.get(); actor && gGame)
        gGame->deleteEntity(actor, true);
}

// ---------------------------------------------------------------- saves and the network

void Recruit::write(PackedData& stream)
{
    if (Actor* actor = actor_.get())
        refreshFromActor(actor);
    RecruitBase::write(stream);
    stream.writeBool(hero_);
}

// An empty list passes. Without a database every index fails except a permitted -1.
bool Recruit::checkEntries(const Array<int>& indices, int type, bool noneAllowed)
{
    for (int index : indices) {
        if (index == -1 && noneAllowed)
            continue;
        const DatabaseEntry* entry = gDatabase ? gDatabase->getEntry(index) : nullptr;
        if (!entry || entry->getType() != type)
            return false;
    }
    return true;
}

bool Recruit::read(int version, PackedData& stream)
{
    if (!RecruitBase::read(version, stream))
        return false;
    hero_ = stream.readBool();
    if (stream.isBad())
        return false;
    // A name the database no longer holds reads as -1; one of another kind is damage.
    const bool typeOk =
        monsterType == -1 || checkEntries(Array<int>{monsterType}, kDatabaseEntryTypeMonsterType, false);
    if (!typeOk || !checkEntries(enhancements, kDatabaseEntryTypeMonsterEnhancement, true) ||
        !checkEntries(skills, kDatabaseEntryTypeSkill, true)) {
        stream.markBad("recruit entry of the wrong kind");
        return false;
    }
    return true;
}

// The order of the fields is the format, so both branches must put out the same sequence.
void Recruit::writeFields(PackedData& stream)
{
    Actor* actor = actor_.get();
    if (!actor) {
        // With no live actor the record's own type, stats and inventory go out, then -1 in place
        // of the entity number, no enhancements, seed 0 and no skills.
        stream.writeInt(monsterType, 32);
        stats.write(stream);
        inventory->write(stream, false);
        stream.writeInt(-1, 32);
        stream.writeUInt(0, 32);
        stream.writeUInt(0, 32);
        stream.writeInt(0, 32);
        return;
    }
    stream.writeInt(actor->getDefinitionIndex(), 32);
    actor->getStats()->write(stream);
    actor->getOwnInventory()->write(stream, false);
    stream.writeInt(actor->getEntityNumber(), 32);
    // Brings the list up to date with the actor's present effects before its count is written.
    collectEnhancements();
    stream.writeUInt(static_cast<uint32_t>(enhancements.count()), 32);
    for (int index : enhancements)
        stream.writeInt(index, 32);
    stream.writeUInt(actor->getNameSeed(), 32);
    const SkillList* list = actor->getSkillList();
    const int count = list ? list->getNumSkills() : 0;
    stream.writeInt(count, 32);
    for (int i = 0; i < count; ++i) {
        const SkillBase* skill = list->getSkill(i);
        stream.writeInt(skill ? entryIndex(skill->getDefinition()) : -1, 32);
    }
}

bool Recruit::readIndices(PackedData& stream, Array<int>& out, const char* what)
{
    out.clear();
    const int count = stream.readInt(32);
    if (stream.isBad())
        return false;
    if (count < 0) {
        stream.markBad(what);
        return false;
    }
    // The count comes from the stream, so it is held against the remaining data before the resize;
    // otherwise a damaged count could ask for a huge allocation.
    if (!stream.checkReadCount(count, PackedData::kMinIntBits, PackedData::kMinIntBytes))
        return false;
    out.resize(static_cast<size_t>(count));
    for (int& index : out)
        index = stream.readInt(32);
    return !stream.isBad();
}

bool Recruit::readFields(PackedData& stream, int version, bool unknownTypeAllowed)
{
    const int type = stream.readInt(32);
    stats.read(stream);
    inventory->read(stream, true, false, version);
    // The lists, like the type and seed, wait in locals until all checks pass, so a failure leaves
    // those fields of the record unchanged. Stats and inventory are read straight into the record
    // and may already have changed.
    Array<int> readEnhancements;
    Array<int> readSkills;
    if (stream.isBad() || !readIndices(stream, readEnhancements, "recruit enhancement count"))
        return false;
    const uint32_t seed = stream.readUInt(32);
    if (stream.isBad() || !readIndices(stream, readSkills, "recruit skill count"))
        return false;
    const bool typeKnown = checkEntries(Array<int>{type}, kDatabaseEntryTypeMonsterType, false);
    if ((!typeKnown && !unknownTypeAllowed) ||
        !checkEntries(readEnhancements, kDatabaseEntryTypeMonsterEnhancement, false) ||
        !checkEntries(readSkills, kDatabaseEntryTypeSkill, true)) {
        stream.markBad("recruit entry of the wrong kind");
        return false;
    }
    // An unknown type gets here only when the caller allowed it.
    monsterType = typeKnown ? type : -1;
    enhancements = readEnhancements;
    skills = readSkills;
    nameSeed = seed;
    return true;
}

// ---------------------------------------------------------------- the live hero

Covenant* Recruit::getCovenant() const { return gGame ? gGame->getCovenant(covenantIndex_) : nullptr; }

void Recruit::setActor(Actor* actor, bool keepState)
{
    actor_ = actor;
    if (!actor || keepState)
        return;
    actor->setCovenantIndex(covenantIndex_);
    // A hero whose class is named "$$Mage$$" gets "EnhancementRecruitHeroMage", any other recruit
    // "EnhancementRecruitBasicMage".
    const String effect =
        String("EnhancementRecruit") + (hero_ ? "Hero" : "Basic") + plainClassName(actor->getCharacterClass());
    actor->addStatusEffect(effect, actor, 1);
    // The record takes over the actor's seed, so a seed meant to survive must be on the actor
    // before this call.
    nameSeed = actor->getNameSeed();
}

// The record's stats, items and enhancements go onto the new actor in both cases; fromSave decides
// whether skills and name seed also come from the record or from the new actor. The caller gets an
// actor that place has yet to add to the game.
Actor* Recruit::spawn(Covenant* covenant, bool fromSave)
{
    auto* actor = new Actor();
    actor->setupMonster(getMonsterType(), 1, fromSave);
    *actor->getStats() = stats;
    actor->getOwnInventory()->copyFrom(*inventory);
    for (int index : enhancements)
        actor->addStatusEffect(gDatabase ? gDatabase->getEntry(index) : nullptr, actor, 1);
    if (fromSave) {
        for (int index : skills) {
            // Empty skill entries (-1) and indices the database does not hold are skipped.
            const DatabaseEntry* entry = index == -1 || !gDatabase ? nullptr : gDatabase->getEntry(index);
            if (entry)
                actor->addSkillByName(entry->getName());
        }
        actor->spendSkillPoints();
    } else {
        actor->addArchetypeSkills();
    }
    actor->setHero(hero_);
    // Must come before setActor, which copies the actor's seed back into the record and would
    // otherwise replace the saved one.
    if (fromSave)
        actor->setNameSeed(nameSeed);
    else
        nameSeed = actor->getNameSeed();
    setActor(actor, false);
    if (covenant)
        covenant->addMember(actor);
    // Stats are updated before health is filled, so that the maximum read is the one that follows
    // from the restored stats, items and effects.
    actor->updateStats(false);
    actor->setHealth(actor->getMaxHealth());
    return actor;
}

void Recruit::despawn()
{
    Actor* actor = actor_.get();
    if (!actor)
        return;
    // The state has to be copied while the actor still exists; after the deletion the record is
    // all that remains of the hero.
    refreshFromActor(actor);
    if (gGame)
        gGame->deleteEntity(actor, true);
    setActor(nullptr, false);
}

void Recruit::place(const Position& position)
{
    Actor* actor = actor_.get();
    if (!actor)
        return;
    // All three positions are set before the actor enters the game, so it does not start with a
    // destination or home from elsewhere.
    actor->setPosition(position);
    actor->setMovePosition(position);
    actor->setHomePosition(position);
    if (gGame)
        gGame->addEntity(actor);
}

// Enhancements and name seed are not touched here; collectEnhancements and setActor take care of
// those.
void Recruit::refreshFromActor(Actor* actor)
{
    if (!actor)
        return;
    monsterType = actor->getDefinitionIndex();
    stats = *actor->getStats();
    inventory->copyFrom(*actor->getOwnInventory());
    skills.clear();
    if (const SkillList* list = actor->getSkillList())
        for (int i = 0; i < list->getNumSkills(); ++i) {
            const SkillBase* skill = list->getSkill(i);
            // An empty skill entry is kept as -1, so the list stays as long as the actor's.
            skills.push_back(skill ? entryIndex(skill->getDefinition()) : -1);
        }
}

void Recruit::collectEnhancements()
{
    Actor* actor = actor_.get();
    // Without an actor the recorded list is kept rather than emptied.
    if (!actor)
        return;
    enhancements.clear();
    for (int i = 0; i < actor->getNumStatusEffects(); ++i) {
        const StatusEffect* effect = actor->getStatusEffect(i);
        const DatabaseEntry* entry = effect ? effect->getDefinition() : nullptr;
        // Effects of other kinds are left out, since readFields rejects a list that holds one.
        if (entry && entry->getType() == kDatabaseEntryTypeMonsterEnhancement)
            enhancements.push_back(entry->getIndex());
    }
}

void Recruit::refreshFromNewMonster(int monsterType, int level)
{
    // The record copies the character and the monster goes at once.
    Actor* monster = gSpawnSystem ? gSpawnSystem->makeRecruitMonster(monsterType, level) : nullptr;
    if (!monster)
        return;
    refreshFromActor(monster);
    // The copy leaves the previous hero's enhancements in place, and the next spawn would apply
    // them to the new one.
    enhancements.clear();
    // This monster was never linked to the record, so it is deleted directly.
    delete monster;
}

int Recruit::getStat(CharacterStat stat) const
{
    if (const Actor* actor = actor_.get())
        return actor->getStat(stat);
    return stats.get(stat);
}

InventoryBase* Recruit::getInventory() const
{
    if (Actor* actor = actor_.get())
        return actor->getOwnInventory();
    return inventory;
}

Item* Recruit::getItem(int bag, int index) const
{
    InventoryBase* held = getInventory();
    return held ? dynamic_cast<Item*>(held->getItem(bag, index)) : nullptr;
}

// Without a live actor the experience is dropped; the record's stats do not change.
void Recruit::addXp(int level, int kind, float amount)
{
    if (Actor* actor = actor_.get())
        actor->addXp(level, kind, amount);
}

void Recruit::addFollower(Sentient* follower, int maxPartySize)
{
    if (Actor* actor = actor_.get())
        actor->addFollower(follower, maxPartySize);
}

void Recruit::dismissFollowers()
{
    if (Actor* actor = actor_.get())
        actor->disbandParty();
}

int Recruit::findEquipSlot(Item* item) const
{
    // Candidates are tried along the chain of paired places, and an empty one ends the search at
    // once, even when a cheaper item was already found to replace.
    Actor* actor = actor_.get();
    if (!item || !actor)
        return kEquipedLocationNone;
    InventoryBase* held = actor->getOwnInventory();
    const ItemBase* primary = held->getItem(kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary);
    const ItemBase* secondary = held->getItem(kInventoryGroupIndexEquipment, kEquipedLocationHandSecondary);
    const int value = item->getValue(true);
    int best = kEquipedLocationNone;
    int bestValue = 0;
    // Either hand: the primary first, then its pair.
    EquipedLocation first = item->getEquipLocation();
    if (item->itemType == kItemTypeHandEither)
        first = kEquipedLocationHandPrimary;
    for (EquipedLocation at = first; at != kEquipedLocationNone; at = pairedEquipLocation(at)) {
        if (!item->canPlaceAt(kInventoryGroupIndexEquipment, at, held->getOwner()))
            continue;
        ItemBase* current = held->getItem(kInventoryGroupIndexEquipment, at);
        // A two-handed item in the primary hand also blocks the secondary, so the search ends with
        // -1.
        if (at == kEquipedLocationHandSecondary && primary && primary->itemType == kItemTypeHandBoth)
            return -1;
        // Tested before the empty check: a two-handed item is refused while the secondary hand
        // holds something, even if the primary is free.
        if (at == kEquipedLocationHandPrimary && item->itemType == kItemTypeHandBoth && secondary)
            return -1;
        if (!current)
            return at;
        // A two-handed and a one-handed item are never exchanged by value in the primary hand.
        if (at == kEquipedLocationHandPrimary &&
            (item->itemType == kItemTypeHandBoth) != (current->itemType == kItemTypeHandBoth))
            continue;
        const int currentValue = current->getValue(true);
        // An item worth 50 against hands holding 30 and 20 first picks the 30, then the 20, as the
        // cheaper loss. Equal value is no reason to replace.
        if (value > currentValue && (best == kEquipedLocationNone || currentValue < bestValue)) {
            best = at;
            bestValue = currentValue;
        }
    }
    return best;
}

// ---------------------------------------------------------------- adventures

void Recruit::setAdventureLevel(int level)
{
    adventureLevel_ = level;
    // The covenant is told even when no actor is live; it then receives null.
    if (Covenant* covenant = getCovenant())
        covenant->setRecruitLevel(level, actor_.get());
}

// Counts from the monster level of the current adventure level, or from the live hero's own level
// when none is set. With neither, nothing changes.
void Recruit::pickAdventureLevel(int delta)
{
    int base = 0;
    if (adventureLevel_ != -1 && gWorld)
        base = gWorld->getLevelMonsterLevel(adventureLevel_);
    else if (const Actor* actor = actor_.get())
        base = actor->getStat(kCharacterStatLevel);
    else
        return;
    // Monster levels start at 1 here: base 1 with delta -1 gives 0, which is raised to 1.
    const int wanted = std::max(base + delta, 1);
    const Level* level = gWorld ? gWorld->findLevelByMonsterLevel(wanted, RandomSystem::randomFloat(), false) : nullptr;
    if (!level)
        return;
    // The covenant can refuse the new level, and the recruit then keeps its old one.
    if (Covenant* covenant = getCovenant(); covenant && !covenant->canUseRecruitLevel(adventureLevel_, level->index))
        return;
    setAdventureLevel(level->index);
}

void Recruit::recordAdventureResult(bool success)
{
    if (success) {
        ++successStreak_;
        failureStreak_ = 0;
    } else {
        ++failureStreak_;
        successStreak_ = 0;
    }
    // The tenth success makes the streak 10, which exceeds 9. Both streaks restart even if no new
    // level is found, so the next attempt needs a full streak again.
    if (successStreak_ > kSuccessesToDeepen) {
        successStreak_ = 0;
        failureStreak_ = 0;
        pickAdventureLevel(1);
    } else if (failureStreak_ > kFailuresToRetreat) {
        successStreak_ = 0;
        failureStreak_ = 0;
        pickAdventureLevel(-1);
    }
}

int Recruit::getAdventureLevel(bool assign)
{
    // The first request picks a level near the hero's own. The result can still be -1 when no
    // actor is live, no level fits or the covenant refuses.
    if (assign && adventureLevel_ == -1)
        pickAdventureLevel(0);
    return adventureLevel_;
}
