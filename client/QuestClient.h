// One of the game's quests as the client mirrors it; the NPCs it names are the
// game client's list. Each frame it announces its end once and shows its
// progress when that changes.
#pragma once

#include "game/quests/QuestBase.h"

class QuestClient : public QuestBase {
public:
    void onReset() override;
    // The progress the quest starts with is not news.
    void setupByType(bool fromStream, QuestBase* source) override;
    GameBase* getGame() const override;
    int getNumNpcs() const override;
    String getNpcName(int npcIndex) const override;
    int getNpcType(int npcIndex) const override;

    // Once per frame for a quest the local player holds.
    void update();
    void announceCompleted();
    void announceFailed();
    bool isAnnounced() const { return announced_; }
    int getShownProgress() const { return shownProgress_; }

private:
    // The tutorial of the use slots ends once the player filled two kinds of slot.
    void checkUseSlots();
    // A monster quest counts its first goal, the others their counter.
    int currentProgress() const;

    bool announced_ = false;
    int shownProgress_ = -1;
};
