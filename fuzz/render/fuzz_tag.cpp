// Tag files from a damaged or hostile source: read, written back and read
// again, one tag per written line and plain names unchanged.
#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "render/model/TagsResource.h"
#include "tools/modelgen/ModelWriter.h"

namespace {

// Text that the token parser hands back as it was written.
bool plain(const String& text)
{
    for (char c : text)
        if (c < 32 || c > 126 || c == '\\')
            return false;
    return true;
}

TagsResource* readTags(const void* data, size_t size)
{
    return static_cast<TagsResource*>(
        TagsResource::create("fuzz.tag", const_cast<void*>(data), static_cast<uint32_t>(size), 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    TagsResource* tags = readTags(data, size);
    SkeletonDesc desc;
    desc.bones = {{"Root", -1}, {"Hand", 0}, {"Left Hand", 1}};
    auto skeleton = readPart<SkeletonResource>(writeSkeleton(desc));
    int bone = 0;
    Vector3 offset;
    Vector4 rotation;
    for (int i = -1; i <= tags->getNumTags(); ++i)
        tags->getTag(skeleton.get(), i, bone, offset, rotation);

    const String text = tags->format(nullptr);
    TagsResource* again = readTags(text.data(), text.size());
    if (again->getNumTags() != tags->getNumTags())
        __builtin_trap();
    for (int i = 0; i < tags->getNumTags(); ++i) {
        const ModelTag* a = tags->getTagRecord(i);
        const ModelTag* b = again->getTagRecord(i);
        if (plain(a->name) && plain(a->boneName) && (a->name != b->name || a->boneName != b->boneName))
            __builtin_trap();
    }
    tags->findTag(skeleton.get(), "Hand");
    tags->format(skeleton.get());
    delete again;
    delete tags;
    return 0;
}
