// A counted block of integer values indexed by an enumeration (character
// statistics, modifiers, counters). Indexes often come from data files and saves,
// so an index outside the block reads as 0 and writes nothing.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"

class PackedData;

class Stats {
public:
    Stats() = default;
    Stats(const Stats&) = default;
    // Copies this block's count of values; the count stays. A smaller source
    // gives only the values it has, the rest stay as they were.
    Stats& operator=(const Stats& other);

    int getCount() const { return count_; }
    // The getCount values in order, for loops over the whole block.
    const int32_t* data() const { return values_.data(); }
    bool validIndex(int i) const { return i >= 0 && i < count_; }

    // New values are 0; a negative size counts as 0.
    void resize(int n);
    int32_t get(int i) const { return validIndex(i) ? values_[static_cast<size_t>(i)] : 0; }
    void set(int i, int32_t v)
    {
        if (validIndex(i))
            values_[static_cast<size_t>(i)] = v;
    }
    void fill(int32_t v);
    // Sums saturate at the int32 range instead of wrapping.
    void add(int i, int32_t amount);
    // Limited to the ceiling when the ceiling is 1 or more.
    void addCapped(int i, int32_t amount, int32_t ceiling);
    // Not below the floor.
    void subtractFloored(int i, int32_t amount, int32_t floor);

    // The count's values, each a signed 32-bit integer field.
    void write(PackedData& stream) const;
    // The count as a signed 32-bit integer field, then the values.
    void writeCounted(PackedData& stream) const;
    // n values (the count when n is 0) into values 0 onward; values beyond the
    // count are read and dropped.
    void read(PackedData& stream, int n = 0);
    // A stored count c, then min(c, count) values; extra stored values are read
    // and dropped, values beyond c keep their contents. A stored count that the
    // data cannot hold fails the stream's read.
    void readCounted(PackedData& stream);

private:
    int32_t count_ = 0;
    Array<int32_t> values_;
};
