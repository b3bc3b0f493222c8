// The sample items and magic modifiers as the game ships them, and their
// English tooltips.
#include <gtest/gtest.h>

#include <memory>

#include "engine/loc/Translation.h"
#include "game/defs/StatusEffectBase.h"
#include "tests/game/defs/ItemsFixture.h"
#include "tests/game/defs/SampleFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

// Loads the sample definitions and translations and gives the tests an owner with an inventory, so
// that tooltips can be built as they would be for a player.
class ItemSampleContentTest : public SampleFixture {
protected:
    void SetUp() override
    {
        SampleFixture::SetUp();
        lines = loadDefinitions();
        loadTranslations();
        inventory.setOwner(&owner);
        // Linked both ways: getDescription receives the owner alone, so the inventory has to be
        // reachable from it.
        owner.inventory = &inventory;
        inventory.setBagSize(kInventoryGroupIndexMain, 20);
        // kEquipedLocationNone serves as the slot count here, which gives a slot to each location
        // numbered below it.
        inventory.setBagSize(kInventoryGroupIndexEquipment, kEquipedLocationNone);
    }
    std::unique_ptr<ItemBase> make(const String& name)
    {
        // The item is bare after this: finishCreation and applyMagicModifiers are left to the
        // caller. findEntry returns null for an unknown name, so pass names that the sample
        // content defines.
        auto item = std::make_unique<ItemBase>();
        item->setDefinition(gDatabase->findEntry(name));
        return item;
    }
    // The tooltip in English, every key and argument resolved.
    void expectReadable(ItemBase& item, const ItemDescriptionContext& context)
    {
        String text;
        item.getDescription(&owner, context, text);
        const String english = shown(text);
        // A marker that survives translation means a key or argument was not resolved. The whole
        // text is printed on failure, so the gap can be seen in its place.
        EXPECT_EQ(english.find("$$"), std::string::npos) << english;
        EXPECT_EQ(english.find("##"), std::string::npos) << english;
        EXPECT_EQ(english.find("~<"), std::string::npos) << english;
    }

    Array<String> lines;
    TestOwner owner;
    TestInventory inventory;
};

} // namespace

TEST_F(ItemSampleContentTest, EveryItemLoadsAndReadsInEnglish)
{
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? String() : lines[0]);
    // Starts after SetUp, so it gathers errors from building and describing the items; the loading
    // itself is judged by the lines above.
    ReportCapture capture;
    int items = 0;
    std::set<int> types;
    // The step expression counts the entries as it moves on, so items ends as the number visited.
    for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeItem); e;
         e = gDatabase->getNextEntryOfType(e), ++items) {
        SCOPED_TRACE(e->getName());
        auto item = make(e->getName());
        types.insert(item->itemType);
        EXPECT_TRUE(item->name.starts_with("$$")) << item->name;
        if (item->itemType == kItemTypeGuard)
            item->setGuardMonster(gDatabase->findEntry("GreyWolf"));
        // The order matters: a guard has its monster by now, and the modifiers are applied before
        // the tooltips and the value are read.
        item->finishCreation();
        item->applyMagicModifiers();
        item->identified = true;
        // Four tooltips per item: for sale or not, each first without and then with the gamble
        // flag. The context is made anew in each pass, so the flag does not carry over.
        for (bool forSale : {false, true}) {
            ItemDescriptionContext context;
            context.forSale = forSale;
            context.showHints = true;
            context.selling = true;
            expectReadable(*item, context);
            context.gamble = true;
            expectReadable(*item, context);
        }
        // Guards and uniques are left out of the rule that an item is worth at least 1.
        if (item->itemType != kItemTypeGuard && item->rarity != kItemRarityUnique) {
            EXPECT_GE(item->getValue(false), 1);
        }
    }
    // The four qualities of the ordinary weapons and armour are among them.
    EXPECT_GE(items, 60);
    EXPECT_NE(gDatabase->findEntry("ArmingSword-Masterwork"), nullptr);
    // The unique has no quality variants, so its name with a quality suffix finds nothing.
    EXPECT_EQ(gDatabase->findEntry("GreymawsFang-Worn"), nullptr);
    EXPECT_EQ(make("ArmingSword-Crude")->itemLevel, 2);
    for (int t : {kItemTypeHead, kItemTypeChest, kItemTypeLegs, kItemTypeBack, kItemTypeHandPrimary,
                  kItemTypeHandSecondary, kItemTypeHandEither, kItemTypeHandBoth, kItemTypeRanged, kItemTypeBag,
                  kItemTypeTome, kItemTypeGuard, kItemTypeFood, kItemTypeDrink})
        EXPECT_EQ(types.count(t), 1u) << t;
    EXPECT_TRUE(capture.errors().empty()) << capture.errors().front();
}

TEST_F(ItemSampleContentTest, MagicItemsSetsAndTheUnique)
{
    ReportCapture capture;
    // The conditional in the loop picks one of these two counters and the increment works on the
    // one picked.
    int prefixes = 0, suffixes = 0;
    for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeMagicModifier); e;
         e = gDatabase->getNextEntryOfType(e)) {
        SCOPED_TRACE(e->getName());
        (e->getBool("Prefix") ? prefixes : suffixes)++;
        // Each finds an item that takes it, and reads in English there.
        bool placed = false;
        // The relics' blessings are for relics only.
        for (const char* base : {"ArmingSword", "MailHauberk", "TomeOfEmbers", "Relic1"}) {
            // A fresh item for each try, so a base that refuses the modifier leaves nothing behind
            // for the next.
            auto item = make(base);
            // The tome is the one base where the modifier is forced. Converting to String makes
            // this compare the text and not the pointers.
            if (!item->addMagicModifier(e, 0.5f, base == String("TomeOfEmbers")))
                continue;
            item->applyMagicModifiers();
            ItemDescriptionContext unknown;
            // Read twice, before and after identification, since the two states may show different
            // text.
            expectReadable(*item, unknown);
            item->identified = true;
            expectReadable(*item, unknown);
            placed = true;
            break;
        }
        // Fails for a modifier that none of the four bases accepts, with its name given by the
        // trace.
        EXPECT_TRUE(placed);
    }
    EXPECT_GE(prefixes, 3);
    EXPECT_GE(suffixes, 3);

    auto blade = make("ArmingSword");
    ASSERT_TRUE(blade->addMagicModifier(gDatabase->findEntry("Blazing"), 0.5f, false));
    ASSERT_TRUE(blade->addMagicModifier(gDatabase->findEntry("OfTheBear"), 0.5f, false));
    blade->applyMagicModifiers();
    // The keys are joined first and translated together, in the order base, prefix, suffix, which
    // is not the order of a displayed name.
    EXPECT_EQ(shown(blade->getDisplayName(false) + " " + blade->prefixName + " " + blade->suffixName),
              "Arming Sword Blazing of the Bear");
    EXPECT_GT(blade->minDamage[kDamageTypeFire], 0);
    EXPECT_GT(blade->getStat(kCharacterStatStrength), 0);
    EXPECT_FALSE(make("HealingDraught")->addMagicModifier(gDatabase->findEntry("Keen"), 0.5f, false));

    auto fang = make("GreymawsFang");
    EXPECT_EQ(fang->rarity, kItemRarityUnique);
    // Both modifiers come with the definition; nothing was added by hand.
    EXPECT_EQ(fang->modifiers.count(), 2);
    EXPECT_EQ(shown(fang->baseName), "Bone Knife");
    auto helm = make("MarchWardenHelm");
    EXPECT_EQ(helm->rarity, kItemRaritySet);
    ASSERT_NE(helm->partialBonusEffect, nullptr);
    ASSERT_NE(helm->fullBonusEffect, nullptr);
    // A second copy of the helm is worn, so the tooltip below is built with a piece of the set in
    // the equipment. release() gives up the unique_ptr's hold, as the inventory takes a raw
    // pointer.
    inventory.putItem(kInventoryGroupIndexEquipment, kEquipedLocationHead, make("MarchWardenHelm").release());
    expectReadable(*helm, ItemDescriptionContext());
    auto brew = make("EmberBrew");
    ASSERT_NE(brew->useEffect, nullptr);
    EXPECT_GE(brew->getValue(false), 1);
    // Covers the whole test, including the modifiers that a base refused: a refusal must not
    // report an error.
    EXPECT_TRUE(capture.errors().empty()) << capture.errors().front();
}
