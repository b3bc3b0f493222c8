// Folders of the machine, directory listing and case-blind path resolution.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (the home folder from the password database when HOME is
// unset). Empty when neither can be found. The folder may not exist yet.
std::string userDataFolder();
// The machine-wide data folder, "/usr/local/share"; empty when it does not exist.
std::string machineDataFolder();
// The folder holding the running executable; empty when it cannot be found.
std::string executableFolder();

// The soft limit of open files raised to the hard one, so that many archives
// can be open at once; the new soft limit.
long raiseOpenFileLimit();

// The working folder, at most maxLength characters; empty when longer or unknown.
std::string currentDirectory(size_t maxLength = 4096);
bool setCurrentDirectory(const std::string& path);

struct FolderEntry {
    std::string name;
    // A real folder; a symbolic link is never one, whatever it points to.
    bool isFolder = false;
};

// The entries of a folder by name, letters compared without regard to case (as the Mac's own
// listing returns them: what reads a folder in its order, the menus for one, is then the same on
// every file system), without "." and "..". False when the folder cannot be opened.
bool listFolder(const std::string& path, std::vector<FolderEntry>& out);

// What the resolution learnt of the path it handed back, so the caller need not
// ask the system again. A link is followed.
struct PathStatus {
    bool exists = false;
    bool regular = false;
    bool folder = false;
    int64_t size = 0;
    int64_t modified = 0; // nanoseconds since the epoch
};

// For reading: the path as given when it exists, otherwise the path with each
// component matched to an existing entry ignoring ASCII case; the path as given
// when some component has no match. Folders listed for the matching are kept
// while their modification time stays the same (and is not too recent to
// tell a later change apart), so looking for paths that do not exist, as
// every file found only in an archive does, costs few system calls.
std::string resolveForReading(const std::string& path, PathStatus* status = nullptr);
// For writing: each existing folder along the path is reused whatever its case;
// missing folders and the file name are kept as given.
std::string resolveForWriting(const std::string& path);

} // namespace host
