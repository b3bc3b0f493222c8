// An item as the client holds it: the shared item with its use and drop
// sounds and whether the interface hints at the skill it teaches.
#pragma once

#include "engine/resources/Resource.h"
#include "game/defs/ItemBase.h"

class GameBase;

class ItemClient : public ItemBase {
public:
    // The shared keys, then UseSoundName, DropSoundName and ShowSkillHint.
    void readDefinition(DatabaseEntry* entry) override;
    // Food and drink follow the client game's factors.
    float getPriceMult() const override;

    // Asks the server to use the item in that slot; the use sound plays for the local player.
    void useItem(int bag, int slot);
    void playDropSound();
    // False without a local player.
    bool canUse() const;
    GameBase* getGame() const;

    bool hasUseSound() const { return useSound_.isValid(); }
    bool hasDropSound() const { return dropSound_.isValid(); }
    bool getShowSkillHint() const { return showSkillHint_; }

private:
    ResourceHandle useSound_;
    ResourceHandle dropSound_;
    bool showSkillHint_ = false;
};
