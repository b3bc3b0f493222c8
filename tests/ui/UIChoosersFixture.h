// The controls that choose, read from menu files of a temporary asset folder
// and driven by the real input service: a menu is loaded, then shown, so its
// widgets see the show; an info procedure "testRows" answers the rows a test
// puts in `rows`.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "tests/ui/UIInputFixture.h"

class UIChoosersTest : public UIInputTest {
protected:
    void SetUp() override
    {
        UIInputTest::SetUp();
        rows().clear();
        // "refreshWidget" and "widgetCommand" among them.
        gUISystem->registerCommands();
        gCommandSystem->registerInfoProc("testRows", &testRows);
        gCommandSystem->registerCommand("hideMarked", &hideMarked, "", "", "", false, 0);
    }
    static Array<Info>& rows()
    {
        static Array<Info> table;
        return table;
    }
    static void testRows(Array<Info>& out)
    {
        for (const Info& row : rows())
            out.push_back(row);
    }
    static void hideMarked(const Array<String>&) {}
    static void addRow(const char* label, const char* value, bool enabled = true, const char* tip = "",
                       const char* tip2 = "")
    {
        Info info;
        info.label = label;
        info.value = value;
        info.flag = enabled;
        info.text2 = tip;
        info.text3 = tip2;
        rows().push_back(info);
    }
    // The menu of the text loaded and shown; the first widget of the class is returned.
    template <class W>
    W* build(const std::string& widgets, const std::string& menuName = "M", const std::string& flags = "")
    {
        file("UI/" + menuName + ".mnu", "name " + menuName + "\n" + flags + "\n" + widgets);
        gUISystem->reloadMenus();
        UIMenu* m = menu(menuName.c_str());
        EXPECT_NE(m, nullptr);
        if (!m)
            return nullptr;
        // A reload shows a menu that was shown before its widgets are read: hidden and shown again, they see it.
        gUISystem->showMenu(menuName.c_str(), false);
        gUISystem->showMenu(menuName.c_str(), true);
        for (UIWidget* w : m->getWidgets())
            if (W* typed = dynamic_cast<W*>(w))
                return typed;
        return nullptr;
    }
    static void down(int x, int y)
    {
        moveMouse(x, y);
        gInputSystem->mouseButtonEvent(0, true);
    }
    static void up() { gInputSystem->mouseButtonEvent(0, false); }
    static std::string var(const char* name) { return gUserVarSystem->getString(name); }
    // The texts the frame drew, with their positions.
    struct Drawn {
        std::string text;
        float x = 0.0f;
        float y = 0.0f;
        Color color;
    };
    std::vector<Drawn> drawn(float seconds = 0.0f)
    {
        trace.clear();
        gUISystem->frame(seconds);
        std::vector<Drawn> out;
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == DrawCall::kText)
                out.push_back({call.text.c_str(), call.x0, call.y0, call.color});
        return out;
    }
    std::vector<DrawCall> drawnOf(DrawCall::Operation operation, float seconds = 0.0f)
    {
        trace.clear();
        gUISystem->frame(seconds);
        std::vector<DrawCall> out;
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == operation)
                out.push_back(call);
        return out;
    }
    static std::vector<std::string> texts(const std::vector<Drawn>& list)
    {
        std::vector<std::string> out;
        for (const Drawn& d : list)
            out.push_back(d.text);
        return out;
    }
    // A file under the writable user folder.
    void userFile(const std::string& name, const std::string& text) const
    {
        dir.write("data/Zornhold/User/" + name, text);
    }
    std::string assetPath(const std::string& name) const { return dir.str() + "/app/Assets/" + name; }
};
