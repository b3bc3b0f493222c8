// A fight on the sample content, headless: a wolf of the wilds with a burning
// knife and a barrow skeleton trade blows through their melee events until one
// falls, with a player standing by to read the damage.
#include <algorithm>

#include "engine/core/Markup.h"
#include "game/actors/FactionSystem.h"
#include "tests/game/actors/CombatFixture.h"

namespace {

// A creature with the enemy the test gives it, as an actor would choose one.
class Fighter : public Sentient {
public:
    Entity* getEnemy() const override { return enemy; }
    bool canMove() const override { return true; }
    bool isInanimate() const override { return false; }
    void raiseRecord(int damage) override { blows.push_back(damage); }

    Entity* enemy = nullptr;
    std::vector<int> blows;
};

class CombatScenarioTest : public CombatTest {};

} // namespace

TEST_F(CombatScenarioTest, HostileCreaturesFightToAKill)
{
    auto* wolf = addCreature<Fighter>("ClassMonsterGeneric", 500, 500, 10, new Fighter());
    auto* skeleton = addCreature<Fighter>("ClassMonsterGeneric", 520, 500, 4, new Fighter());
    // The monsters' own attributes come with the actors: these stand in.
    const int wolfAttributes[] = {24, 22, 30, 6, 6};
    const int skeletonAttributes[] = {12, 10, 60, 4, 4};
    for (int i = 0; i < kBaseAttributeCount; ++i) {
        wolf->getStats()->set(i, wolfAttributes[i]);
        skeleton->getStats()->set(i, skeletonAttributes[i]);
    }
    wolf->updateStats(true);
    skeleton->updateStats(true);
    wolf->setFaction("Wilds");
    skeleton->setFaction("Barrows");
    ASSERT_EQ(gFactionSystem->getAttitude(wolf, skeleton), kFactionAttitudeHate);
    ASSERT_EQ(gFactionSystem->getAttitude(skeleton, wolf), kFactionAttitudeHate);
    // The pack leader's fang, which no monster class may wield of its own.
    wolf->getExtraItemRequirements().push_back(kItemRequirementWeaponDagger);
    ASSERT_EQ(wolf->placeItem(newItem("GreymawsFang"), kInventoryGroupIndexEquipment), 0);
    wolf->updateStats(true);
    wolf->enemy = skeleton;
    skeleton->enemy = wolf;
    Player* witness = addWitness(540, 500);
    const int wilds = gFactionSystem->getFactionIndex("Wilds");
    const int barrows = gFactionSystem->getFactionIndex("Barrows");
    const int court = gFactionSystem->getFactionIndex("HollowCourt");
    const float barrowsToWilds = gFactionSystem->getReputation(barrows, wilds);
    const float courtToWilds = gFactionSystem->getReputation(court, wilds);
    const int xp = wolf->getStat(kCharacterStatXp);

    bool burnt = false;
    int burns = 0;     // steps in which the skeleton lost health to no blow
    int overshown = 0; // steps that showed more than their blows and ticks
    int step = 0;
    // A blow every 1.4 s and every 1.8 s, the sample archetypes' attack times.
    for (; step < 2000 && skeleton->isAlive() && wolf->isAlive(); ++step) {
        if (step % 28 == 0)
            wolf->attack();
        if (step % 36 == 18)
            skeleton->attack();
        const int health = skeleton->getHealth();
        const size_t blows = wolf->blows.size();
        const auto ticking = static_cast<size_t>(skeleton->getNumStatusEffects());
        const size_t shown = textsTo(witness, dmg(skeleton, "")).size();
        steps(1);
        burnt = burnt || !effectsOf(skeleton, "StatusEffectBasicFire").empty();
        burns += skeleton->getHealth() < health && wolf->blows.size() == blows ? 1 : 0;
        // A step shows each blow and at most a tick of each effect the skeleton
        // bears (the burning, the bleeding of a deep wound).
        overshown += textsTo(witness, dmg(skeleton, "")).size() - shown > wolf->blows.size() - blows + ticking ? 1 : 0;
    }
    ASSERT_TRUE(skeleton->isDead()) << "after " << step << " steps the wolf has " << wolf->getHealth();
    EXPECT_TRUE(wolf->isAlive());

    // Every blow and every burn was shown.
    const std::vector<std::string> texts = textsTo(witness, dmg(skeleton, ""));
    const auto landed = static_cast<size_t>(
        std::count_if(wolf->blows.begin(), wolf->blows.end(), [](int damage) { return damage > 0; }));
    EXPECT_GE(texts.size(), landed + static_cast<size_t>(burns));
    EXPECT_EQ(overshown, 0);
    EXPECT_FALSE(wolf->blows.empty());
    EXPECT_FALSE(skeleton->blows.empty());
    EXPECT_TRUE(burnt);
    EXPECT_GT(burns, 0) << "the burns ticked";
    // The skeleton's burning ends with it.
    steps(1);
    EXPECT_TRUE(effectsOf(skeleton, "StatusEffectBasicFire").empty());

    // A whole share of the kill at the skeleton's level, told to the witness.
    const int gain = static_cast<int>(100.0f * gGameDefinitions->getGoalMult(10, 4));
    EXPECT_EQ(wolf->getStat(kCharacterStatXp), xp + gain);
    const std::vector<std::string> wolfTexts = textsTo(witness, dmg(wolf, ""));
    EXPECT_NE(std::find(wolfTexts.begin(), wolfTexts.end(),
                        dmg(wolf, makeMarkupCode('f', 6) + String::format("+%d$$xp$$", gain))),
              wolfTexts.end());
    // The barrows hold the kill against the wilds; the court, fond of them, a share.
    EXPECT_FLOAT_EQ(gFactionSystem->getReputation(barrows, wilds), barrowsToWilds + gFactionSystem->getChangePerKill());
    EXPECT_FLOAT_EQ(gFactionSystem->getReputation(court, wilds),
                    courtToWilds +
                        0.01f * gFactionSystem->getReputation(court, barrows) * gFactionSystem->getChangePerKill());
    EXPECT_LT(gFactionSystem->getReputation(barrows, wilds), barrowsToWilds);
}
