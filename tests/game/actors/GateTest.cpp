// Gates of every type used by players, their named destinations, what clients
// learn of them, and the bags a stash shows.
#include "tests/game/actors/ObjectPlayerFixture.h"

namespace {

// Gates are placed by grid cell, given a type and joined by hand, then a player uses them by a
// direct call to use(). The outcome is read from the player's position, from the commands and
// sounds the link recorded, and from the state left on the gates. Tests that loop over types
// delete the player at the end of a round but leave the gates standing, so later rounds run beside
// the earlier ones. The last test places no gates by hand and counts those the game creates.
class GateTest : public ObjectPlayerTest {
protected:
    std::string extraDatabase() const override
    {
        // Two stash entries that differ just in the PlayerStash flag, so a differing result in the
        // stash test comes from that flag.
        return R"(
TestPlayerStash { Type Object PlayerStash 1 }
TestCovenantStash { Type Object PlayerStash 0 }
)";
    }
    // The type is set after the object is made, so one entry serves several types and a test can
    // give an entry a type that does not match it.
    Gate* gate(int type, int cx, int cy, int level = 0, const char* entry = "ObjectGate")
    {
        Gate* g = object<Gate>(entry, cx, cy, 0, level);
        g->setGateType(type);
        return g;
    }
    // Links both ends, since a partner set on one gate says nothing about the way back.
    static void pair(Gate* a, Gate* b)
    {
        a->setPartner(b);
        b->setPartner(a);
    }
    static float distance(const Entity* a, const Position& p) { return a->getPosition().getDistanceTo(p); }
};

} // namespace

TEST_F(GateTest, OnlyPlayersTravelAndTheyArriveAsTheTypeSays)
{
    struct Row {
        int type;
        bool exact; // onto the partner itself, else a free spot beside it
    };
    for (const Row& row : {Row{kGateTypePlayer, false}, Row{kGateTypeConnection, true}, Row{kGateTypeSecret, false}}) {
        SCOPED_TRACE(row.type);
        Gate* from = gate(row.type, 40, 40);
        Gate* to = gate(row.type, 100, 100);
        pair(from, to);
        // The monster starts 20 units from the gate and the partner is 60 cells off on both axes,
        // so staying within 30 units proves it was not carried over.
        QueryCreature* monster = addQuery<QueryCreature>(0, from->getPosition().x, from->getPosition().y + 20.0f);
        from->use(monster);
        EXPECT_LT(distance(monster, from->getPosition()), 30.0f) << "a monster does not travel";
        // Nothing is asserted here: the call just has to get through without a user.
        from->use(nullptr);

        Player* p = playerAt(40, 42);
        // Emptied after the player has joined, so the single gate sound expected below can come
        // only from this use.
        link.sounds.clear();
        from->use(p);
        EXPECT_EQ(p->getPosition().level, 0);
        if (row.exact) {
            EXPECT_EQ(p->getPosition().toVector2(), to->getPosition().toVector2());
        } else {
            EXPECT_NE(p->getPosition().toVector2(), to->getPosition().toVector2()) << "the gate itself is solid";
            // The landing spot is searched for, so the test allows up to five cells from the
            // partner instead of naming a cell.
            EXPECT_LT(distance(p, to->getPosition()), 5.0f * gGameDefinitions->getGridSize());
        }
        // A search from the back limited to position 0 can match only at the start, so the result
        // 0 means the command begins with this text. An empty command fails.
        EXPECT_EQ(lastCommand(p, "warp ").rfind("warp 0 ", 0), 0u) << "the client hears of the warp";
        ASSERT_EQ(soundsOf("Sounds/Objects/gate.ogg"), 1);
        for (const RecordingLink::Sound& s : link.sounds)
            if (s.file == "Sounds/Objects/gate.ogg") {
                EXPECT_FLOAT_EQ(s.range, Gate::kSoundRange);
                // The sound is tied to the traveller, not to the gate.
                EXPECT_EQ(s.entity, p->getEntityNumber());
            }
        // Without a partner nothing happens.
        Gate* lone = gate(row.type, 60, 60);
        const Position before = p->getPosition();
        lone->use(p);
        EXPECT_EQ(p->getPosition().toVector2(), before.toVector2());
        game->deleteEntity(p, true);
    }
}

TEST_F(GateTest, ABlockedPartnerSendsThePlayerOntoThePartnerItself)
{
    Gate* from = gate(kGateTypePlayer, 40, 40);
    Gate* to = gate(kGateTypePlayer, 100, 100);
    pair(from, to);
    // Walls 21 by 21 cells centred on the partner, its own cell included, leaving no free spot
    // within ten cells in either direction.
    for (int x = 90; x <= 110; ++x)
        for (int y = 90; y <= 110; ++y)
            wall(*field, x, y);
    Player* p = playerAt(40, 42);
    from->use(p);
    EXPECT_EQ(p->getPosition().toVector2(), to->getPosition().toVector2());
}

TEST_F(GateTest, ASecretPassageIsFoundOnceForThePairWhicheverEndIsUsedFirst)
{
    for (bool farEndFirst : {false, true}) {
        SCOPED_TRACE(farEndFirst);
        Gate* a = gate(kGateTypeSecret, 40, 40);
        Gate* b = gate(kGateTypeSecret, 100, 100);
        pair(a, b);
        Player* p = playerAt(40, 42);
        Gate* first = farEndFirst ? b : a;
        Gate* second = farEndFirst ? a : b;
        // With the far end first, the player is still 58 cells away from it, yet the use counts,
        // so being found does not depend on where the player stands.
        first->use(p);
        EXPECT_TRUE(a->isUsed());
        EXPECT_TRUE(b->isUsed());
        // Back and forth once more: three uses in all, while the statistic and the message both
        // stay at one.
        second->use(p);
        first->use(p);
        EXPECT_EQ(stat(p, kCharacterStatSecretsFound), 1);
        EXPECT_EQ(countCommands(p, "msg 2 \"$$SecretFound$$\""), 1);
        game->deleteEntity(p, true);
    }
}

TEST_F(GateTest, AKnownGateNeedsACovenantEvenTheFirstTime)
{
    for (int type : {kGateTypeKnown, kGateTypeTown}) {
        SCOPED_TRACE(type);
        Gate* g = gate(type, 40, 40);
        Player* p = playerAt(40, 42);
        const Position before = p->getPosition();
        // Used twice, so that a first use that quietly taught the gate would show up in the
        // second.
        g->use(p);
        g->use(p);
        EXPECT_EQ(p->getPosition().toVector2(), before.toVector2());
        EXPECT_EQ(lastCommand(p, "msg"), "");
        EXPECT_FALSE(p->isGateKnown(0));
        game->deleteEntity(p, true);
    }
}

TEST_F(GateTest, PlayersLearnGatesByLevel)
{
    Player* p = playerAt(40, 42);
    int gateLevel = -1;
    // Stops at the first level with a gate, and -1 remains if there is none.
    for (int level = 0; level < gWorld->getLevelCount() && gateLevel == -1; ++level)
        if (gWorld->isGateLevel(level))
            gateLevel = level;
    ASSERT_NE(gateLevel, -1) << "the sample world has gate levels";
    EXPECT_FALSE(p->isGateKnown(gateLevel));
    p->markGateKnown(gateLevel);
    EXPECT_TRUE(p->isGateKnown(gateLevel));
    // The saved record is looked up by level and difficulty together, so the mark has to be stored
    // under the current difficulty.
    EXPECT_TRUE(p->getSavedKnownGates().findByLevel(gateLevel, gWorld->getDifficultyLevel())->known);
    EXPECT_FALSE(p->isGateKnown(-1));
    // Level -1 stands for no level; marking it must simply be survived.
    p->markGateKnown(-1);
}

TEST_F(GateTest, ATeleportPrefersTheEndOnItsOwnLevelAndDownGatesFollowTheLinkedLevel)
{
    Gate* start = gate(kGateTypeTeleportStart, 40, 40, 0, "ObjectTeleportStart");
    EXPECT_EQ(start->getGateName(), "BarrowRing");
    // The candidates are set against each other: this one is 4 cells away but on level 1, the next
    // two are 70 and 60 cells off on both axes on the start's level, and the last is 2 cells away
    // with the wrong type. The 60-cell one must win, so level and type count before distance.
    Gate* nearOther = gate(kGateTypeTeleportEnd, 40, 44, 1, "ObjectTeleportEnd");
    Gate* farSame = gate(kGateTypeTeleportEnd, 110, 110, 0, "ObjectTeleportEnd");
    Gate* nearerSame = gate(kGateTypeTeleportEnd, 100, 100, 0, "ObjectTeleportEnd");
    Gate* wrongType = gate(kGateTypeConnection, 42, 40, 0, "ObjectTeleportEnd");
    // The lower-case spelling shows that names match regardless of case.
    EXPECT_EQ(start->findByName("barrowring"), nearerSame);
    EXPECT_EQ(start->findByName("Elsewhere"), nullptr);
    Player* p = playerAt(40, 42);
    // No partner was set, so the destination can come only from the name.
    start->use(p);
    EXPECT_EQ(p->getPosition().toVector2(), nearerSame->getPosition().toVector2());
    game->deleteEntity(nearerSame, true);
    EXPECT_EQ(start->findByName("BarrowRing"), farSame);
    game->deleteEntity(farSame, true);
    EXPECT_EQ(start->findByName("BarrowRing"), nearOther) << "another level when none is on this one";
    (void)wrongType;

    // An end is a destination only.
    const Position before = p->getPosition();
    nearOther->use(p);
    EXPECT_EQ(p->getPosition().toVector2(), before.toVector2());

    // A down gate on a level without a linked level does nothing.
    int flat = -1;
    for (int level = 0; level < gWorld->getLevelCount() && flat == -1; ++level)
        if (gWorld->getDownLevel(level) == -1)
            flat = level;
    ASSERT_NE(flat, -1);
    Gate* down = gate(kGateTypeDown, 40, 40, flat);
    // The player is moved to the gate's level first, so an unchanged level afterwards means the
    // gate did nothing.
    p->teleportTo(cell(40, 42, flat));
    const Position there = p->getPosition();
    down->use(p);
    EXPECT_EQ(p->getPosition().level, there.level);
    EXPECT_EQ(p->getPosition().toVector2(), there.toVector2());
}

TEST_F(GateTest, ClientsLearnWhereThePartnerStands)
{
    Gate* a = gate(kGateTypeConnection, 40, 40);
    Gate* b = gate(kGateTypeConnection, 100, 100);
    EXPECT_FALSE(a->canPurge());
    EXPECT_EQ(a->getNetworkObjectType(), kNetworkObjectTypeGate);
    EXPECT_EQ(a->getLevel(), 0);
    struct Row {
        Gate* partner;
        Position expected;
    };
    // A gate without a partner still writes a position, level -1 at the origin, so the reader
    // takes the same fields in both cases.
    for (const Row& row : {Row{nullptr, Position(-1, Vector2())}, Row{b, b->getPosition()}}) {
        a->setPartner(row.partner);
        PackedData stream;
        a->writeKindData(stream);
        // Reading has to start again at the first byte written.
        stream.rewind();
        const Position read = readPackedPosition(stream);
        EXPECT_FALSE(stream.isBad());
        EXPECT_EQ(read.level, row.expected.level);
        EXPECT_EQ(read.toVector2(), row.expected.toVector2());
    }
}

TEST_F(GateTest, AStashShowsTheStashBagsForTheLootBags)
{
    Stash* own = object<Stash>("TestPlayerStash", 40, 40);
    Stash* shared = object<Stash>("TestCovenantStash", 44, 40);
    EXPECT_TRUE(own->isPlayerStash());
    EXPECT_FALSE(shared->isPlayerStash());
    EXPECT_FALSE(own->canPurge());
    Player* p = playerAt(40, 42);
    struct Row {
        int bag;
        int stashBag; // -1: none
    };
    // clang-format off
    const Row rows[] = {
        {kInventoryGroupIndexMain, -1},
        {kInventoryGroupIndexLoot, kInventoryGroupIndexStash},
        {kInventoryGroupIndexLootBag1, kInventoryGroupIndexStashBag1},
        {kInventoryGroupIndexLootBag8, kInventoryGroupIndexStashBag8},
        {kInventoryGroupIndexLootBag8 + 1, -1},
        {-1, -1},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bag);
        // Pointers are compared: the stash hands out the player's own bag, not a copy. The rows
        // test both ends of the loot bag range and the index just past it.
        EXPECT_EQ(own->getBag(row.bag, p), row.stashBag == -1 ? nullptr : p->getBag(row.stashBag));
        EXPECT_EQ(own->getBag(row.bag, nullptr), nullptr);
        EXPECT_EQ(shared->getBag(row.bag, p), nullptr) << "no covenant";
    }
}

TEST_F(GateTest, TheGameMakesTheLevelGatesThePairsBetweenLevelsAndTheTownGates)
{
    // Set up before the gates are made, so that errors reported during creation are caught for the
    // last check.
    ReportCapture capture;
    game->createGates();
    int levelGates = 0;
    for (int i = 0; i < gWorld->getLevelCount(); ++i)
        levelGates += gWorld->getLevel(i)->hasGatePosition ? 1 : 0;
    int known = 0, town = 0, paired = 0;
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        // The cast gives null for an empty slot as well as for an entity that is not a gate, so
        // both are skipped.
        auto* g = dynamic_cast<Gate*>(game->getEntity(i));
        if (!g)
            continue;
        EXPECT_NE(g->getDefinition(), nullptr) << "every gate's entry is in the sample";
        switch (g->getGateType()) {
        case kGateTypeKnown:
            ++known;
            EXPECT_EQ(g->getPartner(), nullptr);
            break;
        case kGateTypeTown: ++town; break;
        case kGateTypeConnection:
            ++paired;
            // Stops the test on a missing partner, because the next lines follow the pointer.
            ASSERT_NE(g->getPartner(), nullptr);
            EXPECT_EQ(g->getPartner()->getPartner(), g);
            EXPECT_NE(g->getPartner()->getLevel(), g->getLevel());
            break;
        default: ADD_FAILURE() << "gate type " << g->getGateType();
        }
    }
    EXPECT_EQ(known, levelGates);
    EXPECT_EQ(town, gGameDefinitions->getNumTownGatePositions());
    EXPECT_GT(paired, 0) << "the sample world has dungeons";
    // Both ends of a pair are counted, so three pairs would give six; an odd count means a gate
    // without its counterpart.
    EXPECT_EQ(paired % 2, 0);
    EXPECT_TRUE(capture.errors().empty());
}
