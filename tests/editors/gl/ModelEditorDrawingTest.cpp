// What the model editor draws on the real graphics system under the offscreen
// driver: the figure on its empty stage in the editor's one light, the box on
// its current tag and the sword hung there (GRIMVALE_KEEP_IMAGES=1 keeps
// build/golden/editors/model_editor_*.actual.tga).
#include "client/EntityClient.h"
#include "editors/EditorsRender.h"
#include "editors/ModelEditor.h"
#include "tests/render/gl/BatchGLFixture.h"

namespace {

class ModelEditorDrawingTest : public BatchGLTest {
protected:
    void SetUp() override
    {
        BatchGLTest::SetUp();
        ModelEditor::create();
        ModelEditor::registerCommands();
        gModelEditor->setActive(true);
    }
    void TearDown() override
    {
        ModelEditor::destroy();
        BatchGLTest::TearDown();
    }
    // As the editor's menu runs them: its steps are internal commands.
    static void press(const char* line) { gCommandSystem->execute(line, true, CommandSource::Menu); }
    // A frame once everything it asks for has loaded (the loader takes the context meanwhile).
    golden::Image drawFrame()
    {
        golden::Image image;
        for (int i = 0; i < 2; ++i) {
            gModelEditor->update(0.0f);
            {
                ContextHold hold(*graphics);
                graphics->beginFrame();
                gModelEditor->draw();
                image = golden::readBackBuffer(0, 0, 640, 480);
            }
            gResourceSystem->waitForAllLoads();
        }
        return image;
    }
};

TEST_F(ModelEditorDrawingTest, TheFigureShowsItsCurrentTagsBoxAndTheAttachmentOnIt)
{
    set("ModelEditorModel", "Models/Figure/figure.mdl");
    set("ModelEditorAttachmentModel", "Models/Items/sword.mdl");
    gModelEditor->update(0.0f);
    // Still on the first frame of idle, so the picture does not depend on time.
    press("ModelEditorStop");
    ASSERT_NE(gModelEditor->getCurrentTag(), -1);
    const golden::Image bare = drawFrame();
    set("showTags", "1");
    set("ModelEditorShowAttachment", "1");
    // Close up (zoom 0.2), the figure's middle brought to the middle of the screen.
    for (int i = 0; i < 16; ++i)
        press("ModelEditorZoomIn");
    for (int i = 0; i < 3; ++i)
        press("ModelEditorShiftDown");
    const golden::Image tagged = drawFrame();
    EXPECT_TRUE(golden::matchesGolden(tagged, "editors", "model_editor_tags", golden::within(4).allowing(0.002)));
    EXPECT_FALSE(golden::compare(tagged, bare, golden::within(8)).same);
    ContextHold hold(*graphics);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ModelEditorDrawingTest, AnInactiveEditorDrawsNothing)
{
    set("ModelEditorModel", "Models/Figure/figure.mdl");
    gModelEditor->setActive(false);
    ContextHold hold(*graphics);
    clearScreen(0.0f, 1.0f, 0.0f);
    gModelEditor->draw();
    EXPECT_TRUE(near(pixel(320, 240), {0, 255, 0}));
}

TEST_F(ModelEditorDrawingTest, WhileTheEditorIsShownNoEntityCastsAShadow)
{
    graphics->setEditors(&EditorsRender::instance());
    set("r_shadows", "2");
    graphics->updateShadowMode();
    EXPECT_EQ(graphics->getShadowMode(), 0);
    gModelEditor->setActive(false);
    EXPECT_EQ(graphics->getShadowMode(), 2);
    graphics->setEditors(nullptr);
}

} // namespace
