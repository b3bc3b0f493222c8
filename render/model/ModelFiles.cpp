/*
 * Turns the raw bytes of skeleton, mesh and animation files into resources that read their tables
 * in place. Each create goes through createChecked to load, which checks the header, then that the
 * tables fit, then converts their words to host order, and, for skeletons and meshes, checks the
 * values inside. Only when everything has passed does load store its pointers and take the buffer
 * with setData. The getters rely on those checks and index the tables directly, so a new field
 * that is used as an index or offset needs its check in load. The stored pointers lead into the
 * buffer and are valid only as long as it is.
 */
#include "render/model/ModelFiles.h"

#include <bit>
#include <cstring>

#include "engine/core/Report.h"

namespace {

// Every field of these files is one 32-bit word, so a table converts word by word.
void toHostOrder(void* data, int64_t words)
{
    // The files are little-endian, so only a big-endian host has work to do. The swap is done in
    // place and a second pass would undo it, so each table is converted once, after its bounds are
    // known.
    if constexpr (std::endian::native == std::endian::big) {
        auto* p = static_cast<uint32_t*>(data);
        for (int64_t i = 0; i < words; ++i)
            p[i] = __builtin_bswap32(p[i]);
    } else {
        (void)data;
        (void)words;
    }
}

// One file's checks: the first failure reports the file and the reason.
class FileCheck {
public:
    FileCheck(const char* kind, const String& name, uint32_t size) : kind_(kind), name_(name), size_(size) {}

    // Returns false in every case, so that a check can report and leave in one statement. The
    // format is argument 2 because the hidden this pointer counts as the first.
    bool fail(const char* fmt, ...) GV_PRINTF(2, 3)
    {
        va_list args;
        va_start(args, fmt);
        const String reason = String::vformat(fmt, args);
        va_end(args);
        reportError("Bad %s file %s: %s\n", kind_, name_.c_str(), reason.c_str());
        return false;
    }

    // count records of recordSize bytes at offset lie inside the file, on a word boundary.
    bool tableFits(int64_t offset, int64_t count, int64_t recordSize, const char* table)
    {
        if (count < 0)
            return fail("negative %s count %lld", table, static_cast<long long>(count));
        if (offset < 0 || offset > size_ || offset % 4 != 0)
            return fail("%s table at offset %lld", table, static_cast<long long>(offset));
        // Dividing the room left avoids a product that could overflow. With 80 bytes left and
        // records of 28, two fit and a count of 3 is refused, as it would need 84.
        if (count > (size_ - offset) / recordSize)
            return fail("%s table of %lld records ends past the end of the file", table, static_cast<long long>(count));
        return true;
    }

private:
    const char* kind_;
    // Held by reference, so the name must outlive the check; each load makes its check as a local.
    const String& name_;
    // Wider than the size passed in, so the comparisons with signed offsets and counts stay
    // signed.
    int64_t size_;
};

// The header words, once the buffer is long enough and word-aligned for them.
template <class Header>
Header* readHeader(FileCheck& check, void* data, uint32_t size)
{
    if (!data || size < sizeof(Header)) {
        check.fail("only %u bytes", size);
        return nullptr;
    }
    // The tables are read through typed pointers, so the buffer must start on a word boundary;
    // tableFits then asks the same of each offset.
    if (reinterpret_cast<uintptr_t>(data) % alignof(int32_t) != 0) {
        check.fail("buffer not aligned");
        return nullptr;
    }
    toHostOrder(data, sizeof(Header) / 4);
    return static_cast<Header*>(data);
}

// Does no checking of its own: the offset must have passed tableFits first.
template <class Record>
Record* tableAt(void* data, int32_t offset)
{
    return reinterpret_cast<Record*>(static_cast<uint8_t*>(data) + offset);
}

// The records of a surface: the first lies on a record of the table and all of
// them inside it. first is the index of the first record.
bool surfaceRange(FileCheck& check, int surface, const char* table, int64_t offset, int64_t count, int64_t tableOffset,
                  int64_t tableCount, int64_t recordSize, int64_t& first)
{
    first = 0;
    if (count < 0)
        return check.fail("surface %d has %lld %s", surface, static_cast<long long>(count), table);
    // An empty surface passes whatever its offset says, with first left at 0.
    if (count == 0)
        return true;
    // Offsets count from the start of the file. With a table at 100 and records of 12 bytes,
    // offset 136 gives 36 and so record 3; a count of 4 then needs a table of at least 7 records.
    const int64_t from = offset - tableOffset;
    if (from < 0 || from % recordSize != 0 || from / recordSize + count > tableCount)
        return check.fail("surface %d: %s outside their table", surface, table);
    first = from / recordSize;
    return true;
}

// A resource that keeps the buffer once its checks pass; none otherwise.
template <class T>
Resource* createChecked(const String& name, void* data, uint32_t size)
{
    auto* resource = new T;
    // A failed load returns before setData, so the resource deleted here has not taken the buffer.
    if (!resource->load(name, data, size)) {
        delete resource;
        return nullptr;
    }
    return resource;
}

} // namespace

// ---------------------------------------------------------------- skeleton

Resource* SkeletonResource::create(const String& name, void* data, uint32_t size, int)
{
    return createChecked<SkeletonResource>(name, data, size);
}

bool SkeletonResource::load(const String& name, void* data, uint32_t size)
{
    FileCheck check("skeleton", name, size);
    MdsHeader* header = readHeader<MdsHeader>(check, data, size);
    // The bones follow the header directly, with no offset of their own in the file.
    if (!header || !check.tableFits(sizeof(MdsHeader), header->numBones, sizeof(MdsBone), "bone"))
        return false;
    MdsBone* bones = tableAt<MdsBone>(data, sizeof(MdsHeader));
    toHostOrder(bones, int64_t(header->numBones) * 2);

    const char* bytes = static_cast<const char*>(data);
    for (int i = 0; i < header->numBones; ++i) {
        // Parents come first: every chain ends at a root and is posed parent first.
        const int parent = bones[i].parent;
        // Requiring a smaller index than the bone's own also rules out cycles. Bone 0 can
        // therefore only be a root, with parent -1.
        if (parent != -1 && (parent < 0 || parent >= i))
            return check.fail("bone %d has parent %d", i, parent);
        const int32_t nameOffset = bones[i].nameOffset;
        // The terminating zero must lie inside the file too, because getBoneName hands out a plain
        // pointer into the buffer.
        if (nameOffset < 0 || static_cast<uint32_t>(nameOffset) >= size ||
            !std::memchr(bytes + nameOffset, 0, size - static_cast<uint32_t>(nameOffset)))
            return check.fail("the name of bone %d is not inside the file", i);
    }
    header_ = header;
    bones_ = bones;
    setData(data, size);
    return true;
}

// Gives -1 for a root and for an index out of range alike.
int SkeletonResource::getParent(int bone) const { return bone >= 0 && bone < getNumBones() ? bones_[bone].parent : -1; }

const char* SkeletonResource::getBoneName(int bone) const
{
    if (bone < 0 || bone >= getNumBones())
        return "";
    return static_cast<const char*>(getData()) + bones_[bone].nameOffset;
}

// A linear search that ignores case; if two bones share a name, the lower index wins, and -1 means
// there is none.
int SkeletonResource::findBone(const String& name) const
{
    for (int i = 0; i < getNumBones(); ++i)
        if (name.compareNoCase(getBoneName(i)) == 0)
            return i;
    return -1;
}

void SkeletonResource::printInfo() { reportLine("NumBones - %d\n", getNumBones()); }

// ---------------------------------------------------------------- mesh

Resource* MeshResource::create(const String& name, void* data, uint32_t size, int)
{
    return createChecked<MeshResource>(name, data, size);
}

// Checks in order of dependence: tables, then the weights, then the vertices that refer to
// weights, then the surfaces that refer to triangles and vertices. Each step may index only what
// an earlier one has proved.
bool MeshResource::load(const String& name, void* data, uint32_t size)
{
    FileCheck check("mesh", name, size);
    MdmHeader* h = readHeader<MdmHeader>(check, data, size);
    if (!h)
        return false;
    // The weights are tested with a count of 0, which proves only that their offset is aligned and
    // inside the file; their number is worked out next.
    if (!check.tableFits(h->surfacesOffset, h->numSurfaces, sizeof(MdmSurfaceRecord), "surface") ||
        !check.tableFits(h->trisOffset, h->numTris, sizeof(MdmTriangle), "triangle") ||
        !check.tableFits(h->vertsOffset, h->numVerts, sizeof(MdmVertex), "vertex") ||
        !check.tableFits(h->weightsOffset, 0, sizeof(MdmWeight), "weight"))
        return false;
    // The weights run to the end of the file, and trailing bytes too few for a whole record are
    // ignored. The subtraction cannot wrap, since the offset was just shown to be no larger than
    // the size.
    const int numWeights = static_cast<int>((size - static_cast<uint32_t>(h->weightsOffset)) / sizeof(MdmWeight));

    auto* surfaceTable = tableAt<MdmSurfaceRecord>(data, h->surfacesOffset);
    auto* tris = tableAt<MdmTriangle>(data, h->trisOffset);
    auto* verts = tableAt<MdmVertex>(data, h->vertsOffset);
    auto* weights = tableAt<MdmWeight>(data, h->weightsOffset);
    toHostOrder(surfaceTable, int64_t(h->numSurfaces) * 5);
    toHostOrder(tris, int64_t(h->numTris) * 3);
    toHostOrder(verts, int64_t(h->numVerts) * 7);
    toHostOrder(weights, int64_t(numWeights) * 5);

    // Stays -1 when the file has no weights.
    int highestBone = -1;
    for (int i = 0; i < numWeights; ++i) {
        if (weights[i].bone < 0)
            return check.fail("weight %d names bone %d", i, weights[i].bone);
        if (weights[i].bone > highestBone)
            highestBone = weights[i].bone;
    }
    for (int i = 0; i < h->numVerts; ++i) {
        const MdmVertex& v = verts[i];
        // The sum is taken in 64 bits, since two large 32-bit values could overflow and slip under
        // the limit.
        if (v.weightCount < 0 || v.firstWeight < 0 || int64_t(v.firstWeight) + v.weightCount > numWeights)
            return check.fail("vertex %d has %d weights from %d of %d", i, v.weightCount, v.firstWeight, numWeights);
    }

    Array<MeshSurface> surfaces;
    // The count has passed tableFits, so a damaged header cannot ask for more entries than the
    // file has room for.
    surfaces.reserve(static_cast<size_t>(h->numSurfaces));
    // Surfaces share the tables out between them; counting what they claim keeps
    // the index checks linear in the size of the file.
    int64_t claimedTris = 0;
    int64_t claimedVerts = 0;
    for (int s = 0; s < h->numSurfaces; ++s) {
        const int32_t* w = surfaceTable[s].words;
        const bool v1 = h->version == 1;
        MeshSurface surface;
        surface.id = w[0];
        // Version 1 stores triangles before vertices, both in the counts and in the offsets; other
        // versions store vertices first. Words 1 and 2 therefore swap meaning, and so do words 3
        // and 4.
        surface.numTris = v1 ? w[1] : w[2];
        surface.numVerts = v1 ? w[2] : w[1];
        const int32_t trisAt = v1 ? w[3] : w[4];
        const int32_t vertsAt = v1 ? w[4] : w[3];
        int64_t firstTri = 0;
        int64_t firstVert = 0;
        if (!surfaceRange(check, s, "triangles", trisAt, surface.numTris, h->trisOffset, h->numTris,
                          sizeof(MdmTriangle), firstTri) ||
            !surfaceRange(check, s, "vertices", vertsAt, surface.numVerts, h->vertsOffset, h->numVerts,
                          sizeof(MdmVertex), firstVert))
            return false;
        claimedTris += surface.numTris;
        claimedVerts += surface.numVerts;
        if (claimedTris > h->numTris || claimedVerts > h->numVerts)
            return check.fail("surfaces claim more triangles or vertices than the file holds");
        surface.tris = tris + firstTri;
        surface.verts = verts + firstVert;
        // Indices count from the surface's own first vertex, not from the start of the shared
        // table, so they are held against the surface's vertex count.
        for (int t = 0; t < surface.numTris; ++t)
            for (int32_t index : surface.tris[t].index)
                if (index < 0 || index >= surface.numVerts)
                    return check.fail("surface %d: triangle %d names vertex %d of %d", s, t, index, surface.numVerts);
        surfaces.push_back(surface);
    }

    header_ = h;
    surfaceTable_ = surfaceTable;
    tris_ = tris;
    verts_ = verts;
    weights_ = weights;
    numWeights_ = numWeights;
    highestBone_ = highestBone;
    // The entries hold pointers into the buffer, not copies of the triangles and vertices.
    surfaces_ = std::move(surfaces);
    setData(data, size);
    return true;
}

// An index out of range gives null, so callers have to test the result.
const MeshSurface* MeshResource::getSurface(int index) const
{
    return surfaces_.validIndex(index) ? &surfaces_[static_cast<size_t>(index)] : nullptr;
}

void MeshResource::printInfo()
{
    reportLine("NumSurfaces - %d\n", getNumSurfaces());
    reportLine("NumTris - %d\n", getNumTris());
    reportLine("NumVerts - %d\n", getNumVerts());
}

// ---------------------------------------------------------------- animation

Resource* AnimationResource::create(const String& name, void* data, uint32_t size, int)
{
    return createChecked<AnimationResource>(name, data, size);
}

bool AnimationResource::load(const String& name, void* data, uint32_t size)
{
    FileCheck check("animation", name, size);
    MdaHeader* h = readHeader<MdaHeader>(check, data, size);
    if (!h)
        return false;
    // At least one frame is required so that clampFrame has a valid frame to fall back on.
    if (h->numFrames < 1 || h->numBones < 1)
        return check.fail("%d frames of %d bones", h->numFrames, h->numBones);
    // Each count alone is below the size, so the product cannot overflow.
    const int64_t most = size / sizeof(MdaPose);
    const int64_t poseCount = int64_t(h->numFrames) * h->numBones;
    if (h->numFrames > most || h->numBones > most)
        return check.fail("%d frames of %d bones", h->numFrames, h->numBones);
    // Only versions above 1 carry bounds. For the others bounds_ stays null, which the bounds
    // getters take as the sign to answer with fixed values.
    const bool withBounds = h->version > 1;
    if (!check.tableFits(h->posesOffset, poseCount, sizeof(MdaPose), "pose") ||
        !check.tableFits(h->movementOffset, h->numFrames, sizeof(Vector3), "movement") ||
        (withBounds && !check.tableFits(h->boundsOffset, h->numFrames, sizeof(MdaBounds), "bounds")))
        return false;

    auto* poses = tableAt<MdaPose>(data, h->posesOffset);
    auto* movement = tableAt<Vector3>(data, h->movementOffset);
    MdaBounds* bounds = withBounds ? tableAt<MdaBounds>(data, h->boundsOffset) : nullptr;
    toHostOrder(poses, poseCount * 7);
    toHostOrder(movement, int64_t(h->numFrames) * 3);
    if (bounds)
        toHostOrder(bounds, int64_t(h->numFrames) * 7);

    header_ = h;
    poses_ = poses;
    movement_ = movement;
    bounds_ = bounds;
    setData(data, size);
    return true;
}

// Holds a frame at the nearest end instead of wrapping: with 10 frames, -3 gives 0 and 12 gives 9.
int AnimationResource::clampFrame(int frame) const
{
    const int last = getNumFrames() - 1;
    return frame < 0 ? 0 : frame > last ? last : frame;
}

const MdaPose* AnimationResource::getFramePoses(int frame) const
{
    if (!poses_)
        return nullptr;
    // Poses are stored frame by frame, one for each bone. With 30 bones, frame 2 starts at pose
    // 60, and the caller may read 30 poses from there.
    return poses_ + int64_t(clampFrame(frame)) * getNumBones();
}

const Vector3& AnimationResource::getMovement(int frame) const
{
    // Static, so the reference returned when nothing is loaded stays valid after the call.
    static const Vector3 none;
    return movement_ ? movement_[clampFrame(frame)] : none;
}

Vector3 AnimationResource::getFrameMins(int frame) const
{
    return bounds_ ? bounds_[clampFrame(frame)].mins : Vector3(-20.0f, -20.0f, 0.0f);
}

Vector3 AnimationResource::getFrameMaxs(int frame) const
{
    return bounds_ ? bounds_[clampFrame(frame)].maxs : Vector3(-20.0f, -20.0f, 60.0f);
}

float AnimationResource::getFrameRadius(int frame) const { return bounds_ ? bounds_[clampFrame(frame)].radius : 30.0f; }

void AnimationResource::printInfo() { reportLine("  NumFrames - %d\n", getNumFrames()); }
