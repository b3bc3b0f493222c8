// The registry of console commands, info procedures and verify procedures,
// and the one place where command lines are run.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"

class ClientData;
class Player;

// Where a command line came from. Lines from a peer are never trusted like
// the player's own: they see no user variables and run only what was
// registered for them.
enum class CommandSource : uint8_t {
    Program,       // the program itself (menus' and network layer's own texts)
    Console,       // typed at the debug console
    Configuration, // a configuration file
    Menu,          // a menu widget's command
    Key,           // a key or mouse binding
    RemoteClient,  // a line a remote client sent to this server
    Server,        // a line the server sent to this client
};

bool isLocalSource(CommandSource source);

// Bits of CommandInfo::flags.
enum CommandFlag : int {
    kCommandNoFormatCheck = 1 << 0,  // variable number of arguments
    kCommandClientCallable = 1 << 1, // a remote client may run it on the server
    kCommandHostOnly = 1 << 2,       // never runs for a remote caller
    kCommandFromServer = 1 << 3,     // on the client's list of commands the server may send
};

// What running a line came to: no such command, run (or ended by its format
// or flags, which counts as handled), or refused to the line's source.
enum class CommandOutcome : uint8_t { Unknown, Handled, Refused };

using CommandHandler = void (*)(const Array<String>& args);
// Takes a local line naming a command that exists only on the server.
using CommandForwarder = void (*)(const String& line);
using ServerCommandHandler = void (*)(const Array<String>& args, ClientData* client, Player* player);

struct CommandInfo {
    CommandHandler handler = nullptr;             // null for a command that exists only on the server
    ServerCommandHandler serverHandler = nullptr; // null for an ordinary command
    String format;
    String argNames;
    String description;
    bool internal = false;
    bool needsPlayer = false;
    int flags = 0;
};

// One entry of a list filled by an info procedure: the label shown, two
// texts the particular list needs, and the value choosing it stands for.
struct Info {
    String label;
    String text2;
    String text3;
    String value;
    bool flag = true;
};

using InfoProc = void (*)(Array<Info>& out);
using VerifyProc = bool (*)();

struct InfoProcInfo {
    InfoProc proc = nullptr;
};

struct VerifyProcInfo {
    VerifyProc proc = nullptr;
};

class CommandSystem {
public:
    static void create();
    static void destroy();

    // Registers "printcommands".
    void init();

    // A name that is registered already keeps its first registration.
    void registerCommand(const String& name, CommandHandler handler, const String& format, const String& argNames,
                         const String& description, bool internal, int flags);
    void registerServerCommand(const String& name, ServerCommandHandler handler, const String& format,
                               const String& argNames, const String& description, bool needsPlayer, bool internal,
                               int flags);

    // False only for an unknown name; every registered command counts as handled.
    bool execute(const String& line, bool allowInternal, CommandSource source);
    // A line received from a client on the server; source is RemoteClient
    // unless the sender is the host's own client.
    bool executeServer(const String& line, ClientData* client, Player* player, bool allowInternal,
                       CommandSource source);
    // The same, telling a refusal apart, for the lines of a peer.
    CommandOutcome executeChecked(const String& line, bool allowInternal, CommandSource source);
    CommandOutcome executeServerChecked(const String& line, ClientData* client, Player* player, bool allowInternal,
                                        CommandSource source);

    // The client sets where local lines of server-only commands go; null: nowhere.
    void setForwarder(CommandForwarder forwarder) { forwarder_ = forwarder; }

    // "##name##" arguments become user-variable values, for local lines only.
    void parseCommandLine(const String& line, String& name, Array<String>& args, CommandSource source) const;
    // The line the client forwards to the server: arguments written so that
    // parseCommandLine gives back exactly the same list.
    static String buildCommandLine(const String& name, const Array<String>& args);
    // One argument written so that the token parser reads it back as one word
    // (for data files, whose readers take a quoted word as it stands).
    static String quoteArgument(const String& arg);
    // One argument of a command or configuration line: like quoteArgument, but
    // a quoted word carries what the token parser cannot hold (a backslash as
    // \\, bytes such as 255 or a line end as \xHH), so decodeArgument gives
    // back every text exactly. An unquoted word is taken as it stands.
    static String encodeArgument(const String& arg, bool alwaysQuote = false);
    // The escapes of a word the parser read between quotes.
    static void decodeArgument(String& word);

    const CommandInfo* findCommand(const String& name) const;
    String getHelpLine(const String& name) const;
    void printHelp(const String& name) const;
    void printCommands() const;
    String completeName(const String& prefix, const String& current) const;

    void registerInfoProc(const String& name, InfoProc proc);
    void callInfoProc(const String& name, Array<Info>& out) const;
    bool hasInfoProc(const String& name) const;
    void registerVerifyProc(const String& name, VerifyProc proc);
    bool callVerifyProc(const String& name) const;

    int getCommandCount() const { return static_cast<int>(commands_.size()); }

private:
    CommandSystem() = default;

    CommandOutcome run(const String& line, bool server, ClientData* client, Player* player, bool allowInternal,
                       CommandSource source);
    static bool sourceMayRun(const CommandInfo& info, bool server, CommandSource source);
    static String buildHelpLine(const String& name, const CommandInfo& info);

    AssociativeUniqueMap<String, CommandInfo, NonCaseStringCompare> commands_;
    AssociativeUniqueMap<String, InfoProcInfo, NonCaseStringCompare> infoProcs_;
    AssociativeUniqueMap<String, VerifyProcInfo, NonCaseStringCompare> verifyProcs_;
    CommandForwarder forwarder_ = nullptr;
};

extern CommandSystem* gCommandSystem;

bool beginsWithNoCase(const String& text, const String& prefix);

// Name completion over a case-blind map: with no current name the first name
// that begins with the prefix, otherwise the first such name after the current
// one; empty when there is none, so repeated calls cycle through the matches.
template <class Map, class Skip>
String completeMapName(const Map& map, const String& prefix, const String& current, Skip skip)
{
    bool passedCurrent = current.empty();
    for (const auto& [name, value] : map) {
        if (skip(value))
            continue;
        if (!passedCurrent) {
            passedCurrent = name.compareNoCase(current) == 0;
            continue;
        }
        if (beginsWithNoCase(name, prefix))
            return name;
    }
    return String();
}
