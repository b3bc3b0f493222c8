// One of the game's quests as the client mirrors it; the NPCs it names are the
// game client's list.
#pragma once

#include "game/quests/QuestBase.h"

class QuestClient : public QuestBase {
public:
    GameBase* getGame() const override;
    int getNumNpcs() const override;
    String getNpcName(int npcIndex) const override;
    int getNpcType(int npcIndex) const override;
};
