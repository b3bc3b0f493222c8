// The town's NPCs of a new world on the sample content: one for each listed
// kind at its town position, their introductions, lines and stored dynamic
// lines, the tutor, their names as shown, and their levels after a restart.
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Vendor.h"
#include "game/defs/NameGenerator.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

// Starts a fresh world on the shared Game, then looks its townspeople up by slot, by kind or by
// pointer and compares them with the positions, directions and monster types in gGameDefinitions.
// A test starts the world first, since the NPCs come with it, then adds a player by hand where
// lines, levels or the tutor depend on one. Chat tests call pickNpcChat repeatedly, because chance
// picks the line, and read the result from its two output arguments. Tests that begin a second
// world clear the Game first. A derived fixture changes the database text to silence stored lines
// and to add one more NPC kind.
class TownNpcTest : public SpawnWorldTest {
protected:
    // ASSERT_TRUE needs a function returning void, and when it fails it leaves this helper, not
    // the test that called it.
    void startWorld() { ASSERT_TRUE(game->startGame(false, 0, 0, 0, 0, "World", String())); }
};

} // namespace

TEST_F(TownNpcTest, ANewWorldPeoplesTheTownWithOneNpcOfEachListedKind)
{
    startWorld();
    // The order matters: slot i must hold kinds[i], and the traders start at index 3.
    const NpcType kinds[] = {kNpcTypeWarmaster,    kNpcTypeApothecary,  kNpcTypeSteward,     kNpcTypeVendorBasic,
                             kNpcTypeVendorWeapon, kNpcTypeVendorArmor, kNpcTypeVendorGuard, kNpcTypeGambler};
    ASSERT_EQ(game->getNumNpcs(), 8);
    for (int i = 0; i < 8; ++i) {
        Actor* npc = game->getNpc(i);
        ASSERT_NE(npc, nullptr) << i;
        EXPECT_EQ(game->getNpcTypeAt(i), kinds[i]);
        EXPECT_EQ(npc->getNpcType(), kinds[i]);
        EXPECT_EQ(game->getNpcByType(kinds[i]), npc);
        EXPECT_EQ(game->findNpcTypeIndex(kinds[i]), i);
        // The monster type is found by name, "Npc" plus the kind's table name:
        // kNpcTypeVendorWandering would give NpcVendorWandering.
        EXPECT_EQ(npc->getMonsterType(), gGameDefinitions->findMonsterType("Npc" + gNpcTypeTable.numToName(kinds[i])));
        EXPECT_EQ(npc->getPosition().getDistanceTo(gGameDefinitions->getNpcPosition(kinds[i])), 0.0f);
        EXPECT_EQ(npc->getDirection(), gGameDefinitions->getNpcDirection(kinds[i]));
        EXPECT_EQ(dynamic_cast<Vendor*>(npc) != nullptr, i >= 3) << "the traders are vendors";
        EXPECT_EQ(npc->getPosition().level, 0);
        EXPECT_FALSE(npc->canPurge());
        bool townEffect = false;
        for (const std::string& name : effectNames(npc))
            townEffect = townEffect || name == "EnhancementTownNpc";
        EXPECT_TRUE(townEffect);
    }
    // Eight NPCs fill slots 0 to 7, so 8 is the first index past the end; indexes outside give
    // null or kNpcTypeNone.
    EXPECT_EQ(game->getNpc(8), nullptr);
    EXPECT_EQ(game->getNpc(-1), nullptr);
    EXPECT_EQ(game->getNpcTypeAt(8), kNpcTypeNone);
    EXPECT_EQ(game->findNpcTypeIndex(kNpcTypeVendorWandering), -1);
    EXPECT_EQ(game->getNpcByType(kNpcTypeVendorWandering), nullptr);
    EXPECT_EQ(game->countLivingNpcs(), 8);
    game->getNpc(1)->kill();
    EXPECT_EQ(game->countLivingNpcs(), 7);
    // If the dead one could still be drawn, an even pick among eight would miss it twenty times
    // running with a chance of about 0.07.
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(game->getRandomLivingNpc(), game->getNpc(1));
}

TEST_F(TownNpcTest, ASecondNpcOfAKindStandsBesideTheFirstAndAKindWithoutAMonsterTypeMakesNone)
{
    startWorld();
    // The town's map loaded, the free spots are known.
    loadLevel(0);
    Actor* first = game->getNpcByType(kNpcTypeWarmaster);
    Actor* second = game->createTownNpc(kNpcTypeWarmaster);
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->getPosition().getDistanceTo(first->getPosition()), 0.0f);
    // The bound is six grid sizes. Four steps taken diagonally come to 4 x 1.414 = 5.66 grid
    // sizes, which still fits.
    EXPECT_LE(second->getPosition().getDistanceTo(first->getPosition()), 4.0f * gGameDefinitions->getGridSize() * 1.5f);

    // Capturing starts after the second warmaster is made, so the one error counted below belongs
    // to the failed call.
    ReportCapture capture;
    EXPECT_EQ(game->createTownNpc(kNpcTypeVendorWandering), nullptr);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0], "Couldn't create the town NPC NpcVendorWandering: no such monster type\n");
}

TEST_F(TownNpcTest, AnNpcIntroducesItselfOnceThenSpeaksItsLinesOrAStoredOne)
{
    startWorld();
    Player* player = addPlayer(0, 1000.0f, 1000.0f, 3);
    player->setEntityName("Ada");
    Actor* warmaster = game->getNpcByType(kNpcTypeWarmaster);
    String text;
    const NpcChat* record = nullptr;
    game->pickNpcChat(warmaster, player, kChatDialogTypeAny, text, &record);
    // The expected text is the untranslated token joined with its argument, so the check does not
    // depend on a language's wording.
    EXPECT_EQ(text, Translation::joinToken("IntroWarmaster", Translation::formatArgs("%s", "Ada")));
    // The introduction is no NpcChat line, so the record stays null; callers can tell the two
    // apart by it.
    EXPECT_EQ(record, nullptr);
    EXPECT_TRUE(warmaster->isIntroSaid());

    // Then the normal lines of the player's level: greetings and the warmaster's own.
    std::set<std::string> records;
    for (int i = 0; i < 60; ++i) {
        game->pickNpcChat(warmaster, player, kChatDialogTypeAny, text, &record);
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(text.empty());
        // The set drops repeats, so sixty picks shrink to the names of the definitions that were
        // used.
        records.insert(record->getDefinition()->getName().c_str());
    }
    EXPECT_EQ(records, (std::set<std::string>{"ChatTownGreeting", "ChatWarmaster"})) << "the veteran's start at 10";

    // A stored line is said now and then (DynamicChatChance 0.3), and only once.
    game->addDynamicNpcChat(kNpcTypeWarmaster, "SomeNews", 30.0f);
    int news = 0;
    // At a chance of 0.3 the line stays unsaid through sixty picks about once in two billion runs.
    // No game step runs in between, so its 30 seconds do not run down.
    for (int i = 0; i < 60; ++i) {
        game->pickNpcChat(warmaster, player, kChatDialogTypeAny, text, &record);
        news += text == "SomeNews" ? 1 : 0;
    }
    EXPECT_EQ(news, 1);
    // Saying the line took it out of the store, which is why the count stops at one.
    EXPECT_FALSE(game->hasDynamicNpcChat(kNpcTypeWarmaster));

    // An occasion's own lines, and none for an occasion nobody has lines for.
    game->pickNpcChat(warmaster, player, kChatDialogTypeRain, text, &record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getDefinition()->getName(), "ChatRain");
    game->pickNpcChat(warmaster, player, kChatDialogTypeBossKilled, text, &record);
    EXPECT_TRUE(text.empty());
    // The rain call left a record here, so null shows that a pick without a match resets the
    // output.
    EXPECT_EQ(record, nullptr);
    game->pickNpcChat(nullptr, player, kChatDialogTypeAny, text, &record);
    EXPECT_TRUE(text.empty());
}

class NoDynamicChat : public TownNpcTest {
protected:
    std::string extraDatabase() const override
    {
        // The chance falls from 0.3 to 0. The other entries supply the NpcVendorWandering type
        // whose absence makes createTownNpc fail on the plain sample content.
        return "QuietTown overrides GameSystem { DynamicChatChance 0 }\n"
               // An NPC kind with an introduction and no lines.
               "ArchetypeNpcVendorWandering { Base Townsfolk ArchetypeName \"$$NpcTypeVendorWandering$$\" "
               "NpcType VendorWandering IntroText \"IntroWarmaster\" }\n"
               "NpcVendorWandering { Base NpcBase Archetype ArchetypeNpcVendorWandering "
               "Name \"$$NpcTypeVendorWandering$$\" }\n";
    }
};

TEST_F(NoDynamicChat, StoredLinesAreNeverSaidAndAnNpcWithoutLinesSaysNothingAfterItsIntroduction)
{
    startWorld();
    Player* player = addPlayer(0, 1000.0f, 1000.0f, 3);
    Actor* steward = game->getNpcByType(kNpcTypeSteward);
    // With the introduction marked as said, the first pick is already a normal line; otherwise its
    // null record would fail the check in the loop.
    steward->setIntroSaid(true);
    game->addDynamicNpcChat(kNpcTypeSteward, "SomeNews", 30.0f);
    String text;
    const NpcChat* record = nullptr;
    for (int i = 0; i < 40; ++i) {
        game->pickNpcChat(steward, player, kChatDialogTypeAny, text, &record);
        EXPECT_NE(text, "SomeNews");
        EXPECT_NE(record, nullptr);
    }
    // A line passed over stays stored; being picked over forty times does not use it up.
    EXPECT_TRUE(game->hasDynamicNpcChat(kNpcTypeSteward));

    // A new world does not place this kind, so the test has to create it.
    Actor* gambler = game->createTownNpc(kNpcTypeVendorWandering);
    ASSERT_NE(gambler, nullptr);
    game->pickNpcChat(gambler, player, kChatDialogTypeAny, text, &record);
    EXPECT_FALSE(text.empty());
    // The introduction is spent and no line fits this kind, so the text is emptied and the record
    // is null.
    game->pickNpcChat(gambler, player, kChatDialogTypeAny, text, &record);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(record, nullptr);
}

TEST_F(TownNpcTest, TheTownReactsToRainOnlyWithLinesOfThePlayersLevel)
{
    startWorld();
    // Without a player nobody reacts.
    game->triggerNpcChat(kChatDialogTypeRain, "", kNpcTypeNone);
    EXPECT_TRUE(game->getDynamicNpcChats().empty());
    Player* player = addPlayer(0, 1000.0f, 1000.0f, 3);
    // ChatRain's DynamicChance of 0.25: some of many showers are remembered,
    // each for its DynamicTimeLimit.
    for (int i = 0; i < 40; ++i)
        game->triggerNpcChat(kChatDialogTypeRain, "", kNpcTypeSteward);
    // Forty tries at 0.25 store nothing about once in 100,000 runs. The assertion also keeps the
    // loop below from passing on an empty list.
    ASSERT_FALSE(game->getDynamicNpcChats().empty());
    for (const DynamicNpcChat& chat : game->getDynamicNpcChats()) {
        EXPECT_EQ(chat.npcType, kNpcTypeSteward);
        // No time has passed since the triggers, so the full limit is still left.
        EXPECT_FLOAT_EQ(chat.timeLeft, 8.0f);
    }
    // Beyond every rain line's levels nothing is stored.
    player->getStats()->set(kCharacterStatLevel, 101);
    // Ten seconds outlast the 8 of the stored lines. Without this the steward's earlier ones would
    // fail the last check.
    game->updateDynamicNpcChats(10.0f);
    for (int i = 0; i < 40; ++i)
        game->triggerNpcChat(kChatDialogTypeRain, "", kNpcTypeNone);
    EXPECT_FALSE(game->hasDynamicNpcChat(kNpcTypeWarmaster));
    EXPECT_FALSE(game->hasDynamicNpcChat(kNpcTypeSteward));
}

TEST_F(TownNpcTest, TheTutorWaitsForAPlayerWhoHasNotLearntTheFirstLesson)
{
    startWorld();
    EXPECT_EQ(game->getTutor(), nullptr);
    Player* player = addPlayer(0, 1000.0f, 1000.0f);
    // The tutor is made during a game step, so one must run before the test asks for it.
    steps(1);
    Actor* tutor = game->getTutor();
    ASSERT_NE(tutor, nullptr);
    EXPECT_EQ(tutor->getNpcType(), kNpcTypeTutor);
    EXPECT_EQ(tutor->getPosition().getDistanceTo(gGameDefinitions->getNpcPosition(kNpcTypeTutor)), 0.0f);
    steps(5);
    EXPECT_EQ(game->getTutor(), tutor) << "made once";

    // A player who has learnt it brings no tutor.
    game->clear();
    startWorld();
    player = addPlayer(0, 1000.0f, 1000.0f);
    // The bit must be set before the first step, or that step would already bring the tutor.
    player->getSolvedQuestBits()[Player::kSolvedBitTutorial] = true;
    steps(2);
    EXPECT_EQ(game->getTutor(), nullptr);

    // While the table is full no tutor is made only to be refused, with its
    // error line, every step; the first free slot brings it.
    Array<Entity*> fillers;
    while (game->hasFreeEntitySlot()) {
        auto* filler = new Entity();
        // A negative result means the table refused the entity; the assertion then ends the test.
        ASSERT_GE(game->addEntity(filler), 0);
        fillers.push_back(filler);
    }
    // The player needs the tutor again, but now no slot is free.
    player->getSolvedQuestBits()[Player::kSolvedBitTutorial] = false;
    // The sink's lambda captures nothing, so its counter is a static, set to zero separately
    // because an initialiser would run just once.
    static int refused;
    refused = 0;
    const ReportSink previous = getReportSink();
    setReportSink([](int, const String& line) {
        if (line.find("too many entities") != std::string::npos)
            ++refused;
    });
    steps(3);
    // The sink is shared by the whole program, so the previous one goes back before the checks
    // report anything.
    setReportSink(previous);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(game->getTutor(), nullptr);
    // Removing one filler opens exactly one slot, enough for the tutor on the next step.
    game->deleteEntity(fillers.back(), true);
    steps(1);
    EXPECT_NE(game->getTutor(), nullptr);
}

TEST_F(TownNpcTest, NamesShowTheNpcsKind)
{
    startWorld();
    Actor* warmaster = game->getNpcByType(kNpcTypeWarmaster);
    // The kind follows the name in brackets as an untranslated token.
    EXPECT_EQ(game->getEntityDisplayName(warmaster), warmaster->getName() + " ($$NpcTypeWarmaster$$)");
    EXPECT_FALSE(warmaster->getName().empty());
    Actor* hound = gSpawnSystem->createMonster(type("MarshHound"), kMonsterRarityNormal, 2, false, true);
    EXPECT_EQ(game->getEntityDisplayName(hound), hound->getName());
    // The hound was not handed to the Game through addEntity here, so the test deletes it.
    delete hound;
    Entity plain;
    plain.setEntityName("Signpost");
    EXPECT_EQ(game->getEntityDisplayName(&plain), "Signpost");
    EXPECT_EQ(game->getEntityDisplayName(nullptr), "");
    // A new NPC's name comes from either list.
    NameGenerator::create();
    EXPECT_FALSE(game->generateNpcName().empty());
    NameGenerator::destroy();
}

TEST_F(TownNpcTest, ARestartKeepsThePlayerAndRaisesTheNewTownToItsLevel)
{
    startWorld();
    Player* player = addPlayer(0, 1000.0f, 1000.0f, 6);
    ASSERT_TRUE(game->restartAdventure(0, 0, 0, 0));
    // The same pointer shows that the restart carried the player over instead of building a new
    // one.
    EXPECT_EQ(game->getPlayer(0), player);
    ASSERT_EQ(game->getNumNpcs(), 8);
    for (int i = 0; i < 8; ++i) {
        Actor* npc = game->getNpc(i);
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(npc->getStat(kCharacterStatLevel), 6);
        // A higher level can raise the maximum, so health must rise with it for the two to stay
        // equal.
        EXPECT_EQ(npc->getHealth(), npc->getMaxHealth()) << "its share of health kept";
    }
}

TEST_F(TownNpcTest, EveryTownNpcKeepsItsFixedPlaceInEveryWorldWhileAPlayerIsInTheTown)
{
    // The town's props differ from world to world; a player finds its people where the settings put them.
    const Position start = gGameDefinitions->getStartPosition();
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // The seed is set before the world starts, so that it shapes what is generated.
        RandomSystem::seedStream(0, seed);
        startWorld();
        Player* player = addPlayer(0, start.x, start.y);
        loadLevel(0);
        // Play begins once the loads are finished, so the props' resources are there from the
        // first step.
        gResourceSystem->waitForAllLoads();
        // A minute of play: longer than the town's idle pauses.
        steps(1200);
        ASSERT_EQ(game->getNumNpcs(), 8);
        for (int i = 0; i < game->getNumNpcs(); ++i) {
            const Actor* npc = game->getNpc(i);
            const Position home = gGameDefinitions->getNpcPosition(game->getNpcTypeAt(i));
            // The distance must be exactly zero: neither a prop at the spot nor a stroll may shift
            // an NPC at all.
            EXPECT_EQ(npc->getPosition().getDistanceTo(home), 0.0f)
                << "seed " << seed << ": " << gNpcTypeTable.numToName(game->getNpcTypeAt(i)).c_str() << " at "
                << npc->getPosition().x << " " << npc->getPosition().y;
        }
        EXPECT_EQ(player->getPosition().getDistanceTo(start), 0.0f) << "seed " << seed;
        // The next seed needs an empty Game; the player and NPC pointers of this round end here.
        game->clear();
    }
}
