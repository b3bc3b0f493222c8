// The state messages of a game: players' clients get their relevant entities
// as deltas against acknowledged states, deletions that repeat until
// acknowledged, their player, sounds and the shared handle table, paced by
// their data rate; the clients decode each whole before applying it, and send
// their player's input back.
#include <cmath>

#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Entity.h"
#include "tests/net/JoinFixture.h"
#include "tests/net/harness/SyntheticWorld.h"

namespace {

// A plain entity that makes others travel with it.
class Beam : public Entity {
public:
    Array<Entity*> dependents;
    void addDependents(Array<Entity*>& list) override
    {
        for (Entity* e : dependents)
            gServerSystem->addRelevantEntity(e, list);
    }
};

class SnapshotTest : public JoinTest {
protected:
    // A single-player game with the host's client in it and its first states committed.
    void startInGame()
    {
        startLocalGame();
        ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame, 40));
        frames(6);
        ASSERT_GT(mirror.getApplied(), 0);
        record = gServerSystem->getClients()[0];
        player = record->player;
        ASSERT_NE(player, nullptr);
    }

    // A plain entity added to the game at the offset from the player.
    Entity* addEntity(float dx, float dy, Entity* entity = nullptr)
    {
        if (!entity)
            entity = new Entity();
        const Position& at = player->getPosition();
        entity->setPosition(Position(at.level, Vector2(at.x + dx, at.y + dy)));
        EXPECT_GE(gGame->addEntity(entity), 0);
        return entity;
    }

    static std::vector<int> numbers(const Array<Entity*>& list)
    {
        std::vector<int> out;
        for (const Entity* e : list)
            out.push_back(e->getEntityNumber());
        return out;
    }

    // The server's state of the message the client committed last.
    uint64_t serverDigestOfLastCommit() const
    {
        const NetState* sent = record->connection.findSentState(gClientSystem->getConnection().getReceived());
        return sent ? digestState(*sent) : 0;
    }

    ClientData* record = nullptr;
    Player* player = nullptr;
};

TEST_F(SnapshotTest, AClientInGameCommitsTheStatesTheServerSent)
{
    startInGame();
    EXPECT_EQ(record->state, ClientData::kStateInGame);
    EXPECT_EQ(mirror.getPlayerEntityNumber(), player->getEntityNumber());
    EXPECT_TRUE(mirror.hasEntity(player->getEntityNumber()));
    // The start's warp reached the client, which confirmed it.
    EXPECT_GE(mirror.getWarps(), 1);
    EXPECT_FALSE(player->isWarpPending());
    frames(10);
    ASSERT_GT(mirror.getCommits().count(), 10);
    for (const auto& [sequence, digest] : mirror.getCommits()) {
        const NetState* sent = record->connection.findSentState(sequence);
        if (sent)
            EXPECT_EQ(digest, digestState(*sent)) << "message " << sequence;
    }
    EXPECT_EQ(mirror.getCommits().back().second, serverDigestOfLastCommit());
    // The client's updates flow back, one per frame to a local server.
    EXPECT_GT(record->connection.getReceived(), 10);
    EXPECT_EQ(record->refusedInputs, 0);
}

} // namespace
