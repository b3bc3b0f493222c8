// A folder of tests/fixtures/ as the asset folder: its Database/database.dbl and
// the database files there load through the file system and the real database.
// The user folders lie in a temporary tree; nothing is written into the fixture.
#pragma once

#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"

class FixtureDatabase {
public:
    FixtureDatabase() = default;
    ~FixtureDatabase()
    {
        if (installed_)
            FileSystem::destroy();
    }
    FixtureDatabase(const FixtureDatabase&) = delete;
    FixtureDatabase& operator=(const FixtureDatabase&) = delete;

    // Into the database that exists.
    void load(const char* folder)
    {
        FileSystem::install(new TestFileSystem(tmp_.str()), "Assets");
        installed_ = true;
        gFileSystem->setDirectory(kDirAssets, String(GRIMVALE_SOURCE_DIR "/tests/fixtures/") + folder);
        gDatabase->load();
    }

private:
    TempDir tmp_;
    bool installed_ = false;
};
