// The game definitions made from database text, with the colour table that
// the creature records read their colours from and a capture of every line
// reported during the test.
#pragma once

#include "DefsFixture.h"
#include "engine/core/ColorSystem.h"
#include "tests/support/ReportCapture.h"

class CreatureDefsTest : public DefsTest {
protected:
    void SetUp() override
    {
        DefsTest::SetUp();
        ColorSystem::create();
        RandomSystem::seedStream(0, 77);
    }
    void TearDown() override
    {
        DefsTest::TearDown();
        ColorSystem::destroy();
    }

    // One database file of records, without a GameSystem entry.
    static void load(const std::string& text)
    {
        read("test.gdb", 1, 2, text);
        GameDefinitions::create();
    }
    // The records of a folder of tests/fixtures/, without a GameSystem entry.
    void loadFixture(const char* folder) { defineFixture(folder); }

    ReportCapture capture;
};
