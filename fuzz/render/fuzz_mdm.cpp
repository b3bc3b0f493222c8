// Mesh files from a damaged or hostile source: refused, or every triangle,
// vertex and weight a surface names can be read as skinning reads them.
#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "tools/modelgen/ModelWriter.h"

// Keeps the reads from being optimised away.
volatile float gSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    auto mesh = readPart<MeshResource>(data, size, "fuzz.mdm");
    if (!mesh)
        return 0;
    float sum = 0.0f;
    // Bone numbers are any int a file gives: their sum needs 64 bits.
    int64_t bones = 0;
    for (const MeshSurface& surface : mesh->getSurfaces()) {
        for (int t = 0; t < surface.numTris; ++t) {
            for (int32_t index : surface.tris[t].index) {
                const MdmVertex& v = surface.verts[index];
                sum += v.u + v.v + v.normal.x;
                for (int w = 0; w < v.weightCount; ++w) {
                    const MdmWeight& weight = mesh->getWeights()[v.firstWeight + w];
                    sum += weight.position.z * weight.weight;
                    if (weight.bone > mesh->getHighestBone())
                        __builtin_trap();
                    bones += weight.bone;
                }
            }
        }
    }
    gSink = sum + static_cast<float>(bones);
    return 0;
}
