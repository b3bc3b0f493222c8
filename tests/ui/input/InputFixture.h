// The input layer over the real command system, game clock and machine
// description; the commands it runs are recorded as the lines they were.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/TimerSystem.h"
#include "engine/loc/Translation.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/platform/SystemInfo.h"
#include "engine/uservars/UserVarSystem.h"
#include "platform/mac/MacInputSystem.h"
#include "platform/mac/MacPlatformSystem.h"
#include "platform/mac/base/MacSystemInfo.h"
#include "tests/support/TestTimer.h"

// Runs the input layer among the systems it needs, without a graphics system, and turns the
// commands it issues into text lines. A test feeds input, moves the clock with frame() and
// compares take() with the lines it expects.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The input system comes last, after the commands it runs, the clock that times its
        // repeats and the machine description; TearDown removes it first.
        PlatformSystem::install(new MacPlatformSystem);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        // The fixture keeps this pointer to move the clock by hand and does not delete the timer
        // itself.
        timer = new TestTimer;
        TimerSystem::install(timer);
        timer->update();
        SystemInfo::install(new MacSystemInfo);
        SystemInfo::init();
        gCommandSystem->registerCommand(
            "keyPress", [](const Array<String>& a) { record("keyPress", a); }, "", "", "", true, kCommandNoFormatCheck);
        gCommandSystem->registerCommand(
            "buttonPress", [](const Array<String>& a) { record("buttonPress", a); }, "", "", "", true,
            kCommandNoFormatCheck);
        gCommandSystem->registerCommand(
            "mouseScrollUp", [](const Array<String>& a) { record("mouseScrollUp", a); }, "", "", "", true,
            kCommandNoFormatCheck);
        gCommandSystem->registerCommand(
            "mouseScrollDown", [](const Array<String>& a) { record("mouseScrollDown", a); }, "", "", "", true,
            kCommandNoFormatCheck);
        InputSystem::set(new MacInputSystem);
        gInputSystem->init();
        // Drops lines recorded during init or left in the static list by an earlier test.
        lines().clear();
    }
    void TearDown() override
    {
        InputSystem::destroy();
        // Also reached by tests that created no translation.
        Translation::destroy();
        SystemInfo::remove();
        TimerSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        PlatformSystem::destroy();
    }

    // The language's keyboard mapping as the sample content ships it.
    static void loadKeyboardMapping()
    {
        Translation::create();
        std::string text;
        FILE* f = std::fopen(GRIMVALE_SOURCE_DIR "/content/Grimvale/Assets/Loc/English/keyboardUS.map", "rb");
        // A fatal assertion returns from this function alone, so a caller goes on after a failure
        // here.
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
        gTranslation->readKeyboardMapping(text.data(), static_cast<int>(text.size()));
    }

    // One frame of the clock and the input layer's frame start.
    void frame(uint32_t ms)
    {
        timer->advance(ms);
        gInputSystem->updateKeyRepeat();
    }

    // Static because the command handlers are lambdas without captures and cannot reach the
    // fixture object.
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static std::vector<std::string> take()
    {
        // The swap empties the list, so the next take() holds just what came after this one.
        std::vector<std::string> out;
        out.swap(lines());
        return out;
    }

    TestTimer* timer = nullptr;

private:
    static void record(const char* name, const Array<String>& args)
    {
        // Name and arguments are joined by spaces, as in "keyPress 30 1 0": code, down, repeat.
        std::string line = name;
        for (const String& a : args)
            line += " " + a;
        lines().push_back(line);
    }
};

using Lines = std::vector<std::string>;
