// One opened asset archive and its entries, indexed once by the name hash of
// their full paths. Entries are opened at their stored position, without
// searching the archive's directory again.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <minizip/unzip.h>

#include "engine/core/Containers.h"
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

// A name with its case-blind hash worked out once, to look it up in several archives.
struct HashedName {
    explicit HashedName(const String& n);
    const String& name;
    size_t hash;
};

// Case-blind hashing and comparison of whole names, for the lookup tables.
struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(const String& s) const;
    size_t operator()(const HashedName& h) const { return h.hash; }
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(const String& a, const String& b) const;
    bool operator()(const HashedName& a, const String& b) const { return (*this)(a.name, b); }
    bool operator()(const String& a, const HashedName& b) const { return (*this)(a, b.name); }
};

class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Indexes the archive at path, its entries named under assetFolder. An entry
    // that cannot be read ends the indexing; the entries read so far stay.
    bool open(const String& path, const String& assetFolder);

    FileInZip* find(const String& fullPath) const { return find(HashedName(fullPath)); }
    FileInZip* find(const HashedName& fullPath) const;
    // A new reading handle on the archive, owned by the caller; null when it cannot be opened.
    unzFile openHandle() const;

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

    // Sizes no honest archive holds are refused at indexing.
    static constexpr int64_t kMaxEntrySize = 0x7fffffff;
    static constexpr int64_t kMaxDeflateRatio = 1032;

private:
    bool plausible(const unz_file_info64& info, uint64_t archiveSize) const;
    const std::vector<FileInZip*>* folderEntries(const String& folder) const;

    String path_;
    int entryCount_ = 0;
    int commentLength_ = 0;
    // Ordered by the name hash taken as signed, equal hashes in indexing order: the listing order.
    AssociativeMap<int32_t, FileInZip*> index_;
    std::unordered_map<String, FileInZip*, NoCaseHash, NoCaseEqual> byName_;
    // Entries of each folder, in listing order.
    std::unordered_map<String, std::vector<FileInZip*>, NoCaseHash, NoCaseEqual> byFolder_;
};
