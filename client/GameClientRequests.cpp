// What the menus ask the server for (recruits, party, quests, attributes, the
// item set, the powerup), two debugging commands, and the small queries the
// interface's texts and conditions read. A request that lacks what it needs
// is not sent; the server decides whether it is allowed.
#include <cfloat>

#include "client/GameClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillDefinition.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"

namespace {

// Text is dropped silently when there is no client system, so callers need no check of their own.
void queue(const String& text)
{
    if (gClientSystem)
        gClientSystem->queueServerCommand(text);
}

String userText(const char* name) { return gUserVarSystem ? gUserVarSystem->getString(name) : String(); }

// A non-null result also proves that gGameClient exists; several commands below rely on that and
// do not test it again.
PlayerClient* player() { return gGameClient ? gGameClient->getPlayer() : nullptr; }

EntityClient* selectedNpc() { return gGameClient && player() ? gGameClient->getSelectedNpc() : nullptr; }

// The NPC's slot among the player covenant's recruits; -1 without one.
int selectedRecruitSlot()
{
    // The result is a position in the covenant's recruit list, not an entity number; the two must
    // not be mixed in requests.
    PlayerCovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    EntityClient* npc = selectedNpc();
    return covenant && npc ? covenant->findRecruitSlot(npc) : -1;
}

// The first argument is the party index. Null comes back without a player or an argument, so a
// non-null member implies that player() is non-null too.
EntityClient* partyMember(const Array<String>& args)
{
    return gGameClient && player() && !args.empty() ? gGameClient->getPartyMember(args[0].toInt()) : nullptr;
}

// The format is a template parameter so that every instance has the plain handler signature the
// command table needs. It must hold exactly one %d, which receives the selected NPC's entity
// number.
template <const char* Format>
void npcRequest(const Array<String>&)
{
    if (EntityClient* npc = selectedNpc())
        queue(String::format(Format, npc->getEntityNumber()));
}

// Like npcRequest, but the target comes from the party index in the arguments instead of the
// selection. The index is turned into an entity number before sending.
template <const char* Format>
void partyRequest(const Array<String>& args)
{
    if (EntityClient* member = partyMember(args))
        queue(String::format(Format, member->getEntityNumber()));
}

// Sends the recruit slot, so formats used here must belong to server commands that expect a slot.
// An NPC who is not a recruit gives -1 and nothing is sent.
template <const char* Format>
void recruitRequest(const Array<String>&)
{
    const int slot = selectedRecruitSlot();
    if (slot != -1)
        queue(String::format(Format, slot));
}

// A quest name or an attribute is the menus' text: one argument however it reads.
template <const char* Name, const char* Variable>
void textRequest(const Array<String>&)
{
    // The text is read from the user variable when the command runs, so the menu must have set it
    // beforehand.
    queue(String(Name) + " " + CommandSystem::quoteArgument(userText(Variable)));
}

// These are named arrays because a string literal cannot be a template argument. kKickout and
// kInvite are filled with a recruit slot, the other formats with an entity number.
constexpr char kRemoveNpc[] = "removeNpc %d";
constexpr char kForceFood[] = "forceFood %d";
constexpr char kForcePotion[] = "forcePotion %d";
constexpr char kKickout[] = "kickout %d";
constexpr char kInvite[] = "invite %d";
constexpr char kRescue[] = "rescue %d";
constexpr char kDelivery[] = "delivery %d";
constexpr char kEscort[] = "escort %d";
constexpr char kAcceptQuest[] = "acceptQuest";
constexpr char kDeclineQuest[] = "declineQuest";
constexpr char kSkipQuest[] = "skipQuest";
constexpr char kSelectedQuest[] = "SelectedQuest";
constexpr char kQuestToDecline[] = "QuestToDecline";

void npcRecruit(const Array<String>& args)
{
    // With NPC 57 selected, argument 1 sends "recruit 57 1"; without an argument the flag falls
    // back to 0 and "recruit 57 0" is sent.
    if (EntityClient* npc = selectedNpc())
        queue(String::format("recruit %d %d", npc->getEntityNumber(), args.empty() ? 0 : args[0].toInt()));
}

void skipPlayerQuest(const Array<String>&)
{
    // Sends the number getQuestNpc finds for the index in QuestToSkip, whereas ClientSkipQuest
    // sends the same server command with a quest's text.
    if (PlayerClient* p = player())
        queue(String::format("skipQuest %d",
                             p->getQuestNpc(gUserVarSystem ? gUserVarSystem->getInt("QuestToSkip") : -1)));
}

void incrementAttribute(const Array<String>& args)
{
    queue("IncAtrb " + CommandSystem::quoteArgument(args.empty() ? String() : args[0]));
    // The sound plays at once, without waiting for the server's answer.
    if (gGameClient)
        gGameClient->playSound(10, -1, 0);
}

void switchItemSet(const Array<String>&)
{
    if (PlayerClient* p = player()) {
        // The set is switched locally before the server hears of it, so the client does not wait
        // for a reply. Both sides have to switch, so the two calls belong together.
        p->switchItemSet();
        queue("switchItemSet");
    }
}

void useCurrentPowerup(const Array<String>&)
{
    // The request names the same place, 0 0, that is tested here, so nothing is sent while it is
    // empty.
    if (PlayerClient* p = player(); p && p->getItem(0, 0))
        queue("useItem 0 0");
}

void calculateSkillLevel(const Array<String>& args)
{
    if (args.count() < 2)
        return;
    // The command's arguments are the base cost and then the skill points; they become the first
    // and third parameters, with the second fixed at 1.
    const int level = SkillDefinition::calculateSkillLevel(args[0].toInt(), 1, args[1].toInt());
    reportText(kPrintPlain, String::format("Skill level = %d\n", level));
}

void reloadCollision(const Array<String>&)
{
    // Models are reloaded before the levels reset their collision, since a reset done earlier
    // could be refilled from the models about to be replaced.
    if (gResourceSystem)
        gResourceSystem->reloadExtension("mdl", false, -1);
    // Testing gWorld in the loop condition makes a missing world simply mean no passes.
    for (int i = 0; gWorld && i < gWorld->getLevelCount(); ++i)
        if (Level* level = gWorld->getLevel(i))
            level->resetCollision();
}

// ----- Local selection: nothing is sent.

void selectPlayer(const Array<String>&)
{
    if (PlayerClient* p = player())
        p->select(p, true);
}

void selectPartyMember(const Array<String>& args)
{
    // player() is used unchecked because partyMember returns a member only when there is a player.
    if (EntityClient* member = partyMember(args))
        player()->select(member, true);
}

void selectFirstRecruit(const Array<String>&)
{
    // The call with false is a fallback, made only when the call with true reports no success.
    if (PlayerClient* p = player(); p && !p->selectFirstRecruit(true))
        p->selectFirstRecruit(false);
}

void selectNextRecruit(const Array<String>&)
{
    if (PlayerClient* p = player())
        p->selectNextRecruit();
}

void selectPrevRecruit(const Array<String>&)
{
    if (PlayerClient* p = player())
        p->selectPrevRecruit();
}

void nextTarget(const Array<String>&)
{
    if (PlayerClient* p = player())
        p->selectNextTarget();
}

void selectLifestone(const Array<String>& args)
{
    PlayerClient* p = player();
    if (!p || args.empty())
        return;
    const int covenant = args[0].toInt();
    // All entity slots are scanned, and empty ones are skipped by the null test. gGameClient needs
    // no check, because p came from it.
    for (int i = 0; i < GameClient::kEntitySlots; ++i)
        if (EntityClient* e = gGameClient->getEntity(i); e && e->isLifeStone() && e->getCovenantIndex() == covenant)
            p->selectAndAct(e, false, false);
}

void npcEquipment(const Array<String>&)
{
    // The action is started only with a target, -1 meaning there is none.
    if (PlayerClient* p = player(); p && p->getTargetNumber(false) != -1)
        p->setAction(15, true, false);
}

void nextComparison(const Array<String>&)
{
    if (PlayerClient* p = player())
        p->nextComparison();
}

void prevComparison(const Array<String>&)
{
    if (PlayerClient* p = player())
        p->prevComparison();
}

// Fills the list for the info procedure of the same name; without a player, out is left as it was
// passed in.
void getGateList(Array<Info>& out)
{
    if (PlayerClient* p = player())
        p->getKnownGateInfos(out);
}

void getNpcList(Array<Info>& out)
{
    if (PlayerCovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr)
        covenant->getRecruitInfos(out);
}

} // namespace

// Binds command names to handlers, with one type letter per argument: "dd" goes with baseCost and
// skillPoints. Several rows share a server command but find the target differently: npcRemove
// takes a party index and npcDirectRemove the selected NPC, yet both send removeNpc. The table is
// static, so the returned pointer stays valid after the call.
const GameClient::CommandRow* GameClient::getRequestRows(int& count)
{
    // clang-format off
    static const CommandRow kRows[] = {
        {"calculateSkillLevel", &calculateSkillLevel, "dd", "baseCost skillPoints", "Gets the skill level from for the given data", false, 0},
        {"reloadCollision", &reloadCollision, "", "", "Reloads collision data for models/levels", false, 0},
        {"ClientAcceptQuest", &textRequest<kAcceptQuest, kSelectedQuest>, "", "", "Accepts the current quest", true, 0},
        {"ClientDeclineQuest", &textRequest<kDeclineQuest, kQuestToDecline>, "", "", "Declines the current quest", true, 0},
        {"ClientSkipPlayerQuest", &skipPlayerQuest, "", "", "Skips the current quest", true, 0},
        {"ClientSkipQuest", &textRequest<kSkipQuest, kSelectedQuest>, "", "", "Skips the current quest", true, 0},
        {"ClientIncrementAttribute", &incrementAttribute, "s", "AttributeName", "Increments the names attribute", true, 0},
        {"PrevItemComparision", &prevComparison, "", "", "Goes to the previous item comparision person", true, 0},
        {"NextItemComparision", &nextComparison, "", "", "Goes to the next item comparision person", true, 0},
        {"switchItemSetClient", &switchItemSet, "", "", "Switches the players item set", true, 0},
        {"selectPlayer", &selectPlayer, "", "", "Selects the player", true, 0},
        {"npcRecruit", &npcRecruit, "b", "joinParty", "Tries to recruit the currently selected npc to join the covenant/party", true, 0},
        {"npcDirectInvite", &recruitRequest<kInvite>, "", "", "Invites a recruited npc to the party", true, 0},
        {"npcRemove", &partyRequest<kRemoveNpc>, "d", "partyMemberNumber", "Removes a npc from the party", true, 0},
        {"clientForceFood", &partyRequest<kForceFood>, "d", "partyMemberNumber", "Forces the npc to use player's food", true, 0},
        {"clientForcePotion", &partyRequest<kForcePotion>, "d", "partyMemberNumber", "Forces the npc to use player's potion", true, 0},
        {"npcDirectRemove", &npcRequest<kRemoveNpc>, "", "", "Removes a npc from the party", true, 0},
        {"npcDirectKick", &recruitRequest<kKickout>, "", "", "Kicks out the specified npc from the covenant", true, 0},
        {"npcEquipment", &npcEquipment, "", "", "Shows the currently selected npcs equipment", true, 0},
        {"npcRescue", &npcRequest<kRescue>, "", "", "Tries to rescue the currently selected npc", true, 0},
        {"npcDelivery", &npcRequest<kDelivery>, "", "", "Tries to deliver a package to the currently selected npc", true, 0},
        {"npcEscort", &npcRequest<kEscort>, "", "", "Tries to escort the currently selected npc", true, 0},
        {"selectPartyMember", &selectPartyMember, "d", "partyMemberIndex", "Selects the specified party member", true, 0},
        {"selectPrevRecruit", &selectPrevRecruit, "", "", "Selects the previous recruit", true, 0},
        {"selectNextRecruit", &selectNextRecruit, "", "", "Selects the next recruit", true, 0},
        {"selectFirstRecruit", &selectFirstRecruit, "", "", "Selects the first recruit", true, 0},
        {"nextTarget", &nextTarget, "", "", "Selects the next target", true, 0},
        {"selectLifestone", &selectLifestone, "d", "covenantIndex", "Selects the specified covenant's lifestone", true, 0},
        {"useCurrentPowerup", &useCurrentPowerup, "", "", "Uses the current powerup", true, 0},
    };
    // clang-format on
    count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    // The count is worked out from the array's size, so a new row needs no other change here.
    return kRows;
}

void GameClient::registerRequestCommands()
{
    int count = 0;
    const CommandRow* rows = getRequestRows(count);
    registerRows(rows, count);
    // Info procedures fill a list instead of running a request, so they are registered apart from
    // the table's rows.
    if (gCommandSystem)
        gCommandSystem->registerInfoProc("getNpcList", &getNpcList);
    if (gCommandSystem)
        gCommandSystem->registerInfoProc("getGateList", &getGateList);
}

// ---------------------------------------------------------------- queries

RecruitClient* GameClient::getRecruitForEntity(const EntityClient* entity) const
{
    if (!entity || !playerCovenant_)
        return nullptr;
    // Recruits are looked up first, and the potential recruit is considered only for an entity
    // without a slot.
    const int slot = playerCovenant_->findRecruitSlot(entity);
    if (slot != -1)
        return playerCovenant_->getRecruit(slot);
    // The cast removes the const that getPotentialRecruit puts on its result, so the caller gets
    // the covenant's own object and changes to it are real.
    if (playerCovenant_->isPotentialRecruit(entity))
        return const_cast<RecruitClient*>(&playerCovenant_->getPotentialRecruit());
    return nullptr;
}

RecruitClient* GameClient::getSelectedRecruit() const { return getRecruitForEntity(getSelectedNpc()); }

void GameClient::showHelpTopic(const String& name)
{
    if (player_)
        player_->showHelpTopic(name);
}

TradeRoute GameClient::getTradeRouteBetween(int i, int j)
{
    // Only covenant i's record is read, so the answer is i's view of j; a missing i gives the
    // "none" value.
    CovenantClient* c = getCovenant(i, false);
    return c ? c->getTradeRoute(j) : kTradeRouteNone;
}

CovenantTreaty GameClient::getTreatyBetween(int i, int j)
{
    CovenantClient* c = getCovenant(i, false);
    return c ? c->getTreaty(j) : kCovenantTreatyNone;
}

float GameClient::getRelationBetween(int a, int b)
{
    // The player's covenant is treated apart: when it is one of the pair, only the other side's
    // relation to it is read.
    const int own = getPlayerCovenantIndex();
    CovenantClient* ca = getCovenant(a, false);
    CovenantClient* cb = getCovenant(b, false);
    // The player's covenant compared with itself gets the fixed middle value.
    if (a == own && b == own)
        return 0.5f;
    if (a == own)
        return cb ? cb->getRelation(a) : 0.0f;
    if (b == own)
        return ca ? ca->getRelation(b) : 0.0f;
    // Between two other covenants both views are averaged: 0.4 and 0.8 give 0.6. A missing side
    // counts as 0 and is still halved in, so 0.8 alone gives 0.4.
    return ((ca ? ca->getRelation(b) : 0.0f) + (cb ? cb->getRelation(a) : 0.0f)) * 0.5f;
}

int GameClient::countAllies(CovenantClient* c)
{
    if (!c)
        return 0;
    int n = 0;
    for (int i = 0; i < covenantCount_; ++i) {
        CovenantClient* other = getCovenant(i, false);
        // The treaty is read from c's side only. Missing and eliminated covenants are not counted,
        // nor is c itself.
        if (other && other != c && !other->isEliminated() && c->getTreaty(i) == kCovenantTreatyAlliance)
            ++n;
    }
    return n;
}

// c is the covenant to leave out. Passing null leaves none out, because the null test on other
// comes first and no existing covenant equals null.
int GameClient::countCovenants(const CovenantClient* c, bool eliminated)
{
    int n = 0;
    for (int i = 0; i < covenantCount_; ++i) {
        const CovenantClient* other = getCovenant(i, false);
        if (other && other != c && other->isEliminated() == eliminated)
            ++n;
    }
    return n;
}

String GameClient::getCovenantShortLabel(int i)
{
    CovenantClient* c = getCovenant(i, false);
    return c && gGameDefinitions ? gGameDefinitions->getCovenantShortLabel(c) : String();
}

CovenantClient* GameClient::findNearestCovenant(const Position& p)
{
    // The search starts from the player's own covenant, so it wins ties: if it lies 5 away and
    // another also lies 5 away, the strict comparison below keeps it. Without it, FLT_MAX lets the
    // first covenant found take the lead.
    CovenantClient* best = getCovenant(getPlayerCovenantIndex(), false);
    float bestDistance = best ? (best->getPosition() - p).length() : FLT_MAX;
    for (int i = 0; i < covenantCount_; ++i) {
        CovenantClient* c = getCovenant(i, false);
        if (!c)
            continue;
        // Elimination is not looked at, so an eliminated covenant can be the nearest.
        const float d = (c->getPosition() - p).length();
        if (d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    // Null only if no covenant was found at all, so callers must allow for that.
    return best;
}
