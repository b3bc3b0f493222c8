// Skill slots over the sample warden's skills: what a slot draws for its
// level, cost and limits, its tint and tooltip on the hot bar, the raise and
// lower buttons, the drag and the skill-raising mode, the link box, and a
// recruit's skill.
#include <climits>

#include "client/RecruitClient.h"
#include "client/SkillClient.h"
#include "client/screens/UISkillSlot.h"
#include "engine/core/ColorSystem.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillTree.h"
#include "render/DrawTrace.h"
#include "tests/client/screens/ItemScreensFixture.h"

namespace {

// Each test loads the shared menu itself, then builds its slots with make(), sets the player's
// stats and looks at the recorded draw calls, the tooltip texts or the commands sent. The slots
// hold a pointer to the menu member, which outlives them because they are locals of the test body.
class UISkillSlotTest : public ItemScreensTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // checked here before player is used.
        ItemScreensTest::SetUp();
        if (HasFatalFailure())
            return;
        // The class decides which skills the player has, so it is set before refreshSkills builds
        // them. The assertion after that lets the tests use skill 0 0 without checking it again.
        player->setCharacterClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden"));
        player->refreshSkills();
        ASSERT_NE(player->getSkill(0, 0), nullptr);
        setPoints(0, 0, 0);
        setSkillPoints(0);
    }
    void setPoints(int tree, int index, int points)
    {
        // The points of a skill live in the player's stat block, under a stat number worked out
        // from tree and index. A slot that already exists needs an update after this before its
        // state is checked.
        player->getStats()->set(static_cast<CharacterStat>(getSkillSlotStat(tree, index)), points);
    }
    // This is the budget that the cost of the next level is compared with, for the cost's colour
    // and for the raise button.
    void setSkillPoints(int points) { player->getStats()->set(kCharacterStatSkillPointsLeft, points); }
    // A widget as a menu file gives it, in a menu of 400 x 300 at (100, 50).
    template <class W = UISkillSlot>
    std::unique_ptr<W> make(const std::string& keys, UIWidget* parent = nullptr)
    {
        // Menu and parent are set before the block is read and updated, because a full display
        // slot takes its place from the menu's size and the raise and lower buttons work on their
        // parent slot.
        auto made = std::make_unique<W>();
        made->setMenu(&menu);
        if (parent)
            made->setParentWidget(parent);
        // readBlock wants the braces around the keys, while UIMenu::load in SetUpMenu takes its
        // keys without them.
        const std::string text = "{\n" + keys + "\n}\n";
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        made->readBlock(parser);
        // One update with no time passed brings the slot up to date with the player's present
        // stats, so points must be set before make() or be followed by another update.
        made->update(0.0f);
        return made;
    }
    static DrawTrace drawn(UIWidget& widget)
    {
        // The graphics system keeps a plain pointer to this local, so it is cleared again before
        // the function returns. Nothing is updated here: the widget draws the state it has.
        DrawTrace trace;
        gGraphicsSystem->setDrawTrace(&trace);
        widget.draw();
        gGraphicsSystem->setDrawTrace(nullptr);
        return trace;
    }
    static std::vector<std::string> texts(const DrawTrace& trace)
    {
        // The texts keep their drawing order, so comparing the whole list also checks that the
        // level is drawn before the cost.
        std::vector<std::string> out;
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == DrawCall::kText)
                out.push_back(call.text.c_str());
        return out;
    }
    static const DrawCall* textCall(const DrawTrace& trace, const char* value)
    {
        // Gives the first text call that matches exactly, or null. The pointer leads into the
        // trace, which the caller must keep alive while using it.
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == DrawCall::kText && call.text == value)
                return &call;
        return nullptr;
    }
    void SetUpMenu()
    {
        // GoogleTest does not call this one, as it is not SetUp. Each test of this fixture calls
        // it first, since the menu's place and size go into the slots' positions.
        const std::string text = "name Skills\nposition 100 50\nsize 400 300\n";
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        menu.load(parser);
    }

    UIMenu menu;
};

} // namespace

TEST(UISlotBaseTest, TheSecondsStillToWaitRoundUpAndSaturate)
{
    // A part of a second counts as a whole one, so 1.2 gives 2, while an exact 1.0 stays 1 and
    // does not become 2.
    EXPECT_EQ(UISlotBase::ceilingSeconds(1.2f), 2);
    EXPECT_EQ(UISlotBase::ceilingSeconds(1.0f), 1);
    EXPECT_EQ(UISlotBase::ceilingSeconds(0.0f), 0);
    // A timer that has run out reads as no wait, not as a negative one.
    EXPECT_EQ(UISlotBase::ceilingSeconds(-3.0f), 0);
    // 3.0e9 is above INT_MAX, 2147483647. Converting such a float to int is undefined in C++, so
    // the limit has to be applied before the conversion.
    EXPECT_EQ(UISlotBase::ceilingSeconds(3.0e9f), INT_MAX);
    EXPECT_EQ(UISlotBase::ceilingSeconds(1.0e30f), INT_MAX);
}

TEST_F(UISkillSlotTest, ASlotDrawsItsLevelCostAndOutlineWithinItsLimits)
{
    SetUpMenu();
    SkillClient* cleave = player->getSkill(0, 0);
    const int maxLevel = cleave->getMaxLevel();
    // The cases with 2 points expect a cost, which is not drawn at the maximum level, so level 2
    // has to lie below it.
    ASSERT_GT(maxLevel, 2);
    struct Case {
        const char* what;
        std::string keys;
        int points;
        int skillPoints;
        std::vector<std::string> texts;
        int images;
    };
    const int costAt2 = cleave->getCostForLevel(2);
    const std::string cost2 = std::to_string(costAt2);
    const std::string level2 = "2";
    // The texts are the level, then the cost. Two images are the icon and the outline, one is the
    // icon alone. The point limits are inclusive: with minPointsToShow 1 a slot with 1 point is
    // drawn, and with maxPointsToShow 1 it takes 2 points to hide it.
    const Case cases[] = {
        {"below minPointsToShow: nothing", "minPointsToShow 1", 0, 5, {}, 0},
        {"at minPointsToShow", "minPointsToShow 1", 1, 5, {"1", std::to_string(cleave->getCostForLevel(1))}, 2},
        {"above maxPointsToShow: nothing", "maxPointsToShow 1", 2, 5, {}, 0},
        {"no point: the cost, no outline", "", 0, 5, {std::to_string(cleave->getCostForLevel(0))}, 1},
        {"cost equal to the points", "", 2, costAt2, {level2, cost2}, 2},
        {"cost one above the points", "", 2, costAt2 - 1, {level2, cost2}, 2},
        {"at the maximum level: no cost", "", maxLevel, 50, {std::to_string(maxLevel)}, 2},
        {"icon only", "iconOnly 1", 2, 50, {}, 1},
        {"numbers hidden", "hideNumbers 1", 2, 50, {}, 2},
        {"short form: no numbers", "fullDisplay 0", 2, 50, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPoints(0, 0, c.points);
        setSkillPoints(c.skillPoints);
        // The slot is made after the points are set, so that its first update sees the values of
        // this case.
        auto slot = make("skillIndex 0 0\nsize 32 32\nposition 20 30\n" + c.keys);
        const DrawTrace trace = drawn(*slot);
        EXPECT_EQ(texts(trace), c.texts);
        EXPECT_EQ(trace.count(DrawCall::kImage), c.images);
    }

    // Where and in which colour: the cost right of the slot at half its height,
    // green while the points cover it and red for one point less.
    setPoints(0, 0, 2);
    // The pair sits on both sides of the limit: points equal to the cost still pay for the level,
    // one less does not.
    for (int points : {costAt2, costAt2 - 1}) {
        setSkillPoints(points);
        auto slot = make("skillIndex 0 0\nsize 32 32\nposition 20 30");
        // A full display slot moves to its skill's place in the tree and ignores "position 20 30",
        // so the expected numbers are measured from where it really stands.
        const Vector2 p = slot->getScreenPosition();
        const DrawTrace trace = drawn(*slot);
        const DrawCall* cost = textCall(trace, cost2.c_str());
        ASSERT_NE(cost, nullptr);
        // The text starts 6 to the right of the 32 wide slot and 16 down, half its height. Both
        // are rounded down to whole pixels.
        EXPECT_FLOAT_EQ(cost->x0, std::floor(p.x + 32.0f + 6.0f));
        EXPECT_FLOAT_EQ(cost->y0, std::floor(p.y + 16.0f));
        const Color expected(points == costAt2 ? kColorGreen : kColorRed);
        EXPECT_EQ(cost->color.r, expected.r);
        EXPECT_EQ(cost->color.g, expected.g);
        // The outline in gold over the whole slot.
        const DrawCall* outline = nullptr;
        // The loop keeps the last image, which is the outline, as it is drawn after the icon.
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == DrawCall::kImage)
                outline = &call;
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->color.g, Color(kColorGold).g);
        EXPECT_FLOAT_EQ(outline->x0, p.x);
        EXPECT_FLOAT_EQ(outline->x1, p.x + 32.0f);
    }
}

TEST_F(UISkillSlotTest, AFullDisplaySlotStandsAtItsSkillsPlaceInTheTree)
{
    SetUpMenu();
    SkillClient* cleave = player->getSkill(0, 0);
    // The layout is a share of the menu's size and names the middle of the slot.
    cleave->setLayout(0.25f, 0.5f);
    auto full = make("skillIndex 0 0\nsize 32 32\nposition 20 30");
    // Half the slot's 32 is taken off to get the corner: 400 * 0.25 - 16 = 84 and 300 * 0.5 - 16 =
    // 134.
    EXPECT_EQ(full->getPosition(), Vector2(400.0f * 0.25f - 16.0f, 300.0f * 0.5f - 16.0f));
    // Without the full display the slot is not part of the tree, so the position key counts.
    auto shortForm = make("skillIndex 0 0\nsize 32 32\nposition 20 30\nfullDisplay 0");
    EXPECT_EQ(shortForm->getPosition(), Vector2(20.0f, 30.0f));
    // A null skill has no place in the tree and gives the zero vector.
    EXPECT_EQ(full->getTreePosition(nullptr), Vector2());

    // A slot naming no skill of the player is not visible and draws nothing.
    auto none = make("skillIndex 3 9\nsize 32 32");
    EXPECT_FALSE(none->isVisible());
    EXPECT_EQ(drawn(*none).getCalls().size(), 0u);
    String text, second;
    EXPECT_FALSE(none->getHighlightInfo(0, 0, text, second));
    EXPECT_TRUE(text.empty());
}

TEST_F(UISkillSlotTest, TheLinkBoxStartsAtTheSkillOnTheLeft)
{
    SetUpMenu();
    SkillClient* left = player->getSkill(0, 0);
    SkillClient* right = player->getSkill(0, 1);
    ASSERT_NE(right, nullptr);
    // The left skill stands lower in the menu than the right one, so the box has to run upwards.
    left->setLayout(0.25f, 0.5f);
    right->setLayout(0.75f, 0.25f);
    auto slot = make("skillIndex 0 1\nsize 32 32");
    DrawTrace trace;
    // drawLinkBox is called directly and not through draw(), so the trace is installed by hand
    // instead of with drawn().
    gGraphicsSystem->setDrawTrace(&trace);
    slot->drawLinkBox(right, left);
    gGraphicsSystem->setDrawTrace(nullptr);
    ASSERT_EQ(trace.count(DrawCall::kRect), 1);
    const DrawCall& box = trace.getCalls()[0];
    // The left skill at (84, 134), the right one at (284, 59), the menu at (100, 50).
    EXPECT_FLOAT_EQ(box.x0, 84.0f + 100.0f - 3.0f);
    EXPECT_FLOAT_EQ(box.y0, 134.0f + 50.0f - 3.0f);
    EXPECT_FLOAT_EQ(box.x1, 284.0f + 100.0f + 32.0f + 3.0f);
    EXPECT_FLOAT_EQ(box.y1, 59.0f + 50.0f + 32.0f + 3.0f);
    EXPECT_EQ(box.color.r, 1.0f);
    slot->drawLinkBox(right, nullptr);
    EXPECT_EQ(trace.count(DrawCall::kRect), 1);
}

TEST_F(UISkillSlotTest, OnTheHotBarASkillWaitingIsDarkRedAndSaysHowLong)
{
    SetUpMenu();
    setPoints(0, 0, 1);
    SkillClient* cleave = player->getSkill(0, 0);
    cleave->startReuseTimer();
    // Running the timer down to 1.2 seconds, whatever the skill's full reuse time is, gives a wait
    // that is not a whole number.
    cleave->update(cleave->getReuseRemaining() - 1.2f);
    ASSERT_NEAR(cleave->getReuseRemaining(), 1.2f, 1e-4f);
    auto slot = make("skillIndex 0 0\nsize 32 32\nfullDisplay 0");
    const Color darkRed(kColorUnnamed);
    EXPECT_EQ(slot->getColor().r, darkRed.r);
    EXPECT_EQ(slot->getColor().r, 0.75f);
    String text, second;
    ASSERT_TRUE(slot->getHighlightInfo(0, 0, text, second));
    // The 1.2 seconds are rounded up to 2 in the message, in the same way as ceilingSeconds does
    // it. The red code comes before the line break.
    const String wait =
        ColorSystem::getColorCode(kColorRed) + "\n" + Translation::makeToken("CantUseForAnotherXSeconds", "%d", 2);
    EXPECT_NE(text.find(wait), String::npos) << text.c_str();
    EXPECT_NE(text.find("$$NeedAnEnemy$$"), String::npos);

    // The full display shows no waiting line and keeps its white.
    auto full = make("skillIndex 0 0\nsize 32 32");
    String fullText;
    ASSERT_TRUE(full->getHighlightInfo(0, 0, fullText, second));
    EXPECT_EQ(fullText.find("CantUseForAnother"), String::npos);
    EXPECT_EQ(full->getColor().r, 1.0f);
    EXPECT_EQ(full->getColor().g, 1.0f);

    // One second left says so in its own words; a skill without points is dark red.
    cleave->update(0.5f);
    String one;
    slot->getHighlightInfo(0, 0, one, second);
    EXPECT_NE(one.find("\n$$CantUseForAnotherSecond$$"), String::npos);
    setPoints(0, 0, 0);
    slot->update(0.0f);
    EXPECT_EQ(slot->getColor().r, 0.75f);
    // A slot that is only an icon offers no tooltip, even though its skill exists.
    EXPECT_EQ(make("skillIndex 0 0\nsize 32 32\niconOnly 1")->getHighlightInfo(0, 0, one, second), false);
}

TEST_F(UISkillSlotTest, TheButtonsRaiseAndLowerWhileTheyMayAndHideOtherwise)
{
    SetUpMenu();
    SkillClient* cleave = player->getSkill(0, 0);
    // The slot is declared before the buttons that point to it as their parent, so it is destroyed
    // after them.
    auto slot = make("skillIndex 0 0\nsize 32 32");
    auto up = make<UISkillSlotIncrease>("size 8 8\ntexture Textures/black.tga", slot.get());
    auto down = make<UISkillSlotDecrease>("size 8 8\ntexture Textures/black.tga", slot.get());
    // One pixel inside the corner is still on the 8 x 8 button, also after the cast has cut off a
    // fraction of the position.
    const auto press = [](UIWidget& w) {
        const Vector2 p = w.getScreenPosition();
        w.mouseButton(0, true, static_cast<int>(p.x) + 1, static_cast<int>(p.y) + 1);
    };
    struct Case {
        const char* what;
        int points;
        int skillPoints;
        bool raise;
        bool lower;
    };
    const int maxLevel = cleave->getMaxLevel();
    // getCostForLevel takes the present level and gives the price of the next one: at 3 points,
    // one less than getCostForLevel(3) forbids raising but not lowering. At the maximum level even
    // 100 points buy nothing more.
    const Case cases[] = {
        {"no points to spend", 0, 0, false, false},
        {"points for the next level", 0, cleave->getCostForLevel(0), true, false},
        {"one point short", 3, cleave->getCostForLevel(3) - 1, false, true},
        {"at the maximum level", maxLevel, 100, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPoints(0, 0, c.points);
        setSkillPoints(c.skillPoints);
        // The same widgets serve all the cases, so the slot has to take in the new points. The
        // buttons need no update of their own.
        slot->update(0.0f);
        EXPECT_EQ(up->canIncrease(), c.raise);
        EXPECT_EQ(down->canDecrease(), c.lower);
        // A button that may not act draws no image at all.
        EXPECT_EQ(drawn(*up).count(DrawCall::kImage), c.raise ? 1 : 0);
        EXPECT_EQ(drawn(*down).count(DrawCall::kImage), c.lower ? 1 : 0);
        // Taking the commands empties the list, so what follows comes from the two presses alone.
        taken();
        press(*up);
        press(*down);
        std::vector<std::string> expected;
        if (c.raise)
            expected.push_back("increaseSkill 0 0 ");
        if (c.lower)
            expected.push_back("decreaseSkill 0 0 ");
        // Both buttons are pressed in each case, so a button that may not act must also send
        // nothing.
        EXPECT_EQ(taken(), expected);
        String text, second;
        EXPECT_EQ(up->getHighlightInfo(0, 0, text, second), c.raise);
        if (c.raise) {
            // Position 0 means that the tooltip begins with this message. The 1 is the number of
            // levels a click adds.
            EXPECT_EQ(
                text.find(Translation::makeToken("LeftClickToIncreaseXByY", "%s %d", cleave->getName().c_str(), 1)),
                0u);
        }
        // The string was filled by the other button, so it is emptied before it is used again.
        text.clear();
        EXPECT_EQ(down->getHighlightInfo(0, 0, text, second), c.lower);
        if (c.lower) {
            EXPECT_EQ(text.find(Translation::makeToken("SkillDecreaseClick", "%s", cleave->getName().c_str()) + "\n"),
                      0u);
        }
    }
    // A button with no skill slot for a parent does nothing.
    auto orphan = make<UISkillSlotIncrease>("size 8 8");
    EXPECT_FALSE(orphan->canIncrease());
}

TEST_F(UISkillSlotTest, ALeftClickDragsEndsADragOrRaisesInTheRaisingMode)
{
    SetUpMenu();
    setPoints(0, 0, 1);
    auto* skills = new UIMenu;
    const std::string text =
        "name SkillTree\nposition 0 0\nsize 640 480\n"
        "SkillSlot\n{\ninternalName A\nskillIndex 0 0\nsize 32 32\nfullDisplay 0\nposition 10 10\n}\n"
        "SkillSlot\n{\ninternalName B\nskillIndex 0 1\nsize 32 32\nfullDisplay 0\nposition 60 10\n}\n";
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    // The menu stands at 0 0, so screen and menu coordinates agree: 12, 12 falls on A, which
    // covers 10 to 42, and 62, 12 falls on B, which starts at 60.
    skills->load(parser);
    gUISystem->addMenu(skills);
    gUISystem->showMenu("SkillTree", true);
    UIWidget* a = skills->findWidget("A");
    UIWidget* b = skills->findWidget("B");
    ASSERT_TRUE(a && b);
    // These slots come from the menu's text and not from make(), so their first update is run
    // here.
    a->update(0.0f);
    b->update(0.0f);
    gUISystem->mouseButtonEvent(0, true, 12, 12);
    EXPECT_EQ(dragged(), a);
    // A second slot's click only ends the drag.
    gUISystem->mouseButtonEvent(0, true, 62, 12);
    EXPECT_EQ(dragged(), nullptr);
    taken();
    gUISystem->setUIMode(kModeIncreaseSkill);
    gUISystem->mouseButtonEvent(0, true, 62, 12);
    // The press sends the command for B and does not pick it up. It does so although SetUp left no
    // skill points to spend.
    EXPECT_EQ(taken(), std::vector<std::string>{"increaseSkill 0 1 "});
    EXPECT_EQ(gUISystem->getUIMode(), kModeNormal);
    EXPECT_EQ(dragged(), nullptr);
    // The mode lasted for that press only: the next one picks the slot up.
    gUISystem->mouseButtonEvent(0, true, 62, 12);
    EXPECT_EQ(dragged(), b);
    // The drag is ended by hand so that the UI system does not keep B as its dragged widget.
    // Neither picking up nor dropping sends a command.
    gUISystem->clearDragWidget(nullptr);
    EXPECT_TRUE(taken().empty());
}

TEST_F(UISkillSlotTest, AHotBarSkillWithoutPointsWarnsWhenAdded)
{
    SetUpMenu();
    auto slot = make("skillIndex 0 0\nsize 32 32\nfullDisplay 0");
    // The slot is put on the bar with 0 points in its skill, which is answered with a message and
    // not with a command.
    slot->addedToHotbar();
    const std::string warning =
        Translation::makeToken("DontHaveXSkill", "%s", player->getSkill(0, 0)->getName().c_str()).c_str();
    EXPECT_EQ(taken(), std::vector<std::string>{"refused " + warning});
    setPoints(0, 0, 1);
    slot->update(0.0f);
    slot->addedToHotbar();
    EXPECT_TRUE(taken().empty());
    // The -1 values are none of the expected results, so an output that was left unset would show.
    int kind = -1, group = -1, index = -1;
    slot->getSlotInfo(kind, group, index);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(slot->getSlotDatabaseIndex(), -1);
}

TEST_F(UISkillSlotTest, ARecruitsSkillShowsItsLevelAlsoAtZeroAndTheFrameOnlyAbove)
{
    SetUpMenu();
    PlayerCovenantClient* own = gGameClient->getPlayerCovenant();
    // The accessor gives a const recruit, and the test has to fill in its data.
    auto& recruit = const_cast<RecruitClient&>(own->getPotentialRecruit());
    EntityClient* npc = stand("TestFriend", 40);
    // The recruit carries the number of the entity that stands in the world. Selecting that entity
    // is what makes it the selected recruit below.
    recruit.setEntityNumber(40);
    const DatabaseEntry* cleave = gDatabase->findEntry("WardenCleave");
    ASSERT_NE(cleave, nullptr);
    recruit.skills = Array<int>{cleave->getIndex()};
    recruit.stats.resize(kCharacterStatCount);
    auto slot = make<UISkillSlotRecruit>("skillIndex 0\nsize 32 32\nposition 10 10");
    // Nothing is selected yet, so the slot has no recruit to read and stays empty.
    EXPECT_EQ(slot->getDefinition(), nullptr);
    EXPECT_TRUE(drawn(*slot).getCalls().empty());
    player->setSelected(npc);
    ASSERT_EQ(gGameClient->getSelectedRecruit(), &recruit);
    slot->update(0.0f);
    ASSERT_NE(slot->getDefinition(), nullptr);
    EXPECT_EQ(slot->getLevel(), 0);
    DrawTrace trace = drawn(*slot);
    // Level 0 is written out here, while a player's slot without points draws no level.
    EXPECT_EQ(texts(trace), std::vector<std::string>{"0"});
    EXPECT_EQ(trace.count(DrawCall::kImage), 1);
    // Stat 11 holds the level of the recruit's first skill, the one with skillIndex 0.
    recruit.stats.set(11, 3);
    slot->update(0.0f);
    trace = drawn(*slot);
    EXPECT_EQ(texts(trace), std::vector<std::string>{"3"});
    EXPECT_EQ(trace.count(DrawCall::kImage), 2);
    String text, second;
    EXPECT_TRUE(slot->getHighlightInfo(0, 0, text, second));
    EXPECT_FALSE(text.empty());

    // A number past the recruit's list, or past its stat block, reads nothing.
    auto far = make<UISkillSlotRecruit>("skillIndex 500\nsize 32 32");
    EXPECT_EQ(far->getDefinition(), nullptr);
    // The two -1 entries are fillers that move the skill to place 2 of the list.
    recruit.skills = Array<int>{-1, -1, cleave->getIndex()};
    // Twelve stats end with number 11, the one skill 0 used above, so the level of skill 2 lies
    // past the block. The definition is still found and the level reads 0.
    recruit.stats.resize(12);
    auto past = make<UISkillSlotRecruit>("skillIndex 2\nsize 32 32");
    ASSERT_NE(past->getDefinition(), nullptr);
    EXPECT_EQ(past->getLevel(), 0);
}

TEST_F(UISkillSlotTest, AHotBarPlaceHoldsASkillSlotAndARightClickUsesTheSkill)
{
    SetUpMenu();
    setPoints(1, 1, 1);
    // The four values are kind 1 for a skill, tree 1, index 1 and no database index, the same ones
    // getSlotInfo and getSlotDatabaseIndex report for a skill slot.
    player->setUseSlot(0, PlayerClient::UseSlotInfo{1, 1, 1, -1});
    auto hotBar = std::make_unique<UIUseSlot>();
    const std::string text = "{\nindex 0\nsize 32 32\n}\n";
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    hotBar->readBlock(parser);
    // The inner slot is looked up after finishSetup, when the block with the bar place's index has
    // been read.
    hotBar->finishSetup();
    auto* held = dynamic_cast<UISkillSlot*>(hotBar->getSlot());
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->isFullDisplay());
    EXPECT_EQ(held->getSkill(), player->getSkill(1, 1));
    taken();
    hotBar->mouseButton(1, true, 2, 2);
    const std::vector<std::string> sent = taken();
    ASSERT_EQ(sent.size(), 1u);
    // rfind from position 0 asks whether the command starts with this text, so whatever follows it
    // is left open. The -1 stands where the target's number goes when nothing is selected.
    EXPECT_EQ(sent[0].rfind("useSkill 1 1 -1 ", 0), 0u) << "nothing chosen: " << sent[0];

    // Its hot key uses it on the target chosen, as Tab chooses one.
    player->setSelected(stand("TestFriend", 40));
    hotBar->use();
    const std::vector<std::string> onTarget = taken();
    ASSERT_EQ(onTarget.size(), 1u);
    EXPECT_EQ(onTarget[0].rfind("useSkill 1 1 40 ", 0), 0u) << onTarget[0];
}
