/*
 * Builds and edits game areas inside the running client, either one block at a time or as a whole
 * level. Commands reach one global editor object, and menus share values with it through named
 * user variables. Drawing a frame first runs an update, which repeats a held brush stroke, copies
 * changed variables into the current block and refreshes the highlight text, and then queues the
 * tiles. The area is either owned here or reached through a resource handle. Edits go into the
 * area, and the level, which supplies collision and blended tiles, is told afterwards to drop what
 * it had worked out.
 */
#include "editors/AreaEditor.h"

#include <algorithm>
#include <cmath>

#include "engine/commands/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/AreaResource.h"
#include "game/world/Level.h"
#include "net/ClientSystem.h"
#include "render/GLEntryPoints.h"
#include "render/GraphicsSystem.h"
#include "render/model/ModelResource.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UITextureList.h"
#include "ui/input/InputSystem.h"

// Null before create() and after destroy(). The command handlers and the static hooks test it,
// because they can be called without an editor.
AreaEditor* gAreaEditor = nullptr;

namespace {

constexpr int kKeyUp = 200;
constexpr int kKeyDown = 208;
constexpr int kKeyLeft = 203;
constexpr int kKeyRight = 205;
constexpr int kKeyHome = 199;
constexpr int kKeyEnd = 207;
constexpr int kKeyLeftCtrl = 29;
constexpr int kKeyRightCtrl = 157;
// Index passed to getStandardResource() for the shader drawn on tiles that have none of their own.
constexpr int kEmptyTileResource = 10;

// These helpers give zero while the game definitions are missing. The tile loops then run no
// rounds, positionToTile() finds no tile and paintSquare() returns before it divides by a block
// size.
float tileSize() { return gGameDefinitions ? gGameDefinitions->getTileSize() : 0.0f; }
int blockWidth() { return gGameDefinitions ? gGameDefinitions->getBlockTileWidth() : 0; }
int blockHeight() { return gGameDefinitions ? gGameDefinitions->getBlockTileHeight() : 0; }
int levelWidth() { return gGameDefinitions ? gGameDefinitions->getLevelTileWidth() : 0; }
int levelHeight() { return gGameDefinitions ? gGameDefinitions->getLevelTileHeight() : 0; }

// A missing argument counts as 0, which editorCommand takes as a request to leave and newCommand
// as a request to skip the saving check.
int intArgument(const Array<String>& args) { return args.empty() ? 0 : args[0].toInt(); }

void pushMenu(const char* name)
{
    if (gUISystem)
        gUISystem->pushMenu(String(name));
}

// The command handlers, each on the global editor.
#define GV_EDITOR_COMMAND(Name, body) \
    void Name(const Array<String>& args) \
    { \
        (void)args; \
        if (AreaEditor* e = gAreaEditor) { \
            (void)e; \
            body; \
        } \
    }

// Zero leaves at once only if nothing is unsaved; otherwise the confirmation menu opens and the
// editor stays active. deactivate() does not look at the saved flag, so the question has to be
// asked here. In these macro bodies a comma must stand inside parentheses, or the preprocessor
// takes it as the start of another argument.
GV_EDITOR_COMMAND(editorCommand, {
    if (intArgument(args) != 0)
        e->activate();
    else if (e->isSaved())
        e->deactivate();
    else
        pushMenu("EditorExitConfirm");
})
GV_EDITOR_COMMAND(editorExitCommand, e->deactivate())
GV_EDITOR_COMMAND(newCommand, {
    if (intArgument(args) != 0 && !e->isSaved())
        pushMenu("EditorNewConfirm");
    else
        e->newArea();
})
GV_EDITOR_COMMAND(openCommand, {
    if (intArgument(args) != 0 && !e->isSaved())
        pushMenu("EditorOpenConfirm");
    else
        pushMenu("EditorPickArea");
})
GV_EDITOR_COMMAND(saveCommand, e->save())
GV_EDITOR_COMMAND(saveAsCommand, pushMenu("EditorSaveAs"))
GV_EDITOR_COMMAND(loadAreaCommand, e->loadArea())
GV_EDITOR_COMMAND(newBlockCommand, e->newBlock())
GV_EDITOR_COMMAND(duplicateBlockCommand, e->duplicateBlock())
GV_EDITOR_COMMAND(rotateBlockCommand, e->rotateBlock())
GV_EDITOR_COMMAND(selectBlockCommand, pushMenu("EditorPickBlock"))
GV_EDITOR_COMMAND(changeBlockCommand, e->changeBlock())
GV_EDITOR_COMMAND(deleteBlockCommand, e->deleteBlock())
GV_EDITOR_COMMAND(changeTextureDirCommand, pushMenu("EditorTextures"))
GV_EDITOR_COMMAND(changeObjectDirCommand, pushMenu("EditorPickObjectDir"))
GV_EDITOR_COMMAND(newConnectionCommand, pushMenu("EditorNewConnection"))
GV_EDITOR_COMMAND(pickConnectionToDeleteCommand, pushMenu("EditorDeleteConnection"))
GV_EDITOR_COMMAND(createNewConnectionCommand, e->createConnection())
GV_EDITOR_COMMAND(deleteConnectionCommand, e->deleteConnection())
GV_EDITOR_COMMAND(textureModeCommand, e->setTextureMode())
GV_EDITOR_COMMAND(objectModeCommand, e->setObjectMode())
GV_EDITOR_COMMAND(rotateCCWCommand, e->rotateObjects(-1))
GV_EDITOR_COMMAND(rotateCWCommand, e->rotateObjects(1))
GV_EDITOR_COMMAND(prevBlockCommand, e->stepBlock(-1))
GV_EDITOR_COMMAND(nextBlockCommand, e->stepBlock(1))
GV_EDITOR_COMMAND(brushSizeCommand, e->setBrushSize(intArgument(args)))
GV_EDITOR_COMMAND(fillCommand, {
    e->updateTextures();
    e->fill(ResourceHandle());
})

#undef GV_EDITOR_COMMAND

struct CommandRow {
    const char* name;
    CommandHandler handler;
    const char* format;
    const char* argNames;
    const char* help;
    // Passed on inverted: registerCommand() receives !console.
    bool console;
};

// registerCommands() walks this table once, so a new command needs a handler above and a row here.
// In these rows a command with an argument has one format letter and one argument name, and the
// others leave both empty.
const CommandRow kCommands[] = {
    {"editor", editorCommand, "d", "run", "Go into editor mode", true},
    {"editorExit", editorExitCommand, "", "", "Exits the editor with saving checks", true},
    {"EditorNew", newCommand, "b", "needsSaveCheck", "Creates a new area", false},
    {"EditorOpen", openCommand, "b", "needsSaveCheck", "Opens an area", false},
    {"EditorSave", saveCommand, "", "", "Saves the current area", false},
    {"EditorSaveAs", saveAsCommand, "", "", "Saves the current area", false},
    {"EditorLoadArea", loadAreaCommand, "", "", "Loads an area", false},
    {"EditorNewBlock", newBlockCommand, "", "", "Creates a new block", false},
    {"EditorDuplicateBlock", duplicateBlockCommand, "", "", "Duplicates the current block", false},
    {"EditorRotateBlock", rotateBlockCommand, "", "", "Rotates the current block", false},
    {"EditorSelectBlock", selectBlockCommand, "", "", "Selects a current block", false},
    {"EditorChangeBlock", changeBlockCommand, "", "", "Changes the current block", false},
    {"EditorDeleteBlock", deleteBlockCommand, "", "", "Deletes the current block", false},
    {"EditorChangeTextureDir", changeTextureDirCommand, "", "", "Change to a different texture directory", false},
    {"EditorChangeObjectDir", changeObjectDirCommand, "", "", "Change to a different object directory", false},
    {"EditorNewConnection", newConnectionCommand, "", "", "Creates a new connection", false},
    {"EditorPickConnectionToDelete", pickConnectionToDeleteCommand, "", "", "Deletes a connection", false},
    {"EditorCreateNewConnection", createNewConnectionCommand, "", "", "Creates a new connection", false},
    {"EditorDeleteConnection", deleteConnectionCommand, "", "", "Deletes the chosen connection", false},
    {"EditorTextureMode", textureModeCommand, "", "", "Goes into texture mode", false},
    {"EditorObjectMode", objectModeCommand, "", "", "Goes into object mode", false},
    {"EditorObjectsRotateCCW", rotateCCWCommand, "", "", "Rotates the objects CCW", false},
    {"EditorObjectsRotateCW", rotateCWCommand, "", "", "Rotates the objects CW", false},
    {"EditorPrevBlock", prevBlockCommand, "", "", "Go to previous block", false},
    {"EditorNextBlock", nextBlockCommand, "", "", "Go to next block", false},
    {"EditorBrushSize", brushSizeCommand, "d", "brushSize", "Change the texture brush size ", false},
    {"EditorFill", fillCommand, "", "", "Fills in the entire level with the current texture", false},
};

// Names that newArea() gives to a fresh area, in this order. Blocks store an edge as an index into
// the area's connection types, not as a name.
const char* const kNewAreaConnections[] = {"open", "levelEdgeClosed", "levelBottleneck", "levelEdgeOpen"};

// Writes one character per edge, lowest bit first, in the order top, left, right, bottom. An
// openEdges value of 5 has bits 0 and 2 set and gives "1010". bindBlockVariables() compares the
// menu's text with this form to detect an edit.
String openEdgesText(const AreaBlock& block)
{
    String text;
    for (int edge = 0; edge < kBlockEdgeCount; ++edge)
        text += (block.openEdges & (1 << edge)) ? '1' : '0';
    return text;
}

} // namespace

// ---------------------------------------------------------------- life

void AreaEditor::create()
{
    if (!gAreaEditor)
        gAreaEditor = new AreaEditor;
}

void AreaEditor::destroy()
{
    delete gAreaEditor;
    gAreaEditor = nullptr;
}

// The three positions start at the origin. registerCommands() works out the real home position
// later, because it needs the block and tile sizes.
AreaEditor::AreaEditor() : level(new Level)
{
    homePosition = Position3(-1, Vector3());
    cameraPosition = Position3(-1, Vector3());
    eyePosition = Position3(-1, Vector3());
}

AreaEditor::~AreaEditor()
{
    // The hooks are static functions that act on the global editor, so the client must let go of
    // them before the object disappears. The mouse hook is held only during a stroke, hence the
    // test of painting.
    if (gClientSystem) {
        gClientSystem->clearKeyPressHook(&AreaEditor::keyPressHook);
        if (painting)
            gClientSystem->clearMouseButtonHook();
    }
    // Must come before the level is deleted, since releasing the area also makes the level drop
    // its pointer to it.
    releaseArea();
    delete level;
    level = nullptr;
    // The handles let go of their references as they go.
}

// Ties the members to named variables, through which the menus and the editor exchange values. The
// references are dereferenced from the global editor, so the caller has to make sure that it
// exists.
void AreaEditor::registerVariables()
{
    AreaEditor& e = *gAreaEditor;
    struct Row {
        UserVarRef* ref;
        const char* name;
        const char* value;
    };
    const Row rows[] = {
        {&e.editorTexture, "EditorTexture", ""},
        {&e.editorTextureAlt, "EditorTextureAlt", ""},
        {&e.editorObject, "EditorObject", ""},
        {&e.editorAreaFileName, "EditorAreaFileName", ""},
        {&e.editorBlockName, "EditorBlockName", ""},
        {&e.editorBlockIndex, "EditorBlockIndex", ""},
        {&e.editorBlockWeight, "EditorBlockWeight", ""},
        {&e.editorBlockMaxUse, "EditorBlockMaxUse", ""},
        {&e.editorBlockOpenEdges, "EditorBlockOpenEdges", ""},
        {&e.editorBlockAlwaysHasMonsters, "EditorBlockAlwaysHasMonsters", ""},
        {&e.editorBlockAlwaysHasChest, "EditorBlockAlwaysHasChest", ""},
        {&e.editorTopConnection, "EditorTopConnection", ""},
        {&e.editorLeftConnection, "EditorLeftConnection", ""},
        {&e.editorRightConnection, "EditorRightConnection", ""},
        {&e.editorBottomConnection, "EditorBottomConnection", ""},
        {&e.editorConnectionName, "EditorConnectionName", ""},
        {&e.editorConnectionToDelete, "EditorConnectionToDelete", ""},
        {&e.editorHighlightInfo, "EditorHighlightInfo", ""},
        {&e.editorTileLocation, "EditorTileLocation", ""},
        {&e.editorFullLevel, "EditorFullLevel", "0"},
        {&e.editorRandomRotation, "EditorRandomRotation", "0"},
    };
    for (const Row& row : rows) {
        row.ref->registerVar(row.name, row.value);
        // A menu's widget read before registration made the variable empty.
        if (row.value[0] && row.ref->getString().empty())
            row.ref->setString(row.value, true);
    }
}

// The order matters. Variables come first because selecting a block and starting an area write to
// them, and the widgets are looked up before setObjectMode() shows one list and hides the other.
// The new area comes last and leaves the editor with an empty area marked as saved.
void AreaEditor::registerCommands()
{
    if (!gAreaEditor)
        return;
    AreaEditor& e = *gAreaEditor;
    registerVariables();
    if (gCommandSystem) {
        for (const CommandRow& row : kCommands)
            gCommandSystem->registerCommand(row.name, row.handler, row.format, row.argNames, row.help, !row.console, 0);
        gCommandSystem->registerInfoProc("EditorGetBlocks", &AreaEditor::getBlocksInfo);
        gCommandSystem->registerInfoProc("getConnectionNames", &AreaEditor::getConnectionNamesInfo);
    }
    const float t = tileSize();
    // The middle of one block, moved by 5 units in x and 60 in y. With blocks of 8 by 8 tiles and
    // a tile size of 20, the middle is 80, 80 and the home position becomes 85, 140.
    e.homePosition = Position3(-1, Vector3(static_cast<float>(blockWidth()) * t * 0.5f + 5.0f,
                                           static_cast<float>(blockHeight()) * t * 0.5f + 60.0f, 0.0f));
    e.cameraPosition.valid = false;
    e.eyePosition.valid = false;
    e.resetCamera();
    if (gGraphicsSystem)
        if (ResourceHandle* empty = gGraphicsSystem->getStandardResource(kEmptyTileResource))
            e.emptyTileShader = *empty;
    if (gShaderSystem)
        gShaderSystem->requestShader("EditorOutline.tga", e.outlineShader);
    e.findWidgets();
    e.selectBlock(-1);
    e.setObjectMode();
    e.newArea();
}

// Finds the area behind whichever source is in use: the object owned here, or the resource behind
// the handle. It returns null when the handle is empty, the resource is not found or the resource
// is of another type, so callers test the result.
AreaResource* AreaEditor::getArea()
{
    if (!areaFromResource)
        return ownArea;
    if (!areaHandle.isValid() || !gResourceSystem)
        return nullptr;
    // A name without a file gives no area rather than ending the program.
    return dynamic_cast<AreaResource*>(gResourceSystem->getIfFound(areaHandle));
}

// Index -1 means that no block is selected. A non-null result also proves that getArea() gave an
// area, which is why several callers test only the block and then use the area directly.
AreaBlock* AreaEditor::getCurrentBlock()
{
    AreaResource* area = getArea();
    return area && currentBlock != -1 ? area->getBlock(currentBlock) : nullptr;
}

void AreaEditor::activate()
{
    // A second activation must not push the menu again, because deactivate() pops it just once.
    if (active)
        return;
    pushMenu("Editor");
    active = true;
    if (gClientSystem) {
        gClientSystem->setKeyPressHook(&AreaEditor::keyPressHook);
        gClientSystem->setAreaEditorActive(true);
    }
}

// Leaves the area, the selection and the saved flag alone, so entering the editor again continues
// with the same work.
void AreaEditor::deactivate()
{
    if (!active)
        return;
    if (gUISystem)
        gUISystem->popMenu(String("Editor"));
    active = false;
    if (gClientSystem) {
        gClientSystem->clearKeyPressHook(&AreaEditor::keyPressHook);
        gClientSystem->setAreaEditorActive(false);
        // Tested before painting is reset below, as the flag is what tells whether a stroke still
        // holds the mouse hook.
        if (painting)
            gClientSystem->clearMouseButtonHook();
    }
    painting = false;
}

// The pointers are cached, and a widget that is absent or of another class gives null through
// dynamic_cast. Their users therefore test them, and the editor also works without its menus.
void AreaEditor::findWidgets()
{
    editorMenu = gUISystem ? gUISystem->findMenu("Editor") : nullptr;
    textureList = gUISystem ? dynamic_cast<UITextureList*>(gUISystem->findWidget("Editor::TextureList")) : nullptr;
    objectList = gUISystem ? dynamic_cast<UITextureList*>(gUISystem->findWidget("Editor::ObjectList")) : nullptr;
}

void AreaEditor::applyGroundDetail()
{
    if (level)
        level->applyGroundDetail();
}

void AreaEditor::refreshMenu()
{
    if (editorMenu)
        editorMenu->refreshAllWidgets();
}

// Tests a name by a round trip: it is quoted, followed by the word "end", and parsed again. A name
// that comes back altered, or that swallows or damages the word after it, would corrupt what
// follows it in a file and is refused.
bool AreaEditor::isStorableName(const String& name)
{
    if (name.empty())
        return false;
    // What the area file writes, read back as the loader reads it.
    const String text = CommandSystem::quoteArgument(name) + " end";
    TokenParser parser;
    parser.setText(text.c_str(), text.length(), false);
    String word;
    String after;
    return parser.getString(word, true) && word == name && parser.getString(after, true) && after == "end";
}

// ---------------------------------------------------------------- blocks and connections

void AreaEditor::selectBlock(int index)
{
    // Set before the variables are refreshed, because showBlockConnections() looks the block up
    // through this index. The four connection variables must match the new block by the next
    // update, or bindBlockVariables() would copy the previous block's connections into it. The
    // name, weight and other variables are left to the caller.
    currentBlock = index;
    if (getCurrentBlock())
        showBlockConnections();
    else
        clearConnectionVars();
    if (level)
        level->resetCollision();
}

void AreaEditor::showBlockConnections()
{
    // The variables stand in edge order, so one loop index picks both the variable and the edge.
    // bindBlockVariables() uses the same order, and the two must stay alike.
    UserVarRef* vars[kBlockEdgeCount] = {&editorTopConnection, &editorLeftConnection, &editorRightConnection,
                                         &editorBottomConnection};
    for (int edge = 0; edge < kBlockEdgeCount; ++edge)
        vars[edge]->setString(getEdgeConnectionName(edge), true);
}

void AreaEditor::clearConnectionVars()
{
    for (UserVarRef* var :
         {&editorTopConnection, &editorLeftConnection, &editorRightConnection, &editorBottomConnection})
        var->setString(String(), true);
}

// Turns the index stored in the block into its name. An index outside the list of connection
// types, a bad edge number or a missing block gives an empty string.
String AreaEditor::getEdgeConnectionName(int edge)
{
    AreaResource* area = getArea();
    AreaBlock* block = getCurrentBlock();
    if (!block || edge < 0 || edge >= kBlockEdgeCount)
        return String();
    const int type = block->edges[static_cast<size_t>(edge)];
    return area->connectionTypes.validIndex(type) ? area->connectionTypes[static_cast<size_t>(type)] : String();
}

// The reverse of getEdgeConnectionName(). A name the area does not know leaves the edge as it was,
// so a connection type has to be created before it can be assigned.
void AreaEditor::setEdgeConnection(int edge, const String& name)
{
    AreaResource* area = getArea();
    AreaBlock* block = getCurrentBlock();
    if (!block || edge < 0 || edge >= kBlockEdgeCount)
        return;
    const int type = area->findConnectionType(name);
    if (type >= 0)
        block->edges[static_cast<size_t>(edge)] = type;
}

// Copies the block out to the menu in forms that bindBlockVariables() can parse back: flags as 1
// or 0, the weight with one decimal, the open edges as a row of digits. The connection variables
// are not included; selectBlock() handles those.
void AreaEditor::writeBlockVariables(AreaBlock* block)
{
    editorBlockName.setString(block->name, true);
    editorBlockWeight.setString(String::format("%.1f", static_cast<double>(block->weight)), true);
    editorBlockMaxUse.setString(String::format("%d", block->maxUse), true);
    editorBlockOpenEdges.setString(openEdgesText(*block), true);
    editorBlockAlwaysHasMonsters.setString(String::format("%d", block->alwaysHasMonsters ? 1 : 0), true);
    editorBlockAlwaysHasChest.setString(String::format("%d", block->alwaysHasChest ? 1 : 0), true);
}

// Takes the index from the menu variable. If no block has that index the old selection stays, and
// its values are written out again, so the variables still describe the block being edited.
void AreaEditor::changeBlock()
{
    AreaResource* area = getArea();
    if (!area)
        return;
    const int index = editorBlockIndex.getString().toInt();
    if (area->getBlock(index))
        selectBlock(index);
    if (AreaBlock* block = getCurrentBlock())
        writeBlockVariables(block);
}

// Steps from the index in the menu variable, not from currentBlock, and wraps at both ends. With
// three blocks, a step of 1 from index 2 gives 3 and wraps to 0, while a step of -1 from 0 wraps
// to 2. changeBlock() then makes the selection.
void AreaEditor::stepBlock(int step)
{
    AreaResource* area = getArea();
    if (!area || area->getNumBlocks() < 1)
        return;
    const int count = area->getNumBlocks();
    int i = editorBlockIndex.getString().toInt() + step;
    if (i < 0)
        i = count - 1;
    else if (i >= count)
        i = 0;
    editorBlockIndex.setString(String::format("%d", i), true);
    changeBlock();
}

void AreaEditor::newBlock()
{
    if (AreaResource* area = getArea()) {
        AreaBlock* block = area->addBlock();
        block->name = "unnamed";
        // The defaults of the new block replace the previous block's values in the variables.
        // Without this the next update would copy the old name, weight and flags into the new
        // block.
        writeBlockVariables(block);
        selectBlock(area->getNumBlocks() - 1);
    }
    saved = false;
}

void AreaEditor::duplicateBlock()
{
    AreaResource* area = getArea();
    if (AreaBlock* source = getCurrentBlock()) {
        AreaBlock* copy = area->addBlock();
        *copy = *source;
        copy->name = source->name + "-dup";
        // Only the name is written out, because the copy shares the other values with its source,
        // which was the selected block.
        editorBlockName.setString(copy->name, true);
        selectBlock(area->getNumBlocks() - 1);
    }
    saved = false;
}

void AreaEditor::deleteBlock()
{
    if (getCurrentBlock()) {
        getArea()->removeBlock(currentBlock);
        // The index no longer stands for the deleted block, so the selection is dropped rather
        // than left pointing at whatever now has that number.
        selectBlock(-1);
    }
    saved = false;
}

// Turns the block by a quarter in three parts: edges, tiles and objects. Each part reads from a
// copy taken beforehand, since the results are written into the same arrays and would otherwise
// overwrite values still to be read.
void AreaEditor::rotateBlock()
{
    saved = false;
    AreaResource* area = getArea();
    AreaBlock* block = getCurrentBlock();
    if (!block)
        return;
    const int n = area->getBlockTileWidth();
    // The placements only have the block's own squares to land on.
    if (n != area->getBlockTileHeight()) {
        reportWarning("Blocks of %d x %d tiles cannot be rotated\n", n, area->getBlockTileHeight());
        return;
    }
    const Array<int> edges = block->edges;
    // The old left edge becomes the top, the bottom becomes the left, the right becomes the bottom
    // and the top becomes the right.
    block->edges[kBlockEdgeTop] = edges[kBlockEdgeLeft];
    block->edges[kBlockEdgeLeft] = edges[kBlockEdgeBottom];
    block->edges[kBlockEdgeBottom] = edges[kBlockEdgeRight];
    block->edges[kBlockEdgeRight] = edges[kBlockEdgeTop];
    showBlockConnections();

    // The new square at row r, column c takes the old one at row n - 1 - c, column r. For n = 4
    // the new index 0 is filled from row 3, column 0, which is index 12.
    const Array<int> tiles = block->tiles;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            block->tiles[static_cast<size_t>(r * n + c)] = tiles[static_cast<size_t>((n - 1 - c) * n + r)];

    const Array<AreaBlockObject> objects = block->objects;
    // Every square is emptied first, because the loop below writes only the squares on which an
    // object lands.
    for (AreaBlockObject& object : block->objects)
        object = AreaBlockObject();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const AreaBlockObject& old = objects[static_cast<size_t>(r * n + c)];
            const ResourceHandle handle = area->getObjectModel(old.objectIndex);
            if (!handle.isValid())
                continue;
            // Directions run through eight values, so a quarter turn takes two steps.
            const Direction facing = Math::nextDirection(Math::nextDirection(old.facing));
            // The same mapping as for the tiles, seen from the old square: row r, column c moves
            // to row c, column n - 1 - r.
            const int newColumn = n - 1 - r;
            int newRow = c;
            const auto* model =
                gResourceSystem ? dynamic_cast<ModelResource*>(gResourceSystem->getIfFound(handle)) : nullptr;
            // A model covering more than one cell in either direction needs its anchor square
            // shifted when its new facing is even. An object at row 2, column 3 of an 8-tile
            // block, with a collision height of 3, goes to column 5 and row 3 + 3 - 1 = 5.
            if (model && (model->getCollisionWidth(facing) > 1 || model->getCollisionHeight(facing) > 1) &&
                facing % 2 == 0)
                newRow = c + model->getCollisionHeight(facing) - 1;
            // The shift can push the anchor out of the block: column 7 with a height of 2 gives
            // row 8 in a block of 8. Such an object is dropped with a warning.
            if (newRow < 0 || newRow >= n) {
                reportWarning("%s left block %s in its rotation\n",
                              area->objects[static_cast<size_t>(old.objectIndex)].name.c_str(), block->name.c_str());
                continue;
            }
            AreaBlockObject& placed = block->objects[static_cast<size_t>(newRow * n + newColumn)];
            placed.objectIndex = old.objectIndex;
            placed.facing = facing;
        }
    // The level's collision and tile records were worked out from the old arrangement, so both are
    // discarded.
    if (level) {
        level->resetCollision();
        level->clearTileRecords();
    }
}

void AreaEditor::createConnection()
{
    saved = false;
    AreaResource* area = getArea();
    if (!area)
        return;
    const String name = editorConnectionName.getString();
    // Checked before the name reaches the area, so a refused name leaves the list of types
    // unchanged.
    if (!isStorableName(name)) {
        reportWarning("Connection name \"%s\" refused: an area file could not hold it\n", name.c_str());
        return;
    }
    area->addConnectionType(name);
    refreshMenu();
}

void AreaEditor::deleteConnection()
{
    saved = false;
    AreaResource* area = getArea();
    if (!area)
        return;
    area->removeConnectionType(editorConnectionToDelete.getString());
    // Removing a type can change which name an edge resolves to. The variables are rewritten at
    // once, so that the next update does not mistake the old names for an edit by the user.
    if (getCurrentBlock())
        showBlockConnections();
    refreshMenu();
}

// Fills an empty area with one block for each place in the level, row by row from the bottom.
// Neighbours get the same seam name on the edges where they meet, and the outer border gets the
// closed type.
void AreaEditor::buildFullLevelBlocks()
{
    AreaResource* area = getArea();
    if (!area || !gGameDefinitions)
        return;
    const int columns = gGameDefinitions->getBlocksPerLevelX();
    const int rows = gGameDefinitions->getBlocksPerLevelY();
    // One seam name per inner seam along the longer side, at least "1" to "7".
    const int seams = std::max(7, std::max(columns, rows) - 1);
    for (int k = 1; k <= seams; ++k)
        area->addConnectionType(String::format("%d", k));
    const int closed = area->addConnectionType("levelEdgeClosed");
    // Looks the seam up by name, since the number k is not its index: a new area already has other
    // connection types ahead of the numbered ones.
    auto seam = [&](int k) { return area->findConnectionType(String::format("%d", k)); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            AreaBlock* block = area->addBlock();
            // Names count from 1, column first. In a level of 4 by 3 blocks, c = 1 and r = 0 gives
            // "2-1", with seam "1" on the left, "2" on the right, "1" on top and a closed bottom.
            // The block above it has seam "1" as its bottom, so the two match.
            block->name = String::format("%d-%d", c + 1, r + 1);
            writeBlockVariables(block);
            block->edges[kBlockEdgeTop] = r == rows - 1 ? closed : seam(r + 1);
            block->edges[kBlockEdgeLeft] = c == 0 ? closed : seam(c);
            block->edges[kBlockEdgeRight] = c == columns - 1 ? closed : seam(c + 1);
            block->edges[kBlockEdgeBottom] = r == 0 ? closed : seam(r);
            selectBlock(area->getNumBlocks() - 1);
        }
    showBlockConnections();
}

// Carries edits from the menu into the current block; update() calls it whenever a block is
// selected. Values are compared first, so only a real difference marks the area unsaved. The
// variables win over the block here, so code that changes a block directly must write its
// variables too or the change is undone.
void AreaEditor::bindBlockVariables()
{
    AreaResource* area = getArea();
    AreaBlock* block = getCurrentBlock();
    if (!block)
        return;
    const String name = editorBlockName.getString();
    if (name != block->name) {
        if (isStorableName(name)) {
            block->name = name;
            saved = false;
        } else {
            reportWarning("Block name \"%s\" refused: an area file could not hold it\n", name.c_str());
            // Puts the old name back into the menu; otherwise the same name would be refused and
            // reported again at the next update.
            editorBlockName.setString(block->name, true);
        }
    }
    const float weight = editorBlockWeight.getString().toFloat();
    if (block->weight != weight) {
        block->weight = weight;
        saved = false;
    }
    const int maxUse = editorBlockMaxUse.getString().toInt();
    if (block->maxUse != maxUse) {
        block->maxUse = maxUse;
        saved = false;
    }
    const bool monsters = editorBlockAlwaysHasMonsters.getString().toInt() != 0;
    if (block->alwaysHasMonsters != monsters) {
        block->alwaysHasMonsters = monsters;
        saved = false;
    }
    const bool chest = editorBlockAlwaysHasChest.getString().toInt() != 0;
    if (block->alwaysHasChest != chest) {
        block->alwaysHasChest = chest;
        saved = false;
    }
    const String openEdges = editorBlockOpenEdges.getString();
    // Compared as text in the form openEdgesText() produces, and the area does the parsing of the
    // new text.
    if (openEdges != openEdgesText(*block)) {
        area->setOpenEdgesText(currentBlock, openEdges);
        saved = false;
    }
    UserVarRef* vars[kBlockEdgeCount] = {&editorTopConnection, &editorLeftConnection, &editorRightConnection,
                                         &editorBottomConnection};
    for (int edge = 0; edge < kBlockEdgeCount; ++edge) {
        const String text = vars[edge]->getString();
        // The names are compared rather than the indexes, because the menu holds names. An edge
        // whose index is invalid reads as empty and so matches an empty variable.
        if (text != getEdgeConnectionName(edge)) {
            setEdgeConnection(edge, text);
            saved = false;
        }
    }
}

void AreaEditor::getBlocksInfo(Array<Info>& out)
{
    AreaResource* area = gAreaEditor ? gAreaEditor->getArea() : nullptr;
    if (!area)
        return;
    for (int i = 0; i < area->getNumBlocks(); ++i) {
        Info info;
        info.label = area->getBlock(i)->name;
        // The value is the block's index as text, the form in which changeBlock() reads
        // EditorBlockIndex, while the label shows the name.
        info.value = String::format("%d", i);
        info.flag = true;
        out.push_back(info);
    }
}

void AreaEditor::getConnectionNamesInfo(Array<Info>& out)
{
    AreaResource* area = gAreaEditor ? gAreaEditor->getArea() : nullptr;
    if (!area)
        return;
    for (const String& name : area->connectionTypes) {
        Info info;
        info.label = name;
        // Label and value are both the name, because connections are chosen and deleted by name
        // and not by index.
        info.value = name;
        info.flag = true;
        out.push_back(info);
    }
}

// ---------------------------------------------------------------- painting and placing

void AreaEditor::setTextureMode()
{
    if (textureList)
        textureList->setVisible(true);
    if (objectList)
        objectList->setVisible(false);
    // 1 makes the mouse paint textures and 0 makes it place objects. mouseButton() and
    // updateHighlight() read this value, so it has to agree with the list shown.
    textureMode = 1;
}

void AreaEditor::setObjectMode()
{
    if (textureList)
        textureList->setVisible(false);
    if (objectList)
        objectList->setVisible(true);
    textureMode = 0;
}

// Requests a shader only if its variable's text differs from the last request, so calling it on
// each step of a stroke costs little. The handle is emptied first, so a cleared name leaves no old
// texture to paint with. The fill command calls it too, because fill() falls back on
// textureShader.
void AreaEditor::updateTextures()
{
    struct Pair {
        UserVarRef* var;
        String* requested;
        ResourceHandle* handle;
    };
    for (const Pair& p : {Pair{&editorTexture, &requestedTexture, &textureShader},
                          Pair{&editorTextureAlt, &requestedAltTexture, &altTextureShader}}) {
        const String text = p.var->getString();
        if (text == *p.requested)
            continue;
        *p.requested = text;
        *p.handle = ResourceHandle();
        if (!text.empty() && gShaderSystem)
            gShaderSystem->requestShader(text, *p.handle);
    }
}

void AreaEditor::updateObjectModel()
{
    const String text = editorObject.getString();
    if (text == requestedObject)
        return;
    // Remembered before the request and whatever its result, so the same text is not requested
    // again each time the mouse button is handled.
    requestedObject = text;
    objectModel = ResourceHandle();
    if (!text.empty() && gResourceSystem)
        gResourceSystem->request(text, objectModel);
}

// The validity test covers calls made before the variable is registered; the editor then counts as
// being in the single-block view.
bool AreaEditor::isFullLevel() const { return editorFullLevel.isValid() && editorFullLevel.getString().toInt() != 0; }

// Converts a world position into a tile of the current view, or -1, -1 outside it. With a tile
// size of 20, the point 130, 45 is tile 6, 2. The limits are one block or the whole level,
// depending on the view.
void AreaEditor::positionToTile(float x, float y, int& tx, int& ty) const
{
    const float t = tileSize();
    const int width = isFullLevel() ? levelWidth() : blockWidth();
    const int height = isFullLevel() ? levelHeight() : blockHeight();
    tx = ty = -1;
    // Written as a negation so that a NaN is refused along with zero and negative sizes; the range
    // test below does the same.
    if (!(t > 0.0f))
        return;
    const float fx = std::trunc(x / t);
    const float fy = std::trunc(y / t);
    // Compared as floats, so a far point cannot overflow the conversion.
    if (!(fx >= 0.0f && fx < static_cast<float>(width) && fy >= 0.0f && fy < static_cast<float>(height)))
        return;
    tx = static_cast<int>(fx);
    ty = static_cast<int>(fy);
}

// A coordinate of -1 asks for the current mouse position, which is how updateHighlight() and
// draw() call it. The result stays -1, -1 when the input or client system it needs is missing, or
// when the mouse is off the view.
void AreaEditor::mouseToTile(int x, int y, int& tx, int& ty) const
{
    tx = ty = -1;
    if (x == -1 || y == -1) {
        if (!gInputSystem)
            return;
        gInputSystem->getMousePosition(x, y);
    }
    if (!gClientSystem)
        return;
    const Position at = gClientSystem->screenToWorldFrom(x, y, Position(cameraPosition), true, false);
    positionToTile(at.x, at.y, tx, ty);
}

// Finds the block that holds a tile and the tile's place within it, returning the block index or
// -1. In the single-block view the tile numbers are already local to the current block. In the
// whole-level view the level first gives the slot, and then the block lying in that slot; the two
// numbers are different things.
int AreaEditor::resolveTile(int tx, int ty, int& lx, int& ly, bool whole)
{
    if (!whole) {
        if (tx < 0 || ty < 0 || tx >= blockWidth() || ty >= blockHeight() || currentBlock < 0)
            return -1;
        lx = tx;
        ly = ty;
        return currentBlock;
    }
    int column = 0;
    int row = 0;
    const int slot = level ? level->tileToBlock(tx, ty, column, row, lx, ly) : -1;
    if (slot < 0)
        return -1;
    return level->getBlockAt(slot);
}

void AreaEditor::paintTile(AreaResource& area, int tx, int ty, const Stroke& stroke)
{
    int lx = 0;
    int ly = 0;
    const int block = resolveTile(tx, ty, lx, ly, stroke.whole);
    if (block < 0 || !area.getBlock(block))
        return;
    if (stroke.texture) {
        area.setTileShader(block, lx, ly, stroke.paint);
        level->invalidateTilesAround(tx, ty);
    } else if (stroke.button == 1) {
        // In object mode button 1 erases, so it needs no chosen model; mouseButton() lets it
        // through without one.
        area.clearTileObject(block, lx, ly);
    } else {
        area.setTileObject(block, lx, ly, objectModel, stroke.randomFacing ? randomDirection(0) : objectDirection);
    }
}

// Paints the tiles within r of the centre in both directions, up to 2r + 1 on a side, cut off at
// the edges of the view. With tx = 1, r = 2 and a width of 16, the columns -1 to 3 become 0 to 3.
void AreaEditor::paintSquare(AreaResource& area, int tx, int ty, int r, const Stroke& stroke)
{
    const int bw = blockWidth();
    const int bh = blockHeight();
    const int width = stroke.whole ? levelWidth() : bw;
    const int height = stroke.whole ? levelHeight() : bh;
    // The part of the square inside the view, its columns and rows found once each rather than per tile.
    const int x0 = std::max(tx - r, 0);
    const int x1 = std::min(tx + r, width - 1);
    const int y0 = std::max(ty - r, 0);
    const int y1 = std::min(ty + r, height - 1);
    if (x0 > x1 || y0 > y1 || !level || bw <= 0 || bh <= 0)
        return;
    // The definitions need no test here: the block sizes are zero without them, and the check
    // above has then already returned.
    const int across = gGameDefinitions->getBlocksPerLevelX();
    for (int x = x0; x <= x1; ++x) {
        const int column = stroke.whole ? x / bw : 0;
        const int lx = x - column * bw;
        int row = stroke.whole ? y0 / bh : 0;
        int ly = y0 - row * bh;
        // Slots are numbered row by row, so row 1, column 2 in a level 4 blocks across is slot 6.
        int block = stroke.whole ? level->getBlockAt(row * across + column) : currentBlock;
        for (int y = y0; y <= y1; ++y) {
            if (block >= 0)
                area.setTileShader(block, lx, ly, stroke.paint);
            // Crossing the top of a block moves on to the one above it. With blocks 8 high and a
            // start at y = 6, ly runs 6, 7 and then 0 in row 1, with the block looked up again. In
            // the single-block view the cut-off range ends at the block's own edge.
            if (++ly == bh && stroke.whole) {
                ly = 0;
                ++row;
                block = level->getBlockAt(row * across + column);
            }
        }
    }
    // The blended tiles around every painted one: the square one wider, covered by centres three apart.
    for (int y = y0; y - 1 <= y1 + 1; y += 3)
        for (int x = x0; x - 1 <= x1 + 1; x += 3)
            level->invalidateTilesAround(x, y);
}

// Returns 1 if the editor used the event and 0 if others may have it. It serves both real clicks
// and the repeated calls update() makes while a button is held, so it must cope with being called
// many times within one stroke.
int AreaEditor::mouseButton(int button, bool down, int x, int y)
{
    if (!active || (button != 0 && button != 1))
        return 0;
    if (!down) {
        if (painting) {
            painting = false;
            if (gClientSystem)
                gClientSystem->clearMouseButtonHook();
        }
        return 1;
    }
    const bool texture = textureMode == 1;
    // With Ctrl held, the click picks instead of painting: the resource name under the mouse, kept
    // by updateHighlight(), becomes the current object, or the main or alternative texture
    // depending on the button.
    if (gInputSystem &&
        (gInputSystem->isKeyDown(kKeyLeftCtrl, false) || gInputSystem->isKeyDown(kKeyRightCtrl, false))) {
        const String picked = editorHighlightInfo.getString();
        if (!texture)
            editorObject.setString(picked, true);
        else if (button == 0)
            editorTexture.setString(picked, true);
        else
            editorTextureAlt.setString(picked, true);
        return 1;
    }
    ResourceHandle paint;
    if (texture) {
        updateTextures();
        paint = button == 0 ? textureShader : altTextureShader;
    }
    updateObjectModel();
    // A texture stroke needs a loaded shader for its button. An object stroke needs a model only
    // for placing with button 0, since button 1 erases.
    if (texture ? !paint.isValid() : (!objectModel.isValid() && button == 0))
        return 0;
    if (currentBlock == -1 && !isFullLevel())
        return 0;
    int tx = 0;
    int ty = 0;
    mouseToTile(x, y, tx, ty);
    // A radius beyond the level paints nothing more, however large the number.
    const int most = std::max(levelWidth(), levelHeight());
    // With a level of 64 by 48 tiles, a brush size of 500 becomes 64, which also keeps the sums in
    // paintSquare() small. Objects go on a single tile.
    const int r = texture ? std::min(brushSize, most) : 0;
    // What every tile of the stroke shares, read once.
    Stroke stroke;
    stroke.texture = texture;
    stroke.button = button;
    stroke.paint = paint;
    stroke.whole = isFullLevel();
    stroke.randomFacing = editorRandomRotation.getString().toInt() != 0;
    AreaResource* area = getArea();
    if (area && tx >= 0 && ty >= 0) {
        if (texture)
            paintSquare(*area, tx, ty, r, stroke);
        else
            paintTile(*area, tx, ty, stroke);
    }
    saved = false;
    if (level)
        level->resetCollision();
    // Reached even if the press was not on a tile, so a stroke may begin outside and paint once
    // the mouse is dragged onto the view. The hook is set once per stroke and brings the release
    // back here.
    if (!painting) {
        if (gClientSystem)
            gClientSystem->setMouseButtonHook(&AreaEditor::mouseButtonHook);
        painting = true;
    }
    return 1;
}

bool AreaEditor::mouseButtonHook(int button, bool down, int x, int y)
{
    return gAreaEditor && gAreaEditor->mouseButton(button, down, x, y) > 0;
}

void AreaEditor::rotateObjects(int step)
{
    // Adding 7 modulo 8 is a step back without a negative remainder: 0 becomes 7. The other way, 7
    // becomes 0. Only the sign of step counts.
    objectDirection = (objectDirection + (step < 0 ? 7 : 1)) % 8;
    if (objectList)
        objectList->setModelDirection(objectDirection);
}

// Works only in the whole-level view. An invalid handle, which is what the fill command passes,
// stands for the current main texture.
void AreaEditor::fill(const ResourceHandle& given)
{
    const ResourceHandle shader = given.isValid() ? given : textureShader;
    AreaResource* area = getArea();
    if (!shader.isValid() || !isFullLevel() || !area || !level)
        return;
    for (int x = 0; x < levelWidth(); ++x)
        for (int y = 0; y < levelHeight(); ++y) {
            // Tiles that already have a shader keep it, so filling closes gaps and does not
            // repaint finished ground.
            if (level->getTileShader(x, y).isValid())
                continue;
            int lx = 0;
            int ly = 0;
            const int block = resolveTile(x, y, lx, ly, true);
            if (block >= 0)
                area->setTileShader(block, lx, ly, shader);
        }
    level->clearTileRecords();
}

void AreaEditor::updateHighlight()
{
    int tx = 0;
    int ty = 0;
    mouseToTile(-1, -1, tx, ty);
    // Cleared before the tile is tested, so that no old name is left for a Ctrl click to pick once
    // the mouse leaves the view.
    editorHighlightInfo.setString(String(), true);
    editorTileLocation.setString(String(), true);
    if (tx < 0 || ty < 0)
        return;
    AreaResource* area = getArea();
    ResourceHandle handle;
    const bool whole = isFullLevel();
    if (textureMode == 1) {
        // The level can answer only after setUpFullLevel() has given it the area. The single-block
        // view asks the area directly.
        if (whole && fullLevelReady && level)
            handle = level->getTileShader(tx, ty);
        else if (!whole && area)
            handle = area->getTileShader(currentBlock, tx, ty);
    } else {
        Direction facing = 0;
        if (whole && fullLevelReady && level)
            level->getTileObject(tx, ty, handle, facing);
        else if (!whole && area)
            area->getTileObject(currentBlock, tx, ty, handle, facing);
    }
    if (handle.isValid() && gResourceSystem)
        editorHighlightInfo.setString(gResourceSystem->getName(handle), true);
    const float t = tileSize();
    // The tile's lower corner in world units, not its tile numbers: tile 3, 2 with a tile size of
    // 20 gives "60 40".
    editorTileLocation.setString(String::format("%.0f %.0f", static_cast<double>(static_cast<float>(tx) * t),
                                                static_cast<double>(static_cast<float>(ty) * t)),
                                 true);
}

// ---------------------------------------------------------------- files and the whole-level view

bool AreaEditor::isAllowedAreaName(const String& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 32 || c == 127 || c == ':' || c == '\\')
            return false;
    }
    // No component may climb out of the folder, nor be empty.
    size_t start = 0;
    // The loop also runs when start equals the length, so a trailing slash yields an empty last
    // part and is refused. "town/a" passes, while "a/", "a//b" and "../a" do not.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && name[end] != '/')
            ++end;
        const String part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Joins the name on without checking it. loadArea() and save() test it with isAllowedAreaName()
// before they open the path, and otherwise use the path only in a warning.
String AreaEditor::getAreaPath() const { return "Levels/" + editorAreaFileName.getString(); }

void AreaEditor::releaseArea()
{
    // The level must not keep a pointer to an area that goes.
    if (level)
        level->setEditorBlock(nullptr, -1);
    if (areaFromResource) {
        // Balances the acquire() in loadArea(). The area is looked up before the handle is
        // emptied, since it can no longer be reached afterwards.
        if (AreaResource* area = getArea())
            area->release();
        areaHandle = ResourceHandle();
    } else {
        delete ownArea;
        ownArea = nullptr;
    }
}

void AreaEditor::newArea()
{
    releaseArea();
    ownArea = new AreaResource;
    areaFromResource = false;
    // With no file name, the next save() opens the menu that asks for one and does not write over
    // the previous file.
    editorAreaFileName.setString(String(), true);
    selectBlock(-1);
    refreshMenu();
    for (const char* name : kNewAreaConnections)
        ownArea->addConnectionType(name);
    if (active)
        setUpFullLevel();
    // Set last, because the steps above build the starting content and there is no user work to
    // lose yet.
    saved = true;
}

void AreaEditor::loadArea()
{
    releaseArea();
    selectBlock(-1);
    // Switched even if the name is then refused. The handle is empty after releaseArea(), so
    // getArea() gives null and the editor simply has no area.
    areaFromResource = true;
    const String name = editorAreaFileName.getString();
    if (isAllowedAreaName(name) && gResourceSystem) {
        gResourceSystem->request(getAreaPath(), areaHandle);
    } else {
        reportWarning("%s is not an area file below Levels/\n", getAreaPath().c_str());
    }
    if (AreaResource* area = getArea()) {
        // Holds the resource for as long as it is being edited; releaseArea() gives it back.
        area->acquire();
        setUpFullLevel();
    }
    refreshMenu();
    if (level)
        level->clearTileRecords();
    saved = true;
}

void AreaEditor::save()
{
    const String name = editorAreaFileName.getString();
    // Without a name nothing is written and the saved flag keeps its value; the menu takes over
    // from here.
    if (name.empty()) {
        pushMenu("EditorSaveAs");
        return;
    }
    AreaResource* area = getArea();
    if (!area || !isAllowedAreaName(name)) {
        if (gDebugSystem)
            gDebugSystem->playBeep();
        reportWarning("%s not saved correctly\n", getAreaPath().c_str());
        saved = false;
        return;
    }
    // Takes the result of the write, so a failed save still leads to the questions about unsaved
    // work.
    saved = area->save(getAreaPath(), kDirUserOverride);
}

// Does nothing unless the whole-level view is switched on. An empty area gets its blocks before it
// is handed to the level, so the level receives an area with something to lay out.
void AreaEditor::setUpFullLevel()
{
    AreaResource* area = getArea();
    if (!isFullLevel() || !area || !level)
        return;
    if (area->getNumBlocks() == 0)
        buildFullLevelBlocks();
    level->setEditorArea(area);
    fullLevelReady = true;
}

// ---------------------------------------------------------------- camera and drawing

void AreaEditor::updateEyePosition()
{
    // The eye is the camera position plus the graphics system's view offset. It is stored
    // separately, so each change of the camera has to be followed by this call.
    const Vector3 offset = gGraphicsSystem ? gGraphicsSystem->getViewOffset() : Vector3();
    // Not moved with the level's wrapping: the eye stands off the level on its camera's frame.
    eyePosition = Position3(cameraPosition.level, cameraPosition.toVector3() + offset);
}

void AreaEditor::resetCamera()
{
    cameraPosition = homePosition;
    updateEyePosition();
}

// While the editor is active it takes every key release, but only those presses it has a use for;
// other presses return false and stay available.
bool AreaEditor::keyPressed(int key, bool down)
{
    if (!active)
        return false;
    if (!down)
        return true;
    const float t = tileSize();
    const float width = static_cast<float>(levelWidth()) * t;
    const float height = static_cast<float>(levelHeight()) * t;
    switch (key) {
    case kKeyHome: resetCamera(); return true;
    case kKeyEnd:
        // Jumps to the far corner of the level, the largest x and y that the arrow keys also
        // allow.
        cameraPosition = Position3(-1, Vector3(width, height, 0.0f));
        updateEyePosition();
        return true;
    case kKeyUp:
    case kKeyDown:
    case kKeyLeft:
    case kKeyRight: {
        // A step that would leave the level is undone as a whole, not cut to the border. With a
        // tile size of 20 and the camera 5 units below the top, pressing up changes nothing. The
        // limits are those of the level, even in the single-block view.
        const Position3 before = cameraPosition;
        bool outside = false;
        if (key == kKeyUp) {
            cameraPosition.y += t;
            outside = cameraPosition.y > height;
        } else if (key == kKeyDown) {
            cameraPosition.y -= t;
            outside = cameraPosition.y < 0.0f;
        } else if (key == kKeyLeft) {
            cameraPosition.x -= t;
            outside = cameraPosition.x < 0.0f;
        } else {
            cameraPosition.x += t;
            outside = cameraPosition.x > width;
        }
        if (outside)
            cameraPosition = before;
        else
            updateEyePosition();
        return true;
    }
    default: return false;
    }
}

bool AreaEditor::keyPressHook(int key, bool down, bool) { return gAreaEditor && gAreaEditor->keyPressed(key, down); }

void AreaEditor::update()
{
    // Takes the key hook again if nobody holds it, but leaves a hook set by someone else in place.
    if (gClientSystem && !gClientSystem->hasKeyPressHook())
        gClientSystem->setKeyPressHook(&AreaEditor::keyPressHook);
    // Turns a held button into a drag by repeating the press at the current mouse position. The
    // press that set painting has already passed the checks in mouseButton().
    if (painting && gInputSystem) {
        int x = 0;
        int y = 0;
        gInputSystem->getMousePosition(x, y);
        for (int button = 0; button < 2; ++button)
            if (painting && gInputSystem->isMouseButtonDown(button, false))
                mouseButton(button, true, x, y);
    }
    if (editorFullLevel.isValid() && editorFullLevel.hasChanged()) {
        setUpFullLevel();
        // Cleared after the view is set up, so one change of the variable causes one set-up.
        editorFullLevel.clearChanged();
    }
    // Runs after the painting and the change of view, so it works on whichever block those steps
    // left selected.
    if (getCurrentBlock())
        bindBlockVariables();
    updateHighlight();
}

void AreaEditor::draw()
{
    if (!active || !gGraphicsSystem)
        return;
    // Comes before the drawing, so the frame already shows this update's strokes and menu edits.
    update();
    GraphicsSystem& g = *gGraphicsSystem;
    g.setCamera(cameraPosition, eyePosition, g.getZoom());
    // Blue applies only to the main buffers; the clear colour goes back to black before the render
    // surfaces are cleared.
    g.setClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    g.clearBuffers();
    g.setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    g.clearRenderSurfaces();
    AreaResource* area = getArea();
    const bool whole = isFullLevel();
    if ((currentBlock == -1 && !whole) || !area)
        return;
    int mouseX = 0;
    int mouseY = 0;
    // Looked up once for the frame and passed to drawTile(), which only has to compare numbers.
    mouseToTile(-1, -1, mouseX, mouseY);
    if (!whole) {
        // Gives the level the block being edited, since the blended tiles and the collision
        // overlays are read from the level and not from the area.
        level->setEditorBlock(area, currentBlock);
        for (int y = blockHeight() - 1; y >= 0; --y)
            for (int x = 0; x < blockWidth(); ++x)
                drawTile(x, y, mouseX, mouseY, false);
    } else {
        for (int y = levelHeight() - 1; y >= 0; --y)
            for (int x = 0; x < levelWidth(); ++x)
                drawTile(x, y, mouseX, mouseY, true);
    }
    g.drawRenderSurfaces();
    // Drawn after the render surfaces, so the marks lie on top of the finished picture.
    if (g.isShowCollisionGridOn())
        drawGridOverlay(true);
    if (g.isShowSightCollisionGridOn())
        drawGridOverlay(false);
}

void AreaEditor::drawTile(int x, int y, int mouseX, int mouseY, bool whole)
{
    GraphicsSystem& g = *gGraphicsSystem;
    AreaResource* area = getArea();
    const float t = tileSize();
    // The tile's square in world units. Tile 3, 2 with a tile size of 20 runs from 60, 40 to 80,
    // 60.
    const Vector3 lo(static_cast<float>(x) * t, static_cast<float>(y) * t, 0.0f);
    const Vector3 hi(static_cast<float>(x + 1) * t, static_cast<float>(y + 1) * t, 0.0f);
    const Color white(1.0f, 1.0f, 1.0f);
    bool queued = false;
    ResourceHandle shader;
    if (g.isBlendedTilesOn()) {
        const Tile* tile = level->getTile(x, y);
        // A tile without a shader is not queued as blended; it falls through to the plain tile
        // below, where the invalid handle selects the empty-tile shader.
        if (tile && tile->shader.isValid()) {
            g.addBlendedTile(lo, hi, tile, true);
            queued = true;
        }
    } else {
        shader = whole ? level->getTileShader(x, y) : area->getTileShader(currentBlock, x, y);
    }
    if (!queued)
        g.addTile(lo, hi, shader.isValid() ? shader : emptyTileShader, true, false, white, 1.0f);
    ResourceHandle model;
    Direction facing = 0;
    if (whole)
        level->getTileObject(x, y, model, facing);
    else
        area->getTileObject(currentBlock, x, y, model, facing);
    if (model.isValid()) {
        Matrix3x3 rotation;
        rotation.setFromDirection(facing);
        // The model stands at the centre of its tile, half a tile in from the lower corner: 70, 50
        // for tile 3, 2 with a tile size of 20.
        g.addModel(nullptr, model, nullptr, 0, 0.0f, Position3(-1, Vector3(lo.x + t * 0.5f, lo.y + t * 0.5f, 0.0f)),
                   rotation, facing, 1.0f, false, 1.0f, true, false, Position3(), ResourceHandle(), nullptr);
    }
    // A unit above the ground, as the renderer lifts its own marks: at the tile's own depth it would not show.
    if (x == mouseX && y == mouseY)
        g.addTile(lo + Vector3(0.0f, 0.0f, 1.0f), hi + Vector3(0.0f, 0.0f, 1.0f), outlineShader, true, false, white,
                  1.0f);
}

// Marks the corner point of each grid cell, red where it is blocked and white where it is free.
// The argument chooses between the level's collision (true) and its sight collision (false).
void AreaEditor::drawGridOverlay(bool collision)
{
    if (!gGameDefinitions || !level)
        return;
    GraphicsSystem& g = *gGraphicsSystem;
    g.set2DRenderState();
    g.loadCameraMatrix();
    if (ResourceHandle* white = g.getStandardResource(0))
        g.bindGLTexture(g.getShaderTextureId(*white));
    const float grid = gGameDefinitions->getGridSize();
    const int cells = gGameDefinitions->getCellsPerTile();
    int c0 = 0;
    int r0 = 0;
    int c1 = cells * blockWidth();
    int r1 = cells * blockHeight();
    if (isFullLevel() && grid > 0.0f) {
        // Limited while still a float, because converting a value beyond the range of int is
        // undefined. The grid size was tested above, so the division is valid.
        const int cc = static_cast<int>(std::trunc(std::clamp(cameraPosition.x / grid, -1.0e6f, 1.0e6f)));
        const int cr = static_cast<int>(std::trunc(std::clamp(cameraPosition.y / grid, -1.0e6f, 1.0e6f)));
        const int lastColumn = gGameDefinitions->getLevelCellWidth();
        const int lastRow = gGameDefinitions->getLevelCellHeight();
        // Covers one block's width of cells on either side of the camera, cut to the level. With 4
        // cells per tile and 8 tiles per block that is 32 cells; a camera at column 10 of 256
        // gives 0 to 42.
        c0 = std::clamp(cc - cells * blockWidth(), 0, lastColumn);
        c1 = std::clamp(cc + cells * blockWidth(), 0, lastColumn);
        r0 = std::clamp(cr - cells * blockHeight(), 0, lastRow);
        r1 = std::clamp(cr + cells * blockHeight(), 0, lastRow);
    }
    const Color free(1.0f, 1.0f, 1.0f);
    const Color taken(1.0f, 0.0f, 0.0f);
    const GLEntryPoints& gl = g.getGL();
    gl.begin(GL_TRIANGLES);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
            const float px = static_cast<float>(c) * grid;
            const float py = static_cast<float>(r) * grid;
            const bool blocked = collision ? level->isCellBlocked(c, r) : level->isCellSightBlocked(c, r);
            const Color& color = blocked ? taken : free;
            // A square 4 units wide centred on the cell's lower corner, raised by 2 units to stand
            // above the ground.
            g.emitColoredQuad(Vector3(px - 2.0f, py - 2.0f, 2.0f), Vector3(px + 2.0f, py + 2.0f, 2.0f), color, color,
                              color, color, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        }
    gl.end();
    // Undoes set2DRenderState(), so this must be reached on every path that switched the state.
    g.restore3DState();
}
