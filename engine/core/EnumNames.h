// Names of enumeration values, both ways: the words data files use and the
// numbers the code keeps. Names match case-blind and the first match wins.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/EnumLookup.h"
#include "engine/core/String.h"

// A copy of the name of the value, or its translation token; out of range gives
// an empty text.
String fixedEnumNumToName(const String* names, int count, int value, bool translate);

// A table filled at run time by its owner: one setup, then one set per value.
template <class T>
class EnumNames {
public:
    static_assert(sizeof(T) == sizeof(int32_t), "EnumNames holds 32-bit enumerations");

    EnumNames() = default;

    T setup(const String& enumName, int count, T defaultValue)
    {
        enumName_ = enumName;
        names_.resize(count > 0 ? static_cast<size_t>(count) : 0);
        default_ = defaultValue;
        return default_;
    }

    void set(T value, const String& name)
    {
        const int v = static_cast<int>(value);
        if (names_.validIndex(v))
            names_[static_cast<size_t>(v)] = name;
    }

    T nameToNum(const String& name, bool quiet = false, bool quietIfEmpty = false) const
    {
        return static_cast<T>(enumNameToNum(name, names_.data(), names_.count(), static_cast<int>(default_), enumName_,
                                            quiet || (quietIfEmpty && name.empty())));
    }

    String numToName(T value, bool translate = false) const
    {
        return fixedEnumNumToName(names_.data(), names_.count(), static_cast<int>(value), translate);
    }

    int count() const { return names_.count(); }
    const String& getEnumName() const { return enumName_; }
    T getDefault() const { return default_; }

private:
    String enumName_;
    Array<String> names_;
    T default_{};
};
