// Writes the binary model files (.mds, .mdm, .mda) from plain descriptions,
// little-endian whatever the host. Used by the sample generator, the tests and
// the benchmarks.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/diag/MemorySystem.h"
#include "render/model/ModelFiles.h"

using Bytes = std::vector<uint8_t>;

struct SkeletonDesc {
    struct Bone {
        std::string name;
        int32_t parent = -1;
    };
    std::vector<Bone> bones;
    int32_t word0 = 0;
    int32_t word1 = 0;
};

struct MeshDesc {
    struct Surface {
        int32_t id = 0;
        std::vector<MdmTriangle> tris; // indices from the surface's first vertex
        std::vector<MdmVertex> verts;  // firstWeight indexes MeshDesc::weights
    };
    int32_t word0 = 0;
    int32_t version = 2;
    std::vector<Surface> surfaces;
    std::vector<MdmWeight> weights;
    uint32_t trailingBytes = 0; // after the weight table
};

struct AnimationDesc {
    int32_t word0 = 0;
    int32_t version = 2;
    int32_t numFrames = 0;
    int32_t numBones = 0;
    std::vector<MdaPose> poses; // frame-major
    std::vector<Vector3> movement;
    std::vector<MdaBounds> bounds; // written when version > 1
};

// Layout: header, then each table in the order of the header's offsets.
// Skeleton names follow the bone table; the mesh's weights come last.
Bytes writeSkeleton(const SkeletonDesc& skeleton);
Bytes writeMesh(const MeshDesc& mesh);
Bytes writeAnimation(const AnimationDesc& animation);

bool writeFile(const std::string& path, const Bytes& bytes);
bool writeFile(const std::string& path, const std::string& text);

// What the loader does with a file's bytes: a copy in a tracked buffer handed
// to the processor of T, freed again when the processor refuses it.
template <class T>
std::unique_ptr<T> readPart(const uint8_t* data, size_t size, const char* name = "part")
{
    void* buffer = MemorySystem::allocate(size, kMemoryGraphics);
    if (!buffer)
        return nullptr;
    if (size > 0)
        std::memcpy(buffer, data, size);
    Resource* made = T::create(name, buffer, static_cast<uint32_t>(size), 0);
    if (!made || made->getData() != buffer)
        MemorySystem::free(buffer);
    return std::unique_ptr<T>(static_cast<T*>(made));
}

template <class T>
std::unique_ptr<T> readPart(const Bytes& bytes, const char* name = "part")
{
    return readPart<T>(bytes.data(), bytes.size(), name);
}
