// The one door through which the program reads and writes files. A file is
// named by a relative path and a directory kind; reading an asset (kind 0)
// looks in the per-user and machine-wide override folders, then the asset
// folder, then the asset archives. The platform installs its subclass, which
// fills the root folders and lists directories; code reaches it through gFileSystem.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/Containers.h"
#include "engine/core/String.h"

class CriticalSection;
class FileInZip;
class PackedData;
class ZipArchive;

enum DirectoryKind {
    kDirAssets = 0,
    kDirMachineOverride = 1, // falls back to kind 0 when empty
    kDirUserOverride = 2,    // falls back to kind 1 when empty
    kDirUserReadOnly = 3,
    kDirUser = 4, // also every kind not listed here
    kDirApplication = 5,
    kDirParentGame = 6,
    kDirSearch = 7, // the folder being searched for the parent game
};

struct FileTime {
    int second = 0;
    int minute = 0;
    int hour = 0;
    int day = 0;   // of the month
    int month = 0; // 0 to 11
    int year = 0;  // since 1900
};

// What a path resolution found out about the file it names.
struct FileStatus {
    bool exists = false;
    bool regular = false;
    bool folder = false;
    int64_t size = 0;
    int64_t modified = 0; // nanoseconds since the epoch
};

// An open file: a real file or an entry of an asset archive.
class GenericFile {
public:
    FILE* stream = nullptr;
    FileInZip* entry = nullptr;
    void* handle = nullptr;  // the archive reading handle used for the entry
    bool ownsHandle = false; // opened for this file alone, closed with it
    String name;             // as passed to FileSystem::open
    int sharedSlot = -1;     // which shared archive handle it occupies, -1 none
    bool keptOpen = false;   // open until shutdown by design (the log); not reported as left open
    int64_t size = -1;       // of a real file opened for reading, as found when it was opened
    // A file opened for writing is written to a temporary file beside its
    // target and renamed over it when closed, unless a write failed.
    String target;
    String tempPath;
    int writeError = 0; // errno of the first failed write
};

// Plain stdio on real paths: no directory kinds, no archives, no lock.
class FileIO {
public:
    static FILE* open(const String& path, const char* mode);
    static void close(FILE* stream);
    // One block; returns the bytes read, fewer at the end of the file or on an error.
    static int read(FILE* stream, void* buffer, int size);
    static int write(FILE* stream, const void* buffer, int count);
    static int writeString(FILE* stream, const String& text);
    static bool remove(const String& path);
    static int getSize(FILE* stream);
    // -1 when the path cannot be opened.
    static int getFileSize(const String& path);
    // The whole file; false (data empty) when it cannot be opened or read in full.
    [[nodiscard]] static bool readWholeFile(const String& path, std::vector<char>& data);
    static bool getModifiedTime(const String& path, FileTime& time);
    static bool isTimeLater(const FileTime& a, const FileTime& b);
};

class FileSystem {
public:
    // Reads a user variable ("ParentGameDir") and stores one back; served by the
    // user-variable system. Unset: the variable reads empty and nothing is stored.
    using SettingReader = String (*)(const char* name);
    using SettingWriter = void (*)(const char* name, const String& value);
    // The translation pass on paths (language tokens); unset: the path is used as given.
    using PathTranslator = String (*)(const String& path);

    FileSystem();
    virtual ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The platform's part.
    virtual void listDirectories(const String& folder, Array<String>& out, int kind) = 0;
    virtual void listFiles(const String& folder, const String& extension, Array<String>& out, int kind, bool recurse,
                           bool keepPath, bool stripPrefix) = 0;
    virtual void setRoots(const String& assetRootName) = 0;
    // The path to open for reading or writing; a platform whose files tell case
    // apart matches the components of an existing path ignoring case. Reading
    // hands back what it found out about the file when asked.
    virtual String resolveForReading(const String& path, FileStatus* status = nullptr);
    virtual String resolveForWriting(const String& path) { return path; }

    // Lifetime: install deletes a previous file system, makes this one global and sets its roots.
    static void install(FileSystem* fileSystem, const String& assetRootName);
    static void destroy();
    // After the user variables are read: finds the parent game, then opens the archives.
    // False when the parent game is missing and no platform is there to end the program.
    bool init();
    void printDirectories();
    void printStats();
    // Before anything is written to the writable user folder: takes the lock
    // that keeps a second copy of the program off the folder, then removes the
    // temporary files of whole-file writes that a killed run left behind.
    // False when another process holds the folder.
    bool claimUserFolder();
    static constexpr const char* kLockFileName = "instance.lock";

    static void setSettingAccess(SettingReader reader, SettingWriter writer);
    static void setPathTranslator(PathTranslator translator);

    // Folders.
    const String& getDirectory(int kind) const;
    // The kind has a folder of its own, not one it falls back to (the user's
    // override folder is missing without a user data folder).
    bool hasOwnDirectory(int kind) const;
    String getFullPath(const String& name, int kind) const;
    void setDirectory(int kind, const String& folder);
    // Searched without name filter before the application's siblings; empty skips that step.
    void setDefaultParentGameDir(const String& folder) { defaultParentGameDir_ = folder; }

    // Opening and closing.
    GenericFile* open(const String& name, bool write, bool text, int kind, bool ownHandle);
    GenericFile* openRead(const String& name, int kind = kDirAssets, bool ownHandle = false);
    // Writing replaces the file whole when it is closed (see GenericFile).
    GenericFile* openWrite(const String& name, int kind = kDirUser);
    GenericFile* openWriteText(const String& name, int kind = kDirUser);
    // Written in place as it goes, for a log that must hold what happened up to a crash.
    GenericFile* openWriteDirect(const String& name, int kind, bool text);
    // False when an archive entry read to its end fails its check (a damaged
    // archive), or when a file being written could not be written whole: then
    // the old file stays as it was and the failure is reported.
    bool close(GenericFile* file);
    bool fileExists(const String& name, int kind = kDirAssets);

    // Reading. read returns the bytes actually read: fewer than count at the end
    // of the file or on a damaged entry.
    int read(GenericFile* file, void* buffer, int count);
    int getSize(GenericFile* file);
    // The whole file. A missing or empty file gives empty data and false; so does
    // a file that cannot be read in full or fails its check (reported).
    [[nodiscard]] bool readFile(const String& name, std::vector<char>& data, int kind = kDirAssets,
                                bool ownHandle = false);
    // The rest of the open file appended to the stream; false (the stream as it
    // was, the failure reported) when it cannot be read whole.
    [[nodiscard]] bool readPackedData(GenericFile* file, PackedData& stream);
    bool getFileTime(const String& name, int kind, FileTime& time);
    bool isFileNewer(const String& a, const String& b, int kind);

    // Writing. Nothing is written to an archive entry.
    int write(GenericFile* file, const void* data, int count);
    int write(GenericFile* file, const String& text);
    // The stream's whole byte buffer.
    int write(GenericFile* file, const PackedData& stream);
    int write(GenericFile* file, uint32_t value);
    int write(GenericFile* file, int32_t value);
    int write(GenericFile* file, uint16_t value);
    int write(GenericFile* file, uint8_t value);
    void flush(GenericFile* file);
    [[nodiscard]] bool writeTextFile(const String& name, int kind, const String& text);
    // A whole file written to a temporary file in the same folder, flushed to the
    // disk and renamed over the old one: readers see the old file or the new one,
    // never a part. A failure is reported once and leaves the old file whole.
    // A private file is readable by its owner only.
    [[nodiscard]] bool writeFileAtomic(const String& name, int kind, const void* data, int size,
                                       bool privateFile = false);
    [[nodiscard]] bool writeFileAtomic(const String& name, int kind, const String& text, bool privateFile = false);
    void removeUserFile(const String& name, bool remove);
    static bool makeDirectory(const String& path, bool recursive);

    // Names and paths.
    static int findExtension(const String& path, int offset = 0);
    static String getExtension(const String& path);
    static bool hasExtension(const String& path, const String& extension);
    static bool removeExtension(String& path);
    static void appendExtension(const String& extension, String& path);
    static void setExtension(const String& extension, String& path);
    static void addExtensionIfMissing(const String& extension, String& path);
    static String buildPath(const String& folder, const String& name, const String& extension, bool removeDots);
    static String stripDirectories(const String& path);
    static String getDirectoryPart(const String& path);
    static bool removeLastComponent(String& path);
    static void addDirectoryPrefix(const String& folder, String& path);
    // The path is one addDirectoryPrefix leaves as it is.
    static bool hasDirectoryPrefix(const String& folder, const String& path);
    static void stripDirectoryPrefix(const String& folder, String& path);
    static void addTrailingSlash(String& path);
    static void removeTrailingSlash(String& path);
    static void normalizeDirectory(String& path);
    static void normalizeSlashes(String& path);
    // The first of base + n (digits wide, zero-padded) + "." + extension that does
    // not exist; false when every number is taken.
    bool getFreeNumberedName(const String& base, const String& extension, int digits, int kind, String& name);
    static String getCurrentDirectory();

    // The parent game.
    bool findParentGameDir(const String& searchName);
    bool hasParentGameArchives(const String& folder);
    bool searchParentGameDir(const String& folder, const String& searchName, bool filter);

    // Archives.
    void openArchives();
    FileInZip* findInArchives(const String& fullPath) const;
    void listArchiveFiles(const String& folder, const String& extension, Array<String>& out, bool keepPath);
    void listArchiveDirectories(const String& folder, Array<String>& out);
    const Array<ZipArchive*>& getArchives() const { return archives_; }

    struct Stats {
        int bytesRead = 0;
        int bytesWritten = 0;
        int filesOpened = 0;
        int realFilesOpened = 0;
        int archiveFilesOpened = 0;
    };
    const Stats& getStats() const { return stats_; }
    int openFileCount() const { return static_cast<int>(openFiles_.size()); }

    static constexpr const char* kParentGameMessage =
        "Can't find the parent game directory!  You must have the original game installed and the expansion "
        "should be installed in a directory next to the main game.  See manual.txt for more information.";
    // Bounds of the parent-game search, so a deep or looping tree cannot hang start-up.
    static constexpr int kParentSearchDepth = 8;
    static constexpr int kParentSearchFolders = 10000;

protected:
    String translatePath(const String& path) const;

private:
    // The kind's folder and the name after the translation pass: only the name
    // may hold language tokens, never the folders the file system was given.
    String namePath(const String& name, int kind) const;
    bool beginReplace(const String& target, bool privateFile, GenericFile& file);
    bool finishReplace(GenericFile& file);
    bool searchParentGame(const String& folder, const String& searchName, bool filter, int depth, int& budget);
    bool openArchiveEntry(GenericFile& file, FileInZip* entry, bool ownHandle);
    void addStat(int& counter, int64_t amount);

    String applicationDir_;
    String assetDir_;
    String machineOverrideDir_;
    String userOverrideDir_;
    // Most players have no override folders, and a failed case-blind lookup costs many system
    // calls per open. An absent folder is remembered with the modification time of its nearest
    // existing ancestor, which changes as soon as anything (the folder too) is created there.
    struct OverrideProbe {
        bool known = false;
        bool present = false;
        String ancestor;
        int64_t ancestorTime = 0;
    };
    OverrideProbe userOverrideProbe_;
    OverrideProbe machineOverrideProbe_;
    bool overridePresent(const String& folder, OverrideProbe& probe);
    String userReadOnlyDir_;
    String userDir_;
    String parentGameDir_;
    String searchDir_;
    String separator_ = "/";
    String defaultParentGameDir_;
    Stats stats_;
    LinkedList<GenericFile*> openFiles_;
    Array<ZipArchive*> archives_;
    CriticalSection* lock_ = nullptr;
    int userFolderLock_ = -1;
};

extern FileSystem* gFileSystem;
