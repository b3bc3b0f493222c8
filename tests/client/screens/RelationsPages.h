// The sample's relations pages and screen read as the UI system reads the
// "UI" folder: in the listing's order, the pages' files before the screen's,
// each menu joined to the registry before the next file is read.
#pragma once

#include <string>
#include <vector>

#include "client/screens/UIRelationsMenu.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"

// A menu file's text made into its menu; null for a type no factory makes.
inline UIMenu* loadMenuText(const std::string& text, const String& path)
{
    const int length = static_cast<int>(text.size());
    UIMenu* menu = UISystem::createMenu(UISystem::readMenuType(text.data(), length));
    if (!menu)
        return nullptr;
    gUISystem->addMenu(menu);
    menu->setFileName(path);
    TokenParser parser;
    parser.setText(text.data(), length, false);
    menu->load(parser);
    menu->collectTabs();
    return menu;
}

// The files whose names start with "relations", but the one left out; the screen
// among them, or null (also when only the pages are read).
inline UIRelationsMenu* loadRelationsMenus(bool withScreen, const char* except = nullptr)
{
    Array<String> files;
    gFileSystem->listFiles("UI", "mnu", files, kDirAssets, false, false, true);
    UIRelationsMenu* screen = nullptr;
    for (const String& file : files) {
        const bool page = String(file.substr(0, 10)).compareNoCase("relations_") == 0;
        const bool own = String(file.substr(0, 9)).compareNoCase("relations") == 0;
        if (!own || (!page && !withScreen) || (except && file.compareNoCase(except) == 0))
            continue;
        std::vector<char> bytes;
        if (!gFileSystem->readFile("UI/" + file, bytes))
            return nullptr;
        if (auto* relations =
                dynamic_cast<UIRelationsMenu*>(loadMenuText(std::string(bytes.begin(), bytes.end()), "UI/" + file)))
            screen = relations;
    }
    return screen;
}
