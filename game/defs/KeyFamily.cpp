/*
 * Builds one key per name, in order; a count of zero or less leaves the family empty.
 */
#include "game/defs/KeyFamily.h"

KeyFamily::KeyFamily(const String& prefix, const String* names, int count, const String& suffix)
{
    keys_.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int i = 0; i < count; ++i)
        keys_.emplace_back(prefix + names[i] + suffix);
}
