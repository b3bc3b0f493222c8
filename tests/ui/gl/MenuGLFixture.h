// The interface over the real graphics system and the staged menus and texts:
// the translation and the UI system made and initialised on the GL fixture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/loc/Translation.h"
#include "tests/render/gl/BatchGLFixture.h"
#include "ui/UISystem.h"

class MenuDrawingTest : public BatchGLTest {
protected:
    void beforeInit() override
    {
        namespace fs = std::filesystem;
        BatchGLTest::beforeInit();
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets";
        for (const char* folder : {"UI", "Loc", "Text"})
            fs::copy(staged / folder, root.path() / "app/Assets" / folder,
                     fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    void SetUp() override
    {
        BatchGLTest::SetUp();
        Translation::create();
        gTranslation->init();
        UISystem::create();
        gUISystem->init();
    }
    void TearDown() override
    {
        UISystem::destroy();
        Translation::destroy();
        BatchGLTest::TearDown();
    }
};
