// The platform's file system with its roots in a given folder, for tests,
// benchmarks and fuzz targets:
//   root/app                          application folder, holding Assets and User
//   root/data/Zornhold/{User,Assets}  writable user folder, per-user overrides
//   root/machine/Zornhold/Assets      machine-wide overrides
// No default install folder is searched for the parent game.
#pragma once

#include <string>
#include <utility>

#include "platform/mac/base/MacFileSystem.h"

class TestFileSystem : public MacFileSystem {
public:
    explicit TestFileSystem(std::string root) : root_(std::move(root)) { setDefaultParentGameDir(String()); }
    void setRoots(const String& assetRootName) override
    {
        setDirectory(kDirApplication, root_ + "/app");
        setDirectory(kDirAssets, root_ + "/app/" + assetRootName);
        setDirectory(kDirUserReadOnly, root_ + "/app/User");
        setDirectory(kDirUser, root_ + "/data/Zornhold/User");
        setDirectory(kDirUserOverride, root_ + "/data/Zornhold/Assets");
        setDirectory(kDirMachineOverride, root_ + "/machine/Zornhold/Assets");
    }

private:
    std::string root_;
};
