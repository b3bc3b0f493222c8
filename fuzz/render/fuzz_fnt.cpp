// Font files from a damaged or hostile source, through the "fnt" processor's
// create function (no shader system: the shader request is the only thing
// left out): every glyph index stays within the 256 records, and measuring
// each byte's glyph reads only those records.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Report.h"
#include "fuzz/FuzzCheck.h"
#include "render/GraphicsSystem.h"
#include "render/text/FontResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    setReportSink([](int, const String&) {});
    // The loader hands the file's bytes in a buffer of their own.
    std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<Resource> resource(
        FontResource::create("Fonts/fuzz.fnt", bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    const auto* font = dynamic_cast<const FontResource*>(resource.get());
    fuzzCheck(font && font->name == "fuzz" && !font->getData());
    fuzzCheck(font->charIndexes.count() == FontResource::kCharCount &&
              font->charData.count() == FontResource::kCharCount);
    float total = 0.0f;
    for (int c = 0; c < FontResource::kCharCount; ++c) {
        const int index = GraphicsSystem::getCharIndex(*font, c);
        fuzzCheck(index >= -1 && index < FontResource::kCharCount);
        if (index >= 0)
            total += GraphicsSystem::getCharWidth(*font, *font, index);
    }
    fuzzCheck(GraphicsSystem::getCharIndex(*font, 256) == -1 && GraphicsSystem::getCharIndex(*font, -1) == -1);
    (void)total;
    return 0;
}
