// The game definitions loaded from database text held by a test: the database,
// the colour table and the random numbers they read, created and destroyed
// around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "tests/support/ReportCapture.h"

class CreatureDefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Database::create();
        ColorSystem::create();
        RandomSystem::create();
        RandomSystem::seedStream(0, 77);
    }
    void TearDown() override
    {
        GameDefinitions::destroy();
        RandomSystem::destroy();
        ColorSystem::destroy();
        Database::destroy();
    }

    // One database file of the given text, then the definitions made from it.
    void load(const std::string& text)
    {
        gDatabase->beginSubDatabase("test.gdb", 1, 2);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
        GameDefinitions::create();
    }
    static DatabaseEntry* entry(const char* name) { return gDatabase->findEntry(name); }

    // Every line reported during the test.
    ReportCapture capture;
};
