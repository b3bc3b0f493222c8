/*
 * Turns a line of text into a call of a registered handler. The line is split into a name and
 * arguments, and the name is looked up in one table that holds plain and server commands alike.
 * The run method then checks the sender, the argument format and internal use, in that order,
 * before it calls a handler or forwards the line to the server. The execute methods are thin
 * entries to it, and encodeArgument and decodeArgument are the two halves of carrying arguments
 * inside a line. Separate tables hold named procedures that fill lists or answer yes or no.
 */
#include "engine/commands/CommandSystem.h"

#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/uservars/UserVarSystem.h"

CommandSystem* gCommandSystem = nullptr;

namespace {

void printCommandsCommand(const Array<String>&)
{
    if (gCommandSystem)
        gCommandSystem->printCommands();
}

// In a format string a capital letter marks an argument that may be left out; a small letter marks
// a required one.
bool isOptionalLetter(char c) { return c == 'S' || c == 'I' || c == 'F'; }

const char* helpWord(char c)
{
    switch (c) {
    case 's':
    case 'S': return "string ";
    case 'i':
    case 'I': return "int ";
    case 'f':
    case 'F': return "float ";
    default: return "";
    }
}

// Takes an unsigned byte because 147 and 148 would be negative in a signed char and never match.
bool isQuoteChar(unsigned char c) { return c == 34 || c == 147 || c == 148; }

bool startsAndEndsWithMarks(const String& arg)
{
    // More than four characters means at least one between the marks, so "####" is ordinary text.
    return arg.length() > 4 && arg.compare(0, 2, "##") == 0 && arg.compare(arg.size() - 2, 2, "##") == 0;
}

} // namespace

bool beginsWithNoCase(const String& text, const String& prefix)
{
    return text.size() >= prefix.size() && String(text.substr(0, prefix.size())).compareNoCase(prefix) == 0;
}

bool isLocalSource(CommandSource source)
{
    // Written as an exclusion: a source added to the enumeration later counts as local unless it
    // is named here.
    return source != CommandSource::RemoteClient && source != CommandSource::Server;
}

void CommandSystem::create()
{
    if (!gCommandSystem)
        gCommandSystem = new CommandSystem();
}

void CommandSystem::destroy()
{
    delete gCommandSystem;
    gCommandSystem = nullptr;
}

void CommandSystem::init()
{
    registerCommand("printcommands", printCommandsCommand, "", "", "Prints out info for all commands", false, 0);
}

void CommandSystem::registerCommand(const String& name, CommandHandler handler, const String& format,
                                    const String& argNames, const String& description, bool internal, int flags)
{
    // One of the two handler fields is always null, and that is how run tells a plain command from
    // a server one.
    commands_.emplace(name, CommandInfo{handler, nullptr, format, argNames, description, internal, false, flags});
}

void CommandSystem::registerServerCommand(const String& name, ServerCommandHandler handler, const String& format,
                                          const String& argNames, const String& description, bool needsPlayer,
                                          bool internal, int flags)
{
    commands_.emplace(name, CommandInfo{nullptr, handler, format, argNames, description, internal, needsPlayer, flags});
}

bool CommandSystem::execute(const String& line, bool allowInternal, CommandSource source)
{
    // True means only that the name is known. A refused line or one with a wrong format also gives
    // true; executeChecked tells a refusal apart.
    return run(line, false, nullptr, nullptr, allowInternal, source) != CommandOutcome::Unknown;
}

bool CommandSystem::executeServer(const String& line, ClientData* client, Player* player, bool allowInternal,
                                  CommandSource source)
{
    return run(line, true, client, player, allowInternal, source) != CommandOutcome::Unknown;
}

CommandOutcome CommandSystem::executeChecked(const String& line, bool allowInternal, CommandSource source)
{
    return run(line, false, nullptr, nullptr, allowInternal, source);
}

CommandOutcome CommandSystem::executeServerChecked(const String& line, ClientData* client, Player* player,
                                                   bool allowInternal, CommandSource source)
{
    return run(line, true, client, player, allowInternal, source);
}

void CommandSystem::parseCommandLine(const String& line, String& name, Array<String>& args, CommandSource source) const
{
    name.clear();
    args.clear();
    TokenParser parser;
    parser.setText(line.data(), line.length(), false);
    // Only the first line of the text counts: a peer cannot append a second one.
    if (!parser.getToken(name, true))
        return;
    String arg;
    while (parser.getToken(arg, false)) {
        // Only quoted words carry escapes. encodeArgument leaves a bare word as it is, so a
        // backslash in one is a plain character.
        if (parser.wasQuoted())
            decodeArgument(arg);
        // "##volume##" has 10 characters, so the 6 after the first two name the variable "volume".
        // Lines from a remote client or the server keep the marks as text, so they cannot read
        // variables on this machine.
        if (isLocalSource(source) && startsAndEndsWithMarks(arg)) {
            String varName = arg.substr(2, arg.size() - 4);
            arg = gUserVarSystem ? gUserVarSystem->getString(varName) : String();
        }
        args.push_back(arg);
    }
}

// This form loses what it cannot write: byte 255 is dropped, line breaks become spaces, and
// trailing backslashes go when quotes are needed. encodeArgument writes escapes for these instead.
String CommandSystem::quoteArgument(const String& arg)
{
    // Without the pair of quotes an empty argument would vanish from the line and the later ones
    // would move up a place.
    if (arg.empty())
        return "\"\"";
    bool needsQuotes = false;
    String text;
    text.reserve(arg.size());
    for (size_t i = 0; i < arg.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(arg[i]);
        if (c == 255)
            continue; // would end the text
        if (c == '\n' || c == '\r')
            c = ' '; // a command line is one line
        if (c == ' ' || c == '\t' || isQuoteChar(c))
            needsQuotes = true;
        // Checked on what is written: a dropped byte may join two slashes.
        if (c == '*' && !text.empty() && text.back() == '/')
            needsQuotes = true;
        if (c == '/' && !text.empty() && text.back() == '/')
            needsQuotes = true;
        text.push_back(static_cast<char>(c));
    }
    if (!needsQuotes)
        return text;
    // A backslash before the closing quote would escape it and the argument would run on
    // into whatever follows, so trailing ones cannot be kept.
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    String quoted = "\"";
    for (char c : text) {
        if (isQuoteChar(static_cast<unsigned char>(c)))
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

namespace {

// A backslash alone does not call for quotes, because bare words are not decoded when read: a\b
// goes out and comes back unchanged.
bool needsQuotes(const String& arg)
{
    if (arg.empty())
        return true;
    unsigned char previous = 0;
    for (unsigned char c : arg) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 255 || isQuoteChar(c))
            return true;
        // A slash followed by a slash or a star looks like the start of a comment, so such a word
        // is put in quotes.
        if (previous == '/' && (c == '/' || c == '*'))
            return true;
        previous = c;
    }
    return false;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

String CommandSystem::encodeArgument(const String& arg, bool alwaysQuote)
{
    if (!alwaysQuote && !needsQuotes(arg))
        return arg;
    String quoted = "\"";
    for (size_t i = 0; i < arg.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(arg[i]);
        if (c == '\\') {
            // A backslash just before the closing quote would escape it.
            quoted += i + 1 == arg.size() ? "\\x5c" : "\\\\";
        } else if (isQuoteChar(c)) {
            quoted.push_back('\\');
            quoted.push_back(static_cast<char>(c));
        } else if (c == 255 || c == '\n' || c == '\r') {
            // Written as hex so that the line stays a single line, with a line feed going out as
            // \x0a.
            quoted.appendFormat("\\x%02x", c);
        } else {
            quoted.push_back(static_cast<char>(c));
        }
    }
    quoted.push_back('"');
    return quoted;
}

void CommandSystem::decodeArgument(String& word)
{
    if (word.find('\\') == String::npos)
        return;
    String out;
    out.reserve(word.size());
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '\\' && i + 1 < word.size()) {
            // The doubled backslash is handled before the hex form and both characters are
            // consumed. So \\x41 gives the text \x41, not the letter A.
            if (word[i + 1] == '\\') {
                out.push_back('\\');
                ++i;
                continue;
            }
            // Both digits must be there and valid. Otherwise the backslash is copied as ordinary
            // text, so a cut-off \x4 survives as it stands.
            if (word[i + 1] == 'x' && i + 3 < word.size() && hexDigit(word[i + 2]) >= 0 && hexDigit(word[i + 3]) >= 0) {
                out.push_back(static_cast<char>(hexDigit(word[i + 2]) * 16 + hexDigit(word[i + 3])));
                i += 3;
                continue;
            }
        }
        out.push_back(word[i]);
    }
    word = out;
}

// The name is written bare, so it has to be a single word that needs no quotes.
String CommandSystem::buildCommandLine(const String& name, const Array<String>& args)
{
    String line = name;
    for (const String& arg : args) {
        line.push_back(' ');
        line += encodeArgument(arg);
    }
    return line;
}

bool CommandSystem::sourceMayRun(const CommandInfo& info, bool server, CommandSource source)
{
    // A remote client needs the callable flag, and the host-only flag overrules it.
    if (source == CommandSource::RemoteClient)
        return (info.flags & kCommandClientCallable) && !(info.flags & kCommandHostOnly);
    // Concerns lines from the server that run on the plain side; these need their own flag. Run
    // through the server entry, the same source passes.
    if (source == CommandSource::Server && !server)
        return (info.flags & kCommandFromServer) != 0;
    return true;
}

// Unknown comes only from the lookup and Refused only from the sender check. Every later stop,
// such as a wrong format, a missing argument or a missing player, counts as Handled.
CommandOutcome CommandSystem::run(const String& line, bool server, ClientData* client, Player* player,
                                  bool allowInternal, CommandSource source)
{
    String name;
    Array<String> args;
    parseCommandLine(line, name, args, source);
    auto it = commands_.find(name);
    if (name.empty() || it == commands_.end())
        return CommandOutcome::Unknown;
    // Only read until a handler runs: a handler may register further commands,
    // so what is called after it comes from copies taken before.
    const CommandInfo& info = it->second;

    // Stands before the format check, so a refused line prints no help text.
    if (!sourceMayRun(info, server, source))
        return CommandOutcome::Refused;

    if (!(info.flags & kCommandNoFormatCheck)) {
        const String& format = info.format;
        // With the format "sI", the arguments "x" and "x 5" pass and "x 5 6" is one too many.
        bool wrong = args.count() > format.length();
        for (int i = 0; !wrong && i < args.count(); ++i) {
            const String& arg = args[static_cast<size_t>(i)];
            // Capital letters fall through to the default, so an optional value reaches the
            // handler unchecked.
            switch (format[static_cast<size_t>(i)]) {
            case 's': wrong = arg.empty(); break;
            case 'i':
            case 'f': wrong = !arg.isNumber(); break;
            default: break;
            }
        }
        if (wrong) {
            reportText(kPrintPlain, "Incorrect format\n");
            reportText(kPrintPlain, buildHelpLine(it->first, info));
            return CommandOutcome::Handled;
        }
        // Too few arguments end the call without a message. With "sI" no argument at all stops
        // here and one is enough, so a handler may count on its required arguments unless its
        // command skips the format check.
        for (int i = args.count(); i < format.length(); ++i)
            if (!isOptionalLetter(format[static_cast<size_t>(i)]))
                return CommandOutcome::Handled;
    }

    // Internal commands belong to the program: never to what is typed at the console.
    if (info.internal && (!allowInternal || source == CommandSource::Console))
        return CommandOutcome::Handled;

    if (server) {
        const ServerCommandHandler handler = info.serverHandler;
        // On the server side a plain handler is not tried as a substitute, and a command that
        // needs a player does nothing without one.
        if (!handler || (info.needsPlayer && !player))
            return CommandOutcome::Handled;
        handler(args, client, player);
        return CommandOutcome::Handled;
    }
    if (const CommandHandler handler = info.handler) {
        handler(args);
        return CommandOutcome::Handled;
    }
    // Without a plain handler the command exists only on the server: a local
    // line goes there as the arguments were parsed (user variables already in
    // place). A line of the server is never sent back to it.
    if (info.serverHandler && forwarder_ && isLocalSource(source))
        forwarder_(buildCommandLine(it->first, args));
    return CommandOutcome::Handled;
}

const CommandInfo* CommandSystem::findCommand(const String& name) const
{
    // The result points at the table's own entry, not at a copy, and is null for an unknown name.
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

String CommandSystem::buildHelpLine(const String& name, const CommandInfo& info)
{
    String line = name + " ";
    TokenParser names;
    names.setText(info.argNames.data(), info.argNames.length(), false);
    // Letters and argument names are walked side by side. The format "sI" with the names "map
    // count" gives "string map int count (opt) " after the command's name.
    for (char c : info.format) {
        String argName;
        names.getToken(argName, true);
        line += helpWord(c);
        line += argName;
        line += " ";
        if (isOptionalLetter(c))
            line += "(opt) ";
    }
    if (!info.description.empty()) {
        line += "- ";
        line += info.description;
    }
    return line;
}

String CommandSystem::getHelpLine(const String& name) const
{
    auto it = commands_.find(name);
    return it == commands_.end() ? String() : buildHelpLine(it->first, it->second);
}

void CommandSystem::printHelp(const String& name) const
{
    auto it = commands_.find(name);
    if (it == commands_.end()) {
        reportText(kPrintPlain, name + " command not found\n");
        return;
    }
    reportText(kPrintPlain, buildHelpLine(it->first, it->second));
}

void CommandSystem::printCommands() const
{
    reportDeveloper("%d Commands\n", getCommandCount());
    reportDeveloper("-----------\n");
    // Internal commands are left out of the list, though printHelp still describes one when asked
    // for it by name.
    for (const auto& [name, info] : commands_)
        if (!info.internal)
            reportText(kPrintPlain, buildHelpLine(name, info));
}

String CommandSystem::completeName(const String& prefix, const String& current) const
{
    return completeMapName(commands_, prefix, current, [](const CommandInfo& info) { return info.internal; });
}

void CommandSystem::registerInfoProc(const String& name, InfoProc proc)
{
    infoProcs_.emplace(name, InfoProcInfo{proc});
}

void CommandSystem::callInfoProc(const String& name, Array<Info>& out) const
{
    // Cleared before the lookup, so an unknown name leaves an empty list and not the caller's old
    // entries.
    out.clear();
    auto it = infoProcs_.find(name);
    if (it != infoProcs_.end() && it->second.proc)
        it->second.proc(out);
}

bool CommandSystem::hasInfoProc(const String& name) const
{
    auto it = infoProcs_.find(name);
    // A name registered with a null procedure counts as absent, in line with callInfoProc.
    return it != infoProcs_.end() && it->second.proc;
}

void CommandSystem::registerVerifyProc(const String& name, VerifyProc proc)
{
    verifyProcs_.emplace(name, VerifyProcInfo{proc});
}

bool CommandSystem::callVerifyProc(const String& name) const
{
    auto it = verifyProcs_.find(name);
    // An unknown name gives false, just as a procedure that says no does, so the caller cannot
    // tell the two apart.
    return it != verifyProcs_.end() && it->second.proc && it->second.proc();
}
