// The parts the rows of QuestKinds.cpp name, by the frame that runs them, and
// what the frames hand them. Each part is defined beside its frame (the file
// named at its group) and serves the kinds whose rows name it.
#pragma once

#include "engine/core/String.h"
#include "game/quests/QuestKinds.h"

// These three are named here by pointer or reference alone, so a forward declaration is enough. A
// source that defines a part and reaches into them has to include their full definitions.
// QuestStory, Player and Actor are also used below and reach this header through its includes.
class Entity;
class Quest;
class QuestBase;

// What a spawn part is told: the set-up's mode and source, and what the frame
// read of the quest before any part ran.
struct QuestSpawn {
    // Tells a set-up that loads a quest from one that makes it. A part that reads source has to
    // look here, or test the pointer, before it does.
    bool loading = false;
    // Null when loading.
    Quest* source = nullptr;
    // A copy taken before the parts run, so it does not follow when a part changes the quest.
    bool complete = false;
    // The first quest level.
    int levelA = -1;
};

// A death told to a game quest.
struct QuestKill {
    Entity* victim = nullptr;
    // Null for none.
    Entity* killer = nullptr;
    // The game quest's index, to finish it after it may be gone.
    int index = -1;
    // The victim is the game quest's actor.
    bool actorDied = false;
    // The quest's monster: coloured, singular.
    String m;
};

// The names an announcement may take: the quest's monster coloured (singular,
// with its kind, plural) and its first quest level.
struct QuestAnnouncement {
    // The frame hands the same set of names to whichever announce part the row has, and the part
    // picks those its text needs.
    String m;
    String mKind;
    String mPlural;
    String first;
};

namespace quest_parts {

// ----- Details and targets (QuestBase.cpp) -----

void rollRecruitLevel(QuestBase& quest);
// Rolled for town traps and for sieges. The recruit's row is the one that rolls a level instead.
void rollCount(QuestBase& quest);

// Serves plain kill quests, recruits, uprisings and the story's armies, so a change here reaches
// all of those.
void targetsCountedKill(QuestBase& quest);
// The war against barbarians has targets of its own although it shares chooseUprising with the
// uprising.
void targetsBarbarians(QuestBase& quest);
// Each row that names this part also claims QuestClaim::Target. A new row for a single named
// monster should weigh both together.
void targetsOneUnique(QuestBase& quest);
// The three rows with this part also share QuestClaim::Goals, progressBand and bandKilled. The
// goals laid here are therefore what those parts have to cope with, whatever choose part came
// before.
void targetsBand(QuestBase& quest);
// Shared across families: rescues, deliveries, escorts, renegades, thieves, scouts, scouted places
// and triggers all name it, so it cannot lean on what one of those kinds holds.
void targetsOne(QuestBase& quest);
void targetsRewardsOnly(QuestBase& quest);
// Named by the nullifier's row alone, which still reports through progressMonsterItems. The target
// made here must therefore suit that part as well.
void targetsOneItem(QuestBase& quest);
void targetsClearLevel(QuestBase& quest);
void targetsMonsterQuest(QuestBase& quest);
void targetsHouse(QuestBase& quest);
void targetsQuestGivers(QuestBase& quest);
void targetsVendors(QuestBase& quest);
// Goes with progressMonsterItems in each row that names it: the monster item kinds, deadly poison,
// petrify and plague.
void targetsMonsterItems(QuestBase& quest);
// Goes with progressLevelItems in each row that names it: the level item kinds, the story's items
// and the poisoned supply.
void targetsLevelItems(QuestBase& quest);

void levelsEscort(QuestBase& quest);
// Used by the kinds that come to the town: assassins, town attacks, thieves and monster scouts.
void levelsTown(QuestBase& quest);
void levelsSiege(QuestBase& quest);

// ----- Titles and progress (QuestText.cpp) -----

void titlePlain(QuestBase& quest, const char* key, bool plain, String& title);
// A title part hands back its text through title and returns nothing. A row can name one without a
// key, as it does for titleRecruit.
void titleMonsterItems(QuestBase& quest, const char* key, bool plain, String& title);
void titleMonsterAndItem(QuestBase& quest, const char* key, bool plain, String& title);
void titleDeadlyPoison(QuestBase& quest, const char* key, bool plain, String& title);
void titleNpcText(QuestBase& quest, const char* key, bool plain, String& title);
void titleItems(QuestBase& quest, const char* key, bool plain, String& title);
void titleTextLine(QuestBase& quest, const char* key, bool plain, String& title);
void titleMonster(QuestBase& quest, const char* key, bool plain, String& title);
void titleTwoMonsters(QuestBase& quest, const char* key, bool plain, String& title);
void titleMonsterNamedTwice(QuestBase& quest, const char* key, bool plain, String& title);
void titleKindName(QuestBase& quest, const char* key, bool plain, String& title);
void titleMonstersPlural(QuestBase& quest, const char* key, bool plain, String& title);
void titleLevelCount(QuestBase& quest, const char* key, bool plain, String& title);
void titleListedOrLevel(QuestBase& quest, const char* key, bool plain, String& title);
void titleListedOrNpc(QuestBase& quest, const char* key, bool plain, String& title);
void titleNpcName(QuestBase& quest, const char* key, bool plain, String& title);
void titleRevenge(QuestBase& quest, const char* key, bool plain, String& title);
void titleKidnapping(QuestBase& quest, const char* key, bool plain, String& title);
void titleDelivery(QuestBase& quest, const char* key, bool plain, String& title);
void titleRecruit(QuestBase& quest, const char* key, bool plain, String& title);
void titleBoss(QuestBase& quest, const char* key, bool plain, String& title);

String progressMonsterItems(QuestBase& quest, bool full, int remaining);
String progressLevelItems(QuestBase& quest, bool full, int remaining);
String progressBand(QuestBase& quest, bool full, int remaining);
String progressClearLevel(QuestBase& quest, bool full, int remaining);
// Not the same as leaving the field unset: the hunts name this part, while rows such as the plain
// kill quest name no progress part at all.
String progressNone(QuestBase& quest, bool full, int remaining);

// ----- Stories (QuestDescription.cpp) -----

bool storyPlain(QuestStory& story, const char* key);
// Several story parts serve rows with a key and rows without one. storyItems, for example, gets
// "QuestTextVoskGraves" from one row and no key from the level item rows, so such a part has to
// handle both.
bool storyEmptyArguments(QuestStory& story, const char* key);
bool storyKill(QuestStory& story, const char* key);
bool storyRecruit(QuestStory& story, const char* key);
bool storyBoss(QuestStory& story, const char* key);
bool storyBossWithViewer(QuestStory& story, const char* key);
bool storyMonster(QuestStory& story, const char* key);
bool storyMonsterWithKind(QuestStory& story, const char* key);
bool storyMonsterNamedTwice(QuestStory& story, const char* key);
bool storyVoskScout(QuestStory& story, const char* key);
bool storyKindName(QuestStory& story, const char* key);
bool storyMonstersPlural(QuestStory& story, const char* key);
bool storyUprising(QuestStory& story, const char* key);
// Tells the armies of Vosk and Morrat; the Quellin army has the same kind of row but uses
// storyMonsterCount.
bool storyArmy(QuestStory& story, const char* key);
bool storyMonsterCount(QuestStory& story, const char* key);
bool storyBand(QuestStory& story, const char* key);
bool storyPlainBand(QuestStory& story, const char* key);
bool storyMeeting(QuestStory& story, const char* key);
bool storyMonsterItems(QuestStory& story, const char* key);
bool storyNullifier(QuestStory& story, const char* key);
// Deadly poison and petrify share this part and differ by the key their rows hand it.
bool storyAfflictedNpc(QuestStory& story, const char* key);
bool storyItems(QuestStory& story, const char* key);
bool storySupply(QuestStory& story, const char* key);
// Named by the siege, whose row also names rollCount.
bool storyCount(QuestStory& story, const char* key);
bool storyKidnapping(QuestStory& story, const char* key);
bool storyNpcName(QuestStory& story, const char* key);
bool storyEscort(QuestStory& story, const char* key);
bool storyClearLevel(QuestStory& story, const char* key);
bool storyLevel(QuestStory& story, const char* key);
bool storyRenegade(QuestStory& story, const char* key);
bool storyGhostRevenge(QuestStory& story, const char* key);
bool storyRevenge(QuestStory& story, const char* key);
bool storyMonsterQuest(QuestStory& story, const char* key);
bool storyHouse(QuestStory& story, const char* key);
bool storyTalkToQuestGivers(QuestStory& story, const char* key);
bool storyTalkToVendors(QuestStory& story, const char* key);

// ----- Choices (QuestSetup.cpp) -----

void chooseKill(Quest& quest, Quest* source);
void chooseMonsterItems(Quest& quest, Quest* source);
// Serves the story's kinds: its hunts, its armies and the nullifier.
void chooseDefaultMonster(Quest& quest, Quest* source);
void chooseUnique(Quest& quest, Quest* source);
// Serves both the uprising and the war against barbarians, whose targets come from different
// parts.
void chooseUprising(Quest& quest, Quest* source);
void chooseScout(Quest& quest, Quest* source);
void chooseSiege(Quest& quest, Quest* source);
void chooseTownAttack(Quest& quest, Quest* source);
// Serves both revenge kinds, which then part ways at spawnGhost and spawnAvenger and meet again at
// revengeKilled.
void chooseRevenge(Quest& quest, Quest* source);
void chooseBand(Quest& quest, Quest* source);
// Its row goes on to spawnBand, as the row with chooseBand does. Both choices therefore have to
// leave the quest in a form that spawnBand can use.
void chooseBellamBand(Quest& quest, Quest* source);
void chooseMeeting(Quest& quest, Quest* source);
void chooseWar(Quest& quest, Quest* source);
void chooseMonsterQuest(Quest& quest, Quest* source);
void chooseDeadlyPoison(Quest& quest, Quest* source);
void choosePetrify(Quest& quest, Quest* source);
void choosePlague(Quest& quest, Quest* source);
void chooseEscort(Quest& quest, Quest* source);
void chooseThief(Quest& quest, Quest* source);
void chooseKidnapping(Quest& quest, Quest* source);
void chooseRenegade(Quest& quest, Quest* source);
void chooseRenegadeAttack(Quest& quest, Quest* source);

// ----- Spawns (QuestSpawn.cpp) -----

void spawnLevelItems(Quest& quest, const QuestSpawn& spawn);
void spawnPoisonedNpc(Quest& quest, const QuestSpawn& spawn);
void spawnPetrifiedNpc(Quest& quest, const QuestSpawn& spawn);
void spawnRecruit(Quest& quest, const QuestSpawn& spawn);
// Used by the story's hunts and by the nullifier. The hunts pair it with huntedKilled, but the
// nullifier's row has no killed part, since it counts an item.
void spawnHunted(Quest& quest, const QuestSpawn& spawn);
void spawnSpotted(Quest& quest, const QuestSpawn& spawn);
void spawnAssassin(Quest& quest, const QuestSpawn& spawn);
// The scout spawns through its own part but ends in huntedKilled like the story's hunts.
void spawnScout(Quest& quest, const QuestSpawn& spawn);
void spawnRenegade(Quest& quest, const QuestSpawn& spawn);
void spawnRenegadeAttack(Quest& quest, const QuestSpawn& spawn);
void spawnGhost(Quest& quest, const QuestSpawn& spawn);
void spawnAvenger(Quest& quest, const QuestSpawn& spawn);
void spawnBand(Quest& quest, const QuestSpawn& spawn);
void spawnMeeting(Quest& quest, const QuestSpawn& spawn);
void spawnRescueNpc(Quest& quest, const QuestSpawn& spawn);
// Its row protects the actor but names neither fail conditions nor a deathNews part, unlike the
// row of spawnRescueNpc.
void spawnBellamRescue(Quest& quest, const QuestSpawn& spawn);
void spawnEscort(Quest& quest, const QuestSpawn& spawn);
void spawnDelivery(Quest& quest, const QuestSpawn& spawn);
void spawnWanderingVendor(Quest& quest, const QuestSpawn& spawn);
void spawnKidnapping(Quest& quest, const QuestSpawn& spawn);
// The four crystal and influence parts and spawnGuardBreaksFree are the only part their rows name,
// so the whole effect of such an event has to happen in here.
void spawnCrystalGain(Quest& quest, const QuestSpawn& spawn);
void spawnCrystalLoss(Quest& quest, const QuestSpawn& spawn);
void spawnInfluenceGain(Quest& quest, const QuestSpawn& spawn);
void spawnInfluenceLoss(Quest& quest, const QuestSpawn& spawn);
void spawnGuardBreaksFree(Quest& quest, const QuestSpawn& spawn);
void spawnMonsterQuest(Quest& quest, const QuestSpawn& spawn);
void spawnTreasureChest(Quest& quest, const QuestSpawn& spawn);
void spawnSupply(Quest& quest, const QuestSpawn& spawn);
void spawnNewNpc(Quest& quest, const QuestSpawn& spawn);
void spawnTownAttack(Quest& quest, const QuestSpawn& spawn);
void spawnThief(Quest& quest, const QuestSpawn& spawn);
void spawnTraps(Quest& quest, const QuestSpawn& spawn);
void spawnSiege(Quest& quest, const QuestSpawn& spawn);

// ----- The step (QuestUpdate.cpp) -----

bool stepScout(Quest& quest, Player* player, int index);
bool stepEscort(Quest& quest, Player* player, int index);
bool stepMeeting(Quest& quest, Player* player, int index);
// The tutorial's steps reach their rows as plain function pointers through tutorialKind, so their
// signature has to match that parameter as well as the field in QuestKind.
bool stepEquipWeapon(Quest& quest, Player* player, int index);
bool stepGetQuest(Quest& quest, Player* player, int index);
bool stepInvestigateHouse(Quest& quest, Player* player, int index);
bool stepTalkToQuestGivers(Quest& quest, Player* player, int index);
bool stepTalkToVendors(Quest& quest, Player* player, int index);

// The late parts get the actor read-only and tell what became of it; only the recruit and deadly
// poison rows name one.
void lateRecruit(Quest& quest, const Actor& late);
void lateDeadlyPoison(Quest& quest, const Actor& late);

// ----- Deaths (QuestKills.cpp) -----

void huntedKilled(Quest& quest, const QuestKill& kill);
void spottedKilled(Quest& quest, const QuestKill& kill);
void assassinKilled(Quest& quest, const QuestKill& kill);
void renegadeKilled(Quest& quest, const QuestKill& kill);
void revengeKilled(Quest& quest, const QuestKill& kill);
// Runs for all three band kinds, so it has to hold for bands chosen by chooseBand,
// chooseBellamBand and chooseMeeting alike.
void bandKilled(Quest& quest, const QuestKill& kill);
void townAttackKilled(Quest& quest, const QuestKill& kill);
void thiefKilled(Quest& quest, const QuestKill& kill);
void siegeKilled(Quest& quest, const QuestKill& kill);

// These parts also get the name of the one who died. Each row that names one also sets protects,
// but not the other way round: the monster quest, the wandering vendor and the Bellam rescue
// protect an actor without such news.
void rescueNpcDied(Quest& quest, const QuestKill& kill, const String& npc);
void deliveryNpcDied(Quest& quest, const QuestKill& kill, const String& npc);
void escortedNpcDied(Quest& quest, const QuestKill& kill, const String& npc);
void poisonedNpcDied(Quest& quest, const QuestKill& kill, const String& npc);
void petrifiedNpcDied(Quest& quest, const QuestKill& kill, const String& npc);
void kidnappedNpcDied(Quest& quest, const QuestKill& kill, const String& npc);
void recruitDied(Quest& quest, const QuestKill& kill, const String& npc);

// Shared by the renegade and the renegade attack, as renegadeKilled is.
void renegadeRivalNews(Quest& quest, const String& rival);
void thiefRivalNews(Quest& quest, const String& rival);
void scoutRivalNews(Quest& quest, const String& rival);

// ----- Outcomes (QuestOutcomes.cpp) -----

void solvedRevenge(Quest& quest);
// Each of the four town troubles has a solved part of its own, while the two revenge kinds share
// solvedRevenge.
void solvedPoisonCured(Quest& quest);
void solvedPetrifyCured(Quest& quest);
void solvedSupply(Quest& quest);
void solvedPlague(Quest& quest);

// ----- Announcements (QuestAnnounce.cpp) -----

bool announcePlain(Quest& quest, const QuestAnnouncement& parts, String& text);
// An announce part writes to text and gets no key, because the key follows from the kind's name. A
// part shared by several kinds, such as announceNpc, can thus still give each its own text.
bool announceRecruit(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceMonsterAt(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceMonsterWithKind(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceKindName(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceMonstersAt(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceMonsters(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceMeeting(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceWar(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceNpc(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceEscort(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceKidnapping(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceLevel(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceTextLine(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceMonsterItems(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceLevelItems(Quest& quest, const QuestAnnouncement& parts, String& text);
bool announceSiege(Quest& quest, const QuestAnnouncement& parts, String& text);

// ----- World-event news (QuestWorldEvents.cpp) -----

String newsPlain(const char* key, const String& monsters, const String& firstLevel);
// News parts get two names and a key but no quest, so a text that needs more cannot be made
// without changing the signature for all three.
String newsMonsters(const char* key, const String& monsters, const String& firstLevel);
String newsMonstersAt(const char* key, const String& monsters, const String& firstLevel);

// The gather parts belong to the item quests for the town and the smiths. The story's item rows
// leave gatherNews unset.
void gatherLevelItems(Quest& quest, const char* outcome, const String& who);
void gatherMonsterItems(Quest& quest, const char* outcome, const String& who);

} // namespace quest_parts
