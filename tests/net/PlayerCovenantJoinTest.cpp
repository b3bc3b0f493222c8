// A headless client joins the sample game with its covenant: the covenant's
// section reaches the server with the character, the covenant's state comes
// back in every state message, and the player leads a raid and comes home.
#include "game/actors/Actor.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Gate.h"
#include "game/actors/Inventory.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/actors/Recruit.h"
#include "game/defs/GameDefinitions.h"
#include "tests/net/JoinFixture.h"

namespace {

class PlayerCovenantJoinTest : public JoinTest {
protected:
    // The section a client's covenant with two recruits sends: its name, no
    // inventory yet, the recruits in slots 0 and 1, its stats and lifestone.
    static void writeCovenant(PackedData& s)
    {
        s.writeString("Band of the Vale");
        s.writeBool(false);
        s.writeBool(true);
        s.writeInt(2, 32);
        for (int slot : {0, 1}) {
            s.writeInt(slot, 32);
            auto* monster = new Actor();
            monster->setupMonster(gGameDefinitions->findMonsterType("GreyWolf"), 3, false);
            Recruit record;
            record.refreshFromActor(monster);
            delete monster;
            s.writeInt(record.monsterType, 32);
            record.stats.write(s);
            record.inventory->write(s, false);
            s.writeInt(0, 32);
            s.writeUInt(static_cast<uint32_t>(100 + slot), 32);
            s.writeInt(0, 32);
        }
        Stats stats;
        stats.resize(kCovenantStatCount);
        stats.write(s);
        s.writeInt(500, 32);
        s.writeInt(500, 32);
    }
    void run(const String& line)
    {
        ClientData* record = gServerSystem->findClientByName("Hero");
        ASSERT_NE(record, nullptr);
        // As a message from the client runs its commands: for its player.
        record->setCommandPlayer(record->player);
        record->runPeerCommand(line);
        record->setCommandPlayer(nullptr);
    }
};

TEST_F(PlayerCovenantJoinTest, ACovenantJoinsRaidsAndComesHome)
{
    ReportCapture report;
    mirror.setProfile("Hero");
    mirror.setCovenantJoinData(writeCovenant);
    startLocalGame();
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame));
    frames(5);
    Player* player = gGame->getPlayer(0);
    ASSERT_NE(player, nullptr);
    PlayerCovenant* covenant = player->getPlayerCovenant();
    ASSERT_NE(covenant, nullptr);
    // The buildings and the two recruits, near home.
    ASSERT_NE(covenant->getLifestone(), nullptr);
    ASSERT_NE(covenant->getHomeGate(), nullptr);
    EXPECT_EQ(covenant->countRecruits(), 2);
    for (int slot : {0, 1}) {
        const Actor* actor = covenant->getRecruitEntity(slot);
        ASSERT_NE(actor, nullptr);
        EXPECT_LT(actor->getPosition().getDistanceTo(covenant->getPosition()), 300.0f);
    }
    // Its state section reaches the client whole.
    EXPECT_TRUE(mirror.getCovenantView().read);
    EXPECT_EQ(mirror.getCovenantView().name, "Band of the Vale");
    EXPECT_EQ(mirror.getCovenantView().index, covenant->getOwnIndex());
    EXPECT_EQ(mirror.getCovenantView().recruits, 2);
    // Both join the party.
    run("invite 0");
    run("invite 1");
    EXPECT_EQ(player->getNumFollowers(), 2);

    // The raid on an AI covenant: the raid gates open, the treaty waits for arrival.
    auto* target = dynamic_cast<ActorCovenant*>(gGame->getCovenant(0));
    ASSERT_NE(target, nullptr);
    const int own = covenant->getOwnIndex();
    run(String::format("Raid %d 0 1", target->getOwnIndex()));
    EXPECT_EQ(covenant->getRaidingCovenant(), target->getOwnIndex());
    EXPECT_NE(target->getTreaty(own), kCovenantTreatyRaid);
    // The levels of this harness hold no maps, so no gate finds its spot: the
    // player walks there (the gate's travel is the game tests'); the client
    // confirms the warp, and the next steps see the arrival.
    player->teleportTo(target->getLifestoneApproach());
    frames(10);
    EXPECT_LT(player->getPosition().getDistanceTo(target->getPosition()), 300.0f);
    EXPECT_TRUE(covenant->hasRaidStarted());
    EXPECT_EQ(target->getTreaty(own), kCovenantTreatyRaid);
    EXPECT_TRUE(mirror.getCovenantView().raidTargetSet);

    // Stopping brings everyone home.
    run("stopRaid");
    frames(10);
    EXPECT_EQ(covenant->getRaidingCovenant(), -1);
    EXPECT_EQ(player->getGate(true, 0), nullptr);
    EXPECT_LT(player->getPosition().getDistanceTo(covenant->getPosition()), 300.0f);
    for (int slot : {0, 1})
        EXPECT_LT(covenant->getRecruitEntity(slot)->getPosition().getDistanceTo(covenant->getPosition()), 300.0f);
    EXPECT_FALSE(mirror.getCovenantView().raidTargetSet);
    EXPECT_TRUE(report.errors().empty()) << (report.errors().empty() ? String() : report.errors()[0]);

    // Leaving takes the covenant and its base from the game; the player goes on the next step.
    const int index = covenant->getOwnIndex();
    ClientData* record = gServerSystem->findClientByName("Hero");
    ASSERT_NE(record, nullptr);
    gServerSystem->removePlayer(record);
    frames(2);
    EXPECT_EQ(gGame->getCovenant(index), nullptr);
    EXPECT_EQ(gGame->getPlayer(0), nullptr);
}

} // namespace
