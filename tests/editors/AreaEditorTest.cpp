// The area editor driven as a player drives it: its commands from menus and
// the console, its variables as the menus' widgets write them, keys and
// mouse buttons through the input service and the client's routes, on the
// sample definitions and area files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/TokenParser.h"
#include "render/model/ModelResource.h"
#include "tests/editors/AreaEditorFixture.h"
#include "tests/support/ReportCapture.h"
#include "ui/UIFilePicker.h"
#include "ui/UITextureList.h"

namespace {

// Fills the rows through the info proc registered under this name and keeps just their labels. The
// order of the rows is kept, so a comparison with a fixed list checks order as well as content.
std::vector<std::string> infoLabels(const char* proc)
{
    Array<Info> rows;
    gCommandSystem->callInfoProc(proc, rows);
    std::vector<std::string> out;
    for (const Info& row : rows)
        out.push_back(row.label.c_str());
    return out;
}

// Reads in binary mode so that two saves can be compared byte for byte. A file that cannot be
// opened gives an empty string and no error, so a caller should first check that the file exists
// or that the result holds something.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The order matters, because a block's edge stores an index into the area's type list. Here "open"
// is 0 and "levelEdgeClosed" is 1. Types added later follow from index 4.
const std::vector<std::string> kNewAreaTypes = {"open", "levelEdgeClosed", "levelBottleneck", "levelEdgeOpen"};

} // namespace

// ---------------------------------------------------------------- core

TEST_F(AreaEditorTest, AFreshStartHoldsANewAreaInObjectModeWithNoBlock)
{
    EXPECT_FALSE(editor().isActive());
    EXPECT_FALSE(editor().isTextureMode());
    // An index of -1 means that no block is selected.
    EXPECT_EQ(editor().getCurrentBlockIndex(), -1);
    EXPECT_TRUE(editor().isSaved());
    ASSERT_NE(area(), nullptr);
    EXPECT_EQ(area()->getNumBlocks(), 0);
    EXPECT_EQ(infoLabels("getConnectionNames"), kNewAreaTypes);
    EXPECT_EQ(var("EditorAreaFileName"), "");
    EXPECT_EQ(var("EditorFullLevel"), "0");
    // The camera at home: half a block across, a little up and right.
    EXPECT_FLOAT_EQ(editor().getCameraPosition().x, blockWidth() * tile() * 0.5f + 5.0f);
    EXPECT_FLOAT_EQ(editor().getCameraPosition().y, blockHeight() * tile() * 0.5f + 60.0f);
    // tileToScreen builds its world points with level -1 too, so the camera and the points it
    // projects belong to the same level.
    EXPECT_EQ(editor().getCameraPosition().level, -1);
    // The sample menu's two lists are found, the object list shown.
    UIWidget* objects = gUISystem->findWidget("Editor::ObjectList");
    UIWidget* textures = gUISystem->findWidget("Editor::TextureList");
    ASSERT_NE(objects, nullptr);
    ASSERT_NE(textures, nullptr);
    // The mode can be switched while the editor is not active: no "editor 1" has run in this test.
    run("EditorTextureMode");
    EXPECT_TRUE(editor().isTextureMode());
}

TEST_F(AreaEditorTest, AfterAMenuReloadTheEditorTurnsTheNewObjectList)
{
    // As the application sets it up.
    gUISystem->setMenusReloadedHook([] { gAreaEditor->findWidgets(); });
    {
        ReportCapture quiet;
        gUISystem->reloadMenus();
    }
    run("EditorObjectsRotateCW");
    // Looked up by name after the reload, so the checks see the widget of the menus loaded now and
    // not one from before.
    auto* list = dynamic_cast<UITextureList*>(gUISystem->findWidget("Editor::ObjectList"));
    ASSERT_NE(list, nullptr);
    // One clockwise step adds 1 to the start direction 4. The picking test below steps the other
    // way from the same start and gets 3.
    EXPECT_EQ(list->getModelDirection(), 5);
    run("EditorTextureMode");
    // Texture mode hides the object list. That this list is the hidden one shows that the editor's
    // own reference points to the new widget.
    EXPECT_FALSE(list->isVisible());
    // The hook reads gAreaEditor, which TearDown destroys before the interface, so it is taken off
    // while both still exist.
    gUISystem->setMenusReloadedHook(nullptr);
}

TEST_F(AreaEditorTest, EditorModeIsEnteredOnceAndLeftAsTheSavedFlagAllows)
{
    run("editor 1");
    run("editor 1");
    EXPECT_TRUE(editor().isActive());
    EXPECT_TRUE(menuShown("Editor"));
    EXPECT_TRUE(gClientSystem->isAreaEditorActive());
    EXPECT_FALSE(gClientSystem->getPlayerPosition().valid);
    // Saved: 0 leaves at once, and one pop hides the menu pushed once.
    run("editor 0");
    EXPECT_FALSE(editor().isActive());
    EXPECT_FALSE(menuShown("Editor"));
    EXPECT_FALSE(gClientSystem->isAreaEditorActive());

    run("editor 1");
    // Adding a block clears the saved flag, and that flag alone decides whether "editor 0" leaves
    // or asks.
    run("EditorNewBlock");
    EXPECT_FALSE(editor().isSaved());
    run("editor 0");
    EXPECT_TRUE(editor().isActive()) << "unsaved changes ask first";
    EXPECT_TRUE(menuShown("EditorExitConfirm"));
    // Unlike "editor 0", this command leaves at once although the new block is still unsaved.
    run("editorExit");
    EXPECT_FALSE(editor().isActive());
    // The area, the block and the camera survive leaving.
    EXPECT_EQ(editor().getCurrentBlockIndex(), 0);
    EXPECT_EQ(area()->getNumBlocks(), 1);
}

TEST_F(AreaEditorTest, TheConsoleRunsOnlyTheTwoModeCommands)
{
    EXPECT_TRUE(console("editor 1"));
    EXPECT_TRUE(editor().isActive());
    // The refusal is seen in the block count, which stays 0. The same command run with the menu as
    // its source then adds a block, so it is the source that makes the difference.
    console("EditorNewBlock");
    EXPECT_EQ(area()->getNumBlocks(), 0);
    run("EditorNewBlock");
    EXPECT_EQ(area()->getNumBlocks(), 1);
    console("editorExit");
    EXPECT_FALSE(editor().isActive());
}

TEST_F(AreaEditorTest, NewAndOpenAskOnlyWithTheirCheckAndUnsavedChanges)
{
    struct Case {
        const char* line;
        bool dirty;
        const char* shows;
    };
    // The argument 1 asks for the check and 0 skips it. The confirm menu needs both the 1 and
    // unsaved changes; with either one lacking, "EditorOpen" goes straight to the picker.
    const Case cases[] = {
        {"EditorNew 1", true, "EditorNewConfirm"},
        {"EditorOpen 1", true, "EditorOpenConfirm"},
        {"EditorOpen 0", true, "EditorPickArea"},
        {"EditorOpen 1", false, "EditorPickArea"},
    };
    run("editor 1");
    for (const Case& c : cases) {
        // Two cases expect the same picker menu, so one left open by the case before would let the
        // next pass wrongly.
        gUISystem->hideAllMenus();
        // Starts the case from an empty, saved area, whatever the case before left behind. The 0
        // keeps this step itself from asking.
        run("EditorNew 0");
        if (c.dirty)
            run("EditorNewBlock");
        run(c.line);
        EXPECT_TRUE(menuShown(c.shows)) << c.line << (c.dirty ? " unsaved" : " saved");
    }
    run("EditorNewBlock");
    run("EditorNew 0");
    EXPECT_EQ(area()->getNumBlocks(), 0) << "0 never asks";
    EXPECT_TRUE(editor().isSaved());
    // Text that is not a number counts as 0.
    run("EditorBrushSize many");
    EXPECT_EQ(editor().getBrushSize(), 0);
}

// ---------------------------------------------------------------- blocks

TEST_F(AreaEditorTest, ANewBlockShowsItsDefaultsAndDuplicatesCopyUnderANewName)
{
    run("editor 1");
    run("EditorNewBlock");
    EXPECT_EQ(editor().getCurrentBlockIndex(), 0);
    EXPECT_EQ(var("EditorBlockName"), "unnamed");
    EXPECT_EQ(var("EditorBlockWeight"), "1.0");
    EXPECT_EQ(var("EditorBlockMaxUse"), "0");
    EXPECT_EQ(var("EditorBlockOpenEdges"), "1111");
    EXPECT_EQ(var("EditorBlockAlwaysHasMonsters"), "0");
    EXPECT_EQ(var("EditorBlockAlwaysHasChest"), "0");
    for (const char* edge :
         {"EditorTopConnection", "EditorLeftConnection", "EditorRightConnection", "EditorBottomConnection"})
        EXPECT_EQ(var(edge), "open") << edge;

    // The menus' fields are the block's live values.
    setVar("EditorBlockName", "cave");
    setVar("EditorBlockWeight", "2.5");
    setVar("EditorLeftConnection", "levelEdgeClosed");
    // The fields typed into the menu variables reach the current block in update(), so tests call
    // it between setting a variable and reading the block.
    editor().update();
    AreaBlock* block = editor().getCurrentBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->name, "cave");
    EXPECT_FLOAT_EQ(block->weight, 2.5f);
    // Edges hold type indices, not names: "levelEdgeClosed" is the second entry of a new area's
    // list, hence 1.
    EXPECT_EQ(block->edges[kBlockEdgeLeft], 1);
    area()->setTileShader(0, 3, 4, shader("tiles/dirt"));

    run("EditorDuplicateBlock");
    EXPECT_EQ(editor().getCurrentBlockIndex(), 1);
    EXPECT_EQ(var("EditorBlockName"), "cave-dup");
    // This update() writes the shown fields into the current block, which is now the copy. Had the
    // variables still shown the original's fields, the copy would be named "cave" here instead of
    // "cave-dup".
    editor().update();
    AreaBlock* copy = editor().getCurrentBlock();
    EXPECT_EQ(copy->name, "cave-dup");
    EXPECT_EQ(copy->tiles, area()->getBlock(0)->tiles);
    EXPECT_EQ(copy->edges, area()->getBlock(0)->edges);
    EXPECT_FLOAT_EQ(copy->weight, 2.5f);
    EXPECT_EQ(area()->getBlock(0)->name, "cave");

    run("EditorDeleteBlock");
    EXPECT_EQ(area()->getNumBlocks(), 1);
    // Deleting selects no neighbour: block 0 is still there, yet the index becomes -1 and the edge
    // variables are emptied.
    EXPECT_EQ(editor().getCurrentBlockIndex(), -1);
    EXPECT_EQ(var("EditorTopConnection"), "");
}

TEST_F(AreaEditorTest, PreviousAndNextWrapOverTheBlocks)
{
    run("editor 1");
    run("EditorPrevBlock");
    run("EditorNextBlock");
    EXPECT_EQ(editor().getCurrentBlockIndex(), -1) << "no block: nothing";
    for (int i = 0; i < 5; ++i) {
        run("EditorNewBlock");
        setVar("EditorBlockName", ("b" + std::to_string(i)).c_str());
        // Without an update() in each round, a name would not reach its block before the next new
        // block becomes the current one.
        editor().update();
    }
    struct Case {
        const char* index;
        const char* command;
        int lands;
    };
    // A step starts from the text in EditorBlockIndex, not from the current block. In the third
    // case the current block is 0 and the text is "2", and the step lands on 3, not 1. The empty
    // text counts as 0, and one back from 0 wraps to 4; the current block is 1 by then, so
    // stepping from it would give 0.
    const Case cases[] = {{"0", "EditorPrevBlock", 4},
                          {"4", "EditorNextBlock", 0},
                          {"2", "EditorNextBlock", 3},
                          {"2", "EditorPrevBlock", 1},
                          {"", "EditorPrevBlock", 4}};
    for (const Case& c : cases) {
        setVar("EditorBlockIndex", c.index);
        run(c.command);
        EXPECT_EQ(editor().getCurrentBlockIndex(), c.lands) << c.command << " from '" << c.index << "'";
        EXPECT_EQ(var("EditorBlockIndex"), std::to_string(c.lands));
        EXPECT_EQ(var("EditorBlockName"), "b" + std::to_string(c.lands));
    }
    // An index past the list keeps the block and shows it again.
    setVar("EditorBlockIndex", "9");
    run("EditorChangeBlock");
    EXPECT_EQ(editor().getCurrentBlockIndex(), 4);
    Array<Info> rows;
    gCommandSystem->callInfoProc("EditorGetBlocks", rows);
    ASSERT_EQ(rows.count(), 5);
    EXPECT_EQ(rows[3].label, "b3");
    // The label is the block's name and the value its index as text, the same form
    // EditorBlockIndex holds.
    EXPECT_EQ(rows[3].value, "3");
}

TEST_F(AreaEditorTest, FourRotationsBringABlockBackAndOneTurnsEdgesTilesAndObjects)
{
    run("editor 1");
    run("EditorNewBlock");
    // The new type gets index 4, after the four a new area starts with.
    setVar("EditorConnectionName", "door");
    run("EditorCreateNewConnection");
    setVar("EditorLeftConnection", "door");
    setVar("EditorBottomConnection", "levelEdgeClosed");
    editor().update();
    area()->setTileShader(0, 1, 0, shader("tiles/dirt"));
    ResourceHandle crate;
    gResourceSystem->request("Models/Objects/stash.mdl", crate);
    area()->setTileObject(0, 2, 5, crate, 0);
    AreaBlock* block = editor().getCurrentBlock();
    // Copies, because the rotation changes the block in place and the pointer above goes on
    // showing its current state.
    const Array<int> tiles = block->tiles;
    const Array<int> edges = block->edges;

    run("EditorRotateBlock");
    // Clockwise, left goes to top, top to right, right to bottom and bottom to left. So "door"
    // moves from left to top, "levelEdgeClosed" from bottom to left, and the bottom gets the old
    // right edge, "open".
    EXPECT_EQ(var("EditorTopConnection"), "door");
    EXPECT_EQ(var("EditorLeftConnection"), "levelEdgeClosed");
    EXPECT_EQ(var("EditorBottomConnection"), "open");
    // A quarter turn clockwise: (x, y) goes to (y, n - 1 - x).
    const int n = blockWidth();
    // The tile set at (1, 0) lands at (0, n - 1 - 1). With 16 tiles a side that is (0, 14): from
    // the bottom row to the left column, since y grows upward.
    EXPECT_EQ(tileShaderName(0, 0, n - 2), "tiles/dirt.sdr");
    ResourceHandle model;
    // Starts at a value that is no direction, so the check below cannot pass unless the call fills
    // it in.
    Direction facing = -1;
    const auto* stash = dynamic_cast<ModelResource*>(gResourceSystem->get(crate));
    ASSERT_NE(stash, nullptr);
    // The object's tile has to move further down by the extra height of the turned footprint. With
    // 16 tiles a side, an object at (2, 5) goes to (5, 13) if its footprint is one tile high when
    // turned, and to (5, 12) if it is two high. Direction 2 is asked for because that is how the
    // object faces after the turn.
    const bool tall = stash->getCollisionWidth(2) > 1 || stash->getCollisionHeight(2) > 1;
    const int row = 2 + (tall ? stash->getCollisionHeight(2) - 1 : 0);
    EXPECT_GE(area()->getTileObject(0, 5, n - 1 - row, model, facing), 0);
    // The eight directions make a full circle, so a quarter turn from 0 is two steps.
    EXPECT_EQ(facing, 2);

    for (int i = 0; i < 3; ++i)
        run("EditorRotateBlock");
    // Four quarter turns must give back exactly the arrays copied before the first one. The block
    // pointer is still used here, so the rotations must keep the same block object.
    EXPECT_EQ(block->tiles, tiles);
    EXPECT_EQ(block->edges, edges);
    EXPECT_EQ(var("EditorLeftConnection"), "door");
    EXPECT_FALSE(editor().isSaved());
}

TEST_F(AreaEditorTest, AnObjectWhoseTurnedFootprintLeavesTheBlockIsDroppedWithAWarning)
{
    // The sample's first object model that is taller than a tile when turned a quarter.
    const char* const candidates[] = {"Models/Objects/bookshelf.mdl", "Models/Objects/gate.mdl",
                                      "Models/Objects/door.mdl", "Models/Objects/chest.mdl"};
    ResourceHandle tall;
    int height = 1;
    // Takes the first candidate that loads as a model and is more than one tile high in direction
    // 2, the way it faces after the turn. A name that gives no model is passed over, because the
    // cast then yields null.
    for (const char* name : candidates) {
        ResourceHandle handle;
        gResourceSystem->request(name, handle);
        const auto* model = dynamic_cast<ModelResource*>(gResourceSystem->get(handle));
        if (model && model->getCollisionHeight(2) > 1) {
            tall = handle;
            height = model->getCollisionHeight(2);
            break;
        }
    }
    // The case depends on the sample content, so without a fitting model the test is skipped and
    // not failed.
    if (!tall.isValid())
        GTEST_SKIP() << "no sample object is taller than a tile";
    run("editor 1");
    run("EditorNewBlock");
    const int n = blockWidth();
    // Row c of the new placement is the old column: the last column, plus the footprint, leaves the block.
    area()->setTileObject(0, n - 1, n - 1, tall, 0);
    // Opened after the setup, so the count below holds warnings from the rotation alone.
    ReportCapture capture;
    // With 16 tiles a side and a turned height of 2, the new row would be 15 - (15 + 1) = -1,
    // below the block, so the object cannot be kept.
    run("EditorRotateBlock");
    EXPECT_EQ(capture.at(kPrintWarning).size(), 1u);
    // An objectIndex of -1 marks an entry that holds no object. The loop accepts an empty list as
    // well as cleared entries.
    for (const AreaBlockObject& object : editor().getCurrentBlock()->objects)
        EXPECT_EQ(object.objectIndex, -1);
    EXPECT_GT(height, 1);
}

TEST_F(AreaEditorTest, DeletingAConnectionTypeMovesEdgesDownAndOpenEdgesTakeOnlyFourCharacters)
{
    run("editor 1");
    run("EditorNewBlock");
    for (const char* name : {"door", "wall"}) {
        setVar("EditorConnectionName", name);
        run("EditorCreateNewConnection");
    }
    setVar("EditorTopConnection", "door");
    setVar("EditorRightConnection", "wall");
    editor().update();
    setVar("EditorConnectionToDelete", "door");
    run("EditorDeleteConnection");
    // "door" was type 4 and "wall" type 5. The top edge falls back to 0, "open", while the right
    // edge goes from 5 to 4 and so still means "wall". The shown names have to match already,
    // because update() writes them into the edges again.
    editor().update();
    AreaBlock* block = editor().getCurrentBlock();
    EXPECT_EQ(block->edges[kBlockEdgeTop], 0);
    EXPECT_EQ(var("EditorTopConnection"), "open");
    EXPECT_EQ(var("EditorRightConnection"), "wall");
    EXPECT_EQ(infoLabels("getConnectionNames"),
              (std::vector<std::string>{"open", "levelEdgeClosed", "levelBottleneck", "levelEdgeOpen", "wall"}));
    setVar("EditorConnectionToDelete", "absent");
    run("EditorDeleteConnection");
    // Deleting a name that is not in the list leaves the five types as they are.
    EXPECT_EQ(area()->connectionTypes.count(), 5);

    struct Case {
        const char* text;
        int flags;
    };
    // The first character sets bit 0, the next bit 1 and so on: "1010" sets bits 0 and 2, which is
    // 0b0101. Text of another length is refused, so "10" and "11111" expect the flags of the case
    // before them, and the order of the cases matters.
    for (const Case& c : {Case{"1010", 0b0101}, Case{"10", 0b0101}, Case{"0111", 0b1110}, Case{"11111", 0b1110}}) {
        setVar("EditorBlockOpenEdges", c.text);
        editor().update();
        EXPECT_EQ(block->openEdges, c.flags) << c.text;
    }
}

TEST_F(AreaEditorTest, NamesTheAreaFileCouldNotHoldAreRefusedAndTheOldNameShows)
{
    run("editor 1");
    run("EditorNewBlock");
    struct Case {
        const char* typed;
        bool taken;
    };
    // Spaces, quotes and braces are taken; an empty name and one with a line break are refused.
    const Case cases[] = {{"cave", true},       {"cave mouth", true}, {"", false},
                          {"say \"hi\"", true}, {"a\nb", false},      {"{", true}};
    for (const Case& c : cases) {
        // Puts a known name in the block first, so a refused one has something definite to fall
        // back to, in the block and in the variable.
        setVar("EditorBlockName", "start");
        editor().update();
        setVar("EditorBlockName", c.typed);
        editor().update();
        const std::string expected = c.taken ? c.typed : "start";
        EXPECT_EQ(editor().getCurrentBlock()->name, expected) << c.typed;
        EXPECT_EQ(var("EditorBlockName"), expected) << c.typed;
    }
    // A taken name reads back equal from the saved file.
    setVar("EditorBlockName", "cave mouth");
    editor().update();
    for (const char* refused : {"", "a\nb"}) {
        setVar("EditorConnectionName", refused);
        run("EditorCreateNewConnection");
        // -1 is the result for a type that is not in the list, so the refused name was not added.
        EXPECT_EQ(area()->findConnectionType(refused), -1) << refused;
    }
    setVar("EditorAreaFileName", "names.ara");
    run("EditorSave");
    ASSERT_TRUE(editor().isSaved());
    setVar("EditorBlockName", "");
    editor().update();
    EXPECT_TRUE(editor().isSaved()) << "a refused name changes nothing";
    // Parsed into an area of its own, so the name checked comes from the bytes on disk and not
    // from the area the editor still holds.
    AreaResource read;
    // The parser is handed a pointer and a length, so the text is kept in a variable that outlives
    // it.
    const std::string text = readFile(tmp.path() / "data/Zornhold/Assets/Levels/names.ara");
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    read.load(parser);
    ASSERT_EQ(read.getNumBlocks(), 1);
    EXPECT_EQ(read.getBlock(0)->name, "cave mouth");
}

// ---------------------------------------------------------------- painting

TEST_F(AreaEditorTest, TheBrushPaintsTheSquareInsideTheBlockAndDragsPaintWherePressedOutside)
{
    startPainting("tiles/dirt");
    run("EditorBrushSize 1");
    // No update() follows, so it is the press itself that paints. A drag, further down, paints in
    // update().
    clickTile(0, 0);
    // Counts over the whole block, so a tile painted in the wrong place would show up in the sum
    // too.
    int painted = 0;
    for (int y = 0; y < blockHeight(); ++y)
        for (int x = 0; x < blockWidth(); ++x)
            painted += tileShaderName(0, x, y).empty() ? 0 : 1;
    EXPECT_EQ(painted, 4) << "the corner's 3 x 3 square holds 4 tiles of the block";
    EXPECT_EQ(tileShaderName(0, 1, 1), "tiles/dirt.sdr");
    EXPECT_FALSE(editor().isSaved());
    EXPECT_FALSE(editor().isPainting()) << "the release ends the stroke";

    // Pressed outside the block: nothing painted, but the drag runs and paints once inside.
    run("EditorBrushSize 0");
    setVar("EditorTexture", "tiles/grass");
    // Tile -3 and not -1: positions are cut toward zero, so the centre of tile -1, at -0.5 tiles,
    // would count as tile 0 inside the block. The centre of tile -3 is at -2.5 and becomes -2,
    // which is outside.
    moveToTile(-3.0f, 5.0f);
    gInputSystem->mouseButtonEvent(0, true);
    EXPECT_TRUE(editor().isPainting());
    EXPECT_EQ(tileShaderName(0, 0, 5), "");
    moveToTile(4.0f, 5.0f);
    // While the button is held, update() paints at the mouse's current tile; moving the mouse is
    // not enough.
    editor().update();
    EXPECT_EQ(tileShaderName(0, 4, 5), "tiles/grass.sdr");
    moveToTile(5.0f, 5.0f);
    editor().update();
    EXPECT_EQ(tileShaderName(0, 5, 5), "tiles/grass.sdr");
    gInputSystem->mouseButtonEvent(0, false);
    EXPECT_FALSE(editor().isPainting());
    moveToTile(6.0f, 5.0f);
    editor().update();
    EXPECT_EQ(tileShaderName(0, 6, 5), "");

    // The middle button is never the editor's.
    EXPECT_EQ(editor().mouseButton(2, true, 320, 240), 0);
}

TEST_F(AreaEditorTest, AHugeBrushPaintsTheBlockOnceAndEnds)
{
    startPainting("tiles/dirt");
    // A full square of this size would be 2 * 2000000000 + 1 tiles wide, more than a 32-bit int
    // can hold, and a loop over it would hardly end. The range has to be cut to the block before
    // the loop starts.
    run("EditorBrushSize 2000000000");
    clickTile(3, 3);
    for (int y = 0; y < blockHeight(); ++y)
        for (int x = 0; x < blockWidth(); ++x)
            ASSERT_EQ(tileShaderName(0, x, y), "tiles/dirt.sdr") << x << " " << y;
}

TEST_F(AreaEditorTest, PositionsTurnIntoTilesTowardZero)
{
    struct Case {
        float x;
        float y;
        int tx;
        int ty;
    };
    const float t = tile();
    // Minus half a tile is cut to 0 and still counts as inside; -1.01 tiles becomes -1 and is
    // outside. One coordinate outside turns both results into -1, even if the other is good. The
    // right border itself is already outside. The value 1.0e30 does not fit an int, and converting
    // it would be undefined in C++, so the range has to be checked on the float.
    const Case cases[] = {
        {-t * 0.5f, 10.0f, 0, 0},
        {t * 1.5f, t * 2.5f, 1, 2},
        {-t * 1.01f, 0.0f, -1, -1},
        {t * blockWidth(), 0.0f, -1, -1},
        {t * (blockWidth() - 0.01f), t * (blockHeight() - 0.01f), blockWidth() - 1, blockHeight() - 1},
        {1.0e30f, 1.0e30f, -1, -1}};
    for (const Case& c : cases) {
        int tx = 0;
        int ty = 0;
        editor().positionToTile(c.x, c.y, tx, ty);
        EXPECT_EQ(tx, c.tx) << c.x << " " << c.y;
        EXPECT_EQ(ty, c.ty) << c.x << " " << c.y;
    }
    // No update() in between: the mode is read when the position is converted. The limit is now
    // the whole level, so tile 40 is valid and is numbered across blocks.
    setVar("EditorFullLevel", "1");
    int tx = 0;
    int ty = 0;
    editor().positionToTile(t * 40.0f, t * 63.5f, tx, ty);
    EXPECT_EQ(tx, 40);
    EXPECT_EQ(ty, 63);
}

TEST_F(AreaEditorTest, CtrlPicksTheShaderOrModelUnderTheMouseAndPaintsNothing)
{
    startPainting("tiles/dirt");
    clickTile(2, 2);
    setVar("EditorTexture", "tiles/grass");
    moveToTile(2, 2);
    // The highlight and location texts are refreshed in update(), so it has to follow the mouse
    // move.
    editor().update();
    EXPECT_EQ(var("EditorHighlightInfo"), "tiles/dirt.sdr");
    // The location is the tile's lower corner in world units, its index times the tile size, and
    // not the mouse position.
    EXPECT_EQ(var("EditorTileLocation"),
              std::to_string(static_cast<int>(2 * tile())) + " " + std::to_string(static_cast<int>(2 * tile())));
    // The key is held around the whole click, which turns painting into picking. It has to be
    // released before the object part below, where clicks must place and remove again.
    gInputSystem->keyDown(29);
    gInputSystem->mouseButtonEvent(1, true);
    gInputSystem->mouseButtonEvent(1, false);
    gInputSystem->keyUp(29);
    // The right button picks into its own variable, and the left button's texture stays what it
    // was.
    EXPECT_EQ(var("EditorTextureAlt"), "tiles/dirt.sdr");
    EXPECT_EQ(var("EditorTexture"), "tiles/grass");
    EXPECT_EQ(tileShaderName(0, 2, 2), "tiles/dirt.sdr");

    // Objects: placed facing the editor's direction, removed with the right button without a model.
    run("EditorObjectMode");
    setVar("EditorObject", "Models/Objects/stash.mdl");
    run("EditorObjectsRotateCCW");
    EXPECT_EQ(editor().getObjectDirection(), 3);
    clickTile(4, 4);
    ResourceHandle model;
    Direction facing = -1;
    ASSERT_GE(area()->getTileObject(0, 4, 4, model, facing), 0);
    EXPECT_EQ(facing, 3);
    moveToTile(4, 4);
    editor().update();
    EXPECT_EQ(var("EditorHighlightInfo"), "Models/Objects/stash.mdl");
    // With no model chosen, the right button clears the tile instead of placing something.
    setVar("EditorObject", "");
    clickTile(4, 4, 1);
    EXPECT_EQ(area()->getTileObject(0, 4, 4, model, facing), -1);
    // Eight steps are one full circle, so the direction comes back to 3 in the editor, and the
    // list has to follow it.
    for (int i = 0; i < 8; ++i)
        run("EditorObjectsRotateCW");
    EXPECT_EQ(editor().getObjectDirection(), 3);
    auto* list = dynamic_cast<UITextureList*>(gUISystem->findWidget("Editor::ObjectList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getModelDirection(), 3);
}

// ---------------------------------------------------------------- files and the whole level

TEST_F(AreaEditorTest, SavingWritesBelowLevelsOfTheUserOverrideFolderAndLoadingReadsItBack)
{
    startPainting("tiles/dirt");
    clickTile(1, 1);
    // Without a file name, saving opens the name menu and writes nothing, so the area stays
    // unsaved.
    run("EditorSave");
    EXPECT_TRUE(menuShown("EditorSaveAs")) << "no name yet";
    EXPECT_FALSE(editor().isSaved());

    setVar("EditorAreaFileName", "mine/first.ara");
    run("EditorSave");
    EXPECT_TRUE(editor().isSaved());
    const std::filesystem::path saved = tmp.path() / "data/Zornhold/Assets/Levels/mine/first.ara";
    // Stops the test if the file is missing; otherwise the later comparison could match one empty
    // string with another.
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "app/Assets/Levels/mine"));
    const std::string bytes = readFile(saved);

    run("EditorNew 0");
    EXPECT_EQ(area()->getNumBlocks(), 0);
    setVar("EditorAreaFileName", "mine/first.ara");
    run("EditorLoadArea");
    // Loads may run on the loader thread, so the area is examined after they have finished.
    gResourceSystem->waitForAllLoads();
    ASSERT_NE(area(), nullptr);
    ASSERT_EQ(area()->getNumBlocks(), 1);
    EXPECT_TRUE(editor().isSaved());
    EXPECT_EQ(tileShaderName(0, 1, 1), "tiles/dirt.sdr");
    // Saved again unchanged: the same bytes.
    run("EditorSave");
    EXPECT_EQ(readFile(saved), bytes);

    // An edit stays in the cached area: loading again gives it back without reading the file.
    run("EditorChangeBlock");
    // The saved bytes were written before this edit, so finding the shader after the next load
    // shows that the area did not come from the file.
    area()->setTileShader(0, 9, 9, shader("tiles/grass"));
    run("EditorLoadArea");
    EXPECT_EQ(tileShaderName(0, 9, 9), "tiles/grass.sdr");
}

TEST_F(AreaEditorTest, TheOpenPickerNamesAFileInASubFolderByItsPathBelowLevelsAndOpensIt)
{
    startPainting("tiles/dirt");
    clickTile(2, 3);
    setVar("EditorAreaFileName", "mine/first.ara");
    run("EditorSave");
    ASSERT_TRUE(editor().isSaved());
    // The picker lists the installed areas: the saved one goes there, as a shipped area would lie.
    const std::filesystem::path installed = tmp.path() / "app/Assets/Levels/mine";
    std::filesystem::create_directories(installed);
    // Moved, not copied: with nothing left in the user's folder, opening has to find the installed
    // file.
    std::filesystem::rename(tmp.path() / "data/Zornhold/Assets/Levels/mine/first.ara", installed / "first.ara");
    run("EditorNew 0");
    setVar("EditorAreaFileName", "");

    run("EditorOpen 0");
    ASSERT_TRUE(menuShown("EditorPickArea"));
    auto* picker = dynamic_cast<UIFilePicker*>(gUISystem->findMenu("EditorPickArea")->findWidget("Picker"));
    ASSERT_NE(picker, nullptr);
    // Two presses on a row, as the player double-clicks it; rows of 15 under the 30 of the header.
    const auto doubleClick = [&](const char* name) {
        // Fetched at each call, because entering a folder replaces the rows, and the position
        // below depends on the row's index in the current list.
        const Array<FileDesc>& rows = picker->getEntries();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const FileDesc& d) { return d.name == name; });
        // A failed ASSERT returns from this lambda and not from the test; the checks after the
        // call are what notice a missing row.
        ASSERT_NE(row, rows.end()) << name;
        const Vector2 at = picker->getRowPosition(static_cast<int>(row - rows.begin()));
        // Half of a row's 15 units down, so the point lies well inside the row.
        moveMouseTo(static_cast<int>(at.x) + 40, static_cast<int>(at.y) + 7);
        for (int press = 0; press < 2; ++press) {
            gInputSystem->mouseButtonEvent(0, true);
            gInputSystem->mouseButtonEvent(0, false);
        }
    };
    doubleClick("mine");
    // The picker's folder starts with a slash, but the area name checked below has none. That
    // matters, because a name with a leading slash is refused, as the next test shows.
    EXPECT_EQ(picker->getCurrentDirectory(), "/mine");
    {
        ReportCapture capture;
        doubleClick("first.ara");
        EXPECT_EQ(capture.at(kPrintWarning).size(), 0u) << "no refused name";
    }
    EXPECT_EQ(var("EditorAreaFileName"), "mine/first.ara");
    EXPECT_FALSE(menuShown("EditorPickArea"));
    gResourceSystem->waitForAllLoads();
    ASSERT_NE(area(), nullptr);
    ASSERT_EQ(area()->getNumBlocks(), 1);
    EXPECT_EQ(tileShaderName(0, 2, 3), "tiles/dirt.sdr");
}

TEST_F(AreaEditorTest, AreaNamesOutsideLevelsAreNeitherLoadedNorSaved)
{
    run("editor 1");
    run("EditorNewBlock");
    // Covers parent steps at the start, in the middle and at the end, a leading slash,
    // backslashes, a drive letter, an empty and a "." part, and a control character.
    const char* const refused[] = {"../x.ara", "/etc/x.ara", "\\x.ara", "a/../../x.ara", "C:x.ara",
                                   "a\\b.ara", "a//b.ara",   "./x.ara", "x.ara/..",      "tab\t.ara"};
    for (const char* name : refused) {
        setVar("EditorAreaFileName", name);
        // Made anew for each name, so exactly one warning is expected from each save.
        ReportCapture capture;
        run("EditorSave");
        EXPECT_FALSE(editor().isSaved()) << name;
        ASSERT_EQ(capture.at(kPrintWarning).size(), 1u) << name;
        EXPECT_NE(capture.at(kPrintWarning)[0].find("not saved correctly"), std::string::npos) << name;
        run("EditorLoadArea");
        // A refused load leaves the editor with no area at all; the old one is not kept.
        EXPECT_EQ(area(), nullptr) << name;
        // Replaces the missing area and dirties it again, so the next name also starts with an
        // unsaved block.
        run("EditorNew 0");
        run("EditorNewBlock");
    }
    // A name below Levels without a file gives no area, and a new area is made again.
    setVar("EditorAreaFileName", "missing.ara");
    {
        ReportCapture quiet;
        run("EditorLoadArea");
    }
    EXPECT_EQ(area(), nullptr);
    // Run with no area at all: the command has to cope with the null pointer, and "EditorNew 0"
    // must still work after it.
    run("EditorNewBlock");
    run("EditorNew 0");
    EXPECT_NE(area(), nullptr);
    // Nothing was written into the user's or the machine's folders.
    for (const char* folder : {"data", "machine"})
        if (std::filesystem::exists(tmp.path() / folder))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.path() / folder))
                EXPECT_NE(entry.path().extension(), ".ara") << entry.path();
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "x.ara"));
}

TEST_F(AreaEditorTest, WithoutAUserDataFolderSavingIsRefused)
{
    run("editor 1");
    run("EditorNewBlock");
    // With this folder empty, the save must fail with a warning and not fall back to the installed
    // assets, which the last check looks at.
    gFileSystem->setDirectory(kDirUserOverride, "");
    setVar("EditorAreaFileName", "x.ara");
    ReportCapture capture;
    run("EditorSave");
    EXPECT_FALSE(editor().isSaved());
    EXPECT_EQ(capture.at(kPrintWarning).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "app/Assets/Levels/x.ara"));
}

TEST_F(AreaEditorTest, TheWholeLevelGridNamesEachBlockAndGivesEachSeamItsOwnType)
{
    run("editor 1");
    setVar("EditorFullLevel", "1");
    // The variable asks for the grid, and update() builds it, so the area is read after this call.
    editor().update();
    ASSERT_TRUE(editor().isFullLevelReady());
    const int columns = gGameDefinitions->getBlocksPerLevelX();
    const int rows = gGameDefinitions->getBlocksPerLevelY();
    ASSERT_EQ(area()->getNumBlocks(), columns * rows);
    // Names are column, then row, both counted from 1, and blocks are stored row by row. So index
    // 1 is "2-1", and the second row starts at index "columns".
    EXPECT_EQ(area()->getBlock(0)->name, "1-1");
    EXPECT_EQ(area()->getBlock(1)->name, "2-1");
    EXPECT_EQ(area()->getBlock(columns)->name, "1-2");
    // Goes from the edge's index to the type's name, so the checks do not depend on where the seam
    // types stand in the list.
    auto edge = [](int block, int e) {
        const int type = area()->getBlock(block)->edges[static_cast<size_t>(e)];
        return std::string(area()->connectionTypes[static_cast<size_t>(type)].c_str());
    };
    // Block 1 is the second column of the bottom row. Its bottom lies on the level's border and is
    // closed; its left seam is the first between columns and its right the second. Rows count
    // their seams separately, so the top is "1" again.
    EXPECT_EQ(edge(1, kBlockEdgeBottom), "levelEdgeClosed");
    EXPECT_EQ(edge(1, kBlockEdgeLeft), "1");
    EXPECT_EQ(edge(1, kBlockEdgeRight), "2");
    EXPECT_EQ(edge(1, kBlockEdgeTop), "1");
    // Each block lands in its own slot.
    Level* level = editor().getLevel();
    // The left and bottom types together differ from block to block, so a block's edges tell its
    // column and row.
    for (int slot = 0; slot < columns * rows; ++slot)
        EXPECT_EQ(level->getBlockAt(slot), slot);

    // Fill only gives tiles without a shader, and keeps the saved flag.
    setVar("EditorTexture", "tiles/grass");
    run("EditorFill");
    EXPECT_EQ(tileShaderName(5, 0, 0), "tiles/grass.sdr");
    EXPECT_TRUE(editor().isSaved());
    setVar("EditorFullLevel", "0");
    editor().update();
    setVar("EditorTexture", "tiles/dirt");
    run("EditorFill");
    EXPECT_EQ(tileShaderName(5, 0, 0), "tiles/grass.sdr") << "block mode does not fill";
}

// ---------------------------------------------------------------- camera

TEST_F(AreaEditorTest, TheArrowsMoveTheCameraATileWithinTheLevelAndReleasesAreTaken)
{
    run("editor 1");
    const float t = tile();
    const Position3 home = editor().getCameraPosition();
    // key() sends a press and a release. The camera moves exactly one tile, so the release must
    // not move it a second time.
    key(205);
    EXPECT_FLOAT_EQ(editor().getCameraPosition().x, home.x + t);
    key(200);
    EXPECT_FLOAT_EQ(editor().getCameraPosition().y, home.y + t);
    key(199);
    EXPECT_FLOAT_EQ(editor().getCameraPosition().x, home.x);
    // Far more steps than needed: home is 8 tiles and 5 units across for a 16-tile block, so x
    // would turn negative at the ninth step. The checks allow any stop within the first tile.
    for (int i = 0; i < 40; ++i)
        key(203);
    EXPECT_GE(editor().getCameraPosition().x, 0.0f);
    EXPECT_LT(editor().getCameraPosition().x, t);
    key(207);
    const float width = gGameDefinitions->getLevelTileWidth() * t;
    const float height = gGameDefinitions->getLevelTileHeight() * t;
    EXPECT_FLOAT_EQ(editor().getCameraPosition().x, width);
    EXPECT_FLOAT_EQ(editor().getCameraPosition().y, height);
    // Already at the far corner, so neither step may move the camera beyond the level's width or
    // height.
    key(200);
    key(205);
    EXPECT_FLOAT_EQ(editor().getCameraPosition().x, width);
    EXPECT_FLOAT_EQ(editor().getCameraPosition().y, height);

    EXPECT_TRUE(gClientSystem->keyPress(30, false, false)) << "every release is the editor's";
    EXPECT_FALSE(editor().keyPressed(30, true)) << "an unlisted key is not";
    run("editorExit");
    // Once the editor is left, it no longer takes releases, so they can reach the game.
    EXPECT_FALSE(editor().keyPressed(30, false));
    EXPECT_FLOAT_EQ(editor().getCameraPosition().x, width) << "the camera keeps its place";
}

// ---------------------------------------------------------------- levels the sample does not have

// A level of 3 x 2 blocks and one of 10 x 1, the second beyond the seven seam names.
class AreaEditorGridTest : public AreaEditorTest {
protected:
    // The level's size in tiles comes from the wanted blocks times 16 tiles a side: 3 x 2 blocks
    // give 48 x 32 tiles.
    std::string extraDatabase() const override
    {
        return "TestGrid overrides GameSystem { LevelTileWidth " + std::to_string(16 * columns) + " LevelTileHeight " +
               std::to_string(16 * rows) + " }\n";
    }
    // Plain members and not constants, so that a derived fixture can choose another grid with the
    // same database text.
    int columns = 3;
    int rows = 2;
};

class AreaEditorWideGridTest : public AreaEditorGridTest {
protected:
    // Set in the constructor because GoogleTest calls SetUp after the fixture is built, so the
    // grid's size is already fixed when the set-up begins.
    AreaEditorWideGridTest()
    {
        columns = 10;
        rows = 1;
    }
};

TEST_F(AreaEditorGridTest, AThreeByTwoLevelHoldsSixNamedBlocksInRowOrder)
{
    ASSERT_EQ(gGameDefinitions->getBlocksPerLevelX(), 3);
    ASSERT_EQ(gGameDefinitions->getBlocksPerLevelY(), 2);
    run("editor 1");
    setVar("EditorFullLevel", "1");
    editor().update();
    EXPECT_EQ(infoLabels("EditorGetBlocks"), (std::vector<std::string>{"1-1", "2-1", "3-1", "1-2", "2-2", "3-2"}));
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(editor().getLevel()->getBlockAt(slot), slot);
}

TEST_F(AreaEditorWideGridTest, SeamsPastTheSeventhGetNamesOfTheirOwnFoundByName)
{
    ASSERT_EQ(gGameDefinitions->getBlocksPerLevelX(), 10);
    run("editor 1");
    // Other names listed first move the seam names' indices.
    setVar("EditorConnectionName", "door");
    run("EditorCreateNewConnection");
    setVar("EditorFullLevel", "1");
    editor().update();
    ASSERT_EQ(area()->getNumBlocks(), 10);
    auto edge = [](int block, int e) {
        const int type = area()->getBlock(block)->edges[static_cast<size_t>(e)];
        return std::string(area()->connectionTypes[static_cast<size_t>(type)].c_str());
    };
    // Neighbours must share a name: block 3 has "4" on its right and block 4 has "4" on its left.
    // The outer sides of blocks 0 and 9 have no neighbour and stay closed.
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(edge(c, kBlockEdgeLeft), c == 0 ? "levelEdgeClosed" : std::to_string(c)) << c;
        EXPECT_EQ(edge(c, kBlockEdgeRight), c == 9 ? "levelEdgeClosed" : std::to_string(c + 1)) << c;
        EXPECT_EQ(editor().getLevel()->getBlockAt(c), c) << c;
    }
}

// Blocks of 16 x 8 tiles: a rotation would not fit.
class AreaEditorFlatBlockTest : public AreaEditorTest {
protected:
    std::string extraDatabase() const override { return "TestFlat overrides GameSystem { BlockTileHeight 8 }\n"; }
};

TEST_F(AreaEditorFlatBlockTest, ANonSquareBlockIsNotRotated)
{
    run("editor 1");
    run("EditorNewBlock");
    // A mark in the far corner, so a partial turn would show up. With 16 columns and 8 rows,
    // turning tile (0, 0) would need row 15, which does not exist.
    area()->setTileShader(0, 15, 7, shader("tiles/dirt"));
    const Array<int> tiles = editor().getCurrentBlock()->tiles;
    ReportCapture capture;
    run("EditorRotateBlock");
    EXPECT_EQ(capture.at(kPrintWarning).size(), 1u);
    EXPECT_EQ(editor().getCurrentBlock()->tiles, tiles);
    EXPECT_EQ(var("EditorTopConnection"), "open");
}
