// The interface over the real services without a display: a temporary asset
// folder, the command system with a command "mark" that appends its argument
// to the user variable "marks", the colour table, a clock the test moves, the
// resource and shader services (requests queue, nothing loads) and the
// graphics service (not initialised, so "vidRestart" is the test's own) with
// a draw trace, so every flat call is only recorded.
//
//   TEST_F(UITest, Something)
//   {
//       file("UI/a.mnu", "name A\nWidget { text Hi }\n");
//       loadMenus();
//       ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/DrawTrace.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/render/StageSetup.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestGraphicsSystem.h"
#include "tests/support/TestPlatformSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

class UITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformSystem::install(platform());
        FileSystem::install(new TestFileSystem(dir.str()), "Assets");
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        ColorSystem::create();
        timer = installClockAt(0.0f);
        ResourceSystem::create();
        ShaderSystem::create();
        graphics = new TestGraphicsSystem;
        GraphicsSystem::install(graphics);
        graphics->setDrawTrace(&trace);
        gCommandSystem->registerCommand("mark", &mark, "s", "text", "appends to marks", false, 0);
        UISystem::create();
    }
    void TearDown() override
    {
        UISystem::destroy();
        UIBindings::clear();
        GraphicsSystem::destroy();
        ShaderSystem::destroy();
        ResourceSystem::destroy();
        TimerSystem::destroy();
        ColorSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }
    virtual PlatformSystem* platform() { return new TestPlatformSystem; }

    static void mark(const Array<String>& args)
    {
        gUserVarSystem->setString("marks", gUserVarSystem->getString("marks") + (args.empty() ? "" : args[0]) + ";");
    }
    static std::string marks() { return gUserVarSystem->getString("marks"); }

    void file(const std::string& name, const std::string& text) const { dir.write("app/Assets/" + name, text); }
    void loadMenus() { gUISystem->loadMenus(false); }

    // A menu read from the text, not registered.
    static UIMenu* readMenu(const std::string& text)
    {
        UIMenu* menu = new UIMenu;
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        menu->load(parser);
        menu->collectTabs();
        return menu;
    }
    // A widget read from its block's keys.
    static UIWidget* readWidget(const std::string& keys)
    {
        const std::string block = "{\n" + keys + "\n}\n";
        UIWidget* widget = new UIWidget;
        TokenParser parser;
        parser.setText(block.data(), static_cast<int>(block.size()), false);
        widget->readBlock(parser);
        return widget;
    }
    UIMenu* menu(const char* name) const { return gUISystem->findMenu(name); }
    void wait(float seconds) { timer->advance(static_cast<uint32_t>(seconds * 1000.0f + 0.5f)); }

    TempDir dir;
    TestGraphicsSystem* graphics = nullptr;
    TestTimer* timer = nullptr;
    DrawTrace trace;
};
