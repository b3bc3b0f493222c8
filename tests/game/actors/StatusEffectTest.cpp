// Status effects on creatures: the stacking rules, refreshed damage over time,
// absorption, stealth, duration by strength, dispels and cures, raids, death,
// ticks, auras, the reactions to hits and events, and item set bonuses.
#include "game/actors/FactionSystem.h"
#include "game/actors/Inventory.h"
#include "tests/game/actors/CombatFixture.h"

namespace {

// Puts small database effects on live creatures, moves the simulation on in steps of 0.05 s, and
// reads back timers, effect state, stats and health. The entries in extraCombatDatabase reach the
// tests by name: addStatusEffect starts one, and effectsOf finds its running instances. Ending is
// in two stages: an effect is first marked ended and leaves the creature's list on a following
// step. Tests therefore either read the ended flag at once or step before expecting the list to be
// empty. Loops over cases delete their creatures at the end of each round, so that one case can't
// affect the next.
class StatusEffectTest : public CombatTest {
protected:
    // The entries build on TB, which gives 10 s, strength 10 and the Normal type, so each line
    // shows just what sets that effect apart. Changing TB shifts the expected numbers of many
    // tests.
    std::string extraCombatDatabase() const override
    {
        // Entries sharing a GroupName are meant to meet each other in the stacking rules, hence
        // the separate groups D and DZ for the two damage effects. DotNoTicks differs from Dot
        // only in that group and in its TickTime of 0.
        return R"(
TB { Type StatusEffect BaseOnly 1 DamageType Physical EffectType Normal StatusType Normal RemoveOnEvent None
    Public 1 Strength 10 TotalTime 10 }
StackNormal { Base TB GroupName G }
StackOnlyOne { Base TB EffectType OnlyOne GroupName G }
StackKeepOld { Base TB EffectType OnlyOneKeepOld GroupName G }
StackCancel { Base TB EffectType Cancel GroupName G }
StackCombine { Base TB EffectType Combine GroupName G TickTime 1 }
StackPerInflicter { Base TB EffectType OnePerInflicter GroupName G }
NamelessA { Base TB EffectType OnlyOne }
NamelessB { Base TB EffectType OnlyOne }
ExactA { Base TB EffectType OnlyOneExact }
ExactB { Base TB EffectType OnlyOneExact }
Dot { Base TB EffectType Combine GroupName D TickTime 1 TotalTime 4 HealthChange -2 }
DotNoTicks { Base TB EffectType Combine GroupName DZ TickTime 0 TotalTime 4 HealthChange -2 }
Shield { Base TB AbsorbDamage 10 }
Ward { Base TB AbsorbDamagePercent 1.5 }
TrapWard { Base TB AbsorbAllDamage 1 AbsorbTrapDamageOnly 1 }
Hide { Base TB MustRemainUnknown 1 PrintFailure 1 CheckSuccess 1 SuccessEndEffect AfterHiding TickTime 1 TotalTime 30 }
AfterHiding { Base TB GroupName After }
Lasting { Base TB TotalTime 10 StrengthEffectEasy 1.2 StrengthEffectHard 0.8 }
Strong { Base Lasting StrengthTime 5 }
Venom { Base TB GroupName Venom TickTime 1 TotalTime 20 HealthChange -12 DamageType Poison }
Dispellable { Base TB GroupName Magic Strength 10 TickTime 1 TotalTime 20 HealthChange -10 }
RaidBlessing { Base TB OnlyWhenRaiding 1 StatChangeStrength 5 TickTime 0.5 HealthChange 5 TotalTime 2 }
Mortal { Base TB RemoveOnDeath 1 TickTime 1 HealthChange 2 }
Undying { Base TB TickTime 1 HealthChange 2 }
Mending { Base TB TickTime 1 TotalTime 5 HealthChange 3 }
Thorns { Base TB DamageOnHit 4 }
Fragile { Base TB DamageBreaks 1 }
Wary { Base TB AttackedBreaks 1 }
Restless { Base TB RemoveOnEvent Move }
Focused { Base TB MustFocus 1 }
HalfFocused { Base TB MustPartiallyFocus 1 }
Casting { Base TB SkillUseBreaks 1 }
Leech { Base TB LifeSteal 50 PowerLeechPerHit 3 PowerBurnPerHitPercent 0.5 }
Echo { Base TB OnHitSkill EchoStrike SkillChance 1 }
EchoStrike { Base SkillDefaults BasicSkill 1 NeedsEnemy 1 Attack 1 }
Empowering { Base TB DynamicStatChangeGeneralPower 1 }
Empowered { Base TB StatChangeArmor 7 AbsorbDamage 5 HealthChange -3 }
Faded { Base TB Alpha 0.5 }
)";
    }
    // Counts every effect on the creature, including the one a duelist brings along, so callers
    // have to allow for that one.
    static int count(const Sentient* s) { return s->getNumStatusEffects(); }
};

} // namespace

TEST_F(StatusEffectTest, TheStackingRules)
{
    struct Case {
        const char* present;
        const char* added;
        bool sameInflicter;
        int count;             // effects after the next step
        const char* remaining; // the first effect left, or null
        bool refused;          // canAddStatusEffect of the added one before adding
    };
    // The refused column and the outcome are separate matters. StackOnlyOne is refused by
    // canAddStatusEffect when StackNormal is present, yet addStatusEffect still puts it in the old
    // one's place. StackKeepOld is the reverse: not refused, though one effect remains.
    const Case cases[] = {
        {"StackNormal", "StackNormal", true, 2, "StackNormal", false},
        {"StackOnlyOne", "StackOnlyOne", true, 1, "StackOnlyOne", true},
        {"StackNormal", "StackOnlyOne", true, 1, "StackOnlyOne", true},
        {"StackKeepOld", "StackKeepOld", true, 1, "StackKeepOld", false},
        {"StackCancel", "StackCancel", true, 0, nullptr, false},
        {"StackCombine", "StackCombine", true, 1, "StackCombine", false},
        {"StackPerInflicter", "StackPerInflicter", false, 2, "StackPerInflicter", false},
        {"StackPerInflicter", "StackPerInflicter", true, 1, "StackPerInflicter", true},
        // Empty group names are one group, unless the present effect compares definitions.
        {"NamelessA", "NamelessB", true, 1, "NamelessB", true},
        {"ExactA", "ExactB", true, 2, "ExactA", false},
        {"ExactA", "ExactA", true, 1, "ExactA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.present) + " then " + c.added);
        Duelist* owner = addDuelist(100, 100);
        Duelist* first = addDuelist(200, 100);
        // A second inflicter is created only where the case asks for one; it is what lets two
        // StackPerInflicter effects stand side by side.
        Duelist* second = c.sameInflicter ? first : addDuelist(300, 100);
        owner->addStatusEffect(c.present, first, 1);
        // The pointer is kept so that the StackCombine case can later tell the same object from a
        // new one of the same definition.
        StatusEffect* old = effectsOf(owner, c.present).back();
        // Half a second passes so that a restarted timer would show: from 10 s the old effect is
        // at 9.5 here and 9.45 after the next step, while a fresh one would be near 9.95.
        steps(10);
        const float remaining = old->totalTimer.getRemaining();
        // The probe is loaded but not added to the owner, so the question can be put without
        // changing the effects. It has to come before the real add, which changes what is present.
        StatusEffect probe;
        probe.loadWithLevel(entry(c.added), 1, second);
        EXPECT_EQ(owner->canAddStatusEffect(&probe, second), !c.refused);
        owner->addStatusEffect(c.added, second, 1);
        steps(1);
        // NoSpecialBlows is the duelist's own.
        EXPECT_EQ(count(owner) - 1, c.count);
        if (c.remaining) {
            // Index 1 is read next, because index 0 holds the duelist's own effect; with fewer
            // than two effects the test must stop here.
            ASSERT_GE(count(owner), 2);
            EXPECT_EQ(owner->getStatusEffect(1)->getDefinition(), entry(c.remaining));
        }
        if (std::string(c.present) == "StackCombine") {
            // Dropped: the old one runs on as it was.
            EXPECT_EQ(owner->getStatusEffect(1), old);
            EXPECT_NEAR(old->totalTimer.getRemaining(), remaining - 0.05f, 1e-4);
        }
        game->deleteEntity(owner, true);
        game->deleteEntity(first, true);
        // With the same inflicter both pointers name one entity, which must not be deleted twice.
        if (second != first)
            game->deleteEntity(second, true);
    }
}

TEST_F(StatusEffectTest, ARefreshedDotKeepsWhatIsOwedAndAddsTheNew)
{
    Duelist* owner = addDuelist(100, 100);
    owner->addStatusEffect("Dot", owner, 1);
    // 30 steps are 1.5 s, leaving 2.5 s of the 4, and so two whole ticks of 1 s still to come.
    steps(30);
    StatusEffect* dot = effectsOf(owner, "Dot").front();
    ASSERT_NEAR(dot->totalTimer.getRemaining(), 2.5f, 1e-3);
    owner->addStatusEffect("Dot", owner, 1);
    // The refresh works in place: there is still one effect, and the pointer taken before the
    // second add is the one whose values are checked below.
    ASSERT_EQ(effectsOf(owner, "Dot").size(), 1u);
    // Two whole ticks still owed at -2, four new at -2, spread over four: -3.
    EXPECT_FLOAT_EQ(dot->healthChange, -3.0f);
    EXPECT_EQ(dot->level, 2);
    EXPECT_FLOAT_EQ(dot->totalTimer.getRemaining(), 4.0f);

    // Without a tick time nothing is spread: health and level stay, the timers start again.
    owner->addStatusEffect("DotNoTicks", owner, 3);
    // Without this wait the timer would stand at 4 s anyway; after it, 3.5 s are left, so a
    // reading of 4 proves the restart.
    steps(10);
    // Added at a lower level than the first, so that the level of 3 read below can only be the old
    // one's.
    owner->addStatusEffect("DotNoTicks", owner, 1);
    StatusEffect* flat = effectsOf(owner, "DotNoTicks").front();
    EXPECT_FLOAT_EQ(flat->healthChange, -2.0f);
    EXPECT_EQ(flat->level, 3);
    EXPECT_FLOAT_EQ(flat->totalTimer.getRemaining(), 4.0f);
}

TEST_F(StatusEffectTest, AbsorbingDamage)
{
    struct Case {
        const char* effect;
        int hit;
        int through;
        bool ended;
        int poolLeft;
    };
    // Shield's pool of 10 takes 10 of 25, lets 15 through and ends; of a hit of 4 it takes all and
    // keeps 6. Ward's share of 1.5 would take 12 of 8, so the rest is held at 0 and doesn't turn
    // negative. TrapWard lets the 9 through, since this hit comes from no trap.
    for (const Case c : {Case{"Shield", 25, 15, true, 0}, Case{"Shield", 4, 0, false, 6}, Case{"Ward", 8, 0, false, 0},
                         Case{"TrapWard", 9, 9, false, 0}}) {
        Duelist* owner = addDuelist(100, 100);
        Duelist* attacker = addDuelist(110, 100);
        owner->addStatusEffect(c.effect, owner, 1);
        StatusEffect* e = effectsOf(owner, c.effect).front();
        EXPECT_EQ(owner->modifyByStatusEffects(attacker, c.hit, kDamageTypeFire), c.through) << c.effect << c.hit;
        EXPECT_EQ(e->ended, c.ended) << c.effect << c.hit;
        // The qualified name reads the pool in the base class. The effect can still be read after
        // it ends, because no step has run to remove it.
        EXPECT_EQ(e->StatusEffectBase::absorbDamage, c.poolLeft) << c.effect << c.hit;
        game->deleteEntity(owner, true);
        game->deleteEntity(attacker, true);
    }
    // All damage absorbed: the bearer cannot be targeted.
    Duelist* owner = addDuelist(100, 100);
    owner->addStatusEffect("TrapWard", owner, 1);
    EXPECT_FALSE(owner->isTargetable());
}

TEST_F(StatusEffectTest, AnEffectThatMustStayUnseenEndsWhenSpotted)
{
    struct Case {
        int stepsBefore;
        const char* message;
        bool followUp;
    };
    // 5 steps are 0.25 s, short of Hide's first tick at 1 s; 25 steps are 1.25 s, past it. Being
    // seen early gives the failure message alone, being seen later gives the other message and
    // starts AfterHiding, the entry's SuccessEndEffect.
    for (const Case c : {Case{5, "$$InViewOfEnemies$$", false}, Case{25, "$$SpottedByEnemy$$", true}}) {
        auto* owner = new Player();
        makeCreature<Player>("ClassWarden", 1, owner);
        addAt(0, 100, 100, owner);
        Duelist* enemy = addDuelist(150, 100);
        owner->addStatusEffect("Hide", owner, 1);
        steps(c.stepsBefore);
        ASSERT_EQ(effectsOf(owner, "Hide").size(), 1u);
        // Cleared so that the exact comparison of messages below sees only what being spotted
        // sends.
        link.commands.clear();
        // This call is what ends the hiding. The enemy has stood 50 away all along, and the effect
        // was still there a moment ago.
        owner->addEventTarget(enemy);
        steps(1);
        EXPECT_TRUE(effectsOf(owner, "Hide").empty());
        EXPECT_EQ(textsTo(owner, "msg"), (std::vector<std::string>{std::string("msg 5 \"") + c.message + "\""}));
        EXPECT_EQ(effectsOf(owner, "AfterHiding").size(), c.followUp ? 1u : 0u);
        game->deleteEntity(owner, true);
        game->deleteEntity(enemy, true);
    }
}

TEST_F(StatusEffectTest, StrengthTimeScalesTheDurationByTheBearersLevel)
{
    struct Case {
        const char* effect;
        int level;
        float total;
    };
    // Level 3: 1 + (5 - 3) x (1.2 - 1) = 1.4; level 7: 1 - (1 - 1.2) x 1 = 1.2, times 0.8 twice.
    for (const Case c :
         {Case{"Lasting", 5, 10.0f}, Case{"Strong", 5, 10.0f}, Case{"Strong", 3, 14.0f}, Case{"Strong", 7, 7.68f}}) {
        Duelist* owner = addDuelist(100, 100);
        // The level has to be set before the effect is added, as the duration is worked out then.
        owner->getStats()->set(kCharacterStatLevel, c.level);
        owner->addStatusEffect(c.effect, owner, 1);
        // No step has run, so what remains is the whole duration. Lasting has no StrengthTime and
        // keeps its 10 s; Strong at level 5 matches its StrengthTime and does too. At level 3 it
        // gets 10 x 1.4 = 14, at level 7 10 x 1.2 x 0.8 x 0.8 = 7.68.
        EXPECT_NEAR(effectsOf(owner, c.effect).front()->totalTimer.getRemaining(), c.total, 1e-4)
            << c.effect << " " << c.level;
        game->deleteEntity(owner, true);
    }
}

TEST_F(StatusEffectTest, DispelsWeakenAndCuresShrinkTheDamage)
{
    Duelist* owner = addDuelist(100, 100);
    owner->addStatusEffect("Venom", owner, 4);
    StatusEffect* venom = effectsOf(owner, "Venom").front();
    // The cure goes by group name and is taken off the damage: -12 + 6 = -6. The level shrinks in
    // proportion, from 4 to 2.
    owner->changeStatusEffectHealth("Venom", 6.0f);
    EXPECT_FLOAT_EQ(venom->healthChange, -6.0f);
    EXPECT_EQ(venom->level, 2);
    EXPECT_FALSE(venom->ended);
    // A cure of 12 is more than the 6 left, so the effect ends and doesn't turn into healing.
    owner->changeStatusEffectHealth("Venom", 12.0f);
    EXPECT_TRUE(venom->ended);
    // A group that nobody on the creature has must simply be passed over.
    owner->changeStatusEffectHealth("NoSuchGroup", 12.0f);

    // A dispel of 4 leaves 6 of 10: ticks of -10 become -6; one of 10 ends it.
    owner->addStatusEffect("Dispellable", owner, 1);
    StatusEffect* magic = effectsOf(owner, "Dispellable").front();
    // Dispels go by group as well: Magic is the GroupName of the entry Dispellable.
    owner->dispelStatusEffect("Magic", 4);
    EXPECT_EQ(magic->remainingStrength, 6);
    // The dispel leaves healthChange itself at -10 and lowers the remaining strength; the scaling
    // is applied on use, -10 x 6 / 10 = -6.
    EXPECT_FLOAT_EQ(magic->scaleByStrength(magic->healthChange), -6.0f);
    const int health = owner->getHealth();
    // 20 steps are 1 s, room for one tick. Venom has already ended and adds nothing to the loss.
    steps(20);
    EXPECT_EQ(owner->getHealth(), health - 6);
    owner->dispelStatusEffect("Magic", 10);
    EXPECT_TRUE(magic->ended);
    steps(1);
    EXPECT_TRUE(effectsOf(owner, "Dispellable").empty());
}

TEST_F(StatusEffectTest, ARaidEffectOutsideARaidGivesNothingButExpires)
{
    Duelist* owner = addDuelist(100, 100);
    // Health is lowered first, because at full health a wrongly given heal wouldn't show.
    owner->setHealth(owner->getMaxHealth() - 100);
    const int strength = owner->getStat(kCharacterStatStrength);
    const int health = owner->getHealth();
    owner->addStatusEffect("RaidBlessing", owner, 1);
    EXPECT_EQ(owner->getStat(kCharacterStatStrength), strength);
    // The listing for display leaves the idle effect out, while effectsOf still finds it below.
    Array<StatusEffectBase*> shown;
    owner->getStatusEffects(shown);
    EXPECT_TRUE(shown.empty());
    // 1.5 s cover three tick periods of 0.5 s, so unchanged health means the ticks were held back.
    // The effect is still on, as its 2 s aren't over.
    steps(30);
    EXPECT_EQ(owner->getHealth(), health);
    ASSERT_EQ(effectsOf(owner, "RaidBlessing").size(), 1u);
    // 41 steps in all, just past the 2 s: the timer runs outside a raid too.
    steps(11);
    EXPECT_TRUE(effectsOf(owner, "RaidBlessing").empty());
}

TEST_F(StatusEffectTest, TheDeadKeepTheirEffectsWithoutTicks)
{
    Duelist* owner = addDuelist(100, 100);
    owner->addStatusEffect("Mortal", owner, 1);
    owner->addStatusEffect("Undying", owner, 1);
    owner->setHealth(0);
    // Two seconds give Undying time for two ticks of +2; health staying at 0 shows that neither
    // was given.
    steps(40);
    EXPECT_TRUE(effectsOf(owner, "Mortal").empty());
    EXPECT_EQ(effectsOf(owner, "Undying").size(), 1u);
    EXPECT_EQ(owner->getHealth(), 0);
    // A dead creature takes nothing new.
    owner->addStatusEffect("Undying", owner, 1);
    EXPECT_EQ(effectsOf(owner, "Undying").size(), 1u);
}

TEST_F(StatusEffectTest, TheFirstTickComesOnePeriodAfterTheStart)
{
    Duelist* owner = addDuelist(100, 100);
    owner->setHealth(owner->getMaxHealth() - 100);
    const int health = owner->getHealth();
    owner->addStatusEffect("Mending", owner, 1);
    steps(1);
    EXPECT_EQ(owner->getHealth(), health);
    // 19 steps so far, 0.95 s, just short of the first tick. The two steps that follow reach 1.05
    // s and bring exactly one.
    steps(18);
    EXPECT_EQ(owner->getHealth(), health);
    steps(2);
    EXPECT_EQ(owner->getHealth(), health + 3);
}

TEST_F(StatusEffectTest, BreaksFocusAndRemovalOnEvents)
{
    struct Case {
        const char* effect;
        SimpleEvent event;
        bool ends;
    };
    // The pairs mark the borders between similar flags. DamageBreaks needs actual damage, so being
    // attacked isn't enough, while AttackedBreaks reacts to the attack. MustPartiallyFocus allows
    // moving where MustFocus doesn't. SkillUseBreaks waits for the skill to finish and ignores its
    // start.
    const Case cases[] = {
        {"Fragile", kSimpleEventHit, true},           {"Fragile", kSimpleEventDamageOverTime, true},
        {"Fragile", kSimpleEventAttacked, false},     {"Wary", kSimpleEventAttacked, true},
        {"Restless", kSimpleEventMove, true},         {"Restless", kSimpleEventUseSkill, false},
        {"Focused", kSimpleEventMove, true},          {"Focused", kSimpleEventUseSkill, true},
        {"HalfFocused", kSimpleEventMove, false},     {"HalfFocused", kSimpleEventUseSkill, true},
        {"Casting", kSimpleEventSkillFinished, true}, {"Casting", kSimpleEventUseSkill, false},
    };
    for (const Case& c : cases) {
        Duelist* owner = addDuelist(100, 100);
        owner->addStatusEffect(c.effect, owner, 1);
        // The event marks the effect as ended at once. No step may come before the check, or
        // front() could be called on an empty list.
        owner->processSimpleEvent(c.event, nullptr);
        EXPECT_EQ(effectsOf(owner, c.effect).front()->ended, c.ends) << c.effect << " " << c.event;
        game->deleteEntity(owner, true);
    }
    // Focus is also lost by attacking.
    Duelist* owner = addDuelist(100, 100);
    owner->addStatusEffect("HalfFocused", owner, 1);
    // No event is sent here; the step itself notices that the bearer is attacking.
    owner->attacking = true;
    steps(1);
    EXPECT_TRUE(effectsOf(owner, "HalfFocused").empty());
}

TEST_F(StatusEffectTest, ThornsHurtWhoeverHitsAndDoNotBounceBack)
{
    Duelist* a = addDuelist(100, 100);
    Duelist* b = addDuelist(110, 100);
    a->addStatusEffect("Thorns", a, 1);
    b->addStatusEffect("Thorns", b, 1);
    a->setBlow(5, 5);
    // Both wear thorns on purpose. The blow costs b 5 and b's thorns cost a 4; if those 4 counted
    // as a hit, a's own thorns would take b below the expected loss of 5.
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 5);
    EXPECT_EQ(b->getHealth(), b->getMaxHealth() - 5);
    EXPECT_EQ(a->getHealth(), a->getMaxHealth() - 4);
}

TEST_F(StatusEffectTest, HitsFeedLifeAndPowerAndBurnTheTargets)
{
    Duelist* a = addDuelist(100, 100);
    Duelist* b = addDuelist(110, 100);
    for (Duelist* d : {a, b}) {
        // A maximum of 40 leaves room above the 10 each starts with, so the leeched power isn't
        // cut off.
        d->force(kCharacterStatMaxPower, 40);
        d->getStats()->set(kCharacterStatPower, 10);
    }
    a->setHealth(a->getMaxHealth() - 100);
    a->addStatusEffect("Leech", a, 1);
    a->setBlow(20, 20);
    link.sounds.clear();
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 20);
    // LifeSteal 50 returns half of the 20 dealt, so 100 missing becomes 90.
    EXPECT_EQ(a->getHealth(), a->getMaxHealth() - 90);
    EXPECT_EQ(a->getStat(kCharacterStatPower), 13);
    // The burn and the leech together exceed what b has, and power stops at 0.
    EXPECT_EQ(b->getStat(kCharacterStatPower), 0);
    const std::vector<std::string> burnt = soundsAt(b);
    EXPECT_NE(std::find(burnt.begin(), burnt.end(), "Sounds/Magic/powerburn.wav"), burnt.end());
    const std::vector<std::string> own = soundsAt(a);
    EXPECT_NE(std::find(own.begin(), own.end(), "Sounds/Magic/lifesteal.wav"), own.end());
}

TEST_F(StatusEffectTest, AnOnHitAttackFiresOnceAndNotForItsOwnHit)
{
    Duelist* a = addDuelist(100, 100);
    Duelist* b = addDuelist(110, 100);
    a->addStatusEffect("Echo", a, 1);
    a->setBlow(5, 5);
    // The return value covers the blow alone; the echo's 5 show only in the target's health.
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 5);
    // The blow and its one echo.
    EXPECT_EQ(b->getHealth(), b->getMaxHealth() - 10);
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 5);
    // The second blow costs 10 again, so the guard against an echo echoing itself is lifted once a
    // hit is over.
    EXPECT_EQ(b->getHealth(), b->getMaxHealth() - 20);
}

TEST_F(StatusEffectTest, TheInflictersGeneralPowerShapesTheEffect)
{
    Duelist* source = addDuelist(100, 100);
    Duelist* owner = addDuelist(110, 100);
    // The source needs its power before it inflicts anything, since the values are shaped while
    // the effect is being added.
    source->addStatusEffect("Empowering", source, 1);
    owner->addStatusEffect("Empowered", source, 1);
    StatusEffect* e = effectsOf(owner, "Empowered").front();
    // A general power of 1 adds the whole value once more: armour 7 becomes 14, the pool 5 becomes
    // 10 and the health change -3 becomes -6. These are read from the effect, because the
    // duelist's armour wouldn't show them.
    EXPECT_EQ(e->statChange.get(kCharacterStatArmor), 14);
    EXPECT_EQ(e->StatusEffectBase::absorbDamage, 10);
    EXPECT_FLOAT_EQ(e->healthChange, -6.0f);
    EXPECT_EQ(owner->getStat(kCharacterStatArmor), 0) << "the duelist's armour is held at 0";
    // From a source that is no creature nothing is shaped.
    Entity* stone = addAt(0, 120, 100);
    owner->addStatusEffect("Empowered", stone, 1);
    // The first Empowered is still on the owner, so back() is needed to get the one from the
    // stone.
    EXPECT_EQ(effectsOf(owner, "Empowered").back()->statChange.get(kCharacterStatArmor), 7);
}

TEST_F(StatusEffectTest, AFadeWhileTheEffectLastsAndNoneWithoutAlpha)
{
    Duelist* owner = addDuelist(100, 100);
    owner->addStatusEffect("StackNormal", owner, 1);
    steps(50);
    EXPECT_FLOAT_EQ(owner->getAlpha(), 1.0f);
    owner->addStatusEffect("Faded", owner, 1);
    // 2.5 s let the fade run its course, and the effect, with 10 s from TB, is still on when alpha
    // is read.
    steps(50);
    EXPECT_FLOAT_EQ(owner->getAlpha(), 0.5f);
    owner->endStatusEffect(entry("Faded"));
    steps(50);
    EXPECT_FLOAT_EQ(owner->getAlpha(), 1.0f);
}

TEST_F(StatusEffectTest, AnAuraSpreadsToTheUnhostileOrToTheEnemies)
{
    Duelist* warden = addDuelist(100, 100);
    Duelist* friendly = addDuelist(150, 100);
    Duelist* hostile = addDuelist(100, 150);
    Duelist* far = addDuelist(600, 100);
    warden->setFaction("Wilds");
    hostile->setFaction("Barrows");
    warden->addStatusEffect("WardingAura", warden, 1);
    steps(1);
    EXPECT_EQ(effectsOf(friendly, "WardingPresence").size(), 1u);
    EXPECT_TRUE(effectsOf(hostile, "WardingPresence").empty());
    EXPECT_TRUE(effectsOf(far, "WardingPresence").empty());
    // The bearer spreads the presence but gets none itself.
    EXPECT_TRUE(effectsOf(warden, "WardingPresence").empty());
    // Pulses renew the presence (one at a time); it fades once the warden
    // stops spreading it to the party.
    steps(20);
    EXPECT_EQ(effectsOf(friendly, "WardingPresence").size(), 1u);
    warden->setAffectsParty(false);
    // 3.5 s without renewal are enough for the last presence given to run out.
    steps(70);
    EXPECT_TRUE(effectsOf(friendly, "WardingPresence").empty());
}

TEST_F(StatusEffectTest, AWholeSetGivesItsBonusesWhileWorn)
{
    Sentient* wearer = addCreature("ClassWarden", 100, 100, 8);
    wearer->getStats()->set(kCharacterStatBaseStrength, 100);
    wearer->updateStats(true);
    // Taken before any piece is worn, as the baseline for both vitality checks.
    const int vitality = wearer->getStat(kCharacterStatVitality);
    ASSERT_EQ(wearer->placeItem(newItem("MarchWardenHelm"), kInventoryGroupIndexEquipment), 0);
    steps(1);
    // One piece is too few even for the smaller bonus. The coat then brings both bonuses at once.
    EXPECT_TRUE(effectsOf(wearer, "MarchWardenPair").empty());
    ASSERT_EQ(wearer->placeItem(newItem("MarchWardenCoat"), kInventoryGroupIndexEquipment), 0);
    steps(2);
    ASSERT_EQ(effectsOf(wearer, "MarchWardenPair").size(), 1u);
    ASSERT_EQ(effectsOf(wearer, "MarchWardenWhole").size(), 1u);
    EXPECT_EQ(wearer->getStat(kCharacterStatVitality), vitality + 4);
    // Each bonus once, however long it is worn.
    steps(20);
    EXPECT_EQ(effectsOf(wearer, "MarchWardenPair").size(), 1u);
    // One piece off: the set effects leave.
    const Item* coat = wearer->getEquippedItem(kEquipedLocationChest);
    ASSERT_NE(coat, nullptr);
    // The slot within the equipment group is the equipped location itself. The coat pointer must
    // not be used after this.
    wearer->getOwnInventory()->deleteItem(kInventoryGroupIndexEquipment, kEquipedLocationChest);
    steps(1);
    EXPECT_TRUE(effectsOf(wearer, "MarchWardenPair").empty());
    EXPECT_TRUE(effectsOf(wearer, "MarchWardenWhole").empty());
    // The helm is still worn, so the return to the baseline shows that the extra vitality depended
    // on the coat and the set.
    EXPECT_EQ(wearer->getStat(kCharacterStatVitality), vitality);
}
