/*
 * Finds, reads and writes the program's files by a name and a folder kind. An asset read tries the
 * user override folder, the machine override folder, the asset folder and at last the zip
 * archives, whose list order decides which copy of a name wins. An ordinary write goes to a
 * temporary file that takes the target's name once it is closed without an error. Open files sit
 * in one list that owns them, and that list, the archive handles and the override probes are used
 * under one lock, which has to be re-entrant. The parent game's folder has to be known before the
 * archives are opened.
 */
#include "engine/files/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/files/ZipArchive.h"
#include "engine/platform/CriticalSection.h"
#include "engine/platform/PlatformSystem.h"

FileSystem* gFileSystem = nullptr;

namespace {

// Each hook may be null: readSetting then gives an empty string, storeSetting drops the value and
// translatePath returns the path unchanged. They are atomic, so a hook can be exchanged while
// another thread calls through it.
std::atomic<FileSystem::SettingReader> gSettingReader{nullptr};
std::atomic<FileSystem::SettingWriter> gSettingWriter{nullptr};
std::atomic<FileSystem::PathTranslator> gPathTranslator{nullptr};

// Holds the folder where the parent game was last found. It is checked again at each start and
// emptied when the search fails.
constexpr const char* kParentGameSetting = "ParentGameDir";
constexpr const char* kMaxEntrySetting = "fs_maxArchiveEntryMB";

String readSetting(const char* name)
{
    FileSystem::SettingReader reader = gSettingReader.load();
    return reader ? reader(name) : String();
}

void storeSetting(const char* name, const String& value)
{
    if (FileSystem::SettingWriter writer = gSettingWriter.load())
        writer(name, value);
}

// Folds ASCII letters only. An empty prefix matches every text.
bool beginsWithNoCase(const String& text, const String& prefix)
{
    // Keeps the loop below from indexing past the end of a shorter text.
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(static_cast<unsigned char>(text[i])) != asciiLower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The path begins with the folder and a slash, in any case.
bool beginsWithFolderNoCase(const String& path, const String& folder)
{
    // The size test comes first, so the character after the folder exists when it is read. With
    // the folder "data", "Data/x" passes, while "Database/x" fails because its fifth character is
    // not a slash.
    return path.size() > folder.size() && path[folder.size()] == '/' && beginsWithNoCase(path, folder);
}

bool isLater(const FileTime& a, const FileTime& b)
{
    // Runs from the widest unit to the narrowest, so the first field that differs decides:
    // 10:59:59 is earlier than 11:00:00 because the hours settle it. Equal times are not later in
    // either direction.
    const int av[6] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const int bv[6] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i)
        if (av[i] != bv[i])
            return av[i] > bv[i];
    return false;
}

// Only a regular file is opened for reading: a named pipe or a device would
// block the open or the read for ever. The size comes back with the stream.
int openRegularDescriptor(const String& path, int64_t& size)
{
    // Stays -1 unless the path proves to be a regular file, so a caller can tell "no size" from an
    // empty file.
    size = -1;
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang here, before the type
    // check below could turn it away. The flag makes no difference to reads of a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Asks the open descriptor, not the path, so the type and size belong to the very file that
    // will be read, even if the name is given to another file meanwhile.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = static_cast<int64_t>(st.st_size);
    return fd;
}

FILE* openRegular(const String& path, int64_t& size)
{
    const int fd = openRegularDescriptor(path, size);
    if (fd < 0)
        return nullptr;
    // On success the stream owns the descriptor, and closing the stream closes both. On failure
    // the descriptor is still ours and has to be closed here.
    FILE* stream = fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        size = -1;
    }
    return stream;
}

// The name a whole-file write gives its temporary file: the target's name,
// this marker and six characters of mkstemp.
constexpr const char* kTempMarker = ".tmp-";
// Also the number of X characters beginReplace puts at the end of its template, and mkostemp
// demands six. If the two differed, the clean-up would no longer recognise the files.
constexpr int kTempSuffixLength = 6;

bool isStaleTempName(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t marker = std::strlen(kTempMarker);
    // At least one character has to stand before the marker, which also keeps the tail pointer
    // below inside the name.
    if (length <= marker + kTempSuffixLength)
        return false;
    // For "save.dat.tmp-a1B2c3" the length is 19, so the tail starts at 19 - 6 - 5 = 8, right on
    // the marker, and the six characters after it have to be letters or digits.
    const char* tail = name + length - kTempSuffixLength - marker;
    if (std::strncmp(tail, kTempMarker, marker) != 0)
        return false;
    for (const char* p = tail + marker; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

// Removes what whole-file writes left behind below folder; bounded, and links are not followed.
void removeStaleTemps(const String& folder, int depth, int& budget)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        // The budget is shared by the whole recursion and falls by one for every directory entry
        // read, "." and ".." included. Once it is below zero, the callers' loops stop at their
        // next entry too.
        if (--budget < 0)
            break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const String path = folder + "/" + name;
        struct stat st;
        // lstat describes a link itself and not its target, so a link matches neither branch below
        // and is left alone.
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // The starting folder has depth 0, so folders down to depth 8 are read.
            if (depth < 8)
                removeStaleTemps(path, depth + 1, budget);
        } else if (S_ISREG(st.st_mode) && isStaleTempName(name) && unlink(path.c_str()) == 0) {
            reportDeveloper("Removed %s, left by an interrupted save\n", path.c_str());
        }
    }
    closedir(dir);
}

} // namespace

namespace {

// Reads size bytes into data through read(buffer, count); false, with data
// empty and a line reported, when fewer arrive or the memory is not there.
template <class ReadFn>
bool readWhole(const String& name, int size, std::vector<char>& data, ReadFn read)
{
    data.clear();
    // A size of 0 gives false with no report, so an empty file counts as unread here.
    // readPackedData tests for that size beforehand because it accepts an empty file.
    if (size <= 0)
        return false;
    try {
        data.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        reportError("Not enough memory to read %s (%d bytes)\n", name.c_str(), size);
        return false;
    }
    const int got = read(data.data(), size);
    if (got != size) {
        reportError("Short read of %s: %d of %d bytes\n", name.c_str(), got, size);
        data.clear();
        return false;
    }
    return true;
}

// Up to count bytes of the descriptor, fewer only at its end or on an error.
int readDescriptor(int fd, char* buffer, int count)
{
    int got = 0;
    while (got < count) {
        // One read may bring less than was asked for, so the loop goes on from where the last one
        // stopped. A signal that interrupts the call is no error and the read is repeated; end of
        // file and real errors both end the loop, and the caller sees them as a short count.
        const ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(count - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<int>(n);
    }
    return got;
}

} // namespace

// ---------------------------------------------------------------- FileIO

FILE* FileIO::open(const String& path, const char* mode) { return std::fopen(path.c_str(), mode); }

void FileIO::close(FILE* stream)
{
    if (stream)
        std::fclose(stream);
}

int FileIO::read(FILE* stream, void* buffer, int size)
{
    if (!stream || !buffer || size <= 0)
        return 0;
    // With an element size of 1 the result is a number of bytes, so a partial read is counted
    // exactly.
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(size), stream));
}

int FileIO::write(FILE* stream, const void* buffer, int count)
{
    if (!stream || !buffer || count <= 0)
        return 0;
    return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(count), stream));
}

int FileIO::writeString(FILE* stream, const String& text) { return write(stream, text.data(), text.length()); }

bool FileIO::remove(const String& path) { return std::remove(path.c_str()) == 0; }

int FileIO::getSize(FILE* stream)
{
    if (!stream)
        return -1;
    const long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(stream);
    // Puts the reading position back before the result is judged, so a file too large for an int
    // is also left where the caller had it.
    std::fseek(stream, here, SEEK_SET);
    if (end < 0 || end > INT_MAX)
        return -1;
    return static_cast<int>(end);
}

int FileIO::getFileSize(const String& path)
{
    int64_t size = -1;
    FILE* stream = openRegular(path, size);
    if (!stream)
        return -1;
    close(stream);
    // A file larger than an int can hold gives -1, the same answer as a missing one.
    return size > INT_MAX ? -1 : static_cast<int>(size);
}

// Works on a plain path: no override folders, no archives, no statistics and no lock. An empty
// file gives false, as readWhole decides.
bool FileIO::readWholeFile(const String& path, std::vector<char>& data)
{
    data.clear();
    int64_t size = -1;
    FILE* stream = openRegular(path, size);
    if (!stream)
        return false;
    if (size > INT_MAX) {
        reportError("%s is too large to read\n", path.c_str());
        close(stream);
        return false;
    }
    const bool ok = readWhole(path, static_cast<int>(size), data,
                              [stream](char* buffer, int count) { return read(stream, buffer, count); });
    close(stream);
    return ok;
}

bool FileIO::getModifiedTime(const String& path, FileTime& time)
{
    // Cleared first, so a failure leaves a blank time and not the caller's old one.
    time = FileTime();
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    struct tm local {};
    if (!localtime_r(&st.st_mtime, &local))
        return false;
    time.second = local.tm_sec;
    time.minute = local.tm_min;
    time.hour = local.tm_hour;
    time.day = local.tm_mday;
    // Month and year keep the form of struct tm: months from 0 and years since 1900, in local
    // time. getFileTime brings archive dates to the same form so that the two kinds compare.
    time.month = local.tm_mon;
    time.year = local.tm_year;
    return true;
}

bool FileIO::isTimeLater(const FileTime& a, const FileTime& b) { return isLater(a, b); }

// ---------------------------------------------------------------- lifetime

FileSystem::FileSystem() : lock_(CriticalSection::create()) {}

FileSystem::~FileSystem()
{
    // Files go before the archives, since an open entry may be reading through a handle its
    // archive shares out. The lock goes last.
    for (GenericFile* file : openFiles_) {
        if (file->stream) {
            std::fclose(file->stream);
            // Never closed: the write did not finish, so the old file stays.
            if (!file->tempPath.empty())
                unlink(file->tempPath.c_str());
        } else if (file->handle) {
            // The entry is closed in both cases, but the handle only when this file opened it for
            // itself. A shared handle belongs to the archive.
            unzCloseCurrentFile(file->handle);
            if (file->ownsHandle)
                unzClose(file->handle);
        }
        delete file;
    }
    openFiles_.clear();
    archives_.deleteMembers();
    // Closing the descriptor also gives up the lock on the user folder.
    if (userFolderLock_ >= 0)
        ::close(userFolderLock_);
    delete lock_;
}

void FileSystem::install(FileSystem* fileSystem, const String& assetRootName)
{
    // Installing the same object again must not delete it. Any other object replaces and deletes
    // the old one, and null simply clears the global; from here on the global owns what it points
    // to.
    if (gFileSystem != fileSystem)
        delete gFileSystem;
    gFileSystem = fileSystem;
    if (fileSystem)
        fileSystem->setRoots(assetRootName);
}

void FileSystem::destroy()
{
    delete gFileSystem;
    gFileSystem = nullptr;
}

bool FileSystem::init()
{
    // Has to come before openArchives, which also lists the zip files of the parent game's folder.
    // When no parent game is found, no archive is opened.
    if (!findParentGameDir("zorn"))
        return false;
    openArchives();
    return true;
}

void FileSystem::printDirectories()
{
    reportLine("Asset dir - %s\n", assetDir_.c_str());
    reportLine("Asset writable dir - %s\n", machineOverrideDir_.c_str());
    reportLine("Asset user writable dir - %s\n", userOverrideDir_.c_str());
    reportLine("Readonly user dir - %s\n", userReadOnlyDir_.c_str());
    reportLine("Writable user dir - %s\n", userDir_.c_str());
}

void FileSystem::printStats()
{
    reportLine("\nFile System Stats\n");
    reportLine("-----------------\n");
    reportLine("Total Files opened   : %d\n", stats_.filesOpened);
    reportLine("Real Files opened    : %d\n", stats_.realFilesOpened);
    reportLine("Virtual Files opened : %d\n", stats_.archiveFilesOpened);
    reportLine("Bytes read    : %d\n", stats_.bytesRead);
    reportLine("Bytes written : %d\n", stats_.bytesWritten);
    CriticalSectionScope scope(lock_);
    // A file open by design until the end (the log) is no leak worth naming.
    bool anyOpen = false;
    for (GenericFile* file : openFiles_) {
        if (file->keptOpen)
            continue;
        reportLine("File %s still open\n", file->name.c_str());
        anyOpen = true;
    }
    if (!anyOpen)
        reportLine("No files are open\n");
    reportLine("-----------------\n");
}

void FileSystem::setSettingAccess(SettingReader reader, SettingWriter writer)
{
    gSettingReader.store(reader);
    gSettingWriter.store(writer);
}

void FileSystem::setPathTranslator(PathTranslator translator) { gPathTranslator.store(translator); }

String FileSystem::translatePath(const String& path) const
{
    PathTranslator translator = gPathTranslator.load();
    return translator ? translator(path) : path;
}

String FileSystem::namePath(const String& name, int kind) const
{
    // Only the name passes through the translator; the folder in front of it is used as
    // configured.
    return getDirectory(kind) + separator_ + translatePath(name);
}

String FileSystem::resolveForReading(const String& path, FileStatus* status)
{
    // A path that does not exist leaves the status at its defaults. stat follows links, so a link
    // to a regular file counts as regular.
    if (status) {
        *status = FileStatus();
        struct stat st;
        if (stat(path.c_str(), &st) == 0) {
            status->exists = true;
            status->regular = S_ISREG(st.st_mode);
            status->folder = S_ISDIR(st.st_mode);
            status->size = static_cast<int64_t>(st.st_size);
            // Nanoseconds since the epoch. The seconds are widened to 64 bits before the
            // multiplication, which a 32-bit number could not hold.
            status->modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
    }
    return path;
}

// Returns false in one case alone: somebody else holds the lock. Any other trouble is a warning at
// most and returns true, so the program goes on without a lock.
bool FileSystem::claimUserFolder()
{
    if (userFolderLock_ >= 0)
        return true;
    const String folder = resolveForWriting(getDirectory(kDirUser));
    if (folder.empty())
        return true;
    makeDirectory(folder, true);
    const String path = folder + "/" + kLockFileName;
    // O_CLOEXEC keeps the descriptor out of programs started from this one; an inherited copy
    // would hold the lock after this process had ended.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A folder that cannot hold the lock cannot hold the saves either; the writes will say so.
        reportWarning("Couldn't lock %s: %s\n", path.c_str(), std::strerror(errno));
        return true;
    }
    // LOCK_NB makes the call return at once instead of waiting for the other holder to finish.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Copied at once, because the close that follows may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        reportWarning("Couldn't lock %s: %s\n", path.c_str(), std::strerror(error));
        return true;
    }
    // The descriptor stays open for the life of the object, as the lock lasts only as long as it
    // does. The clean-up below must come after the lock is won: before that, a temporary file
    // could belong to a running program that is still writing it.
    userFolderLock_ = fd;
    int budget = 100000;
    removeStaleTemps(folder, 0, budget);
    return true;
}

void FileSystem::addStat(int& counter, int64_t amount)
{
    // The counters are for the statistics only: they stop at the largest int.
    if (amount <= 0)
        return;
    // Added in 64 bits so the sum itself cannot overflow: 2147483000 + 1000 gives 2147484000,
    // which is above the largest int and is stored as 2147483647.
    const int64_t sum = static_cast<int64_t>(counter) + amount;
    counter = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// ---------------------------------------------------------------- folders

const String& FileSystem::getDirectory(int kind) const
{
    // An unset user override falls back to the machine override, and that in turn to the asset
    // folder, so a write to either kind has somewhere to go. An unknown kind gives the user
    // folder.
    switch (kind) {
    case kDirAssets: return assetDir_;
    case kDirMachineOverride: return machineOverrideDir_.empty() ? assetDir_ : machineOverrideDir_;
    case kDirUserOverride: return !userOverrideDir_.empty() ? userOverrideDir_ : getDirectory(kDirMachineOverride);
    case kDirUserReadOnly: return userReadOnlyDir_;
    case kDirApplication: return applicationDir_;
    case kDirParentGame: return parentGameDir_;
    case kDirSearch: return searchDir_;
    default: return userDir_;
    }
}

// Asks whether the folder itself was set, without the fallback getDirectory applies to the two
// override kinds.
bool FileSystem::hasOwnDirectory(int kind) const
{
    switch (kind) {
    case kDirMachineOverride: return !machineOverrideDir_.empty();
    case kDirUserOverride: return !userOverrideDir_.empty();
    default: return !getDirectory(kind).empty();
    }
}

// Joins without the translator, unlike namePath. writeFileAtomic and removeUserFile both name
// their files this way, so they agree on the path.
String FileSystem::getFullPath(const String& name, int kind) const { return getDirectory(kind) + separator_ + name; }

void FileSystem::setDirectory(int kind, const String& folder)
{
    String f = folder;
    normalizeSlashes(f);
    switch (kind) {
    case kDirAssets: assetDir_ = f; break;
    case kDirMachineOverride:
        machineOverrideDir_ = f;
        // The remembered answer was about the old folder and would hide or invent an override in
        // the new one.
        machineOverrideProbe_ = OverrideProbe();
        break;
    case kDirUserOverride:
        userOverrideDir_ = f;
        userOverrideProbe_ = OverrideProbe();
        break;
    case kDirUserReadOnly: userReadOnlyDir_ = f; break;
    case kDirApplication: applicationDir_ = f; break;
    case kDirParentGame: parentGameDir_ = f; break;
    case kDirSearch: searchDir_ = f; break;
    default: userDir_ = f; break;
    }
}

// ---------------------------------------------------------------- open and close

bool FileSystem::openArchiveEntry(GenericFile& file, FileInZip* entry, bool ownHandle)
{
    ZipArchive* archive = entry->archive;
    unzFile handle = nullptr;
    int slot = -1;
    // A caller that did not ask for its own handle borrows one of the archive's two: slot 0 for
    // the main thread, slot 1 for a worker thread. -1 means a private handle.
    if (!ownHandle) {
        slot = gPlatformSystem && gPlatformSystem->isWorkerThread() ? 1 : 0;
        // A second entry open on one handle would move the first one's reading
        // position under it: such a file gets a handle of its own instead.
        if (archive->sharedBusy[slot])
            slot = -1;
    }
    if (slot >= 0) {
        // Opened at first use and then kept in the archive, so later entries read on this slot
        // skip the cost of opening the zip again.
        if (!archive->sharedHandle[slot])
            archive->sharedHandle[slot] = archive->openHandle();
        handle = archive->sharedHandle[slot];
    } else {
        handle = archive->openHandle();
    }
    if (!handle)
        return false;
    // Positioning and opening both act on the handle's current entry, so they have to run in this
    // order. On failure a private handle is closed, while a shared one stays for the next file.
    if (unzGoToFilePos64(handle, &entry->position) != UNZ_OK || unzOpenCurrentFile(handle) != UNZ_OK) {
        if (slot < 0)
            unzClose(handle);
        return false;
    }
    // Marked only once the entry is open, so a failed attempt does not leave the slot taken.
    // FileSystem::close frees it.
    if (slot >= 0)
        archive->sharedBusy[slot] = true;
    // The file is filled in on success alone; after a failure it holds no handle and the caller
    // can simply delete it.
    file.entry = entry;
    file.handle = handle;
    file.ownsHandle = slot < 0;
    file.sharedSlot = slot;
    return true;
}

namespace {

bool folderTime(const String& path, int64_t& time)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

} // namespace

// Spares each asset read a look into an override folder that is not there. A folder once found is
// taken as present until setDirectory resets the probe. An absent one is remembered together with
// its nearest existing ancestor, whose modification time changes when something is created
// directly in it.
bool FileSystem::overridePresent(const String& folder, OverrideProbe& probe)
{
    if (probe.known) {
        if (probe.present)
            return true;
        int64_t time = 0;
        // An unchanged ancestor means that no missing folder was created in it. With no ancestor
        // on record the full probe below runs on every call.
        if (!probe.ancestor.empty() && folderTime(probe.ancestor, time) && time == probe.ancestorTime)
            return false;
    }
    int64_t time = 0;
    probe.known = true;
    probe.present = folderTime(resolveForReading(folder), time);
    probe.ancestor.clear();
    if (!probe.present) {
        String ancestor = folder;
        for (;;) {
            const size_t cut = ancestor.find_last_of('/');
            if (cut == String::npos)
                break;
            // Climbs one folder at a time. If only "/a" exists of "/a/b/c", the tries are "/a/b"
            // and then "/a", which is remembered. Cutting "/a" leaves an empty string, which
            // stands for the root.
            ancestor.resize(cut);
            if (folderTime(ancestor.empty() ? String("/") : ancestor, time)) {
                probe.ancestor = ancestor.empty() ? String("/") : ancestor;
                probe.ancestorTime = time;
                break;
            }
        }
    }
    return probe.present;
}

GenericFile* FileSystem::open(const String& name, bool write, bool text, int kind, bool ownHandle)
{
    // Taken again on the same thread when open calls itself for an override, and when readFile
    // calls in with the lock already held, so the lock must allow re-entry.
    CriticalSectionScope scope(lock_);
    addStat(stats_.filesOpened, 1);

    const String path = namePath(name, kind);

    // Overrides concern asset reads alone. The nested calls pass an override kind and so do not
    // come back into this branch: the recursion is one level deep.
    if (!write && kind == kDirAssets) {
        // A skipped override still counts as an open attempt, as a failed one would.
        if (!userOverrideDir_.empty()) {
            if (!overridePresent(userOverrideDir_, userOverrideProbe_))
                addStat(stats_.filesOpened, 1);
            else if (GenericFile* f = open(name, false, text, kDirUserOverride, ownHandle))
                return f;
        }
        if (!machineOverrideDir_.empty()) {
            if (!overridePresent(machineOverrideDir_, machineOverrideProbe_))
                addStat(stats_.filesOpened, 1);
            else if (GenericFile* f = open(name, false, text, kDirMachineOverride, ownHandle))
                return f;
        }
    }

    auto* file = new GenericFile;
    file->name = name;
    if (write) {
        // The stream leads to a temporary file, and the target keeps its old content until close
        // renames the new file over it.
        if (!beginReplace(resolveForWriting(path), false, *file)) {
            delete file;
            return nullptr;
        }
    } else if (FILE* exact = openRegular(path, file->size)) {
        // The name as given is a regular file: opened and then checked, one walk
        // of the path instead of a look before the open.
        file->stream = exact;
    } else {
        file->size = -1;
        FileStatus status;
        const String source = resolveForReading(path, &status);
        // Only a regular file: a folder reads nothing and a named pipe would block.
        if (status.regular) {
            // The type was looked up before this open, so O_NONBLOCK still guards against a pipe
            // that has taken the name since.
            const int fd = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            file->stream = fd >= 0 ? fdopen(fd, "rb") : nullptr;
            if (fd >= 0 && !file->stream)
                ::close(fd);
            file->size = status.size;
        }
    }

    if (file->stream) {
        addStat(stats_.realFilesOpened, 1);
    } else if (!write && kind == kDirAssets) {
        // The archives were opened with the asset folder as their root, so the full asset path
        // serves as the key. A loose file has been tried by now, which is why it hides an archive
        // entry of the same name.
        FileInZip* entry = findInArchives(path);
        if (!entry || entry->isFolder || !openArchiveEntry(*file, entry, ownHandle)) {
            delete file;
            return nullptr;
        }
        addStat(stats_.archiveFilesOpened, 1);
    } else {
        delete file;
        return nullptr;
    }
    // The list owns the file from here. close takes it out, and the destructor finishes whatever
    // is left.
    openFiles_.push_front(file);
    return file;
}

GenericFile* FileSystem::openRead(const String& name, int kind, bool ownHandle)
{
    return open(name, false, false, kind, ownHandle);
}

// The last argument, a private archive handle, matters to archive entries alone, which a write
// does not reach.
GenericFile* FileSystem::openWrite(const String& name, int kind) { return open(name, true, false, kind, true); }

GenericFile* FileSystem::openWriteText(const String& name, int kind) { return open(name, true, true, kind, true); }

// Writes into the target itself: the old content is gone as soon as the open succeeds and new data
// is visible as it is flushed. No temporary path is set, so close has nothing to rename.
GenericFile* FileSystem::openWriteDirect(const String& name, int kind, bool text)
{
    CriticalSectionScope scope(lock_);
    addStat(stats_.filesOpened, 1);
    const String target = resolveForWriting(namePath(name, kind));
    const char* mode = text ? "w" : "wb";
    FILE* stream = std::fopen(target.c_str(), mode);
    // The folder is made only after a first open has failed, so the usual case costs no extra look
    // at the disk. There is one second try.
    if (!stream) {
        const String folder = getDirectoryPart(target);
        if (!folder.empty() && makeDirectory(folder, true))
            stream = std::fopen(target.c_str(), mode);
    }
    if (!stream)
        return nullptr;
    addStat(stats_.realFilesOpened, 1);
    auto* file = new GenericFile;
    file->name = name;
    file->stream = stream;
    openFiles_.push_front(file);
    return file;
}

// The result tells whether the data is good, so writers should test it: for a replacing write,
// false means the target was not replaced. The file is deleted whatever the result, and null
// counts as closed.
bool FileSystem::close(GenericFile* file)
{
    if (!file)
        return true;
    CriticalSectionScope scope(lock_);
    bool ok = true;
    if (file->stream && !file->tempPath.empty()) {
        ok = finishReplace(*file);
    } else if (file->stream) {
        ok = std::fclose(file->stream) == 0;
    } else if (file->handle) {
        // The zip library checks the entry's checksum here, once the entry has been read to its
        // end, so damaged data shows up at the close and not during the reads.
        ok = unzCloseCurrentFile(file->handle) == UNZ_OK;
        // A private handle ends with its file. A shared one stays open, and clearing the busy mark
        // lets the next file borrow it.
        if (file->ownsHandle)
            unzClose(file->handle);
        else if (file->entry && file->sharedSlot >= 0)
            file->entry->archive->sharedBusy[file->sharedSlot] = false;
    }
    openFiles_.remove(file);
    delete file;
    return ok;
}

bool FileSystem::fileExists(const String& name, int kind)
{
    // A real open, so overrides and archive entries count as existing while a folder does not. The
    // attempt shows in the statistics like any other.
    GenericFile* file = openRead(name, kind, false);
    if (!file)
        return false;
    close(file);
    return true;
}

// ---------------------------------------------------------------- reading

int FileSystem::read(GenericFile* file, void* buffer, int count)
{
    if (!file || !buffer || count <= 0)
        return 0;
    CriticalSectionScope scope(lock_);
    int got = 0;
    if (file->stream) {
        got = static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), file->stream));
    } else if (file->handle) {
        const int n = unzReadCurrentFile(file->handle, buffer, static_cast<unsigned>(count));
        // The zip library reports errors as negative numbers. They become 0 like the end of the
        // data, so callers have to compare the count with what they expected.
        got = n > 0 ? n : 0;
    }
    addStat(stats_.bytesRead, got);
    return got;
}

int FileSystem::getSize(GenericFile* file)
{
    if (!file)
        return 0;
    if (file->stream) {
        // The size noted at the open saves the seek to the end and back. It is unset for files
        // from openWriteDirect and for replacing writes, which are measured below.
        if (file->size >= 0)
            return file->size > INT_MAX ? INT_MAX : static_cast<int>(file->size);
        const int size = FileIO::getSize(file->stream);
        return size < 0 ? 0 : size;
    }
    if (file->entry)
        return static_cast<int>(file->entry->info.uncompressed_size);
    return 0;
}

bool FileSystem::readFile(const String& name, std::vector<char>& data, int kind, bool ownHandle)
{
    data.clear();
    CriticalSectionScope scope(lock_);
    // A read that failed, or whose close reports what the read did not, leaves no data.
    const auto finish = [&](bool ok, bool closed) {
        // A failed close is reported here only when the read had succeeded; a short read has
        // already been reported by readWhole.
        if (!closed && ok) {
            reportError("Damaged file %s: its check failed\n", name.c_str());
            ok = false;
        }
        if (!ok)
            data.clear();
        return ok;
    };
    // Outside the assets (no overrides, no archives) a regular file under the
    // name as given is read through its descriptor alone, without a stream.
    if (kind != kDirAssets) {
        int64_t size = -1;
        const int fd = openRegularDescriptor(namePath(name, kind), size);
        // The statistics are counted once the descriptor is open. When it is not, control falls
        // through to openRead, which counts the attempt itself, so nothing is counted twice.
        if (fd >= 0) {
            addStat(stats_.filesOpened, 1);
            addStat(stats_.realFilesOpened, 1);
            const bool ok = readWhole(name, size > INT_MAX ? INT_MAX : static_cast<int>(size), data,
                                      [this, fd](char* buffer, int count) {
                                          const int got = readDescriptor(fd, buffer, count);
                                          addStat(stats_.bytesRead, got);
                                          return got;
                                      });
            return finish(ok, ::close(fd) == 0);
        }
    }
    GenericFile* file = openRead(name, kind, ownHandle);
    if (!file)
        return false;
    // A real file goes straight into the data: the stream's own buffer would
    // be made for this one read only to be copied out of.
    const auto readAll = [this, file](char* buffer, int count) {
        // Archive entries go through read, which adds to the byte count itself. The descriptor
        // path below bypasses it and has to do its own counting.
        if (!file->stream)
            return read(file, buffer, count);
        // Reading beneath the stream works because nothing has been read through it yet, so its
        // buffer is empty and the descriptor still stands at the start of the file.
        const int got = readDescriptor(fileno(file->stream), buffer, count);
        addStat(stats_.bytesRead, got);
        return got;
    };
    const bool ok = readWhole(name, getSize(file), data, readAll);
    // close deletes the file, so nothing may use it after this. finish works on the name and the
    // data alone.
    return finish(ok, close(file));
}

bool FileSystem::readPackedData(GenericFile* file, PackedData& stream)
{
    if (!file)
        return false;
    std::vector<char> data;
    const String& name = file->name;
    const int size = getSize(file);
    // An empty file is a success that adds nothing to the stream.
    if (size <= 0)
        return true;
    // Read into a buffer of its own first, so a short read leaves the caller's stream untouched.
    // The file stays open for the caller to close.
    if (!readWhole(name, size, data, [this, file](char* buffer, int count) { return read(file, buffer, count); }))
        return false;
    try {
        stream.writeBytes(data.data(), static_cast<int>(data.size()));
    } catch (const std::bad_alloc&) {
        reportError("Not enough memory to read %s (%d bytes)\n", name.c_str(), size);
        return false;
    }
    return true;
}

bool FileSystem::getFileTime(const String& name, int kind, FileTime& time)
{
    time = FileTime();
    if (kind == kDirAssets) {
        // The same order as open, so the time belongs to the copy a read would get. The empty test
        // matters because getDirectory would otherwise fall back to the next folder and check that
        // one under the wrong kind.
        if (!userOverrideDir_.empty() &&
            FileIO::getModifiedTime(resolveForReading(namePath(name, kDirUserOverride)), time))
            return true;
        if (!machineOverrideDir_.empty() &&
            FileIO::getModifiedTime(resolveForReading(namePath(name, kDirMachineOverride)), time))
            return true;
    }
    const String path = namePath(name, kind);
    if (FileIO::getModifiedTime(resolveForReading(path), time))
        return true;
    if (FileInZip* entry = findInArchives(path)) {
        const tm_unz& date = entry->info.tmu_date;
        time.second = static_cast<int>(date.tm_sec);
        time.minute = static_cast<int>(date.tm_min);
        time.hour = static_cast<int>(date.tm_hour);
        time.day = static_cast<int>(date.tm_mday);
        time.month = static_cast<int>(date.tm_mon);
        // The zip library gives the full year, while the times of real files count from 1900: 2004
        // becomes 104. Months start at 0 in both and need no change.
        time.year = static_cast<int>(date.tm_year) - 1900;
        return true;
    }
    return false;
}

// A missing first file is not newer than anything, and an existing one is newer than a missing
// second. Equal times give false.
bool FileSystem::isFileNewer(const String& a, const String& b, int kind)
{
    FileTime ta, tb;
    if (!getFileTime(a, kind, ta))
        return false;
    if (!getFileTime(b, kind, tb))
        return true;
    return isLater(ta, tb);
}

// ---------------------------------------------------------------- writing

int FileSystem::write(GenericFile* file, const void* data, int count)
{
    if (count > 0)
        addStat(stats_.bytesWritten, count);
    // A file read from an archive has no stream, so writing to it does nothing and returns 0.
    if (!file || !file->stream || !data || count <= 0)
        return 0;
    errno = 0;
    const int written = static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(count), file->stream));
    // Keeps the first failure, since later ones tend to be consequences of it. EIO stands in when
    // the library gave no reason. finishReplace refuses the rename as long as this is set, so a
    // caller that ignores the count still does not lose the old file.
    if (written != count && file->writeError == 0)
        file->writeError = errno ? errno : EIO;
    return written;
}

int FileSystem::write(GenericFile* file, const String& text) { return write(file, text.data(), text.length()); }

int FileSystem::write(GenericFile* file, const PackedData& stream)
{
    return write(file, stream.getData(), stream.getSize());
}

// The numbers go out as they lie in memory, in the machine's own byte order, and a reader has to
// use the same order and width.
int FileSystem::write(GenericFile* file, uint32_t value) { return write(file, &value, 4); }

int FileSystem::write(GenericFile* file, int32_t value) { return write(file, &value, 4); }

int FileSystem::write(GenericFile* file, uint16_t value) { return write(file, &value, 2); }

int FileSystem::write(GenericFile* file, uint8_t value) { return write(file, &value, 1); }

// Hands the buffered bytes to the system, without forcing them onto the disk. A replacing write
// still shows nothing under its target name until it is closed.
void FileSystem::flush(GenericFile* file)
{
    if (file && file->stream)
        std::fflush(file->stream);
}

bool FileSystem::writeTextFile(const String& name, int kind, const String& text)
{
    GenericFile* file = openWriteText(name, kind);
    if (!file)
        return false;
    const int written = write(file, text);
    // Closed on its own line and not inside the condition below, where a short write would skip
    // the close and leave the file open.
    const bool closed = close(file);
    return written == text.length() && closed;
}

bool FileSystem::beginReplace(const String& target, bool privateFile, GenericFile& file)
{
    const String folder = getDirectoryPart(target);
    struct stat st;
    if (!folder.empty() && stat(folder.c_str(), &st) != 0)
        makeDirectory(folder, true);
    // The temporary file lies in the target's own folder, because a rename replaces a file in one
    // step only within one file system.
    String temp = target + kTempMarker + String(kTempSuffixLength, 'X');
    // mkostemp writes the chosen characters over the X's in the string itself, so from here on
    // temp holds the real name.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        reportError("Couldn't write %s: %s\n", target.c_str(), std::strerror(errno));
        return false;
    }
    // mkostemp creates the file for its owner alone. The mode is set outright, so the umask has no
    // say and an ordinary file becomes readable for others.
    FILE* stream = fchmod(fd, privateFile ? 0600 : 0644) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!stream) {
        reportError("Couldn't write %s: %s\n", target.c_str(), std::strerror(errno));
        ::close(fd);
        unlink(temp.c_str());
        return false;
    }
    file.stream = stream;
    file.target = target;
    file.tempPath = temp;
    file.writeError = 0;
    return true;
}

bool FileSystem::finishReplace(GenericFile& file)
{
    // The steps below run in a fixed order: flush, sync, close, rename. The first error is kept
    // and the steps after it are skipped, except the close, which is needed in any case to release
    // the stream.
    int error = file.writeError;
    if (error == 0 && (std::fflush(file.stream) != 0 || std::ferror(file.stream)))
        error = errno ? errno : EIO;
    // The content has to reach the disk before the name does. Otherwise a power failure just after
    // the rename could leave the target's name on an empty or partial file.
    if (error == 0 && fsync(fileno(file.stream)) != 0)
        error = errno;
    if (std::fclose(file.stream) != 0 && error == 0)
        error = errno ? errno : EIO;
    file.stream = nullptr;
    // The rename swaps the files in one step: another program sees the whole old file or the whole
    // new one.
    if (error == 0 && std::rename(file.tempPath.c_str(), file.target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        // The target has not been touched at this point, so after a failed save the previous file
        // is still there.
        unlink(file.tempPath.c_str());
        reportError("Couldn't write %s: %s\n", file.target.c_str(), std::strerror(error));
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const String folder = getDirectoryPart(file.target);
    if (const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dirFd >= 0) {
        // The result is not looked at, since the new file already stands under its name. An empty
        // folder part means the current directory.
        fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool FileSystem::writeFileAtomic(const String& name, int kind, const void* data, int size, bool privateFile)
{
    // Size 0 is allowed even with null data and makes an empty file.
    if (size < 0 || (size > 0 && !data))
        return false;
    // The configuration and the saves are named by the program: no translation pass.
    GenericFile file;
    if (!beginReplace(resolveForWriting(getFullPath(name, kind)), privateFile, file))
        return false;
    // The count can be ignored: a failed write leaves its error in the file, and finishReplace
    // turns that into a false result. The file is a local object and does not enter the list of
    // open files.
    write(&file, data, size);
    return finishReplace(file);
}

bool FileSystem::writeFileAtomic(const String& name, int kind, const String& text, bool privateFile)
{
    return writeFileAtomic(name, kind, text.data(), text.length(), privateFile);
}

void FileSystem::removeUserFile(const String& name, bool remove)
{
    if (!remove)
        return;
    FileIO::remove(resolveForReading(getFullPath(name, kDirUser)));
}

namespace {

bool makeOneDirectory(const String& path)
{
    if (mkdir(path.c_str(), 0770) == 0)
        return true;
    struct stat st;
    // A folder that is already there counts as made, whoever made it, but a file of that name does
    // not. The caller reads errno after a failure to learn whether the parent was missing.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool FileSystem::makeDirectory(const String& path, bool recursive)
{
    if (path.empty())
        return false;
    if (makeOneDirectory(path))
        return true;
    // Only a missing parent is worth climbing for; with any other error, such as a denied
    // permission, making the parents would not help.
    if (!recursive || errno != ENOENT)
        return false;
    String parent = path;
    // Ends the climb at a path without a slash or directly below the root. For "/a/b/c" with only
    // "/a" there, the call for "/a/b" makes that folder, and then "c" is made in it.
    if (!removeLastComponent(parent) || parent.empty())
        return false;
    return makeDirectory(parent, true) && makeOneDirectory(path);
}

// ---------------------------------------------------------------- names and paths

int FileSystem::findExtension(const String& path, int offset)
{
    // Looks for the first dot after the last slash, so dots in folder names are ignored and
    // everything after the first dot is the extension: in "maps/town.v2.txt" the slash is at 4,
    // the dot at 9 and the extension is "v2.txt".
    const size_t slash = path.rfind('/');
    const size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos)
        return -1;
    return static_cast<int>(dot) + offset;
}

String FileSystem::getExtension(const String& path)
{
    const int dot = findExtension(path);
    // A name without a dot and a name that ends in its first dot both give an empty string.
    return dot < 0 ? String() : String(path.substr(static_cast<size_t>(dot) + 1));
}

bool FileSystem::hasExtension(const String& path, const String& extension)
{
    // Ignores case and expects the extension without its dot. An empty extension matches a name
    // that has none.
    return getExtension(path).compareNoCase(extension) == 0;
}

bool FileSystem::removeExtension(String& path)
{
    const int dot = findExtension(path);
    if (dot < 0)
        return false;
    // Cuts from the first dot of the name on: "a.tar.gz" becomes "a".
    path.erase(static_cast<size_t>(dot));
    return true;
}

void FileSystem::appendExtension(const String& extension, String& path)
{
    path += ".";
    path += extension;
}

void FileSystem::setExtension(const String& extension, String& path)
{
    removeExtension(path);
    appendExtension(extension, path);
}

void FileSystem::addExtensionIfMissing(const String& extension, String& path)
{
    if (!hasExtension(path, extension))
        appendExtension(extension, path);
}

String FileSystem::buildPath(const String& folder, const String& name, const String& extension, bool removeDots)
{
    String path = folder;
    // An empty folder gets the slash too, so the result is then a path from the root.
    if (path.empty() || path.back() != '/')
        path += "/";
    String base = name;
    // Dots in the name would move the start of the extension, which is counted from the first dot:
    // "v1.2" becomes "v12" before the extension is added.
    if (removeDots)
        base.erase(std::remove(base.begin(), base.end(), '.'), base.end());
    path += base;
    appendExtension(extension, path);
    return path;
}

String FileSystem::stripDirectories(const String& path)
{
    String p = path;
    normalizeSlashes(p);
    const size_t slash = p.rfind('/');
    // A path that ends in a slash gives an empty string.
    return slash == std::string::npos ? p : String(p.substr(slash + 1));
}

String FileSystem::getDirectoryPart(const String& path)
{
    String p = path;
    normalizeSlashes(p);
    const size_t slash = p.rfind('/');
    // Both a bare name and a path directly below the root give an empty string.
    return slash == std::string::npos ? String() : String(p.substr(0, slash));
}

bool FileSystem::removeLastComponent(String& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    // The slash goes as well, so "/a" becomes empty and still returns true. Callers have to handle
    // the empty result.
    path.erase(slash);
    return true;
}

void FileSystem::addDirectoryPrefix(const String& folder, String& path)
{
    normalizeSlashes(path);
    if (!beginsWithFolderNoCase(path, folder))
        path.prepend(folder + "/");
}

bool FileSystem::hasDirectoryPrefix(const String& folder, const String& path)
{
    // A path with a backslash is refused and not converted, because it is const here;
    // addDirectoryPrefix normalises first.
    return path.find('\\') == std::string::npos && beginsWithFolderNoCase(path, folder);
}

void FileSystem::stripDirectoryPrefix(const String& folder, String& path)
{
    const String prefix = folder + "/";
    if (beginsWithNoCase(path, prefix))
        path.std::string::erase(0, prefix.size());
}

void FileSystem::addTrailingSlash(String& path)
{
    if (path.empty() || path.back() != '/')
        path += "/";
}

void FileSystem::removeTrailingSlash(String& path)
{
    if (!path.empty() && path.back() == '/')
        path.pop_back();
}

void FileSystem::normalizeDirectory(String& path)
{
    normalizeSlashes(path);
    // An empty path stays empty; a slash added to it would turn "no folder" into the root.
    if (!path.empty())
        addTrailingSlash(path);
}

void FileSystem::normalizeSlashes(String& path) { path.replaceChar('\\', '/'); }

bool FileSystem::getFreeNumberedName(const String& base, const String& extension, int digits, int kind, String& name)
{
    name.clear();
    // Nine digits is the most an int can take as a limit: 10 to the ninth is 1000000000, while the
    // tenth power would overflow.
    if (digits < 1 || digits > 9)
        return false;
    int limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    // Three digits give a limit of 1000 and the tries 000 to 999. The first unused name is
    // returned without being reserved, and the name stays empty when all are taken.
    for (int n = 0; n < limit; ++n) {
        String candidate = base + String::format("%0*d", digits, n) + "." + extension;
        if (!fileExists(candidate, kind)) {
            name = candidate;
            return true;
        }
    }
    return false;
}

String FileSystem::getCurrentDirectory()
{
    char buffer[1023];
    // Fails, giving an empty string, also when the path with its terminator does not fit the
    // buffer.
    if (!getcwd(buffer, sizeof(buffer)))
        return String();
    return String(buffer);
}

// ---------------------------------------------------------------- the parent game

bool FileSystem::hasParentGameArchives(const String& folder)
{
    if (folder.empty())
        return false;
    // Both archives have to be there as regular files; one alone does not make a parent game
    // folder.
    for (const char* archive : {"assets001.zip", "assets002.zip"}) {
        int64_t size = 0;
        FILE* f = openRegular(resolveForReading(folder + "/" + archive), size);
        if (!f)
            return false;
        FileIO::close(f);
    }
    return true;
}

bool FileSystem::searchParentGameDir(const String& folder, const String& searchName, bool filter)
{
    int budget = kParentSearchFolders;
    return searchParentGame(folder, searchName, filter, 0, budget);
}

bool FileSystem::searchParentGame(const String& folder, const String& searchName, bool filter, int depth, int& budget)
{
    // Shared by the whole search and reduced once per folder visited, so a wide tree ends the
    // search as surely as a deep one.
    if (--budget < 0)
        return false;
    // With the filter on, the starting folder itself is not tested, and only its subfolders whose
    // names contain the search name are entered. Below them the filter is off, so every folder
    // counts.
    if (!filter && hasParentGameArchives(folder)) {
        parentGameDir_ = folder;
        return true;
    }
    // Comes after the archive test, so a folder at the greatest depth is still examined, though
    // not its subfolders.
    if (depth >= kParentSearchDepth)
        return false;
    // listDirectories finds its folder by kind, so the folder is put in this member for the call.
    // The recursion below overwrites it, which does no harm as the list has been taken by then.
    searchDir_ = folder;
    Array<String> subfolders;
    // Real folders only: links are not followed, so a loop cannot hold up the search.
    listDirectories("", subfolders, kDirSearch);
    for (String sub : subfolders) {
        removeTrailingSlash(sub);
        if (filter && !sub.containsNoCase(searchName.c_str()))
            continue;
        if (searchParentGame(folder + "/" + sub, searchName, false, depth + 1, budget))
            return true;
        // The budget ran out somewhere below, so the remaining subfolders are not tried either.
        if (budget < 0)
            return false;
    }
    return false;
}

bool FileSystem::findParentGameDir(const String& searchName)
{
    const String setting = readSetting(kParentGameSetting);
    // The cheapest source comes first: the stored folder, then the default folder, then the
    // folders beside the application's own. The stored one is checked again because the game may
    // have been moved or removed.
    if (hasParentGameArchives(setting)) {
        parentGameDir_ = setting;
        return true;
    }
    if (!defaultParentGameDir_.empty() && searchParentGameDir(defaultParentGameDir_, searchName, false)) {
        storeSetting(kParentGameSetting, parentGameDir_);
        return true;
    }
    String siblings = applicationDir_;
    if (removeLastComponent(siblings)) {
        if (siblings.empty())
            siblings = "/";
        // The root is passed as an empty string because the search adds a slash before each
        // subfolder: "" gives "/games", where "/" would give "//games".
        if (searchParentGameDir(siblings == "/" ? String() : siblings, searchName, true)) {
            storeSetting(kParentGameSetting, parentGameDir_);
            return true;
        }
    }
    // Forgets a folder that no longer holds the parent game. With a platform the failure goes to
    // criticalError; the report and the false result are for when control gets past that.
    storeSetting(kParentGameSetting, String());
    if (gPlatformSystem)
        gPlatformSystem->criticalError(kParentGameMessage);
    reportError("%s\n", kParentGameMessage);
    return false;
}

// ---------------------------------------------------------------- archives

void FileSystem::openArchives()
{
    // The most one entry may expand to, in megabytes; a modder's huge asset may need more.
    const int maxMegabytes = readSetting(kMaxEntrySetting).toInt();
    // Megabytes to bytes, widened first: 4096 shifted by 20 is 4294967296, which does not fit 32
    // bits. Zero or a negative setting means the default limit.
    ZipArchive::setMaxEntrySize(maxMegabytes > 0 ? static_cast<int64_t>(maxMegabytes) << 20
                                                 : ZipArchive::kDefaultMaxEntrySize);
    Array<String> paths;
    // The order of this list is the order of the search, so the archives of the asset folder win
    // over the parent game's.
    for (int kind : {static_cast<int>(kDirAssets), static_cast<int>(kDirParentGame)}) {
        if (getDirectory(kind).empty())
            continue;
        Array<String> names;
        listFiles("", "zip", names, kind, false, false, true);
        Array<String> full;
        for (const String& n : names)
            full.push_back(getFullPath(n, kind));
        // Sorted without regard to case and then reversed, so the last name comes first: an entry
        // in assets002.zip hides the same entry in assets001.zip.
        std::sort(full.begin(), full.end(), [](const String& a, const String& b) { return a.compareNoCase(b) < 0; });
        std::reverse(full.begin(), full.end());
        for (const String& p : full)
            paths.push_back(p);
    }
    for (const String& p : paths) {
        auto* archive = new ZipArchive;
        // The list owns the archive from here on, whether or not it opens. An archive that fails
        // is reported and the others are still tried.
        archives_.push_back(archive);
        // The asset folder is passed for the parent game's archives too, so their entries answer
        // to the same asset paths.
        if (archive->open(resolveForReading(p), assetDir_))
            continue;
        const int error = archive->openError();
        // Said plainly: what fails next (the database, say) would otherwise take the blame.
        if (error == EMFILE || error == ENFILE)
            reportError("Couldn't open archive %s: too many files are open\n", p.c_str());
        else if (error != 0)
            reportWarning("Couldn't open archive %s: %s\n", p.c_str(), std::strerror(error));
        else
            reportWarning("Couldn't open archive %s\n", p.c_str());
    }
}

FileInZip* FileSystem::findInArchives(const String& fullPath) const
{
    // Made once, before the loop, so the name is not prepared anew for each archive. The first
    // archive that has it ends the search.
    const HashedName name(fullPath);
    for (ZipArchive* archive : archives_)
        if (FileInZip* entry = archive->find(name))
            return entry;
    return nullptr;
}

void FileSystem::listArchiveFiles(const String& folder, const String& extension, Array<String>& out, bool keepPath)
{
    // The results are gathered in the same archive order that findInArchives uses.
    for (ZipArchive* archive : archives_)
        archive->listFiles(folder, extension, out, keepPath);
}

void FileSystem::listArchiveDirectories(const String& folder, Array<String>& out)
{
    for (ZipArchive* archive : archives_)
        archive->listDirectories(folder, out);
}
