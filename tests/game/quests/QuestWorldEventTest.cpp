// World events acting on their own: the gates before the rolls, the rows the
// tests' definitions hit for certain, and the thief's and the siege's doings.
#include "game/actors/FactionSystem.h"
#include "game/actors/Projectile.h"
#include "game/actors/Vendor.h"
#include "game/defs/MonsterType.h"
#include "game/server/SpawnSystem.h"
#include "tests/game/quests/QuestNewsFixture.h"

namespace {

// The first update starts the timer of 10 s; the second lets it run out and rolls.
void roll(Quest* quest)
{
    // A timer already running skips the starting update, so calling this again on the same quest
    // does not start it twice. Zero seconds are passed so that starting takes nothing off the 10
    // s.
    if (!quest->eventTimer.isActive())
        quest->updateWorldEvent(0.0f);
    // This update may delete the quest. Callers that expect an ending save gameQuestIndex first
    // and look the quest up by it afterwards.
    quest->updateWorldEvent(10.0f);
}

} // namespace

TEST_F(QuestNewsTest, AnUprisingStormsTheTownAndEndsWithItsSuccess)
{
    Quest* uprising = addQuest("TestUprising", "BarrowSkeleton", 5);
    const int index = uprising->gameQuestIndex;
    const int attacks = countQuestsOfType(kQuestTypeTownAttack);
    // Built before the event runs, since the uprising whose monster and level it names is deleted
    // by the time the text is compared.
    const std::string expected =
        msg("$$QuestEventTownAttackUprising~<" + str(uprising->getMonsterName(true, false, 0, true, 2)) + "@@" +
            levelName(uprising->getQuestLevelA(false)) + "@@>~$$");
    link.commands.clear();

    // This 0.05 s is not counted against the timer. The next two updates pass 9 s and 1 s, which
    // make exactly 10, so the roll falls on the last one and not before.
    uprising->updateWorldEvent(0.05f);
    EXPECT_TRUE(uprising->eventTimer.isActive()) << "the first step only starts the timer";
    EXPECT_EQ(countQuestsOfType(kQuestTypeTownAttack), attacks);
    uprising->updateWorldEvent(9.0f);
    EXPECT_EQ(countQuestsOfType(kQuestTypeTownAttack), attacks);

    uprising->updateWorldEvent(1.0f);
    EXPECT_EQ(countQuestsOfType(kQuestTypeTownAttack), attacks + 1);
    // The attack's own set-up tells where it strikes before the uprising's line.
    ASSERT_FALSE(news().empty());
    // The order matters as well as the text: the attack's line comes first because the attack is
    // created before the uprising reports it.
    EXPECT_NE(news().front().find("QuestTownAttack"), std::string::npos);
    EXPECT_EQ(news().back(), expected);
    EXPECT_EQ(gGame->getQuest(index), nullptr) << "its success of 5 ends it in the same update";
}

TEST_F(QuestNewsTest, AnUprisingAPlayerHoldsFailsForThePlayer)
{
    Quest* uprising = addQuest("TestUprising", "BarrowSkeleton", 5);
    Quest* copy = player->acceptQuest(uprising->gameQuestIndex);
    ASSERT_NE(copy, nullptr);
    // Both updates inside roll are refused for a held copy, so even its timer stays idle. Only the
    // game's own quest acts as the event.
    roll(copy);
    EXPECT_FALSE(copy->eventTimer.isActive()) << "a held copy never rolls";
    roll(uprising);
    // The pointer can still be read here because the player's copy keeps the quest in the list. In
    // the test above, with no holder, the same success deleted it.
    EXPECT_TRUE(uprising->failed);
    EXPECT_TRUE(copy->failed);
    EXPECT_EQ(gGame->getQuest(uprising->gameQuestIndex), uprising) << "held, so kept";
    const int attacks = countQuestsOfType(kQuestTypeTownAttack);
    // The baseline is taken after the first attack, so this compares one roll of a failed event
    // with none.
    roll(uprising);
    EXPECT_EQ(countQuestsOfType(kQuestTypeTownAttack), attacks) << "a failed event rolls no more";
}

TEST_F(QuestNewsTest, EventsOutsideTheirGatesNeverRoll)
{
    struct Case {
        const char* definition;
        int level;
    };
    const Case cases[] = {
        // MaxEventTime 0.
        {"TestQuietEvent", 5},
        // A window of one level far above the only player's.
        {"TestNarrowEvent", 90},
        // Not above TownAttackMinLevel: the attack row never runs.
        {"TestUprising", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        // Counted afresh for each case, so an attack left over from elsewhere cannot be mistaken
        // for one this event caused.
        const int attacks = countQuestsOfType(kQuestTypeTownAttack);
        Quest* event = addQuest(c.definition, "BarrowSkeleton", c.level);
        link.commands.clear();
        // Five rolls give each event repeated chances, so a gate that held once and then let a
        // roll through would show.
        for (int i = 0; i < 5; ++i)
            roll(event);
        EXPECT_EQ(countQuestsOfType(kQuestTypeTownAttack), attacks);
        EXPECT_FALSE(event->failed);
        EXPECT_TRUE(news().empty());
        // None of these events ends by itself, so each is removed before the next case begins.
        gGame->deleteQuest(event->gameQuestIndex);
    }
}

TEST_F(QuestNewsTest, AGatherRescueLeavesItsSuccessBelowZeroAndWaits)
{
    Quest* gather = addQuest("TestGatherRescue");
    const int rescues = countQuestsOfType(kQuestTypeRescueNpc);
    link.commands.clear();
    roll(gather);
    ASSERT_EQ(countQuestsOfType(kQuestTypeRescueNpc), rescues + 1);
    // The -1 marks a rescue under way. The row runs only at success 0, so the event waits until
    // something sets it back.
    EXPECT_EQ(gather->success, -1);
    const Quest* rescue = nullptr;
    // The loop does not stop at a match, so it ends with the last rescue in the list.
    for (int i = 0; i < gGame->getNumQuests(); ++i)
        if (const Quest* q = gGame->getQuest(i); q && q->type == kQuestTypeRescueNpc)
            rescue = q;
    ASSERT_NE(rescue, nullptr);
    ASSERT_FALSE(news().empty());
    // Put together after the roll, because it names the NPC of the rescue that the roll created.
    // The const_cast is there because getNpcText is called through a pointer to const.
    EXPECT_EQ(news().back(), msg("$$QuestEventGatherRescueLevelItem~<" + str(const_cast<Quest*>(rescue)->getNpcText()) +
                                 "@@" + str(gather->getItemName(2)) + "@@>~$$"));

    roll(gather);
    EXPECT_EQ(countQuestsOfType(kQuestTypeRescueNpc), rescues + 1) << "success is not 0";
    // Opening the gate by hand lets the row run again. The count still stays the same, now because
    // the new rescue is refused and not because of success.
    gather->success = 0;
    roll(gather);
    // The second rescue is a duplicate of the first, which its set-up refuses.
    EXPECT_EQ(countQuestsOfType(kQuestTypeRescueNpc), rescues + 1);
}

TEST_F(QuestNewsTest, AnEscortedNpcIsNeitherRescuedNorLostOnTheRoad)
{
    struct Case {
        const char* what;
        const char* definition;
        bool escorted;
        // Added to x 500 at y 500: 30 puts the NPC at 530, which the rows treat as near a player,
        // and 200 puts it at 700, which they treat as alone on the road.
        float distance;
        bool ends;
    };
    const Case cases[] = {
        {"escorted", "TestEscortEvent", true, 200.0f, false},
        {"a player near", "TestEscortEvent", false, 30.0f, false},
        {"alone and rescued", "TestEscortEvent", false, 200.0f, true},
        {"alone and lost", "TestEscortDeath", false, 200.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quest* escort = addQuest(c.definition);
        escort->npcName = "Odo";
        const int index = escort->gameQuestIndex;
        Actor* odo = addMonster("GreyWolf", 3, 500.0f + c.distance, 0);
        odo->setPosition(Position(0, Vector2(500.0f + c.distance, 500.0f)));
        // The escort mark sits on the actor and not on the quest, so the first row differs from
        // the third in this flag alone.
        if (c.escorted)
            odo->addStateFlags(Quest::kStateFlagEscorted);
        escort->actor = odo;
        const int rescues = countQuestsOfType(kQuestTypeRescueNpc);
        link.commands.clear();
        roll(escort);
        // An event that must not end has to leave quest, NPC and rescue count untouched. It is
        // still in the list, so it is deleted here before the next case.
        if (!c.ends) {
            EXPECT_EQ(gGame->getQuest(index), escort);
            EXPECT_FALSE(odo->isDead());
            EXPECT_EQ(countQuestsOfType(kQuestTypeRescueNpc), rescues);
            gGame->deleteQuest(index);
            continue;
        }
        EXPECT_EQ(gGame->getQuest(index), nullptr);
        // Wrapped in std::string to compare the text; two plain char pointers would be compared by
        // address.
        if (std::string(c.definition) == "TestEscortEvent") {
            EXPECT_EQ(countQuestsOfType(kQuestTypeRescueNpc), rescues + 1);
            ASSERT_FALSE(news().empty());
            // Only the first line is fixed here, while the death case below compares the whole
            // list and so allows no further news.
            EXPECT_EQ(news().front(), msg(std::string("$$QuestEventRescueEscort~<Odo@@>~$$")));
            EXPECT_FALSE(odo->isDead());
        } else {
            EXPECT_TRUE(odo->isDead());
            EXPECT_EQ(news(), std::vector<std::string>{msg(std::string("$$QuestKilledEscort~<Odo@@>~$$"))});
        }
    }
}

TEST_F(QuestNewsTest, AWarThatEndsMakesPeaceAndFailsForItsHolders)
{
    // startQuest does not put the war in the game's list. Both goals are added first and addQuest
    // comes after, so the copy the player accepts is taken from a war with both sides.
    Quest* war = startQuest("TestWar");
    QuestGoal wolves, dead;
    wolves.monsterType = monster("GreyWolf");
    dead.monsterType = monster("BarrowSkeleton");
    wolves.required = dead.required = 1;
    war->goals.push_back(wolves);
    war->goals.push_back(dead);
    gGame->addQuest(war);
    Quest* copy = player->acceptQuest(war->gameQuestIndex);
    ASSERT_NE(copy, nullptr);
    const int wilds = gFactionSystem->getOrCreateFactionIndex("Wilds");
    const int barrows = gFactionSystem->getOrCreateFactionIndex("Barrows");
    // Declared by hand, so the peace checked below is a real change and not the state the factions
    // were in anyway.
    gFactionSystem->declareWar(wilds, barrows);
    link.commands.clear();

    roll(war);
    EXPECT_FALSE(gFactionSystem->isAtWar(wilds, barrows));
    // The sides are named in the order of the goals, wolves before skeletons.
    EXPECT_EQ(news(), std::vector<std::string>{msg(std::string("$$QuestEventEndWar~<$$Wilds$$@@$$Barrows$$@@>~$$"))});
    EXPECT_TRUE(war->failed);
    EXPECT_TRUE(copy->failed);

    // A war without its second side cannot end by chance.
    Quest* half = startQuest("TestWar");
    half->goals.push_back(wolves);
    gGame->addQuest(half);
    // The same definition that ended the full war for certain must leave this one-sided war
    // unfailed.
    roll(half);
    EXPECT_FALSE(half->failed);
}

TEST_F(QuestNewsTest, TheThiefSlipsOutOfTheWorldInASmokeOfItsOwn)
{
    Quest* theft = addQuest("TestThief");
    // Called before an actor is set, to show that a missing thief leaves the quest unchanged.
    theft->thiefDisappears();
    EXPECT_FALSE(theft->outOfWorld) << "nothing without the thief";
    Actor* thief = addMonster("GreyWolf", 3, 500.0f, 0);
    theft->actor = thief;
    // Taken after the thief was added, so the one extra entity is the smoke. It also shows that
    // the thief is moved away and not deleted, or the total would not rise.
    const int entities = gGame->countEntities();
    link.commands.clear();
    theft->thiefDisappears();
    // Level -1 is where a band or thief out of the world is kept; outOfWorld on the quest has to
    // agree with it.
    EXPECT_EQ(thief->getPosition().level, -1);
    EXPECT_TRUE(theft->outOfWorld);
    EXPECT_EQ(gGame->countEntities(), entities + 1) << "the smoke";
    EXPECT_EQ(news(), std::vector<std::string>{msg(std::string("$$QuestThiefDisappeared$$"))});
}

TEST_F(QuestNewsTest, AThiefTakesRandomStockAndCountsWhatItWasWorth)
{
    // The spawn system is created and its settings loaded before the town's NPCs are made and the
    // vendor is restocked.
    SpawnSystem::create();
    gSpawnSystem->loadSettings();
    gGame->createTownNpcs();
    auto* vendor = dynamic_cast<Vendor*>(gGame->getNpcByType(kNpcTypeVendorBasic));
    ASSERT_NE(vendor, nullptr);
    vendor->restockAll();
    // Counts the random slots that hold an item. Other slot types are left out because the thief
    // is expected to take random stock.
    auto stocked = [vendor] {
        int n = 0;
        for (int slot = 0; slot < Vendor::kNumSlots; ++slot)
            if (vendor->getSlotType(slot) == kVendorSlotRandom && vendor->getStockItem(slot))
                ++n;
        return n;
    };
    const int before = stocked();
    // The theft below removes two items, so fewer than two would make the expected count
    // impossible.
    ASSERT_GE(before, 2);

    Quest* theft = addQuest("TestThief");
    theft->npcIndex = kNpcTypeVendorBasic;
    // The vendor is already chosen, so the missing thief is the one thing that stops this call.
    theft->stealItems();
    EXPECT_EQ(stocked(), before) << "nothing without the thief";
    theft->actor = addMonster("GreyWolf", 3, 500.0f, 0);
    link.commands.clear();
    theft->stealItems();
    EXPECT_EQ(stocked(), before - 2);
    // success serves as the count of stolen items: one call takes two, so it goes from 0 to 2, the
    // same number the message carries.
    EXPECT_EQ(theft->success, 2);
    ASSERT_EQ(news().size(), 1u);
    // rfind with position 0 tests for a prefix. The rest of the line is left open because the
    // worth depends on which random items were taken.
    EXPECT_EQ(news()[0].rfind("msg 3 \"$$QuestThiefItemsStolen~<2@@", 0), 0u) << news()[0];

    // An NPC index that names no kind of NPC robs nobody.
    for (int index : {-1, 0, 1000}) {
        theft->npcIndex = index;
        // The thief is still set, so it is the index alone that makes these calls do nothing.
        theft->stealItems();
    }
    EXPECT_EQ(stocked(), before - 2);
    // Torn down in reverse order: the game and its entities go first, while the spawn system still
    // exists.
    Game::destroy();
    SpawnSystem::destroy();
}

TEST_F(QuestNewsTest, EachSiegeEngineLoosesOneBoulderAtTheTown)
{
    // Walks all entity slots, where dynamic_cast passes over empty slots and other kinds of
    // entity. Only projectiles with a source are counted, each adding one.
    auto projectiles = [] {
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (auto* p = dynamic_cast<Projectile*>(gGame->getEntity(i)))
                n += p->getSource() != nullptr;
        return n;
    };
    Quest* siege = addQuest("TestSiege");
    for (float x : {300.0f, 340.0f})
        siege->addSpawnedEntity(addMonster("BarrowSkeleton", 5, x, 0));
    // A spawned entity that is no actor fires nothing.
    siege->addSpawnedEntity(addAt(0, 380.0f, 40.0f));
    // Three entities are on the siege's list but two are actors, so exactly two boulders are
    // expected.
    siege->fireVolley();
    EXPECT_EQ(projectiles(), 2);
}

TEST_F(QuestNewsTest, ABandOutOfTheWorldComesBackThroughAGateAtTheTown)
{
    const Position centre = gGameDefinitions->getTownCenterPosition();
    const Position nowhere(-1, Vector2(0.0f, 0.0f));
    struct Case {
        const char* definition;
        bool outOfWorld;
        // Where the band stands after the roll: in town, or still nowhere.
        bool inTown;
        // Set when the band should come in and leave again within one roll. With neither this nor
        // inTown set, the band must stay on its level and cause no news.
        bool outAgain;
        bool outAfter;
    };
    const Case cases[] = {
        {"TestGateEvent", true, true, false, false},
        // A band in the world has no gate to come through.
        {"TestGateEvent", false, false, false, false},
        // In through one gate and out through the next, in the same update.
        {"TestGateInAndOut", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.definition) + (c.outOfWorld ? " out of the world" : " in the world"));
        Quest* band = addQuest(c.definition, "BarrowSkeleton", 5);
        Actor* leader = addMonster("BarrowSkeleton", 5, 100.0f);
        Actor* follower = addMonster("BarrowSkeleton", 5, 120.0f);
        Actor* fallen = addMonster("BarrowSkeleton", 5, 140.0f);
        band->actor = leader;
        band->addSpawnedEntity(follower);
        band->addSpawnedEntity(fallen);
        // Killed while still on the band's list, so bringing the band back has to skip it.
        fallen->kill();
        // The positions and the quest's outOfWorld flag are set from the same value, because the
        // event goes by the flag while the checks read the positions.
        if (c.outOfWorld)
            for (Actor* a : {leader, follower, fallen})
                a->setPosition(nowhere);
        band->outOfWorld = c.outOfWorld;
        const Position leaderBefore = leader->getPosition();
        link.commands.clear();
        roll(band);

        EXPECT_EQ(band->outOfWorld, c.outAfter);
        if (c.inTown) {
            for (Actor* a : {leader, follower}) {
                EXPECT_EQ(a->getPosition().level, centre.level);
                // Close to the centre is enough, so the test does not depend on the exact spot
                // where the gate opens.
                EXPECT_LT(a->getPosition().getDistanceTo(centre), 200.0f);
            }
            EXPECT_EQ(fallen->getPosition().level, -1) << "the dead stay where they fell";
            ASSERT_FALSE(news().empty());
            EXPECT_EQ(news().front(),
                      msg("$$QuestTownAttackCenter~<" + str(monster("BarrowSkeleton")->name) + "@@>~$$"));
        } else if (c.outAgain) {
            EXPECT_EQ(leader->getPosition().level, -1);
            EXPECT_EQ(follower->getPosition().level, -1);
            ASSERT_FALSE(news().empty());
            // The last line is the one to check, since coming in through the first gate may
            // already have been announced.
            EXPECT_EQ(news().back(), msg(std::string("$$QuestEventGateOut$$")));
        } else {
            // Only the level is compared, so movement within it would not matter here.
            EXPECT_EQ(leader->getPosition().level, leaderBefore.level);
            EXPECT_TRUE(news().empty());
        }
        gGame->deleteQuest(band->gameQuestIndex);
    }
}

TEST_F(QuestNewsTest, AThiefShowsItselfAtAVendorOrWinsWhenNoneIsLeftToRob)
{
    // No town NPCs: nobody to rob, so the thief has won and the update ends.
    Quest* lonely = addQuest("TestThiefEvent");
    // Saved because nobody holds this quest, so the thief's win deletes it during the roll.
    const int lonelyIndex = lonely->gameQuestIndex;
    lonely->actor = addMonster("GreyWolf", 3, 500.0f, 0);
    lonely->outOfWorld = true;
    // A number that has to come back in the message: three items stolen gives QuestThiefWins with
    // 3.
    lonely->success = 3;
    link.commands.clear();
    roll(lonely);
    EXPECT_EQ(gGame->getQuest(lonelyIndex), nullptr) << "nobody holds it";
    ASSERT_EQ(news().size(), 1u);
    EXPECT_EQ(news()[0].rfind("msg 3 \"$$QuestThiefWins~<3@@", 0), 0u) << news()[0];

    // The NPCs are made only after the lonely thief's roll, which depends on there being no one to
    // rob.
    gGame->createTownNpcs();
    auto* vendor = dynamic_cast<Vendor*>(gGame->getNpcByType(kNpcTypeVendorBasic));
    ASSERT_NE(vendor, nullptr);
    vendor->restockAll();
    Quest* theft = addQuest("TestThiefEvent");
    Actor* thief = addMonster("GreyWolf", 3, 500.0f, 0);
    thief->setPosition(Position(-1, Vector2(0.0f, 0.0f)));
    theft->actor = thief;
    theft->outOfWorld = true;
    link.commands.clear();
    roll(theft);
    ASSERT_EQ(gGame->getQuest(theft->gameQuestIndex), theft);
    EXPECT_FALSE(theft->outOfWorld);
    // The roll picks the vendor, so the test asks whether the chosen one can be robbed and does
    // not expect a particular one.
    EXPECT_TRUE(theft->canRobVendor(static_cast<NpcType>(theft->npcIndex))) << theft->npcIndex;
    EXPECT_EQ(thief->getPosition().level, 0) << "at the stall it will rob";
    EXPECT_TRUE(news().empty());
    // In the world, the row has nothing to show.
    const int robbed = theft->npcIndex;
    // outOfWorld is now false, so a second roll must not choose another vendor.
    roll(theft);
    EXPECT_EQ(theft->npcIndex, robbed);
}

TEST_F(QuestNewsTest, AThiefLeavesWithItsLootOnlyHiddenAndOnceItTookEnough)
{
    struct Case {
        bool stealthed;
        int success;
        bool wins;
    };
    // Two stolen items are the limit. Hidden with 1 is too few, seen with 2 is enough but not
    // hidden, and hidden with 2 or 5 wins.
    const Case cases[] = {{true, 1, false}, {false, 2, false}, {true, 2, true}, {true, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.success) + (c.stealthed ? " hidden" : " seen"));
        Quest* theft = addQuest("TestThiefLeaves");
        const int index = theft->gameQuestIndex;
        // The player's copy has two uses: it shows that the holder fails too, and it keeps the
        // quest in the list so theft->failed can be read after a win.
        Quest* copy = player->acceptQuest(index);
        ASSERT_NE(copy, nullptr);
        Actor* thief = addMonster("GreyWolf", 3, 500.0f, 0);
        thief->setStateFlag(kEntityStateStealthed, c.stealthed);
        theft->actor = thief;
        theft->success = c.success;
        link.commands.clear();
        roll(theft);
        EXPECT_EQ(theft->failed, c.wins);
        EXPECT_EQ(copy->failed, c.wins);
        if (c.wins) {
            ASSERT_EQ(news().size(), 1u);
            const std::string won = "msg 3 \"$$QuestThiefWins~<" + std::to_string(c.success) + "@@";
            EXPECT_EQ(news()[0].rfind(won, 0), 0u) << news()[0];
        } else {
            EXPECT_TRUE(news().empty());
        }
        // The copy is given up first and the game's quest deleted after it, leaving the player
        // without this theft when the next case accepts its own.
        player->declineQuest(player->findQuestSlot(index));
        gGame->deleteQuest(index);
    }
}

TEST_F(QuestNewsTest, AFouledSupplyGrowsDearerUpToItsCapAndSolvingRestoresThePrice)
{
    Quest* fouled = addQuest("TestFouledEvent");
    fouled->npcIndex = 0;
    const std::string spreading = msg(std::string("$$QuestEventSupplyChange~<EventTextFouledFood@@>~$$"));
    link.commands.clear();
    roll(fouled);
    // supplyMult belongs to the quest, while the food multiplier is what the game makes of it.
    // Over three rolls the price goes 1.0, 1.25, 1.5 and then stays at 1.5.
    EXPECT_FLOAT_EQ(fouled->supplyMult, 1.25f);
    EXPECT_FLOAT_EQ(gGame->getFoodMultiplier(), 1.25f);
    EXPECT_FLOAT_EQ(gGame->getDrinkMultiplier(), 1.0f) << "the food line fouls the food";
    EXPECT_EQ(news(), std::vector<std::string>{spreading});
    roll(fouled);
    EXPECT_FLOAT_EQ(gGame->getFoodMultiplier(), 1.5f);
    // Cleared after the second rise, so the empty news below shows that a roll at the cap
    // announces nothing.
    link.commands.clear();
    roll(fouled);
    EXPECT_FLOAT_EQ(gGame->getFoodMultiplier(), 1.5f) << "MaxMult reached";
    EXPECT_TRUE(news().empty());

    // A line the TextList lacks skips the row.
    Quest* unnamed = addQuest("TestFouledEvent");
    unnamed->npcIndex = 7;
    roll(unnamed);
    // Checked on the quest itself, because the game's food multiplier is still raised by the first
    // event.
    EXPECT_FLOAT_EQ(unnamed->supplyMult, 1.0f);
    EXPECT_TRUE(news().empty());
    // Removed before the solving, so the prices checked at the end depend on the first event
    // alone.
    gGame->deleteQuest(unnamed->gameQuestIndex);

    // Solving it brings the vendors' price back.
    fouled->solve(player);
    EXPECT_FLOAT_EQ(fouled->supplyMult, 1.0f);
    // Back to the normal price at once, not down by one step from 1.5 to 1.25.
    EXPECT_FLOAT_EQ(gGame->getFoodMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(gGame->getDrinkMultiplier(), 1.0f);
}
