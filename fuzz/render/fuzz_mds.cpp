// Skeleton files from a damaged or hostile source: refused, or every bone's
// name and parent chain can be walked and posed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Report.h"
#include "render/model/ModelPose.h"
#include "tools/modelgen/ModelWriter.h"

// Keeps the reads from being optimised away.
volatile size_t gSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    auto skeleton = readPart<SkeletonResource>(data, size, "fuzz.mds");
    if (!skeleton)
        return 0;
    const int count = skeleton->getNumBones();
    std::vector<MdaPose> block(static_cast<size_t>(count), MdaPose{{0, 0, 0.6f, 0.8f}, {1, 2, 3}});
    size_t letters = 0;
    for (int i = 0; i < count; ++i) {
        letters += std::strlen(skeleton->getBoneName(i));
        if (skeleton->findBone(skeleton->getBoneName(i)) > i)
            __builtin_trap();
        Vector3 p;
        Vector4 q;
        Matrix3x3 m;
        if (!computeBonePose(*skeleton, block.data(), count, i, p, q, m))
            __builtin_trap();
    }
    gSink = letters;
    return 0;
}
