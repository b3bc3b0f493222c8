// Creatures with the sample factions: what they feel towards each other, what
// the spatial queries keep by it, and what their kills do to the standings.
#include "game/actors/FactionSystem.h"
#include "game/actors/GameSystem.h"
#include "tests/game/actors/CreatureFixture.h"

namespace {

class SentientFactionTest : public CreatureTest {
protected:
    static Sentient* creature(const char* faction, float x = 0.0f, int covenant = -1)
    {
        auto* s = new Sentient();
        s->setFaction(faction);
        s->setCovenantIndex(covenant);
        addAt(0, x, 0.0f, s);
        return s;
    }
    static int index(const char* name) { return gFactionSystem->getFactionIndex(name); }
    static float reputation(const char* a, const char* b) { return gFactionSystem->getReputation(index(a), index(b)); }
};

} // namespace

TEST_F(SentientFactionTest, ACreatureJoinsTheFactionItNames)
{
    const int count = gFactionSystem->getNumFactions();
    EXPECT_EQ(creature("Wilds")->getFactionIndex(), index("Wilds"));
    // A name no entry defines makes a faction; the next creature of that name joins it.
    Sentient* first = creature("Drifters");
    EXPECT_EQ(first->getFactionIndex(), count);
    EXPECT_EQ(creature("Drifters")->getFactionIndex(), count);
    EXPECT_EQ(creature("")->getFactionIndex(), -1);
    EXPECT_EQ(gFactionSystem->getNumFactions(), count + 1);
}

TEST_F(SentientFactionTest, AttitudesFollowFactionsAndCovenants)
{
    Sentient* wolf = creature("Wilds");
    Sentient* otherWolf = creature("Wilds");
    Sentient* skeleton = creature("Barrows");
    Sentient* king = creature("HollowCourt");
    Sentient* townsman = creature("Town");
    Sentient* hero = creature("Players");
    Sentient* stray = creature("");
    // A covenant member of a monster faction counts as the player faction.
    Sentient* member = creature("Barrows", 0.0f, 0);
    Entity* crate = addAt(0, 0.0f, 0.0f);
    const struct {
        const char* what;
        Sentient* source;
        Entity* other;
        int attitude;
    } rows[] = {
        {"beasts and dead", wolf, skeleton, kFactionAttitudeHate},
        {"dead and beasts", skeleton, wolf, kFactionAttitudeHate},
        {"beasts and players", wolf, hero, kFactionAttitudeHate},
        {"one faction", wolf, otherWolf, kFactionAttitudeLove},
        {"the dead's lord", skeleton, king, kFactionAttitudeLove},
        {"town and players", townsman, hero, kFactionAttitudeLike},
        {"no faction", stray, wolf, kFactionAttitudeNeutral},
        {"towards no faction", wolf, stray, kFactionAttitudeNeutral},
        {"no creature", wolf, crate, kFactionAttitudeNeutral},
        {"member and town", member, townsman, kFactionAttitudeLike},
        {"member and players", member, hero, kFactionAttitudeLike},
        {"member and beasts", member, wolf, kFactionAttitudeHate},
        {"member and its own monsters", member, skeleton, kFactionAttitudeHate},
        {"beasts and a member", wolf, member, kFactionAttitudeHate},
        {"town and a member", townsman, member, kFactionAttitudeLike},
        {"no source", nullptr, wolf, kFactionAttitudeNeutral},
        {"no other", wolf, nullptr, kFactionAttitudeNeutral},
    };
    for (const auto& row : rows)
        EXPECT_EQ(gFactionSystem->getAttitude(row.source, row.other), row.attitude) << row.what;

    // War is hate, however fond the two were.
    gFactionSystem->declareWar(index("Barrows"), index("HollowCourt"));
    EXPECT_EQ(gFactionSystem->getAttitude(skeleton, king), kFactionAttitudeHate);
    EXPECT_EQ(gFactionSystem->getAttitude(king, skeleton), kFactionAttitudeHate);

    EXPECT_TRUE(townsman->isFriendlyFaction(hero));
    EXPECT_TRUE(wolf->isFriendlyFaction(otherWolf));
    EXPECT_FALSE(wolf->isFriendlyFaction(skeleton));
    EXPECT_FALSE(wolf->isFriendlyFaction(stray));
    EXPECT_FALSE(wolf->isFriendlyFaction(crate));
}

TEST_F(SentientFactionTest, QueriesKeepWhatTheSourceLikesOrDoesNotDislike)
{
    game->resizeLevelData(1);
    Sentient* wolf = creature("Wilds", 0.0f);
    Sentient* otherWolf = creature("Wilds", 10.0f);
    Sentient* skeleton = creature("Barrows", 20.0f);
    Sentient* townsman = creature("Town", 30.0f);
    Sentient* stray = creature("", 40.0f);
    Entity* crate = addAt(0, 50.0f, 0.0f);
    Array<Entity*> found;
    game->findEntities(wolf, 100.0f, kQueryKeepLiked | kQueryExcludeSource, wolf->getPosition(), false, found);
    EXPECT_EQ(found, (Array<Entity*>{otherWolf}));
    // The town is below the beasts' liking but above their dislike.
    game->findEntities(wolf, 100.0f, kQueryKeepNotDisliked | kQueryExcludeSource, wolf->getPosition(), false, found);
    EXPECT_EQ(found, (Array<Entity*>{otherWolf, townsman, stray, crate}));
    game->findEntities(skeleton, 100.0f, kQueryKeepNotDisliked, wolf->getPosition(), false, found);
    EXPECT_EQ(found, (Array<Entity*>{skeleton, townsman, stray, crate}));
    // Anything that is no creature asks nobody.
    game->findEntities(crate, 100.0f, kQueryKeepLiked, wolf->getPosition(), false, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(SentientFactionTest, KillsTurnTheVictimsFactionAndItsFriendsAgainstTheKillers)
{
    Sentient* hero = creature("Players");
    Sentient* skeleton = creature("Barrows");
    Sentient* wolf = creature("Wilds");
    Entity* trap = addAt(0, 0.0f, 0.0f);
    // The sample's change per kill is -2; the court loves the dead (85) and hates the players (0).
    gGameEventData->broadcastKill(hero, skeleton, 0);
    EXPECT_FLOAT_EQ(reputation("Barrows", "Players"), -2.0f);
    EXPECT_FLOAT_EQ(reputation("HollowCourt", "Players"), -1.7f);
    EXPECT_FLOAT_EQ(reputation("Wilds", "Players"), 10.0f);

    // Kills of another kind, and kills where one side has no faction, change nothing.
    auto before = [] {
        std::vector<float> all;
        for (int a = 0; a < gFactionSystem->getNumFactions(); ++a)
            for (int b = 0; b < gFactionSystem->getNumFactions(); ++b)
                all.push_back(gFactionSystem->getReputation(a, b));
        return all;
    };
    const std::vector<float> standing = before();
    gGameEventData->broadcastKill(hero, skeleton, 1);
    gGameEventData->broadcastKill(trap, skeleton, 0);
    gGameEventData->broadcastKill(hero, trap, 0);
    gGameEventData->broadcastKill(creature(""), wolf, 0);
    gGameEventData->broadcastKill(nullptr, wolf, 0);
    EXPECT_EQ(before(), standing);

    // A covenant member killed by a beast: its own faction's standing falls.
    Sentient* member = creature("Players", 0.0f, 0);
    gGameEventData->broadcastKill(wolf, member, 0);
    EXPECT_FLOAT_EQ(reputation("Players", "Wilds"), 8.0f);
}
