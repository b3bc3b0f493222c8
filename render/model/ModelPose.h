// Posing a skeleton from its animations: data and maths only, shared by the
// server and the client, by tag queries and by the mesh drawing.
//
// A frame time f between whole numbers shows the pose between frames
// trunc(f) - 1 and trunc(f); during the first frame (f below 1) it blends from
// the previously played animation into frame 0. Both the tag queries and the
// mesh pose choose their frames through selectPoseFrames, so they agree at
// every time, the boundary at 1.0 included.
#pragma once

#include "engine/core/Math.h"
#include "render/model/ModelFiles.h"

// One posed bone in model space.
struct BoneCache {
    Vector3 position;
    Vector4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix3x3 matrix{};
};

// The two pose blocks a frame time lies between and how far it is from the
// first (previous) to the second (current). previousBones is the bone count of
// the animation the previous block belongs to.
struct PoseFrames {
    const MdaPose* current = nullptr;
    const MdaPose* previous = nullptr;
    int previousBones = 0;
    float t = 0.0f;
};

// Frame times are clamped to the animation (and previousFrame to the previous
// one's); previous may be null.
void selectPoseFrames(const AnimationResource& animation, float frame, const AnimationResource* previous,
                      float previousFrame, PoseFrames& out);

// The model-space pose of one bone from a block of blockBones records: the
// bone's pose composed with its parents'. False (outputs unwritten) when the
// bone is not in the skeleton or not in the block.
bool computeBonePose(const SkeletonResource& skeleton, const MdaPose* block, int blockBones, int bone,
                     Vector3& position, Vector4& orientation, Matrix3x3& matrix);

// Every bone of the skeleton into out[0 .. numBones - 1], for skinning: the
// bones' poses are blended between the two frames, then composed parent first.
// False when the animation's bone count is not the skeleton's.
bool poseSkeleton(const SkeletonResource& skeleton, const AnimationResource& animation, float frame,
                  const AnimationResource* previous, float previousFrame, BoneCache* out);

// A looping animation's frame time brought back into [0, frames): a whole
// number of cycles is taken off at once, however far the time ran. 0 for a
// time that is not a number or an animation without frames.
float wrapAnimationTime(float time, int frames);
