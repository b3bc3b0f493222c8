/*
 * Gathers lights into a capped list and works out from it the light colour at a position, or six
 * directional colours for shading an object. Callers clear the list, add lights directly or from a
 * model or entity, then query; both queries sum the same per-light contribution. Database
 * multipliers shape the falloff and the six colours, and load must run before lights are added
 * because addLight bakes the falloff multiplier into each entry. While the client is paused,
 * clearing and adding both do nothing, so queries keep seeing the last list.
 */
#include "render/LightingSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ColorType.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/EntityBase.h"
#include "render/GraphicsSystem.h"
#include "render/RenderClient.h"
#include "render/model/ModelResource.h"

LightingSystem* gLightingSystem = nullptr;

void LightingSystem::create()
{
    if (!gLightingSystem)
        gLightingSystem = new LightingSystem;
}

void LightingSystem::destroy()
{
    // Resetting the pointer lets a later create build a new instance.
    delete gLightingSystem;
    gLightingSystem = nullptr;
}

void LightingSystem::init()
{
    load();
    r_fullbright.registerVar("r_fullbright", "0");
}

void LightingSystem::load()
{
    // A missing database and a missing entry end the same way: an error is reported and the
    // multipliers keep their current values.
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("LightingSystem") : nullptr;
    if (!entry) {
        reportError("LightingSystem database entry not found!\n");
        return;
    }
    falloffMultiplier_ = entry->getFloat("falloffMultiplier");
    topMultiplier_ = entry->getFloat("TopSphereColorMult");
    bottomMultiplier_ = entry->getFloat("BottomSphereColorMult");
    ambientMultiplier_ = entry->getFloat("AmbientSphereColorMult");
    directMultiplier_ = entry->getFloat("DirectSphereColorMult");
}

void LightingSystem::setMaxLights(int count)
{
    // A setting: a negative one would size the list below zero, a huge one without bound.
    count = std::clamp(count, 0, kMostLights);
    if (count == pointLimit_)
        return;
    pointLimit_ = count;
    // Two slots beyond the point limit are kept for other kinds. With a count of 8, point lights
    // stop at 8 entries while ambient and player lights may fill up to 10.
    extraLimit_ = count + 2;
    lights_.resize(static_cast<size_t>(extraLimit_));
    // A shorter list keeps only the lights that still fit.
    count_ = std::min(count_, extraLimit_);
}

bool LightingSystem::isClientPaused() { return gGraphicsSystem && gGraphicsSystem->getClient().isPaused(); }

void LightingSystem::clearLights()
{
    if (isClientPaused())
        return;
    // Only the count is reset; the slots stay allocated and addLight overwrites them.
    count_ = 0;
}

void LightingSystem::addLight(const Position& position, const Color& color, float radius, int kind)
{
    if (isClientPaused())
        return;
    int stored = kind;
    if (kind == Light::kPoint) {
        if (count_ >= pointLimit_)
            return;
    } else {
        if (count_ >= extraLimit_)
            return;
        // A player light may use the extra slots but is stored as a point light, so that
        // addLightContribution evaluates it like one.
        if (kind == Light::kPlayer)
            stored = Light::kPoint;
    }
    // An ambient light needs no radius.
    if (stored != Light::kAmbient && !(radius > 0.0f))
        return;
    // A black light would add nothing, so it does not take up a slot.
    if (color == Color(kColorBlack))
        return;
    Light& light = lights_[static_cast<size_t>(count_)];
    light.position = position;
    light.position.valid = true;
    light.color = color;
    light.kind = stored;
    light.radius = radius;
    light.radiusSquared = radius * radius;
    // Squared distances are stored so that range tests need no square root. Radius 100 with
    // multiplier 2 gives a falloff radius of 200, stored as 40000.
    const float falloff = radius * falloffMultiplier_;
    light.falloffRadiusSquared = falloff * falloff;
    ++count_;
}

void LightingSystem::addModelLight(const Position& position, const ResourceHandle& model)
{
    // A model that is not loaded yet simply gives no light on this call.
    if (!model.isValid() || !gResourceSystem || !gResourceSystem->isLoaded(model))
        return;
    if (const auto* resource = dynamic_cast<const ModelResource*>(gResourceSystem->get(model)))
        addLight(position, resource->lightColor, resource->lightIntensity, Light::kPoint);
}

void LightingSystem::addEntityLight(const EntityBase* entity)
{
    if (!entity)
        return;
    Color color;
    // If getLight leaves this at zero, addLight drops the light.
    float falloff = 0.0f;
    entity->getLight(color, falloff);
    // The entity's extra vector is its light's offset.
    addLight(entity->getPosition() + entity->getExtra(), color, falloff, Light::kPoint);
}

// Adds one light's share to sum without normalizing, so callers can accumulate several lights
// first. With radius 100 and multiplier 2, a point light gives full colour at distance 50, half at
// 150 and nothing from 200 on.
void LightingSystem::addLightContribution(const Light& light, const Position& position, Color& sum) const
{
    if (light.kind == Light::kAmbient) {
        sum += light.color;
        return;
    }
    if (light.kind != Light::kPoint)
        return;
    const Vector2 d = light.position - position;
    const float s = d.x * d.x + d.y * d.y;
    if (!(s < light.falloffRadiusSquared))
        return;
    if (s < light.radiusSquared) {
        sum += light.color;
        return;
    }
    // Linear from the radius to radius x falloff multiplier; reached only when the multiplier is above 1.
    sum += light.color * (1.0f - (std::sqrt(s) - light.radius) / (light.radius * (falloffMultiplier_ - 1.0f)));
}

Color LightingSystem::getLightAt(const Position& position) const
{
    if (isFullBright())
        return Color(1.0f, 1.0f, 1.0f);
    Color sum;
    for (int i = 0; i < count_; ++i)
        addLightContribution(lights_[static_cast<size_t>(i)], position, sum);
    sum.normalizeToMax();
    return sum;
}

Color LightingSystem::getLightAtPoint(const Vector3& point) const
{
    // The point carries no level, so the player's is used, or -1 without a graphics system; its z
    // is ignored.
    const int level = gGraphicsSystem ? gGraphicsSystem->getClient().getPlayerPosition().level : -1;
    return getLightAt(Position(level, Vector2(point.x, point.y)));
}

// Fills out with two opposite sides (0, 1), front (2), back (3), top (4) and bottom (5). Facing
// should have unit length, since it is used unnormalized for front and back and would otherwise
// scale their direct light.
void LightingSystem::getSphereColors(const Position& position, const Vector2& facing, Color out[6]) const
{
    const Color white(1.0f, 1.0f, 1.0f);
    if (isFullBright()) {
        for (int k = 0; k < 6; ++k)
            out[k] = white;
        return;
    }
    for (int k = 0; k < 6; ++k)
        out[k] = Color();
    Vector2 directions[4];
    directions[0] = facing;
    directions[0].rotate(-90.0f);
    directions[0].normalize();
    directions[1] = -directions[0];
    directions[2] = facing;
    directions[3] = -facing;
    for (int i = 0; i < count_; ++i) {
        const Light& light = lights_[static_cast<size_t>(i)];
        Color c;
        addLightContribution(light, position, c);
        Vector2 dir = light.position - position;
        // A light standing on the entity shines from the front.
        if (dir.length() < 8.0f)
            dir += facing * 8.0f;
        dir.normalize();
        for (int k = 0; k < 4; ++k) {
            // Ambient light has no direction, so all four horizontal colours receive it in full.
            if (light.kind == Light::kAmbient) {
                out[k] += c;
                continue;
            }
            // The dot product is the cosine of the angle to the light. A light straight ahead
            // gives the front its full direct share and the sides and back none, though all four
            // still get the ambient share below.
            const float along = directions[k].dot(dir);
            if (along > 0.0f)
                out[k] += c * along * directMultiplier_;
            out[k] += c * ambientMultiplier_;
        }
    }
    // Top and bottom come from the raw sums, so this must precede the normalizing loop. Bottom is
    // scaled from top and thus carries both multipliers.
    const Color top = (out[0] + out[1] + out[2] + out[3]) * topMultiplier_;
    out[4] = top;
    out[5] = top * bottomMultiplier_;
    for (int k = 0; k < 6; ++k)
        out[k].normalizeToMax();
}
