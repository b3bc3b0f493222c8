/*
 * Picks a line of chatter for an NPC. readDefinition fills a chat from its entry, chooseNpcChat
 * draws one matching chat in proportion to its weight, and makeLine draws one of its texts and
 * joins the player's name to it.
 */
#include "game/defs/NpcChat.h"

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"

void NpcChat::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    static const DatabaseKey kDialogType("DialogType"), kMinLevel("MinLevel"), kMaxLevel("MaxLevel"),
        kDynamicChance("DynamicChance"), kDynamicTimeLimit("DynamicTimeLimit"), kChanceEachChat("ChanceEachChat"),
        kChatText("ChatText"), kDynamic("Dynamic");
    dialogType_ = gChatDialogTypeTable.nameToNum(entry->getString(kDialogType));
    minLevel_ = entry->getFloat(kMinLevel, 0.0f);
    maxLevel_ = entry->getFloat(kMaxLevel, 0.0f);
    dynamicChance_ = entry->getFloat(kDynamicChance, 0.0f);
    dynamicTimeLimit_ = entry->getFloat(kDynamicTimeLimit, 0.0f);
    chanceEachChat_ = entry->getFloat(kChanceEachChat, 0.0f);
    entry->getStringValues(kChatText, chatTexts_, true, false);
    dynamic_ = entry->getBool(kDynamic);
}

bool NpcChat::matches(int dialogType, int level) const
{
    // Asking for Any finds only Normal chats, not every type.
    const bool typeMatches =
        dialogType == kChatDialogTypeAny ? dialogType_ == kChatDialogTypeNormal : dialogType == dialogType_;
    const float l = static_cast<float>(level);
    // Both bounds are included; an absent MaxLevel reads as 0, so no positive level matches.
    return typeMatches && minLevel_ <= l && l <= maxLevel_;
}

// Four texts at 0.5 weigh 2.0, so longer lists come up more often.
float NpcChat::getWeight() const { return static_cast<float>(chatTexts_.count()) * chanceEachChat_; }

void NpcChat::getRandomText(String& out) const
{
    if (chatTexts_.empty()) {
        out.clear();
        return;
    }
    const int i = RandomSystem::randomInt(chatTexts_.count(), 0);
    out = chatTexts_.validIndex(i) ? chatTexts_[static_cast<size_t>(i)] : chatTexts_[0];
}

String NpcChat::makeLine(const String& playerName) const
{
    String text;
    getRandomText(text);
    // Dynamic texts are returned without the player's name.
    if (text.empty() || dynamic_)
        return text;
    // The player chose the name: no marker in it may close or open a token.
    return Translation::joinToken(text, Translation::formatArgs("%s", Translation::escapeText(playerName).c_str()));
}

const NpcChat* chooseNpcChat(const Array<NpcChat*>& chats, int dialogType, int level)
{
    float total = 0.0f;
    for (const NpcChat* chat : chats)
        if (chat && chat->matches(dialogType, level))
            total += chat->getWeight();
    // Written as a negation so that a NaN total is refused too.
    if (!(total > 0.0f))
        return nullptr;
    const float r = RandomSystem::randomScaled(total, 0);
    float sum = 0.0f;
    const NpcChat* last = nullptr;
    for (const NpcChat* chat : chats) {
        if (!chat || !chat->matches(dialogType, level))
            continue;
        // With weights 2 and 1, draws below 2 take the first chat and the rest the second.
        sum += chat->getWeight();
        if (sum > r)
            return chat;
        // Keeps a chat of zero weight from becoming the fallback.
        if (chat->getWeight() > 0.0f)
            last = chat;
    }
    // Rounding can leave the running sum a hair short of the draw.
    return last;
}
