// TGA sources from a damaged or hostile source, through every reader of
// them: readTgaImage, the rtx builder (the file read and its rtx written
// through the file system) and convertTexture. A TGA of powers of two that the
// reader takes builds an rtx the rtx reader takes.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "fuzz/FuzzCheck.h"
#include "render/textures/RtxBuilder.h"
#include "render/textures/TextureRtx.h"
#include "render/textures/TextureTools.h"
#include "render/textures/TgaImage.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

struct Folders {
    Folders()
    {
        setReportSink([](int, const String&) {});
        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new TestFileSystem(root.str()), "Assets");
        std::filesystem::create_directories(root.path() / "app/Assets");
    }
    void write(const uint8_t* data, size_t size) const
    {
        std::ofstream out(root.path() / "app/Assets/fuzz.tga", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TempDir root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folders folders;
    TgaImage image;
    const bool read = readTgaImage(image, std::vector<char>(data, data + size));
    fuzzCheck(read == (image.pixels != nullptr));
    if (read) {
        const size_t end = static_cast<size_t>(image.pixels - reinterpret_cast<const uint8_t*>(image.contents.data())) +
                           static_cast<size_t>(image.getWidth()) * image.getHeight() * image.getBytesPerPixel();
        fuzzCheck(end <= size);
    }

    // What the last input left in the override folder would be read before the asset.
    std::filesystem::remove_all(folders.root.path() / "data/Zornhold/Assets");
    folders.write(data, size);
    RtxBuilder builder;
    const bool built = builder.convertFile("fuzz");
    const bool powers =
        read && TextureBase::isPowerOfTwo(image.getWidth()) && TextureBase::isPowerOfTwo(image.getHeight());
    fuzzCheck(built == powers);
    if (built) {
        TextureRtx rtx;
        fuzzCheck(rtx.load("fuzz.rtx"));
        fuzzCheck(rtx.getWidth() == image.getWidth() && rtx.getHeight() == image.getHeight());
    }
    // The command reads the bytes its own way; what it writes goes to the override folder.
    TextureTools::convertTexture("fuzz.tga", 64, 64);
    return 0;
}
