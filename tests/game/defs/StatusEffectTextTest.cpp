/*
 * Checks the text that getDescription builds for status effects defined in a small data block.
 * Each test first calls defineWithDetails, which loads kEffects through the fixture with the
 * detail setting on or off. After that, effect() turns a named entry into a StatusEffectBase that
 * the fixture keeps, and text() goes straight on to its description. The expected strings hold the
 * raw $$...$$ and ~<...>~ marks, not translated words. A changed number in kEffects means working
 * out again the strings that derive from it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CreatureDefsFixture.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/StatusEffectBase.h"

namespace {

// The effects take EffectBase as their Base and add the few fields a test needs. Most fields
// produce a line of text, so adding one here usually changes an expected string below.
const char* const kEffects = R"(
EffectBase { Type StatusEffect BaseOnly 1 DamageType Physical EffectType Normal StatusType Normal RemoveOnEvent None }
Ignite   { Base EffectBase TotalTime 10 TickTime 2 HealthChange -5 DamageType Fire }
Mend     { Base EffectBase TotalTime 10 TickTime 2 HealthChange 5 }
Blessing { Base EffectBase Forever 1 TickTime 1 HealthChange 2 PowerChange 3 TotalTime 30 }
Vigor
{
    Base EffectBase
    StatChangeStrength     3
    StatMultArmor          -0.5
    StatMultMaxHealth      0.5
    StatChangeHealthRegen  150
    StatChangeMagicChance  10
}
VigorPerLevel { Base EffectBase StatChangeArmor 2 StatMultMovement 0.1 StatMultMaxHealth 0.1 }
Frost
{
    Base EffectBase
    TotalTime       6
    StatMultMovement -0.5
    CantUseSpells   1
    DamageBreaks    1
    EntityState     MinorDistraction
    EntityState     EnemyStealthed
}
Freeze   { Base EffectBase CantAttack 1 CantUseSkills 1 CantUseSpells 1 CantMove 1 MustFocus 1 }
Zeal     { Base EffectBase DynamicStatMultPowerGainMult 0.2 DynamicStatChangeCriticalHit 5 }
Humble   { Base EffectBase Desc "$$HumbleDesc$$" TotalTime 10 StatChangeStrength 1 }
Fated    { Base EffectBase TotalTime 10 StrengthTime 3 StrengthEffectEasy 1.5 StrengthEffectHard 0.5 }
Timeless { Base EffectBase TotalTime 10 TickTime 0 HealthChangePercent 10 PowerChangePercent 10 }
Regrowth { Base EffectBase TotalTime 10 TickTime 2 HealthChangePercent 10 PowerChangePercent 4 }
Blight   { Base EffectBase TotalTime 10 TickTime 2 HealthChangePercent -10 }
Ward
{
    Base EffectBase
    Forever                    1
    LifeSteal                  15
    PowerLeechPerHit           2
    DamageOnHit                4
    ExtraMinDamagePercentFire  5
    ExtraMaxDamagePercentFire  10
    DamageMultCold             0.25
    AbsorbDamage               50
    AbsorbAllDamage            1
    OnlyWhenRaiding            1
}
)";

class StatusEffectTextTest : public CreatureDefsTest {
protected:
    void defineWithDetails(bool details)
    {
        define(details ? "ShowStatusEffectDetails 1" : "", kEffects);
        // Anything reported while the definitions load fails here, so a mistake in kEffects shows
        // up as such and not only as a puzzling difference in the text.
        EXPECT_EQ(capture.count(), 0u);
    }
    StatusEffectBase& effect(const char* name)
    {
        // Held by pointer so that a returned reference survives the vector growing:
        // StatsAndTheirLevels still uses vigor after loading VigorPerLevel. Each call loads a new
        // object, so a test may change one without touching the others.
        effects_.push_back(std::make_unique<StatusEffectBase>());
        effects_.back()->loadWithLevel(entry(name), 1);
        return *effects_.back();
    }
    String text(const char* name, const CharacterClass* c = nullptr) { return effect(name).getDescription(c); }

private:
    std::vector<std::unique_ptr<StatusEffectBase>> effects_;
};

} // namespace

TEST_F(StatusEffectTextTest, HealthOverTime)
{
    defineWithDetails(true);
    // Damage is given per tick, 5.0 every 2 seconds, while healing is summed over the whole time:
    // 10 / 2 = 5 ticks of 5 make 25.0.
    EXPECT_EQ(text("Ignite"), "$$Duration$$: 10 $$Seconds$$\n$$XDamageEveryY~<5.0@@2 $$Seconds$$@@>~$$\n");
    EXPECT_EQ(text("Mend"), "$$Duration$$: 10 $$Seconds$$\n$$XHealthOverY~<+25.0@@10 $$Seconds$$@@>~$$\n");
    // A forever effect has no duration and counts per tick.
    EXPECT_EQ(text("Blessing"),
              "$$XHealthEachSecond~<+2.0@@>~$$\n$$XPowerEveryY~<3.0@@$$Power$$@@1 $$Second$$@@>~$$\n");
    // Percentages become a rate per second: 10% for each 2-second tick is 5.0%, and 4% is 2.0%.
    EXPECT_EQ(text("Regrowth"), "$$Duration$$: 10 $$Seconds$$\n$$RegeneratesXHealthPerSecond~<5.0%@@>~$$\n"
                                "$$RegeneratesPowerPerSecond~<2.0%@@>~$$\n");
    EXPECT_EQ(text("Blight"), "$$Duration$$: 10 $$Seconds$$\n-5.0% $$DamagePerSecond$$\n");
    // No tick time: no ticks and no percentages.
    EXPECT_EQ(text("Timeless"), "$$Duration$$: 10 $$Seconds$$\n");
}

TEST_F(StatusEffectTextTest, StatsAndTheirLevels)
{
    defineWithDetails(true);
    const StatusEffectBase& vigor = effect("Vigor");
    // A negative multiplier divides: -0.5 leaves 1 / 1.5 of the armor, about 67%, hence -33%. A
    // positive one adds directly, 0.5 giving +50%. Health regeneration is divided by 100, so 150
    // reads +1.5.
    EXPECT_EQ(vigor.getDescription(nullptr), "+3 $$Strength$$\n-33% $$Armor$$\n+50% $$MaxHealth$$\n"
                                             "+1.5 $$HealthRegen$$\n+10% $$MagicChance$$\n");
    // A change that only the per-level entry has shows from level 2; a multiplier
    // only the per-level entry has never shows.
    const StatusEffectBase& perLevel = effect("VigorPerLevel");
    // The per-level entry counts level - 1 times. At level 3 armor gains 2 x 2 = 4, and max health
    // has 0.5 + 2 x 0.1 = 0.7, or +70%.
    EXPECT_EQ(vigor.getDescription(&perLevel, 3, 0, nullptr),
              "+3 $$Strength$$\n+4 $$Armor$$\n-33% $$Armor$$\n+70% $$MaxHealth$$\n"
              "+1.5 $$HealthRegen$$\n+10% $$MagicChance$$\n");
    EXPECT_EQ(vigor.getDescription(&perLevel, 1, 0, nullptr), vigor.getDescription(nullptr));
    EXPECT_EQ(vigor.getDescription(&perLevel, 40, 0, nullptr).find("Movement"), std::string::npos);
}

TEST_F(StatusEffectTextTest, RestrictionsConditionsAndStates)
{
    defineWithDetails(true);
    EXPECT_EQ(text("Frost"), "$$Duration$$: 6 $$Seconds$$\n-33% $$Movement$$\n$$PreventsUsingSpells$$\n"
                             "$$AnyDamageBreaksEffect$$\n$$Causes$$: $$MinorDistraction$$ $$EnemyStealthed$$\n");
    EXPECT_EQ(text("Freeze"), "$$FreezesTarget$$\n$$MustFocusToKeepEffect$$\n");
    StatusEffectBase& noAttack = effect("Freeze");
    // With all four Cant flags set the text is the single $$FreezesTarget$$ line; clearing one
    // makes the other three appear singly.
    noAttack.cantAttack = false;
    EXPECT_EQ(noAttack.getDescription(nullptr), "$$PreventsUsingSpells$$\n$$PreventsUsingSkills$$\n"
                                                "$$PreventsMovement$$\n$$MustFocusToKeepEffect$$\n");
    EXPECT_EQ(text("Ward"), "15% $$LifeStolenPerHit$$\n$$LeachesXPowerPerHit~<2@@$$Power$$@@>~$$\n"
                            "$$CausesXDamageEachTimeHit~<4@@>~$$\n$$SkillXToYDamageType~<+5@@10%@@$$Fire$$@@>~$$\n"
                            "+25% $$Cold$$ $$damage$$\n$$AbsorbsUpToXDamage~<50@@>~$$\n$$AbsorbsAllDamage$$\n"
                            "$$OnlyActiveWhenRaiding$$\n");
}

TEST_F(StatusEffectTextTest, ThePowerIsNamedByTheClass)
{
    defineWithDetails(true);
    CharacterClass warden;
    warden.powerName = "$$Resolve$$";
    const String chance = "$$XChanceOfDynamicStat~<5.0%@@$$CriticalHit$$@@>~$$\n";
    // With a class the line is put together from powerName and $$Gain$$; without one the stat's
    // own name is used. The chance comes first although the entry lists it second.
    EXPECT_EQ(text("Zeal", &warden), chance + "+20% $$Resolve$$ $$Gain$$\n");
    EXPECT_EQ(text("Zeal"), chance + "+20% $$PowerGainMult$$\n");
    EXPECT_EQ(text("Ward", &warden).find("$$Power$$"), std::string::npos);
}

TEST_F(StatusEffectTextTest, DurationAgainstTheEnemysLevel)
{
    defineWithDetails(true);
    // The short form: level 1 against enemy level 0, 1 + 3 x 0.5 times as long.
    EXPECT_EQ(text("Fated"), "$$Duration$$: 25 $$Seconds$$ ($$LevelXEnemy~<0@@>~$$)\n");
    const StatusEffectBase& fated = effect("Fated");
    // Enemy level 3 equals StrengthTime, so the 10 seconds stay unchanged.
    EXPECT_EQ(fated.getDescription(nullptr, 1, 3, nullptr), "$$Duration$$: 10 $$Seconds$$ ($$LevelXEnemy~<3@@>~$$)\n");
    // Two levels above the strength: 1.5 x 0.5 x 0.5 of the time.
    EXPECT_EQ(fated.getDescription(nullptr, 1, 5, nullptr), "$$Duration$$: 3.8 $$Seconds$$ ($$LevelXEnemy~<5@@>~$$)\n");
}

TEST_F(StatusEffectTextTest, TheDescriptionHidesTheDetailsUnlessAsked)
{
    defineWithDetails(false);
    // The duration stays when details are off; the +1 $$Strength$$ line is what drops out.
    EXPECT_EQ(text("Humble"), "$$Duration$$: 10 $$Seconds$$\n\n$$HumbleDesc$$\n");
    // Without a description the details show anyway.
    EXPECT_NE(text("Frost").find("$$PreventsUsingSpells$$"), std::string::npos);
}

TEST_F(StatusEffectTextTest, TheDetailsFollowTheDescription)
{
    defineWithDetails(true);
    EXPECT_EQ(text("Humble"), "$$Duration$$: 10 $$Seconds$$\n\n$$HumbleDesc$$\n+1 $$Strength$$\n");
}
