// Item definitions, magic modifiers, a set, a guard and the rules they are
// priced by, loaded from tests/fixtures/items; an owner and an inventory to hold them.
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
#include "tests/support/FixtureDatabase.h"
#include "tests/support/ReportCapture.h"

// An entity holding items: its stats and inventory, and what it was told.
class TestOwner : public ItemOwner {
public:
    // The stats array is sized before anything is set. The loop runs from strength to spirit
    // inclusive, so it relies on those stat indices being consecutive. Level 10, 100 money and 12
    // in each attribute are the values tests start from.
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
    // Clearing hasStats makes this return null, which plays an owner without stats.
    Stats* getStats() override { return hasStats ? &stats : nullptr; }
    InventoryBase* getInventory() override { return inventory; }
    // Without an inventory there is no item and, below, no free slot, so a test may leave
    // inventory null.
    ItemBase* getItem(int bag, int slot) override { return inventory ? inventory->getItem(bag, slot) : nullptr; }
    bool hasFreeSlot(int bag) override { return inventory && inventory->hasFreeSlot(bag); }
    // Records where an item landed, in call order. A call with a null item leaves no trace, so the
    // length of the list counts real items.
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
    // Keeps the bare pointers without owning them. They are for comparing, and dangle once the
    // test frees the items.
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

// Supplies the hooks InventoryBase leaves to its subclasses. Owner and baseline are plain borrowed
// pointers that a test may set directly.
class TestInventory : public InventoryBase {
public:
    void setOwner(ItemOwner* o) override { owner = o; }
    ItemOwner* getOwner() override { return owner; }
    // Hands out a new heap object, so whoever receives it has to free it.
    ItemBase* createItem() override { return new ItemBase(); }
    PackedDataObject* getItemBaseline() override { return baseline; }

    ItemOwner* owner = nullptr;
    PackedDataObject* baseline = nullptr;
};

class ItemsTest : public ::testing::Test {
protected:
    // The order matters: the fixture's entries must be in the database before
    // GameDefinitions::create reads them. Stream 0 gets a fixed seed so that random rolls repeat
    // from run to run. Reports made while loading move to loadErrors, and the capture is then
    // emptied, so a test sees just what it caused itself.
    void SetUp() override
    {
        Database::create();
        ColorSystem::create();
        RandomSystem::create();
        RandomSystem::seedStream(0, 1234);
        fixture.load("items");
        GameDefinitions::create();
        loadErrors = capture.errors();
        capture.clear();
    }
    // The world source is static and would outlive the test, so it is reset first. The systems
    // then go in the reverse order of their creation.
    void TearDown() override
    {
        ItemBase::setWorldSource(nullptr);
        GameDefinitions::destroy();
        RandomSystem::destroy();
        ColorSystem::destroy();
        Database::destroy();
    }

    static DatabaseEntry* entry(const char* name) { return gDatabase->findEntry(name); }
    // More entries, in a file of their own after the fixture's.
    static void readMore(const std::string& text)
    {
        gDatabase->beginSubDatabase("more.gdb", -1, -1);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
    }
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
        // Applied after the loop, so two modifiers such as Flaming and OfStrength are added first
        // and then take effect together in one pass.
        item->applyMagicModifiers();
        return item;
    }
    static String c(int color) { return ColorSystem::getColorCode(color); }
    static String pop() { return ColorSystem::getColorCode(kColorPop); }

    // As a member it exists before SetUp runs, and so catches the reports of loading.
    ReportCapture capture;
    FixtureDatabase fixture;
    std::vector<String> loadErrors;
};
