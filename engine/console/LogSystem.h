// The log object most services print through; it forwards to the debug console.
#pragma once

#include "engine/core/String.h"

class LogSystemBase {
public:
    virtual ~LogSystemBase() = default;

    // Deletes a previous log object and installs this one.
    static void install(LogSystemBase* log);
    static void destroy();

    virtual void start() {}
    virtual void print(const String&) {}
    virtual void printDeveloper(const String&) {}
};

class LogSystem : public LogSystemBase {
public:
    void print(const String& text) override;
    void printDeveloper(const String& text) override;
};

extern LogSystemBase* gLogSystem;
