// The sample menus drawn by the real graphics system over the staged assets:
// the main menu with the help menu beside it matches its golden
// (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/ui/main_menu.actual.tga), an
// image widget without a size takes its image's at the first draw, and the
// hot key's name in the sample's key names is drawn beside images only.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/TokenParser.h"
#include "engine/loc/Translation.h"
#include "render/DrawTrace.h"
#include "tests/support/GoldenImage.h"
#include "tests/ui/gl/MenuGLFixture.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

TEST_F(MenuDrawingTest, TheMainMenuAndItsHelp)
{
    ASSERT_TRUE(gUISystem->isMenuVisible("Main"));
    ASSERT_TRUE(gUISystem->isMenuVisible("Help"));
    gResourceSystem->waitForAllLoads();
    ContextHold hold(*graphics);
    clearScreen(0.0f, 0.0f, 0.0f);
    gUISystem->frame(0.0f);
    EXPECT_TRUE(golden::matchesGolden(grab(), "ui", "main_menu", golden::within(2).allowing(0.002, 40)));
}

TEST_F(MenuDrawingTest, AnImageWithoutASizeTakesItsImagesAtTheFirstDraw)
{
    UIWidget widget;
    widget.setTexture("Textures/UI/panel.tga");
    gResourceSystem->waitForAllLoads();
    ContextHold hold(*graphics);
    clearScreen(0.0f, 0.0f, 0.0f);
    widget.draw();
    EXPECT_EQ(widget.getSize().x, 128.0f);
    EXPECT_EQ(widget.getSize().y, 128.0f);
}

TEST_F(MenuDrawingTest, TheHotKeyLabelStandsTwoRightOfImagesOnly)
{
    const auto read = [](const std::string& keys) {
        const std::string block = "{\n" + keys + "\n}\n";
        auto widget = std::make_unique<UIWidget>();
        TokenParser parser;
        parser.setText(block.data(), static_cast<int>(block.size()), false);
        widget->readBlock(parser);
        return widget;
    };
    const auto image = read("texture Textures/UI/button.tga\nposition 100 50\nsize 64 32\nhotKey Escape\nshowHotKey 1");
    const auto text = read("text Menu\nposition 100 90\nhotKey Escape\nshowHotKey 1");
    ASSERT_NE(image->getHotKey(), -1);
    const String keyName = UIWidget::getKeyName(image->getHotKey());
    ASSERT_FALSE(keyName.empty());
    gResourceSystem->waitForAllLoads();
    DrawTrace trace;
    graphics->setDrawTrace(&trace);
    ContextHold hold(*graphics);
    clearScreen(0.0f, 0.0f, 0.0f);
    image->draw();
    text->draw();
    graphics->setDrawTrace(nullptr);
    const Array<DrawCall>& calls = trace.getCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].operation, DrawCall::kImage);
    EXPECT_EQ(calls[1].operation, DrawCall::kText);
    EXPECT_EQ(calls[1].text, keyName);
    EXPECT_EQ(calls[1].x0, 102.0f);
    EXPECT_EQ(calls[1].y0, 50.0f);
    EXPECT_EQ(calls[2].text, "Menu");
}

} // namespace
