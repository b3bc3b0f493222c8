#include "engine/files/ZipArchive.h"

#include <cstring>
#include <sys/stat.h>
#include <unordered_set>

#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"

size_t NoCaseHash::operator()(const String& s) const
{
    // FNV-1a over the lower-cased bytes: the name hash of the index sums bytes
    // and collides far too often to key a table by itself.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= static_cast<uint64_t>(asciiLower(c));
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

ZipArchive::~ZipArchive()
{
    for (unzFile& handle : sharedHandle)
        if (handle) {
            unzClose(handle);
            handle = nullptr;
        }
    index_.deleteMembers();
}

unzFile ZipArchive::openHandle() const
{
    return path_.empty() ? nullptr : unzOpen64(path_.c_str());
}

bool ZipArchive::plausible(const unz_file_info64& info, uint64_t archiveSize) const
{
    if (info.uncompressed_size > static_cast<uint64_t>(kMaxEntrySize))
        return false;
    if (info.compressed_size > archiveSize)
        return false;
    if (info.compression_method == 0)
        return info.uncompressed_size == info.compressed_size || (info.flag & 1) != 0;
    if (info.compression_method == Z_DEFLATED)
        return info.uncompressed_size <= info.compressed_size * kMaxDeflateRatio + 64;
    return true; // other methods fail when opened
}

bool ZipArchive::open(const String& path, const String& assetFolder)
{
    path_ = path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    const uint64_t archiveSize = static_cast<uint64_t>(st.st_size);

    unzFile handle = unzOpen64(path.c_str());
    if (!handle)
        return false;
    sharedHandle[0] = handle;

    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle, &global) != UNZ_OK)
        return false;
    entryCount_ = global.number_entry > 0x7fffffffu ? 0x7fffffff : static_cast<int>(global.number_entry);
    commentLength_ = static_cast<int>(global.size_comment);

    int refused = 0;
    if (unzGoToFirstFile(handle) == UNZ_OK) {
        for (int i = 0; i < entryCount_; ++i) {
            if (i > 0 && unzGoToNextFile(handle) != UNZ_OK)
                break;
            unz_file_info64 info{};
            char name[512];
            if (unzGetCurrentFileInfo64(handle, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
                break;
            name[sizeof(name) - 1] = '\0';
            unz64_file_pos position{};
            if (unzGetFilePos64(handle, &position) != UNZ_OK)
                break;
            if (!plausible(info, archiveSize)) {
                ++refused;
                continue;
            }

            auto* entry = new FileInZip;
            entry->fullPath = assetFolder + "/" + name;
            entry->info = info;
            entry->position = position;
            entry->indexHandle = handle;
            entry->archive = this;
            entry->isFolder = FileSystem::getExtension(entry->fullPath).empty() && info.compressed_size == 0;
            String folder = FileSystem::getDirectoryPart(entry->fullPath);
            if (entry->isFolder)
                folder = FileSystem::getDirectoryPart(folder);
            entry->folder = folder + "/";
            entry->folderHash = entry->folder.getHash();
            index_.emplace(static_cast<int32_t>(entry->fullPath.getHash()), entry);
            byName_.emplace(entry->fullPath, entry);
        }
    }
    if (refused > 0)
        reportWarning("Archive %s: %d damaged entries ignored\n", path.c_str(), refused);
    for (auto& [hash, entry] : index_)
        byFolder_[entry->folder].push_back(entry);
    return true;
}

FileInZip* ZipArchive::find(const String& fullPath) const
{
    auto it = byName_.find(fullPath);
    return it == byName_.end() ? nullptr : it->second;
}

void ZipArchive::listFiles(const String& folder, const String& extension, Array<String>& out, bool keepPath) const
{
    String key = folder;
    FileSystem::addTrailingSlash(key);
    auto it = byFolder_.find(key);
    if (it == byFolder_.end())
        return;
    std::unordered_set<std::string> seen(out.begin(), out.end());
    for (FileInZip* entry : it->second) {
        if (entry->isFolder || !FileSystem::hasExtension(entry->fullPath, extension))
            continue;
        String name = keepPath ? entry->fullPath : FileSystem::stripDirectories(entry->fullPath);
        if (seen.insert(name).second)
            out.push_back(name);
    }
}

void ZipArchive::listDirectories(const String& folder, Array<String>& out) const
{
    String key = folder;
    FileSystem::addTrailingSlash(key);
    auto it = byFolder_.find(key);
    if (it == byFolder_.end())
        return;
    std::unordered_set<std::string> seen(out.begin(), out.end());
    for (FileInZip* entry : it->second) {
        if (!entry->isFolder)
            continue;
        String own = entry->fullPath;
        FileSystem::removeTrailingSlash(own);
        String name = FileSystem::stripDirectories(own) + "/";
        if (seen.insert(name).second)
            out.push_back(name);
    }
}
