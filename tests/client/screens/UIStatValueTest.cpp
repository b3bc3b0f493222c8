// Stat values, bars and markers on the local player of the sample classes:
// what the "stat" key looks up, the value texts and their colours, the bar's
// rectangle and the marker's place, and the long tooltips' exact texts.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "client/SavedPlayerStats.h"
#include "client/UIGameBindings.h"
#include "client/screens/UIStatValue.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Time.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/Money.h"
#include "render/DrawTrace.h"
#include "tests/client/screens/ItemScreensFixture.h"
#include "ui/UIBindings.h"

namespace {

// Widgets are built by make() from menu text and read the player's stats when they are asked for a
// text, drawn or updated, so a test may change a stat after making the widget. SetUp gives the
// player the warden class; some tests switch to the hexer for its other attribute factors.
class UIStatValueTest : public ItemScreensTest {
protected:
    // A passive skill of the player's level that adds Strength, and a skill that rises with base Strength.
    std::string extraDatabase() const override
    {
        // The records are added to the base fixture's own, which the tests still need. The 3
        // Strength per level and the 20 base Strength are the numbers that the passive skill test
        // below counts with.
        return ItemScreensTest::extraDatabase() + R"(
TestHardiness { Base SkillDefaults BaseName "$$Hardiness$$" Passive 1 StatReq Level PointsReq 1 StatChangeStrength 3 }
TestMight { Base SkillDefaults BaseName "$$Might$$" Passive 1 StatReq BaseStrength PointsReq 20 }
)";
    }
    void SetUp() override
    {
        ItemScreensTest::SetUp();
        // The base SetUp may have stopped at a fatal assertion, which does not stop this function,
        // so player cannot be used before this check.
        if (HasFatalFailure())
            return;
        player->setCharacterClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden"));
        ASSERT_NE(player->getCharacterClass(), nullptr);
        // The bindings are registered in shared state, which is why TearDown clears them.
        registerClientBindings();
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: what was registered last goes first, while the base
        // fixture still stands.
        UIBindings::clear();
        ItemScreensTest::TearDown();
    }
    // A widget as a menu file gives it.
    template <class W>
    static std::unique_ptr<W> make(const std::string& keys)
    {
        auto made = std::make_unique<W>();
        // The default size comes before the caller's keys, so a size among them is read later and
        // counts, as in the marker test with its 10 x 10.
        const std::string text = "{\nsize 100 10\n" + keys + "\n}\n";
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        made->readBlock(parser);
        // Setup is finished after the whole block has been read, so the order of the keys in it
        // does not matter to this step.
        made->finishSetup();
        return made;
    }
    // The player's body in the entity slots, with its health.
    EntityClient* body(int health, int maxHealth)
    {
        EntityClient* e = stand("TestFriend", 7);
        e->setMaxHealth(maxHealth);
        e->setHealth(health);
        // This number ties the player to the entity. Without it the Other block's health would not
        // be that of the entity set up here.
        player->setEntityNumber(7);
        return e;
    }
    // Writes straight into the player's block, with no rule applied: a base value does not change
    // the current one, so tests set both where both matter.
    void setStat(CharacterStat stat, int value) { player->getStats()->set(stat, value); }
    static std::string tooltip(UIWidget& widget)
    {
        String text;
        String second;
        // "(none)" tells a widget that refuses a tooltip from one that gives an empty text.
        if (!widget.getHighlightInfo(0, 0, text, second))
            return "(none)";
        return text.c_str();
    }
    static DrawTrace drawn(UIWidget& widget)
    {
        // As the trace is a local, the graphics system's pointer to it is taken back before
        // returning.
        DrawTrace trace;
        gGraphicsSystem->setDrawTrace(&trace);
        widget.draw();
        gGraphicsSystem->setDrawTrace(nullptr);
        return trace;
    }
    // Turns the code into a std::string, so that expected texts can be put together with +.
    static std::string code(int color) { return ColorSystem::getColorCode(color).c_str(); }
};

// The sample without the monsters' attribute records.
class UIStatWithoutMonsterRecordTest : public UIStatValueTest {
protected:
    void editAssets(const std::filesystem::path& assets) override
    {
        const std::filesystem::path classes = assets / "Database/classes.gdb";
        std::ifstream in(classes);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The first seven letters, "Monster", become "Retired". The length stays the same and the
        // place no longer matches, so searching on from the same position moves to the next one
        // and the loop ends when none is left.
        for (const char* name : {"MonsterAttributesMonsterGeneric", "MonsterAttributesNpcBase"})
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
                text.replace(at, 7, "Retired");
        // The stream is a temporary that closes at the end of the statement, so the changed file
        // is complete when the function returns.
        std::ofstream(classes) << text;
    }
};

} // namespace

TEST_F(UIStatValueTest, TheStatKeyLooksUpEachBlocksOwnNames)
{
    // The Other block reads health from the entity, so one has to stand in the world. The Normal
    // block reads the player's stats.
    body(35, 80);
    setStat(kCharacterStatLevel, 12);
    // A maxIndex of -1 means that the key names no second stat. Unknown names do not fail:
    // "Sideways" is read as the Normal block and "Nonsense" as the Fun block's Kills. The
    // percentage is rounded, as 35 of 80 is 43.75 and shows as 44%. With showName the stat's name
    // takes the place of its value.
    const struct {
        const char* keys;
        int type, index, maxIndex;
        const char* text;
    } cases[] = {
        // Health is no character stat: None, past the player's block, reads 0.
        {"stat Normal Health", kStatTypeNormal, kCharacterStatNone, -1, "0"},
        {"stat Normal Level", kStatTypeNormal, kCharacterStatLevel, -1, "12"},
        {"stat Other Health MaxHealth\ndivider /", kStatTypeOther, kStatOtherIndexHealth, kStatOtherIndexMaxHealth,
         "35 / 80"},
        {"stat Fun Nonsense", kStatTypeFun, kCharacterFunStatKills, -1, "0"},
        {"stat Covenant Money", kStatTypeCovenant, kCovenantStatMoney, -1, "0"},
        {"stat Sideways Level", kStatTypeNormal, kCharacterStatLevel, -1, "12"},
        {"stat Other Health MaxHealth\nconversionType Percent", kStatTypeOther, kStatOtherIndexHealth,
         kStatOtherIndexMaxHealth, "44%"},
        {"stat Normal Level\nconversionType Level", kStatTypeNormal, kCharacterStatLevel, -1, "$$LevelAbrev$$ 12"},
        {"stat Normal Level\nshowName 1", kStatTypeNormal, kCharacterStatLevel, -1, "$$Level$$"},
    };
    for (const auto& c : cases) {
        // PlayerClient makes the widget read the local player. Left out, the entity would be the
        // player's body, which has no class.
        auto widget = make<UIStatValue>(std::string(c.keys) + "\nentityType PlayerClient");
        EXPECT_EQ(widget->getStatType(), c.type) << c.keys;
        EXPECT_EQ(widget->getStatIndex(), c.index) << c.keys;
        EXPECT_EQ(widget->getMaxStatIndex(), c.maxIndex) << c.keys;
        // The text checked next is the one that drawing fills in.
        widget->draw();
        EXPECT_EQ(std::string(widget->getText().c_str()), c.text) << c.keys;
        if (c.maxIndex == -1) {
            // Without a second stat there is no maximum to reach, whatever the value is.
            EXPECT_FALSE(widget->isStatMaxed()) << c.keys;
        }
    }
}

TEST_F(UIStatValueTest, APercentOfNoMaximumIsNoneAndTwoStatsReadTheNextOne)
{
    // A maximum of 0 would make the percentage a division by zero, and the text must still be a
    // plain 0%.
    body(35, 0);
    auto percent = make<UIStatValue>("stat Other Health MaxHealth\nconversionType Percent\nentityType PlayerClient");
    EXPECT_EQ(std::string(percent->getValueText(false).c_str()), "0%");
    // The stat after the last of the block reads 0, never past it.
    auto last = make<UIStatValue>("stat Normal None\nconversionType TimeInTwoStats\nentityType PlayerClient");
    // The argument is an offset from the stat's own index. None already lies past the block, so
    // one further does as well.
    EXPECT_EQ(last->getStatValue(1), 0);
    auto coins = make<UIStatValue>("stat Normal Money\nconversionType Money\nentityType PlayerClient");
    setStat(kCharacterStatMoney, 10203);
    // The widget was made before the money was set, so this also shows that the value is read on
    // each request.
    EXPECT_EQ(coins->getValueText(false), formatMoneyShort(10203));
}

TEST_F(UIStatValueTest, MaxedWinsOverIncreasedAndDecreasedShowsBelowTheNaturalValue)
{
    // The base value of 20 is the natural value here, as no passive skill adds to it. Current
    // Strength above it is increased, below it decreased.
    setStat(kCharacterStatBaseStrength, 20);
    const std::string colours = "\nentityType PlayerClient\nincreasedColor Green\ndecreasedColor Red";
    auto strength = make<UIStatValue>("stat Normal Strength" + colours);
    // The stat's own value as its maximum: always maxed.
    auto maxed = make<UIStatValue>("stat Normal Strength Strength\nmaxedColor Gold" + colours);
    setStat(kCharacterStatStrength, 25);
    // The colour code before the number is closed by the pop code after it, so that the colour
    // does not run into later text.
    EXPECT_EQ(std::string(strength->getValueText(false).c_str()), code(kColorGreen) + "25" + code(kColorPop));
    // 25 is also above the base of 20, so green would apply as well, but the maximum's gold is
    // chosen. The two spaces surround an empty divider, as no divider key was given, and the true
    // adds the "(maxed)".
    EXPECT_EQ(std::string(maxed->getValueText(true).c_str()), code(kColorGold) + "25  25 (maxed)" + code(kColorPop));
    setStat(kCharacterStatStrength, 18);
    EXPECT_EQ(std::string(strength->getValueText(false).c_str()), code(kColorRed) + "18" + code(kColorPop));
    setStat(kCharacterStatStrength, 20);
    // Equal to the natural value is neither increased nor decreased, so there are no colour codes
    // at all.
    EXPECT_EQ(std::string(strength->getValueText(false).c_str()), "20");
}

TEST_F(UIStatValueTest, ABarFillsByItsRatioUnclampedAndReversedFromTheFarEdge)
{
    // With a maximum of 100 each health value in the table is also the percentage of the bar that
    // is filled.
    body(0, 100);
    // The bar lies at 10, 20 and is 100 x 10, so its far corner is 110, 30. Half health ends at 10
    // + 50 = 60, and 120 health runs past the edge to 130. A reversed bar starts at the far corner
    // and goes back, so its corners come in swapped order: 110 - 50 = 60. A vertical one fills
    // along its height of 10, and a quarter of that is 2.5.
    const struct {
        const char* keys;
        int health;
        float x0, y0, x1, y1;
    } cases[] = {
        {"", 50, 10, 20, 60, 30},
        {"", 120, 10, 20, 130, 30},
        {"reversed 1", 50, 110, 30, 60, 20},
        {"vertical 1", 25, 10, 20, 110, 22.5f},
        {"vertical 1\nreversed 1", 25, 110, 30, 10, 27.5f},
    };
    for (const auto& c : cases) {
        auto bar = make<UIStatBar>(std::string(c.keys) +
                                   "\nstat Other Health MaxHealth\nentityType PlayerClient\nposition 10 20\ntexture "
                                   "Textures/UI/panel.tga\ncolor Orange");
        // The health is set on the entity after the bar is made, as the bar reads it when it
        // draws.
        gGameClient->getEntity(7)->setHealth(c.health);
        const DrawTrace trace = drawn(*bar);
        ASSERT_EQ(trace.count(DrawCall::kImage), 1) << c.keys;
        const DrawCall& call = trace.getCalls()[0];
        EXPECT_FLOAT_EQ(call.x0, c.x0) << c.keys;
        EXPECT_FLOAT_EQ(call.y0, c.y0) << c.keys;
        EXPECT_FLOAT_EQ(call.x1, c.x1) << c.keys;
        EXPECT_FLOAT_EQ(call.y1, c.y1) << c.keys;
        EXPECT_FLOAT_EQ(call.color.g, Color(kColorOrange).g) << c.keys;
    }
    // Without a maximum there is no ratio to draw, so the bar leaves the drawing out instead of
    // dividing by zero.
    gGameClient->getEntity(7)->setMaxHealth(0);
    auto bar = make<UIStatBar>("stat Other Health MaxHealth\nentityType PlayerClient");
    EXPECT_EQ(drawn(*bar).getCalls().count(), 0) << "no maximum, no bar";
    gGameClient->getEntity(7)->setMaxHealth(80);
    gGameClient->getEntity(7)->setHealth(35);
    // No divider key was given, so the slash in the tooltip comes from the bar itself.
    EXPECT_EQ(tooltip(*bar), "35 / 80");
    // The highlight text goes in front of the value, and the conversion applies to the tooltip
    // too: 35 of 80 becomes 44%.
    auto tipped = make<UIStatBar>("stat Other Health MaxHealth\nentityType PlayerClient\nhighlightText \"$$Life$$ "
                                  "\"\nconversionType Percent");
    EXPECT_EQ(tooltip(*tipped), "$$Life$$ 44%");
}

TEST_F(UIStatValueTest, AMarkerWithoutADividerGoesToAnEndNeverNowhere)
{
    // The marker runs from x 100 to x 300 and is 10 wide. Half of that is taken off to centre it,
    // so the ends are 95 and 295 and the middle is 195. The y of 50 is not shifted.
    const std::string line = "\nstatControlsPosition 1\nstartPosition 100 50\nendPosition 300 50\nsize 10 10";
    // With a multiplier of 200, 50 Xp is a quarter of the way: 100 + 50 - 5 = 145. 500 Xp is 2.5
    // lengths, which stops at the end, or with statWraps keeps the half and gives 195. XpDebt is
    // drawn on top of Xp, so 30 + 20 of 100 is the middle, while no debt puts the marker at the
    // start. A divider of 0 gives the end for a value above 0 and the start for 0.
    const struct {
        const char* keys;
        int xp, xpDebt, xpNeeded;
        float x;
    } cases[] = {
        {"stat Normal Xp\nstatMultiplier 0", 5, 0, 0, 295},
        {"stat Normal Xp\nstatMultiplier 0", 0, 0, 0, 95},
        {"stat Normal Xp\nstatMultiplier 0\nstatWraps 1", 5, 0, 0, 295},
        {"stat Normal Xp\nstatMultiplier 200", 50, 0, 0, 145},
        {"stat Normal Xp\nstatMultiplier 200", 500, 0, 0, 295},
        {"stat Normal Xp\nstatMultiplier 200\nstatWraps 1", 500, 0, 0, 195},
        {"stat Normal XpDebt", 30, 20, 100, 195},
        {"stat Normal XpDebt", 30, 0, 100, 95},
        {"stat Normal XpDebt", 30, 20, 0, 295},
    };
    for (const auto& c : cases) {
        setStat(kCharacterStatXp, c.xp);
        setStat(kCharacterStatXpDebt, c.xpDebt);
        setStat(kCharacterStatXpNeeded, c.xpNeeded);
        auto marker = make<UIStatWidget>(std::string(c.keys) + "\nentityType PlayerClient" + line);
        marker->update(0.0f);
        // Zero divided by zero would be NaN, which as a position would put the marker nowhere. The
        // check on its own names that cause when it fails.
        EXPECT_FALSE(std::isnan(marker->getPosition().x)) << c.keys;
        EXPECT_FLOAT_EQ(marker->getPosition().x, c.x) << c.keys << " xp " << c.xp;
        EXPECT_FLOAT_EQ(marker->getPosition().y, 50.0f) << c.keys;
    }
    // With dontDrawValue 0 the widget is left out while its stat equals 0 and comes back with any
    // other value, here 1.
    auto hidden = make<UIStatWidget>("stat Normal Xp\nentityType PlayerClient\ndontDrawValue 0\ntexture "
                                     "Textures/UI/panel.tga");
    setStat(kCharacterStatXp, 0);
    EXPECT_EQ(drawn(*hidden).getCalls().count(), 0);
    setStat(kCharacterStatXp, 1);
    EXPECT_EQ(drawn(*hidden).count(DrawCall::kImage), 1);
}

TEST_F(UIStatValueTest, AttributeTooltipsSayWhatTheNextPointDoes)
{
    // Base and current Strength differ on purpose, to show that the effects are counted from the
    // current amount: 10 points give 20% and the next line is for 11, not for 9.
    setStat(kCharacterStatBaseStrength, 8);
    setStat(kCharacterStatStrength, 10);
    setStat(kCharacterStatBaseIntelligence, 6);
    setStat(kCharacterStatIntelligence, 6);
    auto strength = make<UIStatValue>("stat Normal Strength\nentityType PlayerClient");
    // The warden's DamageMultPerStr is 2: 2% a point.
    EXPECT_EQ(tooltip(*strength), "$$Strength$$\n\n"
                                  "$$BaseAmount$$: 8\n"
                                  "$$CurrentAmount$$: 10\n"
                                  "  +20.0% $$Damage$$\n\n"
                                  "$$StatAt$$ 11 $$Strength$$:\n"
                                  "  +22.0% $$Damage$$\n\n");
    // No PowerPerInt and no PowerRegenPerInt: only the critical chance per level.
    auto intelligence = make<UIStatValue>("stat Normal Intelligence\nentityType PlayerClient");
    // The warden gets 0.1% a point at this level, so 6 points show 0.6% and the seventh brings
    // 0.7%. Effects with no factor in the class are left out and not shown as zero.
    EXPECT_EQ(tooltip(*intelligence), "$$Intelligence$$\n\n"
                                      "$$BaseAmount$$: 6\n"
                                      "$$CurrentAmount$$: 6\n"
                                      "  +0.6% $$CriticalHitSpellChance$$\n\n"
                                      "$$StatAt$$ 7 $$Intelligence$$:\n"
                                      "  +0.7% $$CriticalHitSpellChance$$\n\n");
    // A highlight text is the title and comes again at the end.
    auto titled = make<UIStatValue>("stat Normal Strength\nentityType PlayerClient\nhighlightText \"$$Might$$\"");
    const std::string titledText = tooltip(*titled);
    // The given title takes the place of "$$Strength$$", and the rest of the tooltip follows as
    // before.
    EXPECT_EQ(titledText.rfind("$$Might$$\n\n$$BaseAmount$$: 8\n", 0), 0u) << titledText;
    // The last 11 characters are two line breaks and the nine characters of "$$Might$$".
    EXPECT_EQ(titledText.substr(titledText.size() - 11), "\n\n$$Might$$") << titledText;

    // The widget made for the warden is used again, so the tooltip must read the class when it is
    // asked. For the hexer a point of Intelligence is worth 4 mana, 60 for 15 and 64 for 16, and
    // 0.02 of regeneration, and its critical chance grows by 0.2% a point.
    player->setCharacterClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassHexer"));
    setStat(kCharacterStatIntelligence, 15);
    EXPECT_EQ(tooltip(*intelligence), "$$Intelligence$$\n\n"
                                      "$$BaseAmount$$: 6\n"
                                      "$$CurrentAmount$$: 15\n"
                                      "  +60 $$Mana$$\n"
                                      "  +0.80 $$Mana$$ $$RegenEverySecond$$\n"
                                      "  +3.0% $$CriticalHitSpellChance$$\n\n"
                                      "$$StatAt$$ 16 $$Intelligence$$:\n"
                                      "  +64 $$Mana$$\n"
                                      "  +0.82 $$Mana$$ $$RegenEverySecond$$\n"
                                      "  +3.2% $$CriticalHitSpellChance$$\n\n");
}

TEST_F(UIStatValueTest, CombatMoneyAndResistanceTooltipsMeasureAgainstTheGenericMonster)
{
    // At level 20 the generic monster deals (24 + 41) / 2 on average.
    setStat(kCharacterStatArmor, 1000);
    setStat(kCharacterStatResistancePhysical, 7);
    setStat(kCharacterStatResistanceFire, 30);
    setStat(kCharacterStatMoney, 10203);
    auto armor = make<UIStatValue>("stat Normal Armor\nentityType PlayerClient");
    // The values between the tilde marks are the arguments of the translated sentence, divided by
    // @@: the share absorbed and the monster's level. That level is the player's own, 20, as the
    // Level tooltip at the end of this test shows.
    EXPECT_EQ(tooltip(*armor),
              "$$Armor$$\n\n$$CurrentAmount$$: 1000\n$$AbsorbXDamageFromLevelYMonster~<100%@@20@@>~$$");
    auto physical = make<UIStatValue>("stat Normal ResistancePhysical\nentityType PlayerClient");
    // Physical resistance gets the plain form of name and value, unlike the fire resistance that
    // follows.
    EXPECT_EQ(tooltip(*physical), "$$ResistancePhysical$$\n7");
    auto fire = make<UIStatValue>("stat Normal ResistanceFire\nentityType PlayerClient");
    // The sentence for an element takes one argument more, the name of the damage type.
    EXPECT_EQ(
        tooltip(*fire),
        "$$ResistanceFire$$\n\n$$CurrentAmount$$: 30\n$$AbsorbXYDamageFromLevelZMonster~<50.8%@@$$Fire$$@@20@@>~$$");
    setStat(kCharacterStatAttack, 40);
    setStat(kCharacterStatDefense, 30);
    auto attack = make<UIStatValue>("stat Normal Attack\nentityType PlayerClient");
    // Attack is the player's chance to hit the monster, while Defense below is the monster's
    // chance to hit the player, so the two use different sentences.
    EXPECT_EQ(tooltip(*attack), "$$Attack$$\n\n$$CurrentAmount$$: 40\n$$XChanceToHitLevelYMonster~<73%@@20@@>~$$");
    auto defense = make<UIStatValue>("stat Normal Defense\nentityType PlayerClient");
    EXPECT_EQ(tooltip(*defense),
              "$$Defense$$\n\n$$CurrentAmount$$: 30\n$$XChanceLevelYMonsterWillHitYou~<69%@@20@@>~$$");
    auto money = make<UIStatValue>("stat Normal Money\nentityType PlayerClient");
    // The tooltip spells the amount out in the long form, with the exchange rates below it.
    EXPECT_EQ(tooltip(*money), std::string("$$Money$$\n\n") + formatMoneyLong(10203).c_str() + "\n\n" +
                                   formatMoneyExchangeRates().c_str());
    auto crystals = make<UIStatValue>("stat Covenant Money\nentityType PlayerClient");
    // Money of the covenant block is counted in crystals, so it gets neither coins nor exchange
    // rates, though its title is the same.
    EXPECT_EQ(tooltip(*crystals), "$$Money$$\n\n0 $$Crystals$$");
    auto damage = make<UIStatValue>("stat Normal MinDamage MaxDamage\ndivider -\nentityType PlayerClient");
    setStat(kCharacterStatMinDamage, 4);
    setStat(kCharacterStatMaxDamage, 9);
    // Two stats make one tooltip under the common title "$$Damage$$", with the divider key between
    // the values.
    EXPECT_EQ(tooltip(*damage), "$$Damage$$\n\n4 - 9 $$DamagePerSuccessulHit$$");
    auto level = make<UIStatValue>("stat Normal Level\nentityType PlayerClient");
    // A stat without a tooltip of its own falls back to its name and value.
    EXPECT_EQ(tooltip(*level), "$$Level$$\n20");
}

TEST_F(UIStatValueTest, ARedirectAnswersFirstAndNoEntityOrPlayerGivesNoTooltip)
{
    const std::string text = "name StatTips\nWidget\n{\ninternalName Target\nhighlightText \"$$Elsewhere$$\"\nsize 10 "
                             "10\n}\n";
    // The menu's type is read from the text before the menu exists, and load then reads the same
    // text again for the contents.
    UIMenu* held = UISystem::createMenu(UISystem::readMenuType(text.data(), static_cast<int>(text.size())));
    ASSERT_NE(held, nullptr);
    // The redirect finds its target by menu name and widget name, so the menu has to be known to
    // the UI system when the tooltip is asked for.
    gUISystem->addMenu(held);
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    held->load(parser);
    auto redirected =
        make<UIStatValue>("stat Normal Strength\nentityType PlayerClient\nhighlightRedirect StatTips::Target");
    // The target's text is the whole answer: nothing of the Strength tooltip is added to it.
    EXPECT_EQ(tooltip(*redirected), "$$Elsewhere$$");
    // The default entity is the player's body, which has no class.
    auto bodiless = make<UIStatValue>("stat Normal Strength");
    // An attribute tooltip needs a player with a class for its factors. Without one the widget
    // refuses and shows no half-filled text.
    EXPECT_EQ(tooltip(*bodiless), "(none)");
    // The menu was added to the shared UI system, so it is removed again at the end.
    gUISystem->deleteMenu(held);
}

TEST_F(UIStatWithoutMonsterRecordTest, CombatTooltipsFallBackToNameAndValue)
{
    setStat(kCharacterStatAttack, 40);
    setStat(kCharacterStatArmor, 12);
    for (const char* stat : {"Attack", "Defense", "Armor"}) {
        auto widget = make<UIStatValue>(std::string("stat Normal ") + stat + "\nentityType PlayerClient");
        // Defense is not set in this test, so the expected number is taken from the widget and not
        // written out.
        const std::string value = std::to_string(widget->getStatValue(0));
        EXPECT_EQ(tooltip(*widget), std::string("$$") + stat + "$$\n" + value) << stat;
    }
}

TEST_F(UIStatValueTest, TheOtherAttributesPowerAndDamagePerSecondTooltips)
{
    // The hexer is chosen because its class has factors for power from both Intelligence and
    // Spirit.
    player->setCharacterClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassHexer"));
    // Base and current value are given as pairs. Vitality alone has them apart, 9 and 10, which
    // shows that its health is counted from the current one.
    const int stats[][2] = {{kCharacterStatBaseDexterity, 9}, {kCharacterStatDexterity, 9},
                            {kCharacterStatBaseVitality, 9},  {kCharacterStatVitality, 10},
                            {kCharacterStatBaseSpirit, 13},   {kCharacterStatSpirit, 13},
                            {kCharacterStatPower, 40},        {kCharacterStatMaxPower, 90}};
    for (const auto& [stat, value] : stats)
        setStat(static_cast<CharacterStat>(stat), value);
    const CharacterClass* hexer = player->getCharacterClass();
    auto dexterity = make<UIStatValue>("stat Normal Dexterity\nentityType PlayerClient");
    // The whole numbers come from the class's own formulas, so this checks the order of the lines
    // and that the second half asks for 9 + 1 points.
    EXPECT_EQ(tooltip(*dexterity), std::string("$$Dexterity$$\n\n$$BaseAmount$$: 9\n$$CurrentAmount$$: 9\n") + "  +" +
                                       std::to_string(hexer->getDefenseFromDexterity(9)) + " $$Defense$$\n" + "  +" +
                                       std::to_string(hexer->getAttackFromDexterity(9)) + " $$Attack$$\n\n" +
                                       "$$StatAt$$ 10 $$Dexterity$$:\n" + "  +" +
                                       std::to_string(hexer->getDefenseFromDexterity(10)) + " $$Defense$$\n" + "  +" +
                                       std::to_string(hexer->getAttackFromDexterity(10)) + " $$Attack$$\n\n");
    // HealthPerVit 4.
    auto vitality = make<UIStatValue>("stat Normal Vitality\nentityType PlayerClient");
    // 10 points at 4 health each make 40.0, and the eleventh makes 44.0. The base of 9 plays no
    // part in the effect.
    EXPECT_EQ(tooltip(*vitality), "$$Vitality$$\n\n$$BaseAmount$$: 9\n$$CurrentAmount$$: 10\n  +40.0 $$Health$$\n\n"
                                  "$$StatAt$$ 11 $$Vitality$$:\n  +44.0 $$Health$$\n\n");
    // PowerRegenPerSpr 0.05 over BasePowerRegen 0.5, ResistancePerSpr 1, PowerPerSpr 2.
    auto spirit = make<UIStatValue>("stat Normal Spirit\nentityType PlayerClient");
    // Regeneration is 0.5 + 13 * 0.05 = 1.15 and for the next point 1.2. With one decimal both
    // read 1.2, so equal lines are right here. Resistance is 13 * 1 and mana 13 * 2 = 26, then 28.
    EXPECT_EQ(tooltip(*spirit), "$$Spirit$$\n\n$$BaseAmount$$: 13\n$$CurrentAmount$$: 13\n"
                                "  +1.2 $$Mana$$ $$RegenEverySecond$$\n  +13.0 $$ToElementalResistances$$\n"
                                "  +26 $$Mana$$\n\n"
                                "$$StatAt$$ 14 $$Spirit$$:\n"
                                "  +1.2 $$Mana$$ $$RegenEverySecond$$\n  +14.0 $$ToElementalResistances$$\n"
                                "  +28 $$Mana$$\n\n");
    auto power = make<UIStatValue>("stat Normal Power MaxPower\ndivider of\nentityType PlayerClient");
    // A divider may be a word: it stands between the two values with a space on each side.
    EXPECT_EQ(tooltip(*power), "$$Mana$$\n40 of 90");
    // The damage per second of the entity itself, not in hundredths.
    auto dps = make<UIStatValue>("stat Other Dps\nentityType PlayerClient");
    EXPECT_EQ(tooltip(*dps),
              String::format("$$DPS$$\n\n%.1f $$DamagePerSecond$$", static_cast<double>(player->getDamagePerSecond()))
                  .c_str());
    // As a stat the damage per second is an int in hundredths with the rest cut off. The tooltip
    // would be a hundred times too large if it printed that number.
    EXPECT_EQ(dps->getStatValue(0), static_cast<int>(player->getDamagePerSecond() * 100.0f));
}

TEST_F(UIStatValueTest, APassiveSkillRaisesTheNaturalValueAndAnAttributeSkillIsNamedNext)
{
    PlayerClient& p = *player;
    // The skills are added by hand at tree 1, places 3 and 4. The class's own list does not name
    // them, as they exist in this fixture's extra records alone.
    SkillBase* hardiness = p.getSkills().addSkill(gGameDefinitions->findSkillDefinition("TestHardiness"), &p, 1, 3);
    SkillBase* might = p.getSkills().addSkill(gGameDefinitions->findSkillDefinition("TestMight"), &p, 1, 4);
    ASSERT_NE(hardiness, nullptr);
    ASSERT_NE(might, nullptr);
    ASSERT_EQ(p.getSkill(1, 3), hardiness);
    // The level follows from the player's level, so it is read and not assumed. It must be above
    // 0, or the bonus would be 0 and the checks below would prove nothing.
    const int level = hardiness->getLevel();
    ASSERT_GT(level, 0);
    setStat(kCharacterStatBaseStrength, 8);
    // Current Strength is set to exactly base plus bonus. At skill level 2, for example, that is 8
    // + 6 = 14, which counts as natural and not as increased.
    setStat(kCharacterStatStrength, 8 + 3 * level);
    auto strength = make<UIStatValue>("stat Normal Strength\nentityType PlayerClient\nincreasedColor Green");
    EXPECT_EQ(strength->getPassiveSkillBonus(), 3 * level);
    EXPECT_FALSE(strength->isIncreased());
    // One point more than base and bonus explain is the smallest amount that counts as increased.
    setStat(kCharacterStatStrength, 9 + 3 * level);
    EXPECT_TRUE(strength->isIncreased());
    // The might needs 20 base Strength for its first level.
    ASSERT_EQ(might->getLevel(), 0);
    const std::string text = tooltip(*strength);
    // The arguments are the skill's name, the level it would reach, the points that level needs
    // and the attribute they are counted in.
    const std::string tail = "$$NextBonusSkill$$:\n$$SkillLevelXAtYAttribute~<$$Might$$@@1@@20@@$$Strength$$@@>~$$";
    // Without this check a shorter text would make the subtraction below wrap around, and substr
    // would throw instead of reporting a failed comparison.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

TEST_F(UIStatValueTest, EachConversionFormatsItsNumber)
{
    setStat(kCharacterStatXp, 2);
    // 3600000 milliseconds are one hour, so together with the 2 in Xp the time is two days and one
    // hour.
    setStat(kCharacterStatXpNeeded, 3600000);
    setStat(kCharacterStatMoney, 1234567);
    // A level of -1 names no saved monster, so both monster conversions must give the text for
    // none.
    setStat(kCharacterStatLevel, -1);
    // Float takes the stat as hundredths: 1234567 becomes 12345.67 and shows as 12345.7. The names
    // cross over for money: the conversion MoneyShort uses formatMoneySlash, and Money uses
    // formatMoneyShort. An unknown conversion leaves the plain number.
    const struct {
        const char* keys;
        std::string text;
    } cases[] = {
        {"stat Normal Money\nconversionType Float", "12345.7"},
        {"stat Normal Money\nconversionType CovenantMoney", "1234567 $$Crystals$$"},
        {"stat Normal Money\nconversionType LargeNumber", "1,234,567"},
        {"stat Normal Money\nconversionType MoneyShort", formatMoneySlash(1234567).c_str()},
        {"stat Normal Money\nconversionType Money", formatMoneyShort(1234567).c_str()},
        // Days in the stat, milliseconds in the one after it.
        {"stat Normal Xp\nconversionType TimeInTwoStats", Time::durationToString(2, 3600000, true).c_str()},
        {"stat Normal Level\nconversionType MonsterType", "$$SavedMonsterTextNone$$"},
        {"stat Normal Level\nconversionType MonsterTypeAtPlayerLevel", "$$SavedMonsterTextNone$$"},
        {"stat Normal Money\nconversionType Sideways", "1234567"},
    };
    for (const auto& c : cases) {
        auto widget = make<UIStatValue>(std::string(c.keys) + "\nentityType PlayerClient");
        EXPECT_EQ(std::string(widget->getValueText(false).c_str()), c.text) << c.keys;
    }
}

TEST_F(UIStatValueTest, AMaxedBaseAttributeIsMarkedAndTheCovenantBlockReadsNoCovenant)
{
    // Attribute 0 is Strength. The limit is read from the definitions, so the test holds for
    // another limit too.
    setStat(kCharacterStatBaseStrength, gGameDefinitions->getMaxBaseAttribute(0));
    setStat(kCharacterStatStrength, gGameDefinitions->getMaxBaseAttribute(0));
    auto strength = make<UIStatValue>("stat Normal Strength\nentityType PlayerClient\nmaxedColor Gold");
    EXPECT_TRUE(strength->isBaseAttributeMaxed());
    const std::string base = std::to_string(gGameDefinitions->getMaxBaseAttribute(0));
    // The argument decides about the word "(maxed)" alone. The gold colour is there in both forms.
    EXPECT_EQ(std::string(strength->getBaseAttributeText(true).c_str()),
              code(kColorGold) + base + " (maxed)" + code(kColorPop));
    EXPECT_EQ(std::string(strength->getBaseAttributeText(false).c_str()), code(kColorGold) + base + code(kColorPop));
    // No key names a covenant for the Covenant block: covenant -1, which is none.
    gGameClient->getCovenant(0, true)->getStats().set(kCovenantStatMoney, 77);
    auto crystals = make<UIStatValue>("stat Covenant Money\nentityType PlayerClient");
    EXPECT_EQ(crystals->getStatValue(0), 0);
    // The PlayerCovenant block goes to the player's own covenant, so it does find a value, and one
    // that was set after the widget was made.
    auto own = make<UIStatValue>("stat PlayerCovenant Money\nentityType PlayerClient");
    gGameClient->getPlayerCovenant()->getStats().set(kCovenantStatMoney, 12);
    EXPECT_EQ(own->getStatValue(0), 12);
}

TEST_F(UIStatValueTest, TheRecordHoldersBlocksShowTheBestValueOrItsHolder)
{
    // The list is a global that exists between create and destroy. It has to be there before the
    // record is added and the Global blocks are read.
    SavedPlayerStatsList::create();
    auto record = std::make_unique<SavedPlayerStats>();
    record->playerName = "Brenna";
    record->covenantName = "Saltmarch";
    record->normal.set(kCharacterStatLevel, 31);
    // The list takes over the record, so the local pointer is empty after this.
    gSavedPlayerStatsList->add(std::move(record));
    auto best = make<UIStatValue>("stat GlobalNormal Level\nentityType PlayerClient");
    EXPECT_EQ(std::string(best->getValueText(false).c_str()), "31");
    auto holder = make<UIStatValue>("stat GlobalNormal Level\nentityType PlayerClient\nshowStringValue 1");
    // Only the start is compared, the holder's name and an opening bracket. What stands in the
    // brackets is left open.
    EXPECT_EQ(std::string(holder->getValueText(false).c_str()).rfind("Brenna (", 0), 0u);
    auto notGlobal = make<UIStatValue>("stat Normal Level\nentityType PlayerClient\nshowStringValue 1");
    // Blocks other than the Global ones have no record holder, so asking for the string gives an
    // empty text and not the number.
    EXPECT_EQ(std::string(notGlobal->getValueText(false).c_str()), "");
    // Destroyed here so that the record of this test does not reach the next one.
    SavedPlayerStatsList::destroy();
}

TEST_F(UIStatValueTest, ATimedEventBeyondTheIntRangeSaturatesInHundredths)
{
    EntityClient* e = body(35, 80);
    e->setTimer(1.5f, 1);
    auto timed = make<UIStatBar>("stat Other TimedEvent MaxTimedEvent\nentityType PlayerClient");
    // The int holds hundredths of a second, so 1.5 seconds are 150.
    EXPECT_EQ(timed->getMaxValue(), 150);
    // A duration the server sent that no int holds in hundredths.
    e->setTimer(3.0e9f, 1);
    // 3.0e9 seconds would be 3.0e11 hundredths, far beyond an int, so the value stops at the
    // largest one, 2147483647.
    EXPECT_EQ(timed->getMaxValue(), 2147483647);
    auto selected = make<UIStatBar>("stat Other TimedEvent MaxTimedEvent\nentityType PartyMember\nentityIndex 0");
    // With no entity behind the widget the maximum is 0, which the bar treats as nothing to draw.
    EXPECT_EQ(selected->getMaxValue(), 0) << "no party member";
}
