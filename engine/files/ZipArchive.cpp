/*
 * Opens one asset archive, indexes its entries in memory and answers lookups and folder listings
 * from that index. The zip library reads through the stream functions here, which use pread at a
 * position kept per handle, so handles share one descriptor without moving each other's place.
 * Opening walks the archive's directory, drops entries whose sizes are implausible, copies the
 * rest into one vector and then builds the lookup tables over it. The tables hold pointers into
 * that vector, so it must not change size once they are built. Lookups and listings find nothing
 * until opening has succeeded.
 */
#include "engine/files/ZipArchive.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"

namespace {

// One limit for all archives; atomic, so it can be set on one thread while another is indexing.
std::atomic<int64_t> gMaxEntrySize{ZipArchive::kDefaultMaxEntrySize};

// Warnings per archive before the rest are only counted.
constexpr int kNamedRefusals = 10;

} // namespace

// One reading handle's view of the archive: a position in the archive's
// descriptor and a few cached blocks, since the zip library reads headers a
// field at a time.
struct ZipArchive::Stream {
    static constexpr int kBlockSize = 8192;
    static constexpr int kBlocks = 2;

    // Borrowed from the archive: closing a stream leaves it open, and the archive's destructor
    // closes it.
    int fd = -1;
    uint64_t size = 0;
    uint64_t position = 0;
    // The errno of a failed read, or 0 when the file ended before its recorded size; a later
    // successful read does not clear it.
    int error = 0;
    struct Block {
        // Marks an empty block: no real start equals it, since starts are multiples of kBlockSize.
        uint64_t start = UINT64_MAX;
        int length = 0;
        unsigned char bytes[kBlockSize];
    };
    Block blocks[kBlocks];
    int next = 0; // the block the next miss replaces

    // Bytes from the position on, through the cache; a large read goes straight to the file.
    unsigned long read(unsigned char* out, unsigned long count)
    {
        unsigned long done = 0;
        while (done < count && position < size) {
            const unsigned long want = count - done;
            // A direct read may come back short, and the loop then goes on with what is left. If
            // 20000 bytes are wanted and 12000 arrive, the remaining 8000 are below the block size
            // and go through the cache.
            if (want >= static_cast<unsigned long>(kBlockSize)) {
                const ssize_t n = pread(fd, out + done, want, static_cast<off_t>(position));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    error = n < 0 ? errno : 0;
                    break;
                }
                done += static_cast<unsigned long>(n);
                position += static_cast<uint64_t>(n);
                continue;
            }
            // Rounds down to a block boundary. Position 20000 gives start 16384 and offset 3616,
            // so this block can supply up to 4576 bytes and the next turn of the loop fetches the
            // following block.
            const uint64_t start = position / kBlockSize * kBlockSize;
            Block* block = nullptr;
            for (Block& b : blocks)
                if (b.start == start)
                    block = &b;
            if (!block) {
                block = &blocks[next];
                next = (next + 1) % kBlocks;
                ssize_t n;
                do
                    n = pread(fd, block->bytes, kBlockSize, static_cast<off_t>(start));
                while (n < 0 && errno == EINTR);
                if (n <= 0) {
                    error = n < 0 ? errno : 0;
                    // The slot may still carry the start of the block it held before, so it is
                    // marked empty rather than left to match a later read.
                    block->start = UINT64_MAX;
                    break;
                }
                block->start = start;
                block->length = static_cast<int>(n);
            }
            // A block cut short by the end of the file may not reach the position. Stopping here
            // keeps the subtraction below above zero; a negative result would turn into a huge
            // unsigned count.
            const uint64_t offset = position - start;
            if (offset >= static_cast<uint64_t>(block->length))
                break;
            const unsigned long take =
                std::min<unsigned long>(want, static_cast<unsigned long>(block->length - static_cast<int>(offset)));
            std::memcpy(out + done, block->bytes + offset, take);
            done += take;
            position += take;
        }
        return done;
    }
};

namespace {

voidpf streamOpen(voidpf opaque, const void*, int mode)
{
    auto* archive = static_cast<ZipArchive::Stream*>(opaque);
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !archive)
        return nullptr;
    // A failed allocation becomes a null return, which the zip library treats as a failed open,
    // instead of an exception thrown through its C code.
    auto* stream = new (std::nothrow) ZipArchive::Stream;
    if (!stream)
        return nullptr;
    stream->fd = archive->fd;
    stream->size = archive->size;
    return stream;
}

uLong streamRead(voidpf, voidpf handle, void* buffer, uLong size)
{
    return static_cast<ZipArchive::Stream*>(handle)->read(static_cast<unsigned char*>(buffer), size);
}

uLong streamWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T streamTell(voidpf, voidpf handle) { return static_cast<ZipArchive::Stream*>(handle)->position; }

long streamSeek(voidpf, voidpf handle, ZPOS64_T offset, int origin)
{
    auto* stream = static_cast<ZipArchive::Stream*>(handle);
    uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = stream->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = stream->size; break;
    default: return -1;
    }
    // The offset is unsigned, so a step backwards arrives as a wrapped value and the addition
    // wraps it back to the right place. A position past the end is accepted; reads from there
    // return 0 bytes.
    stream->position = base + offset;
    return 0;
}

int streamClose(voidpf, voidpf handle)
{
    delete static_cast<ZipArchive::Stream*>(handle);
    return 0;
}

int streamError(voidpf, voidpf handle) { return static_cast<ZipArchive::Stream*>(handle)->error; }

} // namespace

// Zero or a negative value restores the default limit.
void ZipArchive::setMaxEntrySize(int64_t bytes) { gMaxEntrySize.store(bytes > 0 ? bytes : kDefaultMaxEntrySize); }

int64_t ZipArchive::getMaxEntrySize() { return gMaxEntrySize.load(); }

ZipArchive::~ZipArchive()
{
    // The handles go before the descriptor, because their streams read through it. Handles given
    // out by openHandle are not closed here; their owners must be done with them before the
    // archive is deleted.
    for (unzFile& handle : sharedHandle)
        if (handle) {
            unzClose(handle);
            handle = nullptr;
        }
    if (fd_ >= 0)
        ::close(fd_);
}

unzFile ZipArchive::openHandle()
{
    if (fd_ < 0)
        return nullptr;
    // The template stream the open function copies the descriptor and size from.
    Stream source;
    source.fd = fd_;
    source.size = size_;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = streamOpen;
    functions.zread_file = streamRead;
    functions.zwrite_file = streamWrite;
    functions.ztell64_file = streamTell;
    functions.zseek64_file = streamSeek;
    functions.zclose_file = streamClose;
    functions.zerror_file = streamError;
    // Points to a local object, which is enough because streamOpen copies from it during the call
    // below. The other callbacks must keep ignoring this argument, as it dangles once this
    // function returns.
    functions.opaque = &source;
    return unzOpen2_64(path_.c_str(), &functions);
}

const char* ZipArchive::refusal(const unz_file_info64& info, uint64_t archiveSize) const
{
    const uint64_t expanded = info.uncompressed_size;
    if (expanded > static_cast<uint64_t>(getMaxEntrySize()))
        return "expands beyond the limit of an asset";
    if (info.compressed_size > archiveSize)
        return "claims more bytes than the archive holds";
    if (info.compression_method == 0) {
        // Stored data has equal sizes unless flag bit 0 marks it as encrypted, since encryption
        // adds bytes of its own.
        if (expanded == info.compressed_size || (info.flag & 1) != 0)
            return nullptr;
        return "stored with two sizes";
    }
    if (info.compression_method == Z_DEFLATED) {
        // An entry of 100 compressed bytes may expand to 100 * 1032 + 64 = 103264 bytes. One
        // expanding to 20 MiB is above kLargeEntry, so the ratio is 64 and it needs at least
        // 327679 compressed bytes. The added 64 leaves room for tiny entries.
        const uint64_t ratio = expanded > static_cast<uint64_t>(kLargeEntry) ? kMaxLargeEntryRatio : kMaxDeflateRatio;
        if (expanded > info.compressed_size * ratio + 64)
            return "expands more than its compression can";
    }
    return nullptr; // other methods fail when opened
}

// Repeats the size tests of refusal in the same order; a change to one needs the same change in
// the other, or the warning quotes the wrong bound.
int64_t ZipArchive::refusalLimit(const unz_file_info64& info, uint64_t archiveSize) const
{
    const uint64_t expanded = info.uncompressed_size;
    if (expanded > static_cast<uint64_t>(getMaxEntrySize()))
        return getMaxEntrySize();
    if (info.compressed_size > archiveSize || info.compression_method == 0)
        return static_cast<int64_t>(std::min<uint64_t>(archiveSize, INT64_MAX));
    const uint64_t ratio = expanded > static_cast<uint64_t>(kLargeEntry) ? kMaxLargeEntryRatio : kMaxDeflateRatio;
    // The compressed size comes from the archive and may be anything, so the product is capped
    // before it can overflow.
    const uint64_t limit =
        info.compressed_size > (UINT64_MAX - 64) / ratio ? UINT64_MAX : info.compressed_size * ratio + 64;
    return static_cast<int64_t>(std::min<uint64_t>(limit, INT64_MAX));
}

// Meant to be called once per object, since it takes over the descriptor and the first shared
// handle without releasing earlier ones. Once these are stored in members, a failing return leaves
// their release to the destructor.
bool ZipArchive::open(const String& path, const String& assetFolder)
{
    path_ = path;
    openError_ = 0;
    // Only a regular file: opening a named pipe would block start-up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openError_ = errno;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    const uint64_t archiveSize = size_;

    unzFile handle = openHandle();
    if (!handle)
        return false;
    sharedHandle[0] = handle;

    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle, &global) != UNZ_OK)
        return false;
    entryCount_ = global.number_entry > 0x7fffffffu ? 0x7fffffff : static_cast<int>(global.number_entry);
    commentLength_ = static_cast<int>(global.size_comment);

    struct Read {
        String name;
        unz_file_info64 info;
        unz64_file_pos position;
    };
    // Collected here first, so that storage_ can be given its final size before any pointer into
    // it is taken.
    std::vector<Read> read;
    int refused = 0;
    if (unzGoToFirstFile(handle) == UNZ_OK) {
        for (int i = 0; i < entryCount_; ++i) {
            if (i > 0 && unzGoToNextFile(handle) != UNZ_OK)
                break;
            unz_file_info64 info{};
            char name[512];
            if (unzGetCurrentFileInfo64(handle, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
                break;
            // The library adds no terminator when a name fills the space it was given, so this
            // ends it; a longer name is cut to 511 bytes.
            name[sizeof(name) - 1] = '\0';
            // Remembered so that the entry can later be reached directly, without walking the
            // directory.
            unz64_file_pos position{};
            if (unzGetFilePos64(handle, &position) != UNZ_OK)
                break;
            if (const char* why = refusal(info, archiveSize)) {
                // The limit stands beside the size it was measured against.
                if (++refused <= kNamedRefusals)
                    reportWarning("Archive %s: entry %s %s (%llu bytes, the limit %lld); ignored\n", path.c_str(), name,
                                  why, static_cast<unsigned long long>(info.uncompressed_size),
                                  static_cast<long long>(refusalLimit(info, archiveSize)));
                continue;
            }
            read.push_back(Read{String(name), info, position});
        }
    }
    if (refused > kNamedRefusals)
        reportWarning("Archive %s: %d more damaged entries ignored\n", path.c_str(), refused - kNamedRefusals);

    // Side by side, in reading order, and the tables built once over them:
    // lookups then walk memory that lies together.
    storage_.resize(read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        FileInZip& entry = storage_[i];
        entry.fullPath = assetFolder + "/" + read[i].name;
        entry.info = read[i].info;
        entry.position = read[i].position;
        entry.indexHandle = handle;
        entry.archive = this;
        // An empty file without an extension also counts as a folder by this test.
        entry.isFolder = FileSystem::getExtension(entry.fullPath).empty() && entry.info.compressed_size == 0;
        String folder = FileSystem::getDirectoryPart(entry.fullPath);
        // A folder's path ends in "/", so the first step only removes that slash. The second finds
        // the parent: "assets/maps/textures/" is filed under "assets/maps/".
        if (entry.isFolder)
            folder = FileSystem::getDirectoryPart(folder);
        entry.folder = folder + "/";
        entry.folderHash = entry.folder.getHash();
    }
    compactTables();
    return true;
}

void ZipArchive::compactTables()
{
    index_.clear();
    byName_.clear();
    byFolder_.clear();
    byName_.reserve(storage_.size());
    for (FileInZip& entry : storage_) {
        // Filled before byFolder_, which is built by walking it and so takes over its order.
        index_.emplace(static_cast<int32_t>(entry.fullPath.getHash()), &entry);
        // emplace keeps the entry already there, so of several entries with equal names find
        // returns the first one indexed.
        byName_.emplace(entry.fullPath, &entry);
    }
    for (auto& [hash, entry] : index_)
        byFolder_[entry->folder].push_back(entry);
}

FileInZip* ZipArchive::find(const HashedName& fullPath) const
{
    // The result points into storage_, so it belongs to the archive and is valid only as long as
    // the archive lives.
    auto it = byName_.find(fullPath);
    return it == byName_.end() ? nullptr : it->second;
}

const std::vector<FileInZip*>* ZipArchive::folderEntries(const String& folder) const
{
    // The keys of byFolder_ end in "/", so the slash is added to a copy and callers may pass the
    // folder with or without it.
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
    // Starts with what out already holds, so one list can be gathered over several archives. Names
    // are compared exactly here: two that differ in case are both kept.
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
        // The slash has to go first, or nothing would follow the last one: "assets/maps/" becomes
        // "assets/maps", then "maps", and is listed as "maps/".
        String own = entry->fullPath;
        FileSystem::removeTrailingSlash(own);
        String name = FileSystem::stripDirectories(own) + "/";
        if (seen.insert(name).second)
            out.push_back(name);
    }
}
