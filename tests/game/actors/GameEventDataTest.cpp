// The game systems with the game: the registry and its kill broadcast, the
// faction and statistics systems made and destroyed with the Game, and the
// sample factions they build.
#include "game/actors/FactionSystem.h"
#include "game/actors/GameSystem.h"
#include "game/actors/StatSystem.h"
#include "game/defs/MonsterType.h"
#include "game/world/World.h"
#include "tests/game/server/GameFixture.h"

namespace {

// Writes down every kill it hears, with a name to tell the listeners apart.
class RecordingSystem : public GameSystem {
public:
    // Registers itself on construction, so a recorder hears kills from the moment it exists. It
    // keeps a reference to the caller's list, which must therefore outlive it.
    RecordingSystem(const char* name, std::vector<std::string>& heard) : name_(name), heard_(heard)
    {
        registerWithGame();
    }
    // Writes one line per kill as name, killer number, victim number and flag, with -1 standing
    // for a null entity. A kill without a killer, of entity 1 with flag 3, becomes "first -1 1 3".
    void onKill(Entity* killer, Entity* victim, int flag) override
    {
        heard_.push_back(name_ + " " + std::to_string(killer ? killer->getEntityNumber() : -1) + " " +
                         std::to_string(victim ? victim->getEntityNumber() : -1) + " " + std::to_string(flag));
    }

private:
    std::string name_;
    // Shared by the recorders of a test, so the order of its lines is also the order in which the
    // systems were called.
    std::vector<std::string>& heard_;
};

} // namespace

TEST_F(GameTest, TheGameMakesItsSystemsAndTakesThemDown)
{
    ASSERT_NE(gGameEventData, nullptr);
    ASSERT_NE(gFactionSystem, nullptr);
    ASSERT_NE(gStatSystem, nullptr);
    // The order counts here: factions come before statistics. The casts bring both globals to the
    // base pointer type that the registry holds.
    EXPECT_EQ(gGameEventData->getSystems(),
              (Array<GameSystem*>{static_cast<GameSystem*>(gFactionSystem), static_cast<GameSystem*>(gStatSystem)}));
    // A second creation makes nothing twice.
    Game::create();
    EXPECT_EQ(gGameEventData->getSystems().count(), 2);

    Game::destroy();
    EXPECT_EQ(gStatSystem, nullptr);
    EXPECT_EQ(gFactionSystem, nullptr);
    EXPECT_EQ(gGameEventData, nullptr);
    EXPECT_EQ(gGame, nullptr);

    // Made again from the sample entries, without a word.
    ReportCapture capture;
    // The capture has to exist before this call, or reports made during creation would be missed.
    Game::create();
    gClassInfoRegistry->setupAll();
    // The fixture's pointer still refers to the game destroyed above, so it must be pointed at the
    // new one.
    game = gGame;
    EXPECT_TRUE(capture.errors().empty()) << capture.joined();
    EXPECT_TRUE(capture.at(kPrintWarning).empty()) << capture.joined();
    EXPECT_EQ(gGameEventData->getSystems().count(), 2);
}

TEST_F(GameTest, AKillReachesEverySystemInOrderAndNoneThatIsGone)
{
    std::vector<std::string> heard;
    Entity* killer = addAt(0, 0.0f, 0.0f);
    Entity* victim = addAt(0, 10.0f, 0.0f);
    // Made on the heap so that it can be destroyed between two broadcasts; second lives until the
    // test body ends, and heard, declared before it, outlives it.
    auto* first = new RecordingSystem("first", heard);
    RecordingSystem second("second", heard);
    gGameEventData->broadcastKill(killer, victim, 0);
    gGameEventData->broadcastKill(nullptr, victim, 3);
    delete first;
    gGameEventData->broadcastKill(killer, nullptr, 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 0 1 0", "second 0 1 0", "first -1 1 3", "second -1 1 3",
                                               "second 0 -1 0"}));
    // The gone one left its place empty; the others keep theirs.
    ASSERT_EQ(gGameEventData->getSystems().count(), 4);
    // Slots 0 and 1 belong to the game's own faction and statistics systems, so the recorders took
    // 2 and 3.
    EXPECT_EQ(gGameEventData->getSystems()[2], nullptr);
    EXPECT_EQ(gGameEventData->getSystems()[3], &second);
}

TEST_F(GameTest, ASystemMadeWithoutARegistryIsInNoLaterOne)
{
    std::vector<std::string> heard;
    // Takes the registry down as well, so the recorder below is constructed while gGameEventData
    // is null.
    Game::destroy();
    {
        // The inner block makes the recorder outlast the registry: its destructor also runs with
        // none in place.
        RecordingSystem alone("alone", heard);
        GameEventData::create();
        // Had the recorder been picked up by this later registry, heard would now hold "alone -1
        // -1 0".
        gGameEventData->broadcastKill(nullptr, nullptr, 0);
        GameEventData::destroy();
    }
    EXPECT_TRUE(heard.empty());
    // Puts a working game back and renews the fixture's pointer, since the test began by
    // destroying the one it was given.
    Game::create();
    gClassInfoRegistry->setupAll();
    game = gGame;
}

TEST_F(GameTest, TheSampleFactionsKeepBeastsAndDeadAgainstEachOtherAndThePlayers)
{
    FactionSystem& f = *gFactionSystem;
    const int players = f.getFactionIndex("Players");
    const int wilds = f.getFactionIndex("Wilds");
    const int barrows = f.getFactionIndex("Barrows");
    const int court = f.getFactionIndex("HollowCourt");
    const int town = f.getFactionIndex("Town");
    EXPECT_EQ(f.getNumFactions(), 5);
    EXPECT_EQ(f.getPlayerFaction(), players);
    EXPECT_EQ(f.getNpcFaction(), town);
    EXPECT_LT(f.getChangePerKill(), 0.0f);
    EXPECT_TRUE(f.canGoToWar(players, wilds));
    EXPECT_FALSE(f.canGoToWar(players, town));
    // Every monster faction the sample's archetypes and types name exists.
    for (int i = 0; i < gGameDefinitions->getNumMonsterTypes(); ++i)
        EXPECT_NE(f.getFactionIndex(gGameDefinitions->getMonsterType(i)->getFactionName()), -1)
            << gGameDefinitions->getMonsterType(i)->getFactionName();

    // Attitudes are directed, from source towards other, so a pair is listed once for each
    // direction that is checked.
    const struct {
        int source, other, attitude;
    } rows[] = {
        {wilds, barrows, kFactionAttitudeHate},   {barrows, wilds, kFactionAttitudeHate},
        {wilds, players, kFactionAttitudeHate},   {barrows, players, kFactionAttitudeHate},
        {court, players, kFactionAttitudeHate},   {players, wilds, kFactionAttitudeHate},
        {players, barrows, kFactionAttitudeHate}, {court, wilds, kFactionAttitudeHate},
        {barrows, court, kFactionAttitudeLove},   {court, barrows, kFactionAttitudeLove},
        {wilds, wilds, kFactionAttitudeLove},     {players, players, kFactionAttitudeLove},
        {town, players, kFactionAttitudeLike},    {players, town, kFactionAttitudeLike},
        {town, wilds, kFactionAttitudeNeutral},   {wilds, town, kFactionAttitudeNeutral},
        {barrows, town, kFactionAttitudeNeutral},
    };
    for (const auto& row : rows)
        EXPECT_EQ(f.getFactionAttitude(row.source, row.other), row.attitude) << row.source << " " << row.other;
    // The Hollow King's court is fond of the barrow dead; the type names its own faction.
    const MonsterType* king = gGameDefinitions->findMonsterType("HollowKing");
    const MonsterType* skeleton = gGameDefinitions->findMonsterType("BarrowSkeleton");
    ASSERT_NE(king, nullptr);
    ASSERT_NE(skeleton, nullptr);
    // Each direction has its own standing: the king's side holds 85 towards the skeleton's, which
    // holds 90 in return.
    EXPECT_FLOAT_EQ(f.getReputationBetween(king, skeleton), 85.0f);
    EXPECT_FLOAT_EQ(f.getReputationBetween(skeleton, king), 90.0f);
}

TEST_F(GameTest, EachWorldStartsFromTheDatabasesStandings)
{
    FactionSystem& f = *gFactionSystem;
    const int players = f.getFactionIndex("Players");
    const int town = f.getFactionIndex("Town");
    const float before = f.getReputation(town, players);
    // Town likes the players in the sample, so its standing is above 0 and this drop really moves
    // it, even though adjustments stop at 0.
    f.adjustReputation(town, players, -50.0f);
    f.getOrCreateFactionIndex("Outlaws");
    // Making the level data resets the faction system: the faction added above is gone, while the
    // database's factions keep their indexes, so town and players can still be used afterwards.
    game->createLevelData();
    EXPECT_EQ(f.getFactionIndex("Outlaws"), -1);
    EXPECT_EQ(f.getFactionIndex("Town"), town);
    EXPECT_FLOAT_EQ(f.getReputation(town, players), before);
}
