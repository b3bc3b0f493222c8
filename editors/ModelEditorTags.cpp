// The model editor's tags: the selection over the model's points, the edits
// typed into its variables, the moves and turns in the world, adding,
// deleting and saving into the user's asset override folder.
#include <cmath>

#include "client/EntityClient.h"
#include "editors/ModelEditor.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "render/GraphicsSystem.h"
#include "render/model/ModelResource.h"
#include "render/model/TagsResource.h"

namespace {

// A name the tag file can hold whole: no quote or line break, and its line
// written and read again gives the same name.
bool isWritableTagName(const String& name)
{
    // The parser could give an empty name no token of its own, so it is turned down before the
    // trial below.
    if (name.empty())
        return false;
    for (char c : name)
        if (c == '"' || c == '\n' || c == '\r')
            return false;
    // A one-tag resource is written and parsed by a second one, so the real format decides what it
    // can carry and no separate list of rules has to be kept in step with it.
    TagsResource probe;
    probe.addTag();
    probe.setTagName(0, name);
    const String line = probe.format(nullptr);
    TokenParser parser;
    parser.setText(line.data(), static_cast<int>(line.size()), false);
    TagsResource back;
    back.read(parser);
    // The count is tested first, so record 0 is read only when the parse gave exactly one tag.
    return back.getNumTags() == 1 && back.getTagRecord(0)->name == name;
}

// Used for the vertical step only. Forward and left come from unit vectors, so the six move
// commands cover the same distance only while this is 1.
constexpr float kTagStep = 1.0f;

// A zero vector stays zero. Dividing by its length would put invalid numbers into the tag's stored
// offset.
Vector3 normalisedOrZero(const Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector3(v.x / length, v.y / length, v.z / length) : Vector3(0.0f, 0.0f, 0.0f);
}

// A tag as stored (bone, offset, rotation) and in the world in the entity's
// current pose, with its bone's place.
struct TagPose {
    int bone = -1;
    Vector3 offset;
    Vector4 rotation;
    Position3 at;
    Matrix3x3 world;
    Position3 boneAt;
    Matrix3x3 boneWorld;
};

// The order matters: getPoint fills in the bone that the last call looks up. Bones and tags share
// one point numbering, which is why the same transform call serves both.
TagPose poseOf(const ModelResource& model, const EntityClient& entity, int tag)
{
    TagPose pose;
    model.getPoint(tag, pose.bone, pose.offset, pose.rotation);
    entity.getTagTransform(tag, pose.at, pose.world);
    entity.getTagTransform(pose.bone, pose.boneAt, pose.boneWorld);
    return pose;
}

} // namespace

// The tags are the points from the first tag index to the end. With a first index of 20 and 23
// points the range is 20 to 22; with 20 points it would be 20 to 19, which is empty, so both ends
// become -1.
void ModelEditor::computeTagRange()
{
    const ModelResource* shown = getModel();
    firstTag = shown ? shown->getFirstTagIndex() : -1;
    // Without a tag resource there are only bones: none of them is a tag.
    lastTag = firstTag == -1 ? -1 : shown->getNumPoints() - 1;
    if (lastTag < firstTag) {
        firstTag = -1;
        lastTag = -1;
    }
    currentTag = firstTag;
}

// Overwrites whatever is typed in the two variables. With no current tag both are emptied, so
// nothing of an earlier selection stays in view.
void ModelEditor::updateTagVars()
{
    const ModelResource* shown = getModel();
    String name;
    String bone;
    if (shown && currentTag != -1) {
        name = shown->getPointName(currentTag);
        int boneIndex = -1;
        Vector3 offset;
        Vector4 rotation;
        shown->getPoint(currentTag, boneIndex, offset, rotation);
        bone = shown->getBoneName(boneIndex);
    }
    if (tagNameVar.isValid())
        tagNameVar.setString(name);
    if (boneNameVar.isValid())
        boneNameVar.setString(bone);
}

void ModelEditor::nextTag()
{
    if (currentTag == -1)
        return;
    // Wraps at the end: in a range of 20 to 22, the tag after 22 is 20.
    currentTag = currentTag + 1 > lastTag ? firstTag : currentTag + 1;
    updateTagVars();
}

void ModelEditor::prevTag()
{
    if (currentTag == -1)
        return;
    currentTag = currentTag - 1 < firstTag ? lastTag : currentTag - 1;
    updateTagVars();
}

void ModelEditor::addTag()
{
    ModelResource* shown = getModel();
    // Without a tag resource (or a skeleton to hang it on) nothing is added.
    if (!shown || !shown->getTags() || shown->getFirstTagIndex() == -1)
        return;
    shown->addTag();
    // A tag resource may be present but empty. The range is then -1 and has to be started from the
    // model's index; otherwise the new tag is the last point and only the upper end moves.
    if (lastTag == -1) {
        firstTag = shown->getFirstTagIndex();
        lastTag = firstTag;
    } else {
        ++lastTag;
    }
    currentTag = lastTag;
    updateTagVars();
}

void ModelEditor::deleteTag()
{
    ModelResource* shown = getModel();
    if (!shown || currentTag == -1)
        return;
    shown->removeTag(currentTag);
    // Removal changes the number of points, so the range is taken anew before anything uses it.
    // The selection returns to the first tag, or to -1 when none is left.
    computeTagRange();
    updateTagVars();
}

bool ModelEditor::saveTags()
{
    ModelResource* shown = getModel();
    if (!shown)
        return false;
    const String& path = shown->tagsFileName;
    const bool parts = shown->getSkeleton() && shown->getTags();
    // The override would fall back to the installed assets without a user folder.
    const bool folder = gFileSystem && gFileSystem->hasOwnDirectory(kDirUserOverride);
    // The write comes last in the chain, so it is tried only after the model's parts, the user
    // folder and the path have all passed.
    if (!parts || !folder || !ModelResource::isSavableTagPath(path) || !shown->saveTags(kDirUserOverride)) {
        reportWarning("The tags of %s were not saved\n", modelName.c_str());
        return false;
    }
    return true;
}

void ModelEditor::applyTagEdits()
{
    ModelResource* shown = getModel();
    if (!shown || currentTag == -1)
        return;
    if (tagNameVar.isValid()) {
        const String typed = tagNameVar.getString();
        const String name = shown->getPointName(currentTag);
        if (typed != name) {
            // A name the file could not hold never reaches the tag; the variable is set back to
            // the present name instead.
            if (isWritableTagName(typed))
                shown->setTagName(currentTag, typed);
            else
                tagNameVar.setString(name);
        }
    }
    if (boneNameVar.isValid()) {
        int bone = -1;
        Vector3 offset;
        Vector4 rotation;
        shown->getPoint(currentTag, bone, offset, rotation);
        const String chosen = boneNameVar.getString();
        // Compared by name, so an unchanged choice leaves the tag untouched.
        if (chosen != shown->getBoneName(bone))
            shown->setTagBone(currentTag, chosen);
    }
}

void ModelEditor::moveTag(const Vector3& worldStep)
{
    ModelResource* shown = getModel();
    if (!shown || currentTag == -1 || !modelEntity)
        return;
    TagPose pose = poseOf(*shown, *modelEntity, currentTag);
    pose.at += worldStep;
    // The stored offset is relative to the bone, so the moved world position is taken from the
    // bone's place and turned into the bone's axes. The rotation is handed back as it was.
    shown->setTagPoint(currentTag, pose.bone, pose.boneWorld.transform(pose.at - pose.boneAt), pose.rotation);
}

void ModelEditor::moveTagBy(int move)
{
    Matrix3x3 camera;
    if (gGraphicsSystem)
        gGraphicsSystem->getCameraRotation(camera);
    else
        camera.setFromAngles(0.0f, 0.0f, 0.0f);
    Vector3 forward;
    Vector3 left;
    camera.getVectors(&forward, &left, nullptr);
    // Forward is flattened so that a tilted camera still moves the tag level: (0.6, 0, -0.8)
    // becomes (0.6, 0, 0) and then (1, 0, 0). Looking straight down leaves zero, and the tag stays
    // put.
    forward.z = 0.0f;
    forward = normalisedOrZero(forward);
    const Vector3 up(0.0f, 0.0f, kTagStep);
    switch (move) {
    case 0: moveTag(up); break;
    case 1: moveTag(up * -1.0f); break;
    case 2: moveTag(forward); break;
    case 3: moveTag(forward * -1.0f); break;
    case 4: moveTag(left); break;
    case 5: moveTag(left * -1.0f); break;
    default: break;
    }
}

void ModelEditor::rotateTag(float yaw, float pitch, float roll)
{
    ModelResource* shown = getModel();
    if (!shown || currentTag == -1 || !modelEntity)
        return;
    TagPose pose = poseOf(*shown, *modelEntity, currentTag);
    Matrix3x3 step;
    step.setFromAngles(yaw, pitch, roll);
    Matrix3x3 turned = step * pose.world;
    // Rounding would otherwise build up as a tag is turned again and again, and the matrix would
    // stop being a pure rotation.
    turned.orthonormalize();
    // For a rotation the transpose is the inverse, so the product below takes the bone's turn out
    // of the world rotation and leaves the part stored relative to the bone.
    pose.boneWorld.transpose();
    Matrix3x3 local = turned * pose.boneWorld;
    local.orthonormalize();
    shown->setTagPoint(currentTag, pose.bone, pose.offset, Math::matrixToQuaternion(local));
}
