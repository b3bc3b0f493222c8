/*
 * Reads tags from text, gives them bone indices, lets them be edited and writes them back as text.
 * read leaves the tags unbound; the first getTag or findTag with a skeleton runs bindBones, which
 * turns each bone name into an index. A tag thus carries both a bone name and an index, and format
 * prefers the index when it writes. Bind before editing indices, since a later bind replaces them
 * from the names.
 */
#include "render/model/TagsResource.h"

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "render/model/ModelFiles.h"
#include "render/model/ModelSupport.h"

namespace {

// A name as one word of the file. The parser cannot read a backslash right
// before a closing quote, so a quoted name loses its trailing backslashes
// rather than run into the rest of its line.
String tagWord(const String& name)
{
    // A name ending in a backslash, quoted as "a b\", comes out as "a b". The size test stops at
    // the two quotes, so a name of backslashes alone ends as an empty quoted word.
    String word = CommandSystem::quoteArgument(name);
    // Every quote inside a quoted word is escaped, so a backslash right before
    // the closing quote can only be the name's own.
    while (word.size() > 2 && word.front() == '"' && word[word.size() - 2] == '\\')
        word.erase(word.end() - 2);
    return word;
}

} // namespace

Resource* TagsResource::create(const String&, void* data, uint32_t size, int)
{
    return readTextResource<TagsResource>(data, size,
                                          [](TagsResource& tags, TokenParser& parser) { tags.read(parser); });
}

void TagsResource::read(TokenParser& parser)
{
    String name;
    while (parser.getToken(name, true)) {
        ModelTag tag;
        tag.name = name;
        parser.getToken(tag.boneName, false);
        // A missing number reads as 0.
        float values[7] = {};
        for (float& value : values)
            parser.getFloat(value, false);
        tag.offset = Vector3(values[0], values[1], values[2]);
        // The file puts w before x, y and z, while Vector4 keeps it last: the numbers 1 0 0 0
        // after the offset become (0, 0, 0, 1), no rotation.
        tag.rotation = Vector4(values[4], values[5], values[6], values[3]);
        tags_.push_back(tag);
    }
    // The tags just added have bone -1, so the next getTag or findTag must look them up.
    bound_ = false;
}

String TagsResource::format(const SkeletonResource* skeleton) const
{
    String text;
    for (const ModelTag& tag : tags_) {
        // setTag changes the index but not the stored name, so a valid index decides the name; an
        // unbound tag keeps the name it was read with.
        const bool onBone = skeleton && tag.bone >= 0 && tag.bone < skeleton->getNumBones();
        const String boneName = onBone ? String(skeleton->getBoneName(tag.bone)) : tag.boneName;
        // Both names may hold blanks; quoted they read back whole.
        text += tagWord(tag.name);
        text += " ";
        text += tagWord(boneName);
        text.appendFormat(" %f %f %f ", tag.offset.x, tag.offset.y, tag.offset.z);
        // w goes first here too, in the order read expects.
        text.appendFormat("%f %f %f %f\n", tag.rotation.w, tag.rotation.x, tag.rotation.y, tag.rotation.z);
    }
    return text;
}

bool TagsResource::write(const String& path, const SkeletonResource* skeleton, int directoryKind) const
{
    if (!gFileSystem || !gFileSystem->writeFileAtomic(path, directoryKind, format(skeleton))) {
        reportError("Couldn't write %s\n", path.c_str());
        return false;
    }
    return true;
}

void TagsResource::bindBones(const SkeletonResource* skeleton)
{
    // Staying unbound lets a later call with a skeleton do the lookup.
    if (!skeleton)
        return;
    for (ModelTag& tag : tags_)
        tag.bone = skeleton->findBone(tag.boneName);
    // Set even when some names found no bone: those tags keep -1, and getTag and findTag do not
    // search again.
    bound_ = true;
}

ModelTag* TagsResource::tagAt(int index)
{
    return tags_.validIndex(index) ? &tags_[static_cast<size_t>(index)] : nullptr;
}

const ModelTag* TagsResource::getTagRecord(int index) const
{
    return tags_.validIndex(index) ? &tags_[static_cast<size_t>(index)] : nullptr;
}

void TagsResource::getTag(const SkeletonResource* skeleton, int index, int& bone, Vector3& offset, Vector4& rotation)
{
    if (!bound_)
        bindBones(skeleton);
    const ModelTag* tag = tagAt(index);
    if (!tag) {
        bone = -1;
        return;
    }
    bone = tag->bone;
    offset = tag->offset;
    rotation = tag->rotation;
}

int TagsResource::findTag(const SkeletonResource* skeleton, const String& name)
{
    if (!bound_)
        bindBones(skeleton);
    for (int i = 0; i < tags_.count(); ++i)
        if (tags_[static_cast<size_t>(i)].name.compareNoCase(name) == 0)
            return i;
    return -1;
}

String TagsResource::getTagName(int index) const
{
    const ModelTag* tag = getTagRecord(index);
    return tag ? tag->name : String();
}

void TagsResource::setTagName(int index, const String& name)
{
    if (ModelTag* tag = tagAt(index))
        tag->name = name;
}

void TagsResource::setTagBone(int index, const String& boneName, int bone)
{
    if (ModelTag* tag = tagAt(index)) {
        tag->boneName = boneName;
        tag->bone = bone;
    }
}

void TagsResource::setTag(int index, int bone, const Vector3& offset, const Vector4& rotation)
{
    if (ModelTag* tag = tagAt(index)) {
        tag->bone = bone;
        tag->offset = offset;
        tag->rotation = rotation;
    }
}

void TagsResource::addTag()
{
    ModelTag tag;
    tag.name = "NewTag";
    // The name of the bone stays empty; format takes bone 0's name from the skeleton.
    tag.bone = 0;
    tags_.push_back(tag);
}

void TagsResource::removeTag(int index)
{
    // Later tags move down by one, so indices held for them change.
    if (tags_.validIndex(index))
        tags_.erase(tags_.begin() + index);
}
