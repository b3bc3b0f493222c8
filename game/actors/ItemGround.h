// An item lying in the world: the entity that shows it, owns it (unless it only
// shows a covenant's relic), lies for a while and then disappears, or fades
// out once picked up.
#pragma once

#include "game/actors/Entity.h"

class Item;

class ItemGround : public Entity {
public:
    // How many grid rings around the spot an item may land in, unless the
    // search is wide (the level's width in tiles).
    static constexpr int kPlaceRings = 4;
    // Seconds a picked-up item takes to fade out.
    static constexpr float kDisappearTime = 2.0f;
    static constexpr float kDisappearSoundRange = 300.0f;

    ItemGround() = default;
    ~ItemGround() override;

    // The item put into the world at a free spot near the position, lying its
    // time unless noTimer, in the game; null when no spot is free or the
    // position is on no level, and the caller keeps the item.
    static ItemGround* placeItem(const Position& position, Item* item, bool noTimer, bool wide, bool fall);

    // The entity step, then "idle" (the fall plays over it).
    void update(float dt) override;
    // By the item entry's type: the quality of an item, the amount of money, a
    // quest item's quest entry.
    void writeKindData(PackedData& stream) const override;
    bool canPurge() const override { return false; }
    // Only what lies for ever is saved with the world.
    bool shouldSave() const override { return !(lyingTime_ > 0.0f); }
    NetworkObjectType getNetworkObjectType() const override { return kNetworkObjectTypeItemGround; }

    // The item it shows; the bag-and-slot lookup every entity answers stays
    // callable beside it.
    using Entity::getItem;
    Item* getItem() const { return item_; }
    // Takes the item over (unless display-only) and links it back here.
    void setItem(Item* item);
    // The item leaves the entity, which no longer owns it; null when none.
    Item* releaseItem();
    bool isDisplayOnly() const { return displayOnly_; }
    void setDisplayOnly(bool displayOnly) { displayOnly_ = displayOnly; }
    float getLyingTime() const { return lyingTime_; }
    void setLyingTime(float seconds) { lyingTime_ = seconds; }
    bool isDisappearing() const { return disappearing_; }
    // The entry the item stands for in quests and guards: a soul stone's player
    // entry, a guard's monster type, an area; null for none.
    DatabaseEntry* getQuestEntry() const;
    // Whom a soul stone belongs to: players of one class share its entry, so
    // only the one who left it pays its debt back. Kept in memory only.
    Entity* getOwner() const { return owner_.get(); }
    void setOwner(Entity* owner) { owner_ = owner; }

    bool isLanded() const;
    void startDisappearing();
    void playFallAnimation();

private:
    Item* item_ = nullptr;
    bool displayOnly_ = false;
    bool disappearing_ = false;
    float lyingTime_ = 0.0f;
    SafePtr<Entity> owner_;
};
