// The relations screen over the real game client on the sample World: the
// sample relations pages read as the UI system reads them (their files first,
// the screen's last), four client covenants with the player's at index 2, and
// the flat drawing calls recorded.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/CovenantClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/UIGameBindings.h"
#include "client/screens/GameScreens.h"
#include "client/screens/UIRelationsMenu.h"
#include "game/defs/GameDefinitions.h"
#include "render/DrawTrace.h"
#include "render/GraphicsSystem.h"
#include "tests/client/ServerTextsFixture.h"
#include "tests/client/screens/RelationsPages.h"
#include "ui/UIBindings.h"
#include "ui/UIEnums.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"

class RelationsTest : public ServerTextsTest {
protected:
    static constexpr int kOwn = 2;

    void SetUp() override
    {
        ServerTextsTest::SetUp();
        if (HasFatalFailure())
            return;
        setupUITables();
        registerClientBindings();
        gGameClient->registerUserVars();
        gUISystem->registerUserVars();
        gUISystem->registerCommands();
        gUISystem->readSettings();
        registerGameScreens();
        const char* kinds[] = {"Stoneguild", "Thornwardens", "AshenPact", "Duskriders"};
        for (int i = 0; i < 4; ++i)
            gGameClient->getCovenant(i, true)->setDefinitionIndex(
                gGameDefinitions->getCovenantDefinitionIndex(kinds[i]));
        PlayerCovenantClient& own = gGameClient->createPlayerCovenant();
        own.setOwnIndex(kOwn);
        own.setDefinitionIndex(covenant(kOwn)->getDefinitionIndex());
        gGameClient->setCovenantCount(4);
        gGraphicsSystem->setDrawTrace(&trace);
    }
    void TearDown() override
    {
        if (gGraphicsSystem)
            gGraphicsSystem->setDrawTrace(nullptr);
        UIBindings::clear();
        ServerTextsTest::TearDown();
    }

    static void loadSamplePages(const char* except = nullptr) { loadRelationsMenus(false, except); }
    // Made after its pages, as the listing's order has it, and owned by the registry.
    UIRelationsMenu& makeScreen()
    {
        screen = new UIRelationsMenu;
        gUISystem->addMenu(screen);
        return *screen;
    }
    // Every menu gone, the screen too.
    void deleteMenus()
    {
        gUISystem->hideAllMenus();
        while (!gUISystem->getMenus().empty())
            gUISystem->deleteMenu(gUISystem->getMenus().front());
        screen = nullptr;
    }
    // Pages loaded, the screen made and shown, and one frame updated.
    UIRelationsMenu& openScreen()
    {
        loadSamplePages();
        UIRelationsMenu& menu = makeScreen();
        menu.setShown(true, false);
        menu.update(0.0f);
        return menu;
    }
    static CovenantClient* covenant(int i) { return gGameClient->getCovenant(i, false); }
    static PlayerCovenantClient* own() { return gGameClient->getPlayerCovenant(); }
    std::vector<DrawCall> lines() const
    {
        std::vector<DrawCall> out;
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == DrawCall::kLine)
                out.push_back(call);
        return out;
    }
    std::vector<DrawCall> linesOfWidth(float width) const
    {
        std::vector<DrawCall> out;
        for (const DrawCall& call : lines())
            if (call.lineWidth == width)
                out.push_back(call);
        return out;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == DrawCall::kText)
                out.push_back(call.text.c_str());
        return out;
    }
    Vector2 circle(int index) const
    {
        return screen->getCirclePosition(UIRelationsMenu::getCircleSlot(index, kOwn), screen->getNumCovenants());
    }
    // A line between the two points in either direction.
    static bool joins(const DrawCall& call, const Vector2& a, const Vector2& b, float tolerance = 0.01f)
    {
        const auto near = [tolerance](float x, float y) { return std::abs(x - y) <= tolerance; };
        return (near(call.x0, a.x) && near(call.y0, a.y) && near(call.x1, b.x) && near(call.y1, b.y)) ||
               (near(call.x0, b.x) && near(call.y0, b.y) && near(call.x1, a.x) && near(call.y1, a.y));
    }

    DrawTrace trace;
    UIRelationsMenu* screen = nullptr;
};
