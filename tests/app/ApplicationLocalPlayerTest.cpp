// The local player entering a single-player game through the application's
// start command, with the game client as the client connection's mirror: the
// real client, server and server game in the application's frame order on the
// staged sample content.
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/UserProfile.h"
#include "engine/commands/CommandSystem.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/Inventory.h"
#include "game/actors/Player.h"
#include "game/defs/ItemBase.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/PathFinder.h"
#include "game/world/World.h"
#include "net/transport/NetDropLog.h"
#include "tests/net/JoinFixture.h"

namespace {

class ApplicationLocalPlayerTest : public JoinTest {
protected:
    void SetUp() override
    {
        JoinTest::SetUp();
        // The game client answers the server's warps.
        services.reset();
        services = std::make_unique<GameServices>(GameServices::defaultContent(), true, std::string(), false);
        GameClient::registerCommands();
        registerApplicationCommands();
        setVar("PlayerName", "Hero");
        setVar("PlayerClass", "ClassWarden");
        setVar("WorldName", "World");
        setVar("NumCovenants", "4");
        setVar("CovenantStartingLevel", "0");
        setVar("CovenantDifficultyLevel", "Normal");
        setVar("WorldDifficultyLevel", "Normal");
    }
    void TearDown() override
    {
        PathFinder::destroy();
        GameClient::destroy();
        JoinTest::TearDown();
    }
    static bool run(const char* line) { return gCommandSystem->execute(line, false, CommandSource::Console); }

    // What the client holds of its player against the server's player.
    static void expectSameAsServer(const PlayerClient& client, const Player& server)
    {
        PlayerClient& p = const_cast<PlayerClient&>(client);
        for (int stat : {kCharacterStatLevel, kCharacterStatXp, kCharacterStatMoney, kCharacterStatStrength,
                         kCharacterStatMovement, kCharacterStatClass, kCharacterStatSkill1, kCharacterStatPower})
            EXPECT_EQ(p.getStatValue(stat), server.getStat(static_cast<CharacterStat>(stat))) << "stat " << stat;
        const Inventory& held = *server.getOwnInventory();
        for (int bag = 0; bag < InventoryBase::kNumBags; ++bag) {
            ASSERT_EQ(p.getBagSize(bag), held.getBagSize(bag)) << "bag " << bag;
            for (int slot = 0; slot < held.getBagSize(bag); ++slot) {
                const ItemBase* a = held.getItem(bag, slot);
                const ItemBase* b = p.getItem(bag, slot);
                ASSERT_EQ(a == nullptr, b == nullptr) << bag << ":" << slot;
                if (a) {
                    EXPECT_EQ(a->getDefinitionIndex(), b->getDefinitionIndex());
                }
            }
        }
        for (int slot = 0; slot < PlayerClient::kNumQuestSlots; ++slot) {
            EXPECT_EQ(client.getQuest(slot)->isActive(), server.getQuest(slot)->isActive());
            EXPECT_EQ(client.getQuest(slot)->definition, server.getQuest(slot)->definition);
        }
    }
};

TEST_F(ApplicationLocalPlayerTest, TheNewcomerEntersWithItsBodyAndMirrorsTheServersPlayerAfterEachCommit)
{
    ASSERT_EQ(gClientSystem->getMirror(), gGameClient);
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    PlayerClient* player = gGameClient->getPlayer();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 40 && !player->getBody(); ++i)
        frame();
    ASSERT_NE(player->getBody(), nullptr) << "the state named the player's entity";
    const auto* server = dynamic_cast<const Player*>(gGame->getEntity(player->getEntityNumber()));
    ASSERT_NE(server, nullptr) << "the body is the server player's entity";
    EXPECT_EQ(server->getEntityName(), "Hero");
    EXPECT_EQ(gClientSystem->getPlayerEntityNumber(), player->getEntityNumber());
    EXPECT_TRUE(gGameClient->isGameStarted());
    // The server warped the newcomer to its start; the client stands there and told it so.
    EXPECT_EQ(player->getPosition().level, server->getPosition().level);
    EXPECT_NEAR(player->getPosition().x, server->getPosition().x, 0.1f);
    EXPECT_NEAR(player->getPosition().y, server->getPosition().y, 0.1f);
    EXPECT_EQ(gClientSystem->getPlayerPosition().level, player->getPosition().level);
    for (int i = 0; i < 10; ++i) {
        frame();
        // The server's step after the send may have moved its numbers on: compare what was sent.
        SCOPED_TRACE(i);
        expectSameAsServer(*player, *server);
    }
    gClientSystem->setAreaEditorActive(true);
    EXPECT_FALSE(gClientSystem->getPlayerPosition().valid);
    gClientSystem->setAreaEditorActive(false);
    ASSERT_TRUE(run("exitWithoutSave"));
    EXPECT_EQ(gGameClient->getPlayer(), nullptr);
    EXPECT_FALSE(gClientSystem->getPlayerPosition().valid);
}

// A world won at the server's first step with the newcomer in it: the win's commands come before the
// state that starts the client's game, and still count.
TEST_F(ApplicationLocalPlayerTest, AWinAtTheFirstStepOfTheGameIsTheClientsWinAsWell)
{
    setVar("NewUserName", "Ann");
    gGameClient->newUser();
    ASSERT_NE(gGameClient->getUserProfile(), nullptr);
    ASSERT_TRUE(run("start both 0"));
    for (int i = 0; i < 100 && gGame->getNumPlayers() == 0; ++i)
        frame();
    ASSERT_EQ(gGame->getNumPlayers(), 1);
    ASSERT_FALSE(gGameClient->isGameStarted());
    gGame->conquerWorld(true);
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    for (int i = 0; i < 20 && !gGameClient->isGameOver(); ++i)
        frame();
    EXPECT_TRUE(gGameClient->isGameStarted());
    EXPECT_TRUE(gGameClient->isGameOver()) << "the adventure won";
    EXPECT_EQ(gGameClient->getRefusedServerTexts(), 0);
    EXPECT_EQ(gGameClient->getUserProfile()->getNumAdventures(), 1);
}

TEST_F(ApplicationLocalPlayerTest, AWalkFromTheStartOnOpenGroundMovesTheClientsPlayerAndTheServersFollows)
{
    // What the application's start and frame add to the network frame: the path
    // finder the walk asks, and the world's update, which loads the requested levels.
    PathFinder::create();
    auto appFrame = [] {
        gWorld->update();
        frame();
    };
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    PlayerClient* player = gGameClient->getPlayer();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 40 && (!player->getBody() || !gWorld->isLevelLoaded(player->getPosition().level)); ++i)
        appFrame();
    ASSERT_NE(player->getBody(), nullptr);
    ASSERT_TRUE(gWorld->isLevelLoaded(player->getPosition().level));
    const auto* server = dynamic_cast<const Player*>(gGame->getEntity(player->getEntityNumber()));
    ASSERT_NE(server, nullptr);
    Position start(player->getPosition());
    start.snapToGrid();
    EXPECT_FALSE(gWorld->isBlockedAt(start)) << "the server placed the player on open ground";

    // A few cells away, on open ground no solid entity holds.
    const Position from(server->getPosition());
    Position goal;
    bool found = false;
    for (const Vector2& step : {Vector2(-48.0f, 0.0f), Vector2(0.0f, -48.0f), Vector2(48.0f, 0.0f),
                                Vector2(0.0f, 48.0f), Vector2(-48.0f, -48.0f), Vector2(48.0f, -48.0f)}) {
        goal = from + step;
        goal.snapToGrid();
        if ((found = player->canMoveTo(goal, 5)))
            break;
    }
    ASSERT_TRUE(found) << "open ground near the start";
    player->walkTo(goal);
    bool arrived = false;
    for (int i = 0; i < 100 && !arrived; ++i) {
        appFrame();
        arrived = (server->getPosition() - goal).length() < 4.0f && (player->getPosition() - goal).length() < 4.0f;
    }
    EXPECT_TRUE(arrived) << "client " << player->getPosition().x << ", " << player->getPosition().y << " server "
                         << server->getPosition().x << ", " << server->getPosition().y << " goal " << goal.x << ", "
                         << goal.y;
    const Vector2 moved = server->getPosition() - from;
    const Vector2 wanted = goal - from;
    EXPECT_NEAR(moved.x, wanted.x, 4.0f);
    EXPECT_NEAR(moved.y, wanted.y, 4.0f);
    ASSERT_TRUE(run("exitWithoutSave"));
}

// A host that leaves its networked game from the game menu: the states its server sent before
// the end are still on their way to the host's own client, which reads none of them as damaged.
TEST_F(ApplicationLocalPlayerTest, AHostLeavingItsNetworkedGameReadsNoStateOfItAsDamaged)
{
    setVar("PortServer", std::to_string(GameServices::findFreePort()));
    setVar("PortClient", std::to_string(GameServices::findFreePort()));
    ASSERT_TRUE(run("startServer"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined));
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    const NetDropLog& drops = gClientSystem->getConnection().getDropLog();
    for (int leaveAfter = 0; leaveAfter < 3; ++leaveAfter) {
        SCOPED_TRACE(leaveAfter);
        frames(10 + leaveAfter);
        ASSERT_EQ(drops.getCount(NetDrop::Body), 0);
        // Each frame ends with the server's state sent, so the game ends before the client reads it.
        ASSERT_TRUE(run("exitWithoutSave"));
        frames(10);
        EXPECT_EQ(drops.getCount(NetDrop::Body), 0) << "a state of the ended game read as damaged";
        EXPECT_EQ(gGameClient->getPlayer(), nullptr);
        ASSERT_TRUE(run("start both 0"));
        ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    }
}

TEST_F(ApplicationLocalPlayerTest, AClickOnAWolfSelectsItAndThePlayerWalksUpAndFightsItToItsDeath)
{
    // The application's start steps that the network frame leaves out.
    PathFinder::create();
    SpawnSystem::create();
    gSpawnSystem->loadSettings();
    auto appFrame = [] {
        gWorld->update();
        frame();
    };
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    PlayerClient* player = gGameClient->getPlayer();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 40 && (!player->getBody() || !gWorld->isLevelLoaded(player->getPosition().level)); ++i)
        appFrame();
    ASSERT_NE(player->getBody(), nullptr);
    auto* hero = dynamic_cast<Player*>(gGame->getEntity(player->getEntityNumber()));
    ASSERT_NE(hero, nullptr);

    // A weak wolf a few cells away on open ground.
    const Position from(hero->getPosition());
    Position spot;
    bool found = false;
    for (const Vector2& step : {Vector2(64.0f, 0.0f), Vector2(0.0f, 64.0f), Vector2(-64.0f, 0.0f),
                                Vector2(0.0f, -64.0f), Vector2(64.0f, 64.0f), Vector2(-64.0f, -64.0f)}) {
        spot = from + step;
        spot.snapToGrid();
        if ((found = player->canMoveTo(spot, 5)))
            break;
    }
    ASSERT_TRUE(found);
    Actor* wolf = gSpawnSystem->spawnMonsterByEntry(spot, gDatabase->findEntry("GreyWolf"), 1);
    ASSERT_NE(wolf, nullptr);
    const int number = wolf->getEntityNumber();
    // One blow fells it. The warden's first skill asks for Resolve, which a
    // fresh warden has none of; it is given what the blow costs.
    wolf->setMaxHealth(3);
    wolf->setHealth(3);
    hero->getStats()->set(kCharacterStatPower, 50);
    EntityClient* mirror = nullptr;
    // A new monster fades in, and a wolf may skulk: a pick takes it whole and in sight.
    for (int i = 0; i < 200 && (!(mirror = gGameClient->getEntity(number)) || mirror->getAlpha() < 1.0f ||
                                mirror->isHidden() || player->getStatValue(kCharacterStatPower) < 50);
         ++i)
        appFrame();
    ASSERT_NE(mirror, nullptr) << "the wolf reached the client";

    // The left click at the wolf's point on the screen.
    const Vector2 at = gClientSystem->worldToScreen(mirror->getPosition(), true);
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    EXPECT_EQ(gGameClient->pickEntity(x, y, player->getPickExclusion()), mirror);
    gClientSystem->buttonPress(0, true, x, y);
    gClientSystem->buttonPress(0, false, x, y);
    EXPECT_EQ(player->getSelected(), mirror);
    EXPECT_EQ(player->getAction(), 2) << "an attack, approaching while out of reach";

    // A blow may miss, and the wolf may skulk away: the player clicks again, as a player would.
    bool damaged = false, texts = false, gone = false;
    for (int i = 0; i < 600 && !gone; ++i) {
        if (i % 40 == 39 && !damaged)
            if (EntityClient* seen = gGameClient->getEntity(number); seen && !seen->isDead() && !seen->isHidden()) {
                const Vector2 again = gClientSystem->worldToScreen(seen->getPosition(), true);
                gClientSystem->buttonPress(0, true, static_cast<int>(again.x), static_cast<int>(again.y));
                gClientSystem->buttonPress(0, false, static_cast<int>(again.x), static_cast<int>(again.y));
            }
        appFrame();
        if (gGame->getEntity(number) != wolf || wolf->getHealth() < 3)
            damaged = true;
        if (EntityClient* seen = gGameClient->getEntity(number))
            texts = texts || !seen->getDamageEvents().empty();
        gone = gGameClient->getEntity(number) == nullptr;
    }
    EXPECT_TRUE(damaged) << "the server's wolf was hurt";
    EXPECT_TRUE(texts) << "its damage texts reached the client";
    EXPECT_TRUE(gone) << "the dead wolf left the mirror";
    EXPECT_FALSE(hero->isDead());
    ASSERT_TRUE(run("exitWithoutSave"));
    SpawnSystem::destroy();
}

TEST_F(ApplicationLocalPlayerTest, PickingTakesThePriorityThenTheNearerCentreThenTheLowerSlot)
{
    SpawnSystem::create();
    gSpawnSystem->loadSettings();
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    PlayerClient* player = gGameClient->getPlayer();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 40 && !player->getBody(); ++i)
        frame();
    const auto* hero = dynamic_cast<const Player*>(gGame->getEntity(player->getEntityNumber()));
    ASSERT_NE(hero, nullptr);
    const Position spot = hero->getPosition() + Vector2(96.0f, 96.0f);
    int numbers[3] = {};
    for (int& n : numbers) {
        Actor* wolf = gSpawnSystem->spawnMonsterByEntry(spot, gDatabase->findEntry("GreyWolf"), 1);
        ASSERT_NE(wolf, nullptr);
        n = wolf->getEntityNumber();
    }
    EntityClient* wolves[3] = {};
    for (int i = 0; i < 100; ++i) {
        frame();
        bool whole = true;
        for (int k = 0; k < 3; ++k) {
            wolves[k] = gGameClient->getEntity(numbers[k]);
            whole = whole && wolves[k] && wolves[k]->getAlpha() >= 1.0f;
        }
        if (whole)
            break;
    }
    for (EntityClient* w : wolves)
        ASSERT_NE(w, nullptr);
    // Placed by hand on the client where no other entity stands near: the pick is the client's own.
    Position clear;
    bool found = false;
    for (int r = 4; r <= 8 && !found; ++r)
        for (Direction k = 0; k < 8 && !found; ++k) {
            clear = Position(hero->getPosition()) + Math::directionToVector2(k) * (32.0f * static_cast<float>(r));
            found = true;
            for (int n = 0; n < GameClient::kEntitySlots && found; ++n)
                if (const EntityClient* e = gGameClient->getEntity(n))
                    found = e == wolves[0] || e == wolves[1] || e == wolves[2] ||
                            (Position(e->getPosition()) - clear).length() > 96.0f;
        }
    ASSERT_TRUE(found) << "no clear ground near the start";
    // In sight, at the same frame of the same animation: equal rectangles where they stand alike.
    for (EntityClient* w : wolves) {
        w->setStateFlags(0);
        w->stopAnimation();
        w->setAnimationTime(0.0f);
    }
    wolves[0]->setPosition(clear);
    wolves[1]->setPosition(clear);
    wolves[2]->setPosition(clear + Vector2(8.0f, 0.0f));
    // The middle of the entity's pick rectangle.
    auto screen = [](const EntityClient* e) {
        Vector2 bottomLeft, topRight;
        gGameClient->getScreenRect(e, bottomLeft, topRight);
        return std::pair<int, int>(static_cast<int>(std::lround((bottomLeft.x + topRight.x) * 0.5f)),
                                   static_cast<int>(std::lround((bottomLeft.y + topRight.y) * 0.5f)));
    };
    const auto [x0, y0] = screen(wolves[0]);
    const auto [x2, y2] = screen(wolves[2]);
    EntityClient* lower = numbers[0] < numbers[1] ? wolves[0] : wolves[1];
    EXPECT_EQ(gGameClient->pickEntity(x0, y0, player), lower) << "equal centres: the lower slot";
    EXPECT_EQ(gGameClient->pickEntity(x2, y2, player), wolves[2]) << "the nearer centre";
    lower->setAlpha(0.0f);
    EXPECT_EQ(gGameClient->pickEntity(x0, y0, player), lower == wolves[0] ? wolves[1] : wolves[0])
        << "no priority, no pick";
    EXPECT_EQ(gGameClient->pickEntity(x0 + 200, y0, player), nullptr);

    // An auto-attack out of reach sends nothing and waits; a skill on the self goes at once.
    gClientSystem->getConnection().reset();
    player->getStats()->set(kCharacterStatPower, 50);
    player->select(wolves[2], true);
    player->useSkill(0, 0, wolves[2]);
    EXPECT_TRUE(gClientSystem->getConnection().getQueue().empty());
    EXPECT_TRUE(player->hasPendingSkill());
    EXPECT_EQ(player->getAction(), 2);
    player->useSkill(1, 1, nullptr);
    const Position mouse = gClientSystem->screenToWorld(0, 0, true);
    ASSERT_EQ(gClientSystem->getConnection().getQueue().size(), 1u);
    EXPECT_EQ(gClientSystem->getConnection().getQueue().front().text,
              String::format("useSkill 1 1 -1 %d %f %f", mouse.level, mouse.x, mouse.y));
    ASSERT_TRUE(run("exitWithoutSave"));
    SpawnSystem::destroy();
}

TEST_F(ApplicationLocalPlayerTest, APickAnswersAsTheRectanglesDoAtEveryPointAndZoom)
{
    ASSERT_TRUE(run("start both 0"));
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    PlayerClient* player = gGameClient->getPlayer();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 40; ++i)
        frame();
    // Every slot's rectangle, action and priority, as the pick's rules read them:
    // of the rectangles holding the point, the highest priority, then the
    // nearest centre, then the lowest slot.
    auto expected = [&](int x, int y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        std::vector<std::tuple<float, float, int>> holding; // priority, minus the squared distance, minus the slot
        for (int n = 0; n < GameClient::kEntitySlots; ++n) {
            const EntityClient* e = gGameClient->getEntity(n);
            if (!e || e == player || n == player->getEntityNumber() || e->getActionType(false, false) == 0 ||
                !(e->getMarkerAlpha() > 0.0f))
                continue;
            Vector2 low, high;
            gGameClient->getScreenRect(e, low, high);
            if (fx < low.x || fx > high.x || fy < high.y || fy > low.y)
                continue;
            const Vector2 off((low.x + high.x) * 0.5f - fx, (low.y + high.y) * 0.5f - fy);
            holding.emplace_back(e->getMarkerAlpha(), -(off.x * off.x + off.y * off.y), -n);
        }
        return holding.empty()
                   ? nullptr
                   : gGameClient->getEntity(-std::get<2>(*std::max_element(holding.begin(), holding.end())));
    };
    // The camera as the graphics system would report it: zoomed in and out, tilted, wide.
    static float sZoom = 1.0f, sHeightFactor = 1.41421f, sWidescreen = 1.0f;
    ClientSystem::FrameServices camera;
    camera.getViewScale = [](float& zoom, float& heightFactor, float& widescreen) {
        zoom = sZoom;
        heightFactor = sHeightFactor;
        widescreen = sWidescreen;
    };
    gClientSystem->setFrameServices(camera);
    struct View {
        float zoom, heightFactor, widescreen;
    };
    for (const View& view : {View{1.0f, 1.41421f, 1.0f}, View{0.6f, 1.41421f, 1.0f}, View{1.4f, 1.2f, 1.33333f},
                             View{0.83f, 1.7f, 1.25f}}) {
        sZoom = view.zoom;
        sHeightFactor = view.heightFactor;
        sWidescreen = view.widescreen;
        SCOPED_TRACE(testing::Message() << view.zoom << " " << view.heightFactor << " " << view.widescreen);
        // A lattice over the screen, and the points just inside and outside each rectangle's edges.
        std::vector<std::pair<int, int>> points;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4)
                points.emplace_back(x, y);
        for (int n = 0; n < GameClient::kEntitySlots; ++n)
            if (const EntityClient* e = gGameClient->getEntity(n)) {
                Vector2 bottomLeft, topRight;
                gGameClient->getScreenRect(e, bottomLeft, topRight);
                const int xs[] = {static_cast<int>(std::ceil(bottomLeft.x)), static_cast<int>(std::floor(topRight.x))};
                const int ys[] = {static_cast<int>(std::ceil(topRight.y)), static_cast<int>(std::floor(bottomLeft.y))};
                for (int x : xs)
                    for (int y : ys)
                        for (int d : {-1, 0, 1})
                            points.emplace_back(x + d, y + d);
            }
        int wrong = 0, picked = 0;
        for (const auto& point : points) {
            EntityClient* got = gGameClient->pickEntity(point.first, point.second, player);
            wrong += got != expected(point.first, point.second);
            picked += got != nullptr;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(picked, 0) << "nothing to point at near the start";
    }
    gClientSystem->setFrameServices(ClientSystem::FrameServices());
    ASSERT_TRUE(run("exitWithoutSave"));
}

} // namespace
