#include "platform/host/Folders.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

// The entry of folder whose name equals component ignoring case; when several do,
// the first in byte order, so the choice does not depend on the listing order.
bool matchComponent(const std::string& folder, const std::string& component, bool wantFolder, std::string& match)
{
    std::vector<FolderEntry> entries;
    if (!listFolder(folder.empty() ? "." : folder, entries))
        return false;
    bool found = false;
    for (const FolderEntry& e : entries) {
        if (!equalNoCase(e.name, component))
            continue;
        if (wantFolder && !isDirectory(folder.empty() ? e.name : folder + "/" + e.name))
            continue;
        if (!found || e.name < match) {
            match = e.name;
            found = true;
        }
    }
    return found;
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

std::string join(const std::string& base, const std::string& component)
{
    if (base.empty())
        return component;
    if (base == "/")
        return base + component;
    return base + "/" + component;
}

// Walks the path; folders (and, when forReading, the last component too) are
// matched ignoring case where the exact name is missing.
std::string resolve(const std::string& path, bool forReading)
{
    if (path.empty())
        return path;
    const bool absolute = path[0] == '/';
    std::vector<std::string> parts = splitComponents(absolute ? path.substr(1) : path);
    std::string current = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const bool last = i + 1 == parts.size();
        if (part.empty() || part == "." || part == "..") {
            current = part.empty() ? current : join(current, part);
            continue;
        }
        const std::string exact = join(current, part);
        if (exists(exact) && (last || isDirectory(exact))) {
            current = exact;
            continue;
        }
        std::string match;
        if ((forReading || !last) && matchComponent(current, part, !last, match)) {
            current = join(current, match);
            continue;
        }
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
    return isDirectory(folder) ? folder : std::string();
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
    return true;
}

std::string resolveForReading(const std::string& path)
{
    if (path.empty() || exists(path))
        return path;
    return resolve(path, true);
}

std::string resolveForWriting(const std::string& path) { return resolve(path, false); }

} // namespace host
