// The small pieces the quest texts are made of, shared by the title, the
// progress lines and the description.
#pragma once

#include "engine/core/String.h"
#include "engine/loc/Translation.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/enums/GameEnums.h"

namespace questtext {

inline String pluralEnding(int count) { return gTranslation ? gTranslation->getPluralEnding(count) : String(); }
inline String article(const String& word) { return gTranslation ? gTranslation->getArticle(word) : String(); }

inline const String& monsterNameOf(const MonsterType* monsterType)
{
    static const String none;
    return monsterType ? monsterType->name : none;
}

inline const String& questItemNameOf(const MonsterType* monsterType)
{
    static const String none;
    return monsterType && monsterType->archetype ? monsterType->archetype->questItemName : none;
}

// The parts of the house the tutorial shows, goal by goal.
inline constexpr const char* kHouseParts[] = {"$$QuestTextHouseGate$$",      "$$QuestTextHouseLifestone$$",
                                              "$$QuestTextHousePedestal$$",  "$$QuestTextHouseStash$$",
                                              "$$QuestTextHouseBookshelf$$", "$$QuestTextHouseCovStash$$"};
// The town NPCs of the tutorial's talk lists, goal by goal.
inline constexpr NpcType kQuestGivers[] = {kNpcTypeWarmaster, kNpcTypeApothecary, kNpcTypeSteward};
inline constexpr NpcType kVendors[] = {kNpcTypeVendorBasic, kNpcTypeVendorWeapon, kNpcTypeVendorArmor,
                                       kNpcTypeVendorGuard, kNpcTypeGambler};

} // namespace questtext
