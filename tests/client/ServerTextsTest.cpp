// The server's event texts on the game client, run through the command system
// as the connection runs them: what is registered for each, who may run it,
// and what each changes of the mirror, the player and the user profile.
#include "tests/client/ServerTextsFixture.h"

namespace {

// The rows as the command table gives them.
struct Row {
    const char* name;
    const char* format;
    const char* argNames;
    const char* help;
    bool internal;
    bool fromServer;
    bool noFormatCheck;
};

const Row kExpected[] = {
    {"msg", "ds", "messageType message", "Adds a message to the message queue", true, true, false},
    {"dipRes", "dd", "responseIndex covenantIndex", "Sets the diplomacy response string", true, true, false},
    {"offerToPlayer", "", "", "Trade offer to the player covenant", true, true, true},
    {"offerExpired", "i", "covenantIndex", "Trade offer to the player covenant has expired", true, true, false},
    {"dmg", "is", "entityNum damage", "Tells the client about a damage event", true, true, false},
    {"kill", "d", "databaseIndex", "Report of a kill", true, true, false},
    {"death", "d", "databaseIndex", "Report of a death", true, true, false},
    {"timer", "ifi", "entityNum time timerType", "Tells the client about a timer event", true, true, false},
    {"warp", "dff", "level x y", "Warps the player to the specified coordinates", true, true, false},
    {"warpDir", "d", "direction", "Warps the player to the specified direction", true, true, false},
    {"usedSkill", "dd", "skillDatabaseIndex used", "Tells the client that a skill was used (or not used)", true, true,
     false},
    {"itemTimer", "df", "itemTimerIndex time", "Tells the client that a item timer needs to be started", true, true,
     false},
    {"clearNpcChat", "", "", "Clears the chat text from npc", true, false, false},
    {"npcChat", "s", "chatText", "Chat text from npc", true, true, false},
    {"stopNpcChatSound", "", "", "Stops the current npc chat sound", true, false, false},
    {"unlock", "s", "unlockName", "Unlocks the specified thing", true, true, false},
    {"adventureWon", "", "", "Adventure won", true, true, false},
    {"cheat_lock", "s", "unlockName", "Locks the specified thing", false, false, false},
};

} // namespace

TEST_F(ServerTextsTest, EveryRowIsRegisteredAsTheTableGivesIt)
{
    int count = 0;
    const GameClient::CommandRow* rows = GameClient::getServerTextRows(count);
    ASSERT_EQ(count, static_cast<int>(std::size(kExpected)));
    for (int i = 0; i < count; ++i) {
        const Row& want = kExpected[i];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(rows[i].name, want.name) << "in the table's order";
        const CommandInfo* info = gCommandSystem->findCommand(want.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->format, want.format);
        EXPECT_EQ(info->argNames, want.argNames);
        EXPECT_EQ(info->description, want.help);
        EXPECT_EQ(info->internal, want.internal);
        EXPECT_EQ((info->flags & kCommandFromServer) != 0, want.fromServer);
        EXPECT_EQ((info->flags & kCommandNoFormatCheck) != 0, want.noFormatCheck);
    }
}

TEST_F(ServerTextsTest, TheServerMaySendExactlyTheFifteenTextsBesideTheSharedHandles)
{
    std::set<std::string> listed;
    for (const Row& row : kExpected)
        if (row.fromServer)
            listed.insert(row.name);
    listed.insert("hnd");
    EXPECT_EQ(listed.size(), 16u);
    // Every command registered so far that the server may send is one of them.
    for (const char* name : {"keyPress", "buttonPress", "serverCommand", "openBrowser", "joinServer", "clearNpcChat",
                             "stopNpcChatSound", "cheat_lock", "newUser", "loadUser", "deleteUser"}) {
        const CommandInfo* info = gCommandSystem->findCommand(name);
        if (info) {
            EXPECT_EQ(info->flags & kCommandFromServer, 0) << name;
        }
        EXPECT_EQ(fromServer(String(name) + " x"), info ? CommandOutcome::Refused : CommandOutcome::Unknown) << name;
    }
    for (const std::string& name : listed)
        EXPECT_NE(gCommandSystem->findCommand(name.c_str())->flags & kCommandFromServer, 0) << name;
}

TEST_F(ServerTextsTest, MsgTypedAtTheConsoleDoesNothingFromTheServerItShows)
{
    const int alerts = gGameClient->getSoundsPlayed(3);
    gCommandSystem->execute("msg 0 \"$$Hello$$\"", false, CommandSource::Console);
    EXPECT_EQ(gGameClient->getSoundsPlayed(3), alerts);
    EXPECT_EQ(fromServer("msg 0 \"$$Hello$$\""), CommandOutcome::Handled);
    EXPECT_EQ(gGameClient->getSoundsPlayed(3), alerts + 1) << "an event with the alert";
    // A centre text: shown, and silently added to the events.
    gGraphicsSystem->clearTextMessages();
    fromServer("msg 2 \"$$Centre$$\"");
    EXPECT_EQ(gGameClient->getSoundsPlayed(3), alerts + 1);
    int shown = 0;
    for (const auto& message : gGraphicsSystem->getTextMessages())
        shown += message->text == "$$Centre$$" ? 1 : 0;
    EXPECT_EQ(shown, 2) << "the centre text and its event";
}

TEST_F(ServerTextsTest, TheFormatCheckRefusesAWordForATimeButNotAnOffersLength)
{
    ReportCapture report;
    const int number = body()->getEntityNumber();
    fromServer(String::format("timer %d soon 3", number));
    EXPECT_EQ(body()->getTimerDuration(), 0.0f);
    EXPECT_NE(report.joined().find("Incorrect format"), std::string::npos);
    // Any count reaches the offer's handler; a trailing two-number item is dropped.
    fromServer("offerToPlayer 3 0 0 6 500 1 7 65539 0 8");
    ASSERT_EQ(gGameClient->getOfferItems().count(), 2);
    EXPECT_EQ(gGameClient->getOfferItems()[1].value, 65539);
}

TEST_F(ServerTextsTest, HandlersChangeWhatTheirTextNames)
{
    const int number = body()->getEntityNumber();
    const int otherNumber = otherEntity()->getEntityNumber();
    // dmg: the floating text on the entity; -1 and a missing one do nothing.
    fromServer(String::format("dmg %d 12", number));
    fromServer("dmg -1 5");
    fromServer("dmg 1499 5");
    ASSERT_EQ(body()->getDamageEvents().size(), 1u);
    EXPECT_EQ(body()->getDamageEvents().front().text, "12");

    // timer kind 7 on the player closes the death screen; on another only its bar restarts.
    gCommandSystem->execute("showMenu PlayerDead", true, CommandSource::Program);
    const bool deadShown = gUISystem->isMenuVisible("PlayerDead");
    fromServer(String::format("timer %d 4.5 7", otherNumber));
    EXPECT_EQ(otherEntity()->getTimerDuration(), 4.5f);
    EXPECT_EQ(otherEntity()->getTimerKind(), 7);
    EXPECT_EQ(gUISystem->isMenuVisible("PlayerDead"), deadShown);
    fromServer(String::format("timer %d 3 7", number));
    EXPECT_EQ(body()->getTimerDuration(), 3.0f);
    EXPECT_FALSE(gUISystem->isMenuVisible("PlayerDead"));

    // offerToPlayer: a counter-proposal replaces the offer being built.
    fromServer("offerToPlayer 3 0 1 6 250");
    ASSERT_EQ(gGameClient->getOfferItems().count(), 1);
    EXPECT_EQ(gGameClient->getOfferItems()[0].type, 6);
    EXPECT_EQ(gGameClient->getOfferItems()[0].value, 250);
    fromServer("offerToPlayer 7");
    EXPECT_EQ(gGameClient->getIncomingOffer().kind, 3) << "fewer than two arguments: nothing";

    // itemTimer: the player's timer; timer 0 is none.
    fromServer("itemTimer 1 30.0");
    EXPECT_GT(player->getItemTimerRemaining(1), 29.0f);
    fromServer("itemTimer 0 30.0");
    EXPECT_EQ(player->getItemTimerRemaining(0), 0.0f);
}

TEST_F(ServerTextsTest, AnOfferOfACovenantIsStoredWithItsSoundOnlyWhenItHoldsItems)
{
    addCovenants();
    PlayerCovenantClient* covenant = gGameClient->getPlayerCovenant();
    ASSERT_NE(covenant, nullptr);
    ASSERT_EQ(gGameClient->getCovenantCount(), 2);
    const int sounds = covenant->getSoundsPlayed(PlayerCovenantClient::kSoundTreatyRequest);
    fromServer("offerToPlayer 0 0");
    EXPECT_TRUE(covenant->getOffer(0).isEmpty());
    EXPECT_EQ(covenant->getSoundsPlayed(PlayerCovenantClient::kSoundTreatyRequest), sounds);
    fromServer("offerToPlayer 0 0 0 6 100 1 8 5 2");
    ASSERT_EQ(covenant->getOffer(0).items.count(), 2);
    EXPECT_EQ(covenant->getSoundsPlayed(PlayerCovenantClient::kSoundTreatyRequest), sounds + 1);
    fromServer("offerExpired 0");
    EXPECT_TRUE(covenant->getOffer(0).isEmpty());
    // Covenants that do not exist: the response cleared, nothing followed.
    fromServer("offerToPlayer 0 63 0 6 100");
    fromServer("offerExpired -1");
    fromServer("dipRes 2 -1");
    EXPECT_TRUE(gGameClient->getDiplomacyResponse().empty());
}

TEST_F(ServerTextsTest, NpcChatPlaysTheVoiceOfItsKeyAndTheNextNpcStopsTheFirst)
{
    const char kVoices[] = "DialogSoundSystem { ChatGreeting \"sounds/levelUp.ogg\" }";
    gDatabase->beginSubDatabase("voices.gdb", -1, -1);
    gDatabase->readEntries(kVoices, static_cast<int>(sizeof kVoices - 1));
    EntityClient* first = gGameClient->getEntity(npcs[0]->getEntityNumber());
    EntityClient* second = gGameClient->getEntity(npcs[1]->getEntityNumber());
    ASSERT_TRUE(first && second && first->isNpc());
    // Talking to no NPC: only the text changes.
    fromServer("npcChat \"$$ChatGreeting~<Bryn@@>~$$\"");
    EXPECT_EQ(gGameClient->getNpcChatText(), "$$ChatGreeting~<Bryn@@>~$$");
    EXPECT_EQ(gGameClient->getNpcChatSoundsPlayed(), 0);
    player->setSelected(first);
    // A key without a voice, and a key without arguments (it keeps its closing marks): no sound.
    fromServer("npcChat \"$$NoSuchChatKey~<1@@>~$$\"");
    fromServer("npcChat \"$$ChatGreeting$$\"");
    EXPECT_EQ(gGameClient->getNpcChatSoundOwner(), -1);
    EXPECT_EQ(gGameClient->getNpcChatText(), "$$ChatGreeting$$");
    fromServer("npcChat \"$$ChatGreeting~<Bryn@@>~$$\"");
    EXPECT_EQ(gGameClient->getNpcChatSoundOwner(), first->getEntityNumber());
    // The second NPC's line takes the dialog slot from the first.
    player->setSelected(second);
    fromServer("npcChat \"$$ChatGreeting~<Ann@@>~$$\"");
    EXPECT_EQ(gGameClient->getNpcChatSoundOwner(), second->getEntityNumber());
    EXPECT_EQ(gGameClient->getNpcChatSoundsPlayed(), 2);
    gCommandSystem->execute("clearNpcChat", true, CommandSource::Menu);
    EXPECT_TRUE(gGameClient->getNpcChatText().empty());
    gCommandSystem->execute("stopNpcChatSound", true, CommandSource::Menu);
    EXPECT_EQ(gGameClient->getNpcChatSoundOwner(), -1);
    // Neither companion comes from the server.
    EXPECT_EQ(fromServer("clearNpcChat"), CommandOutcome::Refused);
}

TEST_F(ServerTextsTest, KillsDeathsAndUnlocksReachTheProfileOnlyInAGame)
{
    const int wolf = server->getDefinitionIndex();
    // Without a profile nothing happens.
    fromServer("unlock ClassRanger");
    fromServer(String::format("kill %d", wolf));
    EXPECT_FALSE(gGameClient->hasUserProfile());

    makeUser("Ann");
    ASSERT_TRUE(gGameClient->hasUserProfile());
    UserProfile* profile = gGameClient->getUserProfile();
    fromServer(String::format("kill %d", wolf));
    fromServer(String::format("death %d", wolf));
    EXPECT_EQ(profile->getKills().count(), 1);
    EXPECT_EQ(profile->getDeaths().count(), 1);

    // The game client is in its game (the commit started it): plain names unlock.
    ASSERT_TRUE(gGameClient->isGameStarted());
    const int refused = gGameClient->getRefusedServerTexts();
    fromServer("unlock ClassRanger");
    EXPECT_TRUE(profile->isUnlocked("ClassRanger"));
    for (const char* bad : {"\"../../user\"", "\"two words\"", "Name-With-Dash"})
        fromServer(String("unlock ") + bad);
    fromServer("unlock " + String(65, 'a'));
    EXPECT_EQ(gGameClient->getRefusedServerTexts(), refused + 4);
    EXPECT_EQ(profile->getUnlocked().count(), 1);
    EXPECT_EQ(gGameClient->getUnlocksThisGame(), 2);
    // 64 a game (the one without a profile counted too); the 65th is refused and counted.
    for (int i = gGameClient->getUnlocksThisGame(); i < GameClient::kMaxUnlocksPerGame; ++i)
        fromServer(String::format("unlock Name%d", i));
    EXPECT_EQ(gGameClient->getUnlocksThisGame(), 64);
    fromServer("unlock Name65");
    EXPECT_FALSE(profile->isUnlocked("Name65"));
    EXPECT_EQ(gGameClient->getRefusedServerTexts(), refused + 5);
    EXPECT_EQ(gClientSystem->getConnection().getDropLog().getCommandCount(PeerCommand::Refused), 5);

    // cheat_lock at the console locks it again; adventureWon marks the win.
    gCommandSystem->execute("cheat_lock ClassRanger", false, CommandSource::Console);
    EXPECT_FALSE(profile->isUnlocked("ClassRanger"));
    fromServer("adventureWon");
    EXPECT_FALSE(gGameClient->isWinPending()) << "reported in this message: handled after it";
    gGameClient->reapplyEntities(NetState());
    EXPECT_TRUE(gGameClient->isWinPending());

    // A new game counts again; outside a game every unlock is refused.
    gGameClient->reset();
    EXPECT_EQ(gGameClient->getUnlocksThisGame(), 0);
    fromServer("unlock ClassSage");
    EXPECT_FALSE(profile->isUnlocked("ClassSage"));
    fromServer("adventureWon");
    EXPECT_FALSE(gGameClient->isWinPending());
}

TEST_F(ServerTextsTest, AMonstersHitsReachThePlayersBodyAsTheServersDamageTexts)
{
    // The server game's own texts, run on the client as its connection runs them.
    link.commands.clear();
    int hits = 0;
    for (int i = 0; i < 20; ++i)
        hits += gCombatSystem->resolveMeleeHit(npcs[0], server, nullptr, true, 1.0f) > 0 ? 1 : 0;
    int texts = 0;
    for (const RecordingLink::Command& c : link.commands)
        if (c.player == server->getEntityNumber() &&
            c.text.rfind(String::format("dmg %d ", server->getEntityNumber()).c_str(), 0) == 0) {
            EXPECT_EQ(fromServer(c.text.c_str()), CommandOutcome::Handled) << c.text;
            ++texts;
        }
    ASSERT_GT(texts, 0) << hits << " hits";
    EXPECT_EQ(static_cast<int>(body()->getDamageEvents().size()), texts);
}
