// The staged sample models load through the resource system without a single
// error line, and hold what later work relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "render/model/Skin.h"
#include "render/model/TagsResource.h"
#include "tests/render/model/ModelFixture.h"

namespace fs = std::filesystem;

namespace {

// Runs the ModelTest fixture on the staged sample files. SetUp copies the staged model tree into
// the temporary app folder, and each test then loads a model by its path below Assets and checks
// the parts it is made of.
class SampleModelsTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Models";
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing stage gives
        // this one message and no string of load failures.
        ASSERT_TRUE(fs::is_directory(staged)) << "build the stage target first";
        fs::create_directories(tmp.path() / "app/Assets/Models");
        // The contents of the staged folder land directly in the target, which already exists.
        // Without the recursive option the subfolders, such as Figure and Props, would be left
        // out.
        fs::copy(staged, tmp.path() / "app/Assets/Models", fs::copy_options::recursive);
    }
};

TEST_F(SampleModelsTest, TheFigureLoadsWhole)
{
    // The pointers are asserted before use, since the checks below call straight through them.
    ModelResource* figure = load("Models/Figure/figure.mdl");
    ASSERT_TRUE(figure);
    ASSERT_TRUE(figure->getSkeleton());
    ASSERT_TRUE(figure->getMesh());
    ASSERT_TRUE(figure->getTags());
    ASSERT_TRUE(figure->getSkin());
    EXPECT_EQ(figure->getNumBones(), 30);
    EXPECT_EQ(figure->getMesh()->getNumSurfaces(), 2);
    // Bones count from 0, so the last of the 30 is 29: the mesh reaches up to the end of the
    // skeleton.
    EXPECT_EQ(figure->getMesh()->getHighestBone(), 29);
    // Points are the bones followed by the tags. Bones take 0 to 29, so the two tags get 30 and
    // 31, which makes 32 points.
    EXPECT_EQ(figure->getNumPoints(), 32);
    EXPECT_EQ(figure->findPoint("WeaponTag"), 30);
    EXPECT_EQ(figure->findPoint("Overhead"), 31);
    EXPECT_TRUE(figure->getSkin()->isSurfaceHighlighted(0));
    EXPECT_FALSE(figure->getSkin()->isSurfaceHighlighted(1));

    const char* names[] = {"idle", "walk", "attack", "death"};
    const int frames[] = {20, 16, 12, 20};
    ASSERT_EQ(figure->getAnimationCount(), 4);
    Array<BoneCache> bones;
    for (int a = 0; a < 4; ++a) {
        const Animation* animation = figure->getAnimation(a);
        SCOPED_TRACE(names[a]);
        EXPECT_EQ(animation->name, names[a]);
        // Fatal, because the loop below poses the figure once for each of these frames.
        ASSERT_EQ(animation->getNumFrames(), frames[a]);
        const AnimationResource* file = animation->getAnimationResource();
        ASSERT_EQ(file->getNumBones(), 30);
        // Every bone stands inside the frame's bounds, and the figure on the ground.
        for (int f = 0; f < frames[a]; ++f) {
            // The pose is asked for at f + 1 while the bounds are read at f, so a 20 frame
            // animation is posed at 1.0 to 20.0 against bounds 0 to 19.
            ASSERT_TRUE(figure->computeSkeletonPose(a, f + 1.0f, -1, 0.0f, bones));
            const Vector3 lo = file->getFrameMins(f);
            const Vector3 hi = file->getFrameMaxs(f);
            for (const BoneCache& bone : bones) {
                // The ground check holds for files with and without bounds, and leaves half a unit
                // of slack below zero.
                EXPECT_GE(bone.position.z, -0.5f);
                // The last animation, death, has no bounds, as checked further down, so there the
                // ground check stands alone.
                if (file->hasBounds()) {
                    EXPECT_GE(bone.position.x, lo.x);
                    EXPECT_GE(bone.position.y, lo.y);
                    EXPECT_GE(bone.position.z, lo.z);
                    EXPECT_LE(bone.position.x, hi.x);
                    EXPECT_LE(bone.position.y, hi.y);
                    EXPECT_LE(bone.position.z, hi.z);
                }
            }
        }
        Position3 at;
        Matrix3x3 facing;
        Matrix3x3 held;
        facing.setFromDirection(0);
        // Point 30 is WeaponTag, so this goes through a tag and not a bone. That the call succeeds
        // is all that is checked; the resulting position and matrix are not compared.
        EXPECT_TRUE(
            figure->getAnimatedPointTransform(Position3(0, Vector3()), facing, 30, a, 0.5f, 1.0f, 0, 3.0f, at, held));
    }
    EXPECT_GT(figure->getAnimation(1)->getMoveSpeed(), 0.0f);
    EXPECT_TRUE(figure->getAnimation(1)->matchMoveSpeed);
    EXPECT_TRUE(figure->getAnimation(2)->matchAttackSpeed);
    EXPECT_EQ(figure->getAnimation(2)->getCommandFrame("hit"), 7);
    EXPECT_TRUE(figure->getAnimation(0)->getAnimationResource()->hasBounds());
    EXPECT_FALSE(figure->getAnimation(3)->getAnimationResource()->hasBounds());

    // Has to run before the captured lines are read, because the two searches below look for what
    // it prints.
    figure->printInfo();
    // The streamed part is evaluated only when the check fails, so errors()[0] is not touched on
    // an empty list.
    EXPECT_TRUE(errors().empty()) << errors()[0];
    const auto& lines = ReportCapture::lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), String("NumBones - 30\n")), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), String("Anim attack\n")), lines.end());
}

TEST_F(SampleModelsTest, TheCrateBlocksItsTile)
{
    ModelResource* crate = load("Models/Props/crate.mdl");
    ASSERT_TRUE(crate);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(crate->getNumBones(), 1);
    EXPECT_EQ(crate->getMesh()->getVersion(), 1);
    EXPECT_EQ(crate->getAnimationCount(), 1);
    EXPECT_EQ(crate->getAnimation(0)->getNumFrames(), 1);
    EXPECT_TRUE(crate->blocksSight);
    EXPECT_TRUE(crate->hasOffset);
    EXPECT_EQ(crate->inWayAlphaType, kInWayAlphaTypeSouth);
    EXPECT_EQ(crate->collisionWidth, 2);
    EXPECT_EQ(crate->collisionHeight, 2);
    // Covers all 2 by 2 cells in each of the 8 directions, 32 checks in all: the crate blocks the
    // same cells whichever way it faces.
    for (int d = 0; d < 8; ++d)
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < 2; ++r)
                EXPECT_TRUE(crate->isCollisionCell(c, r, d));
    // The single point is the single bone. With no tags there is no first tag, which reads as -1.
    EXPECT_EQ(crate->getNumPoints(), 1);
    EXPECT_EQ(crate->getFirstTagIndex(), -1);
}

} // namespace
