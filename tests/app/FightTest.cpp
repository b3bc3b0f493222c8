// A fresh Warden's first fight played as a player plays it, in the application on
// the staged sample at a fixed clock: Tab picks the foe, the hot key of the hot
// bar's first place (the class's first skill, drawn with its picture) strikes
// and the server lands the blows until it falls; the kill
// is counted in the character's fun stats, with the experience it gives.
#include <gtest/gtest.h>

#include <utility>

#include "app/Application.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/SkillClient.h"
#include "client/screens/UISkillSlot.h"
#include "client/screens/UIUseSlot.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "render/GraphicsSystem.h"
#include "tests/app/FightFixture.h"
#include "tests/support/GoldenImage.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

namespace {

class FightTest : public FightFixture {};

TEST_F(FightTest, TabAndTheFirstHotKeyKillAWolfAndTheKillIsCounted)
{
    Player* hero = startFight("Fight", 7);
    ASSERT_NE(hero, nullptr) << "a new game and its player";
    PlayerClient* player = gGameClient->getPlayer();

    // The hot bar's first place holds the class's first skill, with its picture.
    UIMenu* hud = gUISystem->findMenu("HUD");
    ASSERT_NE(hud, nullptr);
    auto* first = dynamic_cast<UIUseSlot*>(hud->findWidget("UseSlot0"));
    ASSERT_NE(first, nullptr);
    auto* held = dynamic_cast<UISkillSlot*>(first->getSlot());
    ASSERT_NE(held, nullptr) << "use slot 0 holds a skill";
    ASSERT_NE(player->getSkill(0, 0), nullptr);
    EXPECT_GT(player->getSkill(0, 0)->getLevel(), 0);
    EXPECT_TRUE(held->isVisible());

    EntityClient* wolf = spawnNear("GreyWolf", 1.0f);
    ASSERT_NE(wolf, nullptr);
    const int number = wolf->getEntityNumber();
    const int kills = hero->getFunStat(kCharacterFunStatKills);
    const auto experience = [player]() {
        return std::pair(player->getStat(kCharacterStatLevel), player->getStat(kCharacterStatXp));
    };
    const auto before = experience();

    // Tab, then the key 1 until the wolf is dead (the clock's minute at most).
    press(15);
    ASSERT_EQ(player->getSelected(), wolf) << "Tab picks the wolf";
    const auto wolfAlive = [number]() { return alive(number); };
    ASSERT_TRUE(wolfAlive());
    for (int i = 0; i < 600 && wolfAlive() && hero->getHealth() > 0; ++i) {
        if (i % 10 == 0)
            press(2);
        else
            step();
    }
    EXPECT_FALSE(wolfAlive()) << "the wolf falls";
    EXPECT_GT(hero->getHealth(), 0) << "the Warden stands";
    for (int i = 0; i < 20; ++i)
        step();
    EXPECT_EQ(hero->getFunStat(kCharacterFunStatKills), kills + 1);
    EXPECT_EQ(player->getFunStats().get(kCharacterFunStatKills), kills + 1) << "the client knows the kill";
    EXPECT_GT(experience(), before) << "the kill gives experience, and the client shows it";
    ASSERT_TRUE(run("exitWithoutSave"));
}

// The first areas beyond the town send their foes in packs and up to a level above a new
// character: four wolves of the woods, then two of the moor's dead. A fresh Warden, Tab and
// the key 1 every second, wins, and the lifestone behind it stands.
TEST_F(FightTest, AFreshWardenBeatsThePacksOfTheFirstAreas)
{
    Player* hero = startFight("Pack", 7);
    ASSERT_NE(hero, nullptr) << "a new game and its player";
    struct Pack {
        const char* kind;
        int count;
        // A straggler of a large pack may hang back: the kills the fight must reach.
        int kills;
    };
    // One after the other, each against the Warden as the last one left it.
    for (const Pack& pack : {Pack{"GreyWolf", 4, 3}, Pack{"BarrowShade", 2, 2}}) {
        SCOPED_TRACE(pack.kind);
        for (int k = 0; k < pack.count; ++k)
            ASSERT_NE(spawnNear(pack.kind, 1.0f + 0.5f * static_cast<float>(k), 2), nullptr);
        const int kills = hero->getFunStat(kCharacterFunStatKills);
        const auto won = [&]() { return hero->getFunStat(kCharacterFunStatKills) >= kills + pack.kills; };
        for (int i = 0; i < 2400 && !won() && hero->getHealth() > 0; ++i) {
            if (i % 20 == 0) {
                press(15);
                press(2);
            } else
                step();
        }
        EXPECT_TRUE(won());
        ASSERT_GT(hero->getHealth(), 0) << "the Warden stands";
        EXPECT_FALSE(gGame->isPaused()) << "the lifestone stands";
    }
    ASSERT_TRUE(run("exitWithoutSave"));
}

// A fallen player is shown the death page; its Rise button, clicked as a player clicks it,
// brings the player back at its covenant's lifestone with part of its health, and the
// page closes.
TEST_F(FightTest, RiseOnTheDeathPageWakesTheFallenPlayerAtItsLifestone)
{
    Player* hero = startFight("Rise", 7);
    ASSERT_NE(hero, nullptr) << "a new game and its player";
    PlayerClient* player = gGameClient->getPlayer();
    PlayerCovenant* covenant = hero->getPlayerCovenant();
    ASSERT_NE(covenant, nullptr);
    const Entity* stone = covenant->getLifestone();
    ASSERT_NE(stone, nullptr);

    // Fallen away from the lifestone, on open ground.
    Position away;
    for (float cells = 12.0f; cells > 2.0f && away.level == -1; cells -= 1.0f)
        for (const Vector2& offset : {Vector2(32.0f * cells, 0.0f), Vector2(0.0f, 32.0f * cells)}) {
            Position at = hero->getPosition() + offset;
            at.snapToGrid();
            if (away.level == -1 && player->canMoveTo(at, 5) &&
                at.getDistanceTo(stone->getPosition()) > hero->getPosition().getDistanceTo(stone->getPosition()))
                away = at;
        }
    ASSERT_NE(away.level, -1);
    hero->teleportTo(away);
    for (int i = 0; i < 5; ++i)
        step();
    hero->setHealth(0);
    UIMenu* page = nullptr;
    for (int i = 0; i < 200 && !((page = gUISystem->findMenu("PlayerDead")) && page->isVisible()); ++i)
        step();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible()) << "the death page opens";
    for (int i = 0; i < 60; ++i)
        step();
    EXPECT_TRUE(hero->isDead()) << "the fallen stay down until they rise";
    const float fallenFromStone = hero->getPosition().getDistanceTo(stone->getPosition());
    // The page as the frame just shown holds it: its heading, its text within the panel, Rise.
    gGraphicsSystem->acquireContext(false);
    golden::Image shot = golden::readBackBuffer(170, gGraphicsSystem->getHeight() - 250, 300, 140);
    gGraphicsSystem->releaseContext();
    EXPECT_TRUE(golden::matchesGolden(shot, "app", "player_dead", golden::within(3)));

    // The Rise button's middle.
    // The window's own place on the display comes off the pointer's.
    int left = 0;
    int top = 0;
    gGraphicsSystem->getWindowPosition(left, top);
    gInputSystem->setMouseFromWindow(320 + left, 222 + top);
    step();
    gInputSystem->mouseButtonEvent(0, true);
    step();
    gInputSystem->mouseButtonEvent(0, false);
    for (int i = 0; i < 60 && hero->isDead(); ++i)
        step();
    ASSERT_FALSE(hero->isDead()) << "Rise wakes the player";
    EXPECT_GT(hero->getHealth(), 0);
    EXPECT_LT(hero->getHealth(), hero->getMaxHealth()) << "with part of its health";
    EXPECT_LT(hero->getPosition().getDistanceTo(stone->getPosition()), fallenFromStone) << "at the lifestone";
    for (int i = 0; i < 20; ++i)
        step();
    EXPECT_FALSE(page->isVisible()) << "the death page closes";
    ASSERT_TRUE(run("exitWithoutSave"));
}

} // namespace
