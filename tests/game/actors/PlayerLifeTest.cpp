// The player's life: its step, death and the life states, resurrection with
// the lives rule, start and restart, visited levels, warps, levels and points.
#include "tests/game/actors/PlayerFixture.h"

#include "game/actors/Skill.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/MonsterType.h"

namespace {

// The sample with limited lives.
class LimitedLivesTest : public PlayerTest {
protected:
    // The added database text switches the rule on for tests built on this class alone; those on
    // plain PlayerTest keep the sample's own setting.
    std::string extraDatabase() const override { return "TestLives overrides GameSystem { LimitedLives 1 }\n"; }
};

// Builds a bare Sentient with a wolf's definition instead of going through spawnMonster, so it can
// kill the player but does not count as a monster for the killed-by records. The game holds it
// after addEntity; a test that wants it gone calls deleteEntity.
Sentient* addMonster(const Position& at, float dx)
{
    auto* m = new Sentient();
    m->setDefinition(gDatabase->findEntry("GreyWolf"));
    m->setMaxHealth(30);
    m->setHealth(30);
    m->setPosition(Position(at.level, Vector2(at.x + dx, at.y)));
    gGame->addEntity(m);
    return m;
}

} // namespace

TEST_F(PlayerTest, TimePlayedRollsOverIntoDays)
{
    Player* p = join();
    struct Case {
        int before;
        float dt;
        int after;
        int days;
    };
    // A day is 86,400,000 ms and a step here adds 50. From 86,399,990 the sum is 86,400,040, which
    // leaves 40 and one day. The third case lands exactly on 86,400,000 and must not roll over
    // yet; one millisecond more leaves 1 and a day. The comparison is therefore strictly greater,
    // not greater or equal.
    const Case cases[] = {
        {0, 0.05f, 50, 0},
        {86399990, 0.05f, 40, 1},
        {86399950, 0.05f, 86400000, 0},
        {86399951, 0.05f, 1, 1},
    };
    for (const Case& c : cases) {
        Stats& fun = p->getFunStats();
        // One player serves all the cases, so both counters are set afresh; otherwise a day gained
        // in one case would show in the next.
        fun.set(kCharacterFunStatTimePlayedMilliSeconds, c.before);
        fun.set(kCharacterFunStatTimePlayedDays, 0);
        p->update(c.dt);
        EXPECT_EQ(p->getFunStat(kCharacterFunStatTimePlayedMilliSeconds), c.after) << c.before;
        EXPECT_EQ(p->getFunStat(kCharacterFunStatTimePlayedDays), c.days) << c.before;
    }
}

TEST_F(PlayerTest, WalkingAndStandingAnimations)
{
    Player* p = join();
    p->setMoving(true);
    // The animation is looked at after a step, since the player's update is what turns the moving
    // flag into a walk or an idle.
    p->update(0.05f);
    EXPECT_TRUE(p->isPlayingAnimation("walk"));
    EXPECT_EQ(p->getAnimationPriority(), kAnimationPriorityMovement);
    // Standing ends a walk at once.
    p->setMoving(false);
    p->update(0.05f);
    EXPECT_TRUE(p->isPlayingAnimation("idle"));
}

TEST_F(PlayerTest, DyingIsHeldThenTheDeadPoseRepeatsAndResurrectionEndsIt)
{
    Player* p = join();
    Sentient* wolf = addMonster(p->getPosition(), 20.0f);
    const int debtBefore = stat(p, kCharacterStatXpDebt);
    // The blow takes exactly the health that is left, and death is then called with the same
    // killer, which is what the debt, the stone and the death command depend on.
    p->takeDamage(p->getHealth(), wolf, false, false);
    p->death(wolf);
    // A monster kill costs the death debt, leaves a soul stone holding half of
    // it where the player fell, and names the killer.
    const int needed = stat(p, kCharacterStatXpNeeded);
    // The debt is a tenth of the experience needed, rounded up, and the stone holds half of that,
    // rounded down. With 1005 needed, the loss is 101 and the stone holds 50.
    const int lost = stat(p, kCharacterStatXpDebt) - debtBefore;
    EXPECT_EQ(lost, static_cast<int>(std::ceil(needed * 0.1f)));
    const std::vector<ItemGround*> stones = soulStonesOf(p);
    ASSERT_EQ(stones.size(), 1u);
    EXPECT_EQ(stones[0]->getItem()->count, lost / 2);
    EXPECT_EQ(stones[0]->getPosition().getDistanceTo(p->getMovePosition()), 0.0f);
    EXPECT_FLOAT_EQ(stones[0]->getLyingTime(), 0.0f);
    EXPECT_TRUE(p->isEntityRelevant(stones[0]));
    // The command carries the index of the killer's definition, not its entity number, so it tells
    // the kind of killer rather than which one.
    EXPECT_EQ(lastCommand(p, "death"), "death " + std::to_string(wolf->getDefinitionIndex()));

    p->update(0.05f);
    EXPECT_EQ(p->getDeathState(), kDeathStateDying);
    EXPECT_TRUE(p->isPlayingAnimation("dying"));
    EXPECT_EQ(p->getAnimationPriority(), kAnimationPriorityDying);
    // The count bounds the wait to 199 steps. If dying never ended, the loop would stop there and
    // the check for the dead state would fail instead of the test hanging.
    int guard = 0;
    while (p->getDeathState() == kDeathStateDying && ++guard < 200)
        steps(1);
    EXPECT_EQ(p->getDeathState(), kDeathStateDead);
    EXPECT_TRUE(p->isPlayingAnimation("dead"));
    EXPECT_EQ(p->getAnimationPriority(), kAnimationPriorityHighestPriority);
    EXPECT_EQ(p->getAnimationLoopValue(), kAnimationLoop);
    // Nothing else happens while dead: no walking.
    p->setMoving(true);
    steps(3);
    EXPECT_TRUE(p->isPlayingAnimation("dead"));

    // Emptied here so that the single sound expected below can come from the resurrection alone
    // and not from the fight or the fall.
    link.sounds.clear();
    p->requestResurrect();
    EXPECT_EQ(p->getDeathState(), kDeathStateAlive);
    // Half the maximum health is cut to a whole number: a maximum of 75 gives 37.
    EXPECT_EQ(p->getHealth(), static_cast<int>(p->getMaxHealth() * 0.5f));
    EXPECT_TRUE(p->isSolid());
    EXPECT_TRUE(p->isPlayingAnimation("idle"));
    ASSERT_EQ(link.sounds.size(), 1u);
    EXPECT_EQ(link.sounds[0].file, "Sounds/Player/resurrect.ogg");
    EXPECT_EQ(link.sounds[0].range, 100.0f);
    // Only the dead come back.
    const int health = p->getHealth();
    p->resurrect(true);
    EXPECT_EQ(p->getHealth(), health);
}

TEST_F(PlayerTest, DeathAtTheHandsOfACovenantCostsNoDebt)
{
    Player* p = join();
    struct Case {
        const char* what;
        int killerCovenant;
        bool self;
        bool none;
        bool debt;
    };
    // A killer covenant of -1 stands for none. The second case differs from the first in that
    // index alone, so it shows that the covenant is what spares the player the debt and the stone.
    const Case cases[] = {
        {"a monster", -1, false, false, true},
        {"a covenant member", 2, false, false, false},
        {"itself", -1, true, false, true},
        {"nobody", -1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sentient* killer = addMonster(p->getPosition(), 20.0f);
        killer->setCovenantIndex(c.killerCovenant);
        p->getStats()->set(kCharacterStatXpDebt, 0);
        // The self case is tested first, then the case of no killer; the monster is created in
        // every round but is passed on only when neither flag is set.
        Entity* by = c.self ? p : c.none ? nullptr : killer;
        // Stones of earlier rounds still lie about, so the round is judged by the difference. The
        // debt needs no such care because it was just set to zero.
        const size_t stones = soulStonesOf(p).size();
        p->takeDamage(p->getHealth(), by, false, false);
        p->death(by);
        EXPECT_EQ(stat(p, kCharacterStatXpDebt) > 0, c.debt);
        EXPECT_EQ(soulStonesOf(p).size() - stones, c.debt ? 1u : 0u);
        // The player must be alive again before the next round can take its health and kill it
        // anew.
        p->resurrect(false);
        game->deleteEntity(killer, true);
    }
}

TEST_F(PlayerTest, MonstersThatKillThePlayerEnterTheKilledByRecords)
{
    Player* p = join();
    const Position at = p->getPosition();
    // Runs one whole death and brings the player back, so that calls can follow one another. The
    // killer may not be null, because its definition index is read for the expected command.
    auto killedBy = [&](Entity* killer) {
        p->takeDamage(p->getHealth(), killer, false, false);
        p->death(killer);
        EXPECT_EQ(lastCommand(p, "death"), "death " + std::to_string(killer->getDefinitionIndex()));
        p->resurrect(false);
    };
    // The records keep the index of the monster's database entry, so the expected values are
    // looked up through the monster types and not through the spawned actors.
    const int wolf = gGameDefinitions->findMonsterType("GreyWolf")->entry->getIndex();
    const int cub = gGameDefinitions->findMonsterType("WolfCub")->entry->getIndex();
    // The first killer fills both records at once, as there is nothing to compare it with. The cub
    // that follows, spawned with 1 against the wolf's 4, replaces the weakest and leaves the
    // strongest alone.
    killedBy(spawnMonster("GreyWolf", Position(at.level, Vector2(at.x + 40.0f, at.y)), 4));
    EXPECT_EQ(p->getFunStat(kCharacterFunStatStrongestMonsterKilledBy), wolf);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatWeakestMonsterKilledBy), wolf);
    killedBy(spawnMonster("WolfCub", Position(at.level, Vector2(at.x - 40.0f, at.y)), 1));
    EXPECT_EQ(p->getFunStat(kCharacterFunStatStrongestMonsterKilledBy), wolf);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatWeakestMonsterKilledBy), cub);
    // A creature that is no monster names no record.
    killedBy(addMonster(at, 20.0f));
    EXPECT_EQ(p->getFunStat(kCharacterFunStatWeakestMonsterKilledBy), cub);
    // All three deaths left a stone, the last one too: a killer that enters no record still costs
    // the player its debt.
    EXPECT_EQ(soulStonesOf(p).size(), 3u);
}

TEST_F(LimitedLivesTest, LivesRunOutAndTheLastOneEarnsItsBonus)
{
    Player* p = join();
    struct Case {
        int lives;
        bool internet;
        bool resurrected;
        int after;
        const char* message;
        bool bonus;
    };
    // Off the internet each return takes a life and tells what is left: 3 becomes 2, and 1 becomes
    // 0 with the score bonus. With 0 lives the player stays dead. On the internet nothing is told,
    // 3 still becomes 2, but a last life is kept, so 1 stays 1.
    const Case cases[] = {
        {3, false, true, 2, "msg 2 \"$$XLivesLeft~<2@@>~$$\"", false},
        {2, false, true, 1, "msg 2 \"$$OneLifeLeft$$\"", false},
        {1, false, true, 0, "msg 2 \"$$XLivesLeft~<0@@>~$$\"", true},
        {0, false, false, 0, "", false},
        {1, true, true, 1, "", false},
        {3, true, true, 2, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        link.internet = c.internet;
        // With the list emptied, an empty result from lastCommand means that this round sent no
        // message, not that an older one was overlooked.
        link.commands.clear();
        p->getStats()->set(kCharacterStatLives, c.lives);
        // Zero health is enough for resurrect to treat the player as dead; as death is not called,
        // no debt or stone comes into the lives rule.
        p->setHealth(0);
        const int score = stat(p, kCharacterStatScore);
        p->resurrect(true);
        EXPECT_EQ(p->isAlive(), c.resurrected);
        EXPECT_EQ(stat(p, kCharacterStatLives), c.after);
        EXPECT_EQ(lastCommand(p, "msg"), c.message);
        EXPECT_EQ(stat(p, kCharacterStatScore) - score, c.bonus ? gGameDefinitions->getBonusNoLivesLeftScore() : 0);
    }
    EXPECT_EQ(shown("$$XLivesLeft~<0@@>~$$"), "0 lives left.");
}

TEST_F(LimitedLivesTest, ANewCharacterBringsTheWorldsLivesLessTheOneItUses)
{
    Player* p = join();
    // Joining itself spends a life: a world that grants 3 leaves a new character with 2.
    EXPECT_EQ(stat(p, kCharacterStatLives), gWorld->getPlayerLives() - 1);
}

TEST_F(PlayerTest, LevelsAreMarkedVisitedOnceAndEarnDiscoveryExperience)
{
    Player* p = join();
    // Level 1 must exist for the reward below. The level count itself is the first index past the
    // end, which makes it the sharpest upper bound to try.
    ASSERT_GT(gWorld->getLevelCount(), 2);
    const int xp = stat(p, kCharacterStatXp);
    // Level 0 is marked but gives nothing; a level index outside the world is ignored.
    p->visitLevel(0);
    EXPECT_TRUE(p->getVisitedLevels()[0]);
    p->visitLevel(-1);
    p->visitLevel(gWorld->getLevelCount());
    EXPECT_EQ(stat(p, kCharacterStatXp), xp);
    EXPECT_EQ(countCommands(p, "dmg"), 0);

    p->visitLevel(1);
    EXPECT_TRUE(p->getVisitedLevels()[1]);
    // The amount is left open as long as it is positive, but the number shown over the player must
    // be the one really added.
    const int gained = stat(p, kCharacterStatXp) - xp;
    EXPECT_GT(gained, 0);
    EXPECT_EQ(lastCommand(p, "dmg"), String::format("dmg %d +%d$$xp$$", p->getEntityNumber(), gained).c_str());
    // The mark set by the first visit blocks the second reward; a count still at 1 shows that no
    // further number was sent.
    p->visitLevel(1);
    EXPECT_EQ(countCommands(p, "dmg"), 1);
}

TEST_F(PlayerTest, WarpsWaitForTheClientsConfirmation)
{
    Player* p = join();
    // A joined player already waits for its first confirmation, so a pending warp after teleportTo
    // says little alone; the command and the refused positions below prove the new target.
    ASSERT_TRUE(p->isWarpPending());
    const Position target(0, Vector2(640.0f, 704.0f));
    p->teleportTo(target);
    const Position at = p->getPosition();
    EXPECT_EQ(lastCommand(p, "warp "), String::format("warp %d %.1f %.1f", at.level, at.x, at.y).c_str());
    EXPECT_TRUE(p->isWarpPending());
    // The command gives coordinates to one decimal, so an honest answer can be off by about 0.05
    // on an axis and needs some tolerance. Being 0.6 off is refused, 0.3 off on both axes is
    // accepted, and another level is refused even at the same coordinates. A refusal leaves the
    // warp pending.
    EXPECT_FALSE(p->confirmWarp(Position(0, Vector2(at.x + 0.6f, at.y))));
    EXPECT_FALSE(p->confirmWarp(Position(1, Vector2(at.x, at.y))));
    EXPECT_TRUE(p->isWarpPending());
    EXPECT_TRUE(p->confirmWarp(Position(0, Vector2(at.x + 0.3f, at.y - 0.3f))));
    EXPECT_FALSE(p->isWarpPending());
}

TEST_F(PlayerTest, ALevelUpGivesPointsAndTellsThePlayer)
{
    Player* p = join();
    link.sounds.clear();
    const int attributes = stat(p, kCharacterStatAttributePointsLeft);
    const int skills = stat(p, kCharacterStatSkillPointsLeft);
    p->levelUp();
    EXPECT_EQ(stat(p, kCharacterStatLevel), 2);
    EXPECT_EQ(stat(p, kCharacterStatAttributePointsLeft) - attributes, gGameDefinitions->getAttributePointsPerLevel());
    // The skill points are those of the level reached, hence the 2, not of the level left behind.
    EXPECT_EQ(stat(p, kCharacterStatSkillPointsLeft) - skills, gGameDefinitions->getSkillPointsForLevel(2));
    EXPECT_EQ(lastCommand(p, "msg"), "msg 3 \"$$NowLevelX~<2@@>~$$\"");
    EXPECT_EQ(shown("$$NowLevelX~<2@@>~$$"), "You are now level 2.");
    ASSERT_FALSE(link.sounds.empty());
    EXPECT_EQ(link.sounds.back().file, "sounds/levelUp.ogg");
    EXPECT_EQ(link.sounds.back().range, 100.0f);
    // Level 10 raises the skill points a level brings.
    while (stat(p, kCharacterStatLevel) < 9)
        p->levelUp();
    // Taken at level 9, so that the difference below holds nothing but the step to level 10.
    const int before = stat(p, kCharacterStatSkillPointsLeft);
    p->levelUp();
    EXPECT_EQ(stat(p, kCharacterStatSkillPointsLeft) - before, 2);
    // Level 100 is the last.
    p->getStats()->set(kCharacterStatLevel, 100);
    link.commands.clear();
    p->levelUp();
    EXPECT_EQ(stat(p, kCharacterStatLevel), 100);
    EXPECT_TRUE(link.commands.empty());
}

TEST_F(PlayerTest, RaisingAnAttribute)
{
    Player* p = join();
    struct Case {
        const char* name;
        int points;
        int base;
        CharacterStat raised;
    };
    const int maximum = gGameDefinitions->getMaxBaseAttribute(0);
    // Names match whatever their case, so "spirit" raises Spirit from 8 to 9. The stat's own name,
    // an unknown name, an empty pool of points and a base already at the maximum each leave
    // everything as it was, points included.
    const Case cases[] = {
        {"Strength", 2, 14, kCharacterStatBaseStrength}, {"spirit", 2, 8, kCharacterStatBaseSpirit},
        {"BaseStrength", 2, 14, kCharacterStatNone},     {"Power", 2, 14, kCharacterStatNone},
        {"Strength", 0, 14, kCharacterStatNone},         {"Strength", 2, maximum, kCharacterStatNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stats& s = *p->getStats();
        s.set(kCharacterStatAttributePointsLeft, c.points);
        s.set(kCharacterStatBaseStrength, c.base);
        s.set(kCharacterStatBaseSpirit, c.base);
        // Brings the derived stats in line with the bases just set, before the copy is taken; s
        // itself is a reference and follows the player's live stats.
        p->updateStats(false);
        const Stats before = s;
        p->raiseAttribute(c.name);
        // Walks the whole run of base attributes, not just the raised one, so a point that went to
        // the wrong attribute is caught as well. This relies on the bases lying side by side in
        // the enum.
        for (int i = kCharacterStatBaseStrength; i <= kCharacterStatBaseSpirit; ++i)
            EXPECT_EQ(s.get(i), before.get(i) + (i == c.raised ? 1 : 0)) << i;
        EXPECT_EQ(s.get(kCharacterStatAttributePointsLeft), c.points - (c.raised != kCharacterStatNone ? 1 : 0));
        if (c.raised != kCharacterStatNone) {
            // The current value of an attribute lies kCharacterStatStrength places after its base.
            // It has grown too, without another updateStats call from the test, so raiseAttribute
            // refreshes the derived stats itself.
            EXPECT_EQ(s.get(c.raised + kCharacterStatStrength), c.base + 1);
        }
    }
}

TEST_F(PlayerTest, RestartingInAWorld)
{
    Player* p = join();
    Quest* slot = p->getQuest(2);
    slot->level = 4;
    p->getStats()->set(kCharacterStatPower, 0);
    p->setHealth(0);
    // A hardcore character is not brought back by a restart.
    p->getSolvedQuestBits()[Player::kSolvedBitHardcore] = true;
    p->restart();
    // The quest slot is cleared even though the hardcore character stays dead, so the clearing
    // does not depend on the player being revived.
    EXPECT_FALSE(slot->isActive());
    EXPECT_TRUE(p->isDead());
    p->getSolvedQuestBits()[Player::kSolvedBitHardcore] = false;
    p->restart();
    // A restart gives back full health, unlike a resurrection, which gives half.
    EXPECT_EQ(p->getHealth(), p->getMaxHealth());
    EXPECT_TRUE(p->isPlayingAnimation("idle"));

    // A writ that brings a guard is left behind; a bag's other items stay.
    Item* pack = new Item();
    pack->setDefinition(gDatabase->findEntry("TravellersPack"));
    pack->finishCreation();
    ASSERT_EQ(p->addItemToInventory(pack, kInventoryGroupIndexMain, true), 0);
    // The pack must bring at least two slots, since the writ goes into slot 0 and the bread into
    // slot 1.
    ASSERT_GT(p->getOwnInventory()->getBagSize(kInventoryGroupIndexBag1), 1);
    Item* writ = new Item();
    writ->setDefinition(gDatabase->findEntry("GuardWrit"));
    writ->finishCreation();
    // The guard is what sets the writ apart for the restart; the bread beside it has none and so
    // shows that the bag is not simply emptied.
    writ->setGuardMonster(gDatabase->findEntry("GreyWolf"));
    Item* bread = new Item();
    bread->setDefinition(gDatabase->findEntry("RyeBread"));
    bread->finishCreation();
    // The starting items make room.
    p->getOwnInventory()->deleteItem(kInventoryGroupIndexBag1, 0);
    p->getOwnInventory()->deleteItem(kInventoryGroupIndexBag1, 1);
    p->getOwnInventory()->putItem(kInventoryGroupIndexBag1, 0, writ);
    p->getOwnInventory()->putItem(kInventoryGroupIndexBag1, 1, bread);
    p->restart();
    // The slot is checked rather than the writ, whose pointer is not used again once the restart
    // has removed it. The bread must be the very same object, in the same slot.
    EXPECT_EQ(p->getOwnInventory()->getItem(kInventoryGroupIndexBag1, 0), nullptr);
    EXPECT_EQ(p->getOwnInventory()->getItem(kInventoryGroupIndexBag1, 1), bread);
}
