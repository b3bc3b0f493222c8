// Texture files from a damaged or hostile source, through the three loaders as
// the loader thread runs them but with no graphics service, so nothing reaches
// GL. The first byte picks the loader (TGA, TGA of the cursors' kind, rtx, ctx),
// the rest is the file. Every file gives a texture: what the loader took holds
// together with the bytes, anything else is the 16 x 16 missing texture.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/Report.h"
#include "engine/diag/MemorySystem.h"
#include "fuzz/FuzzCheck.h"
#include "render/shaders/defs/ShaderDefinition.h"
#include "render/textures/TextureResource.h"

namespace {

bool isMissing(const TextureResource& t)
{
    return t.getWidth() == 16 && t.getHeight() == 16 && t.description.bitsPerPixel == 24 &&
           t.description.imageType == 2 && !t.getMip4() && !t.getMip2() && !t.getMip1();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    if (size < 1 || size > (1u << 22))
        return 0;
    const int loader = data[0] % 4;
    const size_t fileSize = size - 1;
    // The loader's buffer: the TGA loader converts it in place, and the cursors' kind keeps it.
    auto* buffer = static_cast<uint8_t*>(MemorySystem::allocate(fileSize ? fileSize : 1, kMemoryGraphics));
    fuzzCheck(buffer != nullptr);
    std::memcpy(buffer, data + 1, fileSize);
    const auto bytes = static_cast<uint32_t>(fileSize);
    Resource* resource = nullptr;
    switch (loader) {
    case 0: resource = TextureResource::loadTgaTexture("f.tga", buffer, bytes, kShaderKindPlain); break;
    case 1: resource = TextureResource::loadTgaTexture("f.tga", buffer, bytes, kShaderKindInterfaceTga); break;
    case 2: resource = TextureResource::loadRtxTexture("f.rtx", buffer, bytes, kShaderKindPlain); break;
    default: resource = TextureResource::loadCtxTexture("f.ctx", buffer, bytes, kShaderKindPlain); break;
    }
    auto* texture = dynamic_cast<TextureResource*>(resource);
    fuzzCheck(texture != nullptr);
    fuzzCheck(texture->glTexture == -1);
    const bool kept = texture->ownsData() && texture->getData() == buffer;
    if (!isMissing(*texture)) {
        const uint64_t w = static_cast<uint64_t>(texture->getWidth());
        const uint64_t h = static_cast<uint64_t>(texture->getHeight());
        fuzzCheck(w > 0 && h > 0);
        const int bpp = texture->description.bitsPerPixel;
        fuzzCheck(bpp == 24 || bpp == 32);
        if (loader <= 1) {
            // A TGA's pixels lie within the file; only the cursors' kind keeps it.
            fuzzCheck(18 + uint64_t{texture->description.idLength} + w * h * static_cast<uint64_t>(bpp / 8) <=
                      fileSize);
            fuzzCheck(kept == (loader == 1));
            fuzzCheck(!texture->getMip4() && !texture->getMip2() && !texture->getMip1());
        } else {
            fuzzCheck(!kept);
            // The small levels are kept only for a square chain, and whole.
            if (w != h)
                fuzzCheck(!texture->getMip4() && !texture->getMip2() && !texture->getMip1());
            fuzzCheck(!texture->getMip4() || texture->mip4.size() == 64);
            fuzzCheck(!texture->getMip2() || texture->mip2.size() == 16);
            fuzzCheck(!texture->getMip1() || texture->mip1.size() == 4);
        }
    } else {
        fuzzCheck(!kept);
    }
    delete texture;
    if (!kept)
        MemorySystem::free(buffer);
    return 0;
}
