// Loot on the sample world: items fall onto open ground near the dead, lie for
// their time unless made to stay, and announce the rare ones.
#include <memory>

#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/server/SpawnSystem.h"
#include "tests/game/server/GameWorldFixture.h"

namespace {

// Puts the spawn system on top of the world fixture, with settings that decide the rarity in
// advance, so the tests can name the item that must fall.
class Loot : public PlayWorldTest {
protected:
    // The choice has to be made in the constructor, because SetUp already asks for the database
    // text that depends on it.
    explicit Loot(bool rich = true) : rich_(rich) {}

    void SetUp() override
    {
        PlayWorldTest::SetUp();
        // A fatal failure in the base SetUp returns here as well, and without this check the spawn
        // system would be built on a half-made game.
        if (HasFatalFailure())
            return;
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
        openField(0);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, while the game and the database still exist.
        SpawnSystem::destroy();
        PlayWorldTest::TearDown();
    }
    // Every climb to Unique succeeds, so loot is the sample's one unique; a
    // trophy only kills drop lies at levels no sample item reaches.
    std::string extraDatabase() const override
    {
        const std::string trophy = "Trophy { Base ItemDefaults Name \"Trophy\" ItemType Other SpawnChance 1000 "
                                   "MinLevel 40 MaxLevel 60 OnlySpawnFromKills 1 }\n";
        // A Common chance of 0 ends the climb at Normal, so loot comes from the base items, where
        // the trophy is.
        if (!rich_)
            return trophy + "PlainLoot overrides SpawnSystem { ItemCommonChance 0 }\n";
        // The Artifact chance of 0 stops the climb right at Unique, which makes the result
        // certain.
        return trophy + "RichLoot overrides SpawnSystem { ItemCommonChance 100 ItemUncommonChance 100 "
                        "ItemRareChance 100 ItemVeryRareChance 100 ItemSetChance 100 ItemUniqueChance 100 "
                        "ItemArtifactChance 0 }\n";
    }
    static std::vector<ItemGround*> grounds()
    {
        std::vector<ItemGround*> out;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (auto* g = dynamic_cast<ItemGround*>(gGame->getEntity(i)))
                out.push_back(g);
        return out;
    }
    static Position centre() { return cellCentre(0, 64, 64); }

    bool rich_;
};

class PlainLoot : public Loot {
protected:
    PlainLoot() : Loot(false) {}
};

TEST_F(Loot, ItemsThatFallIntoTheWorldLieOnTheGroundForTheirTime)
{
    Entity* source = addAt(0, centre().x, centre().y, new Sentient());
    // The chance is 1 and both bounds of the count are 3, so exactly three items must fall.
    gSpawnSystem->dropLoot(1.0f, 3, 3, 7, 0, 0, 1.0f, centre(), nullptr, source);
    const std::vector<ItemGround*> lying = grounds();
    ASSERT_EQ(lying.size(), 3u);
    for (const ItemGround* ground : lying) {
        EXPECT_EQ(ground->getItem()->getDefinition(), entry("GreymawsFang"));
        // A lying time above zero marks an item that will vanish again, in contrast to the placed
        // one tested further down.
        EXPECT_GT(ground->getLyingTime(), 0.0f);
        EXPECT_LT(ground->getPosition().getDistanceTo(centre()), 200.0f);
    }
    // A unique announces itself where it lands.
    int announced = 0;
    // Other sounds may be recorded too, so only the unique's own file is counted, one for each
    // item.
    for (const RecordingLink::Sound& sound : link.sounds)
        if (sound.file == "Sounds/Items/uniqueSpawn.ogg") {
            EXPECT_FLOAT_EQ(sound.range, 150.0f);
            ++announced;
        }
    EXPECT_EQ(announced, 3);
}

TEST_F(Loot, NothingFallsWhenTheDrawMissesTheChance)
{
    for (int i = 0; i < 20; ++i)
        gSpawnSystem->dropLoot(0.0f, 2, 2, 7, 0, 0, 1.0f, centre(), nullptr, nullptr);
    EXPECT_TRUE(grounds().empty());
}

TEST_F(PlainLoot, WhatOnlyAKillMayDropNeverComesOutOfAChest)
{
    Entity* chest = addAt(0, centre().x, centre().y);
    // Level 50 lies within the trophy's 40 to 60, so it is the one candidate. The source is a
    // plain entity, which does not count as a kill, and nothing falls even though the chance is 1.
    gSpawnSystem->dropLoot(1.0f, 2, 2, 50, 0, 0, 1.0f, centre(), nullptr, chest);
    EXPECT_TRUE(grounds().empty());
    // The same call with a Sentient as its source brings two trophies, so the source alone makes
    // the difference.
    Entity* monster = addAt(0, centre().x, centre().y, new Sentient());
    gSpawnSystem->dropLoot(1.0f, 2, 2, 50, 0, 0, 1.0f, centre(), nullptr, monster);
    const std::vector<ItemGround*> lying = grounds();
    ASSERT_EQ(lying.size(), 2u);
    EXPECT_EQ(lying[0]->getItem()->getDefinition(), entry("Trophy"));
}

TEST_F(Loot, PlacedItemsStayAndRandomItemsOfAnEntryFall)
{
    // The third entry is the guard, and the last argument decides whether the item falls or is
    // placed. A placed one has no lying time and is saved with the world.
    Item* guarded = gSpawnSystem->createItem(entry("OakShield"), centre(), entry("GreyWolf"), false);
    ASSERT_NE(guarded, nullptr);
    EXPECT_TRUE(guarded->hasGuardMonster());
    ASSERT_NE(guarded->getGround(), nullptr);
    EXPECT_FALSE(guarded->getGround()->getLyingTime() > 0.0f);
    EXPECT_TRUE(guarded->getGround()->shouldSave());

    Item* dropped = gSpawnSystem->dropRandomItem(entry("LeatherCap"), centre());
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->getDefinition(), entry("LeatherCap"));
    EXPECT_GT(dropped->getGround()->getLyingTime(), 0.0f);

    EXPECT_EQ(gSpawnSystem->createItem(nullptr, centre(), nullptr, false), nullptr);
    // Off every level there is no ground to lie on.
    EXPECT_EQ(gSpawnSystem->createItem(entry("OakShield"), Position(-1, Vector2()), nullptr, true), nullptr);
    // The shield and the cap are all that lies there, so the two refused calls left nothing
    // behind.
    EXPECT_EQ(grounds().size(), 2u);
}

class SampleSpawn : public GameTest {};

TEST_F(SampleSpawn, TheSampleFillsEveryPoolAndLoadsWithoutAComplaint)
{
    // The capture must exist before the system does, so that complaints from both its creation and
    // its loading are counted.
    ReportCapture capture;
    SpawnSystem::create();
    gSpawnSystem->loadSettings();
    EXPECT_EQ(capture.count(), 0u) << capture.joined();
    for (int pool :
         {SpawnSystem::kPoolBaseItems, SpawnSystem::kPoolSetItems, SpawnSystem::kPoolUniqueItems,
          SpawnSystem::kPoolPrefixes, SpawnSystem::kPoolSuffixes, SpawnSystem::kPoolMinorEnhancements,
          SpawnSystem::kPoolEnhancements, SpawnSystem::kPoolMajorEnhancements, SpawnSystem::kPoolNpcEnhancements})
        EXPECT_GT(gSpawnSystem->getPool(pool).count(), 0) << pool;
    // The quality variants drop beside their items.
    bool variant = false;
    const SpawnPool& bases = gSpawnSystem->getPool(SpawnSystem::kPoolBaseItems);
    for (int i = 0; i < bases.count(); ++i)
        variant = variant || bases.at(i).entry->getName() == "LeatherCap-Fine";
    EXPECT_TRUE(variant);
    // Monsters up to the sample's levels find loot, and so do their magic items.
    for (int level = 1; level <= 20; ++level) {
        std::unique_ptr<Item> item(
            gSpawnSystem->createRandomItem(level, 50, -1, -1, -1.0f, -1, nullptr, kItemRarityNormal));
        EXPECT_NE(item, nullptr) << level;
    }
    // This fixture does not know the spawn system, so the test takes it down itself. The items
    // made above are already gone, each at the end of its round.
    SpawnSystem::destroy();
}

} // namespace
