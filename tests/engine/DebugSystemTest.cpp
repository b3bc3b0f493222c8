/*
 * Checks what the debug console keeps, shows and runs, and what its log file receives, from plain
 * prints to typed commands, completion, scrolling and the beep. The fixture starts the services
 * before each test. The test then feeds in text through print calls, report functions or typed
 * characters, and reads back the line list (newest first), the history, the input line or the log.
 * Plain log lines are buffered, so tests that read the log as a whole go through logText(), which
 * destroys the debug system; their console checks have to come first. Commands leave their trace
 * in a global vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Report.h"
#include "engine/resources/ResourceSystem.h"
#include "tests/support/FileSizeLimit.h"

namespace {

// Shared by the registered commands and the tests. Each run adds one element: the first argument,
// or "ran" when there is none, so "shout hello" adds "hello".
std::vector<std::string> gRan;
void recordCommand(const Array<String>& args)
{
    gRan.push_back(args.empty() ? std::string("ran") : std::string(args[0]));
}

class ConsoleTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The vector outlives the fixture, so runs recorded by an earlier test would otherwise
        // still be in it.
        gRan.clear();
        startAll();
    }
    DebugSystem& console() { return *gDebugSystem; }
    // Closes the log so that everything written is on the disk.
    std::string logText()
    {
        // The debug system is gone after this, so a test must not use console() again once it has
        // asked for the log text.
        DebugSystem::destroy();
        return read("data/Zornhold/User/log.txt");
    }
    // Sends the characters without Enter. The line stays in the input until the test calls
    // enterLine() or sends the Enter key.
    void type(const std::string& text)
    {
        for (char c : text)
            console().typeCharacter(c);
    }
};

} // namespace

TEST_F(ConsoleTest, DeveloperLinesNeedTheDeveloperVariable)
{
    gUserVarSystem->setString("developer", "0");
    console().printDeveloper("hidden detail\n");
    reportDeveloper("hidden too\n");
    console().printLine("plain line\n");
    gUserVarSystem->setString("developer", "1");
    reportDeveloper("shown detail\n");
    EXPECT_FALSE(consoleHas("hidden"));
    // The two lines directly follow each other, which also shows that nothing was kept between
    // them.
    EXPECT_TRUE(consoleHas("plain line\nshown detail\n"));
    std::string log = logText();
    EXPECT_EQ(log.find("hidden"), std::string::npos);
    EXPECT_NE(log.find("plain line\nshown detail\n"), std::string::npos);
}

TEST_F(ConsoleTest, WarningsAndErrorsAreColouredOnTheConsoleOnly)
{
    reportWarning("careful\n");
    reportError("broken\n");
    console().printLine("^c002green^c000 and a stray ^ caret\n");
    // The list starts with the newest line, so the iterator meets the three prints in reverse:
    // green, broken, careful. The log further down is in printing order.
    const LinkedList<String>& lines = console().getConsoleLines();
    auto it = lines.begin();
    EXPECT_EQ(*it++, "^c002green^c000 and a stray ^ caret\n");
    EXPECT_EQ(*it++, ColorSystem::getColorCode(1) + "broken\n");
    EXPECT_EQ(*it++, ColorSystem::getColorCode(5) + "careful\n");
    std::string log = logText();
    // The log loses whole colour codes and also a lone caret. Removing the caret leaves the spaces
    // on both sides of it, hence the double space before "caret".
    EXPECT_NE(log.find("careful\nbroken\ngreen and a stray  caret\n"), std::string::npos);
    EXPECT_EQ(log.find('^'), std::string::npos);
}

TEST_F(ConsoleTest, TheConsoleKeepsTheNewestLinesAndTheLogKeepsAll)
{
    const int before = static_cast<int>(console().getConsoleLines().size());
    for (int i = 0; i < 101; ++i)
        console().printLine(String::format("line %d\n", i));
    const LinkedList<String>& lines = console().getConsoleLines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), "line 100\n");
    EXPECT_EQ(lines.back(), "line 1\n");
    std::string log = logText();
    for (int i = 0; i < 101; ++i)
        EXPECT_NE(log.find("line " + std::to_string(i) + "\n"), std::string::npos) << i;
    EXPECT_GE(before, 0);
}

TEST_F(ConsoleTest, ALowerLimitTrimsTheOldestLines)
{
    for (int i = 0; i < 30; ++i)
        console().printLine(String::format("line %d\n", i));
    gUserVarSystem->setString("d_maxConsoleLines", "5");
    // The new limit is checked after another print, and this single print has to drop many lines
    // at once, from at least 30 down to 5.
    console().printLine("last\n");
    EXPECT_EQ(console().getConsoleLines().size(), 5u);
    gUserVarSystem->setString("d_maxConsoleLines", "0"); // keeps one, never drops from nothing
    console().printLine("only\n");
    ASSERT_EQ(console().getConsoleLines().size(), 1u);
    EXPECT_EQ(console().getConsoleLines().front(), "only\n");
}

TEST_F(ConsoleTest, TheLogVariableStopsOrFlushesTheLog)
{
    console().printLine("first\n");
    gUserVarSystem->setString("logfile", "2");
    console().printLine("flushed\n");
    // Flushed at once: on the disk while the log is still open.
    EXPECT_NE(read("data/Zornhold/User/log.txt").find("flushed\n"), std::string::npos);
    // Stopping the log must not lose what it already holds: "first" is still expected in the file
    // at the end.
    gUserVarSystem->setString("logfile", "0");
    console().printLine("not logged\n");
    EXPECT_TRUE(consoleHas("not logged\n"));
    std::string log = logText();
    EXPECT_NE(log.find("first\n"), std::string::npos);
    EXPECT_EQ(log.find("not logged"), std::string::npos);
}

// The file-size limit stops the log: stderr hears of it once, the console goes on.
TEST_F(ConsoleTest, ALogCutByTheFileSizeLimitSaysSoOnceOnStandardError)
{
    console().printWarning("before\n");
    std::string said;
    {
        // The 400 lines have 53 to 55 characters each, over 21,000 in all, so the limit of 4096 is
        // passed early and many later prints meet a log that is already cut. Warnings are used
        // because they are flushed at once, which makes the failure show up while stderr is being
        // captured.
        FileSizeLimit limit(4096);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 400; ++i)
            console().printWarning(String::format("a line long enough to fill the log quickly, number %d\n", i));
        said = testing::internal::GetCapturedStderr();
    }
    size_t times = 0;
    // Each search restarts one character behind the last hit, so every notice is counted and a
    // repeated one would fail the test.
    for (size_t at = said.find("The log "); at != std::string::npos; at = said.find("The log ", at + 1))
        ++times;
    EXPECT_EQ(times, 1u) << said;
    EXPECT_NE(said.find("is cut short here"), std::string::npos) << said;
    EXPECT_NE(said.find("(the file-size limit)"), std::string::npos) << said;
}

TEST_F(ConsoleTest, AtLevelOneWarningsAndErrorsAndFrameEndsReachTheDisk)
{
    const std::string log = "data/Zornhold/User/log.txt";
    console().printLine("plain\n");
    EXPECT_EQ(read(log).find("plain"), std::string::npos); // buffered
    // A warning flushes everything buffered before it as well, so the plain line arrives on the
    // disk with it and in order. The error below does the same for "more".
    console().printWarning("warned\n");
    EXPECT_NE(read(log).find("plain\nwarned\n"), std::string::npos);
    console().printLine("more\n");
    console().printError("failed\n");
    EXPECT_NE(read(log).find("more\nfailed\n"), std::string::npos);
    console().printLine("end of frame\n");
    // A plain line with no warning or error behind it waits for this call, which stands for the
    // end of a frame.
    console().flushLog();
    EXPECT_NE(read(log).find("end of frame\n"), std::string::npos);
}

TEST_F(ConsoleTest, WhatIsReportedBeforeInitReachesConsoleAndLog)
{
    // The fixture has already started everything. It is taken down here so that the configuration
    // can be written first and reports can be made between create() and the initialization.
    stopServices();
    write("app/User/default.cfg", "developer 0\n");
    startFiles();
    DebugSystem::create();
    reportLine("early plain\n");
    reportDeveloper("early detail\n");
    reportError("early error\n");
    // Early reports are held back and not shown yet; they reach the console and the log when the
    // services are initialized. Whether a developer line is kept is decided then, which is why the
    // configured 0 can still drop "early detail".
    EXPECT_TRUE(gDebugSystem->getConsoleLines().empty());
    LogSystem::install(new LogSystem);
    Translation::create();
    CommandSystem::create();
    UserVarSystem::install(new UserVarSystem);
    initServices();
    EXPECT_TRUE(consoleHas("early plain\n"));
    EXPECT_TRUE(consoleHas("early error\n"));
    EXPECT_FALSE(consoleHas("early detail")); // the configured developer 0 applies
    std::string log = logText();
    EXPECT_NE(log.find("early plain\n"), std::string::npos);
    EXPECT_NE(log.find("early error\n"), std::string::npos);
}

TEST_F(ConsoleTest, TheLogObjectForwardsToTheConsole)
{
    gLogSystem->print("through the log\n");
    gUserVarSystem->setString("developer", "0");
    gLogSystem->printDeveloper("dropped\n");
    gUserVarSystem->setString("developer", "1");
    // The same call was dropped two lines earlier, so the variable is consulted at each print. The
    // kept line follows the first one directly.
    gLogSystem->printDeveloper("kept\n");
    EXPECT_TRUE(consoleHas("through the log\nkept\n"));
    EXPECT_FALSE(consoleHas("dropped"));
}

TEST_F(ConsoleTest, PrintedLinesAreTranslated)
{
    gTranslation->addTranslation(L"Greeting", L"Well met, ##1##.");
    // The token carries the key and its argument. Printing resolves it and puts "Aldric" in the
    // place of ##1##.
    console().printLine(Translation::makeToken("Greeting", "%s", "Aldric") + "\n");
    EXPECT_TRUE(consoleHas("Well met, Aldric.\n"));
    // A line whose translation reports cannot loop: the report is printed as it stands.
    gTranslation->addTranslation(L"Loop", L"$$Loop$$");
    console().printLine("$$Loop$$\n");
    // The newline before the exclamation mark belongs to the printed line, which the report quotes
    // whole.
    EXPECT_TRUE(consoleHas("Too many translation passes on $$Loop$$\n!\n"));
}

TEST_F(ConsoleTest, TypedLinesShowOrSetVariablesBeforeCommands)
{
    // Takes the name of an existing variable on purpose: "developer 1" must set the variable and
    // leave this command unrun.
    gCommandSystem->registerCommand("developer", recordCommand, "S", "", "", false, 0);
    gCommandSystem->registerCommand("shout", recordCommand, "s", "", "", false, 0);
    gCommandSystem->registerCommand("inner", recordCommand, "", "", "", true, 0);
    gUserVarSystem->setString("WorldName", "Mistfen");

    struct Case {
        const char* line;
        const char* ran;     // the command that ran, or ""
        const char* printed; // a console text expected, or ""
    } cases[] = {
        {"WorldName\n", "", "WorldName - Mistfen\n"},
        {"worldname \"Ashen Vale\"\n", "", ""},
        {"developer 1\n", "", ""}, // a variable first, though a command has the name too
        {"shout hello\n", "hello", ""},
        {"inner\n", "", ""}, // internal: never from the console
        {"nonsense words\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gRan.clear();
        // An unchanged size proves that nothing was printed only while the list is below its
        // limit. At the limit a new line would push out an old one and the size would stay equal.
        const size_t lines = console().getConsoleLines().size();
        console().executeLine(c.line);
        if (*c.ran)
            EXPECT_EQ(gRan, std::vector<std::string>{c.ran});
        else
            EXPECT_TRUE(gRan.empty());
        if (*c.printed)
            EXPECT_EQ(console().getConsoleLines().front(), c.printed);
        else
            EXPECT_EQ(console().getConsoleLines().size(), lines);
    }
    // The line typed was "worldname", so variable names ignore case, and the quotes let the value
    // contain a space without becoming part of it.
    EXPECT_EQ(gUserVarSystem->getString("WorldName"), "Ashen Vale");
    EXPECT_EQ(gUserVarSystem->findVar("nonsense", "", false), nullptr);
}

TEST_F(ConsoleTest, EnterEchoesRunsAndKeepsHistory)
{
    gCommandSystem->registerCommand("shout", recordCommand, "s", "", "", false, 0);
    type("shout one");
    // Key 28 must act like enterLine(): both entries of "shout one" run, giving two "one"
    // elements.
    console().consoleKey(28, true, false);
    type("shout one");
    console().enterLine();
    type("shout two");
    console().enterLine();
    EXPECT_EQ(gRan, (std::vector<std::string>{"one", "one", "two"}));
    EXPECT_TRUE(consoleHas("shout one\nshout one\nshout two\n"));
    ASSERT_EQ(console().getHistory().size(), 2u); // the repeated line once
    EXPECT_EQ(console().getInputLine(), "");

    // Key 200 steps to older lines and 208 to newer ones; a step past the newest gives an empty
    // input. Key 14 removes the last character, so "shout two" becomes "shout tw".
    struct Step {
        int key;
        const char* input;
    } steps[] = {
        {200, "shout two"}, {200, "shout one"}, {200, "shout one"}, // clamped at the oldest
        {208, "shout two"}, {208, ""},          {208, ""},          {200, "shout two"}, {14, "shout tw"},
    };
    for (const Step& s : steps) {
        console().consoleKey(s.key, true, false);
        console().consoleKey(s.key, false, false); // releases do nothing
        EXPECT_EQ(console().getInputLine(), s.input) << s.key;
    }

    gUserVarSystem->setString("d_maxConsoleHistory", "2");
    for (const char* line : {"shout a", "shout b", "shout c"}) {
        // Entering comes before typing, so the first round runs the "shout tw" left over from the
        // steps above, and "shout c" is still waiting when the loop ends. The call after the loop
        // enters it.
        console().enterLine();
        type(line);
    }
    console().enterLine();
    EXPECT_EQ(console().getHistory().size(), 2u);
    EXPECT_EQ(console().getHistory().front(), "shout c\n");
}

TEST_F(ConsoleTest, TabCyclesCommandsThenVariables)
{
    // The proposals come from all known commands and variables, so the exact list below needs
    // services that hold no others with a matching name. A variable such as d_maxConsoleLines
    // would also match "d".
    stopServices();
    startFiles();
    createServices();
    gCommandSystem->registerCommand("dance", recordCommand, "", "", "", false, 0);
    gCommandSystem->registerCommand("debugDraw", recordCommand, "", "", "", false, 0);
    gCommandSystem->registerCommand("deleteAll", recordCommand, "", "", "", true, 0);
    gCommandSystem->registerCommand("apple", recordCommand, "", "", "", false, 0);
    gUserVarSystem->setString("dayLength", "1");
    gUserVarSystem->setString("deathCount", "1");

    console().consoleKey(15, true, false);
    // "apple" was registered last but is proposed first, so commands are offered by name and not
    // in order of registration.
    EXPECT_EQ(console().getCompletion(), "apple"); // empty input: the first visible command
    console().backspace();
    EXPECT_EQ(console().getCompletion(), "");

    type("d");
    std::vector<std::string> proposals;
    // Four names match "d": two commands, then two variables. The fifth step returns to no
    // proposal and the sixth starts over with "dance". The internal "deleteAll" matches too but is
    // skipped.
    for (int i = 0; i < 6; ++i) {
        console().completeInput();
        proposals.push_back(console().getCompletion());
    }
    EXPECT_EQ(proposals, (std::vector<std::string>{"dance", "debugDraw", "dayLength", "deathCount", "", "dance"}));
    // Any other key takes the proposal as the input.
    console().consoleKey(30, true, false);
    EXPECT_EQ(console().getInputLine(), "dance");
    console().completeInput();
    console().enterLine();
    EXPECT_EQ(gRan, std::vector<std::string>{"ran"});
}

TEST_F(ConsoleTest, SecretsAreNeverShownLoggedOrKept)
{
    // A value could show up in the echo of the typed line, in the answer to a bare name, in
    // printvars, in the history or in the log. The test goes through all of these, setting the
    // value both directly and through setUserVar, before it searches for the two words.
    UserVarRef password;
    password.registerVar("n_serverPassword", "", true);
    type("n_serverPassword swordfish");
    console().enterLine();
    EXPECT_EQ(password.getString(), "swordfish");
    type("setUserVar n_serverPassword marlin");
    console().enterLine();
    EXPECT_EQ(password.getString(), "marlin");
    type("n_serverPassword");
    console().enterLine();
    gCommandSystem->execute("printvars", false, CommandSource::Console);
    EXPECT_TRUE(consoleHas("n_serverPassword ********\n"));
    EXPECT_TRUE(consoleHas("n_serverPassword - ********\n"));
    for (const String& line : console().getHistory())
        EXPECT_EQ(line.find("swordfish"), std::string::npos);
    std::string shown = consoleText();
    EXPECT_EQ(shown.find("swordfish"), std::string::npos);
    EXPECT_EQ(shown.find("marlin"), std::string::npos);
    std::string log = logText();
    EXPECT_EQ(log.find("swordfish"), std::string::npos);
    EXPECT_EQ(log.find("marlin"), std::string::npos);
}

TEST_F(ConsoleTest, ScrollingStaysOnItsLineAndFollowsAtTheEnd)
{
    for (int i = 0; i < 40; ++i)
        console().printLine(String::format("line %d\n", i));
    console().scrollToNewest();
    const int last = console().getLastScrollPosition();
    EXPECT_EQ(console().getScrollPosition(), last);
    console().printLine("new\n");
    EXPECT_EQ(console().getScrollPosition(), last + 1); // follows the newest line
    console().consoleKey(201, true, false);
    // The print before moved the view to last + 1, and this key goes back 10 lines: last + 1 - 10
    // = last - 9.
    EXPECT_EQ(console().getScrollPosition(), last - 9);
    console().printLine("newer\n");
    EXPECT_EQ(console().getScrollPosition(), last - 8); // stays on the same line
    console().consoleKey(199, true, false);
    EXPECT_EQ(console().getScrollPosition(), 0);
    console().consoleKey(201, true, false);
    // Already at the oldest line, so going back further stays at 0 and does not turn negative.
    EXPECT_EQ(console().getScrollPosition(), 0);
    console().consoleKey(209, true, false);
    EXPECT_EQ(console().getScrollPosition(), 10);
    // What the console draws: newest first from the view's bottom line, the
    // 14th from the position counted from the oldest (the start printed a few
    // lines before ours); the newer ones are left out.
    const int bottom =
        10 + DebugSystem::kVisibleLines - 1 - (static_cast<int>(console().getConsoleLines().size()) - 42);
    Array<String> shown;
    console().getShownLines(3, shown);
    EXPECT_EQ(shown, (Array<String>{String::format("line %d\n", bottom), String::format("line %d\n", bottom - 1),
                                    String::format("line %d\n", bottom - 2)}));
    console().consoleKey(207, true, false);
    EXPECT_EQ(console().getScrollPosition(), console().getLastScrollPosition());
    // The array still holds three lines from the call before; the count below shows that they are
    // replaced and not added to.
    console().getShownLines(DebugSystem::kVisibleLines, shown);
    ASSERT_EQ(shown.count(), DebugSystem::kVisibleLines);
    EXPECT_EQ(shown.front(), "newer\n");
    EXPECT_EQ(shown.back(), "line 28\n");
}

TEST_F(ConsoleTest, HelpAndStatistics)
{
    gCommandSystem->execute("help", false, CommandSource::Console);
    EXPECT_TRUE(consoleHas("Type printcommands for a list of valid commands\n"
                           "Type printvars for a list of valid user vars\n"
                           "Type help <VarName> for help on a specific command\n"));
    gCommandSystem->execute("help help", false, CommandSource::Console);
    // This answer is one console line without a closing newline, unlike the general help above.
    EXPECT_EQ(console().getConsoleLines().front(),
              "help string commandName (opt) - Gives general help or help on commands");
    console().start();
    EXPECT_EQ(console().getConsoleLines().front(), "Debug system started\n");
    console().printStats();
    gUserVarSystem->printStats();
    // Both blocks are matched as one text, so nothing may be printed between them.
    EXPECT_TRUE(consoleHas("\nDebug System Stats\n-----------------\n-----------------\n"
                           "\nUserVar System Stats\n-----------------\n-----------------\n"));
}

namespace {
// Holds the handle index of each beep the hook was asked to play, so the test can check both the
// number of beeps and the sound.
std::vector<int> gBeeps;
void recordBeep(const ResourceHandle& sound) { gBeeps.push_back(sound.getIndex()); }
} // namespace

TEST_F(ConsoleTest, TheBeepPlaysThroughTheHookTheSoundSets)
{
    gBeeps.clear();
    // There is neither a sound nor a hook yet; the call must simply do nothing.
    console().playBeep();
    ResourceSystem::create();
    gResourceSystem->init();
    // The resource system has to exist before this call, after which the beep handle is valid.
    // With a handle but no hook, playBeep() still plays nothing.
    console().start();
    ASSERT_TRUE(console().getBeep().isValid());
    EXPECT_EQ(gResourceSystem->getName(console().getBeep()), "Sounds/debugBeep.ogg");
    console().playBeep();
    EXPECT_TRUE(gBeeps.empty()) << "no sound yet";
    console().setBeepHook(&recordBeep);
    console().playBeep();
    console().playBeep();
    EXPECT_EQ(gBeeps, (std::vector<int>{console().getBeep().getIndex(), console().getBeep().getIndex()}));
    // Created by this test and not by the fixture's start, so it is taken down here.
    ResourceSystem::destroy();
}

TEST_F(ConsoleTest, TwoThreadsPrintAtOnce)
{
    // The two threads print 400 lines together. With the 100 lines kept otherwise, most would be
    // trimmed before they could be counted.
    gUserVarSystem->setString("d_maxConsoleLines", "1000");
    auto printMany = [](int id) {
        for (int i = 0; i < 200; ++i)
            reportLine("thread %d line %d\n", id, i);
    };
    std::thread other(printMany, 1);
    printMany(0);
    // The other thread must have finished before the list is walked, as the loop below reads it
    // directly.
    other.join();
    int threadLines = 0;
    // rfind() from position 0 matches only at the start of the line. Text of one thread that ended
    // up inside a line of the other would therefore lower the count below 2 * 200.
    for (const String& line : console().getConsoleLines())
        threadLines += line.rfind("thread ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(threadLines, 400);
    std::string log = logText();
    EXPECT_NE(log.find("thread 1 line 199\n"), std::string::npos);
    EXPECT_NE(log.find("thread 0 line 199\n"), std::string::npos);
}
