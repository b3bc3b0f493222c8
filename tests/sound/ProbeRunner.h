// Runs soundprobe with an OpenAL configuration of its own and reads back what
// it printed and the wave backend's file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "tests/sound/Recording.h"
#include "tests/support/TempDir.h"

struct ProbeRun {
    int status = -1;
    std::string output;
};

// drivers: "null" or "wave"; config: the ALSOFT_CONF text.
inline ProbeRun runProbe(const TempDir& tmp, const std::string& drivers, const std::string& config,
                         const std::string& arguments)
{
    tmp.write("alsoft.conf", config);
    const std::string out = tmp.str() + "/probe.txt";
    const std::string command = "ALSOFT_DRIVERS=" + drivers + " ALSOFT_CONF='" + tmp.str() + "/alsoft.conf' '" +
                                GRIMVALE_SOUNDPROBE + "' " + arguments + " > '" + out + "' 2>&1";
    ProbeRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}
