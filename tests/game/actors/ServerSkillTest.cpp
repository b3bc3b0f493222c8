// The server's skill: the use checks in their order and the messages of their
// refusals, timing and deferral, the monsters' use check, the AI's priorities
// and targets, what a new level brings, and every sample skill used in turn.
#include "engine/loc/Translation.h"
#include "tests/game/actors/CreatureFixture.h"

namespace {

// Fixture for the skill tests: a warden who faces an enemy close by, with power to spare, so that
// a use passes unless the test spoils one condition. Tests take the warden's class skills by tree
// and slot, or add one of the entries below by name.
class ServerSkillTest : public CreatureTest {
protected:
    // Most entries change one thing about SkillDefaults, so that a refusal can have only one
    // cause. BasicSkill 1 makes a skill count as learnt without points; TestStrong leaves it out
    // because it must depend on Strength alone. A requirement key that stands twice in an entry
    // adds a second state and does not replace the first.
    std::string extraDatabase() const override
    {
        return R"(
TestAnyState { Base SkillDefaults BasicSkill 1 RequiredEntityState-One Block RequiredEntityState-One Parry }
TestAllStates { Base SkillDefaults BasicSkill 1 RequiredEntityState-All Block RequiredEntityState-All Parry }
TestBothStates { Base SkillDefaults BasicSkill 1 RequiredEntityState-One Hit
                 RequiredEntityState-All Block RequiredEntityState-All Parry }
TestNearOnly { Base SkillDefaults BasicSkill 1 MaxRange 10 }
TestNearEnemy { Base SkillDefaults BasicSkill 1 NeedsEnemy 1 MaxRange 10 }
TestCombatOnly { Base SkillDefaults BasicSkill 1 CombatOnly 1 }
TestSword { Base SkillDefaults BasicSkill 1 WeaponType WeaponSword }
TestNoAttackers { Base SkillDefaults BasicSkill 1 NoAttackers 1 }
TestWaiting { Base SkillDefaults BasicSkill 1 WaitForAnim 1 Animation "cleave" }
TestCostly { Base SkillDefaults BasicSkill 1 Power 500 }
TestCostlyBlow { Base WardenCleave BasicSkill 1 Power 15 }
TestQuick { Base SkillDefaults BasicSkill 1 ReuseTime 0 }
TestSlow { Base SkillDefaults BasicSkill 1 ReuseTime 5 }
TestWatchful { Base SkillDefaults BasicSkill 1 UseCheckTime 1 UseCheckChance 1 }
TestNeverChecked { Base SkillDefaults BasicSkill 1 UseCheckTime 0 UseCheckChance 0 }
TestStrong { Base SkillDefaults StatReq Strength PointsReq 20 }
TestFinish { Base SkillDefaults BasicSkill 1 SkillType Finish NeedsEnemy 1 }
TestSimple { Base SkillDefaults BasicSkill 1 SkillType Simple BasePriority 0.4 }
TestSlowSimple { Base SkillDefaults BasicSkill 1 SkillType Simple BasePriority 0.4 ReuseTime 5 }
TestDirect { Base SkillDefaults BasicSkill 1 SkillType DirectDamage BasePriority 0.5 NeedsEnemy 1
             MaxDamage 5 DamageType Fire }
TestHider { Base SkillDefaults BasicSkill 1 SkillType Simple BasePriority 0.2 Hide 1 }
TestUnhider { Base SkillDefaults BasicSkill 1 SkillType Simple BasePriority 0.2 Unhide 1 }
TestTough { Base SkillDefaults BasicSkill 1 SkillType Simple BasePriority 0.4 SaveForToughEnemies 1 }
TestPassiveBuff { Base SkillDefaults BasicSkill 1 SkillType Simple BasePriority 0.4 Passive 1 }
TestBuff { Base SkillDefaults BasicSkill 1 SkillType Buff BasePriority 0.7 StatusEffect WardingPresence MaxRange 100 }
TestHeal { Base SkillDefaults BasicSkill 1 SkillType Heal BasePriority 1.2 Heal 10 MaxRange 100 }
TestUpgrading { Base SkillDefaults BasicSkill 1 UpgradeItemType HandPrimary AddItemInList TestHelm
                ApplyStatsOnIncrease 1 StatChangeBaseVitality 2 StatChangeArmor -3 }
TestSwordOne { Type Item ItemType HandPrimary ItemRequirement WeaponSword NextItemInCycle TestSwordTwo }
TestSwordTwo { Type Item ItemType HandPrimary ItemRequirement WeaponSword }
TestHelm { Type Item ItemType Head NextItemInCycle TestHelmTwo }
TestHelmTwo { Type Item ItemType Head }
TestShield { Type Item ItemType HandSecondary ItemRequirement Shield }
)";
    }

    // A warden of level 10 and power full, with an enemy 20 units to the north
    // it faces, both in the game.
    void SetUp() override
    {
        // The base has to run first, since the creatures below are put into the game it sets up.
        CreatureTest::SetUp();
        owner = addCreature<TestFighter>("ClassWarden", 500, 500, 10);
        enemy = addCreature<TestCreature>("ClassWarden", 500, 520);
        // The enemy and the facing are both needed: skills that need an enemy are refused without
        // one, and also when it stands behind the owner.
        owner->enemy = enemy;
        owner->faceEntity(enemy, false);
        owner->getStats()->set(kCharacterStatPower, 100);
    }
    // Adds the skill anew on each call. A test that needs the same object again, with its timers,
    // keeps the pointer or asks getSkillByDefinition.
    Skill* skill(const char* name)
    {
        Skill* s = owner->addSkill(name);
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
    // Asks for the fixture's owner without force. Kind 0 is a new use, 1 one that goes on after
    // its cast, and 2 a trigger.
    int check(Skill* s, Entity* target, int kind = 0) { return s->checkUse(owner, target, kind, false); }

    TestFighter* owner = nullptr;
    TestCreature* enemy = nullptr;
};

} // namespace

TEST_F(ServerSkillTest, TheUseChecksAnswerInTheirOrder)
{
    EXPECT_EQ(Skill().checkUse(owner, enemy, 0, false), kSkillUseRefused) << "no definition";
    // The first skill of the first tree carries the point that a new warden starts with, so it is
    // learnt from the beginning.
    Skill* cleave = owner->getSkill(0, 0);
    ASSERT_NE(cleave, nullptr);
    EXPECT_EQ(cleave->checkUse(nullptr, enemy, 0, false), kSkillUseRefused) << "no owner";
    EXPECT_EQ(check(cleave, enemy), kSkillUseOk);
    // Not learnt, then blocked from using skills.
    Skill* bash = owner->getSkill(0, 1);
    EXPECT_EQ(check(bash, enemy), kSkillUseNotLearnt);
    // The second skill's point lives one stat further on. With it the answer moves from not learnt
    // to the next obstacle, the shield, which shows the order of the two checks.
    owner->getStats()->set(kCharacterStatSkill1 + 1, 1);
    EXPECT_EQ(check(bash, enemy), kSkillUseWeaponRequirement) << "the shield is missing";
    // Too far, outside the angle, too little power, no enemy.
    enemy->teleportTo(Position(0, Vector2(500, 700)));
    EXPECT_EQ(check(cleave, enemy), kSkillUseOutOfRange);
    // Only 20 units away again, but to the south while the owner still looks north. The angle
    // fails with the same code as the distance, and turning round is enough to clear it.
    enemy->teleportTo(Position(0, Vector2(500, 480)));
    EXPECT_EQ(check(cleave, enemy), kSkillUseOutOfRange) << "behind";
    owner->faceEntity(enemy, false);
    EXPECT_EQ(check(cleave, enemy), kSkillUseOk);
    // One less than the 15 that TestCostlyBlow asks for, so the boundary is tested from below. The
    // plain cleave passes with the same power.
    owner->getStats()->set(kCharacterStatPower, 14);
    EXPECT_EQ(check(cleave, enemy), kSkillUseOk) << "the plain blow costs nothing";
    EXPECT_EQ(check(skill("TestCostlyBlow"), enemy), kSkillUseNotEnoughPower);
    owner->getStats()->set(kCharacterStatPower, 100);
    // The owner still has its enemy, but the target handed over is null, and it is the target that
    // counts.
    EXPECT_EQ(check(cleave, nullptr), kSkillUseNeedsEnemy);
    EXPECT_EQ(check(skill("TestCombatOnly"), nullptr), kSkillUseNeedsTarget);
    // The owner's hands are empty, so a skill that asks for a sword is refused.
    EXPECT_EQ(check(skill("TestSword"), nullptr), kSkillUseWeaponRequirement);
    EXPECT_EQ(check(skill("TestCostly"), nullptr), kSkillUseNotEnoughPower);
    // Reuse, the animation it waits for, enemies watching.
    Skill* slow = skill("TestSlow");
    slow->startReuseTimer();
    EXPECT_EQ(check(slow, nullptr), kSkillUseNotReady);
    Skill* waiting = skill("TestWaiting");
    // The animation is started by hand, as if the skill's own swing were still running. A new use
    // must then be turned away without a message, but one already under way, kind 1, must not be
    // held up by the very animation it belongs to.
    owner->playAnimationByName("cleave", kAnimationPrioritySpecialAttack, kAnimationPlayOnce, true, false);
    EXPECT_EQ(check(waiting, nullptr), kSkillUseRefusedQuietly);
    EXPECT_EQ(check(waiting, nullptr, 1), kSkillUseOk) << "only a new use waits";
    Skill* sneaky = skill("TestNoAttackers");
    EXPECT_EQ(check(sneaky, nullptr), kSkillUseOk);
    // The skill passes until somebody hunts the owner. Having an enemy set, as SetUp does, is not
    // enough to be seen.
    owner->addEventTarget(enemy);
    EXPECT_EQ(check(sneaky, nullptr), kSkillUseInViewOfEnemies);
    // Force passes everything; the dead pass nothing.
    EXPECT_EQ(slow->checkUse(owner, nullptr, 0, true), kSkillUseOk);
    owner->setHealth(0);
    EXPECT_EQ(check(cleave, enemy), kSkillUseDead);
    // Force even goes before death: the same skill that was just refused to the dead owner passes.
    EXPECT_EQ(cleave->checkUse(owner, enemy, 0, true), kSkillUseOk);
}

TEST_F(ServerSkillTest, EntityStateRequirements)
{
    struct Case {
        const char* skill;
        uint32_t states;
        int result;
    };
    // A state's number is the position of its bit, so a set of states is one 32-bit word.
    const uint32_t block = 1u << kEntityStateBlock;
    const uint32_t parry = 1u << kEntityStateParry;
    const uint32_t hit = 1u << kEntityStateHit;
    // One asks for at least one of its states, All for each of them. In TestBothStates the two
    // groups must both hold: Block and Parry lack the Hit, and Hit alone lacks the other two, so
    // only the three together pass.
    const Case cases[] = {
        {"TestAnyState", 0, kSkillUseMissingState},
        {"TestAnyState", parry, kSkillUseOk},
        {"TestAllStates", block, kSkillUseMissingState},
        {"TestAllStates", block | parry, kSkillUseOk},
        {"TestBothStates", block | parry, kSkillUseMissingState},
        {"TestBothStates", hit, kSkillUseMissingState},
        {"TestBothStates", block | parry | hit, kSkillUseOk},
    };
    for (const Case& c : cases) {
        // setStateFlags replaces the whole word. If it only added, the Parry of the case before
        // would complete the Block of the next one and let it pass.
        owner->setStateFlags(c.states);
        EXPECT_EQ(check(skill(c.skill), nullptr), c.result) << c.skill << " " << c.states;
    }
}

TEST_F(ServerSkillTest, RangeCountsOnlyForSkillsThatNeedAnEnemy)
{
    // 300 units, far beyond the MaxRange of 10 that both skills have. They differ in NeedsEnemy
    // alone, so only that decides whether the range is looked at.
    enemy->teleportTo(Position(0, Vector2(500, 800)));
    EXPECT_EQ(check(skill("TestNearOnly"), enemy), kSkillUseOk);
    EXPECT_EQ(check(skill("TestNearEnemy"), enemy), kSkillUseOutOfRange);
}

TEST_F(ServerSkillTest, WhoHasLearntASkill)
{
    Skill* cleave = owner->getSkill(0, 0);
    EXPECT_TRUE(cleave->isLearned(owner));
    // Taking the point away unlearns the skill at once, since the stat is read on each question
    // and not remembered.
    owner->getStats()->set(kCharacterStatSkill1, 0);
    EXPECT_FALSE(cleave->isLearned(owner));
    Skill* basic = skill("TestQuick");
    EXPECT_TRUE(basic->isLearned(owner));
    EXPECT_EQ(basic->getLevel(), 1);
    // A stat-driven skill comes with the stat, without any points.
    Skill* strong = skill("TestStrong");
    // One short of the required 20 and then exactly 20: reaching the number is enough, it need not
    // be passed.
    owner->getStats()->set(kCharacterStatStrength, 19);
    EXPECT_FALSE(strong->isLearned(owner));
    owner->getStats()->set(kCharacterStatStrength, 20);
    EXPECT_TRUE(strong->isLearned(owner));
    EXPECT_FALSE(Skill().isLearned(owner));
}

TEST_F(ServerSkillTest, EveryRefusalHasItsMessage)
{
    Skill* cleave = owner->getSkill(0, 0);
    struct Case {
        int code;
        const char* message;
    };
    // The codes stand as plain numbers, so a change in their numbering shows up here. Codes 0 to 2
    // are silent, and so are 15 and -1, which lie outside the known refusals and must not lead to
    // a wrong message.
    const Case cases[] = {
        {0, nullptr},
        {1, nullptr},
        {2, nullptr},
        {3, "msg 5 \"$$CantUseWhenDead$$\""},
        {4, "msg 5 \"$$DontHaveSkill$$\""},
        {5, "msg 5 \"$$CantUseYet$$\""},
        {7, "msg 5 \"$$NeedAnEnemy$$\""},
        {8, "msg 5 \"$$CanOnlyUseInCombat$$\""},
        {9, "msg 5 \"$$OutOfRange$$\""},
        {10, "msg 5 \"$$MissingRequirement$$\""},
        {11, "msg 5 \"$$BlockedFromUsing$$\""},
        {12, "msg 5 \"$$DontMeetRequirements$$\""},
        {13, "msg 5 \"$$CantSee$$\""},
        {14, "msg 5 \"$$InViewOfEnemies$$\""},
        {15, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases) {
        // Emptied for each case; otherwise a silent code would seem to answer with the message
        // before it.
        link.commands.clear();
        cleave->showUseFailure(owner, c.code);
        if (!c.message) {
            EXPECT_TRUE(link.commands.empty()) << c.code;
        } else {
            EXPECT_EQ(commandsTo(owner->getEntityNumber()), std::vector<std::string>({c.message})) << c.code;
        }
    }
    link.commands.clear();
    // Lack of power stands apart from the table because its text is put together: the name of the
    // power is itself a token inside the message. It also goes out as msg 4, where the others use
    // msg 5.
    cleave->showUseFailure(owner, kSkillUseNotEnoughPower);
    const String power = Translation::makeToken("NotEnoughPower", "%s", "$$Resolve$$");
    EXPECT_EQ(commandsTo(owner->getEntityNumber()),
              std::vector<std::string>({(String("msg 4 \"") + power + "\"").c_str()}));
    // A creature without a client hears nothing.
    link.commands.clear();
    cleave->showUseFailure(enemy, kSkillUseDead);
    EXPECT_TRUE(link.commands.empty());
}

TEST_F(ServerSkillTest, ARefusedUseIsToldWithItsMessageAndUsedSkillZero)
{
    Skill* blow = skill("TestCostlyBlow");
    const int index = blow->getDefinition()->getDefinitionIndex();
    // Without power the skill, which costs 15, is refused in its checks and nothing is posted.
    owner->getStats()->set(kCharacterStatPower, 0);
    link.commands.clear();
    blow->use(owner, enemy, 0, false);
    const String power = Translation::makeToken("NotEnoughPower", "%s", "$$Resolve$$");
    // The order counts as well: first the reason for the player, then usedSkill with 0, which says
    // that the skill did not take effect.
    EXPECT_EQ(commandsTo(owner->getEntityNumber()),
              std::vector<std::string>(
                  {(String("msg 4 \"") + power + "\"").c_str(), String::format("usedSkill %d 0", index).c_str()}));
    ASSERT_FALSE(owner->simpleEvents.empty());
    // A refused use also ends with SkillFinished, so a listener hears of the end whether the skill
    // worked or not.
    EXPECT_EQ(owner->simpleEvents.back().first, kSimpleEventSkillFinished);
}

TEST_F(ServerSkillTest, TimingFollowsTheCastTheMarkerOrNothing)
{
    Sentient* hexer = addCreature("ClassHexer", 100, 100, 10);
    Skill* bolt = hexer->getSkill(0, 0);
    // The same skill gives three answers by the kind of use. A new use starts with the cast, the
    // use after it waits for the marker of the animation, and a trigger takes effect at once.
    EXPECT_EQ(bolt->getTiming(0, hexer), kSkillTimingCast);
    EXPECT_EQ(bolt->getTiming(1, hexer), kSkillTimingAnimation) << "after the cast, the throw";
    EXPECT_EQ(bolt->getTiming(2, hexer), kSkillTimingNow) << "triggers never wait";
    EXPECT_FLOAT_EQ(bolt->getCastTime(hexer), 0.6f);
    // Without an owner nothing can alter the time, and the skill's own 0.6 seconds are returned
    // instead of failing on the null.
    EXPECT_FLOAT_EQ(bolt->getCastTime(nullptr), 0.6f);
    Skill* cleave = owner->getSkill(0, 0);
    // No cast here, so a new use goes straight to waiting for the animation.
    EXPECT_EQ(cleave->getTiming(0, owner), kSkillTimingAnimation);
    Skill* quick = skill("TestQuick");
    EXPECT_EQ(quick->getTiming(0, owner), kSkillTimingNow) << "no animation";
    // The cost follows the modifier PowerNeeded.
    Skill* blow = skill("TestCostlyBlow");
    EXPECT_EQ(blow->getPowerCost(owner), 15);
    // The cost can also be asked without an owner and is then the 15 of the entry.
    EXPECT_EQ(blow->getPowerCost(nullptr), 15);
}

TEST_F(ServerSkillTest, ADeferredSkillAskedAgainIsAnsweredWithNothing)
{
    Skill* cleave = owner->getSkill(0, 0);
    const int index = cleave->getDefinition()->getDefinitionIndex();
    link.commands.clear();
    // The skill does not act yet. It plays its animation and posts a UseSkill event, which will
    // call it again at the marker.
    EXPECT_EQ(cleave->execute(owner, enemy, 0, false), kSkillExecutionDeferred);
    // The first use is still waiting. The second must neither start another nor send a refusal,
    // since the player did nothing wrong.
    cleave->use(owner, enemy, 0, false);
    EXPECT_TRUE(link.commands.empty()) << "a second request while the first waits";
    // The first use went on to the swing at its marker: frame 8 of 20 a second.
    Event* pending = owner->findPostedEvent(Sentient::getEventType(Sentient::kEventUseSkill));
    ASSERT_NE(pending, nullptr);
    // 8 frames at 20 a second are 0.4 seconds, the moment at which the blow lands in the
    // animation.
    EXPECT_FLOAT_EQ(pending->delay, 0.4f);
    EXPECT_TRUE(owner->isPlayingAnimation("cleave"));
    EXPECT_EQ(owner->getStat(kCharacterStatPower), 100) << "power goes only when the skill takes effect";
    // A request that fails its checks is answered as usual, even while an earlier use waits. The
    // checks therefore come before the question whether one is pending.
    cleave->use(owner, nullptr, 0, false);
    EXPECT_EQ(commandsTo(owner->getEntityNumber()),
              std::vector<std::string>({"msg 5 \"$$NeedAnEnemy$$\"", String::format("usedSkill %d 0", index).c_str()}));
}

TEST_F(ServerSkillTest, ReuseTimeZeroIsReadyAtOnce)
{
    Skill* quick = skill("TestQuick");
    // The timer is started but has nothing to count, so the skill must not be blocked even until
    // the next update.
    quick->startReuseTimer();
    EXPECT_EQ(check(quick, nullptr), kSkillUseOk);
    Skill* slow = skill("TestSlow");
    slow->startReuseTimer();
    // 99 updates of 0.05 make 4.95 of the 5 seconds. The last update is 0.06 and takes the sum to
    // 5.01, clear of the rounding errors that could leave it just short of 5.
    for (int i = 0; i < 99; ++i)
        slow->update(0.05f);
    EXPECT_EQ(check(slow, nullptr), kSkillUseNotReady);
    slow->update(0.06f);
    EXPECT_EQ(check(slow, nullptr), kSkillUseOk);
}

TEST_F(ServerSkillTest, TheMonstersUseCheck)
{
    // The use check concerns creatures without a player, so a monster is made here in place of the
    // fixture's warden.
    Sentient* monster = addCreature("ClassMonsterGeneric", 200, 200);
    Skill* watchful = monster->addSkill("TestWatchful");
    Skill* never = monster->addSkill("TestNeverChecked");
    ASSERT_NE(watchful, nullptr);
    EXPECT_TRUE(watchful->hasPassedUseCheck()) << "passed at first";
    watchful->restartUseCheck();
    EXPECT_FALSE(watchful->hasPassedUseCheck());
    // A new use is refused while the check has not passed, even though the skill's other
    // conditions are met.
    EXPECT_EQ(watchful->checkUse(monster, nullptr, 0, false), kSkillUseRefused);
    EXPECT_EQ(watchful->checkUse(monster, nullptr, 2, false), kSkillUseOk) << "triggers need no check";
    // Chance 1: passed again once its 0.9 to 1.1 seconds are up.
    for (int i = 0; i < 16; ++i)
        watchful->update(0.05f);
    // 16 updates are 0.8 seconds, less than the shortest wait of 0.9. With seven more it is 1.15
    // seconds, beyond the longest of 1.1, so the outcome does not depend on the random part.
    EXPECT_FALSE(watchful->hasPassedUseCheck());
    for (int i = 0; i < 7; ++i)
        watchful->update(0.05f);
    EXPECT_TRUE(watchful->hasPassedUseCheck());
    // UseCheckTime 0: the flag stays.
    never->restartUseCheck();
    for (int i = 0; i < 100; ++i)
        never->update(0.05f);
    // Five seconds have gone by, and its chance of 0 has not taken the flag away, since no check
    // runs when the check time is 0.
    EXPECT_TRUE(never->hasPassedUseCheck());
    // A player's skills always pass.
    Skill* mine = skill("TestWatchful");
    // The same entry that held the monster back has no such effect on the warden, who counts as a
    // player: restarting the check changes nothing.
    mine->restartUseCheck();
    EXPECT_TRUE(mine->hasPassedUseCheck());
}

TEST_F(ServerSkillTest, PrioritiesByTheSkillsType)
{
    // Finish: at exactly 10 % health 0.75, at exactly 20 % nothing.
    Skill* finish = skill("TestFinish");
    struct Case {
        int health;
        float low;
        float high;
    };
    // With a maximum of 100 the health is also the percentage.
    enemy->setMaxHealth(100);
    // The bounds leave room for the random addition of up to 5 %, so 0.75 may come out as high as
    // 0.7875. The cases sit on both sides of the limits: 5 is below a tenth, 10 exactly a tenth,
    // 19 just under a fifth and 20 exactly a fifth.
    for (const Case c : {Case{5, 1.0f, 1.05f}, Case{10, 0.75f, 0.7875f}, Case{19, 0.75f, 0.7875f}, Case{20, 0, 0}}) {
        enemy->setHealth(c.health);
        const float p = finish->computePriority(owner);
        EXPECT_GE(p, c.low) << c.health;
        EXPECT_LE(p, c.high) << c.health;
    }
    enemy->setHealth(100);
    Skill* simple = skill("TestSimple");
    const float p = simple->computePriority(owner);
    EXPECT_GE(p, 0.4f);
    // 0.4 * 1.05 = 0.42 is the upper end for this skill.
    EXPECT_LT(p, 0.42f) << "at most 5 % more";
    // Direct damage loses what the enemy's resistance keeps off.
    Skill* direct = skill("TestDirect");
    // The factor is asked from the game's definitions and not written down, so that the test holds
    // with other resistance tables. With a factor of 0.2, for example, the base of 0.5 would fall
    // to 0.4.
    const float rf =
        gGameDefinitions->getResistanceFactor(static_cast<float>(enemy->getStat(kCharacterStatResistanceFire)), 10);
    const float d = direct->computePriority(owner);
    EXPECT_GE(d, 0.5f * (1.0f - rf));
    EXPECT_LE(d, 0.5f * (1.0f - rf) * 1.05f);
    // Hide and Unhide follow the owner's hiding.
    EXPECT_GE(skill("TestHider")->computePriority(owner), 1.0f);
    // The owner is not hidden, so there is nothing to undo. The hiding skill, in contrast, reaches
    // 1 or more from a base of only 0.2.
    EXPECT_EQ(skill("TestUnhider")->computePriority(owner), 0.0f);
    owner->setHidden(true);
    // The skill was added a few lines above and is looked up here, so the same object changes its
    // answer as soon as the owner hides.
    EXPECT_EQ(owner->getSkillByDefinition(gGameDefinitions->findSkillDefinition("TestHider"))->computePriority(owner),
              0.0f);
    owner->setHidden(false);
    // Passive skills, skills saved for tough enemies, skills waiting for their reuse: 0.
    EXPECT_EQ(skill("TestPassiveBuff")->computePriority(owner), 0.0f);
    EXPECT_EQ(skill("TestTough")->computePriority(owner), 0.0f);
    // The change of covenant is enough to make this enemy count as a tough one. The skill, which
    // had 0 a moment ago, now gets a priority.
    enemy->setCovenantIndex(2);
    EXPECT_GT(owner->getSkillByDefinition(gGameDefinitions->findSkillDefinition("TestTough"))->computePriority(owner),
              0.0f);
    simple->startReuseTimer();
    EXPECT_GT(simple->computePriority(owner), 0.0f) << "a reuse time of 0 is over at once";
    // Differs from TestSimple only in its reuse time of 5 seconds, so the running timer is the
    // reason for the 0.
    Skill* slow = skill("TestSlowSimple");
    slow->startReuseTimer();
    EXPECT_EQ(slow->computePriority(owner), 0.0f);
    // A skill its checks refuse has none, whatever the situation gives it.
    owner->setHealth(0);
    EXPECT_EQ(simple->computePriority(owner), 0.0f);
    // Out of hiding, this skill had at least 1 before. Death must bring even that down to 0.
    EXPECT_EQ(owner->getSkillByDefinition(gGameDefinitions->findSkillDefinition("TestHider"))->computePriority(owner),
              0.0f);
}

TEST_F(ServerSkillTest, TheBestSkillIsTheFirstOfTheHighestPriority)
{
    Sentient* monster = addCreature("ClassMonsterGeneric", 200, 200);
    // No skill has been rated so far, so there is none to name.
    EXPECT_EQ(monster->getBestSkill(), nullptr);
    monster->addSkill("TestSimple");
    Skill* hider = monster->addSkill("TestHider");
    monster->addSkill("TestPassiveBuff");
    monster->updateSkillAi();
    // The hiding skill has at least 1, the simple one at most 0.42 and the passive one 0. Its
    // place in the middle shows that the priority decides and not the order of adding.
    EXPECT_EQ(monster->getBestSkill(), hider);
    // Once the monster is hidden the hiding skill drops to 0, and the rating has to be run again
    // before the choice follows.
    monster->setHidden(true);
    monster->updateSkillAi();
    EXPECT_EQ(monster->getBestSkill()->getDefinition()->getName(), "TestSimple");
}

TEST_F(ServerSkillTest, HealsAndBuffsChooseAmongTheParty)
{
    auto* leader = addCreature<TestCreature>("ClassWarden", 500, 550, 10);
    // Makes the two a party with the fixture's owner as a follower, so the skills have to look up
    // to the leader as well as at themselves.
    leader->addFollower(owner, 3);
    Skill* heal = skill("TestHeal");
    EXPECT_EQ(heal->chooseTarget(owner), nullptr) << "nobody is wounded";
    EXPECT_EQ(heal->computePriority(owner), 0.0f);
    // 5 are missing and the heal gives 10. Healing now would waste half of it, so the skill gets
    // no priority yet.
    leader->setHealth(leader->getMaxHealth() - 5);
    EXPECT_EQ(heal->computePriority(owner), 0.0f) << "less missing than the heal gives";
    leader->setHealth(leader->getMaxHealth() / 2);
    EXPECT_EQ(heal->chooseTarget(owner), leader);
    const float p = heal->computePriority(owner);
    // The priority is the base less the share of health the target still has: 1.2 - 0.5 = 0.7, and
    // up to 0.735 with the random addition. The worse the wound, the more urgent the heal.
    EXPECT_GE(p, 1.2f - 0.5f);
    EXPECT_LE(p, (1.2f - 0.5f) * 1.05f);
    // The buff goes to the first living member who can take it (the party in
    // range, then the owner).
    Skill* buff = skill("TestBuff");
    EXPECT_EQ(buff->chooseTarget(owner), owner);
    EXPECT_GT(buff->computePriority(owner), 0.0f);
    // Kept to bring the owner back to life below, after the choice has been tried with it dead.
    const int health = owner->getHealth();
    // With the owner dead the buff goes to the leader, who stands 50 units away and within the
    // range of 100. Once the leader has the effect too, nobody is left to take it.
    owner->setHealth(0);
    EXPECT_EQ(buff->chooseTarget(owner), leader);
    leader->giveEffect("WardingPresence");
    EXPECT_EQ(buff->chooseTarget(owner), nullptr) << "one of its kind is enough";
    owner->setHealth(health);
    // Shut off from effects on the party, the owner can still choose itself.
    owner->setAffectsParty(false);
    EXPECT_EQ(buff->chooseTarget(owner), owner);
    // A skill that is neither heal nor buff takes the owner's current enemy.
    EXPECT_EQ(owner->getSkill(0, 0)->chooseTarget(owner), enemy);
}

TEST_F(ServerSkillTest, ANewLevelUpgradesEquipmentAndAddsStats)
{
    ASSERT_EQ(owner->placeItem(newItem("TestSwordOne"), kInventoryGroupIndexEquipment), 0);
    Skill* upgrading = skill("TestUpgrading");
    const int vitality = owner->getStat(kCharacterStatBaseVitality);
    // Level 1 is the learning of the skill. It adds the stats but leaves the equipment as it is;
    // items change from level 2 on.
    upgrading->onLevelRaised(1);
    EXPECT_EQ(owner->getEquippedItem(kEquipedLocationHandPrimary)->getDefinition()->getName(), "TestSwordOne");
    EXPECT_EQ(owner->getEquippedItem(kEquipedLocationHead), nullptr);
    EXPECT_EQ(owner->getStat(kCharacterStatBaseVitality), vitality + 2) << "only the positive stats, at every level";
    upgrading->onLevelRaised(2);
    // The sword follows its NextItemInCycle to the second one. The helmet comes from AddItemInList
    // instead and can be put on because the head is still bare.
    EXPECT_EQ(owner->getEquippedItem(kEquipedLocationHandPrimary)->getDefinition()->getName(), "TestSwordTwo");
    EXPECT_EQ(owner->getEquippedItem(kEquipedLocationHead)->getDefinition()->getName(), "TestHelm");
    // TestSwordTwo names no next item, so it has to stay in the hand rather than be taken away.
    upgrading->onLevelRaised(3);
    EXPECT_EQ(owner->getEquippedItem(kEquipedLocationHandPrimary)->getDefinition()->getName(), "TestSwordTwo")
        << "the last of the line stays";
    EXPECT_EQ(owner->getEquippedItem(kEquipedLocationHead)->getDefinition()->getName(), "TestHelm")
        << "the head was taken and its upgrade fits no better";
    // Three levels with 2 Vitality each make 6, also at level 3, where no item changed.
    EXPECT_EQ(owner->getStat(kCharacterStatBaseVitality), vitality + 6);
    // One sword and one helmet: the replaced sword is gone and was not kept beside the new one.
    EXPECT_EQ(owner->getOwnInventory()->countItems(kInventoryGroupIndexEquipment), 2);
    // A creature's added skill runs its level hook for each of its levels.
    owner->applySkill(skill("TestQuick"));
    // TestQuick has no stat changes, so its level hook runs without altering the Vitality.
    EXPECT_EQ(owner->getStat(kCharacterStatBaseVitality), vitality + 6);
}

TEST_F(ServerSkillTest, UsedSkillIsSentOnlyToPlayers)
{
    Skill* cleave = owner->getSkill(0, 0);
    const int index = cleave->getDefinition()->getDefinitionIndex();
    link.commands.clear();
    cleave->notifyUsed(owner, true);
    // The enemy has no client, and the null owner after it must be harmless. Of the three calls
    // only the warden's is sent.
    cleave->notifyUsed(enemy, true);
    cleave->notifyUsed(nullptr, true);
    EXPECT_EQ(link.commands.size(), 1u);
    EXPECT_EQ(commandsTo(owner->getEntityNumber()),
              std::vector<std::string>({String::format("usedSkill %d 1", index).c_str()}));
}

namespace {

// What each sample skill needs: its owner's class and where the enemy stands.
struct SampleUse {
    const char* skill;
    // The class decides the timing and animations the user has. A skill that the class does not
    // bring is added by the test.
    const char* classEntry;
    // How far to the north the enemy stands: within reach of a blow for the close skills, farther
    // off for the ranged ones.
    float enemyDistance;
};

// clang-format off
const SampleUse kSampleUses[] = {
    {"WardenCleave", "ClassWarden", 20},        {"WardenShieldBash", "ClassWarden", 20},
    {"WardenRallyingPresence", "ClassWarden", 20}, {"WardenSecondWind", "ClassWarden", 20},
    {"HexerHexBolt", "ClassHexer", 200},        {"HexerMarkOfHunger", "ClassHexer", 200},
    {"HexerMend", "ClassHexer", 200},           {"HexerKeenMind", "ClassHexer", 200},
    {"BoneArrow", "ClassMonsterGeneric", 100},  {"BoneBurst", "ClassMonsterGeneric", 20},
    {"AshStorm", "ClassMonsterGeneric", 100},   {"Pounce", "ClassMonsterGeneric", 20},
    {"Maul", "ClassMonsterGeneric", 20},        {"Skulk", "ClassMonsterGeneric", 20},
};
// clang-format on

} // namespace

// Runs each skill of the table through its whole course: a fresh user and enemy, the conditions
// for learning it, the check, the use, and then steps until nothing is pending. What the client
// was told shows whether the skill was put off as often as its data says and took effect at the
// end.
TEST_F(ServerSkillTest, EverySampleSkillPassesItsChecksAndRunsItsDeferredSteps)
{
    for (const SampleUse& u : kSampleUses) {
        SCOPED_TRACE(u.skill);
        auto* user = addCreature<TestFighter>(u.classEntry, 1000, 1000, 30);
        auto* target = addCreature<TestCreature>("ClassWarden", 1000, 1000 + u.enemyDistance);
        user->enemy = target;
        user->faceEntity(target, false);
        user->getStats()->set(kCharacterStatMaxPower, 500);
        // Plenty for a skill's cost, so that power does not decide the outcome here.
        user->getStats()->set(kCharacterStatPower, 500);
        const SkillDefinition* d = gGameDefinitions->findSkillDefinition(u.skill);
        ASSERT_NE(d, nullptr);
        Skill* s = user->getSkillByDefinition(d);
        // Class skills already exist on the user. Adding one again would make a second object
        // beside it, so only the others are added.
        if (!s)
            s = user->addSkill(u.skill);
        ASSERT_NE(s, nullptr);
        // Learnt: a point in its slot, or the stat it asks for.
        if (s->getSkillStat() != 0)
            user->getStats()->set(static_cast<CharacterStat>(s->getSkillStat()), 1);
        // Exactly the number asked for, which is enough to count as learnt.
        if (d->statReq != kCharacterStatNone)
            user->getStats()->set(d->statReq, d->pointsReq);
        if (d->requiresShield) {
            ASSERT_EQ(user->placeItem(newItem("TestShield"), kInventoryGroupIndexEquipment), 0);
        }
        EXPECT_TRUE(s->isLearned(user));
        // The enemy is handed over only where the skill needs one, so the others have to pass with
        // no target at all.
        EXPECT_EQ(s->checkUse(user, d->needsEnemy ? target : nullptr, 0, false), kSkillUseOk);
        // A use steps through the cast and the animation up to the effect.
        const int index = d->getDefinitionIndex();
        const std::string deferred = String::format("usedSkill %d 0", index).c_str();
        link.commands.clear();
        s->use(user, target, 0, false);
        // Stops as soon as no use is posted. The limit of 100 steps keeps a skill that puts itself
        // off again and again from hanging the test.
        for (int i = 0; i < 100 && user->findPostedEvent(Sentient::getEventType(Sentient::kEventUseSkill)); ++i)
            steps(1);
        // One deferral for a cast and one for an animation with a marker. A skill with both is
        // told 0 twice before its final 1, a skill with neither not once.
        const int expectedDeferrals =
            (d->getCastTime(1) > 0.0f ? 1 : 0) + (s->getTiming(1, user) == kSkillTimingAnimation ? 1 : 0);
        // Shows that the loop ended because the skill was done and not because the steps ran out.
        EXPECT_FALSE(user->findPostedEvent(Sentient::getEventType(Sentient::kEventUseSkill)));
        int told = 0;
        for (const std::string& c : commandsTo(user->getEntityNumber()))
            told += c == deferred;
        EXPECT_EQ(told, expectedDeferrals) << "each deferral";
        ASSERT_FALSE(commandsTo(user->getEntityNumber()).empty());
        EXPECT_EQ(commandsTo(user->getEntityNumber()).back(), String::format("usedSkill %d 1", index).c_str())
            << "the effect took";
        EXPECT_FALSE(user->simpleEvents.empty());
        EXPECT_EQ(user->simpleEvents.back().first, kSimpleEventSkillFinished);
        // Both leave the game before the next pass, which puts its own pair on the same spot and
        // must not find the old ones there.
        game->deleteEntity(user, true);
        game->deleteEntity(target, true);
    }
}
