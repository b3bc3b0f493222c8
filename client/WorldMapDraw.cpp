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
#include "game/enums/GameEnums.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "ui/UIMenu.h"
#include "ui/UIScrollBar.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

namespace {

// Side of one level's square in map units. Neighbours in the grid stand this far apart, and with 4
// units to a scroll step a level is 64 steps along either axis.
constexpr float kLevelSide = 256.0f;
// Mouse pixels for one scroll bar step: a drag of 43 pixels moves a bar by 43 / 2.15 = 20.
constexpr float kDragScale = 2.15f;
constexpr int kChoosingGateAction = 14;
const char* const kTeleportToGate = "\n^c008$$WorldMapTeleportToGate$$";

// One of the player's quests leads to the level.
bool isQuestLevel(PlayerClient& player, int level)
{
    // Empty slots give null and are passed over; the first quest that names the level ends the
    // search.
    for (int slot = 0; slot < PlayerClient::kNumQuestSlots; ++slot)
        if (QuestClient* quest = player.getQuest(slot); quest && quest->isQuestLevel(level))
            return true;
    return false;
}

// The fallback of 1 x 1 keeps the divisions by this size in levelToMapPoint and draw defined when
// there are no definitions.
Vector2 levelSizeInUnits() { return gGameDefinitions ? gGameDefinitions->getLevelSize() : Vector2(1.0f, 1.0f); }

} // namespace

// A bar that is missing, or is a widget of another type, ends up null through the cast, so every
// use of the bars tests them first. Without an interface the previous pointers stay as they were.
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
    // updateExtents sets a bar's range only when the extent changes, and the extent it computes is
    // at least 1024 / 16 = 64. Zeroing both here therefore makes the next draw give the newly
    // found bars their range.
    verticalExtent_ = horizontalExtent_ = 0;
    findWidgets();
}

bool WorldMap::getHoverText(String& text, Vector2& position, Vector2& size, float& alpha) const
{
    // The tooltip is empty both when no blip is hovered and when the hovered one has no text, as
    // with the blips of addEntityBlip; either way the menu answers.
    if (tooltip_.empty()) {
        // The menu's own widgets (its scroll bars) have their tooltips too.
        if (!menu_ || !gInputSystem)
            return false;
        int x = 0, y = 0;
        gInputSystem->getMousePosition(x, y);
        String second;
        return menu_->getHighlightInfo(x, y, text, second, position, size, alpha);
    }
    text = tooltip_;
    position = tooltipPosition_;
    size = tooltipSize_;
    alpha = 1.0f;
    return true;
}

void WorldMap::readScrollOffsets()
{
    // The vertical bar runs against the offset: with an extent of 64, position 63 gives 0 and
    // position 0 gives 63. draw uses the same mirror when it sets the bar, so the two formulas
    // must change together.
    scrollV_ = verticalBar_ ? verticalExtent_ - verticalBar_->getPosition() - 1 : 0;
    scrollH_ = horizontalBar_ ? horizontalBar_->getPosition() : 0;
}

bool WorldMap::dragHook(int button, bool down, int x, int y)
{
    // The hook is a plain function without an object, so it goes through the global map, which may
    // not exist.
    return gWorldMap && gWorldMap->click(button, down, x, y);
}

bool WorldMap::click(int button, bool pressed, int x, int y)
{
    if (!isShown())
        return false;
    const Vector2 at(static_cast<float>(x), static_cast<float>(y));
    // The first press only installs the hook and notes the point. Further pressed calls while
    // dragging_ is set move the bars by the distance since the last call, and the release removes
    // the hook.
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
            // The start point moves along with each call, so the bars get the step since the last
            // one; keeping the first point would add the whole distance again each time.
            dragFrom_ = at;
        } else {
            dragging_ = false;
            if (gClientSystem)
                gClientSystem->clearMouseButtonHook();
        }
    } else if (pressed && isChoosingGate() && blips_.validIndex(hovered_)) {
        // hovered_ is an index into blips_ as the last draw built them, so the two are only
        // meaningful together.
        const MapBlip& blip = blips_[static_cast<size_t>(hovered_)];
        // The kind decides what the index counts: a known gate's slot, a covenant or a town gate.
        // Entities and level connections get no format and so send nothing.
        const char* format = blip.kind == kMapBlipGate       ? "gate %d"
                             : blip.kind == kMapBlipCovenant ? "gateToCovenant %d"
                             : blip.kind == kMapBlipTownGate ? "gateTown %d"
                                                             : nullptr;
        // The player's own gate and the point connectors are gate blips too, but they keep the
        // index -1 and are no travel targets.
        if (format && blip.index != -1) {
            if (gClientSystem)
                gClientSystem->queueServerCommand(String::format(format, blip.index));
            drawWorldMap_.setString("0");
        }
    }
    // A shown map takes every click, including those that did nothing, so the caller sees them as
    // handled.
    return true;
}

bool WorldMap::isChoosingGate()
{
    // The effective action differs from the action only for action 0.
    const PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    // Without a game client or a player the answer is false, and the map then offers no travel.
    return player && player->getAction() == kChoosingGateAction;
}

// Relies on player_, level0X_, level0Y_, singleLevel_ and the scroll offsets that draw sets, so a
// result belongs to the last layout. The conversion itself checks neither the level's depth nor
// whether it is shown; callers ask isLevelShown for that.
Vector2 WorldMap::levelToMapPoint(int level, float x, float y, bool centre) const
{
    int gx = 0, gy = 0, depth = 0;
    // In the single level layout the grid place stays 0, 0 whatever the level is.
    if (!singleLevel_ && gWorld) {
        gWorld->getLevelGridPosition(level, gx, gy, depth);
        gx -= level0X_;
        gy -= level0Y_;
    }
    const Vector2 size = levelSizeInUnits();
    const float half = centre ? 0.0f : kLevelSide / 2.0f;
    // The bars scroll along the diagonals: one step of h moves the map by (-4, -4), one step of v
    // by (+4, -4).
    const float h = static_cast<float>(scrollH_), v = static_cast<float>(scrollV_);
    // Adding the player's own coordinates puts the layout around the camera, which stands there.
    // For a level one step to the right, its middle (x / size.x = 0.5), h = 32 and v = -32: 256 -
    // 128 - 256 + 128 = 0, so the point falls exactly on player_.x.
    const float mx = kLevelSide * static_cast<float>(gx) + player_.x - half + 4.0f * (v - h) + kLevelSide * x / size.x;
    const float my = kLevelSide * static_cast<float>(gy) + player_.y - half - 4.0f * (h + v) + kLevelSide * y / size.y;
    return Vector2(mx, my);
}

bool WorldMap::isLevelShown(int level) const
{
    // With a single level the grid is out of use, so only the player's own level passes.
    if (singleLevel_)
        return level == player_.level;
    if (!gWorld || !gWorld->isValidLevel(level) || !gWorld->isValidLevel(player_.level))
        return false;
    int gx = 0, gy = 0, depth = 0, px = 0, py = 0, playerDepth = 0;
    gWorld->getLevelGridPosition(level, gx, gy, depth);
    gWorld->getLevelGridPosition(player_.level, px, py, playerDepth);
    // Besides the depth, a level must not lie on the negative side of level 0 on either axis: the
    // scroll ranges are counted from level 0 upwards.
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
    // A connector can have an entry in the array that was never recorded, so the index and the
    // position's valid flag are both tested.
    if (map && map->gatePositions.validIndex(connector) && map->gatePositions[static_cast<size_t>(connector)].valid)
        return map->gatePositions[static_cast<size_t>(connector)];
    const Level* record = gWorld ? gWorld->getLevel(level) : nullptr;
    Position at;
    int connected = -1, other = -1;
    // The place counts only when the connector exists; otherwise the default position below is
    // returned.
    if (record && record->getPointConnector(connector, at, connected, other))
        return at;
    return Position();
}

// Dereferences gWorld without a test and uses level0X_ and level0Y_, so draw calls it only after
// checking the one and setting the others.
void WorldMap::updateExtents(int depth)
{
    // The scroll ranges follow the farthest level of the player's depth that
    // is mapped, has a gate the player knows or one of the player's quests.
    PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    // Starting at 0 means that levels on the negative side of level 0 never shrink the range.
    int maxX = 0, maxY = 0;
    for (int l = 0; l < gWorld->getLevelCount(); ++l) {
        if (!findLevelMap(l) && !(player && (player->isGateKnown(l) || isQuestLevel(*player, l))))
            continue;
        int gx = 0, gy = 0, d = 0;
        gWorld->getLevelGridPosition(l, gx, gy, d);
        if (d != depth)
            continue;
        maxX = std::max(maxX, gx - level0X_);
        maxY = std::max(maxY, gy - level0Y_);
    }
    // Both bars share one extent because each scrolls a diagonal and so depends on both axes. A
    // farthest level at (2, 1) gives (3 * 512 + 1024) / 16 = 160 and a range of 480; level 0 alone
    // gives 64 and 192.
    const int r = ((maxX + maxY) * 512 + 1024) / 16;
    // The range is set only when it changes, not on every draw.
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

Vector2 WorldMap::getBlipScreenPosition(const MapBlip& blip) const
{
    const Vector2 c = levelToMapPoint(blip.position.level, blip.position.x, blip.position.y, false);
    // Without graphics or client there is no projection, and the blip falls back to the screen's
    // origin.
    if (!gGraphicsSystem || !gClientSystem)
        return Vector2();
    // The map lies in the frame of the camera's level, around the camera.
    const Position base(gGraphicsSystem->getCameraTarget());
    return gClientSystem->worldToScreenFrom(Position(base.level, c), base, true);
}

void WorldMap::updateHover(const Vector2& mouse)
{
    // The search multiplies the size of the winning blip inside blips_ itself. It must run once on
    // freshly built blips: a second run on the same array would grow a blip 16 times.
    const MapHover hover = hoverNearestBlip(blips_, mouse, [this](const MapBlip& blip, Vector2& at) {
        if (!isLevelShown(blip.position.level))
            return false;
        at = getBlipScreenPosition(blip);
        return true;
    });
    hovered_ = hover.blip;
    tooltip_ = hover.text;
    // The old position and size may stay when nothing is hovered, since the tooltip is then empty
    // and getHoverText does not read them.
    if (hovered_ >= 0) {
        tooltipPosition_ = hover.position;
        tooltipSize_ = hover.size;
    }
}

// The blip has no text, so hovering it grows it without a tooltip of its own.
void WorldMap::addEntityBlip(const EntityClient& entity, int index)
{
    MapBlip blip;
    blip.position = entity.getPosition();
    entity.getMapColor(blip.color);
    blip.kind = kMapBlipEntity;
    blip.size = 4.0f;
    blip.index = index;
    blips_.push_back(blip);
}

void WorldMap::addEntityBlips()
{
    for (int i = 0; gGameClient && i < GameClient::kEntitySlots; ++i)
        if (const EntityClient* e = gGameClient->getEntity(i); e && e->isShownOnMap(true))
            addEntityBlip(*e, i);
}

void WorldMap::collectConnectionBlips(Array<MapBlip>& out, float threshold)
{
    if (!gWorld || !gGameDefinitions || !gWorldMap)
        return;
    const float tw = gGameDefinitions->getTileSize();
    const float th = gGameDefinitions->getTileSize();
    const int bw = gGameDefinitions->getBlockTileWidth();
    const int bh = gGameDefinitions->getBlockTileHeight();
    const int W = gGameDefinitions->getLevelTileWidth();
    const int H = gGameDefinitions->getLevelTileHeight();
    const float WW = static_cast<float>(W) * tw;
    const float WH = static_cast<float>(H) * th;
    // The sides in the levels' edge order, and the neighbour slot each faces.
    static const int kSlots[4] = {kConnectedLevelNorth, kConnectedLevelWest, kConnectedLevelEast, kConnectedLevelSouth};
    for (int l = 0; l < gWorld->getLevelCount(); ++l) {
        // Levels without an exploration record are left out before any of their sides is looked
        // at.
        const Level* level = gWorldMap->findLevelMap(l) ? gWorld->getLevel(l) : nullptr;
        if (!level)
            continue;
        for (int side = 0; side < 4; ++side) {
            const int neighbour = level->getConnectedLevel(kSlots[side]);
            // The edge position is a block index along the side, -1 where the side has no opening.
            const int b = level->edgePositions.validIndex(side) ? level->edgePositions[static_cast<size_t>(side)] : -1;
            if (neighbour == -1 || b == -1)
                continue;
            // The middle tile of the block: block 3 with blocks 8 tiles wide gives 3 * 8 + 4 = 28.
            // The blip then goes to the middle of that tile, at 28.5 tiles.
            const int alongX = b * bw + bw / 2;
            const int alongY = b * bh + bh / 2;
            int tx = 0, ty = 0;
            float px = 0.0f, py = 0.0f;
            // Each side yields two places: the tile just inside the level, whose exploration is
            // tested, and the point on the border line where the blip is drawn. Side 0 is at the
            // top of y (tile H - 1, point WH) and side 3 at 0.
            switch (side) {
            case 0: tx = alongX, ty = H - 1, px = static_cast<float>(alongX) * tw + tw / 2.0f, py = WH; break;
            case 1: tx = 0, ty = alongY, px = 0.0f, py = static_cast<float>(alongY) * th + th / 2.0f; break;
            case 2: tx = W - 1, ty = alongY, px = WW, py = static_cast<float>(alongY) * th + th / 2.0f; break;
            default: tx = alongX, ty = 0, px = static_cast<float>(alongX) * tw + tw / 2.0f, py = 0.0f; break;
            }
            // Not exact, because smoothing an edge tile can read tiles of the neighbour. The
            // comparison leaves out equality: a fully explored tile among three unexplored ones
            // gives 3 / 6 = 0.5, which is not enough for a threshold of 0.5.
            if (gWorldMap->getSmoothedExplored(l, tx, ty, false) <= threshold)
                continue;
            MapBlip blip;
            blip.position = Position(l, Vector2(px, py));
            blip.color = Color(7);
            blip.kind = kMapBlipConnection;
            blip.size = 8.0f;
            blip.text = Translation::makeToken("WorldMapConnectionFromXToY", "%s %s", gWorld->getLevelName(l).c_str(),
                                               gWorld->getLevelName(neighbour).c_str());
            out.push_back(blip);
        }
    }
}

void WorldMap::collectOtherPlayerBlips(Array<MapBlip>& out)
{
    if (!gClientSystem || !gClientSystem->isNetworkGameActive() || !gGameClient)
        return;
    const Array<int>& entities = gClientSystem->getSlotEntities();
    const Array<String>& names = gClientSystem->getSlotNames();
    const Array<Position>& positions = gClientSystem->getSlotPositions();
    for (int i = 0; i < entities.count(); ++i) {
        const int number = entities[static_cast<size_t>(i)];
        // An entity the client holds is passed over here, so that the same player is not marked a
        // second time from the slot's position.
        if (number == -1 || gGameClient->getEntity(number) || !positions.validIndex(i))
            continue;
        MapBlip blip;
        blip.position = positions[static_cast<size_t>(i)];
        blip.color = Color(2);
        blip.kind = kMapBlipEntity;
        blip.size = 4.0f;
        // The server's text: shown as it stands, never read for tokens or colours.
        if (names.validIndex(i))
            blip.text = Translation::escapeText(names[static_cast<size_t>(i)]);
        out.push_back(blip);
    }
}

// Uses gWorld and gGameDefinitions untested; addBlips has checked them. Three sources follow one
// another: the player's gates, the connectors of mapped levels and the town gates.
void WorldMap::addGateBlips(bool choosing)
{
    PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    if (player) {
        const Position& own = player->getGatePosition();
        // The player's own gate needs no entry among the known gates; level -1 means there is
        // none.
        if (own.level != -1) {
            MapBlip blip;
            blip.position = own;
            blip.color = Color(8);
            blip.kind = kMapBlipGate;
            blip.text = "$$WorldMapPlayersGate$$";
            blips_.push_back(blip);
        }
        for (int i = 0; i < player->getNumKnownGates(); ++i) {
            const GateInfo* gate = player->getKnownGate(i);
            if (!gate || !gate->known || !gWorld->isValidLevel(gate->level))
                continue;
            MapBlip blip;
            // The recorded place of the gate wins over the world's default, through
            // getLevelPosition.
            blip.position = getLevelPosition(gate->level);
            blip.color = Color(8);
            blip.kind = kMapBlipGate;
            // While a gate is being chosen the targets are three times as large; hovering one
            // takes it from 12 to 48.
            blip.size = choosing ? 12.0f : 4.0f;
            blip.text = gate->getLevelName() + " $$Gate$$";
            if (choosing)
                blip.text += kTeleportToGate;
            // The slot among the known gates, not the level: click sends this number in its
            // command.
            blip.index = i;
            blips_.push_back(blip);
        }
    }
    if (gGameDefinitions->getSpawnConnectingGates()) {
        const float tile = gGameDefinitions->getTileSize();
        for (int l = 0; l < levels_.count(); ++l) {
            const Level* level = levels_[static_cast<size_t>(l)] ? gWorld->getLevel(l) : nullptr;
            for (int i = 0; level && i < level->getNumPointConnectors(); ++i) {
                Position at;
                int connected = -1, other = -1;
                if (!level->getPointConnector(i, at, connected, other))
                    continue;
                // Rounding down, not towards zero, keeps a slightly negative coordinate in tile -1
                // instead of moving it into tile 0.
                const int tx = static_cast<int>(std::floor(at.x / tile));
                const int ty = static_cast<int>(std::floor(at.y / tile));
                // A connector appears once its surroundings are partly explored: its tile half
                // explored with nothing around it gives 3 * 0.5 / 6 = 0.25 and still stays hidden.
                if (getSmoothedExplored(l, tx, ty, false) <= 0.25f)
                    continue;
                MapBlip blip;
                // The test above uses the connector's own place, while the blip is drawn at the
                // recorded gate when there is one.
                blip.position = getGatePosition(l, i);
                blip.color = Color(8);
                blip.kind = kMapBlipGate;
                blip.text = "$$WorldMapTo$$ " + gWorld->getLevelName(connected);
                blips_.push_back(blip);
            }
        }
    }
    // Town gates are added without an exploration test; whether one is drawn depends only on its
    // level being shown.
    for (int i = 0; i < gGameDefinitions->getNumTownGatePositions(); ++i) {
        MapBlip blip;
        blip.position = gGameDefinitions->getTownGatePosition(i);
        blip.color = Color(8);
        blip.kind = kMapBlipTownGate;
        blip.size = choosing ? 12.0f : 4.0f;
        blip.text = "$$WorldMapTownGate$$";
        if (choosing)
            blip.text += kTeleportToGate;
        blip.index = i;
        blips_.push_back(blip);
    }
}

void WorldMap::addCovenantBlips(bool choosing)
{
    // The server sends no covenant as hidden: every covenant whose home the client knows is marked.
    for (int i = 0; gGameClient && i < gGameClient->getCovenantCount(); ++i) {
        CovenantClient* covenant = gGameClient->getCovenant(i, false);
        if (!covenant || covenant->getPosition().level < 0)
            continue;
        MapBlip blip;
        blip.position = covenant->getPosition();
        blip.color = Color(static_cast<int>(covenant->getColor()));
        blip.kind = kMapBlipCovenant;
        blip.size = 8.0f;
        blip.text = gGameClient->getCovenantLabel(i) + " $$WorldMapCovenantLocation$$";
        if (choosing)
            blip.text += "\n^c008$$WorldMapTeleportToCovenant$$";
        // The covenant's number, which click sends; the loop index stays right even when covenants
        // before it were passed over.
        blip.index = i;
        blips_.push_back(blip);
    }
}

void WorldMap::drawCovenantLegend()
{
    if (!gUISystem || !gGameClient || !legendFont_.isValid())
        return;
    const UISystem::Settings& s = gUISystem->getSettings();
    const int k = gGameClient->getCovenantCount();
    const float size = s.worldMapKeyMarkerSize;
    for (int i = 0; i < k; ++i) {
        CovenantClient* covenant = gGameClient->getCovenant(i, false);
        if (!covenant || covenant->getPosition().level < 0)
            continue;
        // Rows count back from the key position: of three covenants the first lies three line
        // spaces below it in y and the last one. A covenant passed over leaves its row empty, as
        // the row follows the index.
        const float row = s.worldMapKeyPosition.y - static_cast<float>(k - i) * s.worldMapKeyLineSpace;
        const float x = s.worldMapKeyPosition.x;
        gGraphicsSystem->drawImage(legendBoxShader_, x, row, x + size, row + size,
                                   Color(static_cast<int>(covenant->getColor())), 1.0f, false, false, false, false);
        const String label = gGameClient->getCovenantLabel(i);
        UCString text;
        if (gTranslation)
            text = gTranslation->translate(label);
        else
            text.fromString(label);
        gGraphicsSystem->drawText(legendFont_, text, static_cast<int>(s.worldMapKeyTextOffset), static_cast<int>(row),
                                  Color(0), false, 1.0f);
    }
}

void WorldMap::addBlips()
{
    // Rebuilding from nothing on each draw also drops the size that updateHover gave the hovered
    // blip.
    blips_.clear();
    if (!gWorld || !gGameDefinitions)
        return;
    const bool choosing = isChoosingGate();
    // The order matters twice: of equally near blips the first is hovered, so the player's own
    // wins, and later blips are drawn over earlier ones.
    if (const PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr)
        addEntityBlip(*player, -1);
    addEntityBlips();
    addCovenantBlips(choosing);
    addGateBlips(choosing);
    collectConnectionBlips(blips_, 0.5f);
    // The town's characters where the town places them.
    for (int type = 1; type <= 9; ++type) {
        // Type 5 never gets a blip, whether or not it has a position.
        if (type == 5 || !gGameDefinitions->hasNpcPosition(type))
            continue;
        MapBlip blip;
        blip.position = gGameDefinitions->getNpcPosition(type);
        blip.color = Color(type >= 6 ? 8 : 3);
        blip.kind = kMapBlipEntity;
        blip.text = String::format("$$NpcType%s$$ $$WorldMapArea$$",
                                   gNpcTypeTable.numToName(static_cast<NpcType>(type)).c_str());
        blips_.push_back(blip);
    }
    collectOtherPlayerBlips(blips_);
}

void WorldMap::drawBlip(const MapBlip& blip) const
{
    const Vector2 c = levelToMapPoint(blip.position.level, blip.position.x, blip.position.y, false);
    const ResourceHandle& shader = blip.kind == kMapBlipCovenant ? covenantShader_ : markerShader_;
    const int texture = gGraphicsSystem->getShaderTextureId(shader);
    // The size is the whole side in map units, so a blip of size 4 reaches 2 units to each side of
    // its point.
    const float h = blip.size * 0.5f;
    gGraphicsSystem->drawTextureQuad(texture, c.x - h, c.y - h, c.x + h, c.y + h, blip.color, 1.0f, GL_CLAMP_TO_EDGE,
                                     0.0f, 0.0f, 1.0f, 1.0f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The steps depend on one another: the player's place and the origin first, then the scroll
// ranges, the bars and the offsets, on which every levelToMapPoint call rests; then the pictures,
// the blips and the hover, and the blips are drawn last.
void WorldMap::draw()
{
    if (!gGraphicsSystem || !gWorld || !gGameClient)
        return;
    GraphicsSystem& g = *gGraphicsSystem;
    g.setGameCamera(1.0f, true);
    g.set2DRenderState();
    g.loadCameraMatrix();
    // Level 0 is the origin of the layout, and all grid offsets are taken from its place.
    gWorld->getLevelGridPosition(0, level0X_, level0Y_, level0Depth_);
    // The camera stands on the local player.
    player_ = g.getCameraTarget();
    if (player_.level < 0 || n_ <= 0)
        return;
    // The handles are fetched once and kept; while the graphics system has no such resource yet,
    // each draw asks again.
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
        // The interface's settings give the name with its folder and extension.
        String name = gUISystem->getSettings().worldMapKeyFontName;
        if (!name.empty()) {
            FileSystem::addDirectoryPrefix("Fonts", name);
            FileSystem::addExtensionIfMissing("fnt", name);
            gResourceSystem->request(name, legendFont_);
        }
    }

    int px = 0, py = 0, depth = 0;
    gWorld->getLevelGridPosition(player_.level, px, py, depth);
    // A player's level on the negative side of level 0 has no place in the grid layout, so it is
    // shown alone and the scroll ranges stay as they are.
    singleLevel_ = px - level0X_ < 0 || py - level0Y_ < 0;

    if (!singleLevel_)
        updateExtents(depth);
    const Vector2 size = levelSizeInUnits();
    if (recentre_) {
        const float gx = singleLevel_ ? 0.0f : static_cast<float>(px - level0X_);
        const float gy = singleLevel_ ? 0.0f : static_cast<float>(py - level0Y_);
        // Solves levelToMapPoint for the offsets that put the player on the camera: h - v must be
        // a and h + v must be b. In the middle of the level at grid (1, 0), a = 64 and b = 0, so h
        // = 32 and v = -32.
        const float a = (kLevelSide * gx - 128.0f + kLevelSide * player_.x / size.x) / 4.0f;
        const float b = (kLevelSide * gy - 128.0f + kLevelSide * player_.y / size.y) / 4.0f;
        const int h = static_cast<int>(std::floor((a + b) / 2.0f));
        // The bars take whole steps, so rounding can leave the player a few units off the centre.
        const int v = static_cast<int>(std::floor(static_cast<float>(h) - a));
        if (verticalBar_)
            verticalBar_->setPosition(verticalExtent_ - v - 1);
        if (horizontalBar_)
            horizontalBar_->setPosition(h);
    }
    // Read back from the bars after recentring, so that this same draw uses the new offsets and
    // later ones follow the bars as they are dragged.
    readScrollOffsets();

    // The level pictures, one unit of overlap between neighbours.
    for (int l = 0; l < levels_.count(); ++l) {
        LevelMap* map = levels_[static_cast<size_t>(l)].get();
        if (!map || !isLevelShown(l))
            continue;
        // n_ must match the side the record was made with, since n_ x n_ texels are read from its
        // vector.
        if (map->glTexture == -1)
            map->glTexture = g.uploadTexture(reinterpret_cast<const uint8_t*>(map->texels.data()), n_, n_, GL_RGBA, 1);
        g.bindGLTexture(map->glTexture);
        // Sent again on every draw, so tiles explored since the last one show without a check of
        // the record's version.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n_, n_, GL_RGBA, GL_UNSIGNED_BYTE, map->texels.data());
        const Vector2 p = levelToMapPoint(l, 0.0f, 0.0f, false);
        // Blending by alpha lets the explored value act as opacity: a texel with alpha 0 leaves
        // the cleared screen visible.
        g.drawTextureQuad(map->glTexture, p.x, p.y, p.x + kLevelSide + 1.0f, p.y + kLevelSide + 1.0f, Color(0), 1.0f,
                          GL_CLAMP_TO_EDGE, 0.0f, 0.0f, 1.0f, 1.0f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    addBlips();
    int mx = 0, my = 0;
    if (gInputSystem)
        gInputSystem->getMousePosition(mx, my);
    // Runs after the blips are rebuilt and before they are drawn, so the hovered one appears
    // enlarged in the same frame.
    updateHover(Vector2(static_cast<float>(mx), static_cast<float>(my)));
    // The map lies in the frame of the camera's level, around the camera.
    const Position base(g.getCameraTarget());
    auto toScreen = [&base](const Vector2& c) {
        return gClientSystem ? gClientSystem->worldToScreenFrom(Position(base.level, c), base, true) : Vector2();
    };

    // The names of the mapped levels on the flat screen.
    g.begin2D();
    g.set2DRenderState();
    if (showZoneNames_.isValid() && showZoneNames_.getBool()) {
        ResourceHandle* font = g.getStandardResource(3);
        PlayerClient* player = gGameClient->getPlayer();
        for (int l = 0; font && l < gWorld->getLevelCount(); ++l) {
            const bool quest = player && isQuestLevel(*player, l);
            // A quest level is named even without an exploration record, but still only when the
            // layout shows it.
            if ((!quest && !findLevelMap(l)) || !isLevelShown(l))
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
            // The measured size centres the name: a text 100 wide at x = 320 starts at 270.
            const Vector2 extent = g.getTextSize(*font, name);
            g.drawText(*font, name, static_cast<int>(screen.x - extent.x / 2.0f),
                       static_cast<int>(screen.y - extent.y / 2.0f), Color(quest ? 2 : 0), false, 1.0f);
        }
    }
    drawCovenantLegend();

    // The names and the legend were drawn on the flat screen; the blips are in map units and need
    // the map's camera back.
    g.setGameCamera(1.0f, false);
    g.set2DRenderState();
    g.loadCameraMatrix();
    // Blips are collected for all levels and filtered only here, as levelToMapPoint would place
    // those of other depths over the shown map.
    for (const MapBlip& blip : blips_)
        if (isLevelShown(blip.position.level))
            drawBlip(blip);
    // Cleared only at the end of a full draw: one that returned early, for want of a player's
    // level for example, leaves the recentring to the next.
    recentre_ = false;
}
