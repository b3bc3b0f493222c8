// The commands clients send to the server game: each handler converts its
// arguments, resolves entity numbers and hands the work to the owner.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/CovenantTrade.h"
#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"

namespace {

// Maps the commands clients may call to short handlers. registerServerCommands hands each row of
// the table to the command system; a call then brings its arguments as text, the argument helpers
// turn them into numbers, entities or covenants, and the handler passes them to the player, a
// covenant or the game. Trade offers take a longer way: readPendingOffer parses them into the
// game's single pending offer, and handleOffer gives that to the covenant addressed. Chat text
// sent out to clients goes through escapeQuotedText first.
constexpr int kMessageChat = 7;

// A decimal with an optional sign, read up to the first character that is not
// a digit; text that is no number reads 0, a huge one saturates.
int toInt(const String& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long is wider than int, strtol returns values an int can't hold, so they are cut here:
    // "3000000000" gives INT_MAX. Where both have the same size, strtol has already stopped at
    // that limit.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Reads as far as the text forms a number and ignores the rest; text that doesn't start with one
// gives 0.
float toFloat(const String& text) { return std::strtof(text.c_str(), nullptr); }

// A missing argument reads 0, just like one that was sent as "0", so a handler can't tell the two
// apart.
int intArg(const Array<String>& args, int i) { return args.validIndex(i) ? toInt(args[static_cast<size_t>(i)]) : 0; }
float floatArg(const Array<String>& args, int i)
{
    return args.validIndex(i) ? toFloat(args[static_cast<size_t>(i)]) : 0.0f;
}

// Numbers outside the table (negative ones too, compared unsigned) name nothing.
Entity* entityArg(const Array<String>& args, int i)
{
    // As unsigned, -1 becomes 4294967295, so one comparison refuses negative numbers and those
    // past the table. A missing argument asks for entity 0.
    const auto number = static_cast<unsigned>(intArg(args, i));
    return gGame && number < static_cast<unsigned>(Game::kMaxEntities) ? gGame->getEntity(static_cast<int>(number))
                                                                       : nullptr;
}

// The number of the entity named, -1 for none.
int entityNumberArg(const Array<String>& args, int i)
{
    // Looks the entity up instead of returning the argument, so a number in range that has no
    // entity also becomes -1.
    const Entity* entity = entityArg(args, i);
    return entity ? entity->getEntityNumber() : -1;
}

// Null outside the covenant list.
Covenant* covenantArg(const Array<String>& args, int i)
{
    return gGame ? gGame->getCovenant(intArg(args, i)) : nullptr;
}

// Gives -1 both for a missing player and for one without a covenant; the offer, treaty and trade
// route handlers then do nothing.
int ownCovenantIndex(const Player* player)
{
    const Covenant* own = player ? player->getCovenant() : nullptr;
    return own ? own->getOwnIndex() : -1;
}

// Actor targets: anything else (a chest, a missing number) does nothing.
Actor* actorArg(const Array<String>& args, int i) { return dynamic_cast<Actor*>(entityArg(args, i)); }

// ----- Trade and diplomacy

enum class OfferAnswer { Offer, Accept, Reject };

// Common path of offering, accepting and rejecting. The covenant addressed comes from the
// arguments, but the sender's index is taken from the player, so a client can't name another
// covenant as the sender.
void handleOffer(const Array<String>& args, Player* player, OfferAnswer answer)
{
    // With at least two arguments this already overwrites the game's pending offer, even if the
    // check below then ends the command.
    Covenant* covenant = gGame ? gGame->readPendingOffer(args) : nullptr;
    const int own = ownCovenantIndex(player);
    if (!covenant || own == -1)
        return;
    TradeOffer& offer = gGame->getPendingOffer();
    if (answer == OfferAnswer::Offer) {
        // Starts as true, so an offer without any items also counts as giving only: an empty trade
        // or demand becomes a gift. One item on the other side is enough to keep the kind as sent.
        bool allOwn = true;
        for (const TradeItem& item : offer.items)
            allOwn = allOwn && item.side == kTradeSideOffering;
        // Giving everything and asking nothing is a gift, whatever it was sent as.
        if (allOwn && (offer.kind == kTradeOfferTrade || offer.kind == kTradeOfferDemand))
            offer.kind = kTradeOfferGift;
        covenant->receiveTradeOffer(own, offer);
        return;
    }
    // The offer passed on is the one just parsed from this command, so a client that accepts or
    // rejects has to send the offer's kind and items again along with its answer.
    covenant->receiveTradeResponse(own, offer, answer == OfferAnswer::Accept, 0);
}

void offerCommand(const Array<String>& args, ClientData*, Player* player)
{
    handleOffer(args, player, OfferAnswer::Offer);
}
void acceptOfferCommand(const Array<String>& args, ClientData*, Player* player)
{
    handleOffer(args, player, OfferAnswer::Accept);
}
void rejectOfferCommand(const Array<String>& args, ClientData*, Player* player)
{
    handleOffer(args, player, OfferAnswer::Reject);
}

// Cancelling doesn't remove an entry: it sets the treaty between the two covenants to peace,
// whatever it was before.
void cancelTreatyCommand(const Array<String>& args, ClientData*, Player* player)
{
    const int own = ownCovenantIndex(player);
    // covenantArg gives null when there is no game, so gGame needs no test of its own before the
    // call. The trade route and war commands rely on the same.
    if (own != -1 && covenantArg(args, 0))
        gGame->setTreaty(own, intArg(args, 0), kCovenantTreatyPeace, false);
}

void cancelTradeRouteCommand(const Array<String>& args, ClientData*, Player* player)
{
    const int own = ownCovenantIndex(player);
    if (own != -1 && covenantArg(args, 0))
        gGame->setTradeRoute(own, intArg(args, 0), kTradeRouteNone, false);
}

void declareWarCommand(const Array<String>& args, ClientData*, Player* player)
{
    const int own = ownCovenantIndex(player);
    if (own != -1 && covenantArg(args, 0))
        gGame->setTreaty(own, intArg(args, 0), kCovenantTreatyWar, false);
}

void suggestTradeCommand(const Array<String>&, ClientData*, Player* player)
{
    // The covenant asked is the one the player is dealing with at the moment, so the client sends
    // no index.
    Covenant* dealing = player->getInteractionCovenant();
    const int own = ownCovenantIndex(player);
    if (dealing && own != -1)
        dealing->offerToBuyItem(own);
}

void startRumorCommand(const Array<String>& args, ClientData*, Player* player)
{
    const int level = intArg(args, 1);
    // The level arrives as any number the client likes, so it is held to the range from quick to
    // well crafted, both ends included, before it is used.
    if (!covenantArg(args, 0) || level < kRumorPlanningQuick || level > kRumorPlanningWellCrafted)
        return;
    gGame->spreadRumor(ownCovenantIndex(player), intArg(args, 0), level);
}

// ----- Victory: the offer concerns player 0's covenant, so only player 0 answers it.

void alliedVictoryAcceptCommand(const Array<String>&, ClientData*, Player* player)
{
    // The null test comes first because an empty slot 0 would otherwise compare equal to a missing
    // player.
    if (player && player == gGame->getPlayer(0))
        gGame->alliedVictoryAccept();
}

void alliedVictoryRejectCommand(const Array<String>&, ClientData*, Player* player)
{
    if (player && player == gGame->getPlayer(0))
        gGame->alliedVictoryReject(player);
}

void confirmWinCommand(const Array<String>&, ClientData*, Player* player) { gGame->confirmWin(player); }

// ----- Items, skills and attributes

void switchItemSetCommand(const Array<String>&, ClientData*, Player* player) { player->switchItemSet(); }

void identifyAllCommand(const Array<String>&, ClientData*, Player* player) { player->identifyAll(); }

void useSkillCommand(const Array<String>& args, ClientData*, Player* player)
{
    // Arguments 0 and 1 pick the skill, 2 the target, 3 the level and 4 and 5 the point on it. An
    // unknown target doesn't stop the command; it is passed as -1, and the position still goes
    // along.
    player->useSkillAt(intArg(args, 0), intArg(args, 1), entityNumberArg(args, 2),
                       Position(intArg(args, 3), Vector2(floatArg(args, 4), floatArg(args, 5))));
}

void increaseAttributeCommand(const Array<String>& args, ClientData*, Player* player)
{
    // Without an argument an empty name is passed on, which avoids reading the first element of an
    // empty array.
    player->raiseAttribute(args.empty() ? String() : args[0]);
}

void increaseSkillCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->increaseSkill(intArg(args, 0), intArg(args, 1));
}

void decreaseSkillCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->decreaseSkill(intArg(args, 0), intArg(args, 1));
}

void moveItemCommand(const Array<String>& args, ClientData*, Player* player)
{
    // The old place comes first, then the new one, each as group and slot. Here and in the other
    // item commands the numbers are only converted; their range is not checked before the Player
    // method gets them.
    player->moveItem(intArg(args, 0), intArg(args, 1), intArg(args, 2), intArg(args, 3));
}

void useItemCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->useItem(intArg(args, 0), intArg(args, 1));
}

void dropItemCommand(const Array<String>& args, ClientData*, Player* player)
{
    // Besides group and slot, the drop gets the entity the player is interacting with. It is taken
    // from the player, not from the arguments.
    player->dropItem(intArg(args, 0), intArg(args, 1), player->getInteractionEntity());
}

void sellItemCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->sellItem(intArg(args, 0), intArg(args, 1));
}

void buyItemCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->buyItem(intArg(args, 0), intArg(args, 1));
}

void forceUseCommand(const Array<String>& args, ClientData*, Player* player)
{
    // A number that names no entity is passed as -1 instead of ending the command, so forceUse has
    // to expect it. The food and potion commands work the same way.
    player->forceUse(entityNumberArg(args, 0), intArg(args, 1), intArg(args, 2));
}

void forceFoodCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->forceFood(entityNumberArg(args, 0));
}

void forcePotionCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->forcePotion(entityNumberArg(args, 0));
}

void shiftPowerupsDownCommand(const Array<String>&, ClientData*, Player* player) { player->shiftPowerupsDown(); }

void shiftPowerupsUpCommand(const Array<String>&, ClientData*, Player* player) { player->shiftPowerupsUp(); }

// ----- Followers, NPCs and entities

void recruitCommand(const Array<String>& args, ClientData*, Player* player)
{
    // The second argument is a flag: 0, a missing value or text that is no number means false, and
    // any other number means true.
    if (Actor* actor = actorArg(args, 0))
        player->recruit(actor, intArg(args, 1) != 0);
}

void inviteCommand(const Array<String>& args, ClientData*, Player* player)
{
    // The number goes to the player as sent and is not looked up as an entity. The limit on the
    // group's size comes from the game, not from the client.
    player->inviteRecruit(intArg(args, 0), gGame->getMaxAdventureGroupSize());
}

void removeNpcCommand(const Array<String>& args, ClientData*, Player* player)
{
    if (Actor* actor = actorArg(args, 0))
        player->removeNpc(actor);
}

// The number is a recruit slot of the player's covenant.
void kickoutCommand(const Array<String>& args, ClientData*, Player* player) { player->kickRecruit(intArg(args, 0)); }

void rescueCommand(const Array<String>& args, ClientData*, Player* player)
{
    if (Actor* actor = actorArg(args, 0))
        player->rescue(actor);
}

void escortCommand(const Array<String>& args, ClientData*, Player* player)
{
    if (Actor* actor = actorArg(args, 0))
        player->escort(actor);
}

void deliveryCommand(const Array<String>& args, ClientData*, Player* player)
{
    // Unlike recruiting, rescuing and escorting, a delivery is handled by the game, which is given
    // both the player and the receiving actor.
    if (Actor* actor = actorArg(args, 0))
        gGame->deliverPackage(player, actor);
}

void resurrectCommand(const Array<String>&, ClientData*, Player* player) { player->requestResurrect(); }

void useEntityCommand(const Array<String>& args, ClientData*, Player* player)
{
    // An unknown entity ends the command here, while picking up passes -1 on to the player.
    const Entity* entity = entityArg(args, 0);
    if (entity)
        player->useEntity(entity->getEntityNumber());
}

void pickupEntityCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->pickup(entityNumberArg(args, 0));
}

// Doesn't touch the player, which is why its row in the table can do without one.
void entityInfoCommand(const Array<String>& args, ClientData*, Player*)
{
    if (Entity* entity = entityArg(args, 0))
        entity->printDebugInfo();
}

void resetNpcIntroCommand(const Array<String>&, ClientData*, Player* player)
{
    // The cast gives null both when the player interacts with nothing and when the entity is not
    // an actor, so one test covers the two cases.
    if (auto* actor = dynamic_cast<Actor*>(player->getInteractionEntity()))
        actor->setIntroSaid(false);
}

void getNpcChatCommand(const Array<String>&, ClientData*, Player* player)
{
    auto* actor = dynamic_cast<Actor*>(player->getInteractionEntity());
    if (!actor || !gGame)
        return;
    String line;
    // pickNpcChat also reports which record it chose; only the text is used for the reply.
    const NpcChat* record = nullptr;
    gGame->pickNpcChat(actor, player, kChatDialogTypeNormal, line, &record);
    // The client reads the line as one quoted argument, so quotes inside it must be gone before
    // these are put around it: say "hi" is sent as say 'hi'.
    gGame->sendCommandToPlayer(player, "npcChat \"" + Game::escapeQuotedText(line, Game::kMaxChatBytes) + "\"");
}

void stopSharedAdventureCommand(const Array<String>&, ClientData*, Player* player)
{
    // A player without a covenant has no shared adventure to end, so the command then does
    // nothing.
    if (Covenant* own = player->getCovenant())
        own->endSharedAdventure(own->getOwnIndex());
}

// ----- Quests

void skipTutorialCommand(const Array<String>&, ClientData*, Player* player) { player->endTutorial(true); }

void restartTutorialCommand(const Array<String>&, ClientData*, Player* player) { player->restartTutorial(); }

void acceptQuestCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->acceptQuest(intArg(args, 0));
}

void declineQuestCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->declineQuest(intArg(args, 0));
}

void skipQuestCommand(const Array<String>& args, ClientData*, Player* player) { player->skipQuest(intArg(args, 0)); }

// A client hands in only what the NPC it talks to takes back complete.
void solveQuestCommand(const Array<String>&, ClientData*, Player* player) { player->solveQuest(-1); }

void completeQuestCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->completeQuest(intArg(args, 0), true);
}

// ----- Travel

void warpConfirmCommand(const Array<String>& args, ClientData*, Player* player)
{
    // The level comes first, then x and y, in line with the row's format of one whole number and
    // two floats.
    player->confirmWarp(Position(intArg(args, 0), Vector2(floatArg(args, 1), floatArg(args, 2))));
}

// The three gate commands differ only in what the number refers to. None of them decides here
// whether the player may go there; the number is converted and passed on.
void gateCommand(const Array<String>& args, ClientData*, Player* player) { player->gateTo(intArg(args, 0)); }

void gateToCovenantCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->gateToCovenant(intArg(args, 0));
}

void gateTownCommand(const Array<String>& args, ClientData*, Player* player) { player->gateToTown(intArg(args, 0)); }

// The target covenant, then up to ten recruit slots.
void raidCommand(const Array<String>& args, ClientData*, Player* player) { player->startRaid(args); }

void stopRaidCommand(const Array<String>&, ClientData*, Player* player) { player->stopRaid(); }

// ----- Chat

void chatCommand(const Array<String>& args, ClientData*, Player* player)
{
    // A missing or empty message is dropped before anything is sent, so nobody gets a line with
    // only a name.
    if (!gGame || args.empty() || args[0].empty())
        return;
    // The table lets this command run without a player. The name is then empty, and the text goes
    // out after a bare colon.
    const String name = gServerLink && player ? gServerLink->getPlayerName(player) : String();
    // Name and text are escaped separately, each with its own limit, so a long name doesn't use up
    // the room for the message.
    gGame->sendMessageToAll(Game::escapeQuotedText(name, Game::kMaxChatNameBytes) + ": " +
                                Game::escapeQuotedText(args[0], Game::kMaxChatBytes),
                            kMessageChat);
}

// One row of the table. The rows below fill the fields by position, so adding or moving a field
// means changing each of them.
struct ServerCommand {
    const char* name;
    ServerCommandHandler handler;
    const char* format;
    const char* argNames;
    const char* help;
    // Many handlers use the player without testing the pointer, so their rows must have true here.
    // Only entityInfo and chat have false: the first ignores the player and the second tests for
    // null.
    bool needsPlayer;
    // Separate from needsPlayer: starting a rumor, shifting powerups and stopping a shared
    // adventure need a player but are not blocked.
    bool consoleBlocked;
    int flags;
};

// Every row carries this flag, either alone or as part of kFree, which also turns off the format
// check.
constexpr int kCallable = kCommandClientCallable;
// The offer commands carry any number of triples.
constexpr int kFree = kCommandClientCallable | kCommandNoFormatCheck;

// In the order clients and the command listing know them.
const ServerCommand kServerCommands[] = {
    {"offer", offerCommand, "", "", "Trade offer from the player to a covenant", true, true, kFree},
    {"acceptOffer", acceptOfferCommand, "", "", "Player accepted the offer", true, true, kFree},
    {"rejectOffer", rejectOfferCommand, "", "", "Player rejected the offer", true, true, kFree},
    {"cancelTreaty", cancelTreatyCommand, "d", "covenantIndex",
     "Cancels the current treaty with the specified covenant", true, true, kCallable},
    {"cancelTradeRoute", cancelTradeRouteCommand, "d", "covenantIndex",
     "Cancels the current trade route with the specified covenant", true, true, kCallable},
    {"declareWar", declareWarCommand, "d", "covenantIndex", "Declares war with the specified covenant", true, true,
     kCallable},
    {"suggestTrade", suggestTradeCommand, "", "", "Asks the ai to suggest a trade", true, true, kCallable},
    {"startRumor", startRumorCommand, "dd", "covenantIndex rumorLevel", "Starts a rumor against the current covenant",
     true, false, kCallable},
    {"alliedVictoryAccept", alliedVictoryAcceptCommand, "", "", "Accepts the allied victory", true, true, kCallable},
    {"alliedVictoryReject", alliedVictoryRejectCommand, "", "", "Accepts the allied victory", true, true, kCallable},
    {"confirmWin", confirmWinCommand, "", "", "Confirms the win", true, true, kCallable},
    {"switchItemSet", switchItemSetCommand, "", "", "Switches the player items", true, true, kCallable},
    {"IdentifyAll", identifyAllCommand, "", "", "Identifies all of the players items", true, true, kCallable},
    {"useSkill", useSkillCommand, "ddddff", "skillTreeIndex skillIndex targetEntnum mouseLevel mouseX mouseY",
     "Uses the specifiec skill", true, true, kCallable},
    {"IncAtrb", increaseAttributeCommand, "s", "attributeName", "Increases the named attribute", true, true, kCallable},
    {"increaseSkill", increaseSkillCommand, "dd", "skillTreeIndex skillIndex", "Increases the specified skill", true,
     true, kCallable},
    {"decreaseSkill", decreaseSkillCommand, "dd", "skillTreeIndex skillIndex", "Decreases the specified skill", true,
     true, kCallable},
    {"moveItem", moveItemCommand, "dddd", "oldGroup oldSlot newGroup newSlot", "Moves items around", true, true,
     kCallable},
    {"useItem", useItemCommand, "dd", "group slot", "Uses the specified item", true, true, kCallable},
    {"dropItem", dropItemCommand, "dd", "group slot", "Drop the specified item", true, true, kCallable},
    {"sellItem", sellItemCommand, "dd", "group slot", "Sell the specified item", true, true, kCallable},
    {"buyItem", buyItemCommand, "dd", "group slot", "Buy the specified item", true, true, kCallable},
    {"forceUse", forceUseCommand, "ddd", "entnum group slot", "Forces the entity to use the players item", true, true,
     kCallable},
    {"forceFood", forceFoodCommand, "d", "entnum", "Forces the entity to use the players food", true, true, kCallable},
    {"forcePotion", forcePotionCommand, "d", "entnum", "Forces the entity to use the players potion", true, true,
     kCallable},
    {"shiftPowerupsDown", shiftPowerupsDownCommand, "", "", "Shifts the players powerups down", true, false, kCallable},
    {"shiftPowerupsUp", shiftPowerupsUpCommand, "", "", "Shifts the players powerups up", true, false, kCallable},
    {"recruit", recruitCommand, "dd", "entnum joinParty", "Tries to recruit specified entity to join the covenant",
     true, true, kCallable},
    {"rescue", rescueCommand, "d", "entnum", "Tries to rescue the specified entity", true, true, kCallable},
    {"delivery", deliveryCommand, "d", "entnum", "Tries to delivery a package to the specified entity", true, true,
     kCallable},
    {"escort", escortCommand, "d", "entnum", "Tries to escort the specified entity", true, true, kCallable},
    {"invite", inviteCommand, "d", "recruitNum", "Invites a recruited npc to join the party", true, true, kCallable},
    {"removeNpc", removeNpcCommand, "d", "entnum", "Removes the specified npc from the group", true, true, kCallable},
    {"kickout", kickoutCommand, "d", "entnum", "Kicks out the specified entity from the group", true, true, kCallable},
    {"resurrect", resurrectCommand, "", "", "Tells the server to resurrect the player back in the covenant", true, true,
     kCallable},
    {"useEntity", useEntityCommand, "d", "entnum", "Uses the specified entity", true, true, kCallable},
    {"pickupEntity", pickupEntityCommand, "d", "entnum", "Picks up the specified entity", true, true, kCallable},
    {"entityInfo", entityInfoCommand, "d", "entityNum", "Prints out info about the specified entity", false, false,
     kCallable},
    {"resetNpcIntro", resetNpcIntroCommand, "", "", "Resets the intro on the current npc", true, true, kCallable},
    {"getNpcChat", getNpcChatCommand, "", "", "Gets the npc chat from the current npc", true, true, kCallable},
    {"stopSharedAdventure", stopSharedAdventureCommand, "", "", "Stops the shared adventure", true, false, kCallable},
    {"SkipTutorial", skipTutorialCommand, "", "", "Skips the tutorial", true, true, kCallable},
    {"RestartTutorial", restartTutorialCommand, "", "", "Restart the tutorial", true, true, kCallable},
    {"acceptQuest", acceptQuestCommand, "d", "questIndex", "Accepts the quest from the current npc", true, true,
     kCallable},
    {"declineQuest", declineQuestCommand, "d", "questToDecline", "Declines the current quest", true, true, kCallable},
    {"skipQuest", skipQuestCommand, "d", "questToSkip", "Skips the current quest", true, true, kCallable},
    {"solveQuest", solveQuestCommand, "", "", "Solves the quest from the current npc", true, true, kCallable},
    {"completeQuest", completeQuestCommand, "d", "questIndex", "Completes the specified quest", true, true, kCallable},
    {"WarpConfirm", warpConfirmCommand, "dff", "level x y", "Confirms the warp", true, true, kCallable},
    {"gate", gateCommand, "d", "gateNum", "Teleports to the specified gate", true, true, kCallable},
    {"gateToCovenant", gateToCovenantCommand, "d", "covenantNum", "Teleports to the specified covenant", true, true,
     kCallable},
    {"gateTown", gateTownCommand, "d", "townGateNum", "Teleports to the specified town gate", true, true, kCallable},
    {"Raid", raidCommand, "iIIIIIIIIII", "covenantIndex npc1 npc2 npc3 npc4 npc5 npc6 npc7 npc8 npc9 npc10",
     "Starts a raid on the specified covenant", true, true, kCallable},
    {"stopRaid", stopRaidCommand, "", "", "Stops the current raid", true, true, kCallable},
    {"chat", chatCommand, "s", "chatMessage", "Sends a chat message to everyone", false, false, kCallable},
};

} // namespace

// Replaces characters one for one, then hands the result to escapeText. With a limit of 4, the
// text a"b\c becomes a'b/ and the c is dropped. The limit counts bytes before escapeText, not the
// length of what is returned.
String Game::escapeQuotedText(const String& text, int maxBytes)
{
    // Line ends and other controls would end the line, a double quote or a
    // backslash its argument.
    String plain;
    for (char c : text) {
        // Where char is signed, bytes above 127 are negative and would pass the test for values
        // below 32, which would turn the letters of non-English text into spaces.
        const auto u = static_cast<unsigned char>(c);
        // Tested before a byte is added, so plain never grows past the limit, and a limit of 0
        // gives an empty text.
        if (static_cast<int>(plain.length()) >= maxBytes)
            break;
        if (u < 32 || u == 127)
            plain.push_back(' ');
        else if (c == '"')
            plain.push_back('\'');
        else if (c == '\\')
            plain.push_back('/');
        else
            plain.push_back(c);
    }
    // Has to come after the loop: the loop would otherwise replace quotes and backslashes in the
    // escaped text as well.
    return Translation::escapeText(plain);
}

void Game::registerServerCommands()
{
    // Without a command system there is nothing to register with, so the commands are simply not
    // available.
    if (!gCommandSystem)
        return;
    // The texts in a row are string literals, so the pointers handed over stay valid for as long
    // as the program runs.
    for (const ServerCommand& command : kServerCommands)
        gCommandSystem->registerServerCommand(command.name, command.handler, command.format, command.argNames,
                                              command.help, command.needsPlayer, command.consoleBlocked, command.flags);
}

// Expects the kind, the covenant addressed, and then triples of side, type and value. Returns null
// for fewer than two arguments, which leaves the pending offer as it was, and also when
// getCovenant finds no covenant, by which time the offer has already been replaced.
Covenant* Game::readPendingOffer(const Array<String>& args)
{
    if (args.count() < 2)
        return nullptr;
    pendingOffer_.kind = toInt(args[0]);
    // The same offer object is used for each command, so the items of the last one have to go
    // first.
    pendingOffer_.items.clear();
    // An incomplete last triple is ignored.
    for (int i = 2; i + 2 < args.count(); i += 3) {
        // With 6 arguments, i = 2 reads the triple at 2 to 4; the next round would need index 7,
        // so the single argument at 5 is left out.
        TradeItem item;
        item.side = toInt(args[static_cast<size_t>(i)]);
        item.type = toInt(args[static_cast<size_t>(i + 1)]);
        item.value = toInt(args[static_cast<size_t>(i + 2)]);
        pendingOffer_.items.push_back(item);
    }
    // Worked out by the server from the offer just filled, not read from the client, and therefore
    // done after the loop.
    pendingOffer_.goodsOnly = pendingOffer_.computeGoodsOnly();
    // The covenant is looked up last, and its index is the second argument, ahead of the triples.
    return getCovenant(toInt(args[1]));
}
