// The sample quest log as the real graphics system draws it for a player with
// quests in slots 0 and 2: the rows by slot with their titles, a click on a row
// marks it and shows that quest's description, and Escape closes the log
// (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/client/quest_log.actual.tga).
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "client/UIGameBindings.h"
#include "client/screens/GameScreens.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "net/ClientSystem.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/QuietInput.h"
#include "tests/ui/gl/MenuGLFixture.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIText.h"
#include "ui/UIWidget.h"
#include "ui/input/InputSystem.h"

namespace {

class QuestLogGLTest : public MenuDrawingTest {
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
        gGameClient = new GameClient;
        ASSERT_TRUE(gGameClient->createPlayer(false));
        registerClientBindings();
        // The rows set the selected slot with "setUserVar": the program's commands, which
        // act on the installed variables.
        UserVarSystem().registerCommands();
        UIBindings::Flow flow;
        flow.isInGame = [] { return true; };
        UIBindings::setFlow(flow);
        player = gGameClient->getPlayer();
        player->setEntityName("Aldra");
        player->getStats()->set(kCharacterStatLevel, 3);
        gUserVarSystem->setString("SelectedActiveQuest", "");
    }
    void TearDown() override
    {
        UIBindings::clear();
        GameClient::destroy();
        ClientSystem::destroy();
        InputSystem::destroy();
        MenuDrawingTest::TearDown();
    }
    void startQuest(int slot, const char* entry, int level)
    {
        QuestClient* quest = player->getQuest(slot);
        ASSERT_NE(quest, nullptr);
        quest->start(level, 77, gDatabase->findEntry(entry), Time(), 0, nullptr);
        ASSERT_TRUE(quest->isActive()) << entry;
    }
    // A click at the middle of a widget of the log.
    static void click(const char* widgetName)
    {
        const UIWidget* widget = gUISystem->findWidget("Quests", widgetName);
        ASSERT_NE(widget, nullptr) << widgetName;
        const Vector2 p = widget->getScreenPosition() + widget->getSize() * 0.5f;
        gUISystem->mouseButtonEvent(0, true, static_cast<int>(p.x), static_cast<int>(p.y));
        gUISystem->mouseButtonEvent(0, false, static_cast<int>(p.x), static_cast<int>(p.y));
    }
    // The description as it reads on screen, its lines joined.
    static String description()
    {
        const auto* text = dynamic_cast<const UIText*>(gUISystem->findWidget("Quests", "Description"));
        String out;
        for (const UCString& line : text ? text->getLines() : Array<UCString>())
            out += line.toString() + "\n";
        return out;
    }
    static bool selected(int slot)
    {
        const UIWidget* widget = gUISystem->findWidget("Quests", String::format("Quest%d", slot));
        return widget && widget->isSelected();
    }
    // Two frames: the first asks for the pictures and fonts, the second draws them loaded.
    golden::Image drawFrames()
    {
        {
            ContextHold first(*graphics);
            gUISystem->frame(0.0f);
        }
        gResourceSystem->waitForAllLoads();
        ContextHold hold(*graphics);
        clearScreen(0.12f, 0.10f, 0.16f);
        gUISystem->frame(0.0f);
        return grab();
    }

    PlayerClient* player = nullptr;
};

} // namespace

TEST_F(QuestLogGLTest, TheRowsByTheirSlotsAndTheClickedQuestsDescription)
{
    startQuest(0, "QuestBellAtTheGate", 3);
    startQuest(2, "EventGreyFever", 3);
    gUISystem->hideAllMenus();
    gUISystem->pushMenu("Quests");
    ASSERT_TRUE(gUISystem->isMenuVisible("Quests"));
    drawFrames();
    // Only the held slots have rows.
    for (int slot = 0; slot < PlayerClient::kNumQuestSlots; ++slot) {
        const UIWidget* row = gUISystem->findWidget("Quests", String::format("Quest%d", slot));
        ASSERT_NE(row, nullptr) << slot;
        EXPECT_EQ(row->isVisible(), slot == 0 || slot == 2) << slot;
    }

    click("Quest2");
    EXPECT_EQ(gUserVarSystem->getInt("SelectedActiveQuest"), 2);
    EXPECT_TRUE(selected(2));
    click("Quest0");
    EXPECT_EQ(gUserVarSystem->getInt("SelectedActiveQuest"), 0);
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(2)) << "one row marked at a time";
    click("Quest2");
    drawFrames();
    EXPECT_NE(description().find("A grey fever is going round the town."), String::npos) << description();
    // The mouse off the rows, so no row shows its hover colour.
    gInputSystem->setMouseFromWindow(630, 470);
    EXPECT_TRUE(golden::matchesGolden(drawFrames(), "client", "quest_log", golden::within(2).allowing(0.002, 40)));

    gUISystem->keyPressed(gInputSystem->getKeyCode("Escape", false), true, false);
    EXPECT_FALSE(gUISystem->isMenuVisible("Quests"));
}

TEST_F(QuestLogGLTest, WithoutQuestsTheLogSaysSoAndHasNoRows)
{
    gUISystem->hideAllMenus();
    gUISystem->pushMenu("Quests");
    drawFrames();
    for (int slot = 0; slot < PlayerClient::kNumQuestSlots; ++slot)
        EXPECT_FALSE(gUISystem->findWidget("Quests", String::format("Quest%d", slot))->isVisible()) << slot;
    EXPECT_EQ(description(), "You have no active quests.\n");
}
