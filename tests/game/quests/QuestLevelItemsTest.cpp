// Level quest items wait for their level: accepted before it exists, they
// appear when it is generated.
#include <cmath>
#include <fstream>
#include <sstream>

#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/Area.h"
#include "tests/game/quests/QuestWorldFixture.h"

namespace {

// Checks that a level quest's items are held back while its level is not generated and lie on that
// level's ground once it is. The one test takes two definitions through the same order: create the
// quest, let a player accept it, then load the level. itemsPending stays true through the accept
// and turns false with the load, and the quest's spawnedEntities are counted on both sides of that
// step.
class QuestLevelItemsTest : public QuestWorldTest {};

int countItemsOf(const Quest& quest)
{
    int n = 0;
    // A dynamic_cast of a null pointer gives null, so an entry without an entity is left out of
    // the count like an entity of another class.
    for (const SafePtr<Entity>& e : quest.spawnedEntities)
        if (dynamic_cast<const ItemGround*>(e.get()))
            ++n;
    return n;
}

} // namespace

TEST_F(QuestLevelItemsTest, ItemsAcceptedBeforeTheirLevelExistsComeWithIt)
{
    const std::pair<const char*, int> cases[] = {{"TestLevelItem", 5}, {"QuestWaystoneShards", 3}};
    for (const auto& [definition, questLevel] : cases) {
        SCOPED_TRACE(definition);
        Quest* quest = game->createQuest(gDatabase->findEntry(definition), nullptr, questLevel);
        ASSERT_NE(quest, nullptr);
        const int levelIndex = quest->getQuestLevelA(false);
        ASSERT_GE(levelIndex, 1);
        // The second definition must lead to a level that the first pass has not generated, or the
        // wait could not be seen.
        ASSERT_FALSE(gWorld->getLevel(levelIndex)->isGenerated());
        EXPECT_TRUE(quest->itemsPending);

        // Accepted before its level exists: the items wait for it.
        auto* player = new Player();
        addAt(0, 1000.0f, 1000.0f, player);
        player->acceptQuest(quest->gameQuestIndex);
        EXPECT_TRUE(quest->itemsPending);
        EXPECT_EQ(countItemsOf(*quest), 0);

        loadLevel(levelIndex);
        ASSERT_TRUE(gWorld->getLevel(levelIndex)->isGenerated());
        EXPECT_FALSE(quest->itemsPending);
        const int n = quest->targetCount;
        const int items = countItemsOf(*quest);
        // More items are laid out than the quest asks for: with a target of 5, ceil(6.25) = 7 up
        // to 10 items pass.
        EXPECT_GE(items, static_cast<int>(std::ceil(1.25 * n)));
        EXPECT_LE(items, 2 * n);
        DatabaseEntry* expected = quest->definition->defaultItem;
        for (const SafePtr<Entity>& e : quest->spawnedEntities) {
            const auto* ground = dynamic_cast<const ItemGround*>(e.get());
            ASSERT_NE(ground, nullptr);
            EXPECT_EQ(ground->getPosition().level, levelIndex);
            if (!expected) {
                // The area's own item carries the area as its guard entry.
                EXPECT_EQ(ground->getItem()->getDefinition(), gWorld->getLevel(levelIndex)->getQuestItem());
                EXPECT_EQ(ground->getItem()->guardMonster, gWorld->getLevel(levelIndex)->area->getEntry());
            }
        }
        gGame->deleteEntity(player, true);
    }
}
