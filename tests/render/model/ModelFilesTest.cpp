// The binary model files: every field read back as the generator wrote it,
// and every damaged count, offset and index refused with one error line.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/support/ReportCapture.h"
#include "tools/modelgen/ModelWriter.h"
#include "tools/modelgen/SampleModels.h"

namespace {

// Descriptions built in code are turned into bytes by the writers, loaded with readPart and
// compared with the description they came from. The damage tests change a word or the length in a
// copy of good bytes, and expectRefused loads the good bytes first and then the damaged copies.
// setWord and word reach into the bytes by offset, so those tests lean on the record layouts as
// well as the sample counts: a changed sample can turn a damage into a valid file. The last test
// cuts generated files short at one length after another instead.
void setWord(Bytes& bytes, size_t offset, int32_t value)
{
    // The lowest byte goes first whatever the host's own order, so 0x12345678 is stored as 78 56
    // 34 12. Nothing here grows the buffer: offset + 3 must already lie inside it.
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

int32_t word(const Bytes& bytes, size_t offset)
{
    // The bits gather in an unsigned word, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int; the final cast brings negative values back.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(bytes[offset + static_cast<size_t>(i)]) << (8 * i);
    return static_cast<int32_t>(v);
}

// The root has parent -1 and the other bones name an earlier bone, the order the reader insists
// on. "Left Arm" has a space and mixed case for the lookup checks.
SkeletonDesc sampleSkeleton()
{
    SkeletonDesc s;
    s.word0 = 0x12345678;
    s.word1 = 7;
    s.bones = {{"Root", -1}, {"Spine", 0}, {"Left Arm", 1}, {"Right", 1}};
    return s;
}

// The weight count comes before the first weight: a vertex ending in 2, 1 uses weights 1 and 2.
MdmVertex vertex(float u, float v, Vector3 n, int32_t count, int32_t first)
{
    MdmVertex out{};
    out.u = u;
    out.v = v;
    out.normal = n;
    out.weightCount = count;
    out.firstWeight = first;
    return out;
}

// The totals the tests expect come from here: 2 + 1 triangles, 3 + 2 vertices and 5 weights.
// Triangle indices count from the surface's own first vertex, so both surfaces use 0 and 1, while
// firstWeight counts through the one table of the whole mesh.
MeshDesc sampleMesh(int version)
{
    MeshDesc m;
    m.word0 = 99;
    m.version = version;
    MeshDesc::Surface a;
    a.id = 5;
    a.tris = {{{0, 1, 2}}, {{2, 1, 0}}};
    a.verts = {vertex(0.1f, 0.2f, {1, 0, 0}, 1, 0), vertex(0.3f, 0.4f, {0, 1, 0}, 2, 1),
               vertex(0.5f, 0.6f, {0, 0, 1}, 1, 3)};
    MeshDesc::Surface b;
    b.id = 9;
    b.tris = {{{1, 0, 1}}};
    // Both vertices use weight 4. Vertices may share a weight, so the weight counts add up to 6
    // over a table of 5.
    b.verts = {vertex(0.7f, 0.8f, {-1, 0, 0}, 1, 4), vertex(0.9f, 1.0f, {0, -1, 0}, 1, 4)};
    m.surfaces = {a, b};
    // The highest bone, 3, stands in the middle, so getHighestBone cannot get by with the last
    // entry, which is on bone 1.
    m.weights = {{0, {1, 2, 3}, 1.0f},
                 {1, {4, 5, 6}, 0.5f},
                 {3, {7, 8, 9}, 0.5f},
                 {2, {-1, -2, -3}, 1.0f},
                 {1, {0.5f, 0.25f, 0.125f}, 1.0f}};
    return m;
}

// Poses are pushed frame by frame with the bones inside a frame, so frame f, bone b lies at f * 2
// + b.
AnimationDesc sampleAnimation(int version)
{
    AnimationDesc a;
    a.word0 = 3;
    a.version = version;
    a.numFrames = 3;
    a.numBones = 2;
    for (int f = 0; f < 3; ++f) {
        for (int b = 0; b < 2; ++b) {
            // Frame 2, bone 1 gives k = 21 and position (22, 23, 24), so a pose read from the
            // wrong record shows a wrong number. The rotations are not unit quaternions, which is
            // enough for values that are only stored and compared.
            const float k = static_cast<float>(f * 10 + b);
            a.poses.push_back({{k, k + 0.1f, k + 0.2f, k + 0.3f}, {k + 1, k + 2, k + 3}});
        }
        a.movement.push_back({static_cast<float>(f) + 0.5f, 2.0f * f, -1.0f});
        a.bounds.push_back({{-1.0f * f, -2.0f, -3.0f}, {4.0f, 5.0f * f, 6.0f}, 7.0f + f});
    }
    return a;
}

// The comparison is exact because the floats pass through the file without arithmetic.
void expectVector(const Vector3& a, const Vector3& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

TEST(ModelFilesTest, SkeletonReadsBackEveryField)
{
    const Bytes bytes = writeSkeleton(sampleSkeleton());
    auto skeleton = readPart<SkeletonResource>(bytes);
    ASSERT_TRUE(skeleton);
    ASSERT_EQ(skeleton->getNumBones(), 4);
    const char* names[] = {"Root", "Spine", "Left Arm", "Right"};
    const int parents[] = {-1, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(skeleton->getBoneName(i), names[i]);
        EXPECT_EQ(skeleton->getParent(i), parents[i]);
        EXPECT_EQ(skeleton->getBones()[i].parent, parents[i]);
    }
    // The lookup ignores case, and a name it does not find gives -1.
    EXPECT_EQ(skeleton->findBone("left ARM"), 2);
    EXPECT_EQ(skeleton->findBone("Tail"), -1);
    // Bone 4 is one past the last: an index out of range gives an empty name or parent -1, not a
    // read outside the table.
    EXPECT_STREQ(skeleton->getBoneName(4), "");
    EXPECT_EQ(skeleton->getParent(-1), -1);
    // The buffer is the resource's data, untouched on this host.
    ASSERT_EQ(skeleton->getSize(), bytes.size());
    EXPECT_EQ(std::memcmp(skeleton->getData(), bytes.data(), bytes.size()), 0);
}

TEST(ModelFilesTest, MeshReadsBackEveryFieldInBothVersions)
{
    // One description serves as the reference for the three versions, since sampleMesh puts the
    // version in its own field and changes nothing else.
    const MeshDesc desc = sampleMesh(2);
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        const Bytes bytes = writeMesh(sampleMesh(version));
        auto mesh = readPart<MeshResource>(bytes);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->getVersion(), version);
        EXPECT_EQ(mesh->getNumSurfaces(), 2);
        EXPECT_EQ(mesh->getNumTris(), 3);
        EXPECT_EQ(mesh->getNumVerts(), 5);
        EXPECT_EQ(mesh->getNumWeights(), 5);
        EXPECT_EQ(mesh->getHighestBone(), 3);
        EXPECT_EQ(std::memcmp(mesh->getData(), bytes.data(), bytes.size()), 0);
        for (int s = 0; s < 2; ++s) {
            const MeshSurface* surface = mesh->getSurface(s);
            const MeshDesc::Surface& want = desc.surfaces[static_cast<size_t>(s)];
            ASSERT_TRUE(surface);
            EXPECT_EQ(surface->id, want.id);
            ASSERT_EQ(surface->numTris, static_cast<int>(want.tris.size()));
            ASSERT_EQ(surface->numVerts, static_cast<int>(want.verts.size()));
            for (size_t t = 0; t < want.tris.size(); ++t)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(surface->tris[t].index[k], want.tris[t].index[k]);
            for (size_t v = 0; v < want.verts.size(); ++v) {
                EXPECT_EQ(surface->verts[v].u, want.verts[v].u);
                EXPECT_EQ(surface->verts[v].v, want.verts[v].v);
                expectVector(surface->verts[v].normal, want.verts[v].normal);
                EXPECT_EQ(surface->verts[v].weightCount, want.verts[v].weightCount);
                EXPECT_EQ(surface->verts[v].firstWeight, want.verts[v].firstWeight);
            }
        }
        EXPECT_EQ(mesh->getSurface(2), nullptr);
        for (size_t w = 0; w < desc.weights.size(); ++w) {
            EXPECT_EQ(mesh->getWeights()[w].bone, desc.weights[w].bone);
            expectVector(mesh->getWeights()[w].position, desc.weights[w].position);
            EXPECT_EQ(mesh->getWeights()[w].weight, desc.weights[w].weight);
        }
    }
}

TEST(ModelFilesTest, BytesAfterTheLastWholeWeightAreNotAWeight)
{
    MeshDesc desc = sampleMesh(2);
    // A weight record is a bone, three floats and a share, 4 + 12 + 4 = 20 bytes. With 19 more,
    // the table has 5 * 20 + 19 = 119 bytes, still five whole weights.
    desc.trailingBytes = 19;
    auto mesh = readPart<MeshResource>(writeMesh(desc));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getNumWeights(), 5);
}

TEST(ModelFilesTest, AnimationReadsBackEveryField)
{
    const AnimationDesc desc = sampleAnimation(2);
    const Bytes bytes = writeAnimation(desc);
    auto animation = readPart<AnimationResource>(bytes);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->getVersion(), 2);
    EXPECT_EQ(animation->getNumFrames(), 3);
    EXPECT_EQ(animation->getNumBones(), 2);
    EXPECT_TRUE(animation->hasBounds());
    for (int f = 0; f < 3; ++f) {
        for (int b = 0; b < 2; ++b) {
            const MdaPose& got = animation->getFramePoses(f)[b];
            const MdaPose& want = desc.poses[static_cast<size_t>(f * 2 + b)];
            EXPECT_EQ(got.rotation, want.rotation);
            expectVector(got.position, want.position);
            // The frame's block must point into the one pose table, not at a copy of it.
            EXPECT_EQ(&got, &animation->getPoses()[f * 2 + b]);
        }
        expectVector(animation->getMovement(f), desc.movement[static_cast<size_t>(f)]);
        expectVector(animation->getFrameMins(f), desc.bounds[static_cast<size_t>(f)].mins);
        expectVector(animation->getFrameMaxs(f), desc.bounds[static_cast<size_t>(f)].maxs);
        EXPECT_EQ(animation->getFrameRadius(f), desc.bounds[static_cast<size_t>(f)].radius);
    }
    // Frames outside the animation read its first or last frame.
    EXPECT_EQ(animation->getFramePoses(-4), animation->getFramePoses(0));
    EXPECT_EQ(animation->getFramePoses(30), animation->getFramePoses(2));
    // Frame 100 reads frame 2, whose radius is 7 + 2 = 9.
    EXPECT_EQ(animation->getFrameRadius(100), 9.0f);
    expectVector(animation->getMovement(-1), desc.movement[0]);
    EXPECT_EQ(std::memcmp(animation->getData(), bytes.data(), bytes.size()), 0);
}

TEST(ModelFilesTest, VersionOneAnimationHasNoBounds)
{
    // The description carries bounds for version 1 too, with radii 7, 8 and 9, so the 30 expected
    // below cannot come from it.
    auto animation = readPart<AnimationResource>(writeAnimation(sampleAnimation(1)));
    ASSERT_TRUE(animation);
    EXPECT_FALSE(animation->hasBounds());
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(animation->getFrameRadius(f), 30.0f);
        expectVector(animation->getFrameMins(f), {-20, -20, 0});
        expectVector(animation->getFrameMaxs(f), {-20, -20, 60});
    }
}

// ---------------------------------------------------------------- damaged files

struct Damage {
    const char* what;
    // Works in place on a copy of the good bytes, and may shorten it as well as change words.
    std::function<void(Bytes&)> apply;
};

// Loads T from the good bytes, then once per case from a damaged copy, and expects null and a
// single error that starts with the kind and the file name.
template <class T>
void expectRefused(const Bytes& good, const std::vector<Damage>& cases, const char* kind)
{
    // If the good bytes failed to load, the refusals below would prove nothing about the damage.
    ASSERT_TRUE(readPart<T>(good)) << "the undamaged file loads";
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.what);
        Bytes bytes = good;
        damage.apply(bytes);
        // A new capture for each case, so the count below holds this case's errors alone.
        ReportCapture capture;
        EXPECT_FALSE(readPart<T>(bytes, "Models/bad.file"));
        // This also guards errors()[0] below. When it fails it leaves the helper, and the
        // remaining cases do not run.
        ASSERT_EQ(capture.errors().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the reason after the colon is left open.
        EXPECT_EQ(capture.errors()[0].rfind(std::string("Bad ") + kind + " file Models/bad.file: ", 0), 0u)
            << capture.errors()[0];
    }
}

TEST(ModelFilesTest, DamagedSkeletonsAreRefused)
{
    const Bytes good = writeSkeleton(sampleSkeleton());
    // Bone records of 8 bytes follow the 12-byte header, parent first and name offset four bytes
    // on. Bone 1 is at 20 and bone 2 at 28.
    const size_t bone1 = 12 + 8;
    const size_t bone2 = 12 + 16;
    // The largest count, 0x7fffffff, times 8 is 0x3fffffff8, which cut to 32 bits reads as -8 and
    // would pass a careless size check. A name offset equal to the file's size is the first byte
    // outside it.
    expectRefused<SkeletonResource>(
        good,
        {
            {"shorter than its header", [](Bytes& b) { b.resize(8); }},
            {"a negative bone count", [](Bytes& b) { setWord(b, 8, -1); }},
            {"more bones than the file holds", [](Bytes& b) { setWord(b, 8, 1000); }},
            {"the largest bone count", [](Bytes& b) { setWord(b, 8, 0x7fffffff); }},
            {"a bone its own parent", [&](Bytes& b) { setWord(b, bone1, 1); }},
            {"a parent after its child", [&](Bytes& b) { setWord(b, bone1, 3); }},
            {"a parent below -1", [](Bytes& b) { setWord(b, 12, -2); }},
            {"a name past the end", [&](Bytes& b) { setWord(b, bone2 + 4, static_cast<int32_t>(b.size())); }},
            {"a name before the start", [&](Bytes& b) { setWord(b, bone2 + 4, -5); }},
            {"a name without its end",
             [](Bytes& b) {
                 // Takes off the whole run of zeros, so the last name has no terminator left even
                 // if padding followed it.
                 while (b.back() == 0)
                     b.pop_back();
             }},
        },
        "skeleton");
}

TEST(ModelFilesTest, DamagedMeshesAreRefused)
{
    const Bytes good = writeMesh(sampleMesh(1));
    // The table offsets are read from the header, so the cases follow wherever the writer puts the
    // tables.
    const size_t surface0 = static_cast<size_t>(word(good, 20));
    // A surface record is five words: id, triangle count, vertex count, then the offsets of its
    // triangles at +12 and its vertices at +16.
    const size_t surface1 = surface0 + 20;
    const size_t tris = static_cast<size_t>(word(good, 24));
    const size_t verts = static_cast<size_t>(word(good, 28));
    const size_t weights = static_cast<size_t>(word(good, 32));
    // Several damages look right on their own. Vertex 3 exists in the mesh, but surface 0 owns
    // only 0 to 2. Surface 1 starts at triangle 2, so a count of 3 would end at 5 in a table of 3.
    expectRefused<MeshResource>(
        good,
        {
            {"shorter than its header", [](Bytes& b) { b.resize(30); }},
            {"a negative surface count", [](Bytes& b) { setWord(b, 8, -1); }},
            {"more triangles than the file holds", [](Bytes& b) { setWord(b, 12, 0x10000000); }},
            {"a vertex table past the end", [](Bytes& b) { setWord(b, 28, static_cast<int32_t>(b.size())); }},
            {"a weight table past the end", [](Bytes& b) { setWord(b, 32, static_cast<int32_t>(b.size()) + 4); }},
            {"a triangle table off a word boundary", [](Bytes& b) { setWord(b, 24, word(b, 24) + 2); }},
            {"a surface's triangles before their table", [&](Bytes& b) { setWord(b, surface0 + 12, 0); }},
            {"a surface's vertices between records",
             [&](Bytes& b) { setWord(b, surface0 + 16, static_cast<int32_t>(verts) + 4); }},
            {"a surface with more triangles than its table", [&](Bytes& b) { setWord(b, surface1 + 4, 3); }},
            {"a negative surface vertex count", [&](Bytes& b) { setWord(b, surface0 + 8, -1); }},
            {"two surfaces on the same triangles",
             [&](Bytes& b) {
                 // The moved range, triangles 0 and 1, lies inside the table, so a range check
                 // alone accepts it. Only the comparison with surface 0, or the sum 2 + 2 against
                 // a total of 3, shows the overlap.
                 setWord(b, surface1 + 12, static_cast<int32_t>(tris));
                 setWord(b, surface1 + 4, 2);
             }},
            {"a triangle naming a vertex past its surface", [&](Bytes& b) { setWord(b, tris + 4, 3); }},
            {"a triangle naming vertex -1", [&](Bytes& b) { setWord(b, tris, -1); }},
            {"a vertex's weights past the table",
             [&](Bytes& b) {
                 // Weight 4 is a valid start and 2 a valid count; together they end at 6, past the
                 // table's 5.
                 setWord(b, verts + 24, 4);
                 setWord(b, verts + 20, 2);
             }},
            {"a vertex with -1 weights", [&](Bytes& b) { setWord(b, verts + 20, -1); }},
            {"a weight on bone -1", [&](Bytes& b) { setWord(b, weights + 20, -1); }},
        },
        "mesh");
}

TEST(ModelFilesTest, DamagedAnimationsAreRefused)
{
    // Version 2, so that there is a bounds table to damage.
    const Bytes good = writeAnimation(sampleAnimation(2));
    expectRefused<AnimationResource>(
        good,
        {
            {"shorter than its header", [](Bytes& b) { b.resize(24); }},
            {"no frames", [](Bytes& b) { setWord(b, 8, 0); }},
            {"no bones", [](Bytes& b) { setWord(b, 12, 0); }},
            {"negative frames", [](Bytes& b) { setWord(b, 8, -3); }},
            {"more frames than the file holds", [](Bytes& b) { setWord(b, 8, 4); }},
            {"frames times bones past 32 bits",
             [](Bytes& b) {
                 // 0x10000 * 0x10000 is 2 to the 32nd, which is 0 in 32 bits: the pose table would
                 // seem empty and fit any file.
                 setWord(b, 8, 0x10000);
                 setWord(b, 12, 0x10000);
             }},
            {"a pose table past the end", [](Bytes& b) { setWord(b, 16, static_cast<int32_t>(b.size())); }},
            {"a negative movement table", [](Bytes& b) { setWord(b, 20, -12); }},
            {"a movement table off a word boundary", [](Bytes& b) { setWord(b, 20, word(b, 20) + 1); }},
            {"a bounds table past the end", [](Bytes& b) { setWord(b, 24, static_cast<int32_t>(b.size()) - 8); }},
        },
        "animation");
}

TEST(ModelFilesTest, EveryCutOfASampleFileLoadsOrIsRefused)
{
    // Cut anywhere, a file is refused (or, cut after its last table, still
    // loads): never read past what remains.
    const SampleModel crate = makeSampleCrate();
    ReportCapture capture;
    const Bytes files[] = {writeSkeleton(crate.skeleton), writeMesh(crate.mesh),
                           writeAnimation(crate.animations[0].second)};
    // The mesh's length sets the range, its full size included; a file shorter than that drops out
    // once the cut passes its end.
    for (size_t cut = 0; cut <= files[1].size(); ++cut) {
        for (int kind = 0; kind < 3; ++kind) {
            const Bytes& file = files[kind];
            if (cut > file.size())
                continue;
            // The copy holds exactly the bytes that remain, so a read past the cut leaves the
            // buffer instead of finding the old data.
            const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
            const bool loaded = kind == 0   ? readPart<SkeletonResource>(part) != nullptr
                                : kind == 1 ? readPart<MeshResource>(part) != nullptr
                                            : readPart<AnimationResource>(part) != nullptr;
            if (cut == file.size()) {
                EXPECT_TRUE(loaded) << kind;
            }
        }
    }
    EXPECT_FALSE(capture.errors().empty());
}

} // namespace
