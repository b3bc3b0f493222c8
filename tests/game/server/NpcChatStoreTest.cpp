// The lines town NPCs keep to say later: they run for their time, the freshest
// one is said first, and a finished line's record is reused.
#include "tests/game/server/GameFixture.h"

namespace {

using NpcChatStore = GameTest;

TEST_F(NpcChatStore, LinesRunOutAndTheOneWithTheMostTimeLeftIsSaidFirst)
{
    game->addDynamicNpcChat(kNpcTypeWarmaster, "$$Old$$", 5.0f);
    game->addDynamicNpcChat(kNpcTypeWarmaster, "$$Fresh$$", 20.0f);
    game->addDynamicNpcChat(kNpcTypeSteward, "$$Elsewhere$$", 30.0f);
    EXPECT_TRUE(game->hasDynamicNpcChat(kNpcTypeWarmaster));
    EXPECT_FALSE(game->hasDynamicNpcChat(kNpcTypeGambler));

    String said = "untouched";
    EXPECT_FALSE(game->takeDynamicNpcChat(kNpcTypeGambler, true, said));
    EXPECT_EQ(said, "untouched");
    // A look leaves the line running; saying it uses it up.
    ASSERT_TRUE(game->takeDynamicNpcChat(kNpcTypeWarmaster, false, said));
    EXPECT_EQ(said, "$$Fresh$$");
    ASSERT_TRUE(game->takeDynamicNpcChat(kNpcTypeWarmaster, true, said));
    EXPECT_EQ(said, "$$Fresh$$");
    ASSERT_TRUE(game->takeDynamicNpcChat(kNpcTypeWarmaster, true, said));
    EXPECT_EQ(said, "$$Old$$");
    EXPECT_FALSE(game->hasDynamicNpcChat(kNpcTypeWarmaster));

    // The step counts the lines down.
    steps(100);
    EXPECT_TRUE(game->hasDynamicNpcChat(kNpcTypeSteward));
    steps(520);
    EXPECT_FALSE(game->hasDynamicNpcChat(kNpcTypeSteward));

    // A new line takes the first record that has run out.
    game->addDynamicNpcChat(kNpcTypeGambler, "$$Dice$$", 3.0f);
    ASSERT_EQ(game->getDynamicNpcChats().count(), 3);
    EXPECT_EQ(game->getDynamicNpcChats()[0].text, "$$Dice$$");
    game->addDynamicNpcChat(kNpcTypeGambler, "$$More$$", 3.0f);
    game->addDynamicNpcChat(kNpcTypeGambler, "$$Most$$", 3.0f);
    game->addDynamicNpcChat(kNpcTypeGambler, "$$Beyond$$", 3.0f);
    EXPECT_EQ(game->getDynamicNpcChats().count(), 4);
    // A reset forgets them.
    game->reset();
    EXPECT_EQ(game->getDynamicNpcChats().count(), 0);
}

} // namespace
