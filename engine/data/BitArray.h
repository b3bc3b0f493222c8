// Bools stored one bit each: change flags, bool-array fields, feature flags.
#pragma once

#include <vector>

class BitArray : public std::vector<bool> {
public:
    using std::vector<bool>::vector;
    BitArray() = default;

    int count() const { return static_cast<int>(size()); }
};
