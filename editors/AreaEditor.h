// The area editor: edits the blocks of an area file, from which the level
// generator builds levels. While it is active the frame draws the edited area
// from the editor's own camera instead of the world; menus drive it through
// its commands and user variables, the mouse paints tiles and places objects.
// One object lives for the whole run (gAreaEditor).
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"

class AreaBlock;
class AreaResource;
class Level;
class UIMenu;
class UITextureList;
struct Info;

class AreaEditor {
public:
    static void create();
    // Start-up: variables, commands, the info procedures, the camera, the
    // built-in shaders, then object mode and a new area.
    static void registerCommands();
    static void destroy();

    AreaEditor();
    ~AreaEditor();
    AreaEditor(const AreaEditor&) = delete;
    AreaEditor& operator=(const AreaEditor&) = delete;

    // The edited area: the loaded resource or the editor's own; null for none.
    AreaResource* getArea();
    AreaBlock* getCurrentBlock();
    int getCurrentBlockIndex() const { return currentBlock; }

    void activate();
    void deactivate();
    bool isActive() const { return active; }
    bool isSaved() const { return saved; }
    // The menu "Editor" and its two texture lists, again after a menu reload.
    void findWidgets();
    void applyGroundDetail();

    // ----- blocks and connections
    void selectBlock(int index);
    void showBlockConnections();
    void clearConnectionVars();
    String getEdgeConnectionName(int edge);
    void setEdgeConnection(int edge, const String& name);
    void changeBlock();
    void stepBlock(int step);
    void newBlock();
    void duplicateBlock();
    void deleteBlock();
    void rotateBlock();
    void createConnection();
    void deleteConnection();
    void buildFullLevelBlocks();
    // The current block's values from their user variables, each change clearing saved.
    void bindBlockVariables();

    // ----- painting and placing
    void setTextureMode();
    void setObjectMode();
    bool isTextureMode() const { return textureMode == 1; }
    void updateTextures();
    void updateObjectModel();
    // Toward zero; (-1, -1) outside the block, or the level in whole-level mode.
    void positionToTile(float x, float y, int& tx, int& ty) const;
    // A virtual-screen point (-1, -1: the mouse) to a tile.
    void mouseToTile(int x, int y, int& tx, int& ty) const;
    // 1 when the editor took the event.
    int mouseButton(int button, bool down, int x, int y);
    static bool mouseButtonHook(int button, bool down, int x, int y);
    void rotateObjects(int step);
    void fill(const ResourceHandle& shader);
    void updateHighlight();
    bool isPainting() const { return painting; }
    Direction getObjectDirection() const { return objectDirection; }
    int getBrushSize() const { return brushSize; }
    void setBrushSize(int size) { brushSize = size; }

    // ----- files and the whole-level view
    String getAreaPath() const;
    // A name below "Levels/": relative, sub-folders allowed, no "..", drive or control character.
    static bool isAllowedAreaName(const String& name);
    void releaseArea();
    void newArea();
    void loadArea();
    void save();
    void setUpFullLevel();
    bool isFullLevel() const;
    bool isFullLevelReady() const { return fullLevelReady; }
    Level* getLevel() const { return level; }

    // ----- camera and drawing
    void updateEyePosition();
    void resetCamera();
    bool keyPressed(int key, bool down);
    static bool keyPressHook(int key, bool down, bool repeat);
    const Position3& getCameraPosition() const { return cameraPosition; }
    void update();
    void draw();
    void drawTile(int x, int y, int mouseX, int mouseY, bool wholeLevel);
    void drawGridOverlay(bool collision);

    // A name the area file writes and reads back as the same word.
    static bool isStorableName(const String& name);

private:
    static void registerVariables();
    static void getBlocksInfo(Array<Info>& out);
    static void getConnectionNamesInfo(Array<Info>& out);
    void writeBlockVariables(AreaBlock* block);
    struct Stroke {
        bool texture = false;
        int button = 0;
        ResourceHandle paint;
        bool whole = false;
        bool randomFacing = false;
    };
    void paintTile(AreaResource& area, int tx, int ty, const Stroke& stroke);
    // The texture brush: the square of radius r around the tile.
    void paintSquare(AreaResource& area, int tx, int ty, int r, const Stroke& stroke);
    // The block index and the tile inside it of a tile of the view (of the level when whole); -1 for none.
    int resolveTile(int tx, int ty, int& lx, int& ly, bool whole);
    void refreshMenu();

    bool active = false;
    Level* level = nullptr;
    bool fullLevelReady = false;
    ResourceHandle areaHandle;
    AreaResource* ownArea = nullptr;
    bool areaFromResource = false;
    int currentBlock = -1;
    Position3 homePosition;
    Position3 cameraPosition;
    Position3 eyePosition;
    ResourceHandle emptyTileShader;
    ResourceHandle outlineShader;
    ResourceHandle textureShader;
    String requestedTexture;
    UserVarRef editorTexture;
    ResourceHandle altTextureShader;
    String requestedAltTexture;
    UserVarRef editorTextureAlt;
    ResourceHandle objectModel;
    String requestedObject;
    UserVarRef editorObject, editorAreaFileName, editorBlockName, editorBlockIndex, editorBlockWeight,
        editorBlockMaxUse, editorBlockOpenEdges, editorBlockAlwaysHasMonsters, editorBlockAlwaysHasChest,
        editorTopConnection, editorLeftConnection, editorRightConnection, editorBottomConnection, editorConnectionName,
        editorConnectionToDelete, editorHighlightInfo, editorTileLocation, editorFullLevel, editorRandomRotation;
    UITextureList* textureList = nullptr;
    UITextureList* objectList = nullptr;
    bool painting = false;
    UIMenu* editorMenu = nullptr;
    int textureMode = 0;
    Direction objectDirection = 4;
    bool saved = true;
    int brushSize = 0;
};

extern AreaEditor* gAreaEditor;
