// The game state record of a round of clients: written once for them all and
// added to each client's record, it gives each the bytes it would write itself.
#include <memory>

#include "engine/data/PackedDataObject.h"
#include "game/actors/Covenant.h"
#include "game/quests/Quest.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

using Owned = std::unique_ptr<PackedDataObject>;

using GameStateRecordTest = SpawnWorldTest;

TEST_F(GameStateRecordTest, ARoundsSharedRecordGivesEveryClientItsOwnBytes)
{
    // A new world with its AI covenants, and three players apart.
    ASSERT_TRUE(game->startGame(false, 0, 1, 0, 4, "World", String()));
    ASSERT_GT(game->getNumCovenants(), 1);
    std::vector<Player*> players{addPlayer(0, 300.0f, 300.0f), addPlayer(0, 2400.0f, 300.0f),
                                 addPlayer(1, 700.0f, 900.0f)};
    const char* const quests[] = {"QuestCullTheWolves", "QuestLostPilgrim", "QuestBellAtTheGate"};
    for (int i = 0; i < 5; ++i)
        game->createQuest(entry(quests[i % 3]), nullptr, 1 + i);
    ASSERT_GE(game->getNumQuests(), 4);

    std::vector<Owned> direct(players.size()), shared(players.size());
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Between rounds the world moves on: the clock, a covenant's state and
        // name, a treaty, a quest's progress, a quest gone or a new one.
        steps(1);
        if (Covenant* covenant = game->getCovenant(round % game->getNumCovenants()))
            covenant->setHealth(40 + round);
        if (round == 2)
            game->getCovenant(1)->setName("The Renamed");
        if (Quest* quest = game->getQuest(round % 5))
            quest->progress = round;
        if (round == 4)
            game->deleteQuest(1);
        if (round == 6)
            game->createQuest(entry("QuestLostPilgrim"), nullptr, 2);

        auto write = [&](size_t c, std::vector<Owned>& previous) {
            PackedData s;
            s.packed = true;
            // Clients acknowledge at their own pace; tracked fields go out again until they do.
            s.setSequence(round);
            s.setAcknowledged(round - 1 - static_cast<int>(c));
            s.startObject(previous[c] ? previous[c].get() : game->getBaseline(kNetworkObjectTypeGame), false);
            game->writeGameState(players[c], s);
            s.finishObject(true);
            previous[c].reset(s.releaseObject());
            return std::string(s.getData(), s.getData() + s.getSize());
        };
        // The last client misses every third round: its record goes against an older one.
        auto due = [&](size_t c) { return c != 2 || round % 3 != 1; };
        std::vector<std::string> bytes(players.size());
        game->beginStateRecords();
        for (size_t c = 0; c < players.size(); ++c)
            if (due(c))
                bytes[c] = write(c, shared);
        game->endStateRecords();
        for (size_t c = 0; c < players.size(); ++c) {
            if (!due(c))
                continue;
            EXPECT_EQ(write(c, direct), bytes[c]) << "client " << c;
            EXPECT_TRUE(shared[c]->equals(*direct[c])) << "client " << c;
        }
    }
}

} // namespace
