// The application over the staged sample content, started from the stage's
// folder as the program is, with the user's folder in a temporary tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Application.h"
#include "engine/platform/PlatformSystem.h"
#include "platform/host/Alert.h"
#include "tests/support/TempDir.h"

class StagedApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        ASSERT_TRUE(fs::is_directory(GRIMVALE_STAGE_DIR "/Grimvale/Assets")) << "build the stage target first";
        savedCwd_ = fs::current_path();
        savedXdg_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        tmp.write("Zornhold/User/user.cfg", "developer 1\n");
        setenv("XDG_DATA_HOME", tmp.str().c_str(), 1);
        // The program's folders are found from the working folder.
        fs::current_path(GRIMVALE_STAGE_DIR "/Grimvale");
    }
    void TearDown() override
    {
        if (gPlatformSystem)
            shutdownApplication(false);
        host::clearQuitRequest();
        std::filesystem::current_path(savedCwd_);
        if (savedXdg_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", savedXdg_.c_str(), 1);
    }
    std::string log() const { return tmp.read("Zornhold/User/log.txt"); }

    TempDir tmp;

private:
    std::filesystem::path savedCwd_;
    std::string savedXdg_;
};
