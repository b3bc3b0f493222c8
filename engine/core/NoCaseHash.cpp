/*
 * Hashes and compares names eight bytes at a time, ignoring ASCII case. The hash and the equality
 * test share the same lowering and the same zero-filled tail load, so names that compare equal
 * also hash equal.
 */
#include "engine/core/NoCaseHash.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kLowBits = 0x7f7f7f7f7f7f7f7full;

uint64_t repeated(unsigned char c) { return 0x0101010101010101ull * c; }

// Eight bytes at once with A to Z lowered and everything else kept.
uint64_t lowerWord(uint64_t x)
{
    const uint64_t low = x & kLowBits;
    // Adding 0x3f sets a byte's top bit from 'A' (0x41) up, adding 0x25 from 0x5b up; sums stay
    // below 0x100, so no byte carries into its neighbour.
    const uint64_t atLeastA = low + repeated(0x80 - 'A');
    const uint64_t aboveZ = low + repeated(0x80 - 'Z' - 1);
    const uint64_t upper = ~x & atLeastA & ~aboveZ & kHighBits;
    return x | (upper >> 2);
}

uint64_t loadWord(const char* p, size_t n)
{
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    return w;
}

uint64_t mix(uint64_t h, uint64_t w)
{
    h ^= w;
    h *= 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
}

} // namespace

size_t NoCaseHash::operator()(const String& s) const
{
    const char* p = s.data();
    size_t n = s.size();
    // The length seeds the hash because a zero-filled tail alone cannot tell a short name from one
    // ending in zero bytes.
    uint64_t h = 0x243f6a8885a308d3ull ^ n;
    for (; n >= 8; n -= 8, p += 8)
        h = mix(h, lowerWord(loadWord(p, 8)));
    if (n > 0)
        h = mix(h, lowerWord(loadWord(p, n)));
    return static_cast<size_t>(h);
}

bool NoCaseEqual::operator()(const String& a, const String& b) const
{
    if (a.size() != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    size_t n = a.size();
    for (; n >= 8; n -= 8, p += 8, q += 8)
        if (lowerWord(loadWord(p, 8)) != lowerWord(loadWord(q, 8)))
            return false;
    return n == 0 || lowerWord(loadWord(p, n)) == lowerWord(loadWord(q, n));
}

// Only a reference is kept, so the String must outlive this object and stay unchanged.
HashedName::HashedName(const String& n) : name(n), hash(NoCaseHash()(n)) {}
