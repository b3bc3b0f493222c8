// The client's own commands: key and mouse routing with their hooks, the
// console in the frame, commands forwarded to the server, the browser
// commands, the player slots, and what the client runs of the server's lines.
#include "engine/console/DebugSystem.h"
#include "engine/loc/Translation.h"
#include "platform/mac/MacInputSystem.h"
#include "tests/net/JoinFixture.h"
#include "ui/input/InputSystem.h"

namespace {

// Hooks, the browser opener and command functions are plain functions that cannot reach the
// fixture, so they record here. Globals outlive a test, which is why SetUp empties them.
std::vector<std::string> gKeysSeen;
std::vector<std::string> gOpened;
std::vector<std::string> gFromServer;

// Records each key it is asked about but takes only key 30, so a test can tell a key the hook saw
// from a key the hook took.
bool keyHook(int key, bool, bool)
{
    gKeysSeen.push_back(std::to_string(key));
    return key == 30;
}
// Serves only as a second function address, to try clearing a hook that somebody else set.
bool otherKeyHook(int, bool, bool) { return false; }
bool refusingMouseHook(int, bool, int, int) { return false; }
void opener(const String& address) { gOpened.push_back(address); }
// A call without arguments is recorded as an empty string, so it still shows up in the list.
void fromServer(const Array<String>& args) { gFromServer.push_back(args.empty() ? String() : args[0]); }

// Adds the input system, the console and a browser opener to the join fixture. Commands are run
// through the command system with a chosen source, because the source decides whether an internal
// command may run.
class ClientCommandsTest : public JoinTest {
protected:
    void SetUp() override
    {
        JoinTest::SetUp();
        gKeysSeen.clear();
        gOpened.clear();
        gFromServer.clear();
        // The input system is installed before the console is created, and TearDown removes the
        // two in the opposite order. Both go before the base fixture takes down what it set up.
        InputSystem::set(new MacInputSystem);
        DebugSystem::create();
        // The application's calls that lie above the networking.
        DebugSystem::KeyHookHost hooks;
        // The console does not know the client system; it sets and clears its key hook through
        // these two functions. They look up gClientSystem when called, not when they are
        // installed.
        hooks.set = [](DebugSystem::KeyHook hook) { gClientSystem->setKeyPressHook(hook); };
        hooks.clear = [](DebugSystem::KeyHook hook) { gClientSystem->clearKeyPressHook(hook); };
        gDebugSystem->setKeyHookHost(hooks);
        ClientSystem::FrameServices services;
        // Ends the input frame, so that a key press counts in one frame only. Without it the
        // console key would still look freshly pressed in the next frame. A test that installs its
        // own services replaces this set, this function included.
        services.inputFrameEnd = [] { gInputSystem->clearFrameState(); };
        gClientSystem->setFrameServices(services);
        gClientSystem->setBrowserOpener(opener);
        // The flag is what lets a line from the server run this command; the tests use it as the
        // permitted counterpart to the refused ones.
        gCommandSystem->registerCommand("netTestShown", &fromServer, "s", "text", "A line the server may send", false,
                                        kCommandFromServer);
    }
    void TearDown() override
    {
        DebugSystem::destroy();
        InputSystem::destroy();
        JoinTest::TearDown();
    }
    static bool run(const String& line, CommandSource source = CommandSource::Program)
    {
        // Called without a source, the line runs as the program's own. Tests pass Menu where they
        // stand in for a menu or the input layer.
        return gCommandSystem->execute(line, true, source);
    }
    static std::vector<std::string> queued()
    {
        // Copies the texts of the commands waiting for the server, oldest first, so that a test
        // can compare the whole queue at once.
        std::vector<std::string> out;
        for (const SavedCommand& c : gClientSystem->getConnection().getQueue())
            out.push_back(c.text);
        return out;
    }
};

} // namespace

TEST_F(ClientCommandsTest, TheCommandTableRegistersItsRowsInItsOrder)
{
    const Array<String> order = {"keyPress",        "buttonPress",    "serverCommand",          "mouseScrollUp",
                                 "mouseScrollDown", "openBrowser",    "visitWebsite",           "findLocalServers",
                                 "joinServer",      "joinServerByIP", "cancelWaitingForServer", "hnd"};
    // The comparison covers the order as well as the names, so adding or moving a row in the
    // command table means changing this list too.
    EXPECT_EQ(ClientSystem::getCommandNames(), order);
    for (const String& name : order) {
        const CommandInfo* info = gCommandSystem->findCommand(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_TRUE(info->internal) << name;
        // Only the shared handles come from the server.
        EXPECT_EQ((info->flags & kCommandFromServer) != 0, name == "hnd") << name;
    }
}

TEST_F(ClientCommandsTest, KeysGoToTheSystemChordsThenTheHook)
{
    gClientSystem->setKeyPressHook(keyHook);
    // The two results together tell who handled the key. Taken without the hook seeing it means a
    // system chord came first; neither means the key was swallowed on the way without being
    // reported as taken, as with 184 and 15.
    struct Case {
        int held; // -1: none
        int key;
        bool taken;
        bool hookSees;
    } cases[] = {
        {56, 28, true, false},                         // Option with Return
        {184, 15, false, false},                       // Option with Tab: nobody's
        {29, 1, true, false},                          // Control with Escape, before the hook
        {157, 1, true, false},   {-1, 1, false, true}, // the hook does not take it: nothing else does yet
        {-1, 30, true, true},                          // the hook takes it
        {56, 30, true, true},                          // Option alone is no chord
        {29, 28, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << c.held << " key " << c.key);
        // Releases the key held for the row before; otherwise its chord would leak into this one.
        gInputSystem->reset();
        if (c.held >= 0)
            gInputSystem->keyDown(c.held);
        // Emptied after the held key goes down, because a key pressed in the input layer can
        // itself reach the hook, as the end of this test shows.
        gKeysSeen.clear();
        EXPECT_EQ(gClientSystem->keyPress(c.key, true, false), c.taken);
        EXPECT_EQ(!gKeysSeen.empty(), c.hookSees);
    }
    // The input layer's own command text routes the same way.
    gInputSystem->reset();
    gKeysSeen.clear();
    gInputSystem->keyDown(30);
    EXPECT_EQ(gKeysSeen, std::vector<std::string>{"30"});
}

TEST_F(ClientCommandsTest, AKeyHookIsClearedOnlyByItsOwner)
{
    EXPECT_FALSE(gClientSystem->hasKeyPressHook());
    gClientSystem->setKeyPressHook(keyHook);
    // Clearing compares the function that is passed in, so a former owner that clears late cannot
    // remove a hook set by someone else.
    gClientSystem->clearKeyPressHook(otherKeyHook);
    EXPECT_TRUE(gClientSystem->hasKeyPressHook());
    gClientSystem->clearKeyPressHook(keyHook);
    EXPECT_FALSE(gClientSystem->hasKeyPressHook());
}

TEST_F(ClientCommandsTest, ClicksGoToTheHookThenTheConsoleThenThePlayer)
{
    // Without a player nothing takes a click.
    EXPECT_FALSE(gClientSystem->buttonPress(0, true, 100, 300));
    ASSERT_TRUE(mirror.createPlayer(false));
    // The same click as command text: button, pressed as 1 or 0, then x and y. The mirror reports
    // it back in that form.
    EXPECT_TRUE(run("buttonPress 0 1 100 300"));
    EXPECT_EQ(mirror.getClicks(), 1);
    EXPECT_EQ(mirror.getLastClick(), "0 1 100 300");

    // The open console holds the upper half of the screen.
    gDebugSystem->toggleConsole();
    // The screen is 480 high, so 239 is the console's last row and 240 the first below it. Both
    // calls answer true; only the click count shows whether the console or the player took it.
    EXPECT_TRUE(gClientSystem->buttonPress(1, true, 100, 239));
    EXPECT_EQ(mirror.getClicks(), 1);
    EXPECT_TRUE(gClientSystem->buttonPress(1, true, 100, 240));
    EXPECT_EQ(mirror.getClicks(), 2);
    gDebugSystem->toggleConsole();

    // A hook holds the mouse even when it answers false.
    gClientSystem->setMouseButtonHook(refusingMouseHook);
    // The false is the hook's own answer handed on. The unchanged count shows that the click was
    // not offered to the player afterwards.
    EXPECT_FALSE(gClientSystem->buttonPress(0, true, 100, 300));
    EXPECT_EQ(mirror.getClicks(), 2);
    gClientSystem->clearMouseButtonHook();
    // A release travels the same route as a press and counts as a click in the mirror.
    EXPECT_TRUE(gClientSystem->buttonPress(0, false, 100, 300));
    EXPECT_EQ(mirror.getClicks(), 3);
}

TEST_F(ClientCommandsTest, TheConsoleKeyOpensTheConsoleInTheFrameAndItTakesTheKeys)
{
    frame();
    EXPECT_FALSE(gDebugSystem->isConsoleOpen());
    // The key goes down and up again before the frame runs. The press has to be remembered until
    // then; looking at the keys held during the frame would miss it.
    gInputSystem->keyDown(41);
    gInputSystem->keyUp(41);
    frame();
    ASSERT_TRUE(gDebugSystem->isConsoleOpen());
    EXPECT_TRUE(gClientSystem->hasKeyPressHook());
    // The console takes every key while open, releases too.
    EXPECT_TRUE(gClientSystem->keyPress(14, true, false));
    EXPECT_TRUE(gClientSystem->keyPress(30, false, false));
    // One press toggles once, not in every frame after it.
    frames(3);
    EXPECT_TRUE(gDebugSystem->isConsoleOpen());
    // The console's own key still closes it while it is taking the keys, and closing must give the
    // key hook back, or the game would get no keys.
    gInputSystem->keyDown(41);
    frame();
    EXPECT_FALSE(gDebugSystem->isConsoleOpen());
    EXPECT_FALSE(gClientSystem->hasKeyPressHook());
    EXPECT_FALSE(gClientSystem->keyPress(14, true, false));
}

TEST_F(ClientCommandsTest, ServerCommandJoinsItsArgumentsAndServerOnlyLinesAreForwarded)
{
    // The command joins its arguments with blanks and queues the result as one line; nothing runs
    // on the client.
    EXPECT_TRUE(run("serverCommand useSkill 3 7", CommandSource::Menu));
    EXPECT_EQ(queued(), std::vector<std::string>{"useSkill 3 7"});
    // An argument with a blank reaches the server as one argument, not two.
    EXPECT_TRUE(run("serverCommand Raid 1 \"7 8\"", CommandSource::Menu));
    EXPECT_EQ(queued().back(), "Raid 1 \"7 8\"");
    // An internal command: never typed at the console.
    gDebugSystem->executeLine("serverCommand kick Hero");
    // Still the two lines from the menu: the line typed at the console was not queued.
    EXPECT_EQ(queued().size(), 2u);
    // A server-only command at the console goes to the server once, requoted.
    gDebugSystem->executeLine("dataRate 2500");
    // Parsing the line strips the quotes, so they must be put back before sending. Without them
    // the server would read Old and Hero as two arguments.
    gDebugSystem->executeLine("kick \"Old Hero\"");
    EXPECT_EQ(queued(),
              (std::vector<std::string>{"useSkill 3 7", "Raid 1 \"7 8\"", "dataRate 2500", "kick \"Old Hero\""}));
}

TEST_F(ClientCommandsTest, AConsoleLineOfAServerOnlyCommandRunsOnTheServerOnce)
{
    // The command's function has no captures and therefore needs a static to write to. It is
    // cleared because statics survive from one run of the test to the next.
    static std::vector<std::vector<std::string>> ran;
    ran.clear();
    // Registered as a server command that clients may call, so the line has to travel to the
    // server and is accepted there.
    gCommandSystem->registerServerCommand(
        "netTestEcho",
        [](const Array<String>& args, ClientData*, Player*) {
            std::vector<std::string> list;
            for (const String& a : args)
                list.push_back(a);
            ran.push_back(list);
        },
        "sS", "first second", "", false, false, kCommandClientCallable);
    gClientSystem->setMirror(nullptr);
    startNetworkServer();
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    joinByAddress();
    ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined, 100, 20));
    gDebugSystem->executeLine("netTestEcho 5 \"two words\"");
    frames(20, 20);
    // Client and server share one command system in this process. A line that also ran on the
    // client's side would leave a second entry here.
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], (std::vector<std::string>{"5", "two words"}));
    // An empty queue means that the server has acknowledged the line, so it will not be sent
    // again.
    EXPECT_TRUE(gClientSystem->getConnection().getQueue().empty());
}

TEST_F(ClientCommandsTest, BrowserCommandsOpenTheirAddressOrTheVariablesText)
{
    // visitWebsite takes the name of a variable, not an address, and opens the text the variable
    // holds.
    setVar("WebsiteAddress", "grimvale.invalid/news");
    EXPECT_TRUE(run("openBrowser grimvale.invalid", CommandSource::Menu));
    EXPECT_TRUE(run("visitWebsite WebsiteAddress", CommandSource::Menu));
    // An unknown variable still counts as a handled command but opens nothing, which is why the
    // list below has two entries for three calls.
    EXPECT_TRUE(run("visitWebsite NoSuchVariable", CommandSource::Menu));
    EXPECT_EQ(gOpened, (std::vector<std::string>{"grimvale.invalid", "grimvale.invalid/news"}));
    // Internal: not from the console.
    gDebugSystem->executeLine("openBrowser grimvale.invalid");
    EXPECT_EQ(gOpened.size(), 2u);
}

TEST_F(ClientCommandsTest, TheWheelCommandsZoomThroughTheApplicationsServicesAndNotFromTheConsole)
{
    static std::vector<std::string> zooms;
    zooms.clear();
    EXPECT_TRUE(run("mouseScrollUp", CommandSource::Menu)) << "without the services nothing happens";
    // These services replace the ones from SetUp, which had no zoom functions; the call above ran
    // in that state.
    ClientSystem::FrameServices services;
    services.zoomIn = [] { zooms.push_back("in"); };
    services.zoomOut = [] { zooms.push_back("out"); };
    gClientSystem->setFrameServices(services);
    EXPECT_TRUE(run("mouseScrollUp", CommandSource::Menu));
    EXPECT_TRUE(run("mouseScrollDown", CommandSource::Menu));
    gDebugSystem->executeLine("mouseScrollDown");
    EXPECT_EQ(zooms, (std::vector<std::string>{"in", "out"})) << "internal: the input layer issues them";
}

TEST_F(ClientCommandsTest, PlayerSlotsAndLabelsComeFromTheServerInformationOfANetworkGame)
{
    ServerInfo info;
    // The arrays run in parallel by slot: slot 0 is entity 12 named Hero, slot 1 is empty and
    // marked with -1, slot 2 is entity 40.
    info.slotEntities = {12, -1, 40};
    info.slotNames = {"Hero", "", "$$Evil$$"};
    info.slotPositions.resize(3);
    gClientSystem->applyServerInfo(info);
    // Not a network game yet.
    EXPECT_EQ(gClientSystem->getPlayerSlot(12), -1);
    gClientSystem->setupSocket(true);
    gClientSystem->join(loopback(26504), true);
    gClientSystem->applyServerInfo(info);
    EXPECT_EQ(gClientSystem->getPlayerSlot(12), 0);
    EXPECT_EQ(gClientSystem->getPlayerSlot(40), 2);
    EXPECT_EQ(gClientSystem->getPlayerSlot(7), -1);
    // Slot 1 does store -1, but as the mark of an empty slot; looking up -1 must not find it.
    EXPECT_EQ(gClientSystem->getPlayerSlot(-1), -1);
    EXPECT_TRUE(gClientSystem->isNetworkPlayer(40));
    EXPECT_FALSE(gClientSystem->isNetworkPlayer(7));
    String label = "Near: ";
    // The label is appended, so the text already in the string stays in front.
    gClientSystem->appendPlayerLabel(12, true, false, label);
    EXPECT_EQ(label, "Near: Hero");
    String none;
    // Nothing is added when both names are switched off, nor for entity 7, which has no slot.
    gClientSystem->appendPlayerLabel(12, false, false, none);
    gClientSystem->appendPlayerLabel(7, true, false, none);
    EXPECT_EQ(none, "");
    // A name the server chose cannot become a translation token.
    String evil;
    gClientSystem->appendPlayerLabel(40, true, false, evil);
    EXPECT_EQ(evil, Translation::escapeText("$$Evil$$"));
    EXPECT_NE(evil, "$$Evil$$");
    // The record's name is the client game's, a token of our own database.
    struct NamingMirror : HeadlessMirror {
        String getEntityRecordName(int entity) const override { return entity == 12 ? "$$Warden$$" : String(); }
    } naming;
    gClientSystem->setMirror(&naming);
    struct Case {
        int entity;
        bool withName, withRecordName;
        const char* expected;
    };
    // The separator appears only between two names that both exist. Entity 12 has both and gives
    // "Hero - $$Warden$$"; entity 40 has a slot but no record name, so asking for the record name
    // alone gives nothing.
    const Case cases[] = {
        {12, true, true, "Hero - $$Warden$$"},
        {12, false, true, "$$Warden$$"},
        {12, true, false, "Hero"},
        // No record: no separator left hanging.
        {40, false, true, ""},
        {7, true, true, ""},
    };
    for (const Case& c : cases) {
        String text;
        gClientSystem->appendPlayerLabel(c.entity, c.withName, c.withRecordName, text);
        EXPECT_EQ(text, c.expected) << c.entity << " " << c.withName << c.withRecordName;
    }
    // An empty slot name leaves the record's name alone.
    String noSlotName;
    info.slotNames = {"", "", ""};
    gClientSystem->applyServerInfo(info);
    gClientSystem->appendPlayerLabel(12, true, true, noSlotName);
    EXPECT_EQ(noSlotName, "$$Warden$$");
    // The client keeps a pointer to the mirror, and naming dies with this test, so the fixture's
    // own mirror must be back in place before the end.
    gClientSystem->setMirror(&mirror);
    gClientSystem->setPlayerClass(3);
    EXPECT_EQ(gClientSystem->getPlayerClassShown(), 3);
}

TEST_F(ClientCommandsTest, TheServerRunsOnlyWhatItMaySendAndEachRefusalIsCountedAndLoggedWithinLimits)
{
    gClientSystem->setMirror(nullptr);
    startNetworkServer();
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    joinByAddress();
    ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined, 100, 20));
    // The server's side of this client's connection. Commands queued on it travel to the client
    // inside the server's messages.
    ClientData* record = gServerSystem->getClients()[0];
    ASSERT_NE(record, nullptr);
    // Gives visitWebsite something to open, so that the empty list below is due to the refusal and
    // not to a missing variable.
    setVar("WebsiteAddress", "grimvale.invalid");
    // The ten lines split three ways: the first six name commands the server may not use, the next
    // two count as unknown, and the last two are permitted and run.
    const char* lines[] = {
        "openBrowser grimvale.invalid",
        "visitWebsite WebsiteAddress",
        "serverCommand kick Hero",
        "keyPress 1 1 0",
        "buttonPress 0 1 5 5",
        "joinServerByIP",
        "ServerPassword x",
        "quit",
        "netTestShown ##ServerPassword##",
        "netTestShown second",
    };
    ReportCapture report;
    for (const char* line : lines)
        record->connection.queueCommand(line);
    frames(20, 20);
    EXPECT_TRUE(gOpened.empty());
    // serverCommand from the server must not make the client send a command back in its own name.
    EXPECT_TRUE(queued().empty());
    // No user variable reaches a line of the server.
    EXPECT_EQ(gFromServer, (std::vector<std::string>{"##ServerPassword##", "second"}));
    const NetDropLog& log = gClientSystem->getConnection().getDropLog();
    EXPECT_EQ(log.getCommandCount(PeerCommand::Refused), 6);
    EXPECT_EQ(log.getCommandCount(PeerCommand::Unknown), 2);
    // One line per cause within the second.
    EXPECT_EQ(report.count(), 2u) << report.joined();
    EXPECT_NE(report.joined().find("Refused a command of the server - openBrowser grimvale.invalid\n"),
              std::string::npos);
    EXPECT_NE(report.joined().find("Unknown command - ServerPassword x\n"), std::string::npos);
    // Turning lines away does not end the connection.
    EXPECT_EQ(gClientSystem->getState(), ClientSystem::kStateJoined);
}

TEST_F(ClientCommandsTest, InputRoutesComeInTheirOrderAndAFullScreenMenuKeepsClicksFromThePlayer)
{
    // The routes are functions without captures, so what they record and the switches that steer
    // them are statics. Each switch must be set back to false after use, or it would carry over.
    static std::vector<std::string> seen;
    static bool holding = false;
    static bool interfaceTakes = false;
    static bool fullScreen = false;
    seen.clear();
    ASSERT_TRUE(mirror.createPlayer(false));
    ClientSystem::InputRoutes routes;
    // The widget gives two answers: the returned value says whether it holds the mouse, and
    // handled says what buttonPress reports. Only the first decides whether the click goes on to
    // the others.
    routes.mouseWidget = [](int, bool, bool& handled) {
        seen.push_back("widget");
        handled = false;
        return holding;
    };
    routes.interfaceButton = [](int, bool, int, int) {
        seen.push_back("button");
        return interfaceTakes;
    };
    routes.interfaceKey = [](int, bool, bool) {
        seen.push_back("key");
        return interfaceTakes;
    };
    routes.interfaceScroll = [](bool up) {
        seen.push_back(up ? "up" : "down");
        return interfaceTakes;
    };
    routes.isFullScreenMenuShowing = [] { return fullScreen; };
    gClientSystem->setInputRoutes(routes);
    static std::vector<std::string> zooms;
    zooms.clear();
    ClientSystem::FrameServices services;
    services.zoomIn = [] { zooms.push_back("in"); };
    gClientSystem->setFrameServices(services);

    EXPECT_TRUE(gClientSystem->buttonPress(0, true, 100, 300));
    EXPECT_EQ(mirror.getClicks(), 1);
    // The widget is asked first, then the interface, and since both leave the click it ends at the
    // player.
    EXPECT_EQ(seen, (std::vector<std::string>{"widget", "button"}));

    // The widget that holds the mouse decides alone, even when it answers false.
    holding = true;
    seen.clear();
    // With the widget holding the mouse the interface is not asked, and the false is the widget's
    // handled value.
    EXPECT_FALSE(gClientSystem->buttonPress(0, true, 100, 300));
    EXPECT_EQ(seen, (std::vector<std::string>{"widget"}));
    holding = false;

    // A full-screen menu takes the click the player would get.
    fullScreen = true;
    EXPECT_TRUE(gClientSystem->buttonPress(0, true, 100, 300));
    // The call still answers true, so the unchanged count is what shows that the menu swallowed
    // the click.
    EXPECT_EQ(mirror.getClicks(), 1);
    fullScreen = false;

    // The mouse hook comes before the widget; the console before the interface.
    seen.clear();
    gClientSystem->setMouseButtonHook(refusingMouseHook);
    gClientSystem->buttonPress(0, true, 100, 300);
    EXPECT_TRUE(seen.empty());
    gClientSystem->clearMouseButtonHook();
    gDebugSystem->toggleConsole();
    seen.clear();
    // y = 100 lies in the console's half. The widget is asked before the console, but the
    // interface's button route is not reached.
    EXPECT_TRUE(gClientSystem->buttonPress(0, true, 100, 100));
    EXPECT_EQ(seen, (std::vector<std::string>{"widget"}));
    gDebugSystem->toggleConsole();

    // Keys after the key hook; the wheel zooms only when the interface leaves it.
    seen.clear();
    EXPECT_FALSE(gClientSystem->keyPress(30, true, false));
    // The interface was asked and left the key, and nobody after it took the key either.
    EXPECT_EQ(seen, (std::vector<std::string>{"key"}));
    EXPECT_TRUE(run("mouseScrollUp", CommandSource::Menu));
    interfaceTakes = true;
    EXPECT_TRUE(run("mouseScrollUp", CommandSource::Menu));
    EXPECT_TRUE(gClientSystem->keyPress(30, true, false));
    // Two scrolls, one zoom: the second was taken by the interface. The command answers true in
    // both cases, so only this list tells them apart.
    EXPECT_EQ(zooms, (std::vector<std::string>{"in"}));
    interfaceTakes = false;
    gClientSystem->setInputRoutes(ClientSystem::InputRoutes());
}
