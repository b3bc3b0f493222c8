// The frame's lights: what is stored and dropped, the fade of a point light,
// the sum brought back to full strength with its hue, the light cube around
// an entity, full bright, the frozen list of a paused client, the settings
// entry and the bounds of r_maxLights.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/BatchFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

// Adds lights by hand to gLightingSystem and reads back the stored list, the summed light at a
// position and the six colours around an entity. BatchTest provides the graphics service and the
// settings; this fixture adds a client, which supplies the player's level and the paused state.
// addLight decides what enters the list, the queries work from that list, and clearLights empties
// it between frames or between the parts of a test. The falloff multiplier comes from the database
// entry, and most expected numbers rest on its value of 2.
class LightingTest : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        // The base fixture has to run first, since it provides the graphics service that the
        // client is attached to.
        graphics->setClient(&client);
        client.player = Position(0, Vector2(0.0f, 0.0f));
    }
    void TearDown() override
    {
        // The service holds a pointer to a member of this fixture, so it is detached before the
        // base tears the rest down.
        graphics->setClient(nullptr);
        BatchTest::TearDown();
    }
    static void expectColor(const Color& actual, const Color& expected, const char* what)
    {
        EXPECT_NEAR(actual.r, expected.r, 1e-4f) << what;
        EXPECT_NEAR(actual.g, expected.g, 1e-4f) << what;
        EXPECT_NEAR(actual.b, expected.b, 1e-4f) << what;
    }
    static Position at(float x, float y) { return Position(0, Vector2(x, y)); }

    ScriptedClient client;
};

TEST_F(LightingTest, APointLightIsFullWithinItsRadiusAndFadesLinearlyToTheFalloff)
{
    // With multiplier 2 a light of radius 100 ends at 200. Between the two the strength is (200 -
    // distance) / 100: 0.5 at 150 and 0.1 at 190.
    EXPECT_FLOAT_EQ(gLightingSystem->getFalloffMultiplier(), 2.0f);
    gLightingSystem->addLight(at(0, 0), Color(1, 1, 1), 100.0f, Light::kPoint);
    struct Case {
        float distance;
        float expected;
    };
    for (const Case& c :
         {Case{0, 1}, Case{99.9f, 1}, Case{100, 1}, Case{150, 0.5f}, Case{190, 0.1f}, Case{200, 0}, Case{300, 0}}) {
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the point lies at
        // the wanted distance but off the axes: 150 becomes (90, 120).
        const Color light = gLightingSystem->getLightAt(at(c.distance * 0.6f, c.distance * 0.8f));
        EXPECT_NEAR(light.r, c.expected, 1e-4f) << "at " << c.distance;
    }
}

TEST_F(LightingTest, WhatIsStoredAndWhatIsDropped)
{
    struct Case {
        const char* what;
        float radius;
        int kind;
        Color color;
        bool stored;
    };
    const Case cases[] = {
        {"a point light without a radius", 0.0f, Light::kPoint, Color(1, 0, 0), false},
        {"a point light with a negative radius", -5.0f, Light::kPoint, Color(1, 0, 0), false},
        {"a black light", 50.0f, Light::kPoint, Color(0, 0, 0), false},
        {"an ambient light without a radius", 0.0f, Light::kAmbient, Color(0.2f, 0.2f, 0.2f), true},
        {"the player's light", 40.0f, Light::kPlayer, Color(1, 1, 1), true},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty list, so the count can be 1 or 0 and nothing else.
        gLightingSystem->clearLights();
        gLightingSystem->addLight(at(10, 10), c.color, c.radius, c.kind);
        ASSERT_EQ(gLightingSystem->getNumLights(), c.stored ? 1 : 0) << c.what;
    }
    // Looks at the light left by the last case of the table, which therefore has to stay the
    // player's.
    EXPECT_EQ(gLightingSystem->getLight(0).kind, Light::kPoint) << "the player's light is a point light";

    gLightingSystem->clearLights();
    gLightingSystem->addLight(at(0, 0), Color(0.2f, 0.3f, 0.4f), 0.0f, Light::kAmbient);
    expectColor(gLightingSystem->getLightAt(at(50000, -7000)), Color(0.2f, 0.3f, 0.4f),
                "an ambient light reaches everywhere");
}

TEST_F(LightingTest, TheTwoSlotsBeyondTheLimitTakeOnlyThePlayersAndTheAmbientLight)
{
    gLightingSystem->setMaxLights(2);
    // The list has two places beyond the limit: 2 + 2 = 4.
    EXPECT_EQ(gLightingSystem->getExtraLimit(), 4);
    const Color red(1, 0, 0);
    gLightingSystem->addLight(at(0, 0), red, 10, Light::kPoint);
    gLightingSystem->addLight(at(0, 0), red, 10, Light::kPoint);
    gLightingSystem->addLight(at(0, 0), red, 10, Light::kPoint);
    EXPECT_EQ(gLightingSystem->getNumLights(), 2) << "a third point light is dropped";
    // The list is already full for point lights. These two kinds are measured against 4 instead of
    // 2, so the count goes to 3 and then to 4.
    gLightingSystem->addLight(at(0, 0), red, 10, Light::kPlayer);
    gLightingSystem->addLight(at(0, 0), red, 0, Light::kAmbient);
    EXPECT_EQ(gLightingSystem->getNumLights(), 4);
    gLightingSystem->addLight(at(0, 0), red, 10, Light::kAmbient);
    gLightingSystem->addLight(at(0, 0), red, 10, Light::kPlayer);
    EXPECT_EQ(gLightingSystem->getNumLights(), 4) << "a fifth light of any kind is dropped";
}

TEST_F(LightingTest, TheSumKeepsItsHueAndNoChannelAboveOne)
{
    gLightingSystem->addLight(at(0, 0), Color(0.8f, 0.4f, 0.0f), 100, Light::kPoint);
    gLightingSystem->addLight(at(5, 5), Color(0.8f, 0.4f, 0.0f), 100, Light::kPoint);
    // The sum is (1.6, 0.8, 0). Divided by its largest channel, 1.6, it becomes (1, 0.5, 0);
    // cutting each channel off at 1 would give (1, 0.8, 0) and shift the hue.
    expectColor(gLightingSystem->getLightAt(at(1, 1)), Color(1.0f, 0.5f, 0.0f), "two lights of (0.8, 0.4, 0)");
    gLightingSystem->clearLights();
    gLightingSystem->addLight(at(0, 0), Color(0.3f, 0.2f, 0.1f), 100, Light::kPoint);
    expectColor(gLightingSystem->getLightAt(at(1, 1)), Color(0.3f, 0.2f, 0.1f), "a dim sum stays as it is");
}

TEST_F(LightingTest, TheLightAtAPointIsOnThePlayersLevel)
{
    gLightingSystem->addLight(Position(3, Vector2(100, 100)), Color(0, 1, 0), 50, Light::kPoint);
    // A Vector3 carries no level, so the query takes it from the client's player. The player's own
    // place, (0, 0), plays no part: the light reaches the point asked for, 10 units from it in the
    // plane.
    client.player = Position(3, Vector2(0, 0));
    expectColor(gLightingSystem->getLightAtPoint(Vector3(100, 110, 40)), Color(0, 1, 0), "the player's level");
    gLightingSystem->clearLights();
    gLightingSystem->addLight(Position(-1, Vector2(100, 100)), Color(0, 1, 0), 50, Light::kPoint);
    graphics->setClient(nullptr);
    expectColor(gLightingSystem->getLightAtPoint(Vector3(100, 110, 0)), Color(0, 1, 0),
                "without a client the point is on level -1");
}

TEST_F(LightingTest, TheLightCubeTakesEachLightFromItsSide)
{
    const Position entity = at(0, 0);
    const Vector2 facing(1, 0); // front +x, right -y
    // The order is right, left, front, back, top, bottom.
    Color cube[6];

    // Distance 20 straight to the right: direct on the right, ambient share on all four.
    gLightingSystem->addLight(at(0, -20), Color(1, 1, 1), 100, Light::kPoint);
    // A side gets 0.3 of the light whatever its direction, and up to 0.7 more by the cosine of the
    // angle to it. The top is (1 + 0.3 + 0.3 + 0.3) x 0.5 = 0.95, and the bottom half of that.
    gLightingSystem->getSphereColors(entity, facing, cube);
    expectColor(cube[0], Color(1, 1, 1), "right: 0.7 direct + 0.3 ambient");
    expectColor(cube[1], Color(0.3f, 0.3f, 0.3f), "left: ambient only");
    expectColor(cube[2], Color(0.3f, 0.3f, 0.3f), "front: at a right angle, ambient only");
    expectColor(cube[3], Color(0.3f, 0.3f, 0.3f), "back");
    expectColor(cube[4], Color(0.95f, 0.95f, 0.95f), "top: the four sides' sum x 0.5");
    expectColor(cube[5], Color(0.475f, 0.475f, 0.475f), "bottom: top x 0.5");

    // On the entity itself: shining from the front.
    gLightingSystem->clearLights();
    // At distance 0 there is no direction to normalise, so the front is used: 0.7 + 0.3 there and
    // 0.3 on the other sides.
    gLightingSystem->addLight(entity, Color(1, 0, 0), 100, Light::kPoint);
    gLightingSystem->getSphereColors(entity, facing, cube);
    expectColor(cube[2], Color(1, 0, 0), "front");
    expectColor(cube[0], Color(0.3f, 0, 0), "right");

    // 5 units to the right is turned 8 towards the front: (8, -5) normalised.
    gLightingSystem->clearLights();
    gLightingSystem->addLight(at(0, -5), Color(1, 1, 1), 100, Light::kPoint);
    gLightingSystem->getSphereColors(entity, facing, cube);
    // The length is about 9.43, which gives about 0.89 for the front and 0.67 for the right.
    const float length = std::sqrt(64.0f + 25.0f);
    expectColor(cube[2], Color(1, 1, 1) * (0.7f * 8.0f / length + 0.3f), "front");
    expectColor(cube[0], Color(1, 1, 1) * (0.7f * 5.0f / length + 0.3f), "right");

    // An ambient light adds whole on the four sides.
    gLightingSystem->clearLights();
    // Neither the place (400, 400) nor the radius 0 weakens it. The four sides add up to 0.8, and
    // half of that is the 0.4 of the top.
    gLightingSystem->addLight(at(400, 400), Color(0.2f, 0.2f, 0.2f), 0, Light::kAmbient);
    gLightingSystem->getSphereColors(entity, facing, cube);
    for (int k = 0; k < 4; ++k)
        expectColor(cube[k], Color(0.2f, 0.2f, 0.2f), "ambient");
    expectColor(cube[4], Color(0.4f, 0.4f, 0.4f), "top");
}

TEST_F(LightingTest, FullBrightAnswersWhiteToEveryQuery)
{
    // A dim light with a short reach: the white answers below can come neither from its colour nor
    // from its distance.
    gLightingSystem->addLight(at(0, 0), Color(0.1f, 0, 0), 10, Light::kPoint);
    set("r_fullbright", "1");
    expectColor(gLightingSystem->getLightAt(at(5000, 0)), Color(1, 1, 1), "far away");
    Color cube[6];
    gLightingSystem->getSphereColors(at(0, 0), Vector2(0, 1), cube);
    // The bottom is white too, so the cube is filled directly and not worked out from the sides.
    for (const Color& c : cube)
        expectColor(c, Color(1, 1, 1), "the cube");
}

TEST_F(LightingTest, APausedClientKeepsThePreviousFramesLights)
{
    gLightingSystem->addLight(at(0, 0), Color(1, 0, 0), 10, Light::kPoint);
    client.paused = true;
    // While the client is paused, clearing and adding together leave the list as it was: the red
    // light stays and the green one is not stored.
    gLightingSystem->clearLights();
    gLightingSystem->addLight(at(0, 0), Color(0, 1, 0), 10, Light::kPoint);
    ASSERT_EQ(gLightingSystem->getNumLights(), 1);
    expectColor(gLightingSystem->getLight(0).color, Color(1, 0, 0), "the frozen light");
    client.paused = false;
    // Clearing works again as soon as the pause ends, so the frozen light does not linger.
    gLightingSystem->clearLights();
    EXPECT_EQ(gLightingSystem->getNumLights(), 0);
}

TEST_F(LightingTest, EntityAndModelLights)
{
    EntityBase entity;
    entity.setPosition(at(100, 50));
    // The extra offset is added to the entity's position: (100 + 4, 50 - 2) is where the light
    // stands.
    entity.setExtra(Vector2(4, -2));
    entity.setLight(Color(0, 0, 1), 30);
    gLightingSystem->addEntityLight(&entity);
    // A null entity is accepted and adds nothing, so the count stays at 1.
    gLightingSystem->addEntityLight(nullptr);
    ASSERT_EQ(gLightingSystem->getNumLights(), 1);
    const Light& light = gLightingSystem->getLight(0);
    EXPECT_FLOAT_EQ(light.position.x, 104);
    EXPECT_FLOAT_EQ(light.position.y, 48);
    EXPECT_FLOAT_EQ(light.radius, 30);
    // The reach is stored squared: 30 x 2 = 60, and 60 x 60 = 3600.
    EXPECT_FLOAT_EQ(light.falloffRadiusSquared, 3600);
    gLightingSystem->addModelLight(at(0, 0), ResourceHandle());
    EXPECT_EQ(gLightingSystem->getNumLights(), 1) << "no model, no light";
}

TEST_F(LightingTest, WithoutItsEntryTheSystemSaysSoAndWorksWithZeros)
{
    // A new instance is needed because the one from the fixture has read its entry already and
    // holds the multiplier 2.
    LightingSystem::destroy();
    LightingSystem::create();
    ReportCapture capture;
    loadLighting("Other\n{\n}\n");
    EXPECT_EQ(capture.errors(), std::vector<String>{"LightingSystem database entry not found!\n"});
    EXPECT_EQ(gLightingSystem->getFalloffMultiplier(), 0.0f);
    // The limit belonged to the destroyed instance, so it is set again before a light is added.
    gLightingSystem->setMaxLights(4);
    gLightingSystem->addLight(at(0, 0), Color(1, 1, 1), 10, Light::kPoint);
    ASSERT_EQ(gLightingSystem->getNumLights(), 1);
    // The point lies within the radius of 10, but the reach is 10 x 0 = 0, and that decides before
    // the radius does.
    EXPECT_EQ(gLightingSystem->getLightAt(at(5, 0)).r, 0.0f) << "no falloff: a point light reaches nothing";
}

TEST_F(LightingTest, MaxLightsIsHeldToItsBounds)
{
    struct Case {
        int requested;
        int limit;
    };
    // Requests are held between 0 and 1024, and the two extra places come on top, so the largest
    // list has 1026.
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{18, 18}, Case{1024, 1024}, Case{2000000000, 1024}}) {
        gLightingSystem->setMaxLights(c.requested);
        EXPECT_EQ(gLightingSystem->getMaxLights(), c.limit) << c.requested;
        EXPECT_EQ(gLightingSystem->getExtraLimit(), c.limit + 2) << c.requested;
    }
    gLightingSystem->setMaxLights(8);
    for (int i = 0; i < 8; ++i)
        gLightingSystem->addLight(at(0, 0), Color(1, 1, 1), 10, Light::kPoint);
    // The shorter list has 3 + 2 = 5 places, and the cut is made at that number. Point lights
    // already stored may thus keep the two extra places that addLight would refuse them.
    gLightingSystem->setMaxLights(3);
    EXPECT_EQ(gLightingSystem->getNumLights(), 5) << "a shorter list keeps what fits";
}

} // namespace

namespace {

TEST_F(BatchTest, TheGraphicsSetupAndEachChangeOfMaxLightsAtAFrameSizeTheList)
{
    set("r_maxLights", "5");
    // Setup passes the variable on to the lighting system; setting the variable alone does not.
    graphics->setup(0);
    EXPECT_EQ(gLightingSystem->getMaxLights(), 5);
    set("r_maxLights", "7");
    EXPECT_EQ(gLightingSystem->getMaxLights(), 5) << "until the next frame";
    // The change is picked up at the start of a frame's drawing or during it, so the list is not
    // resized the moment the variable changes.
    graphics->drawFrame(0.0f);
    EXPECT_EQ(gLightingSystem->getMaxLights(), 7);
    set("r_maxLights", "-3");
    graphics->drawFrame(0.0f);
    // The variable may hold -3, but the lighting system turns it into 0, which still leaves the
    // two places for the player's and the ambient light.
    EXPECT_EQ(gLightingSystem->getMaxLights(), 0);
    EXPECT_EQ(gLightingSystem->getExtraLimit(), 2);
}

} // namespace
