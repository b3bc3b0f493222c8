// The commands clients send to the server game: each handler converts its
// arguments, resolves entity numbers and hands the work to the owner. The
// commands whose owners the game does not have yet are not registered, so a
// client naming one hears it is unknown rather than seeing it do nothing.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Player.h"
#include "game/world/Entity.h"
#include "game/world/Game.h"
#include "game/world/ServerLink.h"

namespace {

// Turns the text commands of clients into calls on the player, the game or the server link.
// Registration hands each row of the table below to the command system. A handler gets its
// arguments as strings, and the small converters turn a missing or malformed one into 0 or a null
// entity instead of an error. Handlers whose row asks for a player use the pointer untested, so
// that flag and the handler's body must agree. Text sent back inside quotes goes through the
// escaping function first.
constexpr int kMessageChat = 7;

// A decimal with an optional sign, read up to the first character that is not
// a digit; text that is no number reads 0, a huge one saturates.
int toInt(const String& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long is 64 bits wide, 3000000000 is caught here and becomes 2147483647; where it is 32
    // bits, strtol has already clamped it to the same value.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Reads the longest numeric prefix, so "12.5abc" gives 12.5 and text that holds no number gives 0.
float toFloat(const String& text) { return std::strtof(text.c_str(), nullptr); }

// A missing argument reads 0, just like text that is no number, so a handler cannot tell the two
// apart from a real 0.
int intArg(const Array<String>& args, int i) { return args.validIndex(i) ? toInt(args[static_cast<size_t>(i)]) : 0; }
float floatArg(const Array<String>& args, int i)
{
    return args.validIndex(i) ? toFloat(args[static_cast<size_t>(i)]) : 0.0f;
}

// Numbers outside the table (negative ones too, compared unsigned) name nothing.
Entity* entityArg(const Array<String>& args, int i)
{
    // A missing argument reads 0 and therefore asks for entity 0, not for none.
    const auto number = static_cast<unsigned>(intArg(args, i));
    return gGame && number < static_cast<unsigned>(Game::kMaxEntities) ? gGame->getEntity(static_cast<int>(number))
                                                                       : nullptr;
}

// ----- Items, skills and attributes

void useSkillCommand(const Array<String>& args, ClientData*, Player* player)
{
    // The target is optional: a number that finds no entity is passed on as -1, and the skill is
    // still used with the mouse position.
    const Entity* target = entityArg(args, 2);
    player->useSkillAt(intArg(args, 0), intArg(args, 1), target ? target->getEntityNumber() : -1,
                       Position(intArg(args, 3), Vector2(floatArg(args, 4), floatArg(args, 5))));
}

void increaseAttributeCommand(const Array<String>& args, ClientData*, Player* player)
{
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

void dropItemCommand(const Array<String>& args, ClientData*, Player* player)
{
    // The entity is the one the server holds as the player's interaction, so the client chooses
    // only the group and the slot.
    player->dropItem(intArg(args, 0), intArg(args, 1), player->getInteractionEntity());
}

// ----- Followers, NPCs and entities

void resurrectCommand(const Array<String>&, ClientData*, Player* player) { player->requestResurrect(); }

void useEntityCommand(const Array<String>& args, ClientData*, Player* player)
{
    // Resolving the number first means useEntity is called only for an entity that exists.
    const Entity* entity = entityArg(args, 0);
    if (entity)
        player->useEntity(entity->getEntityNumber());
}

void entityInfoCommand(const Array<String>& args, ClientData*, Player*)
{
    // Registered without needing a player, so the player argument must stay untouched here.
    if (Entity* entity = entityArg(args, 0))
        entity->printDebugInfo();
}

void resetNpcIntroCommand(const Array<String>&, ClientData*, Player* player)
{
    // The cast gives null both without an interaction and for an entity that is no Actor, so one
    // test covers both.
    if (auto* actor = dynamic_cast<Actor*>(player->getInteractionEntity()))
        actor->setIntroSaid(false);
}

void getNpcChatCommand(const Array<String>&, ClientData*, Player* player)
{
    auto* actor = dynamic_cast<Actor*>(player->getInteractionEntity());
    if (!actor || !gGame)
        return;
    String line;
    const NpcChat* record = nullptr;
    gGame->pickNpcChat(actor, player, kChatDialogTypeNormal, line, &record);
    // The quotes make the line one argument of the client's command; the escaping keeps the line
    // from closing them early.
    gGame->sendCommandToPlayer(player, "npcChat \"" + Game::escapeQuotedText(line, Game::kMaxChatBytes) + "\"");
}

// ----- Travel

void warpConfirmCommand(const Array<String>& args, ClientData*, Player* player)
{
    player->confirmWarp(Position(intArg(args, 0), Vector2(floatArg(args, 1), floatArg(args, 2))));
}

// ----- Chat

void chatCommand(const Array<String>& args, ClientData*, Player* player)
{
    if (!gGame || args.empty() || args[0].empty())
        return;
    // This command may run without a player; the name is then empty and the message starts with
    // the colon.
    const String name = gServerLink && player ? gServerLink->getPlayerName(player) : String();
    // sendMessageToAll puts its text between quotes without escaping it, so both parts must be
    // escaped here. Each has its own byte limit.
    gGame->sendMessageToAll(Game::escapeQuotedText(name, Game::kMaxChatNameBytes) + ": " +
                                Game::escapeQuotedText(args[0], Game::kMaxChatBytes),
                            kMessageChat);
}

// One row of the table, its fields in the order of registerServerCommand's parameters.
struct ServerCommand {
    const char* name;
    ServerCommandHandler handler;
    // One letter per argument, in step with argNames and with how the handler reads it: d for an
    // integer, f for a float, s for text.
    const char* format;
    const char* argNames;
    const char* help;
    // Must be true for a handler that dereferences the player without a test.
    bool needsPlayer;
    bool consoleBlocked;
};

// In the order clients and the command listing know them.
const ServerCommand kServerCommands[] = {
    {"useSkill", useSkillCommand, "ddddff", "skillTreeIndex skillIndex targetEntnum mouseLevel mouseX mouseY",
     "Uses the specifiec skill", true, true},
    {"IncAtrb", increaseAttributeCommand, "s", "attributeName", "Increases the named attribute", true, true},
    {"increaseSkill", increaseSkillCommand, "dd", "skillTreeIndex skillIndex", "Increases the specified skill", true,
     true},
    {"decreaseSkill", decreaseSkillCommand, "dd", "skillTreeIndex skillIndex", "Decreases the specified skill", true,
     true},
    {"dropItem", dropItemCommand, "dd", "group slot", "Drop the specified item", true, true},
    {"resurrect", resurrectCommand, "", "", "Tells the server to resurrect the player back in the covenant", true,
     true},
    {"useEntity", useEntityCommand, "d", "entnum", "Uses the specified entity", true, true},
    {"entityInfo", entityInfoCommand, "d", "entityNum", "Prints out info about the specified entity", false, false},
    {"resetNpcIntro", resetNpcIntroCommand, "", "", "Resets the intro on the current npc", true, true},
    {"getNpcChat", getNpcChatCommand, "", "", "Gets the npc chat from the current npc", true, true},
    {"WarpConfirm", warpConfirmCommand, "dff", "level x y", "Confirms the warp", true, true},
    {"chat", chatCommand, "s", "chatMessage", "Sends a chat message to everyone", false, false},
};

} // namespace

// Makes text fit to stand between quotes in a command. Each byte is replaced one for one, so say
// "a\b" becomes say 'a/b', and the result then goes through the translation escaping.
String Game::escapeQuotedText(const String& text, int maxBytes)
{
    // Line ends and other controls would end the line, a double quote or a
    // backslash its argument.
    String plain;
    for (char c : text) {
        // A plain char may be signed; without the cast, bytes from 128 up would compare below 32
        // and turn into spaces.
        const auto u = static_cast<unsigned char>(c);
        // Tested before each byte is added, so a limit of 0 gives no text. The limit counts the
        // bytes before escapeText runs.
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
    return Translation::escapeText(plain);
}

void Game::registerServerCommands()
{
    // Without a command system nothing is registered, so it has to exist before this call.
    if (!gCommandSystem)
        return;
    for (const ServerCommand& command : kServerCommands)
        gCommandSystem->registerServerCommand(command.name, command.handler, command.format, command.argNames,
                                              command.help, command.needsPlayer, command.consoleBlocked,
                                              kCommandClientCallable);
}
