#include "platform/host/Folders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace host {

namespace {

// lstat, then stat through a link; false when nothing is there.
bool statPath(const std::string& path, PathStatus& out)
{
    out = PathStatus();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    out.exists = true;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (stat(path.c_str(), &target) != 0)
            return true; // a dangling link is there, but is neither file nor folder
        st = target;
    }
    out.regular = S_ISREG(st.st_mode);
    out.folder = S_ISDIR(st.st_mode);
    out.size = static_cast<int64_t>(st.st_size);
    out.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool folderStatus(const std::string& path, PathStatus& out)
{
    struct stat st;
    if (stat(path.empty() ? "." : path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    out = PathStatus();
    out.exists = true;
    out.folder = true;
    out.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool equalNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb)
            return false;
    }
    return true;
}

// Listings of folders, kept while the folder's modification time is the one
// they were made at. A listing made within two seconds of a change is not kept:
// a file system with coarse times could change again under the same time.
class ListingCache {
public:
    static constexpr size_t kMaxFolders = 512;
    static constexpr int64_t kSettleNs = 2000000000;

    // The entries of folder, whose modification time the caller has just read.
    bool list(const std::string& folder, int64_t modified, std::vector<FolderEntry>& out)
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            auto it = folders_.find(folder);
            if (it != folders_.end() && it->second.modified == modified) {
                out = it->second.entries;
                return true;
            }
        }
        out.clear();
        if (!listFolder(folder.empty() ? "." : folder, out))
            return false;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
        if (nowNs - modified >= kSettleNs) {
            std::lock_guard<std::mutex> guard(mutex_);
            if (folders_.size() >= kMaxFolders)
                folders_.clear();
            folders_[folder] = Listing{modified, out};
        }
        return true;
    }

private:
    struct Listing {
        int64_t modified;
        std::vector<FolderEntry> entries;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Listing> folders_;
};

ListingCache& listings()
{
    static ListingCache cache;
    return cache;
}

std::string join(const std::string& base, const std::string& component)
{
    if (base.empty())
        return component;
    if (base == "/")
        return base + component;
    return base + "/" + component;
}

// The entry of folder (whose status the caller holds) whose name equals
// component ignoring case; when several do, the first in byte order, so the
// choice does not depend on the listing order. A wanted folder must be one
// (through a link too); its status is handed back.
bool matchComponent(const std::string& folder, const PathStatus& folderState, const std::string& component,
                    bool wantFolder, std::string& match, PathStatus& matchState)
{
    std::vector<FolderEntry> entries;
    if (!listings().list(folder, folderState.modified, entries))
        return false;
    std::vector<std::string> candidates;
    for (const FolderEntry& e : entries)
        if (equalNoCase(e.name, component))
            candidates.push_back(e.name);
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& name : candidates) {
        PathStatus state;
        if (!statPath(join(folder, name), state) || (wantFolder && !state.folder))
            continue;
        match = name;
        matchState = state;
        return true;
    }
    return false;
}

std::vector<std::string> splitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Walks the path from its deepest folder that exists as spelt; below it,
// folders (and, when forReading, the last component too) are matched ignoring
// case where the exact name is missing.
std::string resolve(const std::string& path, bool forReading, PathStatus* status)
{
    PathStatus unused;
    PathStatus& state = status ? *status : unused;
    state = PathStatus();
    if (path.empty())
        return path;
    const bool absolute = path[0] == '/';
    const std::vector<std::string> parts = splitComponents(absolute ? path.substr(1) : path);
    const std::string root = absolute ? "/" : "";

    // The prefix of parts[0..i) as the walk below joins it.
    auto prefix = [&](size_t count) {
        std::string current = root;
        for (size_t i = 0; i < count; ++i)
            if (!parts[i].empty())
                current = join(current, parts[i]);
        return current;
    };
    // Up from the last folder: the deepest one that exists exactly.
    size_t start = parts.size() - 1;
    PathStatus folderState;
    while (start > 0 && !folderStatus(prefix(start), folderState))
        --start;
    if (start == 0 && !folderStatus(root, folderState))
        return path;

    std::string current = prefix(start);
    bool exactChecked = true; // the first component below it is known not to exist as spelt
    for (size_t i = start; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const bool last = i + 1 == parts.size();
        if (part.empty() || part == "." || part == "..") {
            current = part.empty() ? current : join(current, part);
            if (!part.empty() && !folderStatus(current, folderState))
                return forReading ? path : current;
            exactChecked = false;
            continue;
        }
        const std::string exact = join(current, part);
        PathStatus found;
        if (!exactChecked && statPath(exact, found) && (last || found.folder)) {
            current = exact;
            folderState = found;
            state = found;
            continue;
        }
        exactChecked = false;
        std::string match;
        if ((forReading || !last) && matchComponent(current, folderState, part, !last, match, found)) {
            current = join(current, match);
            folderState = found;
            state = found;
            continue;
        }
        state = PathStatus();
        if (forReading)
            return path;
        // Nothing to reuse from here on: the rest is created as given.
        for (size_t j = i; j < parts.size(); ++j)
            current = join(current, parts[j]);
        break;
    }
    if (!path.empty() && path.back() == '/' && (current.empty() || current.back() != '/'))
        current += '/';
    return current;
}

} // namespace

std::string userDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string homeFolder = home && home[0] == '/' ? home : "";
    if (homeFolder.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
            homeFolder = pw->pw_dir;
    }
    if (homeFolder.empty())
        return std::string();
    if (homeFolder.size() > 1 && homeFolder.back() == '/')
        homeFolder.pop_back();
    return (homeFolder == "/" ? std::string() : homeFolder) + "/.local/share";
}

std::string machineDataFolder()
{
    const std::string folder = "/usr/local/share";
    PathStatus state;
    return folderStatus(folder, state) ? folder : std::string();
}

std::string executableFolder()
{
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size())
        return std::string();
    buffer.resize(static_cast<size_t>(n));
    const size_t slash = buffer.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? "/" : buffer.substr(0, slash);
}

long raiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long>(limit.rlim_cur);
}

std::string currentDirectory(size_t maxLength)
{
    std::string buffer(maxLength + 1, '\0');
    if (!getcwd(buffer.data(), buffer.size()))
        return std::string();
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

bool setCurrentDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool listFolder(const std::string& path, std::vector<FolderEntry>& out)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    const size_t first = out.size();
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        FolderEntry e;
        e.name = name;
        if (entry->d_type == DT_DIR) {
            e.isFolder = true;
        } else if (entry->d_type == DT_UNKNOWN) {
            // Some file systems do not fill the type; ask without following links.
            struct stat st;
            const std::string full = path.empty() || path.back() == '/' ? path + name : path + "/" + name;
            e.isFolder = lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(e));
    }
    closedir(dir);
    // Case-blind first, then by the bytes: each name folded once, not at every comparison.
    const size_t count = out.size() - first;
    std::vector<std::string> folded(count);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) {
        folded[i] = out[first + i].name;
        for (char& c : folded[i])
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int byFold = folded[a].compare(folded[b]);
        return byFold != 0 ? byFold < 0 : out[first + a].name < out[first + b].name;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(count);
    for (size_t i : order)
        sorted.push_back(std::move(out[first + i]));
    std::move(sorted.begin(), sorted.end(), out.begin() + static_cast<std::ptrdiff_t>(first));
    return true;
}

std::string resolveForReading(const std::string& path, PathStatus* status)
{
    PathStatus unused;
    PathStatus& state = status ? *status : unused;
    if (path.empty()) {
        state = PathStatus();
        return path;
    }
    if (statPath(path, state))
        return path;
    return resolve(path, true, status);
}

std::string resolveForWriting(const std::string& path) { return resolve(path, false, nullptr); }

} // namespace host
