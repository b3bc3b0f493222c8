// The mini map: a 128 x 128 texture of the ground around the camera in the
// colours of its tiles, darkened where the player has not explored, cut to
// shape by the "MiniMapMask" shader's stencil, with markers on it.
#pragma once

#include <cstdint>
#include <vector>

#include "client/GameClient.h"
#include "client/WorldMap.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"

class EntityClient;
class TextureResource;

class MiniMap {
public:
    static constexpr int kTextureSize = 128;
    // A blip is kept while it lies this many tiles-per-quarter from the camera.
    static constexpr float kBlipReach = 75.0f;

    static void create();
    static void destroy();
    MiniMap();
    ~MiniMap();
    MiniMap(const MiniMap&) = delete;
    MiniMap& operator=(const MiniMap&) = delete;

    // The user variables, the mask shader and the texture (white until filled).
    void init();
    // The texture made again from the texels after a graphics restart.
    void recreateTexture();
    void invalidate()
    {
        windowValid_ = false;
        levelMips_.clear();
    }
    // The interface's drawUI and miniMapOn.
    bool isVisible() const;
    // The hovered blip's text and box; the outputs untouched without one.
    bool getHoverText(String& text, Vector2& position, Vector2& size, float& alpha) const;
    // Each frame after the world, under the context lock.
    void draw();

    // The window around the camera brought up to date: filled again when the
    // camera's cell or level, the zoom or the explored record changed, or
    // after invalidate. updateWindow fills the whole window at once.
    void update();
    void updateWindow(const Position& camera);
    bool isWindowValid() const { return windowValid_; }
    // The map object's shader over the tile first, else the tile's own.
    void fillTile(int column, int row);

    int getZoom() const { return zoom_; }
    int getWindowTiles() const { return windowTiles_; }
    int getTexelsPerTile() const { return texelsPerTile_; }
    // Byte 4 x (x + y x 128) of the buffer is texel (x, y)'s red.
    const uint8_t* getTexels() const { return texels_; }
    int getTexture() const { return texture_; }

    // The blips in the camera's space and on the 640 x 480 screen.
    Vector2 getBlipCentre(const MapBlip& blip) const;
    Vector2 getBlipScreenPosition(const MapBlip& blip) const;
    // Kept only within reach of the camera.
    bool addBlip(const MapBlip& blip);
    void addConnectionBlips();
    // A blip of the entity in its map colour, its number as the index.
    void addEntityBlip(const EntityClient& entity, int index);
    // The local player, then every entity the mini map marks.
    void addEntityBlips();
    // The other players of a network game the client holds no entity of.
    void addPartyBlips();
    void clearBlips() { blips_.clear(); }
    const Array<MapBlip>& getBlips() const { return blips_; }
    // The nearest blip to the mouse below the hover distance grows four times
    // and gives the tooltip; the first of equally near ones wins.
    void updateHover(const Vector2& mouse);
    int getHovered() const { return hovered_; }

    // The camera the window follows and the placement of the map on it.
    void setCamera(const Position& target, float zoomScale)
    {
        camera_ = target;
        zoomScale_ = zoomScale;
    }
    const Position& getCamera() const { return camera_; }
    void setOffset(const Vector2& offset) { offset_ = offset; }

private:
    void readZoom();
    // The tile from its level's own shader; the mip of a map object's shader when given.
    void fillPlainTile(int column, int row, const uint8_t* const* marked = nullptr);
    const uint8_t* markedMip(const GameClient::MapShaderTile& tile) const;
    const float* smoothedLevel(int level);
    // The levels' tables looked up for the fill of the window.
    void startFill();
    void fillRow(int row);
    // One-texel tiles inside a level from its row tables (either null: black).
    static void fillInnerTexels(uint8_t* out, const uint8_t* const* rowMips, const float* rowSmoothed, int from,
                                int to);
    void putBlock(int column, int row, const uint8_t* mip, float e);
    // Each window tile the marked tile lies in, by column and row.
    template <class Visit>
    void forWindowTiles(const GameClient::MapShaderTile& tile, Visit visit) const;
    void placeOnScreen();
    void drawBlip(const MapBlip& blip) const;

    int texture_ = -1;
    uint8_t* texels_ = nullptr;
    int offsetU_ = 0;
    int offsetV_ = 0;
    int zoom_ = 0;
    int windowTiles_ = 32;
    int texelsPerTile_ = 4;
    bool windowValid_ = false;
    Position camera_;
    float mapSize_ = 128.0f;
    Vector2 offset_;
    UserVarRef on_;
    UserVarRef zoomVar_;
    UserVarRef alpha_;
    UserVarRef size_;
    UserVarRef location_;
    String hoverText_;
    Vector2 hoverPosition_;
    Vector2 hoverSize_;
    int hovered_ = -1;
    Array<MapBlip> blips_;
    // What the window was last filled for.
    int filledCellX_ = 0, filledCellY_ = 0, filledLevel_ = -1, filledZoom_ = 0;
    uint32_t filledChanges_ = 0;
    // The tiles the map objects colour, as the window was filled with them.
    Array<GameClient::MapShaderTile> marked_;
    Array<GameClient::MapShaderTile> markedNow_;
    // The levels the current fill has read the kept smoothed values of.
    int smoothedLevel_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    const float* smoothedValues_[9] = {};
    int originX_ = 0;
    int originY_ = 0;
    // The levels around the camera's, for the fill.
    int neighbours_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    ExploredNeighbourhood explored_;
    float zoomScale_ = 1.0f;
    ResourceHandle mask_;
    // By level: each tile's small ground level at the current texels per
    // tile, made again when the level's record, the zoom or a texture that
    // was still loading changes. The shaders are held so that the texture
    // data the pointers reach stays.
    struct LevelMips {
        const void* record = nullptr;
        int texelsPerTile = 0;
        bool complete = false;
        std::vector<const uint8_t*> mips;
        Array<ResourceHandle> shaders;
    };
    const uint8_t* const* levelMips(int level);
    std::vector<LevelMips> levelMips_;
};

extern MiniMap* gMiniMap;
