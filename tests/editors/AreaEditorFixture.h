// The area editor over the real services without a display: the sample
// content (its menus, area files and models) in a temporary tree, the shader
// and area loaders, the interface with the sample menus, the client's input
// routes as the application fills them, and the platform's input service, so
// keys and buttons go the whole way: input service, command text, client,
// editor.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "editors/AreaEditor.h"
#include "engine/commands/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/input/VirtualKeySystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/world/AreaResource.h"
#include "game/world/Level.h"
#include "net/ClientSystem.h"
#include "platform/mac/MacInputSystem.h"
#include "platform/mac/base/MacSystemInfo.h"
#include "render/GraphicsSystem.h"
#include "tests/game/world/MapWorldFixture.h"
#include "tests/support/TestGraphicsSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

class AreaEditorTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        if (HasFatalFailure())
            return;
        LevelGround::openLevelMap(tmp.path() / "app/Assets");
        if (HasFatalFailure())
            return;
        DebugSystem::create();
        GraphicsSystem::install(new TestGraphicsSystem);
        ClientSystem::create();
        ClientSystem::InputRoutes routes;
        routes.interfaceButton = [](int button, bool down, int x, int y) {
            return gUISystem && gUISystem->mouseButtonEvent(button, down, x, y);
        };
        routes.interfaceKey = [](int key, bool down, bool repeat) {
            return gUISystem && gUISystem->keyPressed(key, down, repeat);
        };
        routes.editorKey = [](int key, bool down) { return gAreaEditor && gAreaEditor->keyPressed(key, down); };
        routes.editorButton = [](int button, bool down, int x, int y) {
            return gAreaEditor && gAreaEditor->mouseButton(button, down, x, y) > 0;
        };
        gClientSystem->setInputRoutes(routes);
        UISystem::create();
        SystemInfo::install(new MacSystemInfo);
        SystemInfo::init();
        gCommandSystem->registerCommand("keyPress", &keyPressCommand, "ibb", "key down repeat", "", true, 0);
        gCommandSystem->registerCommand("buttonPress", &buttonPressCommand, "ibii", "button down posX posY", "", true,
                                        0);
        InputSystem::set(new MacInputSystem);
        gInputSystem->init();
        {
            ReportCapture quiet;
            gUISystem->loadMenus(false);
            gUISystem->registerCommands();
        }
        AreaEditor::create();
        AreaEditor::registerCommands();
    }
    void TearDown() override
    {
        // The loader thread reports through the console: it must be idle before the console goes.
        if (gResourceSystem && gResourceSystem->isLoaderRunning())
            gResourceSystem->waitForAllLoads();
        AreaEditor::destroy();
        InputSystem::destroy();
        SystemInfo::remove();
        VirtualKeySystem::destroy();
        UISystem::destroy();
        UIBindings::clear();
        ClientSystem::destroy();
        GraphicsSystem::destroy();
        DebugSystem::destroy();
        LevelGround::closeLevelMap();
        MapTest::TearDown();
    }

    static void keyPressCommand(const Array<String>& a)
    {
        gClientSystem->keyPress(a[0].toInt(), a[1].toInt() != 0, a[2].toInt() != 0);
    }
    static void buttonPressCommand(const Array<String>& a)
    {
        gClientSystem->buttonPress(a[0].toInt(), a[1].toInt() != 0, a[2].toInt(), a[3].toInt());
    }

    static AreaEditor& editor() { return *gAreaEditor; }
    static AreaResource* area() { return gAreaEditor->getArea(); }
    static void run(const std::string& line) { gCommandSystem->execute(line.c_str(), true, CommandSource::Menu); }
    static bool console(const std::string& line)
    {
        return gCommandSystem->execute(line.c_str(), false, CommandSource::Console);
    }
    static std::string var(const char* name) { return gUserVarSystem->getString(name); }
    static void setVar(const char* name, const std::string& value) { gUserVarSystem->setString(name, value.c_str()); }
    static bool menuShown(const char* name)
    {
        UIMenu* menu = gUISystem->findMenu(name);
        return menu && menu->isVisible();
    }
    static float tile() { return gGameDefinitions->getTileSize(); }
    static int blockWidth() { return gGameDefinitions->getBlockTileWidth(); }
    static int blockHeight() { return gGameDefinitions->getBlockTileHeight(); }

    // The virtual-screen point over the centre of a tile of the editor's view.
    static void tileToScreen(float tx, float ty, int& x, int& y)
    {
        const Position world(-1, Vector2((tx + 0.5f) * tile(), (ty + 0.5f) * tile()));
        const Vector2 at = gClientSystem->worldToScreenFrom(world, Position(editor().getCameraPosition()), true);
        x = static_cast<int>(std::lround(at.x));
        y = static_cast<int>(std::lround(at.y));
    }
    // The mouse moved through the input service.
    static void moveMouseTo(int x, int y)
    {
        const int width = gGraphicsSystem->getWidth() > 0 ? gGraphicsSystem->getWidth() : 640;
        const int height = gGraphicsSystem->getHeight() > 0 ? gGraphicsSystem->getHeight() : 480;
        gInputSystem->setMouseFromWindow(static_cast<int>(std::lround(x * width / 640.0)),
                                         static_cast<int>(std::lround(y * height / 480.0)));
    }
    static void moveToTile(float tx, float ty)
    {
        int x = 0;
        int y = 0;
        tileToScreen(tx, ty, x, y);
        moveMouseTo(x, y);
    }
    // A press and a release over a tile, through the input service.
    static void clickTile(float tx, float ty, int button = 0)
    {
        moveToTile(tx, ty);
        gInputSystem->mouseButtonEvent(button, true);
        gInputSystem->mouseButtonEvent(button, false);
    }
    static void key(int code)
    {
        gInputSystem->keyDown(code);
        gInputSystem->keyUp(code);
    }
    // A shader handle as the texture list names it.
    static ResourceHandle shader(const char* name)
    {
        ResourceHandle handle;
        gShaderSystem->requestShader(name, handle);
        return handle;
    }
    // A new area with one block, in texture mode with "EditorTexture" set; the
    // menus are hidden, so that no widget takes the clicks on the view.
    void startPainting(const char* texture = "Textures/Tiles/grass.sdr")
    {
        run("editor 1");
        gUISystem->hideAllMenus();
        run("EditorNewBlock");
        run("EditorTextureMode");
        setVar("EditorTexture", texture);
    }
    static std::string tileShaderName(int block, int x, int y)
    {
        const ResourceHandle handle = area()->getTileShader(block, x, y);
        return handle.isValid() ? gResourceSystem->getName(handle).c_str() : "";
    }
};
