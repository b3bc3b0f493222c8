/*
 * Keeps the global link, null until set; the last set wins.
 */
#include "game/server/ServerLink.h"

ServerLink* gServerLink = nullptr;

void ServerLink::set(ServerLink* link) { gServerLink = link; }

void ServerLink::clear(ServerLink* link)
{
    if (gServerLink == link)
        gServerLink = nullptr;
}
