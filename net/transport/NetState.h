// What one end holds after one message: for every key (object type, id) the
// packed object as it stood after that message. States share the objects of
// the keys a message did not write, and a stored object never changes, so a
// state costs one pointer per key.
#pragma once

#include <memory>

#include "engine/core/Containers.h"
#include "engine/data/PackedDataObject.h"

struct NetKey {
    int type = 0;
    int id = -1;
    bool operator==(const NetKey&) const = default;
};

class NetState {
public:
    struct Entry {
        NetKey key;
        std::shared_ptr<PackedDataObject> object;
    };

    PackedDataObject* find(int type, int id) const;
    bool contains(int type, int id) const { return find(type, id) != nullptr; }
    // Some object of any type has the id.
    bool holdsId(int id) const;
    // Takes the object; it replaces a stored object of the same key.
    void store(PackedDataObject* object, int type, int id);
    void store(std::shared_ptr<PackedDataObject> object, int type, int id);
    // Type 6 matches every type with that id; id -1 never matches it.
    bool remove(int type, int id);
    void clear() { entries_.clear(); }

    int count() const { return entries_.count(); }
    bool empty() const { return entries_.empty(); }
    const Array<Entry>& getEntries() const { return entries_; }
    // Keys whose object differs from the other state's, added and removed keys included.
    void collectDifferences(const NetState& other, Array<NetKey>& out) const;

private:
    // Sorted by id, then type, so the wildcard removal finds one range.
    static bool before(const Entry& e, int type, int id);
    Array<Entry>::iterator lowerBound(int type, int id);
    Array<Entry>::const_iterator lowerBound(int type, int id) const;

    Array<Entry> entries_;
};
