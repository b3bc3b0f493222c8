// texbuild ASSET_FOLDER: writes the rtx and ctx chains of every TGA below the
// asset folder, so the staged program finds every texture file built and
// builds nothing at start. The two files get the TGA's modification time:
// neither is then newer than the other or older than its source.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/files/FileSystem.h"
#include "platform/mac/base/MacFileSystem.h"
#include "render/textures/TextureCtx.h"
#include "render/textures/TextureRtx.h"
#include "render/textures/TgaImage.h"

namespace {

// Takes one TGA name relative to kDirAssets through read, chain building, two saves and time
// stamping. The first stage that fails is printed to stderr and ends the work on that texture.
bool build(const String& name)
{
    TgaImage tga;
    if (!readTgaImage(tga, name)) {
        std::fprintf(stderr, "texbuild: %s: %s\n", name.c_str(), tga.error.empty() ? "unreadable" : tga.error.c_str());
        return false;
    }
    TextureRtx rtx;
    if (!rtx.setImage(tga.pixels, tga.getWidth(), tga.getHeight(), tga.getBytesPerPixel(), true)) {
        std::fprintf(stderr, "texbuild: %s: %s\n", name.c_str(), rtx.getError().c_str());
        return false;
    }
    String rtxName = name;
    FileSystem::setExtension("rtx", rtxName);
    String ctxName = name;
    FileSystem::setExtension("ctx", ctxName);
    TextureCtx ctx;
    // The ctx is built from the rtx's chain, so both files hold the same mip levels. The || stops
    // at a failed rtx save, and the ctx is then not attempted.
    if (!rtx.save(rtxName, kDirAssets) || !ctx.save(rtx.getChain(), rtx.getWidth(), rtx.getHeight(),
                                                    rtx.getBytesPerPixel(), rtx.getMipCount(), ctxName, kDirAssets)) {
        std::fprintf(stderr, "texbuild: could not write the chains of %s\n", name.c_str());
        return false;
    }
    namespace fs = std::filesystem;
    // One error code serves the read and both stamps. The check inside the loop matters: a later
    // successful call would clear an earlier failure and hide it from the test below.
    std::error_code error;
    const fs::path source = gFileSystem->getFullPath(name, kDirAssets).c_str();
    const fs::file_time_type time = fs::last_write_time(source, error);
    for (const String& target : {rtxName, ctxName})
        if (!error)
            fs::last_write_time(gFileSystem->getFullPath(target, kDirAssets).c_str(), time, error);
    if (error) {
        std::fprintf(stderr, "texbuild: %s: %s\n", name.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: texbuild ASSET_FOLDER\n");
        return 2;
    }
    // build() reaches the disk through gFileSystem, so the install and the asset directory must
    // come before the loop.
    FileSystem::install(new MacFileSystem, "Assets");
    gFileSystem->setDirectory(kDirAssets, std::filesystem::absolute(argv[1]).string());
    Array<String> names;
    gFileSystem->listFiles("", "tga", names, kDirAssets, true, true, true);
    // A failed texture does not stop the rest; it only turns the exit code to 1.
    bool ok = true;
    int built = 0;
    for (String name : names) {
        // Turns a listed "/a/b.tga" into "a/b.tga", relative to the asset folder. The loop
        // variable is a copy, so the list itself stays unchanged.
        while (!name.empty() && name.front() == '/')
            name.erase(0, 1);
        if (build(name))
            ++built;
        else
            ok = false;
    }
    FileSystem::destroy();
    std::printf("texbuild: %d textures\n", built);
    return ok ? 0 : 1;
}
