// Posing: bones in model space, blending between frames and from the previous
// animation, tags on bones, and the tag and mesh paths agreeing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/model/TagsResource.h"
#include "tests/render/model/ModelFixture.h"

namespace {

// Poses are checked by working out the same answer along another route. testSkeleton and
// testAnimation give descriptions that are written into resources and also kept, so referencePose
// can compose a bone from the description while computeBonePose, selectPoseFrames and poseSkeleton
// work on the loaded data. PoseTest covers those functions by themselves; ModelPoseTest asks the
// same of a model loaded from files, where origin, facing, scale and tags come in. In the blends,
// t = 0 is the previous block and t = 1 the current one.
Vector4 turn(const Vector3& axis, float degrees)
{
    // A quaternion holds the sine and cosine of half the angle, w last, and is of unit length only
    // if the axis is: 90 degrees about y gives (0, 0.7071, 0, 0.7071).
    const float half = degrees * Math::kDegreesToRadians * 0.5f;
    return {axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half)};
}

// Root, Child on Root, Grandchild on Child, Other on Root.
SkeletonDesc testSkeleton()
{
    // The three depths test composition through more than one parent, and Other is a second branch
    // whose pose must not pick up Child's.
    SkeletonDesc s;
    s.bones = {{"Root", -1}, {"Child", 0}, {"Grandchild", 1}, {"Other", 0}};
    return s;
}

// A pose per frame and bone, each frame different from the others.
AnimationDesc testAnimation(int frames, int bones, float seed)
{
    // At most four bones, since the table of poses below holds four.
    AnimationDesc a;
    a.numFrames = frames;
    a.numBones = bones;
    for (int f = 0; f < frames; ++f) {
        // The seed keeps animations apart: walk has k from 0 to 3 and run from 10 to 12. The
        // root's x is 10 * k, so walk's frame 2 stands at 20 and run's frame 2 at 120.
        const float k = seed + static_cast<float>(f);
        const MdaPose all[] = {
            {turn({0, 0, 1}, 30.0f * k), {10.0f * k, 2.0f, 5.0f}},
            {turn({1, 0, 0}, 20.0f + 7.0f * k), {0.0f, 0.0f, 10.0f}},
            {turn(Vector3(0.6f, 0.0f, 0.8f), 11.0f * k), {0.0f, 5.0f + k, 0.0f}},
            {turn({0, 1, 0}, -15.0f * k), {1.0f, 1.0f, 1.0f}},
        };
        for (int b = 0; b < bones; ++b)
            a.poses.push_back(all[b]);
        a.movement.push_back({1.0f, 0.0f, 0.0f});
        a.bounds.push_back({{}, {}, 1.0f});
    }
    return a;
}

// The composition as a recursion over the parents, root first.
void referencePose(const SkeletonDesc& s, const MdaPose* block, int bone, Vector3& p, Vector4& q)
{
    // Parents come from the description, not the loaded skeleton, so a fault in reading them shows
    // up as a difference. In walk's frame 0 the root is unturned at (0, 2, 5) and Child's offset
    // is (0, 0, 10), which puts Child at (0, 2, 15).
    const MdaPose& r = block[bone];
    const int parent = s.bones[static_cast<size_t>(bone)].parent;
    if (parent == -1) {
        p = r.position;
        q = r.rotation;
        return;
    }
    Vector3 pp;
    Vector4 qp;
    referencePose(s, block, parent, pp, qp);
    // The bone's offset is in its parent's space, so the parent's finished rotation turns it
    // before the parent's position is added. The rotations multiply with the bone's own first; the
    // other order gives a different turn.
    p = pp + Math::quaternionToMatrix(qp).transformTransposed(r.position);
    q = Math::quaternionMultiply(r.rotation, qp);
}

// Orientations compared as rotations: q and -q are the same one.
void expectNear(const Vector4& a, const Vector4& b, float tolerance = 1e-4f)
{
    // A negative dot product means the two lie on opposite signs of what may be the same rotation,
    // so b is flipped before the components are compared.
    const float sign = a.dot(b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

void expectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void expectNear(const Matrix3x3& a, const Matrix3x3& b, float tolerance = 1e-4f)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << i << "," << j;
}

// Each test gets a new fixture. Members are initialized in the order they are declared, so the
// descriptions must stay above the resources written from them.
class PoseTest : public ::testing::Test {
protected:
    SkeletonDesc skeletonDesc = testSkeleton();
    AnimationDesc walkDesc = testAnimation(4, 4, 0.0f);
    AnimationDesc runDesc = testAnimation(3, 4, 10.0f);
    std::unique_ptr<SkeletonResource> skeleton = readPart<SkeletonResource>(writeSkeleton(skeletonDesc));
    std::unique_ptr<AnimationResource> walk = readPart<AnimationResource>(writeAnimation(walkDesc));
    std::unique_ptr<AnimationResource> run = readPart<AnimationResource>(writeAnimation(runDesc));

    // The model-space pose of a bone as the point path computes it, blended as it blends.
    void pointPose(float frame, const AnimationResource* previous, float previousFrame, int bone, Vector3& p,
                   Vector4& q)
    {
        // Both blocks are composed into model space first and only the two results are blended.
        // Each call passes its own block's bone count, because the previous animation may have
        // fewer bones. A failed assertion returns from this helper alone and leaves p and q as
        // they were.
        PoseFrames frames;
        selectPoseFrames(*walk, frame, previous, previousFrame, frames);
        Vector3 pA, pB;
        Vector4 qA, qB;
        Matrix3x3 m;
        ASSERT_TRUE(computeBonePose(*skeleton, frames.current, walk->getNumBones(), bone, pA, qA, m));
        ASSERT_TRUE(computeBonePose(*skeleton, frames.previous, frames.previousBones, bone, pB, qB, m));
        p = Vector3::lerp(pB, pA, frames.t);
        q = Math::quaternionSlerp(qB, qA, frames.t);
    }
};

TEST_F(PoseTest, RootBoneIsItsOwnPoseInModelSpace)
{
    const MdaPose* block = walk->getFramePoses(2);
    Vector3 p;
    Vector4 q;
    Matrix3x3 m;
    ASSERT_TRUE(computeBonePose(*skeleton, block, 4, 0, p, q, m));
    // A root has no parent to compose with, so its pose must come through unchanged and is
    // compared exactly.
    EXPECT_EQ(p, block[0].position);
    EXPECT_EQ(q, block[0].rotation);
    expectNear(m, Math::quaternionToMatrix(block[0].rotation), 0.0f);
}

TEST_F(PoseTest, ChildrenAreComposedWithTheirParents)
{
    for (int f = 0; f < 4; ++f) {
        const MdaPose* block = walk->getFramePoses(f);
        for (int bone = 0; bone < 4; ++bone) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " bone " << bone);
            Vector3 p, want;
            Vector4 q, wantQ;
            Matrix3x3 m;
            ASSERT_TRUE(computeBonePose(*skeleton, block, 4, bone, p, q, m));
            referencePose(skeletonDesc, block, bone, want, wantQ);
            expectNear(p, want);
            expectNear(q, wantQ);
            expectNear(m, Math::quaternionToMatrix(q));
        }
    }
    // The child stands on its parent, turned by it.
    const MdaPose* block = walk->getFramePoses(1);
    // Checked once more against the formula written out for a single parent, so that an error in
    // the recursion above cannot hide one in the code.
    Vector3 child;
    Vector4 q;
    Matrix3x3 m;
    computeBonePose(*skeleton, block, 4, 1, child, q, m);
    expectNear(child,
               block[0].position + Math::quaternionToMatrix(block[0].rotation).transformTransposed(block[1].position));
}

TEST_F(PoseTest, BonesOutsideTheSkeletonOrTheBlockHaveNoPose)
{
    // The values 7 show that a refused call leaves the position alone. Bone 3 is in the skeleton,
    // but the third call says the block holds only two bones, and reading it would run into the
    // next frame's poses.
    Vector3 p(7, 7, 7);
    Vector4 q;
    Matrix3x3 m;
    EXPECT_FALSE(computeBonePose(*skeleton, walk->getFramePoses(0), 4, 4, p, q, m));
    EXPECT_FALSE(computeBonePose(*skeleton, walk->getFramePoses(0), 4, -1, p, q, m));
    EXPECT_FALSE(computeBonePose(*skeleton, walk->getFramePoses(0), 2, 3, p, q, m));
    EXPECT_EQ(p, Vector3(7, 7, 7));
}

TEST_F(PoseTest, FramesBetweenWholeNumbersBlendThePreviousFrameIntoTheCurrent)
{
    // 2.25 is a quarter of the way from frame 1 to frame 2.
    PoseFrames frames;
    selectPoseFrames(*walk, 2.25f, nullptr, 0.0f, frames);
    EXPECT_EQ(frames.current, walk->getFramePoses(2));
    EXPECT_EQ(frames.previous, walk->getFramePoses(1));
    EXPECT_FLOAT_EQ(frames.t, 0.25f);
    Vector3 p;
    Vector4 q;
    pointPose(2.25f, nullptr, 0.0f, 0, p, q);
    // The root's x is 10 in frame 1 and 20 in frame 2, so a quarter of the way gives 12.5.
    const MdaPose& one = walk->getFramePoses(1)[0];
    const MdaPose& two = walk->getFramePoses(2)[0];
    expectNear(p, one.position * 0.75f + two.position * 0.25f);
    expectNear(q, Math::quaternionSlerp(one.rotation, two.rotation, 0.25f));
}

TEST_F(PoseTest, TheFirstFrameBlendsFromThePreviousAnimation)
{
    struct Case {
        float frame;
        float previousFrame;
        // Given as a frame number, so the case can be checked against the address of that frame's
        // block.
        int previousShown; // the frame of run the blend starts from
        float t;
    };
    // The previous frame time only picks a block by its whole part: 2.7 shows frame 2 with no
    // blend inside run. Times outside run's three frames go to frame 0 or 2.
    const Case cases[] = {
        {0.0f, 1.0f, 1, 0.0f},
        {0.5f, 2.7f, 2, 0.5f},
        {0.5f, 40.0f, 2, 0.5f}, // past the previous animation's end: its last frame
        {0.25f, -3.0f, 0, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " from " << c.previousFrame);
        PoseFrames frames;
        selectPoseFrames(*walk, c.frame, run.get(), c.previousFrame, frames);
        EXPECT_EQ(frames.current, walk->getFramePoses(0));
        EXPECT_EQ(frames.previous, run->getFramePoses(c.previousShown));
        EXPECT_EQ(frames.previousBones, 4);
        EXPECT_FLOAT_EQ(frames.t, c.t);
    }
    // At 0.0 the pose is exactly the previous animation's.
    Vector3 p, want;
    Vector4 q, wantQ;
    pointPose(0.0f, run.get(), 1.0f, 2, p, q);
    referencePose(skeletonDesc, run->getFramePoses(1), 2, want, wantQ);
    expectNear(p, want);
    expectNear(q, wantQ);
}

TEST_F(PoseTest, FrameOnePosesFrameZeroOfTheNewAnimationOnBothPaths)
{
    // At exactly 1.0 the pose is frame 0, not the previous animation's: the
    // blend has ended, and the tag path agrees with the mesh path.
    PoseFrames frames;
    // Time 1.0 starts the step from frame 0 to frame 1, so frame 0 is now the previous block and
    // run no longer takes part, although it is still passed in.
    selectPoseFrames(*walk, 1.0f, run.get(), 2.0f, frames);
    EXPECT_EQ(frames.previous, walk->getFramePoses(0));
    EXPECT_EQ(frames.t, 0.0f);

    BoneCache mesh[4];
    // At 0.0, 1.0 and 2.0 the two paths are compared; at the times between, both only have to
    // succeed.
    for (float frame : {0.0f, 0.5f, 0.999f, 1.0f, 1.001f, 2.0f, 3.5f}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(poseSkeleton(*skeleton, *walk, frame, run.get(), 2.0f, mesh));
        for (int bone = 0; bone < 4; ++bone) {
            Vector3 p;
            Vector4 q;
            pointPose(frame, run.get(), 2.0f, bone, p, q);
            // Between frames the two paths blend at different stages; at whole
            // frames and at the boundary they pose the same.
            if (frame == std::floor(frame)) {
                expectNear(mesh[bone].position, p);
                expectNear(mesh[bone].rotation, q);
                expectNear(mesh[bone].matrix, Math::quaternionToMatrix(mesh[bone].rotation));
            }
        }
    }
    // Just below 1.0 the pose is all but frame 0; at 1.0 it is frame 0.
    Vector3 below, at, frameZero;
    // Shared by the three calls below and overwritten by each, since only the positions are
    // compared.
    Vector4 q;
    pointPose(0.999f, run.get(), 2.0f, 2, below, q);
    pointPose(1.0f, run.get(), 2.0f, 2, at, q);
    referencePose(skeletonDesc, walk->getFramePoses(0), 2, frameZero, q);
    expectNear(at, frameZero);
    // At 0.999 a thousandth of run's frame 2 is left. Its root stands at x = 120 against 0 in
    // walk's frame 0, which alone is 0.12, so the usual tolerance would be too tight.
    expectNear(below, frameZero, 0.2f);
}

TEST_F(PoseTest, APreviousAnimationWithFewerBonesBlendsOnlyTheBonesItHas)
{
    // Five frames of two bones are ten records. Stepping through them with walk's bone count would
    // leave the table.
    auto shortRun = readPart<AnimationResource>(writeAnimation(testAnimation(5, 2, 20.0f)));
    PoseFrames frames;
    selectPoseFrames(*walk, 0.5f, shortRun.get(), 4.0f, frames);
    // Its frame 4 starts at its own record 4 x 2, not 4 x 4 (past its end).
    EXPECT_EQ(frames.previous, shortRun->getFramePoses(4));
    EXPECT_EQ(frames.previousBones, 2);

    BoneCache mesh[4];
    ASSERT_TRUE(poseSkeleton(*skeleton, *walk, 0.5f, shortRun.get(), 4.0f, mesh));
    // Bone 3 (Other) is not in the short animation: it shows the current pose.
    Vector3 other;
    Vector4 otherQ;
    referencePose(skeletonDesc, walk->getFramePoses(0), 3, other, otherQ);
    const MdaPose& root = shortRun->getFramePoses(4)[0];
    const MdaPose& now = walk->getFramePoses(0)[0];
    // The roots stand at x = 240 and x = 0, so half way is 120.
    expectNear(mesh[0].position, Vector3::lerp(root.position, now.position, 0.5f));
    const Vector4 rootQ = Math::quaternionSlerp(root.rotation, now.rotation, 0.5f);
    // Bone 3 keeps its own current pose in its parent's space, but its parent is the blended root,
    // so the bone still moves with the blend. Composing it on walk's unblended root would tear it
    // off the body.
    expectNear(mesh[3].position, mesh[0].position + Math::quaternionToMatrix(rootQ).transformTransposed(
                                                        walk->getFramePoses(0)[3].position));
    // A mesh pose needs the skeleton's own bone count.
    EXPECT_FALSE(poseSkeleton(*skeleton, *shortRun, 0.0f, nullptr, 0.0f, mesh));
}

TEST_F(PoseTest, FrameTimesAreClampedToTheAnimation)
{
    // The blocks are given as frame numbers of walk, which has frames 0 to 3.
    struct Case {
        float frame;
        int current;
        int previous;
        float t;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Time 3.5 is the last step, from frame 2 to frame 3. From 4.0 on there is no next frame, so
    // both blocks are frame 3. Below zero both are frame 0, as there is no other animation to
    // blend from. NaN compares false with everything, so it needs an answer of its own.
    const Case cases[] = {
        {3.5f, 3, 2, 0.5f},  {4.0f, 3, 3, 1.0f}, {100.0f, 3, 3, 1.0f}, {inf, 3, 3, 1.0f},
        {-2.0f, 0, 0, 0.0f}, {nan, 0, 0, 0.0f},  {-inf, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        PoseFrames frames;
        // With no previous animation its time must not matter, so NaN is passed for it.
        selectPoseFrames(*walk, c.frame, nullptr, nan, frames);
        EXPECT_EQ(frames.current, walk->getFramePoses(c.current));
        EXPECT_EQ(frames.previous, walk->getFramePoses(c.previous));
        EXPECT_FLOAT_EQ(frames.t, c.t);
    }
}

TEST(AnimationTimeTest, LoopingTimeWrapsInOneStep)
{
    struct Case {
        float time;
        int frames;
        float want;
    };
    // 25.5 in 10 frames leaves 5.5, and -3 counts back from the end to 7. A frame count of zero or
    // less leaves nothing to divide by and gives 0, as do times that are not finite.
    const Case cases[] = {
        {5.0f, 10, 5.0f},
        {10.0f, 10, 0.0f},
        {25.5f, 10, 5.5f},
        {-3.0f, 10, 7.0f},
        {0.0f, 10, 0.0f},
        {3.0f, 0, 0.0f},
        {3.0f, -2, 0.0f},
        {std::numeric_limits<float>::infinity(), 10, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 10, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(wrapAnimationTime(c.time, c.frames), c.want) << c.time << " of " << c.frames;
    // A step of a lifetime comes back at once, inside the animation.
    const float far = wrapAnimationTime(3.0e38f, 30);
    EXPECT_GE(far, 0.0f);
    EXPECT_LT(far, 30.0f);
    // -1e-9 + 30 rounds to exactly 30 in a float, which is already outside the animation, so the
    // result has to be brought back below 30.
    EXPECT_LT(wrapAnimationTime(-1e-9f, 30), 30.0f);
}

// ---------------------------------------------------------------- through a model

class ModelPoseTest : public ModelTest {
protected:
    // The parts are written before the load, because the model's text names them and they are
    // fetched with it. A failed assertion here keeps the test body from running, so the tests use
    // model and walk without checking them again.
    void SetUp() override
    {
        ModelTest::SetUp();
        asset("Models/T/t.mds", writeSkeleton(testSkeleton()));
        asset("Models/T/walk.mda", writeAnimation(testAnimation(4, 4, 0.0f)));
        asset("Models/T/run.mda", writeAnimation(testAnimation(3, 4, 10.0f)));
        // The rotation is written with w first: 0.7071068 0 0.7071068 0 is 90 degrees about y.
        // Lost names a bone the skeleton does not have, and the model and the Hand tag must load
        // all the same.
        asset("Models/T/t.tag", "Hand Child 0 0 2 0.7071068 0 0.7071068 0\n"
                                "Lost Nobody 0 0 0 1 0 0 0\n");
        // The walk entry leaves out the .mda extension and the run entry writes it; the tests use
        // the resources of both.
        asset("Models/T/t.mdl", "dir Models/T\nskeleton t.mds\ntags t.tag\n"
                                "animations {\n walk walk\n {\n }\n run run.mda\n {\n }\n}\n");
        model = load("Models/T/t.mdl");
        ASSERT_TRUE(model);
        ASSERT_TRUE(model->getSkeleton());
        ASSERT_EQ(model->getAnimationCount(), 2);
        walk = model->getAnimation(0)->getAnimationResource();
        ASSERT_TRUE(walk);
    }

    // As a facing it changes nothing, so expected positions are the model-space poses themselves.
    Matrix3x3 identity() const
    {
        Matrix3x3 m{};
        m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f;
        return m;
    }

    // Neither pointer owns anything: the base fixture's handle holds the model until TearDown, and
    // the animation was reached through the model.
    ModelResource* model = nullptr;
    AnimationResource* walk = nullptr;
};

TEST_F(ModelPoseTest, ABonePointIsPlacedAndScaledFromTheOrigin)
{
    // Child in walk's frame 1 is at (10, 2, 15): the root at (10, 2, 5) turns about z, which
    // leaves the offset (0, 0, 10) as it is. With scale 2 and this origin the point is (120, 104,
    // 30). The scale must not reach the orientation, which is compared with the plain bone matrix.
    const Position3 origin(0, Vector3(100, 100, 0));
    Position3 position;
    Matrix3x3 orientation;
    // Frame 2.0 is the start of the step from frame 1 to frame 2: frame 1's pose.
    ASSERT_TRUE(
        model->getAnimatedPointTransform(origin, identity(), 1, 0, 2.0f, 2.0f, -1, 0.0f, position, orientation));
    Vector3 bone;
    Vector4 q;
    Matrix3x3 m;
    computeBonePose(*model->getSkeleton(), walk->getFramePoses(1), 4, 1, bone, q, m);
    EXPECT_EQ(position.level, 0);
    EXPECT_TRUE(position.valid);
    expectNear(position.toVector3(), Vector3(100, 100, 0) + bone * 2.0f);
    expectNear(orientation, m);
}

TEST_F(ModelPoseTest, ATagOnAChildBoneFollowsItsBone)
{
    // Points number the bones first and the tags after them: four bones take 0 to 3, so the first
    // tag is 4. The name is found whatever its case.
    const int hand = model->findPoint("hand");
    ASSERT_EQ(hand, 4);
    Matrix3x3 facing;
    facing.setFromDirection(2);
    const Position3 origin(0, Vector3(10, 20, 30));
    Position3 position;
    Matrix3x3 orientation;
    ASSERT_TRUE(model->getAnimatedPointTransform(origin, facing, hand, 0, 1.5f, 1.0f, -1, 0.0f, position, orientation));

    // The child's pose blended half way from frame 0 to frame 1, then the tag's
    // offset turned by it and its rotation added.
    Vector3 p0, p1;
    Vector4 q0, q1;
    Matrix3x3 m;
    computeBonePose(*model->getSkeleton(), walk->getFramePoses(0), 4, 1, p0, q0, m);
    computeBonePose(*model->getSkeleton(), walk->getFramePoses(1), 4, 1, p1, q1, m);
    // The bone is blended before the tag is added, so the tag stays 2 units from its bone
    // throughout. Blending two finished tag positions would cut across the turn and bring it
    // closer.
    const Vector4 q = Math::quaternionSlerp(q0, q1, 0.5f);
    const Vector3 local = Vector3::lerp(p0, p1, 0.5f) + Math::quaternionToMatrix(q).transformTransposed({0, 0, 2});
    // The same rotation as in the tag file, built from its axis and angle with w last.
    const Vector4 tag = turn({0, 1, 0}, 90.0f);
    expectNear(position.toVector3(), Vector3(10, 20, 30) + facing.transformTransposed(local));
    // The tag's rotation applies first, then the bone's, then the facing, which turns the offset
    // from the origin as well.
    expectNear(orientation, Math::quaternionToMatrix(Math::quaternionMultiply(tag, q)) * facing);
}

TEST_F(ModelPoseTest, BlendingFromAnotherAnimationOfTheModel)
{
    Position3 fromRun, blended;
    Matrix3x3 o;
    const Position3 origin(0, Vector3());
    // At time 0.0 the point comes from run's frame 1 alone; half a frame later it is midway
    // between that and walk's frame 0.
    ASSERT_TRUE(model->getAnimatedPointTransform(origin, identity(), 2, 0, 0.0f, 1.0f, 1, 1.0f, fromRun, o));
    ASSERT_TRUE(model->getAnimatedPointTransform(origin, identity(), 2, 0, 0.5f, 1.0f, 1, 1.0f, blended, o));
    AnimationResource* run = model->getAnimation(1)->getAnimationResource();
    Vector3 runPose, walkPose;
    Vector4 q;
    Matrix3x3 m;
    computeBonePose(*model->getSkeleton(), run->getFramePoses(1), 4, 2, runPose, q, m);
    computeBonePose(*model->getSkeleton(), walk->getFramePoses(0), 4, 2, walkPose, q, m);
    expectNear(fromRun.toVector3(), runPose);
    expectNear(blended.toVector3(), Vector3::lerp(runPose, walkPose, 0.5f));

    // The mesh pose of the same moment agrees at the blend's two ends.
    Array<BoneCache> bones;
    // The mesh path blends before composing and the point path after it, so they are compared only
    // at times 0.0 and 1.0, where one block has the full weight.
    ASSERT_TRUE(model->computeSkeletonPose(0, 0.0f, 1, 1.0f, bones));
    ASSERT_EQ(bones.count(), 4);
    expectNear(bones[2].position, runPose);
    ASSERT_TRUE(model->computeSkeletonPose(0, 1.0f, 1, 1.0f, bones));
    Position3 atOne;
    ASSERT_TRUE(model->getAnimatedPointTransform(origin, identity(), 2, 0, 1.0f, 1.0f, 1, 1.0f, atOne, o));
    expectNear(bones[2].position, walkPose);
    expectNear(atOne.toVector3(), walkPose);
}

TEST_F(ModelPoseTest, MissingPointsAndAnimationsGiveNoAnswer)
{
    const Position3 origin(0, Vector3(1, 2, 3));
    struct Case {
        const char* what;
        int point;
        int animation;
    };
    // The model has six points, four bones and two tags, and two animations, so point 6 and
    // animation 2 are the first ones out of range.
    const Case cases[] = {
        {"a tag whose bone name matches no bone", model->findPoint("Lost"), 0},
        {"a point past the tags", 6, 0},
        {"a negative point", -1, 0},
        {"no animation", 0, -1},
        {"an animation past the list", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Level 5 and the nines can come from no pose here, so finding them afterwards shows that
        // the refused call wrote nothing to the position.
        Position3 position(5, Vector3(9, 9, 9));
        Matrix3x3 orientation = identity();
        EXPECT_FALSE(model->getAnimatedPointTransform(origin, identity(), c.point, c.animation, 0.5f, 1.0f, -1, 0.0f,
                                                      position, orientation));
        EXPECT_EQ(position.level, 5);
        EXPECT_EQ(position.toVector3(), Vector3(9, 9, 9));
    }
    Array<BoneCache> bones;
    // A refused mesh pose must leave the array empty, so that nobody draws with bones that were
    // never posed.
    EXPECT_FALSE(model->computeSkeletonPose(3, 0.0f, -1, 0.0f, bones));
    EXPECT_TRUE(bones.empty());
}

} // namespace
