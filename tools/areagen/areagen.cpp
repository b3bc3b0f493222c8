// areagen ASSET_FOLDER SYSTEM_DATABASE: writes the sample area files below the
// asset folder, with blocks of the size the GameSystem entry of the database file names.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "game/world/AreaResource.h"
#include "platform/mac/base/MacFileSystem.h"
#include "tools/areagen/SampleAreas.h"

// Takes the block size from a short-lived Database, then builds the sample areas at that size and
// saves them through a FileSystem whose asset directory is the first argument. The database is
// destroyed before the file system is installed, so just two integers pass from one half to the
// other. A wrong argument count returns 2, a detected failure 1.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: areagen ASSET_FOLDER SYSTEM_DATABASE\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const std::string assets = fs::absolute(argv[1]).string();
    std::ifstream in(argv[2], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unopened file and an empty one both leave text empty and end here.
    if (text.empty()) {
        std::fprintf(stderr, "areagen: could not read %s\n", argv[2]);
        return 1;
    }
    Database::create();
    gDatabase->beginSubDatabase("system.gdb", 0, -1);
    gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
    const DatabaseEntry* system = gDatabase->findEntry("GameSystem");
    // A missing entry gives 0, which the check below refuses along with negative sizes.
    const int width = system ? system->getInt("BlockTileWidth") : 0;
    const int height = system ? system->getInt("BlockTileHeight") : 0;
    Database::destroy();
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "areagen: no block size in %s\n", argv[2]);
        return 1;
    }

    FileSystem::install(new MacFileSystem, "Assets");
    gFileSystem->setDirectory(kDirAssets, assets);
    // A failed save doesn't end the loop: the remaining areas are still tried, and the exit code
    // becomes 1.
    bool ok = true;
    for (const SampleAreaFile& file : sampleAreaFiles()) {
        std::unique_ptr<AreaResource> area(makeSampleArea(file, width, height));
        if (!area->save(file.path, kDirAssets)) {
            std::fprintf(stderr, "areagen: could not write %s\n", file.path.c_str());
            ok = false;
        }
    }
    FileSystem::destroy();
    return ok ? 0 : 1;
}
