// Chests of the sample: their keys and placement draws, the timed opening with
// its trap, locks and keys, contents, random loot and secret levels, breaking,
// the animations and fades of their states, the server's reach check and the
// world save.
#include <set>

#include "engine/core/RandomSystem.h"
#include "engine/loc/Translation.h"
#include "game/actors/Chest.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Level.h"
#include "tests/game/actors/ObjectPlayerFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

class ChestTest : public ObjectPlayerTest {
protected:
    // Each entry changes its base in a few keys, with chances of 0 or 1 where a draw would
    // otherwise decide, so a test can tell which key caused what it sees.
    std::string extraDatabase() const override
    {
        return R"(
TestChestDraws { Base ChestBase TrapChance 1 SecretLevelChance 1 }
TestChestLoose { Base ChestBase Solid 0 }
TestChestFragile { Base ChestBreakableCrate MinHealth 0 MaxHealth 0 }
TestChestLidless { Base ChestBase ModelName "Objects/gate.mdl" }
TestChestRich { Base ChestBase ItemChance 1 MinItems 1 MaxItems 5 }
TestChestFading { Base ChestBase FadeTime 0.5 }
TestChestOdd { Base ChestBase TimedAction Sneezing }
TestChestIdle { Base ChestBase TimedAction none }
)";
    }
    // A chest of the entry at the cell, level set and placement drawn, as its creators make it.
    static Chest* chest(const char* entry, int cx, int cy, int level = 0, int chestLevel = 1)
    {
        auto* made = new Chest();
        made->setDefinition(gDatabase->findEntry(entry));
        const Position at = cell(cx, cy, level);
        made->setPosition(at);
        made->setMovePosition(at);
        // The level is set before the draw because the choice of a trap depends on it. Drawing
        // first would pick a trap for the wrong level.
        made->setLevel(chestLevel);
        // From here the game holds the chest, so the tests do not delete it themselves.
        gGame->addEntity(made);
        made->randomize(level);
        return made;
    }
    // The key is built by hand and given to nobody. The caller has to put it into an inventory or
    // delete it.
    static Item* key()
    {
        Item* item = new Item();
        item->setDefinition(gDatabase->findEntry("BarrowKey"));
        item->finishCreation();
        return item;
    }
    // The definitions of the items lying in the world.
    static std::multiset<std::string> groundItems()
    {
        // A multiset keeps count of equal items, so two loaves on the ground are not taken for
        // one.
        std::multiset<std::string> names;
        // Each slot of the entity table is visited and empty ones are passed over. The type is
        // checked before the cast, since the table holds entities of many classes.
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = gGame->getEntity(i); e && e->getNetworkObjectType() == kNetworkObjectTypeItemGround)
                if (const Item* item = static_cast<ItemGround*>(e)->getItem(); item && item->getDefinition())
                    names.insert(item->getDefinition()->getName().c_str());
        return names;
    }
    // The gates of secret passages, in table order.
    static std::vector<Gate*> secretGates()
    {
        // A passage has a gate at both ends, so each one adds two entries here, on whatever levels
        // they stand.
        std::vector<Gate*> gates;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = gGame->getEntity(i); e && e->getNetworkObjectType() == kNetworkObjectTypeGate)
                if (auto* gate = static_cast<Gate*>(e); gate->getGateType() == kGateTypeSecret)
                    gates.push_back(gate);
        return gates;
    }
    // The sample's secret levels, added to the world as a game start adds them.
    static int firstSecretLevel()
    {
        // The seed comes first: the secret levels are added through it, and asking for the first
        // of them makes sense only afterwards.
        gWorld->setSecretSeed(5u);
        return gWorld->getFirstSecretLevel();
    }
    // Searches from level 0 upwards for the first level that fits both conditions. It returns -1
    // when there is none, so callers assert on the result before using it as a level.
    static int firstLevelWhere(bool secret, bool traps)
    {
        for (int i = 0; i < gWorld->getLevelCount(); ++i)
            if (gWorld->isSecretLevel(i) == secret && gWorld->trapsAllowed(i) == traps)
                return i;
        return -1;
    }
};

} // namespace

// The entry's timed action is found once; a name that is none is still
// reported for each chest of it, and a known one in any case for none.
TEST_F(ChestTest, EveryChestOfAnEntryWithAnUnknownTimedActionReportsIt)
{
    // The second round matters: by then the entry's action has been looked up once, and the report
    // must come again all the same.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ReportCapture capture;
        EXPECT_EQ(chest("TestChestOdd", 40 + i, 40)->getTimedAction(), kTimedActionNone);
        EXPECT_NE(capture.joined().find("Unknown TimedAction name Sneezing"), std::string::npos);
        EXPECT_EQ(chest("TestChestIdle", 40 + i, 44)->getTimedAction(), kTimedActionNone);
        EXPECT_EQ(chest("ChestPlain", 40 + i, 48)->getTimedAction(), kTimedActionOpeningChest);
        // The first and the last occurrence being at the same place means the text stands there
        // exactly once. The two chests with known actions, "none" among them, have added nothing.
        EXPECT_EQ(capture.joined().find("Unknown TimedAction name"),
                  capture.joined().rfind("Unknown TimedAction name"));
    }
}

TEST_F(ChestTest, TheKeysOfTheEntryAndTheStateAtConstruction)
{
    Chest* plain = chest("ChestPlain", 40, 40);
    EXPECT_TRUE(plain->isClosed());
    EXPECT_EQ(plain->getLevel(), 1);
    EXPECT_TRUE(plain->isSolid());
    EXPECT_EQ(plain->getTimedAction(), kTimedActionOpeningChest);
    EXPECT_FLOAT_EQ(plain->getItemChance(), 0.9f);
    EXPECT_EQ(plain->getMaxItems(), 3);
    EXPECT_FLOAT_EQ(plain->getFadeTime(), 3.0f);
    EXPECT_TRUE(plain->getSaveFlag());
    EXPECT_FALSE(plain->isBreakable());
    EXPECT_EQ(plain->getNetworkObjectType(), kNetworkObjectTypeChest);
    EXPECT_TRUE(plain->shouldSave());
    EXPECT_FALSE(plain->canMove());
    EXPECT_FALSE(plain->isSentient());

    // Setting the level writes the first skill stat and leaves the level stat at 0, as the two
    // checks below show. Code that wants a chest's level has to ask `getLevel`.
    plain->setLevel(7);
    EXPECT_EQ(plain->getStat(kCharacterStatSkill1), 7) << "its trap's level";
    EXPECT_EQ(plain->getStat(kCharacterStatLevel), 0);

    PackedData bits;
    bits.packed = true;
    plain->writeKindData(bits);
    bits.rewind();
    EXPECT_TRUE(bits.readBool());

    EXPECT_FALSE(chest("TestChestLoose", 44, 40)->isSolid()) << "Solid 0 clears the flag";
    EXPECT_EQ(chest("ChestLocked", 48, 40)->getRequiredKey(), "BarrowKey");
    Chest* crate = chest("ChestBreakableCrate", 52, 40);
    EXPECT_TRUE(crate->isBreakable());
    // The crate's health is drawn from a range, so the test checks the bounds of 10 and 20 and
    // that it starts out full.
    EXPECT_GE(crate->getMaxHealth(), 10);
    EXPECT_LE(crate->getMaxHealth(), 20);
    EXPECT_EQ(crate->getHealth(), crate->getMaxHealth());
    EXPECT_EQ(chest("TestChestFragile", 56, 40)->getMaxHealth(), 1) << "a range of 0 still gives 1";
    EXPECT_FLOAT_EQ(chest("ChestHoard", 60, 40)->getCollectDistance(), 64.0f);
}

TEST_F(ChestTest, PlacementDrawsTrapsAndSecretLevelsOnlyWhereTheLevelAllows)
{
    // The secret levels are added before the searches below, so those already see the complete
    // list of levels.
    const int secret = firstSecretLevel();
    const int open = firstLevelWhere(false, true);
    const int noTraps = firstLevelWhere(false, false);
    ASSERT_NE(open, -1);
    ASSERT_NE(noTraps, -1);
    ASSERT_TRUE(gWorld->isSecretLevel(secret));
    // Each level used is cleared to an open field first, so that a chest can be put on the same
    // cell in all of them.
    for (int level : {open, noTraps, secret})
        openField(level);
    struct Row {
        int level;
        int chestLevel;
        bool trap;
        bool secretLevel;
    };
    // Both chances are 1, so a chest without a trap or without a secret level owes it to the rules
    // of its level. For the secret level the world is asked whether traps are allowed, as the
    // sample does not fix that.
    const Row rows[] = {
        {open, 1, true, true},
        {open, 40, true, true},
        {noTraps, 1, false, true},
        {secret, 1, gWorld->trapsAllowed(secret), false},
    };
    RandomSystem::seedStream(0, 29);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        SCOPED_TRACE(row.chestLevel);
        Chest* c = chest("TestChestDraws", 40, 40, row.level, row.chestLevel);
        EXPECT_EQ(c->getTrap() != nullptr, row.trap);
        if (Trap* trap = c->getTrap()) {
            // The trap belongs to its chest and takes over the chest's level, here 1 or 40.
            EXPECT_EQ(trap->getOwner(), c);
            EXPECT_EQ(trap->getLevel(), row.chestLevel);
        }
        EXPECT_EQ(c->leadsToSecretLevel(), row.secretLevel);
    }
    // A pool without a trap for the chest's level leaves it without one.
    Chest* c = chest("TestChestDraws", 44, 40, open);
    ASSERT_NE(c->getTrap(), nullptr);
    // Setting a null entry takes the trap away altogether. What remains is a chest without a trap,
    // not one holding a trap without a definition.
    c->setTrap(nullptr);
    EXPECT_EQ(c->getTrap(), nullptr);
}

// The sample's traps for chests reach only level 10 here.
class ShallowTrapsTest : public ChestTest {
protected:
    // The two overrides are added to the base class's entries, not put in their place, because the
    // test still needs `TestChestDraws` with its trap chance of 1.
    std::string extraDatabase() const override
    {
        return ChestTest::extraDatabase() + "TestShallowArrows overrides TrapArrow { MaxLevel 10 }\n"
                                            "TestShallowPlates overrides TrapSlammingPlate { MaxLevel 10 }\n";
    }
};

TEST_F(ShallowTrapsTest, AChestBeyondEveryTrapsLevelsGetsNone)
{
    const int open = firstLevelWhere(false, true);
    ASSERT_NE(open, -1);
    openField(open);
    // These two asserts secure the ground for the test: a trap can be had for level 5 and none for
    // 20. Without them a missing trap at level 20 would prove little.
    ASSERT_NE(gSpawnSystem->pickTrapEntry(5), nullptr);
    ASSERT_EQ(gSpawnSystem->pickTrapEntry(20), nullptr);
    EXPECT_NE(chest("TestChestDraws", 40, 40, open, 5)->getTrap(), nullptr);
    // A trap without a definition would never spring: the chest goes without.
    EXPECT_EQ(chest("TestChestDraws", 44, 40, open, 20)->getTrap(), nullptr);
}

TEST_F(ChestTest, AChestFacesSouthwardUnlessItMayFaceAnyWay)
{
    // The seed makes the 120 draws the same in each run. If the eight ways are equally likely, the
    // odds of missing one in that many draws are below one in a million.
    RandomSystem::seedStream(0, 7);
    std::set<int> fixedWays;
    std::set<int> anyWay;
    for (int i = 0; i < 120; ++i) {
        Chest* plain = chest("ChestPlain", 40, 40);
        fixedWays.insert(plain->getDirection());
        Chest* trapped = chest("ChestTrapped", 44, 40);
        anyWay.insert(trapped->getDirection());
        // Both chests are removed in each round, so the next pair finds its cells free and the
        // entity table does not fill up.
        gGame->deleteEntity(plain, true);
        gGame->deleteEntity(trapped, true);
    }
    EXPECT_EQ(fixedWays, (std::set<int>{4, 5, 6}));
    EXPECT_EQ(anyWay.size(), 8u);
}

TEST_F(ChestTest, ContentsAreExactlyWhatItGivesWhateverItsChances)
{
    RandomSystem::seedStream(0, 3);
    Chest* c = chest("TestChestDraws", 40, 40);
    // The chest is told to lead to a secret level although it also gets contents. Contents have to
    // win: below, no level is raised, no gate appears and no sound is played.
    c->setLeadsToSecretLevel(true);
    // The item lies on the chest's own cell, at distance 0, so it is accepted even with a collect
    // distance of 0. The bread two cells away is not.
    EXPECT_TRUE(c->addContent(gDatabase->findEntry("HealingDraught"), cell(40, 40)));
    EXPECT_TRUE(c->addContent(gDatabase->findEntry("GuardWrit"), cell(40, 40)));
    EXPECT_FALSE(c->addContent(gDatabase->findEntry("TrapArrow"), cell(40, 40))) << "no item";
    EXPECT_FALSE(c->addContent(nullptr, cell(40, 40)));
    EXPECT_TRUE(c->getCollectDistance() == 0.0f);
    EXPECT_FALSE(c->addContent(gDatabase->findEntry("RyeBread"), cell(42, 40))) << "beyond the collect distance";
    ASSERT_EQ(c->getContents().count(), 2);

    const int secret = firstSecretLevel();
    // The secret level's monster level is noted before the opening, so that any raise shows up as
    // a difference.
    const int monsterLevel = gWorld->getLevelMonsterLevel(secret);
    Player* p = playerAt(40, 42);
    // Calling `finishUse` directly skips the timed opening, so no steps are needed before the
    // contents lie on the ground.
    c->finishUse(p);
    EXPECT_FALSE(c->isClosed());
    EXPECT_FALSE(c->isSolid());
    EXPECT_EQ(groundItems(), (std::multiset<std::string>{"GuardWrit", "HealingDraught"}));
    EXPECT_EQ(gWorld->getLevelMonsterLevel(secret), monsterLevel) << "no secret level";
    EXPECT_EQ(soundsOf("Sounds/secretFound.ogg"), 0);
    EXPECT_TRUE(secretGates().empty());

    c->finishUse(p);
    EXPECT_EQ(groundItems().size(), 2u) << "an open chest gives nothing more";
}

TEST_F(ChestTest, ASecretChestRaisesTheNextSecretLevelUntilNoneIsLeft)
{
    const int first = firstSecretLevel();
    const int levels = gWorld->getLevelCount();
    ASSERT_GE(first, 1);
    // A new secret level gets the monster level of the level the chest stands on, plus one. That
    // is why level 0 is read before the loop.
    const int here = gWorld->getLevelMonsterLevel(0);
    Player* p = playerAt(40, 42);
    for (int level = first; level < levels; ++level) {
        SCOPED_TRACE(level);
        // This entry is certain to give at least one item, so the empty ground further down shows
        // that the passage takes the place of the loot.
        Chest* c = chest("TestChestRich", 40, 40);
        c->setLeadsToSecretLevel(true);
        link.sounds.clear();
        c->finishUse(p);
        EXPECT_FALSE(c->isClosed());
        EXPECT_EQ(gWorld->getLevelMonsterLevel(level), here + 1);
        ASSERT_EQ(soundsOf("Sounds/secretFound.ogg"), 1);
        EXPECT_FLOAT_EQ(link.sounds.back().range, 100.0f);
        EXPECT_TRUE(groundItems().empty()) << "no loot beside the way down";
        const std::vector<Gate*> gates = secretGates();
        // Two gates are added for each level opened so far: 2 after the first chest, 4 after the
        // second.
        ASSERT_EQ(gates.size(), 2u * static_cast<size_t>(level - first + 1));
        // The newest pair is taken from the end of the table order, the gate on the chest's level
        // first and its partner after it. The checks below confirm both levels and that the
        // partners point at each other.
        Gate* down = gates[gates.size() - 2];
        ASSERT_NE(down->getPartner(), nullptr);
        EXPECT_EQ(down->getPosition().level, 0);
        EXPECT_EQ(down->getPartner()->getPosition().level, level);
        EXPECT_EQ(down->getPartner()->getPartner(), down);
    }
    Chest* last = chest("TestChestRich", 44, 40);
    last->setLeadsToSecretLevel(true);
    link.sounds.clear();
    last->finishUse(p);
    EXPECT_FALSE(last->isClosed());
    EXPECT_EQ(soundsOf("Sounds/secretFound.ogg"), 0);
    EXPECT_TRUE(groundItems().empty()) << "no secret level left gives nothing at all";
    // The count is the same as after the loop, so the last chest has opened without making another
    // passage.
    EXPECT_EQ(secretGates().size(), 2u * static_cast<size_t>(levels - first));
}

TEST_F(ChestTest, RandomLootComesWithItsChanceAndTheOpenersBonuses)
{
    Player* p = playerAt(40, 42);
    // ItemChance 0, the default, gives nothing.
    chest("ChestBase", 40, 40)->finishUse(p);
    EXPECT_TRUE(groundItems().empty());

    // Every further item is certain with an items chance of 100.
    RandomSystem::seedStream(0, 11);
    // The bonus is read from the opener's stats, so it has to be set before the chest is opened.
    // With each further draw certain, the entry's maximum of 5 items is reached.
    p->getStats()->set(kCharacterStatItemsChance, 100);
    Chest* rich = chest("TestChestRich", 44, 40);
    rich->finishUse(p);
    EXPECT_EQ(groundItems().size(), 5u);
}

TEST_F(ChestTest, ALockedChestChecksForItsKeyOnEveryAttempt)
{
    Chest* c = chest("ChestLocked", 40, 40);
    // The bread makes a failed attempt visible: while the chest stays locked it must remain
    // inside, and after the key it must come out.
    c->addContent(gDatabase->findEntry("RyeBread"), c->getPosition());
    Player* p = playerAt(40, 42);
    const std::string token = Translation::makeToken("RequiresKeyXChest", "$$%s$$", "BarrowKey").c_str();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Commands are cleared for each attempt, but sounds are not, so the message is proved
        // fresh each time and the count of sounds equals the number of the attempt.
        link.commands.clear();
        c->finishUse(p);
        EXPECT_TRUE(c->isClosed());
        EXPECT_EQ(lastCommand(p, "msg"), "msg 2 \"" + token + "\"");
        EXPECT_EQ(soundsOf("Sounds/Objects/doorLocked.ogg"), attempt);
        EXPECT_FLOAT_EQ(link.sounds.back().range, 100.0f);
        EXPECT_EQ(c->getContents().count(), 1);
        EXPECT_TRUE(groundItems().empty());
    }
    EXPECT_EQ(shown(String(token.c_str())), "This chest is locked. It needs Barrow Key.");

    // The 0 returned by the inventory says the key was taken in. Without that assert, a chest
    // still locked could be the fault of a full bag.
    ASSERT_EQ(p->addItemToInventory(key(), kInventoryGroupIndexMain, false), 0);
    c->finishUse(p);
    EXPECT_FALSE(c->isClosed());
    EXPECT_EQ(groundItems(), (std::multiset<std::string>{"RyeBread"}));
}

TEST_F(ChestTest, TheServerOpensOnlyForALivingUserWithinReach)
{
    Chest* c = chest("TestChestRich", 40, 40);
    c->addContent(gDatabase->findEntry("RyeBread"), c->getPosition());
    // The distance is worked out in cells. With a grid of 32, say, 500 / 32 gives 15, so the
    // player stands 16 cells or 512 units away. The extra cell makes up for the division rounding
    // down.
    Player* far = playerAt(40, 41 + 500 / static_cast<int>(gGameDefinitions->getGridSize()));
    ASSERT_GE(far->getDistance(c, false), 500.0f);
    c->finishUse(far);
    EXPECT_TRUE(c->isClosed()) << "a use from 500 away";
    // Both calls must cope with a null user and leave the chest shut, without touching the
    // contents.
    c->finishUse(nullptr);
    c->cancelUse(nullptr);
    EXPECT_TRUE(c->isClosed()) << "no user";

    Player* near = playerAt(41, 41);
    // Health 0 is the one thing wrong with this user, who stands on the neighbouring cell. Filling
    // it up again makes the same call succeed.
    near->setHealth(0);
    c->finishUse(near);
    EXPECT_TRUE(c->isClosed()) << "a dead user";
    near->setHealth(near->getMaxHealth());
    c->finishUse(near);
    EXPECT_FALSE(c->isClosed());
    EXPECT_EQ(groundItems().size(), 1u);
}

TEST_F(ChestTest, OpeningTakesTheTimeOfBothLevelsAndTheTrapAimsAtTheOpenerAlone)
{
    struct Row {
        int userLevel;
        int chestLevel;
    };
    for (const Row& row : {Row{1, 1}, Row{1, 5}, Row{10, 1}}) {
        SCOPED_TRACE(row.chestLevel);
        Chest* c = chest("ChestPlain", 40, 40, 0, row.chestLevel);
        Player* p = playerAt(40, 42);
        p->getStats()->set(kCharacterStatLevel, row.userLevel);
        // Starting the use opens nothing yet: it marks the player as busy and sends the timer,
        // while the chest stays closed until the use is finished.
        c->use(p);
        EXPECT_TRUE(p->isUsing());
        const float seconds = game->getChestOpenTime(row.userLevel, row.chestLevel);
        // The timer command carries the player's entity number, the seconds computed from both
        // levels and the kind of action, in that order.
        EXPECT_EQ(lastCommand(p, "timer"),
                  std::string(String::format("timer %d %f %d", p->getEntityNumber(), static_cast<double>(seconds),
                                             static_cast<int>(kTimedActionOpeningChest))
                                  .c_str()));
        // Cancelling frees the player and leaves the chest closed.
        c->cancelUse(p);
        EXPECT_FALSE(p->isUsing());
        EXPECT_TRUE(c->isClosed());
    }
    EXPECT_FLOAT_EQ(game->getChestOpenTime(1, 5), 2.5f);
    EXPECT_FLOAT_EQ(game->getChestOpenTime(10, 1), 0.6f);

    Chest* trapped = chest("ChestTrapped", 50, 40);
    // The trap is chosen by hand, so the test does not depend on what the placement drew, if
    // anything.
    trapped->setTrap(gDatabase->findEntry("TrapArrow"));
    Player* opener = playerAt(50, 42);
    Player* other = playerAt(52, 42);
    trapped->use(opener);
    ASSERT_EQ(trapped->getTrap()->getVictim(), opener);
    // Beginning the use has posted the trap's trigger event. It stays in the queue while the
    // opening goes on, and it is what a cancel has to take back.
    EXPECT_NE(game->findPostedEvent(trapped->getTrap(), Trap::getTriggerEvent()), nullptr);
    // The second player is not the one the trap aims at, so this cancel must not disarm it. The
    // opener's own cancel below does.
    trapped->cancelUse(other);
    EXPECT_NE(game->findPostedEvent(trapped->getTrap(), Trap::getTriggerEvent()), nullptr) << "not its victim";
    trapped->cancelUse(opener);
    EXPECT_EQ(game->findPostedEvent(trapped->getTrap(), Trap::getTriggerEvent()), nullptr);
    EXPECT_FALSE(trapped->getTrap()->isSprung());
}

TEST_F(ChestTest, StatesPlayTheirAnimationsAndOpenChestsFadeAway)
{
    Player* p = playerAt(40, 42);
    // Without "opening" and with no fade time it goes the moment it opens.
    SafePtr<Chest> lidless = chest("TestChestLidless", 40, 40);
    // The chest is held by a `SafePtr`, which turns null when the entity is deleted. That makes it
    // possible to ask afterwards whether the chest is still there.
    lidless->finishUse(p);
    steps(1);
    EXPECT_FALSE(lidless);

    SafePtr<Chest> fading = chest("TestChestFading", 44, 40);
    // The player is moved next to each chest in turn, since the server's reach check would refuse
    // a use from the old place.
    p->teleportTo(cell(44, 42));
    steps(1);
    EXPECT_TRUE(fading->isPlayingAnimation("closed"));
    fading->finishUse(p);
    EXPECT_TRUE(fading->isPlayingAnimation("opening"));
    // The condition also ends on a chest that is gone, so the pointer is not used after deletion.
    // The assert that follows makes sure it stopped for the animation.
    ASSERT_TRUE(stepUntil([&] { return !fading || fading->isPlayingAnimation("open"); }, 40));
    ASSERT_TRUE(fading);
    ASSERT_TRUE(stepUntil([&] { return !fading; }, 40)) << "faded out over its fade time and removed";

    // A plain chest without a fade time stays open.
    Chest* stays = chest("ChestBase", 48, 40);
    // This entry has the opening animation but no fade time. That is what sets it apart from the
    // lidless chest, which vanished at once.
    p->teleportTo(cell(48, 42));
    stays->finishUse(p);
    ASSERT_TRUE(stepUntil([&] { return stays->isPlayingAnimation("open"); }, 40));
    steps(20);
    EXPECT_EQ(gGame->getEntity(stays->getEntityNumber()), stays);

    SafePtr<Chest> crate = chest("ChestBreakableCrate", 52, 40);
    steps(1);
    EXPECT_TRUE(crate->isPlayingAnimation("idle"));
    // An attack that leaves health above 0 changes nothing about the state.
    crate->handleBeingAttacked(p);
    EXPECT_FALSE(crate->isBroken()) << "still whole";
    // Health 0 alone does not break the crate. It breaks when it is told of the attack, so both
    // calls are needed, in this order.
    crate->setHealth(0);
    crate->handleBeingAttacked(p);
    EXPECT_TRUE(crate->isBroken());
    EXPECT_FALSE(crate->isClosed());
    EXPECT_TRUE(crate->isPlayingAnimation("break"));
    ASSERT_TRUE(stepUntil([&] { return !crate || crate->isPlayingAnimation("broken"); }, 40));
    ASSERT_TRUE(stepUntil([&] { return !crate; }, 80)) << "broken, it fades away";
}

TEST_F(ChestTest, ABreakableChestOpenedAndThenBrokenGivesItsLootOnce)
{
    Player* p = playerAt(40, 42);
    Chest* crate = chest("ChestBreakableCrate", 40, 40);
    crate->addContent(gDatabase->findEntry("RyeBread"), crate->getPosition());
    crate->finishUse(p);
    EXPECT_EQ(groundItems().size(), 1u);
    // The crate is already open and its bread lies on the ground. Breaking it now still changes
    // its state, but the count must stay at one.
    crate->setHealth(0);
    crate->handleBeingAttacked(p);
    EXPECT_TRUE(crate->isBroken());
    EXPECT_EQ(groundItems().size(), 1u);

    // Broken by something that is no creature, it opens without user bonuses.
    Chest* other = chest("ChestBreakableCrate", 44, 40);
    // The second crate has its own loaf, so the total of two proves that it gave its contents even
    // though no attacker was named.
    other->addContent(gDatabase->findEntry("RyeBread"), other->getPosition());
    other->setHealth(0);
    other->handleBeingAttacked(nullptr);
    EXPECT_TRUE(other->isBroken());
    EXPECT_EQ(groundItems().size(), 2u);
}

TEST_F(ChestTest, LayoutItemsNearAHoardChestBecomeItsContents)
{
    const Position at = cell(40, 40);
    // Puts an item on the ground as a layout would. If no place is found, the item belongs to
    // nobody and is deleted here, and the caller gets null, which the asserts below catch.
    auto lay = [](const char* name, const Position& where) {
        Item* item = SpawnSystem::newItem(gDatabase->findEntry(name), true);
        ItemGround* ground = ItemGround::placeItem(where, item, true, false, false);
        if (!ground)
            delete item;
        return ground;
    };
    // The hoard chest collects within 64 units: the bread at 20 is inside, the draught at 200 is
    // outside.
    SafePtr<ItemGround> near = lay("RyeBread", at + Vector2(20.0f, 0.0f));
    SafePtr<ItemGround> far = lay("HealingDraught", at + Vector2(200.0f, 0.0f));
    ASSERT_TRUE(near);
    ASSERT_TRUE(far);
    Chest* hoard = chest("ChestHoard", 40, 40);
    hoard->collectNearbyItems();
    ASSERT_EQ(hoard->getContents().count(), 1);
    EXPECT_EQ(hoard->getContents()[0]->getName(), "RyeBread");
    // The pointer is already null although no step has run, so collecting removes the ground item
    // directly and it cannot be picked up as well.
    EXPECT_FALSE(near) << "it left the world at once";
    EXPECT_TRUE(far);
    // Nothing to collect for a chest without a collect distance.
    Chest* plain = chest("ChestPlain", 44, 44);
    plain->collectNearbyItems();
    EXPECT_TRUE(plain->getContents().empty());
}

TEST_F(ChestTest, TheSaveRecordKeepsTheContentsOfAClosedChest)
{
    Chest* saved = chest("ChestHoard", 40, 40);
    // The bread is given twice, so a reader that merged equal names would come back with two
    // contents instead of three.
    for (const char* name : {"RyeBread", "GuardWrit", "RyeBread"})
        saved->addContent(gDatabase->findEntry(name), saved->getPosition());
    PackedData stream;
    saved->writeSaveData(stream);
    stream.rewind();
    Chest* loaded = chest("ChestHoard", 44, 40);
    loaded->readSaveData(0, stream);
    EXPECT_FALSE(stream.isBad());
    EXPECT_TRUE(stream.isReadWhole());
    ASSERT_EQ(loaded->getContents().count(), 3);
    // The order is kept too: the writ was added second and has to be second again.
    EXPECT_EQ(loaded->getContents()[1]->getName(), "GuardWrit");

    // Names the database no longer knows, or that name no item, are skipped.
    PackedData unknown;
    // The record is a count followed by that many names. Here one name is unknown, one is good and
    // one names a trap, and all three have to be read for the stream to stay in step.
    unknown.writeInt(3, 32);
    for (const char* name : {"NoSuchThing", "HealingDraught", "TrapArrow"})
        unknown.writeString(name);
    unknown.rewind();
    loaded->readSaveData(0, unknown);
    EXPECT_FALSE(unknown.isBad());
    // The chest held three items from the first read. One is left, so reading replaces the
    // contents and does not add to them.
    ASSERT_EQ(loaded->getContents().count(), 1);
    EXPECT_EQ(loaded->getContents()[0]->getName(), "HealingDraught");

    Player* p = playerAt(40, 42);
    saved->finishUse(p);
    EXPECT_FALSE(saved->shouldSave()) << "an opened chest is not saved";
}

TEST_F(ChestTest, ADamagedSaveRecordFailsTheReadAndLeavesNoContents)
{
    struct Row {
        const char* what;
        int count;
        int names;
        bool cutName;
    };
    // The row above the cap really holds as many names as it claims, so the cap alone can refuse
    // it. The row of 50 with 2 names is refused because the data ends too soon.
    const Row rows[] = {
        {"negative count", -1, 0, false},
        {"above the cap", Chest::kMaxSavedContents + 1, Chest::kMaxSavedContents + 1, false},
        {"more than the data holds", 50, 2, false},
        {"a name cut short", 2, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PackedData stream;
        stream.writeInt(row.count, 32);
        for (int i = 0; i < row.names; ++i)
            stream.writeString("RyeBread");
        // Three bytes stand where the second name should be, and the stream ends before that name
        // is complete.
        if (row.cutName)
            stream.writeBytes("Rye", 3);
        stream.rewind();
        Chest* loaded = chest("ChestHoard", 40, 40);
        // The chest holds something before the read, so the empty contents afterwards show that a
        // failed read clears what was there.
        loaded->addContent(gDatabase->findEntry("GuardWrit"), loaded->getPosition());
        loaded->readSaveData(0, stream);
        EXPECT_TRUE(stream.isBad());
        EXPECT_TRUE(loaded->getContents().empty());
    }
}
