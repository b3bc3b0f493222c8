// A headless server game on the sample world: the player fights a wolf of the
// Beasts, whose music the player's state names while the fight lasts and lets
// go once the fight is over.
#include <algorithm>

#include "engine/database/Database.h"
#include "tests/game/actors/PlayerFixture.h"
#include "tests/game/actors/PlayerStateReader.h"

namespace {

PlayerState sentState(Player& p)
{
    PackedData s;
    s.packed = true;
    p.writePackedData(s);
    s.rewind();
    return readPlayerState(s);
}

} // namespace

TEST_F(PlayerTest, AFightWithBeastsSendsTheirMusicUntilItDiesAway)
{
    Player* p = join();
    ASSERT_TRUE(p->confirmWarp(p->getWarpPosition()));
    const DatabaseEntry* beasts = gDatabase->findEntry("MusicBeasts");
    ASSERT_TRUE(beasts);
    EXPECT_EQ(beasts->getString("Music"), "Music/battle.ogg");
    EXPECT_EQ(sentState(*p).music, -1);

    const Position at = p->getPosition();
    Actor* wolf = spawnMonster("GreyWolf", Position(0, Vector2(at.x + 40.0f, at.y)), 1);
    ASSERT_EQ(wolf->getMusicDatabaseEntry(), beasts) << "the archetype's Music key";

    // The hero swings once a second and is kept alive; the wolf fights back until it dies.
    float loudest = 0.0f;
    bool named = false, other = false;
    int step = 0;
    for (; step < 2400 && wolf->isAlive(); ++step) {
        if (p->getHealth() < p->getMaxHealth() / 2)
            p->setHealth(p->getMaxHealth());
        if (step % 20 == 0) {
            p->setInteraction(Player::kInteractionAttacking, wolf->getEntityNumber());
            p->attack();
        }
        steps(1);
        const PlayerState st = sentState(*p);
        if (st.music == beasts->getIndex())
            named = true;
        else if (st.music != -1)
            other = true;
        loudest = std::max(loudest, st.intensity);
    }
    ASSERT_TRUE(wolf->isDead()) << "after " << step << " steps the wolf has " << wolf->getHealth();
    EXPECT_TRUE(p->isAlive());
    EXPECT_TRUE(named);
    EXPECT_FALSE(other);
    EXPECT_GT(loudest, 0.0f);
    EXPECT_LE(loudest, 1.0f);

    // The kill was the last blow: within 20 s the music lets go and stays gone.
    int quietAt = -1;
    for (int i = 1; i <= 400; ++i) {
        steps(1);
        const PlayerState st = sentState(*p);
        if (st.music == -1 && st.intensity == 0.0f) {
            if (quietAt == -1)
                quietAt = i;
        } else {
            quietAt = -1;
        }
    }
    ASSERT_NE(quietAt, -1) << "still playing 20 s after the last blow";
    EXPECT_LE(quietAt * 0.05f, 20.0f);
}
