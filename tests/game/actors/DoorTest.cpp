// Doors of the sample: their build, opening and closing through their
// animations, double doors, locks and keys, the trap that springs as a door
// opens, secrets and illusions, breaking, triggers and the world save.
#include "tests/game/actors/ObjectPlayerFixture.h"

namespace {

// The tests place doors with object<Door>, drive them by finishUse, toggle, a trigger or an
// attack, and then step the game until the state they wait for is reached.
class DoorTest : public ObjectPlayerTest {
protected:
    // Variants of sample entries, each built on its Base with one field changed. TrapChance 0
    // leaves the trapped door with no trap of its own making, so the test decides which trap it
    // gets; the lock and key still come from ObjectLockedDoor.
    std::string extraDatabase() const override
    {
        return R"(
TestStillDoor { Base ObjectBaseDoor ModelName "Objects/gate.mdl" }
TestTrappedDoor { Base ObjectLockedDoor TrapChance 0 }
TestWideIllusion { Base ObjectSecretIllusion DoubleWide 1 }
)";
    }
    // Steps until the door rests in the state.
    static bool settles(Door* door, int state)
    {
        // Polls the state as the game steps, with 60 as the limit. A door that never arrives gives
        // false, so callers wrap this in ASSERT_TRUE to stop before later checks run on a moving
        // door.
        return stepUntil([&] { return door->getState() == state; }, 60);
    }
    // Each call makes a new key that no one holds yet; the caller has to hand it to an inventory.
    static Item* key()
    {
        Item* item = new Item();
        item->setDefinition(gDatabase->findEntry("BarrowKey"));
        item->finishCreation();
        return item;
    }
};

} // namespace

TEST_F(DoorTest, ADoorOpensAndClosesThroughItsAnimationsAndStaysOpenWhileTheWayIsBlocked)
{
    Door* door = object<Door>("ObjectBaseDoor", 40, 40);
    EXPECT_TRUE(door->isSolid());
    EXPECT_EQ(door->getNetworkObjectType(), kNetworkObjectTypeDoor);
    EXPECT_FLOAT_EQ(door->getTrapWindow(), 1.2f) << "12 frames at 10 a second";
    Player* p = playerAt(40, 42);
    door->finishUse(p);
    EXPECT_EQ(door->getState(), kDoorStateOpening);
    EXPECT_TRUE(door->isSolid()) << "solid until it has swung open";
    door->finishUse(p);
    EXPECT_EQ(door->getState(), kDoorStateOpening) << "a use while it moves does nothing";
    ASSERT_TRUE(settles(door, kDoorStateOpen));
    EXPECT_FALSE(door->isSolid());

    // Someone in the doorway keeps it open.
    p->teleportTo(door->getPosition());
    door->finishUse(p);
    EXPECT_EQ(door->getState(), kDoorStateOpen);
    // Four cells away the doorway is free, so the same call that was refused above now starts the
    // closing.
    p->teleportTo(cell(40, 44));
    door->finishUse(p);
    EXPECT_EQ(door->getState(), kDoorStateClosing);
    ASSERT_TRUE(settles(door, kDoorStateClosed));
    EXPECT_TRUE(door->isSolid());

    // A model without the transitions completes them at the next step.
    Door* still = object<Door>("TestStillDoor", 50, 40);
    EXPECT_FLOAT_EQ(still->getTrapWindow(), Door::kDefaultTrapWindow);
    // toggle needs no user, so null will do here. The one step that follows is enough because
    // there is no animation to wait for.
    still->toggle(nullptr);
    steps(1);
    EXPECT_EQ(still->getState(), kDoorStateOpen);
}

TEST_F(DoorTest, ADoubleDoorActsAsOneThroughEitherHalf)
{
    const float tile = gGameDefinitions->getTileSizeVector().x;
    struct Row {
        int facing;
        bool alongX;
    };
    // Facings 0 and 4 put the halves side by side along x, 2 and 6 along y.
    for (const Row& row : {Row{0, true}, Row{4, true}, Row{2, false}, Row{6, false}}) {
        SCOPED_TRACE(row.facing);
        // The row's facing also spreads the doors out: y is 20 for facing 0, 40 for 2, 60 for 4
        // and 80 for 6, so no pair stands in another's way.
        Door* door = object<Door>("ObjectDoubleDoor", 40, 20 + 10 * row.facing, row.facing);
        Door* half = door->getOtherHalf();
        ASSERT_NE(half, nullptr);
        EXPECT_FALSE(half->isPrimary());
        EXPECT_EQ(half->getOtherHalf(), door);
        const Vector2 d = half->getPosition() - door->getPosition();
        // The offset is plus one tile for opposite facings alike: turning the door from 0 to 4
        // does not move the second half to the other side.
        EXPECT_FLOAT_EQ(row.alongX ? d.x : d.y, row.alongX ? tile : gGameDefinitions->getTileSizeVector().y);
        EXPECT_FLOAT_EQ(row.alongX ? d.y : d.x, 0.0f);
        EXPECT_FALSE(half->getRelocateWhenStuck());
        EXPECT_TRUE(half->hasEntityFlag(Entity::kFlagModelHidden));
        EXPECT_FALSE(half->shouldSave());
        // The tag starts at 0 and must come back as -1, so the check passes only if getLinkIds
        // writes it.
        int linked = -1, tag = 0;
        door->getLinkIds(linked, tag);
        EXPECT_EQ(linked, half->getEntityNumber());
        EXPECT_EQ(tag, -1);
        EXPECT_EQ(half->getTrap(), nullptr);
    }

    Door* door = object<Door>("ObjectDoubleDoor", 60, 40);
    Door* half = door->getOtherHalf();
    half->finishUse(nullptr);
    EXPECT_EQ(door->getState(), kDoorStateOpening) << "the second half passes the use on";
    ASSERT_TRUE(settles(door, kDoorStateOpen));
    EXPECT_FALSE(door->isSolid());
    EXPECT_FALSE(half->isSolid());
    // Something in the second half's way keeps both open.
    Player* p = playerAt(60, 50);
    // The player stands in the second half's spot, one tile from the first, yet the use goes to
    // the first half: closing has to look at both spots.
    p->teleportTo(half->getPosition());
    door->finishUse(nullptr);
    EXPECT_EQ(door->getState(), kDoorStateOpen);
    p->teleportTo(cell(60, 50));
    // Closing goes in through the second half while the wait watches the first, and both must be
    // solid at the end.
    half->finishUse(nullptr);
    ASSERT_TRUE(settles(door, kDoorStateClosed));
    EXPECT_TRUE(door->isSolid());
    EXPECT_TRUE(half->isSolid());
}

TEST_F(DoorTest, ALockedDoorWithAnArrowTrapWantsItsKeyAndShootsTheOpener)
{
    // Where monsters are, so the trap's arrow has a level to hurt with.
    const int level = openMonsterLevel();
    ASSERT_NE(level, -1);
    Door* door = object<Door>("TestTrappedDoor", 40, 40, 0, level);
    door->addTrap(gDatabase->findEntry("TrapArrow"));
    ASSERT_NE(door->getTrap(), nullptr);
    EXPECT_EQ(door->getTrap()->getLevel(), gWorld->getLevelMonsterLevel(level));
    Player* p = playerAt(40, 43, level);
    // Taken before anything springs, to compare with once the arrow has landed.
    const int health = p->getHealth();

    // Without the key the use ends at the lock: the door stays shut, the player gets the message
    // and the sound, and the trap is left unsprung.
    door->finishUse(p);
    EXPECT_EQ(door->getState(), kDoorStateClosed);
    EXPECT_EQ(lastCommand(p, "msg"),
              "msg 2 \"" +
                  std::string(Translation::makeToken("RequiresKeyXDoor", "$$%sSimple$$", "BarrowKey").c_str()) + "\"");
    // The command carries the token, not the text; this checks what the token reads as once
    // translated, with the key's entry name turned into its simple name.
    EXPECT_EQ(shown(Translation::makeToken("RequiresKeyXDoor", "$$%sSimple$$", "BarrowKey")),
              "This door is locked. It needs the barrow key.");
    // Asserted rather than expected, because the next line reads the last sound and needs one to
    // be there.
    ASSERT_EQ(soundsOf("Sounds/Objects/doorLocked.ogg"), 1);
    EXPECT_FLOAT_EQ(link.sounds.back().range, 100.0f);
    EXPECT_FALSE(door->getTrap()->isSprung());

    ASSERT_EQ(p->addItemToInventory(key(), kInventoryGroupIndexMain, false), 0);
    door->finishUse(p);
    EXPECT_EQ(door->getState(), kDoorStateOpening);
    // The victim is already set while the door is still opening, before the trap becomes active.
    EXPECT_EQ(door->getTrap()->getVictim(), p);
    // The arrow flies from the door at the opener and lands through the combat system.
    ASSERT_TRUE(stepUntil([&] { return door->getTrap()->isActive(); }));
    // Health is compared only after the trap has finished, since the arrow needs time to reach the
    // player.
    ASSERT_TRUE(stepUntil([&] { return door->getTrap()->isFinished(); }));
    EXPECT_TRUE(door->getTrap()->isSprung());
    EXPECT_EQ(soundsOf("Sounds/Traps/click.ogg"), 1);
    EXPECT_EQ(soundsOf("Sounds/Traps/arrow.ogg"), 1);
    EXPECT_LT(p->getHealth(), health);
}

TEST_F(DoorTest, ATriggerNamedLikeTheKeyTogglesTheDoor)
{
    Door* door = object<Door>("ObjectLockedDoor", 40, 40);
    // The key's entry is BarrowKey, so the lower case name shows that the match ignores case.
    game->broadcastTrigger(nullptr, "barrowkey");
    EXPECT_EQ(door->getState(), kDoorStateOpening);
    ASSERT_TRUE(settles(door, kDoorStateOpen));
    game->broadcastTrigger(nullptr, "OtherKey");
    EXPECT_EQ(door->getState(), kDoorStateOpen);
    // The same trigger works both ways: it opened the closed door above and now closes the open
    // one.
    game->broadcastTrigger(nullptr, "BarrowKey");
    EXPECT_EQ(door->getState(), kDoorStateClosing);
    // A door without a key ignores every name, even the empty one.
    Door* plain = object<Door>("ObjectBaseDoor", 50, 40);
    game->broadcastTrigger(nullptr, "");
    EXPECT_EQ(plain->getState(), kDoorStateClosed);
}

TEST_F(DoorTest, ASecretDoorCountsOnceAndAnIllusionFadesAway)
{
    Player* p = playerAt(40, 44);
    Door* secret = object<Door>("ObjectSecretDoor", 40, 40);
    // The second round repeats the first on the same door, so the counts below would be 2 if each
    // opening counted. The player stays four cells off, out of the doorway, so that the door can
    // close.
    for (int i = 0; i < 2; ++i) {
        secret->finishUse(p);
        ASSERT_TRUE(settles(secret, kDoorStateOpen));
        EXPECT_FALSE(secret->shouldSave()) << "an open secret door is not saved";
        secret->finishUse(p);
        ASSERT_TRUE(settles(secret, kDoorStateClosed));
        EXPECT_TRUE(secret->shouldSave());
    }
    EXPECT_EQ(stat(p, kCharacterStatSecretsFound), 1) << "closing and opening again finds nothing new";
    EXPECT_EQ(countCommands(p, "msg 2 \"$$SecretFound$$\""), 1);
    EXPECT_EQ(soundsOf("Sounds/secretFound.ogg"), 1);

    struct Row {
        const char* entry;
        const char* message;
        // The player's running total after the row, not the gain: the secret door above made it 1,
        // the plain illusion leaves it at 1 and the secret one raises it to 2. The rows therefore
        // depend on their order.
        int secrets;
    };
    for (const Row& row : {Row{"ObjectIllusionWall", "$$FoundIllusion$$", 1},
                           Row{"ObjectSecretIllusion", "$$FoundSecretIllusion$$", 2}}) {
        SCOPED_TRACE(row.entry);
        // A SafePtr turns null when its door is deleted, which is what the wait at the end of the
        // loop looks for; a raw pointer would dangle.
        SafePtr<Door> wall = object<Door>(row.entry, 50, 40);
        // Drops the earlier messages so that the last one found belongs to this row.
        link.commands.clear();
        wall->finishUse(p);
        // The way is free at once, while the wall itself lives on until it has faded.
        EXPECT_FALSE(wall->isSolid());
        EXPECT_FALSE(wall->shouldSave());
        EXPECT_EQ(lastCommand(p, "msg 2 \"$$Found"), "msg 2 \"" + std::string(row.message) + "\"");
        EXPECT_EQ(stat(p, kCharacterStatSecretsFound), row.secrets);
        ASSERT_TRUE(stepUntil([&] { return !wall; }, 60)) << "faded out and deleted";
    }

    // A double illusion takes its second half with it.
    SafePtr<Door> wide = object<Door>("TestWideIllusion", 60, 40);
    // Fetched before the use, because the first half lets go of its partner as soon as it is used.
    SafePtr<Door> wideHalf = wide->getOtherHalf();
    ASSERT_TRUE(wideHalf);
    wide->finishUse(p);
    EXPECT_EQ(wide->getOtherHalf(), nullptr);
    steps(2);
    EXPECT_FALSE(wideHalf);
}

TEST_F(DoorTest, ABreakableDoorBreaksOnceBelowOneAndIsNotSaved)
{
    Door* door = object<Door>("ObjectBreakableDoor", 40, 40);
    EXPECT_TRUE(door->isBreakable());
    EXPECT_GE(door->getMaxHealth(), 30);
    EXPECT_LE(door->getMaxHealth(), 50);
    EXPECT_EQ(door->getHealth(), door->getMaxHealth());
    Player* p = playerAt(40, 42);
    // The attack call deals no damage here; it looks at the health the door has left. At full
    // health, 30 to 50, nothing breaks, and after setHealth(0) the same call breaks it.
    door->handleBeingAttacked(p);
    EXPECT_FALSE(door->isBroken()) << "still whole";
    door->setHealth(0);
    door->handleBeingAttacked(p);
    EXPECT_TRUE(door->isBroken());
    EXPECT_EQ(door->getState(), kDoorStateOpening) << "it gives way";
    EXPECT_FALSE(door->shouldSave());
    door->handleBeingAttacked(p);
    EXPECT_TRUE(door->isBroken());

    // A door that is not breakable gets no health from its range.
    Door* plain = object<Door>("ObjectBaseDoor", 50, 40);
    EXPECT_FALSE(plain->isBreakable());
}

TEST_F(DoorTest, TheCloseDoorsEffectShutsOnlyPlainDoors)
{
    Door* plain = object<Door>("ObjectBaseDoor", 40, 40);
    Door* locked = object<Door>("ObjectLockedDoor", 44, 40);
    Door* breakable = object<Door>("ObjectBreakableDoor", 48, 40);
    for (Door* d : {plain, locked, breakable}) {
        // Set straight to open, with no animation to wait for, so all three start from the same
        // state.
        d->setState(kDoorStateOpen);
    }
    for (Door* d : {plain, locked, breakable})
        d->closeIfPlain();
    EXPECT_EQ(plain->getState(), kDoorStateClosing);
    EXPECT_EQ(locked->getState(), kDoorStateOpen) << "nobody carries its key";
    // One sound for three doors: the locked door tried and was refused, while the breakable one
    // was passed over in silence.
    EXPECT_EQ(soundsOf("Sounds/Objects/doorLocked.ogg"), 1);
    EXPECT_EQ(breakable->getState(), kDoorStateOpen);
}

TEST_F(DoorTest, SavedStatesLoadAsTheyWereAndABadStateFailsTheRead)
{
    for (int state : {kDoorStateClosed, kDoorStateOpen}) {
        SCOPED_TRACE(state);
        Door* saved = object<Door>("ObjectBaseDoor", 40, 40);
        saved->setState(state);
        PackedData stream;
        saved->writeSaveData(stream);
        // Reading starts where the stream stands, so it goes back to the beginning after the
        // write.
        stream.rewind();
        Door* loaded = object<Door>("ObjectBaseDoor", 44, 40);
        loaded->readSaveData(0, stream);
        EXPECT_FALSE(stream.isBad());
        EXPECT_EQ(loaded->getState(), state);
        // Solidity has to follow from the loaded state alone, as no animation runs to set it.
        EXPECT_EQ(loaded->isSolid(), state == kDoorStateClosed);
    }
    for (int bad : {-1, 4, 1000}) {
        SCOPED_TRACE(bad);
        PackedData stream;
        // The state comes first in a door's save data, as a 32-bit integer, so this one number
        // stands in its place.
        stream.writeInt(bad, 32);
        stream.rewind();
        Door* loaded = object<Door>("ObjectBaseDoor", 48, 40);
        loaded->readSaveData(0, stream);
        EXPECT_TRUE(stream.isBad());
        // A refused state is not taken over: the door stays closed, as it was built, and the bad
        // stream tells the caller.
        EXPECT_EQ(loaded->getState(), kDoorStateClosed);
    }
}
