// zippack OUT.zip FOLDER: packs every file under FOLDER (hidden files skipped)
// into a deflated archive, entries named by their path relative to FOLDER,
// in sorted order with a fixed date, so the same folder gives the same bytes.
#include <minizip/zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The exit code is 2 for a wrong argument count, 1 for a failed listing, read or write, and 0 once
// the finished archive stands under its final name.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zippack OUT.zip FOLDER\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path root = argv[2];
    std::error_code ec;

    std::vector<std::string> names;
    if (fs::is_directory(root, ec)) {
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::path rel = fs::relative(it->path(), root, ec);
            // The first path component decides for everything below a hidden top folder:
            // .git/config has .git here and is skipped, though config itself has no leading dot.
            const std::string first = rel.begin()->string();
            if (!first.empty() && first[0] == '.')
                continue;
            if (it->path().filename().string()[0] == '.')
                continue;
            // generic_string writes forward slashes on every platform, which is the separator zip
            // entry names use.
            if (it->is_regular_file(ec))
                names.push_back(rel.generic_string());
        }
    }
    if (ec) {
        std::fprintf(stderr, "zippack: cannot list %s: %s\n", root.c_str(), ec.message().c_str());
        return 1;
    }
    // Directory iteration has no defined order, so without this sort the entry order could differ
    // between two runs over the same folder.
    std::sort(names.begin(), names.end());

    // The archive grows beside the target under another name, so an existing OUT stays untouched
    // until the new one is complete.
    const fs::path tmp = out.string() + ".tmp";
    zipFile zf = zipOpen64(tmp.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        std::fprintf(stderr, "zippack: cannot create %s\n", tmp.c_str());
        return 1;
    }
    bool ok = true;
    for (const std::string& name : names) {
        std::ifstream in(root / name, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that fails to open sets failbit without eofbit and is caught here.
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "zippack: cannot read %s\n", name.c_str());
            ok = false;
            break;
        }
        zip_fileinfo info{};
        info.tmz_date.tm_year = 2026;
        // Months count from 0, so this is January.
        info.tmz_date.tm_mon = 0;
        info.tmz_date.tm_mday = 1;
        if (zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_BEST_COMPRESSION, bytes.size() >= 0xFFFFFFFFu) != ZIP_OK ||
            zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zf) != ZIP_OK) {
            std::fprintf(stderr, "zippack: cannot add %s\n", name.c_str());
            ok = false;
            break;
        }
    }
    // The close writes the archive's central directory and releases the handle. It also runs after
    // a failed entry, before the temporary file is removed.
    if (zipClose(zf, nullptr) != ZIP_OK)
        ok = false;
    if (!ok) {
        fs::remove(tmp, ec);
        return 1;
    }
    fs::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "zippack: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
