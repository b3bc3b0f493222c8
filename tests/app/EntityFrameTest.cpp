// One frame of a seeded single-player game in the application, on the real
// graphics system under the offscreen driver and at a fixed clock: the Warden
// and a wounded wolf the server spawned, mirrored from the server's records,
// with their blob shadows, the wolf's health bar and the number of the blow
// the server dealt, the selection marker and the glint of the wolf's idle
// (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/app/entity_frame.actual.tga).
#include <gtest/gtest.h>

#include "app/Application.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/TimerSystem.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/Actor.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Player.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "render/effects/EffectManager.h"
#include "render/effects/Effects.h"
#include "tests/app/StagedApplicationFixture.h"
#include "tests/app/StagedGame.h"
#include "tests/support/GoldenImage.h"

namespace {

// Each frame 50 ms after the last; every load it asked for is waited for, so
// what is drawn never depends on the loader's pace.
class EntityFrameTest : public StagedApplicationTest, protected StagedGame {};

TEST_F(EntityFrameTest, TheWardenAndAWoundedWolfWithShadowsBarNumberMarkerAndTheIdleGlint)
{
    tmp.write("Zornhold/User/user.cfg", "developer 1\nr_width 640\nr_height 480\n");
    startupApplication(nullptr, nullptr);
    installClock();
    setVar("r_shadows", "1");
    ASSERT_TRUE(newProfile("Frame"));
    seed(7);
    ASSERT_TRUE(run("start both 0"));
    for (int i = 0; i < 400 && !entered(); ++i)
        step();
    ASSERT_TRUE(entered());
    PlayerClient* player = gGameClient->getPlayer();
    auto* hero = dynamic_cast<Player*>(gGame->getEntity(player->getEntityNumber()));
    ASSERT_NE(hero, nullptr);

    // A wolf a few cells from the player, on open ground.
    Position spot;
    bool open = false;
    for (const Vector2& offset : {Vector2(64.0f, 0.0f), Vector2(0.0f, 64.0f), Vector2(-64.0f, 0.0f),
                                  Vector2(0.0f, -64.0f), Vector2(64.0f, 64.0f), Vector2(-64.0f, -64.0f)}) {
        spot = hero->getPosition() + offset;
        spot.snapToGrid();
        if ((open = player->canMoveTo(spot, 5)))
            break;
    }
    ASSERT_TRUE(open);
    Actor* wolf = gSpawnSystem->spawnMonsterByEntry(spot, gDatabase->findEntry("GreyWolf"), 1);
    ASSERT_NE(wolf, nullptr);
    const int number = wolf->getEntityNumber();
    EntityClient* mirror = nullptr;
    // A new monster fades in, and a wolf may skulk.
    for (int i = 0;
         i < 200 && (!(mirror = gGameClient->getEntity(number)) || mirror->getAlpha() < 1.0f || mirror->isHidden());
         ++i)
        step();
    ASSERT_NE(mirror, nullptr) << "the wolf reached the client";
    player->setSelected(mirror);
    // The server's blow: its number and the wolf's health reach the client. A wolf first struck
    // slinks off out of sight; it is struck again once it has come out to fight.
    gCombatSystem->damageTarget(hero, wolf, 2, kDamageTypePhysical, false, false);
    for (int i = 0; i < 400 && (i < 2 || mirror->isHidden()); ++i)
        step();
    ASSERT_FALSE(mirror->isHidden()) << "the wolf came out";
    const int health = mirror->getHealth();
    gCombatSystem->damageTarget(hero, wolf, 4, kDamageTypePhysical, false, false);
    for (int i = 0; i < 10 && (mirror->getDamageEvents().empty() || mirror->getHealth() == health); ++i)
        step();
    ASSERT_EQ(gGameClient->getEntity(number), mirror);
    EXPECT_FALSE(mirror->getDamageEvents().empty()) << "the blow's number is shown";
    EXPECT_LT(mirror->getHealth(), health);
    EXPECT_FALSE(mirror->isHidden());
    // The town folk stand idle, each with the glint its idle starts at the head.
    int glints = 0;
    for (const Emitter* emitter : gEffectManager->getEmitters())
        glints += emitter->tagName == "Head" && emitter->active && !emitter->particles.empty() ? 1 : 0;
    EXPECT_GT(glints, 0);

    // The back buffer of the frame just shown, as the screenshot key reads it.
    gGraphicsSystem->acquireContext(false);
    golden::Image shot = golden::readBackBuffer(0, 0, gGraphicsSystem->getWidth(), gGraphicsSystem->getHeight());
    gGraphicsSystem->releaseContext();
    golden::Tolerance tolerance = golden::within(3);
    // The status panel's quest notice blinks.
    tolerance.ignore.push_back({0, 0, 230, 122});
    EXPECT_TRUE(golden::matchesGolden(shot, "app", "entity_frame", tolerance));
    ASSERT_TRUE(run("exitWithoutSave"));
}

} // namespace
