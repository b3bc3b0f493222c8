// The game database: named entries of key/value pairs read from the text files
// of the "Database" folder. Entries inherit missing keys from a base entry, and
// a later entry may override an earlier one without replacing it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Containers.h"
#include "engine/core/EnumNames.h"
#include "engine/core/NoCaseHash.h"
#include "engine/core/String.h"

// clang-format off
#define GV_DATABASE_ENTRY_TYPE_NAMES(X)                                                              \
    X(None) X(Item) X(MagicModifier) X(Actor) X(MonsterArchetype) X(MonsterType) X(MonsterEnhancement) \
    X(Stat) X(StatusEffect) X(Skill) X(SkillTree) X(Class) X(Info) X(Projectile) X(BehaviorStack)      \
    X(BehaviorData) X(Object) X(Covenant) X(CovenantTrait) X(Money) X(Chest) X(Faction) X(QuestItem)   \
    X(Quest) X(Area) X(Trap) X(Attachment) X(NpcChat) X(Adventure) X(Unlock) X(Music)
// clang-format on

// The values of the "Type" key; saves and messages rely on the order.
enum DatabaseEntryType : int32_t {
#define GV_ENTRY_TYPE_VALUE(id) kDatabaseEntryType##id,
    GV_DATABASE_ENTRY_TYPE_NAMES(GV_ENTRY_TYPE_VALUE)
#undef GV_ENTRY_TYPE_VALUE
        kDatabaseEntryTypeCount
};

struct KeyValue {
    String key;
    String value;
};

// A key spelled and hashed once, for code that reads the same key from many
// entries (definition records, families of keys formed from enumeration names).
struct DatabaseKey {
    String text;
    uint32_t hash = 0;

    DatabaseKey() = default;
    explicit DatabaseKey(const String& key) : text(key), hash(key.getHash()) {}
};

class DatabaseEntry {
public:
    ~DatabaseEntry();
    DatabaseEntry(const DatabaseEntry&) = delete;
    DatabaseEntry& operator=(const DatabaseEntry&) = delete;

    const String& getName() const { return name_; }
    uint32_t getNameHash() const { return nameHash_; }
    // (sub-database << 16) + ordinal; -1 until stored.
    int getIndex() const { return index_; }
    DatabaseEntry* getBase() const { return base_; }
    bool isBaseOnly() const { return baseOnly_ != 0; }
    bool isCreatedAtRunTime() const { return createdAtRunTime_ != 0; }
    const Array<DatabaseEntry*>& getOverrides() const { return overrides_; }

    // Overrides first (in loading order), then the entry's own first pair of that
    // key, then the base chain. Keys compare case-blind.
    const KeyValue* findKeyValue(const String& key) const;
    const KeyValue* findKeyValue(const DatabaseKey& key) const;
    bool hasKey(const String& key) const { return findKeyValue(key) != nullptr; }
    const String& getString(const String& key) const;
    const String& getString(const DatabaseKey& key) const;
    int getInt(const String& key, int defaultValue = 0) const;
    int getInt(const DatabaseKey& key, int defaultValue = 0) const;
    float getFloat(const String& key, float defaultValue = 0.0f) const;
    float getFloat(const DatabaseKey& key, float defaultValue = 0.0f) const;
    bool getBool(const String& key) const { return getInt(key, 0) != 0; }
    bool getBool(const DatabaseKey& key) const { return getInt(key, 0) != 0; }

    // Every value of a repeated key, the entry's own first, then its bases'
    // (stopping at the first entry that gave any when stop is set). Overrides
    // are not consulted.
    void getStringValues(const String& key, Array<String>& out, bool clear = true, bool stop = false) const;
    void getIntValues(const String& key, Array<int>& out, bool clear = true, bool stop = false) const;
    void getFloatValues(const String& key, Array<float>& out, bool clear = true, bool stop = false) const;
    void getStringValues(const DatabaseKey& key, Array<String>& out, bool clear = true, bool stop = false) const;
    void getFloatValues(const DatabaseKey& key, Array<float>& out, bool clear = true, bool stop = false) const;

    // The own type, else the first type up the base chain, else None.
    DatabaseEntryType getType() const;
    bool isDerivedFrom(const DatabaseEntry* entry) const;

    // Applies one pair as a file line would: "Base", "Type" and "BaseOnly"
    // shape the entry, every other key is stored.
    void addKeyValue(const String& key, const String& value);

private:
    friend class Database;
    friend class EntryVisits;
    explicit DatabaseEntry(const String& name);

    const KeyValue* findOwnKeyValue(const String& key, uint32_t hash) const;
    const KeyValue* findKeyValue(const String& key, uint32_t hash) const;
    template <class T, class Convert>
    void collectValues(const String& key, uint32_t hash, Array<T>& out, bool clear, bool stop, Convert&& convert) const;
    void reportLoop() const;

    // The own pairs in reading order, their name hashes beside them so a
    // lookup scans one small array; the pairs stay where they are once made.
    struct OwnKey {
        uint32_t hash;
        KeyValue* pair;
    };

    String name_;
    uint32_t nameHash_ = 0;
    int index_ = -1;
    DatabaseEntry* base_ = nullptr;
    Array<DatabaseEntry*> overrides_;
    std::vector<OwnKey> keyValues_;
    // A bit for each own key's hash modulo 128: most lookups ask an entry for a
    // key it lacks, and a clear bit answers that without the scan.
    uint64_t ownKeyBits_[2] = {0, 0};
    bool mayHaveOwnKey(uint32_t hash) const { return ((ownKeyBits_[(hash >> 6) & 1] >> (hash & 63)) & 1) != 0; }
    DatabaseEntryType type_ = kDatabaseEntryTypeNone;
    uint8_t baseOnly_ = 0;
    uint8_t createdAtRunTime_ = 0;
    int flatPosition_ = -1;
    mutable bool loopReported_ = false;
};

struct SubDatabase {
    String name;
    int index = 0;
    int parentIndex = -1;
    int firstFlatPosition = -1;
    int entryCount = 0;
    // Flat position of each ordinal: run-time entries of two parent slots may interleave.
    Array<int> flatPositions;
};

// One line of "Database/database.dbl".
struct DatabaseFileLine {
    String name;
    int index = 0;        // -1: the next free index
    int parentIndex = -1; // -1: none
};

class Database {
public:
    static constexpr int kMaxSubDatabaseIndex = 9999;
    static constexpr int kMaxEntriesPerSubDatabase = 65536;
    // The most entries one lookup goes through (the entry, its overrides and
    // their bases): real chains are a handful deep, and a file of entries each
    // based on the one before would otherwise make every lookup walk them all.
    static constexpr int kMaxEntriesPerLookup = 64;

    static void create();
    static void destroy();

    // Reads "Database/database.dbl" and every database file, listed ones first.
    void load();

    // The lines of the file list: a name (from any line), then on its line an
    // optional index and an optional parent index.
    static void readFileList(const char* text, int length, Array<DatabaseFileLine>& out);
    // Claims the slot of one database file (and its parent slot) and makes it
    // the current sub-database; an index of -1 takes the next free one. Returns
    // the index. Bad and duplicate indices are critical errors (-1 when the
    // program goes on: there is no platform to end it).
    int beginSubDatabase(const String& fileName, int index, int parentIndex);
    // Reads the entries of one database file's text into the current sub-database.
    void readEntries(const char* text, int length);
    // Once everything is read: the lookup tables made anew side by side in
    // memory, which their growth while reading scattered among the entries.
    void compactTables();

    DatabaseEntry* findEntry(const String& name, const String& prefix = String());
    // Null for -1 and for any index that names no entry.
    DatabaseEntry* getEntry(int index) const;
    // The flat position of an index, -1 when none.
    int getRealIndex(int index) const;
    SubDatabase* getSubDatabase(const DatabaseEntry* entry) const;
    String getEntryString(const String& name, const String& key, const String& prefix = String());
    DatabaseEntry* getFirstEntryOfType(DatabaseEntryType type) const;
    DatabaseEntry* getNextEntryOfType(const DatabaseEntry* entry) const;
    // A run-time entry in the parent slot of the given entry's file; null when
    // that file has no parent slot.
    DatabaseEntry* createEntry(const String& name, const DatabaseEntry* entry);

    const EnumNames<DatabaseEntryType>& getTypeNames() const { return typeNames_; }
    // Grows whenever what a lookup may answer changes (a pair added, an
    // override met, a database made or taken down): what was read from the
    // entries before is stale once it moves.
    static uint64_t getRevision() { return revision_; }
    int getEntryCount() const { return entries_.count(); }
    DatabaseEntry* getEntryAt(int flatPosition) const
    {
        return entries_.validIndex(flatPosition) ? entries_[static_cast<size_t>(flatPosition)] : nullptr;
    }

private:
    friend class DatabaseEntry;
    friend class EntryVisits;
    Database();
    ~Database();

    DatabaseEntry* findEntryExcept(const String& fullName, const DatabaseEntry* skip);
    SubDatabase* getSlot(int index) const;
    bool claimSlot(const String& fileName, int index, int parentIndex, bool fileSlot);
    bool store(DatabaseEntry* entry, SubDatabase* slot);
    void loadFile(const String& fileName);

    Array<DatabaseEntry*> entries_;
    Array<SubDatabase*> subDatabases_;
    SubDatabase* current_ = nullptr;
    int lastHit_ = -1;
    EnumNames<DatabaseEntryType> typeNames_;
    // Flat positions of each name, ascending: answers the name scan in one
    // step. Most names are unique; the positions after the first are kept aside.
    struct NamePositions {
        int first = -1;
        int more = -1; // into morePositions_, -1 when the name is unique
    };
    std::unordered_map<String, NamePositions, NoCaseHash, NoCaseEqual> nameIndex_;
    std::vector<std::vector<int>> morePositions_;
    bool lookupCapReported_ = false;
    static inline uint64_t revision_ = 0;
};

extern Database* gDatabase;
