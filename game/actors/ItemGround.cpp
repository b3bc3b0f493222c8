/*
 * Puts items into the world and ends their stay there. placeItem finds a spot, wraps the item in
 * an entity, starts its timer and registers it with the game. From then on the entity owns the
 * item, and deletes it in its destructor unless it is display-only or the item was released first.
 * The item and the entity point at each other, so setItem and releaseItem change both sides
 * together.
 */
#include "game/actors/ItemGround.h"

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/objects/Event.h"
#include "game/actors/Item.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

ItemGround::~ItemGround()
{
    // Whoever wants to keep the item must call releaseItem before the entity goes. A display-only
    // entity leaves its item alone and plays no sound.
    if (item_ && !displayOnly_) {
        // An item that lay its time out rather than being picked up says so.
        if (lyingTime_ > 0.0f && !disappearing_ && !item_->disappearSoundName.empty())
            playSound(item_->disappearSoundName, kDisappearSoundRange, 0);
        delete item_;
    }
    item_ = nullptr;
}

ItemGround* ItemGround::placeItem(const Position& position, Item* item, bool noTimer, bool wide, bool fall)
{
    // These checks and the search below fail before anything is created, so the item is untouched
    // and still the caller's.
    if (!item || !gGame || position.level == -1)
        return nullptr;
    const int rings = wide && gGameDefinitions ? gGameDefinitions->getLevelTileWidth() : kPlaceRings;
    Position spot;
    if (!gGame->findFreePosition(position, rings, spot, nullptr, true, true, wide, 0))
        return nullptr;
    auto* ground = new ItemGround();
    ground->setItem(item);
    ground->setPosition(spot);
    ground->setMovePosition(spot);
    ground->setDirection(item->randomDirection ? RandomSystem::randomInt(8) : 4);
    if (!noTimer) {
        // A time of 0 posts no delete event, and the item then lies for ever and counts as one to
        // save, just as with noTimer.
        ground->lyingTime_ = item->getTimeOnGround();
        if (ground->lyingTime_ > 0.0f)
            ground->postEvent(gEventSystem->createEvent(Entity::getDeleteEvent()), ground->lyingTime_);
    }
    ground->setDefinition(item->getDefinition());
    // A negative result means the entity was not taken in. Its item pointer must be cleared before
    // the delete, or the destructor would destroy the item the caller is about to get back.
    if (gGame->addEntity(ground) < 0) {
        // A full table: the item goes back to the caller.
        ground->item_ = nullptr;
        item->setGround(nullptr);
        delete ground;
        return nullptr;
    }
    if (fall)
        ground->playFallAnimation();
    return ground;
}

void ItemGround::setItem(Item* item)
{
    // An item held before is neither deleted nor unlinked, so release it first.
    item_ = item;
    if (item)
        item->setGround(this);
}

Item* ItemGround::releaseItem()
{
    Item* item = item_;
    item_ = nullptr;
    if (item)
        item->setGround(nullptr);
    return item;
}

void ItemGround::update(float dt)
{
    Entity::update(dt);
    playAnimationByName("idle", kAnimationPriorityIdle, kAnimationLoop, false, false);
}

void ItemGround::writeKindData(PackedData& stream) const
{
    // A missing item still writes its field, as 0 or as -1 for a quest entry, so the length
    // depends on the type alone. Other types write nothing.
    switch (getType()) {
    case kDatabaseEntryTypeItem: stream.writeInt(item_ ? item_->rarity : 0, 32, true); break;
    case kDatabaseEntryTypeMoney: stream.writeInt(item_ ? item_->count : 0, 32, true); break;
    case kDatabaseEntryTypeQuestItem: {
        const DatabaseEntry* quest = getQuestEntry();
        stream.writeInt(quest ? quest->getIndex() : -1, 32, true);
        break;
    }
    default: break;
    }
}

DatabaseEntry* ItemGround::getQuestEntry() const
{
    if (!item_)
        return nullptr;
    // The item's own quest entry goes before its guard monster; the result is null when neither is
    // set.
    return item_->getQuestEntry() ? item_->getQuestEntry() : item_->guardMonster;
}

bool ItemGround::isLanded() const { return !disappearing_ && !isPlayingAnimation("fall"); }

void ItemGround::startDisappearing()
{
    // Set before the fade so that isLanded turns false at once and the destructor plays no
    // disappear sound.
    disappearing_ = true;
    fadeOutAndDelete(kDisappearTime);
}

void ItemGround::playFallAnimation()
{
    // Plays once at a higher-purpose priority than the looping idle that update asks for every
    // step; isLanded waits for it to end.
    playAnimationByName("fall", kAnimationPriorityAttak, kAnimationPlayOnce, false, false);
}
