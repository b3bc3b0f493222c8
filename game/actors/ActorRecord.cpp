// What leaves the actor as bytes: its part of the world save, the state its
// clients receive, and the record a quest keeps of it (read back from saves
// and messages, so every count is checked against what the stream holds).
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/Inventory.h"
#include "game/actors/Skill.h"
#include "game/actors/StatusEffect.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/defs/StatusEffectBase.h"
#include "game/server/Game.h"

// The two values have no tags, so readSaveData must take them in this same order and width; a
// change here has to be made there too.
void Actor::writeSaveData(PackedData& stream) const
{
    stream.writeInt(getHealth(), 32);
    stream.writeInt(getStat(kCharacterStatPower), 32);
}

// Both integers are read before either is applied, so a stream that runs short leaves health and
// power as they were.
void Actor::readSaveData(int, PackedData& stream)
{
    const int health = stream.readInt(32);
    const int power = stream.readInt(32);
    if (stream.isBad())
        return;
    setHealth(health);
    getStats()->set(kCharacterStatPower, power);
    if (!isDead())
        return;
    // A corpse of the saved world stays a corpse; it blocks nobody's way.
    setDeathState(kDeathStateDead);
    setSolid(false);
    playAnimationByName("dead", kAnimationPriorityDead, kAnimationLoop, false, false);
    // An actor without an archetype has no fade time to take, so its timer starts with 0.
    corpseTimer_.start(archetype_ ? archetype_->deathFadeTime : 0.0f);
}

// The base class's part goes first and the fields after it are untagged: whoever reads them
// depends on this exact order and these widths.
void Actor::writeKindData(PackedData& stream) const
{
    Sentient::writeKindData(stream);
    stream.writeInt(getStat(kCharacterStatMovement), 32);
    stream.writeBool(recruit_);
    stream.writeInt(rarity_, 32);
    // The list stays empty unless the archetype gives quests or this is a quest actor. It is
    // written even then, so that the name seed and level behind it keep their place.
    Array<int32_t> offered;
    if (gGame && ((archetype_ && archetype_->givesQuests) || questActor_))
        gGame->getQuestsForActor(this, offered);
    stream.writeIntArray(offered);
    stream.writeUInt(nameSeed_, 32);
    stream.writeInt(getStat(kCharacterStatLevel), 32);
}

// ---------------------------------------------------------------- quest record

void Actor::writeQuestRecord(PackedData& stream) const
{
    // Without definitions an empty string stands where the reference would be.
    if (gGameDefinitions)
        gGameDefinitions->writeEntryRef(getDefinitionIndex(), true, stream);
    else
        stream.writeString(String());
    stream.writeInt(getStat(kCharacterStatLevel), 32);
    stream.writeInt(rarity_, 32);
    // Only effects defined as monster enhancements are recorded, and by name. They are gathered
    // first because their count has to stand before them in the stream.
    Array<String> enhancements;
    for (const auto* effect : statusEffects_)
        if (effect->getDefinition() && effect->getDefinition()->getType() == kDatabaseEntryTypeMonsterEnhancement)
            enhancements.push_back(effect->getDefinition()->getName());
    stream.writeInt(enhancements.count(), 32);
    for (const String& name : enhancements)
        stream.writeString(name);
    stream.writeUInt(nameSeed_, 32);
    if (Inventory* inventory = getOwnInventory())
        inventory->write(stream, true);
    stream.writeInt(getNumSkills(), 32);
    for (int i = 0; i < getNumSkills(); ++i) {
        // A skill without a definition still writes an empty name, so that the count above stays
        // true; readQuestRecord skips empty names.
        const Skill* skill = getSkillByIndex(i);
        const SkillDefinition* d = skill ? skill->getDefinition() : nullptr;
        stream.writeString(d ? d->getName() : String());
    }
}

namespace {

// A count of names that the stream can hold and the cap allows; the stream is
// marked bad otherwise.
bool readNameCount(PackedData& stream, int cap, const char* what, int& count)
{
    count = stream.readInt(32);
    if (stream.isBad())
        return false;
    if (count < 0 || count > cap) {
        stream.markBad(what);
        return false;
    }
    // A count within the cap can still be too large for what is left: 50 names announced with room
    // for 10 are refused here, before the loop in readNames starts.
    return stream.checkReadCount(count, PackedData::kMinStringBits, PackedData::kMinStringBytes);
}

// After a failure out may already hold some names, so callers must go by the return value and not
// by what the array contains.
bool readNames(PackedData& stream, int cap, const char* what, Array<String>& out)
{
    int count = 0;
    if (!readNameCount(stream, cap, what, count))
        return false;
    for (int i = 0; i < count && !stream.isBad(); ++i)
        out.push_back(stream.readString());
    return !stream.isBad();
}

} // namespace

// Takes the fields in the order writeQuestRecord wrote them. The caller owns the returned actor.
// Null has two meanings, told apart by stream.isBad(): a damaged record, or a sound one whose
// monster type is unknown.
Actor* Actor::readQuestRecord(PackedData& stream, int version)
{
    DatabaseEntry* entry = gGameDefinitions
                               ? gGameDefinitions->readEntryRef(stream, version >= kQuestRecordNamedVersion, version)
                               : nullptr;
    const int level = stream.readInt(32);
    const int rarity = stream.readInt(32);
    if (stream.isBad())
        return nullptr;
    // Level may equal kMaxLevelLimit, but rarity must stay below kMonsterRarityCount. Both are
    // checked before an actor is set up with them.
    if (level < 0 || level > GameDefinitions::kMaxLevelLimit || rarity < 0 || rarity >= kMonsterRarityCount) {
        stream.markBad("quest actor level or rarity");
        return nullptr;
    }
    Array<String> enhancements;
    if (!readNames(stream, kMaxRecordedEnhancements, "quest actor enhancement count", enhancements))
        return nullptr;
    const uint32_t seed = stream.readUInt(32);
    if (stream.isBad())
        return nullptr;

    // A missing entry, or a type without an archetype, only means that no actor is built; the
    // reading goes on.
    MonsterType* type =
        entry && gGameDefinitions ? gGameDefinitions->getMonsterTypeByEntry(entry->getIndex()) : nullptr;
    Actor* actor = nullptr;
    if (type && type->archetype) {
        actor = new Actor();
        actor->setupMonster(type, level, version >= kQuestRecordFullVersion);
        actor->setRarity(rarity);
        actor->addStatusEffects(enhancements);
        actor->setNameSeed(seed);
    }
    // Older records end with the name seed. From kQuestRecordFullVersion on, the inventory and the
    // skills follow it.
    if (version >= kQuestRecordFullVersion) {
        // An actor of a type this database lacks is read to the end of its
        // record all the same, so that the records after it stay in step.
        Inventory scratch;
        Inventory* inventory = actor ? actor->getOwnInventory() : &scratch;
        inventory->read(stream, true, version >= GameDefinitions::kFirstNamedRefVersion, version);
        Array<String> skills;
        // The test for an actor comes last on purpose: readNames has to run without one too, or
        // the skill names would be left in the stream for the next record to trip over.
        if (!stream.isBad() && readNames(stream, kMaxRecordedSkills, "quest actor skill count", skills) && actor) {
            for (const String& name : skills)
                if (!name.empty())
                    actor->addSkillByName(name);
            // Points are spent once the recorded skills are in place, and the stats are updated
            // after both changes.
            actor->spendSkillPoints();
            actor->updateStats(false);
        }
    }
    // If the stream went bad in the inventory or the skills, the half-restored actor is thrown
    // away; deleting null is harmless when none was built.
    if (stream.isBad()) {
        delete actor;
        return nullptr;
    }
    if (!actor)
        reportWarning("A quest's actor of an unknown monster type is left out\n");
    return actor;
}
