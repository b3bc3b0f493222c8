// What the renderer asks of the game client above it. The client installs
// its answer with GraphicsSystem::setClient; until then, and for what an
// installed client does not answer, the neutral answers below hold.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Position.h"
#include "engine/core/Vector.h"

class EntityBase;

class RenderClient {
public:
    virtual ~RenderClient() = default;

    // The frame's lights freeze while the game is paused.
    virtual bool isPaused() const { return false; }
    // The local player's position; level -1 without a player.
    virtual Position getPlayerPosition() const { return Position(); }
    // In a game (while joining, from state 2 on): the texts on screen are drawn.
    virtual bool isGameActive() const { return false; }
    // In a game with a level: the world pass draws the ground.
    virtual bool isInGame() const { return false; }
    // The local player's level, -1 before any game.
    virtual int getCurrentLevel() const { return -1; }
    // The client game has started: the world is drawn.
    virtual bool isGameStarted() const { return false; }
    // The local player's entity, null without one.
    virtual EntityBase* getPlayerEntity() const { return nullptr; }
    // The client entity of the number, null when none.
    virtual EntityBase* getEntity(int) const { return nullptr; }
    // The entities' surfaces queued into the world (the local player first).
    virtual void drawWorldOverlays() {}
    // The entities' overlays on the flat screen (skipped under a full-screen menu).
    virtual void drawHudOverlays() {}
    // The world map's per-frame update, and whether it is shown instead of the world.
    virtual void updateWorldMap() {}
    virtual bool isWorldMapShown() const { return false; }
    virtual void drawWorldMap() {}
    virtual void drawMiniMap() {}
    // The entity attached to a tag of the owner (a carried weapon), null for none.
    virtual EntityBase* findAttachedEntity(EntityBase*, int) const { return nullptr; }
    // The colour of the owner's covenant (of covenant 0 when it has none).
    virtual Color getCovenantColor(EntityBase*) const { return Color(1.0f, 1.0f, 1.0f); }
    // The weather's multiplier of weather-bound spawn rates, and its wind.
    virtual float getWeatherSpawnMultiplier() const { return 1.0f; }
    virtual Vector3 getWind() const { return Vector3(); }
    // A world point on the 640 x 480 screen at the current zoom; the neutral
    // answer puts every point at the origin.
    virtual Vector2 worldToScreen3(const Position3&) const { return Vector2(); }
    // The line-of-sight overlay is drawn.
    virtual bool isLineOfSightActive() const { return false; }
    // How well the local player sees the point, 0 .. 1.
    virtual float getVisibility(const Position&, bool) const { return 1.0f; }
    virtual bool isPositionVisible(const Position&) const { return true; }
    // The share of the point's map cell the player has explored, 0 .. 1.
    virtual float getExploredFraction(const Position&) const { return 1.0f; }
};
