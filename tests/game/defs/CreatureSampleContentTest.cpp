// The sample classes, monsters, status effects and attachments as the game ships them.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "game/defs/Attachment.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterBaseInfo.h"
#include "game/defs/MonsterType.h"
#include "game/defs/StatusEffectBase.h"
#include "tests/game/defs/SampleFixture.h"

namespace {

// Gives the tests the loaded sample content, the lines that loading returned, a check for
// translation tokens and a way to make a status effect from its entry name.
class CreatureSampleContentTest : public SampleFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since loading relies on it. The English texts are
        // loaded here so that translated() and shown() work in the test bodies.
        SampleFixture::SetUp();
        lines = loadDefinitions();
        loadTranslations();
    }

    // A translation key wrapped as a token that the English texts know.
    static bool translated(const String& token)
    {
        // Three things must hold: the text starts with the $$ marker, it gives an English text
        // that is not empty, and no $$ is left in that text.
        return token.starts_with("$$") && !shown(token).empty() && shown(token).find("$$") == std::string::npos;
    }
    std::unique_ptr<StatusEffectBase> effect(const char* name)
    {
        // The caller owns the effect. It is read at level 1, while the loop over all status
        // effects further down reads them at level 3.
        auto e = std::make_unique<StatusEffectBase>();
        e->loadWithLevel(gDatabase->findEntry(name), 1);
        return e;
    }

    // Empty when loading went well; the first test prints the first of these lines if it did not.
    Array<String> lines;
};

} // namespace

TEST_F(CreatureSampleContentTest, ClassesAndTheirMonsterValues)
{
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? String() : lines[0]);
    const GameDefinitions& d = *gGameDefinitions;
    // The two to play, the monsters' and the menus' stand-in.
    ASSERT_EQ(d.getNumCharacterClasses(), 4);
    for (int i = 0; i < d.getNumCharacterClasses(); ++i) {
        const CharacterClass& c = *d.getCharacterClass(i);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.classIndex, i);
        EXPECT_TRUE(translated(c.name));
        EXPECT_TRUE(c.desc.empty() || translated(c.desc));
        EXPECT_TRUE(c.powerName.empty() || translated(c.powerName));
        // A class and its monster values share one index. The assertion ends the test before the
        // next line would use a null pointer.
        ASSERT_NE(d.getMonsterBaseInfo(i), nullptr);
        // The comparison is strict, so a range with equal ends fails as well.
        EXPECT_GT(d.getMonsterBaseInfo(i)->getMaxDamage(10), d.getMonsterBaseInfo(i)->getMinDamage(10));
    }
    EXPECT_EQ(d.getCharacterClassName(d.getGenericMonsterClassIndex(), true), "Monster");
    const CharacterClass* warden = d.findCharacterClassByEntryName("ClassWarden");
    ASSERT_NE(warden, nullptr);
    EXPECT_TRUE(warden->canUseItemRequirement(kItemRequirementShield));
    EXPECT_FALSE(warden->canUseItemRequirement(kItemRequirementMana));
    const CharacterClass* hexer = d.findCharacterClassByEntryName("ClassHexer");
    EXPECT_EQ(hexer->maxPower, -1);
    EXPECT_TRUE(hexer->canRegenPower);
    // Resistance is measured against the generic monster's damage.
    EXPECT_GT(d.getResistanceFactor(1.0f, 5), 0.0f);
}

TEST_F(CreatureSampleContentTest, MonstersAcrossTheRarities)
{
    const GameDefinitions& d = *gGameDefinitions;
    // Gathered over all types, so that the comparison after the loop fails both for a listed
    // rarity that no type has and for one that is not listed.
    std::set<int> rarities;
    for (int i = 0; i < d.getNumMonsterTypes(); ++i) {
        const MonsterType& t = *d.getMonsterType(i);
        SCOPED_TRACE(t.entry->getName());
        ASSERT_NE(t.archetype, nullptr);
        EXPECT_TRUE(translated(t.name));
        EXPECT_TRUE(t.pluralName.empty() || translated(t.pluralName));
        EXPECT_LE(t.minLevel, t.maxLevel);
        EXPECT_GT(t.minLevel, 0);
        rarities.insert(t.rarity);
        const Array<MonsterType*>& listed = t.archetype->getMonsterTypes();
        // Unique and legend types must be absent from their archetype's list and all other types
        // present in it. Comparing the two conditions checks both directions at once.
        EXPECT_EQ(listed.find(d.getMonsterType(i)) >= 0, !t.isUnique() && !t.isLegend());
    }
    EXPECT_EQ(rarities,
              (std::set<int>{kMonsterRarityNormal, kMonsterRarityCommon, kMonsterRarityUncommon, kMonsterRarityRare,
                             kMonsterRarityUnique, kMonsterRarityLegend, kMonsterRarityBoss}));
    for (int i = 0; i < d.getNumMonsterArchetypes(); ++i)
        EXPECT_TRUE(translated(d.getMonsterArchetype(i)->archetypeName)) << d.getMonsterArchetype(i)->name;

    const MonsterType* wolf = d.findMonsterType("GreyWolf");
    ASSERT_NE(wolf, nullptr);
    // The pick is random but the test expects one fixed type, so it relies on GreyWolf having a
    // single unique version.
    EXPECT_EQ(wolf->getRandomUniqueVersion(), d.findMonsterType("OldGreymaw"));
    EXPECT_EQ(wolf->child, d.findMonsterType("WolfCub"));
    EXPECT_EQ(d.findMonsterType("OldGreymaw")->baseName, "$$GreyWolf$$");
    EXPECT_EQ(d.findMonsterType("BarrowSkeleton")->legendVersion, d.findMonsterType("AshenLich"));
    // Monsters for the first levels, and the town's merchant never among them.
    for (int level = 1; level <= 12; ++level) {
        ASSERT_GT(d.countMonsterTypesForLevel(level, 0), 0) << level;
        // The count and the lookup get the same level and the same last argument, so each n below
        // the count has to give a type.
        for (int n = 0; n < d.countMonsterTypesForLevel(level, 1); ++n)
            EXPECT_FALSE(d.getMonsterTypeForLevel(level, n, 1)->archetype->npc);
    }
    EXPECT_EQ(d.findMonsterType("Merchant")->archetype->npcType, kNpcTypeVendorBasic);
    Array<MonsterType*> bosses;
    d.collectMonsterTypes(GameDefinitions::kCollectBosses, bosses, 12, 12);
    EXPECT_NE(bosses.find(d.findMonsterType("HollowKing")), -1);

    // Every skeleton draws one of the helms.
    const Attachment* helm = d.findMonsterType("BarrowSkeleton")->archetype->attachments.at(0);
    ASSERT_NE(helm, nullptr);
    // The draw may give either helm, so both are accepted, and the one drawn must name a model.
    Attachment* drawn = const_cast<Attachment*>(helm)->pickRandom();
    EXPECT_TRUE(drawn == d.findAttachment("RustyHelm") || drawn == d.findAttachment("HornedHelm"));
    EXPECT_FALSE(drawn->modelName.empty());
}

TEST_F(CreatureSampleContentTest, StatusEffectsReadAndReadWell)
{
    // Placed before the loop so that it also counts what is reported while the effects are loaded
    // and described.
    ReportCapture capture;
    int effects = 0;
    // The loop step also counts the entries. Without the minimum checked afterwards, a database
    // with no status effects would pass unnoticed.
    for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeStatusEffect); e;
         e = gDatabase->getNextEntryOfType(e), ++effects) {
        StatusEffectBase effect;
        effect.loadWithLevel(e, 3);
        SCOPED_TRACE(e->getName());
        EXPECT_TRUE(effect.name.empty() || translated(effect.name));
        // Every word of the description has its English text.
        const String text = shown(effect.getDescription(nullptr));
        EXPECT_EQ(text.find("$$"), std::string::npos) << text;
        EXPECT_EQ(text.find("##"), std::string::npos) << text;
    }
    EXPECT_GE(effects, 5);
    EXPECT_EQ(capture.count(), 0u);

    auto smoulder = effect("Smoulder");
    auto perLevel = effect("SmoulderPerLevel");
    EXPECT_EQ(shown(smoulder->getDescription(perLevel.get(), 2, 0, nullptr)),
              "Duration: 9 seconds\n5.5 damage every 2 seconds\n");
    auto rimebind = effect("Rimebind");
    // The third argument, 5, appears in the text as the enemy's level. The call above passes 0,
    // and its duration line has no such part.
    EXPECT_EQ(shown(rimebind->getDescription(nullptr, 1, 5, nullptr)),
              "Duration: 6 seconds (against a level 5 enemy)\n\n"
              "Frost in the joints slows every step and stills the tongue.\n"
              "-29% Movement Speed\nPrevents casting spells\nCauses: Minor Distraction\n");
    auto aura = effect("WardingAura");
    EXPECT_TRUE(aura->aura);
    // The aura itself refers to a second effect, whose own description is checked next.
    EXPECT_EQ(aura->auraStatusEffect, gDatabase->findEntry("WardingPresence"));
    EXPECT_EQ(shown(effect("WardingPresence")->getDescription(nullptr)),
              "Duration: 3 seconds\n+25 Armor\n+10 Fire Resistance\n");
    const CharacterClass* hexer = gGameDefinitions->findCharacterClassByEntryName("ClassHexer");
    EXPECT_EQ(shown(effect("HexMark")->getDescription(hexer)),
              "Duration: 12 seconds\n8.0 Mana over 12 seconds\n-17% Physical damage\n");
}
