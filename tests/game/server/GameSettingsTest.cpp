// The game's keys of the "GameSystem" entry and the rules built on them.
#include <algorithm>
#include <set>
#include <utility>

#include "tests/game/server/GameFixture.h"

namespace {

// These tests build a Game from the sample database and check how its settings become values:
// distances, scaled positions, waiting times and difficulty multipliers. Most use the Game the
// fixture made, one adds a database entry that overrides a setting, and one rebuilds both database
// and Game to see the result of no settings. The hand-out of covenant positions is state that
// changes during a game, so it is drawn empty, reset and drawn again. Positions are compared
// through their coordinates as pairs, which can be put in sets and vectors.
std::pair<float, float> xy(const Position& p) { return {p.x, p.y}; }

// Adds a second settings entry through the fixture's extraDatabase hook, so the Game under test is
// built with the override already present.
class TunedSettingsTest : public GameTest {
protected:
    std::string extraDatabase() const override
    {
        return "TunedGameSystem overrides GameSystem {\n"
               " IdentifyTimeDecreasePerLevel 1\n}\n";
    }
};

} // namespace

TEST_F(GameTest, TheSampleSettingsAreRead)
{
    EXPECT_EQ(game->getSpawnSteps(), 1);
    EXPECT_FLOAT_EQ(game->getSpawnStepDistance(), 512.0f);
    EXPECT_EQ(game->getNpcType(), (Array<String>{"Warmaster", "Apothecary", "Steward", "VendorBasic", "VendorWeapon",
                                                 "VendorArmor", "VendorGuard", "Gambler"}));
    EXPECT_EQ(game->getQuestThreshold(), (Array<int>{2, 5, 8}));
    EXPECT_EQ(game->getQuestChance(), (Array<float>{0.8f, 0.4f, 0.1f}));
    EXPECT_EQ(game->getBeginningQuest(), (Array<String>{"QuestBellAtTheGate"}));
    // The setting is a fraction of the entity table, so it is multiplied by the table's size to
    // get the 1200 entities.
    EXPECT_FLOAT_EQ(game->getPurgeEntitiesThreshold() * Game::kMaxEntities, 1200.0f);
    ASSERT_EQ(game->getCovenantPositions().count(), 6);
    // Fractions of the 2048-unit level, on the town level.
    EXPECT_EQ(xy(game->getCovenantPositions()[1]), std::make_pair(1536.0f, 512.0f));
    EXPECT_EQ(game->getCovenantPositions()[1].level, 0);
    ASSERT_EQ(game->getPedestalOffsets().count(), 4);
    EXPECT_FLOAT_EQ(game->getPedestalOffsets()[0].x, -64.0f);
    EXPECT_EQ(game->getNumCovenantPositionsLeft(), 6);
}

TEST_F(GameTest, IdentifyAndChestTimesFollowTheLevelGap)
{
    // Base 2, increase 0.5, decrease 0.25, minimum 0.5.
    EXPECT_FLOAT_EQ(game->getIdentifyTime(10, 13), 3.5f);
    // The second level is three below the first, so three decreases come off the base: 2 - 3 *
    // 0.25 = 1.25.
    EXPECT_FLOAT_EQ(game->getIdentifyTime(13, 10), 1.25f);
    EXPECT_FLOAT_EQ(game->getIdentifyTime(7, 7), 2.0f);
    // 59 levels of decrease would give 2 - 14.75, far below zero, so the minimum takes over.
    EXPECT_FLOAT_EQ(game->getIdentifyTime(60, 1), 0.5f);
    // Base 1.5, increase 0.25, decrease 0.1, minimum 0.5.
    EXPECT_FLOAT_EQ(game->getChestOpenTime(1, 9), 3.5f);
    // Chests follow the same rule with their own numbers: 1.5 - 5 * 0.1 = 1.0.
    EXPECT_FLOAT_EQ(game->getChestOpenTime(9, 4), 1.0f);
    EXPECT_FLOAT_EQ(game->getChestOpenTime(50, 1), 0.5f);
}

TEST_F(TunedSettingsTest, AnOverridingEntryWinsAndTheMinimumHolds)
{
    // With a decrease of 1 the sum is 2 - 3 = -1, which the minimum from the overridden entry
    // raises to 0.5.
    EXPECT_FLOAT_EQ(game->getIdentifyTime(13, 10), 0.5f);
    // The override names a single key; base and increase still come from the sample entry, so this
    // result is unchanged.
    EXPECT_FLOAT_EQ(game->getIdentifyTime(10, 13), 3.5f);
}

TEST_F(GameTest, CovenantPositionsAreHandedOutOnceEachUntilAReset)
{
    std::set<std::pair<float, float>> listed;
    std::vector<std::pair<float, float>> settingsOrder;
    for (const Position& p : game->getCovenantPositions()) {
        listed.insert(xy(p));
        settingsOrder.push_back(xy(p));
    }
    std::vector<std::pair<float, float>> orders[2];
    for (auto& order : orders) {
        std::set<std::pair<float, float>> taken;
        Position p;
        for (int i = 0; i < game->getCovenantPositions().count(); ++i) {
            ASSERT_TRUE(game->takeRandomCovenantPosition(p));
            EXPECT_TRUE(p.valid);
            taken.insert(xy(p));
            order.push_back(xy(p));
        }
        // There are as many draws as positions, so a position given twice would leave another out
        // and the sets would differ.
        EXPECT_EQ(taken, listed);
        // None left: an invalid position, not a draw from an empty list.
        EXPECT_FALSE(game->takeRandomCovenantPosition(p));
        // p still held the last valid draw, so the failed call must have overwritten it.
        EXPECT_FALSE(p.valid);
        EXPECT_EQ(p.level, -1);
        game->reset();
        // A new game draws from the list as the settings give it, not as the last one left it.
        std::vector<std::pair<float, float>> after;
        for (const Position& at : game->getCovenantPositions())
            after.push_back(xy(at));
        EXPECT_EQ(after, settingsOrder);
    }
    // Reset restores the list but does not replay the draws, so the second game gets its positions
    // in another order.
    EXPECT_NE(orders[0], orders[1]);
}

TEST_F(GameTest, DifficultyMultipliersApplyToEntitiesThatScale)
{
    Entity e;
    EXPECT_FALSE(Game::scalesWithDifficulty(nullptr));
    EXPECT_TRUE(Game::scalesWithDifficulty(&e));
    // Champion is world difficulty 1.
    EXPECT_FLOAT_EQ(Game::getDifficultyArmorMult(&e, 1), 1.2f);
    EXPECT_FLOAT_EQ(Game::getDifficultyDefenseMult(&e, 1), 1.15f);
    EXPECT_FLOAT_EQ(Game::getDifficultyAttackMult(&e, 1), 1.15f);
    EXPECT_FLOAT_EQ(Game::getDifficultyArmorMult(&e, 0), 1.0f);
    for (auto mult :
         {&Game::getDifficultyArmorMult, &Game::getDifficultyDefenseMult, &Game::getDifficultyAttackMult,
          &Game::getDifficultyHealthMult, &Game::getDifficultyDamageMult, &Game::getDifficultyResistanceMult}) {
        // A null entity gets the neutral factor even at difficulty 3, so callers can multiply
        // without checking first.
        EXPECT_FLOAT_EQ(mult(nullptr, 3), 1.0f);
        EXPECT_GT(mult(&e, 3), 1.0f);
    }
}

TEST_F(GameTest, WithoutAGameSystemEntryNothingIsRead)
{
    // The fixture's game pointer is dead from here on; the rest of the test uses the local Game.
    Game::destroy();
    Database::destroy();
    Database::create();
    // The capture must exist before the Game is constructed, because the constructor reports the
    // absent entry.
    ReportCapture capture;
    Game bare;
    EXPECT_EQ(capture.errors(), std::vector<String>{"GameSystem database entry not found!\n"});
    EXPECT_EQ(bare.getSpawnSteps(), 0);
    EXPECT_TRUE(bare.getNpcType().empty());
    EXPECT_TRUE(bare.getCovenantPositions().empty());
    Position p;
    EXPECT_FALSE(bare.takeRandomCovenantPosition(p));
    // Base, increase and minimum all stay zero, so a gap of four levels adds nothing.
    EXPECT_FLOAT_EQ(bare.getIdentifyTime(1, 5), 0.0f);
}
