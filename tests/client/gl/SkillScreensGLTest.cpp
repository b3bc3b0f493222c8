// The sample skill tree and an item's tooltip as the real graphics system
// draws them for a fixed player: the warden's first tree with a link between
// its two skills, their levels and costs (green within the points, red past
// them); the help pop-up's framed tooltip beside an item slot under the mouse
// (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/client/skill_tree.actual.tga and
// item_tooltip.actual.tga).
#include <cmath>

#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/SkillClient.h"
#include "client/screens/GameScreens.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillTree.h"
#include "net/ClientSystem.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/QuietInput.h"
#include "tests/ui/gl/MenuGLFixture.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

class SkillScreensGLTest : public MenuDrawingTest {
protected:
    void beforeInit() override
    {
        MenuDrawingTest::beforeInit();
        // The test's own link: the bash shares the cleave's points and ends the pair.
        root.write("app/Assets/Database/test.gdb",
                   "TestLinkedBash overrides WardenShieldBash { Linked WardenCleave LinkedEnd 1 }\n");
        registerGameScreens();
    }
    void SetUp() override
    {
        MenuDrawingTest::SetUp();
        InputSystem::set(new QuietInput);
        ClientSystem::create();
        // Made as the program makes it, with the interface's bindings.
        GameClient::create();
        ASSERT_TRUE(gGameClient->createPlayer(false));
        UIBindings::Flow flow;
        flow.isInGame = [] { return true; };
        UIBindings::setFlow(flow);
        player = gGameClient->getPlayer();
        player->setCharacterClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden"));
        player->refreshSkills();
        player->getStats()->set(kCharacterStatLevel, 10);
    }
    void TearDown() override
    {
        UIBindings::clear();
        GameClient::destroy();
        ClientSystem::destroy();
        InputSystem::destroy();
        MenuDrawingTest::TearDown();
    }
    void show(const char* menu)
    {
        gUISystem->hideAllMenus();
        gUISystem->pushPopMenu(menu);
        gUISystem->notifyPlayerChanged();
        ASSERT_TRUE(gUISystem->isMenuVisible(menu));
    }
    // One frame finds the pictures, the next draws them loaded.
    golden::Image drawFrame(bool withHelp)
    {
        gUISystem->update(0.0f);
        gResourceSystem->waitForAllLoads();
        ContextHold hold(*graphics);
        clearScreen(0.12f, 0.10f, 0.16f);
        gUISystem->frame(0.0f);
        if (withHelp)
            gUISystem->drawHelpTop(0.0f);
        return grab();
    }

    PlayerClient* player = nullptr;
};

} // namespace

TEST_F(SkillScreensGLTest, TheFirstTreeWithItsLinkLevelsAndCosts)
{
    // Cleave (and the bash linked to it) at 3 points: its next point costs 4, all that is left, the bash's 5.
    player->getStats()->set(static_cast<CharacterStat>(getSkillSlotStat(0, 0)), 3);
    player->getStats()->set(kCharacterStatSkillPointsLeft, 4);
    ASSERT_NE(player->getSkill(0, 1), nullptr);
    ASSERT_EQ(player->getSkill(0, 1)->getLink(), player->getSkill(0, 0));
    show("SkillTree1");
    drawFrame(false);
    EXPECT_TRUE(golden::matchesGolden(drawFrame(false), "client", "skill_tree", golden::within(2).allowing(0.002, 40)));
}

TEST_F(SkillScreensGLTest, AnItemTooltipIsFramedBesideItsSlot)
{
    InventoryBase* inventory = player->getInventory();
    inventory->setBagSize(kInventoryGroupIndexMain, 60);
    inventory->setBagSize(kInventoryGroupIndexEquipment, kEquipedLocationCount);
    ItemBase* item = inventory->createItem();
    item->setDefinition(gDatabase->findEntry("ArmingSword"));
    ASSERT_NE(item->getDefinition(), nullptr);
    inventory->putItem(kInventoryGroupIndexMain, 4, item);
    show("Inventory");
    UIWidget* slot = gUISystem->findWidget("Inventory::Main0");
    ASSERT_NE(slot, nullptr);
    const Vector2 p = slot->getScreenPosition() + slot->getSize() * 0.5f;
    int left = 0, top = 0;
    graphics->getWindowPosition(left, top);
    gInputSystem->setMouseFromWindow(left + static_cast<int>(std::lround(p.x * graphics->getWidth() / 640.0f)),
                                     top + static_cast<int>(std::lround(p.y * graphics->getHeight() / 480.0f)));
    int mx = 0, my = 0;
    gInputSystem->getMousePosition(mx, my);
    ASSERT_EQ(mx, static_cast<int>(p.x));
    ASSERT_EQ(my, static_cast<int>(p.y));
    drawFrame(true);
    EXPECT_TRUE(
        golden::matchesGolden(drawFrame(true), "client", "item_tooltip", golden::within(2).allowing(0.002, 40)));
}
