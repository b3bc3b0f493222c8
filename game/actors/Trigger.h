// A trigger of a level fires once, when a player comes near or someone uses
// it: every entity and quest hears its name (doors whose key has that name,
// ground traps named like it), it may be a super secret, the user may earn an
// unlock, and it may fade away.
#pragma once

#include "engine/core/String.h"
#include "game/actors/Entity.h"

class Trigger : public Entity {
public:
    // Not triggered; it stays where it is put.
    Trigger();
    ~Trigger() override = default;

    // The entity keys, then the trigger's; nothing more for a null entry.
    void readDefinition(DatabaseEntry* entry) override;
    // "idleOn" or "idleOff", and the nearest player within TriggerDistance fires it.
    void update(float dt) override;
    void finishUse(Entity* user) override { fire(user); }
    // While not triggered; once fired only when it does not fade away.
    bool shouldSave() const override;
    // One bit: triggered.
    void writeSaveData(PackedData& stream) const override;
    // A saved fired trigger shows so and fires nothing again.
    void readSaveData(int version, PackedData& stream) override;

    // Once only: the name to every entity and quest, a super secret's award,
    // the unlock, the fade.
    void fire(Entity* user);

    bool isTriggered() const { return triggered_; }
    const String& getTriggerName() const { return triggerName_; }
    float getTriggerDistance() const { return triggerDistance_; }
    bool isSuperSecret() const { return superSecret_; }
    const String& getUnlockName() const { return unlockName_; }
    float getFadeTime() const { return fadeTime_; }

private:
    void showTriggered();

    bool triggered_ = false;
    String triggerName_;
    float triggerDistance_ = 0.0f;
    bool superSecret_ = false;
    String unlockName_;
    float fadeTime_ = 0.0f;
};
