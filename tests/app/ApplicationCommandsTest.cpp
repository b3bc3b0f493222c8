// The application's game commands on the real client, server and server game
// over the staged sample content, with the headless mirror as the game client;
// a networked server's sockets and the test master server on 127.0.0.1.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/Application.h"
#include "engine/commands/CommandSystem.h"
#include "engine/database/Database.h"
#include "game/server/Game.h"
#include "game/world/World.h"
#include "net/MasterServerClient.h"
#include "net/transport/MasterServerChannel.h"
#include "tests/net/JoinFixture.h"
#include "tests/net/harness/TestMasterServer.h"
#include "tests/support/TempDir.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"

namespace {

// Runs the application's commands as console lines and checks the outcome in shared globals: the
// client, the server, the world and the user variables. SetUp gives the variables that "start"
// depends on a working default, and each test changes just those it is about. A command finishes
// only part of the work, so tests call framesUntil or frames before they look at the client's
// later states. The mirror stands in for the game client and counts refusals and character saves,
// which is how a test tells a shown refusal from a silent one.
class ApplicationCommandsTest : public JoinTest {
protected:
    void SetUp() override
    {
        JoinTest::SetUp();
        // The folder comes from a virtual method, so a derived fixture switches on saving by
        // overriding it; the empty default keeps the services that JoinTest made.
        if (!userFolder().empty()) {
            // Destroys the old services before the new ones are built. With the assignment alone,
            // make_unique would construct the second set while the first was still alive.
            services.reset();
            services = std::make_unique<GameServices>(GameServices::defaultContent(), true, userFolder());
            // The mirror is handed over again after the rebuild, because the tests expect their
            // mirror in the client system that is now in use.
            gClientSystem->setMirror(&mirror);
        }
        // Comes after the possible rebuild, so the commands are registered with the services the
        // test runs on.
        registerApplicationCommands();
        // Together these let "start both 0" succeed: an available class and an adventure of the
        // sample. "Hard" arrives in the game as difficulty 2 and "4" as four AI covenants. An
        // empty resumeGameChar means there is no last game.
        setVar("PlayerName", "Hero");
        setVar("PlayerClass", "ClassWarden");
        setVar("WorldName", "World");
        setVar("NumCovenants", "4");
        setVar("CovenantStartingLevel", "2");
        setVar("CovenantDifficultyLevel", "Hard");
        setVar("WorldDifficultyLevel", "Normal");
        setVar("resumeGameChar", "");
    }

    // Where the saves go; none by default.
    virtual std::string userFolder() const { return std::string(); }

    // The line as the console runs it; false when the command system refused it.
    static bool run(const char* line) { return gCommandSystem->execute(line, false, CommandSource::Console); }

    // Entries of a file of the test's own, as the sample's files are read.
    static void addEntries(const char* text)
    {
        // Entries need an open sub-database to go into, so this precedes readEntries.
        gDatabase->beginSubDatabase("commandsTest.gdb", -1, -1);
        // The length is passed explicitly and leaves out the terminating null; the text must
        // therefore be a null-terminated string.
        gDatabase->readEntries(text, static_cast<int>(std::strlen(text)));
    }

    // Nothing of a game: no player, no server game, no world, the client idle.
    void expectNothingStarted()
    {
        // EXPECT rather than ASSERT, so one call reports each part that is still there. The idle
        // check is strict: a client that is merely joining, as after "start client 0", fails it
        // too.
        EXPECT_FALSE(mirror.hasPlayer());
        EXPECT_FALSE(gServerSystem->isGameRunning());
        EXPECT_FALSE(gWorld->isCreated());
        EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);
    }
};

TEST_F(ApplicationCommandsTest, TheNineCommandsAreRegisteredForTheConsole)
{
    // The format gives the types of the arguments in order: "si" takes a word and then a number,
    // which is why "start both x" is refused elsewhere in these tests. An empty format goes with
    // empty argument names.
    struct Row {
        const char* name;
        const char* format;
        const char* argNames;
        const char* description;
    } rows[] = {
        {"quit", "", "", "Quits the game"},
        {"start", "si", "startWhat loadedCharacter", "Starts a game"},
        {"resumeGame", "", "", "Resumes the last game"},
        {"saveAndExit", "", "", "Saves and exits game"},
        {"exitWithoutSave", "", "", "Exits the game without saving"},
        {"startServer", "", "", "Starts a server"},
        {"startInternetServer", "", "", "Starts an internet server"},
        {"disconnect", "", "", "Disconnects/Shuts down the server and/or client"},
        {"leaveGame", "", "", "Leaves the multiplayer game"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const CommandInfo* info = gCommandSystem->findCommand(r.name);
        // Must be an ASSERT, since the lines below dereference info. A missing command ends the
        // whole test, so the rows after it go unchecked.
        ASSERT_NE(info, nullptr);
        EXPECT_NE(info->handler, nullptr);
        EXPECT_EQ(info->format, r.format);
        EXPECT_EQ(info->argNames, r.argNames);
        EXPECT_EQ(info->description, r.description);
        EXPECT_FALSE(info->internal);
        EXPECT_EQ(info->flags, 0) << "neither a client nor a server may run it";
    }
}

TEST_F(ApplicationCommandsTest, ANewGameOfBothStartsTheAdventureAndTheHostEnters)
{
    // The profile's difficulty, which the world takes. It equals the 2 that "Hard" gives the game,
    // so the two difficulty checks below pass on the same number from different sources;
    // "Legendary" is there to show up if the world used it.
    mirror.setUserDifficulty(2);
    setVar("WorldDifficultyLevel", "Legendary");
    // True means only that the command system accepted the line. Whether a game came of it has to
    // be checked separately, as the next line does.
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(gServerSystem->isGameRunning());
    EXPECT_TRUE(mirror.hasPlayer());
    EXPECT_EQ(gWorld->getName(), "World");
    EXPECT_EQ(gGame->getDifficultyLevel(), 2) << "CovenantDifficultyLevel Hard";
    EXPECT_EQ(gGame->getAiCovenantCount(), 4);
    // The sample's rules take the profile's difficulty: WorldDifficultyLevel has no say.
    EXPECT_EQ(gWorld->getDifficulty(), 2);
    EXPECT_FALSE(gClientSystem->isNetworkMode()) << "a game of no networked server runs through the queue";
    // The server's game runs as soon as the command returns, but the client still has to join and
    // enter, which takes frames.
    EXPECT_TRUE(framesUntil(ClientSystem::kStateInGame));
    EXPECT_EQ(var("resumeGameChar"), "Hero");
    EXPECT_EQ(mirror.getInvalidActions(), 0);
}

TEST_F(ApplicationCommandsTest, TheClassAndTheAdventureDecideSilently)
{
    // Adds a random class, spelled in another case than the rows use, and an adventure that counts
    // as locked until the profile unlocks it.
    addEntries("classRANDOM { Name \"Random\" }\n"
               "Adventure7 { Type Adventure OfficialAdventure 1 Unlocks 1 Name \"Locked\" }\n");
    struct Case {
        const char* playerClass;
        const char* world;
        bool starts;
    } cases[] = {
        {"ClassHexer", "World", true},
        // The random class is no class of the list, yet it is always available.
        {"ClassRandom", "World", true},
        {"CLASSRANDOM", "world", true},
        {"ClassNobody", "World", false},
        {"ClassMonsterGeneric", "World", false},
        {"", "World", false},
        {"ClassWarden", "Adventure7", false},
        {"ClassWarden", "Nowhere", false},
    };
    // resumeGameChar is reset to "Before" in each round, so its value tells the two outcomes
    // apart: a start writes the player's name "Hero", a refusal leaves "Before".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.playerClass) + " in " + c.world);
        setVar("PlayerClass", c.playerClass);
        setVar("WorldName", c.world);
        setVar("resumeGameChar", "Before");
        ASSERT_TRUE(run("start both 0"));
        EXPECT_EQ(gServerSystem->isGameRunning(), c.starts);
        EXPECT_EQ(var("resumeGameChar"), c.starts ? "Hero" : "Before");
        EXPECT_EQ(mirror.getInvalidActions(), 0) << "a refusal here shows nothing";
        // Ends the game of a case that started. Without it the server's game would still be
        // running in the next round, and a refused case would look as if it had started. After a
        // refusal there is nothing to end.
        run("exitWithoutSave");
    }
    // Unlocked in the profile, the adventure starts.
    mirror.unlock("Adventure7");
    setVar("PlayerClass", "ClassWarden");
    // The lower-case name finds the entry written "Adventure7": adventure names match without
    // regard to case, as "world" does in the rows above.
    EXPECT_TRUE(isAdventureUnlocked("adventure7"));
}

TEST_F(ApplicationCommandsTest, OtherModesStartNothingAndBadArgumentsAreRefused)
{
    // Mode words are compared with regard to case, so "Both" and "CLIENT" are neither "both" nor
    // "client". The handler still runs for them and records the player's name to resume, although
    // no game starts.
    for (const char* line : {"start Both 0", "start CLIENT 0", "start server 0", "start bothx 1"}) {
        SCOPED_TRACE(line);
        setVar("resumeGameChar", "");
        ASSERT_TRUE(run(line));
        expectNothingStarted();
        EXPECT_EQ(var("resumeGameChar"), "Hero");
    }
    // The format check refuses these before the handler runs.
    setVar("resumeGameChar", "Before");
    // "Before" surviving is the evidence that the handler never ran, since the loop above shows
    // that even an unknown mode rewrites the variable.
    for (const char* line : {"start", "start both", "start both x"}) {
        SCOPED_TRACE(line);
        run(line);
        expectNothingStarted();
        EXPECT_EQ(var("resumeGameChar"), "Before");
    }
}

TEST_F(ApplicationCommandsTest, APlayerThatCannotBeMadeIsRefusedAndForgotten)
{
    // No saved character: both modes show the refusal, start nothing and leave nothing to resume.
    for (const char* line : {"start both 1", "start client 1"}) {
        SCOPED_TRACE(line);
        // The mirror's count runs on through the test, so each round compares with its own
        // starting value rather than with a fixed number.
        const int before = mirror.getInvalidActions();
        // Filled beforehand, so that the empty value expected below can only come from the refusal
        // clearing it.
        setVar("resumeGameChar", "Hero");
        ASSERT_TRUE(run(line));
        EXPECT_EQ(mirror.getInvalidActions(), before + 1);
        EXPECT_EQ(mirror.getLastInvalidText(), "");
        EXPECT_FALSE(mirror.wasLastInvalidSilent()) << "the refusal's sound plays";
        EXPECT_EQ(var("resumeGameChar"), "");
        expectNothingStarted();
        EXPECT_FALSE(gClientSystem->isStarted());
    }
    // Without the game client no player can be made at all.
    gClientSystem->setMirror(nullptr);
    // The command is still accepted here; the failure shows only in the server and client staying
    // unstarted.
    ASSERT_TRUE(run("start both 0"));
    EXPECT_FALSE(gServerSystem->isGameRunning());
    EXPECT_FALSE(gClientSystem->isStarted());
    // Puts back the pointer SetUp installed, so the fixture ends in the state it began with.
    gClientSystem->setMirror(&mirror);
}

TEST_F(ApplicationCommandsTest, ClientModeEntersANetworkGameWithoutAServer)
{
    ASSERT_TRUE(run("start client 0"));
    EXPECT_TRUE(mirror.hasPlayer());
    EXPECT_TRUE(gClientSystem->isStarted());
    EXPECT_TRUE(gClientSystem->isNetworkMode());
    // Checked without running a frame: the client is already joining when the command returns, and
    // network mode is on, unlike in a local game of "both".
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoining);
    EXPECT_FALSE(gServerSystem->isGameRunning());
    EXPECT_EQ(var("resumeGameChar"), "Hero");
}

TEST_F(ApplicationCommandsTest, ResumeGameDoesNothingWithoutALastGameAndRefusesACharacterWithoutItsWorld)
{
    // Both pause variables start at "1" because a resume that goes ahead sets them to "0";
    // unchanged values show that the command stopped before that point.
    setVar("paused", "1");
    setVar("pausedAuto", "1");
    ASSERT_TRUE(run("resumeGame"));
    expectNothingStarted();
    EXPECT_EQ(var("paused"), "1");
    EXPECT_EQ(var("pausedAuto"), "1");
    EXPECT_EQ(var("PlayerName"), "Hero");

    // A saved character without a saved world to go with it is refused.
    mirror.setSavedCharacter(true);
    // Now there is a name to resume, so the command gets past the check that ended the first call.
    // The refusal also empties the variable, so a second try would do nothing.
    setVar("resumeGameChar", "Alda");
    ASSERT_TRUE(run("resumeGame"));
    EXPECT_EQ(var("resumeGameChar"), "");
    expectNothingStarted();
    EXPECT_FALSE(gClientSystem->isStarted());
}

TEST_F(ApplicationCommandsTest, WhileJoinedToAnotherServerASavedCharacterEntersItsGameWithoutAWorldHere)
{
    startNetworkServer();
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    joinByAddress();
    ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined));
    // The client stays joined while this process no longer runs a game, so a later isGameRunning
    // or entering state cannot be a leftover of the setup.
    gServerSystem->endGame();
    mirror.setSavedCharacter(true);
    // A saved character with no saved world is refused when the game would run here, as the
    // resumeGame test shows. Joined elsewhere, the world is the other server's, so the character
    // alone is enough.
    ASSERT_TRUE(run("start both 1"));
    EXPECT_EQ(mirror.getInvalidActions(), 0);
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateEntering);
    EXPECT_EQ(var("resumeGameChar"), "Hero");
    ASSERT_TRUE(run("disconnect"));
}

TEST_F(ApplicationCommandsTest, WhileJoinedToAnotherServerOnlyTheClassIsChecked)
{
    // Another program's server: its sockets here stand for it, joined by address as a remote one.
    startNetworkServer();
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    joinByAddress();
    ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined));
    ASSERT_TRUE(gClientSystem->isNetworkJoin());
    gServerSystem->endGame();

    // An unknown class is refused even here. The client keeps its place in the other server's
    // lobby, and resumeGameChar keeps the empty value from SetUp.
    setVar("PlayerClass", "ClassNobody");
    ASSERT_TRUE(run("start both 0"));
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
    EXPECT_EQ(var("resumeGameChar"), "");

    setVar("PlayerClass", "ClassWarden");
    // The same name is refused when this program hosts the game; here it is not looked at, because
    // the other server chooses the adventure.
    setVar("WorldName", "Nowhere");
    ASSERT_TRUE(run("start both 0"));
    EXPECT_FALSE(gServerSystem->isGameRunning()) << "this program starts no game of its own";
    EXPECT_EQ(gMasterServerClient->getAnnouncedAdventure(), -1);
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateEntering) << "it enters the other server's game";
    EXPECT_TRUE(gClientSystem->isNetworkJoin());
    EXPECT_EQ(var("resumeGameChar"), "Hero");

    // Leaving that server shows no message either.
    setVar("NetworkMessage", "");
    ASSERT_TRUE(run("disconnect"));
    EXPECT_EQ(var("NetworkMessage"), "");
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateIdle);
    EXPECT_FALSE(gClientSystem->isNetworkJoin());
    EXPECT_FALSE(gServerSystem->isSocketOpen());
}

TEST_F(ApplicationCommandsTest, EndingCommandsWithoutAGameLeaveTheNextOneFree)
{
    // From the main menu there is nothing to leave: the next game still joins and enters.
    for (const char* line : {"exitWithoutSave", "leaveGame", "disconnect", "saveAndExit"}) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(run(line));
        expectNothingStarted();
    }
    // saveAndExit was among the commands above, so a zero count shows that it saves no character
    // when there is no player.
    EXPECT_EQ(mirror.getCharacterSaves(), 0);
    // A real start after the four commands would reveal any state they left behind that blocks
    // joining or entering.
    ASSERT_TRUE(run("start both 0"));
    EXPECT_TRUE(framesUntil(ClientSystem::kStateInGame));
}

TEST_F(ApplicationCommandsTest, ExitWithoutSaveEndsTheGame)
{
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    ASSERT_TRUE(run("exitWithoutSave"));
    EXPECT_FALSE(mirror.hasPlayer());
    EXPECT_FALSE(gClientSystem->isInGame());
    EXPECT_FALSE(gServerSystem->isGameRunning());
    EXPECT_FALSE(gWorld->isCreated());
    // Differs from a hosted server, where the host's record stays after leaveGame with state 1 and
    // no player.
    EXPECT_TRUE(gServerSystem->getClients().empty()) << "a game of no networked server keeps no records";
    EXPECT_EQ(mirror.getCharacterSaves(), 0);
}

TEST_F(ApplicationCommandsTest, ReturningToTheMainMenuLeavesMainAndHelpShownAndNothingElse)
{
    UISystem::create();
    for (const char* name : {"Main", "Help", "Hud", "Bag"}) {
        UIMenu* menu = new UIMenu;
        menu->setName(name);
        gUISystem->addMenu(menu);
    }
    // Makes the two menus visible in different ways, one shown directly and one pushed on the
    // stack, so the return to the main menu has to clear both. Main and Help are never shown by
    // the test itself.
    gUISystem->showMenu("Hud", true);
    gUISystem->pushMenu("Bag");
    ASSERT_TRUE(run("exitWithoutSave"));
    for (const char* name : {"Main", "Help"})
        EXPECT_TRUE(gUISystem->isMenuVisible(name)) << name;
    for (const char* name : {"Hud", "Bag"})
        EXPECT_FALSE(gUISystem->isMenuVisible(name)) << name;
    EXPECT_TRUE(gUISystem->getMenuStack().empty());
    UISystem::destroy();
}

TEST_F(ApplicationCommandsTest, SaveAndExitSavesOnceAndQuittingAfterItWritesNothing)
{
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    ASSERT_TRUE(run("saveAndExit"));
    EXPECT_EQ(mirror.getCharacterSaves(), 1);
    EXPECT_FALSE(gServerSystem->isGameRunning());
    EXPECT_FALSE(mirror.hasPlayer());
    // The quit from the main menu: no player, no game, nothing saved over the last save.
    saveGameOnExit();
    EXPECT_EQ(mirror.getCharacterSaves(), 1);
}

// The same stack with a user folder of its own, where the saves go.
class SaveOnExitCommandsTest : public ApplicationCommandsTest {
protected:
    void SetUp() override
    {
        // The base calls userFolder(), which resolves to the override below. That works because
        // the test framework calls SetUp after construction, when the user member already exists.
        ApplicationCommandsTest::SetUp();
        // The world's save file is named after the profile, so this must agree with the "Hero.wld"
        // that worldFile() reads.
        mirror.setProfile("Hero");
    }
    std::string userFolder() const override { return user.str(); }
    std::string worldFile() const
    {
        // Binary mode keeps the bytes unchanged for exact comparison. A file that does not exist
        // yields an empty string, which the tests rely on to notice that nothing was saved.
        std::ifstream in(user.path() / "chars/Hero.wld", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempDir user;
};

TEST_F(SaveOnExitCommandsTest, TheWorldIsSavedWhileAGameRunsAndNeverFromTheMainMenu)
{
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    ASSERT_TRUE(run("saveAndExit"));
    const std::string saved = worldFile();
    ASSERT_FALSE(saved.empty()) << "the running world was saved under the profile's name";
    EXPECT_FALSE(gServerSystem->isGameRunning());

    // Quitting from the main menu leaves the saved world as it was.
    {
        // The capture lives in a block of its own, so it covers the reports of this one call and
        // nothing after it.
        ReportCapture capture;
        saveGameOnExit();
        EXPECT_TRUE(capture.errors().empty());
    }
    EXPECT_EQ(worldFile(), saved);

    // The saved world goes on: "start both 1" loads it.
    mirror.setSavedCharacter(true);
    ASSERT_TRUE(run("start both 1"));
    EXPECT_TRUE(gServerSystem->isGameRunning());
    EXPECT_EQ(gWorld->getName(), "World");
}

TEST_F(SaveOnExitCommandsTest, ResumeGameLoadsTheSavedCharacterAndWorldAndRefusesAWorldThatDoesNotLoad)
{
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    ASSERT_TRUE(run("saveAndExit"));
    mirror.setSavedCharacter(true);
    // Differs from the profile's name on purpose: the character is loaded as "Alda" while the
    // world still comes from the profile's file, so the two names are independent.
    setVar("resumeGameChar", "Alda");
    setVar("paused", "1");
    setVar("pausedAuto", "1");
    ASSERT_TRUE(run("resumeGame"));
    EXPECT_EQ(var("PlayerName"), "Alda");
    EXPECT_TRUE(mirror.hasPlayer()) << "the saved character was loaded";
    EXPECT_TRUE(gServerSystem->isGameRunning());
    EXPECT_TRUE(gClientSystem->isStarted());
    EXPECT_EQ(var("resumeGameChar"), "Alda");
    EXPECT_EQ(var("paused"), "0");
    EXPECT_EQ(var("pausedAuto"), "0");
    // Leaves without writing, and keeps "Alda" in resumeGameChar, which the second resumeGame
    // below needs in order to get as far as loading the world.
    ASSERT_TRUE(run("exitWithoutSave"));

    // A damaged world save: the refusal's sound, no game to stand in, nothing to resume, the file kept.
    {
        // The block closes the stream, and so flushes the text to disk, before the command reads
        // the file. Truncation removes the rest of the valid save.
        std::ofstream out(user.path() / "chars/Hero.wld", std::ios::binary | std::ios::trunc);
        out << "not a world";
    }
    const int before = mirror.getInvalidActions();
    ASSERT_TRUE(run("resumeGame"));
    EXPECT_EQ(mirror.getInvalidActions(), before + 1);
    EXPECT_FALSE(mirror.wasLastInvalidSilent());
    EXPECT_EQ(var("resumeGameChar"), "");
    EXPECT_FALSE(mirror.hasPlayer());
    EXPECT_FALSE(gServerSystem->isGameRunning());
    EXPECT_FALSE(gWorld->isCreated());
    EXPECT_FALSE(gClientSystem->isStarted()) << "the client enters no game";
    EXPECT_EQ(worldFile(), "not a world");
}

TEST_F(ApplicationCommandsTest, ANewGameWhoseWorldCannotBeBuiltIsRefusedAndTheLastGameStaysToResume)
{
    addEntries("Broken { Type Adventure OfficialAdventure 1 Name \"Broken\" WorldSize NoSuchSize }\n");
    // The adventure has to pass the silent checks first; otherwise the command would end there and
    // never reach the building of the world, whose refusal is a shown one.
    ASSERT_TRUE(isAdventureUnlocked("Broken"));
    setVar("WorldName", "Broken");
    setVar("resumeGameChar", "Before");
    {
        ReportCapture capture;
        ASSERT_TRUE(run("start both 0"));
        EXPECT_FALSE(capture.errors().empty()) << "the world's fault is told";
    }
    EXPECT_EQ(mirror.getInvalidActions(), 1);
    EXPECT_FALSE(mirror.wasLastInvalidSilent());
    expectNothingStarted();
    EXPECT_FALSE(gClientSystem->isStarted()) << "the client enters no game";
    // A failed new game keeps the old name, whereas a failed resume or a character that cannot be
    // loaded empties it.
    EXPECT_EQ(var("resumeGameChar"), "Before") << "the game played before is still there to resume";

    // The sample's adventure starts afterwards as ever.
    setVar("WorldName", "World");
    ASSERT_TRUE(run("start both 0"));
    EXPECT_TRUE(gServerSystem->isGameRunning());
    EXPECT_TRUE(framesUntil(ClientSystem::kStateInGame));
    EXPECT_EQ(var("resumeGameChar"), "Hero");
}

TEST_F(ApplicationCommandsTest, AHostedServerTakesRemoteClientsAndItsHostLeavesIntoTheLobby)
{
    // The ports a networked server and its client bind, free on this machine.
    startNetworkServer();
    // startNetworkServer is used here for its setup of the ports; the server is stopped again so
    // that "startServer" has to open it by itself.
    gServerSystem->stop();
    ASSERT_TRUE(run("startServer"));
    EXPECT_TRUE(gServerSystem->isNetworked());
    EXPECT_TRUE(gClientSystem->isNetworkMode());
    frames(3);
    ASSERT_EQ(gServerSystem->getClients().count(), 1) << "the host's own client joined through the queue";
    EXPECT_FALSE(gClientSystem->isNetworkJoin());

    // A remote client's join, from a socket of its own.
    NetSocket remote;
    remote.address = loopback(GameServices::findFreePort());
    ASSERT_TRUE(gNetworkSystem->openSocket(remote, true));
    PackedData join = joinRequest(ClientSystem::kProtocol, "Remote", 6000, "");
    ASSERT_TRUE(gNetworkSystem->send(remote, loopback(serverPort), join));
    // The join travels through real sockets, so the frame it arrives in is not fixed. The loop
    // ends as soon as the second record appears and gives up after 100 frames, leaving the check
    // below to fail.
    for (int i = 0; i < 100 && gServerSystem->getClients().count() < 2; ++i)
        frame();
    EXPECT_EQ(gServerSystem->getClients().count(), 2);
    gNetworkSystem->closeSocket(remote, false);

    // The host's game is networked: its client enters over the network's messages.
    ASSERT_TRUE(run("start both 0"));
    EXPECT_TRUE(gClientSystem->isNetworkMode());
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    ASSERT_TRUE(run("leaveGame"));
    frames(3);
    ClientData* host = nullptr;
    // The host is picked as the record not named "Remote"; entries of the list may be null and are
    // skipped.
    for (ClientData* record : gServerSystem->getClients())
        if (record && record->name != "Remote")
            host = record;
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->state, 1) << "the record stays, joined but out of the game";
    EXPECT_EQ(host->player, nullptr);
    EXPECT_FALSE(gServerSystem->isGameRunning());
    EXPECT_TRUE(gServerSystem->isSocketOpen()) << "the server stays open for the next game";
}

TEST_F(ApplicationCommandsTest, AnInternetServerAnnouncesItselfOnceLoggedIn)
{
    TestMasterServer master;
    ASSERT_TRUE(master.isKeyValid());
    // The network leaves local mode and is initialised before the test master opens its socket.
    gNetworkSystem->setLocalMode(false);
    gNetworkSystem->init();
    ASSERT_TRUE(master.open(0));
    master.zones = {{"Zone_North", "127.0.0.1"}};
    setVar(MasterServerChannel::kPublicKeyVar, master.getPublicKeyText());
    // The key, host and port variables are set before readZones and the login, which depend on
    // them.
    setVar(MasterServerClient::kDefaultHostVar, "127.0.0.1");
    setVar("PortMSClient", std::to_string(GameServices::findFreePort()));
    gMasterServerClient->setServerPortForTesting(master.getPort());
    gMasterServerClient->readZones();
    startNetworkServer();
    gServerSystem->stop();
    // Passes messages between the test master and the program until both fall quiet. Rounds 0 to 2
    // run even when nothing moves, since an answer may need a frame to be sent; the earliest
    // return is in round 3, after four rounds. A conversation that never settles stops after 50.
    auto settle = [&] {
        for (int round = 0; round < 50; ++round) {
            int moved = master.pump();
            frame(0);
            moved += master.pump();
            if (moved == 0 && round > 2)
                return;
        }
    };

    // The internet menu's login.
    ASSERT_TRUE(gCommandSystem->execute("MasterServerLogin", true, CommandSource::Menu));
    settle();
    ASSERT_EQ(gMasterServerClient->getLoginState(), MasterServerClient::kLoggedIn);
    constexpr int kAnnounce = 2;
    ASSERT_TRUE(run("startInternetServer"));
    settle();
    EXPECT_TRUE(gServerSystem->isNetworked());
    EXPECT_TRUE(gMasterServerClient->isAnnouncing());
    // Exactly one: settle has run several rounds by now, so a server that announced itself on
    // every frame would be counted more than once.
    EXPECT_EQ(master.count(kAnnounce), 1);
}

} // namespace
