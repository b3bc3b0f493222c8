/*
 * Times named sections of each frame and keeps their sum for the frame, their highest frame and
 * their sum over the run. beginFrame reads the "profile" variable, and the section calls and
 * endFrame obey that answer until the next frame. Sections belong between beginFrame and endFrame,
 * because endFrame advances the frame count that tells which sections ran.
 */
#include "engine/diag/Profiler.h"

#include "engine/console/LogSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TimerSystem.h"

Profiler* gProfiler = nullptr;

namespace {

const char* const kSectionNames[kProfileSectionCount] = {
    "ClientStart", "ClientRun", "ClientEnd", "ServerStart", "ServerRun", "ServerEnd", "Renderer",
    "Game",        "User1",     "User2",     "User3",       "User4",     "User5",
};

void plainLine(const String& text)
{
    if (gLogSystem)
        gLogSystem->print(text);
    else
        reportText(kPrintPlain, text);
}

} // namespace

Profiler::Profiler()
{
    for (int i = 0; i < kProfileSectionCount; ++i)
        sections_[i].name = kSectionNames[i];
}

void Profiler::create()
{
    if (!gProfiler)
        gProfiler = new Profiler;
}

void Profiler::destroy()
{
    delete gProfiler;
    gProfiler = nullptr;
}

void Profiler::registerVars() { profile_.registerVar("profile", "0"); }

uint32_t Profiler::clock() { return gTimerSystem ? gTimerSystem->getCurrentTime() : 0; }

uint32_t Profiler::elapsed(uint32_t from, uint32_t to)
{
    return gTimerSystem ? gTimerSystem->getElapsed(from, to) : to - from;
}

void Profiler::beginFrame()
{
    // Quietly off until the variable exists.
    enabled_ = profile_.isValid() && profile_.getInt() > 0;
    if (!enabled_)
        return;
    everEnabled_ = true;
    frameStart_ = clock();
}

void Profiler::beginSection(int section)
{
    if (!enabled_ || !validSection(section))
        return;
    Section& s = sections_[section];
    s.start = clock();
    s.active = true;
    // The first start in a frame clears the sum; a later start in the same frame keeps it, so runs
    // of 3 and 4 make 7.
    if (s.lastFrame != static_cast<int32_t>(frameCount_))
        s.frameTotal = 0;
}

void Profiler::endSection(int section)
{
    if (!enabled_ || !validSection(section))
        return;
    Section& s = sections_[section];
    s.end = clock();
    const uint32_t e = elapsed(s.start, s.end);
    s.overallTotal += e;
    s.frameTotal += e;
    // The highest is that of a frame's sum, not of a single run.
    if (s.frameTotal > s.highest)
        s.highest = s.frameTotal;
    s.active = false;
    s.lastFrame = static_cast<int32_t>(frameCount_);
}

void Profiler::endFrame()
{
    if (!enabled_)
        return;
    frameEnd_ = clock();
    frameElapsed_ = elapsed(frameStart_, frameEnd_);
    // Advanced before printing, which is why printFrame looks for sections marked with the count
    // less one.
    ++frameCount_;
    total_ += frameElapsed_;
    printFrame();
}

void Profiler::printFrame()
{
    const int level = profile_.isValid() ? profile_.getInt() : 0;
    if (level < 2)
        return;
    plainLine("Profiling Frame Data\n");
    String line;
    if (frameCount_ != 0) {
        const uint32_t average = total_ / frameCount_;
        // The average includes this frame. With an average of 10, a frame of 31 is marked and one
        // of 30 is not.
        if (average > 0 && frameElapsed_ > 3 * average)
            line += "SPIKE";
    }
    line.appendFormat("  Total - %u", frameElapsed_);
    // Level 2 starts at the renderer and leaves out the client and server sections; higher levels
    // print them too.
    const int first = level == 2 ? kProfileRenderer : 0;
    for (int i = first; i < kProfileSectionCount; ++i) {
        const Section& s = sections_[i];
        if (s.lastFrame == static_cast<int32_t>(frameCount_) - 1)
            line.appendFormat(", %s - %u", s.name.c_str(), s.frameTotal);
    }
    line += "\n";
    plainLine(line);
}

void Profiler::printOverall()
{
    if (!everEnabled_)
        return;
    plainLine("Overall Profiling Data\n");
    const double frames = static_cast<double>(frameCount_);
    plainLine(String::format("  Average Frame time - %.1f\n", frameCount_ ? total_ / frames : 0.0));
    for (const Section& s : sections_) {
        // Still -1, so the section was never ended while profiling was on.
        if (s.lastFrame < 0)
            continue;
        // Divided by all profiled frames, not just those the section ran in: 50 spent in 5 of 10
        // frames shows 5.0.
        plainLine(String::format("  %s average - %.1f\n", s.name.c_str(), frameCount_ ? s.overallTotal / frames : 0.0));
        plainLine(String::format("  %s highest - %u\n", s.name.c_str(), s.highest));
    }
}
