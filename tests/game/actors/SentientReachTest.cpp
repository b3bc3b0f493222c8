// What a creature can reach and see on a laid-out level, and items it drops
// onto the ground there.
#include "game/actors/ItemGround.h"
#include "tests/game/actors/CreatureFixture.h"
#include "tests/game/server/GameWorldFixture.h"

namespace {

// Level 0 opened up, with walls the tests draw.
class SentientReachTest : public PlayWorldTest {
protected:
    // Entries the tests below look up by name. NoDrop on TestBound makes dropItem leave it in the
    // bag, and TimeOnGround 12 on TestKeyed is the lying time its dropped form must report.
    std::string extraDatabase() const override
    {
        return R"(
TestPillarModel { ModelName "Props/crate.mdl" Radius 8 }
TestJewel { Type Item ItemType Ring Unique 1 }
TestBound { Type Item ItemType Ring NoDrop 1 }
TestKeyed { Type Item ItemType Ring KeyName "CellarDoor" TimeOnGround 12 RandomDirection 1 }
)";
    }
    // A failed ASSERT in the base SetUp returns only from that function, so the check for a fatal
    // failure keeps openField from running on a half-built world. On such a failure field stays
    // null.
    void SetUp() override
    {
        PlayWorldTest::SetUp();
        if (!HasFatalFailure())
            field = &openField(0);
    }
    static Position at(int cx, int cy) { return cellCentre(0, cx, cy); }
    // The default argument makes a new creature on each call, and T lets a test pass a subclass
    // with its own hooks. The class and level are given before the creature enters the level. The
    // move position is then set to the same point, because tests measure lines from it as well as
    // from the position.
    template <class T = TestCreature>
    static T* creatureAt(int cx, int cy, T* creature = new T())
    {
        CreatureTest::makeCreature<T>("ClassWarden", 10, creature);
        creature->setRadius(6.0f);
        const Position p = at(cx, cy);
        addAt(0, p.x, p.y, creature);
        creature->setMovePosition(p);
        return creature;
    }
    // The pillar is solid without being told so here: tests call setSolid(false) to take it out of
    // the way. It gets no definition, so its sight depends on the flag alone until a test gives it
    // one.
    static Entity* pillarAt(int cx, int cy, bool blocksSight)
    {
        const Position p = at(cx, cy);
        Entity* e = addAt(0, p.x, p.y);
        e->setRadius(8.0f);
        e->setMaxHealth(10);
        e->setHealth(10);
        e->setBlocksSightFlag(blocksSight);
        return e;
    }

    Level* field = nullptr;
};

} // namespace

TEST_F(SentientReachTest, ReachIsAFreePathOrOneCell)
{
    TestCreature* a = creatureAt(40, 40);
    TestCreature* b = creatureAt(48, 40);
    EXPECT_TRUE(a->canReach(b));
    EXPECT_TRUE(a->canReach(a));
    EXPECT_FALSE(a->canReach(nullptr));
    // The wall cell is the midpoint of row 40 between a and b. The field around it is open, yet
    // reach is lost, so a free path means the straight line and not a way round.
    wall(*field, 44, 40);
    EXPECT_FALSE(a->canReach(b));
    EXPECT_FALSE(a->hasClearPathTo(b->getPosition()));
    EXPECT_TRUE(a->hasClearPathTo(at(40, 46)));
    // Within one grid cell nothing stands between.
    TestCreature* close = creatureAt(45, 40);
    // The two are diagonal neighbours, about 1.41 cells apart between centres. Each has a radius
    // of 6, so 12 units come off that distance. The wall at (44, 40) touches both cells and still
    // does not matter.
    b->teleportTo(at(44, 41));
    EXPECT_TRUE(b->canReach(close)) << "less than a cell apart once the radii are taken off";
    // A solid creature in the way blocks; the one reached does not.
    TestCreature* c = creatureAt(40, 48);
    EXPECT_TRUE(a->canReach(c));
    TestCreature* between = creatureAt(40, 44);
    EXPECT_FALSE(a->canReach(c));
    between->setSolid(false);
    EXPECT_TRUE(a->canReach(c));
    // A skill needing an enemy cannot reach one behind a wall.
    a->enemy = b;
    // Back on row 40, b is behind the wall at (44, 40) again. The creature already has b as its
    // enemy, faces it and holds 100 power, which leaves the wall as the reason for the refusal.
    b->teleportTo(at(48, 40));
    a->faceEntity(b, false);
    Skill* cleave = a->getSkill(0, 0);
    a->getStats()->set(kCharacterStatPower, 100);
    EXPECT_EQ(cleave->checkUse(a, b, 0, false), kSkillUseCantSee);
}

TEST_F(SentientReachTest, HuntersThatCannotReachDoNotCount)
{
    TestCreature* s = creatureAt(40, 40);
    TestCreature* hunter = creatureAt(50, 40);
    hunter->enemy = s;
    // The hunter is found through the event target list of s. The third argument of hasEnemiesNear
    // asks for a path as well as sight, which is why the answers for true and false part once the
    // wall is up.
    s->addEventTarget(hunter);
    EXPECT_TRUE(s->hasEnemiesNear(false, false, true, 300.0f));
    s->updateCombatStates(0.05f);
    EXPECT_TRUE(s->hasFlag(kEntityStateHasEnemies));
    // The wall covers y 30 to 50 at x 45, so it crosses row 40 halfway between the creature and
    // its hunter.
    for (int y = 30; y <= 50; ++y)
        wall(*field, 45, y);
    EXPECT_FALSE(s->hasEnemiesNear(false, false, true, 300.0f));
    EXPECT_TRUE(s->hasEnemiesNear(false, false, false, 300.0f)) << "it still sees them";
    // The flag was set by the first update. Clearing it makes the next check show that the update
    // does not set it again.
    s->clearStateFlags();
    s->updateCombatStates(0.05f);
    EXPECT_FALSE(s->hasFlag(kEntityStateHasEnemies));
}

// The hunters that need a path test are tried in list order however many
// there are: one past the first few still counts.
TEST_F(SentientReachTest, ALateHunterThatReachesCountsAfterManyThatCannot)
{
    TestCreature* s = creatureAt(40, 40);
    for (int y = 30; y <= 50; ++y)
        wall(*field, 45, y);
    // The hunters stand at y 32 to 41, all inside the wall's span of 30 to 50. None has an enemy
    // set: being an event target is enough to be considered.
    for (int i = 0; i < 10; ++i)
        s->addEventTarget(creatureAt(50, 32 + i));
    EXPECT_FALSE(s->hasEnemiesNear(false, false, true, 300.0f)) << "all behind the wall";
    TestCreature* late = creatureAt(40, 50);
    s->addEventTarget(late);
    EXPECT_TRUE(s->hasEnemiesNear(false, false, true, 300.0f));
    // The late hunter is on the near side of the long wall, so only a block on column 40 can stop
    // it. This cell is the midpoint between y 40 and y 50.
    wall(*field, 40, 45);
    EXPECT_FALSE(s->hasEnemiesNear(false, false, true, 300.0f));
}

TEST_F(SentientReachTest, AClearLineHasNoWallAndNoSightBlockerOnIt)
{
    TestCreature* s = creatureAt(40, 40);
    EXPECT_TRUE(s->hasClearLineTo(at(52, 40)));
    EXPECT_TRUE(s->hasClearLineTo(at(40, 40))) << "its own cell: entities only, and itself is none";
    EXPECT_TRUE(s->hasClearLineTo(s->getMovePosition() + Vector2(3.0f, 2.0f)));
    wall(*field, 46, 40);
    EXPECT_FALSE(s->hasClearLineTo(at(52, 40)));
    EXPECT_TRUE(s->hasClearLineTo(at(40, 52)));
    // Each solid entity on the way answers for its own sight.
    Entity* pillar = pillarAt(40, 46, false);
    EXPECT_TRUE(s->hasClearLineTo(at(40, 52))) << "a pillar that does not block sight";
    pillar->setBlocksSightFlag(true);
    EXPECT_FALSE(s->hasClearLineTo(at(40, 52)));
    pillar->setSolid(false);
    EXPECT_TRUE(s->hasClearLineTo(at(40, 52)));
    // Solid again but with the flag cleared, the pillar can block only through the model that its
    // definition names.
    pillar->setSolid(true);
    pillar->setBlocksSightFlag(false);
    pillar->setDefinition(gDatabase->findEntry("TestPillarModel"));
    EXPECT_FALSE(s->hasClearLineTo(at(40, 52))) << "its model blocks sight";
    // The viewer now has the very model that blocked sight above. The second pillar stands on the
    // diagonal to (52, 52) with no definition and no flag, so a mix-up of the two entities' models
    // would show as a blocked line.
    s->setModel("Props/crate.mdl");
    Entity* glass = pillarAt(46, 46, false);
    EXPECT_FALSE(glass->blocksSight(true));
    EXPECT_TRUE(s->hasClearLineTo(at(52, 52))) << "the creature's own model is not the pillar's";
}

TEST_F(SentientReachTest, ADroppedItemLandsOnAFreeSpotNearby)
{
    auto* p = creatureAt<TestFighter>(40, 40);
    Inventory* inventory = p->getOwnInventory();
    // Six slots put the three items in 0, 1 and 2 in the order they are added, and leave slot 5
    // empty for the last call.
    inventory->setBagSize(kInventoryGroupIndexMain, 6);
    Item* jewel = CreatureTest::newItem("TestJewel");
    Item* second = CreatureTest::newItem("TestKeyed");
    Item* bound = CreatureTest::newItem("TestBound");
    ASSERT_EQ(p->addItemToInventory(jewel, kInventoryGroupIndexMain, true), 0);
    ASSERT_EQ(p->addItemToInventory(second, kInventoryGroupIndexMain, true), 0);
    ASSERT_EQ(p->addItemToInventory(bound, kInventoryGroupIndexMain, true), 0);
    // The key comes from the KeyName of the carried TestKeyed item, and the lookup ignores case.
    EXPECT_TRUE(p->hasKey("cellardoor"));
    EXPECT_FALSE(p->hasKey("Attic"));
    p->dropItem(kInventoryGroupIndexMain, 0, nullptr);
    EXPECT_EQ(inventory->getItem(kInventoryGroupIndexMain, 0), nullptr);
    ItemGround* ground = jewel->getGround();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->getItem(), jewel);
    EXPECT_EQ(ground->getPosition().getDistanceTo(p->getPosition()), 0.0f);
    EXPECT_TRUE(ground->isPlayingAnimation("fall") || !ground->getModel());
    // A unique lies the base time times its quality's factor.
    EXPECT_FLOAT_EQ(ground->getLyingTime(), 90.0f * 6.0f);
    EXPECT_FALSE(ground->shouldSave());
    // The next lands in the first free spot of the rings around.
    p->dropItem(kInventoryGroupIndexMain, 1, nullptr);
    ItemGround* next = second->getGround();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->getPosition().getDistanceTo(ground->getPosition()), 0.0f);
    EXPECT_LE(next->getPosition().getDistanceTo(ground->getPosition()), 2.0f * gGameDefinitions->getGridSize());
    // The item's own TimeOnGround replaces the base time of 90, and with no Unique quality no
    // factor is applied.
    EXPECT_FLOAT_EQ(next->getLyingTime(), 12.0f);
    EXPECT_FALSE(p->hasKey("CellarDoor"));
    // What may not be dropped stays.
    p->dropItem(kInventoryGroupIndexMain, 2, nullptr);
    EXPECT_EQ(inventory->getItem(kInventoryGroupIndexMain, 2), bound);
    // Slot 5 is empty. There is nothing to compare afterwards: the call only has to return.
    p->dropItem(kInventoryGroupIndexMain, 5, nullptr);
}

TEST_F(SentientReachTest, VendorsKeepWhatTheyGaveInTheLootBag)
{
    // A creature whose Loot bag is its own (a player's shows another's) and
    // whose messages reach a client.
    struct Trader : TestCreature {
        void sendMessage(const String& text, int kind) override { gGame->sendMessage(this, text, kind); }
    };
    auto* p = creatureAt<Trader>(40, 40);
    // dropItem is told which vendor is being dealt with, and this type makes the entity count as
    // one.
    struct TestVendor : Entity {
        NpcType getNpcType() const override { return kNpcTypeVendorBasic; }
    };
    Entity* vendor = addAt(0, 200, 200, new TestVendor());
    Inventory* inventory = p->getOwnInventory();
    inventory->setBagSize(kInventoryGroupIndexLoot, 2);
    Item* jewel = CreatureTest::newItem("TestJewel");
    ASSERT_EQ(p->placeItem(jewel, kInventoryGroupIndexLoot), 0);
    // Commands sent during the setup are thrown away, since the comparison below expects exactly
    // one message in the list.
    link.commands.clear();
    p->dropItem(kInventoryGroupIndexLoot, 0, vendor);
    EXPECT_EQ(inventory->getItem(kInventoryGroupIndexLoot, 0), jewel);
    EXPECT_EQ(commandsTo(p->getEntityNumber()), std::vector<std::string>({"msg 4 \"$$CantDropItem$$\""}));
    // This call names no vendor, so the refusal does not apply and the same jewel reaches the
    // ground.
    p->dropAllItems(kInventoryGroupIndexLoot);
    EXPECT_EQ(inventory->countItems(kInventoryGroupIndexLoot), 0);
    EXPECT_NE(jewel->getGround(), nullptr);
}

TEST_F(SentientReachTest, PlacingNeedsALevelAndAFreeSpotWithinItsRings)
{
    Item* jewel = CreatureTest::newItem("TestJewel");
    EXPECT_EQ(ItemGround::placeItem(Position(-1, Vector2(10, 10)), jewel, false, false, false), nullptr);
    // Every spot of the four rings walled off: no room, and the caller keeps the item.
    for (int x = 36; x <= 44; ++x)
        for (int y = 36; y <= 44; ++y)
            wall(*field, x, y);
    EXPECT_EQ(ItemGround::placeItem(at(40, 40), jewel, false, false, false), nullptr);
    EXPECT_EQ(jewel->getGround(), nullptr);
    // A wide search reaches further.
    ItemGround* far = ItemGround::placeItem(at(40, 40), jewel, true, true, false);
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(far->shouldSave()) << "without a timer it lies for ever";
    EXPECT_FLOAT_EQ(far->getLyingTime(), 0.0f);
    EXPECT_EQ(game->getEntity(far->getEntityNumber()), far);
}
