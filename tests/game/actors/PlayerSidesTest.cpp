// Whose side a player is on, in a running sample game with AI covenants: whom
// its covenant's treaties let it attack and befriend, the wandering recruit
// it may ask to join, the guards and relics of its house, the partner of an
// adventure that shares its finds, the worlds its covenant won and lost, and
// what the town says of its death and its finds.
#include <vector>

#include "engine/core/RandomSystem.h"
#include "game/actors/Behavior.h"
#include "game/actors/Vendor.h"
#include "game/defs/NpcChat.h"
#include "tests/game/actors/PlayerCovenantFixture.h"

namespace {

class PlayerSidesTest : public PlayerCovenantTest {
protected:
    // A monster of the type standing beside the player.
    Actor* besides(Player* player, const char* type, float dx = 60.0f)
    {
        Position at = player->getPosition();
        at.x += dx;
        return spawnMonster(type, at);
    }
    // A wanderer of the roads, as the spawn system makes one, beside the player.
    Actor* wandererBesides(Player* player)
    {
        Actor* wanderer = gSpawnSystem->createPotentialRecruit(3, kMonsterRarityNormal, true);
        Position at = player->getPosition();
        at.x += 40.0f;
        wanderer->setPosition(at);
        wanderer->setMovePosition(at);
        game->addEntity(wanderer);
        gResourceSystem->waitForAllLoads();
        return wanderer;
    }
    // The lines the town's people queued about something, of every NPC type.
    std::vector<std::string> townTalk() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < game->getNumNpcs(); ++i)
            if (const Actor* npc = game->getNpc(i)) {
                String line;
                if (game->takeDynamicNpcChat(npc->getNpcType(), false, line))
                    lines.push_back(line.c_str());
            }
        return lines;
    }
    // Who stands beside the player in the tables of sides: a wanderer of the
    // roads, a wolf and a quest's captive.
    struct Cast {
        Actor* wanderer;
        Actor* wolf;
        Actor* captive;
    };
    Cast castBesides(Player* player)
    {
        Cast cast{wandererBesides(player), besides(player, "GreyWolf"), besides(player, "NpcRescueWarden", -60.0f)};
        cast.captive->setQuestNpc(true);
        return cast;
    }
    static bool anyHolds(const std::vector<std::string>& lines, const std::string& part)
    {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(PlayerSidesTest, APlayerAttacksWhatItsCovenantIsHostileTo)
{
    Player* player = joinWith({});
    Player* rival = joinWith({}, "The Other Band");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(rival, nullptr);
    PlayerCovenant* own = player->getPlayerCovenant();
    Sentient* hero = ai->getHero();
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(ai->getLifestone(), nullptr);
    Actor* townsman = game->getNpc(0);
    ASSERT_NE(townsman, nullptr);
    const Cast cast = castBesides(player);
    struct Row {
        const char* what;
        Entity* entity;
        bool atPeace;
        bool atWar;
        bool ally = false; // players are allies, whom no creature attacks
    };
    const Row rows[] = {
        {"a rival covenant's hero", hero, false, true},
        {"a rival covenant's lifestone", ai->getLifestone(), false, true},
        {"a rival player's covenant", rival, false, true, true},
        {"the own lifestone", own->getLifestone(), false, false},
        {"a town's NPC", townsman, false, false},
        {"a wanderer of the roads", cast.wanderer, true, true},
        {"a quest's captive", cast.captive, false, false},
        {"a wolf", cast.wolf, true, true},
        {"nothing", nullptr, false, false},
    };
    for (bool war : {false, true}) {
        const CovenantTreaty treaty = war ? kCovenantTreatyWar : kCovenantTreatyPeace;
        game->setTreaty(own->getOwnIndex(), ai->getOwnIndex(), treaty, true);
        game->setTreaty(own->getOwnIndex(), rival->getCovenantIndex(), treaty, true);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (war ? " at war" : " at peace"));
            const bool expected = war ? row.atWar : row.atPeace;
            EXPECT_EQ(player->canAttack(static_cast<const SkillEntity*>(row.entity)), expected);
            // What melee and the areas ask gets the same answer, an ally left out.
            EXPECT_EQ(player->canAttack(row.entity), expected && !row.ally);
        }
    }
    // In a raid as at war: the query of hostile things beside the player finds the rival's hero.
    game->setTreaty(own->getOwnIndex(), ai->getOwnIndex(), kCovenantTreatyRaid, true);
    hero->teleportTo(cast.wolf->getPosition());
    Array<Entity*> hostile;
    game->findEntitiesNear(player, 400.0f, kQueryExcludeNotHostile | kQueryKeepAll, true, hostile);
    EXPECT_GE(hostile.find(hero), 0);
    EXPECT_LT(hostile.find(townsman), 0);
}

TEST_F(PlayerSidesTest, AWandererTheTownLikesMayBeAskedToJoin)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* own = player->getPlayerCovenant();
    const Cast cast = castBesides(player);
    Actor* wanderer = cast.wanderer;
    struct Row {
        const char* what;
        Entity* entity;
        bool atPeace;
        bool atWar;
    };
    const Row rows[] = {
        {"a rival covenant's hero", ai->getHero(), true, false},
        {"a town's NPC", game->getNpc(0), true, true},
        {"a wanderer of the roads", cast.wanderer, true, true},
        {"a quest's captive", cast.captive, true, true},
        {"a wolf", cast.wolf, false, false},
        {"nothing", nullptr, false, false},
    };
    for (bool war : {false, true}) {
        game->setTreaty(own->getOwnIndex(), ai->getOwnIndex(), war ? kCovenantTreatyWar : kCovenantTreatyPeace, true);
        for (const Row& row : rows)
            EXPECT_EQ(player->isFriendlyFaction(row.entity), war ? row.atWar : row.atPeace)
                << row.what << (war ? " at war" : " at peace");
    }

    // Talking to the wanderer makes it the covenant's potential recruit, and asked, it joins.
    standBy(player, wanderer);
    player->setInteraction(5, wanderer->getEntityNumber());
    game->update(0.05f);
    EXPECT_EQ(own->getPotentialRecruit(), wanderer);
    EXPECT_FALSE(player->isAtOwnCovenantNpc());
    run(String::format("recruit %d 0", wanderer->getEntityNumber()), player);
    ASSERT_EQ(own->countRecruits(), 1);
    EXPECT_EQ(wanderer->getCovenantIndex(), own->getOwnIndex());
    // One of the player's own NPCs: the player is at its own covenant's NPC.
    EXPECT_TRUE(player->isAtOwnCovenantNpc());
    player->setInteraction(5, ai->getHero()->getEntityNumber());
    EXPECT_FALSE(player->isAtOwnCovenantNpc());
    player->setInteraction(0, -1);
    EXPECT_FALSE(player->isAtOwnCovenantNpc());
}

TEST_F(PlayerSidesTest, TheHousesGuardsAndRelicsStandWhereThePlayerPutsThem)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* own = player->getPlayerCovenant();
    // Crystals for the guards' upkeep, which the covenant pays when the game steps.
    own->addMoney(100000);
    Inventory* bags = player->getOwnInventory();
    // A free slot of the main bag, and the House bag.
    const int kMain = kInventoryGroupIndexMain;
    ASSERT_EQ(bags->getItem(kMain, 30), nullptr);
    Item* writ = Vendor::makeGuardItem(3);
    ASSERT_TRUE(writ->hasGuardMonster());
    bags->putItem(kMain, 30, writ);

    // Into the House: its guard stands at the slot's post, for the covenant.
    run("moveItem 0 30 24 0", player);
    ASSERT_EQ(bags->getItem(kInventoryGroupIndexHouse, 0), writ);
    Actor* guard = own->getGuard(0);
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->getCovenantIndex(), own->getOwnIndex());
    EXPECT_TRUE(guard->isGuard());
    EXPECT_EQ(guard->getPosition().toVector2(), own->getGuardPost(0).toVector2());
    EXPECT_GT(own->getStats().get(kCovenantStatGuardCosts), 0);
    // To another slot: the guard moves with it.
    run("moveItem 24 0 24 2", player);
    EXPECT_EQ(own->getGuard(0), nullptr);
    ASSERT_NE(own->getGuard(2), nullptr);
    SafePtr<Actor> moved(own->getGuard(2));
    // Taken out: the guard goes.
    run("moveItem 24 2 0 30", player);
    EXPECT_EQ(own->getGuard(2), nullptr);
    EXPECT_FALSE(moved);
    EXPECT_EQ(own->getStats().get(kCovenantStatGuardCosts), 0);
    // A spent writ stands nobody up.
    writ->setBroken(true);
    run("moveItem 0 30 24 1", player);
    EXPECT_EQ(own->getGuard(1), nullptr);

    // A relic on the pedestal of its slot, read where the player keeps it.
    const float taxes = own->getMultiplier(kCovenantMultiplierTypeTaxes);
    bags->putItem(kMain, 31, SpawnSystem::newItem(gDatabase->findEntry("Relic1"), true));
    run("moveItem 0 31 24 4", player);
    ASSERT_NE(bags->getItem(kInventoryGroupIndexHouse, 4), nullptr);
    EXPECT_NE(own->getRelicDisplay(4), nullptr);
    EXPECT_GT(own->getMultiplier(kCovenantMultiplierTypeTaxes), taxes);
    own->updatePowers();
    EXPECT_GT(own->getPower(kCovenantPowerHouse), 0);
    run("moveItem 24 4 0 31", player);
    EXPECT_EQ(own->getRelicDisplay(4), nullptr);
    EXPECT_FLOAT_EQ(own->getMultiplier(kCovenantMultiplierTypeTaxes), taxes);

    // A guard that falls spends its writ in the player's House.
    writ->setBroken(false);
    run("moveItem 24 1 24 3", player);
    ASSERT_NE(own->getGuard(3), nullptr);
    own->getGuard(3)->kill();
    for (int i = 0; i < 3; ++i)
        game->update(0.05f);
    EXPECT_TRUE(writ->broken);
}

TEST_F(PlayerSidesTest, AtRestAGuardFacesItsLifestoneAndTheCovenantsPeopleTurnTheirBacksToIt)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* own = player->getPlayerCovenant();
    own->addMoney(100000);
    player->getOwnInventory()->putItem(kInventoryGroupIndexMain, 30, Vendor::makeGuardItem(3));
    run("moveItem 0 30 24 0", player);
    SafePtr<Actor> guard(own->getGuard(0));
    ASSERT_TRUE(guard);
    // A wanderer taken in and sent home, in no party.
    Actor* wanderer = wandererBesides(player);
    player->recruit(wanderer, false, true);
    ASSERT_EQ(wanderer->getCovenantIndex(), own->getOwnIndex());
    ASSERT_FALSE(wanderer->isInParty());
    // Whole, so that nothing sends it to the lifestone to heal.
    wanderer->setHealth(wanderer->getMaxHealth());
    wanderer->getStats()->set(kCharacterStatPower, wanderer->getStat(kCharacterStatMaxPower));
    const Entity* stone = own->getLifestone();
    ASSERT_NE(stone, nullptr);
    // The player stays at the base, so that its people are awake.
    standBy(player, stone);
    auto resting = [](const Actor* a) {
        const int type = a->getCurrentBehaviorType();
        return type == kActorBehaviorSleep || type == kActorBehaviorIdle;
    };
    auto towards = [&](const Actor* a) { return (stone->getPosition() - a->getPosition()).getDirection(); };
    bool guardSeen = false, wandererSeen = false;
    for (int step = 0; step < 600 && !(guardSeen && wandererSeen); ++step) {
        game->update(0.05f);
        ASSERT_TRUE(guard) << step;
        if (resting(guard.get()) && !guardSeen) {
            guardSeen = true;
            EXPECT_EQ(guard->getDirection(), towards(guard.get()));
        }
        if (resting(wanderer) && !wandererSeen) {
            wandererSeen = true;
            EXPECT_EQ(wanderer->getDirection(), (towards(wanderer) + 4) % 8);
        }
    }
    EXPECT_TRUE(guardSeen) << guard->getCurrentBehaviorType();
    EXPECT_TRUE(wandererSeen) << wanderer->getCurrentBehaviorType();
}

TEST_F(PlayerSidesTest, AnAiPartnerTakesItsShareOfTheFindsAndHalfTheLootFallsToTheWorld)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* own = player->getPlayerCovenant();
    ActorCovenant* partner = dynamic_cast<ActorCovenant*>(game->getCovenant(1));
    ASSERT_NE(partner, nullptr);
    // A body with a relic and a piece of plain cloth in its loot.
    auto body = [&](float dx) {
        Actor* wolf = besides(player, "GreyWolf", dx);
        Inventory* held = wolf->getOwnInventory();
        held->setBagSize(kInventoryGroupIndexLoot, 4);
        held->putItem(kInventoryGroupIndexLoot, 0, SpawnSystem::newItem(gDatabase->findEntry("Relic1"), true));
        wolf->kill();
        game->update(0.05f);
        return wolf;
    };
    auto partnerRelics = [&] {
        int n = 0;
        for (int s = Covenant::kFirstRelicSlot; s < Covenant::kNumHouseSlots; ++s)
            n += partner->getItem(kInventoryGroupIndexHouse, s) ? 1 : 0;
        return n;
    };
    const int relicsBefore = partnerRelics();
    // Alone, the player's loot is its own and all of it may lie in the body.
    EXPECT_FLOAT_EQ(player->getSpawnLootInWorldChance(), 1.0f);
    Actor* first = body(60.0f);
    standBy(player, first);
    player->setInteraction(Player::kInteractionLooting, first->getEntityNumber());
    EXPECT_NE(first->getOwnInventory()->getItem(kInventoryGroupIndexLoot, 0), nullptr);
    EXPECT_EQ(partnerRelics(), relicsBefore);

    own->joinSharedAdventure(partner->getOwnIndex());
    ASSERT_EQ(own->getSharedAdventurePartner(), partner->getOwnIndex());
    EXPECT_FLOAT_EQ(player->getSpawnLootInWorldChance(), 0.5f);
    Actor* second = body(-60.0f);
    standBy(player, second);
    player->setInteraction(Player::kInteractionLooting, second->getEntityNumber());
    EXPECT_EQ(second->getOwnInventory()->getItem(kInventoryGroupIndexLoot, 0), nullptr);
    EXPECT_EQ(partnerRelics(), relicsBefore + 1);
    // Opened again, the body has nothing more for the partner.
    player->setInteraction(0, -1);
    player->setInteraction(Player::kInteractionLooting, second->getEntityNumber());
    EXPECT_EQ(partnerRelics(), relicsBefore + 1);

    run("stopSharedAdventure", player);
    EXPECT_FLOAT_EQ(player->getSpawnLootInWorldChance(), 1.0f);
}

TEST_F(PlayerSidesTest, TheWorldsACovenantWonAndLostAreCounted)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* own = player->getPlayerCovenant();
    link.localPlayer = player->getEntityNumber();
    const Stats& worlds = own->getCovenantStats();
    own->setEliminated(true);
    game->update(0.05f);
    EXPECT_TRUE(game->isGameOver());
    EXPECT_EQ(worlds.get(kCovenantFunStatWorldsLost), 1);
    game->update(0.05f);
    EXPECT_EQ(worlds.get(kCovenantFunStatWorldsLost), 1) << "once";
    own->setEliminated(false);
    game->conquerWorld(true);
    game->conquerWorld(false);
    EXPECT_EQ(worlds.get(kCovenantFunStatWorldsConquered), 1);
    EXPECT_EQ(worlds.get(kCovenantFunStatWorldsAllyWin), 1);
    EXPECT_EQ(worlds.get(kCovenantFunStatWorldsAbandoned), 0);
}

TEST_F(PlayerSidesTest, TheTownTalksOfAPlayersDeathFindsAndLevels)
{
    Player* player = joinWith({}, "Band");
    ASSERT_NE(player, nullptr);
    ASSERT_GT(game->getNumNpcs(), 0);
    RandomSystem::seedStream(0, 5u);
    // Killed by a monster: the town talks of it, the player's name in the line.
    Actor* wolf = besides(player, "GreyWolf");
    player->death(wolf);
    std::vector<std::string> talk = townTalk();
    EXPECT_TRUE(anyHolds(talk, "ChatPlayerDeath")) << talk.size();
    EXPECT_TRUE(anyHolds(talk, "Tessaly"));
    // A rival covenant's member kills without a word from the town.
    for (int i = 0; i < 200; ++i)
        game->update(0.05f);
    ASSERT_TRUE(townTalk().empty()) << "the lines have run out";
    player->resurrect(false);
    player->death(ai->getHero());
    EXPECT_FALSE(anyHolds(townTalk(), "ChatPlayerDeath"));

    // A unique find, once identified, has the town talking of it by name.
    player->resurrect(false);
    Item* find = newItem("Relic1");
    find->rarity = kItemRarityUnique;
    find->clearCachedValues();
    player->onItemIdentified(find);
    talk = townTalk();
    EXPECT_TRUE(anyHolds(talk, "ChatFoundUniqueItem"));
    EXPECT_TRUE(anyHolds(talk, find->getDisplayName(true).c_str()));
    delete find;

    // A level up brings the town's people along.
    const int before = game->getNpc(0)->getStat(kCharacterStatLevel);
    while (player->getStat(kCharacterStatLevel) <= before)
        player->levelUp();
    for (int i = 0; i < game->getNumNpcs(); ++i) {
        if (const Actor* npc = game->getNpc(i)) {
            EXPECT_GE(npc->getStat(kCharacterStatLevel), player->getStat(kCharacterStatLevel)) << i;
        }
    }
}

} // namespace
