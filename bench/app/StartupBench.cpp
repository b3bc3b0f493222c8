// Start-up: from exec of the staged program to its "Debug system started"
// line, against a plain process that opens the same window and draws once,
// measured in the same run (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/host/Display.h"
#include "platform/host/GLContext.h"
#include "platform/host/Window.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlainFlag = "GRIMVALE_PLAIN_WINDOW";

// The baseline: the window the program opens, drawn once, and nothing else.
int plainWindow()
{
    if (!host::startVideo())
        return 2;
    host::PixelFormat format;
    if (!host::choosePixelFormat(host::PixelFormatRequest(), format))
        return 3;
    host::GLContext* context = host::GLContext::create(format);
    host::WindowDescription description;
    description.title = "Grimvale";
    description.width = 800;
    description.height = 600;
    host::Window* window = context ? host::Window::create(description) : nullptr;
    if (!window)
        return 4;
    context->attachWindow(window);
    window->show();
    context->makeCurrent();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    context->swapBuffers();
    glFinish();
    // Told to the benchmark through the descriptor it left open.
    const char done = 1;
    if (const char* fd = std::getenv(kPlainFlag); write(std::atoi(fd), &done, 1) != 1)
        return 7;
    pause();
    return 0;
}

// Started again by the benchmark with the flag set, the program is the baseline.
[[maybe_unused]] const bool kIsPlainWindow = [] {
    if (std::getenv(kPlainFlag))
        std::_Exit(plainWindow());
    return false;
}();

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

pid_t start(const std::string& program, const std::string& folder, int doneFd)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (doneFd >= 0)
        setenv(kPlainFlag, std::to_string(doneFd).c_str(), 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    if (chdir(fs::path(program).parent_path().c_str()) != 0)
        _exit(5);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(6);
}

// Until the window is drawn, as the baseline tells through a pipe.
double plainSeconds()
{
    int done[2];
    if (pipe(done) != 0)
        return -1.0;
    const auto t0 = Clock::now();
    const pid_t pid = start(fs::read_symlink("/proc/self/exe").string(), fs::temp_directory_path().string(), done[1]);
    close(done[1]);
    char byte = 0;
    const bool drawn = read(done[0], &byte, 1) == 1;
    const double seconds = secondsOf(Clock::now() - t0);
    close(done[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return drawn ? seconds : -1.0;
}

// Until the line is in the log (written at once: logfile 2), at most 30 s.
double programSeconds()
{
    std::string pattern = (fs::temp_directory_path() / "grimvale-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return -1.0;
    const std::string user = pattern + "/Zornhold/User";
    fs::create_directories(user);
    std::ofstream(user + "/user.cfg") << "logfile 2\n";
    const auto t0 = Clock::now();
    const pid_t pid = start(GRIMVALE_STAGE_DIR "/Grimvale/grimvale", pattern, -1);
    double seconds = -1.0;
    while (Clock::now() - t0 < std::chrono::seconds(30)) {
        std::ifstream log(user + "/log.txt");
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (text.find("Debug system started") != std::string::npos) {
            seconds = secondsOf(Clock::now() - t0);
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::error_code ec;
    fs::remove_all(pattern, ec);
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_StartupToConsole(benchmark::State& state)
{
    std::vector<double> program, plain;
    for (auto _ : state) {
        // Alternated, so a busy moment of the machine falls on both alike.
        for (int i = 0; i < 5; ++i) {
            plain.push_back(plainSeconds());
            program.push_back(programSeconds());
        }
    }
    if (std::any_of(program.begin(), program.end(), [](double s) { return s < 0; }) ||
        std::any_of(plain.begin(), plain.end(), [](double s) { return s < 0; })) {
        state.SkipWithError("a start failed");
        return;
    }
    state.counters["program_ms"] = median(program) * 1000.0;
    state.counters["plain_window_ms"] = median(plain) * 1000.0;
    state.counters["ratio_to_plain_window"] = median(program) / median(plain);
}
BENCHMARK(BM_StartupToConsole)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
