// Arbitrary bytes as a configuration file: read with flags allowed, written
// back as user.cfg and read again, every saved variable must come back as it was.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/uservars/UserVarSystem.h"

namespace {

// What the writer keeps of a word: a byte 255 would end the file and a line
// end would end the line. (UTF-16 text narrows to any byte.)
String written(const String& value)
{
    String out;
    for (char c : value) {
        if (static_cast<unsigned char>(c) == 255)
            continue;
        out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    return out;
}

// A quoted word cannot end in a backslash: the parser takes it with the closing quote.
bool representable(const String& word) { return word.empty() || word.back() != '\\'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int>::max() / 2))
        return 0;
    UserVarSystemBase first;
    first.readConfigText(data, static_cast<int>(size), true);
    const String text = first.buildUserConfig();

    UserVarSystemBase second;
    second.readConfigText(text.data(), text.length(), false);
    for (const auto& [name, var] : first.getVars()) {
        if (!var->isSaved() || !representable(var->getName()) || !representable(var->getString()))
            continue;
        const String stored = written(var->getName());
        if (stored.empty())
            continue;
        UserVar* back = second.findVar(stored, "", false);
        if (!back || back->getString() != written(var->getString()))
            __builtin_trap();
    }
    first.printVars();
    first.completeName("a", "");
    return 0;
}
