// Shared set-up of the platform tests: the platform installed, a file system
// over folders in a temporary tree, captured reports and a settings table
// standing in for the user variables.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "platform/mac/MacPlatformSystem.h"
#include "platform/mac/base/MacFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/ZipWriter.h"

// Lines reported while installed, in order.
class ReportCapture {
public:
    ReportCapture()
    {
        setReportSink(&ReportCapture::sink);
        lines().clear();
    }
    ~ReportCapture() { setReportSink(nullptr); }
    static std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> guard(mutex());
        std::vector<std::string> out;
        out.swap(lines());
        return out;
    }
    static std::string joined()
    {
        std::string all;
        for (const std::string& l : take())
            all += l;
        return all;
    }

private:
    static void sink(int, const String& text)
    {
        std::lock_guard<std::mutex> guard(mutex());
        lines().push_back(text);
    }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
};

// Stands in for the user variables the file system reads and stores.
struct TestSettings {
    static std::map<std::string, std::string>& values()
    {
        static std::map<std::string, std::string> v;
        return v;
    }
    static String read(const char* name)
    {
        auto it = values().find(name);
        return it == values().end() ? String() : String(it->second);
    }
    static void write(const char* name, const String& value) { values()[name] = value; }
};

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        PlatformSystem::install(new MacPlatformSystem);
        TestSettings::values().clear();
        FileSystem::setSettingAccess(&TestSettings::read, &TestSettings::write);
    }
    void TearDown() override
    {
        FileSystem::destroy();
        FileSystem::setSettingAccess(nullptr, nullptr);
        PlatformSystem::destroy();
    }

    // Installs the file system over the temporary tree (archives not opened yet).
    FileSystem& installFiles()
    {
        FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
        return *gFileSystem;
    }
    std::string path(const std::string& relative) const { return tmp.str() + "/" + relative; }
    bool zip(const std::string& relative, const std::vector<ZipItem>& items) const
    {
        tmp.write(relative, "");
        return writeZip(path(relative), items);
    }
    std::string readAll(const String& name, int kind = kDirAssets)
    {
        std::vector<char> data;
        if (!gFileSystem->readFile(name, data, kind))
            return "<missing>";
        return std::string(data.begin(), data.end());
    }

    TempDir tmp;
};
