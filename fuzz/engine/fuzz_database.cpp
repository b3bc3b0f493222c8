// The database loader over a folder whose files come from the input: the bytes
// before the first zero byte are "Database/database.dbl" (a fixed list when
// there is none), the rest is the one database file "fuzz.gdb".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "tests/support/TestFileSystem.h"

namespace {

std::string gFolder;

void removeFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(gFolder, ec);
}

void writeFile(const std::string& name, const char* data, size_t size)
{
    std::ofstream out(gFolder + "/app/Assets/Database/" + name, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

void setUp()
{
    // Lines are expected by the thousand; only a crash or a sanitizer report counts.
    setReportSink([](int, const String&) {});
    std::string pattern = (std::filesystem::temp_directory_path() / "grimvale-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    gFolder = pattern;
    std::filesystem::create_directories(gFolder + "/app/Assets/Database");
    std::atexit(removeFolder);
    FileSystem::install(new TestFileSystem(gFolder), "Assets");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (setUp(), true);
    (void)ready;
    // Far below the 65,536 entries of one sub-database.
    if (size > 65536)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* zero = size ? std::memchr(bytes, 0, size) : nullptr;
    if (zero) {
        const size_t listSize = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
        writeFile("database.dbl", bytes, listSize);
        writeFile("fuzz.gdb", bytes + listSize + 1, size - listSize - 1);
    } else {
        const char list[] = "fuzz.gdb 0 1\n";
        writeFile("database.dbl", list, sizeof(list) - 1);
        writeFile("fuzz.gdb", bytes, size);
    }

    Database::create();
    gDatabase->load();
    Array<String> values;
    for (int i = 0; i < gDatabase->getEntryCount(); ++i) {
        DatabaseEntry* e = gDatabase->getEntryAt(i);
        e->getString("Damage");
        e->getStringValues("Hit", values, true, false);
        e->getType();
        if (DatabaseEntry* made = gDatabase->createEntry(e->getName(), e)) {
            made->addKeyValue("Base", e->getName());
            made->getInt("Damage", 1);
        }
        gDatabase->getEntry(e->getIndex() + 1);
    }
    Database::destroy();
    return 0;
}
