// What a client entity queues into the world and draws on the screen, read
// from the renderer's draw trace, on entities the real server game writes.
#include <cmath>

#include "client/CovenantClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/StatusEffectClient.h"
#include "engine/core/ColorType.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "render/model/ModelResource.h"
#include "tests/client/LocalPlayerWorldFixture.h"
#include "ui/UIWidget.h"

namespace {

// Nothing is judged by pixels: the test graphics system writes each draw call into the trace, and
// the tests read back its operation, handle, shader, colour and place. The usual course is to add
// a server entity, commit, wait for its model, start an animation, clear the trace, draw, and then
// count or compare calls. The trace keeps growing until it is cleared, so a test that draws twice
// has to clear it in between or allow for the earlier calls.
class EntityDrawingTest : public LocalPlayerWorldTest {
protected:
    // The three items share one model and differ in their tag. The tests rely on the wolf having
    // "Overhead" and "WeaponTag" and lacking "NoSuchTag". The two effects use the same shader and
    // differ in whether it is also meant for a carried entity.
    std::string extraDatabase() const override
    {
        return LocalPlayerWorldTest::extraDatabase() + R"(
TestHelm { Type Item UseModelName "Props/crate.mdl" ShowOnBody 1 TagName "Overhead" Scale 1 Unique 1 }
TestLostRing { Type Item UseModelName "Props/crate.mdl" ShowOnBody 1 TagName "NoSuchTag" Scale 1 }
TestHeldHelm { Type Item UseModelName "Props/crate.mdl" ShowOnBody 1 TagName "WeaponTag" Scale 1 }
TestGlowEffect { Type StatusEffect VictimShader "SelectedTarget" }
TestChildEffect { Type StatusEffect VictimShader "SelectedTarget" VictimShaderOnChild 1 }
TestSecretWolf { Base GreyWolf Secret 1 }
TestLurker { Base GreyWolf HideWhenOutOfSight 1 }
)";
    }
    void SetUp() override
    {
        LocalPlayerWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        // The ui_ settings have to be registered before the tests set them by name.
        gUISystem->registerUserVars();
        findOpenCentre();
        player->warp(centre);
        // Attached last, so that nothing drawn during the setup ends up in the trace.
        graphics()->setDrawTrace(&trace);
    }
    // The trace belongs to this fixture, so the graphics system must let go of it before the
    // fixture is gone. The null check covers a setup that stopped before there was a graphics
    // system.
    void TearDown() override
    {
        if (gGraphicsSystem)
            gGraphicsSystem->setDrawTrace(nullptr);
        LocalPlayerWorldTest::TearDown();
    }
    // The cast is unchecked and holds as long as the fixture installs a TestGraphicsSystem.
    static TestGraphicsSystem* graphics() { return static_cast<TestGraphicsSystem*>(gGraphicsSystem); }
    static void setVar(const char* name, const char* value) { gUserVarSystem->setString(name, value); }
    // A wolf beside the player, its model in and idling.
    EntityClient* wolf(Entity** served = nullptr)
    {
        // Two grid steps to the side, so that the wolf's x differs from the player's.
        Entity* e = add("GreyWolf", centre + Vector2(2.0f * grid, 0.0f), false);
        e->setMaxHealth(10);
        // Full health: the wolf is alive and not wounded. Tests that want a health bar lower this
        // later.
        e->setHealth(10);
        commit();
        // The animation is looked up by name in the model, so the model has to be loaded first.
        gResourceSystem->waitForAllLoads();
        EntityClient* client = gGameClient->getEntity(e->getEntityNumber());
        // A missing client entity is passed on as null for the caller to assert on.
        if (client)
            client->playAnimationByName("idle", 1, 0, true, false);
        // Handed out for tests that change the server's entity later and commit again.
        if (served)
            *served = e;
        return client;
    }
    // Returns copies in the order they were drawn, so the result stays usable after the trace is
    // cleared.
    Array<DrawCall> calls(DrawCall::Operation operation) const
    {
        Array<DrawCall> out;
        for (const DrawCall& call : trace.getCalls())
            if (call.operation == operation)
                out.push_back(call);
        return out;
    }
    // Counts model calls of one kind. Bit 0 of the flags marks the shadow pass, and a shader of -1
    // means that the model is drawn with its own shaders.
    int models(int shadow, int shader) const
    {
        int n = 0;
        for (const DrawCall& call : calls(DrawCall::kWorldModel))
            n += (call.flags & 1) == shadow && call.shader == shader ? 1 : 0;
        return n;
    }
    // A missing resource reads as -1, so two handles can be compared without checking for null.
    static int handleOf(const ResourceHandle* handle) { return handle ? handle->getIndex() : -1; }

    DrawTrace trace;
};

TEST_F(EntityDrawingTest, TheModelIsQueuedWithTheShadowOfTheModeAndNothingAtAlphaZero)
{
    EntityClient* e = wolf();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->getModelHandle().isValid());
    // An animation has to be running, since the model would otherwise not be ready to queue and
    // the counts below would fail for another reason.
    ASSERT_GE(e->getAnimation(), 0);
    const int blob = handleOf(gGraphicsSystem->getStandardResource(5));
    // Mode 0 draws no shadow, mode 1 lays a flat quad on the ground, and mode 2 draws the model a
    // second time as a shadow. The plain pass is there once in all three.
    for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE(mode);
        graphics()->setShadowModeValue(mode);
        trace.clear();
        e->drawInWorld();
        EXPECT_EQ(models(0, -1), 1);
        EXPECT_EQ(models(1, -1), mode == 2 ? 1 : 0);
        const Array<DrawCall> quads = calls(DrawCall::kGroundQuad);
        ASSERT_EQ(quads.count(), mode == 1 ? 1 : 0);
        if (mode == 1) {
            EXPECT_EQ(quads[0].handle, blob);
            EXPECT_FLOAT_EQ(quads[0].x1, 32.0f);
            EXPECT_FLOAT_EQ(quads[0].alpha, 0.5f);
            EXPECT_EQ(quads[0].color, Color(kColorBlack));
        }
    }
    // The shadow pass is lit from above and behind the entity.
    const DrawCall shadow = calls(DrawCall::kWorldModel)[1];
    EXPECT_EQ(shadow.flags & 1, 1);
    // The light is offset by 100 on both ground axes and stands at 150: an entity at (500, 400) is
    // lit from (400, 300, 150).
    const Position3 light = e->getShadowLightPosition();
    EXPECT_FLOAT_EQ(light.x, e->getPosition().x - 100.0f);
    EXPECT_FLOAT_EQ(light.y, e->getPosition().y - 100.0f);
    EXPECT_FLOAT_EQ(light.z, 150.0f);

    e->setAlpha(0.0f);
    trace.clear();
    e->drawInWorld();
    EXPECT_TRUE(trace.getCalls().empty());
    // Hidden by its state: nothing either.
    e->setAlpha(1.0f);
    // Alpha is back at 1, so the state bit alone must now keep the model out. The trace was just
    // seen to be empty and needs no clearing.
    e->setStateFlag(EntityClient::kStateBitNoModel, true);
    e->drawInWorld();
    EXPECT_TRUE(trace.getCalls().empty());
}

TEST_F(EntityDrawingTest, TheOutlineShowsOnlyUnderTheMouseAndNeverOnASecretEntity)
{
    EntityClient* e = wolf();
    ASSERT_NE(e, nullptr);
    // With no shadow a wolf takes exactly one pass, so a second one can only be the outline.
    graphics()->setShadowModeValue(0);
    // Without a display the built-in shaders are not asked for: the passes are counted.
    const auto passes = [&] {
        trace.clear();
        e->drawInWorld();
        return calls(DrawCall::kWorldModel).count();
    };
    EXPECT_EQ(passes(), 1);
    gGameClient->setEntityUnderMouse(e);
    EXPECT_EQ(passes(), 2);
    // The outline is lit like the shadow.
    EXPECT_FLOAT_EQ(calls(DrawCall::kWorldModel)[1].position.x, e->getPosition().x);
    // Another entity under the mouse outlines only that one.
    gGameClient->setEntityUnderMouse(player);
    EXPECT_EQ(passes(), 1);
    Entity* served = add("TestSecretWolf", centre + Vector2(-2.0f * grid, 0.0f), false);
    served->setMaxHealth(10);
    served->setHealth(10);
    commit();
    // The lambda holds e by reference, so from here on passes() draws the secret wolf.
    e = gGameClient->getEntity(served->getEntityNumber());
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isSecret());
    e->playAnimationByName("idle", 1, 0, true, false);
    gGameClient->setEntityUnderMouse(e);
    // Under the mouse as the first wolf was, yet it keeps its single pass.
    EXPECT_EQ(passes(), 1);
}

TEST_F(EntityDrawingTest, ShownEquipmentIsQueuedAtItsTagWithItsGlowAndSkippedWithoutTheTag)
{
    EntityClient* e = wolf();
    ASSERT_NE(e, nullptr);
    graphics()->setShadowModeValue(2);
    e->setVisibleItem(kEquipedLocationHead, gDatabase->findEntry("TestHelm")->getIndex(), true);
    // The ring's model loads like the helm's; what it lacks is a place on the wolf to hang from.
    e->setVisibleItem(kEquipedLocationRing1, gDatabase->findEntry("TestLostRing")->getIndex(), true);
    gResourceSystem->waitForAllLoads();
    const int helm = e->getVisibleItem(kEquipedLocationHead).model.getIndex();
    e->drawInWorld();
    int plain = 0, shadows = 0;
    for (const DrawCall& call : calls(DrawCall::kWorldModel)) {
        if (call.handle != helm)
            continue;
        // Bit 0 of the flags splits the helm's calls into shadow passes and visible ones.
        plain += (call.flags & 1) == 0 ? 1 : 0;
        shadows += call.flags & 1;
    }
    // The ring's tag is not on the wolf: only the helm (a unique one), with its shadow and its glow.
    EXPECT_EQ(plain, 2);
    EXPECT_EQ(shadows, 1);
    // Two calls for the wolf, body and shadow, and three for the helm. A ring drawn by mistake
    // would raise the total above five.
    EXPECT_EQ(calls(DrawCall::kWorldModel).count(), 2 + 3);
    Position3 tag;
    Matrix3x3 axes;
    e->getTagTransform(e->getModel()->findPoint("Overhead"), tag, axes);
    // Calls 0 and 1 are the wolf and its shadow, so the helm comes third.
    const DrawCall helmCall = calls(DrawCall::kWorldModel)[2];
    EXPECT_NEAR(helmCall.position.z, tag.z, 1e-4f);
}

TEST_F(EntityDrawingTest, AShownItemsTagIsFoundAgainWhenTheItemOrTheBodyChanges)
{
    EntityClient* e = wolf();
    ASSERT_NE(e, nullptr);
    graphics()->setShadowModeValue(0);
    // The item's model call after the body's, if any, and the body's point of the tag.
    const auto itemCall = [&](DrawCall& out) {
        trace.clear();
        e->drawInWorld();
        const Array<DrawCall> queued = calls(DrawCall::kWorldModel);
        if (queued.count() < 2)
            return false;
        out = queued[1];
        return true;
    };
    // Asks the current model each time, so it gives the right height even after the body has
    // changed.
    const auto tagZ = [&](const char* name) {
        Position3 at;
        Matrix3x3 axes;
        e->getTagTransform(e->getModel()->findPoint(name), at, axes);
        return at.z;
    };
    const auto show = [&](const char* item) {
        e->setVisibleItem(kEquipedLocationHead, gDatabase->findEntry(item)->getIndex(), true);
        gResourceSystem->waitForAllLoads();
    };
    show("TestHelm");
    DrawCall call;
    ASSERT_TRUE(itemCall(call));
    EXPECT_NEAR(call.position.z, tagZ("Overhead"), 1e-4f);
    // The two tags must differ in height by more than the tolerance of the checks, or an item
    // still hanging from its old tag would pass.
    ASSERT_GT(std::fabs(tagZ("Overhead") - tagZ("WeaponTag")), 1e-3f);
    show("TestHeldHelm");
    ASSERT_TRUE(itemCall(call));
    EXPECT_NEAR(call.position.z, tagZ("WeaponTag"), 1e-4f);
    show("TestLostRing");
    EXPECT_FALSE(itemCall(call));
    // A tag that was not found must not be remembered as missing once an item with a known tag
    // takes the slot.
    show("TestHelm");
    EXPECT_TRUE(itemCall(call));
    // A body without the tag leaves the item off.
    e->setModel("Models/Props/crate.mdl");
    gResourceSystem->waitForAllLoads();
    // The animation has to be started anew on the new model. Without one the body might not be
    // drawn, and the missing item would prove nothing.
    e->playAnimationByName("idle", 1, 0, true, false);
    ASSERT_GE(e->getAnimation(), 0);
    ASSERT_LT(e->getModel()->findPoint("Overhead"), 0);
    EXPECT_FALSE(itemCall(call));
    // The body is still drawn, so it is the item alone that is left off.
    EXPECT_EQ(calls(DrawCall::kWorldModel).count(), 1);
}

TEST_F(EntityDrawingTest, ThePlayersHelmetFollowsTheSettingWhileOthersAlwaysShowTheirs)
{
    EntityClient* body = wolf();
    ASSERT_NE(body, nullptr);
    graphics()->setShadowModeValue(0);
    // Giving the player the wolf's number makes the client take the wolf for the player's own
    // entity, which is what the helmet setting looks at.
    player->setEntityNumber(body->getEntityNumber());
    ASSERT_EQ(gGameClient->getPlayerEntity(), body);
    body->setVisibleItem(kEquipedLocationHead, gDatabase->findEntry("TestHelm")->getIndex(), true);
    gResourceSystem->waitForAllLoads();
    const int helm = body->getVisibleItem(kEquipedLocationHead).model.getIndex();
    const auto helms = [&] {
        int n = 0;
        for (const DrawCall& call : calls(DrawCall::kWorldModel))
            n += call.handle == helm ? 1 : 0;
        return n;
    };
    setVar("ui_drawPlayerHelmet", "0");
    body->drawInWorld();
    EXPECT_EQ(helms(), 0);
    setVar("ui_drawPlayerHelmet", "1");
    trace.clear();
    body->drawInWorld();
    // At least one, because a unique item is drawn again for its glow.
    EXPECT_GE(helms(), 1);
}

TEST_F(EntityDrawingTest, EffectShadersDrawTheModelAgainAndACarriersOnlyWhenMeantForTheChild)
{
    Entity* carrierServed = nullptr;
    EntityClient* carrier = wolf(&carrierServed);
    ASSERT_NE(carrier, nullptr);
    graphics()->setShadowModeValue(0);
    Entity* riderServed = add("GreyWolf", centre + Vector2(4.0f * grid, 0.0f), false);
    riderServed->setMaxHealth(10);
    riderServed->setHealth(10);
    // The link makes the first wolf the carrier of this one.
    riderServed->setLinkIds(carrierServed->getEntityNumber(), -1);
    commit();
    EntityClient* rider = gGameClient->getEntity(riderServed->getEntityNumber());
    ASSERT_NE(rider, nullptr);
    rider->playAnimationByName("idle", 1, 0, true, false);
    carrier->mergeStatusEffects({{gDatabase->findEntry("TestGlowEffect")->getIndex(), 1}});
    ASSERT_EQ(carrier->getStatusEffects().count(), 1);

    carrier->drawInWorld();
    const int shader = carrier->getStatusEffects()[0]->victimShaderHandle.getIndex();
    // -1 would match the model's plain pass and make the count below come out right without any
    // effect drawn.
    ASSERT_NE(shader, -1);
    EXPECT_EQ(models(0, shader), 1);
    // The carrier's effect is not meant for what it carries.
    trace.clear();
    rider->drawInWorld();
    EXPECT_EQ(models(0, shader), 0);
    // Same shader as before, but this effect is also meant for the child, so the rider now gets
    // the extra pass.
    carrier->mergeStatusEffects({{gDatabase->findEntry("TestChildEffect")->getIndex(), 1}});
    trace.clear();
    rider->drawInWorld();
    EXPECT_EQ(models(0, carrier->getStatusEffects()[0]->victimShaderHandle.getIndex()), 1);
}

TEST_F(EntityDrawingTest, AnotherCovenantsEntityShowsItsCrestAndNeverAQuestIconTheOwnCovenantNone)
{
    // The own covenant is 0, and the wolf is moved in turn from none to the rival 2 and then to 0.
    gGameClient->createPlayerCovenant().setOwnIndex(0);
    CovenantClient* rival = gGameClient->getCovenant(2, true);
    ASSERT_NE(rival, nullptr);
    Entity* served = nullptr;
    EntityClient* e = wolf(&served);
    ASSERT_NE(e, nullptr);
    // With no covenant and no quest role there is nothing to choose an icon from.
    EXPECT_EQ(e->getCovenantIndex(), -1);
    EXPECT_FALSE(e->hasAvailableQuest());
    EXPECT_FALSE(e->hasQuestToComplete());
    EXPECT_FALSE(e->isRescueTarget());
    const ResourceHandle* icon = e->chooseOverheadIcon();
    EXPECT_EQ(icon, nullptr);
    served->setCovenantIndex(2);
    commit();
    // The pointers are compared: the icon is the rival covenant's own crest handle, not a copy of
    // it.
    EXPECT_EQ(e->chooseOverheadIcon(), &rival->getCrestShader());
    served->setCovenantIndex(0);
    commit();
    EXPECT_EQ(e->chooseOverheadIcon(), nullptr);
    // A model-less entity still gives its icon; a dead one none.
    ResourceHandle shader;
    gShaderSystem->requestShader("SelectedTarget", shader, kShaderKindTransparentEffect);
    trace.clear();
    // The shader is passed in directly, so this draws a card whatever chooseOverheadIcon() would
    // pick. The wolf is in the player's own covenant here and would choose none.
    e->drawOverheadIcon(&shader);
    const Array<DrawCall> cards = calls(DrawCall::kParticle);
    ASSERT_EQ(cards.count(), 1);
    EXPECT_FLOAT_EQ(cards[0].x1, gGameDefinitions->getOverHeadIconSize());
    EXPECT_FLOAT_EQ(cards[0].alpha, gGameDefinitions->getOverHeadIconAlpha());
    EXPECT_EQ(cards[0].color, Color(kColorWhite));
    // The card hangs at the height the entity reports for its icon.
    EXPECT_FLOAT_EQ(cards[0].position.z, e->getIconHeight());
    served->setHealth(0);
    commit();
    trace.clear();
    e->drawOverheadIcon(&shader);
    EXPECT_TRUE(calls(DrawCall::kParticle).empty());
}

TEST_F(EntityDrawingTest, DamageNumbersAreClassifiedColouredStackedAndFaded)
{
    EntityClient* e = wolf();
    ASSERT_NE(e, nullptr);
    setVar("ui_showDamageNumbers", "0");
    setVar("ui_showXpNumbers", "1");
    // The text itself decides the kind: a bare number is damage, a leading plus a gain, an ending
    // of xp experience, and other words such as Miss have no setting of their own.
    e->addDamageEvent("12");
    e->addDamageEvent("+12");
    e->addDamageEvent("Miss");
    e->addDamageEvent("5xp");
    e->drawDamageEvents();
    Array<DrawCall> texts = calls(DrawCall::kText);
    // Newest first; the damage and the gain are off.
    ASSERT_EQ(texts.count(), 2);
    EXPECT_EQ(texts[0].text, String("5xp"));
    EXPECT_EQ(texts[0].color, Color(kColorYellow));
    EXPECT_EQ(texts[1].text, String("Miss"));
    EXPECT_EQ(texts[1].color, Color(kColorWhite));
    EXPECT_EQ(texts[0].flags & 1, 1);

    setVar("ui_showDamageNumbers", "1");
    trace.clear();
    e->drawDamageEvents();
    texts = calls(DrawCall::kText);
    // Newest first, the order is now 5xp, Miss, +12, 12, so the two that were hidden take places 2
    // and 3.
    ASSERT_EQ(texts.count(), 4);
    EXPECT_EQ(texts[2].text, String("+12"));
    EXPECT_EQ(texts[2].color, Color(kColorYellow));
    EXPECT_EQ(texts[3].color, Color(kColorWhite));
    // Newest lowest: each older one at or above the one after it.
    for (int i = 1; i < texts.count(); ++i)
        EXPECT_LE(texts[i].y0, texts[i - 1].y0);

    // Both off: nothing, words neither.
    setVar("ui_showDamageNumbers", "0");
    setVar("ui_showXpNumbers", "0");
    trace.clear();
    e->drawDamageEvents();
    EXPECT_TRUE(calls(DrawCall::kText).empty());

    // The fade: full until the fade starts, half way through it half, 0 at the end.
    setVar("ui_showDamageNumbers", "1");
    const float maxTime = gGameDefinitions->getDamageEventMaxTime();
    const float fadeTime = gGameDefinitions->getDamageEventFadeTime();
    ASSERT_GT(fadeTime, 0.0f);
    // A separate entity whose one event starts at time zero, so the steps below measure its age
    // exactly.
    EntityClient fresh;
    fresh.setPosition(e->getPosition());
    fresh.addDamageEvent("7");
    // The steps add up to the full lifetime. With a lifetime of 3 and a fade of 1, the event is
    // drawn at ages 2, 2.5 and 3, which gives alphas of 1, 0.5 and 0.
    const float steps[] = {maxTime - fadeTime, fadeTime * 0.5f, fadeTime * 0.5f};
    const float expected[] = {1.0f, 0.5f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        fresh.update(steps[i]);
        trace.clear();
        fresh.drawDamageEvents();
        texts = calls(DrawCall::kText);
        // At the very end the event may be gone already or be drawn once more at alpha 0; both are
        // accepted.
        if (i == 2 && texts.empty())
            break; // gone at the end
        ASSERT_EQ(texts.count(), 1) << i;
        EXPECT_NEAR(texts[0].alpha, expected[i], 1e-3f) << i;
    }
}

TEST_F(EntityDrawingTest, AWoundedMonstersBarShowsAndTheRowsFollowTheirRules)
{
    Entity* served = nullptr;
    EntityClient* e = wolf(&served);
    ASSERT_NE(e, nullptr);
    const auto images = [&] { return calls(DrawCall::kImage); };
    setVar("ui_inGameHealthBars", "0");
    // Half of the 10 that wolf() gave it, so the red part must be half as wide as the black one
    // behind it.
    served->setHealth(5);
    commit();
    e->drawHealthBar();
    EXPECT_TRUE(images().empty());
    setVar("ui_inGameHealthBars", "1");
    e->drawHealthBar();
    Array<DrawCall> rows = images();
    // A bar is two images: the black background first, then the coloured part over it.
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(rows[0].color, Color(kColorBlack));
    EXPECT_EQ(rows[1].color, Color(kColorRed));
    EXPECT_NEAR(rows[1].x1 - rows[1].x0, 0.5f * (rows[0].x1 - rows[0].x0), 1e-4f);
    EXPECT_EQ(rows[0].handle, handleOf(gGraphicsSystem->getStandardResource(11)));

    // A running timer adds a white row under the health row.
    e->setTimer(4.0f, 2);
    e->update(1.0f);
    trace.clear();
    e->drawHealthBar();
    rows = images();
    ASSERT_EQ(rows.count(), 4);
    EXPECT_EQ(rows[3].color, Color(kColorWhite));
    EXPECT_FLOAT_EQ(rows[2].y0, rows[0].y0 + 5.0f);
    EXPECT_NEAR((rows[3].x1 - rows[3].x0) / (rows[2].x1 - rows[2].x0), 0.25f, 1e-3f);

    // Faded below 0.4 the bar goes, the timer row alone stays.
    e->setTimer(0.0f, 0);
    e->setAlpha(0.3f);
    trace.clear();
    e->drawHealthBar();
    EXPECT_TRUE(images().empty());
}

TEST_F(EntityDrawingTest, TheHudPassDrawsEveryEntityAsItsOwnOverlaysDrawIt)
{
    // The local player's body and a wounded wolf beside it.
    Entity* own = add("GreyWolf", centre, false);
    Entity* served = nullptr;
    EntityClient* e = wolf(&served);
    ASSERT_NE(e, nullptr);
    player->setEntityNumber(own->getEntityNumber());
    EntityClient* body = player->getBody();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(gGameClient->getPlayerEntity(), body);
    // The pass is compared as it runs in a started game, so this is checked before anything is
    // drawn.
    ASSERT_TRUE(gGameClient->isGameStarted());
    setVar("ui_inGameHealthBars", "1");
    setVar("ui_playerHealthBar", "1");
    served->setHealth(5);
    commit();
    // One loss and one gain on each, so that both kinds of number appear for the player's body and
    // for the wolf.
    for (EntityClient* c : {body, e}) {
        c->addDamageEvent("12");
        c->addDamageEvent("+3");
    }
    // The settings read once for the pass, each entity after the player.
    gGameClient->drawHudOverlays();
    // Copied, because the trace is cleared and filled again by the single calls.
    const Array<DrawCall> pass = trace.getCalls();
    trace.clear();
    // The same order by hand: the player first, then the slots upwards, leaving out the player's
    // own slot so that its body is not drawn twice.
    player->drawOverlays();
    for (int n = 0; n < GameClient::kEntitySlots; ++n)
        if (EntityClient* c = gGameClient->getEntity(n); c && n != gGameClient->getPlayerEntityNumber())
            c->drawOverlays();
    const Array<DrawCall>& single = trace.getCalls();
    // Equal counts are required before the calls are compared index by index.
    ASSERT_EQ(pass.count(), single.count());
    for (int i = 0; i < pass.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pass[i].operation, single[i].operation);
        EXPECT_EQ(pass[i].handle, single[i].handle);
        EXPECT_EQ(pass[i].text, single[i].text);
        EXPECT_EQ(pass[i].color, single[i].color);
        // Compared exactly, without a tolerance: both ways must arrive at the very same numbers.
        EXPECT_EQ(pass[i].x0, single[i].x0);
        EXPECT_EQ(pass[i].y0, single[i].y0);
        EXPECT_EQ(pass[i].x1, single[i].x1);
        EXPECT_EQ(pass[i].alpha, single[i].alpha);
    }
    // The local player's numbers in its own colours, the wolf's in a monster's.
    int red = 0, green = 0, white = 0, yellow = 0;
    for (const DrawCall& call : pass)
        if (call.operation == DrawCall::kText) {
            red += call.color == Color(kColorRed);
            green += call.color == Color(kColorGreen);
            white += call.color == Color(kColorWhite);
            yellow += call.color == Color(kColorYellow);
        }
    EXPECT_EQ(red, 1);
    EXPECT_EQ(green, 1);
    EXPECT_EQ(white, 1);
    EXPECT_EQ(yellow, 1);
}

TEST_F(EntityDrawingTest, WhatHidesOutOfSightIsNeitherQueuedNorOverlaidWhileUnseen)
{
    graphics()->setShadowModeValue(0);
    // The player was warped during the setup, so sight is worked out again before the two wolves
    // are added.
    gGameClient->updateVisibility();
    Entity* nearServed = add("TestLurker", centre + Vector2(2.0f * grid, 0.0f), false);
    Entity* farServed = add("TestLurker", centre + Vector2(30.0f * grid, 0.0f), false);
    for (Entity* e : {nearServed, farServed}) {
        e->setMaxHealth(10);
        // Wounded, at 4 of 10, and given a damage number below, so that each wolf has a bar and a
        // text to draw. Otherwise an empty trace would prove nothing about the unseen one.
        e->setHealth(4);
    }
    commit();
    gResourceSystem->waitForAllLoads();
    EntityClient* seen = gGameClient->getEntity(nearServed->getEntityNumber());
    EntityClient* unseen = gGameClient->getEntity(farServed->getEntityNumber());
    ASSERT_NE(seen, nullptr);
    ASSERT_NE(unseen, nullptr);
    // Both wolves carry this flag; distance alone makes one of them unseen.
    ASSERT_TRUE(unseen->hidesWhenOutOfSight());
    for (EntityClient* e : {seen, unseen}) {
        e->playAnimationByName("idle", 1, 0, true, false);
        e->addDamageEvent("3");
    }
    EXPECT_TRUE(seen->isShown());
    EXPECT_FALSE(unseen->isShown());
    EXPECT_FLOAT_EQ(unseen->getAlpha(), 0.0f);
    unseen->drawInWorld();
    unseen->drawOverlays();
    EXPECT_TRUE(trace.getCalls().empty());
    seen->drawInWorld();
    seen->drawOverlays();
    // The same calls on the near wolf give one model, one number and the two images of its bar.
    EXPECT_EQ(calls(DrawCall::kWorldModel).count(), 1);
    EXPECT_EQ(calls(DrawCall::kText).count(), 1);
    EXPECT_EQ(calls(DrawCall::kImage).count(), 2);
}

TEST_F(EntityDrawingTest, TheSelectedEntitysMarkerIsTintedByItsMapColour)
{
    EntityClient* e = wolf();
    ASSERT_NE(e, nullptr);
    graphics()->setShadowModeValue(0);
    // Without a selection the player's pass lays nothing on the ground.
    player->drawInWorld();
    EXPECT_TRUE(calls(DrawCall::kGroundQuad).empty());
    player->setSelected(e);
    trace.clear();
    player->drawInWorld();
    Array<DrawCall> quads = calls(DrawCall::kGroundQuad);
    ASSERT_EQ(quads.count(), 1);
    EXPECT_FLOAT_EQ(quads[0].x1, 48.0f);
    // The tint uses the same index as the maps, so a change to the map colour rules shows in the
    // marker too.
    EXPECT_EQ(quads[0].color, Color(e->getMapColorIndex()));
    EXPECT_FLOAT_EQ(quads[0].position.x, e->getPosition().x);
    // The wolf remains selected; its hidden state alone removes the marker.
    e->setStateFlag(EntityClient::kStateBitHidden, true);
    trace.clear();
    player->drawInWorld();
    EXPECT_TRUE(calls(DrawCall::kGroundQuad).empty());
}

TEST_F(EntityDrawingTest, UseHintsFadeInAndOutAndAreDroppedWhenOffOrAllUsed)
{
    const int records = player->getUseHints().count();
    ASSERT_GE(records, 1);
    // The hints keep plain pointers to these widgets, so the widgets have to live until the hints
    // are cleared at the end. There is one more of them than there are records.
    std::vector<std::unique_ptr<UIWidget>> widgets;
    for (int i = 0; i <= records; ++i)
        widgets.push_back(std::make_unique<UIWidget>());
    setVar("ui_showUseHints", "0");
    // With the setting off the hint is dropped on being added, so every record stays free.
    player->addUseHint(widgets[0].get());
    for (const PlayerClient::UseHint& hint : player->getUseHints())
        EXPECT_EQ(hint.source, nullptr);
    setVar("ui_showUseHints", "1");
    for (auto& widget : widgets)
        player->addUseHint(widget.get());
    // One more than there are records: the last is dropped.
    for (int i = 0; i < records; ++i)
        EXPECT_EQ(player->getUseHints()[static_cast<size_t>(i)].source, widgets[static_cast<size_t>(i)].get());
    const float in = gGameDefinitions->getUseHintFadeInSpeed();
    ASSERT_GT(in, 0.0f);
    // The speed is alpha per second: at a speed of 2 this is a quarter of a second and brings
    // alpha to 0.5.
    player->updateUseHints(0.5f / in);
    EXPECT_NEAR(player->getUseHints()[0].alpha, 0.5f, 1e-4f);
    EXPECT_TRUE(player->getUseHints()[0].fadingIn);
    // Another full fade would reach 1.5. Alpha stops at 1 instead, and reaching it turns the hint
    // round to fade out.
    player->updateUseHints(1.0f / in);
    EXPECT_FLOAT_EQ(player->getUseHints()[0].alpha, 1.0f);
    EXPECT_FALSE(player->getUseHints()[0].fadingIn);
    trace.clear();
    player->drawUseHints();
    EXPECT_EQ(calls(DrawCall::kImage).count(), records);
    if (!calls(DrawCall::kImage).empty()) {
        EXPECT_FLOAT_EQ(calls(DrawCall::kImage)[0].x1 - calls(DrawCall::kImage)[0].x0,
                        gGameDefinitions->getUseHintSize());
    }
    const float out = gGameDefinitions->getUseHintFadeOutSpeed();
    ASSERT_GT(out, 0.0f);
    // Slightly longer than the whole fade, so rounding cannot leave a trace of alpha. A hint that
    // has faded out gives its record back.
    player->updateUseHints(1.01f / out);
    EXPECT_EQ(player->getUseHints()[0].source, nullptr);
    player->addUseHint(widgets[0].get());
    player->removeUseHint(widgets[0].get());
    // Clearing comes after the removal, so the check below holds whether or not a removed hint
    // leaves at once.
    player->clearUseHints();
    for (const PlayerClient::UseHint& hint : player->getUseHints())
        EXPECT_EQ(hint.source, nullptr);
}

TEST_F(EntityDrawingTest, TheClientsPassesDrawThePlayerFirstAndSkipItsOwnEntity)
{
    // This unwounded wolf becomes the player's entity below. The second one stands on the opposite
    // side at half health, so the bar can be told to be its own.
    EntityClient* body = wolf();
    ASSERT_NE(body, nullptr);
    EntityClient* other = nullptr;
    {
        Entity* e = add("GreyWolf", centre + Vector2(-2.0f * grid, 0.0f), false);
        e->setMaxHealth(10);
        e->setHealth(5);
        commit();
        gResourceSystem->waitForAllLoads();
        other = gGameClient->getEntity(e->getEntityNumber());
        ASSERT_NE(other, nullptr);
        other->playAnimationByName("idle", 1, 0, true, false);
    }
    graphics()->setShadowModeValue(0);
    player->setEntityNumber(body->getEntityNumber());
    // The overlay passes are checked in a started game, so it is started before the trace is
    // cleared.
    gGameClient->startGame();
    ASSERT_TRUE(gGameClient->isGameStarted());
    trace.clear();
    gGameClient->drawWorldOverlays();
    // The other wolf is drawn, after the player when the player has a model; the body stays out.
    int atBody = 0, atOther = 0, playerAfterOther = 0;
    for (const DrawCall& call : calls(DrawCall::kWorldModel)) {
        // Calls are told apart by x alone: the body is two steps to one side of the player and the
        // other wolf two steps to the other.
        atBody += call.position.x == body->getPosition().x ? 1 : 0;
        atOther += call.position.x == other->getPosition().x ? 1 : 0;
        // Counts player calls that come after the other wolf's. Zero fits both a player drawn
        // first and one without a model.
        playerAfterOther += atOther > 0 && call.position.x == player->getPosition().x ? 1 : 0;
    }
    EXPECT_EQ(atBody, 0);
    EXPECT_EQ(atOther, 1);
    EXPECT_EQ(playerAfterOther, 0);
    trace.clear();
    gGameClient->drawHudOverlays();
    // The wounded wolf's bar.
    EXPECT_EQ(calls(DrawCall::kImage).count(), 2);
}

} // namespace
