// The model editor over the sample content without a display: its commands
// and variables, the model's animations, the view, and the tags picked,
// renamed, re-boned, moved, turned, added, deleted and saved into the user's
// asset override folder, on the staged figure and the pedestal's one tag.
#include <cmath>
#include <filesystem>
#include <string>

#include "client/EntityClient.h"
#include "editors/ModelEditor.h"
#include "render/model/ModelResource.h"
#include "render/model/TagsResource.h"
#include "tests/editors/AreaEditorFixture.h"
#include "tests/support/ReportCapture.h"
#include "ui/UITextureList.h"

namespace {

// Drives the editor as its menu does: a test runs commands or sets variables, calls update() to
// carry a variable into the model, and reads the outcome from the editor, its model entity, the
// variables or the disk. The fixture adds two cut-down models to the base fixture's temporary
// assets and owns the editor for one test. show() picks a model, and point() copies a bone or tag
// so that its state before and after a command can be compared. Bones and tags share one index
// space in which 0 is a bone, so -1 stands for no selection.
const char* const kFigure = "Models/Figure/figure.mdl";

class ModelEditorTest : public AreaEditorTest {
protected:
    void SetUp() override
    {
        AreaEditorTest::SetUp();
        // A fatal assertion in the base SetUp() only leaves that function, so this one must check
        // for it and stop before building on systems that may not be there.
        if (HasFatalFailure())
            return;
        // The figure's parts without tags or animations, and a model whose tag file climbs out.
        tmp.write("app/Assets/Models/Figure/bare.mdl", "type 3d\ndir Models/Figure\nskeleton figure.mds\n"
                                                       "mesh figure.mdm\nskin figure.skn\n");
        // Two steps up from Models/Figure lands on app/Assets/figure.tag, the file written next,
        // so the model loads its tags from outside its own folder.
        tmp.write("app/Assets/Models/Figure/climbing.mdl", "type 3d\ndir Models/Figure\nskeleton figure.mds\n"
                                                           "tags ../../figure.tag\n");
        // The refused save is checked by comparing this exact line afterwards, so the text here
        // and in that test must stay the same.
        tmp.write("app/Assets/figure.tag", "Outside Head 0 0 0 1 0 0 0\n");
        ModelEditor::create();
        ModelEditor::registerCommands();
    }
    void TearDown() override
    {
        // The editor goes first, while the systems set up by the base fixture still exist.
        ModelEditor::destroy();
        AreaEditorTest::TearDown();
    }
    // Dereferences the global, so it may only be used between create() and destroy().
    static ModelEditor& me() { return *gModelEditor; }
    // The model shown and the editor's frame run once.
    static void show(const char* model)
    {
        // The variable is set first because it is what names the model to the two calls below; an
        // empty name clears the model.
        setVar("ModelEditorModel", model);
        me().refreshModels();
        me().update(0.0f);
    }
    static void runTimes(const char* command, int times)
    {
        for (int i = 0; i < times; ++i)
            run(command);
    }
    // A snapshot of one bone or tag, held by value so that later commands cannot change it. The
    // default bone of -1 is no valid index.
    struct Point {
        int bone = -1;
        Vector3 offset;
        Vector4 rotation;
    };
    // Takes a bone's index as well as a tag's, and needs a model to be shown, since getModel() is
    // null after an empty name.
    static Point point(int index)
    {
        Point p;
        me().getModel()->getPoint(index, p.bone, p.offset, p.rotation);
        return p;
    }
    // Compares each component to within 0.001, because offsets that went through a bone's rotation
    // and back, or through text, do not return bit for bit.
    static void expectNear(const Vector3& a, const Vector3& b, const char* what)
    {
        EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
    }
    // The same rotation: q and -q turn alike.
    static void expectSameTurn(const Vector4& a, const Vector4& b)
    {
        // For unit quaternions the dot product is the cosine of half the angle between the two
        // turns. Equal turns give 1, or -1 when the signs are opposite, hence the absolute value.
        const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-3f);
    }
    std::string installedTags() const { return tmp.read("app/Assets/Models/Figure/figure.tag"); }
    // The same relative path as the installed file but under the user's data folder, so a save can
    // be told apart from a change to the installation.
    std::filesystem::path overrideTags() const { return tmp.path() / "data/Zornhold/Assets/Models/Figure/figure.tag"; }
};

TEST_F(ModelEditorTest, TheEditorOpensOverTheMainMenuAndClosesBackToIt)
{
    ASSERT_NE(me().getEditorMenu(), nullptr);
    EXPECT_EQ(var("ModelEditorAttachmentScale"), "1.0");
    EXPECT_EQ(me().getCameraTarget().x, 1000.0f);
    EXPECT_EQ(me().getCameraTarget().y, 1000.0f);
    EXPECT_EQ(me().getModelEntity()->getPosition().x, 1000.0f);
    // The main menu has to be up first, or there would be nothing for the editor to hide and bring
    // back.
    gUISystem->showMainMenu();
    // Only the editor's own switch runs from the console; its steps are the menu's.
    EXPECT_TRUE(console("modelEditor 1"));
    EXPECT_TRUE(me().isActive());
    EXPECT_TRUE(menuShown("ModelEditor"));
    EXPECT_FALSE(menuShown("Main"));
    // The zoom is kept to show that the console's attempt at a menu step has no effect.
    const float zoom = me().getZoom();
    console("ModelEditorZoomIn");
    EXPECT_EQ(me().getZoom(), zoom);
    console("modelEditor 0");
    EXPECT_FALSE(me().isActive());
    EXPECT_FALSE(menuShown("ModelEditor"));
    EXPECT_TRUE(menuShown("Main"));
}

TEST_F(ModelEditorTest, TheModelModeShowsOneListAtATime)
{
    auto* models = dynamic_cast<UITextureList*>(gUISystem->findWidget("ModelEditor::ModelList"));
    auto* attachments = dynamic_cast<UITextureList*>(gUISystem->findWidget("ModelEditor::AttachmentModelList"));
    // The casts give null if a widget is missing or of another type, so both are checked before
    // use.
    ASSERT_TRUE(models && attachments);
    // Mode 0 picks the model to attach and mode 1 the model being edited; the two flags must swap
    // together.
    run("ModelEditorModelMode 0");
    EXPECT_FALSE(models->getOwnVisible());
    EXPECT_TRUE(attachments->getOwnVisible());
    run("ModelEditorModelMode 1");
    EXPECT_TRUE(models->getOwnVisible());
    EXPECT_FALSE(attachments->getOwnVisible());
}

TEST_F(ModelEditorTest, ZoomStopsAtItsBoundsAndTheAttachmentScaleIsWrittenWithTwoDecimals)
{
    // Both runs press more often than the range needs, so the value read is the bound itself and
    // not a step on the way to it.
    runTimes("ModelEditorZoomIn", 30);
    EXPECT_NEAR(me().getZoom(), 0.1f, 1e-6f);
    runTimes("ModelEditorZoomOut", 60);
    EXPECT_NEAR(me().getZoom(), 2.0f, 1e-6f);
    // Three steps of 0.05 take the scale from 1.0 to 1.15, and the entity's scale must follow the
    // variable's text.
    runTimes("ModelEditorScaleUp", 3);
    EXPECT_EQ(var("ModelEditorAttachmentScale"), "1.15");
    EXPECT_NEAR(me().getAttachmentEntity()->getScale(), 1.15f, 1e-5f);
    run("ModelEditorShiftUp");
    // Shifting the model up lowers the camera's target by 10, since the model itself stays where
    // it is.
    EXPECT_EQ(me().getCameraTarget().z, -10.0f);
    // Turning keeps the model upright.
    runTimes("ModelEditorRotateRight", 9);
    Vector3 forward;
    me().getOrientation().getVectors(&forward, nullptr, nullptr);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    // Direction 6 is the orientation the editor starts with, so it is rebuilt here as the base of
    // the comparison.
    Matrix3x3 start;
    start.setFromDirection(6);
    Vector3 first;
    start.getVectors(&first, nullptr, nullptr);
    EXPECT_NEAR(Math::vectorToAngles(forward).x - Math::vectorToAngles(first).x, 90.0f, 1e-3f);
}

TEST_F(ModelEditorTest, AnimationsAndFramesWrapBothWays)
{
    show(kFigure);
    const ModelResource* figure = me().getModel();
    ASSERT_NE(figure, nullptr);
    const int last = figure->getAnimationCount() - 1;
    // With a single animation, stepping back from 0 would end on 0 again and prove no wrap.
    ASSERT_GT(last, 0);
    EXPECT_EQ(var("modelEditorAnim"), "idle");
    EXPECT_EQ(me().getModelEntity()->getAnimation(), 0);
    EXPECT_EQ(me().getModelEntity()->getAnimationPriority(), 15);
    run("ModelEditorPrevAnim");
    EXPECT_EQ(me().getAnimation(), last);
    EXPECT_EQ(var("modelEditorAnim"), figure->getAnimation(last)->name);
    run("ModelEditorNextAnim");
    EXPECT_EQ(me().getAnimation(), 0);
    const int frames = me().getFrameCount();
    ASSERT_EQ(frames, figure->getAnimation(0)->getNumFrames());
    // The animation is stopped so that only the frame commands move its time. Stepping back from
    // frame 0 of, say, 20 gives 19, and one step forward gives 0 again.
    run("ModelEditorStop");
    run("ModelEditorPrevFrame");
    EXPECT_EQ(me().getModelEntity()->getAnimationTime(), static_cast<float>(frames - 1));
    EXPECT_EQ(var("modelEditorFrame"), std::to_string(frames - 1));
    run("ModelEditorNextFrame");
    EXPECT_EQ(me().getModelEntity()->getAnimationTime(), 0.0f);
    EXPECT_EQ(var("modelEditorFrame"), "0");
}

TEST_F(ModelEditorTest, PlayOnceThenPlayLoopsAgain)
{
    show(kFigure);
    run("ModelEditorStop");
    run("ModelEditorPlayOnce");
    EXPECT_TRUE(me().isPlayingOnce());
    EXPECT_FALSE(me().getModelEntity()->isAnimationFrozen());
    // Loop value 2 marks a single run and 1 endless looping; Play must put back the 1 or the
    // animation would end after one pass.
    EXPECT_EQ(me().getModelEntity()->getAnimationLoopValue(), 2);
    run("ModelEditorPlay");
    EXPECT_FALSE(me().isPlayingOnce());
    EXPECT_EQ(me().getModelEntity()->getAnimationLoopValue(), 1);
    EXPECT_EQ(me().getModelEntity()->getAnimation(), 0);
}

TEST_F(ModelEditorTest, AModelWithBonesButNoTagsOrAnimationsSelectsNothing)
{
    show("Models/Figure/bare.mdl");
    ASSERT_NE(me().getModel(), nullptr);
    EXPECT_EQ(me().getCurrentTag(), -1);
    EXPECT_EQ(me().getFirstTag(), -1);
    EXPECT_EQ(me().getLastTag(), -1);
    // Next tag does not walk onto the bones; a move has nothing to move.
    const Point pelvis = point(0);
    run("ModelEditorNextTag");
    run("ModelEditorTagUp");
    EXPECT_EQ(me().getCurrentTag(), -1);
    expectNear(point(0).offset, pelvis.offset, "bone");
    // No animation to divide by: the index stays 0 and the previous frame is 0.
    run("ModelEditorNextAnim");
    run("ModelEditorPrevAnim");
    EXPECT_EQ(me().getAnimation(), 0);
    run("ModelEditorPrevFrame");
    EXPECT_EQ(me().getModelEntity()->getAnimationTime(), 0.0f);
    // This model names no tag file, so there is no tag resource to add to and the selection stays
    // empty.
    run("ModelEditorAddTag");
    EXPECT_EQ(me().getCurrentTag(), -1);
    EXPECT_EQ(var("ModelEditorTagName"), "");
    // The capture must exist before the save, as the report is raised during the call; it has to
    // name the model so that the user knows which one failed.
    ReportCapture capture;
    EXPECT_FALSE(me().saveTags());
    EXPECT_NE(capture.joined().find("bare.mdl"), std::string::npos) << capture.joined();
}

TEST_F(ModelEditorTest, AnEmptyModelNameClearsTheModelAndTheSelection)
{
    show(kFigure);
    // Something must be selected first, or the empty selection below would prove nothing.
    ASSERT_NE(me().getCurrentTag(), -1);
    EXPECT_EQ(var("ModelEditorTagName"), "WeaponTag");
    EXPECT_EQ(var("ModelEditorBoneName"), "RHand");
    show("");
    EXPECT_EQ(me().getModel(), nullptr);
    EXPECT_FALSE(me().getModelEntity()->getModelHandle().isValid());
    EXPECT_EQ(me().getCurrentTag(), -1);
    EXPECT_EQ(var("ModelEditorTagName"), "");
    EXPECT_EQ(var("ModelEditorBoneName"), "");
    // With no model there is no animation count to wrap by, so the step has to leave the index at
    // 0.
    run("ModelEditorNextAnim");
    EXPECT_EQ(me().getAnimation(), 0);
}

TEST_F(ModelEditorTest, TagsWrapBothWaysAndANewOneHangsOnTheFirstBone)
{
    show(kFigure);
    const int first = me().getFirstTag();
    const int last = me().getLastTag();
    // The figure has exactly two tags, so one step back from the first lands on the last.
    ASSERT_EQ(last, first + 1);
    run("ModelEditorPrevTag");
    EXPECT_EQ(me().getCurrentTag(), last);
    EXPECT_EQ(var("ModelEditorTagName"), "Overhead");
    run("ModelEditorNextTag");
    EXPECT_EQ(me().getCurrentTag(), first);
    // The new tag is put after the last one and becomes the current tag, so the delete below
    // removes it and not one of the figure's own.
    run("ModelEditorAddTag");
    EXPECT_EQ(me().getCurrentTag(), last + 1);
    EXPECT_EQ(me().getLastTag(), last + 1);
    EXPECT_EQ(var("ModelEditorTagName"), "NewTag");
    EXPECT_EQ(var("ModelEditorBoneName"), me().getModel()->getBoneName(0));
    run("ModelEditorDeleteTag");
    // Once the current tag is gone the selection falls back to the first, which keeps it on a
    // valid index.
    EXPECT_EQ(me().getCurrentTag(), first);
    EXPECT_EQ(me().getLastTag(), last);
}

TEST_F(ModelEditorTest, DeletingTheOnlyTagLeavesNoSelection)
{
    show("Models/Objects/pedestal.mdl");
    ASSERT_NE(me().getCurrentTag(), -1);
    // First and last being equal proves that the pedestal has one tag, so deleting it empties the
    // list.
    ASSERT_EQ(me().getFirstTag(), me().getLastTag());
    run("ModelEditorDeleteTag");
    EXPECT_EQ(me().getCurrentTag(), -1);
    EXPECT_EQ(me().getFirstTag(), -1);
    EXPECT_EQ(me().getLastTag(), -1);
    EXPECT_EQ(var("ModelEditorTagName"), "");
    EXPECT_EQ(var("ModelEditorBoneName"), "");
    // The tag resource stays: a new tag starts the selection again.
    run("ModelEditorAddTag");
    EXPECT_EQ(me().getCurrentTag(), me().getModel()->getFirstTagIndex());
}

TEST_F(ModelEditorTest, UpThenDownAndSeventyTwoYawStepsReturnTheTag)
{
    show(kFigure);
    // Stopping first keeps the pose fixed; otherwise the same step up and down could be taken
    // against different bone rotations.
    run("ModelEditorStop");
    // A pose where the hand's bone is turned.
    me().getModelEntity()->setAnimationTime(3.0f);
    const int tag = me().getCurrentTag();
    const Point start = point(tag);
    run("ModelEditorTagUp");
    // The step is upward in the world but the offset is kept relative to the turned bone, so it
    // may show on any axis and the three changes are summed.
    EXPECT_GT(std::fabs(point(tag).offset.z - start.offset.z) + std::fabs(point(tag).offset.y - start.offset.y) +
                  std::fabs(point(tag).offset.x - start.offset.x),
              0.5f);
    run("ModelEditorTagDown");
    expectNear(point(tag).offset, start.offset, "offset");
    run("ModelEditorYawLeft");
    const float dot = point(tag).rotation.x * start.rotation.x + point(tag).rotation.y * start.rotation.y +
                      point(tag).rotation.z * start.rotation.z + point(tag).rotation.w * start.rotation.w;
    // One step is 360 / 72 = 5 degrees, so the dot product is cos(2.5 degrees), about 0.9990,
    // clearly under the limit.
    EXPECT_LT(std::fabs(dot), 0.9999f);
    // With the step already taken this makes 72, a full circle, which may come back as the negated
    // quaternion.
    runTimes("ModelEditorYawLeft", 71);
    expectSameTurn(point(tag).rotation, start.rotation);
    expectNear(point(tag).offset, start.offset, "offset after turning");
    EXPECT_EQ(point(tag).bone, start.bone);
}

TEST_F(ModelEditorTest, ForwardWithTheCameraStraightDownMovesNothing)
{
    show(kFigure);
    run("ModelEditorStop");
    const int tag = me().getCurrentTag();
    const Point start = point(tag);
    // Looking straight down, the view's first row has no flat part.
    const Position3 target(-1, Vector3(1000.0f, 1000.0f, 0.0f));
    Matrix3x3 camera;
    gGraphicsSystem->setCamera(target, Position3(-1, Vector3(1000.0f, 1000.0f, 1000.0f)), 1.0f);
    gGraphicsSystem->getCameraRotation(camera);
    Vector3 forward;
    camera.getVectors(&forward, nullptr, nullptr);
    // Checks the premise: the flattened forward direction has no length, so normalising it would
    // divide by zero.
    ASSERT_NEAR(std::hypot(forward.x, forward.y), 0.0f, 1e-5f);
    run("ModelEditorTagForward");
    run("ModelEditorTagBackwards");
    // A NaN that got into the offset would survive the step back and fail this comparison.
    expectNear(point(tag).offset, start.offset, "offset");
}

TEST_F(ModelEditorTest, TypedNamesAndBonesGoIntoTheTagUnlessTheFileCouldNotHoldThem)
{
    show(kFigure);
    me().setActive(true);
    const int tag = me().getCurrentTag();
    // A tag's name is stored as text in the tag file, where an empty name, a quote or a line break
    // could not be read back. A refused name must leave the tag alone and also put the old name
    // back into the variable.
    for (const char* refused : {"", "Say \"hi\"", "two\nlines"}) {
        setVar("ModelEditorTagName", refused);
        me().update(0.0f);
        EXPECT_EQ(me().getModel()->getPointName(tag), "WeaponTag") << refused;
        EXPECT_EQ(var("ModelEditorTagName"), "WeaponTag") << refused;
    }
    setVar("ModelEditorTagName", "Blade Grip");
    // Typed in lower case on purpose: bone names match without regard to case.
    setVar("ModelEditorBoneName", "lhand");
    me().update(0.0f);
    EXPECT_EQ(me().getModel()->getPointName(tag), "Blade Grip");
    EXPECT_EQ(point(tag).bone, me().getModel()->findPoint("LHand"));
    Array<Info> bones;
    ModelEditor::getBoneNames(bones);
    // The list holds bones only, in index order, although tags share the same indices.
    ASSERT_EQ(bones.count(), me().getModel()->getNumBones());
    EXPECT_EQ(bones[0].label, me().getModel()->getBoneName(0));
}

TEST_F(ModelEditorTest, SavedTagsGoToTheUserOverrideAndReadBackTheSame)
{
    show(kFigure);
    me().setActive(true);
    const std::string installed = installedTags();
    const int tag = me().getCurrentTag();
    setVar("ModelEditorTagName", "Blade Grip");
    setVar("ModelEditorBoneName", "LHand");
    me().update(0.0f);
    run("ModelEditorStop");
    // Eighteen steps of 5 degrees turn the tag by 90, so the saved rotation differs plainly from
    // the installed one.
    runTimes("ModelEditorYawLeft", 18);
    run("ModelEditorTagUp");
    run("ModelEditorSaveTags");
    ASSERT_TRUE(std::filesystem::exists(overrideTags()));
    // The save must go to the override alone and leave the installed text as it was.
    EXPECT_EQ(installedTags(), installed);
    const std::string saved = tmp.read("data/Zornhold/Assets/Models/Figure/figure.tag");
    TagsResource read;
    TokenParser parser;
    parser.setText(saved.data(), static_cast<int>(saved.size()), false);
    read.read(parser);
    // All the tags are written, not just the edited one.
    ASSERT_EQ(read.getNumTags(), me().getLastTag() - me().getFirstTag() + 1);
    // The file's tags count from 0 while the model's index counts bones too, so the first tag's
    // index is taken off.
    const ModelTag* back = read.getTagRecord(tag - me().getFirstTag());
    ASSERT_NE(back, nullptr);
    const Point held = point(tag);
    EXPECT_EQ(back->name, "Blade Grip");
    EXPECT_EQ(back->boneName, "LHand");
    expectNear(back->offset, held.offset, "offset");
    expectSameTurn(back->rotation, held.rotation);
}

TEST_F(ModelEditorTest, SavingIsRefusedWithoutAUserFolderOrForATagFileOutsideTheAssets)
{
    show("Models/Figure/climbing.mdl");
    {
        // The inner scope ends this capture before the second one starts, so each holds only its
        // own refusal.
        ReportCapture capture;
        EXPECT_FALSE(me().saveTags());
        EXPECT_NE(capture.joined().find("climbing.mdl"), std::string::npos) << capture.joined();
    }
    EXPECT_EQ(tmp.read("app/Assets/figure.tag"), "Outside Head 0 0 0 1 0 0 0\n");
    show(kFigure);
    const std::string installed = installedTags();
    // The folder is taken away after the model is shown, so only the save is affected. It must
    // fail and not fall back to the installed file.
    gFileSystem->setDirectory(kDirUserOverride, "");
    ReportCapture capture;
    EXPECT_FALSE(me().saveTags());
    EXPECT_NE(capture.joined().find("figure.mdl"), std::string::npos) << capture.joined();
    EXPECT_EQ(installedTags(), installed);
}

} // namespace
