// The open world map: the explored levels of the player's depth laid out on
// the world's grid around the player, their markers and names, and dragging.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "client/GameClient.h"
#include "client/WorldMap.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "ui/UIMenu.h"
#include "ui/UIScrollBar.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

namespace {

constexpr float kLevelSide = 256.0f;
constexpr float kDragScale = 2.15f;

Vector2 levelSizeInUnits() { return gGameDefinitions ? gGameDefinitions->getLevelSize() : Vector2(1.0f, 1.0f); }

} // namespace

void WorldMap::findWidgets()
{
    if (!gUISystem)
        return;
    menu_ = gUISystem->findMenu("WorldMap");
    verticalBar_ = dynamic_cast<UIScrollBar*>(gUISystem->findWidget("WorldMap::VerticalScrollBar"));
    horizontalBar_ = dynamic_cast<UIScrollBar*>(gUISystem->findWidget("WorldMap::HorizontalScrollBar"));
}

void WorldMap::resetScroll()
{
    verticalExtent_ = horizontalExtent_ = 0;
    findWidgets();
}

bool WorldMap::getHoverText(String& text, Vector2& position, Vector2& size, float& alpha) const
{
    if (tooltip_.empty())
        return false;
    text = tooltip_;
    position = tooltipPosition_;
    size = tooltipSize_;
    alpha = 1.0f;
    return true;
}

void WorldMap::readScrollOffsets()
{
    scrollV_ = verticalBar_ ? verticalExtent_ - verticalBar_->getPosition() - 1 : 0;
    scrollH_ = horizontalBar_ ? horizontalBar_->getPosition() : 0;
}

bool WorldMap::dragHook(int button, bool down, int x, int y)
{
    return gWorldMap && gWorldMap->click(button, down, x, y);
}

bool WorldMap::click(int button, bool pressed, int x, int y)
{
    if (!isShown())
        return false;
    const Vector2 at(static_cast<float>(x), static_cast<float>(y));
    if (button == 0) {
        if (pressed) {
            if (dragging_) {
                if (verticalBar_)
                    verticalBar_->dragBar((at.y - dragFrom_.y) / kDragScale, true);
                if (horizontalBar_)
                    horizontalBar_->dragBar((at.x - dragFrom_.x) / kDragScale, true);
            } else {
                if (gClientSystem)
                    gClientSystem->setMouseButtonHook(&WorldMap::dragHook);
                dragging_ = true;
            }
            dragFrom_ = at;
        } else {
            dragging_ = false;
            if (gClientSystem)
                gClientSystem->clearMouseButtonHook();
        }
    }
    // The other buttons act on a hovered marker while the player chooses a
    // gate, which the local player's action tells once it exists.
    return true;
}

Vector2 WorldMap::levelToMapPoint(int level, float x, float y, bool centre) const
{
    int gx = 0, gy = 0, depth = 0;
    if (!singleLevel_ && gWorld) {
        gWorld->getLevelGridPosition(level, gx, gy, depth);
        gx -= level0X_;
        gy -= level0Y_;
    }
    const Vector2 size = levelSizeInUnits();
    const float half = centre ? 0.0f : kLevelSide / 2.0f;
    const float h = static_cast<float>(scrollH_), v = static_cast<float>(scrollV_);
    const float mx = kLevelSide * static_cast<float>(gx) + player_.x - half + 4.0f * (v - h) + kLevelSide * x / size.x;
    const float my = kLevelSide * static_cast<float>(gy) + player_.y - half - 4.0f * (h + v) + kLevelSide * y / size.y;
    return Vector2(mx, my);
}

bool WorldMap::isLevelShown(int level) const
{
    if (singleLevel_)
        return level == player_.level;
    if (!gWorld || !gWorld->isValidLevel(level) || !gWorld->isValidLevel(player_.level))
        return false;
    int gx = 0, gy = 0, depth = 0, px = 0, py = 0, playerDepth = 0;
    gWorld->getLevelGridPosition(level, gx, gy, depth);
    gWorld->getLevelGridPosition(player_.level, px, py, playerDepth);
    return depth == playerDepth && gx - level0X_ >= 0 && gy - level0Y_ >= 0;
}

Position WorldMap::getLevelPosition(int level) const
{
    const LevelMap* map = findLevelMap(level);
    if (map && map->levelPosition.valid)
        return map->levelPosition;
    return gWorld ? gWorld->getGatePosition(level) : Position();
}

Position WorldMap::getGatePosition(int level, int connector) const
{
    const LevelMap* map = findLevelMap(level);
    if (map && map->gatePositions.validIndex(connector) && map->gatePositions[static_cast<size_t>(connector)].valid)
        return map->gatePositions[static_cast<size_t>(connector)];
    const Level* record = gWorld ? gWorld->getLevel(level) : nullptr;
    Position at;
    int connected = -1, other = -1;
    if (record && record->getPointConnector(connector, at, connected, other))
        return at;
    return Position();
}

void WorldMap::addBlips()
{
    blips_.clear();
    if (!gWorld || !gGameDefinitions)
        return;
    // The local player, the entities shown on the map, the covenants, the
    // player's own and known gates and the other players wait for the local
    // player and the entities' map colours; the markers of the world stand.
    if (gGameDefinitions->getSpawnConnectingGates()) {
        const float tile = gGameDefinitions->getTileSize();
        for (int l = 0; l < levels_.count(); ++l) {
            const Level* level = levels_[static_cast<size_t>(l)] ? gWorld->getLevel(l) : nullptr;
            for (int i = 0; level && i < level->getNumPointConnectors(); ++i) {
                Position at;
                int connected = -1, other = -1;
                if (!level->getPointConnector(i, at, connected, other))
                    continue;
                const int tx = static_cast<int>(std::floor(at.x / tile));
                const int ty = static_cast<int>(std::floor(at.y / tile));
                if (getSmoothedExplored(l, tx, ty, false) <= 0.25f)
                    continue;
                MapBlip blip;
                blip.position = getGatePosition(l, i);
                blip.color = Color(8);
                blip.kind = kMapBlipGate;
                blip.text = "$$WorldMapTo$$ " + gWorld->getLevelName(connected);
                blips_.push_back(blip);
            }
        }
    }
    for (int i = 0; i < gGameDefinitions->getNumTownGatePositions(); ++i) {
        MapBlip blip;
        blip.position = gGameDefinitions->getTownGatePosition(i);
        blip.color = Color(8);
        blip.kind = kMapBlipTownGate;
        blip.text = "$$WorldMapTownGate$$";
        blip.index = i;
        blips_.push_back(blip);
    }
}

void WorldMap::drawBlip(const MapBlip& blip) const
{
    const Vector2 c = levelToMapPoint(blip.position.level, blip.position.x, blip.position.y, false);
    const ResourceHandle& shader = blip.kind == kMapBlipCovenant ? covenantShader_ : markerShader_;
    const int texture = gGraphicsSystem->getShaderTextureId(shader);
    const float h = blip.size * 0.5f;
    gGraphicsSystem->drawTextureQuad(texture, c.x - h, c.y - h, c.x + h, c.y + h, blip.color, 1.0f, GL_CLAMP_TO_EDGE,
                                     0.0f, 0.0f, 1.0f, 1.0f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void WorldMap::draw()
{
    if (!gGraphicsSystem || !gWorld || !gGameClient)
        return;
    GraphicsSystem& g = *gGraphicsSystem;
    g.setGameCamera(1.0f, true);
    g.set2DRenderState();
    g.loadCameraMatrix();
    gWorld->getLevelGridPosition(0, level0X_, level0Y_, level0Depth_);
    // The camera stands on the local player.
    player_ = g.getCameraTarget();
    if (player_.level < 0 || n_ <= 0)
        return;
    if (!markerShader_.isValid())
        if (ResourceHandle* marker = g.getStandardResource(4))
            markerShader_ = *marker;
    if (!covenantShader_.isValid())
        if (ResourceHandle* marker = g.getStandardResource(7))
            covenantShader_ = *marker;
    if (!legendBoxShader_.isValid())
        if (ResourceHandle* box = g.getStandardResource(6))
            legendBoxShader_ = *box;
    if (!legendFont_.isValid() && gUISystem && gResourceSystem) {
        const String name = gUISystem->getSettings().worldMapKeyFontName;
        if (!name.empty())
            gResourceSystem->request(FileSystem::buildPath("Fonts", name, "fnt", false), legendFont_);
    }

    int px = 0, py = 0, depth = 0;
    gWorld->getLevelGridPosition(player_.level, px, py, depth);
    singleLevel_ = px - level0X_ < 0 || py - level0Y_ < 0;

    // The scroll ranges follow the farthest level mapped on the player's depth.
    if (!singleLevel_) {
        int maxX = 0, maxY = 0;
        for (int l = 0; l < levels_.count(); ++l) {
            if (!levels_[static_cast<size_t>(l)])
                continue;
            int gx = 0, gy = 0, d = 0;
            gWorld->getLevelGridPosition(l, gx, gy, d);
            if (d != depth)
                continue;
            maxX = std::max(maxX, gx - level0X_);
            maxY = std::max(maxY, gy - level0Y_);
        }
        const int r = ((maxX + maxY) * 512 + 1024) / 16;
        if (r != verticalExtent_) {
            verticalExtent_ = r;
            if (verticalBar_)
                verticalBar_->setRange(3 * r, 60);
        }
        if (r != horizontalExtent_) {
            horizontalExtent_ = r;
            if (horizontalBar_)
                horizontalBar_->setRange(3 * r, 60);
        }
    }
    const Vector2 size = levelSizeInUnits();
    if (recentre_) {
        const float gx = singleLevel_ ? 0.0f : static_cast<float>(px - level0X_);
        const float gy = singleLevel_ ? 0.0f : static_cast<float>(py - level0Y_);
        const float a = (kLevelSide * gx - 128.0f + kLevelSide * player_.x / size.x) / 4.0f;
        const float b = (kLevelSide * gy - 128.0f + kLevelSide * player_.y / size.y) / 4.0f;
        const int h = static_cast<int>(std::floor((a + b) / 2.0f));
        const int v = static_cast<int>(std::floor(static_cast<float>(h) - a));
        if (verticalBar_)
            verticalBar_->setPosition(verticalExtent_ - v - 1);
        if (horizontalBar_)
            horizontalBar_->setPosition(h);
    }
    readScrollOffsets();

    // The level pictures, one unit of overlap between neighbours.
    for (int l = 0; l < levels_.count(); ++l) {
        LevelMap* map = levels_[static_cast<size_t>(l)].get();
        if (!map || !isLevelShown(l))
            continue;
        if (map->glTexture == -1)
            map->glTexture = g.uploadTexture(reinterpret_cast<const uint8_t*>(map->texels.data()), n_, n_, GL_RGBA, 1);
        g.bindGLTexture(map->glTexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n_, n_, GL_RGBA, GL_UNSIGNED_BYTE, map->texels.data());
        const Vector2 p = levelToMapPoint(l, 0.0f, 0.0f, false);
        g.drawTextureQuad(map->glTexture, p.x, p.y, p.x + kLevelSide + 1.0f, p.y + kLevelSide + 1.0f, Color(0), 1.0f,
                          GL_CLAMP_TO_EDGE, 0.0f, 0.0f, 1.0f, 1.0f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    addBlips();
    // The map lies in the frame of the camera's level, around the camera.
    const Position base(g.getCameraTarget());
    auto toScreen = [&base](const Vector2& c) {
        return gClientSystem ? gClientSystem->worldToScreenFrom(Position(base.level, c), base, true) : Vector2();
    };
    int mx = 0, my = 0;
    if (gInputSystem)
        gInputSystem->getMousePosition(mx, my);
    const Vector2 mouse(static_cast<float>(mx), static_cast<float>(my));
    hovered_ = -1;
    float best = 10.0f;
    Vector2 hoveredAt;
    for (int i = 0; i < blips_.count(); ++i) {
        const MapBlip& blip = blips_[static_cast<size_t>(i)];
        if (!isLevelShown(blip.position.level))
            continue;
        const Vector2 c = levelToMapPoint(blip.position.level, blip.position.x, blip.position.y, false);
        const Vector2 screen = toScreen(c);
        const float d = (screen - mouse).length();
        if (d < best) {
            best = d;
            hovered_ = i;
            hoveredAt = screen;
        }
    }
    if (hovered_ >= 0) {
        MapBlip& blip = blips_[static_cast<size_t>(hovered_)];
        blip.size *= 4.0f;
        tooltip_ = blip.text;
        tooltipPosition_ = Vector2(hoveredAt.x - 4.0f, hoveredAt.y - 4.0f);
        tooltipSize_ = Vector2(8.0f, 8.0f);
    } else {
        tooltip_.clear();
    }

    // The names of the mapped levels on the flat screen.
    g.begin2D();
    g.set2DRenderState();
    if (showZoneNames_.isValid() && showZoneNames_.getBool()) {
        ResourceHandle* font = g.getStandardResource(3);
        for (int l = 0; font && l < levels_.count(); ++l) {
            if (!levels_[static_cast<size_t>(l)] || !isLevelShown(l))
                continue;
            const Vector2 c = levelToMapPoint(l, size.x / 2.0f, size.y / 2.0f, false);
            Vector2 screen = toScreen(c);
            if (singleLevel_)
                screen.y -= 70.0f;
            UCString name;
            if (gTranslation)
                name = gTranslation->translate(gWorld->getLevelName(l));
            else
                name.fromString(gWorld->getLevelName(l));
            const Vector2 extent = g.getTextSize(*font, name);
            g.drawText(*font, name, static_cast<int>(screen.x - extent.x / 2.0f),
                       static_cast<int>(screen.y - extent.y / 2.0f), Color(0), false, 1.0f);
        }
    }
    // The covenants' legend waits for the covenants' hidden flag on the client.

    g.setGameCamera(1.0f, false);
    g.set2DRenderState();
    g.loadCameraMatrix();
    for (const MapBlip& blip : blips_)
        if (isLevelShown(blip.position.level))
            drawBlip(blip);
    recentre_ = false;
}
