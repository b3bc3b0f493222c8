// A headless server game on the sample world: a new character joins through
// the section its client writes, a monster of the sample finds and kills it
// (its blows land as the combat code lands them), it leaves its soul stone and
// is resurrected; its state messages tell the client each step.
#include "tests/game/actors/PlayerFixture.h"

namespace {

// The fields of an entity's packed state up to its health.
int decodeHealth(PackedData& s)
{
    s.readInt(32);
    s.readUInt(32);
    s.readBool();
    s.readInt(32);
    readPackedPosition(s);
    readPackedPosition(s);
    s.readInt(12);
    s.readInt(32);
    for (int i = 0; i < 4; ++i)
        s.readFloat();
    readPackedVector2(s);
    s.readInt(32);
    return s.readInt(32);
}

// A state message's part for the player's own entity: the entity's state,
// its kind data and the player state.
struct Message {
    int health = 0;
    int animation = 0;
    int xpDebt = 0;
};

Message stateMessage(Player& p)
{
    PackedData s;
    s.packed = true;
    p.writePackedData(s);
    Entity& e = p;
    PackedData entity;
    entity.packed = true;
    e.writePackedData(entity);
    e.writeKindData(entity);
    entity.rewind();
    Message m;
    m.health = decodeHealth(entity);
    s.rewind();
    s.readInt(32);
    m.animation = s.readInt(32);
    s.readInt(32);
    s.readInt(32);
    for (int i = 0; i < 10; ++i)
        s.readInt(32);
    for (int i = 0; i < 5; ++i)
        s.readInt(32);
    m.xpDebt = s.readInt(32);
    return m;
}

} // namespace

TEST_F(PlayerTest, ANewCharacterJoinsDiesAndIsResurrected)
{
    Player* p = addPlayer();
    PackedData section = newCharacter("Hero", classIndex("ClassWarden"), {{kCharacterStatSkill2, 1}});
    ASSERT_TRUE(p->readPackedData(section));
    ASSERT_TRUE(section.isReadWhole());
    ASSERT_TRUE(p->confirmWarp(p->getWarpPosition()));
    ASSERT_TRUE(p->isAlive());
    const int maxHealth = p->getMaxHealth();

    // A wolf of the sample's, set up from its type, a few steps from the player:
    // it finds the player, and its blows land through the combat code until one kills.
    Actor* wolf = spawnMonster("GreyWolf", Position(0, Vector2(p->getPosition().x + 60.0f, p->getPosition().y)), 6);
    int step = 0;
    for (; step < 6000 && p->isAlive(); ++step)
        steps(1);
    ASSERT_TRUE(p->isDead()) << "after " << step << " steps the player has " << p->getHealth();
    EXPECT_EQ(p->getAutoTarget(), wolf);
    EXPECT_TRUE(wolf->isAlive());
    EXPECT_EQ(lastCommand(p, "death"), "death " + std::to_string(wolf->getDefinitionIndex()));
    // Its soul stone lies where it fell, and its client is sent the stone.
    const std::vector<ItemGround*> stones = soulStonesOf(p);
    ASSERT_EQ(stones.size(), 1u);
    EXPECT_EQ(stones[0]->getPosition().getDistanceTo(p->getMovePosition()), 0.0f);
    EXPECT_TRUE(p->isEntityRelevant(stones[0]));
    if (p->getDeathState() == kDeathStateAlive)
        steps(1);
    EXPECT_EQ(p->getDeathState(), kDeathStateDying);
    Message dying = stateMessage(*p);
    EXPECT_EQ(dying.health, 0);
    EXPECT_TRUE(p->isPlayingAnimation("dying"));
    EXPECT_EQ(dying.animation, p->getAnimation());
    EXPECT_GT(dying.xpDebt, 0);
    for (int i = 0; i < 200 && p->getDeathState() != kDeathStateDead; ++i)
        steps(1);
    EXPECT_EQ(p->getDeathState(), kDeathStateDead);
    EXPECT_TRUE(p->isPlayingAnimation("dead"));
    // The wolf's kill does not end the player's step; the dead lie still.
    steps(20);
    EXPECT_EQ(p->getDeathState(), kDeathStateDead);

    p->requestResurrect();
    EXPECT_EQ(p->getDeathState(), kDeathStateAlive);
    const int back = static_cast<int>(maxHealth * gGameDefinitions->getResurrectHealthPercent());
    EXPECT_EQ(p->getHealth(), back);
    steps(1);
    Message alive = stateMessage(*p);
    EXPECT_EQ(alive.health, p->getHealth());
    EXPECT_GE(alive.health, back);
    EXPECT_TRUE(p->isPlayingAnimation("idle"));
    EXPECT_EQ(alive.animation, p->getAnimation());
}
