/*
 * Gives an item its client side: reading the definition requests its two sounds, using it queues a
 * server command and plays the use sound at once, and the usability test reads the local player's
 * timers.
 */
#include "client/ItemClient.h"

#include "client/GameClient.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "net/ClientSystem.h"
#include "sound/SoundSystem.h"

namespace {

void requestSound(const String& name, ResourceHandle& handle)
{
    // Clearing the handle first makes an item that is read again with an empty name drop its
    // earlier sound.
    handle = ResourceHandle();
    if (!name.empty() && gResourceSystem)
        gResourceSystem->request(name, handle);
}

void playForLocalPlayer(const ResourceHandle& sound)
{
    if (sound.isValid() && gSoundSystem && gGameClient)
        gSoundSystem->playSound(sound, gGameClient->getLocalEntityNumber(), 0, false, Position3());
}

} // namespace

void ItemClient::readDefinition(DatabaseEntry* entry)
{
    ItemBase::readDefinition(entry);
    if (!entry)
        return;
    // The sounds' names are the ones the definition just gave the item.
    requestSound(useSoundName, useSound_);
    requestSound(dropSoundName, dropSound_);
    static const DatabaseKey showSkillHintKey("ShowSkillHint");
    showSkillHint_ = entry->getBool(showSkillHintKey);
}

float ItemClient::getPriceMult() const { return gGameClient ? gGameClient->getItemTypeMultiplier(itemType) : 1.0f; }

// The item itself stays unchanged here, since the server carries out the use: bag 2 and slot 5
// queue "useItem 2 5".
void ItemClient::useItem(int bag, int slot)
{
    if (gClientSystem)
        gClientSystem->queueServerCommand(String::format("useItem %d %d", bag, slot));
    playForLocalPlayer(useSound_);
}

void ItemClient::playDropSound() { playForLocalPlayer(dropSound_); }

bool ItemClient::canUse() const
{
    // Without a game or a player the pointer is null and the test below gives false.
    const PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    // Not while the player's timer of the item's kind runs.
    return player && player->getItemTimerRemaining(itemTimer) <= 0.0f && canBeUsedFromInventory();
}

GameBase* ItemClient::getGame() const { return gGameClient; }
