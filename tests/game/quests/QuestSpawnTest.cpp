// What a quest puts into the world as it is made, and again when a world file
// brings it back.
#include <cmath>
#include <memory>

#include "engine/data/PackedForms.h"
#include "game/actors/Actor.h"
#include "game/actors/Chest.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Trap.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/quests/QuestTextParts.h"
#include "tests/game/quests/QuestHelpers.h"
#include "tests/game/quests/QuestWorldFixture.h"

namespace {

// Living actors of the monster type in the game.
int countOfType(const MonsterType* type)
{
    // Goes through every entity slot. An empty slot and an entity that is no actor both come out
    // of the cast as null, so one test skips them.
    int n = 0;
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        const auto* actor = dynamic_cast<const Actor*>(gGame->getEntity(i));
        if (actor && actor->getMonsterType() == type && !actor->isDead())
            ++n;
    }
    return n;
}

// Gives an empty string, never null, for a missing actor, type or entry. The result can go
// straight into a string comparison, and two missing actors compare as equal.
const char* typeName(const Actor* actor)
{
    return actor && actor->getMonsterType() && actor->getMonsterType()->entry
               ? actor->getMonsterType()->entry->getName().c_str()
               : "";
}

} // namespace

class QuestSpawnTest : public QuestWorldTest {
protected:
    // A spotted-monster game quest whose monster lives on its level.
    Quest* spottedSource()
    {
        // The quest belongs to the game and is not the caller's to delete. A failed expectation
        // does not end this function, so null can still be returned and callers assert on the
        // result before using it.
        Quest* source = gGame->createQuestFromDefinition(kQuestTypeUniqueMonsterSpotted, nullptr, 5);
        EXPECT_NE(source, nullptr);
        if (source) {
            EXPECT_NE(source->actor.get(), nullptr);
        }
        return source;
    }
};

// For each kind, looks for a seed that makes a valid quest, then uses the word in "made" to pick
// the checks for what the quest put into the world. A word without a branch would check nothing
// more than that the quest is valid.
TEST_F(QuestSpawnTest, EverySampleDefinitionIsMadeAndPlacedOrRefused)
{
    Entity* player = addAt(1, 200.0f, 200.0f, new QuestPlayer(5));
    struct Case {
        QuestType type;
        const char* definition;
        // What the set-up makes, or "" when the quest is refused.
        const char* made;
    };
    const Case cases[] = {
        {kQuestTypeUniqueMonsterSpotted, "QuestUniqueSighting", "actor"},
        {kQuestTypeLevelQuestItem, "QuestWaystoneShards", "pending items"},
        {kQuestTypeMonsterQuestItem, "QuestTrophies", "target"},
        {kQuestTypeTownTraps, "EventSpikedStreets", "traps"},
        {kQuestTypeTownAttack, "EventRaidersAtTheGate", "gate"},
        {kQuestTypeThief, "EventStallThief", "thief"},
        {kQuestTypeRecruit, "QuestWayfarer", "recruit"},
        {kQuestTypeTreasureMap, "QuestHoardMap", "chest"},
        {kQuestTypeKillMonsterGroup, "QuestBarrowBand", "group"},
        {kQuestTypeMeeting, "EventMootOnTheMoor", "group"},
        {kQuestTypeWar, "EventFeud", "war"},
        {kQuestTypePoisonedSupply, "EventFouledStores", "supply"},
        {kQuestTypeMonsterQuest, "QuestGhoulsGrudge", "giver"},
        {kQuestTypeSiege, "EventBarrowSiege", "engines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        const QuestDefinition* def = gGameDefinitions->getQuestDefinitionOfType(c.type);
        ASSERT_NE(def, nullptr);
        // The creator is asked for a kind and not for a definition, so the checks below hold only
        // if the named definition is the one found for that kind.
        ASSERT_EQ(def->getDefinition(), gDatabase->findEntry(c.definition)) << "the sample's first of its kind";
        // Events are made directly (the creator drops EventOnly ones); the rest through the creator.
        std::unique_ptr<Quest> event;
        Quest* quest = nullptr;
        // A war needs two kinds whose factions like each other well enough: few pairs do.
        // A monster quest needs a giver of the one kind that gives them.
        const uint32_t tries = c.type == kQuestTypeWar ? 4000 : c.type == kQuestTypeMonsterQuest ? 400 : 40;
        // Stops at the first seed that works. The bound itself is not tried: a war gets seeds 1 to
        // 3999, a monster quest 1 to 399, the others 1 to 39.
        for (uint32_t seed = 1; seed < tries && !quest; ++seed) {
            if (def->eventOnly) {
                // The pointer declared outside the loop keeps the event alive for the checks after
                // it. A refused event is released when the next seed's quest takes its place.
                event = startedQuest(c.definition, 5, seed);
                quest = event->invalid ? nullptr : event.get();
            } else {
                // The creator has no seed parameter, so its choices are varied by seeding the
                // random stream before each call.
                RandomSystem::seedStream(0, seed);
                quest = gGame->createQuestFromDefinition(c.type, nullptr, 5);
            }
        }
        ASSERT_NE(quest, nullptr) << "some seed makes it";
        EXPECT_FALSE(quest->invalid);
        // Copied into a string so that the comparisons below test the text; comparing the two char
        // pointers would test addresses.
        const std::string made = c.made;
        const int levelA = quest->getQuestLevelA(false);
        if (made == "actor") {
            ASSERT_NE(quest->actor.get(), nullptr);
            EXPECT_EQ(quest->actor->getPosition().level, levelA);
            EXPECT_TRUE(quest->actor->isQuestActor());
            EXPECT_EQ(quest->actor->getMonsterType(), quest->getTarget(0));
        } else if (made == "pending items") {
            EXPECT_TRUE(quest->itemsPending);
            // Its title and text name what is gathered, one and many.
            EXPECT_FALSE(quest->getItemName(1).empty());
            EXPECT_FALSE(quest->getItemName(4).empty());
        } else if (made == "target") {
            ASSERT_NE(quest->getTarget(0), nullptr);
            EXPECT_FALSE(questtext::questItemNameOf(quest->getTarget(0)).empty()) << "what is brought back";
        } else if (made == "traps") {
            EXPECT_EQ(quest->countLiveSpawnedEntities(), quest->targetCount);
            for (const SafePtr<Entity>& e : quest->spawnedEntities) {
                const auto* trap = dynamic_cast<const TrapGround*>(e.get());
                // Must stop the test at once, since the next line uses the trap. A spawned entity
                // of another class also arrives here as null.
                ASSERT_NE(trap, nullptr);
                EXPECT_EQ(trap->getPosition().level, 0);
            }
        } else if (made == "gate") {
            ASSERT_NE(quest->actor.get(), nullptr);
            EXPECT_STREQ(typeName(quest->actor.get()), "MonsterTownAttackGate");
            EXPECT_EQ(quest->actor->getPosition().level, 0) << "no covenant: the town centre";
            EXPECT_GE(quest->countLiveSpawnedEntities(), def->minCount);
            EXPECT_LE(quest->countLiveSpawnedEntities(), def->maxCount);
        } else if (made == "thief") {
            ASSERT_NE(quest->actor.get(), nullptr);
            EXPECT_STREQ(typeName(quest->actor.get()), "NpcThief");
            EXPECT_NE(quest->stealthEffect, nullptr);
            EXPECT_FALSE(quest->outOfWorld) << "it stands at a vendor it can rob";
            EXPECT_EQ(quest->actor->getPosition().level, 0);
        } else if (made == "recruit") {
            ASSERT_NE(quest->actor.get(), nullptr);
            EXPECT_STREQ(quest->actor->getArchetype()->name.c_str(), "ArchetypeNpcPotentialRecruitWarden");
            EXPECT_EQ(quest->actor->getPosition().level, 0);
            EXPECT_GE(quest->actor->getEntityNumber(), 0);
        } else if (made == "chest") {
            ASSERT_NE(quest->chest.get(), nullptr);
            EXPECT_EQ(quest->chest->getPosition().level, levelA);
            EXPECT_TRUE(quest->chest->isAlwaysRelevant());
            EXPECT_TRUE(quest->chest->isOpeningReported());
        } else if (made == "group") {
            ASSERT_EQ(quest->goals.count(), 2);
            // At least one living actor of each goal's kind is asked for, not an exact number,
            // because the world may hold others of that kind.
            for (const QuestGoal& goal : quest->goals)
                EXPECT_GE(countOfType(goal.monsterType), 1);
            // Meetings and monster groups share this branch. A meeting must also hold both leading
            // actors in the quest, the second one following the first.
            if (c.type == kQuestTypeMeeting) {
                ASSERT_NE(quest->actor.get(), nullptr);
                ASSERT_NE(quest->secondActor.get(), nullptr);
                EXPECT_EQ(quest->secondActor->getLeader(), quest->actor.get());
            }
        } else if (made == "war") {
            ASSERT_EQ(quest->goals.count(), 2);
            EXPECT_TRUE(
                gFactionSystem->isAtWar(gFactionSystem->getFactionIndex(quest->getTarget(0)->getFactionName()),
                                        gFactionSystem->getFactionIndex(quest->getTarget(1)->getFactionName())));
        } else if (made == "giver") {
            // Goal 0 is the monster to kill, once. Goal 1 names the giver's own kind and asks for
            // 0 kills, so the kind is recorded without becoming a thing to hunt.
            ASSERT_EQ(quest->goals.count(), 2);
            EXPECT_EQ(quest->goals[0].required, 1);
            EXPECT_EQ(quest->goals[1].required, 0);
            ASSERT_NE(quest->actor.get(), nullptr);
            EXPECT_EQ(quest->actor->getMonsterType(), quest->goals[1].monsterType);
            EXPECT_TRUE(quest->actor->getArchetype()->canGiveMonsterQuest);
            EXPECT_NE(quest->goals[0].monsterType, quest->goals[1].monsterType);
            EXPECT_EQ(quest->actor->getPosition().level, levelA);
            EXPECT_TRUE(quest->actor->isQuestActor());
            EXPECT_TRUE(quest->actor->isQuestNpc()) << "players leave the giver in peace";
        } else if (made == "engines") {
            // One siege engine per kill it asks for, each a quest actor on its level.
            EXPECT_EQ(quest->countLiveSpawnedEntities(), quest->targetCount);
            EXPECT_GE(quest->targetCount, def->minCount);
            for (const SafePtr<Entity>& e : quest->spawnedEntities) {
                const auto* engine = dynamic_cast<const Actor*>(e.get());
                ASSERT_NE(engine, nullptr);
                EXPECT_STREQ(typeName(engine), "RattlingCairn");
                EXPECT_TRUE(engine->isQuestActor());
                EXPECT_EQ(engine->getPosition().level, levelA);
            }
        } else if (made == "supply") {
            EXPECT_TRUE(quest->itemsPending);
            EXPECT_FLOAT_EQ(quest->supplyMult, 1.5f);
            // For a poisoned supply npcIndex chooses the price line: 0 is food, anything else here
            // is drink. The line not chosen must stay at 1.
            const bool food = quest->npcIndex == 0;
            EXPECT_FLOAT_EQ(food ? gGame->getFoodMultiplier() : gGame->getDrinkMultiplier(), 1.5f);
            EXPECT_FLOAT_EQ(food ? gGame->getDrinkMultiplier() : gGame->getFoodMultiplier(), 1.0f);
            // The multiplier lives in the game and not in the quest, so it is taken back to 1 by
            // hand. Otherwise the raised price would stay for whatever is checked next.
            quest->setSupplyMult(quest->supplyMult, 1.0f);
        }
        // A quest from the creator is held by the game and has to be removed there. An event was
        // never added to it and goes away with its own pointer at the end of the pass.
        if (!def->eventOnly)
            gGame->deleteQuest(quest->gameQuestIndex);
    }
    gGame->deleteEntity(player, true);
}

// Builds the quest the way a load does: init, then the saved fields, then setupByType with the
// load flag. The saved fraction decides about the gate, while the attackers come whenever the
// position is valid.
TEST_F(QuestSpawnTest, ATownAttackFromAWorldFileMakesItsGateByTheSavedHealth)
{
    struct Case {
        float fraction;
        bool onLevel;
        bool gate;
        float health; // of the gate's maximum
        bool attackers;
    };
    // The fraction is held between 0 and 1: 7 gives a gate at full health, and -3 counts as 0. At
    // 0 the gate has fallen, so none is made, yet the attackers still come. The last case has no
    // valid position and makes nothing at all.
    const Case cases[] = {
        {0.0f, true, false, 0.0f, true}, {0.5f, true, true, 0.5f, true},   {1.0f, true, true, 1.0f, true},
        {7.0f, true, true, 1.0f, true},  {-3.0f, true, false, 0.0f, true}, {1.0f, false, false, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fraction << " " << c.onLevel);
        auto attack = std::make_unique<Quest>();
        attack->init(5, 7, gDatabase->findEntry("EventRaidersAtTheGate"), gGame->getTime(), 0);
        attack->setTarget(monster("GreyWolf"));
        attack->position = Position(0, Vector2(1000.0f, 1000.0f));
        if (!c.onLevel)
            attack->position.valid = false;
        // Has to be set before setupByType, which reads it to decide whether there is a gate and
        // how much health it gets.
        attack->savedHealthFraction = c.fraction;
        attack->setupByType(true, nullptr);
        Actor* gate = attack->actor.get();
        ASSERT_EQ(gate != nullptr, c.gate);
        if (gate) {
            // Health is rounded up, so a gate with a maximum of 101 saved at half comes back with
            // 51 and a small fraction can never round down to a dead gate.
            EXPECT_EQ(gate->getHealth(), static_cast<int>(std::ceil(gate->getMaxHealth() * c.health)));
        }
        EXPECT_EQ(attack->countLiveSpawnedEntities() > 0, c.attackers);
        EXPECT_EQ(attack->success, 0) << "no start bonus on a load";
        // The attackers are in the quest's list of spawned entities, while the gate is held as its
        // actor. Each needs its own removal, or it would still stand in the world during the next
        // case.
        attack->deleteSpawnedEntities();
        if (gate)
            gGame->deleteEntity(gate, true);
    }
}

// The source's monster is still alive, so both kinds of revenge must take it as their target and
// add nothing but the NPC that asks for it. Counting the monster's kind before and after shows
// this.
TEST_F(QuestSpawnTest, RevengeOnALivingSourceSpawnsOnlyItsNpc)
{
    Quest* source = spottedSource();
    ASSERT_NE(source, nullptr);
    const MonsterType* hunted = source->getTarget(0);
    for (const char* definition : {"TestRevenge", "TestSetupGhostRevenge"}) {
        SCOPED_TRACE(definition);
        const int before = countOfType(hunted);
        auto revenge = startedQuest(definition, 5, kQuestSeed, source);
        ASSERT_FALSE(revenge->invalid);
        EXPECT_TRUE(revenge->targetFromSource);
        EXPECT_EQ(revenge->getTarget(0), hunted);
        // The call passes level 5 and kQuestSeed, but a revenge takes both values from its source.
        EXPECT_EQ(revenge->level, source->level);
        EXPECT_EQ(revenge->seed, source->seed);
        ASSERT_NE(revenge->actor.get(), nullptr);
        EXPECT_EQ(countOfType(hunted), before) << "no second monster of the kind";
        if (revenge->type == kQuestTypeRevenge) {
            EXPECT_STREQ(typeName(revenge->actor.get()), "NpcRevengeWarden");
            EXPECT_EQ(revenge->actor->getPosition().level, 0);
        } else {
            EXPECT_STREQ(typeName(revenge->actor.get()), "NpcGhostWarden");
            EXPECT_TRUE(revenge->actor->getFlags() & 0x2);
        }
    }
}

// The source quest's monster serves as the leader, so the count of its kind must not change, and
// the new members must join its party and stand in the same block.
TEST_F(QuestSpawnTest, AGroupFromASourceFollowsTheSourcesActor)
{
    // A group joins two different kinds, which needs factions that tolerate each other. Without
    // this the quest could be refused for a reason the test is not about.
    makeFactionsFriends();
    Quest* source = spottedSource();
    ASSERT_NE(source, nullptr);
    Actor* leader = source->actor.get();
    const MonsterType* hunted = source->getTarget(0);
    const int leaders = countOfType(hunted);
    auto group = startedQuest("TestGroupNearSource", 5, kQuestSeed, source);
    ASSERT_FALSE(group->invalid);
    ASSERT_EQ(group->goals.count(), 2);
    EXPECT_EQ(group->goals[0].monsterType, hunted);
    EXPECT_EQ(countOfType(hunted), leaders) << "the source's actor leads, no new leader";
    // The two pairs start with different values, so if neither lookup set them the comparison at
    // the end would fail instead of matching by accident.
    int level = -1, block = -1, memberLevel = -2, memberBlock = -2;
    gGame->getBlockIndex(leader->getPosition(), level, block);
    Array<Sentient*> party;
    leader->getPartyMembers(party);
    const Sentient* member = nullptr;
    // The party list may contain the leader too, so it is passed over; any other member will do
    // for the checks.
    for (Sentient* s : party)
        if (s != leader)
            member = s;
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(static_cast<const Actor*>(member)->getMonsterType(), group->goals[1].monsterType);
    gGame->getBlockIndex(member->getPosition(), memberLevel, memberBlock);
    EXPECT_EQ(memberLevel, level);
    EXPECT_EQ(memberBlock, block);
}

// Kidnapping sets the NPC to half its maximum health, but as an upper limit: a healthy NPC drops
// to that value and one already at 1 stays at 1.
TEST_F(QuestSpawnTest, KidnappingNeverRaisesTheNpcsHealth)
{
    Entity* player = addAt(1, 200.0f, 200.0f, new QuestPlayer(5));
    for (bool wounded : {false, true}) {
        SCOPED_TRACE(wounded);
        uint32_t seed = 1;
        std::unique_ptr<Quest> kidnap;
        for (; seed < 64; ++seed) {
            // The probe rolls just the details, to learn which NPC the seed picks. That NPC's
            // health can then be set before the real quest starts with the same seed and picks it
            // again.
            auto probe = std::make_unique<Quest>();
            probe->init(5, seed, gDatabase->findEntry("TestKidnapHealth"), gGame->getTime(), 0);
            probe->rollDetails(false);
            Actor* npc = gGame->getNpc(probe->npcIndex);
            // A seed that picks nobody or the Steward is skipped, because the Steward cannot be
            // kidnapped.
            if (!npc || npc->getNpcType() == kNpcTypeSteward)
                continue;
            npc->setHealth(wounded ? 1 : npc->getMaxHealth());
            kidnap = startedQuest("TestKidnapHealth", 5, seed);
            if (!kidnap->invalid)
                break;
        }
        // Both parts are needed: the pointer is null if every seed was skipped, and it holds an
        // invalid quest if the last one tried was refused.
        ASSERT_TRUE(kidnap && !kidnap->invalid);
        Actor* npc = kidnap->actor.get();
        ASSERT_NE(npc, nullptr);
        // Half the maximum, rounded up: a maximum of 75 gives 38.
        const int rolled = static_cast<int>(std::ceil(npc->getMaxHealth() * 0.5));
        EXPECT_EQ(npc->getHealth(), wounded ? 1 : rolled);
        EXPECT_TRUE(npc->getFlags() & 0x200);
        EXPECT_TRUE(npc->isPassive());
        EXPECT_EQ(npc->getPosition().level, kidnap->getQuestLevelA(false));
        // Takes off the flag the kidnapping set, checked above, so the NPC does not carry it into
        // the second pass, where the same seed may pick it again.
        npc->setStateFlags(npc->getFlags() & ~0x200u);
    }
    gGame->deleteEntity(player, true);
}

TEST_F(QuestSpawnTest, TheThiefWaitsOutOfTheWorldWithoutAVendorToRob)
{
    // Without a vendor the thief quest is refused; the thief's own placement
    // keeps it out of the world when the vendors are gone later.
    Entity* player = addAt(1, 200.0f, 200.0f, new QuestPlayer(5));
    auto thief = startedQuest("EventStallThief");
    ASSERT_FALSE(thief->invalid);
    Actor* who = thief->actor.get();
    ASSERT_NE(who, nullptr);
    EXPECT_FALSE(thief->outOfWorld);
    // For a thief npcIndex holds the type of the vendor being robbed, not a place in the town's
    // list, which is why it is cast and looked up by type.
    const NpcType robbed = static_cast<NpcType>(thief->npcIndex);
    EXPECT_EQ(gGame->getNpcByType(robbed)->getNpcType(), robbed);
    for (NpcType type : {kNpcTypeVendorBasic, kNpcTypeVendorWeapon, kNpcTypeVendorArmor, kNpcTypeGambler})
        if (Actor* vendor = gGame->getNpcByType(type))
            vendor->kill();
    // With false, finding no vendor leaves the quest open: the thief is taken out of the world and
    // can wait. With true, below, the same lack of a vendor fails the quest.
    EXPECT_FALSE(thief->chooseThiefTarget(false));
    EXPECT_TRUE(thief->outOfWorld);
    EXPECT_FALSE(thief->failed);
    // Emptied so that the last command, read below, can only come from the call that fails the
    // quest.
    link.commands.clear();
    EXPECT_TRUE(thief->chooseThiefTarget(true));
    EXPECT_TRUE(thief->failed);
    ASSERT_FALSE(link.commands.empty());
    EXPECT_NE(link.commands.back().text.find("QuestThiefWins"), std::string::npos);
    gGame->deleteEntity(player, true);
}

// Each quest is written, read back and compared with the original, which is still alive. The three
// definitions cover a start bonus, spawned entities and a chest.
TEST_F(QuestSpawnTest, AWorldFileBringsBackTheEntitiesWithoutASecondStartBonus)
{
    const char* definitions[] = {"TestStartSuccess", "EventSpikedStreets", "QuestHoardMap"};
    for (const char* definition : definitions) {
        SCOPED_TRACE(definition);
        auto quest = startedQuest(definition);
        ASSERT_FALSE(quest->invalid);
        const int success = quest->success;
        PackedData stream;
        quest->writeToWorld(stream);
        stream.rewind();
        auto loaded = std::make_unique<Quest>();
        ASSERT_TRUE(loaded->readFromWorld(Game::kWorldSaveVersion, stream));
        EXPECT_FALSE(loaded->invalid);
        // TestStartSuccess begins with 5, as the last line of the test confirms, so a bonus given
        // again on load would show as a larger number here.
        EXPECT_EQ(loaded->success, success);
        // One side is made a string so that the texts are compared. Where a quest has no actor
        // both names are empty, which also matches.
        EXPECT_EQ(typeName(loaded->actor.get()), std::string(typeName(quest->actor.get())));
        EXPECT_EQ(loaded->countLiveSpawnedEntities(), quest->countLiveSpawnedEntities());
        EXPECT_EQ(loaded->chest.get() != nullptr, quest->chest.get() != nullptr);
    }
    EXPECT_EQ(startedQuest("TestStartSuccess")->success, 5);
}

// Follows the food price through a chain of changes in which each call names the old multiplier
// and the new one: 1 to 1.5, to 3, and back to 1. The old value must match the one in force for
// the price to come out right.
TEST_F(QuestSpawnTest, SupplyPricesFollowTheMultiplierAndSurviveABadOldOne)
{
    auto supply = std::make_unique<Quest>();
    supply->init(5, 3, gDatabase->findEntry("EventFouledStores"), gGame->getTime(), 0);
    supply->npcIndex = 0; // the food line
    supply->setSupplyMult(1.0f, 1.5f);
    EXPECT_FLOAT_EQ(gGame->getFoodMultiplier(), 1.5f);
    // 9 is cut to 3 before it reaches the price, so quest and game agree on 3, and the next call
    // has to pass 3 as the old value.
    supply->setSupplyMult(1.5f, 9.0f);
    EXPECT_FLOAT_EQ(supply->supplyMult, 3.0f) << "no more than MaxMult";
    EXPECT_FLOAT_EQ(gGame->getFoodMultiplier(), 3.0f);
    supply->setSupplyMult(3.0f, 1.0f);
    EXPECT_FLOAT_EQ(gGame->getFoodMultiplier(), 1.0f);
    // An old multiplier of 0 (a StartMult of 0 in data) divides by nothing.
    supply->setSupplyMult(0.0f, 2.0f);
    // The price stood at 1, and with the old 0 left out of the sum the new 2 applies in full.
    EXPECT_FLOAT_EQ(gGame->getFoodMultiplier(), 2.0f);
    supply->npcIndex = 1; // the ale line
    supply->setSupplyMult(1.0f, 1.25f);
    EXPECT_FLOAT_EQ(gGame->getDrinkMultiplier(), 1.25f);
    // The quest now works on the drink line, so the food price keeps the 2 from before.
    EXPECT_FLOAT_EQ(gGame->getFoodMultiplier(), 2.0f);
}

// A knight belongs to section 0 and a king to section 3. The boss must stand on its section's boss
// level, and the quest takes the highest monster level of that section.
TEST_F(QuestSpawnTest, ABossWaitsAtTheEndOfItsRanksSection)
{
    auto knight = startedQuest("TestBossKnight");
    ASSERT_FALSE(knight->invalid);
    // The kind is a unique or a legend, but the actor made from it is given boss rarity, so the
    // two rarities are checked apart.
    const MonsterType* kind = knight->getTarget(0);
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(kind->isUnique() || kind->isLegend());
    EXPECT_TRUE(kind->archetype->canBeBoss);
    Actor* boss = knight->actor.get();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->getRarity(), kMonsterRarityBoss);
    EXPECT_EQ(boss->getPosition().level, gWorld->getBossLevel(0));
    EXPECT_EQ(knight->level, gWorld->getSectionHighestMonsterLevel(0));
    EXPECT_TRUE(boss->isQuestActor());

    // The sample world has two sections: a king's would be the fourth.
    ASSERT_EQ(gWorld->getSection(3), nullptr);
    EXPECT_TRUE(startedQuest("TestBossKing")->invalid);
}

TEST_F(QuestSpawnTest, ANewNpcFillsAnEmptyPlaceInTownOrNoneComes)
{
    Entity* player = addAt(0, 300.0f, 300.0f, new QuestPlayer(5));
    // Needs at least three places so that place 1 and the last one differ. With two, both would be
    // place 1, and only one would fall empty.
    ASSERT_GT(gGame->getNumNpcs(), 2);
    link.commands.clear();
    auto full = startedQuest("TestNewNpc");
    // A full town does not refuse the event. It stays valid, brings no actor and announces
    // nothing.
    EXPECT_FALSE(full->invalid);
    EXPECT_EQ(full->actor.get(), nullptr) << "every place in town is taken";
    EXPECT_TRUE(link.commands.empty());

    // Two places fall empty; each new NPC takes one of them, of that place's kind.
    const int emptied[] = {1, gGame->getNumNpcs() - 1};
    for (int slot : emptied)
        gGame->deleteEntity(gGame->getNpc(slot), true);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        link.commands.clear();
        // Another seed for each round. Two places are open in the first round and one in the
        // second, and the new NPC must land in one of those emptied.
        auto event = startedQuest("TestNewNpc", 5, kQuestSeed + static_cast<uint32_t>(round));
        Actor* npc = event->actor.get();
        ASSERT_NE(npc, nullptr);
        // -1 stands for "not found", as 0 is a real place in town.
        int slot = -1;
        for (int candidate : emptied)
            if (gGame->getNpc(candidate) == npc)
                slot = candidate;
        ASSERT_NE(slot, -1) << "an emptied place";
        // The type is set by the place that was empty, so a vendor's place gets a vendor of the
        // same kind again.
        EXPECT_EQ(npc->getNpcType(), gGame->getNpcTypeAt(slot));
        EXPECT_EQ(npc->getPosition().level, 0);
        // The list was cleared at the start of the round, so this means exactly one announcement
        // per arrival. Its text must carry the NPC's type name as well as its own name.
        ASSERT_EQ(link.commands.size(), 1u);
        const std::string& text = link.commands.back().text;
        EXPECT_NE(text.find("QuestAnnounceNewNpc"), std::string::npos);
        EXPECT_NE(text.find(gNpcTypeTable.numToName(npc->getNpcType()).c_str()), std::string::npos);
        EXPECT_NE(text.find(npc->getName().c_str()), std::string::npos);
    }
    gGame->deleteEntity(player, true);
}
