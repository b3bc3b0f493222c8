// The 1500-slot table: which slot an entity gets, what a full table does,
// deferred and immediate deletion, the players it lists and the level index.
#include "tests/game/server/GameFixture.h"

namespace {

// Counts its updates; may add or delete entities from inside its update.
class Stepper : public Entity {
public:
    // The base update runs first, then the count goes up, then at most one entity is added. A new
    // Stepper starts with spawnOnce false, so a spawned one adds none of its own.
    void update(float dt) override
    {
        Entity::update(dt);
        ++updates;
        if (spawnOnce) {
            spawned = new Stepper();
            gGame->addEntity(spawned);
            spawnOnce = false;
        }
    }
    int updates = 0;
    bool spawnOnce = false;
    Stepper* spawned = nullptr;
};

// Frees the slot and moves the clock on by seconds, in whole steps of 0.05 s.
void freeAndWait(int slot, float seconds)
{
    gGame->deleteEntity(gGame->getEntity(slot), true);
    // The margin of 0.001 absorbs the rounding of repeated float additions, so the number of steps
    // stays exact: 0.3 s gives six steps (t from 0 to 0.25) and not a seventh.
    for (float t = 0.0f; t < seconds - 0.001f; t += 0.05f)
        gGame->update(0.05f);
}

} // namespace

TEST_F(GameTest, SlotFreeForASecondWinsOverOneJustFreed)
{
    for (int i = 0; i < Game::kMaxEntities; ++i)
        addAt(-1, 0.0f, 0.0f);
    // By the time of the add below, slot 900 has been free for about 10.2 s and slot 7 for 0.2 s.
    // A plain lowest-first search would pick 7.
    freeAndWait(900, 10.0f);
    freeAndWait(7, 0.2f);
    Entity* next = addAt(-1, 0.0f, 0.0f);
    EXPECT_EQ(next->getEntityNumber(), 900);
    EXPECT_EQ(game->getEntity(900), next);
    EXPECT_EQ(game->getEntity(7), nullptr);
}

TEST_F(GameTest, AmongYoungSlotsTheOneFreedLongestAgoIsTaken)
{
    for (int i = 0; i < Game::kMaxEntities; ++i)
        addAt(-1, 0.0f, 0.0f);
    // The waits add up: at the first add slot 40 has been free for 0.9 s, slot 12 for 0.6 s and
    // slot 3 for 0.3 s, all under a second. The lower the number, the younger the slot, so a
    // lowest-first choice would give 3 and fail.
    freeAndWait(40, 0.3f);
    freeAndWait(12, 0.3f);
    freeAndWait(3, 0.3f);
    EXPECT_EQ(addAt(-1, 0.0f, 0.0f)->getEntityNumber(), 40);
    EXPECT_EQ(addAt(-1, 0.0f, 0.0f)->getEntityNumber(), 12);
    EXPECT_EQ(addAt(-1, 0.0f, 0.0f)->getEntityNumber(), 3);
}

TEST_F(GameTest, SlotsFreedAtTheSameMomentGoLowestFirst)
{
    // A fresh table: every slot freed at zero, none a second old.
    EXPECT_EQ(addAt(-1, 0.0f, 0.0f)->getEntityNumber(), 0);
    EXPECT_EQ(addAt(-1, 0.0f, 0.0f)->getEntityNumber(), 1);
    steps(25);
    EXPECT_EQ(addAt(-1, 0.0f, 0.0f)->getEntityNumber(), 2);
}

TEST_F(GameTest, TheEntityAfterTheLastSlotIsRefused)
{
    for (int i = 0; i < Game::kMaxEntities; ++i)
        ASSERT_EQ(addAt(-1, 0.0f, 0.0f)->getEntityNumber(), i);
    // Capturing starts once the table is full, so the text compared below comes from the refused
    // add.
    ReportCapture capture;
    Entity* extra = new Entity();
    EXPECT_EQ(game->addEntity(extra), -1);
    EXPECT_EQ(extra->getEntityNumber(), -1);
    EXPECT_EQ(capture.joined(), "Couldn't add entity, too many entities\n");
    EXPECT_EQ(game->countEntities(), Game::kMaxEntities);
    // Each slot must still hold the entity that carries its number, which shows that the refused
    // add overwrote none of them.
    for (int i = 0; i < Game::kMaxEntities; ++i)
        ASSERT_EQ(game->getEntity(i)->getEntityNumber(), i);
    // The caller keeps it; taking it out touches no slot.
    game->removeEntity(extra);
    EXPECT_EQ(game->countEntities(), Game::kMaxEntities);
    delete extra;
    // createEntity's own entity is not left behind.
    EXPECT_EQ(game->createEntity(String(), Position(0, Vector2()), 1.0f), nullptr);
}

TEST_F(GameTest, PassingEffectsLeaveTheLastSlotsToEverythingElse)
{
    // A fight's blows fill the table with effects; a joining player still finds a slot.
    while (game->countEntities() < Game::kMaxEntities - Game::kEffectReserveSlots - 1)
        addAt(-1, 0.0f, 0.0f);
    // The loop stopped one entity short of the reserve. This effect takes that place; the next is
    // refused although kEffectReserveSlots slots are still free.
    EXPECT_NE(game->createEntity("Effects/hit.mdl", Position(0, Vector2()), 5.0f), nullptr);
    EXPECT_EQ(game->createEntity("Effects/hit.mdl", Position(0, Vector2()), 5.0f), nullptr);
    EXPECT_EQ(game->countEntities(), Game::kMaxEntities - Game::kEffectReserveSlots);
    // addEntity pays no heed to the reserve, so plain entities can fill it to the last slot.
    for (int i = 0; i < Game::kEffectReserveSlots; ++i)
        EXPECT_GE(game->addEntity(new Entity()), 0) << i;
    EXPECT_EQ(game->countEntities(), Game::kMaxEntities);
}

TEST_F(GameTest, NumbersOutsideTheTableFindNothing)
{
    addAt(-1, 0.0f, 0.0f);
    for (int number : {-1, Game::kMaxEntities, Game::kMaxEntities + 7, INT32_MIN, INT32_MAX})
        EXPECT_EQ(game->getEntity(number), nullptr) << number;
    EXPECT_NE(game->getEntity(0), nullptr);
    game->deleteEntity(nullptr, true);
    game->deleteEntity(nullptr, false);
    game->removeEntity(nullptr);
}

namespace {

// Deletes its victim (deferred) from inside its update.
class Killer : public Entity {
public:
    void update(float dt) override
    {
        Entity::update(dt);
        // The pointer is cleared after the request, so the deletion is asked for once and no later
        // update touches a victim that is gone.
        if (victim) {
            gGame->deleteEntity(victim, false);
            victim = nullptr;
        }
    }
    Entity* victim = nullptr;
};

} // namespace

TEST_F(GameTest, DeferredDeleteKeepsTheEntityForTheRestOfTheStep)
{
    // The killer goes in first and gets the lower slot, so it runs before its victim, and the
    // victim's own update comes after the request.
    auto* killer = static_cast<Killer*>(addAt(-1, 0.0f, 0.0f, new Killer()));
    auto* doomed = static_cast<Stepper*>(addAt(0, 10.0f, 10.0f, new Stepper()));
    killer->victim = doomed;
    // Copied now because doomed must not be read after the second step, when the entity has been
    // deleted.
    const int number = doomed->getEntityNumber();
    ASSERT_LT(killer->getEntityNumber(), number);

    game->update(0.05f);
    EXPECT_EQ(game->getEntity(number), doomed);
    // One update, although the deletion was requested earlier in the same step: an entity waiting
    // for deletion still runs.
    EXPECT_EQ(doomed->updates, 1);
    EXPECT_TRUE(link.removed.empty());
    game->update(0.05f);
    EXPECT_EQ(game->getEntity(number), nullptr);
    EXPECT_EQ(link.removed, std::vector<int>{number});
}

TEST_F(GameTest, AnEntityAddedDuringTheWalkIntoALaterSlotRunsInThatStep)
{
    auto* spawner = static_cast<Stepper*>(addAt(-1, 0.0f, 0.0f, new Stepper()));
    // With the spawner in slot 0 and this one in slot 1, the new entity gets 2, a slot the walk
    // has yet to reach.
    addAt(-1, 0.0f, 0.0f);
    spawner->spawnOnce = true;
    game->update(0.05f);
    ASSERT_NE(spawner->spawned, nullptr);
    EXPECT_EQ(spawner->spawned->getEntityNumber(), 2);
    EXPECT_EQ(spawner->spawned->updates, 1);
}

TEST_F(GameTest, AnEntityAddedDuringTheWalkIntoAnEarlierSlotRunsFromTheNextStep)
{
    addAt(-1, 0.0f, 0.0f);
    addAt(-1, 0.0f, 0.0f);
    auto* spawner = static_cast<Stepper*>(addAt(-1, 0.0f, 0.0f, new Stepper()));
    // Every free slot is equally young: the lowest, 0, goes next.
    game->deleteEntity(game->getEntity(0), true);
    // The walk is already at slot 2 when the new entity lands in slot 0, so this step passes it
    // by.
    spawner->spawnOnce = true;
    game->update(0.05f);
    ASSERT_NE(spawner->spawned, nullptr);
    EXPECT_EQ(spawner->spawned->getEntityNumber(), 0);
    EXPECT_EQ(spawner->spawned->updates, 0);
    game->update(0.05f);
    EXPECT_EQ(spawner->spawned->updates, 1);
}

TEST_F(GameTest, PlayersAreListedAndTheirSlotsReused)
{
    Entity* a = addAt(0, 0.0f, 0.0f, new Player());
    Entity* b = addAt(1, 0.0f, 0.0f, new Player());
    addAt(0, 0.0f, 0.0f);
    EXPECT_EQ(game->getNumPlayers(), 2);
    game->removeEntity(a);
    // Removal leaves a gap in the list: getNumPlayers counts places, the empty one included, while
    // countPlayers counts the players present. A loop over the places must expect null from
    // getPlayer.
    EXPECT_EQ(game->getNumPlayers(), 2);
    EXPECT_EQ(game->getPlayer(0), nullptr);
    EXPECT_EQ(game->countPlayers(), 1);
    // The new player fills the gap at 0, and b keeps its place, so a player's index does not shift
    // when others leave or join.
    Entity* c = addAt(0, 0.0f, 0.0f, new Player());
    EXPECT_EQ(game->getPlayer(0), c);
    EXPECT_EQ(game->getPlayer(1), b);
    delete a;
}

TEST_F(GameTest, PositionsWithoutALevelRecordAreNotIndexed)
{
    // No world yet: no records at all.
    Entity* early = addAt(3, 100.0f, 100.0f);
    early->setPosition(Position(5, Vector2(50.0f, 50.0f)));
    game->removeEntity(early);
    delete early;

    game->resizeLevelData(2);
    ASSERT_EQ(game->getNumLevelData(), 2);
    EXPECT_EQ(game->getLevelData(2), nullptr);
    EXPECT_EQ(game->getLevelData(-1), nullptr);
    Entity* e = addAt(1, 100.0f, 200.0f);
    Array<int> numbers;
    game->getLevelData(1)->entityIndex.getAllLeaves(numbers);
    EXPECT_EQ(numbers, Array<int>{e->getEntityNumber()});

    // Onto a level a stream might name that has no record, and back.
    e->setPosition(Position(40, Vector2(10.0f, 10.0f)));
    numbers.clear();
    game->getLevelData(1)->entityIndex.getAllLeaves(numbers);
    EXPECT_TRUE(numbers.empty());
    e->setPosition(Position(0, Vector2(300.0f, 300.0f)));
    game->getLevelData(0)->entityIndex.getAllLeaves(numbers);
    EXPECT_EQ(numbers, Array<int>{e->getEntityNumber()});
    // A move between two levels that both have records must do two things: leave the index of
    // level 0 and enter that of level 1.
    e->setPosition(Position(1, Vector2(30.0f, 30.0f)));
    numbers.clear();
    game->getLevelData(0)->entityIndex.getAllLeaves(numbers);
    EXPECT_TRUE(numbers.empty());
    game->getLevelData(1)->entityIndex.getAllLeaves(numbers);
    EXPECT_EQ(numbers, Array<int>{e->getEntityNumber()});

    // Out of the game, it leaves the index and moving it indexes nothing.
    game->removeEntity(e);
    // Level 1 has a record, so the index stays empty only because the entity is out of the game.
    e->setPosition(Position(1, Vector2(60.0f, 60.0f)));
    numbers.clear();
    game->getLevelData(1)->entityIndex.getAllLeaves(numbers);
    EXPECT_TRUE(numbers.empty());
    delete e;
}

TEST_F(GameTest, LevelRecordsCopyEveryField)
{
    GameLevelData record(2048.0f, 2048.0f);
    record.spawnBitsSized = true;
    record.spawnedBlocks.assign(16, false);
    record.spawnedBlocks[5] = true;
    record.spawnedBlockCount = 1;
    for (int i = 0; i < 30; ++i)
        record.entityIndex.add(i, Vector2(10.0f * i, 20.0f * i));
    MonsterSpawnData respawn;
    respawn.position = Position(3, Vector2(4.0f, 5.0f));
    respawn.delay.start(12.0f);
    record.respawns.push_back(respawn);
    record.lastVisited.setSeconds(75.0f);

    GameLevelData copy(record);
    GameLevelData assigned;
    assigned = record;
    // Added to the source after both copies were made: the 30 leaves expected below show that each
    // copy holds an index of its own.
    record.entityIndex.add(99, Vector2(1.0f, 1.0f));
    for (const GameLevelData* c : {&copy, &assigned}) {
        EXPECT_TRUE(c->spawnBitsSized);
        EXPECT_EQ(c->spawnedBlocks, record.spawnedBlocks);
        EXPECT_EQ(c->spawnedBlockCount, 1);
        Array<int> numbers;
        c->entityIndex.getAllLeaves(numbers);
        EXPECT_EQ(numbers.count(), 30);
        ASSERT_EQ(c->respawns.size(), 1u);
        EXPECT_EQ(c->respawns.front().position.level, 3);
        EXPECT_FLOAT_EQ(c->respawns.front().delay.getRemaining(), 12.0f);
        EXPECT_TRUE(c->lastVisited == record.lastVisited);
    }
    // By default the level is -1, which names no level, yet valid is true: the flag alone does not
    // tell that a level was set.
    EXPECT_EQ(MonsterSpawnData().position.level, -1);
    EXPECT_TRUE(MonsterSpawnData().position.valid);
}
