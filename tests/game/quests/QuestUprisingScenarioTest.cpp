// A headless server game of the sample world, from fixed seeds: the barrow
// dead rise (the sample's uprising, made sure to strike), their uprising sends
// a town attack whose own set-up builds the barricade and its raiders before
// the town, and ends in that step; a player cuts them all down and the town
// hears once that the attack was repelled.
#include <algorithm>
#include <string>
#include <vector>

#include "game/actors/CombatSystem.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

class UprisingScenarioTest : public SpawnWorldTest {
protected:
    // The sample's uprising, rolling every 10 s whatever the players' levels,
    // with the town attack sure to hit and nothing else in its way.
    std::string extraDatabase() const override
    {
        return "TestRestlessNow overrides EventRestlessDead {\n"
               " MinEventTime 10\n MaxEventTime 10\n MinEventLevelDiff -100\n MaxEventLevelDiff 100\n"
               " TownAttackChance 1\n TownAttackMinLevel 0\n EndOnSuccess 1\n EndChance 0\n"
               " SiegeAttackChance 0\n}\n";
    }
    int countOf(const std::vector<std::string>& lines, const std::string& key) const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&key](const std::string& line) {
            return line.find(key) != std::string::npos;
        }));
    }
    static Quest* findOfType(QuestType type)
    {
        for (int i = 0; i < gGame->getNumQuests(); ++i)
            if (Quest* quest = gGame->getQuest(i); quest && quest->type == type)
                return quest;
        return nullptr;
    }
};

} // namespace

TEST_F(UprisingScenarioTest, TheDeadRiseStormTheTownAndAreCutDown)
{
    ASSERT_TRUE(game->startGame(false, 0, 0, 0, 0, "World", String()));
    const Position start = gGameDefinitions->getStartPosition();
    Player* hero = addPlayer(start.level, start.x, start.y);
    steps(1);
    ASSERT_EQ(findOfType(kQuestTypeTownAttack), nullptr);

    // The uprising as the game makes one: its own set-up picks the risen kind.
    Quest* uprising = nullptr;
    for (uint32_t seed = 1; seed < 40 && !uprising; ++seed) {
        RandomSystem::seedStream(0, seed);
        uprising = game->createQuestFromDefinition(kQuestTypeUprising, nullptr, 5);
    }
    ASSERT_NE(uprising, nullptr);
    ASSERT_EQ(uprising->getDefinitionEntry(), gDatabase->findEntry("EventRestlessDead"));
    const int uprisingIndex = uprising->gameQuestIndex;
    const std::string attackNews = "$$QuestEventTownAttackUprising~<" +
                                   std::string(uprising->getMonsterName(true, false, 0, true, 2).c_str()) + "@@";
    link.commands.clear();

    // The first step starts its timer; it rolls once 10 s have passed.
    Quest* attack = nullptr;
    int step = 0;
    for (; step < 60 && !attack; ++step) {
        steps(1, 0.5f);
        attack = findOfType(kQuestTypeTownAttack);
    }
    ASSERT_NE(attack, nullptr) << "no town attack after " << step << " steps";
    EXPECT_GE(step, 20);
    EXPECT_EQ(game->getQuest(uprisingIndex), nullptr) << "its success ends the uprising in the same step";
    std::vector<std::string> news = commandsTo(hero->getEntityNumber());
    EXPECT_EQ(countOf(news, attackNews), 1);
    EXPECT_EQ(countOf(news, "QuestTownAttack"), 1) << "where it strikes, told by the attack's own set-up";

    // The attack's own spawning: the barricade and its raiders at the place it strikes.
    Actor* gate = attack->actor.get();
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(gate->getMonsterType(), nullptr);
    EXPECT_EQ(gate->getMonsterType(), gGameDefinitions->findMonsterType("MonsterTownAttackGate"));
    EXPECT_EQ(gate->getPosition().level, 0);
    std::vector<Actor*> raiders;
    for (const SafePtr<Entity>& spawned : attack->spawnedEntities)
        if (auto* raider = dynamic_cast<Actor*>(spawned.get()))
            raiders.push_back(raider);
    const QuestDefinition* raid = attack->definition;
    ASSERT_GE(static_cast<int>(raiders.size()), raid->minCount);
    EXPECT_LE(static_cast<int>(raiders.size()), raid->maxCount);
    for (const Actor* raider : raiders) {
        EXPECT_EQ(raider->getMonsterType(), attack->getTarget(0));
        EXPECT_EQ(raider->getPosition().level, 0);
    }

    // The hero cuts them down through the combat code, the barricade in the middle.
    const int attackIndex = attack->gameQuestIndex;
    std::vector<Actor*> victims(raiders.begin(), raiders.end());
    victims.insert(victims.begin() + static_cast<std::ptrdiff_t>(victims.size() / 2), gate);
    link.commands.clear();
    for (size_t i = 0; i < victims.size(); ++i) {
        Actor* victim = victims[i];
        ASSERT_EQ(game->getQuest(attackIndex), attack) << "repelled before its last defender fell";
        gCombatSystem->damageTarget(hero, victim, 1000000, kDamageTypeMagic, false, false);
        ASSERT_TRUE(victim->isDead());
        steps(1);
    }
    steps(10);
    news = commandsTo(hero->getEntityNumber());
    EXPECT_EQ(countOf(news, "$$QuestSuccessTownAttack$$"), 1);
    EXPECT_EQ(game->getQuest(attackIndex), nullptr) << "the repelled attack is deleted";
    EXPECT_EQ(findOfType(kQuestTypeTownAttack), nullptr);
}
