// The shared game base: its factors, the other side of an offer, no baselines.
#include <gtest/gtest.h>

#include "game/defs/GameBase.h"
#include "game/enums/NameTables.h"

namespace {

// Checks the factors at their default of 1 before the setters run, then checks that each setter
// changes only its own item type. Type -1 must also give 1.
TEST(GameBaseTest, FoodAndDrinkHaveTheirOwnFactor)
{
    GameBase game;
    EXPECT_EQ(game.getDifficultyLevel(), 1);
    EXPECT_EQ(game.getBaseline(1), nullptr);
    EXPECT_EQ(game.getItemTypeMultiplier(kItemTypeFood), 1.0f);
    game.setFoodMultiplier(1.5f);
    game.setDrinkMultiplier(2.0f);
    struct Case {
        int itemType;
        float factor;
    };
    const Case cases[] = {
        {kItemTypeFood, 1.5f}, {kItemTypeDrink, 2.0f}, {kItemTypeHead, 1.0f}, {kItemTypeOther, 1.0f}, {-1, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game.getItemTypeMultiplier(c.itemType), c.factor) << c.itemType;
}

TEST(GameBaseTest, ReverseSideSwapsTheTwoParties)
{
    // Sides 0 and 1 swap. Any other value tried gives 2, so 7 and -1 end up there too.
    const int sides[][2] = {{0, 1}, {1, 0}, {2, 2}, {-1, 2}, {7, 2}};
    for (const auto& s : sides)
        EXPECT_EQ(GameBase::reverseSide(s[0]), s[1]) << s[0];
}

} // namespace
