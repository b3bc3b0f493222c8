// The player character: construction and reset, moves, the interaction the
// client reports, the enemy and auto-targeting, the bags it shows and what it
// answers in its own way.
#include "tests/game/actors/PlayerFixture.h"

#include "engine/objects/Event.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Gate.h"
#include "game/actors/Trap.h"
#include "game/defs/CharacterClass.h"
#include "game/server/PlayerInput.h"
#include "game/server/ServerLink.h"

namespace {

// The cast is unchecked, so it may be used only on an entity known to be a Player.
Player* asPlayer(Entity* e) { return static_cast<Player*>(e); }

} // namespace

TEST_F(PlayerTest, AFreshPlayerAndItsReset)
{
    // This player is put into the level directly and reads no character section, so the checks
    // that follow see what construction alone sets up.
    Player* p = asPlayer(addAt(0, 500.0f, 500.0f, new Player()));
    EXPECT_EQ(p->getNetworkObjectType(), kNetworkObjectTypePlayerEntity);
    EXPECT_TRUE(Game::isPlayer(p));
    EXPECT_EQ(game->getPlayer(0), p);
    EXPECT_EQ(p->getCharacterClass(), gGameDefinitions->getCharacterClass(0));
    EXPECT_EQ(p->getDefinition(), gGameDefinitions->getCharacterClass(0)->getDefinition());
    // The same index is used for the stat and for the class's base attribute, which relies on the
    // attributes being the first entries of CharacterStat.
    for (int i = 0; i < CharacterClass::kAttributeCount; ++i)
        EXPECT_EQ(stat(p, static_cast<CharacterStat>(i)), p->getCharacterClass()->getBaseAttribute(i)) << i;
    EXPECT_GT(p->getMaxHealth(), 0);
    EXPECT_EQ(p->getHealth(), p->getMaxHealth());
    EXPECT_EQ(stat(p, kCharacterStatLightIntensity), 40);
    EXPECT_EQ(p->getFactionIndex(), gFactionSystem->getPlayerFaction());
    EXPECT_NE(p->getFactionIndex(), -1);

    struct Bag {
        InventoryGroupIndex group;
        int size;
        bool borrowed;
    };
    // The two loot groups have size 0 and are marked as borrowed: what they show belongs to
    // something else, such as a body or a stash, and depends on the interaction.
    const Bag bags[] = {
        {kInventoryGroupIndexMain, gGameDefinitions->getInventorySize(), false},
        {kInventoryGroupIndexEquipment, 18, false},
        {kInventoryGroupIndexStash, 8, false},
        {kInventoryGroupIndexHouse, 8, false},
        {kInventoryGroupIndexBookshelf, gGameDefinitions->getBookshelfSize(), false},
        {kInventoryGroupIndexBackup, 2, false},
        {kInventoryGroupIndexLoot, 0, true},
        {kInventoryGroupIndexLootBag8, 0, true},
    };
    for (const Bag& b : bags) {
        EXPECT_EQ(p->getOwnInventory()->getBagSize(b.group), b.size) << b.group;
        // The qualified call goes to the base class's getBag and reaches the stored bag itself.
        // The inventory's own getBag would ask the player for a borrowed group.
        EXPECT_EQ(p->getOwnInventory()->InventoryBase::getBag(b.group)->borrowed, b.borrowed) << b.group;
    }

    ASSERT_EQ(p->getFunStats().getCount(), kCharacterFunStatCount);
    for (int i = 0; i < kCharacterFunStatCount; ++i) {
        // These three records name a monster, so they start at -1 for none, while the other
        // counters start at 0.
        const bool none = i == kCharacterFunStatStrongestMonsterDefeated ||
                          i == kCharacterFunStatStrongestMonsterKilledBy ||
                          i == kCharacterFunStatWeakestMonsterKilledBy;
        EXPECT_EQ(p->getFunStat(static_cast<CharacterFunStat>(i)), none ? -1 : 0) << i;
    }
    // The slots hold quest objects from the start. A free slot is an inactive held copy and not
    // null, so code that walks the slots tests isActive.
    for (int i = 0; i < Player::kNumQuestSlots; ++i) {
        ASSERT_NE(p->getQuest(i), nullptr);
        EXPECT_TRUE(p->getQuest(i)->heldCopy);
        EXPECT_FALSE(p->getQuest(i)->isActive());
    }
    // An index beyond the slots gives null.
    EXPECT_EQ(p->getQuest(6), nullptr);
    EXPECT_EQ(p->getSolvedQuestBits().count(), 67);
    EXPECT_EQ(p->getActiveLevel(), -1);
    EXPECT_EQ(p->getPlayerGatePosition().level, -1);
    EXPECT_EQ(p->getHomePosition().level, -1);
    EXPECT_FALSE(p->canPurge());
    EXPECT_FALSE(p->shouldSave());
    EXPECT_TRUE(p->canMove());
    EXPECT_FALSE(p->isInanimate());

    // What a reset takes back; the auto target stays.
    Entity* monster = addAt(0, 510.0f, 500.0f, new Sentient());
    monster->setMaxHealth(10);
    monster->setHealth(10);
    p->handleBeingAttacked(monster);
    p->setInteraction(Player::kInteractionFighting, monster->getEntityNumber());
    p->setMoving(true);
    p->teleportTo(Position(0, Vector2(400.0f, 400.0f)));
    p->setConfirmedWin(true);
    // These two checks make sure there is something to take back. Without them the expectations
    // after the reset could pass on a player that had never changed.
    ASSERT_TRUE(p->isWarpPending());
    ASSERT_EQ(p->getInteractionType(), Player::kInteractionFighting);
    p->reset();
    EXPECT_EQ(p->getInteractionType(), Player::kInteractionNone);
    EXPECT_EQ(p->getInteractionEntity(), nullptr);
    EXPECT_FALSE(p->isWarpPending());
    EXPECT_FALSE(p->isMoving());
    EXPECT_FALSE(p->hasConfirmedWin());
    EXPECT_EQ(p->getActiveLevel(), -1);
    EXPECT_EQ(p->getLowestHealth(), 0);
    EXPECT_FALSE(p->getKnownGates().isBuilt());
}

TEST_F(PlayerTest, MovesUnderAHundredthChangeNothing)
{
    Player* p = join();
    const Position start = p->getPosition();
    // Joining has already set the active level, but that is kept apart from the visited mark,
    // which is still missing below.
    EXPECT_EQ(p->getActiveLevel(), 0);
    // The character is read after the warp to the start: the first move marks the level.
    EXPECT_FALSE(p->getVisitedLevels()[0]);
    Sentient* monster = static_cast<Sentient*>(addAt(0, start.x + 20.0f, start.y, new Sentient()));
    monster->setMaxHealth(10);
    monster->setHealth(10);
    p->handleBeingAttacked(monster);
    ASSERT_EQ(p->getAutoTarget(), monster);

    // Each axis moves by 0.009, under the limit of 0.01, although the straight distance is about
    // 0.0127. The move is dropped as a whole: position, auto target and visited mark stay as they
    // are, so the limit applies to each axis and not to the distance.
    p->setPosition(Position(0, Vector2(start.x + 0.009f, start.y - 0.009f)));
    EXPECT_EQ(p->getPosition().x, start.x);
    EXPECT_EQ(p->getAutoTarget(), monster);
    EXPECT_FALSE(p->getVisitedLevels()[0]);

    // 0.02 on one axis is enough. A move that counts does three things at once: it stores the
    // position, drops the auto target and marks the level as visited.
    p->setPosition(Position(0, Vector2(start.x + 0.02f, start.y)));
    EXPECT_EQ(p->getPosition().x, start.x + 0.02f);
    EXPECT_EQ(p->getAutoTarget(), nullptr);
    EXPECT_TRUE(p->getVisitedLevels()[0]);
}

TEST_F(PlayerTest, InteractionsAndTheUsesTheyStart)
{
    Player* p = join();
    const Position at = p->getPosition();
    // The counters log the calls they receive, which shows both how often and in what order a use
    // starts and ends. Two stand 30 units away and within reach, the third 900 units away and out
    // of reach.
    auto* near = static_cast<UseCounter*>(addAt(0, at.x + 30.0f, at.y, new UseCounter()));
    auto* second = static_cast<UseCounter*>(addAt(0, at.x - 30.0f, at.y, new UseCounter()));
    auto* far = static_cast<UseCounter*>(addAt(0, at.x + 900.0f, at.y, new UseCounter()));

    p->setInteraction(Player::kInteractionUsing, near->getEntityNumber());
    EXPECT_EQ(p->getInteractionEntity(), near);
    EXPECT_EQ(p->getFocusEntity(), near);
    // The same report again neither ends nor restarts the use.
    p->setInteraction(Player::kInteractionUsing, near->getEntityNumber());
    // A client may report the same interaction again and again, so only a change of kind or entity
    // may touch the use.
    EXPECT_EQ(near->calls, (std::vector<std::string>{"use"}));
    // Another use ends the first, then starts the second.
    p->setInteraction(Player::kInteractionUsingClose, second->getEntityNumber());
    // The old use must be cancelled on the entity left behind, or it would go on without its user.
    EXPECT_EQ(near->calls, (std::vector<std::string>{"use", "cancelUse"}));
    EXPECT_EQ(second->calls, (std::vector<std::string>{"use"}));
    // The second way of using calls onUsed.
    p->setInteraction(Player::kInteractionUsingOther, near->getEntityNumber());
    EXPECT_EQ(second->calls, (std::vector<std::string>{"use", "cancelUse"}));
    EXPECT_EQ(near->calls.back(), "finishUse");

    // Out of reach, on another level, the player itself or no entity: no interaction.
    const Entity* elsewhere = addAt(1, at.x, at.y, new UseCounter());
    // The last two numbers belong to no entity: 1499 is unoccupied here and -7 is negative. A
    // refused number leaves the interaction at none; it does not keep the one before.
    for (int id : {far->getEntityNumber(), elsewhere->getEntityNumber(), p->getEntityNumber(), 1499, -7}) {
        p->setInteraction(Player::kInteractionUsing, id);
        EXPECT_EQ(p->getInteractionType(), Player::kInteractionNone) << id;
        EXPECT_EQ(p->getInteractionEntity(), nullptr) << id;
    }
    // The reach is checked before the use starts, so the far entity was not called at all.
    EXPECT_TRUE(far->calls.empty());

    // Kind 29 names a covenant: no entity, whatever has that number.
    p->setInteraction(Player::kInteractionAtCovenantStash, near->getEntityNumber());
    // The number passed is that of a real entity on purpose. The kind is kept while the entity
    // stays null, so a covenant's number cannot be mistaken for an entity that happens to share
    // it.
    EXPECT_EQ(p->getInteractionType(), Player::kInteractionAtCovenantStash);
    EXPECT_EQ(p->getInteractionEntity(), nullptr);
    EXPECT_EQ(p->getInteractionSentient(), nullptr);
    EXPECT_EQ(p->getEnemy(), nullptr);
    // Fighting names its partner wherever it stands.
    p->setInteraction(Player::kInteractionAttacking, far->getEntityNumber());
    // The same entity was refused for a use a moment ago: the limit on reach depends on the kind
    // of interaction.
    EXPECT_EQ(p->getInteractionEntity(), far);
    EXPECT_TRUE(p->isAttacking());
}

TEST_F(PlayerTest, TheEnemyAndAutoTargeting)
{
    Player* p = join();
    const Position at = p->getPosition();
    // Places a living monster beside the player. It needs health, since a dead one is no valid
    // target.
    auto monster = [&](float dx) {
        auto* m = static_cast<Sentient*>(addAt(0, at.x + dx, at.y, new Sentient()));
        m->setMaxHealth(20);
        m->setHealth(20);
        return m;
    };
    Sentient* a = monster(20.0f);
    Sentient* b = monster(-20.0f);
    // An attack that names the player as its own attacker is ignored.
    p->handleBeingAttacked(p);
    EXPECT_EQ(p->getAutoTarget(), nullptr);
    p->handleBeingAttacked(a);
    p->handleBeingAttacked(b);
    // The first attacker stays while it is near and alive.
    EXPECT_EQ(p->getAutoTarget(), a);
    // The auto target is the enemy only while fighting.
    EXPECT_EQ(p->getEnemy(), nullptr);
    // The number -1 names no partner, so getEnemy falls back to the auto target.
    p->setInteraction(Player::kInteractionFighting, -1);
    EXPECT_EQ(p->getEnemy(), a);
    a->setHealth(0);
    // The dead target is no longer returned as the enemy, and the next attack may put another in
    // its place.
    EXPECT_EQ(p->getEnemy(), nullptr);
    p->handleBeingAttacked(b);
    EXPECT_EQ(p->getAutoTarget(), b);
    // Out of reach it gives way to the next attacker.
    b->setPosition(Position(0, Vector2(at.x + 600.0f, at.y)));
    // The monster b now stands 600 units away, so an attack by c replaces it at once although b is
    // still alive.
    Sentient* c = monster(25.0f);
    p->handleBeingAttacked(c);
    EXPECT_EQ(p->getAutoTarget(), c);
    // A named partner comes first.
    p->setInteraction(Player::kInteractionAttacking, b->getEntityNumber());
    // The partner named by the client wins even at that distance, while c is still the auto
    // target.
    EXPECT_EQ(p->getEnemy(), b);

    // With no target, the step takes the nearest attacker that holds the player as an enemy.
    p->addEventTarget(b);
    p->addEventTarget(c);
    // Of the two attackers c is nearer but dead, so the search has to pass over it and take b.
    c->setHealth(0);
    // A move of 1 unit is above the limit of 0.01 and drops the auto target, which is the state
    // the search in update starts from.
    p->setPosition(Position(0, Vector2(at.x + 1.0f, at.y)));
    ASSERT_EQ(p->getAutoTarget(), nullptr);
    // The search reaches further than the hold on a target: b is taken at 599 units, though at 600
    // it gave way to c.
    p->update(0.05f);
    EXPECT_EQ(p->getAutoTarget(), b);
}

TEST_F(PlayerTest, TheBagsItShowsByInteraction)
{
    Player* p = join();
    const Position at = p->getPosition();
    auto* body = static_cast<Sentient*>(addAt(0, at.x + 20.0f, at.y, new Sentient()));
    body->setMaxHealth(10);
    body->setHealth(10);
    // Gives the body a loot bag with slots, to be told apart from a missing bag by its pointer.
    body->getOwnInventory()->setBagSize(kInventoryGroupIndexLoot, 4);
    InventoryBag* loot = body->getOwnInventory()->InventoryBase::getBag(kInventoryGroupIndexLoot);
    InventoryBag* worn = body->getOwnInventory()->InventoryBase::getBag(kInventoryGroupIndexEquipment);

    // One request for a bag: the kind of interaction, the state of the body, the group asked for
    // and the very bag that must come back, compared by address.
    struct Case {
        const char* what;
        int kind;
        bool dead;
        int bag;
        InventoryBag* expected;
    };
    // Loot opens once the body is dead. Its equipment is shown through the loot group too, so
    // asking for kInventoryGroupIndexLoot while viewing returns the worn bag. The numbered loot
    // bags have nothing to show for a body, and attacking opens none.
    const Case cases[] = {
        {"looting the living", Player::kInteractionLooting, false, kInventoryGroupIndexLoot, nullptr},
        {"looting the dead", Player::kInteractionLooting, true, kInventoryGroupIndexLoot, loot},
        {"a loot bag of a body", Player::kInteractionLooting, true, kInventoryGroupIndexLootBag1, nullptr},
        {"looking at its equipment", Player::kInteractionViewingEquipment, false, kInventoryGroupIndexLoot, worn},
        {"attacking it", Player::kInteractionAttacking, true, kInventoryGroupIndexLoot, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body->setHealth(c.dead ? 0 : 10);
        // The interaction is cleared between the cases because a repeated report of the same kind
        // and entity changes nothing. The first three rows would otherwise share one interaction.
        p->setInteraction(Player::kInteractionNone, -1);
        p->setInteraction(c.kind, body->getEntityNumber());
        EXPECT_EQ(p->getBag(c.bag), c.expected);
        // The inventory asks the owner for the bags it does not own.
        EXPECT_EQ(p->getOwnInventory()->getBag(c.bag), c.expected);
        // The player's own bags do not depend on the interaction: the main bag is the same one
        // throughout.
        EXPECT_EQ(p->getBag(kInventoryGroupIndexMain),
                  p->getOwnInventory()->InventoryBase::getBag(kInventoryGroupIndexMain));
    }

    // A player's stash shows the player's own stash bags through the loot bags.
    auto* stash = static_cast<Stash*>(addAt(0, at.x - 20.0f, at.y, new Stash()));
    InventoryBase& own = *p->getOwnInventory();
    // The groups are mapped in pairs: loot to stash, loot bag 1 to stash bag 1, and so on to 8.
    // The bags come from the player's own inventory and not from the stash entity, and no one has
    // to be dead.
    const Case atStash[] = {
        {"its first bag", Player::kInteractionLooting, false, kInventoryGroupIndexLoot,
         own.InventoryBase::getBag(kInventoryGroupIndexStash)},
        {"a loot bag", Player::kInteractionLooting, false, kInventoryGroupIndexLootBag1,
         own.InventoryBase::getBag(kInventoryGroupIndexStashBag1)},
        {"the last loot bag", Player::kInteractionLooting, false, kInventoryGroupIndexLootBag8,
         own.InventoryBase::getBag(kInventoryGroupIndexStashBag8)},
        {"no equipment to look at", Player::kInteractionViewingEquipment, false, kInventoryGroupIndexLoot, nullptr},
    };
    for (const Case& c : atStash) {
        SCOPED_TRACE(c.what);
        p->setInteraction(c.kind, stash->getEntityNumber());
        ASSERT_EQ(p->getInteractionStash(), stash);
        EXPECT_EQ(p->getBag(c.bag), c.expected);
        EXPECT_EQ(p->getOwnInventory()->getBag(c.bag), c.expected);
    }
    p->setInteraction(Player::kInteractionLooting, body->getEntityNumber());
    // Switching to the body drops the stash, so later requests for loot no longer reach the
    // player's own stash bags.
    EXPECT_EQ(p->getInteractionStash(), nullptr);

    // Two dead players looting each other find nothing, and ask no further.
    Player* q = join("ClassHexer", "Other");
    q->setPosition(Position(0, Vector2(at.x + 10.0f, at.y)));
    p->setInteraction(Player::kInteractionLooting, q->getEntityNumber());
    // Now p's loot request leads to q, whose own loot request leads back to p. If a borrowed bag
    // were looked up through the other's interaction, the two would ask each other without end, so
    // the answer has to be null.
    q->setInteraction(Player::kInteractionLooting, p->getEntityNumber());
    p->setHealth(0);
    q->setHealth(0);
    EXPECT_EQ(p->getBag(kInventoryGroupIndexLoot), nullptr);
    EXPECT_EQ(q->getBag(kInventoryGroupIndexLoot), nullptr);
}

TEST_F(PlayerTest, WhatAPlayerAnswersInItsOwnWay)
{
    Player* p = join();
    Player* other = join("ClassHexer", "Other");
    const Position at = p->getPosition();
    auto* monster = static_cast<Sentient*>(addAt(0, at.x + 20.0f, at.y, new Sentient()));
    monster->setMaxHealth(10);
    monster->setHealth(10);
    // Differs from the first monster in its covenant, which by itself is enough to make it no
    // valid target.
    Entity* member = addAt(0, at.x + 30.0f, at.y, new Sentient());
    member->setMaxHealth(10);
    member->setHealth(10);
    member->setCovenantIndex(3);

    EXPECT_TRUE(p->isAlly(other));
    EXPECT_FALSE(p->isAlly(monster));
    // The hostility test names its target as a skill entity.
    const EntityBase* self = p;
    EXPECT_TRUE(self->canAttack(static_cast<const SkillEntity*>(monster)));
    // A covenant's member while the player has no covenant to be hostile with.
    EXPECT_FALSE(self->canAttack(static_cast<const SkillEntity*>(member)));
    monster->setHealth(0);
    // Dead targets are refused, and so is null. The cast on the null pointer gives it the type the
    // tested canAttack takes.
    EXPECT_FALSE(self->canAttack(static_cast<const SkillEntity*>(monster)));
    EXPECT_FALSE(self->canAttack(static_cast<const SkillEntity*>(nullptr)));
    // Monsters may be attacked; the town's NPCs and a quest's own NPCs may not.
    Actor* wolf = spawnMonster("GreyWolf", Position(0, Vector2(at.x + 60.0f, at.y)));
    Actor* merchant = spawnMonster("Merchant", Position(0, Vector2(at.x - 60.0f, at.y)));
    EXPECT_TRUE(self->canAttack(static_cast<const SkillEntity*>(wolf)));
    EXPECT_TRUE(merchant->isNpc());
    EXPECT_FALSE(self->canAttack(static_cast<const SkillEntity*>(merchant)));
    // The same wolf was a valid target just before, so the flag alone turns the answer.
    wolf->setQuestNpc(true);
    EXPECT_FALSE(self->canAttack(static_cast<const SkillEntity*>(wolf)));

    String effect;
    p->getCombatEffectName(kAttackSoundTypeCriticalHit, effect);
    EXPECT_EQ(effect, "Effects/sparksLarge.mdl");
    // The string still holds the previous name. It must be overwritten with an empty one, or a
    // plain miss would show the sparks of the critical hit.
    p->getCombatEffectName(kAttackSoundTypeNormalMiss, effect);
    EXPECT_EQ(effect, "");

    // Items: the timers and the hands.
    EXPECT_TRUE(p->isItemTimerReady(kItemTimerNone));
    EXPECT_TRUE(p->isItemTimerReady(kItemTimerHealthPotion));
    // Starting a timer does two things: it blocks the item on the server and tells the client the
    // timer's number and length in seconds.
    p->startItemTimer(kItemTimerHealthPotion, 3.0f);
    EXPECT_EQ(lastCommand(p, "itemTimer"), "itemTimer 1 3.0");
    EXPECT_FALSE(p->isItemTimerReady(kItemTimerHealthPotion));
    steps(61);
    EXPECT_TRUE(p->isItemTimerReady(kItemTimerHealthPotion));
    p->startItemTimer(kItemTimerNone, 3.0f);
    // The timer "none" neither starts nor sends anything, so the count stays at the one command of
    // the potion. That is why it is ready at any time.
    EXPECT_EQ(countCommands(p, "itemTimer"), 1);
    Item sword, shield;
    // One item alone is no conflict, so no message goes out. With both, the client is sent the
    // text.
    p->onEquipConflict(&sword, nullptr);
    EXPECT_EQ(lastCommand(p, "msg"), "");
    p->onEquipConflict(&sword, &shield);
    EXPECT_EQ(lastCommand(p, "msg"), "msg 4 \"$$CantEquip2HandedWeaponAndShield$$\"");
    EXPECT_FALSE(shown("$$CantEquip2HandedWeaponAndShield$$").empty());

    // Records, the facing after a warp, unlocks and what its client is sent.
    p->raiseRecord(40);
    // A record only rises: 12 after 40 leaves it at 40.
    p->raiseRecord(12);
    p->noteHealAmount(25);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatMaxDamageDealtAtOnce), 40);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatMaxHealthHealed), 25);
    // The best trap disarmed, by the level its owner gives it.
    Trap trap;
    trap.setOwner(monster);
    // The level comes from the first skill stat of the trap's owner. In the order 3, 1, 5 the
    // record goes to 3, stays there and ends at 5.
    for (int level : {3, 1, 5}) {
        monster->getStats()->set(kCharacterStatSkill1, level);
        p->handleTrapDetected(&trap);
    }
    // A missing trap is ignored and leaves the record alone.
    p->handleTrapDetected(nullptr);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatBestTrapDisarmed), 5);
    p->setDirection(5);
    p->warpDirection();
    EXPECT_EQ(lastCommand(p, "warpDir"), "warpDir 5");
    p->unlock("ClassHexer");
    EXPECT_EQ(game->getUnlockName(0), "ClassHexer");
    // The monster stands 20 units away and still is not relevant, so nearness does not count here.
    // Following the player is what changes the answer below.
    EXPECT_FALSE(p->isEntityRelevant(monster));
    EXPECT_FALSE(p->isEntityRelevant(nullptr));
    p->addFollower(monster, 3);
    EXPECT_TRUE(p->isEntityRelevant(monster));
}

TEST_F(PlayerTest, SkillsAimedAtAPosition)
{
    Player* p = join();
    const Position at = p->getPosition();
    // A use is running when the skill is aimed, so the test can see that the skill ends it.
    auto* used = static_cast<UseCounter*>(addAt(0, at.x + 30.0f, at.y, new UseCounter()));
    p->setInteraction(Player::kInteractionUsing, used->getEntityNumber());
    // The target is on level 3 while the player is on level 0. The position is stored as the home
    // position with its level and both coordinates, and the player is not asked to be there.
    p->useSkillAt(0, 0, -1, Position(3, Vector2(12.0f, 34.0f)));
    EXPECT_EQ(p->getHomePosition().level, 3);
    EXPECT_EQ(p->getHomePosition().x, 12.0f);
    EXPECT_EQ(p->getHomePosition().y, 34.0f);
    EXPECT_EQ(used->calls, (std::vector<std::string>{"use", "cancelUse"}));
}

TEST_F(PlayerTest, ClientPositionReportsAreTakenWhenPlausible)
{
    Player* p = join();
    // Joining leaves a warp pending, and position reports are refused until the client has
    // confirmed it.
    ASSERT_TRUE(p->confirmWarp(p->getWarpPosition()));
    const Position at = p->getPosition();
    const int speed = stat(p, kCharacterStatMovement);
    ASSERT_GT(speed, 0);
    steps(2);
    // A step's walk and a little more is taken.
    const Position walked(0, Vector2(at.x + 0.5f * static_cast<float>(speed), at.y));
    EXPECT_TRUE(p->takeReportedPosition(walked, walked));
    EXPECT_EQ(p->getPosition().x, walked.x);

    struct Case {
        const char* what;
        Position report;
    };
    // Each row breaks one thing: the distance, the level, or the level being valid at all. The
    // other coordinates are those of the last accepted place.
    const Case cases[] = {
        {"across the level", Position(0, Vector2(walked.x + 2000.0f, walked.y))},
        {"a level far away", Position(gWorld->getLevelCount() - 1, Vector2(walked.x, walked.y))},
        {"no level", Position(-1, Vector2(walked.x, walked.y))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the earlier commands, so the warp found below must come from this case.
        link.commands.clear();
        EXPECT_FALSE(p->takeReportedPosition(c.report, c.report));
        EXPECT_EQ(p->getPosition().level, 0);
        // The player may be set down a few grid cells from its last accepted place, hence the
        // tolerance.
        EXPECT_NEAR(p->getPosition().x, walked.x, gGameDefinitions->getGridSize() * 5.0f);
        // Warped back: the client confirms as after any warp, and reports wait for it.
        EXPECT_EQ(lastCommand(p, "warp ").rfind("warp 0 ", 0), 0u);
        EXPECT_TRUE(p->isWarpPending());
        // This is the place that was accepted before, so it is refused only because the warp is
        // still unconfirmed. Old reports already under way thus cannot undo the warp.
        EXPECT_FALSE(p->takeReportedPosition(walked, walked));
        // Confirming ends the wait and lets the next case start from a player that takes reports
        // again.
        EXPECT_TRUE(p->confirmWarp(p->getWarpPosition()));
    }
}

TEST_F(PlayerTest, AClientsInputGoesInThroughTheGame)
{
    Player* p = join();
    ASSERT_TRUE(p->confirmWarp(p->getWarpPosition()));
    const Position at = p->getPosition();
    auto* near = static_cast<UseCounter*>(addAt(0, at.x + 30.0f, at.y, new UseCounter()));
    steps(2);
    // Three steps on in a circle of eight, so it differs from the present facing: 6 becomes 1. The
    // checks for a changed or unchanged direction depend on that.
    const int facing = (p->getDirection() + 3) % 8;
    PlayerInput input;
    input.position = Position(0, Vector2(at.x + 1.0f, at.y));
    input.movePosition = Position(0, Vector2(at.x + 40.0f, at.y));
    input.facing = facing;
    input.action = Player::kInteractionUsing;
    input.actionTarget = near->getEntityNumber();
    input.moving = true;

    // Either position on a level the world does not hold: nothing of the input goes in.
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "move position" : "position");
        // A copy with one fault. The level count is the first index past the last level, the
        // smallest value that must be refused.
        PlayerInput elsewhere = input;
        (second ? elsewhere.movePosition : elsewhere.position).level = gWorld->getLevelCount();
        // The levels are checked before anything is applied. Position, facing, movement and use
        // are all looked at below, since a late check would leave some of them changed.
        EXPECT_FALSE(game->applyPlayerInput(*p, elsewhere));
        EXPECT_EQ(p->getPosition().x, at.x);
        EXPECT_NE(p->getDirection(), facing);
        EXPECT_FALSE(p->isMoving());
        EXPECT_TRUE(near->calls.empty());
    }

    EXPECT_TRUE(game->applyPlayerInput(*p, input));
    EXPECT_EQ(p->getPosition().x, input.position.x);
    // The reported position is stored exactly, but the place the player is heading for may be off
    // by up to one grid cell.
    EXPECT_NEAR(p->getMovePosition().x, input.movePosition.x, gGameDefinitions->getGridSize());
    EXPECT_EQ(p->getDirection(), facing);
    EXPECT_TRUE(p->isMoving());
    EXPECT_EQ(near->calls, std::vector<std::string>{"use"});

    // A place the player cannot have reached warps it back; the rest of the input still goes in.
    PlayerInput jump = input;
    jump.position.x += 2000.0f;
    // Facing and movement both differ from the input before, so finding the new values shows that
    // the rest was applied although the position was not.
    jump.facing = (facing + 1) % 8;
    jump.moving = false;
    // The result is true even though the position is refused. False is for input that names a
    // level the world does not hold; an implausible place on a valid level is answered with a
    // warp.
    EXPECT_TRUE(game->applyPlayerInput(*p, jump));
    EXPECT_NEAR(p->getPosition().x, input.position.x, gGameDefinitions->getGridSize() * 5.0f);
    EXPECT_TRUE(p->isWarpPending());
    EXPECT_EQ(p->getDirection(), jump.facing);
    EXPECT_FALSE(p->isMoving());
}
