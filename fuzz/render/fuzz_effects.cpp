// Effect files from a damaged or hostile source, through the three readers,
// then a few hundred frames of an emitter, a beam and a swipe of each
// definition on an owner: the particles, segments and trail records stay
// within their bounds and every read stays inside the text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "fuzz/FuzzCheck.h"
#include "render/RenderEntity.h"
#include "render/effects/EffectManager.h"

namespace {

class Owner : public EntityBase, public RenderEntity {
public:
    bool getTagTransform(int tag, Position3& p, Matrix3x3& r) const override
    {
        p = Position3(0, Vector3(static_cast<float>(tag), 0.0f, 10.0f));
        r.setFromAngles(static_cast<float>(frame) * 7.0f, 0.0f, 0.0f);
        return true;
    }
    int frame = 0;
};

template <class Definition>
std::unique_ptr<Definition> readDefinition(std::vector<uint8_t>& bytes, const char* name)
{
    std::unique_ptr<Resource> resource(Definition::create(name, bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    auto* definition = dynamic_cast<Definition*>(resource.get());
    fuzzCheck(definition && !definition->getData());
    resource.release();
    return std::unique_ptr<Definition>(definition);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    setReportSink([](int, const String&) {});
    // The loader hands each file's bytes in a buffer of their own.
    std::vector<uint8_t> bytes(data, data + size);
    auto effect = readDefinition<EffectDefinition>(bytes, "Effects/fuzz.eff");
    auto beamDefinition = readDefinition<BeamDefinition>(bytes, "Effects/fuzz.bem");
    auto swipeDefinition = readDefinition<SwipeDefinition>(bytes, "Effects/fuzz.swp");

    RandomSystem::create();
    EffectManager::create();
    {
        Owner owner;
        Emitter* emitter = gEffectManager->findOrCreateEmitter(&owner, "fuzz.eff", "");
        emitter->useDefinition(effect.get());
        emitter->start();
        gEffectManager->startBeam(&owner, "fuzz.bem", "");
        Beam* beam = gEffectManager->getBeams().back();
        beam->useDefinition(beamDefinition.get());
        gEffectManager->startSwipe(&owner, "fuzz.swp", "", "", "");
        Swipe* swipe = gEffectManager->getSwipes().back();
        swipe->useDefinition(swipeDefinition.get());
        swipe->tag1 = 0;
        swipe->tag2 = 1;
        for (int i = 0; i < 300; ++i) {
            owner.frame = i;
            if (i % 50 == 0)
                emitter->spawnBurst();
            gEffectManager->update(i % 7 == 0 ? 0.6f : 0.02f);
            gEffectManager->render();
            fuzzCheck(static_cast<int>(emitter->particles.size()) <= kMaxEmitterParticles);
            fuzzCheck(static_cast<int>(swipe->lines.size()) <= kMaxSwipeLines);
            const int segments = beam->getSegmentCount();
            fuzzCheck(segments >= 1 && segments <= kMaxBeamSegments);
        }
    }
    EffectManager::destroy();
    RandomSystem::destroy();
    return 0;
}
