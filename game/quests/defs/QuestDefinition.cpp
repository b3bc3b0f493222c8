/*
 * Copies one database entry into the fields of a quest record. The key list of the header is
 * expanded three times here: into index constants, into a shared table of hashed keys, and into
 * one assignment per field. readDefinition runs those assignments, and the kind in each row picks
 * the read function that converts the value. Because all three expansions come from the same list,
 * a row's constant, key and field cannot drift apart.
 */
#include "game/quests/defs/QuestDefinition.h"

#include "engine/database/Database.h"

namespace {

// Constants count up from 0 in list order, so kQuestTypeKey is 0 and kMinCountMultKey is 1. The
// last one, kNumQuestKeys, therefore equals the number of rows and sizes the key table.
enum KeyIndex {
#define GV_QUEST_KEY_INDEX(kind, member, key) k##key##Key,
    GV_QUEST_DEFINITION_KEYS(GV_QUEST_KEY_INDEX)
#undef GV_QUEST_KEY_INDEX
        kNumQuestKeys
};

// Spelled and hashed once for every record.
const DatabaseKey* questKeys()
{
    // A function-local static is built on the first call, not at program start. Its elements must
    // follow the enum's order, since readers index it with those constants.
    static const DatabaseKey keys[kNumQuestKeys] = {
#define GV_QUEST_KEY(kind, member, key) DatabaseKey(#key),
        GV_QUEST_DEFINITION_KEYS(GV_QUEST_KEY)
#undef GV_QUEST_KEY
    };
    return keys;
}

// The name after "read" must match a kind in the key list, because readDefinition pastes the two
// together. An absent number becomes 0.
int32_t readInt(const DatabaseEntry& e, const DatabaseKey& k) { return e.getInt(k, 0); }
float readFloat(const DatabaseEntry& e, const DatabaseKey& k) { return e.getFloat(k, 0.0f); }
bool readBool(const DatabaseEntry& e, const DatabaseKey& k) { return e.getBool(k); }
String readText(const DatabaseEntry& e, const DatabaseKey& k) { return e.getString(k); }

DatabaseEntry* readEntry(const DatabaseEntry& e, const DatabaseKey& k)
{
    // Without a database the reference resolves to null, so users of an Entry field must be ready
    // for that.
    return gDatabase ? gDatabase->findEntry(e.getString(k)) : nullptr;
}

DatabaseEntry* readOptionalEntry(const DatabaseEntry& e, const DatabaseKey& k)
{
    // The empty test comes first so that a record which names nothing causes no lookup at all. A
    // non-empty name goes the same way as a required entry.
    return e.getString(k).empty() ? nullptr : readEntry(e, k);
}

Array<String> readList(const DatabaseEntry& e, const DatabaseKey& k)
{
    // A fresh array is filled for each call, so assigning the result replaces a field's earlier
    // list instead of adding to it.
    Array<String> values;
    e.getStringValues(k, values, true, false);
    return values;
}

// Neither quiet nor allowing an empty name: an absent kind is reported too.
QuestType readQuest(const DatabaseEntry& e, const DatabaseKey& k) { return gQuestTypeTable.nameToNum(e.getString(k)); }

NpcType readNpc(const DatabaseEntry& e, const DatabaseKey& k) { return gNpcTypeTable.nameToNum(e.getString(k)); }

} // namespace

void QuestDefinition::readDefinition(DatabaseEntry* entry)
{
    // The test must precede the reads, which dereference the entry; the fields keep whatever they
    // held.
    if (!entry)
        return;
    // The row X(Float, minCountMult, MinCountMult) becomes minCountMult = readFloat(*entry,
    // keys[kMinCountMultKey]). Every field is assigned, so reading a second entry leaves no value
    // of the first behind: an Int key absent from the second gives 0, even where the first gave 5.
    const DatabaseKey* keys = questKeys();
#define GV_QUEST_READ(kind, member, key) member = read##kind(*entry, keys[k##key##Key]);
    GV_QUEST_DEFINITION_KEYS(GV_QUEST_READ)
#undef GV_QUEST_READ
}
