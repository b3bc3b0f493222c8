// The controls that choose, drawn by the real graphics system over the staged
// sample images, each against its golden (GRIMVALE_KEEP_IMAGES=1 keeps the
// actual images under build/golden/ui/): an open drop-down box with its bar,
// a list with two rows selected and a disabled one, a file picker inside a
// folder with a file chosen, and a texture list of four textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/commands/CommandSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "render/DrawTrace.h"
#include "render/model/ModelFiles.h"
#include "render/model/ModelResource.h"
#include "tests/support/GoldenImage.h"
#include "tests/ui/gl/MenuGLFixture.h"
#include "ui/UIDropDown.h"
#include "ui/UIFilePicker.h"
#include "ui/UIList.h"
#include "ui/UIMenu.h"
#include "ui/UITextureList.h"

namespace {

// Supplies the rows for the drop-down box and the list. Each value is the row's index as text, so
// "2" stands for Mono, and only row 4, Stereo, has its flag off. The loop bound must match the
// number of names.
void speakerRows(Array<Info>& out)
{
    const char* const names[] = {"Dolby",     "HeadPhones",       "Mono", "Quad", "Stereo", "Surround", "Dts",
                                 "Prologic2", "Prologic2Interior"};
    for (int i = 0; i < 9; ++i) {
        Info info;
        info.label = names[i];
        info.value = String::format("%d", i);
        info.flag = i != 4;
        out.push_back(info);
    }
}

// Each test puts its controls on screen with show, brings them into the wanted state by clicks or
// calls, and mostly ends by comparing the frame with its golden through matches.
class ChooserDrawingTest : public MenuDrawingTest {
protected:
    void SetUp() override
    {
        MenuDrawingTest::SetUp();
        // Registered before a test loads its menu, whose blocks refer to the rows by this name.
        gCommandSystem->registerInfoProc("testSpeakers", &speakerRows);
    }
    // Writes below the staged assets and creates missing folders. A failed ASSERT leaves only this
    // helper, so the calling test carries on.
    void write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = root.path() / "app/Assets" / name;
        std::filesystem::create_directories(path.parent_path());
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // The menu of the widgets shown alone; the first widget of the class is returned.
    template <class W>
    W* show(const std::string& widgets)
    {
        // The same file is overwritten on each call, so the reload has to follow before the menu
        // can be shown.
        write("UI/Choosers.mnu", "name Choosers\n" + widgets);
        gUISystem->reloadMenus();
        gUISystem->hideAllMenus();
        gUISystem->showMenu("Choosers", true);
        UIMenu* menu = gUISystem->findMenu("Choosers");
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer, hence the separate null check.
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return nullptr;
        // Searches by class because the wanted control need not come first: the list test puts a
        // plain panel widget before its List.
        for (UIWidget* w : menu->getWidgets())
            if (W* typed = dynamic_cast<W*>(w))
                return typed;
        return nullptr;
    }
    bool matches(const char* golden)
    {
        // Textures still loading would be missing from the image, so all requests are finished
        // before the frame is drawn.
        gResourceSystem->waitForAllLoads();
        ContextHold hold(*graphics);
        clearScreen(0.12f, 0.10f, 0.16f);
        gUISystem->frame(0.0f);
        return golden::matchesGolden(grab(), "ui", golden, golden::within(2).allowing(0.002, 40));
    }
};

TEST_F(ChooserDrawingTest, AnOpenDropDownBox)
{
    // Set before the box is shown; it matches the value of the third row, Mono.
    gUserVarSystem->setString("testSpeaker", "2");
    UIDropDownBox* box = show<UIDropDownBox>("DropDownBox {\n position 240 120\n baseSize 160 20\n maxSize 160 100\n"
                                             " infoProc testSpeakers\n userVar testSpeaker\n textOffset 4 3\n}\n");
    ASSERT_NE(box, nullptr);
    // The point lies inside the closed box, which covers 240 to 400 across and 120 to 140 down, so
    // the click opens it.
    box->click(0, true, 250, 130);
    ASSERT_TRUE(box->isOpen());
    EXPECT_TRUE(matches("dropdown_open"));
}

TEST_F(ChooserDrawingTest, AListWithTwoRowsSelected)
{
    UIList* list = show<UIList>("Widget {\n texture Textures/UI/panel.tga\n position 200 100\n size 240 140\n}\n"
                                "List {\n position 210 110\n size 220 120\n itemHeight 14\n canSelectMultiple 1\n"
                                " infoProc testSpeakers\n}\n");
    ASSERT_NE(list, nullptr);
    // Rows are 14 high and start at 110, so the clicks land at 131 and 159, the middle of rows 1
    // and 3. The second adds to the first only because of canSelectMultiple.
    for (int row : {1, 3})
        list->click(0, true, 220, 110 + 14 * row + 7);
    ASSERT_EQ(list->getItems().count(), 9);
    EXPECT_TRUE(matches("list_selected"));
}

TEST_F(ChooserDrawingTest, AFilePickerInsideAFolder)
{
    write("Pick/Maps/north.txt", "n");
    write("Pick/Maps/south.txt", "s");
    write("Pick/Maps/Old/x.txt", "x");
    write("Pick/Maps/notes.dat", "d");
    UIFilePicker* picker =
        show<UIFilePicker>("FilePicker {\n position 170 90\n size 300 240\n baseDirectory Pick\n addExtension txt\n"
                           " textBox 1\n tempUserVar testPickName\n userVar testPicked\n}\n");
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->getEntries().count(), 1);
    picker->enterDirectory(0);
    // These are Old, north.txt and south.txt. The extension filter drops notes.dat, and x.txt lies
    // one folder deeper.
    ASSERT_EQ(picker->getEntries().count(), 3);
    // From the top at 90 it is 30 to the first row, then one row of 15, then 7 into the second
    // row, which is north.txt.
    picker->click(0, true, 200, 90 + 30 + 15 + 7);
    EXPECT_EQ(gUserVarSystem->getString("testPickName"), "north.txt");
    EXPECT_TRUE(matches("file_picker"));
}

TEST_F(ChooserDrawingTest, ATextureListOfFourTextures)
{
    namespace fs = std::filesystem;
    // The four textures get a folder of their own so that the count is exact. Each consists of two
    // files but makes one element. The copy throws if a target exists, so the folder must start
    // out without them.
    const fs::path textures = root.path() / "app/Assets/Textures";
    fs::create_directories(textures / "Pick");
    for (const char* name : {"button", "panel", "checkbox", "frame"})
        for (const char* extension : {".ctx", ".rtx"})
            fs::copy_file(textures / "UI" / (name + std::string(extension)),
                          textures / "Pick" / (name + std::string(extension)));
    gUserVarSystem->setString("testFolder", "/Pick");
    UITextureList* list = show<UITextureList>("TextureList {\n position 280 40\n size 80 400\n elementSize 64 64\n"
                                              " userVar testFolder\n}\n");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getElements().count(), 4);
    EXPECT_TRUE(matches("texture_list"));
}

TEST_F(ChooserDrawingTest, ModelsLargerThanTheAutoScaleSizeShrinkToItAndTurnWithTheDirection)
{
    gUserVarSystem->setString("testFolder", "/Objects");
    UITextureList* list = show<UITextureList>("TextureList {\n position 280 40\n size 100 420\n elementSize 100 100\n"
                                              " userVar testFolder\n useModels 1\n autoScaleModelSize 10\n}\n");
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->getElements().count(), 2);
    // The sizes are read from the loaded models, so loading has to be finished first.
    gResourceSystem->waitForAllLoads();
    // Each model's own size: the first frame's radius of its first animation.
    int shrunk = 0;
    for (const TextureListElement& element : list->getElements()) {
        const auto* model = dynamic_cast<const ModelResource*>(gResourceSystem->getIfFound(element.image));
        ASSERT_NE(model, nullptr) << element.name.c_str();
        if (model->getAnimationCount() < 1 || !model->getAnimation(0)->getAnimationResource())
            continue;
        const float radius = model->getAnimation(0)->getAnimationResource()->getFrameRadius(0);
        const float scale = list->getModelScale(element);
        if (radius > 10.0f) {
            // Larger models are scaled to exactly the limit: a radius of 25 would get 0.4.
            EXPECT_FLOAT_EQ(scale * radius, 10.0f) << element.name.c_str();
            ++shrunk;
        } else {
            EXPECT_EQ(scale, 1.0f) << element.name.c_str() << " is never enlarged";
        }
    }
    // Without this the test could pass with no model larger than 10, or with all of them skipped
    // for lack of an animation.
    EXPECT_GT(shrunk, 0);
    DrawTrace trace;
    graphics->setDrawTrace(&trace);
    list->setModelDirection(2);
    {
        ContextHold hold(*graphics);
        clearScreen(0.0f, 0.0f, 0.0f);
        gUISystem->frame(0.0f);
    }
    // The trace is a local object, so the graphics system must drop its pointer before the test
    // ends.
    graphics->setDrawTrace(nullptr);
    int models = 0;
    for (const DrawCall& call : trace.getCalls())
        if (call.operation == DrawCall::kModel) {
            EXPECT_EQ(call.flags, 2) << "the direction";
            EXPECT_EQ(call.x0, 280.0f);
            // Elements stand 104 apart, their height of 100 plus 4, so the models start at 40,
            // 144, 248 and 352.
            EXPECT_EQ(call.y0, 40.0f + 104.0f * models);
            ++models;
        }
    // Only whole elements are drawn: the list ends at 460, the fourth element at 452, and a fifth
    // would reach 556.
    EXPECT_EQ(models, std::min(4, list->getElements().count()));
}

} // namespace
