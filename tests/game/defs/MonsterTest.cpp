/*
 * Loads creature definitions from text or a fixture and checks what the game reads out of them:
 * monster types, their archetypes and attachments. Types refer to archetypes and to one another by
 * name, so loading and linking come first and the queries by level, rarity and name are checked on
 * the result. The tests also cover random choices, stream references, kill values and the errors
 * for bad names. Tests on MonsterTest share the monsters fixture and a difficulty they can change;
 * those on CreatureDefsTest load small texts of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "CreatureDefsFixture.h"
#include "engine/core/Stats.h"
#include "engine/data/PackedData.h"
#include "game/defs/Attachment.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterBaseInfo.h"
#include "game/defs/MonsterType.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

// Read through currentDifficulty, which MonsterType is given as its source, so a test can change
// the difficulty in the middle by assigning here.
int gDifficulty = 0;
int currentDifficulty() { return gDifficulty; }

class MonsterTest : public CreatureDefsTest {
protected:
    // The base class sets up first, since defineFixture depends on it. The difficulty is a global
    // that keeps its value between tests, so it goes back to 0 here.
    void SetUp() override
    {
        CreatureDefsTest::SetUp();
        gDifficulty = 0;
        MonsterType::setWorldDifficultySource(currentDifficulty);
        d = &defineFixture("monsters");
    }
    // The source is static in MonsterType and is taken away before the base class tears down.
    void TearDown() override
    {
        MonsterType::setWorldDifficultySource(nullptr);
        CreatureDefsTest::TearDown();
    }
    MonsterType* type(const char* name) const { return d->findMonsterType(name); }
    MonsterArchetype* archetype(const char* name) const { return d->findMonsterArchetype(name); }

    const GameDefinitions* d = nullptr;
};

// Turns a list of types into a set of entry names, so that comparisons don't depend on the list's
// order. Duplicates fold into one.
std::set<String> names(const Array<MonsterType*>& types)
{
    std::set<String> out;
    for (const MonsterType* t : types)
        out.insert(t->entry->getName());
    return out;
}

} // namespace

// The one expected error comes from a unique version that names no type, and loading goes on after
// it. The typeIndex of a type equals its position in the table, and positions outside the table
// give null.
TEST_F(MonsterTest, LoadingReportsOnlyTheUnknownUniqueVersion)
{
    EXPECT_EQ(capture.errors(), std::vector<String>{"Unknown monster type Ghost!\n"});
    ASSERT_EQ(d->getNumMonsterTypes(), 7);
    ASSERT_EQ(d->getNumMonsterArchetypes(), 3);
    for (int i = 0; i < d->getNumMonsterTypes(); ++i)
        EXPECT_EQ(d->getMonsterType(i)->typeIndex, i);
    EXPECT_EQ(d->getMonsterType(7), nullptr);
    EXPECT_EQ(d->getMonsterType(-1), nullptr);
    EXPECT_EQ(d->getMonsterArchetype(3), nullptr);
    EXPECT_EQ(d->getMonsterArchetype(-1), nullptr);
    // Monster types are found whatever the case of the name, while the archetype lookup two lines
    // down needs the exact spelling.
    EXPECT_EQ(type("wOLF"), d->getMonsterType(0));
    EXPECT_EQ(type("Nobody"), nullptr);
    EXPECT_EQ(archetype("beasts"), nullptr);
    // This looks up by the index of the database entry, not by typeIndex. Horn is a valid entry
    // but no monster type, so it gives null.
    EXPECT_EQ(d->getMonsterTypeByEntry(entry("Cub")->getIndex()), type("Cub"));
    EXPECT_EQ(d->getMonsterTypeByEntry(entry("Horn")->getIndex()), nullptr);
    EXPECT_EQ(d->getMonsterTypeByEntry(-1), nullptr);
}

TEST_F(MonsterTest, LevelsAndDifficulty)
{
    // Level 12 fixes both ends; MinLevel and MaxLevel are then not read.
    EXPECT_EQ(type("Wolf")->minLevel, 12);
    EXPECT_EQ(type("Wolf")->maxLevel, 12);
    EXPECT_EQ(type("Packleader")->minLevel, 10);
    EXPECT_EQ(type("Packleader")->maxLevel, 14);
    // The getters apply the difficulty at the moment of the call; at difficulty 0 they return the
    // stored levels.
    EXPECT_EQ(type("Cub")->getMinLevel(), 3);
    // Elite (2) starts monsters at level 10: 3..5 becomes 12..14.
    gDifficulty = kWorldDifficultyLevelElite;
    // Starting at 10 instead of 1 adds 9: 3 + 9 = 12 and 5 + 9 = 14.
    EXPECT_EQ(type("Cub")->getMinLevel(), 12);
    EXPECT_EQ(type("Cub")->getMaxLevel(), 14);
    // The stored field stays as loaded. If the shift were written back, a second change of
    // difficulty would add to the first.
    EXPECT_EQ(type("Cub")->minLevel, 3);
    // A difficulty without a start value lowers by one.
    gDifficulty = kWorldDifficultyLevelChampion;
    EXPECT_EQ(type("Cub")->getMinLevel(), 2);
}

TEST_F(MonsterTest, RaritiesAndTheArchetypesList)
{
    const MonsterArchetype* beasts = archetype("Beasts");
    // Unique and Legend types stay out; the boss is in.
    EXPECT_EQ(names(beasts->getMonsterTypes()), (std::set<String>{"Wolf", "Cub", "Packleader"}));
    EXPECT_TRUE(type("Greyfang")->isUnique());
    EXPECT_TRUE(type("Alpha")->isLegend());
    EXPECT_EQ(type("Greyfang")->baseName, "$$Wolf$$");
    EXPECT_EQ(type("Packleader")->baseName, "$$Wolf$$");
    EXPECT_EQ(type("Cub")->baseName, "");
    // At level 12 the Wolf (12..12) and the Packleader (10..14) qualify and the Cub (3..5) does
    // not. Repeated draws make a wrong candidate likely to show up.
    for (int i = 0; i < 50; ++i) {
        const MonsterType* t = beasts->getRandomMonsterType(12);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t == type("Wolf") || t == type("Packleader"));
    }
    Array<MonsterType*> out;
    // The list starts with a type that doesn't belong, which shows that the call replaces the
    // contents and does not append.
    out.push_back(type("Hunter"));
    beasts->getMonsterTypesForLevel(4, out);
    EXPECT_EQ(names(out), std::set<String>{"Cub"});
    // No type fits level 99, and the list is still emptied.
    beasts->getMonsterTypesForLevel(99, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(beasts->getRandomMonsterType(99), nullptr);
    EXPECT_EQ(d->getRandomMonsterTypeOfArchetype("Beasts", 4), type("Cub"));
    // An unknown archetype name gives null, the same answer as an archetype with no fitting type.
    EXPECT_EQ(d->getRandomMonsterTypeOfArchetype("Nothing", 4), nullptr);
}

// The Wolf lists Greyfang as its unique version and Greyfang lists the Wolf, so whichever is read
// first names a type that does not exist yet. Such references can therefore be resolved only after
// the types have been read.
TEST_F(MonsterTest, TheLinkPassResolvesNamesInAnyOrder)
{
    const MonsterType* wolf = type("Wolf");
    ASSERT_EQ(wolf->getUniqueVersionCount(), 1);
    EXPECT_EQ(wolf->getUniqueVersion(0), type("Greyfang"));
    // The Ghost of Cub's list names no type.
    EXPECT_EQ(type("Cub")->getUniqueVersionCount(), 0);
    // An index at or beyond the count, or below zero, gives null, so callers may probe without
    // checking the count.
    EXPECT_EQ(wolf->getUniqueVersion(1), nullptr);
    EXPECT_EQ(wolf->getUniqueVersion(-1), nullptr);
    // With a single version the random choice has one possible result; with none, as for the Cub,
    // it is null.
    EXPECT_EQ(wolf->getRandomUniqueVersion(), type("Greyfang"));
    EXPECT_EQ(type("Cub")->getRandomUniqueVersion(), nullptr);
    EXPECT_EQ(wolf->legendVersion, nullptr);
    // The link is kept at both ends: the Wolf's child is the Cub, and the Cub's parent is the
    // Wolf.
    EXPECT_EQ(wolf->child, type("Cub"));
    EXPECT_EQ(type("Cub")->parent, wolf);
    EXPECT_EQ(type("Packleader")->base, type("Cub"));
    EXPECT_EQ(type("Greyfang")->getUniqueVersion(0), wolf);
}

TEST_F(MonsterTest, ArchetypeValues)
{
    const MonsterArchetype* beasts = archetype("Beasts");
    EXPECT_EQ(beasts->entry, entry("Beasts"));
    EXPECT_EQ(beasts->classIndex, 1);
    EXPECT_EQ(archetype("Pack")->classIndex, 0);
    // NpcType counts only for an NPC.
    EXPECT_EQ(beasts->npcType, kNpcTypeNone);
    EXPECT_EQ(archetype("Townsfolk")->npcType, kNpcTypeGambler);
    EXPECT_EQ(archetype("Townsfolk")->npcChats, Array<NpcChat*>{d->findNpcChat("Greeting")});
    EXPECT_NE(d->findNpcChat("Greeting"), nullptr);
    EXPECT_EQ(beasts->startingItems, Array<DatabaseEntry*>{entry("Horn")});
    // Asserted, not merely expected, because the next line indexes the array.
    ASSERT_EQ(beasts->attachments.count(), 1);
    EXPECT_EQ(beasts->attachments[0], d->findAttachment("Torch"));
    // Asked of the leader about the follower. A null archetype is nobody's follower.
    EXPECT_TRUE(beasts->isFollower(archetype("Pack")));
    EXPECT_FALSE(beasts->isFollower(archetype("Townsfolk")));
    EXPECT_FALSE(beasts->isFollower(nullptr));
    EXPECT_EQ(beasts->idleCallGroup, nullptr);
    EXPECT_EQ(beasts->baseResistance[kDamageTypeFire], 5);
    EXPECT_FLOAT_EQ(beasts->damagePercent[kDamageTypeCold], 0.5f);
    EXPECT_FLOAT_EQ(beasts->lightColor.r, 1.0f);
    // The text starts with other content to show that it is overwritten.
    String text = "old";
    beasts->getAttackSound(kAttackSoundTypeBlock, text);
    EXPECT_EQ(text, "thud.wav");
    beasts->getCombatEffect(kAttackSoundTypeNormalMiss, text);
    EXPECT_EQ(text, "whiff");
    // The count is one past the last valid kind and -1 is before the first. Both clear the text,
    // so a caller reusing a string never keeps the previous sound by mistake.
    beasts->getAttackSound(kAttackSoundTypeCount, text);
    EXPECT_EQ(text, "");
    beasts->getCombatEffect(-1, text);
    EXPECT_EQ(text, "");
    // The attack time is drawn anew at each call, from 1.5 up to but not including 2.5.
    for (int i = 0; i < 50; ++i) {
        const float t = beasts->getAttackTime();
        EXPECT_GE(t, 1.5f);
        EXPECT_LT(t, 2.5f);
    }

    // The type adds to the archetype and falls back to it.
    const MonsterType* wolf = type("Wolf");
    EXPECT_EQ(wolf->archetype, beasts);
    EXPECT_EQ(wolf->resistance[kDamageTypeFire], 3);
    EXPECT_EQ(wolf->getFactionName(), "Wild");
    EXPECT_EQ(type("Cub")->getFactionName(), "Den");
    EXPECT_FLOAT_EQ(wolf->getXpMult(), 1.5f);
    EXPECT_FLOAT_EQ(wolf->getSpawnChance(), 0.5f);
    EXPECT_FLOAT_EQ(wolf->getInitChance(), 1.0f);
    // This type never went through loading and belongs to no archetype. The getters must still
    // answer, with a chance of 0 and an empty faction.
    MonsterType orphan;
    EXPECT_FLOAT_EQ(orphan.getSpawnChance(), 0.0f);
    EXPECT_EQ(orphan.getFactionName(), "");
}

TEST_F(MonsterTest, SkillWaitBounds)
{
    // A copy, because the test changes lowHealthPercent further down and the loaded definition
    // should stay as it is.
    MonsterArchetype a = *archetype("Beasts");
    ASSERT_TRUE(a.hasSkillWait);
    // The wait runs from 1..2 at low health to 10..12 at full health, with both bounds
    // interpolated. The low mark is 0.25, so 0.1 lies under it and gets the low bounds unchanged.
    // At 0.625, midway between 0.25 and 1, the bounds are (1 + 10) / 2 = 5.5 and (2 + 12) / 2 = 7.
    for (int i = 0; i < 100; ++i) {
        const float full = a.getSkillWait(1.0f);
        EXPECT_GE(full, 10.0f);
        EXPECT_LT(full, 12.0f);
        const float low = a.getSkillWait(0.1f);
        EXPECT_GE(low, 1.0f);
        EXPECT_LT(low, 2.0f);
        // Halfway between the low mark and full health, halfway between the bounds.
        const float half = a.getSkillWait(0.625f);
        EXPECT_GE(half, 5.5f);
        EXPECT_LT(half, 7.0f);
    }
    // A low-health mark at full health must not divide by zero: full health waits
    // as at full health.
    a.lowHealthPercent = 1.0f;
    for (float h : {1.0f, 1.5f}) {
        const float wait = a.getSkillWait(h);
        EXPECT_TRUE(std::isfinite(wait));
        EXPECT_GE(wait, 10.0f);
        EXPECT_LT(wait, 12.0f);
    }
    // With the mark above full health even a healthy monster counts as low and gets the short
    // wait.
    a.lowHealthPercent = 2.0f;
    EXPECT_LT(a.getSkillWait(1.0f), 2.0f);
    // Pack defines no skill wait, which reads as zero and not as a default delay.
    EXPECT_FLOAT_EQ(archetype("Pack")->getSkillWait(0.5f), 0.0f);
}

TEST_F(MonsterTest, TypesForALevel)
{
    // Wolf, Packleader and Hunter fit level 12 or lower; the NPC's type never spawns.
    EXPECT_EQ(d->countMonsterTypesForLevel(12, 0), 2);
    // The position counts through the matching types in table order, so valid values run from 0 to
    // the count minus 1, and the next one gives null. Count and lookup must filter alike, or a
    // random pick within the count could come back null.
    EXPECT_EQ(d->getMonsterTypeForLevel(12, 0, 0), type("Wolf"));
    EXPECT_EQ(d->getMonsterTypeForLevel(12, 1, 0), type("Packleader"));
    EXPECT_EQ(d->getMonsterTypeForLevel(12, 2, 0), nullptr);
    EXPECT_EQ(d->countMonsterTypesForLevel(12, kMonsterRarityUnique), 1);
    EXPECT_EQ(d->getMonsterTypeForLevel(12, 0, kMonsterRarityUnique), type("Greyfang"));
    EXPECT_EQ(d->countMonsterTypesForLevel(12, kMonsterRarityLegend), 1);
    EXPECT_EQ(d->countMonsterTypesForLevel(12, 1), 4);
    EXPECT_EQ(d->countMonsterTypesForLevel(5, 0), 2);

    // The list is reused on purpose: each call must drop what the previous one left, otherwise
    // Baker would still be in the second result.
    Array<MonsterType*> out;
    d->collectMonsterTypes(0, out, 40, 60);
    EXPECT_EQ(names(out), std::set<String>{"Baker"});
    d->collectMonsterTypes(GameDefinitions::kCollectGuards, out, 1, 12);
    // The Packleader's levels 10..14 reach past the asked range 1..12, yet it is included: a type
    // need not lie wholly inside the range.
    EXPECT_EQ(names(out), (std::set<String>{"Wolf", "Cub", "Packleader"}));
    d->collectMonsterTypes(GameDefinitions::kCollectUniqueOrLegend, out, 1, 12);
    EXPECT_EQ(names(out), (std::set<String>{"Greyfang", "Alpha"}));
    d->collectMonsterTypes(GameDefinitions::kCollectUnique | GameDefinitions::kCollectBosses, out, 1, 12);
    EXPECT_EQ(names(out), std::set<String>{"Greyfang"});
    d->collectMonsterTypes(GameDefinitions::kCollectLegend, out, 13, 20);
    EXPECT_TRUE(out.empty());
}

// Writes references in both forms, with null among them, and reads them back in the same order. A
// reader must pass the same flag as the writer, for the stream itself is read in sequence. The
// whole round runs once packed and once not.
TEST_F(MonsterTest, ReferencesInStreams)
{
    for (bool packed : {true, false}) {
        SCOPED_TRACE(packed);
        PackedData stream;
        stream.packed = packed;
        d->writeMonsterTypeRef(type("Cub"), true, stream);
        d->writeMonsterTypeRef(type("Cub"), false, stream);
        d->writeMonsterTypeRef(nullptr, true, stream);
        d->writeMonsterTypeRef(nullptr, false, stream);
        // Written with the flag off but read below with the flag on as version 37, which shows
        // that older files use the same form for both flags.
        d->writeMonsterTypeRef(type("Hunter"), false, stream);
        stream.rewind();
        EXPECT_EQ(d->readMonsterTypeRef(stream, true, 38), type("Cub"));
        EXPECT_EQ(d->readMonsterTypeRef(stream, false, 38), type("Cub"));
        EXPECT_EQ(d->readMonsterTypeRef(stream, true, 38), nullptr);
        EXPECT_EQ(d->readMonsterTypeRef(stream, false, 38), nullptr);
        // Files before version 38 hold indices.
        EXPECT_EQ(d->readMonsterTypeRef(stream, true, 37), type("Hunter"));
        // The five references are used up by now, so reading past the end gives null.
        EXPECT_EQ(d->readMonsterTypeRef(stream, false, 38), nullptr);
    }
}

TEST_F(MonsterTest, KillValuesAndResistance)
{
    Stats stats;
    stats.resize(4);
    // The gain doubles with each level of advantage: 12 + 1 against 11 is two levels, so 2 x 2 x
    // 100 x 1.5 = 600.
    d->recordKill(entry("Wolf"), 12, 1, 11, stats, 0);
    // Level 12 + 1 is two above the killer's 11: 2 x 2 x 100 x XpMult 1.5; twelve above level 1.
    EXPECT_EQ(d->getStatKillValue(stats, 0, true), 600);
    // The other reading measures from level 1: 13 - 1 = 12 levels give 2 to the 12th, 4096, times
    // 100 x 1.5.
    EXPECT_EQ(d->getStatKillValue(stats, 0, false), 4096 * 150);
    // Horn is an entry but no monster, so the kill adds nothing to its stat. A null entry is
    // treated the same way.
    d->recordKill(entry("Horn"), 12, 0, 11, stats, 2);
    EXPECT_EQ(d->getStatKillValue(stats, 2, true), 0);
    d->recordKill(nullptr, 12, 0, 11, stats, 2);
    EXPECT_EQ(d->getStatKillValue(stats, 2, true), 0);
    EXPECT_EQ(d->getKillValue(11, 12, 1, type("Cub")), 600);
    EXPECT_EQ(d->getKillValue(11, 12, 1, type("Hunter")), 0);
    EXPECT_EQ(d->getKillValue(11, 12, 1, static_cast<const MonsterType*>(nullptr)), 0);

    // Resistance 3 x 2 x 0.5 = 3 against an average of 7 at level 2.
    EXPECT_FLOAT_EQ(d->getResistanceFactor(3.0f, 2), 3.0f / 7.0f);
    // 100 / 7 would be far above 1, so the factor is capped there.
    EXPECT_FLOAT_EQ(d->getResistanceFactor(100.0f, 2), 1.0f);
}

// Shade names an archetype that doesn't exist. It is first loaded with no platform installed,
// where loading goes on without it, and then in a child process where the critical error can
// really exit.
TEST_F(CreatureDefsTest, AMonsterTypeWithoutItsArchetypeStopsStartUp)
{
    load("Ghosts { Type MonsterArchetype }\n"
         "Wisp { Type MonsterType Archetype Ghosts Rarity Normal }\n"
         "Shade { Type MonsterType Archetype Shadows Rarity Normal }\n"
         "Spook { Type MonsterType Archetype Ghosts Rarity Normal }\n");
    // Without a platform to end the program the line is reported and the type left out.
    EXPECT_EQ(capture.errors(), std::vector<String>{"Missing monster archetype Shadows!\n"});
    ASSERT_EQ(gGameDefinitions->getNumMonsterTypes(), 2);
    // The left-out Shade leaves no gap: Spook, third in the text, has index 1, so typeIndex still
    // matches the position.
    EXPECT_EQ(gGameDefinitions->getMonsterType(1)->entry, entry("Spook"));
    EXPECT_EQ(gGameDefinitions->getMonsterType(1)->typeIndex, 1);
    EXPECT_EQ(gGameDefinitions->findMonsterArchetype("Ghosts")->getMonsterTypes().count(), 2);

    // With the platform there, the critical error ends the program.
    GameDefinitions::destroy();
    // In this style the child process runs the test again from its start instead of continuing
    // from a fork. The platform installed inside the statement exists just in that child and
    // doesn't reach later tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlatformSystem::install(new TestPlatformSystem);
            GameDefinitions::create();
        },
        ::testing::ExitedWithCode(1), "Missing monster archetype Shadows!");
}

TEST_F(CreatureDefsTest, RaritiesAndNpcKindsOutsideTheirTables)
{
    // Both archetypes name the unknown Juggler, but Beast is no NPC, so its NpcType is not looked
    // up and a single Juggler error follows. Plain gives no Rarity at all, which is reported as an
    // unknown empty name.
    load("Folk { Type MonsterArchetype Npc 1 NpcType Juggler }\n"
         "Beast { Type MonsterArchetype NpcType Juggler }\n"
         "Odd { Type MonsterType Archetype Folk Rarity Mythic }\n"
         "Plain { Type MonsterType Archetype Beast }\n");
    EXPECT_EQ(capture.errors(),
              (std::vector<String>{"Unknown NpcType name Juggler\n", "Unknown MonsterRarity name Mythic\n",
                                   "Unknown MonsterRarity name \n"}));
    EXPECT_EQ(gGameDefinitions->findMonsterArchetype("Folk")->npcType, kNpcTypeNone);
    // An unknown rarity falls back to normal, and the type stays in the table.
    EXPECT_EQ(gGameDefinitions->findMonsterType("Odd")->rarity, kMonsterRarityNormal);
}

TEST_F(CreatureDefsTest, AttachmentsAndTheirRandomChoice)
{
    // The order in this text matters. Feather names itself and the later Crest, while Crest names
    // two earlier attachments, itself and one that doesn't exist.
    load("Plume { Type Attachment ModelName plume.mdl SkinName red TagName Head Scale 2 }\n"
         "Feather { Type Attachment ModelName feather.mdl RandomAttachment Feather RandomAttachment Crest }\n"
         "Crest { Type Attachment RandomAttachment Plume RandomAttachment Plume RandomAttachment Feather "
         "RandomAttachment Crest RandomAttachment Nowhere }\n");
    // Names that can't be resolved are dropped without a report.
    EXPECT_EQ(capture.count(), 0u);
    Attachment* plume = gGameDefinitions->findAttachment("Plume");
    Attachment* feather = gGameDefinitions->findAttachment("Feather");
    Attachment* crest = gGameDefinitions->findAttachment("Crest");
    ASSERT_TRUE(plume && feather && crest);
    // Unlike monster types, attachments are found by exact case.
    EXPECT_EQ(gGameDefinitions->findAttachment("plume"), nullptr);
    EXPECT_EQ(plume->modelName, "plume.mdl");
    EXPECT_EQ(plume->skinName, "red");
    EXPECT_EQ(plume->tagName, "Head");
    EXPECT_FLOAT_EQ(plume->scale, 2.0f);
    // A loaded attachment without a Scale gets 0, whereas one built in code starts at 1.
    EXPECT_FLOAT_EQ(feather->scale, 0.0f);
    EXPECT_FLOAT_EQ(Attachment().scale, 1.0f);
    // Only attachments read before it are found: never itself or a later one.
    EXPECT_TRUE(feather->randomAttachments.empty());
    // With no alternatives to choose from, an attachment picks itself.
    EXPECT_EQ(feather->pickRandom(), feather);
    EXPECT_EQ(plume->pickRandom(), plume);
    // Of the five names, Plume, Plume and Feather remain; duplicates are kept because they act as
    // weights.
    ASSERT_EQ(crest->randomAttachments.count(), 3);
    int plumes = 0;
    for (int i = 0; i < 3000; ++i) {
        Attachment* picked = crest->pickRandom();
        ASSERT_TRUE(picked == plume || picked == feather);
        plumes += picked == plume;
    }
    // Named twice, twice as likely.
    EXPECT_NEAR(plumes, 2000, 150);
}
