/*
 * Writes a recruit to a save stream and reads it back, with definitions as entry names in the data
 * and as database indices in memory. The fields carry no tags, so read has to take them in the
 * order write puts them: monster type, stats, inventory, enhancements, name seed, skills. The
 * version passed to read decides how the type reference and the stats are laid out.
 */
#include "game/defs/RecruitBase.h"

#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/SkillDefinition.h"

namespace {

void writeEntryName(int index, PackedData& stream)
{
    if (gGameDefinitions)
        gGameDefinitions->writeEntryRef(index, true, stream);
    else
        stream.writeString(String());
}

int entryIndex(const DatabaseEntry* entry) { return entry ? entry->getIndex() : -1; }

} // namespace

RecruitBase::RecruitBase() { stats.resize(kSkillStatCount); }

RecruitBase::~RecruitBase() { delete inventory; }

// Tested from the newest version down, so the first match wins: version 42 fails the first test,
// passes the second and gives 113.
int RecruitBase::getStoredStatCount(int version)
{
    if (version >= 43)
        return 114;
    if (version >= 41)
        return 113;
    if (version >= 13)
        return 112;
    return 111;
}

void RecruitBase::writeEntries(const Array<int>& indices, PackedData& stream)
{
    stream.writeUInt(static_cast<uint32_t>(indices.count()), 32);
    for (int index : indices)
        writeEntryName(index, stream);
}

bool RecruitBase::readEntries(Array<int>& indices, PackedData& stream)
{
    indices.clear();
    const uint32_t count = stream.readUInt(32);
    // Each name takes at least its length in the data.
    if (count > INT32_MAX) {
        // A larger count would turn negative in the cast to int below.
        stream.markBad("recruit entry count");
        return false;
    }
    // Checked before the resize, so a corrupt count cannot ask for a huge allocation.
    if (!stream.checkReadCount(static_cast<int>(count), PackedData::kMinStringBits, PackedData::kMinStringBytes))
        return false;
    indices.resize(count);
    for (int& index : indices)
        index = entryIndex(gDatabase ? gDatabase->findEntry(stream.readString()) : nullptr);
    if (!stream.isBad())
        return true;
    // A failed stream leaves no half-read list behind.
    indices.clear();
    return false;
}

void RecruitBase::write(PackedData& stream)
{
    writeEntryName(monsterType, stream);
    stats.writeCounted(stream);
    // Every subclass makes an inventory; without one the field is left out.
    if (inventory)
        inventory->write(stream, true);
    writeEntries(enhancements, stream);
    stream.writeUInt(nameSeed, 32);
    writeEntries(skills, stream);
}

// After a failure the fields read so far keep their new values, so a false result leaves the
// recruit partly filled.
bool RecruitBase::read(int version, PackedData& stream)
{
    if (gGameDefinitions) {
        monsterType = entryIndex(gGameDefinitions->readEntryRef(stream, true, version));
    } else {
        // Nothing to look the type up in, but the field is still taken off the stream.
        if (version >= GameDefinitions::kFirstNamedRefVersion)
            stream.readString();
        else
            stream.readInt(32);
        monsterType = -1;
    }
    if (version >= kFirstCountedStatsVersion)
        stats.readCounted(stream);
    else
        stats.read(stream, getStoredStatCount(version));
    // No flag in the data tells whether an inventory follows, so the reader must have one exactly
    // when the writer had.
    if (inventory)
        inventory->read(stream, false, true, version);
    if (!readEntries(enhancements, stream))
        return false;
    nameSeed = stream.readUInt(32);
    return readEntries(skills, stream) && !stream.isBad();
}

MonsterType* RecruitBase::getMonsterType() const
{
    return gGameDefinitions ? gGameDefinitions->getMonsterTypeByEntry(monsterType) : nullptr;
}

float RecruitBase::getDamagePerSecond() const
{
    return gGameDefinitions ? gGameDefinitions->getDamagePerSecond(&stats) : 0.0f;
}
