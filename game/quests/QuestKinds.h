// One row per quest kind: its family, the facts the quest code asks of it and
// the parts that make it what it is. The quest's frames (the detail draws and
// targets, the choices and spawns of the set-up, the step, kills, outcomes,
// texts, announcements and world-event news) run in their fixed order and hand
// each kind's difference to a part of its row; an empty part is the frame's
// common way. A part is the kind's own function or its family's, which serves
// several kinds (QuestKindParts.h). A new kind is a row in QuestKinds.cpp, in
// kind order, and the parts it does not share.
#pragma once

#include <cstdint>
#include <span>

#include "game/enums/GameEnums.h"

class Actor;
class Entity;
class Player;
class Quest;
class QuestBase;
class String;
struct QuestAnnouncement;
struct QuestKill;
struct QuestSpawn;
struct QuestStory;

// What the kinds of a family are about; the rows of a family share most of their parts.
enum class QuestFamily : uint8_t {
    None,         // no quest
    Boss,         // the boss at the end of a section
    Kill,         // monsters of one kind, for the town or for a recruit
    Hunt,         // one monster out in the world
    Horde,        // monsters of one kind risen on a level, a threat to the town
    Band,         // a group of unique monsters, each killed once
    MonsterItems, // items the target monsters drop
    LevelItems,   // items lying on the quest level
    TownTrouble,  // the town's supplies or folk poisoned, petrified or sick
    Npc,          // an NPC out in the world to rescue, escort, reach or meet
    Renegade,     // a recruit turned renegade, and its attack on the town
    Revenge,      // a death avenged on its killer
    Covenant,     // crystals, influence or a guard that a covenant gains or loses at once
    Town,         // the town trapped, attacked, besieged, robbed or joined by a new NPC
    Faction,      // factions at war, or one monster's grudge against another kind
    Place,        // a level to clear or scout, a treasure to dig up
    Tutorial,     // the tutorial's steps
    Trigger,      // a trigger fired in the world
};

// Facts of a kind, as bits of QuestKind::traits.
enum QuestTrait : uint8_t {
    // The details draw a line of the definition's TextList (the text index).
    kQuestTraitTextLine = 1 << 0,
    // The description names its place without a label.
    kQuestTraitUnlabelledPlace = 1 << 1,
    // The actors fade out when the game quest is cleaned up.
    kQuestTraitFadesOnCleanUp = 1 << 2,
    // A player rescues the entity the quest protects.
    kQuestTraitRescue = 1 << 3,
};

// The monster types no other quest may take while this one runs.
enum class QuestClaim : uint8_t { Nothing, Target, Goals };

// When another quest of the kind and definition describes the same thing.
enum class QuestSameness : uint8_t { Always, SameNpc, SameTarget, SameLevel };

// Whose death fails the quest: the game quest's actor, or that actor and any
// monster of the definition's DefaultMonster type (Quest::isForNpc).
enum class QuestCharge : uint8_t { Nothing, Actor, Npc };

// A text part with the translation key the row gives it; a part that reads the
// definition's TextList line takes that line when the row has no key.
struct QuestTitlePart {
    void (*append)(QuestBase& quest, const char* key, bool plain, String& title) = nullptr;
    const char* key = nullptr;
};
struct QuestStoryPart {
    // True when the story ends with a blank line.
    bool (*tell)(QuestStory& story, const char* key) = nullptr;
    const char* key = nullptr;
};
// World-event news of a follow-up: the token of the key with the event's
// monsters (plural) and first quest level.
struct QuestNewsPart {
    String (*make)(const char* key, const String& monsters, const String& firstLevel) = nullptr;
    const char* key = nullptr;
};

struct QuestKind {
    QuestType type = kQuestTypeNone;
    QuestFamily family = QuestFamily::None;

    // ----- Facts -----
    uint8_t traits = 0;
    QuestClaim claims = QuestClaim::Nothing;
    QuestSameness sameness = QuestSameness::Always;
    QuestCharge protects = QuestCharge::Nothing;
    // The last line of the description.
    const char* failConditions = nullptr;

    // ----- The shared state, the same on the server and in the client -----
    // Draws of stream 3 after the NPC index and before the text line.
    void (*roll)(QuestBase& quest) = nullptr;
    // Counts, goals and rewards; nothing but a boss's rewards without one.
    void (*targets)(QuestBase& quest) = nullptr;
    // The quest levels when the definition is no boss; by the monster level otherwise.
    void (*levels)(QuestBase& quest) = nullptr;
    // Without one the kill title (or nothing for a boss definition).
    QuestTitlePart title{};
    // Without one the kill line.
    QuestStoryPart story{};
    // Without one the kill progress; the item kinds have theirs by their sets.
    String (*progress)(QuestBase& quest, bool full, int remaining) = nullptr;

    // ----- The server's quest -----
    // The first half of the set-up: what a new quest is about.
    void (*choose)(Quest& quest, Quest* source) = nullptr;
    // The second half: what it puts into the world, also after a load. Without
    // one a boss definition spawns its boss.
    void (*spawn)(Quest& quest, const QuestSpawn& spawn) = nullptr;
    // The kind's goals in the step; true when the step ends there.
    bool (*step)(Quest& quest, Player* player, int index) = nullptr;
    // The news of a game quest whose time ran out while its actor was there.
    void (*lateNews)(Quest& quest, const Actor& late) = nullptr;
    // A death told to the quest; without one a death of its charge fails it.
    void (*killed)(Quest& quest, const QuestKill& kill) = nullptr;
    // The news of the charge's death.
    void (*deathNews)(Quest& quest, const QuestKill& kill, const String& npc) = nullptr;
    // The news of a kill a rival covenant stole; without one the monster's.
    void (*rivalNews)(Quest& quest, const String& rival) = nullptr;
    // What solving undoes; without one a level-item kind's items go.
    void (*solved)(Quest& quest) = nullptr;
    // The announcement of a new game quest; false sends the plain title.
    bool (*announce)(Quest& quest, const QuestAnnouncement& parts, String& text) = nullptr;

    // ----- The world events' news -----
    // After the event has made a town attack, siege, assassin or kidnapping.
    QuestNewsPart townAttackNews{};
    QuestNewsPart siegeNews{};
    QuestNewsPart assassinNews{};
    QuestNewsPart kidnapNews{};
    // What the NPCs gathering the quest's items tell; outcome is "Success", "Failure" or "Rescue".
    void (*gatherNews)(Quest& quest, const char* outcome, const String& who) = nullptr;

    bool has(QuestTrait trait) const { return (traits & trait) != 0; }
};

// The row of the kind; the None row for a value outside the kinds.
const QuestKind& questKind(QuestType type);
// Every row, in kind order.
std::span<const QuestKind> questKinds();
