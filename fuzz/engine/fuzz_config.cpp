// Arbitrary bytes as a configuration file: read with flags allowed, written
// back as user.cfg and read again, every saved variable must come back exactly
// as it was (unless its line is longer than a line may be).
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/uservars/UserVarSystem.h"

namespace {

// The line user.cfg holds for a variable; longer than a line may be, it is
// refused when read back.
bool fitsOneLine(const UserVar& var)
{
    const String line =
        CommandSystem::encodeArgument(var.getName()) + " " + CommandSystem::encodeArgument(var.getString());
    return line.length() <= UserVarSystemBase::kMaxLineLength;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int>::max() / 2))
        return 0;
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    UserVarSystemBase first;
    first.readConfigText(data, static_cast<int>(size), true);
    const String text = first.buildUserConfig();

    UserVarSystemBase second;
    second.readConfigText(text.data(), text.length(), false);
    for (const auto& [name, var] : first.getVars()) {
        if (!var->isSaved() || !fitsOneLine(*var))
            continue;
        UserVar* back = second.findVar(var->getName(), "", false);
        if (!back || back->getString() != var->getString())
            __builtin_trap();
    }
    first.printVars();
    first.completeName("a", "");
    return 0;
}
