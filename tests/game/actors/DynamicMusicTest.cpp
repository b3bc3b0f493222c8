// The music that follows a player's fights, on Music entries read from text and
// entities that name them.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/actors/DynamicMusic.h"
#include "game/actors/Entity.h"
#include "tests/game/defs/DefsFixture.h"

namespace {

// An entity whose Music entry the test chooses.
class Named : public Entity {
public:
    // Without an argument the entity names no Music entry, which is the state the "no entity, no
    // entry" case needs. The pointer is borrowed and not deleted here.
    explicit Named(DatabaseEntry* music = nullptr) : music_(music) {}
    DatabaseEntry* getMusicDatabaseEntry() const override { return music_; }

private:
    DatabaseEntry* music_;
};

const char* const kMusic = R"(
MusicA { Type Music IntensityMult 1 HitIntensity 1 KillIntensity 5 PainIntensity 3 MissedIntensity 0.5
         MissIntensity 0.25 EnemySkillUseIntensity 0.75 KilledIntensity 4 MaxIntensity 12
         IntensityDecreasePerSecond 2 IntensityDiffToChange 2 MinVolumeIntensity 2 MaxVolumeIntensity 6 }
MusicB { Type Music IntensityMult 0.5 HitIntensity 13.8 PainIntensity 3 MaxIntensity 20
         IntensityDiffToChange 2 MinVolumeIntensity 1 MaxVolumeIntensity 10 }
MusicC { Type Music HitIntensity 7.1 IntensityMult 1 MaxIntensity 20 }
MusicFlat { Type Music IntensityMult 1 HitIntensity 5 MaxIntensity 20 MinVolumeIntensity 4 MaxVolumeIntensity 4 }
MusicNoMult { Type Music HitIntensity 5 MaxIntensity 20 }
NotMusic { Type Info IntensityMult 1 HitIntensity 5 MaxIntensity 20 }
)";

class DynamicMusicTest : public DefsTest {
protected:
    // The text has to be read before the loop, because entry() looks up each name in what was
    // read. A new entry in kMusic needs its name in this list too, or of() can't find it.
    void SetUp() override
    {
        DefsTest::SetUp();
        read("music.gdb", 3, -1, kMusic);
        for (const char* name : {"MusicA", "MusicB", "MusicC", "MusicFlat", "MusicNoMult", "NotMusic"})
            entities.emplace(name, std::make_unique<Named>(entry(name)));
    }
    // at() throws on a name SetUp did not list, so a misspelt name fails the test instead of
    // passing as an entity without music.
    const Entity* of(const std::string& name) const { return entities.at(name).get(); }

    std::map<std::string, std::unique_ptr<Named>> entities;
};

// Finds the track by the name of its entry, so a check doesn't depend on the order in which tracks
// were made. The -1 for no track differs from 0, which a track that exists can have.
float intensityOf(const DynamicMusic& m, const char* name)
{
    for (int i = 0; i < m.getNumTracks(); ++i)
        if (m.getTrackAt(i).entry->getName() == name)
            return m.getTrackAt(i).intensity;
    return -1.0f;
}

TEST_F(DynamicMusicTest, EventsRaiseTracksThatFallAndTakeOver)
{
    const Entity* a = of("MusicA");
    const Entity* b = of("MusicB");
    const Entity* c = of("MusicC");
    struct Case {
        const char* what;
        std::function<void(DynamicMusic&)> run;
    };
    const Case cases[] = {
        {"each event adds its own value, times IntensityMult",
         [&](DynamicMusic& m) {
             // MissedIntensity gives 0.5, then MissIntensity and EnemySkillUseIntensity bring it
             // to 0.5 + 0.25 + 0.75 = 1.5.
             m.onMissed(a);
             EXPECT_FLOAT_EQ(intensityOf(m, "MusicA"), 0.5f);
             m.onMiss(a);
             m.onEnemySkillUse(a);
             EXPECT_FLOAT_EQ(intensityOf(m, "MusicA"), 1.5f);
             // Adds 1 for the hit, 3 for the pain and 4 for being killed: 1.5 + 8 = 9.5. The
             // amount of 10 plays no part in the sum.
             m.onHit(10, a, true, false, false, false, false);
             m.onPain(10, a, false, false);
             m.onKilled(a);
             EXPECT_FLOAT_EQ(intensityOf(m, "MusicA"), 9.5f);
             // The same event on MusicB is halved by its IntensityMult, 3 * 0.5 = 1.5, and goes to
             // a second track.
             m.onPain(10, b, false, false);
             EXPECT_FLOAT_EQ(intensityOf(m, "MusicB"), 1.5f);
             EXPECT_EQ(m.getNumTracks(), 2);
         }},
        {"3 falls 0.1 a step at 2 a second; at 0 it is no candidate",
         [&](DynamicMusic& m) {
             for (int i = 0; i < 3; ++i)
                 m.onHit(1, a, true, false, false, false, false);
             m.update(0.05f);
             EXPECT_NEAR(intensityOf(m, "MusicA"), 2.9f, 1e-5f);
             EXPECT_EQ(m.getCurrentTrack(), 0);
             // Forty more steps would take off 4.0 from the 2.9 left, so this also shows that the
             // fall stops at 0 and doesn't go negative.
             for (int i = 0; i < 40; ++i)
                 m.update(0.05f);
             EXPECT_FLOAT_EQ(intensityOf(m, "MusicA"), 0.0f);
             EXPECT_EQ(m.getCurrentTrack(), 0) << "silent, but still current";
             EXPECT_EQ(m.getEntry(), nullptr);
             EXPECT_FLOAT_EQ(m.getLevel(), 0.0f);
             DynamicMusic quiet;
             // MusicB has no MissIntensity, so the event makes a track that stays at 0, and the
             // update finds nothing to make current.
             quiet.onMiss(b);
             quiet.update(0.05f);
             EXPECT_EQ(quiet.getNumTracks(), 1);
             EXPECT_EQ(quiet.getCurrentTrack(), -1);
         }},
        {"A at 5 with a margin of 2: B at 6.9 does not take over, C at 7.1 does",
         [&](DynamicMusic& m) {
             // A step of 0 seconds chooses the current track without letting the intensities fall,
             // which keeps the sums below exact: the newcomer has to get past 5 + 2 = 7.
             m.onKill(a);
             m.update(0.0f);
             ASSERT_EQ(m.getEntry(), entry("MusicA"));
             m.onHit(1, b, true, false, false, false, false);
             m.update(0.0f);
             EXPECT_FLOAT_EQ(intensityOf(m, "MusicB"), 6.9f);
             EXPECT_EQ(m.getEntry(), entry("MusicA"));
             m.onHit(1, c, true, false, false, false, false);
             m.update(0.0f);
             EXPECT_EQ(m.getEntry(), entry("MusicC"));
         }},
        {"a current track below its MinVolumeIntensity is replaced whatever the margin",
         [&](DynamicMusic& m) {
             m.onHit(1, a, true, false, false, false, false);
             m.update(0.0f);
             ASSERT_EQ(m.getCurrentTrack(), 0);
             EXPECT_EQ(m.getEntry(), nullptr) << "1 is below A's 2";
             // MusicB gets 3 * 0.5 = 1.5, which is above its own minimum of 1, so it has an entry
             // to give. Its level is (1.5 - 1) / (10 - 1), about 0.056.
             m.onPain(1, b, false, false);
             m.update(0.0f);
             EXPECT_EQ(m.getEntry(), entry("MusicB")) << "1.5 beats 1 by less than 2";
             EXPECT_NEAR(m.getLevel(), 0.5f / 9.0f, 1e-5f);
         }},
        {"the level between MinVolumeIntensity and MaxVolumeIntensity",
         [&](DynamicMusic& m) {
             m.onHit(1, a, true, false, false, false, false);
             m.onHit(1, a, true, false, false, false, false);
             m.update(0.0f);
             EXPECT_FLOAT_EQ(m.getLevel(), 0.0f) << "at the minimum";
             EXPECT_EQ(m.getEntry(), entry("MusicA"));
             // Five hits make 5, and (5 - 2) / (6 - 2) = 0.75. No update comes between, so the
             // level follows the track's intensity at once.
             for (int i = 0; i < 3; ++i)
                 m.onHit(1, a, true, false, false, false, false);
             EXPECT_FLOAT_EQ(m.getLevel(), 0.75f);
             DynamicMusic flat;
             // With both limits at 4 the span is 0 and can't be divided by; a track at 5 then
             // plays at full level.
             flat.onHit(1, of("MusicFlat"), true, false, false, false, false);
             flat.update(0.0f);
             EXPECT_FLOAT_EQ(flat.getLevel(), 1.0f);
         }},
        {"kills stop at MaxIntensity",
         [&](DynamicMusic& m) {
             // Three kills would make 15, but the track stops at 12. The level is held at 1 as
             // well, where (12 - 2) / (6 - 2) would give 2.5.
             for (int i = 0; i < 3; ++i)
                 m.onKill(a);
             EXPECT_FLOAT_EQ(intensityOf(m, "MusicA"), 12.0f);
             m.update(0.0f);
             EXPECT_FLOAT_EQ(m.getLevel(), 1.0f);
         }},
        {"no entity, no entry, another type change nothing; no IntensityMult gains nothing",
         [&](DynamicMusic& m) {
             const Named none;
             m.onKill(nullptr);
             m.onKill(&none);
             m.onKill(of("NotMusic"));
             EXPECT_EQ(m.getNumTracks(), 0);
             EXPECT_EQ(m.getTrack(of("NotMusic")), nullptr);
             // The entry is of the right type, so a track is made, but the missing factor counts
             // as 0 and 5 * 0 adds nothing.
             m.onHit(1, of("MusicNoMult"), true, false, false, false, false);
             EXPECT_FLOAT_EQ(intensityOf(m, "MusicNoMult"), 0.0f);
         }},
        {"damage over time and silent damage are skipped",
         [&](DynamicMusic& m) {
             // A hit with every flag set is skipped, while the one below with the middle three set
             // and the last clear still counts. For pain, either of its two flags is enough to
             // skip it.
             m.onHit(1, a, true, true, true, true, true);
             m.onPain(1, a, true, false);
             m.onPain(1, a, false, true);
             EXPECT_EQ(m.getNumTracks(), 0);
             m.onHit(1, a, false, true, true, true, false);
             EXPECT_FLOAT_EQ(intensityOf(m, "MusicA"), 1.0f);
         }},
        {"reset empties",
         [&](DynamicMusic& m) {
             m.onKill(a);
             m.update(0.0f);
             m.reset();
             EXPECT_EQ(m.getNumTracks(), 0);
             EXPECT_EQ(m.getCurrentTrack(), -1);
             EXPECT_EQ(m.getEntry(), nullptr);
             EXPECT_FLOAT_EQ(m.getLevel(), 0.0f);
         }},
    };
    // Each case starts on a new DynamicMusic, so the track indices and counts it checks begin from
    // nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DynamicMusic music;
        c.run(music);
    }
}

TEST_F(DynamicMusicTest, TheTrackReadsEveryKeyOnce)
{
    // Reads the entry straight into a track's data, without events. The event values come out
    // already multiplied, 13.8 * 0.5 = 6.9 and 3 * 0.5 = 1.5, and KillIntensity, which MusicB
    // lacks, comes out as 0.
    DynamicMusicData d;
    d.read(entry("MusicB"));
    EXPECT_EQ(d.entry, entry("MusicB"));
    EXPECT_FLOAT_EQ(d.intensityMult, 0.5f);
    EXPECT_FLOAT_EQ(d.hitIntensity, 6.9f);
    EXPECT_FLOAT_EQ(d.painIntensity, 1.5f);
    EXPECT_FLOAT_EQ(d.killIntensity, 0.0f);
    EXPECT_FLOAT_EQ(d.maxIntensity, 20.0f) << "the limits are not multiplied";
    EXPECT_FLOAT_EQ(d.intensityDiffToChange, 2.0f);
    EXPECT_FLOAT_EQ(d.minVolumeIntensity, 1.0f);
    EXPECT_FLOAT_EQ(d.maxVolumeIntensity, 10.0f);
    EXPECT_FLOAT_EQ(d.intensity, 0.0f);
}

} // namespace
