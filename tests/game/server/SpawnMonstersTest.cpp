// Monsters the spawn system makes on the sample content: the version a rarity
// asks for, the rarity enhancement and the enchantments, the wandering
// recruits, block population, layout monsters and respawns.
#include <algorithm>

#include "game/quests/Quest.h"
#include "game/world/Area.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

// Asks the spawn system and the game for monsters and checks the type, rarity, level and effects
// that come out, and where blocks, layouts, quests and respawns put them. Tests that create an
// actor without placing it delete it themselves; those that place one first load a wild level and
// leave the actor to the game. effectNames feeds countEnchantments and hasEffect, so both judge a
// monster by the names of its status effects. The derived fixtures change only the database text
// from extraDatabase, so the same calls run under other chances or distances.
class SpawnMonsters : public SpawnWorldTest {
protected:
    // The barrows' shade as a block's layout may name it.
    std::string extraDatabase() const override { return "LayoutShade overrides BarrowShade { ObjectType Monster }\n"; }
    // The enchantments drawn from the pools: every enhancement but the rarity's.
    static int countEnchantments(const Actor* monster)
    {
        // Searching backwards from position 0 can match only at the start, so both conditions are
        // prefix tests. EnhancementHardy counts, EnhancementRarityRare does not, and an effect
        // without the Enhancement prefix is ignored. EnhancementRecruitBasic would count too, as
        // would an effect that has ended but is still held.
        int n = 0;
        for (const std::string& name : effectNames(monster))
            n += name.rfind("EnhancementRarity", 0) != 0 && name.rfind("Enhancement", 0) == 0 ? 1 : 0;
        return n;
    }
    static bool hasEffect(const Actor* monster, const std::string& name)
    {
        // The list comes back by value, so it is kept in a local: begin and end must belong to the
        // same vector.
        const std::vector<std::string> names = effectNames(monster);
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST_F(SpawnMonsters, TheRarityTakesTheTypesUniqueOrLegendVersionOrFallsBack)
{
    // The type and the asked rarity go into createMonster; the made type and the rarity are what
    // the actor must report. They differ where a unique or legend version replaces the type, or
    // where the rarity falls back.
    struct Case {
        const char* type;
        MonsterRarity asked;
        const char* made;
        MonsterRarity rarity;
    };
    const Case cases[] = {
        {"GreyWolf", kMonsterRarityUnique, "OldGreymaw", kMonsterRarityUnique},
        {"OldGreymaw", kMonsterRarityUnique, "OldGreymaw", kMonsterRarityUnique},
        {"BarrowSkeleton", kMonsterRarityLegend, "AshenLich", kMonsterRarityLegend},
        // No legend version: the unique rule follows.
        {"GreyWolf", kMonsterRarityLegend, "OldGreymaw", kMonsterRarityUnique},
        // Neither: a very rare monster of the type itself.
        {"MarshHound", kMonsterRarityLegend, "MarshHound", kMonsterRarityVeryRare},
        {"MarshHound", kMonsterRarityUnique, "MarshHound", kMonsterRarityVeryRare},
        {"MarshHound", kMonsterRarityRare, "MarshHound", kMonsterRarityRare},
    };
    for (const Case& c : cases) {
        // The 7 is the level the monster must have whichever version is made, so a switch from
        // GreyWolf to OldGreymaw must not change it.
        Actor* monster = gSpawnSystem->createMonster(type(c.type), c.asked, 7, false, false);
        ASSERT_NE(monster, nullptr) << c.type;
        EXPECT_EQ(monster->getMonsterType(), type(c.made)) << c.type << " " << c.asked;
        EXPECT_EQ(monster->getRarity(), c.rarity) << c.type << " " << c.asked;
        EXPECT_EQ(monster->getStat(kCharacterStatLevel), 7);
        EXPECT_EQ(monster->getHealth(), monster->getMaxHealth()) << "healed in full";
        delete monster;
    }
    // Without a type there is nothing to make: the result is null, not a monster of some default
    // type.
    EXPECT_EQ(gSpawnSystem->createMonster(nullptr, kMonsterRarityRare, 3, false, false), nullptr);
}

TEST_F(SpawnMonsters, EnchantmentsFollowTheRarityAndNonPlayerCharactersGetMoreButNoRarityEnhancement)
{
    // The noEnchantments flag is the last argument of createMonster. The number of enchantments
    // does not rise steadily with the rarity: an uncommon hound has two, a rare one has one. A
    // recruit gets two more than the hound from rare upwards, 1 + 2 = 3 and 2 + 2 = 4, but the
    // same single one when common.
    struct Case {
        const char* type;
        MonsterRarity rarity;
        bool noEnchantments;
        int enchantments;
        const char* rarityEnhancement; // null: none
    };
    const Case cases[] = {
        {"MarshHound", kMonsterRarityNormal, false, 0, nullptr},
        {"MarshHound", kMonsterRarityCommon, false, 1, "EnhancementRarityCommon"},
        {"MarshHound", kMonsterRarityUncommon, false, 2, "EnhancementRarityUncommon"},
        {"MarshHound", kMonsterRarityRare, false, 1, "EnhancementRarityRare"},
        {"MarshHound", kMonsterRarityVeryRare, false, 2, "EnhancementRarityVeryRare"},
        {"MarshHound", kMonsterRarityBoss, false, 0, "EnhancementRarityBoss"},
        // Without enchantments the rarity still shows.
        {"MarshHound", kMonsterRarityRare, true, 0, "EnhancementRarityRare"},
        {"RecruitSellsword", kMonsterRarityRare, false, 3, nullptr},
        {"RecruitSellsword", kMonsterRarityVeryRare, false, 4, nullptr},
        {"RecruitSellsword", kMonsterRarityCommon, false, 1, nullptr},
    };
    for (const Case& c : cases) {
        Actor* monster = gSpawnSystem->createMonster(type(c.type), c.rarity, 8, false, c.noEnchantments);
        ASSERT_NE(monster, nullptr);
        EXPECT_EQ(countEnchantments(monster), c.enchantments) << c.type << " " << c.rarity;
        // All five names are tried on each monster, so a wrong rarity enhancement fails as well as
        // a lacking one. The null check must come first in the expected value, since a std::string
        // may not be compared with a null pointer.
        for (const char* rarity : {"Common", "Uncommon", "Rare", "VeryRare", "Boss"}) {
            const std::string name = std::string("EnhancementRarity") + rarity;
            EXPECT_EQ(hasEffect(monster, name), c.rarityEnhancement && name == c.rarityEnhancement)
                << c.type << " " << c.rarity << " " << name;
        }
        delete monster;
    }
}

// Puts the chances a derived fixture names into the spawn system's entry. They are assigned in the
// constructor, which the test framework runs before SetUp, so the text is complete when the
// settings are loaded.
class EnchantmentChances : public SpawnMonsters {
protected:
    std::string extraDatabase() const override { return "Chances overrides SpawnSystem { " + chances + " }\n"; }
    std::string chances;
};

// A normal chance of 0 rules out the minor pool. The major chance works downwards: at 0 the major
// pool is drawn from, at 100 the pool of enhancements that are neither minor nor major.
class AlwaysMajor : public EnchantmentChances {
protected:
    AlwaysMajor() { chances = "MonsterEnchantmentNormalChance 0 MonsterEnchantmentMajorChance 0"; }
};

// At 100 the minor pool is drawn from each time for a rare monster, so the major chance need not
// be set.
class AlwaysMinor : public EnchantmentChances {
protected:
    AlwaysMinor() { chances = "MonsterEnchantmentNormalChance 100"; }
};

TEST_F(AlwaysMajor, RareMonstersGetMajorEnchantmentsAndNoneWhereTheLevelHasNone)
{
    // Proves that the override reached the spawn system before anything is concluded from the
    // random draws.
    ASSERT_EQ(gSpawnSystem->getMonsterEnchantmentNormalChance(), 0);
    // Each draw is random, so ten monsters are made. Level 6 is high enough for the major
    // enchantments, which start at 5.
    for (int i = 0; i < 10; ++i) {
        Actor* monster = gSpawnSystem->createMonster(type("MarshHound"), kMonsterRarityVeryRare, 6, false, false);
        for (const std::string& name : effectNames(monster))
            EXPECT_TRUE(name == "EnhancementRarityVeryRare" || name == "EnhancementBerserk" ||
                        name == "EnhancementWarded")
                << name;
        // The names alone would also pass for a monster that got no enchantment at all, so the
        // number is checked too.
        EXPECT_EQ(countEnchantments(monster), 2);
        delete monster;
    }
    // The major ones start at level 5: every attempt fails below.
    Actor* low = gSpawnSystem->createMonster(type("MarshHound"), kMonsterRarityVeryRare, 2, false, false);
    // A draw that finds nothing is not made up for from the minor pool. The monster is still made,
    // only without enchantments.
    EXPECT_EQ(countEnchantments(low), 0);
    delete low;
}

TEST_F(AlwaysMinor, RareMonstersGetMinorEnchantments)
{
    // The same level as in the major test, so only the chance explains why the other pair of names
    // appears.
    for (int i = 0; i < 10; ++i) {
        Actor* monster = gSpawnSystem->createMonster(type("MarshHound"), kMonsterRarityRare, 6, false, false);
        for (const std::string& name : effectNames(monster))
            EXPECT_TRUE(name == "EnhancementRarityRare" || name == "EnhancementHardy" ||
                        name == "EnhancementSwiftFooted")
                << name;
        delete monster;
    }
}

TEST_F(SpawnMonsters, WanderingRecruitsComeByTheLevelsNpcChanceAndRecruitRecordsGetPlainOnes)
{
    // The town's area brings recruits every time, and has no monsters of its own.
    std::set<std::string> archetypes;
    // Forty draws make it very unlikely to miss one of the four archetypes: if they are equally
    // likely, some archetype stays unseen about 4 times in 100,000 runs.
    for (int i = 0; i < 40; ++i) {
        Actor* recruit = gSpawnSystem->createRandomMonster(0, 1.0f, false, kMonsterRarityNormal);
        ASSERT_NE(recruit, nullptr);
        // A set, because the archetypes repeat and their order is random; only which ones appeared
        // matters.
        archetypes.insert(recruit->getArchetype()->entry->getName().c_str());
        EXPECT_TRUE(recruit->isNpc());
        EXPECT_TRUE(hasEffect(recruit, "EnhancementRecruitBasic"));
        EXPECT_EQ(recruit->getStat(kCharacterStatLevel), gWorld->getLevel(0)->monsterLevel);
        delete recruit;
    }
    EXPECT_EQ(archetypes,
              (std::set<std::string>{"ArchetypeNpcPotentialRecruitWarrior", "ArchetypeNpcPotentialRecruitRogue",
                                     "ArchetypeNpcPotentialRecruitMage", "ArchetypeNpcPotentialRecruitPriest"}));
    // The same call with 0 instead of 1 yields nothing, so callers of createRandomMonster must
    // expect null even on a valid level.
    EXPECT_EQ(gSpawnSystem->createRandomMonster(0, 0.0f, false, kMonsterRarityNormal), nullptr);

    // Here the level is given by the caller, 9, and not taken from the area as it is for the
    // wandering recruits above.
    Actor* record = gSpawnSystem->createRecruitMonster(0, 9);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getStat(kCharacterStatLevel), 9);
    EXPECT_EQ(record->getRarity(), kMonsterRarityNormal);
    // The whole list is compared, so a rarity enhancement or a drawn enchantment on top of the
    // basic one would fail.
    EXPECT_EQ(effectNames(record), (std::vector<std::string>{"EnhancementRecruitBasic"}));
    delete record;
    // Beyond every recruit type's levels nothing is made.
    EXPECT_EQ(gSpawnSystem->createRecruitMonster(0, 90), nullptr);
}

TEST_F(SpawnMonsters, AForcedBlockGetsRandomMonstersOfItsLevelInsideIt)
{
    const int level = wildLevel();
    // wildLevel returns -1 when no area has monsters, and 0 is the town; neither may go on to
    // loadLevel.
    ASSERT_GT(level, 0);
    loadLevel(level);
    addPlayer(level, 50.0f, 50.0f);
    const Vector2 block = gGameDefinitions->getBlockSize();
    // Two and a half blocks along x and one and a half along y is the middle of the block in
    // column 2 and row 1, counted from zero.
    const Position corner(level, Vector2(block.x * 2.5f, block.y * 1.5f));
    ASSERT_TRUE(game->spawnBlock(corner, true));
    const std::vector<Actor*> placed = monstersOn(level);
    ASSERT_FALSE(placed.empty());
    for (const Actor* m : placed) {
        EXPECT_TRUE(gWorld->getLevel(level)->usesMonsterType(m->getMonsterType())) << m->getMonsterType()->name.c_str();
        // Column 2 reaches from 2 to 3 block widths, and half a block is allowed on either side.
        // With blocks 100 wide, x may lie from 150 up to but not including 350. Only x is checked.
        EXPECT_GE(m->getPosition().x, block.x * 2.0f - block.x * 0.5f);
        EXPECT_LT(m->getPosition().x, block.x * 3.0f + block.x * 0.5f);
        EXPECT_EQ(m->getHome().level, level);
    }
    // Once marked, never again.
    EXPECT_TRUE(game->spawnBlock(corner, true));
    EXPECT_EQ(monstersOn(level).size(), placed.size());
}

TEST_F(SpawnMonsters, ALayoutMonsterIsItsTypeAtItsLowestLevelWithTheModelAndTheLevelKnowsIt)
{
    const int level = wildLevel();
    loadLevel(level);
    const std::string path = "Models/Test/barrowShade.mdl";
    // A small model file whose ObjectType line names the monster type. That line is what ties the
    // placed model to BarrowShade.
    tmp.write("app/Assets/" + path,
              "type 3d\ndir Models/Props\nskeleton crate.mds\nmesh crate.mdm\n"
              "skin crate.skn\nObjectType BarrowShade\nanimations\n{\n\tidle crate_idle\n\t{\n\t}\n}\n");
    ResourceHandle model;
    gResourceSystem->request(path, model);
    const MonsterType* shade = type("BarrowShade");
    // The type must not be among the area's chosen ones yet, or the same search after the
    // placement would prove nothing. find gives an index, negative when absent, and the cast is
    // needed because the list holds non-const pointers.
    ASSERT_FALSE(gWorld->getLevel(level)->area->getChosenTypes().find(const_cast<MonsterType*>(shade)) >= 0);
    auto* monster = dynamic_cast<Actor*>(gSpawnSystem->placeObjectFromModel(level, 6, 6, model, 2));
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->getMonsterType(), shade);
    EXPECT_EQ(monster->getRarity(), kMonsterRarityNormal) << "the type's own rarity";
    // The level comes from the type's own minimum, not from the monster level of the area it is
    // placed in.
    EXPECT_EQ(monster->getStat(kCharacterStatLevel), shade->getMinLevel());
    EXPECT_EQ(monster->getModelName(), path);
    EXPECT_EQ(monster->getDirection(), 2);
    EXPECT_TRUE(gWorld->getLevel(level)->area->getChosenTypes().find(const_cast<MonsterType*>(shade)) >= 0);
    // The actor is already registered under its entity number. It belongs to the running game and
    // must not be deleted here.
    EXPECT_EQ(game->getEntity(monster->getEntityNumber()), monster);
}

TEST_F(SpawnMonsters, AQuestsMonsterGoesIntoARandomUnspawnedBlockWithoutMarkingIt)
{
    const int level = wildLevel();
    loadLevel(level);
    GameLevelData& record = *game->getLevelData(level);
    const int blocks = gGameDefinitions->getBlocksPerLevelX() * gGameDefinitions->getBlocksPerLevelY();
    // Starts at 1, so block 0 is the only one left unspawned and the random choice has a single
    // possible outcome.
    for (int b = 1; b < blocks; ++b)
        game->markBlockSpawned(record, b);
    int block = -1;
    // The block argument is an output: it goes in as -1 and comes back as the index of the chosen
    // block.
    Actor* monster = game->spawnInRandomBlock(type("BarrowShade"), level, block, 4);
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(block, 0) << "the one block not yet spawned";
    // The mark must stay off, since a marked block gets no monsters of its own from spawnBlock
    // later.
    EXPECT_FALSE(Game::isBlockSpawned(record, 0));
    EXPECT_EQ(monster->getMonsterType(), type("BarrowShade"));
    EXPECT_EQ(monster->getStat(kCharacterStatLevel), 4);
    int level2 = -1, at = -1;
    // Works the block out again from where the monster stands, so the reported index is not simply
    // believed.
    game->getBlockIndex(monster->getPosition(), level2, at);
    EXPECT_EQ(at, 0);
    block = -1;
    // An invalid level gives null instead of a monster somewhere else.
    EXPECT_EQ(game->spawnInRandomBlock(type("BarrowShade"), -1, block, 4), nullptr);
}

TEST_F(SpawnMonsters, AKilledMonsterWaitsToRespawnWhileNoQuestHoldsItsLevel)
{
    const int level = wildLevel();
    loadLevel(level);
    addPlayer(level, 50.0f, 50.0f);
    Actor* monster = gSpawnSystem->spawnMonsterOfType(Position(level, Vector2(900.0f, 900.0f)), type("MarshHound"), 3,
                                                      kMonsterRarityNormal);
    ASSERT_NE(monster, nullptr);
    // The monster already stands there, so this also shows that it does not get in its own way.
    EXPECT_TRUE(gSpawnSystem->canSpawnMonsterAt(monster, monster->getPosition()));
    monster->kill();
    steps(1);
    GameLevelData& record = *game->getLevelData(level);
    // One step after the kill the level's record holds exactly one respawn for it.
    ASSERT_EQ(record.respawns.size(), 1u);
    const float wait = gGameDefinitions->getMonsterRespawnTime();
    // The wait may differ from the setting by a twentieth and a little more: for a setting of 100,
    // anything from 94.95 to 105.05 passes.
    EXPECT_NEAR(record.respawns.front().delay.getRemaining(), wait, wait * 0.05f + 0.05f);
    // The respawn is tied to the monster's home, not to the place where it died.
    EXPECT_EQ(record.respawns.front().position.getDistanceTo(monster->getHome()), 0.0f);
    // Expired without a quest on the level: queued again with a fresh wait.
    float left = record.respawns.front().delay.getRemaining();
    // The remaining time falls step by step, so a rise over the last value seen means that the
    // respawn was queued again. The loop also ends when the number of respawns changes, and the
    // step limit keeps a respawn that never expires from hanging the test.
    for (int step = 0;
         step < 20000 && record.respawns.size() == 1 && !(record.respawns.front().delay.getRemaining() > left);
         ++step) {
        left = record.respawns.front().delay.getRemaining();
        steps(1);
    }
    ASSERT_EQ(record.respawns.size(), 1u);
    EXPECT_NEAR(record.respawns.front().delay.getRemaining(), wait, wait * 0.05f + 0.15f);
}

TEST_F(SpawnMonsters, ARespawnOnAQuestLevelKeepsItsDistanceToThePlayerAndTheCompanionsFollowingIt)
{
    const int level = wildLevel();
    loadLevel(level);
    // A quest holding the level, so that expired respawns may happen.
    auto* quest = new Quest();
    quest->level = 1;
    quest->targetCount = 1;
    quest->firstQuestLevel = level;
    game->addQuest(quest);
    // Without a quest on the level each expired respawn would just wait again, and the cases that
    // expect no respawn would pass for the wrong reason.
    ASSERT_TRUE(game->isQuestLevel(level));
    const float reach = gGameDefinitions->getRespawnMinPlayerDistance();
    // With a distance of 0 there would be no near position to test.
    ASSERT_GT(reach, 0.0f);
    const Position spot(level, Vector2(900.0f, 900.0f));
    Player* player = addPlayer(level, 900.0f - reach - 50.0f, 900.0f);
    Actor* companion = gSpawnSystem->spawnMonsterOfType(Position(level, Vector2(200.0f, 900.0f)), type("MarshHound"), 2,
                                                        kMonsterRarityNormal);
    ASSERT_NE(companion, nullptr);
    // A companionX of 0 leaves the companion where it stood. The player shares the spot's y, so
    // the difference in x is the distance. The companion stands 40 off that line: with a minimum
    // of 300, its near case is 280 along x, about 283 in all, and still too close. A player at
    // exactly the minimum does not hold the respawn back.
    struct Case {
        const char* what;
        float playerX;
        bool follows;
        float companionX;
        bool respawns;
    };
    const Case cases[] = {
        {"player and companion far", 900.0f - reach - 50.0f, true, 900.0f - reach - 10.0f, true},
        {"player just at the distance", 900.0f - reach, false, 0.0f, true},
        {"player near", 900.0f - reach + 20.0f, false, 0.0f, false},
        {"companion near", 900.0f - reach - 50.0f, true, 900.0f - reach + 20.0f, false},
        // Only a companion following the player counts.
        {"stranger near", 900.0f - reach - 50.0f, false, 900.0f - reach + 20.0f, true},
    };
    GameLevelData& record = *game->getLevelData(level);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->setPosition(Position(level, Vector2(c.playerX, 900.0f)));
        if (c.follows)
            player->addFollower(companion, 8);
        if (c.companionX > 0.0f)
            companion->setPosition(Position(level, Vector2(c.companionX, 860.0f)));
        // Confirms who leads the companion before the distance is judged, because the companion
        // and stranger cases rest on that alone.
        ASSERT_EQ(companion->getLeader() == player, c.follows);
        const std::vector<Actor*> before = monstersOn(level);
        // One respawn is left, due in half a second, and a single update of a whole second makes
        // it expire without running the game.
        record.respawns.clear();
        game->addRespawn(record, spot, 0.5f);
        record.updateRespawns(1.0f);
        if (c.respawns) {
            EXPECT_TRUE(record.respawns.empty());
            // updateRespawns does not hand the new monster over, so it is found as the one actor
            // absent from the list taken before.
            std::vector<Actor*> now = monstersOn(level);
            ASSERT_EQ(now.size(), before.size() + 1);
            Actor* back = nullptr;
            for (Actor* a : now)
                if (std::find(before.begin(), before.end(), a) == before.end())
                    back = a;
            ASSERT_NE(back, nullptr);
            EXPECT_LT(back->getPosition().getDistanceTo(spot), 200.0f);
            // Removed at once, so that the next case starts with the same monsters and a free
            // spot.
            game->deleteEntity(back, true);
        } else {
            ASSERT_EQ(record.respawns.size(), 1u);
            // The old delay of 0.5 is used up by the update, so more than a second left can only
            // be a new wait.
            EXPECT_GT(record.respawns.front().delay.getRemaining(), 1.0f) << "waits again";
            EXPECT_EQ(monstersOn(level).size(), before.size());
        }
        // Undoes addFollower, so that the next case begins with a companion nobody leads.
        player->removeFollower(companion);
    }
}

TEST_F(SpawnMonsters, NoMonstersLeftIgnoresSecretMonstersAndRecruits)
{
    // Before a level is loaded there are no monsters, and that counts as all killed.
    EXPECT_TRUE(game->areAllMonstersKilled());
    const int level = wildLevel();
    loadLevel(level);
    Actor* hound = gSpawnSystem->spawnMonsterOfType(Position(level, Vector2(600.0f, 600.0f)), type("MarshHound"), 2,
                                                    kMonsterRarityNormal);
    ASSERT_NE(hound, nullptr);
    EXPECT_FALSE(game->areAllMonstersKilled());
    // The same living hound is switched to a recruit and back, so only the flag can account for
    // the change in the answer.
    hound->setRecruit(true);
    EXPECT_TRUE(game->areAllMonstersKilled());
    hound->setRecruit(false);
    hound->kill();
    EXPECT_TRUE(game->areAllMonstersKilled());
}

TEST_F(SpawnMonsters, FreeMonsterTypesOfARarity)
{
    Array<MonsterType*> out;
    game->collectFreeMonsterTypes(kMonsterRarityUnique, 1, 30, out);
    // The expected types are looked up by name; the array holds non-const pointers, hence the
    // casts.
    Array<MonsterType*> uniques;
    for (const char* name : {"OldGreymaw", "MordrakeThePale", "SisterVesk", "Cairnfather", "HollowTam", "Brindlehide"})
        uniques.push_back(const_cast<MonsterType*>(type(name)));
    EXPECT_EQ(out, uniques);
    // The array still holds the uniques, and the result must be AshenLich alone: each call
    // replaces what was in it.
    game->collectFreeMonsterTypes(kMonsterRarityLegend, 1, 30, out);
    EXPECT_EQ(out, (Array<MonsterType*>{const_cast<MonsterType*>(type("AshenLich"))}));
    game->collectFreeMonsterTypes(kMonsterRarityRare, 1, 30, out);
    // No type is itself rare, so the list ends up empty. Rare monsters are made from ordinary
    // types by asking createMonster for the rarity.
    EXPECT_TRUE(out.empty());
}

} // namespace

namespace {

// Gives one archetype a minimum distance of 100 between its monsters. The text replaces that of
// SpawnMonsters, so LayoutShade does not exist here.
class SpreadBeasts : public SpawnMonsters {
protected:
    std::string extraDatabase() const override
    {
        return "SpreadBeasts overrides Beasts { MinDistanceFromSameType 100 }\n";
    }
};

TEST_F(SpreadBeasts, AMonsterKeepsItsArchetypesDistanceFromTheLivingOfItsKind)
{
    const int level = wildLevel();
    loadLevel(level);
    Actor* first = gSpawnSystem->spawnMonsterOfType(Position(level, Vector2(600.0f, 600.0f)), type("MarshHound"), 3,
                                                    kMonsterRarityNormal);
    ASSERT_NE(first, nullptr);
    // The position is read back from the monster, so the distances below hold even if it was not
    // put exactly where it was asked for.
    const Position spot = first->getPosition();
    // These two are only created, not placed, so they take up no room themselves and serve as
    // candidates for the question.
    Actor* second = gSpawnSystem->createMonster(type("WolfCub"), kMonsterRarityNormal, 3, false, true);
    Actor* shade = gSpawnSystem->createMonster(type("BarrowShade"), kMonsterRarityNormal, 3, false, true);
    // 60 is less than the 100 required and is refused, 140 is enough. WolfCub and MarshHound are
    // different types, so the distance goes by the archetype they share.
    EXPECT_FALSE(gSpawnSystem->canSpawnMonsterAt(second, spot + Vector2(60.0f, 0.0f)));
    EXPECT_TRUE(gSpawnSystem->canSpawnMonsterAt(second, spot + Vector2(140.0f, 0.0f)));
    EXPECT_TRUE(gSpawnSystem->canSpawnMonsterAt(shade, spot + Vector2(60.0f, 0.0f))) << "another archetype";
    EXPECT_FALSE(gSpawnSystem->canSpawnMonsterAt(nullptr, spot));
    first->kill();
    EXPECT_TRUE(gSpawnSystem->canSpawnMonsterAt(second, spot + Vector2(60.0f, 0.0f))) << "the dead keep no room";
    // The first monster was spawned into the game and stays with it; only the two unplaced ones
    // are deleted here.
    delete second;
    delete shade;
}

} // namespace
