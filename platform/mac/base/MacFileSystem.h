// The file system's platform half: root folders, directory listings and
// case-blind path resolution, on the host layer.
#pragma once

#include "engine/files/FileSystem.h"

class MacFileSystem : public FileSystem {
public:
    // Where an installed parent game is looked for first.
    static constexpr const char* kDefaultParentGameDir = "/usr/share/games/Zornhold";
    // Below the user's and the machine's data folders.
    static constexpr const char* kUserFolder = "Zornhold/User";
    static constexpr const char* kAssetOverrideFolder = "Zornhold/Assets";

    MacFileSystem();

    void listDirectories(const String& folder, Array<String>& out, int kind) override;
    void listFiles(const String& folder, const String& extension, Array<String>& out, int kind, bool recurse,
                   bool keepPath, bool stripPrefix) override;
    void setRoots(const String& assetRootName) override;
    String resolveForReading(const String& path, FileStatus* status = nullptr) override;
    String resolveForWriting(const String& path) override;

private:
    void listFilesIn(const String& folder, const String& extension, Array<String>& out, int kind, bool recurse,
                     bool keepPath, int depth);
    String archivePath(const String& folder, int kind) const;
};
