// Tags: named attachment points fixed to skeleton bones (where a weapon is
// held, where an effect starts). A ".tag" text file holds one per line:
//   name boneName offsetX offsetY offsetZ rotationW rotationX rotationY rotationZ
// Words may be quoted. Bone indices are looked up from the names on first use.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"

class SkeletonResource;
class TokenParser;

struct ModelTag {
    String name;
    String boneName;
    int bone = -1;                            // -1 until bound, or when no bone has boneName
    Vector3 offset;                           // in the bone's space
    Vector4 rotation{0.0f, 0.0f, 0.0f, 1.0f}; // relative to the bone, x y z w
};

class TagsResource : public Resource {
public:
    // The "tag" processor; the text is not kept.
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);

    void read(TokenParser& parser);
    // The file's text for the tags as they are now; bone names come from the
    // skeleton where a tag is bound to one of its bones.
    String format(const SkeletonResource* skeleton) const;
    // Replaces the file below the folder of the directory kind, whole or not at
    // all (a temporary file renamed over it); false (reported) when it cannot be written.
    [[nodiscard]] bool write(const String& path, const SkeletonResource* skeleton, int directoryKind) const;

    // Looks up every tag's bone by name (case-blind).
    void bindBones(const SkeletonResource* skeleton);
    bool isBound() const { return bound_; }

    int getNumTags() const { return tags_.count(); }
    const ModelTag* getTagRecord(int index) const;
    // Binds first when not bound. Out of range: bone -1, the rest untouched.
    void getTag(const SkeletonResource* skeleton, int index, int& bone, Vector3& offset, Vector4& rotation);
    // The first tag of the name (case-blind), binding first; -1 when none.
    int findTag(const SkeletonResource* skeleton, const String& name);

    // The model editor's changes; an index out of range changes nothing.
    String getTagName(int index) const;
    void setTagName(int index, const String& name);
    void setTagBone(int index, const String& boneName, int bone);
    void setTag(int index, int bone, const Vector3& offset, const Vector4& rotation);
    void addTag();
    void removeTag(int index);

private:
    ModelTag* tagAt(int index);

    Array<ModelTag> tags_;
    bool bound_ = false;
};
