// The client's entity passes of the frame: the world queue and the flat overlays.
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "ui/UISystem.h"

// Runs two drawing passes over the entities, one in the world and one flat, both taking the
// player's own object first and then the entity slots, where the local entity number is skipped so
// that the player is not drawn twice.
void GameClient::drawWorldOverlays()
{
    if (!isGameStarted())
        return;
    if (player_)
        player_->drawInWorld();
    for (EntityClient* entity : entities_)
        if (entity && entity->getEntityNumber() != localEntityNumber_)
            entity->drawInWorld();
}

void GameClient::drawHudOverlays()
{
    if (!isGameStarted() || (gUISystem && gUISystem->isFullScreenMenuShowing()))
        return;
    // Read once before the loop, so that all entities of the pass draw with the same settings.
    const EntityClient::OverlaySettings settings = EntityClient::OverlaySettings::read();
    if (player_)
        player_->drawOverlays(settings);
    for (EntityClient* entity : entities_)
        if (entity && entity->getEntityNumber() != localEntityNumber_)
            entity->drawOverlays(settings);
}
