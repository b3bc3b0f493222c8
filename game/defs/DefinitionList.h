// The records of one kind of definition, in database order, owned by the list:
// they go with it.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/database/Database.h"

template <class Record>
class DefinitionList {
public:
    // Told each record's list position once it has read its entry and joined.
    using Joined = void (*)(Record& record, int index);

    DefinitionList() = default;
    ~DefinitionList() { records_.deleteMembers(); }
    DefinitionList(const DefinitionList&) = delete;
    DefinitionList& operator=(const DefinitionList&) = delete;

    // Every entry of the type, in flat order, becomes a record that has read its
    // entry. Each reads before the next is made, so it finds only the records
    // made before it.
    void load(DatabaseEntryType type, Joined joined = nullptr)
    {
        if (!gDatabase)
            return;
        for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(type); e; e = gDatabase->getNextEntryOfType(e)) {
            Record* record = new Record();
            record->setDefinition(e);
            add(record);
            if (joined)
                joined(*record, count() - 1);
        }
    }
    // For records made another way; the list takes the record over.
    void add(Record* record) { records_.push_back(record); }

    int count() const { return records_.count(); }
    bool empty() const { return records_.empty(); }
    // Null outside the list.
    Record* at(int index) const { return records_.validIndex(index) ? records_[static_cast<size_t>(index)] : nullptr; }
    // The first record whose entry has exactly this name (case counts); -1 when none.
    int indexOfEntryName(const String& name) const
    {
        const uint32_t hash = name.getHash();
        for (int i = 0; i < count(); ++i) {
            const DatabaseEntry* e = records_[static_cast<size_t>(i)]->getDefinition();
            if (e && e->getNameHash() == hash && e->getName() == name)
                return i;
        }
        return -1;
    }
    Record* findByEntryName(const String& name) const { return at(indexOfEntryName(name)); }

    const Array<Record*>& records() const { return records_; }
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

private:
    Array<Record*> records_;
};
