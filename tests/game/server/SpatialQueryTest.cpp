/*
 * Places test entities on world levels and checks which of them the game's queries return by
 * distance, flags and level, then the per-level records and level lists kept beside them. Most
 * tests put entities at hand-picked distances, fill an array through a query and compare it with
 * the expected members; the sorting helper is used where order carries no meaning. The same
 * entities also serve the sound test, where the query decides who receives an event. Later tests
 * drive the block, respawn, secret-level and active-level bookkeeping directly, without monsters.
 */
#include <algorithm>
#include <vector>

#include "tests/game/server/GameWorldFixture.h"

namespace {

class SpatialQuery : public GameWorldTest {
protected:
    // Orders by pointer address, which means nothing in itself, so two results compare equal when
    // they hold the same entities. Both sides of a comparison have to be sorted.
    static std::vector<Entity*> sorted(const Array<Entity*>& found)
    {
        std::vector<Entity*> out(found.begin(), found.end());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Stands on level 0 with a maximum health of 10; passing a health of 0 makes the dead one the
    // flag rows need.
    static QueryCreature* creature(float x, float y, int health)
    {
        auto* e = addQuery<QueryCreature>(0, x, y);
        e->setMaxHealth(10);
        e->setHealth(health);
        return e;
    }
};

// Bits that exclude run first, and what is left must match a bit that keeps. Take 0x1054: 0x1000
// leaves foe, deadFoe and wanderer, 0x40 drops deadFoe, 0x10 would drop the source, and 0x4 keeps
// only what the source may attack, which is foe.
TEST_F(SpatialQuery, FlagTableExcludesFirstThenKeeps)
{
    QueryCreature* source = creature(500.0f, 500.0f, 10);
    QueryCreature* ally = creature(510.0f, 500.0f, 10);
    QueryCreature* foe = creature(520.0f, 500.0f, 10);
    QueryCreature* deadFoe = creature(530.0f, 500.0f, 0);
    QueryCreature* wanderer = creature(540.0f, 500.0f, 10);
    QueryCreature* member = creature(500.0f, 510.0f, 10);
    member->setCovenantIndex(0);
    QueryEntity* rock = addQuery(0, 500.0f, 520.0f);
    QueryEntity* chest = addQuery(0, 500.0f, 530.0f);
    chest->kind = kNetworkObjectTypeChest;
    QueryEntity* arrow = addQuery(0, 500.0f, 540.0f);
    arrow->kind = kNetworkObjectTypeProjectile;
    source->allies = {ally};
    // The three lists differ on purpose: wanderer is hostile but not attackable, so rows with
    // 0x1000 and rows with 0x4 cannot pass for one another.
    source->hostileTo = {foe, deadFoe, wanderer};
    source->attackable = {foe};

    // All nine stand within 40 units of the source, well inside the radius of 100, so the flags
    // alone decide each row.
    const std::vector<Entity*> everyone = {source, ally, foe, deadFoe, wanderer, member, rock, chest, arrow};
    auto without = [&](std::vector<Entity*> drop) {
        std::vector<Entity*> out;
        for (Entity* e : everyone)
            if (std::find(drop.begin(), drop.end(), e) == drop.end())
                out.push_back(e);
        return out;
    };
    // A row with no keeping bit finds nobody, as the last one with 0 shows; 0x1 keeps whatever the
    // exclusions left.
    struct Row {
        int flags;
        std::vector<Entity*> expected;
    };
    // clang-format off
    const Row rows[] = {
        {0x1,    everyone},
        {0x11,   without({source})},
        {0x51,   {ally, foe, wanderer, member}},
        {0x1011, {foe, deadFoe, wanderer}},
        {0x2011, {ally, foe, deadFoe, wanderer, member}},
        {0x111,  without({source, ally})},
        {0x411,  without({source, member})},
        {0x2,    {ally}},
        {0x4,    {foe}},
        {0x1054, {foe}},
        {0x20,   {deadFoe}},
        {0x80,   {arrow}},
        {0x800,  {chest}},
        // Creatures without a faction are neutral to everything.
        {0x8,    {}},
        {0x200,  everyone},
        // An exclusion drops a chest before 0x800 could keep it.
        {0x1800, {}},
        {0,      {}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << row.flags);
        Array<Entity*> found;
        game->findEntities(source, 100.0f, row.flags, source->getPosition(), false, found);
        std::vector<Entity*> expected = row.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted(found), expected);
    }

    // Without a source the tests that need one pass nobody.
    const Position centre = source->getPosition();
    // Hostile, ally and attackable are all relations to a source, so with a null source these
    // three flags find nothing.
    for (int flags : {0x1001, 0x2, 0x4}) {
        SCOPED_TRACE(flags);
        Array<Entity*> found;
        game->findEntities(nullptr, 100.0f, flags, centre, false, found);
        EXPECT_TRUE(found.empty());
    }
    Array<Entity*> found;
    game->findEntities(nullptr, 100.0f, 0x101, centre, false, found);
    EXPECT_EQ(found.size(), everyone.size()) << "allies are excluded only with a source";
    // A leftover entry goes in first, to show that the query empties the array even when a null
    // source gives it nothing to search around.
    found.push_back(rock);
    game->findEntitiesNear(nullptr, 100.0f, 0x1, false, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(SpatialQuery, RadiiCountOnBothSidesWhenAsked)
{
    const Position centre(0, Vector2(1000.0f, 1000.0f));
    // The centres are 100 apart and this radius is 30, so the near edge lies at 70: a reach of 80
    // touches it when radii count, and 69 falls one short.
    QueryEntity* big = addQuery(0, 1100.0f, 1000.0f, 30.0f);
    Array<Entity*> found;
    game->getEntitiesInRadius(centre, 80.0f, true, found);
    EXPECT_EQ(found, Array<Entity*>{big});
    game->getEntitiesInRadius(centre, 80.0f, false, found);
    EXPECT_TRUE(found.empty());
    game->getEntitiesInRadius(centre, 69.0f, true, found);
    EXPECT_TRUE(found.empty()) << "100 - 30 is more than 69";

    // The source's radius widens the query.
    QueryEntity* source = addQuery(0, 1000.0f, 1000.0f, 20.0f);
    // Reach is 50 plus the source's 20 plus the target's 30, exactly the distance of 100, so the
    // limit itself still counts as inside. The 0x10 bit keeps the source out of its own result.
    game->findEntities(source, 50.0f, 0x11, centre, true, found);
    EXPECT_EQ(found, Array<Entity*>{big});
    game->findEntities(source, 50.0f, 0x11, centre, false, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(SpatialQuery, QueriesReachAcrossLevelBorders)
{
    int level = -1, east = -1;
    ASSERT_TRUE(findNeighbours(kConnectedLevelEast, level, east));
    QueryEntity* across = addQuery(east, 10.0f, 1000.0f);
    QueryEntity* here = addQuery(level, levelWidth() - 50.0f, 1000.0f);
    // Ten units short of the east border: across lies 10 beyond it, 20 away in all, and here lies
    // 40 away on the same level. Hence 30 finds only the first and 45 finds both.
    const Position edge(level, Vector2(levelWidth() - 10.0f, 1000.0f));
    Array<Entity*> found;
    game->getEntitiesInRadius(edge, 30.0f, false, found);
    EXPECT_EQ(found, Array<Entity*>{across});
    game->getEntitiesInRadius(edge, 45.0f, false, found);
    EXPECT_EQ(sorted(found), sorted(Array<Entity*>{across, here}));

    // The same from the other side; an entity on no neighbouring level is never found.
    int farLevel = 0;
    auto touchesEast = [&](int k) {
        for (int d = 0; d < kConnectedLevelCount; ++d)
            if (gWorld->getConnectedLevel(east, d) == k)
                return true;
        return k == east;
    };
    // Stops at the lowest level that is neither east nor joined to it; the assertion below catches
    // a world that has none.
    while (touchesEast(farLevel))
        ++farLevel;
    ASSERT_LT(farLevel, gWorld->getLevelCount());
    // Same coordinates as across but on an unconnected level, so a search that compared x and y
    // without the level would wrongly return it.
    QueryEntity* far = addQuery(farLevel, 10.0f, 1000.0f);
    game->findEntities(nullptr, 100.0f, 0x1, Position(east, Vector2(0.0f, 1000.0f)), false, found);
    EXPECT_EQ(sorted(found), sorted(Array<Entity*>{across, here}));
    EXPECT_EQ(std::count(found.begin(), found.end(), far), 0);
}

// The world's layout answers the conversions: a point re-expressed on a joined
// level moves a level's width or height for each step of the slot it is joined by.
TEST_F(SpatialQuery, APointOnAJoinedLevelMovesByItsSlot)
{
    int joined = 0;
    for (int level = 0; level < gWorld->getLevelCount(); ++level)
        for (int d = 0; d < kConnectedLevelCount; ++d) {
            const int neighbour = gWorld->getConnectedLevel(level, d);
            int slots = 0;
            // Counts the slots that lead to this neighbour. One joined through several slots has
            // no single offset to expect, so such pairs are skipped, as are empty slots.
            for (int k = 0; k < kConnectedLevelCount; ++k)
                slots += gWorld->getConnectedLevel(level, k) == neighbour ? 1 : 0;
            if (neighbour < 0 || slots != 1)
                continue;
            ++joined;
            int dx = 0, dy = 0;
            World::getSlotOffset(d, dx, dy);
            Position p(level, Vector2(100.0f, 200.0f));
            p.convertToLevel(neighbour);
            // With an offset of one level to the side, x goes from 100 to 100 minus the level
            // width, because the origin it is measured from has moved.
            EXPECT_FLOAT_EQ(p.x, 100.0f - static_cast<float>(dx) * levelWidth()) << level << " slot " << d;
            EXPECT_FLOAT_EQ(p.y, 200.0f - static_cast<float>(dy) * LevelLayout::getLevelHeight()) << level;
        }
    // Without this the test would pass even if no pair of levels had been checked.
    EXPECT_GT(joined, 0);
}

TEST_F(SpatialQuery, NearestKeepsTheFirstOfEqualDistances)
{
    const Position centre(0, Vector2(800.0f, 800.0f));
    EXPECT_EQ(game->findNearestEntity(nullptr, centre, 100.0f, 0x1), nullptr);
    QueryEntity* a = addQuery(0, 840.0f, 800.0f);
    QueryEntity* b = addQuery(0, 760.0f, 800.0f);
    QueryEntity* c = addQuery(0, 800.0f, 870.0f);
    Array<Entity*> order;
    game->findEntities(nullptr, 100.0f, 0x1, centre, false, order);
    ASSERT_EQ(order.size(), 3u);
    // Both a and b are 40 away and c is 70. The winner of the tie is whichever the query lists
    // first, so it is read from the query's own order, stepping over c, instead of assuming the
    // order of creation.
    Entity* first = order[0] == c ? order[1] : order[0];
    EXPECT_EQ(game->findNearestEntity(nullptr, centre, 100.0f, 0x1), first);
    EXPECT_TRUE(first == a || first == b);

    QueryEntity* self = addQuery(0, 800.0f, 800.0f);
    // At distance 0 the entity is its own nearest until 0x10 excludes it.
    EXPECT_EQ(game->findNearestEntityTo(self, 100.0f, 0x1), self);
    EXPECT_EQ(game->findNearestEntityTo(self, 100.0f, 0x11), first);
    EXPECT_EQ(game->findNearestEntityTo(nullptr, 100.0f, 0x1), nullptr);
}

// Hears the events sent around it.
class Hearer : public QueryEntity {
public:
    // Shared by all hearers and null until the test registers the class, which is how the first
    // broadcast meets an entity without a handler.
    static inline ClassInfo* sInfo = nullptr;
    ClassInfo* getClassInfo() const override { return sInfo; }
    void onEvent(Event* event)
    {
        ++heard;
        target = dynamic_cast<Entity*>(event->readTarget());
    }
    int heard = 0;
    Entity* target = nullptr;
};

TEST_F(SpatialQuery, SoundsAreHeardByTheLivingAroundTheSource)
{
    Hearer* quiet = new Hearer();
    addAt(0, 600.0f, 600.0f, quiet);
    // Nobody handles the event yet: nothing happens.
    game->broadcastHeardSound(quiet, quiet, 500.0f);

    Hearer::sInfo = gClassInfoRegistry->registerClass("SpatialHearer", "Entity", nullptr, nullptr);
    // The actors' class registers the event type with the game.
    const Event* heardSound = gEventSystem->findEventType("HeardSound", false);
    ASSERT_NE(heardSound, nullptr);
    Hearer::sInfo->addHandler(heardSound, makeEventHandler(&Hearer::onEvent));
    auto alive = [](Hearer* h) {
        h->setMaxHealth(5);
        h->setHealth(5);
        return h;
    };
    // The source is alive too, so its silence after the broadcast comes from being the source and
    // not from lacking health.
    Hearer* source = alive(new Hearer());
    Hearer* near = alive(new Hearer());
    Hearer* dead = new Hearer();
    Hearer* distant = alive(new Hearer());
    addAt(0, 1000.0f, 1000.0f, source);
    addAt(0, 1100.0f, 1000.0f, near);
    addAt(0, 1000.0f, 1100.0f, dead);
    addAt(0, 1500.0f, 1000.0f, distant);
    // Gets a maximum but no health, so it counts as dead for the broadcast.
    dead->setMaxHealth(5);
    QueryEntity* noise = addQuery(0, 1000.0f, 900.0f);

    game->broadcastHeardSound(source, noise, 200.0f);
    EXPECT_EQ(source->heard, 0);
    EXPECT_EQ(near->heard, 1);
    EXPECT_EQ(near->target, noise);
    EXPECT_EQ(dead->heard, 0);
    EXPECT_EQ(distant->heard, 0);
    EXPECT_EQ(quiet->heard, 0);

    // A plain event goes to whoever the flags keep and back to the pool.
    Event* event = gEventSystem->createEvent(heardSound);
    // The target goes in before sending, since the handler reads it. Flag 0x1 excludes nobody, so
    // this time the source and the dead one hear it as well.
    event->writeTarget(source);
    game->sendEventToEntitiesNear(source, event, 200.0f, 0x1);
    EXPECT_EQ(source->heard, 1);
    EXPECT_EQ(near->heard, 2);
    EXPECT_EQ(dead->heard, 1);
    EXPECT_FALSE(event->isInUse());
}

TEST_F(SpatialQuery, LevelRecordsFollowTheWorld)
{
    EXPECT_EQ(game->getNumLevelData(), gWorld->getLevelCount());
    QueryEntity* a = addQuery(2, 100.0f, 100.0f);
    QueryEntity* b = addQuery(2, 1900.0f, 1900.0f);
    // The stale 99 must be gone after the call, and an invalid level must leave the array empty
    // too.
    Array<int> numbers = {99};
    game->getLevelEntityNumbers(2, numbers);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (Array<int>{a->getEntityNumber(), b->getEntityNumber()}));
    game->getLevelEntityNumbers(-1, numbers);
    EXPECT_TRUE(numbers.empty());

    // Blocks of 512 units, four across and four up, clamped into the level.
    struct Case {
        Position p;
        int block;
    };
    // The index is row times four plus column: 600 is column 1 and 1100 is row 2, giving 9. Out of
    // range, -50 clamps to column 0 and 5000 to row 3, giving 12. The huge values must be clamped
    // before they become integers, as converting them directly is undefined.
    const Case cases[] = {
        {Position(3, Vector2(600.0f, 1100.0f)), 9},
        {Position(3, Vector2(-50.0f, 5000.0f)), 12},
        {Position(3, Vector2(2047.0f, 0.0f)), 3},
        {Position(3, Vector2(1e30f, -1e30f)), 3},
    };
    for (const Case& c : cases) {
        int level = -7, block = -7;
        game->getBlockIndex(c.p, level, block);
        EXPECT_EQ(level, 3);
        EXPECT_EQ(block, c.block) << c.p.x << ", " << c.p.y;
    }

    GameLevelData& record = *game->getLevelData(3);
    steps(3);
    // Marking a block twice counts it once, and 99 lies outside the 16 blocks and changes nothing.
    game->markBlockSpawned(record, 9);
    game->markBlockSpawned(record, 9);
    game->markBlockSpawned(record, 99);
    EXPECT_EQ(record.spawnedBlocks.count(), 16);
    EXPECT_TRUE(record.spawnedBlocks[9]);
    EXPECT_EQ(record.spawnedBlockCount, 1);
    EXPECT_TRUE(record.lastVisited == game->getTime());

    // Twenty draws test the spread of the delay, which has to stay within 5 percent of 600, from
    // 570 to 630.
    for (int i = 0; i < 20; ++i)
        game->addRespawn(record, Position(3, Vector2(50.0f, 60.0f)), 600.0f);
    ASSERT_EQ(record.respawns.size(), 20u);
    for (const MonsterSpawnData& spawn : record.respawns) {
        EXPECT_EQ(spawn.position.level, 3);
        EXPECT_FLOAT_EQ(spawn.position.x, 50.0f);
        EXPECT_TRUE(spawn.delay.isActive());
        EXPECT_GE(spawn.delay.getRemaining(), 570.0f);
        EXPECT_LE(spawn.delay.getRemaining(), 630.0f);
    }
}

TEST_F(SpatialQuery, TheSecretLevelWalkerVisitsEachOnce)
{
    gWorld->setSecretSeed(77u);
    ASSERT_GT(gWorld->getLevelCount(), gWorld->getFirstSecretLevel());
    // The walker is the caller's cursor: -1 starts before the first secret level, each call moves
    // it on, and once past the end it keeps giving null.
    int walker = -1;
    std::vector<int> visited;
    while (Level* level = game->getNextLevel(walker))
        visited.push_back(level->index);
    ASSERT_FALSE(visited.empty());
    EXPECT_EQ(visited.front(), gWorld->getFirstSecretLevel());
    EXPECT_EQ(visited.back(), gWorld->getLevelCount() - 1);
    EXPECT_EQ(static_cast<int>(visited.size()), gWorld->getLevelCount() - gWorld->getFirstSecretLevel());
    EXPECT_EQ(game->getNextLevel(walker), nullptr);
}

TEST_F(SpatialQuery, ActiveLevelsFollowTheWorldsListenersWhileRunning)
{
    gWorld->notifyLevelLoaded(3, false);
    EXPECT_TRUE(game->getActiveLevels().empty()) << "no game runs";
    game->setRunning(true);
    // Sent again because the first notice came before the game ran and was not recorded. A load
    // counts with either value of the second argument, but only an unload with false removes the
    // level.
    gWorld->notifyLevelLoaded(3, false);
    gWorld->notifyLevelLoaded(5, true);
    EXPECT_EQ(game->getActiveLevels(), (LinkedList<int>{3, 5}));
    gWorld->notifyLevelUnloaded(3, true);
    EXPECT_EQ(game->getActiveLevels(), (LinkedList<int>{3, 5})) << "the view going is not the level going";
    gWorld->notifyLevelUnloaded(3, false);
    EXPECT_EQ(game->getActiveLevels(), (LinkedList<int>{5}));
}

} // namespace
