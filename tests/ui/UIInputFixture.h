// The interface's input through the real input service: the events become
// command texts, which the fixture routes the way the client does (the mouse
// widget first, then the interface).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/VirtualKeySystem.h"
#include "platform/mac/MacInputSystem.h"
#include "platform/mac/base/MacSystemInfo.h"
#include "tests/ui/UIFixture.h"

// A menu with one clickable text widget over the screen.
inline std::string menuFile(const std::string& name, const std::string& flags)
{
    return "name " + name + "\n" + flags + "\nWidget { text " + name + "\n position 0 0\n size 640 480\n canClick 1\n" +
           " addCommand \"mark " + name + "\"\n}\n";
}

class UIInputTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        SystemInfo::install(new MacSystemInfo);
        SystemInfo::init();
        gCommandSystem->registerCommand("keyPress", &keyPress, "ibb", "key down repeat", "", true, 0);
        gCommandSystem->registerCommand("buttonPress", &buttonPress, "ibii", "button down posX posY", "", true, 0);
        gCommandSystem->registerCommand("mouseScrollUp", &scrollUp, "", "", "", true, 0);
        gCommandSystem->registerCommand("mouseScrollDown", &scrollDown, "", "", "", true, 0);
        InputSystem::set(new MacInputSystem);
        gInputSystem->init();
    }
    void TearDown() override
    {
        InputSystem::destroy();
        SystemInfo::remove();
        VirtualKeySystem::destroy();
        UITest::TearDown();
    }
    static void keyPress(const Array<String>& a)
    {
        gUISystem->keyPressed(a[0].toInt(), a[1].toInt() != 0, a[2].toInt() != 0);
    }
    // The client's order: the widget holding the mouse, then the interface.
    static void buttonPress(const Array<String>& a)
    {
        const int button = a[0].toInt();
        const bool down = a[1].toInt() != 0;
        if (UIWidget* widget = gUISystem->getMouseWidget()) {
            widget->repeatClick(button, down);
            return;
        }
        lastButtonHandled = gUISystem->mouseButtonEvent(button, down, a[2].toInt(), a[3].toInt());
    }
    static void scrollUp(const Array<String>&) { gUISystem->mouseScroll(true); }
    static void scrollDown(const Array<String>&) { gUISystem->mouseScroll(false); }

    // The point of the 640 x 480 space, through the window the graphics service reports.
    static void moveMouse(int x, int y)
    {
        const int width = gGraphicsSystem->getWidth() > 0 ? gGraphicsSystem->getWidth() : 640;
        const int height = gGraphicsSystem->getHeight() > 0 ? gGraphicsSystem->getHeight() : 480;
        gInputSystem->setMouseFromWindow(static_cast<int>(std::lround(x * width / 640.0)),
                                         static_cast<int>(std::lround(y * height / 480.0)));
        int gotX = 0;
        int gotY = 0;
        gInputSystem->getMousePosition(gotX, gotY);
        ASSERT_EQ(gotX, x);
        ASSERT_EQ(gotY, y);
    }
    static void click(int x, int y, int button = 0)
    {
        moveMouse(x, y);
        gInputSystem->mouseButtonEvent(button, true);
        gInputSystem->mouseButtonEvent(button, false);
    }
    static void press(int key)
    {
        gInputSystem->keyDown(key);
        gInputSystem->keyUp(key);
    }
    // The texts the frame drew, in order.
    std::vector<std::string> drawnTexts(float seconds = 0.1f)
    {
        trace.clear();
        gUISystem->frame(seconds);
        std::vector<std::string> out;
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == DrawCall::kText)
                out.push_back(call.text.c_str());
        return out;
    }
    std::vector<std::string> inputOrder(bool stop, bool always)
    {
        Array<UIMenu*> order;
        gUISystem->collectMenusInInputOrder(stop, always, order);
        std::vector<std::string> out;
        for (const UIMenu* m : order)
            out.push_back(m->getName().c_str());
        return out;
    }
    void initialise() { gUISystem->init(); }
    // Menus join the registry in the order given (a folder lists its files in no order).
    static void add(const std::string& name, const std::string& flags)
    {
        UIMenu* added = readMenu(menuFile(name, flags));
        gUISystem->addMenu(added);
        added->getWidgets().front()->setHotKey(30);
    }

    inline static bool lastButtonHandled = false;
};
