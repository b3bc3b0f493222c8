// The game definitions' lists of character classes, attachments and monster
// records: their loaders, the lookups by index and name, the choice of monster
// types for a level and monster-type references in packed streams.
#include "engine/core/RandomSystem.h"
#include "engine/data/PackedData.h"
#include "game/defs/Attachment.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterBaseInfo.h"
#include "game/defs/MonsterType.h"

namespace {

// The cheap hash comparison comes first and rejects most names. Names that differ only in case
// therefore match only where getHash gives both the same value.
bool sameNameNoCase(const String& a, uint32_t aHash, const String& b)
{
    return aHash == b.getHash() && a.compareNoCase(b) == 0;
}

// Both ends count: a type for levels 5 to 10 fits 5 and 10, but not 11.
bool fitsLevel(const MonsterType& type, int level)
{
    return type.getMinLevel() <= level && level <= type.getMaxLevel();
}

// A type without an archetype, an NPC, or one with either chance at 0 or below is left out of the
// choice by level.
bool maySpawn(const MonsterType& type)
{
    const MonsterArchetype* a = type.archetype;
    return a && !a->npc && a->initChance > 0.0f && a->spawnChance > 0.0f;
}

// Mode 0 means neither unique nor legend. A mode that is none of the three cases lets every type
// through.
bool passesMode(const MonsterType& type, int mode)
{
    switch (mode) {
    case 0: return !type.isUnique() && !type.isLegend();
    case kMonsterRarityUnique: return type.isUnique();
    case kMonsterRarityLegend: return type.isLegend();
    default: return true;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Loading

void GameDefinitions::loadMonsters()
{
    // One record per character class, added in class order, so that a class index also finds its
    // record in getMonsterBaseInfo. The character classes must be loaded before this runs.
    for (int i = 0; i < characterClasses_.count(); ++i) {
        MonsterBaseInfo* info = new MonsterBaseInfo();
        monsterBaseInfos_.add(info);
        info->load(getMonsterClassName(i));
    }
    if (!gDatabase)
        return;
    // Archetypes are read before the types, because a type's load fails without its archetype.
    for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeMonsterArchetype); e;
         e = gDatabase->getNextEntryOfType(e)) {
        MonsterArchetype* archetype = new MonsterArchetype();
        archetype->load(e);
        monsterArchetypes_.add(archetype);
    }
    for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeMonsterType); e;
         e = gDatabase->getNextEntryOfType(e)) {
        MonsterType* type = new MonsterType();
        // Without its archetype a type cannot be set up; the platform has ended
        // the program, or (without one) the type is left out.
        if (!type->load(e)) {
            delete type;
            continue;
        }
        // Taken just before the add, so it equals the type's place in the list even after rejected
        // entries. writeMonsterTypeRef stores this number and readMonsterTypeRef uses it as a list
        // index.
        type->typeIndex = monsterTypes_.count();
        monsterTypes_.add(type);
    }
    // Types may name types that come after them.
    for (MonsterType* type : monsterTypes_)
        type->link();
}

// ---------------------------------------------------------------------------
// Character classes

CharacterClass* GameDefinitions::getCharacterClass(int index) const { return characterClasses_.at(index); }

CharacterClass* GameDefinitions::findCharacterClassByEntryName(const String& name) const
{
    for (CharacterClass* c : characterClasses_) {
        const DatabaseEntry* e = c->getDefinition();
        if (e && sameNameNoCase(e->getName(), e->getNameHash(), name))
            return c;
    }
    return nullptr;
}

// An unknown name gives 0, which is also a valid class index; a caller that must tell the two
// apart needs findCharacterClassByEntryName and its null.
int GameDefinitions::getCharacterClassIndexByEntryName(const String& name) const
{
    const CharacterClass* c = findCharacterClassByEntryName(name);
    return c ? c->classIndex : 0;
}

// Compares the class's own name field, not the name of its database entry as
// findCharacterClassByEntryName does.
CharacterClass* GameDefinitions::findCharacterClass(const String& name) const
{
    for (CharacterClass* c : characterClasses_)
        if (c->name.compareNoCase(name) == 0)
            return c;
    return nullptr;
}

// As with the lookup by entry name, 0 stands both for the first class and for no match.
int GameDefinitions::getCharacterClassIndex(const String& name) const
{
    const CharacterClass* c = findCharacterClass(name);
    return c ? c->classIndex : 0;
}

int GameDefinitions::getGenericMonsterClassIndex() const { return genericMonsterClassIndex_; }

String GameDefinitions::getCharacterClassName(int index, bool strip) const
{
    const CharacterClass* c = getCharacterClass(index);
    if (!c)
        return String();
    String name = c->name;
    if (strip)
        name.replaceAll("$$", "");
    return name;
}

// Built from the entry name, not the class's name field: an entry "MageClass" gives "Mage".
// loadMonsters passes the result to MonsterBaseInfo::load, so a change here changes which monster
// data a class gets.
String GameDefinitions::getMonsterClassName(int index) const
{
    const CharacterClass* c = getCharacterClass(index);
    if (!c || !c->getDefinition())
        return String();
    String name = c->getDefinition()->getName();
    name.replaceAll("Class", "");
    return name;
}

// ---------------------------------------------------------------------------
// Attachments

Attachment* GameDefinitions::findAttachment(const String& name) const { return attachments_.findByEntryName(name); }

// ---------------------------------------------------------------------------
// Monster records

MonsterBaseInfo* GameDefinitions::getMonsterBaseInfo(int classIndex) const { return monsterBaseInfos_.at(classIndex); }

MonsterType* GameDefinitions::getMonsterType(int index) const { return monsterTypes_.at(index); }

MonsterArchetype* GameDefinitions::getMonsterArchetype(int index) const { return monsterArchetypes_.at(index); }

MonsterArchetype* GameDefinitions::findMonsterArchetype(const String& name) const
{
    for (MonsterArchetype* a : monsterArchetypes_)
        if (a->name == name)
            return a;
    return nullptr;
}

MonsterType* GameDefinitions::findMonsterType(const String& name) const
{
    for (MonsterType* t : monsterTypes_)
        if (t->entry && sameNameNoCase(t->entry->getName(), t->entry->getNameHash(), name))
            return t;
    return nullptr;
}

// The argument is a position in the database, not a typeIndex; the type is found by comparing
// entry pointers.
MonsterType* GameDefinitions::getMonsterTypeByEntry(int databaseIndex) const
{
    const DatabaseEntry* e = gDatabase ? gDatabase->getEntry(databaseIndex) : nullptr;
    if (!e)
        return nullptr;
    for (MonsterType* t : monsterTypes_)
        if (t->entry == e)
            return t;
    return nullptr;
}

// Applies the same three conditions as getMonsterTypeForLevel, so a caller can count first and
// then ask for any n from 0 to the count less 1. Change the conditions in both together.
int GameDefinitions::countMonsterTypesForLevel(int level, int mode) const
{
    int n = 0;
    for (const MonsterType* t : monsterTypes_)
        if (maySpawn(*t) && fitsLevel(*t, level) && passesMode(*t, mode))
            ++n;
    return n;
}

MonsterType* GameDefinitions::getMonsterTypeForLevel(int level, int n, int mode) const
{
    // n drops only for a type that passed the tests before it, because && stops at the first
    // failure. With n = 2 the first two matches are passed over and the third is returned; when
    // fewer match, the loop runs out and the result is null.
    for (MonsterType* t : monsterTypes_)
        if (maySpawn(*t) && fitsLevel(*t, level) && passesMode(*t, mode) && n-- == 0)
            return t;
    return nullptr;
}

// Flags narrow the result together: a type must satisfy each one that is set. Unlike the choice by
// level, this does not ask maySpawn, so NPCs and types with no spawn chance can be collected.
void GameDefinitions::collectMonsterTypes(int flags, Array<MonsterType*>& out, int minLevel, int maxLevel) const
{
    out.clear();
    for (MonsterType* t : monsterTypes_) {
        // Ranges need only overlap: a type for levels 10 to 20 stays for a request of 18 to 30 and
        // is dropped for 21 to 30.
        if (t->getMaxLevel() < minLevel || t->getMinLevel() > maxLevel)
            continue;
        const MonsterArchetype* a = t->archetype;
        const bool uniqueOrLegend = t->isUnique() || t->isLegend();
        // Guards exclude uniques and legends, so combining this flag with any of the unique or
        // legend flags collects nothing.
        if ((flags & kCollectGuards) && !(a && a->canBeGuard && !uniqueOrLegend))
            continue;
        if ((flags & kCollectUnique) && !t->isUnique())
            continue;
        if ((flags & kCollectLegend) && !t->isLegend())
            continue;
        if ((flags & kCollectUniqueOrLegend) && !uniqueOrLegend)
            continue;
        if ((flags & kCollectBosses) && !(a && a->canBeBoss))
            continue;
        out.push_back(t);
    }
}

MonsterType* GameDefinitions::getRandomMonsterTypeOfArchetype(const String& archetypeName, int level) const
{
    const MonsterArchetype* a = findMonsterArchetype(archetypeName);
    return a ? a->getRandomMonsterType(level) : nullptr;
}

// ---------------------------------------------------------------------------
// Monster-type references in packed streams

void GameDefinitions::writeMonsterTypeRef(const MonsterType* type, bool byName, PackedData& stream) const
{
    // A name still finds its type when the list order changes; an index is valid only for the same
    // list. A null type becomes an empty name or -1, and the reader must be given the same byName.
    if (byName) {
        stream.writeString(type && type->entry ? type->entry->getName() : String());
        return;
    }
    stream.writeInt(type ? type->typeIndex : -1, 32);
}

MonsterType* GameDefinitions::readMonsterTypeRef(PackedData& stream, bool byName, int fileVersion) const
{
    // A failed read yields 0, which would name the first type.
    if (byName && fileVersion >= kFirstNamedRefVersion) {
        // Streams older than kFirstNamedRefVersion hold an index even where names are asked for,
        // so they go on to the integer read below.
        const String name = stream.readString();
        return name.empty() || stream.isBad() ? nullptr : findMonsterType(name);
    }
    const int index = stream.readInt(32);
    return stream.isBad() ? nullptr : getMonsterType(index);
}
