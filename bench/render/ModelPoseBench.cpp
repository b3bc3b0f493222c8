// Posing 200 instances of the sample figure (30 bones) at random times, each
// blending between frames or in from another animation, timed against a plain
// loop of as many quaternion-vector products in the same run. The ratio is the
// figure; us_per_instance is the cost of one instance's pose.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "render/model/ModelPose.h"
#include "tools/modelgen/SampleModels.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kInstances = 200;

// One figure's pose input. The animation and previous members index Figure::animations, and the
// two frame values are fractional positions within those animations.
struct Instance {
    int animation;
    float frame;
    int previous;
    float previousFrame;
};

struct Figure {
    std::unique_ptr<SkeletonResource> skeleton;
    std::vector<std::unique_ptr<AnimationResource>> animations;
};

// Builds the generated figure, writes each part out and reads it back, so the benchmark poses what
// the resource readers produce. The result is not checked here; the benchmark looks at the
// skeleton and the counts before using them.
Figure loadFigure()
{
    const SampleModel model = makeSampleFigure();
    Figure figure;
    figure.skeleton = readPart<SkeletonResource>(writeSkeleton(model.skeleton));
    for (const auto& [stem, desc] : model.animations)
        figure.animations.push_back(readPart<AnimationResource>(writeAnimation(desc)));
    return figure;
}

// The fixed seed makes a whole run repeatable. The state carries on between calls of the benchmark
// function, so a second call draws different instances from the same sequence.
uint32_t gState = 12345;
float unitRandom()
{
    gState = gState * 1664525u + 1013904223u;
    // Keeps the top 24 bits, which a float holds exactly, so the result stays in [0, 1): the
    // largest value is 16777215 / 16777216 and does not round up to 1.
    return static_cast<float>(gState >> 8) / 16777216.0f;
}

// v turned by the unit quaternion q.
Vector3 rotate(const Vector4& q, const Vector3& v)
{
    const Vector3 axis(q.x, q.y, q.z);
    // Two cross products replace the full q * v * conjugate(q), which holds only for unit q. For a
    // quarter turn about z, q = (0, 0, 0.707, 0.707) and v = (1, 0, 0): t is (0, 1.414, 0), t * w
    // adds (0, 1, 0), the last cross adds (-1, 0, 0), and the sum is (0, 1, 0).
    const Vector3 t = Vector3::cross(axis, v) * 2.0f;
    return v + t * q.w + Vector3::cross(axis, t);
}

void BM_PoseFigureInstances(benchmark::State& state)
{
    const Figure figure = loadFigure();
    const int animationCount = static_cast<int>(figure.animations.size());
    const int bones = figure.skeleton ? figure.skeleton->getNumBones() : 0;
    // A null skeleton counts as 0 bones and stops here, before anything dereferences it. The check
    // also keeps animationCount from being 0 in the remainders below.
    if (bones != 30 || animationCount != 4) {
        state.SkipWithError("the sample figure did not load");
        return;
    }
    std::vector<Instance> instances(kInstances);
    for (int i = 0; i < kInstances; ++i) {
        Instance& in = instances[static_cast<size_t>(i)];
        in.animation = static_cast<int>(unitRandom() * animationCount) % animationCount;
        // The offset is 1 to 3, so previous always differs from animation. With animation 3 and a
        // draw of 0.5, it is (3 + 1 + 1) % 4 = 1.
        in.previous = (in.animation + 1 + static_cast<int>(unitRandom() * (animationCount - 1))) % animationCount;
        const float frames = static_cast<float>(figure.animations[static_cast<size_t>(in.animation)]->getNumFrames());
        // A quarter are in their first frame, blending in from the previous animation.
        in.frame = i % 4 == 0 ? unitRandom() : unitRandom() * frames;
        in.previousFrame = unitRandom() * 30.0f;
    }
    // One flat array of 200 * 30 = 6000 entries; instance i owns the 30 that start at i * bones.
    std::vector<BoneCache> poses(static_cast<size_t>(kInstances * bones));

    const int products = kInstances * bones;
    std::vector<Vector4> quaternions(static_cast<size_t>(products));
    std::vector<Vector3> vectors(static_cast<size_t>(products));
    for (int i = 0; i < products; ++i) {
        Vector4 q(unitRandom() - 0.5f, unitRandom() - 0.5f, unitRandom() - 0.5f, unitRandom() - 0.5f);
        // rotate needs unit quaternions, so the random components are divided by their length.
        const float length = std::sqrt(q.dot(q));
        quaternions[static_cast<size_t>(i)] = Vector4(q.x / length, q.y / length, q.z / length, q.w / length);
        vectors[static_cast<size_t>(i)] = Vector3(unitRandom(), unitRandom(), unitRandom());
    }

    // Each iteration runs both halves, so the library's own time is their sum; these two totals
    // keep them apart.
    Clock::duration subject{}, baseline{};
    double posed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kInstances; ++i) {
            const Instance& in = instances[static_cast<size_t>(i)];
            poseSkeleton(*figure.skeleton, *figure.animations[static_cast<size_t>(in.animation)], in.frame,
                         figure.animations[static_cast<size_t>(in.previous)].get(), in.previousFrame,
                         &poses[static_cast<size_t>(i * bones)]);
        }
        benchmark::DoNotOptimize(poses.data());
        const auto t1 = Clock::now();
        Vector3 sum;
        for (int i = 0; i < products; ++i)
            sum += rotate(quaternions[static_cast<size_t>(i)], vectors[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(sum);
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
        posed += kInstances;
    }
    const double s = std::chrono::duration<double>(subject).count();
    const double b = std::chrono::duration<double>(baseline).count();
    state.counters["ratio"] = b > 0 ? s / b : 0.0;
    // Seconds to microseconds, shared over all posed instances: 0.02 s over 100 iterations is
    // 20000 instances, or 1 us each. The baseline is divided by the same count, so its figure is
    // the cost of 30 products.
    state.counters["us_per_instance"] = posed > 0 ? s * 1e6 / posed : 0.0;
    state.counters["baseline_us_per_instance"] = posed > 0 ? b * 1e6 / posed : 0.0;
}
BENCHMARK(BM_PoseFigureInstances);

} // namespace
