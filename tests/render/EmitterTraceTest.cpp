// Seeded traces of emitters: a burst of each shape stepped 20 times on stream
// 0, every particle's place checked against the recorded trace (within a
// printing tolerance) and against what its shape keeps true at every step.
// GRIMVALE_UPDATE_GOLDEN=1 rewrites the trace file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/EffectsFixture.h"

namespace {

// The macro must be a string literal, since the path is made by joining literals. Reading and
// rewriting use this one file.
const char* const kTracePath = GRIMVALE_SOURCE_DIR "/tests/fixtures/particles/traces.txt";
// 20 steps of 0.05 cover 1 unit of time. Step 0 is recorded too, so a trace has 21 rows, and
// changing this count fails the size check until the file is rewritten.
constexpr int kSteps = 20;
constexpr float kStep = 0.05f;

struct Place {
    float x, y, z;
};

// One name's rows: step, then every particle's x y z in spawn order.
using Trace = std::vector<std::vector<Place>>;

// A file that can't be opened gives an empty map, which shows up later as the missing name of the
// first case compared.
std::map<std::string, Trace> readTraces()
{
    std::map<std::string, Trace> traces;
    std::ifstream in(kTracePath);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string name;
        int step = 0;
        // The header's "#" is followed by a word, so reading the step already fails. The '#' check
        // catches remarks whose second word is a number. An empty line fails on the name.
        if (!(row >> name >> step) || name[0] == '#')
            continue;
        Trace& trace = traces[name];
        // The row for step 7 makes the trace 8 long. A name's rows must therefore stand in rising
        // order, since a lower step after a higher one would cut the trace short.
        trace.resize(static_cast<size_t>(step) + 1);
        Place p{};
        // Reading stops at the first incomplete triple, and its numbers are dropped.
        while (row >> p.x >> p.y >> p.z)
            trace[static_cast<size_t>(step)].push_back(p);
    }
    return traces;
}

// Opening the stream empties the old file. The map sorts by name, so rows come out as bounce,
// circle, line, orbit, sphere, whatever the order of the cases.
void writeTraces(const std::map<std::string, Trace>& traces)
{
    std::ofstream out(kTracePath);
    out << "# name step, then x y z of each particle in spawn order\n";
    for (const auto& [name, trace] : traces) {
        for (size_t step = 0; step < trace.size(); ++step) {
            out << name << ' ' << step;
            char text[64];
            for (const Place& p : trace[step]) {
                // Four decimals round by at most 0.00005, well inside the 0.001 the comparison
                // allows.
                std::snprintf(text, sizeof text, " %.4f %.4f %.4f", p.x, p.y, p.z);
                out << text;
            }
            out << '\n';
        }
    }
}

// The owner stands at (0, 0, 10); tag 3 is 3 units along x.
constexpr float kOwnerZ = 10.0f;

// The name is also the key in the trace file, so renaming a case parts it from its recorded rows.
struct TraceCase {
    const char* name;
    const char* definition;
    // What holds for a particle at every step (its spawn place, its place now).
    std::function<void(const Vector3& spawn, const Vector3& now)> holds;
};

TEST_F(EffectsTest, SeededBurstsOfEachShapeFollowTheirTraces)
{
    const Vector3 origin(0, 0, kOwnerZ);
    const std::vector<TraceCase> cases = {
        {"sphere", "sphere 8\nspawnCount 3\nmaxAge 100\nvelocity crand 5 crand 5 rand 10\naccel 0 0 -9.8\n",
         [&](const Vector3& spawn, const Vector3&) { EXPECT_NEAR((spawn - origin).length(), 8.0f, 1e-3f); }},
        {"circle", "circle 6 0\nspawnCount 3\nmaxAge 100\nspeed 4\n",
         [&](const Vector3& spawn, const Vector3& now) {
             EXPECT_LE((spawn - origin).length(), 6.0f + 1e-3f) << "inside the circle";
             EXPECT_FLOAT_EQ(now.z, kOwnerZ) << "in the emitter's plane";
             // Moving out along its radius: the direction from the emitter holds.
             const Vector3 a = spawn - origin;
             const Vector3 b = now - origin;
             // The dot product equals the product of the lengths only when both point the same
             // way. A particle drifting sideways or crossing the centre would give less.
             EXPECT_NEAR(a.dot(b), a.length() * b.length(), 1e-2f);
         }},
        {"line", "line Tip\nspawnCount 3\nmaxAge 100\n",
         [&](const Vector3& spawn, const Vector3& now) {
             EXPECT_GE(spawn.x, 0.0f);
             EXPECT_LE(spawn.x, 3.0f) << "on the segment to the tag";
             EXPECT_EQ(spawn.y, 0.0f);
             EXPECT_EQ(spawn.z, kOwnerZ);
             EXPECT_EQ(now.x, spawn.x) << "no velocity: it stays";
         }},
        {"orbit", "spawnCount 3\nmaxAge 100\noffset randRange 3 5 0 crand 1\navelocity 20 0 90\n",
         [&](const Vector3& spawn, const Vector3& now) {
             EXPECT_NEAR((now - origin).length(), (spawn - origin).length(), 1e-3f) << "it keeps its distance";
         }},
        {"bounce", "bounce\nbounceFactor 0.8\nspawnCount 3\nmaxAge 100\nvelocity crand 3 crand 3 0\naccel 0 0 -60\n",
         [&](const Vector3&, const Vector3& now) { EXPECT_GE(now.z, 0.0f) << "never below the ground"; }},
    };

    const bool update = std::getenv("GRIMVALE_UPDATE_GOLDEN") != nullptr;
    std::map<std::string, Trace> expected = readTraces();
    std::map<std::string, Trace> actual;
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeding again for each case keeps its trace independent of how many numbers the cases
        // before it drew, so cases can be added or reordered.
        RandomSystem::seedStream(0, 1234);
        ScriptedOwner owner;
        owner.place = Position3(0, origin);
        const auto def = read<EffectDefinition>(c.definition);
        Emitter* e = gEffectManager->findOrCreateEmitter(&owner, c.name, "");
        e->useDefinition(def.get());
        // Set before the burst, because the line case expects its spawn places between the owner
        // and this tag.
        e->lineTag = 3;
        e->spawnBurst();
        // The loops below index the spawn places by particle order, so the burst must give exactly
        // the 3 that each definition asks for.
        ASSERT_EQ(e->particles.size(), 3u);
        std::vector<Vector3> spawns;
        for (const Particle* p : e->particles)
            spawns.push_back(p->position.toVector3());

        Trace& trace = actual[c.name];
        // Step 0 records the spawn places before any update; steps 1 to 20 each follow one.
        for (int step = 0; step <= kSteps; ++step) {
            if (step > 0)
                e->update(kStep);
            std::vector<Place>& row = trace.emplace_back();
            size_t i = 0;
            for (const Particle* p : e->particles) {
                const Vector3 now = p->position.toVector3();
                c.holds(spawns[i++], now);
                row.push_back({now.x, now.y, now.z});
            }
        }
        // The first update leaves x alone even where the definition gives a sideways velocity.
        EXPECT_EQ(trace[1][0].x, trace[0][0].x) << "still in its spawn frame";
        // The cast makes this compare text, not pointers. Staying above the ground would also hold
        // for a particle that never fell; from height 10 at 60 down, the fall takes about 0.58 of
        // the 1 simulated.
        if (c.name == std::string("bounce")) {
            EXPECT_GT(e->particles.front()->bounces, 0) << "it reached the ground";
        }

        // The shape checks above have run by now; only the comparison is skipped, so a new file
        // can be written when the old one differs or lacks the name.
        if (update)
            continue;
        const auto found = expected.find(c.name);
        ASSERT_NE(found, expected.end()) << "no trace in " << kTracePath;
        ASSERT_EQ(found->second.size(), trace.size());
        for (size_t step = 0; step < trace.size(); ++step) {
            ASSERT_EQ(found->second[step].size(), trace[step].size()) << "step " << step;
            for (size_t k = 0; k < trace[step].size(); ++k) {
                const Place& a = trace[step][k];
                const Place& b = found->second[step][k];
                EXPECT_NEAR(a.x, b.x, 1e-3f) << "step " << step << " particle " << k;
                EXPECT_NEAR(a.y, b.y, 1e-3f) << "step " << step << " particle " << k;
                EXPECT_NEAR(a.z, b.z, 1e-3f) << "step " << step << " particle " << k;
            }
        }
    }
    if (update)
        writeTraces(actual);
}

} // namespace
