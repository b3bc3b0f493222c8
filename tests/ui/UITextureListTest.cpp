// The texture list read from a menu file over a temporary asset folder and
// clicked through the real input service: the folder its variable names, the
// compressed textures and the shader definitions of that folder, rows of
// boxes and the bar, the resource names the two buttons write, and folder
// values that would leave the textures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/shaders/defs/ShaderSystem.h"
#include "tests/support/ReportCapture.h"
#include "tests/ui/UIChoosersFixture.h"
#include "ui/UIScrollBar.h"
#include "ui/UITextureList.h"

namespace {

// Builds a texture list that follows the user variable "folder". The tests write the files and set
// the variable before calling list(), and after a later change they run a frame so that the list
// reads its folder again.
class UITextureListTest : public UIChoosersTest {
protected:
    // A list at (100, 50), 80 x 200, of boxes 60 high: three rows of 64.
    UITextureList* list()
    {
        // The width of 80 has room for one column of 64, so a box's row is also its index in the
        // list. A left click writes to "left" and a right click to "right".
        return build<UITextureList>("TextureList {\n position 100 50\n size 80 200\n elementSize 60 60\n"
                                    " userVar folder\n textureUserVar left\n textureUserVarAlt right\n}\n");
    }
    static std::vector<std::string> names(const UITextureList& l)
    {
        std::vector<std::string> out;
        // Keeps the list's own order, so comparing the result also checks the sorting.
        for (const TextureListElement& e : l.getElements())
            out.push_back(e.name.c_str());
        return out;
    }
};

TEST_F(UITextureListTest, TheFolderValueIsAppendedToTexturesAsItStands)
{
    // b is written before a, so the expected order a, b does not come from the order of writing.
    file("Textures/UI/b.ctx", "x");
    file("Textures/UI/a.ctx", "x");
    file("TexturesUI/c.ctx", "x");
    gUserVarSystem->setString("folder", "/UI/");
    UITextureList* l = list();
    ASSERT_NE(l, nullptr);
    // "Textures" and "/UI/" are joined without adding a slash, and the trailing one is dropped.
    // The value "UI" below therefore gives the sibling folder TexturesUI.
    EXPECT_EQ(l->getDirectory(), "Textures/UI");
    EXPECT_EQ(names(*l), (std::vector<std::string>{"a.ctx", "b.ctx"}));
    gUserVarSystem->setString("folder", "UI");
    gUISystem->frame(0.0f);
    EXPECT_EQ(l->getDirectory(), "TexturesUI") << "the folder follows its variable at the next frame";
    EXPECT_EQ(names(*l), std::vector<std::string>{"c.ctx"});
}

TEST_F(UITextureListTest, ATextureBothCompressedAndDefinedIsListedTwice)
{
    file("Textures/UI/both.ctx", "x");
    // Three definitions: one beside a compressed file of the same name, one with no file, and one
    // in another folder, which must not be listed.
    const std::string shaders = "Textures/UI/both\n{\n}\nTextures/UI/only\n{\n}\nTextures/Other/not\n{\n}\n";
    gShaderSystem->parseShaderText(shaders.data(), static_cast<int>(shaders.size()));
    gUserVarSystem->setString("folder", "/UI");
    UITextureList* l = list();
    ASSERT_NE(l, nullptr);
    // Files keep their ending .ctx while definitions are listed as .tga, so "both" gives two
    // different entries.
    EXPECT_EQ(names(*l), (std::vector<std::string>{"both.ctx", "both.tga", "only.tga"}));
}

TEST_F(UITextureListTest, ThreeRowsOf64FitIn200AndAFourthBoxBringsTheBar)
{
    for (const char* name : {"a", "b", "c"})
        file(std::string("Textures/UI/") + name + ".ctx", "x");
    gUserVarSystem->setString("folder", "/UI");
    UITextureList* l = list();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getVisibleRows(), 3);
    ASSERT_NE(l->getScrollBar(), nullptr);
    EXPECT_FALSE(l->getScrollBar()->isNeeded());
    const std::vector<DrawCall> boxes = drawnOf(DrawCall::kImage);
    ASSERT_EQ(boxes.size(), 3u);
    // Rows are 64 apart and boxes 60 high, so the second box spans 114 to 174 and leaves a gap of
    // 4.
    EXPECT_EQ(boxes[1].y0, 50.0f + 64.0f);
    EXPECT_EQ(boxes[1].y1, 50.0f + 64.0f + 60.0f);
    file("Textures/UI/d.ctx", "x");
    // "/UI/" names the same folder as "/UI", but the value has changed, and that makes the next
    // frame read the folder again and find d. Four rows need 256 of the 200 pixels, so the bar
    // appears.
    gUserVarSystem->setString("folder", "/UI/");
    gUISystem->frame(0.0f);
    EXPECT_EQ(l->getElements().count(), 4);
    EXPECT_TRUE(l->getScrollBar()->isNeeded());
}

TEST_F(UITextureListTest, LeftAndRightClicksWriteTheShaderNameToTheirVariables)
{
    for (const char* name : {"a", "b"})
        file(std::string("Textures/UI/") + name + ".ctx", "x");
    gUserVarSystem->setString("folder", "/UI");
    UITextureList* l = list();
    ASSERT_NE(l, nullptr);
    // y is 124, and (124 - 50) / 64 is 1.2, which is row 1 and so b. The name written ends in
    // .sdr, not in the file's .ctx.
    click(120, 50 + 64 + 10);
    EXPECT_EQ(var("left"), "Textures/UI/b.sdr");
    click(120, 60, 1);
    EXPECT_EQ(var("right"), "Textures/UI/a.sdr");
    EXPECT_EQ(var("left"), "Textures/UI/b.sdr");
    // y is 188, and 138 / 64 is 2.2, which is row 2 where two files leave no box. The variable
    // keeps its value.
    click(120, 50 + 128 + 10);
    EXPECT_EQ(var("left"), "Textures/UI/b.sdr") << "no box there";
}

TEST_F(UITextureListTest, AFolderValueThatLeavesTheTexturesListsNothingWithOneLine)
{
    file("Textures/UI/a.ctx", "x");
    file("Secret/s.ctx", "x");
    gUserVarSystem->setString("folder", "/UI");
    UITextureList* l = list();
    ASSERT_NE(l, nullptr);
    // One element must be listed first, or the counts of 0 below would prove nothing.
    ASSERT_EQ(l->getElements().count(), 1);
    ReportCapture capture;
    for (const char* refused : {"/../Secret", "\\..\\Secret"}) {
        gUserVarSystem->setString("folder", refused);
        // Three frames for each refused value: a report in each frame would make six lines, where
        // one for each value makes the two expected.
        for (int frame = 0; frame < 3; ++frame)
            gUISystem->frame(0.0f);
        EXPECT_EQ(l->getElements().count(), 0) << refused;
    }
    EXPECT_EQ(capture.at(kPrintDeveloper).size(), 2u);
}

TEST_F(UITextureListTest, TheBoxUnderTheMousePublishesItsNameWhileTheListIsVisible)
{
    for (const char* name : {"a", "b"})
        file(std::string("Textures/UI/") + name + ".ctx", "x");
    gUserVarSystem->setString("folder", "/UI");
    UITextureList* l = build<UITextureList>("TextureList {\n position 100 50\n size 80 200\n elementSize 60 60\n"
                                            " userVar folder\n highlightUserVar hovered\n}\n");
    ASSERT_NE(l, nullptr);
    // y is 119, and 69 / 64 falls in row 1, so b is published.
    moveMouse(120, 50 + 64 + 5);
    gUISystem->frame(0.0f);
    EXPECT_EQ(var("hovered"), "Textures/UI/b.sdr");
    l->setVisible(false);
    // The mouse now stands over a's row. A list that still published would write a, so the
    // unchanged b proves it is silent.
    moveMouse(120, 60);
    gUISystem->frame(0.0f);
    EXPECT_EQ(var("hovered"), "Textures/UI/b.sdr") << "a hidden list publishes nothing";
}

} // namespace
