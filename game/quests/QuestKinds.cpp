/*
 * Holds one compile-time table that says, for each quest kind, its facts and the functions to run
 * for it at each stage. Small constexpr builders make the rows of kinds that differ only in type,
 * texts or a part, and the others are written out in the table. Two compile-time checks tie a
 * row's position to its kind's value, which lets the lookup index the table directly. A lookup
 * with a value out of range lands on the row of the none kind. The table is constant and static,
 * so callers share its rows without copies and need no set-up call.
 */
#include "game/quests/QuestKinds.h"

#include <iterator>

#include "game/quests/QuestKindParts.h"

namespace {

using namespace quest_parts;

// Laid out by hand: a row's first lines hold the kind and its facts, the next
// its parts in the order of QuestKind, the last the news of its world events.
// clang-format off

// ----- Rows that the kinds of a family share but for their texts -----

// The boss of a section, spawned at its end and killed once.
constexpr QuestKind bossKind(QuestType type, const char* titleKey, QuestStoryPart story)
{
    // The title part is fixed and just its key varies, but the story comes as a pair of part and
    // key, because Bellam is told by storyBossWithViewer and the other bosses by storyBoss. The
    // row names no targets, choose, spawn or killed part, so those fields keep the defaults of
    // QuestKind. Designated initializers must follow the order in which QuestKind declares its
    // fields; moving a field there means reordering the rows here, or the build fails.
    return {.type = type, .family = QuestFamily::Boss, .claims = QuestClaim::Target,
            .title = {titleBoss, titleKey}, .story = story};
}

// A named monster of the story, spawned on its level and killed once.
constexpr QuestKind storyHuntKind(QuestType type, QuestTitlePart title, QuestStoryPart story)
{
    // Title and story both come as pairs because the four hunts mix them: the Vosk scout uses
    // titleMonster with storyVoskScout, Bellam's partner titleMonster with storyMonster, and the
    // Morrat guard and Quellin mage use the parts that name the monster twice. The claim on the
    // target belongs with targetsOneUnique, as in the other rows for a single named monster. No
    // text line trait is set, so each caller has to give its story a key. The monster scout has
    // its own row, since it claims nothing and spawns by another part.
    return {.type = type, .family = QuestFamily::Hunt, .claims = QuestClaim::Target, .targets = targetsOneUnique,
            .title = title, .story = story, .progress = progressNone,
            .choose = chooseDefaultMonster, .spawn = spawnHunted, .killed = huntedKilled};
}

// An army of the story risen on its level, which attacks (and may besiege) the town.
constexpr QuestKind storyArmyKind(QuestType type, const char* titleKey, QuestStoryPart story,
                                  const char* townAttackKey, const char* siegeKey)
{
    // The town attack key is taken as it comes, so a caller must give one. The siege key may be
    // null for an army that does not besiege. The Morrat horde passes nullptr and gets an empty
    // QuestNewsPart, while the Vosk army gets newsMonsters with "QuestEventSiegeVoskArmy". Without
    // that choice, the horde's row would hold newsMonsters with a null key, and a test of the part
    // alone would take it for a kind that has siege news.
    return {.type = type, .family = QuestFamily::Horde, .targets = targetsCountedKill,
            .title = {titleKindName, titleKey}, .story = story, .choose = chooseDefaultMonster,
            .townAttackNews = {newsMonsters, townAttackKey},
            .siegeNews = siegeKey ? QuestNewsPart{newsMonsters, siegeKey} : QuestNewsPart{}};
}

// Items the target monsters drop, for the town or for a smith.
constexpr QuestKind monsterItemsKind(QuestType type)
{
    // Makes three rows, for the town, the armorsmith and the weaponsmith, which differ in nothing
    // but the type; an edit here changes all three. They share one title key, but their
    // announcements can still differ because that key is built from the kind's name. The story has
    // no key, which goes with kQuestTraitTextLine: the text is the definition's own line. There is
    // a choose part for the monster but no spawn part, as the items come from kills. Two such
    // quests count as the same by their target.
    return {.type = type, .family = QuestFamily::MonsterItems, .traits = kQuestTraitTextLine,
            .sameness = QuestSameness::SameTarget, .targets = targetsMonsterItems,
            .title = {titleMonsterItems, "QuestTitleMonsterQuestItem"}, .story = {storyMonsterItems},
            .progress = progressMonsterItems, .choose = chooseMonsterItems,
            .announce = announceMonsterItems, .gatherNews = gatherMonsterItems};
}

// Items lying on the quest level, the definition's or the area's, for the town or for a smith.
constexpr QuestKind levelItemsKind(QuestType type)
{
    // The counterpart of monsterItemsKind for items that lie about: it has a spawn part to place
    // them and no choose part, since no monster has to be picked. Sameness goes by level instead
    // of target for the same reason. The two traits are separate flags joined with a bitwise or,
    // so one can be dropped without touching the other. Three rows come from here, for the town
    // and the two smiths, and an edit reaches all of them.
    return {.type = type, .family = QuestFamily::LevelItems,
            .traits = kQuestTraitTextLine | kQuestTraitUnlabelledPlace, .sameness = QuestSameness::SameLevel,
            .targets = targetsLevelItems, .title = {titleItems, "QuestTitleLevelQuestItem"}, .story = {storyItems},
            .progress = progressLevelItems, .spawn = spawnLevelItems,
            .announce = announceLevelItems, .gatherNews = gatherLevelItems};
}

// The story's items on a level, only the definition's.
constexpr QuestKind storyItemsKind(QuestType type, const char* titleKey, const char* storyKey)
{
    // Uses the same targets, progress and spawn parts as levelItemsKind, so changes to those parts
    // show up here too. It differs by its own title and story keys, and for that reason leaves out
    // kQuestTraitTextLine. Sameness, announce and gatherNews are also unset, so these quests have
    // no part for gathering news. The Vosk graves and the Morrat item are the two rows made here.
    return {.type = type, .family = QuestFamily::LevelItems, .traits = kQuestTraitUnlabelledPlace,
            .targets = targetsLevelItems, .title = {titleItems, titleKey}, .story = {storyItems, storyKey},
            .progress = progressLevelItems, .spawn = spawnLevelItems};
}

// What befalls an active covenant at once, as the event is made.
constexpr QuestKind covenantEventKind(QuestType type, void (*spawn)(Quest&, const QuestSpawn&))
{
    // The spawn part is the whole of such a kind: the row has no title, story, targets or progress
    // to show or track. The crystal and influence events and the guard who breaks free are made
    // here. A part given here is handed a QuestSpawn, whose loading flag lets it tell a restored
    // event from a new one before it changes the covenant.
    return {.type = type, .family = QuestFamily::Covenant, .spawn = spawn};
}

// A step of the tutorial: its title and text are the keys "QuestTitle" and
// "QuestText" with the kind's name.
constexpr QuestKind tutorialKind(QuestType type, void (*targets)(QuestBase&), const char* titleKey,
                                 QuestStoryPart story, bool (*step)(Quest&, Player*, int))
{
    // The title part is always titlePlain, while the targets, the story and the step vary. The
    // step may be null: the rows for using a slot and for the covenant trade pass nullptr, so code
    // that runs steps has to test the field before it calls it. Targets and step are passed as
    // plain function pointers, so a part with the wrong signature fails to compile here.
    return {.type = type, .family = QuestFamily::Tutorial, .targets = targets,
            .title = {titlePlain, titleKey}, .story = story, .step = step};
}
// Builds the type and both text keys from one name, so the three cannot drift apart.
// TutorialUseSlot, for example, gives kQuestTypeTutorialUseSlot, "QuestTitleTutorialUseSlot" and
// "QuestTextTutorialUseSlot". Renaming a kind therefore also changes the keys its texts are looked
// up by, and the texts have to be renamed with it. The braces around the story stand in the
// macro's body because a comma inside braces in an argument would split that argument in two. The
// macro is undefined right after the table.
#define GV_TUTORIAL_KIND(name, targets, tell, step) \
    tutorialKind(kQuestType##name, targets, "QuestTitle" #name, {tell, "QuestText" #name}, step)

// ----- The table -----

// One row per kind, in kind order. A story part whose row has no key tells the
// definition's TextList line; an announcement's key is "QuestAnnounce" and the
// kind's name.
constexpr QuestKind kKinds[] = {
    {.type = kQuestTypeNone, .family = QuestFamily::None},
    bossKind(kQuestTypeBossKnight, "QuestTitleVosk", {storyBoss, "QuestTextVosk"}),
    bossKind(kQuestTypeBossLord, "QuestTitleBellam", {storyBossWithViewer, "QuestTextBellam"}),
    bossKind(kQuestTypeBossPrince, "QuestTitleMorrat", {storyBoss, "QuestTextMorrat"}),
    bossKind(kQuestTypeBossKing, "QuestTitleQuellin", {storyBoss, "QuestTextQuellin"}),
    {.type = kQuestTypeKillMonsters, .family = QuestFamily::Kill, .traits = kQuestTraitTextLine,
     .targets = targetsCountedKill, .story = {storyKill}, .choose = chooseKill},
    {.type = kQuestTypeUniqueMonsterSpotted, .family = QuestFamily::Hunt,
     .traits = kQuestTraitTextLine | kQuestTraitFadesOnCleanUp, .claims = QuestClaim::Target,
     .targets = targetsOneUnique, .story = {storyMonsterWithKind}, .progress = progressNone, .choose = chooseUnique,
     .spawn = spawnSpotted, .killed = spottedKilled, .announce = announceMonsterAt},
    {.type = kQuestTypeAssassin, .family = QuestFamily::Hunt, .traits = kQuestTraitTextLine,
     .claims = QuestClaim::Target,
     .targets = targetsOneUnique, .levels = levelsTown, .story = {storyMonsterWithKind}, .progress = progressNone,
     .choose = chooseUnique, .spawn = spawnAssassin, .killed = assassinKilled, .announce = announceMonsterWithKind},
    monsterItemsKind(kQuestTypeMonsterQuestItem),
    levelItemsKind(kQuestTypeLevelQuestItem),
    {.type = kQuestTypeTownTraps, .family = QuestFamily::Town,
     .roll = rollCount, .spawn = spawnTraps, .announce = announcePlain},
    {.type = kQuestTypeRecruit, .family = QuestFamily::Kill, .protects = QuestCharge::Actor,
     .failConditions = "$$FailConditionsRecruit$$",
     .roll = rollRecruitLevel, .targets = targetsCountedKill, .title = {titleRecruit}, .story = {storyRecruit},
     .choose = chooseKill, .spawn = spawnRecruit, .lateNews = lateRecruit, .deathNews = recruitDied,
     .announce = announceRecruit},
    {.type = kQuestTypeKillMonsterGroup, .family = QuestFamily::Band, .traits = kQuestTraitTextLine,
     .claims = QuestClaim::Goals,
     .targets = targetsBand, .title = {titleMonster, "QuestTitleMonsterGroup"}, .story = {storyBand},
     .progress = progressBand, .choose = chooseBand, .spawn = spawnBand, .killed = bandKilled,
     .announce = announceMonsterAt},
    {.type = kQuestTypeRescueNpc, .family = QuestFamily::Npc,
     .traits = kQuestTraitTextLine | kQuestTraitFadesOnCleanUp | kQuestTraitRescue, .protects = QuestCharge::Npc,
     .failConditions = "$$FailConditionsRescue$$",
     .targets = targetsOne, .title = {titleListedOrNpc, "QuestTitleRescueNpc"}, .story = {storyNpcName},
     .spawn = spawnRescueNpc, .deathNews = rescueNpcDied, .announce = announceNpc},
    {.type = kQuestTypeClearLevel, .family = QuestFamily::Place,
     .traits = kQuestTraitTextLine | kQuestTraitUnlabelledPlace, .sameness = QuestSameness::SameLevel,
     .targets = targetsClearLevel, .title = {titleLevelCount, "QuestTitleClearLevel"}, .story = {storyClearLevel},
     .progress = progressClearLevel},
    {.type = kQuestTypeScoutLocation, .family = QuestFamily::Place,
     .traits = kQuestTraitTextLine | kQuestTraitUnlabelledPlace, .sameness = QuestSameness::SameLevel,
     .targets = targetsOne, .title = {titleListedOrLevel, "QuestTitleScoutLocation"}, .story = {storyLevel},
     .progress = progressNone, .step = stepScout},
    {.type = kQuestTypeDelivery, .family = QuestFamily::Npc,
     .traits = kQuestTraitTextLine | kQuestTraitFadesOnCleanUp, .protects = QuestCharge::Actor,
     .failConditions = "$$FailConditionsDelivery$$",
     .targets = targetsOne, .title = {titleDelivery, "QuestTitleDelivery"}, .story = {storyNpcName},
     .spawn = spawnDelivery, .deathNews = deliveryNpcDied, .announce = announceNpc},
    covenantEventKind(kQuestTypeCrystalGain, spawnCrystalGain),
    covenantEventKind(kQuestTypeCrystalLoss, spawnCrystalLoss),
    covenantEventKind(kQuestTypeInfluenceGain, spawnInfluenceGain),
    covenantEventKind(kQuestTypeInfluenceLoss, spawnInfluenceLoss),
    {.type = kQuestTypeUprising, .family = QuestFamily::Horde, .traits = kQuestTraitTextLine,
     .targets = targetsCountedKill, .title = {titleKindName, "QuestTitleUprising"}, .story = {storyUprising},
     .choose = chooseUprising, .announce = announceMonstersAt,
     .townAttackNews = {newsMonstersAt, "QuestEventTownAttackUprising"},
     .siegeNews = {newsMonstersAt, "QuestEventSiegeUprising"}},
    {.type = kQuestTypeRenegade, .family = QuestFamily::Renegade, .traits = kQuestTraitTextLine,
     .targets = targetsOne, .title = {titleNpcName, "QuestTitleRenegade"}, .story = {storyRenegade},
     .progress = progressNone, .choose = chooseRenegade, .spawn = spawnRenegade, .killed = renegadeKilled,
     .rivalNews = renegadeRivalNews, .announce = announceNpc},
    {.type = kQuestTypeRenegadeAttack, .family = QuestFamily::Renegade, .traits = kQuestTraitTextLine,
     .targets = targetsOne, .title = {titleNpcName, "QuestTitleRenegade"}, .story = {storyRenegade},
     .progress = progressNone, .choose = chooseRenegadeAttack, .spawn = spawnRenegadeAttack,
     .killed = renegadeKilled, .rivalNews = renegadeRivalNews, .announce = announceNpc},
    {.type = kQuestTypeGhostRevenge, .family = QuestFamily::Revenge,
     .traits = kQuestTraitTextLine | kQuestTraitFadesOnCleanUp, .claims = QuestClaim::Target,
     .sameness = QuestSameness::SameTarget,
     .targets = targetsOneUnique, .title = {titleNpcName, "QuestTitleGhostRevenge"}, .story = {storyGhostRevenge},
     .progress = progressNone, .choose = chooseRevenge, .spawn = spawnGhost, .killed = revengeKilled,
     .solved = solvedRevenge},
    {.type = kQuestTypeRevenge, .family = QuestFamily::Revenge, .traits = kQuestTraitFadesOnCleanUp,
     .claims = QuestClaim::Target, .sameness = QuestSameness::SameTarget,
     .targets = targetsOneUnique, .title = {titleRevenge, "QuestTitleRevenge"},
     .story = {storyRevenge, "QuestTextRevenge"}, .progress = progressNone, .choose = chooseRevenge,
     .spawn = spawnAvenger, .killed = revengeKilled, .solved = solvedRevenge},
    {.type = kQuestTypeWar, .family = QuestFamily::Faction,
     .choose = chooseWar, .announce = announceWar},
    {.type = kQuestTypeEscort, .family = QuestFamily::Npc,
     .traits = kQuestTraitTextLine | kQuestTraitFadesOnCleanUp, .protects = QuestCharge::Actor,
     .failConditions = "$$FailConditionsRescue$$",
     .targets = targetsOne, .levels = levelsEscort, .title = {titleNpcName, "QuestTitleEscort"},
     .story = {storyEscort}, .progress = progressNone, .choose = chooseEscort, .spawn = spawnEscort,
     .step = stepEscort, .deathNews = escortedNpcDied, .announce = announceEscort},
    {.type = kQuestTypeTreasureMap, .family = QuestFamily::Place, .traits = kQuestTraitTextLine,
     .title = {titlePlain, "QuestTitleTreasureMap"}, .story = {storyPlain}, .progress = progressNone,
     .spawn = spawnTreasureChest, .announce = announceLevel},
    {.type = kQuestTypeMonsterQuest, .family = QuestFamily::Faction,
     .traits = kQuestTraitTextLine | kQuestTraitFadesOnCleanUp, .protects = QuestCharge::Actor,
     .targets = targetsMonsterQuest, .story = {storyMonsterQuest}, .choose = chooseMonsterQuest,
     .spawn = spawnMonsterQuest},
    {.type = kQuestTypePoisonedSupply, .family = QuestFamily::TownTrouble, .sameness = QuestSameness::SameNpc,
     .targets = targetsLevelItems, .title = {titleTextLine, "QuestTitlePoisonedSupply"},
     .story = {storySupply, "QuestTextPoisonedSupply"}, .progress = progressLevelItems, .spawn = spawnSupply,
     .solved = solvedSupply, .announce = announceTextLine},
    {.type = kQuestTypeDeadlyPoison, .family = QuestFamily::TownTrouble, .sameness = QuestSameness::SameNpc,
     .protects = QuestCharge::Actor,
     .targets = targetsMonsterItems, .title = {titleDeadlyPoison, "QuestTitleDeadlyPoison"},
     .story = {storyAfflictedNpc, "QuestTextDeadlyPoison"}, .progress = progressMonsterItems,
     .choose = chooseDeadlyPoison, .spawn = spawnPoisonedNpc, .lateNews = lateDeadlyPoison,
     .deathNews = poisonedNpcDied, .solved = solvedPoisonCured, .announce = announceNpc},
    {.type = kQuestTypePetrify, .family = QuestFamily::TownTrouble, .sameness = QuestSameness::SameNpc,
     .protects = QuestCharge::Actor,
     .targets = targetsMonsterItems, .title = {titleNpcText, "QuestTitlePetrify"},
     .story = {storyAfflictedNpc, "QuestTextPetrify"}, .progress = progressMonsterItems, .choose = choosePetrify,
     .spawn = spawnPetrifiedNpc, .deathNews = petrifiedNpcDied, .solved = solvedPetrifyCured,
     .announce = announceNpc},
    {.type = kQuestTypePlague, .family = QuestFamily::TownTrouble, .traits = kQuestTraitTextLine,
     .targets = targetsMonsterItems, .title = {titlePlain, "QuestTitlePlague"}, .story = {storyMonsterItems},
     .progress = progressMonsterItems, .choose = choosePlague, .solved = solvedPlague},
    {.type = kQuestTypeNewNpc, .family = QuestFamily::Town,
     .spawn = spawnNewNpc},
    {.type = kQuestTypeTownAttack, .family = QuestFamily::Town,
     .levels = levelsTown, .choose = chooseTownAttack, .spawn = spawnTownAttack, .killed = townAttackKilled,
     .townAttackNews = {newsPlain, "QuestEventTownAttackTownAttack"}},
    covenantEventKind(kQuestTypeGuardBreaksFree, spawnGuardBreaksFree),
    GV_TUTORIAL_KIND(TutorialEquipWeapon, targetsRewardsOnly, storyPlain, stepEquipWeapon),
    GV_TUTORIAL_KIND(TutorialUseSlot, targetsRewardsOnly, storyPlain, nullptr),
    GV_TUTORIAL_KIND(TutorialInvestigateHouse, targetsHouse, storyHouse, stepInvestigateHouse),
    GV_TUTORIAL_KIND(TutorialTalkToQuestGivers, targetsQuestGivers, storyTalkToQuestGivers, stepTalkToQuestGivers),
    GV_TUTORIAL_KIND(TutorialTalkToVendors, targetsVendors, storyTalkToVendors, stepTalkToVendors),
    GV_TUTORIAL_KIND(TutorialCovenantTrade, targetsRewardsOnly, storyPlain, nullptr),
    {.type = kQuestTypeThief, .family = QuestFamily::Town, .traits = kQuestTraitTextLine,
     .targets = targetsOne, .levels = levelsTown, .title = {titlePlain, "QuestTitleThief"}, .story = {storyPlain},
     .choose = chooseThief, .spawn = spawnThief, .killed = thiefKilled, .rivalNews = thiefRivalNews,
     .announce = announcePlain},
    {.type = kQuestTypeKidnapping, .family = QuestFamily::Npc, .traits = kQuestTraitTextLine | kQuestTraitRescue,
     .claims = QuestClaim::Target, .sameness = QuestSameness::SameNpc, .protects = QuestCharge::Actor,
     .failConditions = "$$FailConditionsRescue$$",
     .targets = targetsOne, .title = {titleKidnapping, "QuestTitleKindapping"}, .story = {storyKidnapping},
     .progress = progressNone, .choose = chooseKidnapping, .spawn = spawnKidnapping, .deathNews = kidnappedNpcDied,
     .announce = announceKidnapping},
    {.type = kQuestTypeSiege, .family = QuestFamily::Town, .traits = kQuestTraitTextLine,
     .roll = rollCount, .targets = targetsRewardsOnly, .levels = levelsSiege,
     .title = {titlePlain, "QuestTitleSiege"}, .story = {storyCount}, .choose = chooseSiege, .spawn = spawnSiege,
     .killed = siegeKilled, .announce = announceSiege},
    {.type = kQuestTypeWanderingVendor, .family = QuestFamily::Npc, .protects = QuestCharge::Actor,
     .spawn = spawnWanderingVendor},
    {.type = kQuestTypeMonsterScout, .family = QuestFamily::Hunt,
     .traits = kQuestTraitTextLine | kQuestTraitFadesOnCleanUp,
     .targets = targetsOne, .levels = levelsTown, .title = {titleKindName, "QuestTitleMonsterScout"},
     .story = {storyKindName}, .progress = progressNone, .choose = chooseScout, .spawn = spawnScout,
     .killed = huntedKilled, .rivalNews = scoutRivalNews, .announce = announceKindName,
     .townAttackNews = {newsPlain, "QuestEventTownAttackScout"},
     .assassinNews = {newsPlain, "QuestEventAssassinScout"}, .kidnapNews = {newsPlain, "QuestEventKidnapScout"}},
    monsterItemsKind(kQuestTypeArmorsmithMonsterQuestItem),
    monsterItemsKind(kQuestTypeWeaponsmithMonsterQuestItem),
    levelItemsKind(kQuestTypeArmorsmithLevelQuestItem),
    levelItemsKind(kQuestTypeWeaponsmithLevelQuestItem),
    storyHuntKind(kQuestTypeStoryKillVoskScout, {titleMonster, "QuestTitleKillVoskScout"},
                  {storyVoskScout, "QuestTextKillVoskScout"}),
    storyArmyKind(kQuestTypeStoryVoskArmy, "QuestTitleVoskArmy", {storyArmy, "QuestTextVoskArmy"},
                  "QuestEventTownAttackVoskArmy", "QuestEventSiegeVoskArmy"),
    storyItemsKind(kQuestTypeStoryVoskGraves, "QuestTitleVoskGraves", "QuestTextVoskGraves"),
    {.type = kQuestTypeStoryBellamOrvanDassel, .family = QuestFamily::Band, .claims = QuestClaim::Goals,
     .targets = targetsBand, .title = {titlePlain, "QuestTitleBellamOrvanDassel"},
     .story = {storyPlainBand, "QuestTextBellamOrvanDassel"}, .progress = progressBand, .choose = chooseBellamBand,
     .spawn = spawnBand, .killed = bandKilled},
    storyHuntKind(kQuestTypeStoryKillBellamPartner, {titleMonster, "QuestTitleKillBellamPartner"},
                  {storyMonster, "QuestTextKillBellamPartner"}),
    {.type = kQuestTypeStoryBellamRescue, .family = QuestFamily::Npc, .traits = kQuestTraitRescue,
     .protects = QuestCharge::Actor,
     .targets = targetsOne, .title = {titleNpcName, "QuestTitleBellamRescue"},
     .story = {storyNpcName, "QuestTextBellamRescue"}, .spawn = spawnBellamRescue},
    storyItemsKind(kQuestTypeStoryMorratFindItem, "QuestTitleMorratFindItem", "QuestTextMorratFindItem"),
    storyHuntKind(kQuestTypeStoryKillMorratGuard, {titleMonsterNamedTwice, "QuestTitleKillMorratGuard"},
                  {storyMonsterNamedTwice, "QuestTextKillMorratGuard"}),
    storyArmyKind(kQuestTypeStoryMorratHorde, "QuestTitleMorratHorde", {storyArmy, "QuestTextMorratHorde"},
                  "QuestEventTownAttackMorratHorde", nullptr),
    storyHuntKind(kQuestTypeStoryKillQuellinMage, {titleMonsterNamedTwice, "QuestTitleKillQuellinMage"},
                  {storyMonsterNamedTwice, "QuestTextKillQuellinMage"}),
    {.type = kQuestTypeStoryQuellinNullifier, .family = QuestFamily::MonsterItems,
     .targets = targetsOneItem, .title = {titleMonsterAndItem, "QuestTitleQuellinNullifier"},
     .story = {storyNullifier, "QuestTextQuellinNullifier"}, .progress = progressMonsterItems,
     .choose = chooseDefaultMonster, .spawn = spawnHunted},
    storyArmyKind(kQuestTypeStoryQuellinArmy, "QuestTitleQuellinArmy", {storyMonsterCount, "QuestTextQuellinArmy"},
                  "QuestEventTownAttackQuellinArmy", "QuestEventSiegeQuellinArmy"),
    {.type = kQuestTypeWarAgainstBarbarians, .family = QuestFamily::Horde, .traits = kQuestTraitTextLine,
     .targets = targetsBarbarians, .title = {titleMonstersPlural, "QuestTitleWarAgainstBarbarians"},
     .story = {storyMonstersPlural}, .progress = progressNone, .choose = chooseUprising,
     .announce = announceMonsters,
     .townAttackNews = {newsMonsters, "QuestEventTownAttackWarAgainstBarbarians"}},
    {.type = kQuestTypeMeeting, .family = QuestFamily::Band,
     .traits = kQuestTraitTextLine | kQuestTraitFadesOnCleanUp, .claims = QuestClaim::Goals,
     .targets = targetsBand, .title = {titleTwoMonsters, "QuestTitleMeeting"}, .story = {storyMeeting},
     .progress = progressBand, .choose = chooseMeeting, .spawn = spawnMeeting, .step = stepMeeting,
     .killed = bandKilled, .announce = announceMeeting},
    GV_TUTORIAL_KIND(TutorialGetQuest, targetsRewardsOnly, storyPlain, stepGetQuest),
    {.type = kQuestTypeTrigger, .family = QuestFamily::Trigger, .traits = kQuestTraitTextLine,
     .targets = targetsOne, .title = {titleListedOrNpc, "QuestTitleTrigger"}, .story = {storyEmptyArguments},
     .progress = progressNone},
};
#undef GV_TUTORIAL_KIND
// clang-format on

constexpr bool isInKindOrder()
{
    // The size is cast to int so that the index compares with it, and with the type, as a signed
    // value. Take the rows of kinds 1 and 2 swapped: at index 1 the row's type is 2, the two
    // differ and the check returns false. It runs at compile time, through the static_assert
    // below, and costs nothing when the game runs.
    for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i)
        if (kKinds[i].type != i)
            return false;
    // Reached only when each row's type equals its own index, which also rules out a kind listed
    // twice or one left out in the middle.
    return true;
}

// The array is declared without a bound, so its size is the number of rows written. The order
// check cannot stand in for this one: if just the last row were missing, the rows left would still
// match their indices. questKind accepts each value below kQuestTypeCount and would then read past
// the end of the table. A kind added to the enum without a row stops the build here.
static_assert(std::size(kKinds) == kQuestTypeCount, "every kind has a row");
// The count alone would let two rows change places, and questKind would then hand out the parts of
// another kind without any sign of it. A new row has to go where its enum value puts it, not at
// the end of its family or of the table, unless its value is the last.
static_assert(isInKindOrder(), "the rows stand in kind order");

} // namespace

// Looks a kind up in constant time by using its value as the index. The reference points into the
// static table, so it stays valid for the whole run and callers may keep it. There is no failure
// result to test: an unknown value gives the none kind, and a caller that must tell the two apart
// can compare the row's type with the value it asked for.
const QuestKind& questKind(QuestType type)
{
    // An enum variable can hold a number that names no kind, for example after a cast from an
    // integer, so both ends are tested before the table is touched. A type of -1 fails the first
    // test and kQuestTypeCount itself fails the second; both get the row of kQuestTypeNone. Both
    // branches are elements of the same array, so the expression refers to a row itself and the
    // returned reference does not point at a temporary.
    return type >= 0 && type < kQuestTypeCount ? kKinds[type] : kKinds[kQuestTypeNone];
}

// The span takes its length from the array and owns nothing, so it can be copied freely and
// outlives the call. Position equals kind value here as well, and the first entry is the none
// kind, so a walk over real quests has to skip it.
std::span<const QuestKind> questKinds() { return kKinds; }
