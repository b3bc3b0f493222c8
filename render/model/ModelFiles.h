// The binary parts of a skinned model: the skeleton (.mds), the mesh (.mdm)
// and the animations (.mda). Every field is a little-endian 32-bit integer or
// float and offsets count bytes from the start of the file. The loaded buffer
// becomes the resource's data and the resource points into it.
//
// Nothing in these files is trusted: every count, offset and index is checked
// against the file before it is used, and a file that fails any check is
// refused whole with one error line (the model then lacks that part).
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"

struct MdsHeader {
    int32_t word0;
    int32_t word1;
    int32_t numBones;
};

struct MdsBone {
    int32_t parent;     // a lower bone index, or -1 for a root
    int32_t nameOffset; // a zero-terminated name somewhere in the file
};

struct MdmHeader {
    int32_t word0;
    int32_t version; // 1 orders the surface fields differently from every other version
    int32_t numSurfaces;
    int32_t numTris;
    int32_t numVerts;
    int32_t surfacesOffset;
    int32_t trisOffset;
    int32_t vertsOffset;
    int32_t weightsOffset; // the weight table runs to the end of the file
};

// id, then (version 1) triangles, vertices, first triangle, first vertex;
// (other versions) vertices, triangles, first vertex, first triangle.
struct MdmSurfaceRecord {
    int32_t words[5];
};

// Vertex indices counted from the first vertex of the triangle's surface.
struct MdmTriangle {
    int32_t index[3];
};

struct MdmVertex {
    float u;
    float v;
    Vector3 normal; // in the space of the vertex's first weight's bone
    int32_t weightCount;
    int32_t firstWeight;
};

struct MdmWeight {
    int32_t bone;
    Vector3 position; // in the bone's space
    float weight;
};

struct MdaHeader {
    int32_t word0;
    int32_t version; // above 1: a bounds table follows
    int32_t numFrames;
    int32_t numBones;
    int32_t posesOffset;
    int32_t movementOffset;
    int32_t boundsOffset;
};

// A bone's pose relative to its parent (a root's relative to the model).
struct MdaPose {
    Vector4 rotation; // quaternion x, y, z, w
    Vector3 position;
};

struct MdaBounds {
    Vector3 mins;
    Vector3 maxs;
    float radius;
};

static_assert(sizeof(MdsHeader) == 12 && sizeof(MdsBone) == 8);
static_assert(sizeof(MdmHeader) == 36 && sizeof(MdmSurfaceRecord) == 20 && sizeof(MdmTriangle) == 12);
static_assert(sizeof(MdmVertex) == 28 && sizeof(MdmWeight) == 20);
static_assert(sizeof(MdaHeader) == 28 && sizeof(MdaPose) == 28 && sizeof(MdaBounds) == 28);

class SkeletonResource : public Resource {
public:
    // The "mds" processor: null (with an error line) when the file is refused.
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);

    int getNumBones() const { return header_ ? header_->numBones : 0; }
    const MdsBone* getBones() const { return bones_; }
    // -1 for a root or a bone out of range.
    int getParent(int bone) const;
    // Empty out of range.
    const char* getBoneName(int bone) const;
    // Case-blind; -1 when no bone has the name.
    int findBone(const String& name) const;

    void printInfo() override;

    // The file's checks; only when they pass do the buffer and its tables become the resource's.
    bool load(const String& name, void* data, uint32_t size);

private:
    const MdsHeader* header_ = nullptr;
    const MdsBone* bones_ = nullptr;
};

// One surface of a mesh, the same whatever the file's version.
struct MeshSurface {
    int id = 0;
    int numTris = 0;
    int numVerts = 0;
    const MdmTriangle* tris = nullptr;
    const MdmVertex* verts = nullptr;
};

class MeshResource : public Resource {
public:
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);

    int getVersion() const { return header_ ? header_->version : 0; }
    int getNumSurfaces() const { return surfaces_.count(); }
    int getNumTris() const { return header_ ? header_->numTris : 0; }
    int getNumVerts() const { return header_ ? header_->numVerts : 0; }
    int getNumWeights() const { return numWeights_; }
    const MeshSurface* getSurface(int index) const;
    const Array<MeshSurface>& getSurfaces() const { return surfaces_; }
    const MdmSurfaceRecord* getSurfaceTable() const { return surfaceTable_; }
    const MdmTriangle* getTris() const { return tris_; }
    const MdmVertex* getVerts() const { return verts_; }
    const MdmWeight* getWeights() const { return weights_; }
    // The highest bone a weight names, -1 without weights: a skeleton must
    // have more bones than this to pose the mesh.
    int getHighestBone() const { return highestBone_; }

    void printInfo() override;

    // The file's checks; only when they pass do the buffer and its tables become the resource's.
    bool load(const String& name, void* data, uint32_t size);

private:
    const MdmHeader* header_ = nullptr;
    const MdmSurfaceRecord* surfaceTable_ = nullptr;
    const MdmTriangle* tris_ = nullptr;
    const MdmVertex* verts_ = nullptr;
    const MdmWeight* weights_ = nullptr;
    int numWeights_ = 0;
    int highestBone_ = -1;
    Array<MeshSurface> surfaces_;
};

class AnimationResource : public Resource {
public:
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);

    int getVersion() const { return header_ ? header_->version : 0; }
    // At least 1 in a loaded file.
    int getNumFrames() const { return header_ ? header_->numFrames : 0; }
    int getNumBones() const { return header_ ? header_->numBones : 0; }
    const MdaPose* getPoses() const { return poses_; }
    // The numBones records of a frame; the frame is clamped to the animation.
    const MdaPose* getFramePoses(int frame) const;
    const Vector3& getMovement(int frame) const;
    bool hasBounds() const { return bounds_ != nullptr; }
    // Without a bounds table: (-20, -20, 0), (-20, -20, 60) and 30.
    Vector3 getFrameMins(int frame) const;
    Vector3 getFrameMaxs(int frame) const;
    float getFrameRadius(int frame) const;

    void printInfo() override;

    // The file's checks; only when they pass do the buffer and its tables become the resource's.
    bool load(const String& name, void* data, uint32_t size);

private:
    int clampFrame(int frame) const;

    const MdaHeader* header_ = nullptr;
    const MdaPose* poses_ = nullptr;
    const Vector3* movement_ = nullptr;
    const MdaBounds* bounds_ = nullptr;
};
