// Database text from a damaged or hostile file: read as a file list and as
// entries, then every entry answers lookups.
#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/database/Database.h"

namespace {

void readEveryEntry()
{
    static const char* const kKeys[] = {"Base", "Type", "Damage", "Hit", "", "K"};
    Array<String> strings;
    Array<int> ints;
    for (int i = 0; i < gDatabase->getEntryCount(); ++i) {
        DatabaseEntry* e = gDatabase->getEntryAt(i);
        for (const char* key : kKeys) {
            e->getString(key);
            e->getInt(key, 1);
            e->getFloat(key, 1.0f);
            e->getStringValues(key, strings, true, false);
            e->getIntValues(key, ints, true, true);
        }
        e->getType();
        e->isDerivedFrom(gDatabase->getEntryAt(0));
        gDatabase->getEntry(e->getIndex());
        gDatabase->findEntry(e->getName());
        // Run-time entries may close loops through the base chain.
        if (DatabaseEntry* made = gDatabase->createEntry(e->getName(), e)) {
            made->addKeyValue("Base", e->getName());
            e->addKeyValue("Base", made->getName());
            made->getString("Missing");
            e->getType();
        }
    }
    for (int type = 0; type < kDatabaseEntryTypeCount; ++type)
        for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(static_cast<DatabaseEntryType>(type)); e;
             e = gDatabase->getNextEntryOfType(e)) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lines are expected by the thousand; only a crash or a sanitizer report counts.
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    // Far below the 65,536 entries of one sub-database, which end the program.
    if (size > 65536)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);

    Array<DatabaseFileLine> lines;
    Database::readFileList(text, length, lines);

    Database::create();
    gDatabase->beginSubDatabase("fuzz.gdb", 0, 1);
    gDatabase->readEntries(text, length);
    readEveryEntry();
    Database::destroy();
    return 0;
}
