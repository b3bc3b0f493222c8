// The game client's mirror at its fullest: 1,500 entity slots of the sample
// game, a tenth of them moved in each message.
//
// Decode: one message of the 1,500 records as deltas against the last ones
// (the moved tenth carry their new place), each decoded against its baseline
// and stored in the state being built, then applied by the game client
// (reapplyEntities, which re-reads and applies the tenth that changed),
// against the headless mirror's skip-reader of the same message into the same
// kind of state. over_skip is the game client's time over the skip-reader's
// (goal: at most 3).
//
// Update: GameClient::update over the 1,500 entities, every one of them
// smoothing towards a new network place, against a plain loop that moves the
// same positions towards the same targets at the same speeds. over_plain is
// the update's time over the loop's (goal: at most 4).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/game/SampleServices.h"
#include "client/GameClient.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "game/actors/Entity.h"
#include "net/transport/NetState.h"
#include "tests/net/harness/HeadlessMirror.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

using Object = std::shared_ptr<PackedDataObject>;

// The sample's services, the table full of plain entities on level 0, and
// their records in two places: as they stand and with a tenth moved.
class Scene {
public:
    Scene() : services_(true)
    {
        setReportSink([](int, const String&) {});
        GameClient::create();
        for (int i = 0; gGame->countEntities() < Game::kMaxEntities; ++i) {
            auto* e = new Entity();
            e->setPosition(Position(0, Vector2(200.0f + static_cast<float>((i * 37) % 1400),
                                               200.0f + static_cast<float>((i * 53) % 1400))));
            if (gGame->addEntity(e) < 0) {
                delete e;
                break;
            }
            entities_.push_back(e);
        }
        for (Entity* e : entities_)
            still_.push_back(write(*e, nullptr));
        for (size_t i = 0; i < entities_.size(); i += 10) {
            const Position p = entities_[i]->getPosition();
            entities_[i]->setPosition(Position(p.level, Vector2(p.x + 3.0f, p.y)));
        }
        for (Entity* e : entities_)
            moved_.push_back(write(*e, nullptr));
        // Each message is the deltas of one place against the other's records.
        for (size_t i = 0; i < entities_.size(); ++i) {
            toMoved_.push_back(write(*entities_[i], still_[i].get(), &forward_));
        }
        for (size_t i = 0; i < entities_.size(); i += 10) {
            const Position p = entities_[i]->getPosition();
            entities_[i]->setPosition(Position(p.level, Vector2(p.x - 3.0f, p.y)));
        }
        for (size_t i = 0; i < entities_.size(); ++i)
            write(*entities_[i], moved_[i].get(), &back_);
        // The client holds the first place.
        NetState first;
        for (size_t i = 0; i < entities_.size(); ++i)
            first.store(still_[i], entities_[i]->getNetworkObjectType(), entities_[i]->getEntityNumber());
        gGameClient->reapplyEntities(first);
    }
    ~Scene() { GameClient::destroy(); }

    int count() const { return static_cast<int>(entities_.size()); }
    bool ready() const
    {
        return count() == Game::kMaxEntities && gGameClient->getEntity(entities_[0]->getEntityNumber());
    }

    // The message of the next place, each record against the one before; the
    // game client's decode and apply, or the skip-reader's decode alone.
    template <class Read>
    void decode(bool toMoved, Read read, NetState& out)
    {
        PackedData& message = toMoved ? forward_ : back_;
        const std::vector<Object>& bases = toMoved ? still_ : moved_;
        message.rewind();
        for (size_t i = 0; i < entities_.size(); ++i) {
            const int type = entities_[i]->getNetworkObjectType();
            message.startObjectRead(bases[i].get(), false);
            read(message, type);
            message.clearObjectMode();
            out.store(Object(message.releaseObject()), type, entities_[i]->getEntityNumber());
        }
    }

private:
    // The entity's record, against the base when given, into the message when given.
    static Object write(const Entity& e, PackedDataObject* base, PackedData* into = nullptr)
    {
        PackedData own;
        own.packed = true;
        PackedData& s = into ? *into : own;
        s.startObject(base, false);
        e.writePackedData(s);
        e.writeKindData(s);
        s.finishObject(true);
        return Object(s.releaseObject());
    }

    SampleServices services_;
    std::vector<Entity*> entities_;
    std::vector<Object> still_, moved_, toMoved_;
    PackedData forward_, back_;
};

void BM_DecodeAndApplyAgainstSkipReader(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("the scene did not fill");
        return;
    }
    double ours = 0.0, skip = 0.0;
    bool toMoved = true, ok = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        NetState built;
        scene.decode(
            toMoved, [&](PackedData& s, int type) { ok = EntityRecord().read(s, type) && ok; }, built);
        gGameClient->reapplyEntities(built);
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        NetState skipped;
        scene.decode(
            toMoved, [&](PackedData& s, int type) { ok = HeadlessMirror::readEntity(s, type) && ok; }, skipped);
        skip += seconds(start);
        toMoved = !toMoved;
    }
    if (!ok)
        state.SkipWithError("a record did not read");
    state.counters["over_skip"] = ours / skip;
    state.counters["records"] = scene.count();
    state.counters["us_per_message"] = ours * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodeAndApplyAgainstSkipReader)->Unit(benchmark::kMicrosecond);

// The loop the update is measured against: positions towards targets at their speeds.
struct PlainMover {
    std::vector<Vector2> at, to;
    std::vector<float> speed;
    void step(float dt)
    {
        for (size_t i = 0; i < at.size(); ++i) {
            const Vector2 v = to[i] - at[i];
            const float length = v.length();
            const float s = dt * speed[i];
            at[i] = s < length ? at[i] + v * (s / length) : to[i];
        }
    }
};

void BM_UpdateAgainstPlainLoop(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("the scene did not fill");
        return;
    }
    std::vector<EntityClient*> mirrored;
    for (int n = 0; n < GameClient::kEntitySlots; ++n)
        if (EntityClient* e = gGameClient->getEntity(n))
            mirrored.push_back(e);
    PlainMover plain;
    double ours = 0.0, theirs = 0.0;
    constexpr int kFrames = 8;
    constexpr float kDt = 1.0f / 60.0f;
    float offset = 4.0f;
    for (auto _ : state) {
        // Untimed: every entity is sent a new place a few units on.
        plain.at.clear();
        plain.to.clear();
        plain.speed.clear();
        for (EntityClient* e : mirrored) {
            const Position p = e->getNetworkPosition();
            e->setNetworkPosition(Position(p.level, Vector2(p.x + offset, p.y)));
            plain.at.push_back(e->getPosition().toVector2());
            plain.to.push_back(e->getNetworkPosition().toVector2());
            plain.speed.push_back(e->getSmoothSpeed());
        }
        offset = -offset;
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            gGameClient->update(kDt);
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            plain.step(kDt);
        benchmark::DoNotOptimize(plain.at.data());
        theirs += seconds(start);
    }
    state.counters["over_plain"] = ours / theirs;
    state.counters["entities"] = static_cast<double>(mirrored.size());
    state.counters["us_per_update"] = ours * 1e6 / static_cast<double>(state.iterations() * kFrames);
}
BENCHMARK(BM_UpdateAgainstPlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
