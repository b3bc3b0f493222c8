// The commands clients send to the server game, run as the server runs a
// client's lines, on the running sample world.
#include "engine/commands/CommandSystem.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

class GameCommandsTest : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // looked for here before game is used.
        if (HasFatalFailure())
            return;
        // The game is emptied and started afresh, so each test begins with a new game and the
        // player this fixture adds itself.
        game->clear();
        ASSERT_TRUE(game->startGame(false, 0, 1, 0, 0, "World", String()));
        player = addPlayer(0, 300.0f, 300.0f);
        // Starting the game and adding the player may already have sent commands; dropping them
        // leaves only what a test causes.
        link.commands.clear();
    }
    // Lines go in marked as coming from a remote client. The sender is the player the line is run
    // for; null stands for a line with no player behind it, which a command that needs one does
    // not carry out.
    void run(const String& line, Player* sender)
    {
        gCommandSystem->executeServer(line, nullptr, sender, true, CommandSource::RemoteClient);
    }
    std::vector<std::string> chatLines() const
    {
        std::vector<std::string> out;
        // rfind with position 0 matches only at the start of the text, so this is a starts-with
        // test that skips the other commands sent. The texts are copied, so a result outlives a
        // later clear of link.commands.
        for (const RecordingLink::Command& c : link.commands)
            if (c.text.rfind("msg 7 ", 0) == 0)
                out.push_back(c.text);
        return out;
    }

    Player* player = nullptr;
};

TEST_F(GameCommandsTest, EachCommandIsRegisteredAsWritten)
{
    // A row that leaves flags out expects kCommandClientCallable alone. The consoleBlocked column
    // is compared with the command's internal field.
    struct Row {
        const char* name;
        const char* format;
        const char* argNames;
        const char* help;
        bool needsPlayer;
        bool consoleBlocked;
        int flags = kCommandClientCallable;
    };
    const int kFree = kCommandClientCallable | kCommandNoFormatCheck;
    // Texts are compared letter for letter, odd spellings included, so a change to a registered
    // command has to be made here too. The check runs from the table to the command system only: a
    // command that is registered but not listed goes unnoticed.
    const Row rows[] = {
        {"offer", "", "", "Trade offer from the player to a covenant", true, true, kFree},
        {"acceptOffer", "", "", "Player accepted the offer", true, true, kFree},
        {"rejectOffer", "", "", "Player rejected the offer", true, true, kFree},
        {"cancelTreaty", "d", "covenantIndex", "Cancels the current treaty with the specified covenant", true, true},
        {"cancelTradeRoute", "d", "covenantIndex", "Cancels the current trade route with the specified covenant", true,
         true},
        {"declareWar", "d", "covenantIndex", "Declares war with the specified covenant", true, true},
        {"suggestTrade", "", "", "Asks the ai to suggest a trade", true, true},
        {"startRumor", "dd", "covenantIndex rumorLevel", "Starts a rumor against the current covenant", true, false},
        {"alliedVictoryAccept", "", "", "Accepts the allied victory", true, true},
        {"alliedVictoryReject", "", "", "Accepts the allied victory", true, true},
        {"confirmWin", "", "", "Confirms the win", true, true},
        {"switchItemSet", "", "", "Switches the player items", true, true},
        {"IdentifyAll", "", "", "Identifies all of the players items", true, true},
        {"useSkill", "ddddff", "skillTreeIndex skillIndex targetEntnum mouseLevel mouseX mouseY",
         "Uses the specifiec skill", true, true},
        {"IncAtrb", "s", "attributeName", "Increases the named attribute", true, true},
        {"increaseSkill", "dd", "skillTreeIndex skillIndex", "Increases the specified skill", true, true},
        {"decreaseSkill", "dd", "skillTreeIndex skillIndex", "Decreases the specified skill", true, true},
        {"moveItem", "dddd", "oldGroup oldSlot newGroup newSlot", "Moves items around", true, true},
        {"useItem", "dd", "group slot", "Uses the specified item", true, true},
        {"dropItem", "dd", "group slot", "Drop the specified item", true, true},
        {"sellItem", "dd", "group slot", "Sell the specified item", true, true},
        {"buyItem", "dd", "group slot", "Buy the specified item", true, true},
        {"forceUse", "ddd", "entnum group slot", "Forces the entity to use the players item", true, true},
        {"forceFood", "d", "entnum", "Forces the entity to use the players food", true, true},
        {"forcePotion", "d", "entnum", "Forces the entity to use the players potion", true, true},
        {"shiftPowerupsDown", "", "", "Shifts the players powerups down", true, false},
        {"shiftPowerupsUp", "", "", "Shifts the players powerups up", true, false},
        {"recruit", "dd", "entnum joinParty", "Tries to recruit specified entity to join the covenant", true, true},
        {"rescue", "d", "entnum", "Tries to rescue the specified entity", true, true},
        {"delivery", "d", "entnum", "Tries to delivery a package to the specified entity", true, true},
        {"escort", "d", "entnum", "Tries to escort the specified entity", true, true},
        {"invite", "d", "recruitNum", "Invites a recruited npc to join the party", true, true},
        {"removeNpc", "d", "entnum", "Removes the specified npc from the group", true, true},
        {"kickout", "d", "entnum", "Kicks out the specified entity from the group", true, true},
        {"resurrect", "", "", "Tells the server to resurrect the player back in the covenant", true, true},
        {"useEntity", "d", "entnum", "Uses the specified entity", true, true},
        {"pickupEntity", "d", "entnum", "Picks up the specified entity", true, true},
        {"entityInfo", "d", "entityNum", "Prints out info about the specified entity", false, false},
        {"resetNpcIntro", "", "", "Resets the intro on the current npc", true, true},
        {"getNpcChat", "", "", "Gets the npc chat from the current npc", true, true},
        {"stopSharedAdventure", "", "", "Stops the shared adventure", true, false},
        {"SkipTutorial", "", "", "Skips the tutorial", true, true},
        {"RestartTutorial", "", "", "Restart the tutorial", true, true},
        {"acceptQuest", "d", "questIndex", "Accepts the quest from the current npc", true, true},
        {"declineQuest", "d", "questToDecline", "Declines the current quest", true, true},
        {"skipQuest", "d", "questToSkip", "Skips the current quest", true, true},
        {"solveQuest", "", "", "Solves the quest from the current npc", true, true},
        {"completeQuest", "d", "questIndex", "Completes the specified quest", true, true},
        {"WarpConfirm", "dff", "level x y", "Confirms the warp", true, true},
        {"gate", "d", "gateNum", "Teleports to the specified gate", true, true},
        {"gateToCovenant", "d", "covenantNum", "Teleports to the specified covenant", true, true},
        {"gateTown", "d", "townGateNum", "Teleports to the specified town gate", true, true},
        {"Raid", "iIIIIIIIIII", "covenantIndex npc1 npc2 npc3 npc4 npc5 npc6 npc7 npc8 npc9 npc10",
         "Starts a raid on the specified covenant", true, true},
        {"stopRaid", "", "", "Stops the current raid", true, true},
        {"chat", "s", "chatMessage", "Sends a chat message to everyone", false, false},
    };
    for (const Row& row : rows) {
        const CommandInfo* info = gCommandSystem->findCommand(row.name);
        // The pointer is read in the lines below, so a missing command ends the test. The fields
        // use EXPECT, so one run names every one that differs.
        ASSERT_NE(info, nullptr) << row.name;
        EXPECT_NE(info->serverHandler, nullptr) << row.name;
        EXPECT_EQ(info->format, row.format) << row.name;
        EXPECT_EQ(info->argNames, row.argNames) << row.name;
        EXPECT_EQ(info->description, row.help) << row.name;
        EXPECT_EQ(info->needsPlayer, row.needsPlayer) << row.name;
        EXPECT_EQ(info->internal, row.consoleBlocked) << row.name;
        EXPECT_EQ(info->flags, row.flags) << row.name;
    }
}

TEST_F(GameCommandsTest, ChatGoesToEveryoneInANetworkGameEscaped)
{
    // Chat goes out only in a network game; the last part of this test switches it off to show
    // that.
    link.network = true;
    run("chat \"\"", player);
    EXPECT_TRUE(chatLines().empty());
    run("chat hello", player);
    // The expected name is built from the entity number: a player in slot 12 would give msg 7
    // "client12: hello".
    const std::string name = String::format("client%d", player->getEntityNumber()).c_str();
    ASSERT_EQ(chatLines(), std::vector<std::string>({"msg 7 \"" + name + ": hello\""}));

    // A text that tries to end the line or the quote, or to name a token, stays one argument of plain text.
    link.commands.clear();
    std::vector<String> args{"a\"b\\c\nnext $$Secret$$ ^1red"};
    // buildCommandLine turns the raw text into a single argument, so the checks below look at what
    // the chat command sends out and not at a line torn apart on its way in.
    run(CommandSystem::buildCommandLine("chat", Array<String>(args.begin(), args.end())), player);
    ASSERT_EQ(chatLines().size(), 1u);
    const std::string line = chatLines()[0];
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find("$$"), std::string::npos);
    EXPECT_EQ(line.find("^1"), std::string::npos);
    EXPECT_EQ(line.find('\\'), std::string::npos);
    // Only the two quotes of the line itself.
    EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 2);

    // A long text is cut, so the line stays within one command.
    link.commands.clear();
    run(CommandSystem::buildCommandLine("chat", Array<String>(1, String(3000, 'x'))), player);
    ASSERT_EQ(chatLines().size(), 1u);
    // Uncut, the line would be longer than 3000 characters; the bound of 600 leaves room for the
    // prefix and the name around the shortened text.
    EXPECT_LT(chatLines()[0].size(), 600u);

    // A local game has no one to chat to.
    link.network = false;
    link.commands.clear();
    run("chat hello", player);
    EXPECT_TRUE(chatLines().empty());
}

TEST_F(GameCommandsTest, EntityNumbersOutsideTheTableNameNothing)
{
    // An entity that counts its uses, next to the player.
    class Counter : public Entity {
    public:
        // The base use is not called, so the count is simply how many times a command reached this
        // entity.
        void use(Entity*) override { ++uses; }
        int uses = 0;
    };
    auto* near = static_cast<Counter*>(addAt(0, 310.0f, 300.0f, new Counter()));
    const int n = near->getEntityNumber();
    // 1500 is the first number past slots 0 to 1499, and 4294967296 is 2 to the power of 32, which
    // would turn into 0 if cut to 32 bits.
    for (const char* line : {"useEntity 1500", "useEntity -1", "useEntity 4294967296", "useEntity x"})
        run(line, player);
    // "x" reads 0: some other entity, never the counter.
    EXPECT_EQ(near->uses, 0);
    // The plain number proves that the counter can be reached from where the player stands. In the
    // next line the leading digits are read and the letters after them ignored: with n = 7, "7abc"
    // names entity 7. That makes two uses.
    run(String::format("useEntity %d", n), player);
    run(String::format("useEntity %dabc", n), player);
    EXPECT_EQ(near->uses, 2);
    // Without a sending player nothing runs.
    run(String::format("useEntity %d", n), nullptr);
    EXPECT_EQ(near->uses, 2);
    // Too many arguments fail the format.
    run(String::format("useEntity %d 1", n), player);
    // The format "d" takes one number, so the extra 1 makes the whole line fail: the entity is not
    // used even though the first argument is right.
    EXPECT_EQ(near->uses, 2);
}

TEST_F(GameCommandsTest, TheNpcBeingTalkedToAnswersAndForgetsItsIntro)
{
    Actor* npc = game->getNpc(0);
    ASSERT_NE(npc, nullptr);
    player->setPosition(npc->getPosition() + Vector2(10.0f, 0.0f));
    // The interaction is stored as an entity number. resetNpcIntro and getNpcChat take no
    // arguments and find their NPC through it, so the test first makes sure that it leads to this
    // one.
    player->setInteraction(Player::kInteractionUsingClose, npc->getEntityNumber());
    ASSERT_EQ(player->getInteractionEntity(), npc);
    // Set to true first, so that the false read afterwards is the work of the command.
    npc->setIntroSaid(true);
    run("resetNpcIntro", player);
    EXPECT_FALSE(npc->isIntroSaid());
    link.commands.clear();
    run("getNpcChat", player);
    const std::vector<std::string> sent = commandsTo(player->getEntityNumber());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("npcChat \"", 0), 0u) << sent[0];
    EXPECT_EQ(sent[0].back(), '"');
    // The line opens with npcChat and a quote and ends with a quote; two in all means that the
    // spoken text holds none that would end the argument early.
    EXPECT_EQ(std::count(sent[0].begin(), sent[0].end(), '"'), 2);

    // A delivery goes to an actor only: a plain entity hears nothing, the NPC's
    // answer (no quest wants a package) reaches the player.
    Entity* plain = addAt(0, 320.0f, 300.0f);
    link.commands.clear();
    run(String::format("delivery %d", plain->getEntityNumber()), player);
    run("delivery 1500", player);
    EXPECT_TRUE(commandsTo(player->getEntityNumber()).empty());
    // The same command aimed at a real NPC does bring an answer, so the silence above comes from
    // the targets and not from a command that never replies.
    run(String::format("delivery %d", npc->getEntityNumber()), player);
    EXPECT_FALSE(commandsTo(player->getEntityNumber()).empty());

    // Without an NPC to talk to there is no answer.
    player->setInteraction(Player::kInteractionNone, -1);
    link.commands.clear();
    // The same line was answered above; only the player's interaction has changed, so that is what
    // the answer depends on.
    run("getNpcChat", player);
    EXPECT_TRUE(commandsTo(player->getEntityNumber()).empty());
}

} // namespace
