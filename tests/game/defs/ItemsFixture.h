// Item definitions, magic modifiers, a set, a guard and the rules they are
// priced by, read from database text; an owner and an inventory to hold them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Stats.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/ItemBase.h"
#include "game/defs/ItemOwner.h"
#include "tests/support/ReportCapture.h"

inline const char* const kItemsDatabase = R"(
GameSystem
{
    TileSize 32
    GridSize 16
    LevelTileWidth 64
    LevelTileHeight 48
    BlockTileWidth 16
    BlockTileHeight 16
    ValueEachPointDps 10
    ValueEachPointArmor 2
    ValueEachPointDefense 3
    ValueEachPointHealthGain 1
    ValueEachPointPowerGain 1
    ValueEachPointAttribute 20
    ValueEachPointResistance 5
    ValueEachPointAttack 2
    ValueEachPointBagSlot 6
    ValueEachPointTwoHanded 2
    ValueEachPointGuardLevel 50
    ValueEachPointGuardLevelTax 4
    ValueEachPointTaxes 40
    IntervalForPriceIncrease 500
    PriceIncreaseEachInterval 5
    ArmorValueMultPlate 1.5
    MinSellPercent 0.25
    MaxSellPercent 0.5
    MinSellPercentPrice 1000
    IdentifyCost 0.5
    GamblePercent 2
    BaseItemTimeOnGround 60
    ItemNormalTimeOnGroundMult 1
    ItemUncommonTimeOnGroundMult 2
    BalanceArmorPlateBase 5
    BalanceArmorPlatePerLevel 2
    BalanceArmorPiecePercentHead 12
    BalanceArmorPiecePercentChest 24
    ItemNormalColor White
    ItemCommonColor LightGrey
    ItemUncommonColor LimeGreen
    ItemRareColor DodgerBlue
    ItemVeryRareColor MediumOrchid
    ItemSetColor SpringGreen
    ItemUniqueColor Gold
    ItemArtifactColor DarkOrange
    DifficultyMonsterLevelStartNormal 0
    DifficultyMonsterLevelStartChampion 10
    DifficultyArmorMultNormal 1
    DifficultyDefenseMultNormal 1
    DifficultyHealthMultNormal 1
    ShowItemRarities 1
}

ClassWarden
{
    Type Class
    Name "$$Warden$$"
    AttackPerDex 2
    DefensePerDex 1
    HealthPerVit 3
}
ClassMage
{
    Type Class
    Name "Mage"
    PowerName "$$Mana$$"
}
MonsterAttributesWarden
{
    BaseDexterity 10
    DexterityPerLevel 1
    BaseVitality 8
    VitalityPerLevel 2
    BaseArmor 10
    ArmorPerLevel 2
}
GuardArchetype
{
    Type MonsterArchetype
    Class ClassWarden
    XpMult 1.5
    GuardValueMult 2
    ArmorMult 1.2
    DefenseMult 1
    HealthMult 2
}
TownGuard
{
    Type MonsterType
    Archetype GuardArchetype
    Rarity Normal
    Name "$$TownGuard$$"
    Level 5
}
LostWanderer
{
    Name "$$Wanderer$$"
    Level 3
}

BaseItem
{
    Type Item
    ItemTimer None
    ModifiersAllowed 1
    CanSpawnOnVendor 1
    ValueMult 1
}
ShortSword
{
    Base BaseItem
    Name "$$ShortSword$$"
    Desc "$$ShortSwordDesc$$"
    ItemType HandPrimary
    ItemRequirement WeaponSword
    ItemLevel 4
    Speed 2
    MinDamageBase 3
    MinDamagePerLevel 0.5
    MaxDamageBase 5
    MaxDamagePerLevel 1
    StrengthReqBase 10
    StrengthReqPerLevel 1
    MinLevel 2
    ModifierLevelRequirement 0.5
    MagicRequirement Weapon
    AttackSoundNormalHit "swordHit"
    QualityPoor "Worn"
    QualityGood "Keen"
    KeyName "Blade"
}
GreatSword
{
    Base BaseItem
    Name "$$GreatSword$$"
    ItemType HandBoth
    ItemRequirement WeaponSwordTwoHanded
    ItemLevel 1
    Speed 4
    MinDamageBase 15
    MaxDamageBase 15
    MagicRequirement Weapon
}
Buckler
{
    Base BaseItem
    Name "$$Buckler$$"
    ItemType HandSecondary
    ItemRequirement Shield
    ArmorBase 6
}
Dagger
{
    Base BaseItem
    Name "$$Dagger$$"
    ItemType HandEither
    ItemRequirement WeaponDagger
    Speed 1
    MinDamageBase 2
    MaxDamageBase 4
}
PlateHelm
{
    Base BaseItem
    Name "$$PlateHelm$$"
    ItemType Head
    ItemRequirement ArmorPlate
    ItemLevel 5
    AutoCalculateArmor 1
    MagicRequirement Armor
}
Longbow
{
    Base BaseItem
    Name "$$Longbow$$"
    ItemType Ranged
    ItemRequirement ArmorPlate
    ItemLevel 5
    AutoCalculateArmor 1
}
Satchel
{
    Base BaseItem
    Name "$$Satchel$$"
    ItemType Bag
    Size 4
}
SmallPouch
{
    Base BaseItem
    Name "$$SmallPouch$$"
    ItemType Bag
    Size 1
}
HealthPotion
{
    Base BaseItem
    Name "$$HealthPotion$$"
    ItemType Drink
    CanBeUsed 1
    MaxStack 10
    MinHealthGainBase 20
    MaxHealthGainBase 30
    ItemTimer HealthPotion
    ItemTimerTime 2
    TextFile "Texts/potion.txt"
}
ManaDraught
{
    Base BaseItem
    Name "$$ManaDraught$$"
    ItemType Drink
    ItemRequirement Mana
    CanBeUsed 1
    MinPowerGainBase 10
    MaxPowerGainBase 15
    PowerGainPercent 0.25
}
TomeOfEmbers
{
    Base BaseItem
    Name "$$TomeOfEmbers$$"
    ItemType Tome
}
SignetRing
{
    Base BaseItem
    Name "$$SignetRing$$"
    ItemType Ring
    NoDrop 1
}
GuardContract
{
    Base BaseItem
    Name "$$GuardContract$$"
    ItemType Guard
}
Trinket
{
    Type Item
    ItemTimer None
    Name "$$Trinket$$"
}
LateBloomer
{
    Base BaseItem
    Name "$$LateBloomer$$"
    ItemLevel 3
    LevelRequirement 1
    LevelRequirementDiff -5
}
PaperSword
{
    Base BaseItem
    Name "$$PaperSword$$"
    ItemType HandPrimary
    MinDamageBase 5
    MaxDamageBase 9
}

BaseHelm
{
    Base BaseItem
    Name "$$IronHelm$$"
    ItemType Head
    ItemRequirement ArmorPlate
    ArmorBase 5
}
WardenHelm
{
    Base BaseHelm
    Name "$$WardenHelm$$"
    Set WardensWatch
    Unique 1
    MinLevel 3
}
WardenMail
{
    Base BaseHelm
    Name "$$WardenMail$$"
    ItemType Chest
    Set WardensWatch
}
LoneCrown
{
    Base BaseHelm
    Name "$$LoneCrown$$"
    Unique 1
    Set NoSuchSet
}
RelicCrown
{
    Base LoneCrown
    Name "$$RelicCrown$$"
    Artifact 1
    Unique 0
    Set ""
}
WardensWatch
{
    SetName "$$WardensWatch$$"
    Item WardenHelm
    Item WardenMail
    PartialBonusCount 2
    PartialBonusStatusEffect WardenPair
    FullBonusStatusEffect WardenWhole
}
WardenPair
{
    Type StatusEffect
    Name "$$WardenPair$$"
    StatChangeStrength 5
}
WardenWhole
{
    Type StatusEffect
    Name "$$WardenWhole$$"
    StatChangeVitality 8
}
SixSet
{
    SetName "$$SixSet$$"
    Item SixA
    Item SixB
    Item SixC
    Item SixD
    Item SixE
    Item SixF
}
SixA
{
    Base BaseHelm
    Name "$$SixA$$"
    Set SixSet
}
SixB
{
    Base SixA
    Name "$$SixB$$"
}
SixC
{
    Base SixA
    Name "$$SixC$$"
}
SixD
{
    Base SixA
    Name "$$SixD$$"
}
SixE
{
    Base SixA
    Name "$$SixE$$"
}
SixF
{
    Base SixA
    Name "$$SixF$$"
}

Flaming
{
    Type MagicModifier
    Prefix 1
    Name "$$Flaming$$"
    ItemLevel 3
    MagicRequirement Weapon
    MinFireDamageBase 2
    MaxFireDamageBase 4
}
OfStrength
{
    Type MagicModifier
    Name "$$OfStrength$$"
    ItemLevel 5
    MinLevel 6
    StatChangeStrengthBase 5
    StatChangeStrengthPerLevel 1
}
Sturdy
{
    Type MagicModifier
    Prefix 1
    Name "$$Sturdy$$"
    StatChangeArmorBase 10
}
OfTaxes
{
    Type MagicModifier
    Name "$$OfTaxes$$"
    CovMultTaxesBase 1.5
    CovMultInfluenceBase 0.5
    CovMultHonorBase 1
}
OfWardens
{
    Type MagicModifier
    Name "$$OfWardens$$"
    MagicRequirement Armor
    ItemLevel 20
}
Blessed
{
    Type MagicModifier
    Prefix 1
    Name "$$Blessed$$"
    DamageMultBase 0.5
    WeaponSpeedBase 0.25
}
EmberTome
{
    Base TomeOfEmbers
    MagicModifier OfStrength
}
)";

// An entity holding items: its stats and inventory, and what it was told.
class TestOwner : public ItemOwner {
public:
    TestOwner()
    {
        stats.resize(kCharacterStatCount);
        stats.set(kCharacterStatLevel, 10);
        stats.set(kCharacterStatMoney, 100);
        for (int i = kCharacterStatStrength; i <= kCharacterStatSpirit; ++i)
            stats.set(i, 12);
    }

    bool canUseItemRequirement(ItemRequirement requirement) override { return !forbidden.count(requirement); }
    bool canUseItemSlot(ItemSlotType) override { return true; }
    Stats* getStats() override { return hasStats ? &stats : nullptr; }
    InventoryBase* getInventory() override { return inventory; }
    ItemBase* getItem(int bag, int slot) override { return inventory ? inventory->getItem(bag, slot) : nullptr; }
    bool hasFreeSlot(int bag) override { return inventory && inventory->hasFreeSlot(bag); }
    void onItemAdded(int bag, int slot, ItemBase* item) override
    {
        if (item)
            added.push_back({bag, slot});
    }
    void onItemRemoved(int bag, int slot, ItemBase* item) override
    {
        if (item)
            removed.push_back({bag, slot});
    }
    bool isLootingRecruit() override { return lootingRecruit; }
    void onEquipConflict(ItemBase* placed, ItemBase* displaced) override { conflicts.push_back({placed, displaced}); }

    Stats stats;
    bool hasStats = true;
    InventoryBase* inventory = nullptr;
    std::set<ItemRequirement> forbidden;
    bool lootingRecruit = false;
    std::vector<std::pair<int, int>> added;
    std::vector<std::pair<int, int>> removed;
    std::vector<std::pair<ItemBase*, ItemBase*>> conflicts;
};

class TestInventory : public InventoryBase {
public:
    void setOwner(ItemOwner* o) override { owner = o; }
    ItemOwner* getOwner() override { return owner; }
    ItemBase* createItem() override { return new ItemBase(); }
    PackedDataObject* getItemBaseline() override { return baseline; }

    ItemOwner* owner = nullptr;
    PackedDataObject* baseline = nullptr;
};

class ItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Database::create();
        ColorSystem::create();
        RandomSystem::create();
        RandomSystem::seedStream(0, 1234);
        gDatabase->beginSubDatabase("items.gdb", 1, 2);
        gDatabase->readEntries(kItemsDatabase, static_cast<int>(std::char_traits<char>::length(kItemsDatabase)));
        GameDefinitions::create();
        loadErrors = capture.errors();
        capture.clear();
    }
    void TearDown() override
    {
        ItemBase::setWorldSource(nullptr);
        GameDefinitions::destroy();
        RandomSystem::destroy();
        ColorSystem::destroy();
        Database::destroy();
    }

    static DatabaseEntry* entry(const char* name) { return gDatabase->findEntry(name); }
    // An item of the named definition, as a fresh item gets it.
    static std::unique_ptr<ItemBase> make(const char* name)
    {
        auto item = std::make_unique<ItemBase>();
        item->setDefinition(entry(name));
        return item;
    }
    // The same with modifiers of the given qualities, applied once.
    static std::unique_ptr<ItemBase> magic(const char* name, std::vector<std::pair<const char*, float>> mods)
    {
        auto item = make(name);
        for (const auto& [modifier, quality] : mods)
            item->addMagicModifier(entry(modifier), quality, false);
        item->applyMagicModifiers();
        return item;
    }
    static String c(int color) { return ColorSystem::getColorCode(color); }
    static String pop() { return ColorSystem::getColorCode(kColorPop); }

    ReportCapture capture;
    std::vector<String> loadErrors;
};
