#include "game/actors/ItemGround.h"

#include "engine/database/Database.h"
#include "game/actors/Item.h"

ItemGround::~ItemGround()
{
    if (item_ && !displayOnly_) {
        // An item that lay its time out rather than being picked up says so.
        if (lyingTime_ > 0.0f && !disappearing_ && !item_->disappearSoundName.empty())
            playSound(item_->disappearSoundName, kDisappearSoundRange, 0);
        delete item_;
    }
    item_ = nullptr;
}

void ItemGround::setItem(Item* item)
{
    item_ = item;
    if (item)
        item->setGround(this);
}

void ItemGround::update(float dt)
{
    Entity::update(dt);
    playAnimationByName("idle", kAnimationPriorityIdle, kAnimationLoop, false, false);
}

void ItemGround::writeKindData(PackedData& stream) const
{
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

DatabaseEntry* ItemGround::getQuestEntry() const { return item_ ? item_->getQuestEntry() : nullptr; }

bool ItemGround::isLanded() const { return !disappearing_ && !isPlayingAnimation("fall"); }

void ItemGround::startDisappearing()
{
    disappearing_ = true;
    fadeOutAndDelete(kDisappearTime);
}

void ItemGround::playFallAnimation()
{
    playAnimationByName("fall", kAnimationPriorityAttak, kAnimationPlayOnce, false, false);
}
