// The faction record of a world save from damaged or hostile bytes, in both
// encodings, over a small set of factions; whatever loads must save and load
// back to the same standings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "fuzz/game/FuzzDatabase.h"
#include "game/actors/FactionSystem.h"

namespace {

const char* const kEntries = R"(
FactionSystem { ChangePerKill -2 MaxHateReputation 20 MaxDislikeReputation 40 MinLikeReputation 60
    MinLoveReputation 80 PlayerFactionName "Players" NpcFactionName "Town" }
FPlayers { Type Faction Name "Players" CanGoToWar 1 DefaultReputation 50 ReputationWith FWilds ReputationFWilds 10 }
FWilds { Type Faction Name "Wilds" CanGoToWar 1 DefaultReputation 30 ReputationWith FPlayers ReputationFPlayers 10 }
FTown { Type Faction Name "Town" CanGoToWar 0 DefaultReputation 50 }
)";

void standings(const FactionSystem& f, PackedData& out)
{
    out.clear();
    f.save(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    if (size < 1)
        return 0;
    // The first byte picks the encoding.
    const bool packed = (data[0] & 1) != 0;
    PackedData stream;
    stream.packed = packed;
    stream.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    stream.rewind();

    createFuzzDatabase(kEntries, -1);
    FactionSystem::create();

    PackedData before;
    standings(*gFactionSystem, before);
    const bool loaded = gFactionSystem->load(stream);
    PackedData after;
    standings(*gFactionSystem, after);
    // A failed read changes nothing; loading makes no faction.
    if (!loaded &&
        (before.getSize() != after.getSize() || std::string(before.getData(), static_cast<size_t>(before.getSize())) !=
                                                    std::string(after.getData(), static_cast<size_t>(after.getSize()))))
        std::abort();
    if (gFactionSystem->getNumFactions() != 3)
        std::abort();

    // What was loaded goes through a save and back unchanged (in whole bytes:
    // the packed short form keeps no sign of a zero).
    PackedData saved;
    gFactionSystem->save(saved);
    gFactionSystem->reset();
    saved.rewind();
    if (!gFactionSystem->load(saved))
        std::abort();
    PackedData again;
    standings(*gFactionSystem, again);
    if (std::string(after.getData(), static_cast<size_t>(after.getSize())) !=
        std::string(again.getData(), static_cast<size_t>(again.getSize())))
        std::abort();

    const int players = gFactionSystem->getPlayerFaction();
    for (int other = -1; other <= 3; ++other) {
        gFactionSystem->getFactionAttitude(players, other);
        gFactionSystem->changeStandingsForKill(players, other, -2.0f);
    }

    FactionSystem::destroy();
    Database::destroy();
    return 0;
}
