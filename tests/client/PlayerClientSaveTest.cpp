// The character file against the real server game on the sample World: a
// full round trip, hand-built files of older versions, damaged files that
// leave the player as it was, and the saves that write nothing.
#include "engine/resources/ResourceSystem.h"
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/QuestClient.h"
#include "client/RecruitClient.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/Player.h"
#include "game/actors/Vendor.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "net/ClientSystem.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "render/text/TextMessage.h"
#include "tests/client/ClientServicesFixture.h"
#include "tests/game/server/SpawnWorldFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TestGraphicsSystem.h"
#include "ui/UISystem.h"

namespace {

// Follows a character between the server game, the client and its file. The fixture makes a user
// and a player without a body; fillCharacter changes the server's player, sendStateAndBody brings
// that to the client, and the tests then save, load or damage the file. Characters are compared by
// field and by the bytes they write again, held as strings that can be cut and patched. Files of
// older versions are put together by hand in oldFile, since writeCharacter takes no version.
std::string bytesOf(const PackedData& s) { return std::string(s.getData(), static_cast<size_t>(s.getSize())); }

// Goes by the occupied slots and not by their positions, which differ between file versions. A
// null covenant counts as 0.
int heldRecruits(const PlayerCovenantClient* c)
{
    int held = 0;
    for (int slot = 0; c && slot < c->getNumRecruitSlots(); ++slot)
        held += c->getRecruit(slot) ? 1 : 0;
    return held;
}

// Holds both ends of one character: server is the game's player and client its mirror, which
// learns of a change to server only when sendStateAndBody is called.
class CharacterFileTest : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for
        // here before anything is built on the world. The tests do the same after each helper that
        // asserts.
        if (HasFatalFailure())
            return;
        createClientServices();
        gUISystem->readHelpTopics();
        gGameClient = new BaselineGameClient;
        GameClient::registerServerCommands();
        gGameClient->registerUserVars();
        // The user's name becomes the file's name: the character is saved as chars/Tess.chr
        // although fillCharacter calls it Aldra.
        gUserVarSystem->setString("NewUserName", "Tess");
        gGameClient->newUser();
        ASSERT_EQ(gGameClient->getUserName(), "Tess");
        // With false no file is read, and the new player has no body until sendStateAndBody runs.
        ASSERT_TRUE(gGameClient->createPlayer(false));
        client = gGameClient->getPlayer();
        covenant = gGameClient->getPlayerCovenant();
        server = addPlayer(0, 300.0f, 300.0f);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the client's services go while the world they were built on still
        // exists.
        destroyClientServices();
        SpawnWorldTest::TearDown();
    }

    // The server's player as its state and its entity: the body exists.
    void sendStateAndBody()
    {
        std::shared_ptr<PackedDataObject> state = writePlayerState(*server);
        PackedData source;
        source.packed = true;
        // The stream itself holds just this bool; the player's fields come from the state object
        // attached below.
        source.writeBool(false);
        source.rewind();
        source.startObjectRead(state.get(), false);
        ASSERT_TRUE(client->readPackedData(source));
        source.clearObjectMode();

        NetState committed;
        // The entity has to be committed along with the player's state, as the body comes from it
        // and saveCharacter refuses a player without a body.
        storeEntity(committed, *server);
        committed.store(state, kNetworkObjectTypePlayer, -1);
        gGameClient->reapplyEntities(committed);
        ASSERT_NE(client->getBody(), nullptr);
    }

    // A character with something in every field.
    void fillCharacter()
    {
        Stats& s = *server->getStats();
        s.set(kCharacterStatLevel, 7);
        s.set(kCharacterStatMoney, 1234);
        server->getFunStats().set(kCharacterFunStatKills, 9);
        server->setEntityName("Aldra");
        server->giveStartingItems();
        // The list is as long as the world has levels, so marking level 2 needs a world of at
        // least three.
        server->getVisitedLevels().assign(static_cast<size_t>(gWorld->getLevelCount()), false);
        server->getVisitedLevels()[2] = true;
        const QuestDefinition* definition = gGameDefinitions->getQuestDefinitionOfType(kQuestTypeMonsterQuest);
        ASSERT_NE(definition, nullptr);
        // Slot 2 and seed 77 are what the round trip looks for after loading.
        server->getQuest(2)->start(3, 77, definition->getDefinition(), Time(), 0, nullptr);
        // What was set on the server's player crosses to the client here. The values below are set
        // on the client directly, after the state has been read.
        sendStateAndBody();
        if (HasFatalFailure())
            return;
        // A new player has one use slot, so this grows the list to four and fills slots 1 and 2
        // with the empty value, whose a is 2 and whose other numbers are -1.
        client->setUseSlot(3, PlayerClient::UseSlotInfo{1, 5, 6, 7});
        client->setPlayerFlag(PlayerClient::kFlagHardcore, true);
        client->markHelpTopicSeen(1);
        // Both positions get real levels, so the round trip can tell a raid position left out of
        // the file from one that was never set.
        client->setGatePositions(Position(1, Vector2(10.0f, 20.0f)), Position(2, Vector2(30.0f, 40.0f)));
        client->getKnownGates().rebuild();
        if (client->getKnownGates().getNumGates() > 0)
            client->getKnownGates().getGate(0)->known = true;
        // Moves the client away from the server's 300, 300, so that the position read back is
        // known to be the client's own.
        client->warp(Position(0, Vector2(310.0f, 290.0f)));
        client->setDirection(static_cast<Direction>(5));
        // The text events are saved with the character, so earlier messages are cleared to leave
        // this one alone in the file.
        gGraphicsSystem->clearTextMessages();
        gGraphicsSystem->addTextMessage("A quest began", 0.0f, 0.0f, 0.0f, TextMessage::kTypeTextEvent, 0, true);
        ASSERT_NE(covenant, nullptr) << "the sample uses covenants";
        {
            // Two recruits, a lifestone, money and a name through the covenant's own reader.
            PackedData part;
            // The number of recruits, followed by that many recruits. The order of the writes must
            // match the reader's layout exactly, since nothing in the stream names a field.
            part.writeInt(2, 32);
            RecruitClient().write(part);
            RecruitClient().write(part);
            // Health, then the most health, then the money.
            part.writeInt(40, 32);
            part.writeInt(50, 32);
            part.writeInt(600, 32);
            part.writeString("Ravens");
            part.writeInt(3, 32);
            part.writeInt(4, 32);
            Stats fun, stats;
            fun.resize(PlayerCovenantClient::kFunStatCount);
            fun.set(1, 11);
            fun.writeCounted(part);
            stats.resize(kCovenantStatCount);
            // The money is in the stream twice, as a field of its own and as a stat, and both say
            // 600 so that the two agree.
            stats.set(kCovenantStatMoney, 600);
            stats.writeCounted(part);
            // Writing has left the stream at its end; reading starts from the front.
            part.rewind();
            ASSERT_TRUE(covenant->readSaveData(PlayerClient::kSaveVersion, part));
        }
    }

    // The file as it would be read again with its gates taken, as joining takes them.
    static std::string writeAgain(PlayerClient& player, PlayerCovenantClient* c)
    {
        // A loaded player keeps the gates of its file apart from the known ones until it joins.
        // Without this merge a freshly loaded player would write its gates as unknown and the
        // bytes would differ.
        player.getKnownGates().mergeKnownFlags(player.getLoadedGates());
        player.getAllKnownGates().mergeKnownFlags(player.getLoadedAllGates());
        PackedData s;
        player.writeCharacter(s, c);
        return bytesOf(s);
    }

    std::filesystem::path userFile(const std::string& relative) const
    {
        return tmp.path() / "data/Zornhold/User" / relative;
    }

    // This and covenant belong to gGameClient: once createPlayer or clearPlayer has run again they
    // must be fetched anew before use.
    PlayerClient* client = nullptr;
    PlayerCovenantClient* covenant = nullptr;
    Player* server = nullptr;
};

TEST_F(CharacterFileTest, ACharacterReadsBackWithEveryFieldAndWritesTheSameBytes)
{
    fillCharacter();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(client->saveCharacter(covenant));
    ASSERT_TRUE(std::filesystem::exists(userFile("chars/Tess.chr")));
    PackedData written;
    client->writeCharacter(written, covenant);

    // These two have never met the server, so the values checked below can come only from the
    // file.
    PlayerClient fresh;
    PlayerCovenantClient freshCovenant;
    ASSERT_TRUE(fresh.loadCharacter("Tess", &freshCovenant));
    EXPECT_TRUE(fresh.isLoaded());
    EXPECT_EQ(fresh.getEntityName(), "Aldra");
    EXPECT_EQ(fresh.getStatValue(kCharacterStatLevel), 7);
    EXPECT_EQ(fresh.getFunStats().get(kCharacterFunStatKills), 9);
    EXPECT_EQ(fresh.getUseSlot(3).d, 7);
    EXPECT_EQ(fresh.getUseSlot(2).a, 2) << "a grown slot is empty";
    EXPECT_TRUE(fresh.isHardcore());
    EXPECT_TRUE(fresh.getVisitedLevels()[2]);
    EXPECT_EQ(fresh.getPosition().x, 310.0f);
    EXPECT_EQ(static_cast<int>(fresh.getDirection()), 5);
    EXPECT_EQ(fresh.getQuest(2)->seed, 77u);
    // Not raiding: the raid's way back is not kept.
    EXPECT_EQ(fresh.getRaidGatePosition().level, -1);
    EXPECT_EQ(heldRecruits(&freshCovenant), covenant ? 2 : 0);
    EXPECT_EQ(freshCovenant.getName(), "Ravens");
    EXPECT_GT(fresh.getInventoryWorth(), 0);
    ASSERT_NE(gGraphicsSystem->findTextMessage(TextMessage::kTypeTextEvent), nullptr);
    EXPECT_EQ(gGraphicsSystem->findTextMessage(TextMessage::kTypeTextEvent)->text, "A quest began");
    // Covers the fields not checked one by one: the loaded character must write exactly the bytes
    // the original wrote.
    EXPECT_EQ(writeAgain(fresh, &freshCovenant), bytesOf(written));
}

TEST_F(CharacterFileTest, AnAcceptedQuestReadsBackWithItsGoalAndIsNotComplete)
{
    // The Steward's pelts: a count drawn for the target monster, none of them brought yet.
    Quest* game = gGame->createQuest(gDatabase->findEntry("QuestTrophies"), nullptr, 3);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->targetMonster, nullptr);
    // A count of 1 would make the quest complete at the progress of 1 set below, so the target has
    // to be larger.
    ASSERT_GT(game->targetCount, 1);
    // The player gets its own quest, tied to the game's by gameQuestIndex; progress is set on the
    // player's copy.
    Quest* held = server->acceptQuest(game->gameQuestIndex);
    ASSERT_NE(held, nullptr);
    held->progress = 1;
    sendStateAndBody();
    if (HasFatalFailure())
        return;
    // The slot is looked up by the quest's index, not assumed. The loaded character must have the
    // quest in this same slot.
    const int slot = client->findQuestSlotByNpc(game->gameQuestIndex);
    ASSERT_NE(slot, -1);
    ASSERT_EQ(client->getQuest(slot)->targetCount, game->targetCount);
    client->setWorld();
    ASSERT_TRUE(client->saveCharacter(covenant));

    PlayerClient fresh;
    PlayerCovenantClient freshCovenant;
    ASSERT_TRUE(fresh.loadCharacter("Tess", &freshCovenant));
    QuestClient* loaded = fresh.getQuest(slot);
    ASSERT_TRUE(loaded->isActive());
    EXPECT_EQ(loaded->targetMonster, game->targetMonster);
    EXPECT_EQ(loaded->targetCount, game->targetCount);
    EXPECT_EQ(loaded->progress, 1);
    EXPECT_EQ(loaded->xpReward, held->xpReward);
    EXPECT_FALSE(loaded->isComplete());
    // Clears what loading has put up, so that a message found afterwards was shown by this update.
    gGraphicsSystem->clearTextMessages();
    loaded->update();
    // Neither "Quest completed!" nor the progress it was saved with is shown again.
    const TextMessage* shown = gGraphicsSystem->findTextMessage(1);
    // The text after << is evaluated only when the check fails, and then shown is not null.
    EXPECT_EQ(shown, nullptr) << shown->text.c_str();

    // The server's copy of the joining character is the same unfinished quest.
    PackedData data;
    data.packed = true;
    // The join data is made from the loaded character, so the quest has passed through the file
    // before it reaches the server.
    fresh.writeJoinData(data, gWorld->getSizeEntryIndex(), gWorld->getSeed());
    Player* joined = addPlayer(0, 400.0f, 400.0f);
    data.rewind();
    ASSERT_TRUE(joined->readPackedData(data));
    // Found by index again, as the joined player is a different object and its slot is not taken
    // for granted.
    const int joinedSlot = joined->findQuestSlot(game->gameQuestIndex);
    ASSERT_NE(joinedSlot, -1);
    EXPECT_EQ(joined->getQuest(joinedSlot)->targetCount, game->targetCount);
    EXPECT_EQ(joined->getQuest(joinedSlot)->progress, 1);
    EXPECT_FALSE(joined->getQuest(joinedSlot)->isComplete());
}

// An empty recruit as a file of that version holds it.
void writeOldRecruit(PackedData& s, int version)
{
    // An unset reference is an empty name from this version on and the index -1 before it.
    if (version >= GameDefinitions::kFirstNamedRefVersion)
        s.writeString(String());
    else
        s.writeInt(-1, 32);
    Stats stats;
    // The number of stored stats depends on the version, so the block gets exactly the length the
    // reader of that version takes.
    stats.resize(RecruitBase::getStoredStatCount(version));
    // Counted files carry the number of stats ahead of the values; in the older ones the reader
    // can know it only from the version.
    if (version >= RecruitBase::kFirstCountedStatsVersion)
        stats.writeCounted(s);
    else
        stats.write(s);
    InventoryClient().write(s, true);
    s.writeUInt(0, 32);
    s.writeUInt(5, 32);
    s.writeUInt(0, 32);
}

// The layout of an older version, field by field, with markers where
// versions differ.
PackedData oldFile(int version, bool withCovenant)
{
    PackedData s;
    // The version comes first because the reader needs it to choose the layout of everything after
    // it.
    s.writeInt(version, 32);
    s.writeString("Old");
    // 90 reads back as the most health and 80 as the health; the different numbers show up a swap.
    s.writeInt(90, 32);
    s.writeInt(80, 32);
    s.writeInt(1, 32);
    s.writeUInt(4242, 32);
    writePackedPosition(s, Position(1, Vector2(5.0f, 6.0f)));
    writePackedPosition(s, Position(-1, Vector2()));
    // Versions up to 12 hold 111 stats, 13 to 40 hold 112, 41 and 42 hold 113, and later ones 114.
    const int stats = version >= 50 ? 114 : version >= 43 ? 114 : version >= 41 ? 113 : version >= 13 ? 112 : 111;
    // The count grows from 17 to 19 at version 23, 24 at 29, 25 at 34, 28 at 46 and 29 at 50.
    // Version 20, for example, passes every test down to the last and gets 17.
    const int fun = version >= 50   ? 29
                    : version >= 46 ? 28
                    : version >= 34 ? 25
                    : version >= 29 ? 24
                    : version >= 23 ? 19
                                    : 17;
    // From version 50 on the count stands in the file, here and before the second block.
    if (version >= 50)
        s.writeInt(stats, 32);
    // Each value carries its index: stat 111 is written as 1111. A block read one value too long
    // or too short shifts every field after it, which the markers then reveal.
    for (int i = 0; i < stats; ++i)
        s.writeInt(1000 + i, 32);
    if (version >= 50)
        s.writeInt(fun, 32);
    for (int i = 0; i < fun; ++i)
        s.writeInt(2000 + i, 32);
    InventoryClient().write(s, true);
    if (version >= 25)
        s.writeInt(1, 32);
    s.writeInt(2, 32);
    // Slot 1 becomes 1, 11, 21 and, from version 20 on, 31. Older files lack the fourth number,
    // which then reads as -1.
    for (int slot = 0; slot < 2; ++slot) {
        s.writeInt(1, 32);
        s.writeInt(10 + slot, 32);
        s.writeInt(20 + slot, 32);
        if (version >= 20)
            s.writeInt(30 + slot, 32);
    }
    for (int q = 0; q < PlayerClient::kNumQuestSlots; ++q)
        QuestClient().writePackedData(s, true);
    BitArray seen(3, true);
    s.writeBoolArray(seen);
    // Two lists of one entry each, with one more number from version 14 on.
    for (int list = 0; list < 2; ++list) {
        s.writeInt(1, 32);
        s.writeInt(1, 32);
        if (version >= 14)
            s.writeInt(0, 32);
        s.writeBool(true);
    }
    BitArray visited(4, false);
    visited[3] = true;
    s.writeBoolArray(visited);
    // The flags begin with version 26, so an older file cannot say that its character is a loner.
    if (version >= 26) {
        BitArray flags(PlayerClient::kNumPlayerFlags, false);
        flags[PlayerClient::kFlagLoner] = true;
        s.writeBoolArray(flags);
    }
    if (version >= 3)
        s.writeIntArray(Array<int32_t>{});
    if (withCovenant) {
        // The recruits come in three forms: a count before version 2, five places with a bool each
        // up to 46, and a count again from 47. Each form holds two recruits, so the test expects
        // the same number throughout.
        if (version < 2) {
            s.writeInt(2, 32);
            writeOldRecruit(s, version);
            writeOldRecruit(s, version);
        } else if (version <= 46) {
            for (int i = 0; i < 5; ++i) {
                // Places 1 and 3 are taken, which leaves an empty one before, between and after
                // them.
                s.writeBool(i == 1 || i == 3);
                if (i == 1 || i == 3)
                    writeOldRecruit(s, version);
            }
        } else {
            s.writeInt(2, 32);
            writeOldRecruit(s, version);
            writeOldRecruit(s, version);
        }
        s.writeInt(70, 32);
        s.writeInt(75, 32);
        s.writeInt(321, 32);
        if (version >= 30)
            s.writeString("Hawks");
        // Version 19 adds two numbers; the stats behind them come only with version 30. A file of
        // version 20 therefore ends its covenant after the 9.
        if (version >= 19) {
            s.writeInt(8, 32);
            s.writeInt(9, 32);
            if (version >= 50) {
                s.writeInt(PlayerCovenantClient::kFunStatCount, 32);
                for (int i = 0; i < PlayerCovenantClient::kFunStatCount; ++i)
                    s.writeInt(50 + i, 32);
                s.writeInt(kCovenantStatCount, 32);
                // The money stat repeats the 321 written above, so the covenant's money is 321
                // whichever of the two the reader keeps.
                for (int i = 0; i < kCovenantStatCount; ++i)
                    s.writeInt(i == kCovenantStatMoney ? 321 : 60 + i, 32);
            } else if (version >= 30) {
                // Before version 50 the two blocks have fixed lengths, 4 and 15, and no counts.
                for (int i = 0; i < 4; ++i)
                    s.writeInt(50 + i, 32);
                for (int i = 0; i < 15; ++i)
                    s.writeInt(i == kCovenantStatMoney ? 321 : 60 + i, 32);
            }
        }
    }
    if (version >= 17) {
        s.writeInt(1, 32);
        s.writeString("Old news");
    }
    writePackedPosition(s, Position(0, Vector2(100.0f, 200.0f)));
    // The facing is the last number of the file, the four bytes that the damaged-file test
    // overwrites.
    s.writeInt(2, 32);
    return s;
}

TEST_F(CharacterFileTest, AVendorsGoodsOnShowAreNotSavedWithTheCharacter)
{
    server->giveStartingItems();
    // Trading puts the vendor's goods into the client's loot bags, where a save could mistake them
    // for the player's own.
    Vendor* vendor = tradeAtTownVendor(server);
    ASSERT_NE(vendor, nullptr);
    sendStateAndBody();
    if (HasFatalFailure())
        return;
    ASSERT_GT(client->getInventory()->countItems(kInventoryGroupIndexLoot), 0) << "the goods are on show";
    // Counted before saving, to show that leaving out the goods does not cost the player items of
    // its own.
    const int own = client->getInventory()->countItems(kInventoryGroupIndexBag1);
    ASSERT_GT(own, 0);
    ASSERT_TRUE(client->saveCharacter(covenant));

    PlayerClient fresh;
    PlayerCovenantClient freshCovenant;
    ASSERT_TRUE(fresh.loadCharacter("Tess", &freshCovenant));
    for (int bag = kInventoryGroupIndexLoot; bag <= kInventoryGroupIndexLootBag8; ++bag)
        EXPECT_EQ(fresh.getInventory()->countItems(bag), 0) << bag;
    EXPECT_EQ(fresh.getInventory()->countItems(kInventoryGroupIndexBag1), own);
}

TEST_F(CharacterFileTest, OlderVersionsReadTheirOwnLayout)
{
    // The counts are written out here and not taken from oldFile. The pairs 12 and 13, 18 and 19,
    // and 46 and 47 stand on either side of a layout change: one more stat, the two covenant
    // numbers, and the form of the recruits.
    struct Case {
        int version;
        int stats, fun;
    } cases[] = {{1, 111, 17},  {12, 111, 17}, {13, 112, 17}, {18, 112, 17}, {19, 112, 17},
                 {20, 112, 17}, {29, 112, 24}, {46, 114, 28}, {47, 114, 28}, {50, 114, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Reading a file adds its news to the graphics system, so a message of the case before
        // would be taken for one of this case.
        gGraphicsSystem->clearTextMessages();
        const PackedData file = oldFile(c.version, true);
        PlayerClient p;
        PlayerCovenantClient pc;
        String problem;
        ASSERT_TRUE(p.readCharacter(file.getData(), file.getSize(), &pc, &problem)) << problem.c_str();
        EXPECT_TRUE(p.isLoaded());
        EXPECT_EQ(p.getEntityName(), "Old");
        EXPECT_EQ(p.getMaxHealth(), 90);
        EXPECT_EQ(p.getHealth(), 80);
        EXPECT_EQ(p.getWorldValue(), 4242u);
        // The fixed blocks end where the version says; the values past them stay 0.
        EXPECT_EQ(p.getStatValue(c.stats - 1), 1000 + c.stats - 1);
        // From version 43 on all 114 stats are in the file, and there is no later one to compare
        // with 0.
        if (c.stats < 114) {
            EXPECT_EQ(p.getStatValue(c.stats), 0);
        }
        EXPECT_EQ(p.getFunStats().get(c.fun - 1), 2000 + c.fun - 1);
        if (c.fun < 29) {
            EXPECT_EQ(p.getFunStats().get(c.fun), 0);
        }
        EXPECT_EQ(p.getItemSet(), c.version >= 25 ? 1 : 0);
        ASSERT_EQ(p.getNumUseSlots(), 2);
        EXPECT_EQ(p.getUseSlot(1).c, 21);
        EXPECT_EQ(p.getUseSlot(1).d, c.version >= 20 ? 31 : -1);
        EXPECT_EQ(p.getVisitedLevels().size(), 4u);
        EXPECT_TRUE(p.getVisitedLevels()[3]);
        EXPECT_EQ(p.isLonerChallenge(), c.version >= 26);
        const TextMessage* news = gGraphicsSystem->findTextMessage(TextMessage::kTypeTextEvent);
        EXPECT_EQ(news != nullptr, c.version >= 17);
        EXPECT_EQ(p.getPosition().y, 200.0f);
        EXPECT_EQ(static_cast<int>(p.getDirection()), 2);
        EXPECT_EQ(heldRecruits(&pc), 2);
        EXPECT_EQ(pc.getHealth(), 70);
        EXPECT_EQ(pc.getMaxHealth(), 75);
        EXPECT_EQ(pc.getMoney(), 321);
        // Files before version 30 hold no name for the covenant.
        EXPECT_EQ(pc.getName(), c.version >= 30 ? "Hawks" : "Test");
        EXPECT_EQ(pc.getFunTotals().get(0), c.version >= 30 ? 50 : 0);
    }
}

TEST_F(CharacterFileTest, ADamagedFileFailsWithOneErrorAndLeavesThePlayerAsItWas)
{
    fillCharacter();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(client->saveCharacter(covenant));
    const std::string good = [&] {
        PackedData s;
        client->writeCharacter(s, covenant);
        return bytesOf(s);
    }();
    // Overwrites four bytes of a copy at the given offset and leaves good as it is. Offset 0 is
    // the version and the last four bytes are the facing.
    auto withInt = [&](size_t at, int32_t value) {
        std::string b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    // The cases break the length, the version or the last field. A bad facing or a spare byte
    // shows only after the rest has been read, so a loader that changed the player while reading
    // would be caught.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"cut by one byte", good.substr(0, good.size() - 1)},
        {"a byte too many", good + std::string(1, '\0')},
        {"a future version", withInt(0, PlayerClient::kSaveVersion + 1)},
        {"a facing that is no direction", withInt(good.size() - 4, 9)},
    };
    // Taken once before the loop: as each failed load must change nothing, the same bytes serve
    // for all the cases.
    const std::string before = writeAgain(*client, covenant);
    // The loader's lines of the areas still loading would land in the counts.
    gResourceSystem->waitForAllLoads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(userFile("chars"));
        // tmp.write takes a path below the temporary folder, so the full path is made relative
        // first.
        tmp.write(std::filesystem::relative(userFile("chars/Tess.chr"), tmp.path()).string(), c.bytes);
        ReportCapture capture;
        EXPECT_FALSE(client->loadCharacter("Tess", covenant));
        EXPECT_EQ(capture.errors().size(), 1u);
        // The error is the only report, with no warning beside it.
        EXPECT_EQ(capture.count(), 1u);
        // The bytes include the covenant, so this also shows that the recruits, the money and the
        // name were left alone.
        EXPECT_EQ(writeAgain(*client, covenant), before);
    }
}

TEST_F(CharacterFileTest, UseSlotsBeyondTheirLimitAreRefused)
{
    // Slots run from 0 to kMaxUseSlots - 1, so this is the first index past the end and the next
    // call the first before the start. Neither may grow the list.
    client->setUseSlot(PlayerClient::kMaxUseSlots, PlayerClient::UseSlotInfo{1, 1, 1, 1});
    client->setUseSlot(-1, PlayerClient::UseSlotInfo{1, 1, 1, 1});
    EXPECT_EQ(client->getNumUseSlots(), 1);
    // The last valid slot grows the list to its full length at once, and the slots skipped on the
    // way, such as 10, get the empty value.
    client->setUseSlot(PlayerClient::kMaxUseSlots - 1, PlayerClient::UseSlotInfo{1, 2, 3, 4});
    EXPECT_EQ(client->getNumUseSlots(), PlayerClient::kMaxUseSlots);
    const PlayerClient::UseSlotInfo grown = client->getUseSlot(10);
    EXPECT_EQ(grown.a, 2);
    EXPECT_EQ(grown.b, -1);
    EXPECT_EQ(grown.c, -1);
    EXPECT_EQ(grown.d, -1);
    // A stream of 65 slots does not read and leaves the slots.
    PackedData s;
    s.writeInt(PlayerClient::kMaxUseSlots + 1, 32);
    // Four numbers for each of the 65 slots, 260 in all, so the stream is long enough and only the
    // limit can refuse it.
    for (int i = 0; i < 4 * (PlayerClient::kMaxUseSlots + 1); ++i)
        s.writeInt(0, 32);
    s.rewind();
    s.setQuiet(true);
    EXPECT_FALSE(client->readUseSlots(PlayerClient::kSaveVersion, s));
    EXPECT_EQ(client->getNumUseSlots(), PlayerClient::kMaxUseSlots);
    EXPECT_EQ(client->getUseSlot(63).d, 4);
}

TEST_F(CharacterFileTest, SavesThatCannotBeWrittenWriteNothingAndKeepTheOldFile)
{
    // No body yet: nothing is written.
    EXPECT_FALSE(client->saveCharacter(covenant));
    EXPECT_FALSE(std::filesystem::exists(userFile("chars/Tess.chr")));
    fillCharacter();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(client->saveCharacter(covenant));
    const std::string before = tmp.read(std::filesystem::relative(userFile("chars/Tess.chr"), tmp.path()).string());
    // Makes the next file larger than the saved one: the list grows from 4 slots to 40, and at
    // four 32-bit numbers a slot, as in oldFile, that is 576 bytes more.
    for (int i = 0; i < 40; ++i)
        client->setUseSlot(i, PlayerClient::UseSlotInfo{1, i, i, i});
    // Areas of the world still load on the loader's thread and report there.
    gResourceSystem->waitForAllLoads();
    {
        ReportCapture capture;
        // No file may grow past the size of the old one, so the larger save fails while it is
        // being written, much as on a full disk.
        FileSizeLimit full(static_cast<rlim_t>(before.size()));
        EXPECT_FALSE(client->saveCharacter(covenant));
        EXPECT_EQ(capture.errors().size(), 1u);
    }
    // A save that wrote straight over the old file would have left it changed or cut short.
    EXPECT_EQ(tmp.read(std::filesystem::relative(userFile("chars/Tess.chr"), tmp.path()).string()), before);
    // Without a user nothing is written and one warning says so; never "chars/.chr".
    gGameClient->dropUserProfile();
    ReportCapture capture;
    EXPECT_FALSE(client->saveCharacter(covenant));
    EXPECT_EQ(capture.count(), 1u);
    EXPECT_FALSE(std::filesystem::exists(userFile("chars/.chr")));
}

TEST_F(CharacterFileTest, StartingWithASavedCharacterReadsItAndFailsWithoutOne)
{
    // No file yet: the start is refused and no player is left.
    EXPECT_FALSE(gGameClient->createPlayer(true));
    EXPECT_EQ(gGameClient->getPlayer(), nullptr);
    ASSERT_TRUE(gGameClient->createPlayer(false));
    // The refused start has removed the player SetUp made, so both pointers are fetched again
    // before fillCharacter uses them.
    client = gGameClient->getPlayer();
    covenant = gGameClient->getPlayerCovenant();
    fillCharacter();
    if (HasFatalFailure())
        return;
    gGameClient->saveCharacter();
    ASSERT_TRUE(std::filesystem::exists(userFile("chars/Tess.chr")));
    // With the player gone, what the next start shows can come only from the file.
    gGameClient->clearPlayer();
    ASSERT_TRUE(gGameClient->createPlayer(true));
    ASSERT_NE(gGameClient->getPlayer(), nullptr);
    EXPECT_TRUE(gGameClient->getPlayer()->isLoaded());
    EXPECT_EQ(gGameClient->getPlayer()->getEntityName(), "Aldra");
    EXPECT_EQ(gGameClient->getPlayerCovenant()->getName(), "Ravens");
}

TEST_F(CharacterFileTest, ANewCharacterBringsTheSkillLevelsBoughtInTheProfile)
{
    ASSERT_TRUE(gGameDefinitions->getUseNewCharSkillBonuses());
    gUserVarSystem->setString("PlayerClass", "ClassWarden");
    gUserVarSystem->setString("PlayerName", "Aldra");
    struct Case {
        bool profile;
        int first, second;
    } cases[] = {{true, 2, 1}, {false, 0, 0}};
    // The case with a profile has to come first, because the other one drops the profile for good.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        if (c.profile) {
            gGameClient->getUserProfile()->getStats().set(kCharacterStatSkill1, 2);
            gGameClient->getUserProfile()->getStats().set(kCharacterStatSkill1 + 1, 1);
        } else {
            gGameClient->dropUserProfile();
        }
        PackedData data;
        data.packed = true;
        client->writeJoinData(data, gWorld->getSizeEntryIndex(), gWorld->getSeed());
        Player* joined = addPlayer(0, 400.0f, 400.0f);
        // The new player has skill levels of its own before the join data is read, so only the
        // difference counts as bought.
        const int before = joined->getStats()->get(kCharacterStatSkill1);
        const int second = joined->getStats()->get(kCharacterStatSkill1 + 1);
        data.rewind();
        // Reading must succeed and also use up the data to its end, which shows that writeJoinData
        // and the server agree on the layout.
        ASSERT_TRUE(joined->readPackedData(data) && !data.isBad() && data.isReadWhole());
        EXPECT_EQ(joined->getEntityName(), "Aldra");
        // With the profile the skills rise by 2 and 1, the levels set above; without one they stay
        // as they were.
        EXPECT_EQ(joined->getStats()->get(kCharacterStatSkill1) - before, c.first);
        EXPECT_EQ(joined->getStats()->get(kCharacterStatSkill1 + 1) - second, c.second);
    }
}

} // namespace
