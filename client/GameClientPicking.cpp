// Where the client's entities lie on the screen.
#include "client/GameClient.h"
#include "net/ClientSystem.h"

Vector2 GameClient::worldToScreen3(const Position3& p) const
{
    return gClientSystem ? gClientSystem->worldToScreen3(p, true) : Vector2();
}
