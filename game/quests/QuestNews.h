// What the quests' announcements, kill reports and world events share: news
// for every player and the definition's text lines, range-checked.
#pragma once

#include "engine/core/String.h"

class MonsterType;
class Quest;

namespace quest_news {

// Kind 3 to every player; nothing for an empty text.
void sendToAll(const String& text);
// The TextList line; empty outside the list.
String textLine(const Quest& quest, int index);
bool hasTextLine(const Quest& quest, int index);
// The archetype's QuestItemName; empty without one.
String questItemName(const MonsterType* monsterType);

} // namespace quest_news
