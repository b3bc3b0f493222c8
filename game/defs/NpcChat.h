// Lines a town character may say in one kind of situation to players of a
// level range. One per database entry of type NpcChat, read once when the game
// definitions load and read-only afterwards; monster types list the chats
// their characters use.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/objects/SimpleData.h"
#include "game/enums/GameEnums.h"

class NpcChat : public SimpleData {
public:
    NpcChat() = default;
    ~NpcChat() override = default;

    // Reads "DialogType" (an unknown or absent name is reported and gives
    // Normal), "MinLevel", "MaxLevel", "DynamicChance", "DynamicTimeLimit",
    // "ChanceEachChat", every "ChatText" along the base chain and "Dynamic".
    void readDefinition(DatabaseEntry* entry) override;

    // A request for Any is answered by the Normal chats; a level matches within
    // min level..max level.
    bool matches(int dialogType, int level) const;
    // The number of lines times ChanceEachChat.
    float getWeight() const;
    // One line chosen on stream 0; empty when there are none.
    void getRandomText(String& out) const;
    // What the character says to that player: a dynamic chat's line unchanged,
    // any other's line as a translation key with the player's name as its
    // argument. Empty when the chat has no lines.
    String makeLine(const String& playerName) const;

    ChatDialogType getDialogType() const { return dialogType_; }
    float getMinLevel() const { return minLevel_; }
    float getMaxLevel() const { return maxLevel_; }
    float getDynamicChance() const { return dynamicChance_; }
    float getDynamicTimeLimit() const { return dynamicTimeLimit_; }
    float getChanceEachChat() const { return chanceEachChat_; }
    const Array<String>& getChatTexts() const { return chatTexts_; }
    bool isDynamic() const { return dynamic_; }

private:
    ChatDialogType dialogType_ = kChatDialogTypeNormal;
    float minLevel_ = 0.0f;
    float maxLevel_ = 0.0f;
    float dynamicChance_ = 0.0f;
    float dynamicTimeLimit_ = 0.0f;
    float chanceEachChat_ = 0.0f;
    Array<String> chatTexts_;
    bool dynamic_ = false;
};

// Of the chats that match, one drawn by weight on stream 0; null when none
// matches or their weights add up to 0.
const NpcChat* chooseNpcChat(const Array<NpcChat*>& chats, int dialogType, int level);

// A line queued for the town characters of one NpcType to say for a while.
struct DynamicNpcChat {
    int npcType = 0;
    // A translation token.
    String text;
    float timeLeft = 0.0f;

    bool isRunning() const { return timeLeft > 0.0f; }
    void update(float seconds) { timeLeft -= seconds; }
    bool isFor(int type) const { return npcType == type; }
};
