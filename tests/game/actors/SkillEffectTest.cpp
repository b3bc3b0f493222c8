// What a skill does when it takes effect: whom it reaches, what a miss leaves
// out, damage and status effects, heals, cures and power, used-up combat
// states, turning, teleports, explosions and the user's own end.
#include "game/actors/FactionSystem.h"
#include "game/actors/Projectile.h"
#include "game/world/Level.h"
#include "tests/game/actors/CombatFixture.h"
#include "tests/game/server/GameWorldFixture.h"

namespace {

// Lets skills take effect on a few placed creatures and checks what each use changed. The entries
// below are handed to the fixtures as extra database text, and the tests then find or add them by
// name, so a name in a test has to match an entry here. A test sets up positions, health, power or
// factions, runs the use, and reads health, power, status effects, combat states, facing, sounds
// or projectiles straight from the entities. The second fixture adds blink and teleport entries
// and plays on a loaded level.
const char* const kSkills = R"(
SkillBasic { Base SkillDefaults BasicSkill 1 }
Strike { Base SkillBasic NeedsEnemy 1 Attack 1 StatusEffect Dazed }
SureStrike { Base Strike AlwaysWorks 1 }
Curse { Base SkillBasic NeedsEnemy 1 StatusEffect Dazed MinDamage 6 MaxDamage 6 Power 5 }
Drain { Base SkillBasic NeedsEnemy 1 Self 1 MinDamage 3 MaxDamage 3 Heal 4 }
Sweep { Base SkillBasic NeedsEnemy 1 ExtraEnemies 5 MaxRange 80 MinDamage 1 MaxDamage 1 }
Storm { Base SkillBasic AllEnemies 1 MaxRange 80 MinDamage 1 MaxDamage 1 UseAllRage 1 }
Harvest { Base SkillBasic NeedsEnemy 1 MinDamage 50 MaxDamage 50 PowerAdded 7 PowerAddedOnKill 1 }
Riposte { Base SkillBasic NeedsEnemy 1 RequiredEntityState-One EnemyBlock }
Mend { Base SkillBasic NeedsFriend 1 Self 1 Heal 10 CureEffectName Venom CureEffectStrength 6 Unhide 1 }
Circle { Base SkillBasic AllAllies 1 Self 1 MaxRange 80 StatusEffect Blessed PowerAdded 2 }
Hobble { Base SkillBasic NeedsEnemy 1 VictimMustMove 1 MinDamage 2 MaxDamage 2 }
Exploit { Base SkillBasic NeedsEnemy 1 RequiredEnemyStatus Distracted MinDamage 2 MaxDamage 2 }
TurnLeft { Base SkillBasic Self 1 TurnLeft 1 }
TurnRight { Base SkillBasic Self 1 TurnRight 1 }
Burst { Base SkillBasic Self 1 Explosion 1 ExplosionDamage 10 ExplosionRange 60 ExplosionDamageType Fire
    SoundName "Sounds/burst.wav" Suicide 1 }
Volley { Base SkillBasic NeedsEnemy 1 Projectile BaseProj ProjMinDamage 2 ProjMaxDamage 2
    ProjAdditionalDir 2 ProjAdditionalDir -2 }
KillShot { Base SkillBasic NeedsEnemy 1 MinDamage 50 MaxDamage 50 Projectile BaseProj ProjectileOnKill 1 }
Loose { Base SkillBasic Self 1 AlwaysWorks 1 Projectile BaseProj ProjMinDamage 1 ProjMaxDamage 1 }
Reflect { Base SkillBasic Self 1 ReverseProjectile 1 MaxRange 200 DamageMultAll 0.5 }
Dazed { Type StatusEffect DamageType Physical EffectType OnlyOne StatusType Distracted RemoveOnEvent None Public 1
    GroupName Daze TotalTime 5 }
Blessed { Base Dazed StatusType Normal GroupName Bless }
Venom { Base Dazed StatusType Normal GroupName Venom TickTime 1 HealthChange -12 DamageType Poison }
)";

// The helpers read state right after a use. Of the tests on this fixture, only the burst one steps
// the game, so elsewhere projectiles have not flown on and effects have not ticked when they are
// checked.
class SkillEffectTest : public CombatTest {
protected:
    std::string extraCombatDatabase() const override { return kSkills; }
    // The skill of that entry on the user, taking effect at once.
    static bool useNow(Sentient* user, const char* name, Entity* target)
    {
        // A skill the user already has is used again and added only when missing, so repeated
        // calls in one test act on the same Skill object.
        Skill* skill = user->getSkillByDefinition(gGameDefinitions->findSkillDefinition(name));
        if (!skill)
            skill = user->addSkill(name);
        if (!skill)
            return false;
        // Emptied before the use, so that the commands recorded afterwards belong to this use
        // alone.
        link().commands.clear();
        // Read after the skill was added and just before the use, so only a change made by the use
        // itself counts.
        const int before = user->getStat(kCharacterStatPower);
        skill->use(user, target, 2, true);
        // A gain of power counts as well as a loss. With a cost of 0 the result is true whatever
        // the use did, so the tests judge a use by its effects on the entities.
        return user->getStat(kCharacterStatPower) != before || skill->getPowerCost(user) == 0;
    }
    // The cast is unchecked: gServerLink must already point to a RecordingLink when a helper or
    // test calls this.
    static RecordingLink& link() { return *static_cast<RecordingLink*>(gServerLink); }
    // Measured from the maximum, so a test need not know how much health a duelist has. A wound
    // set by the test counts too: 20 below the maximum and then healed by 4 gives 16.
    static int lost(const Sentient* s) { return s->getMaxHealth() - s->getHealth(); }
    // The projectiles in the game whose source is the entity, in table order.
    static std::vector<Projectile*> projectilesOf(const Entity* source)
    {
        std::vector<Projectile*> found;
        // The cast yields null for an empty slot as well as for an entity of another kind, so both
        // are passed over before getSource() is asked.
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (auto* p = dynamic_cast<Projectile*>(gGame->getEntity(i)); p && p->getSource() == source)
                found.push_back(p);
        return found;
    }
};

} // namespace

TEST_F(SkillEffectTest, AMissedBlowLeavesOutTheRestUnlessItAlwaysWorks)
{
    Duelist* user = addDuelist(100, 100);
    Duelist* target = addDuelist(110, 100);
    // With no attack the blow is expected to miss. SureStrike differs from Strike only in
    // AlwaysWorks, so the one Dazed found after it shows that this setting carries the effect past
    // the miss.
    user->force(kCharacterStatAttack, 0);
    useNow(user, "Strike", target);
    EXPECT_TRUE(effectsOf(target, "Dazed").empty());
    useNow(user, "SureStrike", target);
    EXPECT_EQ(effectsOf(target, "Dazed").size(), 1u);
    // Without a blow the rest always follows: the direct damage, then the effect.
    Duelist* other = addDuelist(90, 100);
    // Curse costs 5 power, so the user needs a filled pool; the maximum is raised first to make
    // room for it.
    user->force(kCharacterStatMaxPower, 50);
    user->getStats()->set(kCharacterStatPower, 50);
    useNow(user, "Curse", other);
    EXPECT_EQ(lost(other), 6);
    EXPECT_EQ(effectsOf(other, "Dazed").size(), 1u);
}

TEST_F(SkillEffectTest, BothPartsMustFindATargetBeforePowerIsSpent)
{
    Duelist* user = addDuelist(100, 100);
    Duelist* target = addDuelist(110, 100);
    user->force(kCharacterStatMaxPower, 50);
    user->getStats()->set(kCharacterStatPower, 50);
    // The wound leaves room for Drain's heal, so a heal that wrongly came through would show as
    // less than 20 lost.
    user->setHealth(user->getMaxHealth() - 20);
    Skill* drain = user->addSkill("Drain");
    // No enemy: the enemy part comes first and refuses, nothing is spent or healed.
    drain->use(user, nullptr, 2, true);
    EXPECT_EQ(lost(user), 20);
    // The use below still passes no target; the enemy part now finds one through this field, and
    // with both parts served the damage and the heal happen.
    user->enemy = target;
    drain->use(user, nullptr, 2, true);
    EXPECT_EQ(lost(target), 3);
    EXPECT_EQ(lost(user), 16);
    Skill* curse = user->addSkill("Curse");
    curse->use(user, target, 2, true);
    // Drain names no power cost, so the pool was still 50 and Curse takes 5 of it.
    EXPECT_EQ(user->getStat(kCharacterStatPower), 45);
    // UseAllRage empties the pool whatever is in it: the 45 left by Curse go to 0, although Storm
    // names no fixed cost.
    user->addSkill("Storm")->use(user, nullptr, 2, true);
    EXPECT_EQ(user->getStat(kCharacterStatPower), 0);
}

TEST_F(SkillEffectTest, ExtraAndAllEnemiesReachEachCandidateOnce)
{
    Duelist* user = addDuelist(100, 100);
    Duelist* first = addDuelist(120, 100);
    Duelist* second = addDuelist(100, 130);
    Duelist* third = addDuelist(70, 100);
    Duelist* ally = addDuelist(100, 70);
    // At 300 from the user this one is outside the range of 80. The ally is only 30 away, so it is
    // left out for being a follower and not for its distance.
    Duelist* far = addDuelist(400, 100);
    user->addFollower(ally, 4);
    Skill* sweep = user->addSkill("Sweep");
    Array<Entity*> targets;
    // Collecting only lists the targets and hurts nobody, which is why the real Sweep further down
    // can expect exactly 1 health lost.
    sweep->collectEnemyTargets(user, first, targets);
    ASSERT_EQ(targets.count(), 3);
    // The named target takes slot 0. The others may follow in either order, so for them the test
    // asks only for an index of at least 1; a negative index means not found.
    EXPECT_EQ(targets[0], first);
    for (Entity* e : {static_cast<Entity*>(second), static_cast<Entity*>(third)})
        EXPECT_GE(targets.find(e), 1);
    // Emptied so that the count of 3 below is Storm's own, found without a named target.
    targets.clear();
    user->addSkill("Storm")->collectEnemyTargets(user, nullptr, targets);
    EXPECT_EQ(targets.count(), 3);
    EXPECT_LT(targets.find(ally), 0);
    EXPECT_LT(targets.find(far), 0);
    useNow(user, "Sweep", first);
    // Each entry does 1 damage, so a candidate reached twice would have lost 2.
    for (const Duelist* d : {first, second, third})
        EXPECT_EQ(lost(d), 1);
    EXPECT_EQ(lost(ally), 0);
}

TEST_F(SkillEffectTest, WhomTheFilterLetsThrough)
{
    Duelist* user = addDuelist(100, 100);
    Duelist* beast = addDuelist(110, 100);
    Duelist* dead = addDuelist(120, 100);
    Duelist* kin = addDuelist(90, 100);
    user->setFaction("Barrows");
    beast->setFaction("Wilds");
    // Despite the variable's name this duelist is alive; it merely belongs to the user's own
    // faction.
    dead->setFaction("Barrows");
    kin->setFaction("HollowCourt");
    struct Case {
        const char* skill;
        Duelist* target;
        bool valid;
    };
    // The barrow dead love their own and hate the beasts; the court is loved.
    const Case cases[] = {
        {"Curse", beast, true}, {"Curse", dead, false}, {"Curse", kin, false},
        {"Mend", beast, false}, {"Mend", dead, true},   {"Mend", kin, true},
    };
    for (const Case& c : cases) {
        // Each skill appears in three cases, so the first adds it and the later ones find it
        // again.
        Skill* s = user->getSkillByDefinition(gGameDefinitions->findSkillDefinition(c.skill));
        if (!s)
            s = user->addSkill(c.skill);
        EXPECT_EQ(s->isValidTarget(user, c.target), c.valid) << c.skill << " " << c.target->getEntityNumber();
    }
    Skill* hobble = user->addSkill("Hobble");
    EXPECT_TRUE(hobble->isValidTarget(user, beast));
    Entity* stone = addAt(0, 130, 100);
    // The stone gets health so that its refusal comes from VictimMustMove and not from having
    // nothing to hurt.
    stone->setMaxHealth(10);
    stone->setHealth(10);
    EXPECT_FALSE(hobble->isValidTarget(user, stone));
    Skill* exploit = user->addSkill("Exploit");
    EXPECT_FALSE(exploit->isValidTarget(user, beast));
    // Dazed has the StatusType Distracted, which is the status Exploit requires. The same target
    // is refused before this line and accepted after it, so the status alone makes the difference.
    beast->addStatusEffect("Dazed", user, 1);
    EXPECT_TRUE(exploit->isValidTarget(user, beast));
}

TEST_F(SkillEffectTest, PowerOnKillComesOnlyFromATargetTheUseKilled)
{
    Duelist* user = addDuelist(100, 100);
    user->force(kCharacterStatMaxPower, 100);
    // Starting from 0, with room up to 100, makes the final 7 exactly one gain from one kill.
    user->getStats()->set(kCharacterStatPower, 0);
    Duelist* tough = addDuelist(110, 100);
    useNow(user, "Harvest", tough);
    EXPECT_EQ(user->getStat(kCharacterStatPower), 0);
    // With 10 health this one dies from Harvest's 50 damage, while the tough one, with the default
    // health, survives it.
    Duelist* weak = addDuelist(120, 100, 10);
    useNow(user, "Harvest", weak);
    EXPECT_TRUE(weak->isDead());
    EXPECT_EQ(user->getStat(kCharacterStatPower), 7);
}

TEST_F(SkillEffectTest, ARiposteUsesUpTheBlockItAnswers)
{
    Duelist* user = addDuelist(100, 100);
    Duelist* target = addDuelist(110, 100);
    // One block is recorded from both sides: the user holds that its enemy blocked, the target
    // that it blocked. Riposte must remove both halves. The hit on the target is not part of the
    // block and has to stay.
    user->recordAttacker(kEntityStateEnemyBlock, target->getEntityNumber());
    target->recordAttacker(kEntityStateBlock, user->getEntityNumber());
    target->recordAttacker(kEntityStateHit, user->getEntityNumber());
    useNow(user, "Riposte", target);
    EXPECT_EQ(user->findCombatEvent(kEntityStateEnemyBlock, target->getEntityNumber()), nullptr);
    EXPECT_EQ(target->findCombatEvent(kEntityStateBlock, user->getEntityNumber()), nullptr);
    EXPECT_NE(target->findCombatEvent(kEntityStateHit, user->getEntityNumber()), nullptr);
}

TEST_F(SkillEffectTest, FriendsAreHealedCuredBuffedAndUnhidden)
{
    Duelist* user = addDuelist(100, 100);
    Duelist* friendOne = addDuelist(110, 100);
    Duelist* friendTwo = addDuelist(100, 120);
    Duelist* stranger = addDuelist(500, 100);
    // Following the user makes the two friends its party, which is whom AllAllies reaches. The
    // stranger has not joined and also stands 400 away, beyond Circle's range of 80.
    user->addFollower(friendOne, 4);
    user->addFollower(friendTwo, 4);
    user->force(kCharacterStatMaxPower, 100);
    user->getStats()->set(kCharacterStatPower, 0);
    // A named friend and not the user; the cure takes 6 off the venom's 12.
    friendOne->setHealth(friendOne->getMaxHealth() - 30);
    friendOne->addStatusEffect("Venom", stranger, 2);
    friendOne->setHidden(true);
    useNow(user, "Mend", friendOne);
    // Of the 30 health missing, Mend gives back 10.
    EXPECT_EQ(lost(friendOne), 20);
    EXPECT_FLOAT_EQ(effectsOf(friendOne, "Venom").front()->healthChange, -6.0f);
    EXPECT_FALSE(friendOne->isHidden());
    // Everyone of the party and the user, each once, power for each.
    useNow(user, "Circle", nullptr);
    for (const Duelist* d : {user, friendOne, friendTwo})
        EXPECT_EQ(effectsOf(d, "Blessed").size(), 1u);
    EXPECT_TRUE(effectsOf(stranger, "Blessed").empty());
    // Mend adds no power, so the pool was still 0; Circle adds 2 for each of its three targets,
    // the user included.
    EXPECT_EQ(user->getStat(kCharacterStatPower), 6);
}

// Directions run from 0 to 7. Left takes one away and right adds one, so 0 becomes 7 going left
// and 7 becomes 0 going right.
TEST_F(SkillEffectTest, TurningLeftAndRightWrapAround)
{
    Duelist* user = addDuelist(100, 100);
    user->setDirection(0);
    useNow(user, "TurnLeft", nullptr);
    EXPECT_EQ(user->getDirection(), 7);
    useNow(user, "TurnRight", nullptr);
    EXPECT_EQ(user->getDirection(), 0);
    user->setDirection(7);
    useNow(user, "TurnRight", nullptr);
    EXPECT_EQ(user->getDirection(), 0);
}

TEST_F(SkillEffectTest, ABurstHurtsAroundThenTheUserLeaves)
{
    Duelist* user = addDuelist(100, 100);
    Duelist* near = addDuelist(130, 100);
    Duelist* far = addDuelist(300, 100);
    // useNow clears the recorded commands but not the sounds, so these are emptied here for the
    // exact comparison below.
    link().sounds.clear();
    useNow(user, "Burst", nullptr);
    // Fire: 0.7 at once, the rest burns on.
    EXPECT_EQ(lost(near), 7);
    EXPECT_EQ(effectsOf(near, "StatusEffectBasicFire").size(), 1u);
    EXPECT_EQ(lost(far), 0);
    EXPECT_EQ(soundsAt(user), (std::vector<std::string>{"Sounds/burst.wav"}));
    // The number is taken while the user still exists. After the step its pointer must not be
    // used, so the check asks the entity table by number.
    const int number = user->getEntityNumber();
    steps(1);
    EXPECT_EQ(game->getEntity(number), nullptr);
}

namespace {

// The same on a loaded sample level, whose free spots the teleports ask.
class SkillTeleportTest : public PlayWorldTest {
protected:
    std::string extraDatabase() const override
    {
        // Blink and Teleport are based on SkillBasic, which is defined in kSkills, so that text
        // has to come along in front of them.
        return std::string(kSkills) + R"(
Blink { Base SkillBasic Self 1 Blink 1 TargetEffect "Effects/hit.mdl" EffectTime 1 }
Teleport { Base SkillBasic Self 1 Teleport 1 }
)";
    }
};

// A player whose aim the test chooses.
class AimingPlayer : public Player {
public:
    // A teleport takes its destination from here, so the test sets aim before each Teleport of the
    // player.
    Position getHomePosition() const override { return aim; }
    Position aim;
};

} // namespace

TEST_F(SkillTeleportTest, ABlinkLandsNearOnAFreeSpotAndATeleportAtTheAim)
{
    Level& level = openField(0);
    (void)level;
    // The object is created here and handed in, so that the finished player is an AimingPlayer and
    // its aim can be changed.
    auto* user = new AimingPlayer();
    CreatureTest::makeCreature<Player>("ClassWarden", 1, user);
    addAt(0, 1000, 1000, user);
    Skill* blink = user->addSkill("Blink");
    for (int i = 0; i < 10; ++i) {
        // Taken anew for each hop, because the limit applies to a single blink and ten of them may
        // add up to more. It is checked on each axis by itself.
        const Position before = user->getPosition();
        blink->use(user, nullptr, 2, true);
        const Position after = user->getPosition();
        EXPECT_LE(std::abs(after.x - before.x), 208.0f);
        EXPECT_LE(std::abs(after.y - before.y), 208.0f);
    }
    // A free aim is taken; a walled one is tried and left.
    Skill* teleport = user->addSkill("Teleport");
    user->aim = cellCentre(0, 40, 40);
    teleport->use(user, nullptr, 2, true);
    EXPECT_LT(user->getPosition().getDistanceTo(cellCentre(0, 40, 40)), 0.5f);
    // The wall goes up after the first teleport. The second must fail and leave the user where the
    // first put it, hence the comparison with cell 40, 40 again.
    wall(level, 20, 20);
    user->aim = cellCentre(0, 20, 20);
    teleport->use(user, nullptr, 2, true);
    EXPECT_LT(user->getPosition().getDistanceTo(cellCentre(0, 40, 40)), 0.5f);
    // A creature that is no player has no aim.
    Sentient* monster = CreatureTest::addCreature("ClassMonsterGeneric", 1200, 1200);
    // The skill is the same as the player's, so staying at 1200, 1200 comes from the missing aim.
    monster->addSkill("Teleport")->use(monster, nullptr, 2, true);
    EXPECT_LT(monster->getPosition().getDistanceTo(Position(0, Vector2(1200, 1200))), 0.5f);
}

TEST_F(SkillEffectTest, AdditionalDirectionsFireMoreAndTheUserEndsFacingAsBefore)
{
    Duelist* user = addDuelist(100, 100);
    Duelist* target = addDuelist(140, 100);
    // The facing expected at the end is worked out from the two positions and not from this
    // starting value.
    user->setDirection(6);
    useNow(user, "Volley", target);
    const std::vector<Projectile*> fired = projectilesOf(user);
    // One shot at the target plus one for each of the two ProjAdditionalDir values.
    ASSERT_EQ(fired.size(), 3u);
    for (Projectile* p : fired) {
        EXPECT_EQ(p->getTarget(), target);
        int low = 0, high = 0;
        // Fills both totals by reference; the upper one must match ProjMaxDamage, so the extra
        // shots are as strong as the first.
        p->getDamage().getTotals(low, high);
        EXPECT_EQ(high, 2);
    }
    // It turned to its target, turned for the extra two, and faces the target again.
    EXPECT_EQ(user->getDirection(), (target->getPosition() - user->getPosition()).getDirection());
}

TEST_F(SkillEffectTest, AProjectileOnKillFliesOnlyFromATargetTheUseKilled)
{
    Duelist* user = addDuelist(100, 100);
    Duelist* tough = addDuelist(110, 100);
    useNow(user, "KillShot", tough);
    EXPECT_TRUE(projectilesOf(user).empty());
    Duelist* weak = addDuelist(120, 100, 10);
    // The blow does 50 damage against 10 health. The tough target survived the same blow, so the
    // single projectile found afterwards belongs to this kill.
    useNow(user, "KillShot", weak);
    ASSERT_TRUE(weak->isDead());
    EXPECT_EQ(projectilesOf(user).size(), 1u);
}

TEST_F(SkillEffectTest, AnAlwaysWorkingSkillLoosesItsProjectileAtTheAim)
{
    Duelist* user = addDuelist(100, 100);
    ASSERT_TRUE(useNow(user, "Loose", nullptr));
    const std::vector<Projectile*> fired = projectilesOf(user);
    ASSERT_EQ(fired.size(), 1u);
    // Loose needs no enemy and was given none, so its projectile flies without a target entity.
    EXPECT_EQ(fired[0]->getTarget(), nullptr);
}

TEST_F(SkillEffectTest, AReflectedProjectileTurnsBackAndHitsHarderEachTime)
{
    Duelist* archer = addDuelist(100, 100);
    Duelist* mirror = addDuelist(160, 100);
    Duelist* bystander = addDuelist(100, 160);
    // The shot comes from the archer and is aimed at the mirror. The bystander stands 60 from the
    // archer, well within Reflect's range of 200, so only the aim keeps it from turning the shot.
    Projectile* shot = Entity::createProjectile("BaseProj", DamageList(), false, false, archer, mirror,
                                                mirror->getPosition(), nullptr, 0, 0.0f, DamageList(), nullptr);
    ASSERT_NE(shot, nullptr);
    // Not aimed at the bystander: it stays as it is.
    useNow(bystander, "Reflect", nullptr);
    EXPECT_EQ(shot->getTarget(), mirror);
    EXPECT_FLOAT_EQ(shot->getDamageMultiplier(), 1.0f);

    useNow(mirror, "Reflect", nullptr);
    // Reflecting swaps the two ends: the mirror becomes the source and the archer the target,
    // which is what lets the archer reflect it in turn.
    EXPECT_EQ(shot->getSource(), mirror);
    EXPECT_EQ(shot->getTarget(), archer);
    EXPECT_FLOAT_EQ(shot->getDamageMultiplier(), 1.5f);
    useNow(archer, "Reflect", nullptr);
    EXPECT_EQ(shot->getTarget(), mirror);
    // DamageMultAll is added each time and not multiplied in: 1.0, 1.5, 2.0. Multiplying by 1.5
    // twice would give 2.25.
    EXPECT_FLOAT_EQ(shot->getDamageMultiplier(), 2.0f);
}
