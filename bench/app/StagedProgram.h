// The program started in this process on the staged sample, from the stage's
// folder, with a user folder of its own; for the benchmarks that play, at the
// fixed clock of the application tests' staged game.
#pragma once

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Application.h"
#include "render/GraphicsSystem.h"
#include "tests/app/StagedGame.h"

class StartedProgram {
public:
    // userConfig: the user.cfg written before the start, empty for none.
    explicit StartedProgram(const std::string& userConfig = std::string())
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "grimvale-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder_ = pattern;
        saved_ = fs::current_path();
        if (!userConfig.empty()) {
            fs::create_directories(folder_ + "/Zornhold/User");
            std::ofstream(folder_ + "/Zornhold/User/user.cfg") << userConfig;
        }
        setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        std::filesystem::current_path(GRIMVALE_STAGE_DIR "/Grimvale");
        startupApplication(nullptr, nullptr);
    }
    ~StartedProgram()
    {
        shutdownApplication(false);
        std::filesystem::current_path(saved_);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::filesystem::path saved_;
};

// The frames drawn so far finished.
inline void finishDrawing()
{
    gGraphicsSystem->acquireContext(false);
    glFinish();
    gGraphicsSystem->releaseContext();
}

// The program started, playing at a fixed clock.
class PlayingProgram : public StartedProgram, public StagedGame {
public:
    explicit PlayingProgram(const std::string& userConfig) : StartedProgram(userConfig) { installClock(); }
};
