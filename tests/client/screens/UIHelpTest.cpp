// The help pop-up: where a tooltip's box goes beside the area it explains, the
// second box, the frame's pieces, the item labels pushed apart, when labels
// show (Alt held, toggle mode), and a click on the label under the mouse.
#include <cmath>

#include "client/screens/UIHelp.h"
#include "engine/resources/ResourceSystem.h"
#include "render/DrawTrace.h"
#include "tests/client/screens/ItemScreensFixture.h"
#include "tests/support/QuietInput.h"

namespace {

constexpr int kLeftAlt = 56;
constexpr int kRightAlt = 184;

class UIHelpTest : public ItemScreensTest {
protected:
    void SetUp() override
    {
        ItemScreensTest::SetUp();
        if (HasFatalFailure())
            return;
        InputSystem::set(new QuietInput);
        help = makeHelp("");
    }
    void TearDown() override
    {
        help.reset();
        InputSystem::destroy();
        ItemScreensTest::TearDown();
    }
    static std::unique_ptr<UIHelp> makeHelp(const std::string& keys)
    {
        auto made = std::make_unique<UIHelp>();
        const std::string text = "{\n" + keys + "\n}\n";
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        made->readBlock(parser);
        if (gResourceSystem)
            gResourceSystem->waitForAllLoads();
        return made;
    }
    // The point of the 640 x 480 space, through the window the graphics service reports.
    static void moveMouse(int x, int y)
    {
        const int width = gGraphicsSystem->getWidth() > 0 ? gGraphicsSystem->getWidth() : 640;
        const int height = gGraphicsSystem->getHeight() > 0 ? gGraphicsSystem->getHeight() : 480;
        gInputSystem->setMouseFromWindow(static_cast<int>(std::lround(x * width / 640.0)),
                                         static_cast<int>(std::lround(y * height / 480.0)));
        int gotX = 0, gotY = 0;
        gInputSystem->getMousePosition(gotX, gotY);
        ASSERT_EQ(gotX, x);
        ASSERT_EQ(gotY, y);
    }
    // An item lying where the screen shows the point (x, y).
    EntityClient* itemAt(const char* definition, int number, int x, int y)
    {
        EntityClient* e = stand(definition, number, kNetworkObjectTypeItemGround);
        Position at = gClientSystem->screenToWorldFrom(x, y, gClientSystem->getPlayerPosition(), true, false);
        at.valid = true;
        e->setPosition(at);
        return e;
    }
    // The images one call draws: their rectangles, in order.
    template <class Draw>
    static Array<DrawCall> imagesOf(Draw&& draw)
    {
        DrawTrace trace;
        gGraphicsSystem->setDrawTrace(&trace);
        draw();
        gGraphicsSystem->setDrawTrace(nullptr);
        Array<DrawCall> out;
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == DrawCall::kImage)
                out.push_back(call);
        return out;
    }
    Vector2 labelSize(const EntityClient* e) const
    {
        return gGraphicsSystem->getTextSize(help->getFont(), e->getHoverText(true, true, true));
    }

    std::unique_ptr<UIHelp> help;
};

} // namespace

TEST_F(UIHelpTest, ATooltipGoesAboveBelowBesideOrAtItsBasePosition)
{
    auto based = makeHelp("basePosition 600 100\nbaseSize 50 50");
    EXPECT_EQ(based->getBaseSize(), Vector2(50.0f, 50.0f));
    struct Case {
        const char* what;
        UIHelp* widget;
        Vector2 area;
        Vector2 areaSize;
        Vector2 text;
        Vector2 origin;
    };
    // Border 5 and gap 20: a text of w x h has a frame of (w + 10) x (h + 10).
    const Case cases[] = {
        {"room above: centred over it", help.get(), {300, 200}, {40, 20}, {100, 30}, {270, 145}},
        {"at the top edge: centred below it", help.get(), {300, 10}, {40, 20}, {100, 30}, {270, 55}},
        {"bottom-right corner: to its left, centred on 240", help.get(), {600, 440}, {40, 40}, {100, 430}, {475, 25}},
        {"no room on the left: to its right", help.get(), {10, 440}, {40, 40}, {100, 430}, {75, 25}},
        {"no room on either side: centred and held in", help.get(), {0, 440}, {640, 40}, {100, 430}, {270, 25}},
        {"at the left edge: held at 5", help.get(), {0, 200}, {10, 10}, {100, 20}, {10, 155}},
        {"at the right edge: held at 635", help.get(), {630, 200}, {10, 10}, {100, 20}, {530, 155}},
        {"no area: the base position", help.get(), {300, 300}, {0, 0}, {100, 20}, {0, 0}},
        // 600 + 110 passes 635: the text starts at 635 - 110, so the frame ends at 630.
        {"no area past 635: moved left", based.get(), {300, 300}, {0, 0}, {100, 20}, {525, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.widget->placeBox(c.area, c.areaSize, c.text, false);
        EXPECT_EQ(c.widget->getPosition(), c.origin);
        EXPECT_EQ(c.widget->getSize(), c.text);
    }
    EXPECT_EQ(help->countPlacedBoxes(), 0);
}

TEST_F(UIHelpTest, TheSecondBoxStandsRightOrLeftOfTheFirstAndLower)
{
    struct Case {
        const char* what;
        Vector2 firstOrigin;
        Vector2 firstSize;
        Vector2 text;
        Vector2 origin;
    };
    const Case cases[] = {
        // x = 100 + 200 + 5 is the first frame's right edge; 32 below the first text origin.
        {"to the right", {100, 100}, {200, 40}, {150, 60}, {310, 137}},
        // 400 + 200 + 5 + 160 passes 635: it ends at the first frame's left edge (395).
        {"to the left past 635", {400, 100}, {200, 40}, {150, 60}, {240, 137}},
        {"never left of 5", {50, 100}, {580, 40}, {150, 60}, {10, 137}},
        {"past the bottom: centred on 240", {100, 400}, {200, 40}, {150, 60}, {310, 210}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        help->placeSecondBox(c.firstOrigin, c.firstSize, c.text);
        EXPECT_EQ(help->getPosition(), c.origin);
        EXPECT_EQ(help->getSize(), c.text);
    }
}

TEST_F(UIHelpTest, AFrameHasCornerPiecesOnlyForATextPastEightUnits)
{
    const auto rects = [](const Array<DrawCall>& calls) {
        std::vector<std::array<float, 4>> out;
        for (const DrawCall& c : calls)
            out.push_back({c.x0, c.y0, c.x1, c.y1});
        return out;
    };
    const Array<DrawCall> small =
        imagesOf([&] { help->drawFrame(Vector2(100, 100), Vector2(8, 20), 0.5f, Color(0.2f, 0.2f, 0.2f)); });
    // Outer rectangle 95..113 x 95..125: the background, then top, bottom, left and right.
    const std::vector<std::array<float, 4>> edges = {
        {95, 95, 113, 125}, {95, 95, 113, 102}, {95, 118, 113, 125}, {95, 95, 102, 125}, {106, 95, 113, 125}};
    EXPECT_EQ(rects(small), edges);
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(small[0].color.r, 0.2f);
    for (const DrawCall& c : small)
        EXPECT_EQ(c.alpha, 0.5f);

    const Array<DrawCall> big =
        imagesOf([&] { help->drawFrame(Vector2(100, 100), Vector2(9, 9), 1.0f, Color(kColorBlack)); });
    const std::vector<std::array<float, 4>> framed = {{95, 95, 114, 114},  {95, 95, 114, 102},  {95, 107, 114, 114},
                                                      {95, 95, 102, 114},  {107, 95, 114, 114}, {95, 95, 103, 102},
                                                      {106, 95, 114, 102}, {95, 107, 103, 114}, {106, 107, 114, 114}};
    EXPECT_EQ(rects(big), framed);
}

TEST_F(UIHelpTest, TwoItemsAtOnePointGetTwoLabelsTheSecondMovedByItsHeight)
{
    EntityClient* first = itemAt("TestRing", 30, 320, 240);
    EntityClient* second = itemAt("TestHelm", 31, 320, 240);
    ASSERT_TRUE(first->isHoverable(true, false));
    gInputSystem->keyDown(kLeftAlt);
    ASSERT_TRUE(help->isShowingItems());
    const Array<DrawCall> images = imagesOf([&] { help->draw(); });
    ASSERT_EQ(help->countPlacedBoxes(), 2);
    const Vector2 t1 = labelSize(first);
    const Vector2 t2 = labelSize(second);
    // Both centred over their 32 x 32 area above the point; the second overlaps
    // the first, and below is as near as above, so it goes down by its height + 1.
    const float h1 = t1.y + 10.0f;
    const float h2 = t2.y + 10.0f;
    const Vector2 p = gClientSystem->worldToScreen(first->getPosition(), true);
    const float top = p.y - (h1 + 20.0f);
    // The backgrounds of all labels come first, in entity order, then each frame piece for all of them.
    ASSERT_GE(images.size(), 2u);
    EXPECT_FLOAT_EQ(images[0].y0, top);
    EXPECT_FLOAT_EQ(images[1].y0, top + h1 + 1.0f);
    EXPECT_FLOAT_EQ(images[1].y1, top + h1 + 1.0f + h2);

    // A third at the same point: below is taken twice over, so up is nearer.
    EntityClient* third = itemAt("TestRing", 32, 320, 240);
    const Array<DrawCall> three = imagesOf([&] { help->draw(); });
    ASSERT_EQ(help->countPlacedBoxes(), 3);
    const float h3 = labelSize(third).y + 10.0f;
    ASSERT_GE(three.size(), 3u);
    EXPECT_FLOAT_EQ(three[2].y0, top - h3 - 1.0f);
    gInputSystem->keyUp(kLeftAlt);
}

TEST_F(UIHelpTest, LabelsShowWhileAltIsHeldOrAsToggledAndNotOverAFullScreenMenu)
{
    itemAt("TestRing", 30, 320, 240);
    EXPECT_FALSE(help->isShowingItems());
    EXPECT_TRUE(imagesOf([&] { help->draw(); }).empty());
    for (int key : {kLeftAlt, kRightAlt}) {
        gInputSystem->keyDown(key);
        EXPECT_TRUE(help->isShowingItems()) << key;
        gInputSystem->keyUp(key);
        EXPECT_FALSE(help->isShowingItems()) << key;
    }
    gInputSystem->keyDown(kLeftAlt);
    EXPECT_FALSE(makeHelp("showItemsHelp 0")->isShowingItems());
    gInputSystem->keyUp(kLeftAlt);
    gInputSystem->clearFrameState();

    gUserVarSystem->setString("ui_useShowItemsToggle", "1");
    EXPECT_TRUE(help->isShowingItems());
    help->update(0.0f);
    EXPECT_TRUE(help->isShowingItems());
    gInputSystem->keyDown(kRightAlt);
    gInputSystem->keyUp(kRightAlt);
    help->update(0.0f);
    EXPECT_FALSE(help->isShowingItems());
    // Released and a frame later: no second flip.
    gInputSystem->clearFrameState();
    help->update(0.0f);
    EXPECT_FALSE(help->isShowingItems());
    gInputSystem->keyDown(kLeftAlt);
    help->update(0.0f);
    gInputSystem->keyUp(kLeftAlt);
    gInputSystem->clearFrameState();
    EXPECT_TRUE(help->isShowingItems());

    auto* full = new UIMenu;
    const std::string text = "name Full\nfullScreen 1\n";
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    full->load(parser);
    gUISystem->addMenu(full);
    gUISystem->showMenu("Full", true);
    EXPECT_FALSE(help->isShowingItems());
    gUISystem->showMenu("Full", false);
    EXPECT_TRUE(help->isShowingItems());
}

TEST_F(UIHelpTest, TheLabelUnderTheMouseIsDimAndAClickActsOnItsEntity)
{
    EntityClient* ring = itemAt("TestRing", 30, 200, 240);
    EntityClient* helm = itemAt("TestHelm", 31, 440, 240);
    gInputSystem->keyDown(kLeftAlt);
    const Vector2 p = gClientSystem->worldToScreen(helm->getPosition(), true);
    const Vector2 t = labelSize(helm);
    // Inside the helm's frame, centred over the 32 x 32 area from the point, on its bottom edge.
    const int mx = static_cast<int>(std::lround(p.x + 16.0f));
    const int my = static_cast<int>(std::floor(p.y - 20.0f));
    moveMouse(mx, my);
    EXPECT_EQ(help->getLabelEntity(), helm);
    const Array<DrawCall> images = imagesOf([&] { help->draw(); });
    // The two backgrounds first: the ring's black, the helm's under the mouse dark grey.
    ASSERT_GE(images.size(), 2u);
    EXPECT_EQ(images[0].color.r, Color(kColorBlack).r);
    EXPECT_FLOAT_EQ(images[1].color.r, 0.2f);
    EXPECT_FLOAT_EQ(images[1].color.g, 0.2f);
    EXPECT_FLOAT_EQ(images[1].alpha, 0.75f);
    EXPECT_FLOAT_EQ(images[1].y1, p.y - 20.0f);
    EXPECT_GE(t.x, 0.0f);

    EXPECT_TRUE(help->mouseButton(0, true, mx, my));
    EXPECT_EQ(player->getSelected(), helm);
    EXPECT_FALSE(help->mouseButton(1, true, mx, my));
    EXPECT_FALSE(help->mouseButton(0, false, mx, my));

    // Off every label the click goes on to what lies behind.
    moveMouse(320, 400);
    EXPECT_EQ(help->getLabelEntity(), nullptr);
    EXPECT_FALSE(help->mouseButton(0, true, 320, 400));
    EXPECT_EQ(player->getSelected(), helm);
    EXPECT_NE(ring, helm);
    gInputSystem->keyUp(kLeftAlt);
    moveMouse(mx, my);
    EXPECT_EQ(help->getLabelEntity(), nullptr);
}

TEST_F(UIHelpTest, TheLabelUnderTheMouseComesFromTheDrawnBoxesAsTheFullSearchFindsIt)
{
    // Stacked labels at two points and one alone.
    for (int i = 0; i < 3; ++i)
        itemAt(i % 2 ? "TestHelm" : "TestRing", 30 + i, 320, 240);
    itemAt("TestRing", 33, 200, 300);
    EntityClient* moved = itemAt("TestHelm", 34, 200, 300);
    itemAt("TestRing", 35, 440, 180);
    gInputSystem->keyDown(kLeftAlt);
    // Every label of the layout as it stands, hovered at its middle and its corners
    // (a copy draws it, so that the widget keeps its own boxes): the answer is the
    // full search's, and the middle of each is some label.
    const auto hoverEveryLabel = [&](const char* what, bool reused) {
        SCOPED_TRACE(what);
        UIHelp copy(*help);
        const Array<DrawCall> images = imagesOf([&] { copy.draw(); });
        const int count = copy.countPlacedBoxes();
        ASSERT_GE(static_cast<int>(images.size()), count);
        ASSERT_GT(count, 0);
        EXPECT_EQ(help->canReuseLabels(), reused);
        for (int i = 0; i < count; ++i) {
            const DrawCall& box = images[static_cast<size_t>(i)];
            const int middleX = static_cast<int>(std::lround((box.x0 + box.x1) / 2.0f));
            const int middleY = static_cast<int>(std::lround((box.y0 + box.y1) / 2.0f));
            const int left = static_cast<int>(std::ceil(box.x0));
            const int right = static_cast<int>(std::floor(box.x1));
            const int top = static_cast<int>(std::ceil(box.y0));
            const int bottom = static_cast<int>(std::floor(box.y1));
            const int probes[][2] = {{middleX, middleY}, {left, top},         {right, bottom},
                                     {left - 1, top},    {right + 1, bottom}, {middleX, bottom + 1}};
            for (const auto& probe : probes) {
                moveMouse(probe[0], probe[1]);
                EXPECT_EQ(help->getLabelEntity(), help->searchLabelEntity()) << probe[0] << ", " << probe[1];
            }
            moveMouse(middleX, middleY);
            EXPECT_NE(help->getLabelEntity(), nullptr) << "label " << i;
        }
    };
    // Traced, as every draw here: the test's graphics holds no textures to bind.
    const auto drawLabels = [&] { imagesOf([&] { help->draw(); }); };
    EXPECT_FALSE(help->canReuseLabels()) << "nothing drawn yet";
    hoverEveryLabel("before the first draw", false);
    drawLabels();
    hoverEveryLabel("after the draw", true);

    moved->setPosition(gClientSystem->screenToWorldFrom(440, 180, gClientSystem->getPlayerPosition(), true, false));
    hoverEveryLabel("a label moved onto another", false);
    drawLabels();
    hoverEveryLabel("drawn again", true);

    // Nearer: every point moves away from the view's middle.
    ClientSystem::FrameServices nearer;
    nearer.getViewScale = [](float& zoom, float&, float&) { zoom *= 1.25f; };
    gClientSystem->setFrameServices(nearer);
    hoverEveryLabel("the view moved", false);
    drawLabels();
    hoverEveryLabel("drawn again", true);

    itemAt("TestHelm", 36, 440, 180);
    hoverEveryLabel("a label appeared", false);
    drawLabels();
    client->extras.erase(client->extras.begin());
    hoverEveryLabel("a label vanished", false);
    drawLabels();
    moved->setPosition(gClientSystem->screenToWorldFrom(700, 180, gClientSystem->getPlayerPosition(), true, false));
    hoverEveryLabel("a label moved off the screen", false);
    drawLabels();
    hoverEveryLabel("drawn again", true);

    gGraphicsSystem->beginFrame();
    hoverEveryLabel("a new frame", false);
    gInputSystem->keyUp(kLeftAlt);
    EXPECT_EQ(help->getLabelEntity(), nullptr) << "no labels shown";
    gClientSystem->setFrameServices(ClientSystem::FrameServices());
}
