// The sample HUD's bars, level and effect icons and the character sheet as the
// real graphics system draws them for a fixed warden: health 35 of 80, power 60
// of 100, a third of the way to the next level with experience owed, three
// effects on the player and an NPC with an effect and two enhancements as the
// target, and the sheet with the help pop-up's Strength tooltip under the
// mouse (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/client/hud_bars.actual.tga
// and character_sheet.actual.tga).
#include <cmath>
#include <memory>
#include <vector>

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/UIGameBindings.h"
#include "client/screens/GameScreens.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "net/transport/NetTypes.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/QuietInput.h"
#include "tests/ui/gl/MenuGLFixture.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"
#include "ui/input/InputSystem.h"

namespace {

// The entity slots hold what the test stands in them.
class SheetClient : public GameClient {
public:
    EntityClient* getEntity(int n) const override
    {
        for (const auto& e : standing)
            if (e->getEntityNumber() == n)
                return e.get();
        return GameClient::getEntity(n);
    }
    std::vector<std::unique_ptr<EntityClient>> standing;
};

class CharacterScreensGLTest : public MenuDrawingTest {
protected:
    void beforeInit() override
    {
        MenuDrawingTest::beforeInit();
        registerGameScreens();
    }
    void SetUp() override
    {
        MenuDrawingTest::SetUp();
        InputSystem::set(new QuietInput);
        ClientSystem::create();
        client = new SheetClient;
        gGameClient = client;
        ASSERT_TRUE(gGameClient->createPlayer(false));
        // What the widgets read of the game, as the program's client registers it.
        registerClientBindings();
        UIBindings::Flow flow;
        flow.isInGame = [] { return true; };
        UIBindings::setFlow(flow);
        player = gGameClient->getPlayer();
        player->setCharacterClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden"));
        player->setEntityName("Aldra");
        const int stats[][2] = {
            {kCharacterStatLevel, 7},
            {kCharacterStatBaseStrength, 24},
            {kCharacterStatStrength, 27},
            {kCharacterStatBaseDexterity, 16},
            {kCharacterStatDexterity, 14},
            {kCharacterStatBaseVitality, 24},
            {kCharacterStatVitality, 24},
            {kCharacterStatBaseIntelligence, 6},
            {kCharacterStatIntelligence, 6},
            {kCharacterStatBaseSpirit, 14},
            {kCharacterStatSpirit, 14},
            {kCharacterStatAttack, 38},
            {kCharacterStatDefense, 27},
            {kCharacterStatArmor, 45},
            {kCharacterStatMinDamage, 6},
            {kCharacterStatMaxDamage, 13},
            {kCharacterStatResistanceFire, 17},
            {kCharacterStatResistanceCold, 7},
            {kCharacterStatResistancePoison, 7},
            {kCharacterStatResistanceLightning, 7},
            {kCharacterStatResistanceMagic, 0},
            {kCharacterStatMoney, 12345},
            {kCharacterStatPower, 60},
            {kCharacterStatMaxPower, 100},
            {kCharacterStatXp, 300},
            {kCharacterStatXpNeeded, 900},
            {kCharacterStatXpDebt, 150},
        };
        for (const auto& [stat, value] : stats)
            player->getStats()->set(stat, value);
        EntityClient* body = stand("NpcWarmaster", 7, {"Smoulder", "Rimebind", "WardingAura"});
        body->setMaxHealth(80);
        body->setHealth(35);
        player->setEntityNumber(7);
        EntityClient* target = stand("NpcWarmaster", 8, {"HexMark", "EnhancementHardy", "EnhancementIronHide"});
        player->setSelected(target);
    }
    void TearDown() override
    {
        UIBindings::clear();
        GameClient::destroy();
        ClientSystem::destroy();
        InputSystem::destroy();
        MenuDrawingTest::TearDown();
    }
    EntityClient* stand(const char* definition, int number, const std::vector<const char*>& effects)
    {
        EntityRecord record;
        record.definition = gDatabase->findEntry(definition)->getIndex();
        record.position = record.movePosition = Position(0, Vector2(200.0f, 200.0f));
        record.maxHealth = record.health = 10;
        auto e = std::make_unique<EntityClient>();
        e->apply(record, kNetworkObjectTypeActor, true);
        e->setEntityNumber(number);
        Array<std::pair<int, int>> sent;
        for (const char* name : effects)
            sent.push_back({gDatabase->findEntry(name)->getIndex(), 1});
        e->mergeStatusEffects(sent);
        EXPECT_EQ(e->getStatusEffects().count(), static_cast<int>(effects.size()));
        client->standing.push_back(std::move(e));
        return client->standing.back().get();
    }
    // Two frames: the first asks for the pictures (the effect icons at their draw), the second draws them loaded.
    auto drawFrames(bool withHelp)
    {
        gUISystem->notifyPlayerChanged();
        {
            ContextHold first(*graphics);
            gUISystem->frame(0.0f);
        }
        gResourceSystem->waitForAllLoads();
        ContextHold hold(*graphics);
        clearScreen(0.12f, 0.10f, 0.16f);
        gUISystem->frame(0.0f);
        if (withHelp)
            gUISystem->drawHelpTop(0.0f);
        return grab();
    }

    SheetClient* client = nullptr;
    PlayerClient* player = nullptr;
};

} // namespace

TEST_F(CharacterScreensGLTest, TheHudBarsLevelAndEffectIcons)
{
    gUISystem->hideAllMenus();
    gUISystem->showMenu("HUD", true);
    ASSERT_TRUE(gUISystem->isMenuVisible("HUD"));
    EXPECT_TRUE(golden::matchesGolden(drawFrames(false), "client", "hud_bars", golden::within(2).allowing(0.002, 40)));
}

TEST_F(CharacterScreensGLTest, TheCharacterSheetWithTheStrengthTooltip)
{
    gUISystem->hideAllMenus();
    gUISystem->pushPopMenu("Character");
    ASSERT_TRUE(gUISystem->isMenuVisible("Character"));
    // The mouse rests on the name Strength.
    UIWidget* strength = gUISystem->findWidget("Character::Strength");
    ASSERT_NE(strength, nullptr);
    const Vector2 p = strength->getScreenPosition() + strength->getSize() * 0.5f;
    int left = 0, top = 0;
    graphics->getWindowPosition(left, top);
    gInputSystem->setMouseFromWindow(left + static_cast<int>(std::lround(p.x * graphics->getWidth() / 640.0f)),
                                     top + static_cast<int>(std::lround(p.y * graphics->getHeight() / 480.0f)));
    EXPECT_TRUE(
        golden::matchesGolden(drawFrames(true), "client", "character_sheet", golden::within(2).allowing(0.002, 40)));
}
