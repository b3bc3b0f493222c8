// Which entities the maps mark and in which colour, against entities the real
// server game writes: the nine colour rules on the end of a chain of links,
// what each map leaves out, and the tiles map objects colour.
#include <utility>

#include "client/CovenantClient.h"
#include "client/WorldMap.h"
#include "engine/core/ColorType.h"
#include "tests/client/LocalPlayerWorldFixture.h"

namespace {

// Entities are built on the server side, carried over by commit(), and then read through the
// client's copy, which mirror() finds by the same entity number. The tests ask that copy for its
// map colour, its blip and its place on the mini-map and the world map. The last test follows map
// objects further, into the tiles they shade and the explored texels of a WorldMap. A change to a
// server entity has to be followed by commit() before the client side is checked.
class EntityClientMapTest : public LocalPlayerWorldTest {
protected:
    // Appended to the base fixture's entries, not put in their place. The renegade and unmapped
    // flags sit on an archetype entry and reach the entity through its Archetype key, while Stash,
    // NoBlip and Secret stand on the entity's own entry.
    std::string extraDatabase() const override
    {
        return LocalPlayerWorldTest::extraDatabase() + R"(
TestStash { ModelName "Props/crate.mdl" Stash 1 }
TestRenegadeKind { Base Townsfolk NpcRenegade 1 }
TestRenegade { Base NpcBase Archetype TestRenegadeKind Name "x" }
TestQuiet { Base GreyWolf NoBlip 1 }
TestUnmappedKind { Base Beasts HideFromMiniMap 1 }
TestUnmapped { Base GreyWolf Archetype TestUnmappedKind }
TestSecretWolf { Base GreyWolf Secret 1 }
TestDroppedItem { Type QuestItem ModelName "Props/crate.mdl" }
)";
    }
    // A fatal assertion in the base SetUp leaves just that function, so it has to be asked for
    // here before the player is used.
    void SetUp() override
    {
        LocalPlayerWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        // This comes before the warp because the player and the entities are placed relative to
        // centre.
        findOpenCentre();
        player->warp(centre);
        gGameClient->updateVisibility();
        // The player's covenant 0 is at war with 1 and at peace with 2.
        gGameClient->createPlayerCovenant().setOwnIndex(0);
        // Covenant 2 gets no treaty, and the cases below count that as peace. Covenant 0 is
        // fetched without a null check, so it has to exist by the next line.
        gGameClient->getCovenant(2, true);
        gGameClient->getCovenant(0, false)->setTreaty(1, kCovenantTreatyWar);
    }
    // Lays entities out in rows of five, one grid step apart: step 7 gives column 2, row 1. Step 0
    // is the centre itself, where the player stands. Different steps keep entities from sharing a
    // place.
    Entity* near(const char* definition, int step)
    {
        return add(definition,
                   centre + Vector2(static_cast<float>(step % 5) * grid, static_cast<float>(step / 5) * grid), false);
    }
    // The result can be null when the client has no entity of that number, so the loops assert on
    // it before use.
    EntityClient* mirror(const Entity* e) const { return gGameClient->getEntity(e->getEntityNumber()); }
};

TEST_F(EntityClientMapTest, EachKindOfEntityTakesTheColourOfTheFirstRuleItMeets)
{
    // A covenant of -1 means none, and kColorNone means that no rule gave a colour.
    struct Case {
        const char* what;
        const char* definition;
        int covenant;
        bool dead;
        int colour;
        bool onMiniMap;
    };
    // Several cases meet two rules and so fix their order: the vendor belongs to the covenant at
    // war yet is cyan, not red, and the wolf of the player's covenant is green although a wolf
    // alone is red. The last three keep the red index and differ in being left off the mini-map.
    const Case cases[] = {
        {"a stash", "TestStash", -1, false, kColorCyan, true},
        {"a vendor of a rival covenant", "Merchant", 1, false, kColorCyan, true},
        {"a monster of a covenant at war", "GreyWolf", 1, false, kColorRed, true},
        {"a monster of a covenant at peace", "GreyWolf", 2, false, kColorOrange, true},
        {"an NPC of the player's covenant", "NpcWarmaster", 0, false, kColorGreen, true},
        {"an NPC", "NpcWarmaster", -1, false, kColorBlue, true},
        {"a renegade NPC", "TestRenegade", -1, false, kColorRed, true},
        {"a plain object", "TestCrate", -1, false, kColorNone, false},
        {"a dead monster", "GreyWolf", -1, true, kColorNone, false},
        {"a monster of the player's covenant", "GreyWolf", 0, false, kColorGreen, true},
        {"a monster", "GreyWolf", -1, false, kColorRed, true},
        {"a monster without a blip", "TestQuiet", -1, false, kColorRed, false},
        {"a monster kept off the maps", "TestUnmapped", -1, false, kColorRed, false},
        {"a secret monster", "TestSecretWolf", -1, false, kColorRed, false},
    };
    std::vector<Entity*> made;
    int step = 0;
    for (const Case& c : cases) {
        Entity* e = near(c.definition, step++);
        e->setCovenantIndex(c.covenant);
        e->setMaxHealth(10);
        // Health alone makes the dead case: 0 of 10 against 10 of 10.
        e->setHealth(c.dead ? 0 : 10);
        made.push_back(e);
    }
    commit();
    for (size_t i = 0; i < made.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const EntityClient* e = mirror(made[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getMapColorIndex(), c.colour);
        // A value no palette colour is expected to have, so it shows whether getMapColor() wrote
        // to its output. When it returns false the output must be left as it was.
        Color colour(9.0f, 9.0f, 9.0f);
        const bool blip = e->getMapColor(colour);
        // TestQuiet has a colour index but gives no blip. The unmapped and the secret wolf still
        // give one here and are held back by isShownOnMap() instead.
        EXPECT_EQ(blip, c.colour != kColorNone && std::string(c.definition) != "TestQuiet");
        if (blip)
            EXPECT_EQ(colour, Color(c.colour));
        else
            EXPECT_EQ(colour, Color(9.0f, 9.0f, 9.0f));
        // The argument chooses the map: false asks for the mini-map, true for the world map.
        EXPECT_EQ(e->isShownOnMap(false), c.onMiniMap);
        // The world map shows none of these.
        EXPECT_FALSE(e->isShownOnMap(true));
    }
}

TEST_F(EntityClientMapTest, ALinkedEntityIsColouredByTheEndOfItsChainAndLeftOffTheMaps)
{
    Entity* stash = near("TestStash", 0);
    Entity* wolf = near("GreyWolf", 1);
    Entity* crate = near("TestCrate", 2);
    // The crate points to the wolf and the wolf to the stash, so the crate's colour is two links
    // away. Unlinked, the crate would have no colour and the wolf would be red.
    wolf->setLinkIds(stash->getEntityNumber(), -1);
    crate->setLinkIds(wolf->getEntityNumber(), -1);
    commit();
    ASSERT_NE(mirror(crate), nullptr);
    EXPECT_EQ(mirror(crate)->getMapColorIndex(), kColorCyan);
    EXPECT_EQ(mirror(wolf)->getMapColorIndex(), kColorCyan);
    EXPECT_FALSE(mirror(crate)->isShownOnMap(false));
    // A loop of links ends too, at one of its entities.
    stash->setLinkIds(crate->getEntityNumber(), -1);
    commit();
    // Now stash, crate and wolf form a ring. Where the walk stops is left open between the stash's
    // cyan and the crate's none; what matters is that the call returns.
    const int looped = mirror(stash)->getMapColorIndex();
    EXPECT_TRUE(looped == kColorCyan || looped == kColorNone) << looped;
}

TEST_F(EntityClientMapTest, TheWorldMapShowsOnlyPartyMembersTheOwnDroppedItemAndWhatTheServerKeepsOnTheMaps)
{
    Entity* member = near("NpcWarmaster", 0);
    Entity* stranger = near("NpcWarmaster", 1);
    Entity* marked = near("TestCrate", 3);
    Entity* hidden = near("GreyWolf", 4);
    // Thirty grid steps away, to be out of the player's sight, while the others stand within a few
    // steps.
    Entity* far = add("GreyWolf", centre + Vector2(30.0f * grid, 0.0f), false);
    Entity* gone = near("GreyWolf", 5);
    // The crate and the wolf called hidden share flag 0x400, and only the crate is always
    // relevant, which is what keeps it on both maps. The faded wolf is always relevant too, yet
    // alpha 0 still takes it off.
    marked->setAlwaysRelevant(true);
    marked->setEntityFlag(0x400, true);
    hidden->setEntityFlag(0x400, true);
    gone->setAlpha(0.0f);
    gone->setAlwaysRelevant(true);
    commit();
    player->setPartyMembers(Array<int>{member->getEntityNumber()});
    // The player's own dropped item names the player's entry; another names another.
    player->setDefinition(gDatabase->findEntry("ClassWarden"));
    EntityRecord record;
    record.definition = gDatabase->findEntry("TestDroppedItem")->getIndex();
    record.position = centre;
    record.groundValue = gDatabase->findEntry("ClassWarden")->getIndex();
    // Built straight from a record, without a server entity. The same record serves both items
    // with just groundValue changed, so the owner's entry is the one difference between them.
    EntityClient own;
    own.apply(record, kNetworkObjectTypeItemGround, true);
    record.groundValue = gDatabase->findEntry("GreyWolf")->getIndex();
    EntityClient other;
    other.apply(record, kNetworkObjectTypeItemGround, true);

    struct Case {
        const char* what;
        const EntityClient* e;
        bool mini, world;
        int colour;
    };
    // The colour does not depend on being shown: the hidden, far and faded wolves all stay red.
    const Case cases[] = {
        {"a party member", mirror(member), true, true, kColorGreen},
        {"another NPC", mirror(stranger), true, false, kColorBlue},
        {"a hidden entity the server keeps on the maps", mirror(marked), true, true, kColorNone},
        {"a hidden monster", mirror(hidden), false, false, kColorRed},
        {"a monster out of sight", mirror(far), false, false, kColorRed},
        {"a monster faded out", mirror(gone), false, false, kColorRed},
        {"the player's own dropped item", &own, true, true, kColorWhite},
        {"another quest item", &other, false, false, kColorNone},
        {"the local player", player, true, false, kColorGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.e, nullptr);
        EXPECT_EQ(c.e->getMapColorIndex(), c.colour);
        EXPECT_EQ(c.e->isShownOnMap(false), c.mini);
        EXPECT_EQ(c.e->isShownOnMap(true), c.world);
    }
}

TEST_F(EntityClientMapTest, MapObjectsColourTheTilesTheyCoverAndKeepThemExploredAs254)
{
    const float tile = gGameDefinitions->getTileSize();
    // Floor matters below zero: a plain cast would turn -0.5 into tile 0, not tile -1.
    const int tx = static_cast<int>(std::floor(centre.x / tile)), ty = static_cast<int>(std::floor(centre.y / tile));
    // One grid step in from the tile's low corner, so the small offsets added below do not cross
    // into a neighbour.
    const auto tilePoint = [&](int x, int y) {
        return Position(0, Vector2(static_cast<float>(x) * tile + grid, static_cast<float>(y) * tile + grid));
    };
    Entity* stone = add("TestMapStone", tilePoint(tx, ty) + Vector2(2.5f, 1.0f), false);
    // A second object over the same tile in a higher slot does not decide; a third has a tile of its own.
    add("TestMapStoneOfLevel", tilePoint(tx, ty) + Vector2(-1.0f, 0.0f), false);
    add("TestMapStoneOfLevel", tilePoint(tx + 2, ty - 1) + Vector2(0.0f, -3.9f), false);
    commit();

    Array<GameClient::MapShaderTile> marked;
    gGameClient->collectMapShaderTiles(marked);
    // Three objects give two entries, since the two that share a tile are collected once.
    EXPECT_EQ(marked.count(), 2);
    // The collected list and the lookup by tile must agree over 7 by 7 tiles. An uncovered tile is
    // absent from the list and has shader index -1.
    for (int y = ty - 3; y <= ty + 3; ++y)
        for (int x = tx - 3; x <= tx + 3; ++x) {
            SCOPED_TRACE(testing::Message() << x - tx << ", " << y - ty);
            int collected = -1;
            for (const GameClient::MapShaderTile& t : marked)
                if (t.level == 0 && t.x == x && t.y == y)
                    collected = t.shader;
            EXPECT_EQ(collected, gGameClient->getMapShaderAt(0, x, y).getIndex());
        }

    // The exploration record alone: the fixture's tiles have no textures to colour them with.
    GraphicsSystem* graphics = std::exchange(gGraphicsSystem, nullptr);
    WorldMap map;
    map.init();
    map.syncWithWorld();
    // Texels lie row by row with alpha in the top eight bits: 0xFE000000 gives 254.
    const auto alpha = [&map](int x, int y) {
        return static_cast<int>(map.getLevelTexels(0)[x + y * map.getLevelSize()] >> 24);
    };
    map.explore(centre);
    ASSERT_NE(map.getLevelTexels(0), nullptr);
    EXPECT_EQ(alpha(tx, ty), 254);
    EXPECT_EQ(alpha(tx + 2, ty - 1), 254);
    EXPECT_EQ(alpha(tx + 1, ty), 255);
    // Standing still, the covered tiles are looked at again but nothing changes.
    const uint32_t changes = map.getChangeCount();
    map.explore(centre);
    EXPECT_EQ(map.getChangeCount(), changes);
    // Once the objects move off, the tile reads fully explored.
    stone->setPosition(tilePoint(tx + 40, ty));
    for (Entity* e : served)
        if (e != stone)
            e->setPosition(tilePoint(tx + 40, ty + 2));
    // The new places must reach the client before explore() looks at the tiles again.
    commit();
    map.explore(centre);
    EXPECT_EQ(alpha(tx, ty), 255);
    EXPECT_EQ(alpha(tx + 2, ty - 1), 255);
    gGraphicsSystem = graphics;
}

} // namespace
