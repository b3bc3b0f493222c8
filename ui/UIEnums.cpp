/*
 * Defines the tables that pair the interface's enum values with text names, and fills them from
 * arrays of strings. A name's index in its array is its enum value, so the order of the strings
 * carries the meaning. setupUITables has to run before a lookup can find anything, and a repeated
 * call leaves the filled tables alone. takesTextArgument needs no table: it works from the enum
 * value alone.
 */
#include "ui/UIEnums.h"

// These globals hold no names until setupUITables has run, so code that runs during static
// construction can't rely on them.
EnumNames<UICondition> gUIConditionTable;
EnumNames<UIEntity> gUIEntityTable;
EnumNames<UITextSource> gUITextSourceTable;
EnumNames<UIColorSource> gUIColorSourceTable;
EnumNames<UIMode> gUIModeTable;

namespace {

// clang-format off
const char* const kConditionNames[] = {
    "None",
    "AttributePoints",
    "SkillPoints",
    "UserPoints",
    "CovenantPoints",
    "QuestNotice",
    "ParentWidgetSelected",
    "ParentWidgetVisible",
    "AtWar",
    "OutstandingDiplomacyRequest",
    "BeingRaided",
    "BeingRaidedOrAttacked",
    "FriendBeingRaided",
    "Raiding",
    "TextMatchesUserVar",
    "StatMaxed",
    "ImportantCovenant",
    "ChampionMonster",
    "EliteMonster",
    "UniqueMonster",
    "LegendMonster",
    "BossMonster",
    "SubmenuSelected",
    "UserVarSet",
    "UserVarNotSet",
    "UserVarHasValue",
    "UserVarDeleteVerification",
    "NormalVendor",
    "GuardVendor",
    "Gambler",
    "LowHealth",
    "LowMana",
    "NearLevelUp",
    "HasQuestAvailable",
    "TutorialQuest",
    "EntityValid",
    "EntityDead",
    "EntityHasHealth",
    "EntityHasPower",
    "ValidSelectedQuest",
    "CanSkipSelectedPlayerQuest",
    "CanSkipSelectedQuest",
    "ValidTimedEvent",
    "CanResumeGame",
    "CanPlayChampion",
    "CanPlayElite",
    "CanPlayLegendary",
    "TownBeingAttacked",
    "TownBeingSieged",
    "TimedQuest",
    "LostGame",
    "WonGame",
    "ConfirmWin",
    "ShowTreaties",
    "ShowTradeRoutes",
    "MiniMapOn",
    "GateMapOn",
    "ExtraTextEvents",
    "ItemSet1",
    "ItemSet2",
    "AlwaysTrue",
    "NothingEquipped",
    "BelowDifficultyMinLevel",
    "PotentialRecruit",
    "PlayerWarrior",
    "PlayerRogue",
    "PlayerPriest",
    "PlayerMage",
    "CanReturnToGame",
    "Hardcore",
    "CanPlayHardcore",
    "LonerChallenge",
    "CanPlayLonerChallenge",
    "UserLoaded",
    "Unlocked",
    "UserVarMatchesDefault",
    "ValidDatabaseEntry",
    "BestTrophyBronze",
    "BestTrophySilver",
    "BestTrophyGold",
    "ScoreTrophyBronze",
    "ScoreTrophySilver",
    "ScoreTrophyGold",
    "LivesLeft",
    "ClassWonAdventure",
    "TutorialRecommended",
    "NewBeastiaryUnlocked",
    "NewAwardUnlocked",
    "NewSuperSecretUnlocked",
    "SpecificUnlockUnlocked",
    "ValidQuest0",
    "ValidQuest1",
    "ValidQuest2",
    "ValidQuest3",
    "ValidQuest4",
    "ValidQuest5",
    "IsWindows",
    "IsMac",
    "AdventureTimed",
    "MultiLanguageSupport",
    "HaveUserAdventureSave",
    "HasStoryVoice",
    "IsMultiplayer",
    "IsMultiplayerServer",
    "IsMultiplayerClient",
    "IsMultiplayerClientOnly",
    "CanGetMoreInternetServers",
    "CanSearchForServer",
    "NoServersFound",
};
// The position is the value: "None" is 0, "PlayerName" 1, "UserVar" 13 and "SpecifiedUserVar" 14.
// A name put in the middle shifts those after it, so the enum has to change at the same place.
const char* const kSourceNames[] = {
    "None",
    "PlayerName",
    "PlayerNameAndTitle",
    "PlayerTitle",
    "PlayerClassName",
    "PowerName",
    "PowerSources",
    "SelectedFullName",
    "SelectedName",
    "SelectedTitle",
    "EntityName",
    "EntityNameSimple",
    "EntityLevel",
    "UserVar",
    "SpecifiedUserVar",
    "CovenantName",
    "CovenantShortName",
    "ColoredCovenantName",
    "ColoredCovenantShortName",
    "AreaName",
    "WorldName",
    "SkillTreeName",
    "ShelfName",
    "QuestText",
    "QuestTitle",
    "PotentialQuestText",
    "SolvedQuestText",
    "SolvedQuestTitle",
    "DiplomacyResponse",
    "NpcChatText",
    "TimedEventType",
    "Version",
    "SelectedCharacterClassDescription",
    "CovenantInfluenceRank",
    "CovenantPowerRank",
    "CovenantTaxesSimple",
    "CovenantTaxes",
    "CovenantTaxesVerbose",
    "CovenantHas",
    "CovenantOffers",
    "SubmenuName",
    "TextFile",
    "TextFileDirect",
    "TextFileUserVar",
    "RecruitSkills",
    "HelpTopic",
    "HelpTopicTitle",
    "TomesOnBookshelf",
    "ShortestTimeQuestTitle",
    "ShortestTimeQuestTime",
    "GameTime",
    "ColoredGameTime",
    "Text",
    "RelationWithPlayerCovenant",
    "VirtualKeyRealKeyName",
    "BagCapacity",
    "IdentifyAll",
    "HotKey",
    "NamedHotKey",
    "MilitaryWinProgress",
    "MilitaryWinRemaining",
    "DiplomaticWinProgress",
    "DiplomaticWinRemaining",
    "AllianceWinProgress",
    "AllianceWinRemaining",
    "RaidingCovenant",
    "RumorText",
    "WonGameText",
    "LostGameText",
    "SkillName",
    "UserName",
    "UserDifficulty",
    "UserTotalScore",
    "UserTotalStat",
    "UserTotalFunStat",
    "UserBestStat",
    "UserBestFunStat",
    "TrophyScores",
    "UnlockText",
    "UnlockTextSimple",
    "NumTrophies",
    "NumAdventuresClassWon",
    "WorldTimes",
    "TimeScoreBonus",
    "DeathsScoreBonus",
    "KillAllMonstersScoreBonus",
    "FoundAllSecretsScoreBonus",
    "AdventureHighestStat",
    "AdventureLowestStat",
    "AdventureHighestFunStat",
    "AdventureLowestFunStat",
    "PlayerStat",
    "AdventureNumSecrets",
    "NewUnlocks",
    "AdventureEpilog",
    "UserMonsterStatKills",
    "UserMonsterStatDeaths",
    "NetworkInfo",
    "MasterServerZoneName",
};
// Nothing here compares this list's length with its enum, so an entry added to one must be added
// to the other by hand. It gives values 0 to 8.
const char* const kEntityNames[] = {
    "PlayerServer",
    "PlayerClient",
    "Selected",
    "SelectedRecruit",
    "PartyMember",
    "PlayerCovenant",
    "PlayerCovenantServer",
    "EnemyCovenant",
    "SortedCovenantByPower",
};
// Three names for values 0 to 2, also without a length check against the enum.
const char* const kColorSourceNames[] = {
    "None",
    "EntityClass",
    "Covenant",
};
// "Normal" is value 0, which fill also passes to setup for this table.
const char* const kModeNames[] = {
    "Normal",
    "IncreaseSkill",
};
// clang-format on

template <class T, size_t N>
void fill(EnumNames<T>& table, const char* name, const char* const (&names)[N])
{
    // N is deduced from the array, so the table is sized to the names and no count has to be kept
    // by hand. setup comes first because set then writes into the sized table.
    table.setup(name, static_cast<int>(N), static_cast<T>(0));
    // The loop index is cast straight to the enum, which is right as long as the enum runs from 0
    // without gaps. For the entity names i = 2 ties "Selected" to value 2.
    for (size_t i = 0; i < N; ++i)
        table.set(static_cast<T>(i), names[i]);
}

} // namespace

// Stops the build when a condition is added to the enum or to the names but not to both. It
// compares lengths and nothing else: two names in swapped order still compile and would then stand
// for each other's values.
static_assert(sizeof(kConditionNames) / sizeof(kConditionNames[0]) == kUIConditionCount);
// The same length check for the text sources, the other long list.
static_assert(sizeof(kSourceNames) / sizeof(kSourceNames[0]) == kUITextSourceCount);

// Call this before names are looked up. It fills the five tables together, so they are either all
// ready or all still empty between calls.
void setupUITables()
{
    // The condition table is filled first and stands for the whole set: once it has entries, a
    // further call returns without setting up any table again.
    if (gUIConditionTable.count() > 0)
        return;
    fill(gUIConditionTable, "UICondition", kConditionNames);
    fill(gUIEntityTable, "UIEntity", kEntityNames);
    fill(gUITextSourceTable, "UITextSource", kSourceNames);
    fill(gUIColorSourceTable, "UIColorSource", kColorSourceNames);
    fill(gUIModeTable, "UIMode", kModeNames);
}

// Tells which text sources are listed as taking a text argument. Close relatives can differ:
// SpecifiedUserVar and TextFileDirect are listed, while UserVar, TextFile and TextFileUserVar are
// not.
bool takesTextArgument(UITextSource source)
{
    switch (source) {
    case kSourceText:
    case kSourceTextFileDirect:
    case kSourceVirtualKeyRealKeyName:
    case kSourceSpecifiedUserVar:
    case kSourceHotKey:
    case kSourceNamedHotKey:
    case kSourceUserTotalStat:
    case kSourceUserTotalFunStat:
    case kSourceUserBestStat:
    case kSourceUserBestFunStat:
    case kSourceNumTrophies:
    case kSourceAdventureHighestStat:
    case kSourceAdventureLowestStat:
    case kSourceAdventureHighestFunStat:
    case kSourceAdventureLowestFunStat:
    case kSourcePlayerStat:
    case kSourceUserMonsterStatKills:
    case kSourceUserMonsterStatDeaths: return true;
    // A source added to the enum lands here and counts as taking no argument until it gets a case
    // above.
    default: return false;
    }
}
