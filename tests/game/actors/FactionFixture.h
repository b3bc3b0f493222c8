// A faction system over a small database of the test's own: thresholds 20, 40,
// 60 and 80, a change of -10 per kill, and the factions the test writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/database/Database.h"
#include "game/actors/FactionSystem.h"
#include "tests/support/ReportCapture.h"

class FactionTest : public ::testing::Test {
public:
    static constexpr const char* kSettings = R"(
FactionSystem {
    ChangePerKill -10
    MaxHateReputation 20
    MaxDislikeReputation 40
    MinLikeReputation 60
    MinLoveReputation 80
    PlayerFactionName "Heroes"
    NpcFactionName "Folk"
}
)";

protected:
    void TearDown() override
    {
        FactionSystem::destroy();
        Database::destroy();
    }

    // The entries, then the system built from them; what it reported stays in capture.
    void build(const std::string& entries)
    {
        Database::create();
        gDatabase->beginSubDatabase("factions.gdb", 0, -1);
        gDatabase->readEntries(entries.data(), static_cast<int>(entries.size()));
        ReportCapture capture;
        FactionSystem::create();
        errors = capture.errors();
        factions = gFactionSystem;
    }
    int index(const char* name) const { return factions->getFactionIndex(name); }
    float reputation(const char* a, const char* b) const { return factions->getReputation(index(a), index(b)); }

    FactionSystem* factions = nullptr;
    std::vector<String> errors;
};
