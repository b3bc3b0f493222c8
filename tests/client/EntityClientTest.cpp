// Client entities set up from the sample definitions: by the kind of entry,
// the shown equipment with its skin changes, the name seed, and where an
// entity stands.
#include <cstring>

#include "client/GameClient.h"
#include "client/WorldMap.h"
#include "engine/core/RandomSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "net/transport/NetTypes.h"
#include "render/model/Skin.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

// Most entities here are plain local objects, set up from a definition or a record with no server
// entity behind them, and then asked what the setup gave them. The definitions are the sample ones
// plus two items read into a sub-database of their own. Each test has its own GameClient, made
// after the world and the items and destroyed before the world goes.
class EntityClientTest : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        // Without a world from the base SetUp there is no database to add the items to.
        if (HasFatalFailure())
            return;
        // The two items differ where the equipment test needs it: the helm shows on the body, is
        // unique and has a texture for the Warden, while the ring belongs to a set and has no
        // ShowOnBody key.
        static const char kItems[] =
            "TestHelm\n{\n Type Item\n ItemType Head\n UseModelName \"Props/crate.mdl\"\n ShowOnBody 1\n"
            " TagName \"head\"\n Unique 1\n SkinTextureNameWarden \"Textures/helm.tga\"\n}\n"
            "TestRing\n{\n Type Item\n ItemType Ring\n UseModelName \"Props/crate.mdl\"\n Set \"Pair\"\n}\n";
        // Opened before the read so that the new entries go into this sub-database.
        gDatabase->beginSubDatabase("entityClientTest.gdb", -1, -1);
        gDatabase->readEntries(kItems, static_cast<int>(std::strlen(kItems)));
        GameClient::create();
    }
    void TearDown() override
    {
        GameClient::destroy();
        SpawnWorldTest::TearDown();
    }
    // The entry is used without a null check, so the name must be one that exists.
    static int index(const char* name) { return gDatabase->findEntry(name)->getIndex(); }
    // Gives the shader name now on a skin's surface. A missing skin or surface gives "(none)", so
    // the tests can compare names without checking pointers.
    static String surfaceShader(const EntityClient& e, int surface)
    {
        const Skin* skin = e.getSkin();
        const ModelSurface* s = skin ? skin->findSurface(surface) : nullptr;
        return s ? s->shaderName : String("(none)");
    }
};

TEST_F(EntityClientTest, EachKindOfEntrySetsUpItsOwnMembersAndTheCommonKeys)
{
    const CharacterClass* warden = gGameDefinitions->findCharacterClass("$$Warden$$");
    ASSERT_NE(warden, nullptr);

    EntityClient wolf;
    wolf.setDefinition(index("GreyWolf"));
    ASSERT_NE(wolf.getArchetype(), nullptr);
    EXPECT_NE(wolf.getMonsterType(), nullptr);
    // The class comes by way of the archetype, not from a key read separately.
    EXPECT_EQ(wolf.getClassIndex(), wolf.getArchetype()->classIndex);
    // The archetype's size stands over its class's and the entry's.
    EXPECT_FLOAT_EQ(wolf.getRadius(), 14.0f);
    EXPECT_FLOAT_EQ(wolf.getSelectRadius(), 18.0f);
    EXPECT_TRUE(wolf.canAttack());
    EXPECT_FALSE(wolf.isNpc());
    // The growl and the skills' projectiles are kept loaded.
    EXPECT_GE(wolf.getPrecachedCount(), 1);

    EntityClient hero;
    hero.setDefinition(gDatabase->findEntry("ClassWarden"));
    EXPECT_EQ(hero.getClassIndex(), warden->classIndex);
    EXPECT_EQ(hero.getModelName().compareNoCase("Models/Chars/warden.mdl"), 0);
    EXPECT_FLOAT_EQ(hero.getRadius(), warden->radius);
    // The same class again changes nothing.
    hero.setRadius(99.0f);
    hero.setCharacterClass(warden->classIndex);
    EXPECT_FLOAT_EQ(hero.getRadius(), 99.0f);

    EntityClient helm;
    helm.setDefinition(index("TestHelm"));
    EXPECT_TRUE(helm.isItem());
    EXPECT_EQ(helm.getItemType(), kItemTypeHead);

    // With neither a position nor a destination the gate is inactive; being placed on level 0 is
    // enough to change that, with the destination still unset.
    EntityClient gate;
    gate.setDefinition(index("ObjectTownGate"));
    EXPECT_TRUE(gate.isGate());
    EXPECT_TRUE(gate.isTownGate());
    EXPECT_EQ(gate.getSolidType(), kSolidTypeGate);
    EXPECT_FALSE(gate.isItem());
    // A gate leads somewhere once it stands on level 0 or knows its destination.
    EXPECT_FALSE(gate.isGateActive());
    gate.setPosition(Position(0, Vector2(10.0f, 10.0f)));
    EXPECT_TRUE(gate.isGateActive());
}

TEST_F(EntityClientTest, AGatesDataRecordsItsPlaceOnTheWorldMap)
{
    WorldMap map;
    map.init();
    map.syncWithWorld();
    // The gate's data is recorded through this global, so it must point at the test's map before
    // apply() is called.
    gWorldMap = &map;
    // A town gate seen beyond the town gives its level's place.
    EntityRecord record;
    record.definition = index("ObjectTownGate");
    record.position = Position(2, Vector2(300.0f, 400.0f));
    // The destination is left empty, so the place recorded for level 2 can come from the gate's
    // own position, (300, 400).
    record.gateDestination = Position();
    EntityClient gate;
    gate.apply(record, kNetworkObjectTypeGate, true);
    // Cleared before the first assertion, because the map is a local object and an early return
    // would otherwise leave the global pointing at it.
    gWorldMap = nullptr;
    ASSERT_NE(map.findLevelMap(2), nullptr);
    EXPECT_TRUE(map.getLevelPosition(2).valid);
    EXPECT_FLOAT_EQ(map.getLevelPosition(2).y, 400.0f);
}

TEST_F(EntityClientTest, ARecordWithoutAModelKeepsTheOneItsEntrySetUp)
{
    EntityRecord record;
    record.definition = index("ClassWarden");
    record.position = Position(0, Vector2(100.0f, 100.0f));
    // A model of -1 names none, so the Warden's model from the definition has to stand.
    record.model = -1;
    EntityClient hero;
    hero.apply(record, kNetworkObjectTypePlayerEntity, true);
    EXPECT_EQ(hero.getModelName().compareNoCase("Models/Chars/warden.mdl"), 0);
    // A handle the server never named gives no name, and no change.
    record.model = 4000;
    hero.apply(record, kNetworkObjectTypePlayerEntity, false);
    EXPECT_EQ(hero.getModelName().compareNoCase("Models/Chars/warden.mdl"), 0);
}

TEST_F(EntityClientTest, ShownEquipmentTakesItsModelAndPaintsTheClassSurface)
{
    const CharacterClass* warden = gGameDefinitions->findCharacterClass("$$Warden$$");
    ASSERT_NE(warden, nullptr);
    // The class must map the head to a surface, or there would be nothing to paint and the shader
    // checks would say nothing.
    const int head = warden->getSurface(kEquipedLocationHead);
    ASSERT_NE(head, -1);
    EntityClient hero;
    hero.setDefinition(gDatabase->findEntry("ClassWarden"));

    hero.setVisibleItem(kEquipedLocationHead, index("TestHelm"), false);
    const EntityClient::VisibleItem& shown = hero.getVisibleItem(kEquipedLocationHead);
    EXPECT_TRUE(shown.model.isValid());
    // The unique helm reads glow kind 6; the ring, which is part of a set, reads 5 further down.
    EXPECT_EQ(shown.glowKind, 6);
    EXPECT_EQ(shown.tagName, "head");
    EXPECT_EQ(surfaceShader(hero, head), "Textures/helm.tga");
    // The same definition again paints nothing anew.
    hero.restoreSurfaceShader(head);
    hero.setVisibleItem(kEquipedLocationHead, index("TestHelm"), false);
    EXPECT_NE(surfaceShader(hero, head), "Textures/helm.tga");
    // Taken off: no model, the surface as the skin has it.
    hero.setVisibleItem(kEquipedLocationHead, index("TestHelm"), false);
    // A definition of -1 empties the slot.
    hero.setVisibleItem(kEquipedLocationHead, -1, false);
    EXPECT_FALSE(hero.getVisibleItem(kEquipedLocationHead).model.isValid());
    EXPECT_NE(surfaceShader(hero, head), "Textures/helm.tga");

    // Not shown on the body unless it lies on the ground.
    hero.setVisibleItem(kEquipedLocationHandPrimary, index("TestRing"), false);
    EXPECT_FALSE(hero.getVisibleItem(kEquipedLocationHandPrimary).model.isValid());
    EntityClient ground;
    // The last argument says that the item lies on the ground, which shows the ring although its
    // entry does not put it on the body.
    ground.setVisibleItem(kEquipedLocationHandPrimary, index("TestRing"), true);
    EXPECT_TRUE(ground.getVisibleItem(kEquipedLocationHandPrimary).model.isValid());
    EXPECT_EQ(ground.getVisibleItem(kEquipedLocationHandPrimary).glowKind, 5);

    EntityClient copy;
    copy.copyVisibleItems(ground);
    EXPECT_EQ(copy.getVisibleItem(kEquipedLocationHandPrimary).definition, index("TestRing"));
    // A null override still counts as one: the hero had a skin of its own, and getSkin() now gives
    // null.
    hero.setOverrideSkin(nullptr);
    EXPECT_EQ(hero.getSkin(), nullptr);
}

TEST_F(EntityClientTest, TheNameSeedGivesEveryClientTheSameSizeAndReseedsOnlyOnAChange)
{
    EntityClient a, b;
    a.setDefinition(index("GreyWolf"));
    b.setDefinition(index("GreyWolf"));
    // Without a random scale both multipliers would agree whatever the seed did.
    ASSERT_TRUE(a.getArchetype()->randomScale);
    a.setNameSeed(1234);
    b.setNameSeed(1234);
    EXPECT_FLOAT_EQ(a.getScaleMultiplier(), b.getScaleMultiplier());
    // The scale drawn from the seed stays within a tenth of full size either way.
    EXPECT_GE(a.getScaleMultiplier(), 0.9f);
    EXPECT_LE(a.getScaleMultiplier(), 1.1f);
    // The stored seed again draws nothing.
    RandomSystem::randomInt(100, 3);
    const uint32_t state = gRandomSystem->getState(3);
    a.setNameSeed(1234);
    EXPECT_EQ(gRandomSystem->getState(3), state);
}

TEST_F(EntityClientTest, AnEntityStandsAtItsHeightAndTagsWaitForItsModel)
{
    EntityClient e;
    e.setPosition(Position(0, Vector2(40.0f, 50.0f)));
    // The height becomes z in the world transform, beside the x and y of the position.
    e.setHeight(12.0f);
    Position3 at;
    Matrix3x3 facing;
    e.getWorldTransform(at, facing);
    EXPECT_FLOAT_EQ(at.x, 40.0f);
    EXPECT_FLOAT_EQ(at.z, 12.0f);
    // A tag on a model that is not in leaves the world transform.
    e.getTagTransform(3, at, facing);
    EXPECT_FLOAT_EQ(at.y, 50.0f);
    EXPECT_EQ(e.getEquipmentTagIndex(kEquipedLocationHead, "tip"), -1);
    // kVisibleItems is one past the last slot, so an index outside the array must give -1 as well.
    EXPECT_EQ(e.getEquipmentTagIndex(EntityClient::kVisibleItems, "tip"), -1);
    // An identity matrix. Setting it fixes the orientation, and the world transform then takes its
    // axes from it.
    Matrix3x3 fixed{};
    fixed.m[0][0] = fixed.m[1][1] = fixed.m[2][2] = 1.0f;
    e.setOrientation(fixed);
    e.getWorldTransform(at, facing);
    EXPECT_FLOAT_EQ(facing.m[0][0], 1.0f);
    EXPECT_TRUE(e.hasFixedOrientation());
}

} // namespace
