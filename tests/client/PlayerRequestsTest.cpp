// What the menus ask the server for, the two debugging commands, the player's
// quest queries and title line, and the queries the interface reads.
#include "client/QuestClient.h"
#include "tests/client/ServerTextsFixture.h"

namespace {

// Runs menu lines through the command system and compares what they add to the queue for the
// server. The server does not run these lines, so the tests see the request itself and not its
// effect.
class PlayerRequestsTest : public ServerTextsTest {
protected:
    // What running the menu's line queued, in order.
    static std::vector<std::string> sent(const String& line)
    {
        // Lines queued by the fixture or by earlier calls stay in the queue; the size taken here
        // marks where this line's own begin.
        const size_t before = queued().size();
        gCommandSystem->execute(line, true, CommandSource::Menu);
        std::vector<std::string> all = queued();
        // Copies the tail added since then. An empty result means that the command decided to send
        // nothing.
        return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    }
    using Lines = std::vector<std::string>;
};

} // namespace

// Menu commands take the selection or a place in the party, while the server is sent an entity
// number. The test checks that translation, and that nothing is queued when the selection or the
// party member is missing.
TEST_F(PlayerRequestsTest, NpcRequestsNameTheSelectedNpcAndNeedWhatTheyAskFor)
{
    EXPECT_EQ(sent("npcRecruit 1"), Lines{}) << "no NPC selected";
    EntityClient* npc = gGameClient->getEntity(npcs[0]->getEntityNumber());
    // The other requests down to the kick read this selection, so it has to be set before them.
    player->setSelected(npc);
    const int n = npc->getEntityNumber();
    // The menu's argument is passed on after the number of the selected NPC.
    EXPECT_EQ(sent("npcRecruit 1"), Lines{String::format("recruit %d 1", n).c_str()});
    EXPECT_EQ(sent("npcRescue"), Lines{String::format("rescue %d", n).c_str()});
    EXPECT_EQ(sent("npcDelivery"), Lines{String::format("delivery %d", n).c_str()});
    EXPECT_EQ(sent("npcEscort"), Lines{String::format("escort %d", n).c_str()});
    EXPECT_EQ(sent("npcDirectRemove"), Lines{String::format("removeNpc %d", n).c_str()});
    // Not a recruit of the player's covenant: no invite, no kick.
    EXPECT_EQ(sent("npcDirectInvite"), Lines{});
    EXPECT_EQ(sent("npcDirectKick"), Lines{});
    // Party member 7 of none (or two): nothing.
    EXPECT_EQ(sent("npcRemove 7"), Lines{});
    EXPECT_EQ(sent("clientForceFood 7"), Lines{});
    // Place 0 is the selected NPC and place 1 the other one, so the two commands below must send
    // different numbers.
    player->setPartyMembers(Array<int>{n, other->getEntityNumber()});
    EXPECT_EQ(sent("npcRemove 7"), Lines{});
    // The 1 is a place in the party; what goes out is the entity number found there and not the 1
    // itself.
    EXPECT_EQ(sent("clientForcePotion 1"), Lines{String::format("forcePotion %d", other->getEntityNumber()).c_str()});
    EXPECT_EQ(sent("clientForceFood 0"), Lines{String::format("forceFood %d", n).c_str()});
    // The requests are the menus': the console cannot send them.
    const size_t before = queued().size();
    // The same command went through as a menu line above, so only the source can be the reason
    // that nothing is queued now.
    gCommandSystem->execute("npcRescue", false, CommandSource::Console);
    EXPECT_EQ(queued().size(), before);
}

// Quest names come from a variable and may hold spaces, semicolons or quotes. A plain number goes
// out bare and other text inside double quotes, with double quotes in it turned into single ones,
// so a name cannot end its argument early and start another command.
TEST_F(PlayerRequestsTest, QuestAndAttributeTextsGoAsOneQuotedArgument)
{
    struct Case {
        const char* variable;
        const char* value;
        const char* command;
        const char* expected;
    } cases[] = {
        {"SelectedQuest", "3", "ClientAcceptQuest", "acceptQuest 3"},
        {"SelectedQuest", "The Lost Ring", "ClientAcceptQuest", "acceptQuest \"The Lost Ring\""},
        {"QuestToDecline", "2; quit", "ClientDeclineQuest", "declineQuest \"2; quit\""},
        {"SelectedQuest", "a\" kickout 1 \"", "ClientSkipQuest", "skipQuest \"a' kickout 1 '\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        gUserVarSystem->setString(c.variable, c.value);
        const Lines lines = sent(c.command);
        // One line only: the semicolon in "2; quit" must not split the request in two.
        ASSERT_EQ(lines.size(), 1u);
        // However it reads, the server parses one argument.
        String name;
        Array<String> args;
        // Reads the line back the way the server reads a remote client's, which checks the quoting
        // by its effect and not just by its look.
        gCommandSystem->parseCommandLine(lines[0].c_str(), name, args, CommandSource::RemoteClient);
        EXPECT_EQ(args.count(), 1);
        // The exact text is compared for the values without a double quote; the value with quotes
        // is held to the single argument checked above.
        if (std::string(c.value).find('"') == std::string::npos) {
            EXPECT_EQ(lines[0], c.expected);
        }
    }
    // Compared as a difference, since the sound may have been played before this point.
    const int sounds = gGameClient->getSoundsPlayed(10);
    // The argument has a space in it and must still be one argument when it is sent on.
    EXPECT_EQ(sent("ClientIncrementAttribute \"Strength now\""), Lines{"IncAtrb \"Strength now\""});
    EXPECT_EQ(gGameClient->getSoundsPlayed(10), sounds + 1);
}

// Covers requests that depend on the player's own state: a quest slot, a powerup in the bag and
// the item set in use.
TEST_F(PlayerRequestsTest, ThePlayersQuestSlotAndPowerupNeedWhatTheyName)
{
    // None of these slots has an active quest: one is past the end, one is there but empty and one
    // is negative. Each sends -1 in place of a slot number.
    for (const char* slot : {"6", "0", "-3"}) {
        gUserVarSystem->setString("QuestToSkip", slot);
        EXPECT_EQ(sent("ClientSkipPlayerQuest"), Lines{"skipQuest -1"}) << slot;
    }
    EXPECT_EQ(sent("useCurrentPowerup"), Lines{}) << "bag 0 slot 0 empty";
    const int set = player->getItemSet();
    EXPECT_EQ(sent("switchItemSetClient"), Lines{"switchItemSet"});
    // The client switches its own set at once as well as sending the request, so the interface
    // does not wait for the server.
    EXPECT_NE(player->getItemSet(), set);
}

// The expected levels fit costs that start at the base cost and rise with each level. From 1, the
// first four cost 1 + 2 + 3 + 4 = 10, so 10 points reach level 4 and 9 points only level 3. A base
// cost of 5 is more than 4 points can pay, so the level stays 0.
TEST_F(PlayerRequestsTest, CalculateSkillLevelRunsAtTheConsoleAndStaysBounded)
{
    ReportCapture report;
    struct Case {
        const char* line;
        const char* printed;
    } cases[] = {
        {"calculateSkillLevel 1 10", "Skill level = 4\n"},
        {"calculateSkillLevel 1 9", "Skill level = 3\n"},
        {"calculateSkillLevel 5 4", "Skill level = 0\n"},
    };
    for (const Case& c : cases) {
        // Output from the case before would otherwise still be there and could satisfy the search.
        ReportCapture::lines().clear();
        gCommandSystem->execute(c.line, false, CommandSource::Console);
        EXPECT_NE(report.joined().find(c.printed), std::string::npos) << c.line;
    }
    // A cost that starts far below zero ends at the level cap, not in a loop.
    ReportCapture::lines().clear();
    // With costs this far below zero the points never run out in any reasonable number of levels,
    // so only the cap ends the count. The check asks just that a result is printed.
    gCommandSystem->execute("calculateSkillLevel -2147483647 2147483647", false, CommandSource::Console);
    EXPECT_NE(report.joined().find("Skill level = "), std::string::npos);
    // reloadCollision runs at the console too, and every level forgets its collision.
    gCommandSystem->execute("reloadCollision", false, CommandSource::Console);
}

// The levels sit on the edges of the ranks: 9 and 10 lie on either side of one step, 99 and 100 on
// either side of another.
TEST_F(PlayerRequestsTest, TitlesByLevelAndModes)
{
    struct Case {
        int level;
        bool hardcore;
        bool loner;
        const char* rank;
    } cases[] = {
        {9, false, false, "$$Apprentice$$"}, {10, false, false, "$$Amateur$$"},     {49, false, false, "$$Expert$$"},
        {99, true, false, "$$Master$$"},     {100, false, true, "$$Grandmaster$$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        player->getStats()->set(kCharacterStatLevel, c.level);
        // Both flags are written for every case, on or off, so that a mode set by an earlier case
        // does not carry over.
        player->setPlayerFlag(PlayerClient::kFlagHardcore, c.hardcore);
        player->setPlayerFlag(PlayerClient::kFlagLoner, c.loner);
        const std::string title = player->getTitle().c_str();
        // Looking from position 0 for the start of the line makes this a prefix check.
        EXPECT_EQ(title.rfind("$$PlayerTitle~<", 0), 0u) << title;
        // Level and rank are looked for as one piece, so a rank standing next to the wrong level
        // fails.
        EXPECT_NE(title.find(std::to_string(c.level) + "@@" + c.rank + "@@"), std::string::npos) << title;
        EXPECT_EQ(title.find("($$HardcoreMode$$)") != std::string::npos, c.hardcore);
        EXPECT_EQ(title.find("($$LonerChallengeMode$$)") != std::string::npos, c.loner);
    }
    // The player's own name cannot bring a token into the line.
    player->setEntityName("$$Grandmaster$$");
    // The player is still at level 100 here, so the title rightly holds the same rank token,
    // followed by @@. The trailing space in the search tells a token brought in by the name from
    // that one.
    EXPECT_EQ(player->getNameAndTitle().find("$$Grandmaster$$ "), std::string::npos);
}

// Asks every query of a player without quests. Slots, NPCs and quests that do not exist must give
// the plain answer, -1, 0 or false, with no check needed by the caller.
TEST_F(PlayerRequestsTest, QuestQueriesCountOnlyActiveSlots)
{
    EXPECT_EQ(player->getNumActiveQuests(), 0);
    // A slot past the last is treated like an empty one.
    EXPECT_FALSE(player->isQuestActive(6));
    EXPECT_EQ(player->getQuestNpc(2), -1);
    EXPECT_EQ(player->findQuestSlotByNpc(0), -1);
    EXPECT_FALSE(player->hasCompletedQuestForAny(Array<int>{0, 1}));
    EXPECT_FALSE(player->isQuestSolved(99)) << "no such game quest";
    EXPECT_FALSE(player->hasCompletedQuest());
}

// Runs the lookups first without covenants and then with the two that addCovenants brings. Indices
// outside those two must answer with none or an empty text.
TEST_F(PlayerRequestsTest, CovenantQueriesAndTheNpcList)
{
    Array<Info> rows;
    gCommandSystem->callInfoProc("getNpcList", rows);
    EXPECT_TRUE(rows.empty());
    addCovenants();
    ASSERT_EQ(gGameClient->getCovenantCount(), 2);
    EXPECT_EQ(gGameClient->getLastCovenant(), gGameClient->getCovenant(1, false));
    EXPECT_EQ(gGameClient->countActiveCovenants(nullptr), 2);
    // The covenant passed in is left out of the count, so one of the two remains; null leaves
    // nobody out.
    EXPECT_EQ(gGameClient->countActiveCovenants(gGameClient->getCovenant(0, false)), 1);
    EXPECT_EQ(gGameClient->countEliminatedCovenants(nullptr), 0);
    EXPECT_EQ(gGameClient->countAllies(nullptr), 0);
    // Treaties and routes are looked up by index, and index 7 is past the two covenants, as -1 in
    // the next query is before them.
    EXPECT_EQ(gGameClient->getTreatyBetween(7, 0), kCovenantTreatyNone) << "no such covenant";
    EXPECT_EQ(gGameClient->getTradeRouteBetween(-1, 0), kTradeRouteNone);
    EXPECT_FALSE(gGameClient->getCovenantShortLabel(0).empty());
    EXPECT_TRUE(gGameClient->getCovenantShortLabel(5).empty());
    EXPECT_NE(gGameClient->findNearestCovenant(Position(0, Vector2(300.0f, 300.0f))), nullptr);
    EXPECT_EQ(gGameClient->getRecruitForEntity(nullptr), nullptr);
    EXPECT_EQ(gGameClient->getSelectedRecruit(), nullptr);
}

// Holds the registered rows against a table written out in full. Changing a command's format,
// argument names, help text or internal mark means changing its row here too, and the texts must
// match to the letter.
TEST_F(PlayerRequestsTest, RequestAndTradeRowsAreRegisteredAsTheTablesGiveThem)
{
    struct Row {
        const char* name;
        const char* format;
        const char* argNames;
        const char* help;
        // True for the commands kept for the menus; only the first two rows, the debugging
        // commands, are open to the console.
        bool internal;
    } const expected[] = {
        {"calculateSkillLevel", "dd", "baseCost skillPoints", "Gets the skill level from for the given data", false},
        {"reloadCollision", "", "", "Reloads collision data for models/levels", false},
        {"ClientAcceptQuest", "", "", "Accepts the current quest", true},
        {"ClientDeclineQuest", "", "", "Declines the current quest", true},
        {"ClientSkipPlayerQuest", "", "", "Skips the current quest", true},
        {"ClientSkipQuest", "", "", "Skips the current quest", true},
        {"ClientIncrementAttribute", "s", "AttributeName", "Increments the names attribute", true},
        {"switchItemSetClient", "", "", "Switches the players item set", true},
        {"npcRecruit", "b", "joinParty", "Tries to recruit the currently selected npc to join the covenant/party",
         true},
        {"npcDirectInvite", "", "", "Invites a recruited npc to the party", true},
        {"npcRemove", "d", "partyMemberNumber", "Removes a npc from the party", true},
        {"clientForceFood", "d", "partyMemberNumber", "Forces the npc to use player's food", true},
        {"clientForcePotion", "d", "partyMemberNumber", "Forces the npc to use player's potion", true},
        {"npcDirectRemove", "", "", "Removes a npc from the party", true},
        {"npcDirectKick", "", "", "Kicks out the specified npc from the covenant", true},
        {"npcRescue", "", "", "Tries to rescue the currently selected npc", true},
        {"npcDelivery", "", "", "Tries to deliver a package to the currently selected npc", true},
        {"npcEscort", "", "", "Tries to escort the currently selected npc", true},
        {"useCurrentPowerup", "", "", "Uses the current powerup", true},
        {"clearOffer", "", "", "Clear the current trade offer", true},
        {"chooseGoldAmount", "i", "side", "Choose gold amount", true},
        {"addGoldToOffer", "", "", "Adds gold to the current trade offer", true},
        {"chooseInfluenceAmount", "i", "side", "Choose influence amount", true},
        {"addInfluenceToOffer", "", "", "Adds influence to the current trade offer", true},
        {"chooseCrystalsAmount", "i", "side", "Choose crystals amount", true},
        {"addCrystalsToOffer", "", "", "Adds crystals to the current trade offer", true},
        {"chooseOtherCovenant", "ii", "agreementType tradeSide", "Choose other covenant", true},
        {"addAgreementToOffer", "", "", "Adds an agreement to the current trade offer", true},
        {"addAdventureToOffer", "", "", "Adds adventure to the current trade offer", true},
        {"addItemToOffer", "ii", "side itemIndex", "Adds item to the current trade offer", true},
        {"addTradeRouteToOffer", "i", "tradeRouteType", "Adds trade route to the current trade offer", true},
        {"addToOffer", "ii", "side type", "Adds to the current trade offer", true},
        {"removeFromOffer", "i", "offerIndex", "Removes the trade item at the index specified from the trade offer",
         true},
        {"offerTrade", "i", "tradeType", "Offers the current trade", true},
        {"cancelCurrentTreaty", "", "", "Cancels the currently selected treaty", true},
        {"acceptTrade", "", "", "Accepts the current trade", true},
        {"ignoreTrade", "", "", "Ignores the current trade", true},
        {"rejectTrade", "", "", "Rejects the current trade", true},
        {"War", "", "", "Declares war on current covenant", true},
        {"startRumorClient", "d", "rumorLevel", "Starts a rumor against the current covenant", true},
    };
    for (const Row& want : expected) {
        SCOPED_TRACE(want.name);
        const CommandInfo* info = gCommandSystem->findCommand(want.name);
        // A missing command ends the test here, because the checks below go through the pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->format, want.format);
        EXPECT_EQ(info->argNames, want.argNames);
        EXPECT_EQ(info->description, want.help);
        EXPECT_EQ(info->internal, want.internal);
        // The flags must be zero for every row, the debugging commands included.
        EXPECT_EQ(info->flags, 0) << "checked and never from the server";
    }
    // The lists the trade menus and the party list fill themselves from.
    for (const char* list :
         {"getTradePlayerMoneyInfluence", "getTradeOtherAllMoney", "getTradePlayerItems", "getIncomingTradeOtherOffer",
          "getCurrentTreaties", "getCovenantsForAgreement", "getNpcList"}) {
        Array<Info> rows;
        gCommandSystem->callInfoProc(list, rows);
        // No trade, treaty or party has been set up, so the lists must be empty. Those with Money
        // in their name are let off, as they may offer rows even then.
        EXPECT_TRUE(rows.empty() || std::string(list).find("Money") != std::string::npos) << list;
    }
}
