// Folder and file names that come from user variables or from a player's
// typing: they may name no place outside the folder they are meant for.
#pragma once

#include "engine/core/Report.h"
#include "engine/core/String.h"

namespace folder_check {

// A folder value from a user variable: no ".." component and no backslash.
inline bool isSafeFolderValue(const String& value)
{
    if (value.find('\\') != String::npos)
        return false;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find('/', start);
        if (end == String::npos)
            end = value.size();
        if (value.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// One developer line for each new refused value, not one a frame.
inline bool checkFolderValue(const String& value, String& lastRefused, const char* what)
{
    if (isSafeFolderValue(value))
        return true;
    if (value != lastRefused) {
        lastRefused = value;
        reportDeveloper("%s: refused the folder %s\n", what, value.c_str());
    }
    return false;
}

// A plain file or folder name: no "/", "\", "..", drive or control character.
inline bool isPlainName(const String& name)
{
    if (name.empty() || name == "." || name.find("..") != String::npos)
        return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 32 || u == 127)
            return false;
    }
    return true;
}

} // namespace folder_check
