// Readers of one key of a database entry for the definition records: each
// value through the entry's overrides and bases, an absent key giving 0, false,
// empty text or null.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "engine/core/Color.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Containers.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"

// A key table lists the fields a record reads, one row per key, X(kind, member,
// Key): the row reads member = read<kind>(e, Key) from the entry e of the
// reader that runs the table with GV_ENTRY_READ_ROW, the key spelled and hashed
// once per program run. The kinds are the readers below and the record's own.
#define GV_ENTRY_READ_ROW(kind, member, key) \
    { \
        static const DatabaseKey keyOfRow(#key); \
        member = read##kind(e, keyOfRow); \
    }

// A record of a key table's fields, read once per definition entry and kept
// (entry_read::cachedRecord): what is made by the hundred from a few
// definitions (layout objects, traps, chests) copies it rather than looking
// each key up again. GV_ENTRY_RECORD_TAKE copies a field into the member or
// local of the same name where the record is in scope as `record`.
#define GV_ENTRY_RECORD_FIELD(kind, member, key) \
    decltype(entry_read::read##kind(std::declval<const DatabaseEntry&>(), std::declval<const DatabaseKey&>())) member{};
#define GV_ENTRY_RECORD_TAKE(kind, member, key) member = record.member;
#define GV_ENTRY_RECORD(Name, TABLE) \
    struct Name { \
        TABLE(GV_ENTRY_RECORD_FIELD) \
        void read(const DatabaseEntry& e) \
        { \
            using namespace entry_read; \
            TABLE(GV_ENTRY_READ_ROW) \
        } \
    };

namespace entry_read {

inline int32_t readInt(const DatabaseEntry& e, const DatabaseKey& k) { return e.getInt(k, 0); }
inline float readFloat(const DatabaseEntry& e, const DatabaseKey& k) { return e.getFloat(k, 0.0f); }
inline bool readBool(const DatabaseEntry& e, const DatabaseKey& k) { return e.getBool(k); }
inline String readText(const DatabaseEntry& e, const DatabaseKey& k) { return e.getString(k); }

// The entry the text names; null for an empty text or a name that matches none.
inline DatabaseEntry* readEntry(const DatabaseEntry& e, const DatabaseKey& k)
{
    const String& name = e.getString(k);
    return gDatabase && !name.empty() ? gDatabase->findEntry(name) : nullptr;
}

// Every value of a repeatable key, the entry's own first, then its bases'.
inline Array<String> readTexts(const DatabaseEntry& e, const DatabaseKey& k)
{
    Array<String> values;
    e.getStringValues(k, values, true, false);
    return values;
}

inline Array<int> readInts(const DatabaseEntry& e, const DatabaseKey& k)
{
    Array<int> values;
    e.getIntValues(k.text, values, true, false);
    return values;
}

// The entries the values name; names that match none are skipped.
inline Array<DatabaseEntry*> readEntries(const DatabaseEntry& e, const DatabaseKey& k)
{
    Array<DatabaseEntry*> entries;
    if (!gDatabase)
        return entries;
    for (const String& name : readTexts(e, k))
        if (DatabaseEntry* found = gDatabase->findEntry(name))
            entries.push_back(found);
    return entries;
}

// A colour name or three numbers; the colour system reports when it is missing.
// Empty text is black, as the colour system reads it, without asking it.
inline Color colorNamed(const String& text)
{
    Color c;
    if (!text.empty())
        ColorSystem::getColorByName(text, c);
    return c;
}

// An absent key is black.
inline Color readColor(const DatabaseEntry& e, const DatabaseKey& k) { return colorNamed(e.getString(k)); }

// The definition records the values name, found by a lookup of the game
// definitions; unknown names are skipped.
template <class Record>
Array<Record*> readRecords(const DatabaseEntry& e, const DatabaseKey& k,
                           Record* (GameDefinitions::*find)(const String&) const)
{
    Array<Record*> found;
    if (!gGameDefinitions)
        return found;
    for (const String& name : readTexts(e, k))
        if (Record* record = (gGameDefinitions->*find)(name))
            found.push_back(record);
    return found;
}

inline Array<Attachment*> readAttachments(const DatabaseEntry& e, const DatabaseKey& k)
{
    return readRecords(e, k, &GameDefinitions::findAttachment);
}

inline Array<NpcChat*> readNpcChats(const DatabaseEntry& e, const DatabaseKey& k)
{
    return readRecords(e, k, &GameDefinitions::findNpcChat);
}

// What was worked out from the database by key, emptied whenever the database
// changes (Database::getRevision).
template <class Key, class Value, class Hash = std::hash<Key>>
class DatabaseMemo {
public:
    // The value kept for the key, and whether it was made just now (to be filled).
    std::pair<Value&, bool> find(const Key& key)
    {
        if (revision_ != Database::getRevision()) {
            values_.clear();
            revision_ = Database::getRevision();
        }
        auto [it, added] = values_.try_emplace(key);
        return {it->second, added};
    }

    void clear() { values_.clear(); }

private:
    std::unordered_map<Key, Value, Hash> values_;
    uint64_t revision_ = 0;
};

// The record (a type with read(const DatabaseEntry&)) of the entry, read the
// first time it is asked for and kept until the database changes. Copy what is
// needed at once: a later lookup after a change drops the records.
template <class Record>
const Record& cachedRecord(const DatabaseEntry& e)
{
    static DatabaseMemo<const DatabaseEntry*, Record> records;
    auto [record, added] = records.find(&e);
    if (added)
        record.read(e);
    return record;
}

} // namespace entry_read
