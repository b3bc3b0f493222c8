#include "engine/database/Database.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/core/NoCaseHash.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"

Database* gDatabase = nullptr;

namespace {

const char* const kEntryTypeNames[] = {
#define GV_ENTRY_TYPE_TEXT(id) #id,
    GV_DATABASE_ENTRY_TYPE_NAMES(GV_ENTRY_TYPE_TEXT)
#undef GV_ENTRY_TYPE_TEXT
};
static_assert(sizeof(kEntryTypeNames) / sizeof(kEntryTypeNames[0]) == kDatabaseEntryTypeCount);

const String kEmpty;

// The number at the start of the text, as the token parser reads one.
float leadingFloat(const String& text) { return text.toFloat(); }

// The platform ends the program; without one (tools, tests) the line is
// reported and the caller refuses what it was given.
void databaseCriticalError(const String& message)
{
    if (gPlatformSystem)
        gPlatformSystem->criticalError(message);
    reportError(message.ends_with('\n') ? "%s" : "%s\n", message.c_str());
}

} // namespace

// Which entries one lookup has met: on its current path (a second meeting is a
// loop) or searched through already (a diamond, nothing more to find there).
// A lookup meets at most Database::kMaxEntriesPerLookup entries; what lies
// beyond is not searched, and the first time that happens it is reported.
class EntryVisits {
public:
    enum State : uint8_t { kUnseen = 0, kOnPath = 1, kDone = 2 };

    State get(const DatabaseEntry* e) const
    {
        for (int i = 0; i < count_; ++i)
            if (items_[i].entry == e)
                return items_[i].state;
        return kUnseen;
    }

    void set(const DatabaseEntry* e, State state)
    {
        for (int i = 0; i < count_; ++i)
            if (items_[i].entry == e) {
                items_[i].state = state;
                return;
            }
        if (count_ < kMax)
            items_[count_++] = {e, state};
    }

    // Marks the entry as met; false when it must not be searched (again), or
    // when the lookup has met as many entries as one may.
    bool enter(const DatabaseEntry* e)
    {
        switch (get(e)) {
        case kOnPath: e->reportLoop(); return false;
        case kDone: return false;
        default:
            if (count_ >= kMax) {
                reportCap(items_[0].entry);
                return false;
            }
            set(e, kOnPath);
            return true;
        }
    }

private:
    static constexpr int kMax = Database::kMaxEntriesPerLookup;
    // Named after the entry the lookup began at.
    static void reportCap(const DatabaseEntry* e)
    {
        if (!gDatabase || gDatabase->lookupCapReported_)
            return;
        gDatabase->lookupCapReported_ = true;
        reportError("Database entry %s reaches more than %d entries through its bases and overrides; the ones "
                    "beyond are not searched!\n",
                    e->getName().c_str(), kMax);
    }
    struct Item {
        const DatabaseEntry* entry;
        State state;
    };
    Item items_[kMax];
    int count_ = 0;
};

namespace {

// Calls fn on the entry and then on each base up the chain until fn returns
// true; a chain that comes back to an entry ends there with one error line.
template <class Fn>
void walkBaseChain(const DatabaseEntry* entry, Fn&& fn)
{
    EntryVisits visits;
    for (const DatabaseEntry* e = entry; e; e = e->getBase()) {
        if (!visits.enter(e))
            return;
        if (fn(e))
            return;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// DatabaseEntry

DatabaseEntry::DatabaseEntry(const String& name) : name_(name), nameHash_(name.getHash()) {}

DatabaseEntry::~DatabaseEntry()
{
    for (const OwnKey& own : keyValues_)
        delete own.pair;
}

void DatabaseEntry::reportLoop() const
{
    if (loopReported_)
        return;
    loopReported_ = true;
    reportError("Database entry %s loops back to itself through its bases or overrides!\n", name_.c_str());
}

const KeyValue* DatabaseEntry::findOwnKeyValue(const String& key, uint32_t hash) const
{
    // The word-wise comparison: every field of every entity made comes through here.
    if (!mayHaveOwnKey(hash))
        return nullptr;
    for (const OwnKey& own : keyValues_)
        if (own.hash == hash && NoCaseEqual()(own.pair->key, key))
            return own.pair;
    return nullptr;
}

const KeyValue* DatabaseEntry::findKeyValue(const String& key) const { return findKeyValue(key, key.getHash()); }

const KeyValue* DatabaseEntry::findKeyValue(const DatabaseKey& key) const { return findKeyValue(key.text, key.hash); }

const KeyValue* DatabaseEntry::findKeyValue(const String& key, uint32_t hash) const
{
    // Most lookups meet no override: the own pairs, then the base's, in a plain walk.
    const DatabaseEntry* e = this;
    for (int steps = 0; e && e->overrides_.empty() && steps < Database::kMaxEntriesPerLookup; ++steps) {
        if (const KeyValue* kv = e->findOwnKeyValue(key, hash))
            return kv;
        e = e->base_;
    }
    if (!e)
        return nullptr;

    // Depth-first over the overrides, then the own pairs, then the base. A
    // lookup meets at most kMaxEntriesPerLookup entries, so the stack is bounded.
    struct Frame {
        const DatabaseEntry* entry;
        int next; // overrides still to search, then the own pairs and the base
    };
    EntryVisits visits;
    Frame stack[Database::kMaxEntriesPerLookup + 1];
    int depth = 0;
    visits.enter(this);
    stack[depth++] = {this, 0};
    while (depth > 0) {
        Frame& frame = stack[depth - 1];
        e = frame.entry;
        const int overrides = e->overrides_.count();
        if (frame.next < overrides) {
            const DatabaseEntry* o = e->overrides_[static_cast<size_t>(frame.next++)];
            if (visits.enter(o))
                stack[depth++] = {o, 0};
            continue;
        }
        if (frame.next == overrides) {
            ++frame.next;
            if (const KeyValue* kv = e->findOwnKeyValue(key, hash))
                return kv;
            if (e->base_ && visits.enter(e->base_)) {
                stack[depth++] = {e->base_, 0};
                continue;
            }
        }
        visits.set(e, EntryVisits::kDone);
        --depth;
    }
    return nullptr;
}

namespace {

const String& textOf(const KeyValue* kv) { return kv ? kv->value : kEmpty; }

int intOf(const KeyValue* kv, int defaultValue) { return kv && !kv->value.empty() ? kv->value.toInt() : defaultValue; }

float floatOf(const KeyValue* kv, float defaultValue)
{
    return kv && !kv->value.empty() ? leadingFloat(kv->value) : defaultValue;
}

} // namespace

const String& DatabaseEntry::getString(const String& key) const { return textOf(findKeyValue(key)); }

const String& DatabaseEntry::getString(const DatabaseKey& key) const { return textOf(findKeyValue(key)); }

int DatabaseEntry::getInt(const String& key, int defaultValue) const { return intOf(findKeyValue(key), defaultValue); }

int DatabaseEntry::getInt(const DatabaseKey& key, int defaultValue) const
{
    return intOf(findKeyValue(key), defaultValue);
}

float DatabaseEntry::getFloat(const String& key, float defaultValue) const
{
    return floatOf(findKeyValue(key), defaultValue);
}

float DatabaseEntry::getFloat(const DatabaseKey& key, float defaultValue) const
{
    return floatOf(findKeyValue(key), defaultValue);
}

template <class T, class Convert>
void DatabaseEntry::collectValues(const String& key, uint32_t hash, Array<T>& out, bool clear, bool stop,
                                  Convert&& convert) const
{
    if (clear)
        out.clear();
    walkBaseChain(this, [&](const DatabaseEntry* e) {
        if (e->mayHaveOwnKey(hash))
            for (const OwnKey& own : e->keyValues_)
                if (own.hash == hash && NoCaseEqual()(own.pair->key, key))
                    out.push_back(convert(own.pair->value));
        // The stop rule looks at the output, so values it held before count too.
        return stop && !out.empty();
    });
}

namespace {

String copyText(const String& v) { return v; }

int toInteger(const String& v) { return v.toInt(); }

} // namespace

void DatabaseEntry::getStringValues(const String& key, Array<String>& out, bool clear, bool stop) const
{
    collectValues(key, key.getHash(), out, clear, stop, copyText);
}

void DatabaseEntry::getStringValues(const DatabaseKey& key, Array<String>& out, bool clear, bool stop) const
{
    collectValues(key.text, key.hash, out, clear, stop, copyText);
}

void DatabaseEntry::getIntValues(const String& key, Array<int>& out, bool clear, bool stop) const
{
    collectValues(key, key.getHash(), out, clear, stop, toInteger);
}

void DatabaseEntry::getFloatValues(const String& key, Array<float>& out, bool clear, bool stop) const
{
    collectValues(key, key.getHash(), out, clear, stop, leadingFloat);
}

void DatabaseEntry::getFloatValues(const DatabaseKey& key, Array<float>& out, bool clear, bool stop) const
{
    collectValues(key.text, key.hash, out, clear, stop, leadingFloat);
}

DatabaseEntryType DatabaseEntry::getType() const
{
    DatabaseEntryType type = kDatabaseEntryTypeNone;
    walkBaseChain(this, [&](const DatabaseEntry* e) {
        type = e->type_;
        return type != kDatabaseEntryTypeNone;
    });
    return type;
}

bool DatabaseEntry::isDerivedFrom(const DatabaseEntry* entry) const
{
    if (!entry || entry == this || !base_)
        return false;
    bool found = false;
    walkBaseChain(base_, [&](const DatabaseEntry* e) {
        found = e == entry;
        return found;
    });
    return found;
}

void DatabaseEntry::addKeyValue(const String& key, const String& value)
{
    ++Database::revision_;
    if (key == "Base") {
        base_ = gDatabase ? gDatabase->findEntryExcept(value, this) : nullptr;
        return;
    }
    if (key == "Type") {
        type_ = gDatabase ? gDatabase->getTypeNames().nameToNum(value) : kDatabaseEntryTypeNone;
        return;
    }
    if (key == "BaseOnly") {
        baseOnly_ = value.toInt() != 0 ? 1 : 0;
        return;
    }
    const uint32_t hash = key.getHash();
    keyValues_.push_back(OwnKey{hash, new KeyValue{key, value}});
    ownKeyBits_[(hash >> 6) & 1] |= uint64_t{1} << (hash & 63);
}

// ---------------------------------------------------------------------------
// Database

Database::Database()
{
    ++revision_;
    typeNames_.setup("DatabaseEntryType", kDatabaseEntryTypeCount, kDatabaseEntryTypeNone);
    for (int i = 0; i < kDatabaseEntryTypeCount; ++i)
        typeNames_.set(static_cast<DatabaseEntryType>(i), kEntryTypeNames[i]);
}

Database::~Database()
{
    ++revision_;
    entries_.deleteMembers();
    subDatabases_.deleteMembers();
}

void Database::create()
{
    delete gDatabase;
    gDatabase = new Database();
}

void Database::destroy()
{
    delete gDatabase;
    gDatabase = nullptr;
}

SubDatabase* Database::getSlot(int index) const
{
    return subDatabases_.validIndex(index) ? subDatabases_[static_cast<size_t>(index)] : nullptr;
}

bool Database::claimSlot(const String& fileName, int index, int parentIndex, bool fileSlot)
{
    if (index < 0 || index > kMaxSubDatabaseIndex) {
        databaseCriticalError(String::format("SubDatabase %s index %d out of range!", fileName.c_str(), index));
        return false;
    }
    if (getSlot(index)) {
        databaseCriticalError(String::format("SubDatabase %s has a duplicate index %d!", fileName.c_str(), index));
        return false;
    }
    if (subDatabases_.count() <= index)
        subDatabases_.resize(static_cast<size_t>(index) + 1, nullptr);
    SubDatabase* slot = new SubDatabase;
    slot->name = fileName;
    slot->index = index;
    slot->parentIndex = parentIndex;
    // A parent slot is placed where its first run-time entry goes.
    slot->firstFlatPosition = fileSlot ? entries_.count() : -1;
    subDatabases_[static_cast<size_t>(index)] = slot;
    if (fileSlot)
        current_ = slot;
    return true;
}

int Database::beginSubDatabase(const String& fileName, int index, int parentIndex)
{
    current_ = nullptr;
    if (parentIndex != -1 && !claimSlot(fileName, parentIndex, -1, false))
        return -1;
    // The next free index is counted after the parent slot is taken.
    if (index == -1)
        index = subDatabases_.count();
    if (!claimSlot(fileName, index, parentIndex, true))
        return -1;
    return index;
}

bool Database::store(DatabaseEntry* entry, SubDatabase* slot)
{
    // The ordinal has 16 bits: one more entry would take the next slot's first index.
    if (slot->entryCount >= kMaxEntriesPerSubDatabase) {
        databaseCriticalError(
            String::format("SubDatabase %s has more than %d entries!", slot->name.c_str(), kMaxEntriesPerSubDatabase));
        return false;
    }
    ++revision_;
    const int position = entries_.count();
    entry->index_ = (slot->index << 16) + slot->entryCount;
    entry->flatPosition_ = position;
    ++slot->entryCount;
    if (slot->firstFlatPosition < 0)
        slot->firstFlatPosition = position;
    slot->flatPositions.push_back(position);
    entries_.push_back(entry);
    NamePositions& positions = nameIndex_[entry->name_];
    if (positions.first < 0) {
        positions.first = position;
    } else {
        if (positions.more < 0) {
            positions.more = static_cast<int>(morePositions_.size());
            morePositions_.emplace_back();
        }
        morePositions_[static_cast<size_t>(positions.more)].push_back(position);
    }
    return true;
}

void Database::compactTables()
{
    std::unordered_map<String, NamePositions, NoCaseHash, NoCaseEqual> compact;
    compact.reserve(nameIndex_.size());
    for (const DatabaseEntry* entry : entries_) {
        auto it = nameIndex_.find(entry->name_);
        if (it != nameIndex_.end() && it->second.first == entry->flatPosition_)
            compact.emplace(it->first, it->second);
    }
    nameIndex_.swap(compact);
}

DatabaseEntry* Database::findEntry(const String& name, const String& prefix)
{
    if (prefix.empty())
        return findEntryExcept(name, nullptr);
    return findEntryExcept(prefix + name, nullptr);
}

DatabaseEntry* Database::findEntryExcept(const String& fullName, const DatabaseEntry* skip)
{
    if (fullName.empty())
        return nullptr;
    auto it = nameIndex_.find(fullName);
    if (it == nameIndex_.end())
        return nullptr;
    const NamePositions& positions = it->second;
    DatabaseEntry* found = nullptr;
    if (positions.more < 0) {
        DatabaseEntry* only = entries_[static_cast<size_t>(positions.first)];
        found = only != skip ? only : nullptr;
    } else {
        // The scan starts at the last hit's sub-database and wraps around to 0:
        // the first position at or after the start, else the first of all.
        int start = 0;
        if (lastHit_ >= 0)
            if (SubDatabase* slot = getSlot(lastHit_ >> 16))
                start = std::max(slot->firstFlatPosition, 0);
        std::vector<int> all;
        all.reserve(morePositions_[static_cast<size_t>(positions.more)].size() + 1);
        all.push_back(positions.first);
        const std::vector<int>& more = morePositions_[static_cast<size_t>(positions.more)];
        all.insert(all.end(), more.begin(), more.end());
        auto from = std::lower_bound(all.begin(), all.end(), start);
        for (auto p = from; p != all.end() && !found; ++p)
            if (entries_[static_cast<size_t>(*p)] != skip)
                found = entries_[static_cast<size_t>(*p)];
        for (auto p = all.begin(); p != from && !found; ++p)
            if (entries_[static_cast<size_t>(*p)] != skip)
                found = entries_[static_cast<size_t>(*p)];
    }
    if (found)
        lastHit_ = found->index_;
    return found;
}

int Database::getRealIndex(int index) const
{
    if (index < 0)
        return -1;
    SubDatabase* slot = getSlot(index >> 16);
    const int ordinal = index & 0xFFFF;
    if (!slot || !slot->flatPositions.validIndex(ordinal))
        return -1;
    return slot->flatPositions[static_cast<size_t>(ordinal)];
}

DatabaseEntry* Database::getEntry(int index) const { return getEntryAt(getRealIndex(index)); }

SubDatabase* Database::getSubDatabase(const DatabaseEntry* entry) const
{
    return entry && entry->index_ >= 0 ? getSlot(entry->index_ >> 16) : nullptr;
}

String Database::getEntryString(const String& name, const String& key, const String& prefix)
{
    DatabaseEntry* entry = findEntry(name, prefix);
    return entry ? entry->getString(key) : String();
}

DatabaseEntry* Database::getFirstEntryOfType(DatabaseEntryType type) const
{
    for (DatabaseEntry* e : entries_)
        if (!e->isBaseOnly() && e->getType() == type)
            return e;
    return nullptr;
}

DatabaseEntry* Database::getNextEntryOfType(const DatabaseEntry* entry) const
{
    if (!entry || getEntryAt(entry->flatPosition_) != entry)
        return nullptr;
    const DatabaseEntryType type = entry->getType();
    for (int i = entry->flatPosition_ + 1; i < entries_.count(); ++i) {
        DatabaseEntry* e = entries_[static_cast<size_t>(i)];
        if (!e->isBaseOnly() && e->getType() == type)
            return e;
    }
    return nullptr;
}

DatabaseEntry* Database::createEntry(const String& name, const DatabaseEntry* entry)
{
    SubDatabase* own = getSubDatabase(entry);
    if (!own || own->parentIndex == -1)
        return nullptr;
    SubDatabase* parent = getSlot(own->parentIndex);
    if (!parent)
        return nullptr;
    DatabaseEntry* created = new DatabaseEntry(name);
    created->createdAtRunTime_ = 1;
    if (!store(created, parent)) {
        delete created;
        return nullptr;
    }
    return created;
}

void Database::readEntries(const char* text, int length)
{
    if (!current_ || !text || length <= 0)
        return;
    TokenParser parser;
    parser.setText(text, length, false);
    String name, token, overridden, key, value;
    while (parser.getToken(name, true)) {
        DatabaseEntry* entry = new DatabaseEntry(name);
        overridden.clear();
        // The token after the name stands for the opening brace, unless it
        // announces an override; then the brace follows the overridden name.
        if (parser.getToken(token, true) && token.compareNoCase("overrides") == 0) {
            parser.getToken(overridden, false);
            parser.getToken(token, true);
        }
        // A pair stands on one line: a key without a value ends the entry, and
        // reading goes on behind the key as if a new entry began.
        while (parser.getToken(key, true) && !key.empty() && key != "}") {
            if (!parser.getToken(value, false))
                break;
            entry->addKeyValue(key, value);
        }
        if (!store(entry, current_)) {
            delete entry;
            current_ = nullptr;
            return;
        }
        if (DatabaseEntry* target = findEntryExcept(overridden, entry)) {
            target->overrides_.push_back(entry);
            ++revision_;
        }
    }
}

void Database::readFileList(const char* text, int length, Array<DatabaseFileLine>& out)
{
    out.clear();
    if (!text || length <= 0)
        return;
    TokenParser parser;
    parser.setText(text, length, false);
    DatabaseFileLine line;
    while (parser.getToken(line.name, true)) {
        line.index = 0;
        line.parentIndex = -1;
        parser.getInt(line.index, false);
        parser.getInt(line.parentIndex, false);
        out.push_back(line);
    }
}

void Database::loadFile(const String& fileName)
{
    std::vector<char> text;
    // A file that cannot be read, or is empty, is skipped; its index stays taken.
    if (!gFileSystem || !gFileSystem->readFile("Database/" + fileName, text))
        return;
    // A file of a few huge words can ask for more memory than there is: the
    // rest of that file is lost, not the program.
    try {
        readEntries(text.data(), static_cast<int>(text.size()));
    } catch (const std::bad_alloc&) {
        reportError("Not enough memory to read Database/%s\n", fileName.c_str());
    }
}

void Database::load()
{
    static const char* const kListName = "Database/database.dbl";
    std::vector<char> list;
    if (!gFileSystem || !gFileSystem->fileExists(kListName)) {
        databaseCriticalError("Couldn't find Database/database.dbl!\n");
        return;
    }
    // The file system reports a damaged list; an empty one lists nothing.
    static_cast<void>(gFileSystem->readFile(kListName, list));

    Array<DatabaseFileLine> lines;
    readFileList(list.data(), static_cast<int>(list.size()), lines);
    for (const DatabaseFileLine& line : lines) {
        if (beginSubDatabase(line.name, line.index, line.parentIndex) < 0)
            return;
        loadFile(line.name);
    }

    // The other database files of the folder and the archives, in case-blind
    // name order. A name that differs from a listed one only in case is the
    // same file on a case-blind folder, so it is not loaded again.
    Array<String> others;
    gFileSystem->listFiles("Database", "gdb", others, kDirAssets, false, false, true);
    std::stable_sort(others.begin(), others.end(),
                     [](const String& a, const String& b) { return a.compareNoCase(b) < 0; });
    Array<String> loaded;
    for (const DatabaseFileLine& line : lines)
        loaded.push_back(line.name);
    for (const String& name : others) {
        if (std::any_of(loaded.begin(), loaded.end(), [&](const String& l) { return l.compareNoCase(name) == 0; }))
            continue;
        loaded.push_back(name);
        if (beginSubDatabase(name, -1, -1) < 0)
            return;
        loadFile(name);
    }
    current_ = nullptr;
    compactTables();
}
