// Per-frame timing of thirteen named sections of the frame, printed per frame
// while "profile" is 2 or more and summarised at shutdown. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/String.h"
#include "engine/uservars/UserVarSystem.h"

enum ProfileSection {
    kProfileClientStart = 0,
    kProfileClientRun,
    kProfileClientEnd,
    kProfileServerStart,
    kProfileServerRun,
    kProfileServerEnd,
    kProfileRenderer,
    kProfileGame,
    kProfileUser1,
    kProfileUser2,
    kProfileUser3,
    kProfileUser4,
    kProfileUser5,
    kProfileSectionCount
};

class Profiler {
public:
    struct Section {
        String name;
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t frameTotal = 0;
        uint32_t overallTotal = 0;
        uint32_t highest = 0;
        int32_t lastFrame = -1;
        bool active = false;
    };

    static void create();
    static void destroy();

    // "profile", default "0".
    void registerVars();

    void beginFrame();
    void beginSection(int section);
    void endSection(int section);
    void endFrame();
    void printFrame();
    // The summary at shutdown, when profiling was ever on.
    void printOverall();

    const Section& getSection(int section) const { return sections_[validSection(section) ? section : 0]; }
    uint32_t getFrameCount() const { return frameCount_; }
    uint32_t getFrameElapsed() const { return frameElapsed_; }
    bool isEnabled() const { return enabled_; }

private:
    Profiler();
    static bool validSection(int section) { return section >= 0 && section < kProfileSectionCount; }
    static uint32_t clock();
    static uint32_t elapsed(uint32_t from, uint32_t to);

    bool everEnabled_ = false;
    bool enabled_ = false;
    UserVarRef profile_;
    uint32_t frameStart_ = 0;
    uint32_t frameEnd_ = 0;
    uint32_t frameElapsed_ = 0;
    uint32_t total_ = 0;
    uint32_t frameCount_ = 0;
    Section sections_[kProfileSectionCount];
};

extern Profiler* gProfiler;

// One section timed for the life of the scope, when the profiler exists.
class ProfileScope {
public:
    explicit ProfileScope(int section) : section_(section)
    {
        if (gProfiler)
            gProfiler->beginSection(section_);
    }
    ~ProfileScope()
    {
        if (gProfiler)
            gProfiler->endSection(section_);
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    int section_;
};
