// Weather fronts on the sample world: how they are made, live, drift and add up,
// how they are saved, and what a damaged save does.
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "game/actors/Weather.h"
#include "game/world/Area.h"
#include "tests/game/server/GameWorldFixture.h"

namespace {

// Checks weather by running Weather objects on the fixture's world and comparing what they hold
// and what they sample against worked numbers. Tests reach a known state in two ways: tuned()
// overrides the database entry and constructs a Weather from it, while load() feeds hand-written
// save records through readSaveData, which also gives exact control of position, wind and drift.
// The tests then step update() or sample getWeatherAt(), mostly through intensityAt() and
// windAt(). Overrides pile up in the shared database, so a Weather reads whatever entry was newest
// when it was constructed.
constexpr int kSaveVersion = 51;

// A front as the world save holds it, freshly started unless said otherwise.
struct SavedFront {
    // Not explicit, so a test can write a front as a braced list of position, intensity and wind.
    // Times, radii and drift have no parameter here and are set on the object afterwards where a
    // test needs other values.
    SavedFront(const Position& p, float i = 1.0f, const Vector2& w = Vector2()) : position(p), intensity(i), wind(w) {}

    Position position;
    float intensity = 1.0f;
    Vector2 wind;
    // With no fade-up time a loaded front is at full strength at once, so tests can sample it
    // without calling update() first.
    float fadeUpTime = 0.0f;
    float frontTime = 100.0f;
    float fadeDownTime = 0.0f;
    float innerRadius = 512.0f;
    float outerRadius = 1024.0f;
    Vector2 velocity;
    // Longer than the front time of 100, so a loaded front meets no random change unless a test
    // shortens this.
    float changeTime = 1000.0f;
};

// The timer form of the save: active, minimum, maximum, duration, remaining.
void writeTimer(PackedData& s, bool active, float time)
{
    s.writeBool(active);
    // The same value goes into minimum, maximum, duration and remaining, which makes a timer of
    // fixed length that has not run yet. An inactive timer still writes four zeros, so the record
    // keeps the same fields in either case.
    for (int i = 0; i < 4; ++i)
        s.writeFloat(active ? time : 0.0f);
}

// The order of the writes is the format: it has to match what Weather::readSaveData reads, field
// by field, or the values after a mismatch land in the wrong place. The four timers come first,
// then the plain values.
void writeFront(PackedData& s, const SavedFront& f)
{
    writeTimer(s, true, f.fadeUpTime);
    writeTimer(s, true, f.frontTime);
    // The fade-down timer is inactive because a fresh front has not begun to fade. The length it
    // will use is saved separately below as fadeDownTime.
    writeTimer(s, false, 0.0f);
    writeTimer(s, true, f.changeTime);
    s.writeFloat(f.intensity);
    writePackedVector2(s, f.wind);
    s.writeFloat(f.fadeUpTime);
    s.writeFloat(f.frontTime);
    s.writeFloat(f.fadeDownTime);
    writePackedPosition(s, f.position);
    s.writeFloat(f.innerRadius);
    s.writeFloat(f.outerRadius);
    writePackedVector2(s, f.velocity);
}

// Builds a whole weather save: a 32-bit count, then one record per front in the given order, which
// becomes the slot order after reading. The packed flag is set before the first write because it
// selects the encoding of what follows.
PackedData saveOf(const std::vector<SavedFront>& fronts, bool packed = false)
{
    PackedData s;
    s.packed = packed;
    s.writeInt(static_cast<int>(fronts.size()), 32);
    for (const SavedFront& f : fronts)
        writeFront(s, f);
    // Writing leaves the position at the end, so without this a reader would start behind the
    // data.
    s.rewind();
    return s;
}

class WeatherTest : public GameWorldTest {
protected:
    // Calm and exact: one intensity, fixed radii (a quarter and a half of the
    // 2048-unit level), no drift, no changes, no new fronts on their own.
    const std::map<std::string, std::string> kCalm = {
        {"MinFrontStartTime", "1000"},   {"MaxFrontStartTime", "1000"},   {"MaxFronts", "4"},
        {"MinFrontIntensity", "1"},      {"MaxFrontIntensity", "1"},      {"MaxTotalIntensity", "-1"},
        {"MaxFrontWindSpeed", "4"},      {"MaxTotalWindSpeed", "-1"},     {"MinFrontFadeUpTime", "0"},
        {"MaxFrontFadeUpTime", "0"},     {"MinFrontTime", "100"},         {"MaxFrontTime", "100"},
        {"MinFrontFadeDownTime", "0"},   {"MaxFrontFadeDownTime", "0"},   {"RandomChangeTime", "1000"},
        {"MinIntensityChange", "0"},     {"MaxIntensityChange", "0"},     {"MinWindVelocityChange", "0"},
        {"MaxWindVelocityChange", "0"},  {"MinFrontSpeed", "0"},          {"MaxFrontSpeed", "0"},
        {"MinFrontMinDistance", "0.25"}, {"MaxFrontMinDistance", "0.25"}, {"MinFrontMaxDistance", "0.5"},
        {"MaxFrontMaxDistance", "0.5"},
    };

    // A weather read from the "Weather" entry with the calm keys, changed by
    // the given ones. Each call overrides the one before, so the newest wins.
    std::unique_ptr<Weather> tuned(const std::map<std::string, std::string>& changes = {})
    {
        // Starts from the full calm set each time, so a key changed by an earlier call goes back
        // to its calm value instead of carrying over through the chain of overrides.
        std::map<std::string, std::string> keys = kCalm;
        for (const auto& [key, value] : changes)
            keys[key] = value;
        const std::string name = "TestWeather" + std::to_string(overrides_);
        // Links each entry to the previous one: the first call writes "TestWeather0 overrides
        // Weather", the second "TestWeather1 overrides TestWeather0". The counter must therefore
        // go up once per call, and it also keeps the sub-database names distinct.
        const std::string overridden = overrides_ == 0 ? "Weather" : "TestWeather" + std::to_string(overrides_ - 1);
        std::string text = name + " overrides " + overridden + " {\n";
        for (const auto& [key, value] : keys)
            text += " " + key + " " + value + "\n";
        text += "}\n";
        gDatabase->beginSubDatabase(("weather" + std::to_string(overrides_) + ".gdb").c_str(), -1, -1);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
        ++overrides_;
        // Constructed last, since the entry must be in the database before the tuning is read from
        // it.
        return std::make_unique<Weather>();
    }

    static float intensityAt(const Weather& weather, const Position& p)
    {
        // Starts at a value no test expects, so a getWeatherAt() that left its output alone would
        // show up as a mismatch and not pass as dry weather. windAt() does the same with (-1, -1).
        float intensity = -1.0f;
        Vector2 wind;
        weather.getWeatherAt(p, intensity, wind);
        return intensity;
    }
    static Vector2 windAt(const Weather& weather, const Position& p)
    {
        float intensity = 0.0f;
        Vector2 wind(-1.0f, -1.0f);
        weather.getWeatherAt(p, intensity, wind);
        return wind;
    }
    static void load(Weather& weather, const std::vector<SavedFront>& fronts)
    {
        PackedData s = saveOf(fronts);
        // A failed ASSERT returns from this helper and not from the test that called it, and it
        // needs a function returning void, which is why load() hands nothing back.
        ASSERT_TRUE(weather.readSaveData(s, kSaveVersion));
    }
    // The counterpart of saveOf() for a live Weather: it writes in the chosen encoding and
    // rewinds, so the result can go straight into readSaveData or be compared byte for byte.
    static PackedData saved(const Weather& weather, bool packed)
    {
        PackedData s;
        s.packed = packed;
        weather.writeSaveData(s);
        s.rewind();
        return s;
    }
    static Position at(int level, float x, float y) { return Position(level, Vector2(x, y)); }

    int overrides_ = 0;
};

// The sample world built again with its areas' weather taken away, so that
// no level has any. (The overrides come after the area entries they override.)
class DryWorldTest : public WeatherTest {
protected:
    void SetUp() override
    {
        WeatherTest::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so the failure has to
        // be asked for here before touching a world that may not have been built.
        if (HasFatalFailure())
            return;
        std::string text;
        for (const char* area :
             {"AreaGrimvale", "AreaThornwood", "AreaWoodcutterCamp", "AreaFernmoor", "AreaHiddenGlade"})
            text += std::string("Dry") + area + " overrides " + area + " {\n WeatherIntensityMult 0\n}\n";
        gDatabase->beginSubDatabase("dry.gdb", -1, -1);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
        // The intensity multipliers are taken from the areas when the world is built, so the world
        // is created again after the overrides are read, from the fixed seed, and the level data
        // is then made anew for it.
        gWorld->setSeed(kWorldSeed);
        ASSERT_TRUE(gWorld->create("World", 0));
        game->createLevelData();
    }
};

} // namespace

// A long run on the sample's own tuning, so it checks limits and that things happen at all, not
// exact values. At one second per step it makes 14400 updates, and it samples the weather at the
// centre of each living front after every one.
TEST_F(WeatherTest, TheSampleWeatherComesDriftsAndGoesInTheGamesStep)
{
    ReportCapture capture;
    Weather& weather = game->getWeather();
    ASSERT_GT(weather.getTuning().maxFronts, 0);
    EXPECT_EQ(weather.getNumFrontSlots(), weather.getTuning().maxFronts);
    int most = 0;
    bool ended = false;
    bool rained = false;
    // Four hours of one-second steps.
    for (int second = 0; second < 4 * 3600; ++second) {
        const int before = weather.getNumFronts();
        game->update(1.0f);
        // A front is known to have ended when the count drops across a single step. One that ends
        // while another begins in the same step leaves the count unchanged and is not noticed,
        // which the length of the run makes up for.
        ended = ended || weather.getNumFronts() < before;
        most = std::max(most, weather.getNumFronts());
        for (int slot = 0; slot < weather.getNumFrontSlots(); ++slot) {
            const Front* front = weather.getFront(slot);
            if (!front)
                continue;
            ASSERT_TRUE(gWorld->isValidLevel(front->getPosition().level));
            float intensity = 0.0f;
            Vector2 wind;
            game->getWeatherAt(front->getPosition(), intensity, wind);
            EXPECT_LE(intensity, weather.getTuning().maxTotalIntensity);
            // The small allowance covers float rounding when a capped wind's length is computed
            // again from its components.
            EXPECT_LE(wind.length(), weather.getTuning().maxTotalWindSpeed + 1e-4f);
            rained = rained || intensity > 0.2f;
        }
    }
    EXPECT_GT(most, 1);
    EXPECT_LE(most, weather.getTuning().maxFronts);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(rained);
    EXPECT_TRUE(capture.errors().empty()) << capture.joined().c_str();

    // A reset ends every front and stops the wait for the next one.
    game->reset();
    EXPECT_EQ(weather.getNumFronts(), 0);
    EXPECT_EQ(weather.getNumFrontSlots(), weather.getTuning().maxFronts);
    EXPECT_FALSE(weather.getStartTimer().isActive());
}

// Each front draws its values at random, so the checks are for ranges. The minimum and maximum
// keys are set apart here, where the calm set has them equal.
TEST_F(WeatherTest, FrontsArisePickedOnLevelsWithWeatherAndWithinTheirRanges)
{
    auto weather = tuned({{"MaxFronts", "60"},
                          {"MinFrontIntensity", "0.2"},
                          {"MaxFrontIntensity", "0.9"},
                          {"MinFrontSpeed", "3"},
                          {"MaxFrontSpeed", "7"},
                          {"MinFrontMinDistance", "0.1"},
                          {"MaxFrontMinDistance", "0.2"},
                          {"MinFrontMaxDistance", "0.6"},
                          {"MaxFrontMaxDistance", "0.9"}});
    const float w = levelWidth();
    // One round more than there are slots: the 61st addFront() must leave the count at 60, and the
    // loop then stops because slot 60 does not exist.
    for (int i = 0; i < 61; ++i) {
        const Position p = weather->pickFrontPosition();
        ASSERT_TRUE(gWorld->isValidLevel(p.level));
        EXPECT_GT(gWorld->getLevel(p.level)->getWeatherIntensityMult(), 0.0f);
        EXPECT_TRUE(p.x >= 0.0f && p.x < w && p.y >= 0.0f && p.y < levelHeight());
        weather->addFront(p);
        // The slots fill in order; past the limit nothing is added.
        ASSERT_EQ(weather->getNumFronts(), std::min(i + 1, 60));
        if (i == 60)
            break;
        const Front* f = weather->getFront(i);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getPosition().level, p.level);
        EXPECT_TRUE(f->getIntensity() >= 0.2f && f->getIntensity() < 0.9f) << f->getIntensity();
        EXPECT_LT(f->getFullWind().length(), 4.0f);
        const float speed = f->getVelocity().length();
        EXPECT_TRUE(speed >= 3.0f - 1e-4f && speed <= 7.0f + 1e-4f) << speed;
        // The distance keys are fractions of the level width. On a 2048-unit level the inner
        // radius lies between 204.8 and 409.6 and the outer one between 1228.8 and 1843.2.
        EXPECT_TRUE(f->getInnerRadius() >= 0.1f * w && f->getInnerRadius() <= 0.2f * w);
        EXPECT_TRUE(f->getOuterRadius() >= 0.6f * w && f->getOuterRadius() <= 0.9f * w);
    }
}

TEST_F(WeatherTest, AFreedSlotTakesTheNextFront)
{
    // The front times differ widely so that the three fronts do not all end together. The calm
    // start time of 1000 seconds keeps new fronts from filling the gap during the 20 seconds
    // stepped here.
    auto weather = tuned({{"MaxFronts", "3"}, {"MinFrontTime", "1"}, {"MaxFrontTime", "20"}});
    for (int i = 0; i < 3; ++i)
        weather->addFront(at(0, 100.0f, 100.0f));
    int freed = -1;
    for (int step = 0; step < 40 && freed < 0; ++step) {
        weather->update(0.5f);
        for (int slot = 0; slot < 3 && freed < 0; ++slot)
            if (!weather->getFront(slot))
                freed = slot;
    }
    ASSERT_GE(freed, 0);
    // Counted after the loop and not assumed to be 2, because more than one front may end in the
    // same step. The inner loop stops at the lowest empty slot, which is the one addFront() has to
    // fill.
    const int count = weather->getNumFronts();
    weather->addFront(at(0, 900.0f, 900.0f));
    EXPECT_EQ(weather->getNumFronts(), count + 1);
    ASSERT_NE(weather->getFront(freed), nullptr);
    EXPECT_EQ(weather->getFront(freed)->getPosition().x, 900.0f);
}

TEST_F(WeatherTest, WithoutFrontSlotsThereIsNeverWeather)
{
    // The wait for a new front is at most half a second, so the 50 seconds stepped below run it
    // out many times. This covers both the timer and a direct addFront() with no slot to put a
    // front in.
    auto weather = tuned({{"MaxFronts", "0"}, {"MinFrontStartTime", "0"}, {"MaxFrontStartTime", "0.5"}});
    for (int i = 0; i < 200; ++i)
        weather->update(0.25f);
    weather->addFront(at(0, 1024.0f, 1024.0f));
    EXPECT_EQ(weather->getNumFronts(), 0);
    EXPECT_EQ(weather->getNumFrontSlots(), 0);
    for (const Position& p : {at(0, 1024.0f, 1024.0f), at(1, 10.0f, 2000.0f), Position()}) {
        EXPECT_EQ(intensityAt(*weather, p), 0.0f);
        EXPECT_EQ(windAt(*weather, p), Vector2());
    }
}

TEST_F(DryWorldTest, WithoutALevelThatHasWeatherNoFrontIsMadeAndTheWaitBeginsAgain)
{
    for (int level = 0; level < gWorld->getLevelCount(); ++level)
        ASSERT_LE(gWorld->getLevel(level)->getWeatherIntensityMult(), 0.0f)
            << gWorld->getLevel(level)->area->getEntry()->getName().c_str();
    // Level -1 is how pickFrontPosition() says that it found no place.
    EXPECT_EQ(game->getWeather().pickFrontPosition().level, -1);
    // Minimum and maximum are equal, so the wait is exactly 2 seconds: 1 remains after the first
    // update, and the second runs it out. With no level to pick, no front appears and the timer
    // stands at its full 2 again.
    auto weather = tuned({{"MinFrontStartTime", "2"}, {"MaxFrontStartTime", "2"}});
    weather->update(1.0f);
    EXPECT_EQ(weather->getStartTimer().getRemaining(), 1.0f);
    weather->update(1.0f);
    EXPECT_EQ(weather->getNumFronts(), 0);
    EXPECT_TRUE(weather->getStartTimer().isActive());
    EXPECT_EQ(weather->getStartTimer().getRemaining(), 2.0f);
}

TEST_F(WeatherTest, AFrontsShareFallsFromTheInnerToTheOuterRadius)
{
    auto weather = tuned();
    load(*weather, {{at(3, 1024.0f, 1024.0f), 0.8f, Vector2(4.0f, 0.0f)}});
    struct Case {
        float distance;
        float share;
    };
    // Inner radius 512, outer 1024: full inside, exactly at the inner radius
    // the falling share starts at 1, the outer radius gets nothing.
    const Case cases[] = {{0.0f, 1.0f},   {300.0f, 1.0f},           {511.0f, 1.0f},  {512.0f, 1.0f}, {640.0f, 0.75f},
                          {768.0f, 0.5f}, {1023.0f, 1.0f / 512.0f}, {1024.0f, 0.0f}, {1500.0f, 0.0f}};
    // Between the radii the share is (1024 - distance) / 512: at 640 that is 384 / 512 = 0.75, so
    // intensity 0.8 gives 0.6 and wind 4 gives 3. From distance 1024 on, the sampled x is 2048 or
    // more, past the level's own width, and the position is still measured from level 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const Position p = at(3, 1024.0f + c.distance, 1024.0f);
        EXPECT_FLOAT_EQ(intensityAt(*weather, p), 0.8f * c.share);
        EXPECT_FLOAT_EQ(windAt(*weather, p).x, 4.0f * c.share);
        EXPECT_EQ(windAt(*weather, p).y, 0.0f);
    }
}

TEST_F(WeatherTest, AFrontNearABorderRainsOnTheNeighbouringLevel)
{
    int level = -1;
    int east = -1;
    ASSERT_TRUE(findNeighbours(3, level, east));
    auto weather = tuned();
    load(*weather, {{at(level, 1900.0f, 1024.0f)}});
    // 148 units to the border and 100 beyond it.
    EXPECT_FLOAT_EQ(intensityAt(*weather, at(east, 100.0f, 1024.0f)), 1.0f);
    EXPECT_FLOAT_EQ(intensityAt(*weather, at(east, 1024.0f, 1024.0f)), 0.0f);
}

TEST_F(WeatherTest, TheSumOfTheFrontsIsCappedByTheTotals)
{
    struct Case {
        const char* totalIntensity;
        const char* totalWind;
        float intensity;
        float wind;
    };
    // Two fronts of intensity 1 and wind 3 on one spot; a front's own caps are 1 and 4.
    const Case cases[] = {
        {"-1", "-1", 1.0f, 4.0f}, {"0", "0", 0.0f, 0.0f},     {"1.5", "5", 1.5f, 5.0f},
        {"5", "10", 2.0f, 6.0f},  {"-0.5", "-2", 1.0f, 4.0f},
    };
    const Position spot = at(2, 700.0f, 700.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totalIntensity);
        auto weather = tuned({{"MaxTotalIntensity", c.totalIntensity}, {"MaxTotalWindSpeed", c.totalWind}});
        load(*weather, {{spot, 1.0f, Vector2(0.0f, 3.0f)}, {spot, 1.0f, Vector2(0.0f, 3.0f)}});
        EXPECT_FLOAT_EQ(intensityAt(*weather, spot), c.intensity);
        const Vector2 wind = windAt(*weather, spot);
        // Compared with a tolerance because limiting a wind means scaling it by its length. The x
        // of exactly 0 shows that the direction is kept.
        EXPECT_NEAR(wind.y, c.wind, 1e-5f);
        EXPECT_EQ(wind.x, 0.0f);
    }
}

TEST_F(WeatherTest, AFrontFadesUpHoldsFadesDownAndEnds)
{
    struct Case {
        const char* fadeUp;
        const char* frontTime;
        const char* fadeDown;
        // The strength after each half-second step until the front is gone.
        std::vector<float> fades;
    };
    const Case cases[] = {
        {"2", "6", "2", {0.25f, 0.5f, 0.75f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f}},
        // Without a fade-down the front ends as its front time does.
        {"0", "3", "0", {1, 1, 1, 1, 1}},
        {"1", "2", "0", {0.5f, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fadeUp + std::string("/") + c.frontTime + "/" + c.fadeDown);
        auto weather = tuned({{"MinFrontFadeUpTime", c.fadeUp},
                              {"MaxFrontFadeUpTime", c.fadeUp},
                              {"MinFrontTime", c.frontTime},
                              {"MaxFrontTime", c.frontTime},
                              {"MinFrontFadeDownTime", c.fadeDown},
                              {"MaxFrontFadeDownTime", c.fadeDown}});
        const Position centre = at(4, 1000.0f, 1000.0f);
        weather->addFront(centre);
        for (size_t step = 0; step < c.fades.size(); ++step) {
            SCOPED_TRACE(step);
            weather->update(0.5f);
            const Front* front = weather->getFront(0);
            ASSERT_NE(front, nullptr);
            EXPECT_FLOAT_EQ(front->getFade(), c.fades[step]);
            EXPECT_FLOAT_EQ(intensityAt(*weather, centre), c.fades[step]);
            EXPECT_FLOAT_EQ(front->getWind().length(), front->getFullWind().length() * c.fades[step]);
        }
        // The step after the last listed strength is the one that ends the front: 8, 3 and 2
        // seconds in the three cases. The slot must be empty then, not hold a front of strength 0.
        weather->update(0.5f);
        EXPECT_EQ(weather->getFront(0), nullptr);
        EXPECT_EQ(weather->getNumFronts(), 0);
        EXPECT_EQ(intensityAt(*weather, centre), 0.0f);
    }
}

TEST_F(WeatherTest, RandomChangesKeepWithinTheFrontsCapsAndCanEndIt)
{
    struct Case {
        const char* intensityChange;
        bool lives;
    };
    // A change every 0.9 to 1.1 seconds; the wind change always overshoots the cap of 4.
    const Case cases[] = {{"5", true}, {"-0.4", true}, {"-2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensityChange);
        auto weather = tuned({{"RandomChangeTime", "1"},
                              {"MinIntensityChange", c.intensityChange},
                              {"MaxIntensityChange", c.intensityChange},
                              {"MinWindVelocityChange", "50"},
                              {"MaxWindVelocityChange", "50"}});
        weather->addFront(at(5, 1000.0f, 1000.0f));
        // Long enough for one change, due by 1.1 seconds at the latest, and too short for a
        // second, which cannot come before 1.8. Two changes of -0.4 would leave 0.2 and not the
        // expected 0.6.
        weather->update(1.25f);
        const Front* front = weather->getFront(0);
        if (!c.lives) {
            EXPECT_EQ(front, nullptr);
            EXPECT_EQ(weather->getNumFronts(), 0);
            continue;
        }
        ASSERT_NE(front, nullptr);
        EXPECT_FLOAT_EQ(front->getIntensity(), std::min(1.0f, 1.0f + std::stof(c.intensityChange)));
        EXPECT_FLOAT_EQ(front->getFullWind().length(), 4.0f);
        // The start wind has a length below 4, so adding 50 to both components makes both positive
        // wherever it pointed, and capping the length keeps their signs.
        EXPECT_GT(front->getFullWind().x, 0.0f);
        EXPECT_GT(front->getFullWind().y, 0.0f);
    }
}

TEST_F(WeatherTest, FrontsDriftAcrossBordersAndTurnAtTheWorldsEdge)
{
    int level = -1;
    int east = -1;
    ASSERT_TRUE(findNeighbours(3, level, east));
    int edge = -1;
    // Looks for a level with no neighbour in direction 3, the same direction in which
    // findNeighbours() gives the eastern one, so a front moving along positive x there has nowhere
    // to go.
    for (int i = 0; i < gWorld->getLevelCount() && edge < 0; ++i)
        if (gWorld->getConnectedLevel(i, 3) == -1)
            edge = i;
    ASSERT_GE(edge, 0);

    auto weather = tuned();
    SavedFront crossing{at(level, 2000.0f, 1024.0f)};
    crossing.velocity = Vector2(100.0f, 0.0f);
    SavedFront blocked{at(edge, 2000.0f, 300.0f)};
    blocked.velocity = Vector2(100.0f, 0.0f);
    load(*weather, {crossing, blocked});
    weather->update(1.0f);

    const Front* moved = weather->getFront(0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->getPosition().level, east);
    // 2000 + 100 = 2100, which is 52 past the 2048-unit border, so x starts again at 52 on the
    // eastern level with its velocity unchanged.
    EXPECT_FLOAT_EQ(moved->getPosition().x, 52.0f);
    EXPECT_FLOAT_EQ(moved->getPosition().y, 1024.0f);
    EXPECT_EQ(moved->getVelocity(), Vector2(100.0f, 0.0f));

    const Front* turned = weather->getFront(1);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->getPosition().level, edge);
    // At the world's edge the move is dropped whole: the front stays at its old position for this
    // step and only its direction changes, so the speed is still 100.
    EXPECT_EQ(turned->getPosition().x, 2000.0f);
    EXPECT_EQ(turned->getPosition().y, 300.0f);
    EXPECT_NEAR(turned->getVelocity().length(), 100.0f, 1e-3f);
    EXPECT_NE(turned->getVelocity(), Vector2(100.0f, 0.0f));
}

TEST_F(WeatherTest, TheWorldSaveKeepsEveryFrontInBothEncodings)
{
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "bytes");
        auto weather = tuned({{"MinFrontStartTime", "3"},
                              {"MaxFrontStartTime", "9"},
                              {"MinFrontIntensity", "0.2"},
                              {"MinFrontFadeUpTime", "2"},
                              {"MaxFrontFadeUpTime", "5"},
                              {"MinFrontTime", "10"},
                              {"MaxFrontTime", "40"},
                              {"MinFrontFadeDownTime", "1"},
                              {"MaxFrontFadeDownTime", "6"},
                              {"RandomChangeTime", "2"},
                              {"MinIntensityChange", "-0.1"},
                              {"MaxIntensityChange", "0.1"},
                              {"MinWindVelocityChange", "-1"},
                              {"MaxWindVelocityChange", "1"},
                              {"MaxFrontSpeed", "30"}});
        // Thirty seconds with starts 3 to 9 seconds apart give fronts of different ages, so the
        // save holds timers that have partly run, unlike the fresh records of saveOf().
        for (int i = 0; i < 60; ++i)
            weather->update(0.5f);
        ASSERT_GE(weather->getNumFronts(), 2);
        PackedData first = saved(*weather, packed);

        // Made directly and not by tuned(), so it reads the same newest entry as the weather it
        // copies, including the same number of slots.
        Weather copy;
        ASSERT_TRUE(copy.readSaveData(first, kSaveVersion));
        EXPECT_TRUE(first.isReadWhole());
        EXPECT_EQ(copy.getNumFronts(), weather->getNumFronts());
        PackedData again = saved(copy, packed);
        ASSERT_EQ(again.getSize(), first.getSize());
        // Writing the copy again and comparing bytes covers every saved field, including timers
        // that have no getter used here. The strings are built with a length because the data may
        // contain zero bytes.
        EXPECT_EQ(std::string(again.getData(), again.getSize()), std::string(first.getData(), first.getSize()));
        // The read fronts sit in the first slots, in their order.
        for (int slot = 0; slot < copy.getNumFronts(); ++slot)
            EXPECT_NE(copy.getFront(slot), nullptr);
        for (const Position& p : {at(0, 500.0f, 500.0f), at(1, 1500.0f, 200.0f), at(3, 1024.0f, 1024.0f)}) {
            EXPECT_EQ(intensityAt(copy, p), intensityAt(*weather, p));
            EXPECT_EQ(windAt(copy, p), windAt(*weather, p));
        }
    }
}

TEST_F(WeatherTest, OldSavesHaveNoFrontsAndFrontsBeyondTheLimitAreDropped)
{
    auto weather = tuned({{"MaxFronts", "2"}});
    load(*weather, {{at(0, 100.0f, 100.0f)}});
    ASSERT_EQ(weather->getNumFronts(), 1);
    // Version 9 reads nothing and restores no front.
    PackedData old = saveOf({{at(1, 100.0f, 100.0f)}});
    // A save this old succeeds without consuming a byte, and the front loaded before is still
    // cleared: reading replaces the present fronts even when the save has none to offer.
    EXPECT_TRUE(weather->readSaveData(old, 9));
    EXPECT_EQ(old.getBytePosition(), 0);
    EXPECT_EQ(weather->getNumFronts(), 0);

    PackedData three = saveOf({{at(1, 100.0f, 100.0f)}, {at(2, 200.0f, 200.0f)}, {at(3, 300.0f, 300.0f)}});
    EXPECT_TRUE(weather->readSaveData(three, 10));
    // The third front finds no slot but its record is read all the same, because whatever follows
    // the weather in a save must be read from the right position.
    EXPECT_TRUE(three.isReadWhole());
    EXPECT_EQ(weather->getNumFronts(), 2);
    ASSERT_NE(weather->getFront(1), nullptr);
    EXPECT_EQ(weather->getFront(0)->getPosition().level, 1);
    EXPECT_EQ(weather->getFront(1)->getPosition().level, 2);
}

TEST_F(WeatherTest, ADamagedSaveIsRefusedAndTheFrontsStay)
{
    SavedFront good{at(2, 300.0f, 400.0f)};
    struct Case {
        const char* what;
        PackedData data;
    };
    // Puts the changed record behind a good one, so the damage is met after a front has already
    // been read. A reader that applied records as it went would have replaced the old fronts by
    // then.
    auto with = [&](auto change) {
        SavedFront f = good;
        change(f);
        return saveOf({good, f});
    };
    std::vector<Case> cases;
    {
        PackedData s;
        s.writeInt(-1, 32);
        s.rewind();
        cases.push_back({"a negative count", s});
    }
    {
        PackedData more;
        more.writeInt(1000, 32);
        writeFront(more, good);
        more.rewind();
        cases.push_back({"a count the data cannot hold", more});
    }
    {
        // Packed, fractions take more than the least a record needs, so the
        // count passes and the second record runs out.
        SavedFront fractions{at(2, 300.5f, 400.5f), 0.75f, Vector2(0.5f, 0.25f)};
        PackedData whole = saveOf({fractions, fractions}, true);
        PackedData cut;
        cut.packed = true;
        // Dropping the last three bytes leaves the count and the first record whole and ends the
        // data inside the second.
        cut.append(whole, 0, whole.getSize() - 3);
        cut.rewind();
        cases.push_back({"a record cut short", cut});
    }
    cases.push_back({"an intensity that is no number", with([](SavedFront& f) { f.intensity = NAN; })});
    cases.push_back({"an endless front time", with([](SavedFront& f) { f.frontTime = INFINITY; })});
    cases.push_back({"a wind that is no number", with([](SavedFront& f) { f.wind.y = NAN; })});
    cases.push_back({"an endless drift", with([](SavedFront& f) { f.velocity.x = -INFINITY; })});
    cases.push_back({"a radius that is no number", with([](SavedFront& f) { f.outerRadius = NAN; })});
    cases.push_back({"a place that is no number", with([](SavedFront& f) { f.position.y = NAN; })});
    cases.push_back({"no level", with([](SavedFront& f) { f.position.level = -1; })});
    // The level count itself is the first index past the end, so this tests the boundary.
    cases.push_back(
        {"a level past the world", with([](SavedFront& f) { f.position.level = gWorld->getLevelCount(); })});

    auto weather = tuned();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded afresh for each case, on level 5 where the damaged records use level 2, so the
        // checks below can tell a front that stayed from one that was read. The capture starts
        // after it and holds reports from the refused read alone.
        load(*weather, {{at(5, 10.0f, 20.0f)}});
        ReportCapture capture;
        EXPECT_FALSE(weather->readSaveData(c.data, kSaveVersion));
        EXPECT_TRUE(c.data.isBad());
        EXPECT_NE(capture.joined().find("Damaged packed data"), std::string::npos);
        ASSERT_EQ(weather->getNumFronts(), 1);
        EXPECT_EQ(weather->getFront(0)->getPosition().level, 5);
    }
}

TEST_F(WeatherTest, EachPlayerIsSentTheWeatherWhereItStands)
{
    auto weather = tuned();
    // Both sampled places lie within an inner radius of 512: the origin of level 0 is 200 from the
    // first front, and the player at y 1400 is 376 from the second.
    load(*weather, {{at(0, 200.0f, 0.0f), 0.6f, Vector2(0.0f, 2.0f)}, {at(6, 1024.0f, 1024.0f), 0.3f}});
    Entity* player = addAt(6, 1024.0f, 1400.0f, new Player());
    for (const Entity* target : {static_cast<const Entity*>(nullptr), static_cast<const Entity*>(player)}) {
        // Without a target the weather sent is that of level 0 at its origin, so the expected
        // values are sampled there.
        const Position where = target ? target->getPosition() : at(0, 0.0f, 0.0f);
        SCOPED_TRACE(target ? "player" : "none");
        PackedData s;
        s.packed = true;
        weather->writePackedData(target, s);
        s.rewind();
        const float intensity = s.readFloat();
        const Vector2 wind = readPackedVector2(s);
        // Intensity and wind are the whole message, so nothing may be left over after reading the
        // two.
        EXPECT_TRUE(s.isReadWhole());
        EXPECT_GT(intensity, 0.0f);
        EXPECT_EQ(intensity, intensityAt(*weather, where));
        EXPECT_EQ(wind, windAt(*weather, where));
    }
}
