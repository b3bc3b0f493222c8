/*
 * Turns a frame time into bone poses. selectPoseFrames picks two blocks of bone records and a
 * blend factor, and both users start from it: poseSkeleton blends the records bone by bone and
 * composes the result with the parent's, while getAnimatedPointTransform composes one bone in both
 * blocks through computeBonePose and blends the two results. No state is kept between calls, so
 * the caller passes in the previous animation and the time it was left at.
 */
#include "render/model/ModelPose.h"

#include <cmath>

#include "render/model/ModelResource.h"

namespace {

float clampTime(float time, float low, float high)
{
    // Not-a-number reads as the start.
    if (!(time >= low))
        return low;
    return time > high ? high : time;
}

} // namespace

void selectPoseFrames(const AnimationResource& animation, float frame, const AnimationResource* previous,
                      float previousFrame, PoseFrames& out)
{
    const int frames = animation.getNumFrames();
    // The upper limit is the frame count, not the last index: with 10 frames, 9.5 blends frame 8
    // into 9 with t 0.5, and 10.0 becomes frame 9 with t 1.
    frame = clampTime(frame, 0.0f, static_cast<float>(frames));
    int whole = static_cast<int>(frame);
    if (whole > frames - 1)
        whole = frames - 1;
    out.t = clampTime(frame - static_cast<float>(whole), 0.0f, 1.0f);
    out.current = animation.getFramePoses(whole);
    out.previous = out.current;
    out.previousBones = animation.getNumBones();
    // At 3.25 frame 2 blends into 3 with t 0.25. Just below 1.0 t is nearly 1 towards frame 0, and
    // at 1.0 t is 0 starting from frame 0, so the pose does not jump.
    if (frame >= 1.0f) {
        // From 1.0 on, the animation blends between its own frames.
        out.previous = animation.getFramePoses(static_cast<int>(frame - 1.0f));
    } else if (previous && previous->getNumFrames() > 0) {
        // The first frame blends in from where the previous animation was left.
        const float last = static_cast<float>(previous->getNumFrames() - 1);
        out.previous = previous->getFramePoses(static_cast<int>(clampTime(previousFrame, 0.0f, last)));
        // The count must go with the block, since the previous animation may have fewer bones than
        // the current one.
        out.previousBones = previous->getNumBones();
    }
}

bool computeBonePose(const SkeletonResource& skeleton, const MdaPose* block, int blockBones, int bone,
                     Vector3& position, Vector4& orientation, Matrix3x3& matrix)
{
    if (!block || bone < 0 || bone >= skeleton.getNumBones() || bone >= blockBones)
        return false;
    // Each parent's pose applied in turn on the way to the root. Parents have
    // lower indices than their children (the skeleton's load checks it), so the
    // walk ends and stays inside the block.
    Vector3 p = block[bone].position;
    Vector4 q = block[bone].rotation;
    for (int b = skeleton.getParent(bone); b != -1; b = skeleton.getParent(b)) {
        const MdaPose& parent = block[b];
        // The position is turned by the parent's rotation before the parent's position is added:
        // under an unturned parent at (0, 0, 10), a bone at (1, 0, 0) ends at (1, 0, 10).
        p = parent.position + Math::quaternionToMatrix(parent.rotation).transformTransposed(p);
        q = Math::quaternionMultiply(q, parent.rotation);
    }
    position = p;
    orientation = q;
    matrix = Math::quaternionToMatrix(q);
    return true;
}

bool poseSkeleton(const SkeletonResource& skeleton, const AnimationResource& animation, float frame,
                  const AnimationResource* previous, float previousFrame, BoneCache* out)
{
    const int count = skeleton.getNumBones();
    if (!out || animation.getNumBones() != count)
        return false;
    PoseFrames frames;
    selectPoseFrames(animation, frame, previous, previousFrame, frames);
    // Rising order matters: out[parent] is read below and must already be in model space, which
    // holds because a parent's index is lower than its child's.
    for (int i = 0; i < count; ++i) {
        const MdaPose& to = frames.current[i];
        // A bone the previous animation lacks does not blend.
        const MdaPose& from = i < frames.previousBones ? frames.previous[i] : to;
        BoneCache& bone = out[i];
        bone.position = Vector3::lerp(from.position, to.position, frames.t);
        bone.rotation = Math::quaternionSlerp(from.rotation, to.rotation, frames.t);
        const int parent = skeleton.getParent(i);
        if (parent != -1) {
            const BoneCache& p = out[parent];
            bone.position = p.matrix.transformTransposed(bone.position) + p.position;
            bone.rotation = Math::quaternionMultiply(bone.rotation, p.rotation);
        }
        // Set last, from the composed rotation, because children met later turn their own
        // positions by it.
        bone.matrix = Math::quaternionToMatrix(bone.rotation);
    }
    return true;
}

float wrapAnimationTime(float time, int frames)
{
    if (frames <= 0 || !std::isfinite(time))
        return 0.0f;
    const float length = static_cast<float>(frames);
    if (time >= 0.0f && time < length)
        return time;
    // fmod keeps the sign of the time: with 10 frames 23.5 gives 3.5, but -2.5 stays -2.5 and
    // needs the length added to become 7.5.
    float wrapped = std::fmod(time, length);
    if (wrapped < 0.0f)
        wrapped += length;
    // A tiny negative time can round up to the length itself.
    return wrapped < length ? wrapped : 0.0f;
}

// ---------------------------------------------------------------- the model's queries

bool ModelResource::getAnimatedPointTransform(const Position3& origin, const Matrix3x3& rotation, int point,
                                              int animation, float frame, float scale, int previousAnimation,
                                              float previousFrame, Position3& position, Matrix3x3& orientation) const
{
    const SkeletonResource* bones = getSkeleton();
    const AnimationResource* current = animationResourceAt(animation);
    if (!bones || !current)
        return false;
    int bone = -1;
    Vector3 offset;
    Vector4 tagRotation;
    getPoint(point, bone, offset, tagRotation);
    if (bone == -1)
        return false;

    PoseFrames frames;
    selectPoseFrames(*current, frame, animationResourceAt(previousAnimation), previousFrame, frames);
    Vector3 pA;
    Vector4 qA;
    Matrix3x3 m;
    if (!computeBonePose(*bones, frames.current, current->getNumBones(), bone, pA, qA, m))
        return false;
    Vector3 pB = pA;
    Vector4 qB = qA;
    // A bone the previous animation lacks does not blend.
    if (frames.previous != frames.current &&
        !computeBonePose(*bones, frames.previous, frames.previousBones, bone, pB, qB, m)) {
        pB = pA;
        qB = qA;
    }

    Vector3 p = Vector3::lerp(pB, pA, frames.t);
    const Vector4 q = Math::quaternionSlerp(qB, qA, frames.t);
    // A tag's offset is in its bone's space, so the blended bone rotation turns it; a plain bone
    // has a zero offset and stays at p.
    p = p + Math::quaternionToMatrix(q).transformTransposed(offset);
    const Matrix3x3 o = Math::quaternionToMatrix(Math::quaternionMultiply(tagRotation, q));
    position = origin + rotation.transformTransposed(p) * scale;
    orientation = o * rotation;
    return true;
}

bool ModelResource::computeSkeletonPose(int animation, float frame, int previousAnimation, float previousFrame,
                                        Array<BoneCache>& out) const
{
    const SkeletonResource* bones = getSkeleton();
    const AnimationResource* current = animationResourceAt(animation);
    if (!bones || !current || current->getNumBones() != bones->getNumBones())
        return false;
    // Sized before the call because poseSkeleton writes through the bare pointer; the checks come
    // first, so a refusal leaves out as it was.
    out.resize(static_cast<size_t>(bones->getNumBones()));
    return poseSkeleton(*bones, *current, frame, animationResourceAt(previousAnimation), previousFrame, out.data());
}
