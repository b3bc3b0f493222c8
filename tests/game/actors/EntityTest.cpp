// The server entity: its keys, health, fades, attachments, what it reports to
// clients and the head of its saved record.
#include <cmath>
#include <limits>

#include "engine/core/ColorSystem.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "engine/data/PackedLayout.h"
#include "game/defs/Attachment.h"
#include "tests/game/server/GameFixture.h"

namespace {

class EntityTest : public GameTest {
protected:
    std::string extraDatabase() const override
    {
        // TestOdd and the last Attachment of TestDressed name things that don't exist on purpose.
        // TestBare is empty so that a test can tell the keys that reset a value when absent from
        // those that leave it alone. TestHalo has no Scale, unlike TestPlume.
        return R"(
TestLantern {
    ModelName       "Props/crate.mdl"
    InitDirection   SouthEast
    Scale           2.5
    UseStatusEffect GameSystem
    Radius          12
    SolidType       Gate
    LightColor      Red
    LightFalloff    300
    BlocksSight     1
    Hidden          1
    HideModel       1
}
TestBare { }
TestShownAgain { HideModel 0 }
TestOdd { SolidType Boulder InitDirection Upwards UseStatusEffect NoSuchEffect }
TestPlume { Type Attachment ModelName "Props/crate.mdl" TagName WeaponTag Scale 0.5 }
TestHalo { Type Attachment ModelName "Props/crate.mdl" TagName Overhead }
TestDressed { Attachment TestPlume Attachment TestHalo Attachment NoSuchAttachment }
)";
    }
};

} // namespace

TEST_F(EntityTest, TheEntryGivesTheEntityItsKeys)
{
    ReportCapture capture;
    Entity e;
    e.setDefinition(entry("TestLantern"));
    // The key holds the path below the models' folder; the entity puts "Models/" in front of it.
    EXPECT_EQ(e.getModelName(), "Models/Props/crate.mdl");
    // Facings are numbered 0 to 7 clockwise from +y in steps of 45 degrees, so SouthEast is 3.
    EXPECT_EQ(e.getDirection(), 3);
    EXPECT_FLOAT_EQ(e.getScale(), 2.5f);
    EXPECT_EQ(e.getUseStatusEffect(), entry("GameSystem"));
    EXPECT_FLOAT_EQ(e.getRadius(), 12.0f);
    EXPECT_EQ(e.getSolidType(), kSolidTypeGate);
    Color light;
    float falloff = 0.0f;
    e.getLight(light, falloff);
    Color red;
    ColorSystem::getColorByName("Red", red);
    EXPECT_FLOAT_EQ(light.r, red.r);
    EXPECT_FLOAT_EQ(light.g, red.g);
    EXPECT_FLOAT_EQ(falloff, 300.0f);
    EXPECT_TRUE(e.getBlocksSightFlag());
    // Compares the whole mask, so it also shows that BlocksSight is kept apart from these flags
    // and that no other key set one.
    EXPECT_EQ(e.getEntityFlags(), Entity::kFlagHiddenEntity | Entity::kFlagModelHidden);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(EntityTest, AbsentAndUnknownKeys)
{
    // The check is a plain function pointer, so the lambdas in the table can't capture anything
    // and work on the entity alone.
    struct Case {
        const char* entry;
        const char* what;
        void (*check)(const Entity&);
    };
    // Absent keys fall into two groups: Radius, LightColor and SolidType go back to their
    // defaults, while Scale, InitDirection and the hidden-model flag keep what the entity had. A
    // name that is given but unknown gives the default, not the old value.
    const Case cases[] = {
        {"TestBare", "absent Radius is 0", [](const Entity& e) { EXPECT_FLOAT_EQ(e.getRadius(), 0.0f); }},
        {"TestBare", "absent Scale keeps it", [](const Entity& e) { EXPECT_FLOAT_EQ(e.getScale(), 4.0f); }},
        {"TestBare", "absent InitDirection keeps the facing", [](const Entity& e) { EXPECT_EQ(e.getDirection(), 5); }},
        {"TestBare", "absent LightColor is black",
         [](const Entity& e) {
             // The falloff starts at 1 so that the sum can be 0 only if getLight writes it too.
             Color c;
             float f = 1.0f;
             e.getLight(c, f);
             EXPECT_FLOAT_EQ(c.r + c.g + c.b + f, 0.0f);
         }},
        {"TestShownAgain", "HideModel 0 keeps 0x1",
         [](const Entity& e) { EXPECT_EQ(e.getEntityFlags(), Entity::kFlagModelHidden); }},
        {"TestOdd", "an unknown SolidType is Normal",
         [](const Entity& e) { EXPECT_EQ(e.getSolidType(), kSolidTypeNormal); }},
        {"TestOdd", "an unknown InitDirection is 0", [](const Entity& e) { EXPECT_EQ(e.getDirection(), 0); }},
        {"TestOdd", "an unknown UseStatusEffect is none",
         [](const Entity& e) { EXPECT_EQ(e.getUseStatusEffect(), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportCapture capture;
        Entity e;
        // Every value is first set to something other than its default. Otherwise a key that
        // resets its value and one that keeps it would look the same after setDefinition.
        e.setRadius(7.0f);
        e.setScale(4.0f);
        e.setDirection(5);
        e.setSolidTypeValue(kSolidTypeTransparent);
        e.setLight(Color(1.0f, 1.0f, 1.0f), 5.0f);
        e.setEntityFlag(Entity::kFlagModelHidden, true);
        e.setDefinition(entry(c.entry));
        c.check(e);
    }
}

// Entries are read once for all their entities; an unknown name still reaches
// the log for each of them, and a known one for none.
TEST_F(EntityTest, EveryEntityOfAnEntryWithAnUnknownSolidTypeReportsIt)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // A new capture each round means the report must come again for this entity; one from an
        // earlier round can't stand in for it.
        ReportCapture capture;
        Entity odd;
        odd.setSolidTypeValue(kSolidTypeTransparent);
        odd.setDefinition(entry("TestOdd"));
        EXPECT_EQ(odd.getSolidType(), kSolidTypeNormal);
        EXPECT_NE(capture.joined().find("Unknown SolidType name Boulder"), std::string::npos);
        Entity lantern;
        lantern.setDefinition(entry("TestLantern"));
        EXPECT_EQ(lantern.getSolidType(), kSolidTypeGate);
        Entity bare;
        bare.setSolidTypeValue(kSolidTypeTransparent);
        bare.setDefinition(entry("TestBare"));
        EXPECT_EQ(bare.getSolidType(), kSolidTypeNormal);
        // The first and the last match being the same means exactly one report in the round:
        // TestOdd's, and none from the known SolidType or the absent one.
        EXPECT_EQ(capture.joined().find("Unknown SolidType name"), capture.joined().rfind("Unknown SolidType name"));
    }
}

TEST_F(EntityTest, AModelTheCreatorChoseStays)
{
    // The mark has to be set before setDefinition, which otherwise takes the model from the
    // entry's ModelName.
    Entity e;
    e.setModelSetByCreator(true);
    e.setModel("Figure/figure.mdl");
    e.setDefinition(entry("TestLantern"));
    EXPECT_EQ(e.getModelName(), "Models/Figure/figure.mdl");
}

TEST_F(EntityTest, DamageAndHealingStayWithinTheirBounds)
{
    Entity e;
    e.setMaxHealth(100);
    e.setHealth(30);
    // 30 - 45 would be -15; health stops at 0. From there neither more damage nor a heal changes
    // it, and the heal reports 0 gained.
    e.takeDamage(45, nullptr, false, false);
    EXPECT_EQ(e.getHealth(), 0);
    e.takeDamage(5, nullptr, false, false); // dead
    EXPECT_EQ(e.getHealth(), 0);
    EXPECT_EQ(e.heal(50, nullptr, true), 0);
    EXPECT_EQ(e.getHealth(), 0);

    // setHealth, unlike heal, brings a dead entity back, which the checks below rely on.
    e.setHealth(60);
    e.setEntityFlag(Entity::kFlagInvulnerable, true);
    e.takeDamage(20, nullptr, false, false);
    EXPECT_EQ(e.getHealth(), 60);
    e.setEntityFlag(Entity::kFlagInvulnerable, false);
    // Negative damage adds health, and 60 + 2147483647 doesn't fit in 32 bits. The result must
    // stop at the largest int instead of wrapping round to a negative one. It isn't held to the
    // maximum of 100, as a heal is.
    e.takeDamage(INT32_MIN + 1, nullptr, false, false);
    EXPECT_EQ(e.getHealth(), INT32_MAX);
    e.setHealth(60);
    // The heal returns what it added, 100 - 60 = 40, not what was asked for, and the huge amount
    // must not overflow on the way.
    EXPECT_EQ(e.heal(INT32_MAX, nullptr, false), 40);
    EXPECT_EQ(e.getHealth(), 100);
    EXPECT_FLOAT_EQ(e.getHealthFraction(), 1.0f);
    e.setHealth(25);
    EXPECT_FLOAT_EQ(e.getHealthFraction(), 0.25f);
    // A maximum of 0 would be a division by zero; the fraction is given as full instead.
    e.setMaxHealth(0);
    EXPECT_FLOAT_EQ(e.getHealthFraction(), 1.0f);
}

TEST_F(EntityTest, AHealShowsWhatItAddedToThePlayersOnScreen)
{
    // Three players tell the conditions apart: one 100 units away on each axis, one far off on the
    // same level, and one at the patient's own coordinates but on another level.
    Entity* near = addAt(0, 400.0f, 400.0f, new Player());
    Entity* far = addAt(0, 1900.0f, 1900.0f, new Player());
    Entity* elsewhere = addAt(1, 500.0f, 500.0f, new Player());
    Entity* patient = addAt(0, 500.0f, 500.0f);
    patient->setMaxHealth(100);
    patient->setHealth(90);
    // From 90 a heal of 50 can add only 10, and the number sent to clients is that 10.
    EXPECT_EQ(patient->heal(50, nullptr, true), 10);
    EXPECT_EQ(patient->getHealth(), 100);
    const std::string shown = "dmg " + std::to_string(patient->getEntityNumber()) + " +10";
    EXPECT_EQ(commandsTo(near->getEntityNumber()), std::vector<std::string>{shown});
    EXPECT_TRUE(commandsTo(far->getEntityNumber()).empty());
    EXPECT_TRUE(commandsTo(elsewhere->getEntityNumber()).empty());
    // Nothing gained, or not shown: nothing sent.
    link.commands.clear();
    // At full health nothing is gained, so nothing is sent although showing was asked for. The
    // second heal does gain 5, but its last argument turns the message off.
    EXPECT_EQ(patient->heal(50, nullptr, true), 0);
    patient->setHealth(50);
    EXPECT_EQ(patient->heal(5, nullptr, false), 5);
    EXPECT_TRUE(link.commands.empty());
}

TEST_F(EntityTest, AFadeStepsEveryTwentiethOfASecondAndEndsOnItsTarget)
{
    Entity* e = addAt(0, 0.0f, 0.0f);
    e->fadeTo(0.0f, 1.0f);
    // The queued event carries the target first and then the change for each step: from 1 to 0 in
    // one second is twenty steps of -0.05.
    Event* queued = e->findPostedEvent(Entity::getFadeToEvent());
    ASSERT_NE(queued, nullptr);
    EXPECT_FLOAT_EQ(queued->readFloat(), 0.0f);
    EXPECT_FLOAT_EQ(queued->readFloat(), -0.05f);
    float previous = 1.0f;
    // Nineteen steps leave about 0.05, so the entity is still faintly visible; the twentieth ends
    // the fade.
    for (int i = 1; i < 20; ++i) {
        game->update(0.05f);
        EXPECT_NEAR(previous - e->getAlpha(), 0.05f, 1e-5f) << i;
        previous = e->getAlpha();
    }
    EXPECT_GT(e->getAlpha(), 0.0f);
    game->update(0.05f);
    // An exact comparison: the last step must put alpha on the target itself, since twenty float
    // steps of 0.05 need not add up to exactly 1.
    EXPECT_EQ(e->getAlpha(), 0.0f);
    EXPECT_EQ(e->findPostedEvent(Entity::getFadeToEvent()), nullptr);

    // Upwards, and a fade that has nothing to do.
    e->fadeTo(0.5f, 0.25f);
    // Half of the alpha in 0.25 seconds takes five steps of 0.1, again ending exactly on the
    // target.
    steps(5);
    EXPECT_EQ(e->getAlpha(), 0.5f);
    // Alpha is at the target already, so no event is queued, however long the fade was to take.
    e->fadeTo(0.5f, 3.0f);
    EXPECT_EQ(e->findPostedEvent(Entity::getFadeToEvent()), nullptr);
}

TEST_F(EntityTest, ANewFadeReplacesTheQueuedOne)
{
    Entity* e = addAt(0, 0.0f, 0.0f);
    e->fadeTo(0.0f, 1.0f);
    steps(4);
    // A fade of 0 seconds takes effect within the call and has to drop the queued step as well.
    e->fadeTo(1.0f, 0.0f);
    EXPECT_EQ(e->getAlpha(), 1.0f);
    // The old fade had sixteen steps to go, so thirty are enough to show any that had survived.
    steps(30);
    EXPECT_EQ(e->getAlpha(), 1.0f);
    EXPECT_EQ(game->getNumQueuedEvents(), 0);
}

TEST_F(EntityTest, FadeOutAndDeleteAtOnceDeletesInTheNextStep)
{
    Entity* e = addAt(0, 0.0f, 0.0f);
    const int number = e->getEntityNumber();
    game->update(0.05f);
    // From inside a step's work, as behaviours call it.
    e->fadeOutAndDelete(0.0f);
    // Alpha changes at once but the entity stays until the next step, so a caller in the middle of
    // its own work still holds a valid pointer.
    EXPECT_EQ(e->getAlpha(), 0.0f);
    EXPECT_EQ(game->getEntity(number), e);
    game->update(0.05f);
    EXPECT_EQ(game->getEntity(number), nullptr);

    Entity* slow = addAt(0, 0.0f, 0.0f);
    // Half a second is ten steps of 0.1. After nine the entity is still there at about 0.1; two
    // more cover the end of the fade and the deletion.
    slow->fadeOutAndDelete(0.5f);
    steps(9);
    EXPECT_EQ(game->getEntity(slow->getEntityNumber()), slow);
    EXPECT_GT(slow->getAlpha(), 0.0f);
    steps(2);
    EXPECT_EQ(game->countEntities(), 0);
}

TEST_F(EntityTest, AttachmentsMadeBeforeTheCarrierWasAddedPointAtItAfter)
{
    auto* carrier = new Entity();
    // The carrier has no entity number yet, so its attachments can only report -1. Adding the
    // carrier must bring them into the game and give them its number.
    Entity* a = carrier->createAttachment(String(), "WeaponTag", 1.0f, nullptr);
    Entity* b = carrier->createAttachment(String(), "Overhead", 1.0f, nullptr);
    int first = 0;
    int tag = 0;
    a->getLinkIds(first, tag);
    EXPECT_EQ(first, -1);
    game->addEntity(carrier);
    for (Entity* attached : {a, b}) {
        attached->getLinkIds(first, tag);
        EXPECT_EQ(first, carrier->getEntityNumber());
        EXPECT_EQ(attached->getCarrier(), carrier);
        EXPECT_FALSE(attached->shouldSave());
    }
    EXPECT_TRUE(carrier->shouldSave());
    EXPECT_EQ(carrier->getNumAttachments(), 2);

    // Once detached, the entity stands for itself: it is saved again, which it was not while it
    // hung on a carrier.
    a->detachFromCarrier();
    EXPECT_EQ(a->getCarrier(), nullptr);
    EXPECT_TRUE(a->shouldSave());
    EXPECT_EQ(carrier->getNumAttachments(), 1);
}

TEST_F(EntityTest, ADestroyedCarrierLeavesNoneOfItsAttachments)
{
    Entity* carrier = addAt(0, 100.0f, 100.0f);
    Entity* inner = carrier->createAttachment(String(), String(), 1.0f, nullptr);
    inner->createAttachment(String(), String(), 1.0f, nullptr);
    carrier->createTimedAttachment("Props/crate.mdl", String(), 2.0f);
    EXPECT_EQ(carrier->createTimedAttachment(String(), String(), 2.0f), nullptr);
    // The four are the carrier, the inner attachment, the one hanging on that, and the timed
    // crate. The refused timed attachment adds none.
    ASSERT_EQ(game->countEntities(), 4);
    // Cleared so that the four removals counted below come from this deletion alone, one for each
    // entity and none twice.
    link.removed.clear();
    game->deleteEntity(carrier, true);
    EXPECT_EQ(game->countEntities(), 0);
    EXPECT_EQ(link.removed.size(), 4u);
    // The timed attachment's queued deletion went with it.
    steps(60);
    // Sixty steps are three seconds, past the two the timed attachment was given, so a deletion
    // left in the queue would have come due by now.
    EXPECT_EQ(game->getNumQueuedEvents(), 0);
}

TEST_F(EntityTest, ResetFreesEveryEntityOnce)
{
    game->resizeLevelData(2);
    for (int i = 0; i < 20; ++i) {
        // Every third carrier is a player, so the players' count has to return to 0 too. Each
        // round makes a carrier, an attachment and one hanging on that: 20 * 3 = 60.
        Entity* carrier = addAt(i % 2, 50.0f * i, 30.0f, i % 3 ? new Entity() : new Player());
        Entity* held = carrier->createAttachment(String(), String(), 1.0f, nullptr);
        held->createAttachment(String(), String(), 1.0f, nullptr);
        // Leaves a fade pending on each carrier, so that reset meets queued events whose entities
        // it is freeing.
        carrier->fadeOutAndDelete(1.0f);
    }
    ASSERT_EQ(game->countEntities(), 60);
    game->reset();
    EXPECT_EQ(game->countEntities(), 0);
    EXPECT_EQ(game->getNumPlayers(), 0);
    EXPECT_EQ(game->getNumQueuedEvents(), 0);
    EXPECT_EQ(game->getNumLevelData(), 0);
    // Every slot is young again: the next entity takes slot 0.
    EXPECT_EQ(addAt(0, 0.0f, 0.0f)->getEntityNumber(), 0);
}

TEST_F(EntityTest, AttachmentsByDefinitionAndRemovalByTag)
{
    Entity* carrier = addAt(0, 0.0f, 0.0f);
    carrier->setModel("Figure/figure.mdl");
    ReportCapture capture;
    carrier->addAttachments(entry("TestDressed"));
    // TestDressed names three attachments; the one without an entry is passed over without an
    // error.
    ASSERT_EQ(carrier->getNumAttachments(), 2);
    EXPECT_TRUE(capture.errors().empty());
    // The carrier took slot 0, so the attachments follow as 1 and 2 in the order of the keys.
    Entity* plume = game->getEntity(1);
    Entity* halo = game->getEntity(2);
    int first = -1;
    int tag = -1;
    plume->getLinkIds(first, tag);
    EXPECT_EQ(tag, carrier->getTagIndex("WeaponTag"));
    EXPECT_NE(tag, -1);
    EXPECT_FLOAT_EQ(plume->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(halo->getScale(), 1.0f); // no Scale key: not made invisible
    EXPECT_EQ(plume->getDefinition(), entry("TestPlume"));

    // Both the model and the tag have to match: the right tag with another model removes nothing,
    // nor does the right model with another tag.
    EXPECT_FALSE(carrier->removeAttachmentAtTag("Figure/figure.mdl", "WeaponTag"));
    EXPECT_FALSE(carrier->removeAttachmentAtTag("Props/crate.mdl", "NoSuchTag"));
    EXPECT_TRUE(carrier->removeAttachmentAtTag("Props/crate.mdl", "WeaponTag"));
    // Deferred: still there until the next step.
    EXPECT_EQ(game->getEntity(1), plume);
    game->update(0.05f);
    EXPECT_EQ(game->getEntity(1), nullptr);
    EXPECT_EQ(carrier->getNumAttachments(), 1);
    // Removes by entry, so the halo goes while the plume, gone already, is simply not found. The
    // carrier itself stays as the one entity left.
    carrier->removeAttachments(entry("TestDressed"));
    game->update(0.05f);
    EXPECT_EQ(carrier->getNumAttachments(), 0);
    EXPECT_EQ(game->countEntities(), 1);
}

TEST_F(EntityTest, WhatTheEntityTellsClientsComesInTheReadersOrder)
{
    // The values set below differ from one another where they can, so that two fields written in
    // the wrong order show up as a wrong value.
    Entity* carrier = addAt(0, 10.0f, 20.0f);
    carrier->setModel("Figure/figure.mdl");
    Entity* e = carrier->createAttachment("Props/crate.mdl", "Overhead", 1.5f, entry("TestLantern"));
    e->setPosition(Position(2, Vector2(100.5f, 200.25f)));
    e->setMovePosition(Position(2, Vector2(104.0f, 200.0f)));
    e->setCovenantIndex(3);
    e->setLight(Color(0.25f, 0.5f, 0.75f), 64.0f);
    e->setExtra(Vector2(1.5f, -2.0f));
    e->setMaxHealth(80);
    e->setHealth(55);
    e->setDirection(6);
    e->setAlpha(0.75f);
    e->setAlwaysRelevant(true);

    PackedData stream;
    // The fields carry no names in this form, so the reader depends on order and width alone. A
    // field added, moved or resized in writePackedData has to change here and in the client's
    // reader as well.
    stream.packed = true;
    e->writePackedData(stream);
    stream.rewind();
    EXPECT_EQ(stream.readInt(32), entry("TestLantern")->getIndex());
    EXPECT_EQ(stream.readUInt(32), Entity::kFlagHiddenEntity | Entity::kFlagModelHidden);
    EXPECT_TRUE(stream.readBool());
    EXPECT_EQ(stream.readInt(32), 3);
    const Position position = readPackedPosition(stream);
    EXPECT_EQ(position.level, 2);
    EXPECT_FLOAT_EQ(position.x, 100.5f);
    EXPECT_FLOAT_EQ(position.y, 200.25f);
    const Position move = readPackedPosition(stream);
    EXPECT_EQ(move.level, 2);
    EXPECT_FLOAT_EQ(move.x, e->getMovePosition().x);
    // The carrier's number takes 12 bits, not 32. Reading it with another width would shift every
    // field behind it.
    EXPECT_EQ(stream.readInt(12), carrier->getEntityNumber());
    EXPECT_EQ(stream.readInt(32), carrier->getTagIndex("Overhead"));
    EXPECT_FLOAT_EQ(stream.readFloat(), 0.25f);
    EXPECT_FLOAT_EQ(stream.readFloat(), 0.5f);
    EXPECT_FLOAT_EQ(stream.readFloat(), 0.75f);
    EXPECT_FLOAT_EQ(stream.readFloat(), 64.0f);
    const Vector2 offset = readPackedVector2(stream);
    EXPECT_FLOAT_EQ(offset.x, 1.5f);
    EXPECT_FLOAT_EQ(offset.y, -2.0f);
    EXPECT_EQ(stream.readInt(32), e->getModelHandle().getIndex());
    EXPECT_NE(e->getModelHandle().getIndex(), -1);
    EXPECT_EQ(stream.readInt(32), 55);
    EXPECT_EQ(stream.readInt(32), 80);
    EXPECT_EQ(stream.readInt(32), e->getAnimation());
    EXPECT_EQ(stream.readUInt(2), static_cast<uint32_t>(e->getAnimationLoopValue()));
    EXPECT_EQ(stream.readInt(32), e->getAnimationCounter());
    EXPECT_EQ(readPackedDirection(stream), 6);
    EXPECT_FLOAT_EQ(stream.readFloat(), 1.5f);
    EXPECT_FLOAT_EQ(stream.readFloat(), 0.75f);
    BitArray mesh;
    stream.readBoolArray(mesh, true);
    EXPECT_EQ(mesh, e->getMeshMask());
    EXPECT_TRUE(stream.readBool());
    EXPECT_EQ(stream.beginReadArray(), 0);
    stream.endReadArray();
    // Nothing may be left over: this catches a field written at the end that the checks above
    // don't read.
    EXPECT_TRUE(stream.isReadWhole());
    // The fields up to the mesh mask are the head's layout, taken in one call.
    stream.rewind();
    PackedValues<32> head;
    // Asserted first, because readFields fills the fixed array of 32 values by the layout's count.
    ASSERT_LE(Entity::getPackedHeadLayout().count(), head.capacity());
    stream.readFields(Entity::getPackedHeadLayout(), head.data());
    EXPECT_EQ(head.getInt(0), entry("TestLantern")->getIndex());
    // A position takes three places in the layout (level, x, y) and a Vector2 two. After the four
    // fields in front, the position is at 4, the move position at 7, the model at 18 and the
    // health at 19; alpha comes last.
    EXPECT_EQ(head.getPosition(4).level, 2);
    EXPECT_FLOAT_EQ(head.getPosition(4).y, 200.25f);
    EXPECT_EQ(head.getInt(19), 55);
    EXPECT_FLOAT_EQ(head.getFloat(Entity::getPackedHeadLayout().count() - 1), 0.75f);
    stream.readBoolArray(mesh, true);
    EXPECT_EQ(mesh, e->getMeshMask());
    EXPECT_TRUE(stream.readBool());
}

TEST_F(EntityTest, OnlyTheIdentityFieldsAreTrackedForDeltas)
{
    Entity e;
    PackedData stream;
    stream.packed = true;
    // Makes the stream collect the fields as the parms of an object, so each can be asked whether
    // it is tracked.
    stream.startObject(nullptr, false);
    e.writePackedData(stream);
    // Releasing hands the object over to the test, which deletes it at the end.
    PackedDataObject* object = stream.releaseObject();
    ASSERT_NE(object, nullptr);
    std::vector<int> tracked;
    for (int i = 0; i < object->getParmCount(); ++i)
        if (object->getParm(i).tracked && object->getParm(i).type != kParmObjectArray)
            tracked.push_back(i);
    // definition, selectable, covenant, model, always sent; the status-effect
    // array is a container, which the stream itself tracks.
    EXPECT_EQ(tracked, (std::vector<int>{0, 2, 3, 18, 28}));
    delete object;
}

TEST_F(EntityTest, TheSaveHeadReadsBackAndRefusesAFacingOffTheCompass)
{
    Entity e;
    e.setModel("Props/crate.mdl");
    e.setPosition(Position(4, Vector2(321.0f, 654.5f)));
    e.setDirection(7);
    PackedData stream;
    e.writeSaveHeader(stream);
    stream.rewind();
    Position position;
    int facing = -1;
    String model;
    // The head holds the position, the facing and the model name, in that order. Unlike the packed
    // stream above, it is written here with the stream's default settings.
    ASSERT_TRUE(Entity::readSaveHeader(stream, position, facing, model));
    EXPECT_EQ(position.level, 4);
    EXPECT_FLOAT_EQ(position.x, 321.0f);
    EXPECT_FLOAT_EQ(position.y, 654.5f);
    EXPECT_EQ(facing, 7);
    EXPECT_EQ(model, "Models/Props/crate.mdl");
    EXPECT_TRUE(stream.isReadWhole());

    // The two values just outside 0 to 7. The rest of the record is sound, so the facing alone
    // must cause the refusal.
    for (int bad : {8, -1}) {
        PackedData damaged;
        writePackedPosition(damaged, Position(0, Vector2()));
        damaged.writeInt(bad, 32);
        damaged.writeString("x");
        damaged.rewind();
        ReportCapture capture;
        EXPECT_FALSE(Entity::readSaveHeader(damaged, position, facing, model)) << bad;
        // A refused facing comes back as 0 and not as the bad value, so a caller that goes on
        // can't index with it.
        EXPECT_EQ(facing, 0);
    }
    // A position no level holds: not a number, or infinitely far.
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        // Here the facing of 1 and the name are sound, so only the position can be the reason for
        // the refusal.
        PackedData damaged;
        writePackedPosition(damaged, Position(0, Vector2(bad, 10.0f)));
        damaged.writeInt(1, 32);
        damaged.writeString("x");
        damaged.rewind();
        ReportCapture capture;
        EXPECT_FALSE(Entity::readSaveHeader(damaged, position, facing, model)) << bad;
    }
    // A single int ends the record inside the position. Running out of data must make the read
    // fail, not return a head that is half filled.
    PackedData cut;
    cut.writeInt(3, 32);
    cut.rewind();
    ReportCapture capture;
    EXPECT_FALSE(Entity::readSaveHeader(cut, position, facing, model));
}

TEST_F(EntityTest, SmallQueries)
{
    Entity* e = addAt(0, 100.0f, 100.0f);
    e->setDirection(0); // facing +y
    Entity* east = addAt(0, 200.0f, 100.0f);
    Entity* behind = addAt(0, 100.0f, 50.0f);
    // Angles are relative to the facing and negative clockwise: looking along +y, an entity along
    // +x is at -90.
    EXPECT_FLOAT_EQ(e->getAngleTo(east), -90.0f);
    EXPECT_FLOAT_EQ(e->getAngleTo(behind), 180.0f);
    EXPECT_EQ(e->getCovenant(), nullptr);
    e->setCovenantIndex(2);
    // The index alone is not enough: with no covenant behind it the answer stays null.
    EXPECT_EQ(e->getCovenant(), nullptr);

    ReportCapture capture;
    e->setMaxHealth(40);
    e->setHealth(12);
    e->printDebugInfo();
    // Without an animation only the health is printed; once one is playing, its name follows on a
    // second line.
    EXPECT_EQ(capture.joined(), "Health 12/40\n");
    capture.clear();
    e->setModel("Figure/figure.mdl");
    ASSERT_TRUE(e->playAnimationByName("walk", 5, 1, true, false));
    e->printDebugInfo();
    EXPECT_EQ(capture.joined(), "Health 12/40\nAnim name: walk\n");

    // Visible outside the view box: always sent, or on a carrier the player sees.
    Entity* player = addAt(0, 0.0f, 0.0f, new Player());
    Entity* held = east->createAttachment(String(), String(), 1.0f, nullptr);
    // The attachment isn't in view itself and isn't always sent. It becomes visible when its
    // carrier is put in the player's view, while the entity with neither stays unseen.
    EXPECT_FALSE(held->isVisibleTo(player));
    link.inView.push_back(east);
    EXPECT_TRUE(held->isVisibleTo(player));
    EXPECT_FALSE(behind->isVisibleTo(player));
    behind->setAlwaysRelevant(true);
    EXPECT_TRUE(behind->isVisibleTo(player));

    e->teleportTo(Position(0, Vector2(333.0f, 444.0f)));
    EXPECT_FLOAT_EQ(e->getPosition().x, 333.0f);
    EXPECT_EQ(e->getMovePosition().level, 0);
    e->playSound("Sounds/secretFound.ogg", 100.0f, 0);
    // Asserted so that the checks below don't index an empty list. The sound takes the entity's
    // new place, which shows that the teleport had already moved it.
    ASSERT_EQ(link.sounds.size(), 1u);
    EXPECT_EQ(link.sounds[0].entity, e->getEntityNumber());
    EXPECT_FLOAT_EQ(link.sounds[0].position.x, 333.0f);
    EXPECT_FALSE(link.sounds[0].onlyOwn);
    EXPECT_EQ(e->getNetworkObjectType(), kNetworkObjectTypeEntity);
}

TEST_F(EntityTest, ModelsGoThroughTheFrontEnd)
{
    // What the game's own baselines asked for is not this test's.
    link.modelRequests.clear();
    link.modelReleases = 0;
    Entity* e = addAt(0, 0.0f, 0.0f);
    e->setModel("Props/crate.mdl");
    // Exactly one request, with the full path. Releasing the model then goes back through the same
    // front end and leaves the handle invalid.
    EXPECT_EQ(link.modelRequests, std::vector<std::string>{"Models/Props/crate.mdl"});
    e->releaseModel();
    EXPECT_EQ(link.modelReleases, 1);
    EXPECT_FALSE(e->getModelHandle().isValid());
    // Without a front end the server still loads its models.
    ServerLink::clear(&link);
    e->setModel("Props/crate.mdl");
    EXPECT_TRUE(e->getModelHandle().isValid());
    EXPECT_NE(e->getModel(), nullptr);
}

TEST_F(EntityTest, TheModelIsInPlaceBeforeTheFirstStep)
{
    // However slow the loader, the idle animation starts in the entity's first
    // step: its draw and its events belong to the seeded game.
    Entity* e = addAt(0, 0.0f, 0.0f);
    e->setModel("Figure/figure.mdl");
    // No update has run since setModel, so the model must be loaded by the time the call returns.
    // The first step then finds it and can start the idle animation.
    EXPECT_TRUE(gResourceSystem->isLoaded(e->getModelHandle(), true));
    e->update(0.05f);
    EXPECT_TRUE(e->isPlayingAnimation("idle"));
}
