#include "client/QuestClient.h"

#include "client/GameClient.h"

GameBase* QuestClient::getGame() const { return gGameClient; }

int QuestClient::getNumNpcs() const { return gGameClient ? gGameClient->getNpcCount() : 0; }

String QuestClient::getNpcName(int npcIndex) const
{
    return gGameClient ? gGameClient->getNpcName(npcIndex) : String();
}

int QuestClient::getNpcType(int npcIndex) const { return gGameClient ? gGameClient->getNpcType(npcIndex) : 0; }
