// Traps of the sample on doors and on the ground: disarming, springing, duds,
// a pending spring called off, the firing and its projectile, the alarm, and
// ground traps that watch for players or any creature, spring by a named
// trigger and go once used up.
#include "tests/game/actors/ObjectPlayerFixture.h"

namespace {

// A creature that keeps the trap it disarmed and the events it handled.
class TrapVictim : public QueryCreature {
public:
    // Called on the victim when it disarms a trap. Each success adds an entry, so the same trap
    // appears once for each time it was disarmed.
    void handleTrapDetected(Trap* trap) override { disarmed.push_back(trap); }
    std::vector<Trap*> disarmed;
};

// Gives the trap tests their entries and helpers to place a victim or a ground trap at a cell and
// to count arrows in flight.
class TrapTest : public ObjectPlayerTest {
protected:
    std::string extraDatabase() const override
    {
        // Chances of exactly 0 or 1 make the outcome certain. TestNamedTrap has no trigger
        // distance, so only its name can spring it, and TestSlowTrap has a delay long enough to
        // measure.
        return R"(
TestDudTrap { Base TrapArrow DudChance 1 }
TestDeadTrap { Base TrapSpikePit TriggerChance 0 }
TestNamedTrap { Base TrapSpikePit TriggerName "PlateA" TriggerDistance 0 }
TestLoudTrap { Base TrapArrow AlarmChance 1 AlarmRange 400 LongDelayChance 0 }
TestSlowTrap { Base TrapArrow ShortDelayMin 2 ShortDelayMax 3 LongDelayChance 0 GroundTrapDelayMult 0.5 }
)";
    }
    static TrapVictim* victim(int cx, int cy, int disarm = 0)
    {
        // Size, health and skill are set before the creature enters the game. The skill defaults
        // to 0, which never disarms in the tests here.
        auto* v = new TrapVictim();
        v->setRadius(4.0f);
        v->setMaxHealth(100);
        v->setHealth(100);
        v->getStats()->set(kCharacterStatDisarmTrap, disarm);
        const Position at = cell(cx, cy);
        addAt(0, at.x, at.y, v);
        v->setMovePosition(at);
        return v;
    }
    // A ground trap of the entry at the trap level.
    static TrapGround* ground(const char* entry, int cx, int cy, int level = 5)
    {
        auto* trap = object<TrapGround>(entry, cx, cy);
        // This is the trap's level, which its disarm chance is measured against, and not the world
        // level it lies on.
        trap->setLevel(level);
        return trap;
    }
    static int projectiles()
    {
        // Counts projectiles from any source, so the tests that use it keep other shooters out of
        // the game.
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = gGame->getEntity(i); e && e->getNetworkObjectType() == kNetworkObjectTypeProjectile)
                ++n;
        return n;
    }
};

} // namespace

TEST_F(TrapTest, TheDisarmChanceFollowsTheSkillOverTheTrapLevel)
{
    TrapGround* trap = ground("TrapSpikePit", 40, 40, 20);
    ASSERT_NE(trap->getTrap(), nullptr);
    EXPECT_EQ(trap->getTrap()->getLevel(), 20);
    // The trap's level goes into a skill stat, while the character level stays 0.
    EXPECT_EQ(trap->getStat(kCharacterStatSkill1), 20);
    EXPECT_EQ(trap->getStat(kCharacterStatLevel), 0);
    struct Row {
        int skill;
        int disarmed; // of 50 tries
    };
    // Against trap level 20, skill 30 disarms on all 50 tries and skill 10 on none; skill 0 never
    // does. The rows avoid skills close to the level, where chance would decide.
    for (const Row& row : {Row{0, 0}, Row{30, 50}, Row{10, 0}}) {
        SCOPED_TRACE(row.skill);
        // A new victim for each row, so its list starts empty and its size is that row's count.
        TrapVictim* v = victim(44, 40, row.skill);
        int disarmed = 0;
        for (int i = 0; i < 50; ++i)
            disarmed += trap->getTrap()->tryDisarm(v) ? 1 : 0;
        EXPECT_EQ(disarmed, row.disarmed);
        EXPECT_EQ(static_cast<int>(v->disarmed.size()), row.disarmed) << "the victim is told";
    }
    // Equals the successes of the middle row alone, 0 + 50 + 0, so a failed try makes no disarm
    // sound.
    EXPECT_EQ(soundsOf("Sounds/Traps/disarm.ogg"), 50);
    EXPECT_FLOAT_EQ(link.sounds.back().range, Trap::kSoundRange);
    EXPECT_FALSE(trap->getTrap()->tryDisarm(nullptr));

    // Disarmed as it springs: finished, never sprung, silent.
    Door* door = object<Door>("ObjectBaseDoor", 60, 40);
    door->addTrap(gDatabase->findEntry("TrapArrow"));
    TrapVictim* expert = victim(60, 42, 60);
    // A delay of 0.1 s is about 2 steps, within the limit of 10 below.
    door->getTrap()->trip(0.1f, expert);
    ASSERT_TRUE(stepUntil([&] { return door->getTrap()->isFinished(); }, 10));
    EXPECT_FALSE(door->getTrap()->isSprung());
    EXPECT_EQ(expert->disarmed.size(), 1u);
    EXPECT_EQ(soundsOf("Sounds/Traps/click.ogg"), 0);
}

TEST_F(TrapTest, ATrapThatNeverSpringsOrIsADudFiresNothing)
{
    // TriggerChance 0: tripped once, inert for ever, never deleted.
    SafePtr<TrapGround> dead = ground("TestDeadTrap", 40, 40);
    Player* p = playerAt(40, 41);
    steps(40);
    ASSERT_TRUE(dead);
    EXPECT_TRUE(dead->isTripped());
    EXPECT_FALSE(dead->getTrap()->isSprung());
    // Nothing is left in the queue, so the trap cannot spring later either.
    EXPECT_EQ(game->getNumQueuedEvents(), 0);

    // DudChance 1: it springs with its sound and is finished without firing.
    Door* door = object<Door>("ObjectBaseDoor", 60, 40);
    door->addTrap(gDatabase->findEntry("TestDudTrap"));
    p->teleportTo(cell(60, 42));
    // Using the door is what trips its trap, with the user as victim.
    door->finishUse(p);
    ASSERT_TRUE(stepUntil([&] { return door->getTrap()->isFinished(); }, 40));
    EXPECT_TRUE(door->getTrap()->isSprung());
    EXPECT_EQ(soundsOf("Sounds/Traps/click.ogg"), 1);
    // The click belongs to springing and the arrow sound to firing; a dud gives the first without
    // the second.
    EXPECT_EQ(soundsOf("Sounds/Traps/arrow.ogg"), 0);
    EXPECT_EQ(projectiles(), 0);

    // A door without a trap definition has a trap that never springs.
    Door* empty = object<Door>("ObjectBaseDoor", 70, 40);
    // A null entry still gives the door a trap object, so callers may use getTrap() without
    // testing it. Tripping that trap leaves it without a victim.
    empty->addTrap(nullptr);
    empty->getTrap()->trip(1.0f, p);
    EXPECT_EQ(empty->getTrap()->getVictim(), nullptr);
}

TEST_F(TrapTest, AnOpenerThatStopsCallsOffThePendingSpring)
{
    Door* door = object<Door>("ObjectBaseDoor", 40, 40);
    door->addTrap(gDatabase->findEntry("TrapArrow"));
    Trap* trap = door->getTrap();
    TrapVictim* opener = victim(40, 42);
    TrapVictim* bystander = victim(44, 42);
    // Ten seconds is long enough for the event to be still pending through the checks that follow.
    trap->trip(10.0f, opener);
    EXPECT_EQ(trap->getVictim(), opener);
    EXPECT_NE(game->findPostedEvent(trap, Trap::getTriggerEvent()), nullptr);
    trap->cancelIfVictim(bystander);
    EXPECT_NE(game->findPostedEvent(trap, Trap::getTriggerEvent()), nullptr) << "someone else stopping";
    trap->cancelIfVictim(opener);
    EXPECT_EQ(game->findPostedEvent(trap, Trap::getTriggerEvent()), nullptr);
    // 220 steps are 11 s, past the 10 s at which the spring was due.
    steps(220);
    EXPECT_FALSE(trap->isSprung());

    // The trap's pending events go with it.
    trap->trip(10.0f, opener);
    game->deleteEntity(door, true);
    // Runs past the due time once more. There is nothing left to compare; the test passes if no
    // event reaches the deleted trap.
    steps(220);
}

TEST_F(TrapTest, AFiredTrapStaysActiveWhileItsArrowFliesAndItsGroundTrapGoesAfter)
{
    // The pit deletes itself at the end, so it is held by a SafePtr and not a raw pointer.
    SafePtr<TrapGround> pit = ground("TrapSpikePit", 40, 40);
    EXPECT_FALSE(pit->isSolid());
    EXPECT_TRUE(pit->isTrap());
    EXPECT_EQ(pit->getNetworkObjectType(), kNetworkObjectTypeTrapGround);
    // 48 units are three cells: the first place of the player, six cells off, is outside, and the
    // second, two cells off, is inside.
    EXPECT_FLOAT_EQ(pit->getTriggerDistance(), 48.0f);
    Player* p = playerAt(40, 46);
    const int health = p->getHealth();
    steps(1);
    EXPECT_FALSE(pit->isTripped()) << "96 units away";
    p->teleportTo(cell(40, 42));
    ASSERT_TRUE(stepUntil([&] { return pit->getTrap()->isActive(); }, 60));
    EXPECT_EQ(pit->getTrap()->getVictim(), p);
    EXPECT_EQ(soundsOf("Sounds/Traps/click.ogg"), 0) << "a silent trap";
    EXPECT_EQ(projectiles(), 1);
    EXPECT_FALSE(pit->getTrap()->isFinished());
    ASSERT_TRUE(stepUntil([&] { return projectiles() == 0; }, 60));
    EXPECT_LT(p->getHealth(), health) << "the arrow struck through the combat system";
    // Finished only now that the arrow is gone; while it flew, the trap was active and not
    // finished.
    EXPECT_TRUE(pit->getTrap()->isFinished());
    // Deletion comes in a later step than the finish, hence the short wait.
    steps(2);
    EXPECT_FALSE(pit) << "deleted once its trap is used up";
}

TEST_F(TrapTest, OnlyTheNearestPlayerTripsAGroundTrapUnlessAnyCreatureMay)
{
    SafePtr<TrapGround> pit = ground("TestSlowTrap", 40, 40);
    // Two cells away, as near as the player who trips the trap later, so distance is not what
    // spares the monster.
    TrapVictim* monster = victim(38, 40);
    steps(20);
    EXPECT_FALSE(pit->isTripped()) << "a monster does not count";
    Player* first = playerAt(40, 42);
    ASSERT_TRUE(stepUntil([&] { return pit->isTripped(); }, 20));
    EXPECT_EQ(pit->getTrap()->getVictim(), first);
    Player* second = playerAt(41, 40);
    // Makes sure the newcomer really is the nearer one; otherwise an unchanged victim would show
    // nothing.
    ASSERT_LT(pit->getDistance(second, false), pit->getDistance(first, false));
    steps(20);
    EXPECT_EQ(pit->getTrap()->getVictim(), first) << "tripped once";

    // The quest's any-creature flag lets the monster spring it.
    SafePtr<TrapGround> quest = ground("TestSlowTrap", 80, 40);
    // The flag is set before the monster is moved next to the trap, so the trap watches for any
    // creature from its first step with one in reach.
    quest->setAnyEntityTrigger(true);
    quest->setQuestTrap(true);
    monster->teleportTo(cell(80, 41));
    ASSERT_TRUE(stepUntil([&] { return quest->isTripped(); }, 20));
    EXPECT_EQ(quest->getTrap()->getVictim(), monster);
}

TEST_F(TrapTest, ANamedTriggerTripsAGroundTrapWithNobodyNear)
{
    SafePtr<TrapGround> plate = ground("TestNamedTrap", 40, 40);
    Player* p = playerAt(80, 80);
    steps(10);
    EXPECT_FALSE(plate->isTripped());
    // The entry says PlateA, so the name is matched without regard to case. No step runs before
    // the check: the broadcast trips the trap at once.
    game->broadcastTrigger(p, "platea");
    EXPECT_TRUE(plate->isTripped());
    EXPECT_EQ(plate->getTrap()->getVictim(), p);
    game->broadcastTrigger(p, "PlateB");
}

TEST_F(TrapTest, DelaysAndTheAlarm)
{
    // Ground traps scale their delay: 2..3 s halved.
    SafePtr<TrapGround> slow = ground("TestSlowTrap", 40, 40);
    Player* p = playerAt(40, 41);
    // Waits for the click first, so that the steps counted below are the delay from springing to
    // firing and not the time until the trap notices the player.
    ASSERT_TRUE(stepUntil([&] { return slow->getTrap()->isSprung(); }, 40));
    int steps_ = 0;
    // The limit of 100 ends the loop if the trap never fires, and the upper bound below then
    // fails.
    while (!slow->getTrap()->isActive() && steps_ < 100) {
        steps(1);
        ++steps_;
    }
    // 2 to 3 s halved are 1 to 1.5 s, or 20 to 30 steps at 20 a second, with one step of slack at
    // either end.
    EXPECT_GE(steps_, 19);
    EXPECT_LE(steps_, 31);

    // The alarm's sound plays at the owner.
    Door* door = object<Door>("ObjectBaseDoor", 60, 40);
    door->addTrap(gDatabase->findEntry("TestLoudTrap"));
    p->teleportTo(cell(60, 42));
    door->finishUse(p);
    // Either state will do: the arrow may have struck, and finished the trap, by the time it is
    // looked at.
    ASSERT_TRUE(stepUntil([&] { return door->getTrap()->isActive() || door->getTrap()->isFinished(); }, 60));
    ASSERT_EQ(soundsOf("Sounds/Traps/alarm.ogg"), 1);
}

TEST_F(TrapTest, ASlammingPlateShutsThePlainDoorsAroundIt)
{
    // The first two doors stand equally far from the plate, four cells to either side, so only
    // their kind can explain why one shuts and the other does not.
    Door* near = object<Door>("ObjectBaseDoor", 44, 40);
    Door* breakable = object<Door>("ObjectBreakableDoor", 36, 40);
    Door* far = object<Door>("ObjectBaseDoor", 80, 40);
    for (Door* d : {near, breakable, far})
        d->setState(kDoorStateOpen);
    SafePtr<TrapGround> plate = ground("TrapSlammingPlate", 40, 40);
    playerAt(40, 42);
    ASSERT_TRUE(stepUntil([&] { return !plate; }, 80)) << "used up and gone";
    EXPECT_EQ(soundsOf("Sounds/Traps/slam.ogg"), 1);
    // Many steps may have passed by now, so the door may be closing or already closed; both count.
    EXPECT_NE(near->getState(), kDoorStateOpen);
    EXPECT_EQ(breakable->getState(), kDoorStateOpen);
    EXPECT_EQ(far->getState(), kDoorStateOpen) << "beyond ShutDoorDistance";
}
