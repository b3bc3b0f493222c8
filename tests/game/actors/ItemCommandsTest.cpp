// The item requests of a client, run as the server runs a client's lines:
// each reaches its player's inventory with the numbers it names, entity
// numbers outside the table name nothing, and only the powerup shifts run
// from a plain command line.
#include "engine/commands/CommandSystem.h"
#include "tests/game/actors/ItemsFixture.h"

namespace {

constexpr int kMain = kInventoryGroupIndexMain;
constexpr int kBag1 = kInventoryGroupIndexBag1;
constexpr int kEquipment = kInventoryGroupIndexEquipment;
constexpr int kBackup = kInventoryGroupIndexBackup;

class ItemCommandsTest : public ItemsTest {
protected:
    // As a client's line reaches the server: with the allow-restricted flag.
    static void run(const String& line, Player* sender, bool allowRestricted = true)
    {
        gCommandSystem->executeServer(line, nullptr, sender, allowRestricted, CommandSource::RemoteClient);
    }
};

TEST_F(ItemCommandsTest, TheItemRequestsReachThePlayersBags)
{
    Player* p = join();
    Item* hatchet = at(p, kEquipment, kEquipedLocationHandPrimary);
    ASSERT_NE(hatchet, nullptr);
    Item* shield = put(p, "OakShield", kBackup, 1);
    run("switchItemSet", p);
    EXPECT_EQ(at(p, kEquipment, kEquipedLocationHandSecondary), shield);
    EXPECT_EQ(at(p, kBackup, 0), hatchet);

    // The four numbers of a move in their order.
    run(String::format("moveItem %d 0 %d 3", kBackup, kBag1), p);
    EXPECT_EQ(at(p, kBackup, 0), nullptr);
    EXPECT_EQ(at(p, kBag1, 3), hatchet);

    // A use of the first powerup spends it.
    p->getOwnInventory()->deleteItem(kMain, powerup(0));
    put(p, "HealingDraught", kMain, powerup(0));
    run(String::format("useItem %d %d", kMain, powerup(0)), p);
    EXPECT_EQ(at(p, kMain, powerup(0)), nullptr);

    // Picking up: an entity number of the table within reach, and nothing for
    // numbers outside it or of no ground item.
    ItemGround* coins = drop("Coins", p->getPosition(), 40);
    const int money = stat(p, kCharacterStatMoney);
    for (const char* line : {"pickupEntity 1500", "pickupEntity -1", "pickupEntity 4294967296"})
        run(line, p);
    run(String::format("pickupEntity %d", p->getEntityNumber()), p);
    EXPECT_EQ(stat(p, kCharacterStatMoney), money);
    const int number = coins->getEntityNumber();
    run(String::format("pickupEntity %d", number), p);
    EXPECT_EQ(stat(p, kCharacterStatMoney), money + 40);
    EXPECT_EQ(game->getEntity(number), nullptr);
}

TEST_F(ItemCommandsTest, OnlyThePowerupShiftsRunFromAPlainLine)
{
    Player* p = join();
    const char* abc[] = {"HealingDraught", "RyeBread", "EmberBrew"};
    for (int i = 0; i < 3; ++i) {
        p->getOwnInventory()->deleteItem(kMain, powerup(i));
        put(p, abc[i], kMain, powerup(i));
    }
    auto order = [&] {
        return std::string(entryAt(p, kMain, powerup(0))) + "," + entryAt(p, kMain, powerup(1)) + "," +
               entryAt(p, kMain, powerup(2));
    };
    run("shiftPowerupsUp", p, false);
    EXPECT_EQ(order(), "EmberBrew,HealingDraught,RyeBread");
    run("shiftPowerupsDown", p, false);
    EXPECT_EQ(order(), "HealingDraught,RyeBread,EmberBrew");

    // The other item commands are console-blocked, and none runs without a player.
    Item* shield = put(p, "OakShield", kBackup, 1);
    run("switchItemSet", p, false);
    EXPECT_EQ(at(p, kBackup, 1), shield);
    run("switchItemSet", nullptr);
    run("shiftPowerupsUp", nullptr, false);
    EXPECT_EQ(at(p, kBackup, 1), shield);
    EXPECT_EQ(order(), "HealingDraught,RyeBread,EmberBrew");
}

TEST_F(ItemCommandsTest, AnNpcIsGivenPotionsAndFoodButNoEntityOutsideTheTable)
{
    Player* p = join();
    Position near = p->getPosition();
    near.x += 30.0f;
    Actor* steward = spawnMonster("NpcSteward", near);
    ASSERT_TRUE(steward->isNpc());
    steward->setHealth(1);
    ASSERT_NE(at(p, kBag1, 0), nullptr) << "the starting draught";
    for (const char* line : {"forcePotion 1500", "forcePotion -1", "forceUse 1500 2 0"})
        run(line, p);
    EXPECT_EQ(steward->getHealth(), 1);
    EXPECT_NE(at(p, kBag1, 0), nullptr);
    run(String::format("forcePotion %d", steward->getEntityNumber()), p);
    EXPECT_GT(steward->getHealth(), 1);
    EXPECT_EQ(at(p, kBag1, 0), nullptr);

    // The three numbers of a forced use: the entity, then the item's place.
    put(p, "RyeBread", kBag1, 5);
    run(String::format("forceUse %d %d 5", steward->getEntityNumber(), kBag1), p);
    EXPECT_EQ(at(p, kBag1, 5), nullptr);
}

} // namespace
