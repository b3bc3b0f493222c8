// The server's event texts on the client: damage numbers, kills, timers, trade
// offers, diplomacy answers, NPC chat, unlocks and the won adventure, with the
// companions the menus run (the NPC chat cleared and silenced, a name locked).
// Only the commands of the server texts table may come from the server.
#include <cstdlib>

#include "client/GameClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "net/transport/NetDropLog.h"
#include "sound/SoundSystem.h"
#include "ui/UISystem.h"

namespace {

// The handler is a template argument, so each one gets its own plain function of the type a table
// row holds. A command that arrives while there is no game client is dropped.
template <void (GameClient::*Handler)(const Array<String>&)>
void forward(const Array<String>& args)
{
    if (gGameClient)
        (gGameClient->*Handler)(args);
}

template <void (GameClient::*Handler)()>
void forwardNone(const Array<String>&)
{
    if (gGameClient)
        (gGameClient->*Handler)();
}

// A missing argument reads as 0, and so does text that does not start with a number, so a handler
// cannot tell the two from a real 0. "12abc" reads as 12.
int intAt(const Array<String>& args, int i)
{
    return args.validIndex(i) ? std::atoi(args[static_cast<size_t>(i)].c_str()) : 0;
}

float floatAt(const Array<String>& args, int i)
{
    return args.validIndex(i) ? static_cast<float>(std::atof(args[static_cast<size_t>(i)].c_str())) : 0.0f;
}

// The result is a reference, so the fallback has to outlive the call and is static. A reference
// into args lives only as long as args does.
const String& textAt(const Array<String>& args, int i)
{
    static const String kEmpty;
    return args.validIndex(i) ? args[static_cast<size_t>(i)] : kEmpty;
}

// Accepts 1 to kMaxUnlockNameLength characters, each an ASCII letter, a digit or an underscore.
// The ranges are spelled out so that the locale has no say: "win_2" passes, "win 2" does not.
bool isPlainUnlockName(const String& name)
{
    if (name.empty() || name.length() > GameClient::kMaxUnlockNameLength)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

} // namespace

// The table is static, so the returned pointer stays valid after the call. Rows with flags 0 are
// for the client's own menus and lack kCommandFromServer. A trade offer has no fixed number of
// arguments, so its row skips the format check and handleOfferToPlayer counts them itself.
const GameClient::CommandRow* GameClient::getServerTextRows(int& count)
{
    // clang-format off
    static const CommandRow kRows[] = {
        {"msg", &forward<&GameClient::handleMsgCommand>, "ds", "messageType message", "Adds a message to the message queue", true, kCommandFromServer},
        {"dipRes", &forward<&GameClient::handleDipResCommand>, "dd", "responseIndex covenantIndex", "Sets the diplomacy response string", true, kCommandFromServer},
        {"offerToPlayer", &forward<&GameClient::handleOfferToPlayer>, "", "", "Trade offer to the player covenant", true, kCommandFromServer | kCommandNoFormatCheck},
        {"offerExpired", &forward<&GameClient::handleOfferExpired>, "i", "covenantIndex", "Trade offer to the player covenant has expired", true, kCommandFromServer},
        {"dmg", &forward<&GameClient::handleDmgCommand>, "is", "entityNum damage", "Tells the client about a damage event", true, kCommandFromServer},
        {"kill", &forward<&GameClient::handleKillCommand>, "d", "databaseIndex", "Report of a kill", true, kCommandFromServer},
        {"death", &forward<&GameClient::handleDeathCommand>, "d", "databaseIndex", "Report of a death", true, kCommandFromServer},
        {"timer", &forward<&GameClient::handleTimerCommand>, "ifi", "entityNum time timerType", "Tells the client about a timer event", true, kCommandFromServer},
        {"warp", &forward<&GameClient::handleWarp>, "dff", "level x y", "Warps the player to the specified coordinates", true, kCommandFromServer},
        {"warpDir", &forward<&GameClient::handleWarpDir>, "d", "direction", "Warps the player to the specified direction", true, kCommandFromServer},
        {"usedSkill", &forward<&GameClient::handleUsedSkillCommand>, "dd", "skillDatabaseIndex used", "Tells the client that a skill was used (or not used)", true, kCommandFromServer},
        {"itemTimer", &forward<&GameClient::handleItemTimerCommand>, "df", "itemTimerIndex time", "Tells the client that a item timer needs to be started", true, kCommandFromServer},
        {"clearNpcChat", &forwardNone<&GameClient::clearNpcChat>, "", "", "Clears the chat text from npc", true, 0},
        {"npcChat", &forward<&GameClient::handleNpcChat>, "s", "chatText", "Chat text from npc", true, kCommandFromServer},
        {"stopNpcChatSound", &forwardNone<&GameClient::stopNpcChatSound>, "", "", "Stops the current npc chat sound", true, 0},
        {"unlock", &forward<&GameClient::handleUnlockCommand>, "s", "unlockName", "Unlocks the specified thing", true, kCommandFromServer},
        {"adventureWon", &forward<&GameClient::handleAdventureWon>, "", "", "Adventure won", true, kCommandFromServer},
        {"cheat_lock", &forward<&GameClient::handleLockCommand>, "s", "unlockName", "Locks the specified thing", false, 0},
    };
    // clang-format on
    count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    return kRows;
}

// Shared by the server text, story and trade tables. Without a command system nothing is
// registered and nothing is reported.
void GameClient::registerRows(const CommandRow* rows, int count)
{
    if (!gCommandSystem)
        return;
    for (int i = 0; i < count; ++i)
        gCommandSystem->registerCommand(rows[i].name, rows[i].handler, rows[i].format, rows[i].argNames,
                                        rows[i].description, rows[i].internal, rows[i].flags);
}

void GameClient::registerServerCommands()
{
    int count = 0;
    const CommandRow* rows = getServerTextRows(count);
    registerRows(rows, count);
}

// The first commit of a game starts it; the end of the game or a new world resets it. The commands of the
// server's first steps come with the messages before that commit (they run before its state is applied),
// so a game counts from the moment the server has the player.
bool GameClient::isInServerGame() const
{
    // The comparison relies on the order of the states: kStateCharacterSent and whatever ranks
    // above it count as being in a game.
    return started_ || (gClientSystem && gClientSystem->getState() >= ClientSystem::kStateCharacterSent);
}

// The counter goes up even without a client system, while the log entry needs the connection. The
// format cuts the line at 80 characters, so a long text from the server cannot fill the log.
void GameClient::refuseServerText(const String& line)
{
    ++refusedServerTexts_;
    if (gClientSystem)
        gClientSystem->getConnection().getDropLog().noteCommand(
            PeerCommand::Refused, String::format("Refused a command of the server - %.80s\n", line.c_str()),
            kPrintWarning);
}

void GameClient::handleMsgCommand(const Array<String>& args)
{
    // A type 2 text is added twice: once as type 2, then as type 3 with the last argument true. A
    // type 1 text is added once. Without game definitions the second copy is still made.
    const int type = intAt(args, 0);
    const String& text = textAt(args, 1);
    addMessage(type, text, false);
    // Centre texts and relation changes also go to the event list, without a second alert.
    if ((type == 2 || type == 6) && !(gGameDefinitions && gGameDefinitions->getSendOnlyChatMessages()))
        addMessage(3, text, true);
}

// The damage stays text all the way to the entity. An event for an entity the client does not have
// is dropped.
void GameClient::handleDmgCommand(const Array<String>& args)
{
    if (EntityClient* entity = getEntity(intAt(args, 0)))
        entity->addDamageEvent(textAt(args, 1));
}

void GameClient::handleKillCommand(const Array<String>& args)
{
    if (userProfile_)
        userProfile_->recordKill(intAt(args, 0));
}

void GameClient::handleDeathCommand(const Array<String>& args)
{
    if (userProfile_)
        userProfile_->recordDeath(intAt(args, 0));
}

void GameClient::handleTimerCommand(const Array<String>& args)
{
    const int number = intAt(args, 0);
    EntityClient* entity = getEntity(number);
    // An unknown entity ends the command here, so the death screen below stays open too.
    if (!entity)
        return;
    const int kind = intAt(args, 2);
    entity->setTimer(floatAt(args, 1), kind);
    // The death screen closes as the player starts to rise.
    if (number == getPlayerEntityNumber() && kind == PlayerClient::kTimedActionResurrecting && gUISystem)
        gUISystem->popMenu(String("PlayerDead"));
}

// The second argument is a flag: anything but 0 means the skill was used, and a missing one reads
// as not used.
void GameClient::handleUsedSkillCommand(const Array<String>& args)
{
    if (player_)
        player_->skillUsed(intAt(args, 0), intAt(args, 1) != 0);
}

void GameClient::handleItemTimerCommand(const Array<String>& args)
{
    if (player_)
        player_->startItemTimer(intAt(args, 0), floatAt(args, 1));
}

// The arguments are the offer's kind, the covenant, then a side, type and value for each item.
// This is the layout that offerText writes in the other direction.
void GameClient::handleOfferToPlayer(const Array<String>& args)
{
    // Too short to name a kind and a covenant: the last incoming offer is left as it was.
    if (args.count() < 2)
        return;
    // Cleared first, or the items of the previous offer would be mixed with the new ones.
    incomingOffer_.clear();
    incomingOffer_.kind = intAt(args, 0);
    const int covenant = intAt(args, 1);
    // Bounded as the server's own reading of an offer is.
    for (int i = 2; i + 2 < args.count() && incomingOffer_.items.count() < kMaxTradeItems; i += 3) {
        // The loop wants a whole triple, so a broken one at the end is dropped: with 9 arguments,
        // items are read at 2 and 5, and argument 8 is ignored.
        TradeItem item;
        item.side = intAt(args, i);
        item.type = intAt(args, i + 1);
        item.value = intAt(args, i + 2);
        incomingOffer_.items.push_back(item);
    }
    // A counter request replaces the offer the player is building and is not stored as an offer of
    // the covenant. It returns before the covenant is checked, so the index plays no part here.
    if (incomingOffer_.kind == kTradeOfferCounterRequest) {
        offerItems_ = incomingOffer_.items;
        return;
    }
    if (!getCovenant(covenant, false)) {
        diplomacyResponse_.clear();
        return;
    }
    if (playerCovenant_)
        playerCovenant_->setOffer(covenant, incomingOffer_);
}

void GameClient::handleOfferExpired(const Array<String>& args)
{
    const int covenant = intAt(args, 0);
    if (!getCovenant(covenant, false)) {
        diplomacyResponse_.clear();
        return;
    }
    if (playerCovenant_)
        playerCovenant_->removeOffer(covenant);
}

void GameClient::handleDipResCommand(const Array<String>& args)
{
    setDiplomacyResponse(intAt(args, 0), intAt(args, 1));
}

// Besides the server's answers, the trade code calls this with kCovenantResponseOfferBlank when
// the offer being built becomes empty.
void GameClient::setDiplomacyResponse(int response, int covenant)
{
    CovenantClient* c = getCovenant(covenant, false);
    // No partner picked, or an index that names no covenant: nothing to say.
    if (!c) {
        diplomacyResponse_.clear();
        return;
    }
    // The player's own covenant sits in the last slot. Without it the mood stays empty and the
    // response text is still made.
    CovenantClient* own = getCovenant(covenantCount_ - 1, false);
    const String mood = own ? c->getRelationText(own->getOwnIndex()) : String();
    diplomacyResponse_ = getDiplomacyResponseText(c, response, mood);
}

void GameClient::handleNpcChat(const Array<String>& args)
{
    npcChatText_ = textAt(args, 0);
    playNpcChatSound(npcChatText_);
}

// The sound key is cut out of the chat text: what follows the first "$$", up to the next '~'.
// "$$Dlg12~abc" gives "Dlg12"; a text with neither mark is used whole.
void GameClient::playNpcChatSound(const String& chatText)
{
    const EntityClient* npc = getSelectedNpc();
    if (!npc || !gDatabase)
        return;
    String key = chatText;
    const size_t marks = key.find("$$");
    if (marks != String::npos)
        key = key.substr(marks + 2);
    const size_t tilde = key.find('~');
    if (tilde != String::npos)
        key = key.substr(0, tilde);
    const String sound = gDatabase->getEntryString("DialogSoundSystem", key);
    // A line without a sound returns before the stop below, so a sound already playing goes on.
    if (sound.empty())
        return;
    ResourceHandle handle;
    if (gResourceSystem)
        gResourceSystem->request(sound, handle);
    // The stop must come before the owner is set. It works on npcChatSoundOwner_ and resets it to
    // -1, so the other way round it would miss the old speaker and lose the new one.
    stopNpcChatSound();
    npcChatSoundOwner_ = npc->getEntityNumber();
    ++npcChatSoundsPlayed_;
    if (gSoundSystem)
        gSoundSystem->playSound(handle, npcChatSoundOwner_, kDialogSoundSlot, false, Position3());
}

// An owner of -1 means that no chat sound was started, so a second call in a row does nothing.
void GameClient::stopNpcChatSound()
{
    if (npcChatSoundOwner_ == -1)
        return;
    if (gSoundSystem)
        gSoundSystem->stopSound(npcChatSoundOwner_, kDialogSoundSlot);
    npcChatSoundOwner_ = -1;
}

void GameClient::handleUnlockCommand(const Array<String>& args)
{
    const String& name = textAt(args, 0);
    // A win's unlocks come from the server of the game being played, as plain names and a few a game.
    if (!isInServerGame() || !isPlainUnlockName(name) || unlocksThisGame_ >= kMaxUnlocksPerGame) {
        refuseServerText("unlock " + name);
        return;
    }
    // Counted even when there is no profile to store the name. With a limit of N, the first N
    // names pass and the next one is refused.
    ++unlocksThisGame_;
    if (userProfile_)
        userProfile_->unlock(name);
}

// Has none of the checks of the unlock command: its row lacks the server flag.
void GameClient::handleLockCommand(const Array<String>& args)
{
    if (userProfile_)
        userProfile_->lock(textAt(args, 0));
}

// Outside a server's game, or without a profile, the win is ignored without a log entry, unlike a
// refused unlock.
void GameClient::handleAdventureWon(const Array<String>&)
{
    if (userProfile_ && isInServerGame())
        setWon();
}
