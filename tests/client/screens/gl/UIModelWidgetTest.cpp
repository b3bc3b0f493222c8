// The model widget over the staged sample models on the real graphics system
// under the offscreen driver: its definition keys, the entities it follows
// through its user variables, and the class preview drawn with the sword on
// the figure's weapon tag (GRIMVALE_KEEP_IMAGES=1 keeps
// build/golden/client/class_preview_*.actual.tga).
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "client/EntityClient.h"
#include "client/screens/UIModelWidget.h"
#include "engine/core/Math.h"
#include "engine/resources/ResourceSystem.h"
#include "render/model/ModelResource.h"
#include "tests/render/gl/BatchGLFixture.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"

namespace {

// Most tests build a widget from a few keys with read(), let it load with settle(), and compare
// its getters with what point() and yawOf() find in the model and the entity themselves. The
// fixture holds one widget at a time; the last test uses a whole menu instead.
class UIModelWidgetTest : public BatchGLTest {
protected:
    void beforeInit() override
    {
        namespace fs = std::filesystem;
        BatchGLTest::beforeInit();
        // The staged menus go in after the base's step, and skip_existing keeps what is already
        // there.
        fs::copy(fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/UI", root.path() / "app/Assets/UI",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    void SetUp() override
    {
        BatchGLTest::SetUp();
        // Meant for the menu loaded from a file in the last test; read() makes its widget
        // directly.
        UIModelWidget::registerWidgetClass();
    }
    void TearDown() override
    {
        // Widget and menu go before the base tears down the systems they use. In tests without a
        // menu the pointer is null and the delete does nothing.
        widget.reset();
        delete menu;
        menu = nullptr;
        BatchGLTest::TearDown();
    }
    // A widget read from its block's keys and set up.
    UIModelWidget& read(const std::string& keys)
    {
        // Wraps the keys as a menu file would: "zoom 2" becomes a braced block with that one line.
        // The parser is handed a pointer into this string, so it has to outlive the reading.
        const std::string block = "{\n" + keys + "\n}\n";
        // Replaces the widget of an earlier read(), so a reference that call returned is dead from
        // here on.
        widget = std::make_unique<UIModelWidget>();
        TokenParser parser;
        parser.setText(block.data(), static_cast<int>(block.size()), false);
        widget->readBlock(parser);
        widget->finishSetup();
        return *widget;
    }
    // Updated until the loader has everything the widget asked for.
    void settle(UIModelWidget& w)
    {
        // The first update makes the requests, the second picks up what the loader brought. Zero
        // seconds leave animation time alone.
        w.update(0.0f);
        gResourceSystem->waitForAllLoads();
        w.update(0.0f);
    }
    static int point(const char* name)
    {
        ResourceHandle handle;
        // Does not wait for the load, so call it after settle() has brought in a widget that shows
        // this model.
        gResourceSystem->request("Models/Figure/figure.mdl", handle);
        const auto* model = dynamic_cast<ModelResource*>(gResourceSystem->get(handle));
        // Returns -2 without a model, not the widget's -1 for an unresolved tag, so a failed load
        // cannot pass as a match.
        return model ? model->findPoint(name) : -2;
    }
    // Takes the yaw in degrees from the forward axis of the entity's world transform, so it shows
    // how the entity really stands and not just what the widget's getAngles() reports.
    static float yawOf(const EntityClient& e)
    {
        Position3 at;
        Matrix3x3 rotation;
        e.getWorldTransform(at, rotation);
        Vector3 forward;
        rotation.getVectors(&forward, nullptr, nullptr);
        return Math::vectorToAngles(forward).x;
    }

    std::unique_ptr<UIModelWidget> widget;
    UIMenu* menu = nullptr;
};

TEST_F(UIModelWidgetTest, WithoutKeysItHoldsNineEntitiesWithoutModelsAtTheStage)
{
    UIModelWidget& w = read("");
    w.update(0.1f);
    ASSERT_NE(w.getEntity(), nullptr);
    EXPECT_FALSE(w.getEntity()->getModelHandle().isValid());
    EXPECT_FALSE(w.getModelHandle().isValid());
    // Eight attachments and the model's own entity make the nine.
    for (int i = 0; i < UIModelWidget::kAttachments; ++i) {
        ASSERT_NE(w.getAttachment(i), nullptr) << i;
        EXPECT_FALSE(w.getAttachment(i)->getModelHandle().isValid()) << i;
        EXPECT_EQ(w.getAttachmentTagIndex(i), -1) << i;
        // The stage lies at 1000, and an offset key is added to that.
        EXPECT_EQ(w.getAttachment(i)->getPosition().x, 1000.0f) << i;
        // Its shadow would float at the tag it hangs on.
        EXPECT_FALSE(w.getAttachment(i)->castsShadow()) << i;
    }
    EXPECT_EQ(w.getZoom(), 1.0f);
    EXPECT_EQ(w.getAngles().x, 45.0f);
    EXPECT_NEAR(yawOf(*w.getEntity()), 45.0f, 0.01f);
    // Without lights of its own the widget keeps its entity highlighted; an addLight key ends
    // that.
    EXPECT_TRUE(w.getEntity()->isHighlighted());
    EXPECT_FALSE(w.getHasLights());
}

TEST_F(UIModelWidgetTest, AnOutOfRangeIndexLeavesItsValueToBeReadAsTheNextKey)
{
    struct Case {
        const char* keys;
        int tagged;        // attachment with the tag "RHand", -1 none
        float zoom;        // after the keys
        float scaleOfZero; // attachmentScale 0
    };
    // A bad index makes the key stop there without taking its value. In "attachmentTag 9 zoom 2"
    // the word zoom is therefore read as the next key and sets the zoom to 2, while in
    // "attachmentTag 9 RHand" the left-over RHand matches no key and changes nothing. Index 8 is
    // the first one past the end, and -1 is refused as well.
    const Case cases[] = {
        {"attachmentTag 3 RHand", 3, 1.0f, 1.0f},
        {"attachmentTag 9 RHand", -1, 1.0f, 1.0f},
        {"attachmentTag 9 zoom 2", -1, 2.0f, 1.0f},
        {"attachmentTag -1 zoom 3", -1, 3.0f, 1.0f},
        {"attachmentScale 0 0.5", -1, 1.0f, 0.5f},
        {"attachmentScale 8 zoom 4", -1, 4.0f, 1.0f},
        // Both texts are read whatever the index.
        {"attachmentUserVar 9 mwSpare mwSpareDefault zoom 5", -1, 5.0f, 1.0f},
        {"ATTACHMENTTAG 3 RHand ZOOM 0.5", 3, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        const UIModelWidget& w = read(c.keys);
        // With tagged at -1 the right side is false for each i, so no attachment may carry the
        // tag.
        for (int i = 0; i < UIModelWidget::kAttachments; ++i)
            EXPECT_EQ(w.getAttachmentTag(i) == "RHand", i == c.tagged) << c.keys << " " << i;
        EXPECT_EQ(w.getZoom(), c.zoom) << c.keys;
        EXPECT_EQ(w.getAttachmentScale(0), c.scaleOfZero) << c.keys;
        // The entity has its scale straight after setup, before any update.
        EXPECT_EQ(w.getAttachment(0)->getScale(), c.scaleOfZero) << c.keys;
    }
}

TEST_F(UIModelWidgetTest, ALightTakesTheModelPositionWhenItsKeyIsRead)
{
    // The offset is read first, so the light lands at 1000 + 10 + 0 = 1010.
    const UIModelWidget& before = read("offset 10 0\naddLight 0 0 White 50");
    ASSERT_EQ(before.getLights().count(), 1);
    EXPECT_EQ(before.getLights()[0].position.x, 1010.0f);
    EXPECT_EQ(before.getLights()[0].radius, 50.0f);
    EXPECT_TRUE(before.getHasLights());
    // Lit by its own lights, not always lit.
    EXPECT_FALSE(before.getEntity()->isHighlighted());
    EXPECT_EQ(before.getEntity()->getPosition().x, 1010.0f);
    // With the keys swapped the light is fixed at 1000 + 0 and 1000 + 5, and the later offset
    // moves the model alone to 1010. This read() also ends the life of the widget behind "before".
    const UIModelWidget& after = read("addLight 0 5 White 50\noffset 10 0");
    ASSERT_EQ(after.getLights().count(), 1);
    EXPECT_EQ(after.getLights()[0].position.x, 1000.0f);
    EXPECT_EQ(after.getLights()[0].position.y, 1005.0f);
    EXPECT_EQ(after.getModelPosition().x, 1010.0f);
}

TEST_F(UIModelWidgetTest, TheModelVariableFindsTheAttachmentPointsAndAnEmptyNameClearsThem)
{
    UIModelWidget& w = read("modelUserVar mwModel Models/Figure/figure.mdl\n"
                            "attachmentUserVar 3 mwWeapon Models/Items/sword.mdl\n"
                            "attachmentTag 3 RHand\n"
                            "attachmentTag 0 WeaponTag\n"
                            "attachmentUserVar 0 mwHeld Models/Items/sword.mdl\n"
                            "attachmentTag 1 NoSuchPoint\n");
    settle(w);
    ASSERT_TRUE(w.getModelHandle().isValid());
    EXPECT_TRUE(w.getEntity()->getModelHandle().isValid());
    // Compared with the model's own lookup, so the test does not depend on the order of points in
    // the file. The check for at least 0 rules out two failed lookups agreeing.
    EXPECT_EQ(w.getAttachmentTagIndex(3), point("RHand"));
    EXPECT_GE(w.getAttachmentTagIndex(3), 0);
    EXPECT_EQ(w.getAttachmentTagIndex(0), point("WeaponTag"));
    // Also proves that the two names do not resolve to the same point.
    EXPECT_GT(w.getAttachmentTagIndex(0), w.getAttachmentTagIndex(3));
    // The model is loaded by now, so -1 means that the name was looked for and not found.
    EXPECT_EQ(w.getAttachmentTagIndex(1), -1);
    EXPECT_TRUE(w.getAttachment(3)->getModelHandle().isValid());
    EXPECT_GE(w.getAttachment(3)->getAnimation(), 0);
    // The same text again changes nothing; an empty one clears the model and every point.
    settle(w);
    EXPECT_GE(w.getAttachmentTagIndex(3), 0);
    // Clearing has nothing to load, so a single update is enough.
    gUserVarSystem->setString("mwModel", "");
    w.update(0.0f);
    EXPECT_FALSE(w.getModelHandle().isValid());
    EXPECT_FALSE(w.getEntity()->getModelHandle().isValid());
    for (int i = 0; i < UIModelWidget::kAttachments; ++i)
        EXPECT_EQ(w.getAttachmentTagIndex(i), -1) << i;
}

TEST_F(UIModelWidgetTest, TheClassVariableBringsTheClassFigureIntoTheModelVariable)
{
    UIModelWidget& w = read("modelUserVar mwModel Models/Figure/figure.mdl\nclassUserVar mwClass");
    settle(w);
    EXPECT_EQ(gUserVarSystem->getString("mwModel"), "Models/Figure/figure.mdl") << "no class chosen yet";
    // The widget turns the class name into a model path and writes it to mwModel, the variable it
    // already follows for its model. The figure then changes the same way as when the variable is
    // set by hand.
    gUserVarSystem->setString("mwClass", "ClassHexer");
    settle(w);
    EXPECT_EQ(gUserVarSystem->getString("mwModel"), "Models/Chars/hexer.mdl");
    EXPECT_TRUE(w.getEntity()->getModelHandle().isValid());
    // A name that is no class leaves the figure shown; the next class takes its place.
    gUserVarSystem->setString("mwClass", "NoSuchClass");
    settle(w);
    EXPECT_EQ(gUserVarSystem->getString("mwModel"), "Models/Chars/hexer.mdl");
    gUserVarSystem->setString("mwClass", "ClassWarden");
    settle(w);
    EXPECT_EQ(gUserVarSystem->getString("mwModel"), "Models/Chars/warden.mdl");
}

TEST_F(UIModelWidgetTest, AMissingModelFileLeavesTheWidgetWithoutAModel)
{
    UIModelWidget& w = read("modelUserVar mwModel Models/Figure/nothing.mdl\nattachmentTag 0 RHand");
    // Lets the loader finish with the missing file, so the checks do not merely catch a request
    // still under way.
    settle(w);
    EXPECT_FALSE(w.getEntity()->getModelHandle().isValid());
    EXPECT_EQ(w.getAttachmentTagIndex(0), -1);
}

TEST_F(UIModelWidgetTest, TheScaleVariableScalesTheAttachmentsByTheirOwnScale)
{
    UIModelWidget& w = read("scaleUserVar mwScale 2\nattachmentScale 0 0.5");
    // Before the first update the variable has not been applied, and the attachment shows its own
    // 0.5 alone.
    EXPECT_EQ(w.getAttachment(0)->getScale(), 0.5f);
    w.update(0.0f);
    EXPECT_EQ(w.getScale(), 2.0f);
    EXPECT_EQ(w.getEntity()->getScale(), 2.0f);
    // 2 times its own 0.5; attachment 1 has no scale key and gets 2 times 1.
    EXPECT_EQ(w.getAttachment(0)->getScale(), 1.0f);
    EXPECT_EQ(w.getAttachment(1)->getScale(), 2.0f);
}

TEST_F(UIModelWidgetTest, TheAngleVariableTurnsTheModel)
{
    UIModelWidget& w = read("angleUserVar mwAngle 90");
    w.update(0.0f);
    EXPECT_EQ(w.getAngles().x, 90.0f);
    EXPECT_EQ(w.getAngles().y, 0.0f);
    EXPECT_NEAR(yawOf(*w.getEntity()), 90.0f, 0.01f);
    // The widget reads the variable again on each update, so a new text turns the model without
    // another setup.
    gUserVarSystem->setString("mwAngle", "135");
    w.update(0.0f);
    EXPECT_NEAR(yawOf(*w.getEntity()), 135.0f, 0.01f);
}

TEST_F(UIModelWidgetTest, AHiddenMenuTakesAllNineEntitiesOutOfSight)
{
    UIModelWidget& w = read("drawEffects 1");
    // Hiding works through alpha, and showing the menu again brings all nine back to 1.
    w.menuHidden();
    EXPECT_EQ(w.getEntity()->getAlpha(), 0.0f);
    for (int i = 0; i < UIModelWidget::kAttachments; ++i)
        EXPECT_EQ(w.getAttachment(i)->getAlpha(), 0.0f) << i;
    w.menuShown(false);
    EXPECT_EQ(w.getEntity()->getAlpha(), 1.0f);
    for (int i = 0; i < UIModelWidget::kAttachments; ++i)
        EXPECT_EQ(w.getAttachment(i)->getAlpha(), 1.0f) << i;
    EXPECT_TRUE(w.usingEffects());
    // Effects need both the drawEffects key and a visible widget. Here the key is still set and
    // the hidden widget alone turns them off; the last check has a visible widget without the key.
    w.setVisible(false);
    EXPECT_FALSE(w.usingEffects());
    EXPECT_FALSE(read("").usingEffects());
}

TEST_F(UIModelWidgetTest, TheClassPreviewTurnsTheFigureWithTheSwordInItsHand)
{
    const std::string path = (root.path() / "app/Assets/UI/classpreview.mnu").string();
    std::string text;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        char buffer[4096];
        size_t n = 0;
        // Appends just the bytes read, so a short last block adds nothing stale from the buffer.
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    // Kept in the fixture, so TearDown() frees it even when an assertion ends the test early. The
    // preview below is a plain pointer into this menu.
    menu = new UIMenu;
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    menu->load(parser);
    auto* preview = dynamic_cast<UIModelWidget*>(menu->findWidget("Figure"));
    ASSERT_NE(preview, nullptr);
    settle(*preview);
    // Without a resolved tag the sword would have no place in the hand, and the pictures would
    // prove nothing.
    ASSERT_GE(preview->getAttachmentTagIndex(0), 0);
    const auto picture = [&] {
        golden::Image image;
        // The first pass may draw before everything is loaded, so its picture is overwritten: the
        // wait at its end lets the second pass draw with whatever the first one asked for.
        for (int i = 0; i < 2; ++i) {
            preview->update(0.0f);
            {
                // Covers clearing, drawing and reading back, and is released before the wait for
                // the loader.
                ContextHold hold(*graphics);
                clearScreen(0.2f, 0.2f, 0.25f);
                preview->draw();
                image = golden::readBackBuffer(200, 90, 240, 300);
            }
            gResourceSystem->waitForAllLoads();
        }
        return image;
    };
    // Frozen on the first frame of idle, so the pictures do not depend on time.
    preview->getEntity()->freezeAnimation();
    const golden::Image at45 = picture();
    EXPECT_TRUE(golden::matchesGolden(at45, "client", "class_preview_45", golden::within(3).allowing(0.002)));
    // Takes effect in the update inside picture(), which the yaw check after it confirms.
    gUserVarSystem->setString("ClassPreviewAngle", "90");
    const golden::Image at90 = picture();
    EXPECT_NEAR(yawOf(*preview->getEntity()), 90.0f, 0.01f);
    EXPECT_TRUE(golden::matchesGolden(at90, "client", "class_preview_90", golden::within(3).allowing(0.002)));
    // Guards against an angle that never reaches the drawing. The tolerance is wider than the
    // goldens' 3, so slight rendering noise does not count as a turn.
    EXPECT_FALSE(golden::compare(at45, at90, golden::within(8)).same);
}

} // namespace
