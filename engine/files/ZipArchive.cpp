#include "engine/files/ZipArchive.h"

#include <cstring>
#include <sys/stat.h>
#include <unordered_set>

#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kLowBits = 0x7f7f7f7f7f7f7f7full;

uint64_t repeated(unsigned char c) { return 0x0101010101010101ull * c; }

// Eight bytes at once with A to Z lowered and everything else kept.
uint64_t lowerWord(uint64_t x)
{
    const uint64_t low = x & kLowBits;
    const uint64_t atLeastA = low + repeated(0x80 - 'A');
    const uint64_t aboveZ = low + repeated(0x80 - 'Z' - 1);
    const uint64_t upper = ~x & atLeastA & ~aboveZ & kHighBits;
    return x | (upper >> 2);
}

uint64_t loadWord(const char* p, size_t n)
{
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    return w;
}

uint64_t mix(uint64_t h, uint64_t w)
{
    h ^= w;
    h *= 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
}

} // namespace

// The name hash of the index sums bytes and collides far too often to key a
// table by itself; this one mixes the lowered bytes a word at a time.
size_t NoCaseHash::operator()(const String& s) const
{
    const char* p = s.data();
    size_t n = s.size();
    uint64_t h = 0x243f6a8885a308d3ull ^ n;
    for (; n >= 8; n -= 8, p += 8)
        h = mix(h, lowerWord(loadWord(p, 8)));
    if (n > 0)
        h = mix(h, lowerWord(loadWord(p, n)));
    return static_cast<size_t>(h);
}

bool NoCaseEqual::operator()(const String& a, const String& b) const
{
    if (a.size() != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    size_t n = a.size();
    for (; n >= 8; n -= 8, p += 8, q += 8)
        if (lowerWord(loadWord(p, 8)) != lowerWord(loadWord(q, 8)))
            return false;
    return n == 0 || lowerWord(loadWord(p, n)) == lowerWord(loadWord(q, n));
}

HashedName::HashedName(const String& n) : name(n), hash(NoCaseHash()(n)) {}

ZipArchive::~ZipArchive()
{
    for (unzFile& handle : sharedHandle)
        if (handle) {
            unzClose(handle);
            handle = nullptr;
        }
    index_.deleteMembers();
}

unzFile ZipArchive::openHandle() const { return path_.empty() ? nullptr : unzOpen64(path_.c_str()); }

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

FileInZip* ZipArchive::find(const HashedName& fullPath) const
{
    auto it = byName_.find(fullPath);
    return it == byName_.end() ? nullptr : it->second;
}

const std::vector<FileInZip*>* ZipArchive::folderEntries(const String& folder) const
{
    String key = folder;
    FileSystem::addTrailingSlash(key);
    auto it = byFolder_.find(key);
    return it == byFolder_.end() ? nullptr : &it->second;
}

void ZipArchive::listFiles(const String& folder, const String& extension, Array<String>& out, bool keepPath) const
{
    const std::vector<FileInZip*>* entries = folderEntries(folder);
    if (!entries)
        return;
    std::unordered_set<std::string> seen(out.begin(), out.end());
    for (FileInZip* entry : *entries) {
        if (entry->isFolder || !FileSystem::hasExtension(entry->fullPath, extension))
            continue;
        String name = keepPath ? entry->fullPath : FileSystem::stripDirectories(entry->fullPath);
        if (seen.insert(name).second)
            out.push_back(name);
    }
}

void ZipArchive::listDirectories(const String& folder, Array<String>& out) const
{
    const std::vector<FileInZip*>* entries = folderEntries(folder);
    if (!entries)
        return;
    std::unordered_set<std::string> seen(out.begin(), out.end());
    for (FileInZip* entry : *entries) {
        if (!entry->isFolder)
            continue;
        String own = entry->fullPath;
        FileSystem::removeTrailingSlash(own);
        String name = FileSystem::stripDirectories(own) + "/";
        if (seen.insert(name).second)
            out.push_back(name);
    }
}
