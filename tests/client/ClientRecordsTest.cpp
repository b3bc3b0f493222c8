// The client's records on the sample definitions: items and what they ask of
// the server, the skill tree's layout, and the quests' announcements.
#include <memory>

#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "client/SkillClient.h"
#include "engine/core/Time.h"
#include "net/ClientSystem.h"
#include "render/text/TextMessage.h"
#include "tests/game/server/SpawnWorldFixture.h"
#include "tests/support/TestGraphicsSystem.h"

namespace {

// Each test builds the client singletons on top of the spawn world, drives one kind of record
// directly and then reads what it left behind. Items leave commands in the connection's queue,
// while quests leave text messages in the graphics system and sound counts in the game client. No
// server reply is simulated beyond direct calls on the records.
class ClientRecordsTest : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the client would be built on an unfinished world.
        if (HasFatalFailure())
            return;
        GraphicsSystem::install(new TestGraphicsSystem);
        ClientSystem::create();
        GameClient::create();
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp, with the world last.
        GameClient::destroy();
        ClientSystem::destroy();
        GraphicsSystem::destroy();
        SpawnWorldTest::TearDown();
    }
    static Array<String> shownTexts()
    {
        Array<String> out;
        for (const auto& message : gGraphicsSystem->getTextMessages())
            out.push_back(message->text);
        return out;
    }
    // Copies the texts without taking the commands off the queue, so a comparison covers
    // everything queued so far, in order.
    static Array<String> queuedCommands()
    {
        Array<String> out;
        for (const SavedCommand& command : gClientSystem->getConnection().getQueue())
            out.push_back(command.text);
        return out;
    }
};

TEST_F(ClientRecordsTest, ItemsTakeTheirClientKeysAndAskTheServerToUseThemWithOrWithoutASound)
{
    // The two multipliers differ from each other and from 1, so a mix-up shows: the bread must
    // take 2, the draught 0.5 and the sword neither.
    gGameClient->setFoodMultiplier(2.0f);
    gGameClient->setDrinkMultiplier(0.5f);
    struct Case {
        const char* entry;
        bool useSound;
        float priceMult;
    } cases[] = {
        {"RyeBread", false, 2.0f},
        {"HealingDraught", true, 0.5f},
        {"ArmingSword", false, 1.0f},
    };
    for (const Case& c : cases) {
        ItemClient item;
        item.setDefinition(entry(c.entry));
        EXPECT_EQ(item.hasUseSound(), c.useSound) << c.entry;
        EXPECT_FLOAT_EQ(item.getPriceMult(), c.priceMult) << c.entry;
        EXPECT_EQ(item.getGame(), gGameClient);
        // Without a local player nothing may be used.
        EXPECT_FALSE(item.canUse()) << c.entry;
    }
    ItemClient bread;
    bread.setDefinition(entry("RyeBread"));
    // The command is queued although canUse() is still false without a player; useItem() leaves
    // that check to its caller.
    bread.useItem(2, 7);
    EXPECT_EQ(queuedCommands(), Array<String>{"useItem 2 7"});
    ASSERT_TRUE(gGameClient->createPlayer(false));
    EXPECT_TRUE(bread.canUse());
    // Not while the player's timer of the bread's kind runs.
    ASSERT_NE(bread.itemTimer, kItemTimerNone);
    gGameClient->getPlayer()->startItemTimer(bread.itemTimer, 5.0f);
    EXPECT_FALSE(bread.canUse());
    // Exactly the 5 seconds started above, so a timer that reaches its end no longer blocks use.
    gGameClient->getPlayer()->getTimers().update(5.0f);
    EXPECT_TRUE(bread.canUse());
}

TEST_F(ClientRecordsTest, ASkillTreeSpreadsEachCostsSkillsOverOneRow)
{
    // Three skills of one cost and one dearer, in tree 1; one skill in tree 2.
    struct Placed {
        int cost;
        int tree;
        // Places are fractions: the i-th of n sits at i / (n + 1). Three skills of cost 10 get
        // columns 1/4, 2/4 and 3/4, and tree 1's two costs get rows 1/3 and 2/3.
        float column;
        float row;
    } placed[] = {
        {10, 1, 0.25f, 1.0f / 3.0f}, {10, 1, 0.5f, 1.0f / 3.0f}, {20, 1, 0.5f, 2.0f / 3.0f},
        {10, 1, 0.75f, 1.0f / 3.0f}, {5, 2, 0.5f, 0.5f},
    };
    // The list receives raw pointers; holding each definition by unique_ptr keeps its address
    // fixed while the vector grows.
    std::vector<std::unique_ptr<SkillDefinition>> definitions;
    SkillListClient list;
    for (int i = 0; i < 5; ++i) {
        definitions.push_back(std::make_unique<SkillDefinition>());
        definitions.back()->baseCost = placed[i].cost;
        list.addSkill(definitions.back().get(), nullptr, placed[i].tree, i);
    }
    // Runs once all skills are added, since each place depends on how many share the cost and the
    // tree.
    list.layoutTrees();
    ASSERT_EQ(list.getNumSkills(), 5);
    for (int i = 0; i < 5; ++i) {
        auto* skill = dynamic_cast<SkillClient*>(list.getSkill(i));
        ASSERT_NE(skill, nullptr);
        EXPECT_FLOAT_EQ(skill->getColumn(), placed[i].column) << i;
        EXPECT_FLOAT_EQ(skill->getRow(), placed[i].row) << i;
    }
    // The wait for the server's answer.
    auto* skill = dynamic_cast<SkillClient*>(list.getSkill(0));
    skill->setWaiting();
    EXPECT_TRUE(skill->isWaiting());
    skill->skillUsed(false);
    EXPECT_FALSE(skill->isWaiting());
}

TEST_F(ClientRecordsTest, AQuestShowsItsProgressAfterTheFirstAndAnnouncesItsEndOnce)
{
    QuestClient quest;
    quest.start(1, 99u, entry("QuestCullTheWolves"), Time(), 0, nullptr);
    ASSERT_TRUE(quest.isActive());
    // A count the first kill does not reach.
    quest.targetCount = 5;
    quest.update();
    EXPECT_TRUE(shownTexts().empty());
    quest.addProgress(1);
    quest.update();
    EXPECT_EQ(shownTexts().count(), 1);
    // Shown messages stay in the graphics system, so they are cleared to let the next update prove
    // it adds none.
    gGraphicsSystem->clearTextMessages();
    quest.update();
    EXPECT_TRUE(shownTexts().empty());

    quest.completeGoals();
    for (int frame = 0; frame < 3; ++frame)
        quest.update();
    EXPECT_EQ(shownTexts(), Array<String>{"$$AnnounceQuestCompleted$$"});
    EXPECT_EQ(gGameClient->getSoundsPlayed(1), 1);

    QuestClient failed;
    failed.start(1, 7u, entry("QuestCullTheWolves"), Time(), 0, nullptr);
    // Fails before any update, so the announcement does not depend on an earlier one.
    failed.fail();
    gGraphicsSystem->clearTextMessages();
    failed.update();
    failed.update();
    const String title = failed.getTitle(true, Position());
    // An empty title would let the comparison below pass on the suffix alone.
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(shownTexts(), Array<String>{title + " $$AnnounceQuestFailed$$"});
    EXPECT_EQ(gGameClient->getSoundsPlayed(2), 1);
    // A reset clears the announcement.
    failed.reset();
    EXPECT_FALSE(failed.isAnnounced());
}

} // namespace
