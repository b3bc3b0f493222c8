// Unlocks, characters, story and the fake player over the real server game on
// the sample World: the server's player wins and the next client update
// records it and unlocks what now holds, a saved character in the list and
// read back for the menus, the menus' fake player and the quests a selected
// NPC offers.
#include "client/GameClient.h"
#include "client/UnlockClient.h"
#include "engine/loc/Translation.h"
#include "game/defs/CharacterClass.h"
#include "game/enums/NameTables.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/World.h"
#include "tests/client/ServerTextsFixture.h"

namespace {

// Each test acts on the server's objects directly and then carries their state to the client by
// hand through a NetState, since no server state arrives by itself here. A client check made
// before that step would still see the old values.
class UnlocksSampleTest : public ServerTextsTest {
protected:
    void SetUp() override
    {
        ServerTextsTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here. Without the check the next lines would use a game client that may not have
        // been set up.
        if (HasFatalFailure())
            return;
        GameClient::registerStoryCommands();
        gGameClient->buildUnlockList();
    }
    // The server's player state, committed to the client's player.
    void sendPlayerState()
    {
        NetState committed;
        PackedData s;
        s.packed = true;
        // The object starts from the game's player baseline, as the player's part of the quest
        // test's commit does.
        s.startObject(game->getBaseline(kNetworkObjectTypePlayer), false);
        server->writePackedData(s);
        s.finishObject(true);
        // releaseObject hands the finished object over to the shared pointer. The player state
        // belongs to no entity and is stored under -1, where an entity goes under its own number.
        committed.store(std::shared_ptr<PackedDataObject>(s.releaseObject()), kNetworkObjectTypePlayer, -1);
        gGameClient->reapplyEntities(committed);
    }
    // The sample's adventure counted as official, as the user's own adventures are.
    static void makeWorldOfficial()
    {
        // The override goes into a sub-database of its own and only sets OfficialAdventure on the
        // existing World entry. The tests of the profile show why it is needed: the win of an
        // unofficial adventure is not recorded at all.
        gDatabase->beginSubDatabase("official.gdb", -1, -1);
        const std::string text = "WorldOfficial overrides World { OfficialAdventure 1 }\n";
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
    }
    static void run(const char* line) { gCommandSystem->execute(line, true, CommandSource::Program); }
    static String var(const char* name) { return gUserVarSystem->getString(name); }
    static void setVar(const char* name, const String& value) { gUserVarSystem->setString(name, value); }
    static int classIndex(const char* entry) { return gGameDefinitions->getCharacterClassIndexByEntryName(entry); }
};

} // namespace

TEST_F(UnlocksSampleTest, TheServersWinIsRecordedAndUnlocksWhatNowHoldsOnce)
{
    makeWorldOfficial();
    gResourceSystem->waitForAllLoads();
    // The list was built in SetUp, so its five records were gathered before the override above was
    // read.
    ASSERT_EQ(gGameClient->getUnlocks().count(), 5);
    makeUser("Ann");
    // loadUser takes no name, so the variable has to name the profile before the call.
    setVar("UserName", "Ann");
    ASSERT_TRUE(gGameClient->loadUser());
    UserProfile* profile = gGameClient->getUserProfile();
    // The record without conditions holds from the first load.
    EXPECT_TRUE(profile->isUnlocked("NewcomerAward"));
    EXPECT_FALSE(profile->isUnlocked("FirstVictory"));
    gGameClient->startGame();
    // Emptying the fresh list drops NewcomerAward from it, so the award text checked further down
    // can only come from the win.
    profile->clearFreshUnlocks();
    const int pointsBefore = profile->getStat(kCharacterStatSkillPointsLeft);

    // The score has to stand before winAdventure and be sent before the commands are replayed,
    // because the trophy is judged by the score the client holds when it records the win.
    server->getStats()->set(kCharacterStatScore, 400);
    // Clearing the recorded commands makes the first line below the first one sent by the win
    // itself.
    link.commands.clear();
    server->winAdventure();
    sendPlayerState();
    std::vector<std::string> lines;
    for (const RecordingLink::Command& c : link.commands)
        lines.push_back(c.text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "unlock ValeMarchAward");
    EXPECT_EQ(lines.back(), "adventureWon");
    // The link only records what the server sends, so the lines are fed to the client here in
    // their order: the unlock arrives first and adventureWon last.
    for (const std::string& line : lines)
        EXPECT_EQ(fromServer(line.c_str()), CommandOutcome::Handled) << line;
    gGameClient->reapplyEntities(NetState());
    ASSERT_TRUE(gGameClient->isWinPending());
    // The commands leave the win merely pending. The next update handles it, and a step of zero
    // seconds is enough.
    gGameClient->update(0.0f);
    EXPECT_TRUE(gGameClient->isGameOver());

    ASSERT_EQ(profile->getNumAdventures(), 1);
    EXPECT_TRUE(profile->hasWonAdventureWithClass(0, player->getCharacterClass()->getName()));
    EXPECT_GT(profile->getStat(kCharacterStatSkillPointsLeft), pointsBefore) << "the Bronze trophy's points";
    for (const char* name : {"ValeMarchAward", "FirstVictory", "ClassHexer"})
        EXPECT_TRUE(profile->isUnlocked(name)) << name;
    // An unlock whose conditions do not hold must stay locked, even though the win makes the
    // others be tested.
    EXPECT_FALSE(profile->isUnlocked("SlayerAward"));
    String award;
    profile->awardUnlocks(award);
    // The text names the award and the class, with an empty line between them. FirstVictory was
    // unlocked too but is not named.
    EXPECT_EQ(award, Translation::makeToken("AwardUnlock", "%s", "ValeMarchAward") + "\n" + "\n" +
                         Translation::makeToken("ClassUnlock", "%s %s", "", "$$Hexer$$") + "\n");
    String described;
    // The name is given in lower case on purpose: the entry is found regardless of case, and the
    // title shows the entry's own spelling.
    gGameClient->describeUnlock("valemarchaward", true, described);
    EXPECT_EQ(described, "$$ValeMarchAward$$\n" + Translation::makeToken("ValeMarchAwardDesc", "%s", "1"));

    // The next load finds everything unlocked already.
    const int held = profile->getUnlocked().count();
    ASSERT_TRUE(gGameClient->loadUser());
    EXPECT_EQ(gGameClient->getUserProfile()->getUnlocked().count(), held);
    EXPECT_TRUE(gGameClient->getUserProfile()->getFreshUnlocks().empty());
}

TEST_F(UnlocksSampleTest, ASavedCharacterIsListedAndReadBackForTheMenus)
{
    makeUser("Ann");
    ASSERT_NE(gGameClient->getPlayerCovenant(), nullptr) << "the sample uses covenants";
    gGameClient->getPlayerCovenant()->setName("Wolves");
    player->getStats()->set(kCharacterStatLevel, 7);
    // The stat holds an index into the loaded class definitions, so it is looked up by entry name
    // instead of being written as a number.
    player->getStats()->set(kCharacterStatClass, classIndex("ClassHexer"));
    player->setPlayerFlag(PlayerClient::kFlagHardcore, true);
    // The story's last quest solved on Champion (1) only.
    const DatabaseEntry* bell = gDatabase->findEntry("QuestBellAtTheGate");
    ASSERT_NE(bell, nullptr);
    const int bit = bell->getInt("QuestSolvedBit");
    // The solved flags are kept apart for each difficulty. offsetIndex moves the quest's bit to
    // the range of difficulty 1, so the three other difficulties must read 0 below.
    player->setPlayerFlag(GameDefinitions::offsetIndex(1, bit), true);
    gGameClient->saveCharacter();

    Array<Info> rows;
    gCommandSystem->callInfoProc("getAvailableCharacters", rows);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows[0].label, "Ann(Wolves)\n  level 7 $$Hexer$$ ($$HardcoreMode$$)");
    // The label is for show, with covenant, level and class, while the value is the bare name that
    // PlayerName takes to find the character again.
    EXPECT_EQ(rows[0].value, "Ann");

    setVar("PlayerName", "Ann");
    run("parseCharacter");
    EXPECT_EQ(var("ParsedCharacterLevel"), "7");
    EXPECT_EQ(var("ParsedCharacterBeatNormal"), "0");
    EXPECT_EQ(var("ParsedCharacterBeatChampion"), "1");
    EXPECT_EQ(var("ParsedCharacterBeatElite"), "0");
    EXPECT_EQ(var("ParsedCharacterBeatLegendary"), "0");
    // The local player's own, through the command.
    player->getStats()->set(kCharacterStatLevel, 9);
    // Level 9 was set after the save and the file still holds 7, so a 9 can only come from the
    // live player.
    run("updateParsedCharacter");
    EXPECT_EQ(var("ParsedCharacterLevel"), "9");
}

TEST_F(UnlocksSampleTest, TheFakePlayerStandsOnlyWithoutARealOneAndTakesTheProfilesSkills)
{
    makeUser("Ann");
    UserProfile* profile = gGameClient->getUserProfile();
    // A real player is never replaced or deleted.
    run("buildFakePlayer");
    EXPECT_EQ(gGameClient->getPlayer(), player);
    run("deleteFakePlayer");
    EXPECT_EQ(gGameClient->getPlayer(), player);
    EXPECT_FALSE(profile->buySkillLevel(0, 0)) << "only the fake player's skills are bought";

    // The real player has to be gone first, as the calls above have shown that buildFakePlayer
    // does nothing while there is one.
    gGameClient->clearPlayer();
    run("buildFakePlayer");
    PlayerClient* fake = gGameClient->getPlayer();
    ASSERT_NE(fake, nullptr);
    EXPECT_TRUE(fake->isFake());
    EXPECT_EQ(fake->getClassIndex(), classIndex("ClassFake"));
    const SkillClient* skill = fake->getSkill(0, 0);
    ASSERT_NE(skill, nullptr) << "the fake class has the Warden's trees";
    // This is the index in the stats block where the skill's level is kept. The profile and the
    // fake player use the same index, which lets the two be compared below.
    const int stat = skill->getSkillStat();
    ASSERT_GT(stat, 0);

    // The points are set on the profile alone. The fake player has them only after
    // updateFakePlayer has copied them over.
    profile->getStats().set(kCharacterStatSkillPointsLeft, 100);
    run("updateFakePlayer");
    EXPECT_EQ(fake->getStatsBlock().get(kCharacterStatSkillPointsLeft), 100);
    ASSERT_TRUE(profile->buySkillLevel(0, 0));
    EXPECT_EQ(profile->getStat(stat), 1);
    // The skill's cost comes from the sample's data, so the test only asks that something was
    // paid.
    EXPECT_LT(profile->getStat(kCharacterStatSkillPointsLeft), 100);
    // "updateFakePlayer" ran with the purchase.
    EXPECT_EQ(fake->getStatsBlock().get(stat), 1);
    EXPECT_EQ(fake->getStatsBlock().get(kCharacterStatSkillPointsLeft),
              profile->getStat(kCharacterStatSkillPointsLeft));
    // The fake player is no character: nothing is saved for it.
    gGameClient->saveCharacter();
    EXPECT_FALSE(gFileSystem->fileExists("chars/Ann.chr", kDirUser));
    run("deleteFakePlayer");
    EXPECT_EQ(gGameClient->getPlayer(), nullptr);
}

TEST_F(UnlocksSampleTest, TheQuestsListHoldsTheSelectedNpcsQuestsThePlayerLacks)
{
    Array<Info> rows;
    gCommandSystem->callInfoProc("getAvailableQuests", rows);
    EXPECT_TRUE(rows.empty()) << "no NPC is selected";

    // An active quest of the game and the town NPC it returns to.
    Actor* npc = nullptr;
    int offered = -1;
    // The assignment inside the condition ends the loop: a null result leaves npc null and the
    // search goes on, while a hit sets npc and offered in the same step.
    for (int q = 0; q < game->getNumQuests() && !npc; ++q) {
        const Quest* quest = game->getQuest(q);
        if (quest && quest->isActive() && quest->definition)
            if ((npc = game->getNpcByType(static_cast<NpcType>(quest->definition->returnNpcType))))
                offered = q;
    }
    // None yet: the town's NPCs, and a quest of the sample's own that returns to one of them.
    if (game->countLivingNpcs() == 0)
        game->createTownNpcs();
    // With an NPC already found this loop does not run. Otherwise it creates quests from the
    // database until one returns to an NPC that exists.
    for (DatabaseEntry* entry = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeQuest); entry && !npc;
         entry = gDatabase->getNextEntryOfType(entry)) {
        const QuestDefinition* definition = gGameDefinitions->getQuestDefinitionOfEntry(entry);
        Actor* returnsTo = definition ? game->getNpcByType(static_cast<NpcType>(definition->returnNpcType)) : nullptr;
        if (!returnsTo)
            continue;
        const Quest* quest = game->createQuest(entry, nullptr, -1);
        // createQuest gives a pointer, but the client knows a quest by its index in the game's
        // list, so the index is searched for. A null quest skips the loop.
        for (int q = 0; quest && q < game->getNumQuests(); ++q)
            if (game->getQuest(q) == quest && quest->isActive() &&
                quest->isReturnNpc(returnsTo->getNpcType(), returnsTo)) {
                npc = returnsTo;
                offered = q;
            }
    }
    ASSERT_NE(npc, nullptr) << "no quest of the sample returns to a town NPC";
    // The NPC, the game section with the quest and the player's state, committed together.
    const auto commit = [&] {
        // Each call starts an empty state and writes the server's objects as they are at that
        // moment, so the same lambda serves again after the player has taken the quest.
        NetState committed;
        PackedData e;
        e.packed = true;
        e.startObject(nullptr, false);
        npc->writePackedData(e);
        npc->writeKindData(e);
        e.finishObject(true);
        committed.store(std::shared_ptr<PackedDataObject>(e.releaseObject()), npc->getNetworkObjectType(),
                        npc->getEntityNumber());
        PackedData g;
        g.packed = true;
        g.startObject(game->getBaseline(kNetworkObjectTypeGame), false);
        game->writeGameState(server, g);
        g.finishObject(true);
        committed.store(std::shared_ptr<PackedDataObject>(g.releaseObject()), kNetworkObjectTypeGame, -1);
        PackedData p;
        p.packed = true;
        p.startObject(game->getBaseline(kNetworkObjectTypePlayer), false);
        server->writePackedData(p);
        p.finishObject(true);
        committed.store(std::shared_ptr<PackedDataObject>(p.releaseObject()), kNetworkObjectTypePlayer, -1);
        gGameClient->reapplyEntities(committed);
    };
    commit();
    // The mirror is the client's own entity for the NPC, found by the entity number the NPC was
    // stored under.
    EntityClient* mirror = gGameClient->getEntity(npc->getEntityNumber());
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(mirror->hasQuest(offered));
    player->setSelected(mirror);
    ASSERT_EQ(gGameClient->getSelectedNpc(), mirror);

    gCommandSystem->callInfoProc("getAvailableQuests", rows);
    bool listed = false;
    for (const Info& row : rows) {
        EXPECT_FALSE(row.label.empty());
        // A row's value is the quest's index in the game's list written as decimal text.
        listed = listed || row.value == String::format("%d", offered);
    }
    EXPECT_TRUE(listed);

    // Once the player holds it, it is no longer offered.
    Quest* held = server->getQuest(0);
    ASSERT_NE(held, nullptr);
    held->start(1, 5, game->getQuest(offered)->definition->getDefinition(), Time(), 0, nullptr);
    // This index ties the player's quest to the one the NPC offers, and the client needs it after
    // the commit to see that both are the same.
    held->gameQuestIndex = offered;
    commit();
    ASSERT_TRUE(player->hasQuestFromNpc(offered));
    // The array still holds the rows of the call before, so the check below also needs
    // callInfoProc to replace them and not add to them.
    gCommandSystem->callInfoProc("getAvailableQuests", rows);
    for (const Info& row : rows)
        EXPECT_NE(row.value, String::format("%d", offered));
}
