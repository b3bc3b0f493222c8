/*
 * Checks the command system from registration to the call of a handler: name lookup, format
 * checks, help text, completion, user variables, permissions by source, forwarding to the server
 * and the quoting of arguments. Handlers and the forwarder are plain functions that append to
 * global lists, which the tests compare with what they expect. The fixture creates a fresh command
 * system and user variable system for each test. A line that is found but refused still counts as
 * known, so most tests look at the recorded calls and the reported text as well as the return
 * value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/commands/CommandSystem.h"
#include "engine/uservars/UserVarSystem.h"

namespace {

// One recorded handler call. Client and player stay null for local commands, whose handlers
// receive only the arguments.
struct Call {
    std::string name;
    std::vector<std::string> args;
    ClientData* client = nullptr;
    Player* player = nullptr;
};
std::vector<Call> gCalls;

// Each N makes a separate function with its own recorded name, such as "cmd1". A plain function
// carries no state, so this is how a test sees which registration ran.
template <int N>
void record(const Array<String>& args)
{
    Call call{"cmd" + std::to_string(N), {}};
    for (const String& a : args)
        call.args.push_back(a);
    gCalls.push_back(call);
}

// Also keeps the client and player pointers, so a test can check that they reach the handler
// unchanged.
template <int N>
void recordServer(const Array<String>& args, ClientData* client, Player* player)
{
    Call call{"srv" + std::to_string(N), {}, client, player};
    for (const String& a : args)
        call.args.push_back(a);
    gCalls.push_back(call);
}

// The capture member is built before SetUp and destroyed after TearDown, so it is active during
// both. Both systems are rebuilt for each test, so no command or variable carries over.
class CommandSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCalls.clear();
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
    }
    // Takes the systems down in the reverse order of their creation.
    void TearDown() override
    {
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
    }
    // Reads the global pointer on each call. One test replaces the system halfway, and a reference
    // kept from before would dangle.
    CommandSystem& commands() { return *gCommandSystem; }
    ReportCapture capture;
};

} // namespace

TEST_F(CommandSystemTest, NamesAreFoundWithoutRegardToCase)
{
    // init() registers printcommands, which together with Greet makes the two commands counted in
    // the heading.
    commands().init();
    commands().registerCommand("Greet", record<1>, "", "", "", false, 0);
    EXPECT_TRUE(commands().execute("gREET", false, CommandSource::Console));
    EXPECT_TRUE(commands().execute("PRINTCOMMANDS", false, CommandSource::Console));
    EXPECT_FALSE(commands().execute("nosuchcommand 1 2", false, CommandSource::Console));
    EXPECT_FALSE(commands().execute("", false, CommandSource::Console));
    // Only Greet records a call; printcommands shows itself by its output.
    ASSERT_EQ(gCalls.size(), 1u);
    // printcommands ran: its heading came out.
    EXPECT_NE(reportedAll().find("2 Commands\n"), std::string::npos);
}

TEST_F(CommandSystemTest, ArgumentsAreCheckedAgainstTheFormatLetters)
{
    struct Case {
        const char* format;
        int flags;
        const char* line;
        bool runs;
        bool complains;
    } cases[] = {
        {"s", 0, "c", false, false},     // required text missing: silent end
        {"s", 0, "c \"\"", false, true}, // present but empty
        {"s", 0, "c word", true, false},
        {"i", 0, "c -5", true, false},
        {"i", 0, "c 5abc", true, false}, // starts with a digit: a number
        {"i", 0, "c abc", false, true},
        {"i", 0, "c +", false, true},
        {"f", 0, "c +1.5", true, false},
        {"f", 0, "c .5", false, true},
        {"S", 0, "c", true, false}, // optional letters may be missing
        {"sIF", 0, "c a", true, false},
        {"sb", 0, "c a", false, false}, // other letters are required but unchecked
        {"sb", 0, "c a anything", true, false},
        {"s", 0, "c a b", false, true}, // more arguments than letters
        {"s", kCommandNoFormatCheck, "c a b c", true, false},
        {"s", kCommandNoFormatCheck, "c", true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The first registration of a name stays, so without a new system each later case would
        // still be checked against the first format.
        CommandSystem::destroy();
        CommandSystem::create();
        gCalls.clear();
        // Drops the output of the previous case, since the capture lives for the whole test.
        capture.clear();
        commands().registerCommand("c", record<1>, c.format, "first second third", "Does it", false, c.flags);
        SCOPED_TRACE(std::string(c.format) + " / " + c.line + " #" + std::to_string(index++));
        EXPECT_TRUE(commands().execute(c.line, false, CommandSource::Console));
        EXPECT_EQ(gCalls.size(), c.runs ? 1u : 0u);
        std::vector<std::string> printed = reportedTexts();
        if (c.complains) {
            // ASSERT, because the next lines index both entries.
            ASSERT_EQ(printed.size(), 2u);
            EXPECT_EQ(printed[0], "Incorrect format\n");
            EXPECT_EQ(printed[1], commands().getHelpLine("c"));
        } else {
            EXPECT_TRUE(printed.empty());
        }
    }
}

// Format letters and argument names are paired by position: "si" with "startWhat loadedCharacter"
// gives "string startWhat int loadedCharacter". A capital S adds "(opt)" after the name.
TEST_F(CommandSystemTest, HelpLinesAreBuiltFromFormatNamesAndDescription)
{
    commands().registerCommand("start", record<1>, "si", "startWhat loadedCharacter", "Starts a game", false, 0);
    commands().registerCommand("help", record<2>, "S", "commandName", "Gives help", false, 0);
    commands().registerCommand("bind", record<3>, "dB", "key", "", false, 0);
    commands().registerCommand("quit", record<4>, "", "", "Quits", false, 0);
    EXPECT_EQ(commands().getHelpLine("start"), "start string startWhat int loadedCharacter - Starts a game");
    EXPECT_EQ(commands().getHelpLine("HELP"), "help string commandName (opt) - Gives help");
    // Unknown letters have no word; a missing argument name is empty.
    EXPECT_EQ(commands().getHelpLine("bind"), "bind key  ");
    // A command without arguments goes straight from its name to the description. In the bind line
    // above, the empty description leaves out the dash as well.
    EXPECT_EQ(commands().getHelpLine("quit"), "quit - Quits");

    // printHelp reports the same text that getHelpLine returns; an unknown name gives a message
    // instead.
    commands().printHelp("start");
    commands().printHelp("nothing");
    EXPECT_EQ(reportedTexts(), (std::vector<std::string>{"start string startWhat int loadedCharacter - Starts a game",
                                                         "nothing command not found\n"}));
}

// The heading counts the hidden command too: it says 3 although two are listed. The commands are
// registered as beta, then Alpha, so the expected order can only come from sorting.
TEST_F(CommandSystemTest, PrintCommandsListsTheVisibleCommandsInCaseBlindOrder)
{
    commands().registerCommand("beta", record<1>, "", "", "B", false, 0);
    commands().registerCommand("Alpha", record<2>, "", "", "A", false, 0);
    commands().registerCommand("hidden", record<3>, "", "", "H", true, 0);
    commands().printCommands();
    EXPECT_EQ(reportedTexts(), (std::vector<std::string>{"3 Commands\n", "-----------\n", "Alpha - A", "beta - B"}));
    // The four lines are split over two print levels, two on each.
    EXPECT_EQ(capture.at(kPrintDeveloper).size(), 2u);
    EXPECT_EQ(capture.at(kPrintPlain).size(), 2u);
}

// The second argument is the previous completion, and the result is the next visible match after
// it in case-blind order. An empty result means there are no more, so passing "" again restarts
// the cycle. The hidden "alps" is passed over on the way from "Alpine" to "beta".
TEST_F(CommandSystemTest, CompletionCyclesThroughVisibleMatches)
{
    commands().registerCommand("alpha", record<1>, "", "", "", false, 0);
    commands().registerCommand("Alpine", record<1>, "", "", "", false, 0);
    commands().registerCommand("alps", record<1>, "", "", "", true, 0);
    commands().registerCommand("beta", record<1>, "", "", "", false, 0);
    EXPECT_EQ(commands().completeName("AL", ""), "alpha");
    EXPECT_EQ(commands().completeName("AL", "alpha"), "Alpine");
    EXPECT_EQ(commands().completeName("AL", "Alpine"), "");
    EXPECT_EQ(commands().completeName("", ""), "alpha");
    EXPECT_EQ(commands().completeName("", "Alpine"), "beta");
    EXPECT_EQ(commands().completeName("x", ""), "");
}

TEST_F(CommandSystemTest, UserVariablesAreSubstitutedIntoLocalLinesOnly)
{
    gUserVarSystem->setString("WorldName", "Mistfen Reach");
    // The flags let the same command run for a remote client and for the server, so each source in
    // the table reaches the handler and the arguments can be compared.
    commands().registerCommand("c", record<1>, "", "", "", false,
                               kCommandNoFormatCheck | kCommandClientCallable | kCommandFromServer);
    // Only an argument that is wholly ##name## is replaced; "####" has no name and stays, as does
    // a marker inside a longer word. The value stays one argument even with a blank in it, and an
    // unknown variable leaves an empty argument rather than none.
    struct Case {
        const char* line;
        CommandSource source;
        std::vector<std::string> args;
    } cases[] = {
        {"c ##WorldName##", CommandSource::Console, {"Mistfen Reach"}},
        {"c ##worldname##", CommandSource::Menu, {"Mistfen Reach"}},
        {"c ##Unknown##", CommandSource::Key, {""}},
        {"c #### ##WorldName# x##WorldName##", CommandSource::Program, {"####", "##WorldName#", "x##WorldName##"}},
        {"c ##WorldName##", CommandSource::RemoteClient, {"##WorldName##"}},
        {"c ##WorldName##", CommandSource::Server, {"##WorldName##"}},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(commands().execute(c.line, false, c.source));
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].args, c.args);
    }
}

// An internal command needs both the internal flag in the call and a source other than the
// console: the flag alone fails from Console, and Menu alone fails without the flag. The refusal
// is silent and execute() still returns true.
TEST_F(CommandSystemTest, InternalCommandsRunOnlyForTheProgram)
{
    commands().registerCommand("secretStep", record<1>, "s", "what", "Internal", true, 0);
    EXPECT_TRUE(commands().execute("secretStep x", true, CommandSource::Console));
    EXPECT_TRUE(commands().execute("secretStep x", false, CommandSource::Menu));
    EXPECT_TRUE(reportedTexts().empty());
    EXPECT_TRUE(gCalls.empty());
    // The format is checked first, so a wrong line still shows the help.
    EXPECT_TRUE(commands().execute("secretStep x y", false, CommandSource::Console));
    EXPECT_EQ(reportedTexts().size(), 2u);
    EXPECT_TRUE(commands().execute("secretStep x", true, CommandSource::Menu));
    EXPECT_TRUE(commands().execute("secretStep x", true, CommandSource::Program));
    EXPECT_EQ(gCalls.size(), 2u);
    // Registered as hidden, so completion does not offer it either.
    EXPECT_EQ(commands().completeName("secret", ""), "");
}

TEST_F(CommandSystemTest, RemoteCallersRunOnlyWhatWasRegisteredForThem)
{
    // The addresses of two local ints serve as client and player. They are only stored and
    // compared, never read through.
    int client = 0, player = 0;
    ClientData* clientRecord = reinterpret_cast<ClientData*>(&client);
    Player* playerEntity = reinterpret_cast<Player*>(&player);
    // Of the two booleans the first makes a player necessary; the second marks the command as
    // internal.
    commands().registerServerCommand("useItem", recordServer<1>, "ii", "bag slot", "", true, false,
                                     kCommandClientCallable);
    // Both flags together: the host-only flag wins over client-callable, so a remote client's kick
    // is refused.
    commands().registerServerCommand("kick", recordServer<2>, "s", "name", "", false, false,
                                     kCommandClientCallable | kCommandHostOnly);
    commands().registerServerCommand("newWorld", recordServer<3>, "", "", "", false, false, 0);
    commands().registerCommand("showText", record<4>, "s", "text", "", false, kCommandFromServer);
    commands().registerCommand("quit", record<5>, "", "", "", false, 0);

    // An empty ran means that no handler may run. The line must still count as known, since a
    // refusal is not an unknown name.
    struct Case {
        bool server;
        const char* line;
        CommandSource source;
        bool withPlayer;
        const char* ran;
    } cases[] = {
        {true, "useItem 1 2", CommandSource::RemoteClient, true, "srv1"},
        {true, "useItem 1 2", CommandSource::RemoteClient, false, ""}, // needs a player
        {true, "kick Bob", CommandSource::RemoteClient, true, ""},
        {true, "kick Bob", CommandSource::Program, true, "srv2"}, // the host's own client
        {true, "newWorld", CommandSource::RemoteClient, true, ""},
        {true, "newWorld", CommandSource::Program, false, "srv3"},
        {true, "quit", CommandSource::Program, true, ""}, // no server handler
        {false, "showText hello", CommandSource::Server, false, "cmd4"},
        {false, "quit", CommandSource::Server, false, ""},
        {false, "quit", CommandSource::RemoteClient, false, ""},
        {false, "quit", CommandSource::Key, false, "cmd5"},
        {false, "useItem 1 2", CommandSource::Console, false, ""}, // server-only: forwarded, not run
    };
    for (const Case& c : cases) {
        gCalls.clear();
        SCOPED_TRACE(c.line);
        Player* p = c.withPlayer ? playerEntity : nullptr;
        // Server lines carry the client and player; local lines go through execute(), which has
        // neither.
        bool known = c.server ? commands().executeServer(c.line, clientRecord, p, false, c.source)
                              : commands().execute(c.line, false, c.source);
        EXPECT_TRUE(known);
        if (*c.ran == 0) {
            EXPECT_TRUE(gCalls.empty());
            continue;
        }
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].name, c.ran);
        if (c.server) {
            EXPECT_EQ(gCalls[0].client, clientRecord);
            EXPECT_EQ(gCalls[0].player, p);
        }
    }
    EXPECT_FALSE(commands().executeServer("nothing", clientRecord, playerEntity, false, CommandSource::RemoteClient));
    // Neither a refusal nor an unknown name reports anything here; the caller has only the return
    // value.
    EXPECT_TRUE(reportedTexts().empty());
}

// Names that differ only in case are the same name. The format of the second registration must not
// creep in either: with "s" the bare "jump" would end silently for want of an argument.
TEST_F(CommandSystemTest, TheFirstRegistrationOfANameStays)
{
    commands().registerCommand("jump", record<1>, "", "", "First", false, 0);
    commands().registerCommand("JUMP", record<2>, "s", "x", "Second", false, 0);
    EXPECT_EQ(commands().getCommandCount(), 1);
    commands().execute("jump", false, CommandSource::Console);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].name, "cmd1");
    EXPECT_EQ(commands().getHelpLine("jump"), "jump - First");
}

// Whatever buildCommandLine writes, parseCommandLine must give back argument for argument, or text
// from a peer could shift into another position. The lists hold what the line syntax treats
// specially: blanks, quotes, backslashes, comment openers, line ends, empty words and the bytes 0
// and 255. Text that merely looks like an escape, such as a backslash followed by x41, must come
// back as that text.
TEST_F(CommandSystemTest, EveryArgumentListSurvivesBuildThenParse)
{
    const Array<String> lists[] = {
        {"Mistfen Reach", "", "plain", "say \"hi\"", "http://host/x", "tab\there", "two\nlines", "cr\rhere"},
        {String("\xFF\xFF"), "after"}, // 255 ends an 8-bit text: it must not vanish and shift the rest
        {"a/\xFF/b", "next"},
        {"a b\\", "next"},       // a quoted word ending in a backslash keeps its closing quote
        {"a b\\\\", "c\\\"d e"}, // backslashes before quotes and at the end, doubled
        {"C:\\games\\save", "C:\\My Games\\x41"},
        {"\\x41 q", "\\", "\\\\", "\"", "\x93typographic\x94 quotes"},
        {"//not a comment", "/*nor this*/", "a//b", "end/"},
        {"##developer##"}, // a peer's line sees no user variables
        {String(std::string("nul\0byte", 8)), "  leading and trailing  "},
    };
    for (const Array<String>& args : lists) {
        const String line = CommandSystem::buildCommandLine("say", args);
        String name;
        Array<String> back;
        // Parsed as a remote client's line; from a local source ##developer## would be replaced by
        // the variable's value.
        commands().parseCommandLine(line, name, back, CommandSource::RemoteClient);
        EXPECT_EQ(name, "say") << line;
        EXPECT_EQ(back, args) << line;
        // A command ends at the first line end, so a raw one inside an argument would cut off
        // everything after it.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    // Plain words and the quoting of names with blanks read as they always did.
    EXPECT_EQ(CommandSystem::buildCommandLine("startServer", Array<String>{"Mistfen Reach", "", "plain"}),
              "startServer \"Mistfen Reach\" \"\" plain");
    // A backslash in a word without blanks is written as it is, not doubled.
    EXPECT_EQ(CommandSystem::encodeArgument("Textures\\a.tga"), "Textures\\a.tga");
}

// The rest of the first line after // is dropped as a comment, and the second line is neither run
// nor added to the arguments.
TEST_F(CommandSystemTest, OnlyTheFirstLineOfATextIsACommand)
{
    commands().registerCommand("c", record<1>, "", "", "", false, kCommandNoFormatCheck);
    commands().execute("c a \"b c\" // note\nquit now", false, CommandSource::Console);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].args, (std::vector<std::string>{"a", "b c"}));
}

namespace {
// Appends without clearing, so the size seen by the test shows whether the list was emptied
// beforehand.
void fillTwo(Array<Info>& out)
{
    Info info;
    info.label = "One";
    info.value = "1";
    out.push_back(info);
    out.push_back(info);
}
bool yes() { return true; }
} // namespace

// Both kinds of procedure are looked up by name, the info procedure without regard to case.
TEST_F(CommandSystemTest, InfoAndVerifyProceduresAreCalledByName)
{
    commands().registerInfoProc("getTwo", fillTwo);
    commands().registerVerifyProc("canDo", yes);
    // Starts with three entries; the result must be two, not five, so callInfoProc clears the list
    // before the call.
    Array<Info> list(3);
    commands().callInfoProc("GETTWO", list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].label, "One");
    EXPECT_EQ(list[0].value, "1");
    // fillTwo never sets the flag, so this is its default value.
    EXPECT_TRUE(list[0].flag);
    // An unknown name still empties the list, which leaves no old entries to be mistaken for an
    // answer.
    commands().callInfoProc("unknown", list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(commands().callVerifyProc("canDo"));
    EXPECT_FALSE(commands().callVerifyProc("unknown"));
}

namespace {
// Filled by the forwarder, a plain function that needs a global to write to.
std::vector<std::string> gForwarded;
void forward(const String& line) { gForwarded.push_back(line); }
} // namespace

// A local line for a command with only a server handler is checked against the format, then
// rebuilt and passed to the forwarder. The rebuilt line has the registered spelling of the name,
// and variables are already replaced: USEITEM 3 ##Target## leaves as useItem 3 "Old Mill", quoted
// again because of the blank.
TEST_F(CommandSystemTest, LocalLinesOfServerOnlyCommandsGoToTheServerOnceAndRequoted)
{
    gForwarded.clear();
    commands().setForwarder(forward);
    gUserVarSystem->setString("Target", "Old Mill");
    commands().registerServerCommand("useItem", recordServer<1>, "iS", "slot note", "", true, false,
                                     kCommandClientCallable);
    // The second true marks it as internal. All cases pass the internal flag, yet the console is
    // still refused.
    commands().registerServerCommand("newWorld", recordServer<2>, "issi", "a b c d", "", true, true, kCommandHostOnly);
    commands().registerCommand("local", record<3>, "S", "x", "", false, 0);
    // Lines that came from the server or from a remote client are not forwarded, which prevents a
    // line from going round in circles.
    struct Case {
        const char* line;
        CommandSource source;
        const char* forwarded; // empty: nothing goes
    } cases[] = {
        {"useItem 3 \"two words\"", CommandSource::Console, "useItem 3 \"two words\""},
        {"USEITEM 3 ##Target##", CommandSource::Menu, "useItem 3 \"Old Mill\""},
        {"useItem 3 \"\"", CommandSource::Key, "useItem 3 \"\""},
        {"useItem x", CommandSource::Console, ""},                // a wrong format stops here
        {"useItem 3", CommandSource::Server, ""},                 // never back to the server
        {"useItem 3", CommandSource::RemoteClient, ""},           // a client's line is the server's own
        {"newWorld 0 Easy Normal 2", CommandSource::Console, ""}, // internal: not from the console
        {"newWorld 0 Easy Normal 2", CommandSource::Menu, "newWorld 0 Easy Normal 2"},
        {"local a", CommandSource::Console, ""}, // has a handler of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gForwarded.clear();
        gCalls.clear();
        EXPECT_TRUE(commands().execute(c.line, true, c.source));
        // Comparing the whole list also proves that the line was sent only once.
        if (*c.forwarded)
            EXPECT_EQ(gForwarded, std::vector<std::string>{c.forwarded});
        else
            EXPECT_TRUE(gForwarded.empty());
        // The client never runs the server's handler itself.
        for (const Call& call : gCalls)
            EXPECT_EQ(call.name, "cmd3");
    }
    commands().setForwarder(nullptr);
}

// execute() returns true for a run and for a refusal alike; the checked variants tell the two
// apart and keep Unknown for names that are not registered.
TEST_F(CommandSystemTest, ARefusalIsToldApartFromAnUnknownNameAndARun)
{
    commands().registerCommand("showText", record<1>, "s", "text", "", false, kCommandFromServer);
    commands().registerCommand("openPage", record<2>, "s", "address", "", true, 0);
    commands().registerServerCommand("kick", recordServer<3>, "s", "name", "", false, false, kCommandHostOnly);
    EXPECT_EQ(commands().executeChecked("showText hi", true, CommandSource::Server), CommandOutcome::Handled);
    EXPECT_EQ(commands().executeChecked("openPage x", true, CommandSource::Server), CommandOutcome::Refused);
    EXPECT_EQ(commands().executeChecked("nothing", true, CommandSource::Server), CommandOutcome::Unknown);
    // The null client and player are not the cause of the refusal: the same call succeeds below
    // when the source is Program.
    EXPECT_EQ(commands().executeServerChecked("kick Bob", nullptr, nullptr, true, CommandSource::RemoteClient),
              CommandOutcome::Refused);
    EXPECT_EQ(commands().executeServerChecked("kick Bob", nullptr, nullptr, true, CommandSource::Program),
              CommandOutcome::Handled);
    // Only the two handled lines may have reached a handler.
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].name, "cmd1");
    EXPECT_EQ(gCalls[1].name, "srv3");
}
