// The frame's lights: point lights with a radius and a linear fade beyond it
// (torches, glowing objects, entities, the player's own light) and ambient
// lights that reach everywhere, rebuilt every client frame. Lighting is
// computed on the CPU into vertex colours: the light at a ground position,
// and the six colours of a light cube around an entity. While the client is
// paused the list freezes. Tuning values come from the "LightingSystem" entry.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"

class EntityBase;

struct Light {
    static constexpr int kPoint = 0;
    // The local player's light, stored as a point light in one of the two slots beyond the limit.
    static constexpr int kPlayer = 1;
    static constexpr int kAmbient = 2;

    Light() { position.valid = true; }

    Position position;
    Color color;
    int kind = kPoint;
    // Full colour within the radius, none from radius x falloff multiplier on.
    float radius = 0.0f;
    float radiusSquared = 0.0f;
    float falloffRadiusSquared = 0.0f;
};

class LightingSystem {
public:
    // r_maxLights is held to this: the list is allocated to it.
    static constexpr int kMostLights = 1024;

    static void create();
    static void destroy();

    // load, then r_fullbright.
    void init();
    // The "LightingSystem" entry's five multipliers; without it an error line and zeros.
    void load();
    // r_maxLights, held to 0 .. kMostLights: that many point lights, two more of the other kinds.
    void setMaxLights(int count);
    // The start of a client frame; nothing while the client is paused.
    void clearLights();
    // Kind 0 point, 1 the player's (stored as 0), 2 ambient. Dropped while paused, beyond the
    // limits, black, or a point light without a radius.
    void addLight(const Position& position, const Color& color, float radius, int kind);
    // The model's light colour and intensity (as the radius), when the handle's model is loaded.
    void addModelLight(const Position& position, const ResourceHandle& model);
    // The entity's light at its position plus its light offset; nothing without an entity.
    void addEntityLight(const EntityBase* entity);

    // The sum of the lights at a position, brought back to no channel above 1
    // with its hue; white with r_fullbright.
    Color getLightAt(const Position& position) const;
    // getLightAt of the render-space point on the local player's level.
    Color getLightAtPoint(const Vector3& point) const;
    // The light cube around an entity at the position facing the direction:
    // right, left, front, back, top, bottom.
    void getSphereColors(const Position& position, const Vector2& facing, Color out[6]) const;

    int getNumLights() const { return count_; }
    const Light& getLight(int index) const { return lights_[static_cast<size_t>(index)]; }
    int getMaxLights() const { return pointLimit_; }
    int getExtraLimit() const { return extraLimit_; }
    float getFalloffMultiplier() const { return falloffMultiplier_; }
    bool isFullBright() const { return r_fullbright.isValid() && r_fullbright.getBool(); }

private:
    static bool isClientPaused();
    // One light's share at a position, added to the sum.
    void addLightContribution(const Light& light, const Position& position, Color& sum) const;

    int count_ = 0;
    int pointLimit_ = 0;
    int extraLimit_ = 0;
    Array<Light> lights_;
    float falloffMultiplier_ = 0.0f;
    float topMultiplier_ = 0.0f;
    float bottomMultiplier_ = 0.0f;
    float ambientMultiplier_ = 0.0f;
    float directMultiplier_ = 0.0f;
    UserVarRef r_fullbright;
};

extern LightingSystem* gLightingSystem;
