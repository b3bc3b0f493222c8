// The seventeen enumerations of the game that data files name by words, each
// with its global EnumNames table (the name in "Unknown %s name %s", the names in
// value order and the value an unknown name gives). Data files, saves and
// messages rely on the value order: never reorder or insert.
#pragma once

#include <cstdint>

#include "engine/core/EnumNames.h"

// clang-format off
#define GV_CHAT_DIALOG_TYPE_NAMES(X, E) \
    X(E, Normal) X(E, Any) X(E, UniqueMonster) X(E, ScoutKilled) X(E, RenegadeKilled) X(E, AssassinKilled) \
    X(E, TownAttackRepelled) X(E, ThiefKilled) X(E, RescueNpcDied) X(E, DeliveryNpcDied) \
    X(E, EscortNpcDied) X(E, Rain) X(E, RescuedNpc) X(E, RescuedMe) X(E, CuredMePoison) \
    X(E, CuredMePetrify) X(E, CuredPlague) X(E, PlayerDestroyedCovenant) X(E, CovenantDestroyedCovenant) \
    X(E, MonstersDestroyedCovenant) X(E, BossKilled) X(E, NpcKilledByUniqueMonster) \
    X(E, NpcKilledByNormalMonster) X(E, FoundUniqueItem) X(E, PlayerDeath) X(E, CovenantDefendedRaid) \
    X(E, CovenantDefendedPlayerRaid) X(E, PlayerDefendedRaid)

// None is 0 and also the fallback, so an unknown timer name can't be told from an explicit "None"
// by the value alone.
#define GV_ITEM_TIMER_NAMES(X, E) \
    X(E, None) X(E, HealthPotion) X(E, ManaPotion) X(E, Food) X(E, Drink)

// Related quests don't always form one run. The Story entries fill 52 to 63 without a gap, but the
// Tutorial entries fill 37 to 42 and then TutorialGetQuest stands alone at 66, so a range test on
// the first six would miss it.
#define GV_QUEST_TYPE_NAMES(X, E) \
    X(E, None) X(E, BossKnight) X(E, BossLord) X(E, BossPrince) X(E, BossKing) X(E, KillMonsters) \
    X(E, UniqueMonsterSpotted) X(E, Assassin) X(E, MonsterQuestItem) X(E, LevelQuestItem) X(E, TownTraps) \
    X(E, Recruit) X(E, KillMonsterGroup) X(E, RescueNpc) X(E, ClearLevel) X(E, ScoutLocation) \
    X(E, Delivery) X(E, CrystalGain) X(E, CrystalLoss) X(E, InfluenceGain) X(E, InfluenceLoss) \
    X(E, Uprising) X(E, Renegade) X(E, RenegadeAttack) X(E, GhostRevenge) X(E, Revenge) X(E, War) \
    X(E, Escort) X(E, TreasureMap) X(E, MonsterQuest) X(E, PoisonedSupply) X(E, DeadlyPoison) \
    X(E, Petrify) X(E, Plague) X(E, NewNpc) X(E, TownAttack) X(E, GuardBreaksFree) \
    X(E, TutorialEquipWeapon) X(E, TutorialUseSlot) X(E, TutorialInvestigateHouse) \
    X(E, TutorialTalkToQuestGivers) X(E, TutorialTalkToVendors) X(E, TutorialCovenantTrade) X(E, Thief) \
    X(E, Kidnapping) X(E, Siege) X(E, WanderingVendor) X(E, MonsterScout) \
    X(E, ArmorsmithMonsterQuestItem) X(E, WeaponsmithMonsterQuestItem) X(E, ArmorsmithLevelQuestItem) \
    X(E, WeaponsmithLevelQuestItem) X(E, StoryKillVoskScout) X(E, StoryVoskArmy) X(E, StoryVoskGraves) \
    X(E, StoryBellamOrvanDassel) X(E, StoryKillBellamPartner) X(E, StoryBellamRescue) \
    X(E, StoryMorratFindItem) X(E, StoryKillMorratGuard) X(E, StoryMorratHorde) X(E, StoryKillQuellinMage) \
    X(E, StoryQuellinNullifier) X(E, StoryQuellinArmy) X(E, WarAgainstBarbarians) X(E, Meeting) \
    X(E, TutorialGetQuest) X(E, Trigger)

// Standing relations and one-time acts share this numbering: Alliance is 6, GiveBribe 7 and
// BreakTreaty 9. A larger value therefore doesn't mean a closer relation.
#define GV_COVENANT_TREATY_NAMES(X, E) \
    X(E, None) X(E, Peace) X(E, War) X(E, Raid) X(E, NonAggressionPact) X(E, MutualProtectionPact) \
    X(E, Alliance) X(E, GiveBribe) X(E, DemandBribe) X(E, BreakTreaty) X(E, BreakTradeRoute)

// The sizes ascend from None at 0 to Huge at 5, so comparing two values compares the sizes of the
// routes.
#define GV_TRADE_ROUTE_NAMES(X, E) \
    X(E, None) X(E, Tiny) X(E, Small) X(E, Medium) X(E, Large) X(E, Huge)

// Each of the four trade and demand answers lies four below its confirmation: TradeAccepted is 8
// and TradeAcceptedConfirmation 12, DemandRejected is 11 and DemandRejectedConfirmation 15.
// GiftAccepted, at 20, has no such partner.
#define GV_COVENANT_RESPONSE_NAMES(X, E) \
    X(E, None) X(E, OfferBlank) X(E, OfferGood) X(E, OfferClose) X(E, OfferBad) X(E, Trade) X(E, Gift) \
    X(E, Demand) X(E, TradeAccepted) X(E, TradeRejected) X(E, DemandAccepted) X(E, DemandRejected) \
    X(E, TradeAcceptedConfirmation) X(E, TradeRejectedConfirmation) X(E, DemandAcceptedConfirmation) \
    X(E, DemandRejectedConfirmation) X(E, OfferExpired) X(E, NoTradePossible) X(E, CantAfford) \
    X(E, DontWant) X(E, GiftAccepted)

// There is no None here. The fallback is DeadlyHit, value 0, so a misspelled sound name yields a
// real sound type.
#define GV_ATTACK_SOUND_TYPE_NAMES(X, E) \
    X(E, DeadlyHit) X(E, CriticalHit) X(E, CrushingBlow) X(E, DeepWounds) X(E, NormalHit) X(E, Block) \
    X(E, Parry) X(E, NormalMiss)

// The names stand for what is multiplied, not for factors; the enumerators are plain indexes from
// 0 to 13.
#define GV_COVENANT_MULTIPLIER_TYPE_NAMES(X, E) \
    X(E, None) X(E, Influence) X(E, Taxes) X(E, Adventure) X(E, LifeStone) X(E, DiplomacyNegative) \
    X(E, DiplomacyPositive) X(E, Recruiting) X(E, StartWar) X(E, StartRaid) X(E, Honor) X(E, Gifts) \
    X(E, Demands) X(E, Trading)

// None (0) and Default (1) are different values, and an unknown font name gives None, not Default.
#define GV_FONT_TYPE_NAMES(X, E) \
    X(E, None) X(E, Default) X(E, SmallDefault) X(E, LargeDefault) X(E, VeryLargeDefault) \
    X(E, CriticalHit) X(E, XP) X(E, Item)

// An unknown name gives Never (0), although the list also has a Normal (1).
#define GV_IN_WAY_ALPHA_TYPE_NAMES(X, E) \
    X(E, Never) X(E, Normal) X(E, South) X(E, East) X(E, Below)

// Gate is 8 here and 1 in SolidType. The enumeration's name inside each enumerator keeps
// kObjectTypeGate and kSolidTypeGate apart, as both live in the same scope.
#define GV_OBJECT_TYPE_NAMES(X, E) \
    X(E, Normal) X(E, Door) X(E, Torch) X(E, Secret) X(E, Item) X(E, Monster) X(E, Chest) X(E, Trap) \
    X(E, Gate) X(E, Trigger) X(E, SimpleAnimating)

// The vendors aren't contiguous: VendorBasic to VendorGuard are 6 to 9, while VendorWandering is
// 12, after Gambler and Tutor. Testing for a vendor by range needs that extra case.
#define GV_NPC_TYPE_NAMES(X, E) \
    X(E, None) X(E, Warmaster) X(E, Apothecary) X(E, Steward) X(E, Recruit) X(E, OneShot) \
    X(E, VendorBasic) X(E, VendorWeapon) X(E, VendorArmor) X(E, VendorGuard) X(E, Gambler) X(E, Tutor) \
    X(E, VendorWandering)

// The eight compass directions clockwise, numbered as Direction.
#define GV_SIMPLE_DIRECTION_NAMES(X, E) \
    X(E, North) X(E, NorthEast) X(E, East) X(E, SouthEast) X(E, South) X(E, SouthWest) X(E, West) \
    X(E, NorthWest)

// Normal is 0 and the fallback, so an unknown name reads the same as an explicit "Normal".
#define GV_SOLID_TYPE_NAMES(X, E) \
    X(E, Normal) X(E, Gate) X(E, Transparent)

// The text is "Lifestone" with a small s, unlike "LifeStone" in CovenantMultiplierType, and the
// enumerator follows that spelling. With no None in the list, an unknown name gives House (0).
#define GV_COVENANT_POWER_NAMES(X, E) \
    X(E, House) X(E, Influence) X(E, People) X(E, Items) X(E, Lifestone)

// The values rise from Quick at 0 to WellCrafted at 2, with Quick as the fallback.
#define GV_RUMOR_PLANNING_NAMES(X, E) \
    X(E, Quick) X(E, Planned) X(E, WellCrafted)
// clang-format on

#define GV_GAME_ENUM_VALUE(E, id) k##E##id,
// The count follows the last listed value, so it equals the number of names: five item timers give
// kItemTimerCount 5. The fixed int32_t type lets a number read from data be cast to the
// enumeration even when it names no value; range checks remain the caller's task.
#define GV_GAME_ENUM(E, LIST) enum E : int32_t { LIST(GV_GAME_ENUM_VALUE, E) k##E##Count };

GV_GAME_ENUM(ChatDialogType, GV_CHAT_DIALOG_TYPE_NAMES)
GV_GAME_ENUM(ItemTimer, GV_ITEM_TIMER_NAMES)
GV_GAME_ENUM(QuestType, GV_QUEST_TYPE_NAMES)
GV_GAME_ENUM(CovenantTreaty, GV_COVENANT_TREATY_NAMES)
GV_GAME_ENUM(TradeRoute, GV_TRADE_ROUTE_NAMES)
GV_GAME_ENUM(CovenantResponse, GV_COVENANT_RESPONSE_NAMES)
GV_GAME_ENUM(AttackSoundType, GV_ATTACK_SOUND_TYPE_NAMES)
GV_GAME_ENUM(CovenantMultiplierType, GV_COVENANT_MULTIPLIER_TYPE_NAMES)
GV_GAME_ENUM(FontType, GV_FONT_TYPE_NAMES)
GV_GAME_ENUM(InWayAlphaType, GV_IN_WAY_ALPHA_TYPE_NAMES)
GV_GAME_ENUM(ObjectType, GV_OBJECT_TYPE_NAMES)
GV_GAME_ENUM(NpcType, GV_NPC_TYPE_NAMES)
GV_GAME_ENUM(SimpleDirection, GV_SIMPLE_DIRECTION_NAMES)
GV_GAME_ENUM(SolidType, GV_SOLID_TYPE_NAMES)
GV_GAME_ENUM(CovenantPower, GV_COVENANT_POWER_NAMES)
GV_GAME_ENUM(RumorPlanning, GV_RUMOR_PLANNING_NAMES)

#undef GV_GAME_ENUM
#undef GV_GAME_ENUM_VALUE

// Named by the symbols ">", ">=", "=", "<", "<="; any other text is no value
// (kCompareFunctionCount).
enum CompareFunction : int32_t {
    // The order must match the symbol array in GameEnums.cpp, which is paired by position. The
    // build checks only that the lengths agree, so swapping two entries on one side would silently
    // change comparisons.
    kCompareFunctionGreater,
    kCompareFunctionGreaterEqual,
    kCompareFunctionEqual,
    kCompareFunctionLess,
    kCompareFunctionLessEqual,
    // Serves as both the length, 5, and the mark of a failed lookup. The other tables fall back to
    // a named value, so this is the one where failure shows in the result.
    kCompareFunctionCount
};

// The tables, filled before main runs and never written afterwards.
extern const EnumNames<ChatDialogType> gChatDialogTypeTable;
extern const EnumNames<ItemTimer> gItemTimerTable;
extern const EnumNames<QuestType> gQuestTypeTable;
extern const EnumNames<CovenantTreaty> gCovenantTreatyTable;
extern const EnumNames<TradeRoute> gTradeRouteTable;
extern const EnumNames<CovenantResponse> gCovenantResponseTable;
extern const EnumNames<AttackSoundType> gAttackSoundTypeTable;
extern const EnumNames<CovenantMultiplierType> gCovenantMultiplierTypeTable;
extern const EnumNames<FontType> gFontTypeTable;
extern const EnumNames<InWayAlphaType> gInWayAlphaTypeTable;
extern const EnumNames<ObjectType> gObjectTypeTable;
extern const EnumNames<NpcType> gNpcTypeTable;
extern const EnumNames<SimpleDirection> gSimpleDirectionTable;
extern const EnumNames<SolidType> gSolidTypeTable;
extern const EnumNames<CovenantPower> gCovenantPowerTable;
extern const EnumNames<RumorPlanning> gRumorPlanningTable;
// Code that switches on a value from this table needs a branch for kCompareFunctionCount, or
// unreadable operator text passes through unnoticed.
extern const EnumNames<CompareFunction> gCompareFunctionTable;
