// The client's entity passes over 200 wolves.
//
// World: each wolf's drawInWorld (model, blob shadow, a shown weapon, the
// first one outlined under the mouse) against the same addModel and
// queueGroundQuad calls made directly. over_direct is the pass's time over the
// direct calls' (goal: at most 1.5).
//
// Overlays: each wolf's drawOverlays with three damage numbers and its health
// bar against the same drawText and drawImage calls made directly (goal: at
// most 1.5); over_text_only leaves the bar's two calls out of the direct side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/game/SampleServices.h"
#include "client/GameClient.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "net/ClientSystem.h"
#include "net/transport/NetTypes.h"
#include "render/GraphicsSystem.h"
#include "render/model/ModelResource.h"
#include "tests/support/TestGraphicsSystem.h"
#include "ui/UISystem.h"

namespace {

// Measured on the steady clock, so a change of the system time during a run cannot skew the sums.
double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Database text handed to the sample's services for this scene only. The item carries the model
// and the tag name that the constructor checks and the direct side draws with.
const char* const kExtra = R"(
BenchBlade { Type Item UseModelName "Props/crate.mdl" ShowOnBody 1 TagName "WeaponTag" Scale 1 }
)";

constexpr int kWolves = 200;

// Builds the services and the wolves, and is used only if ready() holds. services_ is declared
// first, so it is destroyed last, after the destructor's body has taken down everything made on
// top of it.
class Scene {
public:
    Scene() : services_(true, kExtra)
    {
        setReportSink([](int, const String&) {});
        graphics_ = new TestGraphicsSystem;
        GraphicsSystem::install(graphics_);
        graphics_->setShadowModeValue(1);
        ClientSystem::create();
        UISystem::create();
        gUISystem->registerUserVars();
        gGameClient = new GameClient;
        gGameClient->registerUserVars();
        DatabaseEntry* wolf = gDatabase->findEntry("GreyWolf");
        DatabaseEntry* blade = gDatabase->findEntry("BenchBlade");
        // Leaving here keeps ok_ false, so the benchmark skips instead of timing an empty scene.
        if (!wolf || !blade)
            return;
        for (int i = 0; i < kWolves; ++i) {
            EntityRecord record;
            record.definition = wolf->getIndex();
            // Rows of 20, 8 units apart: wolf 45 is in column 5 of row 2 (45 / 20 in whole
            // numbers), so it stands at 140, 116.
            record.position =
                Position(0, Vector2(100.0f + 8.0f * static_cast<float>(i % 20), 100.0f + 8.0f * (i / 20)));
            record.movePosition = record.position;
            // Full health, which the direct side of the overlay benchmark relies on: it draws the
            // red bar as wide as its back.
            record.maxHealth = 10;
            record.health = 10;
            auto e = std::make_unique<EntityClient>();
            // A number of its own, or every wolf would count as the one under the mouse.
            e->setEntityNumber(i);
            e->apply(record, kNetworkObjectTypeActor, true);
            e->setVisibleItem(kEquipedLocationHandPrimary, blade->getIndex(), true);
            wolves_.push_back(std::move(e));
        }
        // The loop below asks for models, animations and tag points, which need the loaded data.
        gResourceSystem->waitForAllLoads();
        for (auto& e : wolves_) {
            e->playAnimationByName("idle", 1, 0, true, false);
            const EntityClient::VisibleItem& blade = e->getVisibleItem(kEquipedLocationHandPrimary);
            // Set anew for each wolf and left at the first failure, so it ends true only if all
            // 200 have a model, a running animation and a blade whose tag is on the model.
            // Otherwise drawInWorld could do less work than the direct calls it is compared with.
            ok_ = e->getModel() && e->getAnimation() >= 0 && blade.model.isValid() &&
                  e->getModel()->findPoint(blade.tagName) >= 0;
            if (!ok_)
                return;
        }
        // The direct side matches this by adding its outline models for the first wolf alone.
        gGameClient->setEntityUnderMouse(wolves_[0].get());
    }
    // Takes down in the reverse order of creation, the wolves before the systems they were made
    // with. It also runs when the scene is not ready.
    ~Scene()
    {
        wolves_.clear();
        GameClient::destroy();
        UISystem::destroy();
        ClientSystem::destroy();
        GraphicsSystem::destroy();
        setReportSink(nullptr);
    }
    bool ready() const { return ok_; }
    std::vector<std::unique_ptr<EntityClient>>& wolves() { return wolves_; }

private:
    SampleServices services_;
    TestGraphicsSystem* graphics_ = nullptr;
    std::vector<std::unique_ptr<EntityClient>> wolves_;
    bool ok_ = false;
};

// Both sides run in turn in every iteration, so a slow moment of the machine tends to fall on
// both.
void BM_EntityPassAgainstDirectAddModel(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("the wolves did not load");
        return;
    }
    GraphicsSystem& g = *gGraphicsSystem;
    const ResourceHandle blob = *g.getStandardResource(5);
    const ResourceHandle outline = *g.getOutlineShader(1);
    const ResourceHandle none;
    // The weapon's point on the wolf, found beforehand.
    EntityClient& any = *scene.wolves()[0];
    // One index serves every wolf, as all share one definition. The search by name is thus no part
    // of the direct time.
    const int tag = any.getModel()->findPoint(any.getVisibleItem(kEquipedLocationHandPrimary).tagName);
    double ours = 0.0, direct = 0.0;
    for (auto _ : state) {
        // Each side starts from an empty list, and the clearing stays outside both clocks.
        g.clearRenderSurfaces();
        auto start = std::chrono::steady_clock::now();
        for (auto& e : scene.wolves())
            e->drawInWorld();
        ours += seconds(start);
        g.clearRenderSurfaces();
        start = std::chrono::steady_clock::now();
        // One round makes 402 addModel calls, a body and a blade for each of 200 wolves plus two
        // outlines for the first, and 200 ground quads.
        bool first = true;
        for (auto& e : scene.wolves()) {
            Position3 at;
            Matrix3x3 axes;
            e->getWorldTransform(at, axes);
            const Position3 light = e->getShadowLightPosition();
            g.addModel(e.get(), e->getModelHandle(), e->getSkin(), e->getAnimation(), e->getAnimationTime(), at, axes,
                       e->getDirection(), e->getScale(), false, 1.0f, false, false, light, none, nullptr);
            g.queueGroundQuad(blob, at, 32.0f, Color(0.0f, 0.0f, 0.0f), 0.5f);
            if (first)
                g.addModel(e.get(), e->getModelHandle(), e->getSkin(), e->getAnimation(), e->getAnimationTime(), at,
                           axes, e->getDirection(), e->getScale(), false, 1.0f, false, false, light, outline, nullptr);
            const EntityClient::VisibleItem& item = e->getVisibleItem(kEquipedLocationHandPrimary);
            Position3 tagAt;
            Matrix3x3 tagAxes;
            e->getTagTransform(tag, tagAt, tagAxes);
            // The blade is drawn at the tag's place on the wolf, with no skin and with -1 for no
            // animation.
            g.addModel(e.get(), item.model, nullptr, -1, 0.0f, tagAt, tagAxes, e->getDirection(), item.scale, false,
                       1.0f, false, false, light, none, nullptr);
            if (first)
                g.addModel(e.get(), item.model, nullptr, -1, 0.0f, tagAt, tagAxes, e->getDirection(), item.scale, false,
                           1.0f, false, false, light, outline, nullptr);
            first = false;
        }
        direct += seconds(start);
    }
    state.counters["over_direct"] = ours / direct;
    // Counted after the last direct round, since the list was last cleared before it.
    state.counters["surfaces"] = static_cast<double>(g.getDrawList().count());
}
BENCHMARK(BM_EntityPassAgainstDirectAddModel)->Unit(benchmark::kMicrosecond);

void BM_OverlayPassAgainstDirectDrawText(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("the wolves did not load");
        return;
    }
    for (auto& e : scene.wolves()) {
        e->addDamageEvent("12");
        e->addDamageEvent("7");
        e->addDamageEvent("Miss");
    }
    GraphicsSystem& g = *gGraphicsSystem;
    const ResourceHandle font = *g.getStandardResource(3);
    const ResourceHandle bar = *g.getStandardResource(11);
    const String texts[3] = {"Miss", "7", "12"};
    // Centres each text on the point, 96 above it: a text 25 wide at x 320 starts at 307.5, cut to
    // 307.
    const auto drawTexts = [&](const Vector2& s) {
        for (const String& text : texts) {
            const Vector2 size = g.getTextSize(font, text);
            g.drawText(font, text, static_cast<int>(s.x - 0.5f * size.x), static_cast<int>(s.y - 96.0f),
                       Color(1.0f, 1.0f, 1.0f), true, 1.0f);
        }
    };
    double ours = 0.0, direct = 0.0, textOnly = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // As the client's pass does: the settings read once, then every entity.
        const EntityClient::OverlaySettings settings = EntityClient::OverlaySettings::read();
        for (auto& e : scene.wolves())
            e->drawOverlays(settings);
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        for (auto& e : scene.wolves()) {
            const Vector2 s = gClientSystem->worldToScreen(e->getPosition(), true);
            drawTexts(s);
            // The full wolf's health bar: its back and its row.
            const float y = s.y - (22.0f + e->getOverheadExtent().y);
            // With s.y at 300 and an extent of 40 the bar spans 238 to 242. The black back must
            // come first, as the red row covers the same rectangle.
            g.drawImage(bar, s.x - 15.0f, y, s.x + 15.0f, y + 4.0f, Color(0.0f, 0.0f, 0.0f), 1.0f, false, false, false,
                        false);
            g.drawImage(bar, s.x - 15.0f, y, s.x + 15.0f, y + 4.0f, Color(1.0f, 0.0f, 0.0f), 1.0f, false, false, false,
                        false);
        }
        direct += seconds(start);
        start = std::chrono::steady_clock::now();
        // Projects every wolf again, so this time holds the projection as well as the texts.
        for (auto& e : scene.wolves())
            drawTexts(gClientSystem->worldToScreen(e->getPosition(), true));
        textOnly += seconds(start);
    }
    // Ratios of summed times: 3 ms of overlays against 2 ms direct and 1.5 ms of texts give 1.5
    // and 2.
    state.counters["over_direct"] = ours / direct;
    state.counters["over_text_only"] = ours / textOnly;
}
BENCHMARK(BM_OverlayPassAgainstDirectDrawText)->Unit(benchmark::kMicrosecond);

} // namespace
