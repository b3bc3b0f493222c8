// What the renderer asks of the two maps.
#include <algorithm>
#include <cmath>

#include "client/GameClient.h"
#include "client/MiniMap.h"
#include "client/WorldMap.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"

// Passes the renderer's map calls on to the world map and the mini map, either of which may be
// absent, and answers its questions about explored ground and map shaders. World positions become
// tile indices through division by the tile size, so a missing or non-positive size is ruled out
// first. The tiles that map objects mark are gathered, sorted and made unique in a list rebuilt on
// each call.
void GameClient::updateWorldMap()
{
    if (gWorldMap)
        gWorldMap->update();
}

bool GameClient::isWorldMapShown() const { return gWorldMap && gWorldMap->isShown(); }

void GameClient::drawWorldMap()
{
    if (gWorldMap)
        gWorldMap->draw();
}

void GameClient::drawMiniMap()
{
    if (gMiniMap)
        gMiniMap->draw();
}

float GameClient::getExploredFraction(const Position& p) const
{
    const float tile = gGameDefinitions ? gGameDefinitions->getTileSize() : 0.0f;
    // Written as a negated comparison so that a NaN tile size also takes the base class's answer
    // instead of reaching the divisions.
    if (!gWorldMap || !(tile > 0.0f))
        return RenderClient::getExploredFraction(p);
    // Floor keeps negative positions in their own tile: with a tile size of 64, x = -10 gives -1,
    // where a plain cast would give 0 and merge the tiles on both sides of the origin.
    const int x = static_cast<int>(std::floor(p.x / tile));
    const int y = static_cast<int>(std::floor(p.y / tile));
    return gWorldMap->getSmoothedExplored(p.level, x, y, false);
}

void GameClient::revealAutoMapLevel()
{
    const Level* start = gWorld ? gWorld->getLevel(0) : nullptr;
    if (!gWorldMap || !start || !start->isAutoMap())
        return;
    // The sync comes before the two checks, so they judge the map as it stands after it.
    gWorldMap->syncWithWorld();
    if (gWorldMap->hasWorldIdentity() && gWorldMap->getLevelMap(0, true))
        gWorldMap->revealLevel(0);
}

void GameClient::invalidateMiniMap()
{
    if (gMiniMap)
        gMiniMap->invalidate();
}

void GameClient::collectMapShaderTiles(Array<MapShaderTile>& out)
{
    out.clear();
    if (!gGameDefinitions)
        return;
    const float tile = gGameDefinitions->getTileSize(), grid = gGameDefinitions->getGridSize();
    if (!(tile > 0.0f))
        return;
    // A tile's point lies one grid step into it; only those within the reach can be picked.
    constexpr float kReach = 4.0f;
    // The level's own map shader, asked once per level.
    int shaderLevel = -2, levelShader = -1;
    for (int number : getMapObjects()) {
        const EntityClient* e = getEntity(number);
        if (!e)
            continue;
        const Position at(e->getPosition());
        // Floor and ceil give a range slightly too wide, which the distance test narrows. With
        // tile 64, grid 32 and at.x = 98 the range is 0 to 2, whose points lie at 32, 96 and 160;
        // only 96 is within the reach of 4.
        const int x0 = static_cast<int>(std::floor((at.x - grid - kReach) / tile));
        const int x1 = static_cast<int>(std::ceil((at.x - grid + kReach) / tile));
        const int y0 = static_cast<int>(std::floor((at.y - grid - kReach) / tile));
        const int y1 = static_cast<int>(std::ceil((at.y - grid + kReach) / tile));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Vector2 q(static_cast<float>(x) * tile + grid, static_cast<float>(y) * tile + grid);
                if (!((Vector2(at.x, at.y) - q).length() < kReach))
                    continue;
                MapShaderTile marked;
                marked.level = at.level;
                marked.x = x;
                marked.y = y;
                if (e->usesDefaultMapShader()) {
                    // The cached shader serves as long as consecutive objects share a level; a
                    // change of level asks again.
                    if (shaderLevel != at.level) {
                        shaderLevel = at.level;
                        levelShader = gWorld ? gWorld->getLevelMapShader(at.level).getIndex() : -1;
                    }
                    marked.shader = levelShader;
                } else {
                    marked.shader = e->getMapShader().getIndex();
                }
                out.push_back(marked);
            }
    }
    // By level, row and column; of two objects over one tile the earlier in slot order stays.
    const auto before = [](const MapShaderTile& a, const MapShaderTile& b) {
        return a.level != b.level ? a.level < b.level : (a.y != b.y ? a.y < b.y : a.x < b.x);
    };
    // Objects placed in slot order mostly come sorted already.
    if (!std::is_sorted(out.begin(), out.end(), before))
        std::stable_sort(out.begin(), out.end(), before);
    // Only neighbouring duplicates are dropped and the first of each run is kept, so this relies
    // on the sort above. The sort must be stable too, or another object's shader could win the
    // tile.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const MapShaderTile& a, const MapShaderTile& b) {
                              return a.level == b.level && a.x == b.x && a.y == b.y;
                          }),
              out.end());
}
