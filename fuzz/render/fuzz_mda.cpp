// Animation files from a damaged or hostile source: refused, or every frame
// can be read and posed at any time, blended from itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Report.h"
#include "render/model/ModelPose.h"
#include "tools/modelgen/ModelWriter.h"

// Keeps the reads from being optimised away.
volatile float gSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    auto animation = readPart<AnimationResource>(data, size, "fuzz.mda");
    if (!animation)
        return 0;
    const int frames = animation->getNumFrames();
    const int count = animation->getNumBones();
    float sum = 0.0f;
    for (int f = -1; f <= frames; ++f) {
        const MdaPose* poses = animation->getFramePoses(f);
        sum += poses[count - 1].position.x + animation->getMovement(f).x;
        sum += animation->getFrameMins(f).y + animation->getFrameMaxs(f).z + animation->getFrameRadius(f);
    }

    // A chain of as many bones, so every bone has a parent chain to walk.
    SkeletonDesc chain;
    for (int b = 0; b < count; ++b)
        chain.bones.push_back({"b", b - 1});
    auto skeleton = readPart<SkeletonResource>(writeSkeleton(chain));
    if (!skeleton)
        __builtin_trap();
    std::vector<BoneCache> bones(static_cast<size_t>(count));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float time : {0.0f, 0.5f, 1.0f, frames - 0.5f, static_cast<float>(frames), 1e30f, -4.0f, nan}) {
        if (!poseSkeleton(*skeleton, *animation, time, animation.get(), frames - time, bones.data()))
            __builtin_trap();
        sum += bones[static_cast<size_t>(count - 1)].position.y;
        Vector3 p;
        Vector4 q;
        Matrix3x3 m;
        PoseFrames chosen;
        selectPoseFrames(*animation, time, animation.get(), time * 3, chosen);
        computeBonePose(*skeleton, chosen.previous, chosen.previousBones, count - 1, p, q, m);
        sum += wrapAnimationTime(time * 7.0f, frames);
    }
    gSink = sum;
    return 0;
}
