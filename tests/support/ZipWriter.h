// Writes small zip archives for tests, benchmarks and fuzz seeds.
#pragma once

#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

struct ZipItem {
    std::string name; // a name ending in "/" is a folder entry
    std::string bytes;
    int method = Z_DEFLATED; // or 0: stored
};

// False when the archive cannot be written.
inline bool writeZip(const std::string& path, const std::vector<ZipItem>& items)
{
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const ZipItem& item : items) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 2024;
        info.tmz_date.tm_mon = 4;
        info.tmz_date.tm_mday = 17;
        info.tmz_date.tm_hour = 12;
        const bool folder = !item.name.empty() && item.name.back() == '/';
        const int method = folder ? 0 : item.method;
        if (zipOpenNewFileInZip64(zf, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                  method ? Z_DEFAULT_COMPRESSION : 0, 0) != ZIP_OK) {
            ok = false;
            break;
        }
        if (!item.bytes.empty() &&
            zipWriteInFileInZip(zf, item.bytes.data(), static_cast<unsigned>(item.bytes.size())) != ZIP_OK)
            ok = false;
        if (zipCloseFileInZip(zf) != ZIP_OK)
            ok = false;
        if (!ok)
            break;
    }
    if (zipClose(zf, nullptr) != ZIP_OK)
        ok = false;
    return ok;
}
