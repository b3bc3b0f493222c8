// The channels to the clients and the player lookups.
#include "tests/game/server/GameFixture.h"

namespace {

// The setting comes from the database that the fixture loads, so each value needs its own fixture
// class and cannot be switched in the middle of a test.
class ChatOnlyTest : public GameTest {
protected:
    std::string extraDatabase() const override
    {
        return "ChatOnlyGameSystem overrides GameSystem {\n SendOnlyChatMessages 1\n}\n";
    }
};

// kind, SendOnlyChatMessages, network game, allowed
struct KindCase {
    int kind;
    bool chatOnly;
    bool network;
    bool allowed;
};

// With chat only switched on, kind 3 is held back while 2 and 4 still pass. Kind 7 follows the
// network flag instead: refused in a local game and allowed in a network game, whatever the
// setting.
const KindCase kKindCases[] = {
    {0, false, false, true}, {1, false, false, true}, {2, false, false, true}, {2, true, false, true},
    {3, false, false, true}, {3, true, true, false},  {4, true, false, true},  {7, false, false, false},
    {7, true, true, true},   {7, false, true, true},
};

void checkKinds(RecordingLink& link, bool chatOnly)
{
    for (const KindCase& c : kKindCases) {
        // Rows for the other setting are left to the other fixture. The network flag can be
        // changed freely, so it is set anew for each row.
        if (c.chatOnly != chatOnly)
            continue;
        link.network = c.network;
        EXPECT_EQ(Game::isMessageKindAllowed(c.kind), c.allowed)
            << "kind " << c.kind << (c.chatOnly ? " chat only" : "") << (c.network ? " network" : "");
    }
}

} // namespace

TEST_F(GameTest, MessageKindsPassTheFilter) { checkKinds(link, false); }

TEST_F(ChatOnlyTest, MessageKindsPassTheFilterWhenOnlyChatIsSent)
{
    // The helper leaves link.network as its last matching row set it, which is true here, so the
    // messages below are sent in a network game.
    checkKinds(link, true);
    Entity* player = addAt(0, 0.0f, 0.0f, new Player());
    // Kind 3 must be dropped on both paths, to a single player and to all of them.
    game->sendMessage(player, "$$QuestFailed$$", 3);
    game->sendMessageToAll("$$QuestFailed$$", 3);
    EXPECT_TRUE(link.commands.empty());
}

TEST_F(GameTest, MessagesReachThePlayersClients)
{
    Entity* a = addAt(0, 0.0f, 0.0f, new Player());
    // A plain entity between the two players, to show that messages go by type and not to every
    // entity.
    addAt(0, 0.0f, 0.0f);
    Entity* b = addAt(0, 0.0f, 0.0f, new Player());
    // Long enough to show that a message arrives whole and is not cut to a small buffer.
    const String longText(1500, 'x');
    game->sendMessage(a, "$$SecretFound$$", 2);
    // No receiver means no message; the call must return without sending.
    game->sendMessage(nullptr, "$$SecretFound$$", 2);
    game->sendMessageToAll(longText, 3);
    game->sendMessageToAll("Hello", 7); // not a network game
    link.network = true;
    game->sendMessageToAll("Hello", 7);
    const std::string all = "msg 3 \"" + std::string(1500, 'x') + "\"";
    // Messages to all are sent as one command per player, so the long text shows up in both
    // players' lists, after the one meant for the first alone.
    EXPECT_EQ(commandsTo(a->getEntityNumber()), (std::vector<std::string>{"msg 2 \"$$SecretFound$$\"", all}));
    EXPECT_EQ(commandsTo(b->getEntityNumber()), std::vector<std::string>{all});
    // Chat goes once to every connected client, players or not.
    EXPECT_EQ(commandsTo(-1), std::vector<std::string>{"msg 7 \"Hello\""});
}

TEST_F(GameTest, CommandsNearAPlaceAndSoundsForEveryone)
{
    Entity* near = addAt(0, 100.0f, 100.0f, new Player());
    // Exactly 100 away from the centre used below. The limit itself is outside, so this player
    // gets nothing.
    Entity* edge = addAt(0, 200.0f, 100.0f, new Player());
    // Only 50 away by coordinates but on another level, and distance does not reach across levels.
    Entity* neighbour = addAt(1, 50.0f, 100.0f, new Player());
    game->sendCommandToPlayersNear("shake", Position(0, Vector2(100.0f, 100.0f)), 100.0f);
    EXPECT_EQ(commandsTo(near->getEntityNumber()), std::vector<std::string>{"shake"});
    EXPECT_TRUE(commandsTo(edge->getEntityNumber()).empty()); // exactly at the distance
    EXPECT_TRUE(commandsTo(neighbour->getEntityNumber()).empty());

    game->playSoundForAll("Sounds/declaredWar.ogg", 50.0f, 0);
    // One sound for each of the three players, each meant for that player's own client.
    ASSERT_EQ(link.sounds.size(), 3u);
    for (const RecordingLink::Sound& s : link.sounds) {
        EXPECT_TRUE(s.onlyOwn);
        EXPECT_EQ(s.file, "Sounds/declaredWar.ogg");
        // The players stand at x 100, 200 and 50, so a matching x proves that each sound was
        // placed at its own player.
        EXPECT_EQ(game->getEntity(s.entity)->getPosition().x, s.position.x);
    }
}

TEST_F(GameTest, WithoutAFrontEndNothingIsSent)
{
    Entity* player = addAt(0, 0.0f, 0.0f, new Player());
    // Only the registration is removed. The link object lives on in the fixture, so its records
    // can still be read at the end.
    ServerLink::clear(&link);
    game->sendMessage(player, "$$SecretFound$$", 2);
    game->sendMessageToAll("Hello", 7);
    game->playSoundForAll("Sounds/declaredWar.ogg", 50.0f, 0);
    EXPECT_EQ(game->getLocalPlayer(), nullptr);
    // Without a front end the game does not count as a network game, so chat is refused.
    EXPECT_FALSE(Game::isMessageKindAllowed(7));
    // Deleting an entity normally reports its number to the front end; here the removal must go
    // through with nobody to tell.
    game->deleteEntity(player, true);
    EXPECT_TRUE(link.commands.empty());
    EXPECT_TRUE(link.sounds.empty());
    EXPECT_TRUE(link.removed.empty());
}

TEST_F(GameTest, PlayerLookups)
{
    EXPECT_FALSE(game->hasPlayers());
    EXPECT_EQ(game->getRandomPlayer(), nullptr);
    EXPECT_EQ(game->getNearestPlayer(Position(0, Vector2())), nullptr);
    // A plain entity, so that the counts and lists below would show it if the lookups took in more
    // than players.
    Entity* monster = addAt(0, 300.0f, 300.0f);
    auto* a = static_cast<Player*>(addAt(1, 500.0f, 500.0f, new Player()));
    auto* b = static_cast<Player*>(addAt(0, 100.0f, 0.0f, new Player()));
    auto* c = static_cast<Player*>(addAt(0, 0.0f, 100.0f, new Player()));
    EXPECT_TRUE(game->hasPlayers());
    EXPECT_EQ(game->getNumPlayers(), 3);
    EXPECT_EQ(game->getPlayer(3), nullptr);
    EXPECT_EQ(game->getPlayer(-1), nullptr);
    // b and c are equally near: the first listed wins.
    EXPECT_EQ(game->getNearestPlayer(Position(0, Vector2())), b);
    // The point is on level 1, where a is the only player.
    EXPECT_EQ(game->getNearestPlayer(Position(1, Vector2(400.0f, 400.0f))), a);
    EXPECT_TRUE(game->isAnyPlayerInTown());

    // The array starts with a null entry to tell the two calls apart: collectPlayers appends
    // behind it, while getOtherPlayers replaces the old contents.
    Array<Player*> out{nullptr};
    game->collectPlayers(out);
    EXPECT_EQ(out, (Array<Player*>{nullptr, a, b, c}));
    game->getOtherPlayers(b, out);
    EXPECT_EQ(out, (Array<Player*>{a, c}));
    // 300 draws among three players give about 100 each. The bound of 60 leaves wide room for
    // chance, and the fixture's fixed seed keeps the result the same from run to run.
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 300; ++i) {
        Player* p = game->getRandomPlayer();
        ++seen[p == a ? 0 : p == b ? 1 : 2];
    }
    for (int n : seen)
        EXPECT_GT(n, 60);

    // The comma sets the number before the lookup runs. None of the values names a player: no
    // player at all, the plain entity, the slot limit itself and a number far beyond it.
    for (int number : {-1, monster->getEntityNumber(), Game::kMaxEntities, 1 << 20})
        EXPECT_EQ((link.localPlayer = number, game->getLocalPlayer()), nullptr) << number;
    link.localPlayer = c->getEntityNumber();
    EXPECT_EQ(game->getLocalPlayer(), c);

    game->deleteEntity(b, true);
    // The link still reports c's old number afterwards, so the lookup must notice that the slot no
    // longer holds a player.
    game->deleteEntity(c, true);
    // Players b and c were on level 0. Only a is left, on level 1, which does not count as town.
    EXPECT_FALSE(game->isAnyPlayerInTown());
    EXPECT_EQ(game->getLocalPlayer(), nullptr);
    EXPECT_EQ(game->countPlayers(), 1);
}

TEST_F(GameTest, CovenantsAndUnlocksByIndex)
{
    EXPECT_EQ(game->getNumCovenants(), 0);
    // This fixture adds no covenants, so even index 0 gives null.
    for (int index : {-1, 0, 31})
        EXPECT_EQ(game->getCovenant(index), nullptr);
    game->addUnlock("AdventureDeepwood");
    game->addUnlock("ClassHexer");
    EXPECT_EQ(game->getNumUnlocks(), 2);
    EXPECT_EQ(game->getUnlockName(1), "ClassHexer");
    // Two unlocks use indices 0 and 1. The index just past the end and a negative one give an
    // empty name.
    EXPECT_EQ(game->getUnlockName(2), "");
    EXPECT_EQ(game->getUnlockName(-1), "");
}
