// A fuzzed zip archive is indexed, listed, and every entry read through the file system.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/files/ZipArchive.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

// Removed again when the run ends.
struct WorkFolder {
    std::string root;
    ~WorkFolder()
    {
        // The error_code overload reports a failed removal through ec; the throwing one would end
        // the process from inside a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// The folder is made on the first call and kept in a static, so later inputs share one root and
// one installed platform system.
const std::string& workFolder()
{
    static const WorkFolder folder{[] {
        std::string pattern = (std::filesystem::temp_directory_path() / "grimvale-fuzz-zip-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
        // only after this call.
        if (!mkdtemp(pattern.data()))
            std::abort();
        const std::string root = pattern;
        if (!FileSystem::makeDirectory(String(root + "/app/Assets"), true))
            std::abort();
        PlatformSystem::install(new TestPlatformSystem);
        return root;
    }()};
    return folder.root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& root = workFolder();
    const std::string archive = root + "/app/Assets/assets001.zip";
    // Each input reuses this path, and "wb" empties the file first, so a shorter input keeps no
    // tail of a longer one.
    FILE* out = std::fopen(archive.c_str(), "wb");
    if (!out)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, out);
    // Closing flushes the buffered bytes, which must be on disk before openArchives reads them.
    std::fclose(out);

    FileSystem::install(new TestFileSystem(root), "Assets");
    gFileSystem->openArchives();
    const String prefix = gFileSystem->getDirectory(kDirAssets) + "/";
    for (ZipArchive* zip : gFileSystem->getArchives()) {
        for (const auto& [hash, entry] : zip->entries()) {
            const std::string& full = entry->fullPath;
            // Only names that stay inside the work folder, which holds nothing else.
            if (full.size() <= prefix.size() || full[prefix.size()] == '/' || full.find("..") != std::string::npos)
                continue;
            // The check above leaves at least one character after the prefix and no leading slash,
            // so the name is relative.
            const String name(full.substr(prefix.size()));
            std::vector<char> bytes;
            static_cast<void>(gFileSystem->readFile(name, bytes));
            if (GenericFile* f = gFileSystem->openRead(name, kDirAssets, true)) {
                char chunk[256];
                // Zero or a negative result ends the loop.
                while (gFileSystem->read(f, chunk, sizeof(chunk)) > 0) {}
                gFileSystem->close(f);
            }
        }
    }
    Array<String> listed;
    gFileSystem->listFiles("", "txt", listed, kDirAssets, true, true, true);
    // Pairs with the install above, so the next input starts with a new file system.
    FileSystem::destroy();
    return 0;
}
