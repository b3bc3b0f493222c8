// Case-blind hashing and comparison of whole names, for lookup tables keyed by
// a name: the name hash of String (a plain sum) collides far too often to key a
// table by itself, so these mix the lowered bytes a word at a time.
#pragma once

#include <cstddef>

#include "engine/core/String.h"

// A name with its case-blind hash worked out once, to look it up in several tables.
struct HashedName {
    explicit HashedName(const String& n);
    const String& name;
    size_t hash;
};

struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(const String& s) const;
    size_t operator()(const HashedName& h) const { return h.hash; }
};

struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(const String& a, const String& b) const;
    bool operator()(const HashedName& a, const String& b) const { return (*this)(a.name, b); }
    bool operator()(const String& a, const HashedName& b) const { return (*this)(a, b.name); }
};
