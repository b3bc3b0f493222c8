// One opened asset archive and its entries, indexed once by the name hash of
// their full paths. Entries are opened at their stored position, without
// searching the archive's directory again.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <minizip/unzip.h>

#include "engine/core/Containers.h"
#include "engine/core/NoCaseHash.h"
#include "engine/core/String.h"

class ZipArchive;

class FileInZip {
public:
    String fullPath; // asset folder + "/" + the name inside the archive
    String folder;   // fullPath up to its last "/", with "/" appended
    uint32_t folderHash = 0;
    unzFile indexHandle = nullptr;
    unz_file_info64 info{};
    unz64_file_pos position{};
    ZipArchive* archive = nullptr;
    bool isFolder = false; // no extension and nothing stored
};

class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Indexes the archive at path, its entries named under assetFolder. An entry
    // that cannot be read ends the indexing; the entries read so far stay. An
    // entry that would expand beyond what any asset needs is refused with a
    // warning naming it. False when the archive cannot be opened: openError
    // tells why (an errno value, 0 when the file is no archive).
    [[nodiscard]] bool open(const String& path, const String& assetFolder);
    int openError() const { return openError_; }

    FileInZip* find(const String& fullPath) const { return find(HashedName(fullPath)); }
    FileInZip* find(const HashedName& fullPath) const;
    // A new reading handle on the archive, owned by the caller; null when it
    // cannot be opened. Every handle reads the archive's one descriptor at its
    // own position, through a small cache of blocks.
    unzFile openHandle();

    // Names already in out are not added again.
    void listFiles(const String& folder, const String& extension, Array<String>& out, bool keepPath) const;
    void listDirectories(const String& folder, Array<String>& out) const;

    const String& getPath() const { return path_; }
    // Every indexed entry in listing order.
    const AssociativeMap<int32_t, FileInZip*>& entries() const { return index_; }
    int entryCount() const { return entryCount_; }
    int indexedCount() const { return static_cast<int>(index_.size()); }

    // The shared handles, one for the main thread and one for the loader thread
    // (slots 0 and 1), opened on first use. A slot is busy while an entry is open on it.
    static constexpr int kSharedSlots = 2;
    unzFile sharedHandle[kSharedSlots] = {nullptr, nullptr};
    bool sharedBusy[kSharedSlots] = {false, false};

    // Sizes no honest archive holds are refused at indexing. Deflate cannot
    // expand more than about 1032 times; a large entry near that is a bomb,
    // not a texture, so above kLargeEntry the ratio must stay far lower.
    static constexpr int64_t kDefaultMaxEntrySize = 256ll << 20;
    static constexpr int64_t kMaxDeflateRatio = 1032;
    static constexpr int64_t kLargeEntry = 16ll << 20;
    static constexpr int64_t kMaxLargeEntryRatio = 64;
    // The most one entry may expand to, for every archive opened afterwards.
    static void setMaxEntrySize(int64_t bytes);
    static int64_t getMaxEntrySize();

    struct Stream;

private:
    // Why the entry cannot be one, or null when it is plausible.
    const char* refusal(const unz_file_info64& info, uint64_t archiveSize) const;
    // The bound the refused entry's expanded size was held against, in bytes.
    int64_t refusalLimit(const unz_file_info64& info, uint64_t archiveSize) const;
    const std::vector<FileInZip*>* folderEntries(const String& folder) const;
    void compactTables();

    String path_;
    int fd_ = -1;
    uint64_t size_ = 0;
    int openError_ = 0;
    int entryCount_ = 0;
    int commentLength_ = 0;
    // Ordered by the name hash taken as signed, equal hashes in indexing order: the listing order.
    AssociativeMap<int32_t, FileInZip*> index_;
    // The entries themselves, side by side.
    std::vector<FileInZip> storage_;
    std::unordered_map<String, FileInZip*, NoCaseHash, NoCaseEqual> byName_;
    // Entries of each folder, in listing order.
    std::unordered_map<String, std::vector<FileInZip*>, NoCaseHash, NoCaseEqual> byFolder_;
};
