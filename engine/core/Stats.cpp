/*
 * Holds a row of 32-bit integers, changes them with saturating arithmetic and passes them through
 * a PackedData stream. Assignment and reading keep the current length, which resize sets. Surplus
 * input is therefore dropped, and entries without input keep their values.
 */
#include "engine/core/Stats.h"

#include <algorithm>
#include <limits>

#include "engine/core/Saturate.h"
#include "engine/data/PackedData.h"

// Copies only the shared prefix: 3 values assigned to 5 leave the last two untouched.
Stats& Stats::operator=(const Stats& other)
{
    if (this != &other) {
        const int n = std::min(count_, other.count_);
        std::copy_n(other.values_.begin(), n, values_.begin());
    }
    return *this;
}

void Stats::resize(int n)
{
    count_ = std::max(n, 0);
    values_.resize(static_cast<size_t>(count_), 0);
}

void Stats::fill(int32_t v) { std::fill(values_.begin(), values_.end(), v); }

void Stats::add(int i, int32_t amount)
{
    if (validIndex(i))
        set(i, saturatingInt(int64_t{get(i)} + amount));
}

void Stats::addCapped(int i, int32_t amount, int32_t ceiling)
{
    if (!validIndex(i))
        return;
    int64_t sum = int64_t{get(i)} + amount;
    // A ceiling below 1 means no cap; otherwise 50 plus -5 under a ceiling of 30 gives 30.
    if (ceiling >= 1 && sum > ceiling)
        sum = ceiling;
    set(i, saturatingInt(sum));
}

void Stats::subtractFloored(int i, int32_t amount, int32_t floor)
{
    if (!validIndex(i))
        return;
    set(i, saturatingInt(std::max(int64_t{get(i)} - amount, int64_t{floor})));
}

void Stats::write(PackedData& stream) const
{
    for (int i = 0; i < count_; ++i)
        stream.writeInt(get(i), 32);
}

void Stats::writeCounted(PackedData& stream) const
{
    stream.writeInt(count_, 32);
    write(stream);
}

void Stats::read(PackedData& stream, int n)
{
    if (n == 0)
        n = count_;
    const int kept = std::clamp(n, 0, count_);
    stream.readInts(values_.data(), kept);
    // Surplus values are still consumed, so the next read starts after them.
    for (int i = kept; i < n; ++i)
        (void)stream.readInt(32);
}

void Stats::readCounted(PackedData& stream)
{
    int stored = stream.readInt(32);
    if (!stream.checkReadCount(stored, PackedData::kMinIntBits, PackedData::kMinIntBytes))
        return;
    // A stored 0 must not reach read, which would take it as count_ and consume values that belong
    // to later fields.
    if (stored > 0)
        read(stream, stored);
}
