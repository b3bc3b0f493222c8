/*
 * Supplies the shared quest code with the game client's NPCs and turns quest state into on-screen
 * text and sound. Each frame, update waits for an NPC where the quest type needs one, tests the
 * use slot tutorial, announces the end once and then shows changed progress. The members
 * announced_ and shownProgress_ remember what the player has already been told, and a reset clears
 * both.
 */
#include "client/QuestClient.h"

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"

namespace {

void showQuestText(const String& text)
{
    if (gGraphicsSystem)
        gGraphicsSystem->addTextMessage(text, 320.0f, 200.0f, 5.0f, 1, 1, false);
}

bool needsNpc(QuestType type)
{
    return type == kQuestTypeDeadlyPoison || type == kQuestTypeKidnapping || type == kQuestTypePetrify;
}

} // namespace

void QuestClient::onReset()
{
    announced_ = false;
    // -1 differs from a count of 0, so unless setupByType then stores the current value, the first
    // update shows a progress text for a quest nobody has advanced.
    shownProgress_ = -1;
}

void QuestClient::setupByType(bool, QuestBase*) { shownProgress_ = currentProgress(); }

GameBase* QuestClient::getGame() const { return gGameClient; }

int QuestClient::getNumNpcs() const { return gGameClient ? gGameClient->getNpcCount() : 0; }

String QuestClient::getNpcName(int npcIndex) const
{
    return gGameClient ? gGameClient->getNpcName(npcIndex) : String();
}

int QuestClient::getNpcType(int npcIndex) const { return gGameClient ? gGameClient->getNpcType(npcIndex) : 0; }

int QuestClient::currentProgress() const
{
    if (type == kQuestTypeMonsterQuest)
        return goals.empty() ? 0 : goals[0].count;
    return progress;
}

void QuestClient::update()
{
    if (!isActive())
        return;
    if (needsNpc(type) && npcIndex == -1) {
        // The shared draws choose the NPC, keeping the target.
        rollDetails(true);
        // Until an NPC is found nothing is announced or shown, and the draw is tried again on the
        // next update.
        if (npcIndex == -1)
            return;
    }
    if (type == kQuestTypeTutorialUseSlot && !isComplete())
        checkUseSlots();
    // Completion is tested first, so a quest that is both complete and failed is announced as
    // completed.
    if (!announced_) {
        if (isComplete())
            announceCompleted();
        else if (failed)
            announceFailed();
    }
    const int now = currentProgress();
    if (now != shownProgress_ && !isComplete()) {
        showQuestText(getProgressText(false));
        shownProgress_ = now;
    }
}

void QuestClient::checkUseSlots()
{
    const PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    if (!player)
        return;
    // A slot given a skill or an item, and a slot given something else; the
    // first slot counts only once it was changed from its start.
    int first = 0, other = 0;
    for (int i = 0; i < player->getNumUseSlots(); ++i) {
        const PlayerClient::UseSlotInfo slot = player->getUseSlot(i);
        // A first slot of 1, 0, 0 counts for neither kind, as its a is not 0 either. Slots 1, 0, 0
        // and 1, 5, 0 give first 1 and other 0; a third slot whose a is 0 makes both 1, and the
        // quest is completed.
        if (slot.a == 1 && !(i == 0 && slot.b == 0 && slot.c == 0))
            ++first;
        else if (slot.a == 0)
            ++other;
    }
    if (first == 0 || other == 0)
        return;
    completeGoals();
    if (gClientSystem)
        gClientSystem->queueServerCommand(String::format("completeQuest %d", gameQuestIndex));
}

void QuestClient::announceCompleted()
{
    showQuestText("$$AnnounceQuestCompleted$$");
    if (gGameClient)
        gGameClient->playSound(1, -1, 0);
    announced_ = true;
}

void QuestClient::announceFailed()
{
    showQuestText(String::format("%s $$AnnounceQuestFailed$$", getTitle(true, Position()).c_str()));
    if (gGameClient)
        gGameClient->playSound(2, -1, 0);
    announced_ = true;
}
