/*
 * Adds the client's victim shader, freeze and lost-effect sound settings to a status effect, read
 * from the same database entry as the shared part.
 */
#include "client/StatusEffectClient.h"

#include "engine/database/Database.h"

void StatusEffectClient::loadWithLevel(DatabaseEntry* entry, int effectLevel)
{
    StatusEffectBase::loadWithLevel(entry, effectLevel);
    // Without an entry these fields keep their earlier values.
    if (!entry)
        return;
    victimShader = entry->getString("VictimShader");
    victimShaderOnChild = entry->getBool("VictimShaderOnChild");
    freezeAnim = entry->getBool("FreezeAnim");
    playLostEffectSound = entry->getBool("PlayLostEffectSound");
    alwaysPlayLostEffectSound = entry->getBool("AlwaysPlayLostEffectSound");
}
