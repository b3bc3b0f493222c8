// The engine's services over a temporary tree (the rooted file system of
// tests/support/TestFileSystem.h), created, initialised and destroyed in the
// program's order.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"

// A test starts what it needs itself: either startAll(), or startFiles(), createServices() and
// initServices() in that order when it has to act between two steps, for example to write a file
// before a service reads it. TearDown() stops the services whatever the test did.
class EngineTest : public ::testing::Test {
protected:
    void TearDown() override { stopServices(); }

    std::string path(const std::string& relative) const { return tmp.str() + "/" + relative; }
    void write(const std::string& relative, const std::string& bytes) const { tmp.write(relative, bytes); }
    bool exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }
    std::string read(const std::string& relative) const
    {
        // Binary mode keeps line ends as they are on disk, so tests can compare exact bytes. A
        // file that cannot be opened gives an empty string, so exists() is what tells a missing
        // file from an empty one.
        std::ifstream in(path(relative), std::ios::binary);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }

    void startFiles()
    {
        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
    }
    // Creation in start-up order; installing the user variables reads the configuration.
    void createServices()
    {
        DebugSystem::create();
        LogSystem::install(new LogSystem);
        Translation::create();
        CommandSystem::create();
        UserVarSystem::install(new UserVarSystem);
    }
    void initServices()
    {
        // These calls go through the service globals, so createServices() must have run first.
        gDebugSystem->init();
        gTranslation->init();
        gCommandSystem->init();
        gUserVarSystem->registerCommands();
    }
    void startAll()
    {
        startFiles();
        createServices();
        initServices();
    }
    // The reverse of the creation order, with the platform last. It also runs after a test that
    // started only some of the services.
    void stopServices()
    {
        UserVarSystem::destroy();
        CommandSystem::destroy();
        Translation::destroy();
        LogSystem::destroy();
        DebugSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }

    // The console's lines, oldest first, as one text.
    static std::string consoleText()
    {
        std::string out;
        const LinkedList<String>& lines = gDebugSystem->getConsoleLines();
        // The list holds the newest line first, hence the backward walk.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            out += *it;
        return out;
    }
    // The lines are joined without a separator, so a search text may span two of them.
    static bool consoleHas(const std::string& text) { return consoleText().find(text) != std::string::npos; }

    // Destroyed with the fixture, which is after TearDown() has stopped the file system rooted in
    // it.
    TempDir tmp;
};

// What a ReportCapture holds, as plain strings.
inline std::vector<std::string> reportedTexts()
{
    std::vector<std::string> out;
    for (const String& text : ReportCapture::lines())
        out.push_back(text);
    return out;
}

inline std::string reportedAll()
{
    std::string out;
    for (const String& text : ReportCapture::lines())
        out += text;
    return out;
}
