// A family of database keys formed from a prefix, the name of each value of an
// enumeration and a suffix ("XpMultMonster" + "Normal", ...), spelled and hashed
// once so that every entry reading the family reuses them.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/EnumNames.h"
#include "engine/database/Database.h"

class KeyFamily {
public:
    KeyFamily(const String& prefix, const String* names, int count, const String& suffix = String());

    template <class T>
    KeyFamily(const String& prefix, const EnumNames<T>& table, const String& suffix = String())
    {
        keys_.reserve(static_cast<size_t>(table.count()));
        for (int i = 0; i < table.count(); ++i)
            keys_.emplace_back(prefix + table.numToName(static_cast<T>(i)) + suffix);
    }

    int count() const { return keys_.count(); }
    // The key of one value; the value must lie in 0..count() - 1.
    const DatabaseKey& operator[](int value) const { return keys_[static_cast<size_t>(value)]; }

private:
    Array<DatabaseKey> keys_;
};
