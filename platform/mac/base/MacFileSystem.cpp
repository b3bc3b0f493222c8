/*
 * Maps the engine's directory kinds to real folders and lists their contents from disk and from
 * archives together. setRoots must run before the listings, since they build their paths from the
 * directories it sets. Listings append to the caller's array, disk entries first and archive
 * entries after them. A recursive listing walks subfolders through listFilesIn, which calls
 * listDirectories at each level and drops repeated names.
 */
#include "platform/mac/base/MacFileSystem.h"

#include "platform/host/Folders.h"

namespace {
// Listing recursion stops here; only a link loop could go deeper, and links are not followed.
constexpr int kMaxListDepth = 64;
} // namespace

MacFileSystem::MacFileSystem() { setDefaultParentGameDir(kDefaultParentGameDir); }

String MacFileSystem::resolveForReading(const String& path, FileStatus* status)
{
    if (!status)
        return host::resolveForReading(path);
    // The host's status is copied field by field into the engine's own type; without a status
    // pointer the shorter call above suffices.
    host::PathStatus found;
    String resolved = host::resolveForReading(path, &found);
    status->exists = found.exists;
    status->regular = found.regular;
    status->folder = found.folder;
    status->size = found.size;
    status->modified = found.modified;
    return resolved;
}

String MacFileSystem::resolveForWriting(const String& path) { return host::resolveForWriting(path); }

void MacFileSystem::setRoots(const String& assetRootName)
{
    // Read before the working directory moves to "/" below. A second call would therefore find "/"
    // and fall back to the executable's folder.
    String base = host::currentDirectory(1022);
    if (base.empty() || base == "/")
        base = host::executableFolder();
    normalizeSlashes(base);
    setDirectory(kDirApplication, base);
    host::setCurrentDirectory("/");

    setDirectory(kDirAssets, base + "/" + assetRootName);
    setDirectory(kDirUserReadOnly, base + "/User");

    const String userData = host::userDataFolder();
    if (!userData.empty()) {
        setDirectory(kDirUser, userData + "/" + kUserFolder);
        setDirectory(kDirUserOverride, userData + "/" + kAssetOverrideFolder);
    } else {
        // With no user data folder, user files share the read-only user folder and the override
        // directory is left empty.
        setDirectory(kDirUser, getDirectory(kDirUserReadOnly));
        setDirectory(kDirUserOverride, String());
    }
    const String machineData = host::machineDataFolder();
    setDirectory(kDirMachineOverride, machineData.empty() ? String() : machineData + "/" + kAssetOverrideFolder);
}

void MacFileSystem::listDirectories(const String& folder, Array<String>& out, int kind)
{
    // A folder found both on disk and in an archive can be appended twice; listFilesIn filters
    // such repeats itself. A failed disk listing still leaves the archives to be searched.
    const String path = getDirectory(kind) + "/" + folder;
    std::vector<host::FolderEntry> entries;
    if (host::listFolder(resolveForReading(path + "/"), entries))
        for (const host::FolderEntry& e : entries)
            if (e.isFolder)
                out.push_back(e.name);
    listArchiveDirectories(path, out);
}

String MacFileSystem::archivePath(const String& folder, int kind) const
{
    // Kinds other than the assets and the read-only user folder, the override kinds among them,
    // are looked up in archives under the user directory.
    const int baseKind = kind == kDirAssets ? kDirAssets : kind == kDirUserReadOnly ? kDirUserReadOnly : kDirUser;
    String path = getDirectory(baseKind) + "/";
    if (!folder.empty())
        path += folder;
    return path;
}

void MacFileSystem::listFiles(const String& folder, const String& extension, Array<String>& out, int kind, bool recurse,
                              bool keepPath, bool stripPrefix)
{
    listFilesIn(folder, extension, out, kind, recurse, keepPath, 0);
    if (!stripPrefix)
        return;
    // Stripping runs over the whole array, so names the caller had already put in it are
    // normalised and stripped too.
    String prefix = archivePath(folder, kind);
    removeTrailingSlash(prefix);
    for (String& name : out) {
        normalizeSlashes(name);
        stripDirectoryPrefix(prefix, name);
    }
}

void MacFileSystem::listFilesIn(const String& folder, const String& extension, Array<String>& out, int kind,
                                bool recurse, bool keepPath, int depth)
{
    String dir = getDirectory(kind) + "/";
    if (!folder.empty())
        dir += folder + "/";
    std::vector<host::FolderEntry> entries;
    if (host::listFolder(resolveForReading(dir), entries))
        for (const host::FolderEntry& e : entries)
            if (hasExtension(e.name, extension))
                out.push_back(keepPath ? folder + "/" + e.name : String(e.name));

    listArchiveFiles(archivePath(folder, kind), extension, out, keepPath);

    // The check comes after this level's files are added, so depths 0 to 64 are listed and nothing
    // below them.
    if (!recurse || depth >= kMaxListDepth)
        return;
    Array<String> subfolders;
    listDirectories(folder, subfolders, kind);
    Array<String> listed;
    for (const String& sub : subfolders) {
        // A folder both on disk and in an archive is listed once: its listing covers both.
        String bare = sub;
        // Compared without the trailing slash or case, so "Maps/" and "maps" count as one folder.
        // With folder "data", the first of them is walked as "data/Maps".
        removeTrailingSlash(bare);
        bool seen = false;
        for (const String& l : listed)
            seen = seen || l.compareNoCase(bare) == 0;
        if (seen)
            continue;
        listed.push_back(bare);
        String path = folder;
        if (!path.empty())
            addTrailingSlash(path);
        path += bare;
        listFilesIn(path, extension, out, kind, true, keepPath, depth + 1);
    }
}
