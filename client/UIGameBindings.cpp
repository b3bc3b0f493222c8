// The client's rows of the widgets' bindings: which entity and covenant a
// widget describes, its colour, and every condition and text that reads the
// game. Each row reads the game client when asked and answers false, empty or
// null while there is nothing to read.
#include "client/UIGameBindings.h"

#include <cmath>

#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/MiniMap.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/QuestClient.h"
#include "client/SavedPlayerStats.h"
#include "client/UserProfile.h"
#include "client/WorldMap.h"
#include "client/screens/GameScreens.h"
#include "engine/core/ColorSystem.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/enums/NameTables.h"
#include "game/server/Game.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/MasterServerClient.h"
#include "net/ServerSystem.h"
#include "render/GraphicsSystem.h"
#include "sound/SoundSystem.h"
#include "ui/UIBindings.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

// The number of quest slots this file checks. registerQuestConditions also uses it to register one
// condition per slot, counting up from kCondValidQuest0, so the enum needs that many consecutive
// values from there. Raising the count without extending the enum would overwrite whatever
// conditions follow.
constexpr int kQuestSlots = 6;
// kCondNothingEquipped walks slots 0 to 17 of the equipment group. A slot beyond this count would
// not be looked at, and an item in it would still read as nothing equipped.
constexpr int kEquipmentSlots = 18;
// This and kQuestTypeSiege are compared directly with QuestClient::type in townThreat, so they
// must stay equal to the type numbers the quests carry.
constexpr int kQuestTypeTownAttack = 35;
constexpr int kQuestTypeSiege = 45;
// The player's action while it chooses a covenant gate on the world map.
constexpr int kActionChoosingGate = 14;

// Read again on each call instead of being kept, because the rows are registered once and may
// outlive or precede a game client.
GameClient* client() { return gGameClient; }
// Null both without a game client and while the client has no player. A non-null result therefore
// proves that gGameClient is set, which several rows rely on when they call client() unchecked.
PlayerClient* player() { return gGameClient ? gGameClient->getPlayer() : nullptr; }
PlayerCovenantClient* playerCovenant() { return gGameClient ? gGameClient->getPlayerCovenant() : nullptr; }
// Requires a player as well as a selection. The conditions that pass *player() on after testing
// only the selected character depend on this; dropping the player() test here would let them
// dereference null.
EntityClient* selectedNpc() { return gGameClient && player() ? gGameClient->getSelectedNpc() : nullptr; }
UserProfile* profile() { return gGameClient ? gGameClient->getUserProfile() : nullptr; }

// Without a player every statistic reads 0, so rows of the form "more than 0" answer false with no
// null test of their own. A row where 0 could pass, such as scoreTrophy, has to test player()
// itself.
int playerStat(CharacterStat stat)
{
    const PlayerClient* p = player();
    return p ? p->getStat(stat) : 0;
}

String userVarText(const char* name) { return gUserVarSystem ? gUserVarSystem->getString(name) : String(); }

// ---- selectors

EntityClient* widgetEntity(const UIWidget& widget) { return dynamic_cast<EntityClient*>(widget.getEntity()); }

// Turns the widget's entity type into a covenant index without checking that a covenant exists
// there. Callers pass the result through getCovenant and count on that returning null for -1 or an
// unused index.
int covenantIndexOf(const UIWidget& widget)
{
    GameClient* game = client();
    if (!game)
        return -1;
    switch (widget.getEntityType()) {
    case kEntityPlayerCovenant:
    case kEntityPlayerCovenantServer: return game->getPlayerCovenantIndex();
    case kEntityEnemyCovenant: return widget.getEntityIndex();
    // Here the widget's entity index is a place in the power ranking, not a covenant number, so it
    // is translated first. For kEntityEnemyCovenant the same field is the covenant index itself.
    case kEntitySortedCovenantByPower: return game->getCovenantAtPowerRank(widget.getEntityIndex());
    default: return -1;
    }
}

// Finds the covenant a widget describes. The player's covenant has two forms:
// kEntityPlayerCovenant gives the PlayerCovenantClient object, while kEntityPlayerCovenantServer
// gives the entry in the game's covenant list at the same index. Code that compares covenants must
// therefore compare indices as well as pointers, as kCondImportantCovenant does.
CovenantBase* covenantOf(const UIWidget& widget)
{
    GameClient* game = client();
    if (!game)
        return nullptr;
    switch (widget.getEntityType()) {
    case kEntityPlayerCovenant: return game->getPlayerCovenant();
    case kEntityPlayerCovenantServer:
    case kEntityEnemyCovenant:
    case kEntitySortedCovenantByPower: return game->getCovenant(covenantIndexOf(widget), false);
    default: {
        // Any other entity type describes the covenant its entity belongs to, so a widget bound to
        // a character can show that character's covenant. covenantIndexOf has no such fallback and
        // answers -1 for these types.
        const EntityBase* entity = widget.getEntity();
        return entity ? game->getCovenant(entity->getCovenantIndex(), false) : nullptr;
    }
    }
}

// Installs the rows that turn a widget's entity type into an object, and the two colour sources.
// The lambdas capture nothing and go through client() and player() on each call, so they can be
// installed before a game exists and follow a change of game.
void registerSelectors()
{
    // The entity found by the local entity number, as opposed to kEntityPlayerClient below, which
    // is the PlayerClient object itself. The two rows look the player up by different routes and
    // need not give the same object.
    UIBindings::setEntity(kEntityPlayerServer, [](const UIWidget&) -> EntityBase* {
        return client() ? client()->getEntity(client()->getLocalEntityNumber()) : nullptr;
    });
    UIBindings::setEntity(kEntityPlayerClient, [](const UIWidget&) -> EntityBase* { return player(); });
    UIBindings::setEntity(kEntitySelected, [](const UIWidget&) -> EntityBase* { return selectedNpc(); });
    // A recruit widget is bound to the same selected character as kEntitySelected. The separate
    // type lets other rows tell them apart: the recruit skills text answers only for this type.
    UIBindings::setEntity(kEntitySelectedRecruit, [](const UIWidget&) -> EntityBase* { return selectedNpc(); });
    // The widget's entity index chooses the party member, so a row of party widgets can share one
    // entity type and differ only in index.
    UIBindings::setEntity(kEntityPartyMember, [](const UIWidget& widget) -> EntityBase* {
        return client() ? client()->getPartyMember(widget.getEntityIndex()) : nullptr;
    });
    UIBindings::setCovenant([](const UIWidget& widget) { return covenantOf(widget); });
    UIBindings::setCovenantIndex([](const UIWidget& widget) {
        // An index no covenant holds is none.
        const int index = covenantIndexOf(widget);
        // The second lookup turns an index into -1 when the list has no covenant there, so a
        // caller that gets anything else may use it as an index into the covenant list.
        return client() && client()->getCovenant(index, false) ? index : -1;
    });
    // Colour rows report through their result: false leaves color as the caller passed it, and
    // true means it was set.
    UIBindings::setColorSource(kColorSourceEntityClass, [](const UIWidget& widget, Color& color) {
        const EntityClient* entity = widgetEntity(widget);
        const CharacterClass* characterClass = entity ? entity->getCharacterClass() : nullptr;
        if (!characterClass)
            return false;
        const auto* asPlayer = dynamic_cast<const PlayerClient*>(entity);
        // Only a player can show the decreasing colour, and only while its power-rising statistic
        // is exactly 0. For other entities the cast gives null and the class's normal power colour
        // is used.
        const bool falling = asPlayer && asPlayer->getStat(kCharacterStatPowerRising) == 0;
        color = falling ? characterClass->decreasingPowerColor : characterClass->powerColor;
        return true;
    });
    UIBindings::setColorSource(kColorSourceCovenant, [](const UIWidget& widget, Color& color) {
        const CovenantBase* covenant = covenantOf(widget);
        if (!covenant)
            return false;
        color = Color(static_cast<int>(covenant->getColor()));
        return true;
    });
}

// ---- conditions

void setCondition(UICondition condition, UIBindings::ConditionRow row)
{
    UIBindings::setCondition(condition, std::move(row));
}

// Accepts null, so loops over the game's quest list can pass each entry without testing it first.
bool questActive(const QuestBase* quest) { return quest && quest->isActive(); }

// Takes an index into the game's quests, not a slot of the player. The lookup goes from that index
// to a slot, and -1 means that no slot holds it. A negative index is refused before the search.
bool holdsActiveQuest(const PlayerClient& p, int gameQuestIndex)
{
    return gameQuestIndex >= 0 && p.findQuestSlotByNpc(gameQuestIndex) != -1;
}

// The selected character has a quest of the game for the player that the player does not hold yet.
bool hasQuestForPlayer(const EntityClient& npc, const PlayerClient& p)
{
    // A character that belongs to a covenant offers nothing, whatever its quest list holds.
    if (npc.getCovenantIndex() != -1)
        return false;
    for (int i = 0; i < npc.getNumQuests(); ++i) {
        const int quest = npc.getQuest(i);
        // Indices with no quest behind them are skipped. client() is used unchecked, because
        // callers get npc from selectedNpc(), which is null without a game client.
        if (client()->getQuest(quest) && !holdsActiveQuest(p, quest))
            return true;
    }
    return false;
}

// Both ends are included, so a single rarity is tested by passing it twice. The range test depends
// on the rarity values being numbered in the order that the champion and elite conditions assume.
bool rarityIn(int low, int high)
{
    const EntityClient* npc = selectedNpc();
    return npc && npc->getRarity() >= low && npc->getRarity() <= high;
}

// Compares by class index: the name is looked up in the definitions, and the result is matched
// with the class the client system shows. It does not need a player object. A name the definitions
// do not hold answers false.
bool sameClass(const char* className)
{
    const CharacterClass* characterClass = gGameDefinitions ? gGameDefinitions->findCharacterClass(className) : nullptr;
    return characterClass && gClientSystem && gClientSystem->getPlayerClassShown() == characterClass->classIndex;
}

// True below a quarter, with the quarter itself excluded: 24 of 100 gives 0.24 and is low, 25 of
// 100 gives 0.25 and is not. A maximum below 1 answers false, which also keeps the division away
// from zero.
bool lowRatio(int value, int maximum)
{
    if (maximum < 1)
        return false;
    const float ratio = static_cast<float>(value) / static_cast<float>(maximum);
    return ratio < 0.25f;
}

// Looks through the game's quests, not the player's slots, so a threat counts whether or not the
// player has accepted the quest. Completed quests are left out, and one unfinished active quest of
// the type is enough.
bool townThreat(int type)
{
    GameClient* game = client();
    if (!game)
        return false;
    for (int i = 0; i < game->getQuestCount(); ++i) {
        const QuestClient* quest = game->getQuest(i);
        if (questActive(quest) && !quest->isComplete() && quest->type == type)
            return true;
    }
    return false;
}

// The quest slot the widget's user variable names; -1 outside the slots.
int widgetQuestSlot(const UIWidget& widget)
{
    // The slot arrives as the text of a user variable. With six slots, 0 to 5 pass and 6 or a
    // negative number becomes -1, so callers must test for -1 before using the result as a slot.
    const int slot = widget.getUserVarValue().toInt();
    return slot >= 0 && slot < kQuestSlots ? slot : -1;
}

// Asks both sides, because each covenant keeps its own treaty entry for the other. One side at war
// or raiding is enough. Note the crossed indices: a is asked about bIndex and b about aIndex.
bool eitherTreaty(CovenantBase& a, CovenantBase& b, int aIndex, int bIndex)
{
    auto hostile = [](CovenantTreaty t) { return t == kCovenantTreatyWar || t == kCovenantTreatyRaid; };
    return hostile(a.getTreaty(bIndex)) || hostile(b.getTreaty(aIndex));
}

// One search for two questions: with routes set it looks for a trade route between two covenants,
// otherwise for a treaty other than peace. The inner loop starts at i, so a pair is asked about in
// one order only.
bool anyCovenantPair(bool routes)
{
    GameClient* game = client();
    if (!game)
        return false;
    const int count = game->getCovenantCount();
    for (int i = 0; i < count; ++i)
        for (int j = i; j < count; ++j) {
            if (routes ? game->getTradeRouteBetween(i, j) != kTradeRouteNone
                       : game->getTreatyBetween(i, j) != kCovenantTreatyPeace)
                return true;
        }
    return false;
}

// Needs a started game, so a covenant that counts as eliminated before the start does not show as
// a loss. kCondCanReturnToGame is the exact negation and is therefore true when there is no game
// client at all.
bool gameLost()
{
    const PlayerCovenantClient* own = playerCovenant();
    return client() && client()->isGameStarted() && own && own->isEliminated();
}

// Conditions about the player alone; they ignore which widget asks, and all are false while there
// is no player.
void registerPlayerConditions()
{
    setCondition(kCondAttributePoints,
                 [](const UIWidget&) { return playerStat(kCharacterStatAttributePointsLeft) > 0; });
    setCondition(kCondSkillPoints, [](const UIWidget&) { return playerStat(kCharacterStatSkillPointsLeft) > 0; });
    // Calls for attention in two cases: the player has no active quest, or holds one that is
    // completed. With unfinished quests only, it stays false.
    setCondition(kCondQuestNotice, [](const UIWidget&) {
        const PlayerClient* p = player();
        return p && (p->getNumActiveQuests() == 0 || p->hasCompletedQuest());
    });
    setCondition(kCondLowMana, [](const UIWidget&) {
        const PlayerClient* p = player();
        // Asks for the player's body before fetching the skill; with no body the skill stays null
        // and the condition is false. Power equal to the cost is still enough, because the
        // comparison below is strict.
        const SkillClient* skill = p && client()->getPlayerBody() ? p->getSkill(0, 1) : nullptr;
        return skill && skill->getPowerCost() > p->getStat(kCharacterStatPower);
    });
    setCondition(kCondNearLevelUp, [](const UIWidget&) {
        // The threshold is nine tenths of the experience needed, rounded up, and must be exceeded.
        // With 105 needed that is 94.5, rounded to 95, so 96 is the first value that passes.
        const float needed = static_cast<float>(playerStat(kCharacterStatXpNeeded)) * 0.9f;
        return player() && static_cast<float>(playerStat(kCharacterStatXp)) > std::ceil(needed);
    });
    // Item sets are numbered from 0 in the player and from 1 in the condition names, so this one
    // tests for 0 and the next for 1.
    setCondition(kCondItemSet1, [](const UIWidget&) { return player() && player()->getItemSet() == 0; });
    setCondition(kCondItemSet2, [](const UIWidget&) { return player() && player()->getItemSet() == 1; });
    setCondition(kCondNothingEquipped, [](const UIWidget&) {
        PlayerClient* p = player();
        if (!p)
            return false;
        // The first occupied slot settles the answer. Having no player was answered false above,
        // so a missing player does not count as an unequipped one.
        for (int slot = 0; slot < kEquipmentSlots; ++slot)
            if (p->getItem(kInventoryGroupIndexEquipment, slot))
                return false;
        return true;
    });
    // The text must be a class name that findCharacterClass knows. If the definitions rename the
    // class, the condition goes false without any error.
    setCondition(kCondPlayerWarrior, [](const UIWidget&) { return sameClass("Warrior"); });
    setCondition(kCondPlayerRogue, [](const UIWidget&) { return sameClass("Rogue"); });
    setCondition(kCondPlayerPriest, [](const UIWidget&) { return sameClass("Priest"); });
    setCondition(kCondPlayerMage, [](const UIWidget&) { return sameClass("Mage"); });
    setCondition(kCondHardcore, [](const UIWidget&) { return player() && player()->isHardcore(); });
    setCondition(kCondLonerChallenge, [](const UIWidget&) { return player() && player()->isLonerChallenge(); });
    setCondition(kCondLivesLeft, [](const UIWidget&) { return playerStat(kCharacterStatLives) > 0; });
    // The interaction the client reports is the player's action.
    setCondition(kCondGateMapOn,
                 [](const UIWidget&) { return player() && player()->getEffectiveAction() == kActionChoosingGate; });
}

void registerEntityConditions()
{
    setCondition(kCondLowHealth, [](const UIWidget& widget) {
        // A widget's entity takes precedence over its covenant. Once there is an entity, its
        // health alone decides, and the covenant is not consulted even when the entity is healthy.
        if (const EntityBase* entity = widget.getEntity())
            return lowRatio(entity->getHealth(), entity->getMaxHealth());
        const CovenantBase* covenant = covenantOf(widget);
        return covenant && lowRatio(covenant->getHealth(), covenant->getMaxHealth());
    });
    setCondition(kCondEntityValid, [](const UIWidget& widget) { return widget.getEntity() != nullptr; });
    setCondition(kCondEntityDead, [](const UIWidget& widget) {
        const EntityBase* entity = widget.getEntity();
        return entity && entity->isDead();
    });
    // Tests the maximum, not the current health, so a dead entity still counts as one that has
    // health.
    setCondition(kCondEntityHasHealth, [](const UIWidget& widget) {
        const EntityBase* entity = widget.getEntity();
        return entity && entity->getMaxHealth() > 0;
    });
    setCondition(kCondEntityHasPower, [](const UIWidget& widget) {
        const EntityClient* entity = widgetEntity(widget);
        return entity && entity->getMaxPower() > 0;
    });
    setCondition(kCondValidTimedEvent, [](const UIWidget& widget) {
        const EntityClient* entity = widgetEntity(widget);
        // The player object's timed action runs on its body.
        if (entity && entity == player())
            entity = client()->getPlayerBody();
        // Tested for null again because the body that replaced the player may be missing. A timer
        // kind of 0 means that no timed action is running.
        return entity && entity->getTimerKind() != 0;
    });
}

void registerSelectedConditions()
{
    // The champion, elite, unique, legend and boss conditions each pass their own rarity limits to
    // rarityIn. The first two cover a span of two named rarities, the others exactly one.
    setCondition(kCondChampionMonster,
                 [](const UIWidget&) { return rarityIn(kMonsterRarityCommon, kMonsterRarityUncommon); });
    setCondition(kCondEliteMonster,
                 [](const UIWidget&) { return rarityIn(kMonsterRarityRare, kMonsterRarityVeryRare); });
    setCondition(kCondUniqueMonster,
                 [](const UIWidget&) { return rarityIn(kMonsterRarityUnique, kMonsterRarityUnique); });
    setCondition(kCondLegendMonster,
                 [](const UIWidget&) { return rarityIn(kMonsterRarityLegend, kMonsterRarityLegend); });
    setCondition(kCondBossMonster, [](const UIWidget&) { return rarityIn(kMonsterRarityBoss, kMonsterRarityBoss); });
    // The plain vendor leaves out guard vendors and gamblers, so it does not hold together with
    // kCondGuardVendor or kCondGambler for the same character.
    setCondition(kCondNormalVendor, [](const UIWidget&) {
        const EntityClient* npc = selectedNpc();
        return npc && npc->isVendor() && !npc->isGuardVendor() && !npc->isGambler();
    });
    setCondition(kCondGuardVendor, [](const UIWidget&) {
        const EntityClient* npc = selectedNpc();
        return npc && npc->isGuardVendor();
    });
    setCondition(kCondGambler, [](const UIWidget&) {
        const EntityClient* npc = selectedNpc();
        return npc && npc->isGambler();
    });
    setCondition(kCondHasQuestAvailable, [](const UIWidget&) {
        const EntityClient* npc = selectedNpc();
        // Dereferencing player() relies on selectedNpc() having returned a character, which it
        // does only while there is a player. The npc test must stay on the left.
        return npc && hasQuestForPlayer(*npc, *player());
    });
    setCondition(kCondTutorialQuest, [](const UIWidget&) {
        const EntityClient* npc = selectedNpc();
        // The same test as kCondHasQuestAvailable with one more demand, the tutor type. Whenever
        // this holds, kCondHasQuestAvailable holds too.
        return npc && hasQuestForPlayer(*npc, *player()) && npc->getNpcType() == kNpcTypeTutor;
    });
    setCondition(kCondPotentialRecruit, [](const UIWidget&) {
        const PlayerCovenantClient* own = playerCovenant();
        const EntityClient* npc = selectedNpc();
        // The number is -1 without a player covenant. It is excluded explicitly below, so a
        // missing recruit cannot match an entity whose own number is -1.
        const int recruit = own ? own->getPotentialRecruit().getEntityNumber() : -1;
        return npc && recruit != -1 && recruit == npc->getEntityNumber();
    });
}

void registerQuestConditions()
{
    // True only while the parent widget is selected, the user variable names one of the six slots
    // and that slot is active. The slot is tested for -1 before isQuestActive gets it.
    setCondition(kCondValidSelectedQuest, [](const UIWidget& widget) {
        const int slot = widgetQuestSlot(widget);
        return widget.evaluateCondition(kCondParentWidgetSelected) && player() && slot != -1 &&
               player()->isQuestActive(slot);
    });
    setCondition(kCondCanSkipSelectedPlayerQuest, [](const UIWidget& widget) {
        const PlayerClient* p = player();
        const int slot = widgetQuestSlot(widget);
        // In this condition the user variable holds a slot of the player, and getQuestNpc turns it
        // into the quest index that canSkipQuest takes. In kCondCanSkipSelectedQuest below the
        // variable already holds that index.
        const int quest = p && slot != -1 ? p->getQuestNpc(slot) : -1;
        return widget.evaluateCondition(kCondParentWidgetSelected) && p && p->canSkipQuest(quest);
    });
    setCondition(kCondCanSkipSelectedQuest, [](const UIWidget& widget) {
        const PlayerClient* p = player();
        const int quest = widget.getUserVarValue().toInt();
        // Offers skipping only for a quest the player does not hold; those already in a slot are
        // handled by kCondCanSkipSelectedPlayerQuest.
        return p && !holdsActiveQuest(*p, quest) && p->canSkipQuest(quest);
    });
    setCondition(kCondTownBeingAttacked, [](const UIWidget&) { return townThreat(kQuestTypeTownAttack); });
    setCondition(kCondTownBeingSieged, [](const UIWidget&) { return townThreat(kQuestTypeSiege); });
    setCondition(kCondTimedQuest, [](const UIWidget&) { return player() && player()->findMostUrgentQuest(); });
    // The slot is captured by value, since the rows run long after the loop variable is gone. Slot
    // 3, for instance, registers kCondValidQuest0 + 3.
    for (int slot = 0; slot < kQuestSlots; ++slot)
        setCondition(static_cast<UICondition>(kCondValidQuest0 + slot),
                     [slot](const UIWidget&) { return player() && player()->isQuestActive(slot); });
}

void registerCovenantConditions()
{
    // Accepted by name; nothing is tested.
    setCondition(kCondCovenantPoints, [](const UIWidget&) { return false; });
    setCondition(kCondAtWar, [](const UIWidget&) {
        GameClient* game = client();
        const PlayerCovenantClient* own = playerCovenant();
        if (!game || !game->isGameStarted() || !own)
            return false;
        for (int i = 0; i < game->getCovenantCount(); ++i) {
            // The list may have gaps, so each entry is tested before use. The question is put to
            // the other covenant, about the player's index, and the first hostile one ends the
            // search.
            CovenantClient* covenant = game->getCovenant(i, false);
            if (covenant && covenant->isHostile(own->getOwnIndex()))
                return true;
        }
        return false;
    });
    setCondition(kCondOutstandingDiplomacyRequest, [](const UIWidget&) {
        PlayerCovenantClient* own = playerCovenant();
        return own && own->findFirstOffer() != -1;
    });
    setCondition(kCondBeingRaided, [](const UIWidget&) { return playerCovenant() && playerCovenant()->isUnderRaid(); });
    // Wider than kCondBeingRaided: the covenant's alarm is enough, even while no raid is under
    // way.
    setCondition(kCondBeingRaidedOrAttacked, [](const UIWidget&) {
        const PlayerCovenantClient* own = playerCovenant();
        return own && (own->isUnderRaid() || own->isAlarmActive());
    });
    setCondition(kCondFriendBeingRaided, [](const UIWidget&) {
        PlayerCovenantClient* own = playerCovenant();
        return own && own->hasAllyUnderRaid();
    });
    setCondition(kCondRaiding, [](const UIWidget&) { return playerCovenant() && playerCovenant()->isRaiding(); });
    // A covenant is important if it is the player's own or if either side has a war or raid treaty
    // towards the other. Without a player covenant nothing is important.
    setCondition(kCondImportantCovenant, [](const UIWidget& widget) {
        CovenantBase* covenant = covenantOf(widget);
        PlayerCovenantClient* own = playerCovenant();
        if (!covenant || !own)
            return false;
        const int ownIndex = own->getOwnIndex();
        const int index = covenant->getOwnIndex();
        // The pointer test covers the PlayerCovenantClient object and the index test covers the
        // list's entry for the same covenant. Both come before the treaty test, so the player's
        // covenant is not asked for a treaty with itself.
        return covenant == own || index == ownIndex || eitherTreaty(*own, *covenant, ownIndex, index);
    });
    // Unless rel_simplify is on, treaties are shown even when there are none. With it on, they
    // appear only once some pair of covenants is not at peace. A missing user variable system
    // counts as the setting being off.
    setCondition(kCondShowTreaties, [](const UIWidget&) {
        return !(gUserVarSystem && gUserVarSystem->getBool("rel_simplify")) || anyCovenantPair(false);
    });
    // Follows the same rule as kCondShowTreaties, but with rel_simplify on it waits for a trade
    // route between some pair.
    setCondition(kCondShowTradeRoutes, [](const UIWidget&) {
        return !(gUserVarSystem && gUserVarSystem->getBool("rel_simplify")) || anyCovenantPair(true);
    });
}

void registerGameConditions()
{
    setCondition(kCondLostGame, [](const UIWidget&) { return gameLost(); });
    setCondition(kCondWonGame, [](const UIWidget&) { return client() && client()->isWinPending(); });
    setCondition(kCondConfirmWin, [](const UIWidget&) { return client() && client()->isConfirmWin(); });
    setCondition(kCondCanReturnToGame, [](const UIWidget&) { return !gameLost(); });
    // The map shows only if the whole interface is being drawn and the player's setting is on, so
    // hiding the interface hides the map without changing the setting.
    setCondition(kCondMiniMapOn, [](const UIWidget&) {
        return gUISystem && gUISystem->isDrawUI() && gUserVarSystem && gUserVarSystem->getBool("miniMapOn");
    });
    setCondition(kCondExtraTextEvents,
                 [](const UIWidget&) { return gGraphicsSystem && gGraphicsSystem->getTextEventOffset() > 0; });
}

// The best Level on record among the saved characters reaches 25.
bool veteranCharacter()
{
    if (!gSavedPlayerStatsList)
        return false;
    String holder;
    int level = 0;
    // Starts from 0, so the answer is false if the call leaves level alone. The holder's name is
    // an output the call requires and is not used here. Level 24 fails and 25 passes.
    gSavedPlayerStatsList->getRecordHolder(kStatTypeGlobalNormal, kCharacterStatLevel, holder, level);
    return level >= 25;
}

// An adventure is the database entry that has the same name as the current world. The result is
// null without a world, without a database or when no entry has that name.
DatabaseEntry* currentAdventure() { return gWorld && gDatabase ? gDatabase->findEntry(gWorld->getName()) : nullptr; }

// The widget's condition text wins, and the user variable is used only when that text is empty.
// One widget can thus name a fixed adventure while another follows the player's choice.
String adventureNameOf(const UIWidget& widget)
{
    return widget.getConditionText().empty() ? widget.getUserVarValue() : widget.getConditionText();
}

// Hands the profile both the tier and the one above it, so the bronze condition asks with "Bronze"
// and "Silver". The result counts as true when it is not zero.
bool bestTrophy(const UIWidget& widget, const char* trophy, const char* next)
{
    const UserProfile* user = profile();
    return user && user->getTrophyScore(adventureNameOf(widget), trophy, next);
}

// Reaching the minimum is enough: with a minimum of 1000, a score of 1000 passes and 999 does not.
// Higher tiers do not switch lower ones off, so several of these conditions can hold at once.
// player() is tested because a missing player reads as score 0, which would pass a minimum of 0.
bool scoreTrophy(const char* key)
{
    const DatabaseEntry* adventure = currentAdventure();
    return adventure && player() && playerStat(kCharacterStatScore) >= adventure->getInt(key) &&
           adventure->getInt("AwardTrophy") != 0;
}

// Matches part of a name and respects case, so one call covers a family of unlocks.
// kCondSpecificUnlockUnlocked compares whole names instead.
bool freshUnlockContains(const char* text)
{
    const UserProfile* user = profile();
    if (!user)
        return false;
    for (const String& name : user->getFreshUnlocks())
        if (name.find(text) != String::npos)
            return true;
    return false;
}

// This and clientInNetworkGame look at the two ends separately. Both can be true in one process,
// and the client-only condition is the case where the second holds without the first.
bool serverRunsNetworkGame() { return gServerSystem && gServerSystem->isNetworkGame(); }
bool clientInNetworkGame() { return gClientSystem && gClientSystem->isNetworkGameActive(); }

void registerProfileConditions()
{
    // Hardcore and the loner challenge share one rule, so a change in veteranCharacter moves both.
    setCondition(kCondCanPlayHardcore, [](const UIWidget&) { return veteranCharacter(); });
    setCondition(kCondCanPlayLonerChallenge, [](const UIWidget&) { return veteranCharacter(); });
    // Reads the skill points kept in the user profile, not those of the current character, which
    // kCondSkillPoints tests.
    setCondition(kCondUserPoints,
                 [](const UIWidget&) { return profile() && profile()->getStat(kCharacterStatSkillPointsLeft) > 0; });
    setCondition(kCondUserLoaded, [](const UIWidget&) { return profile() != nullptr; });
    setCondition(kCondUnlocked,
                 [](const UIWidget& widget) { return profile() && profile()->isUnlocked(widget.getUnlockName()); });
    setCondition(kCondBestTrophyBronze, [](const UIWidget& widget) { return bestTrophy(widget, "Bronze", "Silver"); });
    setCondition(kCondBestTrophySilver, [](const UIWidget& widget) { return bestTrophy(widget, "Silver", "Gold"); });
    setCondition(kCondBestTrophyGold, [](const UIWidget& widget) { return bestTrophy(widget, "Gold", ""); });
    setCondition(kCondScoreTrophyBronze, [](const UIWidget&) { return scoreTrophy("BronzeTrophyMinScore"); });
    setCondition(kCondScoreTrophySilver, [](const UIWidget&) { return scoreTrophy("SilverTrophyMinScore"); });
    setCondition(kCondScoreTrophyGold, [](const UIWidget&) { return scoreTrophy("GoldTrophyMinScore"); });
    // Takes the adventure and the class from the user variables WorldName and PlayerClass, so it
    // answers for the current choice in the menus and needs no running game.
    setCondition(kCondClassWonAdventure, [](const UIWidget&) {
        const UserProfile* user = profile();
        return user && user->hasWonAdventureWithClass(user->findAdventureIndexByName(userVarText("WorldName")),
                                                      userVarText("PlayerClass"));
    });
    // Recommended until either the tutorial is completed or the second adventure is unlocked.
    // Without a profile it is false.
    setCondition(kCondTutorialRecommended, [](const UIWidget&) {
        const UserProfile* user = profile();
        return user && !user->isUnlocked("TutorialCompleted") && !user->isUnlocked("Adventure2");
    });
    setCondition(kCondNewBeastiaryUnlocked, [](const UIWidget&) {
        String text;
        // awardUnlocks writes into text, and the search below reads that text, not the fresh
        // unlock list that the next two conditions use. Without a profile the text stays empty and
        // the answer is false.
        if (profile())
            profile()->awardUnlocks(text);
        return text.find("BeastiaryEntryUnlock") != String::npos;
    });
    // A super secret also counts as an award, so this holds whenever kCondNewSuperSecretUnlocked
    // does.
    setCondition(kCondNewAwardUnlocked,
                 [](const UIWidget&) { return freshUnlockContains("Award") || freshUnlockContains("SuperSecret"); });
    setCondition(kCondNewSuperSecretUnlocked, [](const UIWidget&) { return freshUnlockContains("SuperSecret"); });
    setCondition(kCondSpecificUnlockUnlocked, [](const UIWidget& widget) {
        const UserProfile* user = profile();
        if (!user)
            return false;
        for (const String& name : user->getFreshUnlocks())
            if (name.compareNoCase(widget.getUnlockName()) == 0)
                return true;
        return false;
    });
    // Asks with a default Time instead of the game's clock, so the answer describes the adventure
    // and does not change as play goes on.
    setCondition(kCondAdventureTimed,
                 [](const UIWidget&) { return gWorld && gWorld->getTimeScoreMult(Time()) > 1.0f; });
    setCondition(kCondHaveUserAdventureSave, [](const UIWidget&) {
        // A client that has joined another machine's game is turned away before any file is looked
        // for. A host runs the server too, so it passes this test.
        if (clientInNetworkGame() && !serverRunsNetworkGame())
            return false;
        // The server's own rule for the save's name: a user name it refuses has no save.
        String path;
        return gGameClient && gFileSystem && Game::makeWorldSavePath(gGameClient->getUserName(), path) &&
               gFileSystem->fileExists(path, kDirUser);
    });
    setCondition(kCondHasStoryVoice, [](const UIWidget&) {
        const DatabaseEntry* adventure = currentAdventure();
        return adventure && !adventure->getString("VoiceFile").empty();
    });
}

// Tells hosting from joining by combining the two network tests: the first condition holds if
// either end is in a network game, the client-only one if the client is and no server here is.
void registerNetworkConditions()
{
    setCondition(kCondIsMultiplayer, [](const UIWidget&) { return clientInNetworkGame() || serverRunsNetworkGame(); });
    setCondition(kCondIsMultiplayerServer, [](const UIWidget&) { return serverRunsNetworkGame(); });
    setCondition(kCondIsMultiplayerClient, [](const UIWidget&) { return clientInNetworkGame(); });
    setCondition(kCondIsMultiplayerClientOnly,
                 [](const UIWidget&) { return clientInNetworkGame() && !serverRunsNetworkGame(); });
    setCondition(kCondCanGetMoreInternetServers,
                 [](const UIWidget&) { return gMasterServerClient && gMasterServerClient->canRequestServers(); });
    setCondition(kCondCanSearchForServer,
                 [](const UIWidget&) { return gMasterServerClient && gMasterServerClient->canSearch(); });
    setCondition(kCondNoServersFound,
                 [](const UIWidget&) { return gMasterServerClient && gMasterServerClient->getNoServersFound(); });
}

// ---- the world answers

// The entity when it may be shown: no secret, nothing out of the player's sight.
EntityClient* shownEntity(EntityClient* entity)
{
    if (!entity || !client() || entity->isSecret())
        return nullptr;
    // The linked entity's setting counts too: if either of the two hides when out of sight, the
    // visibility test applies. The position tested is that of the entity itself.
    const EntityClient* linked = entity->getLinkedEntity();
    const bool hides = entity->hidesWhenOutOfSight() || (linked && linked->hidesWhenOutOfSight());
    if (hides && !client()->isPositionVisible(entity->getPosition()))
        return nullptr;
    return entity;
}

EntityClient* shownEntityUnderMouse() { return shownEntity(client() ? client()->getEntityUnderMouse() : nullptr); }

// Both maps answer through one function. out is written only when there is text to show, so on
// false it keeps what the caller put in it.
bool mapHover(bool worldMap, UIBindings::HoverInfo& out)
{
    String text;
    Vector2 position;
    Vector2 size;
    float alpha = 1.0f;
    const bool any = worldMap ? gWorldMap && gWorldMap->getHoverText(text, position, size, alpha)
                              : gMiniMap && gMiniMap->getHoverText(text, position, size, alpha);
    if (!any || text.empty())
        return false;
    out.title = text;
    out.anchorPosition = position;
    out.anchorSize = size;
    // Only the world map's alpha is passed on. The mini map's tooltip has an opaque background
    // whatever getHoverText wrote.
    out.backgroundAlpha = worldMap ? alpha : 1.0f;
    return true;
}

// The database entry of the entity's character class, null without one.
const DatabaseEntry* classEntryOf(const EntityClient* entity)
{
    const CharacterClass* type = entity ? entity->getCharacterClass() : nullptr;
    return type ? type->getDefinition() : nullptr;
}

// Fills the table of callbacks through which the interface asks about the world, then hands it
// over in one call at the end. A callback added here must be set before setWorld.
void registerWorld()
{
    UIBindings::World world;
    world.cursorAction = [](EntityBase* labelled) {
        // A labelled entity decides alone: if it is secret or out of sight the action is 0, with
        // no fallback to the entity under the mouse. The mouse is consulted only when no label was
        // given.
        const EntityClient* entity =
            labelled ? shownEntity(dynamic_cast<EntityClient*>(labelled)) : shownEntityUnderMouse();
        return entity ? entity->getActionType(true, false) : 0;
    };
    world.isWorldMapShown = [] { return client() && client()->isWorldMapShown(); };
    world.isWorldMapDragged = [] { return gWorldMap && gWorldMap->isDragging(); };
    // This row drops mapHover's result. When there is nothing to show, out simply stays as the
    // caller prepared it.
    world.worldMapHover = [](UIBindings::HoverInfo& out) { mapHover(true, out); };
    world.entityHover = [](UIBindings::HoverInfo& out) {
        const EntityClient* entity = shownEntityUnderMouse();
        if (!entity)
            return false;
        out.title = entity->getHoverText(false, true, true);
        // Both anchors are reset to the default here, so the caller's old values cannot remain for
        // entities other than a stash.
        out.anchorPosition = Vector2();
        out.anchorSize = Vector2();
        // A stash's tooltip stands above it.
        if (entity->isStash() && gClientSystem) {
            out.anchorPosition = gClientSystem->worldToScreen(entity->getPosition(), true);
            // Screen y grows downwards, so subtracting moves the anchor up. A stash drawn at y 300
            // gets an anchor at y 236 with a size of 32 by 32.
            out.anchorPosition.y -= 64.0f;
            out.anchorSize = Vector2(32.0f, 32.0f);
        }
        return true;
    };
    world.miniMapHover = [](UIBindings::HoverInfo& out) { return mapHover(false, out); };
    // The help rows return false without a player, which tells the caller that nothing was
    // changed.
    world.showHelpTopic = [](const String& name) {
        if (!player())
            return false;
        player()->showHelpTopic(name);
        return true;
    };
    world.markHelpTopicRead = [](int index) {
        if (!player())
            return false;
        player()->markHelpTopicSeen(index);
        return true;
    };
    world.setAllHelpTopicsSeen = [](bool seen) {
        if (!player())
            return false;
        if (seen)
            player()->markAllHelpTopicsSeen();
        else
            player()->resetHelpTopics();
        return true;
    };
    // Counts raids in both directions, the covenant being raided as well as raiding.
    world.isCovenantInRaid = [] {
        const PlayerCovenantClient* own = playerCovenant();
        return own && (own->isUnderRaid() || own->isRaiding());
    };
    // value is written only when the result is true, so a caller can keep its own default while
    // there is no player.
    world.playerLevelStat = [](int& value) {
        if (!player())
            return false;
        value = playerStat(kCharacterStatLevel);
        return true;
    };
    world.localEntityNumber = [] { return client() ? client()->getLocalEntityNumber() : -1; };
    world.entityLevel = [](const EntityBase& entity) {
        // The player is tested first because a PlayerClient is an EntityClient too and would
        // otherwise be given its monster level. An entity that is neither kind has level 0.
        if (const auto* asPlayer = dynamic_cast<const PlayerClient*>(&entity))
            return asPlayer->getStat(kCharacterStatLevel);
        const auto* asClient = dynamic_cast<const EntityClient*>(&entity);
        return asClient ? asClient->getMonsterLevel() : 0;
    };
    world.playerAreaName = [] {
        const PlayerClient* p = player();
        return p && gWorld ? gWorld->getPositionLevelName(p->getPosition()) : String();
    };
    world.worldTextFile = [] { return gWorld ? gWorld->getTextFile() : String(); };
    world.characterTextFile = [] {
        const DatabaseEntry* entry = classEntryOf(player());
        return entry ? entry->getString("TextFile") : String();
    };
    world.showRescueText = [] {
        // Asks the client directly instead of using selectedNpc(), so the rescue text can be shown
        // even while there is no player.
        const EntityClient* npc = client() ? client()->getSelectedNpc() : nullptr;
        const DatabaseEntry* entry = classEntryOf(npc);
        if (!entry || !gUISystem)
            return;
        // The text comes before the sound tests, so a class without a rescue sound, or a client
        // without a sound system, still shows it.
        gUISystem->showTextFile(entry->getString("RescueTextFile"), String());
        String sound = entry->getString("RescueSound");
        if (sound.empty() || !gResourceSystem || !gSoundSystem)
            return;
        // Slot -3 holds the NPC's rescue voice, whatever else it plays.
        constexpr int kRescueSlot = -3;
        // The prefix is added to the local copy after the empty test. In the other order a missing
        // sound would no longer look empty and would be requested as a path.
        FileSystem::addDirectoryPrefix("Sounds", sound);
        ResourceHandle handle;
        gResourceSystem->request(sound, handle);
        // Clears the slot before playing, so rescuing the same character again restarts the voice.
        gSoundSystem->stopSound(npc->getEntityNumber(), kRescueSlot);
        gSoundSystem->playSound(handle, npc->getEntityNumber(), kRescueSlot, false, Position3(-1, Vector3()));
        // Balances the request above. It comes last because playSound still needs the handle.
        gResourceSystem->release(handle);
    };
    UIBindings::setWorld(world);
}

} // namespace

// Runs each group of rows once. The groups do not read one another's rows while registering, so
// their order is free, but the widget classes must be in place before a menu that names them is
// read.
void registerClientBindings()
{
    registerSelectors();
    registerPlayerConditions();
    registerEntityConditions();
    registerSelectedConditions();
    registerQuestConditions();
    registerCovenantConditions();
    registerGameConditions();
    registerProfileConditions();
    registerNetworkConditions();
    registerClientTextSources();
    registerWorld();
    // The client's own widget classes, before any menu is read.
    registerGameScreens();
}
