// The sample's menus hold the texts the sample gives them, as the program
// measures and places them: the status panel's quest notice stands clear of
// every covenant name and of the dialogs that open over the panel, and the
// quest givers' lists and the quest log hold
// every title the sample's quests can take. Rows and labels are not clipped,
// so a text longer than its box runs over its neighbours.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "render/GraphicsSystem.h"
#include "tests/app/StagedApplicationFixture.h"
#include "tests/app/StagedGame.h"
#include "ui/UIList.h"
#include "ui/UIMenu.h"
#include "ui/UIScrollBar.h"
#include "ui/UIWidget.h"

namespace {

struct Box {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

std::string describe(const Box& b)
{
    return std::to_string(b.left) + "," + std::to_string(b.top) + " to " + std::to_string(b.right) + "," +
           std::to_string(b.bottom);
}

Box widgetBox(const UIWidget& w)
{
    const Vector2 p = w.getScreenPosition();
    return {p.x, p.y, p.x + w.getSize().x, p.y + w.getSize().y};
}

// Where the widget draws this text, as its drawing places it.
Box textBox(const UIWidget& w, const String& text)
{
    const Vector2 size = gGraphicsSystem->getTextSize(w.getFont(), text);
    const Vector2 at = w.getTextPosition(w.getScreenPosition(), size);
    return {at.x, at.y, at.x + size.x, at.y + size.y};
}

class SampleMenusFitTest : public StagedApplicationTest {
protected:
    void SetUp() override
    {
        StagedApplicationTest::SetUp();
        tmp.write("Zornhold/User/user.cfg", "developer 1\nr_width 640\nr_height 480\n");
        startupApplication(nullptr, nullptr);
        game.installClock();
        ASSERT_TRUE(game.startNewGame("Fit", 7));
    }
    static UIWidget* widget(const char* menu, const char* name)
    {
        UIWidget* w = gUISystem->findWidget(menu, name);
        EXPECT_NE(w, nullptr) << menu << "::" << name;
        return w;
    }

    StagedGame game;
};

TEST_F(SampleMenusFitTest, TheQuestNoticeStandsClearOfTheCovenantNamesTheOtherLinesAndTheDialogs)
{
    const UIWidget* notice = widget("GameStatus", "QuestNotice");
    const UIWidget* covenant = widget("GameStatus", "Covenant");
    const UIWidget* panel = widget("GameStatus", "Panel");
    ASSERT_TRUE(notice && covenant && panel);
    ASSERT_TRUE(notice->isVisible()) << "a player without a quest sees the notice";
    const Box noticeText = textBox(*notice, notice->getText());
    EXPECT_LE(widgetBox(*notice).left, noticeText.left) << "the notice fits its own box";
    // No other line of the panel shares the notice's place.
    for (const UIWidget* other : gUISystem->findMenu("GameStatus")->getWidgets())
        if (other != notice && other != panel) {
            EXPECT_FALSE(widgetBox(*other).overlaps(widgetBox(*notice)))
                << other->getInternalName().c_str() << " at " << describe(widgetBox(*other));
        }
    // The dialogs that open over the panel's foot leave the blinking notice above them.
    for (const char* dialog : {"NpcMenu", "VendorMenu", "VendorMenuWithQuests", "QuestNpcMenu", "GetQuest", "WinGame",
                               "LoseGame", "ConfirmWin"}) {
        const UIWidget* frame = widget(dialog, "Panel");
        if (frame) {
            EXPECT_FALSE(widgetBox(*frame).overlaps(noticeText)) << dialog << " at " << describe(widgetBox(*frame));
        }
    }
    // Every covenant the sample has, the player's own among them, on the covenant's line.
    int names = 0;
    for (const DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeCovenant); e;
         e = gDatabase->getNextEntryOfType(e)) {
        if (e->isBaseOnly())
            continue;
        ++names;
        const Box name = textBox(*covenant, Translation::makeToken(e->getName()));
        EXPECT_FALSE(name.overlaps(noticeText)) << e->getName().c_str() << " at " << describe(name);
        EXPECT_LE(name.right, widgetBox(*covenant).right) << e->getName().c_str();
        EXPECT_LE(name.right, widgetBox(*panel).right) << e->getName().c_str();
    }
    EXPECT_GE(names, 5);
    const String shown = covenant->buildSourceText();
    EXPECT_FALSE(shown.empty());
    EXPECT_FALSE(textBox(*covenant, shown).overlaps(noticeText)) << shown.c_str();
}

TEST_F(SampleMenusFitTest, TheQuestGiversListsAndTheQuestLogHoldEveryTitleOfTheSamplesQuests)
{
    std::set<std::string> offered;
    std::set<std::string> logged;
    auto collect = [&](Quest* q) {
        offered.insert(q->getTitle(true, Position()).c_str());
        // The log's title with its longest additions: never both at once, so more than it ever shows.
        const String title = q->getTitle(false, Position());
        const String here = Translation::makeToken("QuestTitlePlayerInQuestLevel");
        for (const char* end : {"QuestCompleted", "QuestFailed"})
            logged.insert((here + title + " " + Translation::makeToken(end)).c_str());
    };
    for (int i = 0; i < gGame->getNumQuests(); ++i)
        if (Quest* q = gGame->getQuest(i))
            collect(q);
    // Every quest of the sample at every level, with the monsters and names chance gives it.
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        StagedGame::seed(seed);
        for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeQuest); e;
             e = gDatabase->getNextEntryOfType(e)) {
            if (e->isBaseOnly())
                continue;
            for (int level = 1; level <= 12; ++level)
                if (Quest* q = gGame->createQuest(e, nullptr, level)) {
                    collect(q);
                    gGame->deleteQuest(q->gameQuestIndex);
                }
        }
    }
    EXPECT_GE(offered.size(), 10u);
    for (const char* path : {"QuestNpcMenu::Quests", "GetQuest::Quests"}) {
        SCOPED_TRACE(path);
        const auto* list = dynamic_cast<const UIList*>(gUISystem->findWidget(path));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->getScrollBar(), nullptr);
        // The rows end where the list's bar begins.
        const float end = widgetBox(*list).right - list->getScrollBar()->getSize().x;
        for (const std::string& title : offered) {
            const Box row = textBox(*list, title.c_str());
            EXPECT_LE(row.right, end) << title << " at " << describe(row);
        }
    }
    const UIWidget* row = widget("Quests", "Quest0");
    ASSERT_NE(row, nullptr);
    for (const std::string& title : logged) {
        const Box shown = textBox(*row, title.c_str());
        EXPECT_LE(shown.right, widgetBox(*row).right) << title << " at " << describe(shown);
    }
}

} // namespace
