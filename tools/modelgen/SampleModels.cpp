/*
 * Builds the sample models in memory and writes them out as asset files. Bone tables give the
 * skeleton, a box mesh and, through a turn function called per bone and frame, the animations; the
 * bounds come last, because they are measured by skinning the finished mesh in the finished poses.
 * Tags, skin and model texts are put together as strings that refer to those files by name. A
 * second path makes model texts alone, which reuse the figure's, the crate's or the door's files.
 * Names of files, bones and animations tie the pieces together, so a name changed in one place
 * must be changed in the others.
 */
#include "tools/modelgen/SampleModels.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "render/model/ModelPose.h"
#include "render/model/TagsResource.h"

namespace {

constexpr float kPi = 3.14159265f;

// Makes a quaternion with the scalar part in w. The axis must have length 1, or the result isn't a
// unit quaternion. Turning by 90 degrees about x gives a half angle of 45 degrees and so about
// (0.707, 0, 0, 0.707).
Vector4 axisAngle(const Vector3& axis, float degrees)
{
    // Degrees to radians is pi / 180, and the quaternion wants half the angle, hence 360.
    const float half = degrees * kPi / 360.0f;
    const float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

// The quaternion product of a and b, in that order. Swapping the arguments gives another rotation
// unless both turn about the same axis.
Vector4 multiply(const Vector4& a, const Vector4& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

constexpr Vector3 kAxisX{1.0f, 0.0f, 0.0f};
constexpr Vector3 kAxisY{0.0f, 1.0f, 0.0f};
constexpr Vector3 kAxisZ{0.0f, 0.0f, 1.0f};

// One bone of a sample model: where it sits on its parent, and the box of the
// body that it carries (centre and half size, in its own space).
struct BoneSpec {
    const char* name;
    // Index into the same table, or -1 for a root. Parents stand before their children in these
    // tables, and the numbers are positions, so inserting a bone in the middle means renumbering
    // the parents behind it.
    int parent;
    Vector3 offset;
    Vector3 boxCentre;
    // Half of the box's extent along each axis: the pelvis with 4.5 is 9 units wide.
    Vector3 boxHalf;
    // Also an index into the mesh's surfaces, so the count handed to meshOf must be greater than
    // the largest value in the table.
    int surface; // 0 body, 1 gear
};

// A figure about 60 units tall standing on z = 0, facing +y.
const BoneSpec kFigure[] = {
    {"Pelvis", -1, {0, 0, 30}, {0, 0, 0}, {4.5f, 2.5f, 2.0f}, 0},
    {"Spine1", 0, {0, 0, 3}, {0, 0, 1.5f}, {4.0f, 2.2f, 1.5f}, 0},
    {"Spine2", 1, {0, 0, 3}, {0, 0, 1.5f}, {4.2f, 2.3f, 1.5f}, 0},
    {"Chest", 2, {0, 0, 3}, {0, 0, 3.0f}, {5.0f, 2.8f, 3.0f}, 0},
    {"Neck", 3, {0, 0, 6}, {0, 0, 1.0f}, {1.2f, 1.2f, 1.0f}, 0},
    {"Head", 4, {0, 0, 2}, {0, 0.3f, 3.5f}, {2.8f, 3.0f, 3.5f}, 0},
    {"Jaw", 5, {0, 1.5f, 1}, {0, 0.5f, -0.3f}, {2.0f, 1.5f, 0.6f}, 0},
    {"LClavicle", 3, {-1.5f, 0, 5}, {-1.5f, 0, 0}, {1.5f, 1.0f, 0.8f}, 0},
    {"LUpperArm", 7, {-3.5f, 0, 0}, {0, 0, -4.5f}, {1.2f, 1.2f, 4.5f}, 0},
    {"LForearm", 8, {0, 0, -9}, {0, 0, -4.0f}, {1.0f, 1.0f, 4.0f}, 0},
    {"LHand", 9, {0, 0, -8}, {0, 0, -1.0f}, {0.8f, 1.2f, 1.0f}, 0},
    {"LFingers", 10, {0, 0, -2}, {0, 0, -0.8f}, {0.6f, 1.1f, 0.8f}, 0},
    {"RClavicle", 3, {1.5f, 0, 5}, {1.5f, 0, 0}, {1.5f, 1.0f, 0.8f}, 0},
    {"RUpperArm", 12, {3.5f, 0, 0}, {0, 0, -4.5f}, {1.2f, 1.2f, 4.5f}, 0},
    {"RForearm", 13, {0, 0, -9}, {0, 0, -4.0f}, {1.0f, 1.0f, 4.0f}, 0},
    {"RHand", 14, {0, 0, -8}, {0, 0, -1.0f}, {0.8f, 1.2f, 1.0f}, 0},
    {"RFingers", 15, {0, 0, -2}, {0, 0, -0.8f}, {0.6f, 1.1f, 0.8f}, 0},
    {"LThigh", 0, {-2.5f, 0, -1}, {0, 0, -6.5f}, {1.7f, 1.7f, 6.5f}, 0},
    {"LCalf", 17, {0, 0, -13}, {0, 0, -6.5f}, {1.4f, 1.4f, 6.5f}, 0},
    {"LFoot", 18, {0, 0, -13}, {0, 1.0f, -1.0f}, {1.3f, 2.5f, 1.0f}, 0},
    {"LToe", 19, {0, 3.5f, -1}, {0, 0.8f, -0.5f}, {1.2f, 0.8f, 0.5f}, 0},
    {"RThigh", 0, {2.5f, 0, -1}, {0, 0, -6.5f}, {1.7f, 1.7f, 6.5f}, 0},
    {"RCalf", 21, {0, 0, -13}, {0, 0, -6.5f}, {1.4f, 1.4f, 6.5f}, 0},
    {"RFoot", 22, {0, 0, -13}, {0, 1.0f, -1.0f}, {1.3f, 2.5f, 1.0f}, 0},
    {"RToe", 23, {0, 3.5f, -1}, {0, 0.8f, -0.5f}, {1.2f, 0.8f, 0.5f}, 0},
    {"CapeTop", 3, {0, -3.0f, 5}, {0, -0.2f, -3.0f}, {4.5f, 0.3f, 3.0f}, 0},
    {"CapeMid", 25, {0, -0.5f, -6}, {0, -0.2f, -3.0f}, {4.8f, 0.3f, 3.0f}, 0},
    {"CapeLow", 26, {0, -0.5f, -6}, {0, -0.2f, -3.0f}, {5.0f, 0.3f, 3.0f}, 0},
    {"Weapon", 15, {0, 1.0f, -2}, {0, 0, -7.0f}, {0.3f, 0.8f, 7.0f}, 1},
    {"Shield", 10, {-1.5f, 0, -1}, {-0.4f, 0, 0}, {0.4f, 4.0f, 5.0f}, 1},
};

// The centre lies as high as the half height, so the box stands on z = 0 and reaches up to 24.
const BoneSpec kCrate[] = {
    {"Root", -1, {0, 0, 0}, {0, 0, 12}, {12, 12, 12}, 0},
};

// A door leaf one tile wide, hinged at its left edge.
const BoneSpec kDoor[] = {
    {"Root", -1, {0, 0, 0}, {16, 0, 20}, {16, 2, 20}, 0},
};

// Long and low: two tiles across, one deep.
const BoneSpec kBoulder[] = {
    {"Root", -1, {0, 0, 0}, {0, 0, 7}, {30, 14, 7}, 0},
};

// A sword held at its grip: the guard across, the blade running down -z as the
// figure's own weapon bone does, so a hand's weapon tag takes it as it is.
const BoneSpec kSword[] = {
    {"Grip", -1, {0, 0, 0}, {0, 0, 1.0f}, {0.6f, 0.6f, 2.2f}, 0},
    {"Guard", 0, {0, 0, -1.2f}, {0, 0, 0}, {3.0f, 0.8f, 0.5f}, 0},
    {"Blade", 1, {0, 0, -0.5f}, {0, 0, -9.0f}, {1.0f, 0.25f, 9.0f}, 0},
};

// Finds a bone by comparing the text of the names, not their pointers. The first match wins, and
// -1 means that the table has no such bone.
template <size_t N>
int boneIndex(const BoneSpec (&bones)[N], const char* name)
{
    for (size_t i = 0; i < N; ++i)
        if (std::string(bones[i].name) == name)
            return static_cast<int>(i);
    return -1;
}

// Takes over names and parents alone. The offsets are not part of the skeleton; they reach the
// files through the poses in animationOf, so a bone moved in the table changes the animations and
// the mesh's weights, not the .mds file.
template <size_t N>
SkeletonDesc skeletonOf(const BoneSpec (&bones)[N])
{
    SkeletonDesc skeleton;
    for (const BoneSpec& b : bones)
        skeleton.bones.push_back({b.name, b.parent});
    return skeleton;
}

// One box per bone, four vertices per face so that each face has its normal.
// The face towards the parent also leans a quarter on the parent bone, so the
// joints bend rather than break.
template <size_t N>
MeshDesc meshOf(const BoneSpec (&bones)[N], int version, int surfaces)
{
    static const Vector3 kNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    MeshDesc mesh;
    mesh.version = version;
    mesh.surfaces.resize(static_cast<size_t>(surfaces));
    // A surface's id is its position, the same number that the skin texts write after "surface".
    for (int s = 0; s < surfaces; ++s)
        mesh.surfaces[static_cast<size_t>(s)].id = s;
    for (size_t b = 0; b < N; ++b) {
        const BoneSpec& bone = bones[b];
        MeshDesc::Surface& surface = mesh.surfaces[static_cast<size_t>(bone.surface)];
        for (const Vector3& n : kNormals) {
            // Two axes across the face, picked so the corners run round it.
            const Vector3 u = n.x != 0 ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
            // With u and v made this way, u cross v gives n again, so the corners run
            // counter-clockwise around the outward normal on all six faces. For n = +z, u is +x
            // and v is +y; for n = -z, v turns to -y and the winding still fits.
            const Vector3 v = Vector3::cross(n, u);
            // Taken before the four corners are added, because triangle indices count from the
            // surface's first vertex. Bones that share a surface simply continue the count: a
            // second face starts at 4 and gets the triangles 4 5 6 and 4 6 7.
            const auto first = static_cast<int32_t>(surface.verts.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                // A corner of the cube from -1 to 1, which the next step stretches by the half
                // size and moves to the centre. For n = +x and the corner (-1, -1) it is (1, -1,
                // -1), which on the pelvis becomes (4.5, -2.5, -2).
                const Vector3 unit = n + u * c[0] + v * c[1];
                const Vector3 p(bone.boxCentre.x + unit.x * bone.boxHalf.x, bone.boxCentre.y + unit.y * bone.boxHalf.y,
                                bone.boxCentre.z + unit.z * bone.boxHalf.z);
                MdmVertex vertex{};
                // Maps -1 and 1 to 0 and 1, so each face shows the whole texture once.
                vertex.u = (c[0] + 1) * 0.5f;
                vertex.v = (c[1] + 1) * 0.5f;
                vertex.normal = n;
                // Read before the weights are pushed. The vertex's weights must lie next to each
                // other in the shared table, since it keeps just the first index and a count.
                vertex.firstWeight = static_cast<int32_t>(mesh.weights.size());
                // True for the corners of the upper face, on bones that have a parent. A root has
                // nothing to lean on and stays at one weight. A box thus has 24 vertices and 28
                // weights, or 24 weights on a root.
                const bool joint = bone.parent >= 0 && p.z > bone.boxCentre.z && n.z > 0;
                if (joint) {
                    mesh.weights.push_back({static_cast<int32_t>(b), p, 0.75f});
                    // A weight's position is in the space of its own bone, so the parent's copy is
                    // shifted by the bone's offset. While the bone is unturned both weights name
                    // the same place: the top of the left forearm is z = 0 in its own space and z
                    // = -9 in the upper arm's, where that box ends. The two shares must add up to
                    // 1, or the vertex would be pulled towards the origin.
                    mesh.weights.push_back({bone.parent, p + bone.offset, 0.25f});
                    vertex.weightCount = 2;
                } else {
                    mesh.weights.push_back({static_cast<int32_t>(b), p, 1.0f});
                    vertex.weightCount = 1;
                }
                surface.verts.push_back(vertex);
            }
            // The two triangles share the diagonal from the first corner to the third and keep the
            // order of the corners.
            surface.tris.push_back({{first, first + 1, first + 2}});
            surface.tris.push_back({{first, first + 2, first + 3}});
        }
    }
    return mesh;
}

// Per frame, each bone's turn away from its place on its parent (which the
// turn may move as well).
template <size_t N>
AnimationDesc animationOf(const BoneSpec (&bones)[N], int frames, int version, float forward, bool loop,
                          Vector4 (*turn)(const BoneSpec (&)[N], int, float, Vector3&))
{
    AnimationDesc animation;
    animation.version = version;
    animation.numFrames = frames;
    animation.numBones = static_cast<int32_t>(N);
    // The phase is what the turn functions see as time. Twenty looping frames run from 0 to 0.95,
    // so the step back to frame 0 is as long as the others; twelve frames played once run from 0
    // to 1 in steps of 1/11. An animation of one frame has to be passed as looping, which gives
    // phase 0, because the other branch would divide by zero.
    for (int f = 0; f < frames; ++f) {
        // Looping animations end one frame short of where they began.
        const float phase = loop ? static_cast<float>(f) / frames : static_cast<float>(f) / (frames - 1);
        // Bones inside frames gives the order that the pose table needs: the pose of bone b in
        // frame f is at f * N + b.
        for (size_t b = 0; b < N; ++b) {
            // A fresh copy for each frame, so what a turn adds to the offset doesn't pile up from
            // one frame to the next.
            Vector3 offset = bones[b].offset;
            // Must come before the pose is stored, since the call may change the offset through
            // its reference.
            const Vector4 rotation = turn(bones, static_cast<int>(b), phase, offset);
            animation.poses.push_back({rotation, offset});
        }
        // One movement entry per frame, the same in all of them. The walk passes 1.5 and the other
        // animations pass 0.
        animation.movement.push_back({forward, 0.0f, 0.0f});
    }
    return animation;
}

// Each frame's bounds: the box around the skinned mesh in that frame's pose,
// and the radius of the sphere around the box.
void fillBounds(SampleModel& model)
{
    // The skeleton goes through the writer and the reader, so the poses below come from what the
    // files will hold and not from a second way of posing.
    auto skeleton = readPart<SkeletonResource>(writeSkeleton(model.skeleton));
    const MeshDesc& mesh = model.mesh;
    // One entry per bone, filled anew by poseSkeleton for each frame. The weights' bone numbers
    // index it directly.
    std::vector<BoneCache> bones(model.skeleton.bones.size());
    for (auto& [stem, desc] : model.animations) {
        // Posed from a copy without the bounds that are still to be found.
        AnimationDesc poses = desc;
        // Version 1 makes the writer leave the bounds table out and set its offset to 0; the real
        // description keeps its own version.
        poses.version = 1;
        auto animation = readPart<AnimationResource>(writeAnimation(poses));
        // An animation that can't be read back is skipped, and its bounds stay as they were.
        if (!skeleton || !animation)
            continue;
        // Starting from an empty list keeps one entry per frame, even if the bounds were filled
        // before.
        desc.bounds.clear();
        for (int f = 0; f < desc.numFrames; ++f) {
            // The frame numbers handed over start at 1, so f = 0 is posed as 1.0. The null
            // animation and the weight of 0 stand where a second animation could be given.
            poseSkeleton(*skeleton, *animation, static_cast<float>(f) + 1.0f, nullptr, 0.0f, bones.data());
            // The limits start inside out, so the first vertex replaces both. They hold for
            // coordinates within a thousand million units, and a mesh without vertices would leave
            // them inside out.
            Vector3 lo(1e9f, 1e9f, 1e9f);
            Vector3 hi(-1e9f, -1e9f, -1e9f);
            for (const MeshDesc::Surface& surface : mesh.surfaces) {
                for (const MdmVertex& v : surface.verts) {
                    Vector3 p;
                    // Each weight carries the point in its bone's space to the model's space, and
                    // the results are added by share. The sum relies on a Vector3 starting out as
                    // zero and on the shares of a vertex adding up to 1.
                    for (int w = 0; w < v.weightCount; ++w) {
                        const MdmWeight& weight = mesh.weights[static_cast<size_t>(v.firstWeight + w)];
                        const BoneCache& bone = bones[static_cast<size_t>(weight.bone)];
                        p += (bone.matrix.transformTransposed(weight.position) + bone.position) * weight.weight;
                    }
                    lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                    hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
                }
            }
            // Half the box's diagonal. The crate at rest spans (-12, -12, 0) to (12, 12, 24), so
            // the diagonal is about 41.6 and the radius about 20.8.
            desc.bounds.push_back({lo, hi, (hi - lo).length() * 0.5f});
        }
    }
}

using Figure = BoneSpec[std::size(kFigure)];

// Tells whether the bone number belongs to that name. A name that isn't in the table gives -1 and
// matches no bone, so a misspelled name in a turn function raises no error: the bone just stays
// unturned.
bool is(const Figure& bones, int bone, const char* name) { return boneIndex(bones, name) == bone; }

// Small sways about the rest pose. The waves are 0 at phase 0, so the loop starts from the rest
// pose, and the bones that aren't named get the unit quaternion, which means no turn.
Vector4 idleTurn(const Figure& bones, int bone, float phase, Vector3&)
{
    const float wave = std::sin(2 * kPi * phase);
    if (is(bones, bone, "Spine2"))
        return axisAngle(kAxisX, 3.0f * wave);
    // Two full cycles in one loop, twice as fast as the body. The number of cycles must be whole,
    // or the head would jump where the loop closes.
    if (is(bones, bone, "Head"))
        return axisAngle(kAxisZ, 6.0f * std::sin(4 * kPi * phase));
    // Opposite signs mirror the arms: at phase 0.25 the left one is at 4 degrees and the right one
    // at -4.
    if (is(bones, bone, "LUpperArm") || is(bones, bone, "RUpperArm"))
        return axisAngle(kAxisY, (is(bones, bone, "LUpperArm") ? 4.0f : -4.0f) * wave);
    if (is(bones, bone, "CapeLow"))
        return axisAngle(kAxisX, 5.0f * wave);
    return {0, 0, 0, 1};
}

// One stride over the loop. The legs swing half a cycle apart, and the arms go against the leg on
// their own side. At phase 0.25 the left thigh is at 25 degrees, the right at -25, the left arm at
// -20 and the right at 20.
Vector4 walkTurn(const Figure& bones, int bone, float phase, Vector3& offset)
{
    const float wave = std::sin(2 * kPi * phase);
    // Goes from 0 to 1 and back within the loop, with its peak at phase 0.5.
    const float lift = 0.5f * (1.0f - std::cos(2 * kPi * phase));
    if (bone == 0) {
        // The absolute value makes the body rise twice per stride, once for each step, by at most
        // 0.8 at phases 0.25 and 0.75. As the root bone moves, the whole figure moves with it.
        offset.z += 0.8f * std::fabs(wave);
        return axisAngle(kAxisZ, 5.0f * wave);
    }
    if (is(bones, bone, "LThigh"))
        return axisAngle(kAxisX, 25.0f * wave);
    if (is(bones, bone, "RThigh"))
        return axisAngle(kAxisX, -25.0f * wave);
    if (is(bones, bone, "LCalf"))
        return axisAngle(kAxisX, -30.0f * lift);
    // The opposite of the left calf: one knee is straight while the other is bent by 30 degrees,
    // and both stand at 15 when the thighs are furthest apart.
    if (is(bones, bone, "RCalf"))
        return axisAngle(kAxisX, -30.0f * (1.0f - lift));
    if (is(bones, bone, "LUpperArm"))
        return axisAngle(kAxisX, -20.0f * wave);
    if (is(bones, bone, "RUpperArm"))
        return axisAngle(kAxisX, 20.0f * wave);
    // Swings between 5 and 15 degrees, so the cape stays off the straight line for the whole walk.
    if (is(bones, bone, "CapeMid"))
        return axisAngle(kAxisX, 10.0f + 5.0f * wave);
    return {0, 0, 0, 1};
}

// The angle of the right arm leads and other bones take a share of it. It goes from 0 to -140 at
// phase 0.45, on to 40 at 0.8 and back to 0 at 1. Each piece starts at the value where the one
// before it ends, so changing a limit or an angle means changing its neighbour too. Of the twelve
// frames, number 5 counted from 0 is at about -138 degrees, number 8 at about 3 and number 9 at
// about 36.
Vector4 attackTurn(const Figure& bones, int bone, float phase, Vector3&)
{
    // Wind up for the first half, strike through, then come back.
    const float swing = phase < 0.45f  ? -140.0f * (phase / 0.45f)
                        : phase < 0.8f ? -140.0f + 180.0f * ((phase - 0.45f) / 0.35f)
                                       : 40.0f * (1.0f - (phase - 0.8f) / 0.2f);
    if (is(bones, bone, "RUpperArm"))
        return axisAngle(kAxisX, swing);
    // Bends against the upper arm: 28 degrees when the swing is at -140.
    if (is(bones, bone, "RForearm"))
        return axisAngle(kAxisX, -0.2f * swing);
    // The chest follows with a tenth of the swing, from -14 to 4 degrees, and takes both arms, the
    // neck and the cape with it as their parent.
    if (is(bones, bone, "Chest"))
        return axisAngle(kAxisZ, 0.1f * swing);
    // Held still from the first frame to the last, whatever the swing does.
    if (is(bones, bone, "LUpperArm"))
        return axisAngle(kAxisX, -30.0f);
    return {0, 0, 0, 1};
}

// The whole figure tips over at its root while the limbs add their part. Since the animation
// doesn't loop, the last frame has phase 1 and is the pose in which the body lies.
Vector4 deathTurn(const Figure& bones, int bone, float phase, Vector3& offset)
{
    // Full at three quarters of the time and held from there. With twenty frames the phase is f /
    // 19, so frames 15 to 19 share one pose.
    const float fall = phase < 0.75f ? phase / 0.75f : 1.0f;
    if (bone == 0) {
        // Sets the height instead of adding to it: from 30 down to 4. The 30 repeats the pelvis's
        // offset in the figure's table, and the two must agree, or the body would jump as the fall
        // begins.
        offset.z = 30.0f - 26.0f * fall;
        return axisAngle(kAxisX, -85.0f * fall);
    }
    // The knees give way and straighten again. 4 * fall * (1 - fall) is 0 at both ends and 1 in
    // the middle, so the calves reach -40 degrees at half the fall and end straight.
    if (is(bones, bone, "LCalf") || is(bones, bone, "RCalf"))
        return axisAngle(kAxisX, -40.0f * fall * (1.0f - fall) * 4.0f);
    // Combines two turns, up to 20 degrees about x and 30 about z, since a pose has room for one
    // rotation per bone.
    if (is(bones, bone, "Head"))
        return multiply(axisAngle(kAxisX, 20.0f * fall), axisAngle(kAxisZ, 30.0f * fall));
    // Mirrored signs spread the arms to opposite sides, up to 60 degrees.
    if (is(bones, bone, "LUpperArm") || is(bones, bone, "RUpperArm"))
        return axisAngle(kAxisY, (is(bones, bone, "LUpperArm") ? -60.0f : 60.0f) * fall);
    return {0, 0, 0, 1};
}

// No turn, for the one-bone models at rest: the props, and the door when it is shut.
Vector4 crateTurn(const BoneSpec (&)[1], int, float, Vector3&) { return {0, 0, 0, 1}; }
// The same rest for the sword. The number of bones is part of the function's type, so the version
// for one bone can't be passed here.
Vector4 swordRest(const BoneSpec (&)[3], int, float, Vector3&) { return {0, 0, 0, 1}; }

// The leaf swings a quarter turn about its hinge over the animation.
Vector4 doorSwing(const BoneSpec (&)[1], int, float phase, Vector3&) { return axisAngle(kAxisZ, 90.0f * phase); }
// The same turn that doorSwing reaches at phase 1, so the last frame of the swing and the open
// pose match without a jump.
Vector4 doorOpen(const BoneSpec (&)[1], int, float, Vector3&) { return axisAngle(kAxisZ, 90.0f); }

// Lets the tag resource format its own text, so that what is written follows the same rules as the
// class that handles tags.
std::string tagText(const std::vector<ModelTag>& list)
{
    TagsResource tags;
    for (size_t i = 0; i < list.size(); ++i) {
        const int index = static_cast<int>(i);
        // The tag has to exist before the calls below can set it by index. As the resource starts
        // empty, the position in the list serves as that index.
        tags.addTag();
        tags.setTagName(index, list[i].name);
        tags.setTagBone(index, list[i].boneName, -1);
        tags.setTag(index, -1, list[i].offset, list[i].rotation);
    }
    return tags.format(nullptr);
}

// The head of a model text drawn with the figure's parts (up to its first
// animations: idle and walk), and with the crate's.
std::string figureModelHead(const std::string& comment)
{
    // The text stops inside the open "animations" block, after the walk. The caller adds its own
    // animations and must write the closing brace. The comment has to be a single line, because
    // what follows a line break would no longer stand behind the slashes.
    return "// " + comment +
           ", written by modelgen.\n"
           "type 3d\n"
           "dir Models/Figure\n"
           "skeleton figure.mds\n"
           "mesh figure.mdm\n"
           "tags figure.tag\n"
           "skin figure.skn\n"
           "InWayAlphaType Normal\n"
           "ObjectType Monster\n"
           "animations\n"
           "{\n"
           // A faint glint at the head while the figure stands still.
           "\tidle idle fps 10\n"
           "\t{\n"
           "\t\tclient\n"
           "\t\t{\n"
           "\t\t\tentry startEffect glint.eff Head\n"
           "\t\t\texit stopEffect glint.eff Head\n"
           "\t\t}\n"
           "\t}\n"
           // A puff of dust off the leading foot at every frame of the stride.
           "\twalk walk fps 16 matchMoveSpeed\n"
           "\t{\n"
           "\t\tclient\n"
           "\t\t{\n"
           "\t\t\t3 footstep left\n"
           "\t\t\t11 footstep right\n"
           "\t\t\tevery spawnEffect dust.eff LFoot\n"
           "\t\t}\n"
           "\t}\n";
}

// What a blow shows and sounds on the client: the swish as it starts, a trail
// from the hand to the weapon's tag while it swings.
std::string blowCommands()
{
    // Just the client block, indented for use inside an animation. The caller writes the braces
    // around it and may put a server block after it. Both names must exist on the model: RHand is
    // a bone of the figure and WeaponTag a tag that makeSampleFigure adds.
    return "\t\tclient\n"
           "\t\t{\n"
           "\t\t\tfirst sound Weapons/swish.ogg\n"
           "\t\t\t3 startSwipe slash.swp RHand WeaponTag\n"
           "\t\t\texit stopSwipe slash.swp RHand WeaponTag\n"
           "\t\t}\n";
}

// Ends after the part files, without an object type and without animations, so that callers can
// put further keys such as "tags" before the animations. The files it names are the ones that
// makeSampleCrate describes, and the animation to go with them is crate_idle.
std::string crateModelHead(const std::string& comment)
{
    return "// " + comment +
           ", written by modelgen.\n"
           "type 3d\n"
           "dir Models/Props\n"
           "skeleton crate.mds\n"
           "mesh crate.mdm\n"
           "skin crate.skn\n";
}

} // namespace

// Puts together the full figure: files, tags, skin and text. Its parts and the idle, walk, attack
// and death animations are also what the texts from creatureFigure refer to, so renaming one of
// them breaks those models as well.
SampleModel makeSampleFigure()
{
    SampleModel model;
    model.folder = "Models/Figure";
    model.name = "figure";
    model.skeleton = skeletonOf(kFigure);
    // Two surfaces, because the weapon and the shield in the figure's table are on surface 1.
    model.mesh = meshOf(kFigure, 2, 2);
    model.animations.emplace_back("idle", animationOf(kFigure, 20, 2, 0.0f, true, &idleTurn));
    model.animations.emplace_back("walk", animationOf(kFigure, 16, 2, 1.5f, true, &walkTurn));
    model.animations.emplace_back("attack", animationOf(kFigure, 12, 2, 0.0f, false, &attackTurn));
    // Without bounds, to show both versions of the format.
    model.animations.emplace_back("death", animationOf(kFigure, 20, 1, 0.0f, false, &deathTurn));
    // Needs the skeleton, the mesh and the animations in place. It measures the death too, but
    // that one is version 1 and its bounds aren't written.
    fillBounds(model);

    ModelTag weapon;
    weapon.name = "WeaponTag";
    weapon.boneName = "RHand";
    weapon.offset = Vector3(0.0f, 1.0f, -3.0f);
    weapon.rotation = axisAngle(kAxisX, 90.0f);
    ModelTag overhead;
    overhead.name = "Overhead";
    overhead.boneName = "Head";
    // The head's box ends 7 units above the bone, so the tag floats 2 units over the top of the
    // head and follows it in each pose.
    overhead.offset = Vector3(0.0f, 0.0f, 9.0f);
    model.tags = tagText({weapon, overhead});

    // Surfaces 0 and 1 are the ids that meshOf gave out; a third surface in the table would need
    // its own line here.
    model.skin = "// The figure's two surfaces: body and gear.\n"
                 "dir Textures/Models\n"
                 "surface 0 figure_body.tga\n"
                 "surface 1 figure_gear.tga noHighlight\n";

    model.model = figureModelHead("A small walker for the sample content");
    // Continues the animations block that the head left open; the last brace below closes it. The
    // names after "attack" and "death" are the stems under which the animations were added above.
    model.model += "\tattack attack fps 20 matchAttackSpeed\n"
                   "\t{\n" +
                   blowCommands() +
                   "\t\tserver\n"
                   "\t\t{\n"
                   "\t\t\t7 hit\n"
                   "\t\t\tlast done\n"
                   "\t\t}\n"
                   "\t}\n"
                   "\tdeath death fps 15\n"
                   "\t{\n"
                   "\t\tserver\n"
                   "\t\t{\n"
                   "\t\t\tlast dead\n"
                   "\t\t}\n"
                   "\t}\n"
                   "}\n";
    return model;
}

namespace {

// A one-bone prop with an idle animation and the crate's texture; its model
// text is the head (comment and keys after the parts) and its collision rows.
SampleModel propModel(const std::string& name, const BoneSpec (&bones)[1], const std::string& head,
                      const std::string& collision)
{
    SampleModel model;
    model.folder = "Models/Props";
    model.name = name;
    model.skeleton = skeletonOf(bones);
    // Mesh version 1, which orders the counts and offsets in a surface record differently, with
    // one surface, as the one-bone tables use surface 0 alone.
    model.mesh = meshOf(bones, 1, 1);
    // The animation's stem is made from the prop's name, and the model text below builds the same
    // name again: "boulder" gives boulder_idle. One frame is enough for a prop at rest, and it is
    // passed as looping so that the phase is 0.
    model.animations.emplace_back(name + "_idle", animationOf(bones, 1, 2, 0.0f, true, &crateTurn));
    fillBounds(model);
    model.skin = "dir Textures/Models\n"
                 "surface 0 crate.tga\n";
    // Cuts the head after its first line. The comment line opens the text, the part files follow,
    // and the remaining keys come after them. For the boulder, "useDefaultMapShader 0" thus lands
    // right behind the skin line. The collision rows must end with a line break, since the closing
    // brace is appended directly.
    model.model = head.substr(0, head.find('\n') + 1) + "type 3d\n" + "dir Models/Props\n" + "skeleton " + name +
                  ".mds\n" + "mesh " + name + ".mdm\n" + "skin " + name + ".skn\n" + head.substr(head.find('\n') + 1) +
                  "collisionGridOffset 0 0\n" + "collision\n" + "{\n" + collision + "}\n" + "animations\n" + "{\n" +
                  "\tidle " + name + "_idle\n" + "\t{\n" + "\t}\n" + "}\n";
    return model;
}

} // namespace

// Three bones in a chain, so the guard hangs on the grip and the blade on the guard. The blade's
// bone sits at z = -1.7 and its box reaches 18 units further down, to -19.7. The model has no tags
// and so gets no .tag file.
SampleModel makeSampleSword()
{
    SampleModel model;
    model.folder = "Models/Items";
    model.name = "sword";
    model.skeleton = skeletonOf(kSword);
    model.mesh = meshOf(kSword, 2, 1);
    // One frame in which no bone is turned. The offsets still come from the table, so the pose is
    // what keeps the three boxes in their places.
    model.animations.emplace_back("sword_idle", animationOf(kSword, 1, 2, 0.0f, true, &swordRest));
    fillBounds(model);
    model.skin = "// The sword's one surface, in the figure's gear colour.\n"
                 "dir Textures/Models\n"
                 "surface 0 figure_gear.tga\n";
    model.model = "// A sword for a hand's weapon tag, written by modelgen.\n"
                  "type 3d\n"
                  "dir Models/Items\n"
                  "skeleton sword.mds\n"
                  "mesh sword.mdm\n"
                  "skin sword.skn\n"
                  "ObjectType Normal\n"
                  "animations\n"
                  "{\n"
                  "\tidle sword_idle\n"
                  "\t{\n"
                  "\t}\n"
                  "}\n";
    return model;
}

// Beside being a prop, the crate provides the parts for the many texts that start from
// crateModelHead, so its name, folder and animation stem have to stay as they are there. The
// collision rows mark a square of two by two cells.
SampleModel makeSampleCrate()
{
    // Props that carry something (a pedestal its relic) name the crate's tags.
    SampleModel model = propModel("crate", kCrate,
                                  "// A crate that fills a tile's four grid cells and hides what is behind it.\n"
                                  "BlocksSight 1\n"
                                  "ObjectType Normal\n"
                                  "InWayAlphaType South\n"
                                  "randomRotation 1\n"
                                  "randomScale 0.9 1.1\n"
                                  "offset 32 32\n",
                                  "1 1\n"
                                  "1 1\n");
    ModelTag top;
    top.name = "tag_relic";
    top.boneName = "Root";
    // The height of the crate's top side, 12 + 12, so that what hangs on the tag stands on the
    // crate. The tag is written to crate.tag, which the pedestal's text names.
    top.offset = Vector3(0.0f, 0.0f, 24.0f);
    model.tags = tagText({top});
    return model;
}

// Scenery: no object type, so the level's cells take its collision grid.
SampleModel makeSampleBoulder()
{
    // Two rows of four cells, with the outer cells of the second row left free. The head's first
    // line becomes the comment, and the other three lines follow the part files.
    return propModel("boulder", kBoulder,
                     "// A boulder lying across two tiles: nobody walks through it, everybody sees over it.\n"
                     "useDefaultMapShader 0\n"
                     "mapShader map/wall\n"
                     "offset 32 16\n",
                     "1 1 1 1\n"
                     "0 1 1 0\n");
}

// A door: shut and open resting poses, and a swing of 12 frames that opening
// and closing play at 10 frames a second (1.2 seconds).
SampleModel makeSampleDoor()
{
    // Keeps the leaf at one place and changes nothing but the turn about its hinge, which is the
    // bone's origin: the box reaches from x = 0 to 32.
    SampleModel model;
    model.folder = "Models/Objects";
    model.name = "door";
    model.skeleton = skeletonOf(kDoor);
    model.mesh = meshOf(kDoor, 1, 1);
    model.animations.emplace_back("door_shut", animationOf(kDoor, 1, 2, 0.0f, true, &crateTurn));
    model.animations.emplace_back("door_open", animationOf(kDoor, 1, 2, 0.0f, true, &doorOpen));
    // Passed as not looping, so the twelve frames go from exactly 0 to exactly 90 degrees in steps
    // of about 8.2. As a loop it would stop at 82.5, short of the open pose.
    model.animations.emplace_back("door_swing", animationOf(kDoor, 12, 2, 0.0f, false, &doorSwing));
    fillBounds(model);
    model.skin = "dir Textures/Models\n"
                 "surface 0 crate.tga\n";
    // Opening and closing name the same animation at the same speed. The ObjectType line is
    // searched for word by word when the ruin's door and the warden's seal are made from this
    // text, so it must stay as it is or be changed there too.
    model.model = "// A door that opens and closes, written by modelgen.\n"
                  "type 3d\n"
                  "dir Models/Objects\n"
                  "skeleton door.mds\n"
                  "mesh door.mdm\n"
                  "skin door.skn\n"
                  // A door laid in a level's layout is the plain wooden door.
                  "ObjectType ObjectBaseDoor\n"
                  "animations\n"
                  "{\n"
                  "\tclosed door_shut\n"
                  "\t{\n"
                  "\t}\n"
                  "\topen door_open\n"
                  "\t{\n"
                  "\t}\n"
                  "\topening door_swing fps 10\n"
                  "\t{\n"
                  "\t}\n"
                  "\tclosing door_swing fps 10\n"
                  "\t{\n"
                  "\t}\n"
                  "}\n";
    return model;
}

namespace {

// A prop drawn with the crate's parts that only idles.
// A prop of the crate's parts whose animations all show the crate at rest.
std::string restingProp(const std::string& comment, const char* objectType,
                        std::initializer_list<const char*> animations)
{
    // Writes one entry per name in the order given, each with an empty body and playing
    // crate_idle. A torch with "idle" and "off" therefore gets two entries that differ in name
    // alone.
    std::string text = crateModelHead(comment) + "ObjectType " + objectType + "\nanimations\n{\n";
    for (const char* name : animations)
        text += std::string("\t") + name + " crate_idle\n\t{\n\t}\n";
    return text + "}\n";
}

// The common case of a single entry, "idle". The object type is written as given; some of the
// results are later copied with another type in its place.
std::string idleProp(const std::string& comment, const char* objectType)
{
    return restingProp(comment, objectType, {"idle"});
}

// A torch laid in a layout: lit ("idle") or dark ("off").
std::string layoutTorch(const std::string& comment, const char* objectType)
{
    return restingProp(comment, objectType, {"idle", "off"});
}

// The figure's parts under the creature animations. Blows land on the frame of
// their "attackMarker", skills act on their "skillMarker".
std::string creatureFigure(const std::string& comment)
{
    // Starts from the head with idle and walk still open, adds the creature's other animations and
    // closes the block at the end. All poses come from the figure's four animation files; the
    // entries differ in name, speed and commands.
    std::string text = figureModelHead(comment);
    struct Marked {
        // The name of the entry in the model text, which may differ from the animation file behind
        // it.
        const char* name;
        const char* file;
        int fps;
        // The frame on which the marker is written. At 20 frames a second frame 7 comes after 0.35
        // seconds, and at 16 frames a second frame 8 comes after half a second.
        int frame;
        // Also decides whether the entry gets the sound and trail of a blow.
        const char* marker;
    };
    // Every row plays the attack file, so the frames have to lie within its twelve.
    const Marked marked[] = {
        {"attack", "attack", 20, 7, "attackMarker"},
        {"attackOneHand", "attack", 20, 7, "attackMarker"},
        {"attackTwoHand", "attack", 16, 8, "attackMarker"},
        {"attackOneHandWithShield", "attack", 20, 6, "attackMarker"},
        {"cleave", "attack", 20, 8, "skillMarker"},
        {"bash", "attack", 24, 6, "skillMarker"},
        {"throw", "attack", 20, 5, "skillMarker"},
        {"claw", "attack", 20, 6, "skillMarker"},
    };
    // The name is compared as text. Rows with "attackMarker" get the client block with swish and
    // swipe in front of the server block; the skills get the server block alone. Both end with
    // "last done".
    for (const Marked& m : marked)
        text +=
            std::string("\t") + m.name + " " + m.file + " fps " + std::to_string(m.fps) + " matchAttackSpeed\n\t{\n" +
            (std::string(m.marker) == "attackMarker" ? blowCommands() : std::string()) + "\t\tserver\n\t\t{\n\t\t\t" +
            std::to_string(m.frame) + " " + m.marker + "\n\t\t\tlast done\n\t\t}\n\t}\n";
    // The leap borrows the attack's poses. Its markers are six frames apart, which at 20 frames a
    // second is 0.3 seconds off the ground. Dying and dead share the death file at different
    // speeds. The brace at the end closes the block that the head opened.
    text += "\tcast idle fps 20\n"
            "\t{\n"
            "\t}\n"
            "\tidleHiding idle fps 6\n"
            "\t{\n"
            "\t}\n"
            // The leap leaves the ground at its start marker and lands at its end marker.
            "\tjump attack fps 20\n"
            "\t{\n"
            "\t\tserver\n"
            "\t\t{\n"
            "\t\t\t3 startMarker\n"
            "\t\t\t9 endMarker\n"
            "\t\t\tlast done\n"
            "\t\t}\n"
            "\t}\n"
            "\tdying death fps 15\n"
            "\t{\n"
            "\t\tserver\n"
            "\t\t{\n"
            "\t\t\tlast dead\n"
            "\t\t}\n"
            "\t}\n"
            "\tdead death fps 1\n"
            "\t{\n"
            "\t}\n"
            "}\n";
    return text;
}

} // namespace

// Returns pairs of path and text; nothing is written here. The fixed list comes first, then copies
// for single monsters, chests and traps that differ from their pattern in the object type, then
// two doors and the effects. The patterns are looked up in the list by path, so they must be in it
// before the copies are made.
std::vector<std::pair<std::string, std::string>> makeSampleModelTexts()
{
    // The crate's parts as a plain object that idles, up to the end of its animations.
    const std::string idling = "ObjectType Normal\n"
                               "animations\n"
                               "{\n"
                               "\tidle crate_idle\n"
                               "\t{\n"
                               "\t}\n";
    // Paths are relative to the asset folder and serve as keys for the lookup further down.
    // Entries that use the shared idling text get its animations block still open: the pouch adds
    // its fall and the closing brace, while the effects just close it.
    std::vector<std::pair<std::string, std::string>> texts = {
        {"Models/Chars/warden.mdl", creatureFigure("The warden")},
        {"Models/Chars/hexer.mdl", creatureFigure("The hexer")},
        {"Models/Monsters/generic.mdl", creatureFigure("The plain monster")},
        {"Models/Monsters/wolf.mdl", creatureFigure("The wolves and hounds")},
        {"Models/Monsters/skeleton.mdl", creatureFigure("The barrows' skeletons")},
        {"Models/Monsters/skeletonArcher.mdl", creatureFigure("The barrows' archers")},
        {"Models/Monsters/hexbones.mdl", creatureFigure("The barrows' hexers")},
        {"Models/Monsters/cairn.mdl", creatureFigure("A rattling cairn")},
        {"Models/Monsters/wisp.mdl", creatureFigure("A cairn's wisp")},
        {"Models/Chars/townsfolk.mdl", creatureFigure("The town's folk")},
        {"Models/Items/pouch.mdl", crateModelHead("A pouch lying on the ground: it drops, then rests") + idling +
                                       "\tfall crate_idle fps 2\n"
                                       "\t{\n"
                                       "\t}\n"
                                       "}\n"},
        // What creatures carry on their tags: the townsfolk's torch, the skeletons' helms.
        {"Models/Props/torch.mdl", idleProp("A torch held in the off hand", "Normal")},
        {"Models/Props/helmRusty.mdl", idleProp("A skeleton's rusty helm", "Normal")},
        {"Models/Props/helmHorned.mdl", idleProp("A skeleton's horned helm", "Normal")},
        {"Models/Effects/bolt.mdl", idleProp("What a projectile flies as", "Normal")},
        {"Models/Effects/burst.mdl", idleProp("The burst where a projectile explodes", "Normal")},
        // A sprite-animated model: its frames are the texture generator's Effects/flame1..4.
        {"Models/Effects/flame.mdl", "// A flame drawn as a card of four frames, written by modelgen.\n"
                                     "type 2d\n"
                                     "animations\n"
                                     "{\n"
                                     "\tburn\n"
                                     "\t{\n"
                                     "\t\tbaseTexture Effects/flame\n"
                                     "\t\tframes 4\n"
                                     "\t\tdirections 1\n"
                                     "\t\tfps 8\n"
                                     "\t}\n"
                                     "}\n"},
        {"Models/Objects/gate.mdl", idleProp("A standing stone ring that gates join", "Gate")},
        {"Models/Objects/spikes.mdl", idleProp("Spikes hidden in the ground", "Trap")},
        {"Models/Objects/lifestone.mdl", idleProp("A covenant's lifestone, glowing with its strength", "Normal")},
        {"Models/Objects/stash.mdl", idleProp("A covenant's iron-bound stash", "Normal")},
        {"Models/Objects/bookshelf.mdl", idleProp("A covenant's bookshelf of tomes", "Normal")},
        {"Models/Objects/pedestal.mdl", crateModelHead("A pedestal that shows a covenant's relic on its top") +
                                            "tags crate.tag\n"
                                            "ObjectType Normal\n"
                                            "animations\n"
                                            "{\n"
                                            "\tidle crate_idle\n"
                                            "\t{\n"
                                            "\t}\n"
                                            "}\n"},
        {"Models/Objects/chest.mdl", crateModelHead("A chest: shut, its lid lifting, then open") +
                                         "ObjectType Chest\n"
                                         "animations\n"
                                         "{\n"
                                         "\tclosed crate_idle\n"
                                         "\t{\n"
                                         "\t}\n"
                                         "\topening crate_idle fps 2\n"
                                         "\t{\n"
                                         "\t}\n"
                                         "\topen crate_idle\n"
                                         "\t{\n"
                                         "\t}\n"
                                         "}\n"},
        {"Models/Objects/breakableCrate.mdl", crateModelHead("A crate that blows split, then lies in pieces") +
                                                  "ObjectType ChestBreakableCrate\n"
                                                  "animations\n"
                                                  "{\n"
                                                  "\tidle crate_idle\n"
                                                  "\t{\n"
                                                  "\t}\n"
                                                  "\tbreak crate_idle fps 2\n"
                                                  "\t{\n"
                                                  "\t}\n"
                                                  "\tbroken crate_idle\n"
                                                  "\t{\n"
                                                  "\t}\n"
                                                  "}\n"},
        // What the levels' layouts lay out: each names the entry it places.
        {"Models/Layout/hoardChest.mdl", crateModelHead("A hoard chest laid in a layout") + "ObjectType ChestHoard\n"
                                                                                            "animations\n"
                                                                                            "{\n"
                                                                                            "\tclosed crate_idle\n"
                                                                                            "\t{\n"
                                                                                            "\t}\n"
                                                                                            "\topen crate_idle\n"
                                                                                            "\t{\n"
                                                                                            "\t}\n"
                                                                                            "}\n"},
        {"Models/Layout/goblet.mdl", idleProp("A goblet laid beside a hoard", "HoardGoblet")},
        {"Models/Layout/torch.mdl", layoutTorch("A torch on a pole that burns or stands dark", "ObjectBaseTorch")},
        {"Models/Layout/torchRed.mdl", layoutTorch("A torch of red flame on a pole, lit or dark", "ObjectRedTorch")},
        {"Models/Layout/torchWhite.mdl",
         layoutTorch("A torch of white flame on a pole, lit or dark", "ObjectWhiteTorch")},
        {"Models/Layout/hollowStone.mdl", idleProp("A hollow standing stone that hides a way", "ObjectHollowStone")},
        {"Models/Layout/plate.mdl", crateModelHead("A pressure plate that clicks once") +
                                        "ObjectType TriggerRuinPlate\n"
                                        "animations\n"
                                        "{\n"
                                        "\tidleOff crate_idle\n"
                                        "\t{\n"
                                        "\t}\n"
                                        "\ttriggered crate_idle fps 4\n"
                                        "\t{\n"
                                        "\t}\n"
                                        "\tidleOn crate_idle\n"
                                        "\t{\n"
                                        "\t}\n"
                                        "}\n"},
        {"Models/Layout/spikePit.mdl", idleProp("A spike pit laid in a layout", "TrapSpikePit")},
        {"Models/Layout/ringStart.mdl", idleProp("The barrow ring that sends", "ObjectTeleportStart")},
        {"Models/Layout/ringEnd.mdl", idleProp("The barrow ring that receives", "ObjectTeleportEnd")},
    };
    // Short-lived effects on the crate's parts: the level-up flash, a flash for
    // each kind of blow, the bursts of elemental damage, and what burning,
    // frost, auras and breaking bones show.
    const std::pair<const char*, const char*> effects[] = {
        {"levelUp", "The flash over a creature that gained a level"},
        {"deadlyHit", "The burst of a critical crushing blow"},
        {"criticalHit", "The flash of a critical blow"},
        {"crushingBlow", "The dust of a crushing blow"},
        {"deepWounds", "The spray of a deep wound"},
        {"hit", "The flash of a blow that lands"},
        {"block", "The spark of a blocked blow"},
        {"parry", "The ring of a parried blow"},
        {"fireExplosion", "A burst of flame"},
        {"iceExplosion", "A burst of ice"},
        {"poisonExplosion", "A burst of poison"},
        {"lightningExplosion", "A burst of lightning"},
        {"embers", "Embers on a burning creature"},
        {"frost", "Frost on a rimebound creature"},
        {"wardRing", "The ring of a warding aura"},
        {"boneChips", "Chips of bone from a struck skeleton"},
        {"sparks", "Sparks of a weapon's blow"},
        {"sparksLarge", "The sparks of a critical weapon blow"},
        {"dustBurst", "The dust of a shield's crushing blow"},
        {"shieldFlash", "The flash of a shield that blocks"},
        {"runeFlash", "The flash of a hexer's rune"},
        {"teleport", "The shimmer where a covenant's member warps away or arrives"},
    };
    // A model of its own for each monster type, spawned chest and spawned
    // trap, naming its entry: a saved world makes each again from its model.
    auto textOf = [&texts](const std::string& path) {
        // Returns a copy, which matters because the loops below append to the same list, and
        // growing it would leave a reference into it dangling. A path that isn't found gives an
        // empty text, in which retype would find no line to replace.
        for (const auto& [name, text] : texts)
            if (name == path)
                return text;
        return std::string();
    };
    auto retype = [](std::string text, const std::string& from, const std::string& to) {
        // The line break belongs to the search, so that "ObjectType Chest" doesn't match the start
        // of "ObjectType ChestHoard". The line must be in the text: otherwise the search gives
        // npos and replace throws std::out_of_range. The text comes in by value, so the pattern
        // stays unchanged for the next copy.
        const std::string line = "ObjectType " + from + "\n";
        text.replace(text.find(line), line.size(), "ObjectType " + to + "\n");
        return text;
    };
    // Pairs of file stem and object type. The first becomes Models/Monsters/greyWolf.mdl, the
    // second the line "ObjectType GreyWolf".
    const std::pair<const char*, const char*> monsterModels[] = {
        {"greyWolf", "GreyWolf"},
        {"wolfCub", "WolfCub"},
        {"marshHound", "MarshHound"},
        {"oldGreymaw", "OldGreymaw"},
        {"barrowSkeleton", "BarrowSkeleton"},
        {"barrowShade", "BarrowShade"},
        {"boneArcher", "BoneArcher"},
        {"hollowKing", "HollowKing"},
        {"ashenLich", "AshenLich"},
        {"barrowBowman", "BarrowBowman"},
        {"barrowHexer", "BarrowHexer"},
        {"rattlingCairn", "RattlingCairn"},
        {"merchant", "Merchant"},
        {"barrowWarden", "BarrowWarden"},
    };
    // These are made from the chest's text and keep its closed, opening and open animations.
    const std::pair<const char*, const char*> chestModels[] = {
        {"chestPlain", "ChestPlain"},
        {"chestLocked", "ChestLocked"},
        {"chestTrapped", "ChestTrapped"},
        {"chestBonusNormal", "ChestBonusNormal"},
        {"chestBonusDecent", "ChestBonusDecent"},
        {"chestBonusGood", "ChestBonusGood"},
        {"chestBonusGreat", "ChestBonusGreat"},
    };
    // These are made from the spikes' text, whose type is Trap and which only idles.
    const std::pair<const char*, const char*> trapModels[] = {
        {"trapArrow", "TrapArrow"},
        {"trapSlammingPlate", "TrapSlammingPlate"},
        {"trapDraughtGrate", "TrapDraughtGrate"},
        {"trapBoneRattle", "TrapBoneRattle"},
    };
    // Built once and copied for each monster. It holds "ObjectType Monster" from the figure's
    // head, the line that retype looks for, and its opening comment is the same in all the copies.
    const std::string figure = creatureFigure("A monster type's own figure");
    for (const auto& [file, type] : monsterModels)
        texts.emplace_back(std::string("Models/Monsters/") + file + ".mdl", retype(figure, "Monster", type));
    // The wisp a cairn calls up names its actor entry, so it can be made again too.
    for (auto& [name, text] : texts)
        if (name == "Models/Monsters/wisp.mdl")
            text = retype(text, "Monster", "CairnWisp");
    // Fetched before the loop that appends, from the entry in the list above. Changing that
    // entry's path or its type would break the copies.
    const std::string chest = textOf("Models/Objects/chest.mdl");
    for (const auto& [file, entry] : chestModels)
        texts.emplace_back(std::string("Models/Objects/") + file + ".mdl", retype(chest, "Chest", entry));
    // The same steps as for the chests, with the type Trap as the line to replace.
    const std::string spikes = textOf("Models/Objects/spikes.mdl");
    for (const auto& [file, entry] : trapModels)
        texts.emplace_back(std::string("Models/Objects/") + file + ".mdl", retype(spikes, "Trap", entry));
    // The ruin's door, opened by the plate in front of it.
    std::string ruinDoor = makeSampleDoor().model;
    // Must match the line in makeSampleDoor's text exactly, since its position is used without a
    // check. It serves both doors below.
    const std::string plainDoor = "ObjectType ObjectBaseDoor\n";
    // Only the type changes. The text still names the door's own files in Models/Objects, although
    // this model is filed under Models/Layout.
    ruinDoor.replace(ruinDoor.find(plainDoor), plainDoor.size(), "ObjectType ObjectRuinDoor\n");
    texts.emplace_back("Models/Layout/ruinDoor.mdl", ruinDoor);
    // The seal of a warden's hall, which crumbles when its warden falls.
    std::string wardenSeal = makeSampleDoor().model;
    // Works on a fresh copy of the door's text, because the one above no longer holds the plain
    // type.
    wardenSeal.replace(wardenSeal.find(plainDoor), plainDoor.size(), "ObjectType ObjectWardenSeal\n");
    texts.emplace_back("Models/Layout/wardenSeal.mdl", wardenSeal);
    // The shared idling text leaves its animations block open, and the brace added here closes it.
    // An effect differs from the next one in its path and its comment line.
    for (const auto& [name, comment] : effects)
        texts.emplace_back(std::string("Models/Effects/") + name + ".mdl", crateModelHead(comment) + idling + "}\n");
    return texts;
}

// Writes the model's files below the asset folder, with the same names that its text refers to.
// The figure gives nine: text, skeleton, mesh, skin, tags and four animations.
bool writeSampleModel(const std::string& assetFolder, const SampleModel& model)
{
    const std::string root = assetFolder + "/";
    bool ok = writeFile(root + model.path(model.name, "mdl"), model.model);
    // The call stands before "&& ok" on purpose: the other way round, one failure would skip the
    // files after it. As it is, each file is tried and one failure still makes the result false.
    ok = writeFile(root + model.path(model.name, "mds"), writeSkeleton(model.skeleton)) && ok;
    ok = writeFile(root + model.path(model.name, "mdm"), writeMesh(model.mesh)) && ok;
    ok = writeFile(root + model.path(model.name, "skn"), model.skin) && ok;
    // Models without tags get no .tag file, and their texts don't name one.
    if (!model.tags.empty())
        ok = writeFile(root + model.path(model.name, "tag"), model.tags) && ok;
    // Animations are filed under their own stems and not under the model's name, as the door's
    // three show: door_shut, door_open and door_swing.
    for (const auto& [stem, animation] : model.animations)
        ok = writeFile(root + model.path(stem, "mda"), writeAnimation(animation)) && ok;
    return ok;
}
