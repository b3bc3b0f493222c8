// The shipped sample assets, copied to a temporary tree and served by the
// platform's file system, with the services the game definitions use.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "engine/platform/PlatformSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/NameGenerator.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"

class SampleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path assets = std::filesystem::path(GRIMVALE_SOURCE_DIR) / "content/Grimvale/Assets";
        std::filesystem::create_directories(tmp.path() / "app");
        std::filesystem::copy(assets, tmp.path() / "app/Assets", std::filesystem::copy_options::recursive);
        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
        // Start-up makes the colours before the database: records read colour names.
        ColorSystem::create();
        RandomSystem::create();
        NameGenerator::create();
        Database::create();
    }
    void TearDown() override
    {
        Translation::destroy();
        Database::destroy();
        GameDefinitions::destroy();
        NameGenerator::destroy();
        RandomSystem::destroy();
        ColorSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }

    // Reads the database and makes the game definitions from it; what that reported.
    static Array<String> loadDefinitions()
    {
        ReportCapture capture;
        gDatabase->load();
        GameDefinitions::create();
        return capture.lines();
    }
    // The translations of every file the English layout names, in a translation
    // service of their own.
    void loadTranslations() const { loadTranslationsFrom(tmp); }

public:
    // The same for any test that copied the sample assets to "app/Assets" of its folder.
    static void loadTranslationsFrom(const TempDir& tmp)
    {
        Translation::create();
        const std::string folder = "app/Assets/Loc/English/";
        const std::string layoutText = tmp.read(folder + "layoutMac.loc");
        Translation::Layout layout;
        Translation::parseLayout(layoutText.data(), static_cast<int>(layoutText.size()), layout);
        for (const String& name : layout.translationFiles) {
            const std::string text = tmp.read(folder + name);
            gTranslation->readTranslations(text.data(), static_cast<int>(text.size()));
        }
    }

protected:
    static String shown(const String& text) { return gTranslation->translate(text).toString(); }

    TempDir tmp;
};
