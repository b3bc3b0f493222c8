// The music the game client chooses every frame, played by the real sound
// system on OpenAL-soft's null output over the staged sample assets: the
// theme outside a game, the server's music in one, a change of volume that
// fades, names that differ only in case, and a music volume of 0; the story's
// voice in the dialog slot and the random names of a new character.
#include <gtest/gtest.h>

#include "client/GameClient.h"
#include "engine/database/Database.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/NameGenerator.h"
#include "sound/OpenALDriver.h"
#include "tests/sound/SoundServices.h"

namespace {

// In a game on level 0 once started; no world, so no level music.
class MusicClient : public GameClient {
public:
    int getCurrentLevel() const override { return level; }
    int level = -1;
};

class GameClientMusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Database::create();
        gDatabase->load();
        const std::string more = "MusicLoud { Type Music Music \"MUSIC/BATTLE.OGG\" }\n"
                                 "MusicQuiet { Type Music }\n";
        gDatabase->beginSubDatabase("musictest.gdb", -1, -1);
        gDatabase->readEntries(more.data(), static_cast<int>(more.size()));
        GameDefinitions::create();
        ASSERT_TRUE(gSoundSystem->init(new OpenALDriver)) << "OpenAL's null output (ALSOFT_DRIVERS=null)";
        client = new MusicClient;
        gGameClient = client;
    }
    void TearDown() override
    {
        GameClient::destroy();
        GameDefinitions::destroy();
        Database::destroy();
    }
    void frame()
    {
        client->updateMusic(0.02f);
        gSoundSystem->update();
    }
    static int entry(const char* name) { return gDatabase->findEntry(name)->getIndex(); }
    const VirtualSoundChannel* channel() const
    {
        const int c = gSoundSystem->getCurrentMusicChannel();
        return c < 0 ? nullptr : &gSoundSystem->getChannel(c);
    }

    SoundServices services{GRIMVALE_STAGE_DIR "/Grimvale/Assets"};
    MusicClient* client = nullptr;
};

} // namespace

TEST_F(GameClientMusicTest, TheThemeOutsideAGameThenTheServersMusicFadingToItsVolume)
{
    ASSERT_EQ(client->getThemeMusicName(), "Music/theme.ogg");
    frame();
    EXPECT_EQ(client->getCurrentMusicName(), "Music/theme.ogg");
    EXPECT_EQ(client->getMusicStarts(), 1);
    const int themeChannel = gSoundSystem->getCurrentMusicChannel();
    EXPECT_NE(themeChannel, -1);
    frame();
    EXPECT_EQ(client->getMusicStarts(), 1) << "the same music goes on";

    // In a game the server's entry names the music, played at its volume.
    client->level = 0;
    client->startGame();
    client->setServerMusic(entry("MusicBeasts"), 0.5f);
    EXPECT_EQ(client->getServerMusicName(), "Music/battle.ogg");
    frame();
    EXPECT_EQ(client->getCurrentMusicName(), "Music/battle.ogg");
    EXPECT_EQ(client->getMusicStarts(), 2);
    const int battleChannel = gSoundSystem->getCurrentMusicChannel();
    EXPECT_NE(battleChannel, themeChannel);

    // A new volume for the same music fades, it does not start again.
    client->setServerMusic(entry("MusicBeasts"), 0.8f);
    frame();
    EXPECT_EQ(client->getMusicStarts(), 2);
    EXPECT_EQ(gSoundSystem->getCurrentMusicChannel(), battleChannel);
    ASSERT_NE(channel(), nullptr);
    EXPECT_FLOAT_EQ(channel()->getFadeTarget(), 0.8f);

    // Another entry naming the same music in another case: nothing restarts.
    client->setServerMusic(entry("MusicLoud"), 0.8f);
    frame();
    EXPECT_EQ(client->getMusicStarts(), 2);
    EXPECT_EQ(client->getCurrentMusicName(), "Music/battle.ogg");

    // An entry without music and no level music: the music stops.
    client->setServerMusic(entry("MusicQuiet"), 1.0f);
    frame();
    EXPECT_EQ(client->getCurrentMusicName(), "");

    // A reset forgets the server's music; outside the game the theme comes back.
    client->reset();
    EXPECT_EQ(client->getServerMusicName(), "");
    frame();
    EXPECT_EQ(client->getCurrentMusicName(), "Music/theme.ogg");
    EXPECT_EQ(client->getMusicStarts(), 3);
}

TEST_F(GameClientMusicTest, AMusicVolumeOfZeroStopsTheMusicUntilItIsRaised)
{
    frame();
    ASSERT_EQ(client->getCurrentMusicName(), "Music/theme.ogg");
    SoundServices::setVar("s_volumeMusic", "0");
    gSoundSystem->update();
    frame();
    EXPECT_EQ(client->getCurrentMusicName(), "");
    SoundServices::setVar("s_volumeMusic", "1");
    gSoundSystem->update();
    frame();
    EXPECT_EQ(client->getCurrentMusicName(), "Music/theme.ogg");
    EXPECT_EQ(client->getMusicStarts(), 2);
}

TEST_F(GameClientMusicTest, TheStoryVoicePlaysInTheDialogSlotUnlessMutedOrForced)
{
    GameClient::registerStoryCommands();
    const auto run = [](const char* line) { gCommandSystem->execute(line, true, CommandSource::Program); };
    const auto voice = [] { return gSoundSystem->findChannel(-1, GameClient::kDialogSoundSlot) != nullptr; };
    SoundServices::setVar("Adventure", "World");
    struct Case {
        const char* mute;
        const char* line;
        bool plays;
    } cases[] = {
        {"0", "playStoryVoice Adventure 0", true},
        {"1", "playStoryVoice Adventure 0", false},
        {"1", "playStoryVoice Adventure 1", true},
        {"0", "playStoryVoice Nothing 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SoundServices::setVar("s_muteVoice", c.mute);
        const int before = client->getStoryVoicesPlayed();
        run(c.line);
        gSoundSystem->update();
        EXPECT_EQ(client->getStoryVoicesPlayed() - before, c.plays ? 1 : 0);
        // Every call stops the voice before; only a played one is heard.
        EXPECT_EQ(voice(), c.plays);
    }
    run("playStoryVoice Adventure 1");
    gSoundSystem->update();
    ASSERT_TRUE(voice());
    run("stopStoryVoice");
    gSoundSystem->update();
    EXPECT_FALSE(voice());

    // In a game the voice is the local player's entity's, and stopping it reaches it there.
    client->setLocalEntityNumber(7);
    run("playStoryVoice Adventure 1");
    gSoundSystem->update();
    ASSERT_NE(gSoundSystem->findChannel(7, GameClient::kDialogSoundSlot), nullptr);
    run("stopStoryVoice");
    gSoundSystem->update();
    EXPECT_EQ(gSoundSystem->findChannel(7, GameClient::kDialogSoundSlot), nullptr);
}

TEST_F(GameClientMusicTest, ARandomNameComesFromTheSeedFileOfTheClassesSex)
{
    NameGenerator::create();
    GameClient::registerStoryCommands();
    const auto run = [](const char* line) { gCommandSystem->execute(line, true, CommandSource::Program); };
    SoundServices::setVar("PlayerName", "kept");
    SoundServices::setVar("PlayerClass", "$$Nobody$$");
    run("randomPlayerName");
    EXPECT_EQ(gUserVarSystem->getString("PlayerName"), "kept");
    // The class list's entry name, or the shown name.
    for (const char* cls : {"ClassWarden", "$$Hexer$$", "hexer"}) {
        SoundServices::setVar("PlayerClass", cls);
        run("randomPlayerName");
        const String name = gUserVarSystem->getString("PlayerName");
        EXPECT_FALSE(name.empty()) << cls;
        EXPECT_NE(name, "kept") << cls;
    }
    NameGenerator::destroy();
}
