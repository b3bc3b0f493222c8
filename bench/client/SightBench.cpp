// What the local player sees and points at, on the sample World's level 0.
//
// Grids: both grid pairs (the previous centre's and the current one's) built
// with 500 sight blockers standing around the player, against a plain loop
// casting the same 160 rays from the same two centres over the same cells,
// with the same wall and blocker tests. over_plain is the builds' time over
// the loop's (goal: at most 2).
//
// Visibility: 4,096 getVisibility calls at points over the whole grid while
// the player walks between the two centres (both grids consulted), against
// reading the points' cells of the same two grids directly. over_direct is
// the calls' time over the reads' (goal: at most 3).
//
// Pick: pickEntity over 1,500 clickable entities at 16 screen points, against
// a plain loop projecting the same positions and testing the same rectangles
// for the nearest centre. over_plain is the pick's time over the loop's
// (goal: at most 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/game/SampleServices.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "game/actors/Entity.h"
#include "net/ClientSystem.h"
#include "net/transport/NetState.h"
#include "render/GraphicsSystem.h"
#include "tests/support/TestGraphicsSystem.h"
#include "ui/UISystem.h"

namespace {

// Elapsed wall time in seconds as a double. The steady clock cannot be set back, so a difference
// is not negative, and callers can add up many short spans.
double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

constexpr int kSide = GameClient::kSightGridSide;
// Index of the centre cell in each direction, rounded down: a side of 5 gives 2. Rays start here,
// and a cell's world offset from the centre is its index minus this, times the grid size.
constexpr int kMid = kSide / 2;
constexpr int kBlockers = 500;
// Has to equal the 64 by 64 points laid out in the visibility benchmark, because the seen share is
// divided by it.
constexpr int kProbes = 4096;
constexpr int kPickPoints = 16;

// Database text handed to SampleServices. The entry names have to match the strings passed to
// Scene::add, BenchPillar for the sight blockers and BenchStone for the pick.
const char* const kEntries = R"(
BenchSight overrides GameSystem { ShowLineOfSight 1 }
BenchPillar { ModelName "Props/crate.mdl" Radius 3 BlocksSight 1 }
BenchStone { Type Item ItemType HandPrimary Name "Stone" ModelName "Props/crate.mdl" Radius 6 }
)";

// The server's join baselines, and a game the benchmark calls started.
class BenchGameClient : public GameClient {
public:
    // Server and client share one process here, so the baseline comes straight from the running
    // game, or is null when there is no game.
    PackedDataObject* getBaseline(int type) override { return gGame ? gGame->getBaseline(type) : nullptr; }
    bool isInGame() const override { return true; }
};

// The sample's services with level 0 loaded, the client services, a game
// client with its player, and served entities committed to it.
class Scene {
public:
    // The services member is built before this body runs, so the globals used below exist. A
    // failed createPlayer or an inactive line of sight only clears ready_. The benchmarks have to
    // check ready() before they use the client.
    Scene() : services_(true, kEntries)
    {
        setReportSink([](int, const String&) {});
        gWorld->getLevel(0)->addLoadRequest(-1);
        gWorld->update();
        GraphicsSystem::install(new TestGraphicsSystem);
        ClientSystem::create();
        UISystem::create();
        gGameClient = new BenchGameClient;
        gGameClient->registerUserVars();
        ready_ = gGameClient->createPlayer(false) && gGameClient->isLineOfSightActive();
        grid_ = gGameDefinitions->getGridSize();
        centre_ = Position(0, gGameDefinitions->getLevelSize() * 0.5f);
    }
    ~Scene()
    {
        // Torn down in the reverse order of creation. The services member goes last, after this
        // body, so the globals it provides outlive the client side.
        GameClient::destroy();
        UISystem::destroy();
        ClientSystem::destroy();
        GraphicsSystem::destroy();
    }

    // A grid size of zero also counts as not ready, since the visibility benchmark divides by it.
    bool ready() const { return ready_ && grid_ > 0.0f; }
    float grid() const { return grid_; }
    const Position& centre() const { return centre_; }

    // Places a solid entity on the server's game. Position and move position are set to the same
    // point, so it has nowhere left to walk. The client knows nothing of it until commit() runs.
    // Returns null when the game takes no more entities.
    Entity* add(const char* definition, const Position& at)
    {
        auto* e = new Entity();
        e->setDefinition(gDatabase->findEntry(definition));
        e->setPosition(at);
        e->setMovePosition(at);
        e->setSolid(true);
        // A negative result means the game refused the entity, so it is still ours to delete.
        // After success served_ merely refers to it, and Scene does not delete it.
        if (gGame->addEntity(e) < 0) {
            delete e;
            return nullptr;
        }
        served_.push_back(e);
        return e;
    }
    // Every served entity as the server writes it, in place on the client.
    void commit()
    {
        // All entities go into one state and are applied together, so commit() belongs after the
        // last add(). Each packed object is released from its writer into a shared_ptr, which then
        // owns it.
        NetState state;
        for (Entity* e : served_) {
            PackedData s;
            s.packed = true;
            s.startObject(nullptr, false);
            e->writePackedData(s);
            e->writeKindData(s);
            s.finishObject(true);
            state.store(std::shared_ptr<PackedDataObject>(s.releaseObject()), e->getNetworkObjectType(),
                        e->getEntityNumber());
        }
        gGameClient->reapplyEntities(state);
        // The mirrors are adjusted after the state is applied and the loads are done, because they
        // do not exist before that. Snapping and full alpha put them in their final place and look
        // without running any frames.
        gResourceSystem->waitForAllLoads();
        for (Entity* e : served_)
            if (EntityClient* mirror = gGameClient->getEntity(e->getEntityNumber())) {
                mirror->snapToTarget();
                mirror->setAlpha(1.0f);
            }
    }
    const std::vector<Entity*>& served() const { return served_; }

private:
    SampleServices services_;
    bool ready_ = false;
    float grid_ = 0.0f;
    Position centre_;
    std::vector<Entity*> served_;
};

// A fixed scatter: blockers over three grids' width around the centre, so
// some rays meet one early, some late and some none.
void addBlockers(Scene& scene)
{
    // The offsets below run from -0.5 to just under 0.5 of this span, so blockers lie up to 0.75
    // of a grid side from the centre along each axis, some of them outside the grid.
    const float span = scene.grid() * static_cast<float>(kSide) * 1.5f;
    for (int i = 0; i < kBlockers; ++i) {
        // A repeatable scatter in place of random numbers. For i = 1, 7919 % 1000 = 919 gives fx =
        // 0.419, and 105040 % 1000 = 40 gives fy = -0.46. Neither multiplier shares a factor with
        // 1000, so no two of the 500 blockers get the same spot.
        const float fx = static_cast<float>((i * 7919) % 1000) / 1000.0f - 0.5f;
        const float fy = static_cast<float>((i * 104729 + 311) % 1000) / 1000.0f - 0.5f;
        const Vector2 d(fx * span, fy * span);
        // The player's own cell stays clear.
        if (d.length() < scene.grid() * 2.0f)
            continue;
        scene.add("BenchPillar", scene.centre() + d);
    }
}

// A flat copy of what the segment test needs, so the plain loop does no entity lookups while it is
// timed.
struct PlainBlocker {
    Position position;
    float radius;
};

// The loop the builds are measured against: the same rays over the same cells.
void plainRays(const Position& centre, float grid, const std::vector<PlainBlocker>& blockers,
               std::vector<uint8_t>& hidden)
{
    // Every cell starts visible. Rays only ever write 1, so a cell hidden by one ray stays hidden
    // even if another ray reaches it, and the order of the rays does not matter.
    hidden.assign(GameClient::kSightGridCells, 0);
    auto ray = [&](int bx, int by) {
        const int rx = bx - kMid, ry = by - kMid;
        // One step per cell along the longer axis, so that axis moves by exactly 1 and the other
        // by a fraction. An offset of (10, -4) takes 10 steps of (1, -0.4) and is at (5, -2) after
        // five. Targets are border cells, so n is not zero.
        const int n = std::max(std::abs(rx), std::abs(ry));
        const float sx = static_cast<float>(rx) / static_cast<float>(n);
        const float sy = static_cast<float>(ry) / static_cast<float>(n);
        float wx = kMid, wy = kMid;
        bool blocked = false;
        for (int k = 1; k <= n; ++k) {
            wx += sx;
            wy += sy;
            // Tested before this step's own cell is checked, so the cell where the ray is stopped
            // stays visible and hiding begins with the next one. Once stopped, a ray makes no more
            // wall or blocker tests and marks cells up to its end.
            if (blocked) {
                // Rounds to the nearest cell. The floor keeps values below zero negative, where a
                // bare cast would pull them into cell 0 and past the range check.
                const int cx = static_cast<int>(std::floor(wx + 0.5f));
                const int cy = static_cast<int>(std::floor(wy + 0.5f));
                if (cx >= 0 && cx < kSide && cy >= 0 && cy < kSide)
                    hidden[static_cast<size_t>(cy * kSide + cx)] = 1;
                continue;
            }
            const Position q = centre + Vector2((wx - kMid) * grid, (wy - kMid) * grid);
            // The wall test looks at the sampled point alone, while the blocker test covers the
            // whole segment from the centre. The blocker loop ends at the first hit and is skipped
            // when a wall already stops the ray.
            blocked = gWorld->isSolidAt(q);
            for (size_t i = 0; !blocked && i < blockers.size(); ++i)
                blocked = Math::isNearSegment(centre, q, blockers[i].position, blockers[i].radius);
        }
    };
    // The four loops visit each border cell once. The side columns leave out the corners, which
    // the two full rows cover, making 4 * kSide - 4 rays.
    for (int x = 0; x < kSide; ++x)
        ray(x, kSide - 1);
    for (int y = kSide - 2; y >= 1; --y)
        ray(0, y);
    for (int y = kSide - 2; y >= 1; --y)
        ray(kSide - 1, y);
    for (int x = 0; x < kSide; ++x)
        ray(x, 0);
}

// Both sides build the grids for the same two centres in every iteration, each timed with its own
// clock. The time the library reports covers both sides together, so the comparison is in the
// counters.
void BM_BothGridPairsAgainstPlainRays(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("the client did not stand");
        return;
    }
    addBlockers(scene);
    scene.commit();
    std::vector<PlainBlocker> blockers;
    // The blockers are taken from the client's mirrors, not from the server's list, so the plain
    // loop tests what the client itself holds.
    for (int n = 0; n < GameClient::kEntitySlots; ++n)
        if (const EntityClient* e = gGameClient->getEntity(n); e && e->blocksSight(false))
            blockers.push_back({Position(e->getPosition()), e->getRadius()});
    // Some slack is needed because addBlockers leaves out those too near the centre: at least 450
    // of the 500 have to arrive.
    if (static_cast<int>(blockers.size()) < kBlockers * 9 / 10) {
        state.SkipWithError("the blockers did not reach the client");
        return;
    }
    const Position previous = scene.centre();
    const Position current = scene.centre() + Vector2(scene.grid() * 3.0f, scene.grid() * 2.0f);
    GameClient::SightGrid hidden, lenient, previousHidden, previousLenient;
    std::vector<uint8_t> plainCurrent, plainPrevious;
    double ours = 0.0, plain = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        gGameClient->buildVisibilityGrids(previous, previousHidden, previousLenient);
        gGameClient->buildVisibilityGrids(current, hidden, lenient);
        benchmark::DoNotOptimize(hidden.data());
        benchmark::DoNotOptimize(previousHidden.data());
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        plainRays(previous, scene.grid(), blockers, plainPrevious);
        plainRays(current, scene.grid(), blockers, plainCurrent);
        benchmark::DoNotOptimize(plainCurrent.data());
        benchmark::DoNotOptimize(plainPrevious.data());
        plain += seconds(start);
    }
    // Guards the meaning of the ratio: if the two sides disagreed, they would not be doing the
    // same work. It compares the current centre's hidden grid as the last iteration left it.
    if (!std::equal(plainCurrent.begin(), plainCurrent.end(), hidden.begin()))
        state.SkipWithError("the plain rays hide other cells");
    int shut = 0;
    for (uint8_t cell : plainCurrent)
        shut += cell;
    state.counters["over_plain"] = ours / plain;
    state.counters["blockers"] = static_cast<double>(blockers.size());
    state.counters["hidden_cells"] = shut;
    state.counters["us_per_pair_of_builds"] = ours * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BothGridPairsAgainstPlainRays)->Unit(benchmark::kMicrosecond);

void BM_VisibilityAgainstDirectReads(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("the client did not stand");
        return;
    }
    addBlockers(scene);
    scene.commit();
    PlayerClient* player = gGameClient->getPlayer();
    const float grid = scene.grid();
    const Position from = scene.centre();
    const Position to = from + Vector2(grid * 10.0f, 0.0f);
    // The order sets up the two grids: the first update builds around the start, and the second,
    // after the move target is set, builds around the target and leaves the first as the previous
    // grid. The direct reads below rely on these centres.
    player->warp(from);
    gGameClient->updateVisibility();
    player->setMovePosition(to);
    gGameClient->updateVisibility();
    // Half way: both grids answer and the fade blends them.
    player->EntityBase::setPosition(from + Vector2(grid * 5.0f, 0.0f));
    const GameClient::SightGrid& current = gGameClient->getSightGrid(false, false);
    const GameClient::SightGrid& previous = gGameClient->getSightGrid(false, true);
    // Also keeps the direct reads in range, since cell() can return any index below
    // kSightGridCells.
    if (current.count() != GameClient::kSightGridCells || previous.count() != GameClient::kSightGridCells) {
        state.SkipWithError("the grids were not built");
        return;
    }
    std::vector<Position> points;
    // Spreads 64 points a side evenly over one grid width around the target. The offsets run from
    // -31.5 to 31.5 steps, so the points sit symmetrically about the centre.
    const float step = grid * static_cast<float>(kSide) / 64.0f;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i)
            points.push_back(to +
                             Vector2((static_cast<float>(i) - 31.5f) * step, (static_cast<float>(j) - 31.5f) * step));
    // Index of the cell whose middle is nearest the point: 2.6 cells right of the centre gives
    // column kMid + 3. The previous grid lies 10 cells to the left, so some points fall outside
    // it. These read cell 0, which keeps the index valid and the cost of a read alike.
    auto cell = [&](const Position& p, const Position& centre) {
        const int cx = static_cast<int>(std::floor((p.x - centre.x) / grid + kMid + 0.5f));
        const int cy = static_cast<int>(std::floor((p.y - centre.y) / grid + kMid + 0.5f));
        return cx >= 0 && cx < kSide && cy >= 0 && cy < kSide ? static_cast<size_t>(cy * kSide + cx)
                                                              : static_cast<size_t>(0);
    };
    double ours = 0.0, direct = 0.0, seen = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        float sum = 0.0f;
        for (const Position& p : points)
            sum += gGameClient->getVisibility(p, false);
        benchmark::DoNotOptimize(sum);
        ours += seconds(start);
        seen = sum;
        start = std::chrono::steady_clock::now();
        // The count of open cells has no use of its own. It gives the reads a result, so the
        // compiler cannot drop them.
        int open = 0;
        for (const Position& p : points)
            open += (current[cell(p, to)] == 0) + (previous[cell(p, from)] == 0);
        benchmark::DoNotOptimize(open);
        direct += seconds(start);
    }
    state.counters["over_direct"] = ours / direct;
    state.counters["calls"] = kProbes;
    state.counters["seen_share"] = seen / kProbes;
    state.counters["us_per_4096_calls"] = ours * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VisibilityAgainstDirectReads)->Unit(benchmark::kMicrosecond);

// The loop the pick is measured against: positions projected as the view
// does, each one's rectangle tested, the nearest centre kept.
struct PlainPick {
    // These arrays run in parallel, one element per entity, with positions relative to the player.
    // The index that pick() returns is also the index into the benchmark's mirrors.
    std::vector<Vector2> at;
    std::vector<float> radius, height;
    float heightFactor = 1.0f, zoom = 1.0f, minSize = 0.0f;
    int pick(float fx, float fy) const
    {
        constexpr float kHalfSqrt2 = 0.70710678f;
        int best = -1;
        float bestDistance = 0.0f;
        for (size_t i = 0; i < at.size(); ++i) {
            // Turns the world by 45 degrees and scales it by the zoom. With zoom 1, an offset of
            // (10, 10) gives (14.14, 0), straight to the right of the screen centre at (320, 240).
            const Vector2 d((at[i].x + at[i].y) * kHalfSqrt2 / zoom, (at[i].y - at[i].x) * kHalfSqrt2 / zoom);
            const float px = 320.0f + d.x, py = 240.0f - d.y / heightFactor;
            // The minimum size widens the sides only; the bottom edge uses the plain radius. With
            // radius 6, minimum 0, height 0 and both scales 1, the rectangle runs from 72 above
            // the projected point to 6 below, so its centre is 33 above it.
            const float r = std::max(radius[i], minSize);
            const float left = px - r, right = px + r, bottom = py + radius[i] / heightFactor;
            const float top = py - std::max(72.0f, height[i]) / zoom;
            if (!(fx >= left && fx <= right && fy >= top && fy <= bottom))
                continue;
            const float cx = (left + right) * 0.5f - fx, cy = (top + bottom) * 0.5f - fy;
            const float d2 = cx * cx + cy * cy;
            // Squared distances are enough for comparing. The strict comparison keeps the earlier
            // entity on a tie.
            if (best < 0 || d2 < bestDistance) {
                best = static_cast<int>(i);
                bestDistance = d2;
            }
        }
        return best;
    }
};

void BM_PickAgainstPlainRectangles(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("the client did not stand");
        return;
    }
    // The view follows the player, as once the game has started.
    const Position base = scene.centre();
    gGameClient->getPlayer()->warp(base);
    gClientSystem->setMirror(gGameClient);
    gClientSystem->endSequenced(NetMessageType::StartGame, NetAddress(), true);
    // Stones over the screen around the player, every slot filled.
    for (int i = 0; gGame->countEntities() < Game::kMaxEntities; ++i) {
        // Stone 11 stands at (-193, -17) from the player. The pattern repeats after 400 stones, so
        // beyond that several share a spot and tie for nearest. The agreement check then needs
        // both sides to choose the same one.
        const Position at =
            base + Vector2(static_cast<float>((i * 37) % 400) - 200.0f, static_cast<float>((i * 53) % 400) - 200.0f);
        if (!scene.add("BenchStone", at))
            break;
    }
    scene.commit();
    PlainPick plain;
    std::vector<EntityClient*> mirrors;
    for (Entity* e : scene.served())
        if (EntityClient* mirror = gGameClient->getEntity(e->getEntityNumber())) {
            // Pushed in step with the plain arrays, so one index means the same entity in both.
            mirrors.push_back(mirror);
            plain.at.push_back(Position(mirror->getPosition()) - base);
            plain.radius.push_back(mirror->getModel() ? std::max(mirror->getRadius(), mirror->getSelectRadius())
                                                      : 0.0f);
            // A height of zero makes pick() use its minimum of 72.
            plain.height.push_back(0.0f);
        }
    float widescreen = 1.0f;
    // Fills in the zoom and height factor the client's view really uses, so both sides project
    // alike. The widescreen value is not used by the plain loop.
    gClientSystem->getViewScale(plain.zoom, plain.heightFactor, widescreen);
    plain.minSize = gGameDefinitions->getMinSelectionSize();
    // The size test comes before front(), so an empty list ends the check there.
    if (gClientSystem->getPlayerPosition().level != base.level ||
        mirrors.size() < static_cast<size_t>(Game::kMaxEntities) * 9 / 10 ||
        mirrors.front()->getActionType(false, false) == 0) {
        state.SkipWithError("the stones are not clickable on the client");
        return;
    }
    std::vector<std::pair<int, int>> points;
    // Sixteen fixed points with x from 120 to 519 and y from 120 to 399. For k = 5 that is (205,
    // 145).
    for (int k = 0; k < kPickPoints; ++k)
        points.emplace_back(120 + (k * 97) % 400, 120 + (k * 61) % 280);
    double ours = 0.0, loop = 0.0;
    int hits = 0, agree = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        hits = 0;
        std::vector<EntityClient*> picked;
        for (const auto& [x, y] : points)
            picked.push_back(gGameClient->pickEntity(x, y, nullptr));
        benchmark::DoNotOptimize(picked.data());
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        std::vector<int> plainPicked;
        for (const auto& [x, y] : points)
            plainPicked.push_back(plain.pick(static_cast<float>(x), static_cast<float>(y)));
        benchmark::DoNotOptimize(plainPicked.data());
        loop += seconds(start);
        // Checked outside both timed spans. A point agrees when both sides pick the same entity or
        // both pick none. The counts restart in each iteration, so the values used below are the
        // last one's.
        agree = 0;
        for (size_t k = 0; k < points.size(); ++k) {
            hits += picked[k] != nullptr;
            agree +=
                plainPicked[k] >= 0 ? picked[k] == mirrors[static_cast<size_t>(plainPicked[k])] : picked[k] == nullptr;
        }
    }
    if (agree != kPickPoints)
        state.SkipWithError("the plain loop picks other entities");
    state.counters["over_plain"] = ours / loop;
    state.counters["entities"] = static_cast<double>(mirrors.size());
    state.counters["hits"] = hits;
    state.counters["us_per_pick"] = ours * 1e6 / static_cast<double>(state.iterations()) / kPickPoints;
}
BENCHMARK(BM_PickAgainstPlainRectangles)->Unit(benchmark::kMicrosecond);

} // namespace
