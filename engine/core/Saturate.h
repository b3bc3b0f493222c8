// Conversions to int for values computed from data: out-of-range results
// saturate instead of being undefined, and a result that is not a number is 0.
#pragma once

#include <cmath>
#include <cstdint>

// Truncates toward zero.
inline int32_t saturatingInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

inline int32_t saturatingInt(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

inline int32_t saturatingMultiply(int32_t a, int32_t b)
{
    const int64_t product = int64_t{a} * b;
    if (product > INT32_MAX)
        return INT32_MAX;
    if (product < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(product);
}
