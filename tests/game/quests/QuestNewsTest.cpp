// What the quests tell the world: the announcement of a new quest, and the
// deaths that complete, fail or end one, with the rival covenants' stolen kills.
#include <functional>

#include "game/actors/CombatSystem.h"
#include "game/defs/MonsterType.h"
#include "tests/game/quests/QuestNewsFixture.h"

namespace {

// Checks the messages, sounds and quest states that follow when a quest joins the game or a death
// is reported through onMonsterKilled. The tests lay out a quest, add it, often let the player
// accept a copy, and compare what the link recorded with the exact text. link.commands collects
// across steps, so it is cleared before a step whose news is read alone. setGoals replaces a
// quest's goals with goals of one kill each; it runs before addQuest because the announcement
// already reads the goals.
void setGoals(Quest& quest, std::initializer_list<const char*> targets)
{
    quest.goals.clear();
    for (const char* name : targets) {
        QuestGoal goal;
        goal.monsterType = gGameDefinitions->findMonsterType(name);
        goal.required = 1;
        quest.goals.push_back(goal);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Announcements

TEST_F(QuestNewsTest, ASpottedUniqueMonsterIsAnnouncedWithItsKindAndPlaceAndSound)
{
    loadTranslations();
    Quest* quest = addQuest("TestSpotted", "OldGreymaw");
    const std::string place = levelName(quest->getQuestLevelA(false));
    // The message is a key followed by its arguments between ~< and >~, each closed by @@. The
    // name and the kind share the first argument and the place is the second; a name inside $$ is
    // a key of its own, left untranslated here.
    EXPECT_EQ(news(),
              std::vector<std::string>{msg("$$QuestAnnounceUniqueMonsterSpotted~<" + color(kMonsterRarityUnique) +
                                           "$$OldGreymaw$$^c145, a $$GreyWolf$$,@@" + place + "@@>~$$")});
    ASSERT_EQ(link.sounds.size(), 1u);
    EXPECT_EQ(link.sounds[0].file, "Sounds/questNews.ogg");
    EXPECT_EQ(link.sounds[0].entity, player->getEntityNumber());
    EXPECT_FLOAT_EQ(link.sounds[0].range, 100.0f);
    EXPECT_TRUE(link.sounds[0].onlyOwn);
}

TEST_F(QuestNewsTest, EachKindIsAnnouncedByItsLineOrItsTitleOrNotAtAll)
{
    struct Case {
        const char* definition;
        const char* target;
        // Empty: nothing at all, not even the sound.
        std::function<std::string(Quest&)> expected;
    };
    // The target decides as much as the definition: TestSpotted without a monster falls back to
    // its title, while the first two rows stay silent although their monster is known.
    const Case cases[] = {
        {"TestSpottedEventOnly", "OldGreymaw", nullptr},
        {"TestSpottedBoss", "OldGreymaw", nullptr},
        // Without a line of its own the plain title goes out.
        {"TestAnnouncedCull", "GreyWolf", [](Quest& q) { return msg(q.getTitle(true, Position(-1, Vector2()))); }},
        // A recruit quest without its recruit names nobody.
        {"TestAnnouncedRecruit", nullptr, [](Quest& q) { return msg(q.getTitle(true, Position(-1, Vector2()))); }},
        {"TestSiege", nullptr,
         [](Quest& q) { return msg("$$QuestAnnounceSiege~<" + std::to_string(q.targetCount) + "@@>~$$"); }},
        // A spotted monster that is not known is not read.
        {"TestSpotted", nullptr, [](Quest& q) { return msg(q.getTitle(true, Position(-1, Vector2()))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        // The quests of earlier rows stay in the game, and both records are emptied so that a row
        // sees just its own announcement.
        link.commands.clear();
        link.sounds.clear();
        Quest* quest = addQuest(c.definition, c.target);
        // A std::function made from nullptr tests false, which marks the rows that expect silence.
        if (!c.expected) {
            EXPECT_TRUE(news().empty());
            EXPECT_TRUE(link.sounds.empty());
            continue;
        }
        // An empty title is not sent either.
        const std::string expected = c.expected(*quest);
        // msg of an empty string is still a quoted empty message, so a title that comes out empty
        // has to be turned into an empty list for the comparison.
        EXPECT_EQ(news(),
                  expected == msg(std::string()) ? std::vector<std::string>{} : std::vector<std::string>{expected});
        // The sound hangs on the definition alone: a quest whose title is empty and goes unsent
        // still plays the sound its definition names.
        EXPECT_EQ(link.sounds.size(), quest->definition->announceSound.empty() ? 0u : 1u);
    }
}

TEST_F(QuestNewsTest, AWarNamesBothFactionsAsKeysOfTheirOwn)
{
    // startQuest leaves the quest outside the game, so the goals can be set before addQuest
    // announces it. The two sides are taken from the goals' monsters: GreyWolf gives Wilds and
    // BarrowSkeleton gives Barrows.
    Quest* war = startQuest("TestWar");
    setGoals(*war, {"GreyWolf", "BarrowSkeleton"});
    gGame->addQuest(war);
    EXPECT_EQ(news(), std::vector<std::string>{msg(std::string("$$QuestAnnounceWar~<$$Wilds$$@@$$Barrows$$@@>~$$"))});

    // Without its second side the title goes out instead.
    link.commands.clear();
    Quest* half = startQuest("TestWar");
    setGoals(*half, {"GreyWolf"});
    gGame->addQuest(half);
    EXPECT_EQ(news(), std::vector<std::string>{msg(half->getTitle(true, Position(-1, Vector2())))});
}

class ChatOnlyNewsTest : public QuestNewsTest {
protected:
    std::string extraSettings() const override
    {
        // The fixture appends this text directly to worldnews.gdb, so the leading line break keeps
        // the entry off that file's last line.
        return "\nChatOnlyGameSystem overrides GameSystem {\n SendOnlyChatMessages 1\n}\n";
    }
};

TEST_F(ChatOnlyNewsTest, OnlyTheSoundIsSentWhileOnlyChatGoesOut)
{
    addQuest("TestSpotted", "OldGreymaw");
    EXPECT_TRUE(news().empty());
    EXPECT_EQ(link.sounds.size(), 1u);
}

// ---------------------------------------------------------------------------
// Kills by the players and by rival covenants

class CovenantKillTest : public QuestNewsTest {
protected:
    // These indices are the order in which SetUp adds the covenants. Reordering kKinds without
    // them would hand the names, the partnership and the players to the wrong covenants.
    static constexpr int kRival = 0;
    static constexpr int kPartner = 1;
    static constexpr int kOwn = 2;
    static constexpr int kSecondPlayers = 3;

    void SetUp() override
    {
        QuestNewsTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check
        // the set-up would go on with a world that may not exist and a null player.
        if (HasFatalFailure())
            return;
        static const char* const kKinds[] = {"Stoneguild", "Thornwardens", "Human", "Human"};
        for (int i = 0; i < 4; ++i) {
            // The flag is false for indices 0 and 1 and true for 2 and 3, which agrees with the
            // count of 2 given to setAiCovenantCount below.
            auto* covenant = new SampleCovenant(i >= kOwn);
            covenant->setDefinition(kKinds[i]);
            covenant->setPosition(Position(0, Vector2(400.0f + 300.0f * static_cast<float>(i), 600.0f)));
            game->addCovenant(covenant);
        }
        game->setAiCovenantCount(2);
        game->getCovenant(kRival)->setName("Grey Hand");
        game->getCovenant(kSecondPlayers)->setName("Second's Band");
        // This tie sets kPartner apart from kRival: both are among the first two covenants, but a
        // kill by the partner is credited to the players.
        game->getCovenant(kPartner)->setSharedAdventurePartner(kSecondPlayers);
        player->setCovenantIndex(kOwn);
        second = addPlayerAt(0, 600.0f, 500.0f);
        second->setCovenantIndex(kSecondPlayers);
    }
    // A town-bred member, who can gain experience.
    static Actor* member(int covenant)
    {
        Actor* a = addMonster("Merchant", 4, 300.0f);
        a->setCovenantIndex(covenant);
        return a;
    }

    Player* second = nullptr;
};

TEST_F(CovenantKillTest, TheKillCreditsThePlayersUnlessARivalCovenantMadeIt)
{
    struct Case {
        const char* what;
        int covenant; // -1: no killer, -2: a monster of no covenant
        bool rival;
    };
    const Case cases[] = {
        {"no killer", -1, false},
        {"a monster", -2, false},
        {"the first player's covenant", kOwn, false},
        {"the second player's covenant", kSecondPlayers, false},
        {"a covenant adventuring with the second player's", kPartner, false},
        {"a rival covenant", kRival, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quest* quest = addQuest("TestSpotted", "OldGreymaw");
        const int index = quest->gameQuestIndex;
        Actor* monster = addMonster("OldGreymaw", 6, 100.0f);
        // The fixture's startQuest spawns nothing, so the test ties the monster to the quest by
        // hand. This comes before the accept, and the death is then recognised by this actor.
        quest->actor = monster;
        Quest* copy = player->acceptQuest(index);
        ASSERT_NE(copy, nullptr);
        Actor* killer = c.covenant == -1   ? nullptr
                        : c.covenant == -2 ? addMonster("GreyWolf", 3, 200.0f)
                                           : member(c.covenant);
        const int xpBefore = killer ? killer->getStat(kCharacterStatXp) : 0;
        // Emptied after the accept and the spawns, so that what follows is the news of the kill
        // alone.
        link.commands.clear();
        const std::string m = color(kMonsterRarityUnique) + "$$OldGreymaw$$" + pop();

        monster->setHealth(0);
        gGame->onMonsterKilled(killer, monster);

        // A rival's kill fails the game's quest and the player's copy together, and the message
        // names the covenant before the monster. The killer gains experience here, while in the
        // credited cases a killer's experience stays as it was.
        if (c.rival) {
            EXPECT_TRUE(quest->failed);
            EXPECT_TRUE(copy->failed);
            EXPECT_EQ(news(), std::vector<std::string>{msg("$$QuestCovKillMonster~<" +
                                                           str(gGame->getCovenantName(kRival)) + "@@" + m + "@@>~$$")});
            EXPECT_GT(killer->getStat(kCharacterStatXp), xpBefore) << "the rival is paid";
        } else {
            EXPECT_TRUE(quest->isComplete());
            EXPECT_FALSE(quest->failed);
            EXPECT_TRUE(copy->isComplete());
            EXPECT_EQ(quest->actor.get(), nullptr) << "the dead monster is forgotten";
            EXPECT_EQ(news(), std::vector<std::string>{msg("$$QuestKilledMonster~<" + m + "@@>~$$")});
            if (killer) {
                EXPECT_EQ(killer->getStat(kCharacterStatXp), xpBefore);
            }
        }
        // A second report of the same death changes nothing.
        link.commands.clear();
        gGame->onMonsterKilled(killer, monster);
        EXPECT_TRUE(news().empty());
    }
}

TEST_F(CovenantKillTest, ARivalsKillOfARenegadeOrThiefNamesTheRivalAndTheQuestGoesUnheld)
{
    const std::string rival = str(gGame->getCovenantName(kRival));
    struct Case {
        const char* definition;
        QuestType type;
        std::string expected;
    };
    const Case cases[] = {
        {"TestThief", kQuestTypeThief, "$$QuestCovKillThief~<" + rival + "@@>~$$"},
        {"TestSpotted", kQuestTypeRenegade, "$$QuestCovKillRenegade~<" + rival + "@@Odo@@>~$$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        Quest* quest = addQuest(c.definition);
        // The type is changed after addQuest, so the announcement has gone out under the
        // definition's own type and only the death report follows the new one. The renegade's
        // report also carries npcName; the thief's names just the rival.
        quest->type = c.type;
        quest->npcName = "Odo";
        const int index = quest->gameQuestIndex;
        Actor* victim = addMonster("GreyWolf", 3, 100.0f);
        quest->actor = victim;
        link.commands.clear();
        gGame->onMonsterKilled(member(kRival), victim);
        EXPECT_EQ(news(), std::vector<std::string>{msg(c.expected)});
        // No player accepted this quest, so the failure removes it from the game. In the test
        // above the player holds a copy and the failed quest can still be read.
        EXPECT_EQ(gGame->getQuest(index), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Kill reports by kind

TEST_F(QuestNewsTest, AGroupGoalCountsOnceAndTwoGoalsOfOneKindCountTogether)
{
    Quest* group = startQuest("TestKillGroup");
    // GreyWolf stands twice on purpose: one dead wolf fulfils both goals and is reported once for
    // each, which gives two equal messages. The quest then lacks only the hound.
    setGoals(*group, {"GreyWolf", "GreyWolf", "MarshHound"});
    gGame->addQuest(group);
    Quest* copy = player->acceptQuest(group->gameQuestIndex);
    link.commands.clear();
    const std::string wolf = msg(std::string("$$QuestKilledMonster~<$$GreyWolf$$@@>~$$"));

    gGame->onMonsterKilled(player, addMonster("GreyWolf", 3, 100.0f));
    EXPECT_EQ(news(), (std::vector<std::string>{wolf, wolf}));
    gGame->onMonsterKilled(player, addMonster("GreyWolf", 3, 120.0f));
    EXPECT_EQ(news().size(), 2u) << "both wolf goals are done already";
    EXPECT_FALSE(copy->isComplete());
    // A null killer counts as well: the hound's death finishes the game's quest and the copy
    // although nobody is credited with it.
    gGame->onMonsterKilled(nullptr, addMonster("MarshHound", 3, 140.0f));
    EXPECT_TRUE(group->isComplete());
    EXPECT_TRUE(copy->isComplete());

    // A meeting whose last goal falls turns into a war.
    Quest* meeting = startQuest("TestWarMeeting");
    setGoals(*meeting, {"GreyWolf", "MarshHound"});
    gGame->addQuest(meeting);
    gGame->onMonsterKilled(player, addMonster("GreyWolf", 3, 160.0f));
    // One fallen goal of two must not start a war, so the count is taken before the second kill
    // too.
    EXPECT_EQ(countQuestsOfType(kQuestTypeWar), 0);
    gGame->onMonsterKilled(player, addMonster("MarshHound", 3, 180.0f));
    // The war made from it takes the factions' reputation as 0, below the
    // sample's MaxDislikeReputation, so its own set-up refuses it.
    EXPECT_EQ(countQuestsOfType(kQuestTypeWar), 0);
    EXPECT_TRUE(meeting->isComplete());
}

TEST_F(QuestNewsTest, RevengeIsTakenOnAnyMonsterOfItsKindAndLostWithItsActor)
{
    struct Case {
        const char* victim;
        bool actorDies;
        bool complete;
        bool failed;
    };
    // In order: a wolf, the kind hunted, completes the quest; the quest's own actor dying fails
    // it; a hound that is neither leaves it open.
    const Case cases[] = {
        {"GreyWolf", false, true, false},
        {"MarshHound", true, false, true},
        {"MarshHound", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.victim);
        Quest* revenge = addQuest("TestRevenge", "GreyWolf");
        const int index = revenge->gameQuestIndex;
        Actor* ghost = addMonster("MarshHound", 3, 80.0f);
        revenge->actor = ghost;
        // When the actor is to die, the ghost itself is the victim and the row's name serves only
        // the trace.
        Actor* victim = c.actorDies ? ghost : addMonster(c.victim, 3, 100.0f);
        link.commands.clear();
        gGame->onMonsterKilled(player, victim);
        if (!c.complete && !c.failed) {
            EXPECT_EQ(gGame->getQuest(index), revenge);
            EXPECT_TRUE(news().empty());
            // The quest is still open in this case, so the test has to remove it itself.
            gGame->deleteQuest(index);
            continue;
        }
        // Unheld, it goes either way.
        EXPECT_EQ(gGame->getQuest(index), nullptr);
        if (c.failed)
            EXPECT_EQ(news(), std::vector<std::string>{
                                  msg("$$QuestKilledRevenge~<" + str(gGame->getEntityDisplayName(ghost)) + "@@>~$$")});
        else
            EXPECT_TRUE(news().empty());
    }
}

TEST_F(QuestNewsTest, ATownAttackIsRepelledOnceWithItsGateAndEveryAttackerDead)
{
    for (bool gateLast : {false, true}) {
        SCOPED_TRACE(gateLast ? "gate last" : "gate first");
        Quest* attack = addQuest("TestTownAttack", "BarrowSkeleton");
        const int index = attack->gameQuestIndex;
        Actor* gate = addMonster("RattlingCairn", 5, 60.0f, 0);
        Actor* a = addMonster("BarrowSkeleton", 5, 80.0f, 0);
        Actor* b = addMonster("BarrowSkeleton", 5, 90.0f, 0);
        attack->actor = gate;
        attack->addSpawnedEntity(a);
        attack->addSpawnedEntity(b);
        link.commands.clear();
        // Two of the three needed deaths come first: both attackers with the gate left over, or
        // the gate and a with b left over.
        std::vector<Actor*> order = gateLast ? std::vector<Actor*>{a, b} : std::vector<Actor*>{gate, a};
        for (Actor* victim : order)
            gGame->onMonsterKilled(player, victim);
        // Someone else's death, and the same attacker twice, are not the attack's.
        gGame->onMonsterKilled(player, addMonster("BarrowSkeleton", 5, 95.0f, 0));
        // By now four deaths have been reported, more than the three the attack needs, yet it
        // stands. A plain count of kills would have ended it; what matters is which entities died.
        gGame->onMonsterKilled(player, order.back());
        EXPECT_EQ(gGame->getQuest(index), attack);
        EXPECT_TRUE(news().empty());
        gGame->onMonsterKilled(nullptr, gateLast ? gate : b);
        EXPECT_EQ(news(), std::vector<std::string>{msg(std::string("$$QuestSuccessTownAttack$$"))});
        EXPECT_EQ(gGame->getQuest(index), nullptr);
    }
}

TEST_F(QuestNewsTest, ASiegeCountsItsOwnAttackersUpToItsTarget)
{
    Quest* siege = addQuest("TestSiege");
    // Three attackers are spawned against a target of 2, so that the last kill can show the limit.
    siege->targetCount = 2;
    Quest* copy = player->acceptQuest(siege->gameQuestIndex);
    ASSERT_NE(copy, nullptr);
    std::vector<Actor*> engines;
    for (int i = 0; i < 3; ++i) {
        engines.push_back(addMonster("BarrowSkeleton", 5, 60.0f + 10.0f * static_cast<float>(i), 0));
        siege->addSpawnedEntity(engines.back());
    }
    gGame->onMonsterKilled(player, addMonster("BarrowSkeleton", 5, 95.0f, 0));
    EXPECT_EQ(siege->progress, 0);
    // The third kill leaves the progress at 2 rather than 3, in the game's quest and in the copy
    // alike.
    int expected[] = {1, 2, 2};
    for (int i = 0; i < 3; ++i) {
        gGame->onMonsterKilled(player, engines[static_cast<size_t>(i)]);
        EXPECT_EQ(siege->progress, expected[i]);
        EXPECT_EQ(copy->progress, expected[i]);
    }
}

TEST_F(QuestNewsTest, AProtectedNpcsDeathFailsItsQuestWithItsReport)
{
    // Taken as a baseline, so that the check after the death compares against what the game held
    // before.
    const int revenges = countQuestsOfType(kQuestTypeRevenge);
    Quest* escort = addQuest("TestRevengedEscort");
    escort->npcName = "Odo";
    const int index = escort->gameQuestIndex;
    Quest* copy = player->acceptQuest(index);
    // Odo is a GreyWolf like the one killed next, so a quest that went by the kind of the dead
    // would fail too early.
    Actor* odo = addMonster("GreyWolf", 3, 100.0f);
    escort->actor = odo;
    link.commands.clear();

    // A monster's death is not the escort's.
    gGame->onMonsterKilled(player, addMonster("GreyWolf", 3, 120.0f));
    EXPECT_FALSE(escort->failed);
    gGame->onMonsterKilled(nullptr, odo);
    EXPECT_TRUE(escort->failed);
    EXPECT_TRUE(copy->failed);
    // Only the first message is compared; further news after the report would not fail the test.
    EXPECT_EQ(news().front(), msg(std::string("$$QuestKilledEscort~<Odo@@>~$$")));
    // Both revenge chances are 1: each draws and hits, but the NPC fell to
    // nobody, so the revenge quests find no killer to hunt and are refused.
    EXPECT_EQ(countQuestsOfType(kQuestTypeRevenge), revenges);
    EXPECT_EQ(countQuestsOfType(kQuestTypeGhostRevenge), 0);

    // A kidnapped NPC's death is told quietly beside its report.
    Quest* kidnapping = addQuest("TestKidnapping");
    // No npcName is set here, and the report is expected to carry the entity's display name, where
    // the escort's report used the quest's own Odo.
    Actor* npc = addMonster("GreyWolf", 3, 140.0f);
    kidnapping->actor = npc;
    link.commands.clear();
    gGame->onMonsterKilled(nullptr, npc);
    EXPECT_EQ(news(), std::vector<std::string>{
                          msg("$$QuestKilledKidnapping~<" + str(gGame->getEntityDisplayName(npc)) + "@@>~$$")});
}
