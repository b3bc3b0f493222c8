// The local player's seen help topics over the interface's registry: the walk
// along a chain of topics, the pickup topics and the reset.
#include <cstring>

#include "client/PlayerClient.h"
#include "engine/database/Database.h"
#include "tests/ui/UIFixture.h"

namespace {

class PlayerHelpTopicsTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        Database::create();
        gDatabase->beginSubDatabase("ui.gdb", -1, -1);
    }
    void TearDown() override
    {
        delete player;
        UITest::TearDown();
        Database::destroy();
    }
    void topics(const char* text)
    {
        gDatabase->readEntries(text, static_cast<int>(std::strlen(text)));
        gUISystem->readHelpTopics();
        player = new PlayerClient;
    }
    bool shown(const char* name) const { return gUISystem->hasHelpTopicButton(gUISystem->findHelpTopic(name)); }

    PlayerClient* player = nullptr;
};

const char* kChain = "HelpTopics\n{\n HelpTopic Moving\n HelpTopic Fighting\n HelpTopic Looting\n HelpTopic Alt\n"
                     " HelpTopic Money\n StartHelpTopic Moving\n NextHelpTopicMoving Fighting\n"
                     " NextHelpTopicFighting Looting\n}\n";

TEST_F(PlayerHelpTopicsTest, TheWalkShowsTheFirstTopicNotSeenAlongTheChain)
{
    topics(kChain);
    player->markAllHelpTopicsSeen();
    EXPECT_EQ(player->getHelpTopicsShown(), 0);
    player->resetHelpTopics();
    EXPECT_TRUE(shown("Moving")) << "the start topic after a reset";
    EXPECT_FALSE(shown("Fighting"));
    // Seeing a topic leads on to the next one.
    player->markHelpTopicSeen(gUISystem->findHelpTopic("Moving"));
    EXPECT_TRUE(shown("Fighting"));
    EXPECT_EQ(player->getLastHelpTopicShown(), "Fighting");
    // From a seen topic the walk goes past it; an unknown or empty name ends it.
    player->markHelpTopicSeen(gUISystem->findHelpTopic("Fighting"));
    player->markHelpTopicSeen(-1);
    const int before = player->getHelpTopicsShown();
    player->showHelpTopic("Moving");
    EXPECT_EQ(player->getLastHelpTopicShown(), "Looting");
    player->showHelpTopic("NoSuchTopic");
    player->showHelpTopic("");
    EXPECT_EQ(player->getHelpTopicsShown(), before + 1);
}

TEST_F(PlayerHelpTopicsTest, AChainThatLoopsEndsOnceEveryTopicOfItWasSeen)
{
    topics("HelpTopics\n{\n HelpTopic A\n HelpTopic B\n HelpTopic C\n StartHelpTopic A\n NextHelpTopicA B\n"
           " NextHelpTopicB C\n NextHelpTopicC A\n}\n");
    player->markAllHelpTopicsSeen();
    player->showHelpTopic("B");
    player->showStartHelpTopic();
    EXPECT_EQ(player->getHelpTopicsShown(), 0);
    EXPECT_TRUE(gUISystem->getHelpTopicButtons().empty());
}

} // namespace
