// Factions: building them from the database, standings and attitudes, wars,
// what a kill changes and the faction record of the world save.
#include <cstring>

#include "engine/data/PackedData.h"
#include "tests/game/actors/FactionFixture.h"

namespace {

// The player's faction, the town's, the dead, a court fond of the dead, and two
// factions that like the dead as much as the heroes or a little more.
const std::string kFactions = std::string(FactionTest::kSettings) + R"(
FHeroes {
    Type Faction
    Name "Heroes"
    CanGoToWar 1
    DefaultReputation 50
    ReputationWith FDead
    ReputationFDead 10
    ReputationWith FFolk
    ReputationFFolk 70
}
FDead {
    Type Faction
    Name "Dead"
    CanGoToWar 1
    DefaultReputation 30
    ReputationWith FHeroes
    ReputationFHeroes 5
}
FCourt {
    Type Faction
    Name "Court"
    CanGoToWar 1
    DefaultReputation 20
    ReputationWith FDead
    ReputationFDead 90
    ReputationWith FHeroes
    ReputationFHeroes 0
}
FFolk {
    Type Faction
    Name "Folk"
    CanGoToWar 0
    DefaultReputation 50
    ReputationWith FDead
    ReputationFDead 60
    ReputationWith FHeroes
    ReputationFHeroes 70
}
FGrove {
    Type Faction
    Name "Grove"
    CanGoToWar 1
    DefaultReputation 50
    ReputationWith FDead
    ReputationFDead 60
    ReputationWith FHeroes
    ReputationFHeroes 40
}
FKin {
    Type Faction
    Name "Kin"
    CanGoToWar 1
    DefaultReputation 50
    ReputationWith FDead
    ReputationFDead 65
    ReputationWith FHeroes
    ReputationFHeroes 65
}
)";

// Every faction's records, for comparing whole states.
std::vector<std::tuple<int, int, float, bool>> standings(const FactionSystem& f)
{
    std::vector<std::tuple<int, int, float, bool>> out;
    for (int i = 0; i < f.getNumFactions(); ++i)
        for (const ReputationData& r : f.getFaction(i)->getReputations())
            out.emplace_back(i, r.faction, r.reputation, r.atWar);
    return out;
}

} // namespace

TEST_F(FactionTest, FactionsAreBuiltInDatabaseOrderWithTheirStandings)
{
    build(std::string(kSettings) + R"(
FA {
    Type Faction
    Name "A"
    CanGoToWar 1
    DefaultReputation 45
    ReputationWith FLate
    ReputationFLate 65
    ReputationWith Nowhere
    ReputationWith FNameless
    ReputationFNameless 99
    ReputationWith FGhost
    ReputationFGhost 12
}
FNameless { CanGoToWar 1 }
FGhost { Name "Ghost" }
FLate {
    Type Faction
    Name "Late"
    CanGoToWar 0
    DefaultReputation 35
}
)");
    EXPECT_TRUE(errors.empty());
    // Late was named by A before its own entry came; a listed entry without a
    // name and a name without an entry are skipped.
    ASSERT_EQ(factions->getNumFactions(), 3);
    EXPECT_EQ(index("A"), 0);
    EXPECT_EQ(index("Late"), 1);
    EXPECT_EQ(index("Ghost"), 2);
    EXPECT_EQ(index("a"), -1) << "names compare with their case";
    EXPECT_EQ(factions->findFaction("Late"), factions->getFaction(1));
    EXPECT_EQ(factions->getFaction(3), nullptr);
    EXPECT_EQ(factions->getFaction(-1), nullptr);

    EXPECT_FLOAT_EQ(reputation("A", "Late"), 65.0f);
    EXPECT_FLOAT_EQ(reputation("A", "Ghost"), 12.0f);
    EXPECT_EQ(factions->getFaction(0)->getReputations().size(), 2u);
    EXPECT_FLOAT_EQ(reputation("A", "A"), 100.0f);
    // Late's own entry is read after A named it; Ghost has none and keeps what a new faction has.
    EXPECT_FLOAT_EQ(reputation("Late", "A"), 35.0f);
    EXPECT_FALSE(factions->getFaction(1)->getCanGoToWar());
    EXPECT_FLOAT_EQ(reputation("Ghost", "A"), 50.0f);
    EXPECT_TRUE(factions->getFaction(2)->getCanGoToWar());
    // The settings name factions that are not there.
    EXPECT_EQ(factions->getPlayerFaction(), -1);
    EXPECT_EQ(factions->getNpcFaction(), -1);
}

TEST_F(FactionTest, AResetForgetsWhatCreaturesNamedAndWhatChanged)
{
    build(kFactions);
    EXPECT_EQ(factions->getPlayerFaction(), index("Heroes"));
    EXPECT_EQ(factions->getNpcFaction(), index("Folk"));
    const auto fromDatabase = standings(*factions);
    const int made = factions->getOrCreateFactionIndex("Wanderers");
    EXPECT_EQ(made, 6);
    EXPECT_EQ(factions->getOrCreateFactionIndex("Wanderers"), made);
    EXPECT_EQ(factions->getOrCreateFaction("Heroes"), factions->getFaction(index("Heroes")));
    factions->adjustReputation(index("Heroes"), index("Dead"), 25.0f);
    factions->declareWar(index("Heroes"), made);

    factions->reset();
    EXPECT_EQ(factions->getNumFactions(), 6);
    EXPECT_EQ(index("Wanderers"), -1);
    EXPECT_EQ(index("Heroes"), 0);
    EXPECT_EQ(index("Grove"), 4);
    EXPECT_EQ(standings(*factions), fromDatabase);
    EXPECT_EQ(factions->getPlayerFaction(), 0);
}

TEST_F(FactionTest, WithoutItsEntryTheSystemSaysSoAndKeepsFactionsApart)
{
    build(R"(
FOne { Type Faction Name "One" DefaultReputation 50 }
FTwo { Type Faction Name "Two" DefaultReputation 50 }
FBlank { Type Faction DefaultReputation 50 }
)");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "FactionSystem database entry not found!\n");
    EXPECT_FLOAT_EQ(factions->getMaxHateReputation(), 20.0f);
    EXPECT_FLOAT_EQ(factions->getMaxDislikeReputation(), 40.0f);
    EXPECT_FLOAT_EQ(factions->getMinLikeReputation(), 60.0f);
    EXPECT_FLOAT_EQ(factions->getMinLoveReputation(), 80.0f);
    EXPECT_FLOAT_EQ(factions->getChangePerKill(), 0.0f);
    // The nameless entry makes a faction of the empty name, which is no player faction.
    EXPECT_EQ(factions->getPlayerFaction(), -1);
    EXPECT_EQ(factions->getNpcFaction(), -1);
    // Strangers at 50 are neutral, not in love.
    EXPECT_EQ(factions->getFactionAttitude(index("One"), index("Two")), kFactionAttitudeNeutral);
    EXPECT_EQ(factions->getFactionAttitude(index("One"), index("One")), kFactionAttitudeLove);
}

TEST_F(FactionTest, TheStandingFallsBetweenTheThresholds)
{
    build(kFactions);
    const int heroes = index("Heroes");
    const int dead = index("Dead");
    const struct {
        float reputation;
        int attitude;
    } rows[] = {
        {-35.0f, 0}, {0.0f, 0},  {19.99f, 0}, {20.0f, 1}, {39.99f, 1}, {40.0f, 2},
        {59.99f, 2}, {60.0f, 3}, {79.99f, 3}, {80.0f, 4}, {100.0f, 4}, {140.0f, 4},
    };
    for (const auto& row : rows) {
        factions->setReputation(heroes, dead, row.reputation);
        EXPECT_EQ(factions->getFactionAttitude(heroes, dead), row.attitude) << row.reputation;
    }
    // A war is hate whatever the standing; peace gives the standing back.
    factions->declareWar(heroes, dead);
    EXPECT_EQ(factions->getFactionAttitude(heroes, dead), kFactionAttitudeHate);
    EXPECT_EQ(factions->getFactionAttitude(dead, heroes), kFactionAttitudeHate);
    factions->makePeace(dead, heroes);
    EXPECT_EQ(factions->getFactionAttitude(heroes, dead), kFactionAttitudeLove);

    // Records, the own faction and the default; none or an unknown faction is neutral.
    EXPECT_EQ(factions->getFactionAttitude(dead, dead), kFactionAttitudeLove);
    EXPECT_EQ(factions->getFactionAttitude(dead, heroes), kFactionAttitudeHate);
    EXPECT_EQ(factions->getFactionAttitude(dead, index("Folk")), kFactionAttitudeDislike);
    EXPECT_EQ(factions->getFactionAttitude(heroes, index("Folk")), kFactionAttitudeLike);
    EXPECT_EQ(factions->getFactionAttitude(-1, heroes), kFactionAttitudeNeutral);
    EXPECT_EQ(factions->getFactionAttitude(dead, -1), kFactionAttitudeNeutral);
    EXPECT_EQ(factions->getFactionAttitude(17, heroes), kFactionAttitudeNeutral);
    // An index past the list is a stranger: the default standing.
    EXPECT_EQ(factions->getFactionAttitude(dead, 17), kFactionAttitudeDislike);
}

TEST_F(FactionTest, IndexesThatNameNoFactionChangeNothing)
{
    build(kFactions);
    const int heroes = index("Heroes");
    const auto before = standings(*factions);
    for (int bad : {-1, 6, 1000}) {
        EXPECT_FLOAT_EQ(factions->getReputation(bad, heroes), 50.0f);
        factions->setReputation(bad, heroes, 3.0f);
        factions->setReputation(heroes, bad, 3.0f);
        factions->adjustReputation(heroes, bad, -30.0f);
        factions->declareWar(heroes, bad);
        factions->declareWar(bad, heroes);
        factions->makePeace(heroes, bad);
        factions->changeStandingsForKill(heroes, bad, -10.0f);
        factions->changeStandingsForKill(bad, heroes, -10.0f);
        EXPECT_FALSE(factions->isAtWar(heroes, bad));
        EXPECT_FALSE(factions->isAtWar(bad, heroes));
        EXPECT_FALSE(factions->canGoToWar(heroes, bad));
        EXPECT_FALSE(factions->canGoToWar(bad, heroes));
    }
    EXPECT_FLOAT_EQ(factions->getReputation(heroes, -1), 50.0f);
    EXPECT_EQ(standings(*factions), before);
    EXPECT_FLOAT_EQ(factions->getReputationBetween(nullptr, nullptr), 50.0f);
}

TEST_F(FactionTest, AdjustmentsStayWithinTheScaleWhileFactionChangesDoNot)
{
    build(kFactions);
    const int heroes = index("Heroes");
    const int dead = index("Dead");
    factions->setReputation(heroes, dead, 90.0f);
    factions->adjustReputation(heroes, dead, 30.0f);
    EXPECT_FLOAT_EQ(reputation("Heroes", "Dead"), 100.0f);
    factions->setReputation(heroes, dead, 10.0f);
    factions->adjustReputation(heroes, dead, -30.0f);
    EXPECT_FLOAT_EQ(reputation("Heroes", "Dead"), 0.0f);
    // A missing record starts from the faction's default.
    factions->adjustReputation(dead, index("Grove"), 15.0f);
    EXPECT_FLOAT_EQ(reputation("Dead", "Grove"), 45.0f);

    Faction* faction = factions->getFaction(heroes);
    faction->changeReputation(dead, -25.0f);
    EXPECT_FLOAT_EQ(faction->getReputation(dead), -25.0f);
    faction->changeReputation(heroes, 15.0f);
    EXPECT_FLOAT_EQ(faction->getReputation(heroes), 115.0f);
}

TEST_F(FactionTest, WarsGoBothWaysAndPeaceMakesNoRecord)
{
    build(kFactions);
    const int heroes = index("Heroes");
    const int grove = index("Grove");
    const int folk = index("Folk");
    EXPECT_TRUE(factions->canGoToWar(heroes, grove));
    EXPECT_FALSE(factions->canGoToWar(heroes, folk));
    EXPECT_FALSE(factions->canGoToWar(folk, heroes));

    // Grove has no record towards Court: peace leaves it so, war makes one at 50.
    const int court = index("Court");
    factions->makePeace(grove, court);
    EXPECT_EQ(factions->getFaction(grove)->findReputation(court), nullptr);
    factions->declareWar(grove, court);
    EXPECT_TRUE(factions->isAtWar(grove, court));
    EXPECT_TRUE(factions->isAtWar(court, grove));
    ASSERT_NE(factions->getFaction(grove)->findReputation(court), nullptr);
    EXPECT_FLOAT_EQ(reputation("Grove", "Court"), 50.0f);
    // Court's record towards Heroes keeps its standing.
    factions->declareWar(court, heroes);
    EXPECT_FLOAT_EQ(reputation("Court", "Heroes"), 0.0f);
    factions->makePeace(heroes, court);
    EXPECT_FALSE(factions->isAtWar(court, heroes));
    EXPECT_FALSE(factions->isAtWar(heroes, court));
    EXPECT_TRUE(factions->isAtWar(grove, court));
}

TEST_F(FactionTest, AKillTurnsTheVictimsFactionAndItsFriendsAgainstTheKiller)
{
    build(kFactions);
    factions->changeStandingsForKill(index("Heroes"), index("Dead"), factions->getChangePerKill());
    // The victim's faction: the whole change, below 0 too.
    EXPECT_FLOAT_EQ(reputation("Dead", "Heroes"), -5.0f);
    // Court loves the dead (90) more than the heroes (0): 90 x -10 / 100.
    EXPECT_FLOAT_EQ(reputation("Court", "Heroes"), -9.0f);
    // Grove likes the dead from exactly the threshold on, the heroes less.
    EXPECT_FLOAT_EQ(reputation("Grove", "Heroes"), 34.0f);
    // Folk likes the heroes better, Kin as well; the heroes do not like the dead.
    EXPECT_FLOAT_EQ(reputation("Folk", "Heroes"), 70.0f);
    EXPECT_FLOAT_EQ(reputation("Kin", "Heroes"), 65.0f);
    EXPECT_FLOAT_EQ(reputation("Heroes", "Heroes"), 100.0f);
    EXPECT_EQ(factions->getFaction(index("Heroes"))->findReputation(index("Heroes")), nullptr);

    // A faction that kills its own holds it against itself.
    factions->changeStandingsForKill(index("Dead"), index("Dead"), -10.0f);
    EXPECT_FLOAT_EQ(reputation("Dead", "Dead"), 90.0f);
}

TEST_F(FactionTest, TheSaveKeepsStandingsAndWarsByName)
{
    build(kFactions);
    factions->setReputation(index("Heroes"), index("Grove"), 66.5f);
    factions->declareWar(index("Heroes"), index("Dead"));
    factions->changeStandingsForKill(index("Heroes"), index("Dead"), -10.0f);
    const auto saved = standings(*factions);
    for (bool packed : {false, true}) {
        PackedData stream;
        stream.packed = packed;
        factions->save(stream);
        factions->reset();
        EXPECT_NE(standings(*factions), saved);
        stream.rewind();
        EXPECT_TRUE(factions->load(stream));
        EXPECT_TRUE(stream.isReadWhole());
        EXPECT_EQ(standings(*factions), saved) << packed;
    }
}

TEST_F(FactionTest, TheSavesByteFormIsFixed)
{
    build(std::string(kSettings) + "FX { Type Faction Name \"X\" }\nFY { Type Faction Name \"Yz\" }\n");
    factions->setReputation(0, 1, 2.0f);
    factions->declareWar(0, 1);
    PackedData stream;
    factions->save(stream);
    const unsigned char expected[] = {
        2,   0,   0, 0,                               // factions
        'X', 0,   1, 0, 0,    0,                      // X, one record
        'Y', 'z', 0, 0, 0,    0,    0x40, 1, 0, 0, 0, // towards Yz: 2.0, at war
        'Y', 'z', 0, 1, 0,    0,    0,                // Yz, one record
        'X', 0,   0, 0, 0x48, 0x42, 1,    0, 0, 0,    // towards X: 50.0, at war
    };
    ASSERT_EQ(stream.getSize(), static_cast<int>(sizeof expected));
    EXPECT_EQ(std::memcmp(stream.getData(), expected, sizeof expected), 0);
}

TEST_F(FactionTest, LoadingDropsWhatTheDatabaseNoLongerHas)
{
    build(kFactions);
    // A save from a game where a creature had named the Wanderers.
    const int wanderers = factions->getOrCreateFactionIndex("Wanderers");
    factions->getFaction(wanderers)->setReputation(index("Heroes"), 1.0f);
    factions->setReputation(index("Heroes"), wanderers, 2.0f);
    factions->setReputation(index("Heroes"), index("Grove"), 77.0f);
    factions->declareWar(index("Court"), index("Grove"));
    PackedData stream;
    factions->save(stream);

    factions->reset();
    // A stored peace ends no war.
    factions->declareWar(index("Heroes"), index("Folk"));
    stream.rewind();
    EXPECT_TRUE(factions->load(stream));
    EXPECT_EQ(factions->getNumFactions(), 6);
    EXPECT_EQ(index("Wanderers"), -1);
    EXPECT_FLOAT_EQ(reputation("Heroes", "Grove"), 77.0f);
    EXPECT_TRUE(factions->isAtWar(index("Grove"), index("Court")));
    EXPECT_TRUE(factions->isAtWar(index("Heroes"), index("Folk")));
    EXPECT_EQ(factions->getFaction(index("Heroes"))->getReputations().size(), 3u);
}

TEST_F(FactionTest, DamagedRecordsChangeNothingAndMarkTheStream)
{
    build(kFactions);
    factions->setReputation(index("Heroes"), index("Grove"), 77.0f);
    factions->declareWar(index("Court"), index("Grove"));
    PackedData good;
    factions->save(good);
    factions->reset();
    const auto fresh = standings(*factions);

    auto loads = [&](const std::string& bytes) {
        PackedData stream;
        stream.setQuiet(true);
        stream.writeBytes(bytes.data(), static_cast<int>(bytes.size()));
        stream.rewind();
        const bool ok = factions->load(stream);
        EXPECT_EQ(ok, !stream.isBad());
        return ok;
    };
    const std::string whole(good.getData(), static_cast<size_t>(good.getSize()));
    ASSERT_TRUE(loads(whole));
    factions->reset();
    // Every cut ends inside a count, a name or a record.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        EXPECT_FALSE(loads(whole.substr(0, cut))) << cut;
        EXPECT_EQ(standings(*factions), fresh) << cut;
    }
    // Counts below 0 or beyond what remains, for factions and for records.
    const std::string countsTooBig[] = {
        std::string("\xff\xff\xff\xff", 4),
        std::string("\xff\xff\xff\x7f", 4) + whole.substr(4),
        std::string("\x01\x00\x00\x00", 4) + "Heroes" + std::string(1, '\0') + std::string("\x00\x00\x00\x80", 4),
        std::string("\x01\x00\x00\x00", 4) + "Heroes" + std::string(1, '\0') + std::string("\x02\x00\x00\x00", 4) +
            "Grove" + std::string(1, '\0') + std::string(8, '\0'),
    };
    for (const std::string& bytes : countsTooBig) {
        EXPECT_FALSE(loads(bytes));
        EXPECT_EQ(standings(*factions), fresh);
    }
}
