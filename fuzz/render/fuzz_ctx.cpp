// Compressed texture files from a damaged or hostile source: a file the reader
// takes decodes into exactly the pixels its header calls for, and a chain of
// powers of two encodes again into a file the reader takes with the same shape.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Report.h"
#include "fuzz/FuzzCheck.h"
#include "render/textures/TextureCtx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    TextureCtx ctx;
    const bool read = ctx.loadFromMemory(std::vector<char>(data, data + size));
    fuzzCheck(read == (ctx.getPixels() != nullptr));
    if (!read)
        return 0;
    const CtxLayout& layout = ctx.getLayout();
    fuzzCheck(ctx.getPixelsSize() == layout.decodedSize);
    fuzzCheck(layout.tailOffset + layout.tailBytes == size);
    if (!TextureBase::isPowerOfTwo(ctx.getWidth()) || !TextureBase::isPowerOfTwo(ctx.getHeight()))
        return 0;
    TextureCtx encoder;
    std::vector<uint8_t> file;
    fuzzCheck(encoder.encode(ctx.getPixels(), ctx.getWidth(), ctx.getHeight(), ctx.getBytesPerPixel(),
                             ctx.getMipCount(), file));
    TextureCtx again;
    fuzzCheck(again.loadFromMemory(std::vector<char>(file.begin(), file.end())));
    fuzzCheck(again.getWidth() == ctx.getWidth() && again.getHeight() == ctx.getHeight() &&
              again.getMipCount() == ctx.getMipCount() && again.getBytesPerPixel() == ctx.getBytesPerPixel());
    return 0;
}
