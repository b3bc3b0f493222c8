// The players' distances asked from inside the entity walk, where the game
// keeps each pair of levels' offset for the step, against the same questions
// asked outside it.
#include <algorithm>
#include <vector>

#include "tests/game/server/GameFixture.h"

namespace {

// Levels 1-6 in one row of the map, each joined to its left and right
// neighbour; level 7 is not on the map, so it lies far off.
class RowLayout : public LevelLayout {
public:
    int getConnectedLevel(int level, int side) const override
    {
        if (level < 1 || level > 6)
            return -1;
        if (side == 3)
            return level < 6 ? level + 1 : -1;
        if (side == 7)
            return level > 1 ? level - 1 : -1;
        return -1;
    }
    void getLevelGridPosition(int level, int& column, int& row, int& layer) const override
    {
        if (level < 1 || level > 6)
            return;
        column = level - 1;
        row = 0;
        layer = 0;
    }
};

constexpr float kRadii[] = {50.0f, 300.0f, 700.0f, 1500.0f, 4000.0f};

// Asks its questions in its own step and keeps the answers.
class PlayerProbe : public Entity {
public:
    void update(float dt) override
    {
        Entity::update(dt);
        stepAnswers = ask();
    }
    std::vector<float> ask() const
    {
        std::vector<float> out;
        float distance = 0.0f;
        const Player* nearest = gGame->getNearestPlayer(getPosition(), &distance);
        out.push_back(distance);
        out.push_back(nearest ? static_cast<float>(nearest->getEntityNumber()) : -1.0f);
        for (float radius : kRadii)
            out.push_back(gGame->isPlayerWithin(getPosition(), radius) ? 1.0f : 0.0f);
        return out;
    }
    std::vector<float> stepAnswers;
};

class GamePlayerDistanceTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        LevelLayout::install(new RowLayout);
    }
    void TearDown() override
    {
        LevelLayout::destroy();
        GameTest::TearDown();
    }
};

} // namespace

TEST_F(GamePlayerDistanceTest, TheWalkAnswersAsTheLevelsDoAcrossEveryPairOfLevels)
{
    const Vector2 size = gGameDefinitions->getLevelSize();
    std::vector<Player*> players;
    for (int level : {1, 3, 5, 7}) {
        auto* player = new Player();
        addAt(level, size.x - 10.0f, size.y * 0.5f, player);
        players.push_back(player);
    }
    // More pairs of levels than the step keeps, near edges and in the middle.
    std::vector<PlayerProbe*> probes;
    for (int level = 0; level <= 7; ++level)
        for (float x : {5.0f, size.x * 0.5f, size.x - 5.0f}) {
            auto* probe = new PlayerProbe();
            addAt(level, x, size.y * 0.5f, probe);
            probes.push_back(probe);
        }
    game->update(0.05f);
    for (const PlayerProbe* probe : probes) {
        const Position& at = probe->getPosition();
        ASSERT_FALSE(probe->stepAnswers.empty());
        EXPECT_EQ(probe->stepAnswers, probe->ask()) << "level " << at.level << " x " << at.x;
        float nearest = EntityBase::kNoDistance;
        for (const Player* player : players)
            nearest = std::min(nearest, at.getDistanceTo(player->getPosition()));
        EXPECT_EQ(probe->stepAnswers.front(), nearest) << "level " << at.level << " x " << at.x;
    }
    // A neighbour's player is found across the edge, a far level's is not.
    const PlayerProbe* rightOfFirst = probes[3 * 2];
    ASSERT_EQ(rightOfFirst->getPosition().level, 2);
    EXPECT_FLOAT_EQ(rightOfFirst->stepAnswers.front(), 15.0f);
    EXPECT_EQ(rightOfFirst->stepAnswers[2], 1.0f);
}
