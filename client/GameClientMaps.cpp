// What the renderer asks of the two maps.
#include <cmath>

#include "client/GameClient.h"
#include "client/MiniMap.h"
#include "client/WorldMap.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"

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
    if (!gWorldMap || !(tile > 0.0f))
        return RenderClient::getExploredFraction(p);
    const int x = static_cast<int>(std::floor(p.x / tile));
    const int y = static_cast<int>(std::floor(p.y / tile));
    return gWorldMap->getSmoothedExplored(p.level, x, y, false);
}

void GameClient::revealAutoMapLevel()
{
    const Level* start = gWorld ? gWorld->getLevel(0) : nullptr;
    if (!gWorldMap || !start || !start->isAutoMap())
        return;
    gWorldMap->syncWithWorld();
    if (gWorldMap->hasWorldIdentity() && gWorldMap->getLevelMap(0, true))
        gWorldMap->revealLevel(0);
}

void GameClient::invalidateMiniMap()
{
    if (gMiniMap)
        gMiniMap->invalidate();
}
