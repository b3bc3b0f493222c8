// The sample menus drawn by the real graphics system over the staged assets:
// the main menu with the help menu beside it matches its golden
// (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/ui/main_menu.actual.tga), and an
// image widget without a size takes its image's at the first draw.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/loc/Translation.h"
#include "tests/render/gl/BatchGLFixture.h"
#include "tests/support/GoldenImage.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

class MenuDrawingTest : public BatchGLTest {
protected:
    void beforeInit() override
    {
        namespace fs = std::filesystem;
        BatchGLTest::beforeInit();
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets";
        for (const char* folder : {"UI", "Loc"})
            fs::copy(staged / folder, root.path() / "app/Assets" / folder,
                     fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    void SetUp() override
    {
        BatchGLTest::SetUp();
        Translation::create();
        gTranslation->init();
        UISystem::create();
        gUISystem->init();
    }
    void TearDown() override
    {
        UISystem::destroy();
        Translation::destroy();
        BatchGLTest::TearDown();
    }
};

TEST_F(MenuDrawingTest, TheMainMenuAndItsHelp)
{
    ASSERT_TRUE(gUISystem->isMenuVisible("Main"));
    ASSERT_TRUE(gUISystem->isMenuVisible("Help"));
    gResourceSystem->waitForAllLoads();
    ContextHold hold(*graphics);
    clearScreen(0.0f, 0.0f, 0.0f);
    gUISystem->update(0.0f);
    gUISystem->draw();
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

} // namespace
