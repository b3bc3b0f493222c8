// Skin files from a damaged or hostile source: read, then every surface found
// by its id and the list copied.
#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "render/model/Skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    auto* skin =
        static_cast<Skin*>(Skin::create("fuzz.skn", const_cast<uint8_t*>(data), static_cast<uint32_t>(size), 0));
    for (const ModelSurface& surface : skin->getSurfaces())
        if (skin->findSurface(surface.id) == nullptr || skin->getSurfaceShader(surface.id).isValid())
            __builtin_trap();
    Skin copy;
    copy.copySurfaces(skin);
    copy.setSurfaceShaderName(-7, "x");
    if (copy.getSurfaces().count() < skin->getSurfaces().count())
        __builtin_trap();
    delete skin;
    return 0;
}
