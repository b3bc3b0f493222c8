// The sample hot bar, inventory and an open bag of eight places as the real
// graphics system draws them for a fixed player: a potion on the hot bar, a
// helm and a shield worn, a sword, a stack and a bag in the inventory, two
// items in the bag (GRIMVALE_KEEP_IMAGES=1 keeps
// build/golden/client/item_screens.actual.tga).
#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/screens/GameScreens.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "tests/support/GoldenImage.h"
#include "tests/ui/gl/MenuGLFixture.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"

namespace {

class ItemScreensGLTest : public MenuDrawingTest {
protected:
    // The game's slot classes join the factories before the menus load.
    void beforeInit() override
    {
        MenuDrawingTest::beforeInit();
        registerGameScreens();
    }
    void SetUp() override
    {
        MenuDrawingTest::SetUp();
        ClientSystem::create();
        gGameClient = new GameClient;
        ASSERT_TRUE(gGameClient->createPlayer(false));
        UIBindings::Flow flow;
        flow.isInGame = [] { return true; };
        UIBindings::setFlow(flow);
    }
    void TearDown() override
    {
        UIBindings::clear();
        GameClient::destroy();
        ClientSystem::destroy();
        MenuDrawingTest::TearDown();
    }
    void give(const char* definition, int bag, int slot, int count = 1)
    {
        InventoryBase* inventory = gGameClient->getPlayer()->getInventory();
        ItemBase* item = inventory->createItem();
        item->setDefinition(gDatabase->findEntry(definition));
        ASSERT_NE(item->getDefinition(), nullptr) << definition;
        item->count = count;
        inventory->putItem(bag, slot, item);
    }
};

} // namespace

TEST_F(ItemScreensGLTest, TheHotBarTheInventoryAndAnOpenBag)
{
    PlayerClient* player = gGameClient->getPlayer();
    InventoryBase* inventory = player->getInventory();
    inventory->setBagSize(kInventoryGroupIndexMain, 60);
    inventory->setBagSize(kInventoryGroupIndexEquipment, kEquipedLocationCount);
    player->setCharacterClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden"));
    player->getStats()->set(kCharacterStatLevel, 10);
    for (int i = 0; i < ItemBase::kAttributeRequirementCount; ++i)
        player->getStats()->set(static_cast<CharacterStat>(kCharacterStatStrength + i), 50);
    give("LeatherCap", kInventoryGroupIndexEquipment, kEquipedLocationHead);
    give("OakShield", kInventoryGroupIndexEquipment, kEquipedLocationHandSecondary);
    give("TravellersPack", kInventoryGroupIndexMain, 0);
    give("ArmingSword", kInventoryGroupIndexMain, 4);
    give("HealingDraught", kInventoryGroupIndexMain, 5, 5);
    give("RyeBread", kInventoryGroupIndexMain, 12, 7);
    give("ManaTonic", kInventoryGroupIndexBag1, 0, 2);
    give("TomeOfEmbers", kInventoryGroupIndexBag1, 5);
    ASSERT_EQ(inventory->getBagSize(kInventoryGroupIndexBag1), 8);
    player->setUseSlot(0, PlayerClient::UseSlotInfo{0, kInventoryGroupIndexMain, 5,
                                                    gDatabase->findEntry("HealingDraught")->getIndex()});
    player->setUseSlot(
        1, PlayerClient::UseSlotInfo{0, kInventoryGroupIndexBag1, 0, gDatabase->findEntry("ManaTonic")->getIndex()});

    gUISystem->hideAllMenus();
    gUISystem->showMenu("HUD", true);
    gUISystem->pushPopMenu("Inventory");
    gUISystem->pushPopMenu("bag0");
    gUISystem->notifyPlayerChanged();
    ASSERT_TRUE(gUISystem->isMenuVisible("HUD"));
    ASSERT_TRUE(gUISystem->isMenuVisible("Inventory"));
    ASSERT_TRUE(gUISystem->isMenuVisible("bag0"));
    // One frame finds the pictures, the next draws them loaded.
    gUISystem->update(0.0f);
    gResourceSystem->waitForAllLoads();
    ContextHold hold(*graphics);
    clearScreen(0.12f, 0.10f, 0.16f);
    gUISystem->frame(0.0f);
    EXPECT_TRUE(golden::matchesGolden(grab(), "client", "item_screens", golden::within(2).allowing(0.002, 40)));
}
