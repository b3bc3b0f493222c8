// The local player against the real server game: the state the server's
// Player writes, decoded and taken field by field, the help topics it brings
// up, and the character's join data read back by the server's Player.
#include <memory>

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/Inventory.h"
#include "game/actors/Player.h"
#include "game/actors/Vendor.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "net/ClientSystem.h"
#include "net/transport/NetTypes.h"
#include "render/text/TextMessage.h"
#include "tests/client/ClientServicesFixture.h"
#include "tests/game/server/SpawnWorldFixture.h"
#include "tests/support/TestGraphicsSystem.h"
#include "ui/UISystem.h"

namespace {

// Two ends of one game: server is a Player of the real server game, client the local player of
// gGameClient. State goes one way, from writeState through take into client; join data goes the
// other, from writeJoinData through serverReads into a second server Player. Commands the client
// sends are not delivered anywhere; tests read them from the connection's queue.
class PlayerClientTest : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // client would be built on a world that is not there.
        if (HasFatalFailure())
            return;
        createClientServices();
        // The tests look up topics such as "LevelUp" and "WonGame" by name, which needs the topics
        // read before any state can bring one up.
        gUISystem->readHelpTopics();
        gGameClient = new BaselineGameClient;
        GameClient::registerServerCommands();
        gGameClient->registerUserVars();
        ASSERT_TRUE(gGameClient->createPlayer(false));
        client = gGameClient->getPlayer();
        server = addPlayer(0, 300.0f, 300.0f);
    }
    void TearDown() override
    {
        // The client goes before the server world it was built on, the reverse of SetUp.
        destroyClientServices();
        SpawnWorldTest::TearDown();
    }

    // The state the server sends its client, in full.
    std::shared_ptr<PackedDataObject> writeState() { return writePlayerState(*server); }
    // Read back as a stream that sends every value: decoded, then taken.
    bool take(const PackedDataObject& object, bool apply = true)
    {
        PackedData source;
        source.packed = true;
        // The stream itself holds a single false bit; it is written and rewound before the object
        // is opened, so that reading starts at that bit and the values come from the object.
        source.writeBool(false);
        source.rewind();
        source.startObjectRead(const_cast<PackedDataObject*>(&object), false);
        // With apply false the static decodeState reads the stream and client is left alone, so a
        // test can tell a state that does not decode from one the player will not take.
        const bool ok = apply ? client->readPackedData(source) : PlayerClient::decodeState(source);
        // The result is kept in ok rather than returned at once, so object mode is cleared after a
        // failed read too, before source is destroyed.
        source.clearObjectMode();
        return ok;
    }
    bool sendState() { return take(*writeState()); }

    // A stream the server's Player reads as a joining client's character.
    bool serverReads(PackedData& data, Player& into)
    {
        data.rewind();
        // Success takes three things: the reader accepts the character, the stream was not marked
        // bad, and nothing is left over. The last one catches a writer that sends a field the
        // reader does not know, which the reader's own result would not show.
        return into.readPackedData(data) && !data.isBad() && data.isReadWhole();
    }

    static Array<String> queuedCommands()
    {
        Array<String> out;
        // The texts are copied out, so the list stays as it was when the connection is reset for
        // the next case.
        for (const SavedCommand& command : gClientSystem->getConnection().getQueue())
            out.push_back(command.text);
        return out;
    }
    static void setVar(const char* name, const char* value) { gUserVarSystem->setString(name, value); }
    // The character the client has been sent, as if it had been read from its file.
    void makeExisting(const Position& at)
    {
        server->getStats()->set(kCharacterStatLevel, 4);
        server->giveStartingItems();
        ASSERT_TRUE(sendState());
        // Health is set by hand because the state leaves the health stats to the body, and this
        // helper commits no body to the client.
        client->setMaxHealth(80);
        client->setHealth(60);
        client->setLoaded(true);
        // The join tests build on this: the world's own seed given to writeJoinData then means the
        // character's own world, and seed + 1 another one.
        client->setWorld();
        // The warp comes last, so the place that writeJoinData sends is the caller's and not one
        // the state brought.
        client->warp(at);
    }

    PlayerClient* client = nullptr;
    Player* server = nullptr;
};

TEST_F(PlayerClientTest, TheStateMatchesTheServersPlayerFieldByField)
{
    Stats& s = *server->getStats();
    for (int i = 0; i < kCharacterStatNum; ++i)
        if (i != kCharacterStatClass && i != kCharacterStatLevel)
            s.set(i, 1000 + 7 * i);
    server->getFunStats().set(kCharacterFunStatKills, 9);
    server->getFunStats().set(kCharacterFunStatDeaths, 2);
    server->setEntityName("Aldric");
    server->giveStartingItems();
    server->getVisitedLevels().assign(static_cast<size_t>(gWorld->getLevelCount()), false);
    // The sample world must have at least four levels for this index to exist.
    server->getVisitedLevels()[3] = true;
    const QuestDefinition* definition = gGameDefinitions->getQuestDefinitionOfType(kQuestTypeMonsterQuest);
    ASSERT_NE(definition, nullptr);
    server->getQuest(2)->start(3, 77, definition->getDefinition(), Time(), 0, nullptr);

    const auto state = writeState();
    // The same state is read twice: first decoded alone, then taken. Each call of take opens its
    // own source, so the first read uses up nothing of the second.
    ASSERT_TRUE(take(*state, false)) << "decoded without a player";
    ASSERT_TRUE(take(*state));

    EXPECT_EQ(client->getEntityNumber(), server->getEntityNumber());
    EXPECT_EQ(gGameClient->getLocalEntityNumber(), server->getEntityNumber());
    EXPECT_EQ(client->getEntityName(), "Aldric");
    // Every stat the state carries; the health and regeneration stats stay the body's.
    for (int i = 0; i < kCharacterStatNum; ++i) {
        // The two ranges depend on the order of the stat enumerators. A stat inserted between
        // Block and Evade, or between ExtraMoney and DisarmTrap, is skipped here without notice.
        if (i == kCharacterStatMaxHealth || i == kCharacterStatHealthRegen || i == kCharacterStatPowerRegen ||
            i == kCharacterStatResistancePhysical || (i >= kCharacterStatBlock && i <= kCharacterStatEvade) ||
            i == kCharacterStatArmorPiercing || (i >= kCharacterStatExtraMoney && i <= kCharacterStatDisarmTrap))
            continue;
        EXPECT_EQ(client->getStatValue(i), s.get(i)) << "stat " << i;
    }
    EXPECT_EQ(client->getClassIndex(), s.get(kCharacterStatClass));
    EXPECT_EQ(client->getFunStats().get(kCharacterFunStatKills), 9);
    // 9 kills over 2 deaths give 4: the ratio is a whole number, rounded down.
    EXPECT_EQ(client->getFunStats().get(kCharacterFunStatKillsPerDeath), 4);
    // The bags hold the same items in the same slots.
    const Inventory& held = *server->getOwnInventory();
    int items = 0;
    for (int bag = 0; bag < InventoryBase::kNumBags; ++bag) {
        ASSERT_EQ(client->getBagSize(bag), held.getBagSize(bag)) << "bag " << bag;
        for (int slot = 0; slot < held.getBagSize(bag); ++slot) {
            const ItemBase* a = held.getItem(bag, slot);
            const ItemBase* b = client->getItem(bag, slot);
            // An ASSERT and not an EXPECT, since b is dereferenced below on the strength of a
            // alone.
            ASSERT_EQ(a == nullptr, b == nullptr) << bag << ":" << slot;
            if (a) {
                // Counted so that the comparison cannot pass merely because the bags of both sides
                // are empty.
                ++items;
                EXPECT_EQ(a->getDefinitionIndex(), b->getDefinitionIndex());
            }
        }
    }
    EXPECT_GT(items, 0) << "the class's starting items";
    for (int slot = 0; slot < PlayerClient::kNumQuestSlots; ++slot) {
        const Quest* a = server->getQuest(slot);
        const QuestClient* b = client->getQuest(slot);
        EXPECT_EQ(a->isActive(), b->isActive()) << "slot " << slot;
        EXPECT_EQ(a->definition, b->definition);
        EXPECT_EQ(a->level, b->level);
    }
    EXPECT_TRUE(client->getQuest(2)->isActive());
    EXPECT_EQ(client->getVisitedLevels(), server->getVisitedLevels());
}

TEST_F(PlayerClientTest, TheStockOfTheVendorThePlayerTradesWithComesInItsLootBag)
{
    Vendor* vendor = tradeAtTownVendor(server);
    ASSERT_NE(vendor, nullptr);
    ASSERT_EQ(server->getVendor(), vendor);
    ASSERT_TRUE(sendState());
    InventoryBase& bags = *client->getInventory();
    EXPECT_EQ(bags.getBagSize(kInventoryGroupIndexLoot), Vendor::kNumSlots);
    // Four slots are compared, so the town vendor must stock at least that many; an empty slot
    // ends the test at the ASSERT.
    for (int slot = 0; slot < 4; ++slot) {
        const ItemBase* shown = bags.getItem(kInventoryGroupIndexLoot, slot);
        ASSERT_NE(shown, nullptr) << slot;
        EXPECT_EQ(shown->getDefinition(), vendor->getStockItem(slot)->getDefinition()) << slot;
    }
    // The trade over, the goods leave the client's view.
    server->setInteraction(Player::kInteractionNone, -1);
    ASSERT_TRUE(sendState());
    // bags still refers to the same client inventory, so the count shows what the second state did
    // to it: goods missing from a state are removed, not kept from the one before.
    EXPECT_EQ(bags.countItems(kInventoryGroupIndexLoot), 0);
}

TEST_F(PlayerClientTest, ANewPlayerTakesTheGameSystemsHintsAsTheyAreNow)
{
    DatabaseEntry* system = const_cast<DatabaseEntry*>(gGameDefinitions->getGameSystemEntry());
    ASSERT_NE(system, nullptr);
    // Counted on a temporary player made before the key is added. The hints are read when a
    // PlayerClient is constructed, so the fixture's client would not see the new one.
    const int before = PlayerClient().getUseHints().count();
    system->addKeyValue("UseHintOffset", "7 9");
    PlayerClient later;
    ASSERT_EQ(later.getUseHints().count(), before + 1);
    // The count alone would also grow by a hint read wrongly; "7 9" has to arrive as x 7 and y 9,
    // and once.
    int found = 0;
    for (const PlayerClient::UseHint& hint : later.getUseHints())
        found += hint.offset.x == 7.0f && hint.offset.y == 9.0f ? 1 : 0;
    EXPECT_EQ(found, 1);
}

TEST_F(PlayerClientTest, KillsPerDeathIsTheKillsWhileTheDeathsAreNone)
{
    server->getFunStats().set(kCharacterFunStatKills, 13);
    server->getFunStats().set(kCharacterFunStatDeaths, 0);
    ASSERT_TRUE(sendState());
    // With no deaths there is nothing to divide by, so 13 kills and 0 deaths show 13.
    EXPECT_EQ(client->getFunStats().get(kCharacterFunStatKillsPerDeath), 13);
}

TEST_F(PlayerClientTest, ANewCharactersFirstLevelShowsNoLevelUpButTheSecondDoes)
{
    const int levelUp = gUISystem->findHelpTopic("LevelUp");
    ASSERT_GE(levelUp, 0) << "the sample's topic";
    server->getStats()->set(kCharacterStatLevel, 1);
    ASSERT_TRUE(sendState());
    EXPECT_EQ(client->getStatValue(kCharacterStatLevel), 1);
    // The first state is how a new client learns its level at all, so arriving at 1 must not count
    // as a level gained. The step from 1 to 2 in the next state does.
    EXPECT_FALSE(gUISystem->hasHelpTopicButton(levelUp));
    server->getStats()->set(kCharacterStatLevel, 2);
    ASSERT_TRUE(sendState());
    EXPECT_EQ(client->getStatValue(kCharacterStatLevel), 2);
    EXPECT_TRUE(gUISystem->hasHelpTopicButton(levelUp));
}

TEST_F(PlayerClientTest, StatesBeyondWhatThePlayerHoldsFailTheRead)
{
    struct Case {
        const char* what;
        int visitedLevels;
        int flags;
    };
    const int levels = gWorld->getLevelCount();
    // Each case goes one past a single limit and keeps the other array at its proper size, so a
    // failed read can come from that one limit alone.
    for (const Case& c : {Case{"one visited level past the world's", levels + 1, PlayerClient::kNumPlayerFlags},
                          Case{"a player flag past the 67", levels, PlayerClient::kNumPlayerFlags + 1}}) {
        SCOPED_TRACE(c.what);
        // The server's own writer, its two bit arrays grown to the case's sizes.
        server->getVisitedLevels().assign(static_cast<size_t>(c.visitedLevels), false);
        server->getSolvedQuestBits().assign(static_cast<size_t>(c.flags), false);
        const auto bad = writeState();
        // Decoded without being applied: the sizes have to be refused in decodeState itself,
        // before a player's arrays are written.
        EXPECT_FALSE(take(*bad, false));
    }
}

TEST_F(PlayerClientTest, ANewCharacterIsSentAsTheServersPlayerReadsIt)
{
    struct Case {
        const char* playerClass;
        const char* expectedClass; // null: class 0
        bool hardcore;
    } cases[] = {
        {"ClassHexer", "ClassHexer", true},
        {"NoSuchClass", nullptr, false},
    };
    setVar("PlayerName", "Bryn");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playerClass);
        setVar("PlayerClass", c.playerClass);
        setVar("PlayerHardcore", c.hardcore ? "1" : "0");
        PackedData data;
        data.packed = true;
        // This client has taken no state and was not marked loaded, so name, class and hardcore
        // come from the user variables set above.
        client->writeJoinData(data, gWorld->getSizeEntryIndex(), gWorld->getSeed());
        // A fresh server player for each case, so nothing read in the first case can satisfy the
        // second.
        Player* joined = addPlayer(0, 400.0f, 400.0f);
        ASSERT_TRUE(serverReads(data, *joined));
        EXPECT_EQ(joined->getEntityName(), "Bryn") << "no class names a player: the variable";
        // An entry name that matches no class falls back to class 0 instead of failing the join.
        const int expected = c.expectedClass ? gGameDefinitions->getCharacterClassIndexByEntryName(c.expectedClass) : 0;
        EXPECT_EQ(joined->getStat(kCharacterStatClass), expected);
        EXPECT_EQ(joined->isHardcore(), c.hardcore);
    }
}

TEST_F(PlayerClientTest, AnExistingCharacterInItsOwnWorldBringsItsGatesAndPlace)
{
    makeExisting(Position(0, Vector2(350.0f, 420.0f)));
    client->getVisitedLevelsBlock().assign(static_cast<size_t>(gWorld->getLevelCount()), false);
    client->getVisitedLevelsBlock()[2] = true;
    PackedData data;
    data.packed = true;
    client->writeJoinData(data, gWorld->getSizeEntryIndex(), gWorld->getSeed());
    // Placed at 100, 100, well away from 350, 420, so the position checked below can only have
    // come from the stream.
    Player* joined = addPlayer(0, 100.0f, 100.0f);
    ASSERT_TRUE(serverReads(data, *joined));
    EXPECT_EQ(joined->getEntityName(), client->getEntityName());
    EXPECT_EQ(joined->getStat(kCharacterStatLevel), 4);
    EXPECT_TRUE(joined->getVisitedLevels()[2]);
    EXPECT_NEAR(joined->getPosition().x, 350.0f, 1.0f);
    EXPECT_NEAR(joined->getPosition().y, 420.0f, 1.0f);
}

TEST_F(PlayerClientTest, AnExistingCharacterOfAnotherWorldLeavesItsGatesVisitsAndPartyBehind)
{
    makeExisting(Position(0, Vector2(350.0f, 420.0f)));
    client->getVisitedLevelsBlock().assign(static_cast<size_t>(gWorld->getLevelCount()), true);
    client->setGatePositions(Position(1, Vector2(200.0f, 200.0f)), Position());
    gGraphicsSystem->addTextMessage("an old event", 10.0f, 10.0f, 30.0f, 4, 0, true);
    PackedData same, other;
    same.packed = other.packed = true;
    client->writeJoinData(same, gWorld->getSizeEntryIndex(), gWorld->getSeed());
    // The seed is the only thing that differs between the two writes. The own-world one goes
    // first, so nothing dropped by the other can make it shorter.
    client->writeJoinData(other, gWorld->getSizeEntryIndex(), gWorld->getSeed() + 1);
    // The gate positions, the visited levels, the current gates and the party stay home.
    EXPECT_LT(other.getBitCount(), same.getBitCount());
    EXPECT_TRUE(gGraphicsSystem->getTextMessages().empty()) << "the old world's messages go";
    Player* joined = addPlayer(0, 100.0f, 100.0f);
    ASSERT_TRUE(serverReads(other, *joined));
    // Guards the index 2 used on the next line.
    ASSERT_GT(joined->getVisitedLevels().count(), 2);
    EXPECT_FALSE(joined->getVisitedLevels()[2]) << "the client's visits were of another world";
    // Level -1 marks a gate position that is not set; the client's gate on level 1 did not come
    // along.
    EXPECT_EQ(joined->getPlayerGatePosition().level, -1);
}

TEST_F(PlayerClientTest, APlayerAtTheOriginOfLevelZeroSendsNoPosition)
{
    makeExisting(Position(0, Vector2(0.0f, 0.0f)));
    PackedData origin, elsewhere;
    origin.packed = elsewhere.packed = true;
    client->writeJoinData(origin, gWorld->getSizeEntryIndex(), gWorld->getSeed());
    // Half a unit on y is enough to be a place of its own. Everything else is unchanged, so the
    // longer stream is due to the position.
    client->warp(Position(0, Vector2(0.0f, 0.5f)));
    client->writeJoinData(elsewhere, gWorld->getSizeEntryIndex(), gWorld->getSeed());
    EXPECT_LT(origin.getBitCount(), elsewhere.getBitCount());
    Player* joined = addPlayer(0, 100.0f, 100.0f);
    // The reader must cope with the position left out: serverReads fails on missing bits as well
    // as on leftover ones.
    ASSERT_TRUE(serverReads(origin, *joined));
}

TEST_F(PlayerClientTest, AWarpPlacesThePlayerAndConfirmsToOneDecimalUnlessItLeadsNowhere)
{
    ASSERT_TRUE(sendState());
    struct Case {
        const char* line;
        const char* confirm; // null: ignored
    } cases[] = {
        {"warp 3 10.04 20.06", "warpConfirm 3 10.0 20.1"},
        {"warp 3 nan 20", nullptr},
        {"warp 3 10 inf", nullptr},
        {"warp 999 10 20", nullptr},
        {"warp -1 10 20", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Emptied for each case, so a confirmation from an earlier warp is not taken for this
        // one's.
        gClientSystem->getConnection().reset();
        // An ignored warp still executes as a known command and returns true; that it was refused
        // shows only in the empty queue.
        ASSERT_TRUE(gCommandSystem->execute(c.line, true, CommandSource::Server));
        const Array<String> queued = queuedCommands();
        if (!c.confirm) {
            EXPECT_TRUE(queued.empty());
            continue;
        }
        ASSERT_EQ(queued.count(), 1);
        EXPECT_EQ(queued[0], c.confirm);
        EXPECT_EQ(client->getPosition().level, 3);
        // The rounding is in the confirmation's text alone: 10.04 is sent back as 10.0 while the
        // player stands at 10.04.
        EXPECT_FLOAT_EQ(client->getPosition().x, 10.04f);
        EXPECT_FALSE(client->isWalking());
    }
    ASSERT_TRUE(gCommandSystem->execute("warpDir 6", true, CommandSource::Server));
    EXPECT_EQ(client->getDirection(), 6);
}

TEST_F(PlayerClientTest, TheWinIsHandledOnceInTheUpdateAfterTheMessageThatSaidSo)
{
    gGameClient->startGame();
    gGameClient->setWon();
    gGameClient->update(0.05f);
    EXPECT_FALSE(gGameClient->isGameOver()) << "the rest of its message is not in yet";
    NetState committed;
    // Applying a state, here an empty one, stands for the end of the message that carried the win.
    // Until then update leaves the win waiting.
    gGameClient->reapplyEntities(committed);
    // Several updates, so that a win handled again in a later frame would raise the sound count
    // above 1.
    for (int i = 0; i < 3; ++i)
        gGameClient->update(0.05f);
    EXPECT_TRUE(gGameClient->isGameOver());
    EXPECT_EQ(gGameClient->getSoundsPlayed(11), 1);
    EXPECT_TRUE(gUISystem->hasHelpTopicButton(gUISystem->findHelpTopic("WonGame")));
    EXPECT_FALSE(gGameClient->getWinText().empty()) << "one of the sample's texts";
}

TEST_F(PlayerClientTest, AutosaveRunsEveryAutoSaveTimeWhileStartedAndNotAtZero)
{
    int saves = 0;
    GameClient::AppServices services;
    services.saveGameOnExit = [&saves] { ++saves; };
    gGameClient->setAppServices(services);
    setVar("autoSaveTime", "2");
    // Longer than the interval of 2, yet it must not count towards the first save: the checks
    // below expect one save after the 0.1 and 2.5 second frames together.
    gGameClient->update(5.0f);
    EXPECT_EQ(saves, 0) << "not before the game started";
    gGameClient->startGame();
    gGameClient->update(0.1f);
    gGameClient->update(2.5f);
    EXPECT_EQ(saves, 1);
    gGameClient->update(2.5f);
    EXPECT_EQ(saves, 2);
    setVar("autoSaveTime", "0");
    gGameClient->update(2.5f);
    const int before = saves;
    for (int i = 0; i < 5; ++i)
        gGameClient->update(10.0f);
    EXPECT_LE(saves, before + 1) << "the running timer ends once, then stops";
    const int stopped = saves;
    gGameClient->update(10.0f);
    EXPECT_EQ(saves, stopped);
}

TEST_F(PlayerClientTest, EnteringALevelNamesItAndOnlyAnUnvisitedOneOffTheTownIsDiscovered)
{
    // The body: the server player's entity in the client's slots.
    NetState committed;
    storeEntity(committed, *server);
    // Two levels off the town with names of their own, the second one visited.
    int unvisited = -1, visited = -1;
    // Finds a named level unlike the town's, then another whose name differs from both. visited is
    // set only after unvisited, so the one check after the loop covers both.
    for (int i = 1; i < gWorld->getLevelCount() && visited < 0; ++i) {
        const String name = gWorld->getLevelName(i);
        if (name.empty() || name == gWorld->getLevelName(0))
            continue;
        if (unvisited < 0)
            unvisited = i;
        else if (name != gWorld->getLevelName(unvisited))
            visited = i;
    }
    ASSERT_GT(visited, 0);
    server->getVisitedLevels().assign(static_cast<size_t>(gWorld->getLevelCount()), false);
    // Set before writePlayerState below, which packs the visited levels as they are at that
    // moment.
    server->getVisitedLevels()[static_cast<size_t>(visited)] = true;
    committed.store(writePlayerState(*server), kNetworkObjectTypePlayer, -1);
    gGameClient->reapplyEntities(committed);
    // The body comes from the entity stored in the same committed state as the player's.
    ASSERT_NE(client->getBody(), nullptr);
    struct Case {
        int level;
        const char* prefix;
    } cases[] = {{unvisited, "$$Discovered$$ "}, {visited, "$$Entering$$ "}, {0, "$$Entering$$ "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        gGraphicsSystem->clearTextMessages();
        client->warp(Position(c.level, Vector2(300.0f, 300.0f)));
        // A frame of zero seconds is enough: the change of level is noticed in update, not in
        // warp.
        client->update(0.0f);
        const String expected = String(c.prefix) + gWorld->getLevelName(c.level);
        bool found = false;
        // Other messages may be on screen as well, so the text is searched for and not expected at
        // a fixed place.
        for (const auto& message : gGraphicsSystem->getTextMessages())
            found = found || message->text == expected;
        EXPECT_TRUE(found) << expected.c_str();
    }
}

TEST_F(PlayerClientTest, TheGatesTheServerSaysThePlayerKnowsAreKnown)
{
    // The list has to be built from the world's gates before one can be picked or marked.
    server->getKnownGates().rebuild();
    ASSERT_GT(server->getKnownGates().getNumGates(), 0) << "the sample world has gates";
    const int level = server->getKnownGates().getGate(0)->level;
    server->markGateKnown(level);
    ASSERT_TRUE(sendState());
    EXPECT_TRUE(client->isGateKnown(level));
    EXPECT_EQ(client->getNumKnownGates(), server->getKnownGates().getNumGates());
    int known = 0;
    for (int i = 0; i < client->getNumKnownGates(); ++i)
        known += client->getKnownGate(i)->known ? 1 : 0;
    // Exactly one, so a mark that spilled over to other gates would show.
    EXPECT_EQ(known, 1);
    EXPECT_FALSE(client->isGateKnown(-5));
}

TEST_F(PlayerClientTest, TheUseSlotTutorialEndsOnceASkillSlotAndAnItemSlotAreFilled)
{
    QuestClient tutorial;
    tutorial.type = kQuestTypeTutorialUseSlot;
    tutorial.level = 1;
    tutorial.gameQuestIndex = 4;
    tutorial.targetCount = 1;
    // The first slot as it starts counts for nothing.
    client->setUseSlot(1, PlayerClient::UseSlotInfo{1, 5, 0, -1});
    tutorial.update();
    // One filled slot is not enough. The entry given here and the one below differ in their first
    // member, 1 and then 0, and the quest completes once both kinds are there.
    EXPECT_TRUE(queuedCommands().empty());
    client->setUseSlot(2, PlayerClient::UseSlotInfo{0, 3, 0, -1});
    tutorial.update();
    // The whole queue is compared: one command, naming the quest by its gameQuestIndex of 4, and
    // nothing besides.
    EXPECT_EQ(queuedCommands(), Array<String>{"completeQuest 4"});
    EXPECT_TRUE(tutorial.isComplete());
}

TEST_F(PlayerClientTest, TheQuestClockTicksOnceAWholeSecondBelowAMinute)
{
    const QuestDefinition* timed = gGameDefinitions->getQuestDefinitionOfType(kQuestTypeKillMonsters);
    ASSERT_NE(timed, nullptr);
    // A quest without a time limit would have no clock to tick.
    ASSERT_GT(timed->maxTime, 0.0f);
    server->getQuest(0)->start(2, 5, timed->getDefinition(), Time(), 0, nullptr);
    // The body: the server player's entity in the client's slots.
    NetState committed;
    storeEntity(committed, *server);
    gGameClient->reapplyEntities(committed);
    ASSERT_TRUE(sendState());
    ASSERT_NE(client->getBody(), nullptr);
    QuestClient* quest = client->getQuest(0);
    // The clock follows the most urgent quest, so the one changed below has to be that quest.
    ASSERT_EQ(client->findMostUrgentQuest(), quest);
    struct Step {
        float left;
        // Seconds are rounded up: 59.5 counts as 60 and is still silent, 58.6 gives 59, 58.1 is 59
        // again and brings no new tick, 57.9 gives 58. The value carries over between frames, so
        // the steps must stay in falling order; -1 means no tick yet.
        int tick; // the last tick after the frame
    } steps[] = {{60.0f, -1}, {59.5f, -1}, {58.6f, 59}, {58.1f, 59}, {57.9f, 58}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.left);
        quest->deadline = Time();
        quest->deadline.seconds = step.left;
        quest->deadline.minutes = 0;
        // No time passes in the frame, so the time left is exactly the step's.
        client->update(0.0f);
        EXPECT_EQ(client->getLastTickSecond(), step.tick);
    }
}

} // namespace
