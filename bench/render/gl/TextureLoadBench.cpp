// 100 rtx textures of 256 x 256 (every level of the chain) loaded through the
// loader thread, from the file to the GL texture (read, checked, the small
// levels kept, uploaded under the context lock it takes from the main thread),
// against uploading the same chains with glTexImage2D in one thread that holds
// the context (goal: at most 1.5x).
#include <GL/gl.h>
#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "bench/render/gl/GLBench.h"
#include "render/textures/TextureBase.h"
#include "render/textures/TextureResource.h"
#include "render/textures/TextureRtx.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSize = 256;
constexpr int kCount = 100;

std::vector<uint8_t> picture(int seed)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 3];
            p[0] = static_cast<uint8_t>(x + seed);
            p[1] = static_cast<uint8_t>(y * 3);
            p[2] = static_cast<uint8_t>((x ^ y) + seed * 7);
        }
    return pixels;
}

void BM_RtxThroughTheLoader(benchmark::State& state)
{
    // Texture memory freed in a pass is taken again in the next by both sides alike: without
    // this the main thread's heap gives it back to the system at once and faults it in anew,
    // while the loader thread's heap keeps it, and the figure would tell the allocator apart.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    GLBenchSetup setup;
    if (!setup.ready()) {
        state.SkipWithError("no display");
        return;
    }
    const int levels = TextureBase::fullMipCount(kSize, kSize);
    std::vector<std::vector<uint8_t>> chains(kCount);
    std::vector<ResourceHandle> handles(kCount);
    for (int i = 0; i < kCount; ++i) {
        const std::vector<uint8_t> pixels = picture(i);
        TextureRtx::makeMipChain(pixels.data(), kSize, kSize, 3, true, chains[static_cast<size_t>(i)]);
        std::vector<uint8_t> file;
        for (const int word : {kSize, kSize, 3, levels})
            TextureBase::put32(file, static_cast<uint32_t>(word));
        file.insert(file.end(), chains[static_cast<size_t>(i)].begin(), chains[static_cast<size_t>(i)].end());
        setup.root.write("app/Assets/Textures/t" + std::to_string(i) + ".rtx", std::string(file.begin(), file.end()));
    }
    // Loaded once, so that each pass below is a reload: the files in the page cache, the slots made.
    for (int i = 0; i < kCount; ++i)
        gResourceSystem->request("Textures/t" + std::to_string(i) + ".rtx", handles[static_cast<size_t>(i)]);
    gResourceSystem->waitForAllLoads();

    Clock::duration subject{}, baseline{};
    std::vector<GLuint> names(kCount);
    for (auto _ : state) {
        // Each texture is deleted (its name given back) and queued again; the pass ends when all are uploaded.
        const auto t0 = Clock::now();
        gResourceSystem->reloadExtension("rtx", false, -1);
        for (const ResourceHandle& handle : handles)
            benchmark::DoNotOptimize(gResourceSystem->get(handle));
        const auto t1 = Clock::now();
        setup.graphics->acquireContext(false);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glGenTextures(kCount, names.data());
        for (int i = 0; i < kCount; ++i) {
            glBindTexture(GL_TEXTURE_2D, names[static_cast<size_t>(i)]);
            const uint8_t* level = chains[static_cast<size_t>(i)].data();
            for (int k = 0; k < levels; ++k) {
                const int s = std::max(kSize >> k, 1);
                glTexImage2D(GL_TEXTURE_2D, k, GL_RGBA8, s, s, 0, GL_RGB, GL_UNSIGNED_BYTE, level);
                level += static_cast<size_t>(s) * s * 3;
            }
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(kCount, names.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        setup.graphics->releaseContext();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setRatio(state, subject, baseline);
    state.SetItemsProcessed(state.iterations() * kCount);
    handles.clear();
}
BENCHMARK(BM_RtxThroughTheLoader)->Unit(benchmark::kMillisecond);

} // namespace
