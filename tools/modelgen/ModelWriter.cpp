/*
 * Turns the plain descriptions into the bytes of the three binary model formats and puts bytes or
 * text on disk. Each writer works out its table offsets from the record sizes before it emits
 * anything, because the header comes first and already holds them. The fields and records then go
 * out as 32-bit words through one small appender over the result buffer. Offsets and tables must
 * therefore keep the same order: moving a table means moving its offset too.
 */
#include "tools/modelgen/ModelWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class Out {
public:
    explicit Out(Bytes& bytes) : bytes_(bytes) {}

    void word(uint32_t value)
    {
        // The lowest byte goes first by shifting, not by copying memory, so the host's byte order
        // has no part in it: 0x01020304 becomes 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void word(int32_t value) { word(static_cast<uint32_t>(value)); }
    void word(float value)
    {
        uint32_t bits;
        // Copying the bits keeps the float's exact pattern, where a cast would convert the number:
        // 1.0f goes out as 0x3F800000, not as 1.
        std::memcpy(&bits, &value, sizeof(bits));
        word(bits);
    }
    // A record whose fields are all 32-bit words, field by field.
    template <class Record>
    void record(const Record& r)
    {
        // The check covers the size alone. That the fields really are 32-bit words is up to the
        // caller, since a pair of 16-bit fields would pass it too.
        static_assert(sizeof(Record) % 4 == 0);
        uint32_t words[sizeof(Record) / 4];
        std::memcpy(words, &r, sizeof(Record));
        for (uint32_t w : words)
            word(w);
    }

private:
    Bytes& bytes_;
};

} // namespace

Bytes writeSkeleton(const SkeletonDesc& skeleton)
{
    Bytes bytes;
    Out out(bytes);
    const auto count = static_cast<int32_t>(skeleton.bones.size());
    out.word(skeleton.word0);
    out.word(skeleton.word1);
    out.word(count);
    // Names start right after the bone table and take their length plus a zero byte, so after
    // "Grip" the next name lies 5 bytes on. The second loop must append them in this same order.
    int32_t nameAt = static_cast<int32_t>(sizeof(MdsHeader) + sizeof(MdsBone) * skeleton.bones.size());
    for (const SkeletonDesc::Bone& bone : skeleton.bones) {
        out.word(bone.parent);
        out.word(nameAt);
        nameAt += static_cast<int32_t>(bone.name.size() + 1);
    }
    for (const SkeletonDesc::Bone& bone : skeleton.bones) {
        bytes.insert(bytes.end(), bone.name.begin(), bone.name.end());
        bytes.push_back(0);
    }
    // Fills up to a whole number of words with at most three zero bytes.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

Bytes writeMesh(const MeshDesc& mesh)
{
    int32_t numTris = 0;
    int32_t numVerts = 0;
    for (const MeshDesc::Surface& s : mesh.surfaces) {
        numTris += static_cast<int32_t>(s.tris.size());
        numVerts += static_cast<int32_t>(s.verts.size());
    }
    const auto numSurfaces = static_cast<int32_t>(mesh.surfaces.size());
    const int32_t surfacesAt = sizeof(MdmHeader);
    const int32_t trisAt = surfacesAt + numSurfaces * static_cast<int32_t>(sizeof(MdmSurfaceRecord));
    const int32_t vertsAt = trisAt + numTris * static_cast<int32_t>(sizeof(MdmTriangle));
    const int32_t weightsAt = vertsAt + numVerts * static_cast<int32_t>(sizeof(MdmVertex));

    Bytes bytes;
    Out out(bytes);
    for (int32_t w : {mesh.word0, mesh.version, numSurfaces, numTris, numVerts, surfacesAt, trisAt, vertsAt, weightsAt})
        out.word(w);
    int32_t tri = trisAt;
    int32_t vert = vertsAt;
    for (const MeshDesc::Surface& s : mesh.surfaces) {
        const auto t = static_cast<int32_t>(s.tris.size());
        const auto v = static_cast<int32_t>(s.verts.size());
        // Version 1 puts triangles before vertices, in the counts and in the offsets; other
        // versions put vertices first. The tables themselves are laid out alike for both.
        if (mesh.version == 1) {
            for (int32_t w : {s.id, t, v, tri, vert})
                out.word(w);
        } else {
            for (int32_t w : {s.id, v, t, vert, tri})
                out.word(w);
        }
        tri += t * static_cast<int32_t>(sizeof(MdmTriangle));
        vert += v * static_cast<int32_t>(sizeof(MdmVertex));
    }
    for (const MeshDesc::Surface& s : mesh.surfaces)
        for (const MdmTriangle& t : s.tris)
            out.record(t);
    for (const MeshDesc::Surface& s : mesh.surfaces)
        for (const MdmVertex& v : s.verts)
            out.record(v);
    for (const MdmWeight& w : mesh.weights)
        out.record(w);
    bytes.resize(bytes.size() + mesh.trailingBytes, 0);
    return bytes;
}

Bytes writeAnimation(const AnimationDesc& animation)
{
    const int32_t posesAt = sizeof(MdaHeader);
    const int32_t movementAt = posesAt + static_cast<int32_t>(animation.poses.size() * sizeof(MdaPose));
    const int32_t boundsAt = movementAt + static_cast<int32_t>(animation.movement.size() * sizeof(Vector3));
    const bool withBounds = animation.version > 1;

    Bytes bytes;
    Out out(bytes);
    // Version 1 gets a bounds offset of 0 and no bounds table, even when the description holds
    // bounds.
    for (int32_t w : {animation.word0, animation.version, animation.numFrames, animation.numBones, posesAt, movementAt,
                      withBounds ? boundsAt : 0})
        out.word(w);
    for (const MdaPose& p : animation.poses)
        out.record(p);
    for (const Vector3& m : animation.movement)
        out.record(m);
    if (withBounds)
        for (const MdaBounds& b : animation.bounds)
            out.record(b);
    return bytes;
}

namespace {

template <class Data>
bool writeBytes(const std::string& path, const Data& data)
{
    // With the error code, a folder that can't be made doesn't throw; the file then fails to open
    // and the result is false.
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(file);
}

} // namespace

bool writeFile(const std::string& path, const Bytes& bytes) { return writeBytes(path, bytes); }

bool writeFile(const std::string& path, const std::string& text) { return writeBytes(path, text); }
