// Skills that reach into the monsters: summons by count, type and archetype,
// hate against the user or a random victim, and a faction called to arms; and
// the powerups of the user's first bag slots drawn anew.
#include "game/actors/Item.h"
#include "game/defs/InventoryBase.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

const char* const kSkills = R"(
SkillBasic { Base SkillDefaults BasicSkill 1 }
CallPack { Base SkillBasic Self 1 MinMonstersToSpawn 2 MaxMonstersToSpawn 4 MonsterType MarshHound }
CallDead { Base SkillBasic Self 1 MonstersToSpawn 2 MonsterArchetype Restless }
CallNobody { Base SkillBasic Self 1 MonstersToSpawn 0 }
Taunt { Base SkillBasic NeedsEnemy 1 HateChange 5 SilentHateChange 2 }
Mislead { Base SkillBasic NeedsEnemy 1 HateChange 5 RandomHateVictim 1 MaxRange 200 }
Calm { Base SkillBasic NeedsEnemy 1 ReduceAllHate 0.5 }
Howl { Base SkillBasic Self 1 AlertFaction "Wilds" MaxRange 300 }
Reroll { Base SkillBasic Self 1 ChangePowerupTries 40 }
)";

// A creature with the enemy the test gives it.
class Caller : public Sentient {
public:
    Entity* getEnemy() const override { return enemy; }
    bool canMove() const override { return true; }
    bool isInanimate() const override { return false; }
    Entity* enemy = nullptr;
};

class SkillSummonTest : public SpawnWorldTest {
protected:
    std::string extraDatabase() const override { return kSkills; }
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        level = wildLevel();
        openField(level);
    }
    static void use(Sentient* user, const char* name, Entity* target)
    {
        Skill* skill = user->getSkillByDefinition(gGameDefinitions->findSkillDefinition(name));
        if (!skill)
            skill = user->addSkill(name);
        ASSERT_NE(skill, nullptr) << name;
        skill->use(user, target, 2, true);
    }
    Actor* hound(float x, float y)
    {
        return gSpawnSystem->spawnMonsterOfType(Position(level, Vector2(x, y)), type("MarshHound"), 4,
                                                kMonsterRarityNormal);
    }
    Caller* caller(float x, float y)
    {
        auto* c = CreatureTest::makeCreature<Caller>("ClassMonsterGeneric", 5, new Caller());
        c->setFaction("Wilds");
        addAt(level, x, y, c);
        return c;
    }
    int level = -1;
};

} // namespace

TEST_F(SkillSummonTest, ASummonBringsTwoToFourOfItsTypeBesideTheUserNeverToRespawn)
{
    Caller* user = caller(800.0f, 800.0f);
    Player* enemy = addPlayer(level, 900.0f, 800.0f, 3);
    std::set<size_t> counts;
    for (int round = 0; round < 12; ++round) {
        const size_t before = monstersOn(level).size();
        user->enemy = round % 2 ? enemy : nullptr;
        use(user, "CallPack", nullptr);
        const std::vector<Actor*> now = monstersOn(level);
        counts.insert(now.size() - before);
        for (size_t i = before; i < now.size(); ++i) {
            EXPECT_EQ(now[i]->getMonsterType(), type("MarshHound"));
            EXPECT_EQ(now[i]->getStat(kCharacterStatLevel), 5) << "the user's level";
            EXPECT_FALSE(now[i]->isRespawnable());
            EXPECT_LE(now[i]->getPosition().getDistanceTo(user->getPosition()),
                      7.0f * gGameDefinitions->getGridSize() * 1.5f);
        }
    }
    EXPECT_EQ(counts, (std::set<size_t>{2, 3, 4}));

    // A monster of the archetype each, here where the pack leaves room; a
    // count of 0 summons nobody.
    user = caller(1600.0f, 1600.0f);
    const size_t before = monstersOn(level).size();
    use(user, "CallDead", nullptr);
    const std::vector<Actor*> dead = monstersOn(level);
    ASSERT_EQ(dead.size(), before + 2);
    EXPECT_EQ(dead.back()->getArchetype()->entry->getName(), "Restless");
    use(user, "CallNobody", nullptr);
    EXPECT_EQ(monstersOn(level).size(), before + 2);
}

TEST_F(SkillSummonTest, HateGoesToTheUserOrARandomVictimAndCanBeCalmed)
{
    Player* user = addPlayer(level, 600.0f, 600.0f, 3);
    Actor* monster = hound(640.0f, 600.0f);
    use(user, "Taunt", monster);
    // Hate and silent hate both count against the user.
    EXPECT_FLOAT_EQ(monster->getThreat(user), 7.0f);
    use(user, "Calm", monster);
    EXPECT_FLOAT_EQ(monster->getThreat(user), 3.5f);

    // Alone, the random victim is the user; with another creature near it is that one.
    Actor* other = hound(1500.0f, 1500.0f);
    use(user, "Mislead", other);
    EXPECT_FLOAT_EQ(other->getThreat(user), 5.0f);
    Player* bystander = addPlayer(level, 1540.0f, 1500.0f, 3);
    use(user, "Mislead", other);
    EXPECT_FLOAT_EQ(other->getThreat(bystander), 5.0f);
    EXPECT_FLOAT_EQ(other->getThreat(user), 5.0f);
}

TEST_F(SkillSummonTest, AHowlSetsTheFactionsMonstersNearOnTheUsersEnemy)
{
    Caller* user = caller(1000.0f, 1000.0f);
    Player* enemy = addPlayer(level, 1100.0f, 1000.0f, 3);
    Actor* near = hound(1100.0f, 1150.0f);
    Actor* far = hound(1700.0f, 1700.0f);
    Actor* dead = gSpawnSystem->spawnMonsterOfType(Position(level, Vector2(900.0f, 1000.0f)), type("BarrowShade"), 4,
                                                   kMonsterRarityNormal);
    use(user, "Howl", nullptr);
    EXPECT_EQ(near->getThreat(enemy), 0.0f) << "no enemy, no call";
    user->enemy = enemy;
    use(user, "Howl", nullptr);
    EXPECT_FLOAT_EQ(near->getThreat(enemy), 1.0f);
    EXPECT_EQ(far->getThreat(enemy), 0.0f);
    EXPECT_EQ(dead->getThreat(enemy), 0.0f) << "not of the wilds";
}

TEST_F(SkillSummonTest, NewPowerupsAreTheRarestUsableOfTheDrawsInTheFirstOccupiedCountOfSlots)
{
    Player* user = addPlayer(level, 600.0f, 600.0f, 3);
    InventoryBase* bag = user->getInventory();
    ASSERT_NE(bag, nullptr);
    ASSERT_GE(bag->getBagSize(kInventoryGroupIndexMain), 3);
    // An empty bag still fills its first slot; of the level's usable items
    // the tonic and the bread are the rarest (1.5), the draught commoner (2).
    use(user, "Reroll", nullptr);
    const auto* first = static_cast<const Item*>(bag->getItem(kInventoryGroupIndexMain, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->canBeUsedFromInventory());
    EXPECT_FLOAT_EQ(first->spawnChance, 1.5f);
    EXPECT_EQ(bag->getItem(kInventoryGroupIndexMain, 1), nullptr);

    // One occupied slot of three: only the first is drawn anew.
    Item* kept = CreatureTest::newItem("HealingDraught");
    bag->deleteItem(kInventoryGroupIndexMain, 0);
    bag->putItem(kInventoryGroupIndexMain, 2, kept);
    use(user, "Reroll", nullptr);
    EXPECT_NE(bag->getItem(kInventoryGroupIndexMain, 0), nullptr);
    EXPECT_EQ(bag->getItem(kInventoryGroupIndexMain, 1), nullptr);
    EXPECT_EQ(bag->getItem(kInventoryGroupIndexMain, 2), kept);
}
