/*
 * Keeps packed objects in one array sorted by id, then type, an order that the searches,
 * insertion, wildcard removal and state comparison rely on. lowerBound() finds a key's place by
 * binary search; its callers then check whether the entry there really matches. States share
 * objects by pointer, so replacing one here leaves it intact in the others.
 */
#include "net/transport/NetState.h"

#include <algorithm>

#include "net/transport/NetTypes.h"

bool NetState::before(const Entry& e, int type, int id) { return e.key.id != id ? e.key.id < id : e.key.type < type; }

Array<NetState::Entry>::iterator NetState::lowerBound(int type, int id)
{
    return std::lower_bound(entries_.begin(), entries_.end(), 0,
                            [&](const Entry& e, int) { return before(e, type, id); });
}

Array<NetState::Entry>::const_iterator NetState::lowerBound(int type, int id) const
{
    return std::lower_bound(entries_.begin(), entries_.end(), 0,
                            [&](const Entry& e, int) { return before(e, type, id); });
}

PackedDataObject* NetState::find(int type, int id) const
{
    auto it = lowerBound(type, id);
    if (it == entries_.end() || it->key.type != type || it->key.id != id)
        return nullptr;
    return it->object.get();
}

bool NetState::holdsId(int id) const
{
    // Type -1 sorts ahead of every type from 0 up, so this lands on the first entry of the id.
    auto it = lowerBound(-1, id);
    return it != entries_.end() && it->key.id == id;
}

void NetState::store(PackedDataObject* object, int type, int id)
{
    // The pointer gets a new owner here, so an object another state already holds must come
    // through the shared_ptr overload, or it would be deleted twice.
    store(std::shared_ptr<PackedDataObject>(object), type, id);
}

void NetState::store(std::shared_ptr<PackedDataObject> object, int type, int id)
{
    if (!object)
        return;
    auto it = lowerBound(type, id);
    if (it != entries_.end() && it->key.type == type && it->key.id == id)
        it->object = std::move(object);
    else
        entries_.insert(it, Entry{NetKey{type, id}, std::move(object)});
}

bool NetState::remove(int type, int id)
{
    if (type != kNetworkObjectTypeEntity) {
        auto it = lowerBound(type, id);
        if (it == entries_.end() || it->key.type != type || it->key.id != id)
            return false;
        entries_.erase(it);
        return true;
    }
    // An entity's objects go whatever their type: one number names one entity.
    if (id == -1)
        return false;
    auto first = lowerBound(-1, id);
    auto last = first;
    while (last != entries_.end() && last->key.id == id)
        ++last;
    if (first == last)
        return false;
    entries_.erase(first, last);
    return true;
}

// Walks both sorted arrays like a merge, so keys come out in id, then type order, each once.
// Objects are compared by pointer: a fresh object with equal contents still counts as a
// difference.
void NetState::collectDifferences(const NetState& other, Array<NetKey>& out) const
{
    auto a = entries_.begin();
    auto b = other.entries_.begin();
    while (a != entries_.end() || b != other.entries_.end()) {
        if (b == other.entries_.end() || (a != entries_.end() && before(*a, b->key.type, b->key.id))) {
            out.push_back(a->key);
            ++a;
        } else if (a == entries_.end() || before(*b, a->key.type, a->key.id)) {
            out.push_back(b->key);
            ++b;
        } else {
            if (a->object != b->object)
                out.push_back(a->key);
            ++a;
            ++b;
        }
    }
}
