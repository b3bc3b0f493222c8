#include "engine/core/ColorType.h"

#include <unordered_map>

#include "engine/core/NoCaseHash.h"

namespace {

const String* colorTypeNames()
{
    // Built on first use so that lookups from other static initialisers are safe.
    static const String names[kColorTypeCount] = {
#define GV_COLOR_NAME(name, r, g, b) #name,
        GV_NAMED_COLORS(GV_COLOR_NAME)
#undef GV_COLOR_NAME
            "",
    };
    return names;
}

} // namespace

ColorType colorTypeFromName(const String& name)
{
    // Every light and tint of every entity made asks: a table rather than a
    // walk through the 149 names. The first of two equal names wins, as the walk had it.
    static const std::unordered_map<String, int, NoCaseHash, NoCaseEqual> byName = [] {
        std::unordered_map<String, int, NoCaseHash, NoCaseEqual> table;
        const String* names = colorTypeNames();
        for (int i = 0; i < kColorTypeCount; ++i)
            table.emplace(names[i], i);
        return table;
    }();
    const auto found = byName.find(name);
    return found == byName.end() ? kColorNone : static_cast<ColorType>(found->second);
}
