// The commands of a client entity's animations, turned into events and
// handled on the entity: the effects they start and stop on a real model.
#include <filesystem>

#include "client/EntityClient.h"
#include "engine/objects/Event.h"
#include "engine/resources/ResourceSystem.h"
#include "render/effects/EffectManager.h"
#include "render/model/ModelResource.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundSystem.h"
#include "tests/client/LocalPlayerWorldFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

// Each test hangs its own commands on the wolf's idle and walk records with give(), fires
// animation events at the wolf and reads the outcome as a count of its emitters with running().
// The wolf is made on the server, and the tests work on the client's entity of the same number.
class EntityEventsTest : public LocalPlayerWorldTest {
protected:
    void SetUp() override
    {
        LocalPlayerWorldTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this check is what
        // keeps the rest from running without a world.
        if (HasFatalFailure())
            return;
        // The class is registered under its own name with its parent's; the last test of this
        // fixture reads both back from the wolf's class info.
        EntityClient::registerClass("EntityClient", "Listener", &EntityClient::registerEventTypes,
                                    &EntityClient::registerEventHandlers);
        EntityClient::registerEventTypes();
        EntityClient::registerEventHandlers();
        // running() reads the effect manager without a null check, so it has to exist before a
        // test counts emitters.
        EffectManager::create();
        // The effects ask the renderer's client which entity is the local player's.
        gGraphicsSystem->setClient(gGameClient);
        findOpenCentre();
        player->warp(centre);
        Entity* e = add("GreyWolf", centre + Vector2(2.0f * grid, 0.0f), false);
        e->setMaxHealth(10);
        e->setHealth(10);
        // The client gets its entity from the commit and asks for the model without waiting for
        // it. Both steps must come before the lookups below, or there would be no entity, or an
        // entity with no model yet.
        commit();
        gResourceSystem->waitForAllLoads();
        wolf = gGameClient->getEntity(e->getEntityNumber());
        ASSERT_NE(wolf, nullptr);
        ASSERT_NE(wolf->getModel(), nullptr);
        idle = wolf->findAnimationIndex("idle");
        walk = wolf->findAnimationIndex("walk");
        ASSERT_GE(idle, 0);
        ASSERT_GE(walk, 0);
        // The commands the test adds to the shared model are taken off again.
        saved[0] = wolf->getAnimationRecord(idle)->clientCommands;
        saved[1] = wolf->getAnimationRecord(walk)->clientCommands;
    }
    void TearDown() override
    {
        // SetUp may have stopped before the wolf or its model was there; then no command was added
        // and there is nothing to put back.
        if (wolf && wolf->getModel()) {
            wolf->getAnimationRecord(idle)->clientCommands = saved[0];
            wolf->getAnimationRecord(walk)->clientCommands = saved[1];
        }
        if (gEffectManager)
            EffectManager::destroy();
        // The renderer lets go of the client before the base fixture is torn down, so it is not
        // left pointing at it.
        if (gGraphicsSystem)
            gGraphicsSystem->setClient(nullptr);
        LocalPlayerWorldTest::TearDown();
    }
    // Appends, so the commands of one test add up on the record in the order they are given. The
    // frame matters to kAnimationCommandFrame; the other types are given -1. For the effect
    // commands args holds the effect's file, then the tag it sits at.
    void give(int animation, int type, int frame, const char* name, Array<String> args)
    {
        AnimationCommand command;
        command.type = type;
        command.frame = frame;
        command.name = name;
        command.args = std::move(args);
        wolf->getAnimationRecord(animation)->clientCommands.push_back(command);
    }
    // The live emitters of the wolf at the tag.
    int running(const char* tag) const
    {
        int n = 0;
        // An emitter counts only if all three tests hold; one that was stopped but is still in the
        // manager's list adds 0.
        for (const Emitter* emitter : gEffectManager->getEmitters())
            n += emitter->owner.get() == wolf && emitter->tagName == tag && emitter->active ? 1 : 0;
        return n;
    }

    EntityClient* wolf = nullptr;
    int idle = -1, walk = -1;
    // Index 0 holds the idle's commands, index 1 the walk's.
    Array<AnimationCommand> saved[2];
};

TEST_F(EntityEventsTest, AChangeOfAnimationFiresTheOldOnesExitBeforeTheNewOnesEntry)
{
    EXPECT_TRUE(wolf->hearsAnimationEvents());
    // All three commands name the same effect at the same tag, so the one count shows which ran
    // last: 1 after an entry, 0 after an exit.
    give(idle, kAnimationCommandEntry, -1, "startEffect", {"test.eff", "Overhead"});
    give(idle, kAnimationCommandExit, -1, "stopEffect", {"test.eff", "Overhead"});
    give(walk, kAnimationCommandEntry, -1, "startEffect", {"test.eff", "Overhead"});
    wolf->fireAnimationEvents(idle, kAnimationEventStarted, -1);
    EXPECT_EQ(running("Overhead"), 1);
    // Stopped by idle's exit, then started again by walk's entry: running.
    wolf->fireAnimationEvents(idle, kAnimationEventEnded, -1);
    EXPECT_EQ(running("Overhead"), 0);
    wolf->fireAnimationEvents(walk, kAnimationEventStarted, -1);
    EXPECT_EQ(running("Overhead"), 1);
    // The same through the entity's own animation clock.
    wolf->fireAnimationEvents(walk, kAnimationEventEnded, -1);
    // Walk gets its exit only now, after its end was fired above, so no command has stopped the
    // effect its entry started.
    give(walk, kAnimationCommandExit, -1, "stopEffect", {"test.eff", "Overhead"});
    wolf->playAnimationByName("idle", 1, 0, true, false);
    wolf->update(0.05f);
    // One change of animation now has to run idle's exit and walk's entry by itself. With the exit
    // last, the count below would be 0 instead of 1.
    wolf->playAnimationByName("walk", 9, 0, true, true);
    wolf->update(0.05f);
    EXPECT_EQ(running("Overhead"), 1);
}

TEST_F(EntityEventsTest, AFrameZeroAndAFirstFrameCommandBothFireAtFrameZero)
{
    // The two starts use different tags so that each can be counted on its own.
    give(idle, kAnimationCommandFrame, 0, "startEffect", {"test.eff", "Overhead"});
    give(idle, kAnimationCommandFirst, -1, "startEffect", {"test.eff", "WeaponTag"});
    // This one must stay out of the way: the test fires frames 1 and 0, never 3.
    give(idle, kAnimationCommandFrame, 3, "spawnEffect", {"test.eff", "Elsewhere"});
    wolf->fireAnimationEvents(idle, kAnimationEventFrame, 1);
    // Frame 1 matches neither frame 0, the first frame nor frame 3, so the sum over both tags is
    // 0.
    EXPECT_EQ(running("Overhead") + running("WeaponTag"), 0);
    wolf->fireAnimationEvents(idle, kAnimationEventFrame, 0);
    EXPECT_EQ(running("Overhead"), 1);
    EXPECT_EQ(running("WeaponTag"), 1);
}

TEST_F(EntityEventsTest, AnUnknownEventDoesNothingAndStartsOnThePlayersEntityAreRefused)
{
    // The unknown name is given before the known one, so the count of 1 below also shows that the
    // commands after it still run.
    give(idle, kAnimationCommandEntry, -1, "noSuchEvent", {"test.eff", "Overhead"});
    give(idle, kAnimationCommandEntry, -1, "startEffect", {"test.eff", "Overhead"});
    wolf->fireAnimationEvents(idle, kAnimationEventStarted, -1);
    EXPECT_EQ(running("Overhead"), 1);
    // Quietly: the server's own names (footsteps) come through here too.
    {
        ReportCapture capture;
        wolf->fireAnimationEvents(idle, kAnimationEventStarted, -1);
        EXPECT_TRUE(capture.errors().empty());
    }
    // On the local player's slot entity a start is refused; elsewhere it runs.
    give(idle, kAnimationCommandFrame, 7, "startEffect", {"test.eff", "WeaponTag"});
    // The player's entity is found by number: giving the player the wolf's number makes the wolf
    // the local player's entity, and -1 below undoes it.
    player->setEntityNumber(wolf->getEntityNumber());
    ASSERT_EQ(gGraphicsSystem->getClient().getPlayerEntity(), wolf);
    wolf->fireAnimationEvents(idle, kAnimationEventFrame, 7);
    EXPECT_EQ(running("WeaponTag"), 0);
    player->setEntityNumber(-1);
    // The same command and frame as before; only the player's number has changed, so the refusal
    // came from that alone.
    wolf->fireAnimationEvents(idle, kAnimationEventFrame, 7);
    EXPECT_EQ(running("WeaponTag"), 1);
    // An animation the model lacks fires nothing.
    wolf->fireAnimationEvents(999, kAnimationEventStarted, -1);
    // Still 1 from the start of the test, although idle's entry was fired twice: a second start of
    // the same effect at the same tag leaves one running.
    EXPECT_EQ(running("Overhead"), 1);
}

TEST_F(EntityEventsTest, TheClassAnswersTheFifteenEventsInOrder)
{
    ClassInfo* info = wolf->getClassInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getName(), String("EntityClient"));
    ASSERT_NE(info->getParent(), nullptr);
    EXPECT_EQ(info->getParent()->getName(), String("Listener"));
    const char* names[] = {"sound",
                           "loopSound",
                           "stopLoopSound",
                           "startEffect",
                           "stopEffect",
                           "spawnEffect",
                           "startBeam",
                           "stopBeam",
                           "startSwipe",
                           "stopSwipe",
                           "startClientModelSwipe",
                           "stopClientModelSwipe",
                           "startAttachedSwipe",
                           "stopAttachedSwipe",
                           "playDatabaseSound"};
    // Starting at -1 lets the first type be 0. Each later one must be greater than the one before,
    // though gaps between them are allowed.
    int previous = -1;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Event* type = gEventSystem->findEventType(name, true);
        ASSERT_NE(type, nullptr);
        EXPECT_GT(type->getType(), previous);
        previous = type->getType();
        // The event is made only to ask for its handler and is never sent, so the test has to
        // release it itself.
        Event* event = gEventSystem->createEvent(String(name));
        EXPECT_NE(wolf->findHandler(event), nullptr);
        gEventSystem->releaseEvent(event);
    }
}

// The same wolf heard through the real sound system on OpenAL-soft's null output.
class EntitySoundEventsTest : public EntityEventsTest {
protected:
    void SetUp() override
    {
        EntityEventsTest::SetUp();
        if (HasFatalFailure())
            return;
        namespace fs = std::filesystem;
        // The sounds come from the staged build, so the test stops with a hint when that has not
        // been made.
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Sounds";
        ASSERT_TRUE(fs::is_directory(staged)) << "build the stage target first";
        fs::copy(staged, tmp.path() / "app/Assets/Sounds",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        SoundSystem::create();
        gSoundSystem->registerProcessors();
        ASSERT_TRUE(gSoundSystem->init(new OpenALDriver)) << "no sound output: run with ALSOFT_DRIVERS=null";
        // Loaded before they play, so each channel starts at once; none that the wolf asked for
        // before the sound system opened (its sight sound), which would hold no buffer.
        for (const char* name : {"Sounds/bite.wav", "Sounds/Magic/powerburn.wav", "Sounds/Magic/lifesteal.wav"}) {
            // The order of the names is the order of the handles: handles[1] is powerburn, the
            // sound the test below looks for.
            handles.emplace_back();
            gResourceSystem->request(name, handles.back());
        }
        gResourceSystem->waitForAllLoads();
    }
    void TearDown() override
    {
        // The handles go first, then the channels are stopped, then the system is destroyed, all
        // while the base fixture's services still stand.
        handles.clear();
        if (gSoundSystem) {
            gSoundSystem->stopAllSounds();
            SoundSystem::destroy();
        }
        EntityEventsTest::TearDown();
    }
    // The wolf's playing channels of the slot, in channel order, by their looping.
    std::vector<bool> playing(int slot) const
    {
        std::vector<bool> out;
        for (int i = 0; i < gSoundSystem->getNumVirtualChannels(); ++i) {
            const VirtualSoundChannel& channel = gSoundSystem->getChannel(i);
            // The length of the result is the number of channels and its values tell whether each
            // loops: {true, true} is two loops.
            if (channel.isPlaying() && channel.getOwnerId() == wolf->getEntityNumber() && channel.getSlot() == slot)
                out.push_back(channel.isLooping());
        }
        return out;
    }

    std::vector<ResourceHandle> handles;
};

TEST_F(EntitySoundEventsTest, StopLoopSoundStopsTheFirstLoopAndNeitherTheSecondNorTheOneShot)
{
    give(idle, kAnimationCommandEntry, -1, "sound", {"bite.wav"});
    give(idle, kAnimationCommandEntry, -1, "loopSound", {"Magic/powerburn.wav"});
    give(idle, kAnimationCommandEntry, -1, "loopSound", {"Magic/lifesteal.wav"});
    // No argument names a sound, so the handler itself has to choose which loop to stop.
    give(idle, kAnimationCommandExit, -1, "stopLoopSound", {});
    wolf->fireAnimationEvents(idle, kAnimationEventStarted, -1);
    // The one-shot is found in slot 0 and the two loops in slot -1, which is how the checks tell
    // them apart.
    EXPECT_EQ(playing(0), std::vector<bool>{false});
    EXPECT_EQ(playing(-1), (std::vector<bool>{true, true}));
    const ResourceHandle& first = handles[1];
    bool firstPlays = false;
    for (int i = 0; i < gSoundSystem->getNumVirtualChannels(); ++i)
        firstPlays = firstPlays || gSoundSystem->getChannel(i).playsResource(first);
    // Without this, the matching check after the stop could pass on a sound that never played.
    EXPECT_TRUE(firstPlays);

    wolf->fireAnimationEvents(idle, kAnimationEventEnded, -1);
    EXPECT_EQ(playing(0), std::vector<bool>{false}) << "the one-shot in slot 0 plays on";
    EXPECT_EQ(playing(-1), std::vector<bool>{true}) << "one loop stopped, the other plays on";
    firstPlays = false;
    for (int i = 0; i < gSoundSystem->getNumVirtualChannels(); ++i)
        firstPlays = firstPlays || gSoundSystem->getChannel(i).playsResource(first);
    EXPECT_FALSE(firstPlays) << "the first loop started is the one stopped";
}

} // namespace
