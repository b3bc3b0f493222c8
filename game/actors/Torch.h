// A light of a level that can be lit and put out: by use, by fire and cold
// damage, by rain and wind, and it flickers while it burns. Projectiles pass
// torches unless allowed to hit them, and secrets read their colour.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Timer.h"
#include "engine/core/Vector.h"
#include "game/actors/Entity.h"

class Torch : public Entity {
public:
    // Lit, with health and maximum health 1.
    Torch();
    ~Torch() override = default;

    // The entity keys, then the torch's; nothing more for a null entry.
    void readDefinition(DatabaseEntry* entry) override;
    // "idle" lit or "off" out, the flicker, and the weather's checks.
    void update(float dt) override;
    // Use toggles it.
    void finishUse(Entity* user) override;
    // Fire lights a torch that fire affects; cold puts out one that ice does.
    void reactToDamageType(int amount, DamageType type) override;
    // A torch takes no damage and shows none.
    void takeDamage(int, Entity*, bool, bool) override {}
    bool showDamage() const override { return false; }
    bool canBeAttacked() const override { return false; }
    // One bit: lit.
    void writeSaveData(PackedData& stream) const override;
    void readSaveData(int version, PackedData& stream) override;
    NetworkObjectType getNetworkObjectType() const override { return kNetworkObjectTypeTorch; }

    // A gust of at least MaxWind blows it out (a MaxWind of 0 never does).
    void applyWind(float power);
    // The light value (steady, varied while flickering, 0 while out) and its
    // wandering source.
    void updateLight();

    bool isLit() const { return lit_; }
    void setLit(bool lit);
    const Color& getLightColor() const { return lightColor_; }
    float getLightValue() const;
    const Vector2& getLightOffset() const { return lightOffset_; }
    float getMaxWind() const { return maxWind_; }
    float getMaxRain() const { return maxRain_; }

private:
    bool lit_ = true;
    Color lightColor_;
    float lightFalloff_ = 0.0f;
    Timer flickerTimer_;
    float flickerTime_ = 0.0f;
    float flickerIntensity_ = 0.0f;
    float flickerMaxDistance_ = 0.0f;
    Timer weatherTimer_;
    float weatherTime_ = 0.0f;
    float maxWind_ = 0.0f;
    float maxRain_ = 0.0f;
    bool effectedByFire_ = false;
    bool effectedByIce_ = false;
    Vector2 lightOffset_;
};
