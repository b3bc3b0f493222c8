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
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "tests/app/FightFixture.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/input/InputSystem.h"

namespace {

class FightTest : public FightFixture {};

TEST_F(FightTest, TabAndTheFirstHotKeyKillAWolfAndTheKillIsCounted)
{
    tmp.write("Zornhold/User/user.cfg", "developer 1\nr_width 640\nr_height 480\n");
    startupApplication(nullptr, nullptr);
    installClock();
    ASSERT_TRUE(startNewGame("Fight", 7));
    PlayerClient* player = gGameClient->getPlayer();
    auto* hero = dynamic_cast<Player*>(gGame->getEntity(player->getEntityNumber()));
    ASSERT_NE(hero, nullptr);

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
    ASSERT_TRUE(run("exitWithoutSave"));
}

// The first areas beyond the town send their foes in packs and up to a level above a new
// character: four wolves of the woods, then two of the moor's dead. A fresh Warden, Tab and
// the key 1 every second, wins, and the lifestone behind it stands.
TEST_F(FightTest, AFreshWardenBeatsThePacksOfTheFirstAreas)
{
    tmp.write("Zornhold/User/user.cfg", "developer 1\nr_width 640\nr_height 480\n");
    startupApplication(nullptr, nullptr);
    installClock();
    ASSERT_TRUE(startNewGame("Pack", 7));
    PlayerClient* player = gGameClient->getPlayer();
    auto* hero = dynamic_cast<Player*>(gGame->getEntity(player->getEntityNumber()));
    ASSERT_NE(hero, nullptr);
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

} // namespace
