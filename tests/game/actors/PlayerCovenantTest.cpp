// The player's covenant in a running sample game: a client joins with its
// covenant's section and a character, the covenant builds its base and takes
// its recruits, answers offers with texts to the client, raids an AI covenant
// through a raid gate, and lets its player travel by gates.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Gate.h"
#include "game/actors/PlayerCovenant.h"
#include "game/actors/Recruit.h"
#include "tests/game/actors/PlayerCovenantFixture.h"

namespace {

TEST_F(PlayerCovenantTest, AJoinBuildsTheBaseAndTakesTheSection)
{
    ReportCapture capture;
    Player* player = joinWith({{0, "GreyWolf"}, {2, "GreyWolf"}}, "Band \"of\"\x01 the Vale with a name far too long");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(capture.errors().empty()) << (capture.errors().empty() ? String() : capture.errors()[0]);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    ASSERT_NE(covenant, nullptr);
    EXPECT_EQ(covenant->getPlayer(), player);
    EXPECT_EQ(covenant->getHero(), player);
    EXPECT_TRUE(covenant->playerControlled());
    // The name as a character's: no quotes or controls, at most 32 bytes.
    EXPECT_EQ(covenant->getOwnName(), Player::cleanName("Band \"of\"\x01 the Vale with a name far too long"));
    EXPECT_LE(covenant->getOwnName().size(), 32u);
    const int own = covenant->getOwnIndex();
    for (const char* entry :
         {"ObjectCovenantStash", "ObjectBookshelf", "ObjectPlayerStash", "ObjectLifestone", "ObjectGate"})
        EXPECT_EQ(countWithCovenant(own, entry), 1) << entry;
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(covenant->getPedestal(i), nullptr) << i;
    // The lifestone stands at the start tile and is the covenant's home.
    int x = 0;
    int y = 0;
    gGameDefinitions->getStartTile(x, y);
    ASSERT_NE(covenant->getLifestone(), nullptr);
    Position stone(0, Vector2(static_cast<float>(x) * gGameDefinitions->getTileSize(),
                              static_cast<float>(y) * gGameDefinitions->getTileSize()));
    stone.snapToGrid();
    EXPECT_EQ(covenant->getLifestone()->getPosition().x, stone.x);
    EXPECT_EQ(covenant->getPosition().x, stone.x);
    ASSERT_NE(covenant->getHomeGate(), nullptr);
    EXPECT_GT(covenant->getHomeGate()->getPosition().x, stone.x);
    // When the level becomes active, a player standing in the stone moves clear; the stone keeps its home.
    Entity* lifestone = covenant->getLifestone();
    player->setPosition(stone + Vector2(0.0f, -gGameDefinitions->getTileSize()));
    player->setMovePosition(player->getPosition());
    ASSERT_FALSE(game->isPositionFree(player->getPosition(), player, 7));
    game->relocateStuckEntities(stone.level);
    EXPECT_EQ(lifestone->getPosition().x, stone.x);
    EXPECT_EQ(lifestone->getPosition().y, stone.y);
    EXPECT_TRUE(game->isPositionFree(player->getPosition(), player, 7));
    // A new covenant's stash starts with its bag.
    const ItemBase* bag = covenant->getInventory()->getItem(kInventoryGroupIndexStash, 0);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->getDefinition()->getName(), "Bag1");
    // The two recruits stand near home, in their slots.
    EXPECT_EQ(covenant->countRecruits(), 2);
    EXPECT_EQ(covenant->getNumRecruits(), 3);
    for (int slot : {0, 2}) {
        Actor* actor = covenant->getRecruitEntity(slot);
        ASSERT_NE(actor, nullptr) << slot;
        EXPECT_EQ(actor->getCovenantIndex(), own);
        EXPECT_LT(actor->getPosition().getDistanceTo(covenant->getPosition()), 300.0f);
    }
    // A new character in this world: the covenant starts the world afresh.
    EXPECT_EQ(covenant->getMoney(), 0);
}

TEST_F(PlayerCovenantTest, HostileJoinDataIsRefusedOrTrimmedAndLeavesNothingBehind)
{
    const int max = gGameDefinitions->getMaxRecruits();
    ASSERT_EQ(max, 4);
    struct Case {
        const char* what;
        std::vector<JoinRecruit> recruits;
        bool taken;
        int recruitsLeft;
    };
    const Case cases[] = {
        {"more records than slots",
         {{0, "GreyWolf"}, {1, "GreyWolf"}, {2, "GreyWolf"}, {3, "GreyWolf"}, {0, "GreyWolf"}},
         false,
         0},
        {"a slot outside the covenant", {{7, "GreyWolf"}, {-1, "GreyWolf"}, {1, "GreyWolf"}}, true, 1},
        {"a repeated slot: the later record stands", {{1, "GreyWolf"}, {1, "BarrowSkeleton"}}, true, 1},
        {"a monster type the game does not know", {{0, "ArmingSword"}, {1, "GreyWolf"}}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int covenantsBefore = countNonNullCovenants();
        PackedData s;
        s.packed = true;
        s.setQuiet(true);
        writeCovenant(s, "Raiders", c.recruits);
        writeNewCharacter(s, "Tessaly", classIndex("ClassWarden"));
        s.rewind();
        const int nextIndex = game->getNumCovenants();
        Player* player = game->createJoiningPlayer(s);
        EXPECT_EQ(player != nullptr, c.taken);
        if (!player) {
            EXPECT_EQ(countNonNullCovenants(), covenantsBefore);
            EXPECT_EQ(countWithCovenant(nextIndex), 0);
            continue;
        }
        PlayerCovenant* covenant = player->getPlayerCovenant();
        ASSERT_NE(covenant, nullptr);
        EXPECT_EQ(covenant->countRecruits(), c.recruitsLeft);
        // Every recruit actor of the covenant belongs to a record: none was left over.
        int actors = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (const auto* a = dynamic_cast<const Actor*>(game->getEntity(i));
                a && a->getCovenantIndex() == covenant->getOwnIndex())
                ++actors;
        EXPECT_EQ(actors, c.recruitsLeft);
        if (std::string(c.what).find("repeated") != std::string::npos) {
            EXPECT_EQ(covenant->getRecruit(1)->monsterType, monsterTypeIndex("BarrowSkeleton"));
        }
        player->leaveCovenant();
        game->removePlayerCovenant(covenant, false);
        game->deleteEntity(player, true);
    }
    // A section cut short anywhere is refused whole.
    PackedData full;
    full.packed = true;
    writeCovenant(full, "Raiders", {{0, "GreyWolf"}});
    for (int cut : {1, 8, full.getSize() / 2, full.getSize() - 1}) {
        SCOPED_TRACE(cut);
        PackedData s;
        s.packed = true;
        s.setQuiet(true);
        s.writeBytes(full.getData(), cut);
        s.rewind();
        const int covenantsBefore = countNonNullCovenants();
        EXPECT_EQ(game->createJoiningPlayer(s), nullptr);
        EXPECT_EQ(countNonNullCovenants(), covenantsBefore);
    }
}

TEST_F(PlayerCovenantTest, RelationChangesAreShownWithTheirDecimals)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    const String name = game->getCovenantName(ai->getOwnIndex());
    struct Case {
        float delta;
        const char* shown; // empty: nothing sent
    };
    const Case cases[] = {{0.0f, ""},      {0.5f, "+0.5"},   {1.5f, "+1.5"},
                          {-2.0f, "-2.0"}, {0.05f, "+0.05"}, {0.0005f, "+0.001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        link.commands.clear();
        covenant->onRelationChangedBy(ai->getOwnIndex(), c.delta);
        const std::vector<std::string> sent = commandsOf(player);
        if (!*c.shown) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], std::string("msg 6 \"") + c.shown + " $$relation$$ (" + name.c_str() + ")\"");
    }
    // An eliminated or missing covenant says nothing.
    link.commands.clear();
    covenant->onRelationChangedBy(31, 1.0f);
    EXPECT_TRUE(commandsOf(player).empty());
}

TEST_F(PlayerCovenantTest, OffersAndAnswersReachTheClientInOrder)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    const int other = ai->getOwnIndex();
    TradeOffer offer;
    offer.kind = kTradeOfferCounterRequest;
    offer.items.push_back({kTradeSideOffering, kTradeTypeCrystals, 40});
    offer.items.push_back({kTradeSideReceiving, kTradeTypeGold, 7});
    const std::string offerText = "offerToPlayer 3 " + std::to_string(other) + " 0 8 40 1 6 7";
    const std::string good = "dipRes 2 " + std::to_string(other);
    // OfferGood to a request: the filled-in offer, then the answer.
    covenant->receiveTradeResponse(other, offer, false, kCovenantResponseOfferGood);
    EXPECT_EQ(commandsOf(player), (std::vector<std::string>{offerText, good}));
    // The same answer to a plain trade is only the answer.
    link.commands.clear();
    offer.kind = kTradeOfferTrade;
    covenant->receiveTradeResponse(other, offer, false, kCovenantResponseOfferGood);
    EXPECT_EQ(commandsOf(player), (std::vector<std::string>{good}));
    // An accepted offer is carried out before the answer goes.
    link.commands.clear();
    covenant->addMoney(100);
    const int before = covenant->getMoney();
    const int aiBefore = ai->getMoney();
    TradeOffer gift;
    gift.kind = kTradeOfferGift;
    gift.items.push_back({kTradeSideOffering, kTradeTypeCrystals, 30});
    covenant->receiveTradeResponse(other, gift, true, kCovenantResponseGiftAccepted);
    EXPECT_EQ(covenant->getMoney(), before - 30);
    EXPECT_EQ(ai->getMoney(), aiBefore + 30);
    EXPECT_EQ(commandsOf(player).back(), "dipRes 20 " + std::to_string(other));
    // Diplomacy answers and expired offers.
    link.commands.clear();
    covenant->receiveDiplomacyResponse(other, kCovenantResponseDontWant);
    covenant->onOfferExpired(other);
    EXPECT_EQ(commandsOf(player), (std::vector<std::string>{"dipRes 19 " + std::to_string(other),
                                                            "offerExpired " + std::to_string(other)}));
}

TEST_F(PlayerCovenantTest, ItemsComeFromThePlayersOwnBagsAndGoToItsFeet)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    // A covenant without recruits counts its player alone.
    EXPECT_EQ(covenant->getNumRecruits(), 1);
    Item* sword = newItem("ArmingSword");
    ASSERT_NE(sword, nullptr);
    // Into the first free slot: a starting item may hold slot 0.
    Inventory* held = player->getOwnInventory();
    int free = 0;
    while (held->getItem(kInventoryGroupIndexMain, free))
        ++free;
    held->putItem(kInventoryGroupIndexMain, free, sword);
    EXPECT_EQ(covenant->getTradeItem(kInventoryGroupIndexMain, free), sword);
    // The views of another's bags are never the player's to trade.
    for (int bag = kInventoryGroupIndexLoot; bag <= kInventoryGroupIndexLootBag8; ++bag)
        EXPECT_EQ(covenant->getTradeItem(bag, 0), nullptr) << bag;
    // With every slot full, a received item lies at the player's feet.
    Inventory* inventory = player->getOwnInventory();
    for (int bag = 0; bag < inventory->getNumBags(); ++bag)
        for (int slot = 0; slot < inventory->getBagSize(bag); ++slot)
            if (!inventory->getItem(bag, slot) && !inventory->isBagBorrowed(bag))
                inventory->putItem(bag, slot, newItem("TravellersPack"));
    Item* given = newItem("GuardWrit");
    ASSERT_TRUE(covenant->giveItem(given));
    ASSERT_NE(given->getGround(), nullptr);
    EXPECT_LT(given->getGround()->getPosition().getDistanceTo(player->getPosition()), 200.0f);
}

TEST_F(PlayerCovenantTest, ARaidStartsOnArrivalBelow300AndStopRaidBringsEveryoneHome)
{
    Player* player = joinWith({{0, "GreyWolf"}, {1, "GreyWolf"}});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    const int own = covenant->getOwnIndex();
    const int target = ai->getOwnIndex();
    const CovenantTreaty before = ai->getTreaty(own);
    // Slots outside the covenant and the own covenant as a target are the client's mistakes.
    run(String::format("Raid %d", own), player);
    EXPECT_EQ(covenant->getRaidingCovenant(), -1);
    run(String::format("Raid %d 0 9 -1 1", target), player);
    EXPECT_EQ(covenant->getRaidingCovenant(), target);
    EXPECT_FALSE(covenant->hasRaidStarted());
    EXPECT_EQ(ai->getTreaty(own), before);
    EXPECT_EQ(player->getNumFollowers(), 2);
    // A raid gate where a player gate is refused: the town allows none.
    player->createGates(player->getPosition(), false, false);
    EXPECT_TRUE(received(player, "msg 4 \"$$CantCreateGateHere$$\""));
    EXPECT_EQ(player->getGate(false, 0), nullptr);
    Entity* raidGate = player->getGate(true, 0);
    ASSERT_NE(raidGate, nullptr);
    ASSERT_NE(player->getGate(true, 1), nullptr);
    EXPECT_LT(raidGate->getPosition().getDistanceTo(ai->getLifestoneApproach()), 300.0f);
    EXPECT_LT(player->getGate(true, 1)->getPosition().getDistanceTo(covenant->getHomeGate()->getPosition()), 300.0f);
    // Through the gate near home, and the step after arrival starts the raid.
    standBy(player, player->getGate(true, 1));
    static_cast<Gate*>(player->getGate(true, 1))->use(player);
    player->confirmWarp(player->getWarpPosition());
    // Exactly 300 from the target's home is not there yet; 299.9 is.
    Position far = ai->getPosition();
    far.x += 300.0f;
    player->setPosition(far);
    game->update(0.05f);
    EXPECT_FALSE(covenant->hasRaidStarted());
    far.x -= 0.1f;
    player->setPosition(far);
    link.commands.clear();
    game->update(0.05f);
    EXPECT_TRUE(covenant->hasRaidStarted());
    EXPECT_EQ(ai->getTreaty(own), kCovenantTreatyRaid);
    EXPECT_EQ(covenant->getTreaty(target), kCovenantTreatyRaid);
    EXPECT_GE(countSounds("Sounds/startedRaid.ogg"), 1);
    int alive = 0;
    int dead = 0;
    covenant->getRaidPartyStatus(alive, dead);
    EXPECT_EQ(alive, 2);
    EXPECT_TRUE(covenant->isInRaidParty(covenant->getRecruitEntity(0)));
    // Stopping brings everyone home and takes the raid gates away.
    run("stopRaid", player);
    EXPECT_EQ(covenant->getRaidingCovenant(), -1);
    EXPECT_EQ(player->getFunStat(kCharacterFunStatRaidsOffensiveTotal), 1);
    EXPECT_EQ(player->getGate(true, 0), nullptr);
    EXPECT_EQ(player->getRaidGatePosition().level, -1);
    EXPECT_EQ(player->getNumFollowers(), 0);
    for (int slot : {0, 1})
        EXPECT_LT(covenant->getRecruitEntity(slot)->getPosition().getDistanceTo(covenant->getPosition()), 300.0f);
    EXPECT_LT(player->getWarpPosition().getDistanceTo(covenant->getPosition()), 300.0f);
    // A second stop has no raid to count.
    run("stopRaid", player);
    EXPECT_EQ(player->getFunStat(kCharacterFunStatRaidsOffensiveTotal), 1);
}

TEST_F(PlayerCovenantTest, AdventuringTogetherIsRefusedDuringARaidAndEndsFromEitherSide)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    const int own = covenant->getOwnIndex();
    ActorCovenant* other = dynamic_cast<ActorCovenant*>(game->getCovenant(1));
    ASSERT_NE(other, nullptr);
    // While the other covenant raids a third, no shared adventure.
    other->setRaidingCovenant(ai->getOwnIndex());
    other->setTreaty(ai->getOwnIndex(), kCovenantTreatyRaid);
    covenant->joinSharedAdventure(other->getOwnIndex());
    EXPECT_TRUE(received(player, "msg 2 \"$$CantAdventureTogetherDuringRaids$$\""));
    EXPECT_EQ(covenant->getSharedAdventurePartner(), -1);
    other->setRaidingCovenant(-1);
    other->setTreaty(ai->getOwnIndex(), kCovenantTreatyPeace);
    covenant->joinSharedAdventure(other->getOwnIndex());
    EXPECT_EQ(covenant->getSharedAdventurePartner(), other->getOwnIndex());
    EXPECT_EQ(other->getSharedAdventurePartner(), own);
    EXPECT_EQ(other->getHero()->getLeader(), player);
    // The player ends it: both sides let go.
    run("stopSharedAdventure", player);
    EXPECT_EQ(covenant->getSharedAdventurePartner(), -1);
    EXPECT_EQ(other->getSharedAdventurePartner(), -1);
    EXPECT_EQ(player->getNumFollowers(), 0);
}

TEST_F(PlayerCovenantTest, RecruitingNeedsThePotentialRecruitWithinReach)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    // A monster far away is no potential recruit.
    Actor* wolf = spawnMonster("GreyWolf", Position(0, Vector2(900.0f, 900.0f)));
    run(String::format("recruit %d 1", wolf->getEntityNumber()), player);
    EXPECT_EQ(covenant->countRecruits(), 0);
    // Kicking out or removing what is not the player's own does nothing.
    run("kickout 3", player);
    run(String::format("removeNpc %d", wolf->getEntityNumber()), player);
    EXPECT_EQ(wolf->getCovenantIndex(), -1);
    // A loner takes nobody.
    player->setQuestBit(Player::kSolvedBitLoner, true);
    player->recruit(wolf, false, true);
    EXPECT_TRUE(received(player, "msg 4 \"$$LonerChallengeWarning$$\""));
    player->setQuestBit(Player::kSolvedBitLoner, false);
    // A quest's recruit joins, sent home, with the sound.
    player->recruit(wolf, false, true);
    EXPECT_EQ(covenant->countRecruits(), 1);
    EXPECT_EQ(wolf->getCovenantIndex(), covenant->getOwnIndex());
    EXPECT_EQ(countSounds("Sounds/newRecruit.ogg"), 1);
    // Invited, it follows; kicked out, it goes.
    run("invite 0", player);
    EXPECT_EQ(wolf->getLeader(), player);
    run("kickout 0", player);
    EXPECT_EQ(covenant->countRecruits(), 0);
}

TEST_F(PlayerCovenantTest, GateTravelNeedsAGateAndAKnownRecord)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    Gate* home = dynamic_cast<Gate*>(covenant->getHomeGate());
    ASSERT_NE(home, nullptr);
    // Away from every gate, travel is refused.
    const Position start = player->getPosition();
    player->teleportTo(Position(0, Vector2(start.x + 900.0f, start.y + 900.0f)));
    player->confirmWarp(player->getWarpPosition());
    const Position away = player->getPosition();
    run("gate 99", player);
    run(String::format("gateToCovenant %d", ai->getOwnIndex()), player);
    EXPECT_EQ(player->getPosition().x, away.x);
    // At the home gate: its first use only reports, the second takes the player home.
    standBy(player, home);
    link.commands.clear();
    home->use(player);
    EXPECT_FALSE(player->isWarpPending());
    player->setPosition(Position(0, Vector2(home->getPosition().x + 40.0f, home->getPosition().y)));
    home->use(player);
    EXPECT_TRUE(player->isWarpPending());
    player->confirmWarp(player->getWarpPosition());
    // A record beyond the list leads near the home gate; a covenant that is none leads nowhere.
    standBy(player, home);
    run("gate 99", player);
    EXPECT_LT(player->getWarpPosition().getDistanceTo(home->getPosition()), 300.0f);
    player->confirmWarp(player->getWarpPosition());
    const Position before = player->getPosition();
    run("gateToCovenant 31", player);
    EXPECT_EQ(player->getPosition().x, before.x);
    run(String::format("gateToCovenant %d", ai->getOwnIndex()), player);
    EXPECT_LT(player->getWarpPosition().getDistanceTo(ai->getLifestoneApproach()), 100.0f);
}

TEST_F(PlayerCovenantTest, EitherOrderOfLeavingIsSafeAndInfluenceWaitsForTheReturn)
{
    // The front end's order: unlink, the covenant goes, the player's deletion waits.
    Player* first = joinWith({{0, "GreyWolf"}});
    ASSERT_NE(first, nullptr);
    PlayerCovenant* covenant = first->getPlayerCovenant();
    const int index = covenant->getOwnIndex();
    covenant->getInfluenceParts().add(kCovenantInfluenceComponentWorld, 17);
    first->leaveCovenant();
    game->removePlayerCovenant(covenant, true);
    game->deleteEntity(first, false);
    game->update(0.05f);
    EXPECT_EQ(game->getCovenant(index), nullptr);
    EXPECT_EQ(countWithCovenant(index), 0);
    EXPECT_TRUE(game->hasDepartedInfluence());
    // The next player covenant takes the slot and the influence.
    Player* second = joinWith({});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getPlayerCovenant()->getOwnIndex(), index);
    EXPECT_FALSE(game->hasDepartedInfluence());
    // The player first: its destructor unlinks, and the covenant goes after.
    PlayerCovenant* other = second->getPlayerCovenant();
    game->deleteEntity(second, true);
    EXPECT_EQ(other->getPlayer(), nullptr);
    EXPECT_EQ(other->getHero(), nullptr);
    game->update(0.05f);
    game->removePlayerCovenant(other, true);
    EXPECT_EQ(game->getCovenant(index), nullptr);
}

} // namespace

namespace {

TEST_F(PlayerCovenantTest, ASecondJoinOfTheSameCharacterRestoresItsPlayerGates)
{
    // The start level takes no player gates; the first outdoor level does.
    Level& field = loadLevel(1);
    gResourceSystem->waitForAllLoads();
    ASSERT_TRUE(field.playerCanCreateGate());
    Player* first = joinWith({});
    ASSERT_NE(first, nullptr);
    const Vector2 centre = gGameDefinitions->getLevelSize() * 0.5f;
    first->createGates(Position(1, centre), false, false);
    Entity* away = first->getGate(false, 0);
    ASSERT_NE(away, nullptr);
    ASSERT_NE(first->getGate(false, 1), nullptr);
    EXPECT_EQ(away->getPosition().level, 1);
    EXPECT_EQ(first->getPlayerGatePosition().level, 1);
    // A pair that cannot be placed keeps the old one.
    first->createGates(Position(-1, centre), false, false);
    EXPECT_EQ(first->getGate(false, 0), away);
    // The client keeps the character; the player leaves as the front end lets it go.
    PackedData saved;
    saved.packed = true;
    writeCovenant(saved, "Tessaly's Band", {});
    writeSavedCharacter(saved, *first, thisWorld());
    saved.rewind();
    const Position gateAt = first->getPlayerGatePosition();
    const int awayNumber = away->getEntityNumber();
    PlayerCovenant* covenant = first->getPlayerCovenant();
    first->leaveCovenant();
    game->removePlayerCovenant(covenant, true);
    game->deleteEntity(first, false);
    // The player goes on the next step, its gates on the one after.
    game->update(0.05f);
    game->update(0.05f);
    // The departed player's gates went with it.
    EXPECT_EQ(game->getEntity(awayNumber), nullptr);
    Player* second = game->createJoiningPlayer(saved);
    ASSERT_NE(second, nullptr);
    Entity* restored = second->getGate(false, 0);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getPosition().level, 1);
    EXPECT_LT(restored->getPosition().getDistanceTo(gateAt), 8.0f * gGameDefinitions->getGridSize() * 1.5f);
    Entity* nearHome = second->getGate(false, 1);
    ASSERT_NE(nearHome, nullptr);
    EXPECT_LT(nearHome->getPosition().getDistanceTo(second->getPlayerCovenant()->getHomeGate()->getPosition()), 300.0f);
    // The pair joins both ways.
    EXPECT_EQ(static_cast<Gate*>(restored)->getPartner(), nearHome);
    EXPECT_EQ(static_cast<Gate*>(nearHome)->getPartner(), restored);
}

} // namespace

namespace {

TEST_F(PlayerCovenantTest, APlayersOfferGivesOnlyWhatThePlayerHoldsAndNeverAnotherBagsView)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    covenant->addMoney(50);
    player->getStats()->set(kCharacterStatMoney, 20);
    Item* sword = newItem("ArmingSword");
    player->getOwnInventory()->putItem(kInventoryGroupIndexMain, 3, sword);
    const int heldItem = TradeItem::packCode(kInventoryGroupIndexMain, 3);
    const int emptySlot = TradeItem::packCode(kInventoryGroupIndexMain, 4);
    const int viewed = TradeItem::packCode(kInventoryGroupIndexLoot, 0);
    struct Case {
        const char* what;
        std::vector<TradeItem> items;
        bool sound;
    };
    const Case cases[] = {
        {"what it has", {{0, kTradeTypeCrystals, 50}, {0, kTradeTypeGold, 20}, {0, kTradeTypeItem, heldItem}}, true},
        {"more crystals than the covenant has", {{0, kTradeTypeCrystals, 51}}, false},
        {"more gold than the player carries", {{0, kTradeTypeGold, 15}, {0, kTradeTypeGold, 6}}, false},
        {"a negative amount on either side", {{1, kTradeTypeGold, -5}}, false},
        {"an empty slot", {{0, kTradeTypeItem, emptySlot}}, false},
        {"a bag that shows another's items", {{0, kTradeTypeItem, viewed}}, false},
        {"the other side gives what it has", {{1, kTradeTypeCrystals, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TradeOffer offer;
        for (const TradeItem& item : c.items)
            offer.items.push_back(item);
        EXPECT_EQ(game->canPayOffer(offer, covenant->getOwnIndex(), ai->getOwnIndex()), c.sound);
    }
    // Answering, the player is the receiving side.
    TradeOffer asked;
    asked.items.push_back({kTradeSideReceiving, kTradeTypeCrystals, 60});
    EXPECT_FALSE(game->canPayOffer(asked, ai->getOwnIndex(), covenant->getOwnIndex()));
}

} // namespace

namespace {

// A restart rebuilds the world around the first player: new AI covenants in
// place of the old ones, the player's own covenant carried over with its
// recruits and stash, set up afresh at the new world's start.
TEST_F(PlayerCovenantTest, ARestartCarriesThePlayersCovenantIntoANewWorldWithNewRivals)
{
    Player* player = joinWith({{0, "GreyWolf"}, {2, "GreyWolf"}});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    ASSERT_NE(covenant, nullptr);
    ASSERT_EQ(game->getAiCovenantCount(), 3);
    ASSERT_EQ(covenant->getOwnIndex(), 3);
    // What the recruits became in this world is what they bring.
    Actor* wolf = covenant->getRecruitEntity(2);
    ASSERT_NE(wolf, nullptr);
    const int wolfLevel = wolf->getStat(kCharacterStatLevel) + 2;
    wolf->getStats()->set(kCharacterStatLevel, wolfLevel);
    covenant->getStats().set(kCovenantStatMoney, 900);
    covenant->getInfluenceParts().add(kCovenantInfluenceComponentWorld, 40);
    const ItemBase* bag = covenant->getInventory()->getItem(kInventoryGroupIndexStash, 0);
    ASSERT_NE(bag, nullptr);
    const Entity* oldStone = covenant->getLifestone();
    const uint32_t seed = gWorld->getSeed();

    ReportCapture capture;
    ASSERT_TRUE(game->restartAdventure(0, 1, 0, 4));
    for (const String& line : capture.errors())
        EXPECT_EQ(line.rfind("Couldn't find Levels/", 0), 0u) << line;
    EXPECT_NE(gWorld->getSeed(), seed);

    // Four AI covenants of the new world before the player's, which is the
    // same object, still the player's, at the next index.
    ASSERT_EQ(game->getAiCovenantCount(), 4);
    ASSERT_EQ(game->getNumCovenants(), 5);
    for (int i = 0; i < 4; ++i) {
        auto* rival = dynamic_cast<ActorCovenant*>(game->getCovenant(i));
        ASSERT_NE(rival, nullptr) << i;
        EXPECT_EQ(rival->getOwnIndex(), i);
        EXPECT_GT(countWithCovenant(i), 0) << i;
    }
    EXPECT_EQ(game->getCovenant(4), covenant);
    EXPECT_EQ(covenant->getOwnIndex(), 4);
    EXPECT_EQ(game->getPlayer(0), player);
    EXPECT_EQ(game->getEntity(player->getEntityNumber()), player);
    EXPECT_EQ(player->getPlayerCovenant(), covenant);
    EXPECT_EQ(player->getCovenantIndex(), 4);
    EXPECT_EQ(covenant->getPlayer(), player);
    EXPECT_EQ(covenant->getHero(), player);

    // Its base stands again at the start, once, under its new index; nothing
    // is left under the index it had.
    for (const char* entry :
         {"ObjectCovenantStash", "ObjectBookshelf", "ObjectPlayerStash", "ObjectLifestone", "ObjectGate"})
        EXPECT_EQ(countWithCovenant(4, entry), 1) << entry;
    ASSERT_NE(covenant->getLifestone(), nullptr);
    EXPECT_NE(covenant->getLifestone(), oldStone);
    EXPECT_EQ(covenant->getLifestone()->getHealth(), covenant->getLifestone()->getMaxHealth());
    EXPECT_GT(covenant->getLifestone()->getMaxHealth(), 0);
    ASSERT_NE(covenant->getHomeGate(), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(covenant->getPedestal(i), nullptr) << i;
    EXPECT_EQ(covenant->getPosition().level, game->getStartLevel());

    // The recruits come back in their slots as new actors of the same level,
    // near the new home; the stash is the same, the progress starts over.
    EXPECT_EQ(covenant->countRecruits(), 2);
    for (int slot : {0, 2}) {
        Actor* actor = covenant->getRecruitEntity(slot);
        ASSERT_NE(actor, nullptr) << slot;
        EXPECT_EQ(game->getEntity(actor->getEntityNumber()), actor) << slot;
        EXPECT_EQ(actor->getCovenantIndex(), 4) << slot;
        EXPECT_FALSE(actor->isDead()) << slot;
        EXPECT_LT(actor->getPosition().getDistanceTo(covenant->getPosition()), 300.0f) << slot;
    }
    EXPECT_EQ(covenant->getRecruitEntity(2)->getStat(kCharacterStatLevel), wolfLevel);
    EXPECT_EQ(covenant->getInventory()->getItem(kInventoryGroupIndexStash, 0), bag);
    EXPECT_EQ(covenant->getMoney(), 0);
    EXPECT_EQ(covenant->getInfluence(), 0);
    EXPECT_EQ(covenant->getRaidingCovenant(), -1);
    EXPECT_FALSE(covenant->isEliminated());

    // The new world runs with them.
    for (int i = 0; i < 20; ++i)
        game->update(0.05f);
    EXPECT_EQ(game->getCovenant(4), covenant);
    EXPECT_EQ(covenant->countRecruits(), 2);
}

} // namespace
