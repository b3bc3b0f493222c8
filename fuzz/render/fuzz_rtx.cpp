// Raw texture files from a damaged or hostile source: a file the reader takes
// holds exactly its chain after the header, and its top level of powers of two
// builds a chain of the same size again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Report.h"
#include "fuzz/FuzzCheck.h"
#include "render/textures/TextureRtx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    TextureRtx rtx;
    const bool read = rtx.loadFromMemory(std::vector<char>(data, data + size));
    fuzzCheck(read == (rtx.getChain() != nullptr));
    if (!read)
        return 0;
    fuzzCheck(RtxLayout::kHeaderSize + rtx.getChainSize() == size);
    // Every byte of the chain is inside the file.
    volatile uint8_t last = rtx.getChain()[rtx.getChainSize() - 1];
    (void)last;
    if (!TextureBase::isPowerOfTwo(rtx.getWidth()) || !TextureBase::isPowerOfTwo(rtx.getHeight()))
        return 0;
    std::vector<uint8_t> top(rtx.getChain(), rtx.getChain() + rtx.getLevelSize());
    TextureRtx rebuilt;
    fuzzCheck(rebuilt.setImage(top.data(), rtx.getWidth(), rtx.getHeight(), rtx.getBytesPerPixel(), false));
    fuzzCheck(rebuilt.getMipCount() == TextureBase::fullMipCount(rtx.getWidth(), rtx.getHeight()));
    fuzzCheck(rebuilt.getMipCount() != rtx.getMipCount() || rebuilt.getChainSize() == rtx.getChainSize());
    return 0;
}
