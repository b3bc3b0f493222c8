// The texture codecs against the plainest work on the same bytes, in the same
// run; the figure is the counter "ratio".
//   BM_CtxDecompress: every level of a 512 x 512 DXT5 chain decoded, against a
//   memcpy of the decoded bytes (goal: at most 8x).
//   BM_RtxMipChain: the 1-2-2-1 chain (16 taps a pixel) of a 512 x 512 RGBA
//   image, against a hand-written 2 x 2 box-filter chain of it (goal: at most 4x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "render/textures/TextureCtx.h"
#include "render/textures/TextureRtx.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSize = 512;

// A picture with edges and gradients, so blocks are neither flat nor noise.
std::vector<uint8_t> picture()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
            p[0] = static_cast<uint8_t>(x / 2);
            p[1] = static_cast<uint8_t>(((x / 16 + y / 16) & 1) ? 200 : 40);
            p[2] = static_cast<uint8_t>((x * y) >> 10);
            p[3] = static_cast<uint8_t>(y / 2);
        }
    }
    return pixels;
}

void setRatio(benchmark::State& state, Clock::duration subject, Clock::duration baseline)
{
    const double s = std::chrono::duration<double>(subject).count();
    const double b = std::chrono::duration<double>(baseline).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = b > 0 ? s / b : 0.0;
    state.counters["us"] = n > 0 ? s * 1e6 / n : 0.0;
    state.counters["baseline_us"] = n > 0 ? b * 1e6 / n : 0.0;
}

void BM_CtxDecompress(benchmark::State& state)
{
    std::vector<uint8_t> pixels = picture();
    TextureRtx chain;
    TextureCtx encoder;
    std::vector<uint8_t> file;
    if (!chain.setImage(pixels.data(), kSize, kSize, 4, false) ||
        !encoder.encode(chain.getChain(), kSize, kSize, 4, chain.getMipCount(), file)) {
        state.SkipWithError("the chain did not encode");
        return;
    }
    CtxLayout layout;
    String error;
    if (!TextureCtx::readLayout(file.data(), file.size(), TextureCtx::kDxt5, layout, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<uint8_t> decoded(layout.decodedSize);
    std::vector<uint8_t> copy(layout.decodedSize);
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TextureCtx::decompress(file.data(), layout, decoded.data());
        benchmark::DoNotOptimize(decoded.data());
        const auto t1 = Clock::now();
        std::memcpy(copy.data(), decoded.data(), decoded.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_CtxDecompress);

// Each level the truncated mean of the 2 x 2 pixels above it.
void boxChain(const uint8_t* pixels, std::vector<uint8_t>& chain)
{
    const size_t total = TextureRtx::chainBytes(kSize, kSize, 4, TextureBase::fullMipCount(kSize, kSize));
    chain.assign(total, 0);
    std::memcpy(chain.data(), pixels, static_cast<size_t>(kSize) * kSize * 4);
    const uint8_t* level = chain.data();
    uint8_t* next = chain.data() + static_cast<size_t>(kSize) * kSize * 4;
    for (int w = kSize; w > 1; w /= 2) {
        const int nw = w / 2;
        for (int y = 0; y < nw; ++y) {
            const uint8_t* r0 = level + static_cast<size_t>(2 * y) * w * 4;
            const uint8_t* r1 = r0 + static_cast<size_t>(w) * 4;
            uint8_t* out = next + static_cast<size_t>(y) * nw * 4;
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c)
                    out[x * 4 + c] = static_cast<uint8_t>(
                        (r0[x * 8 + c] + r0[x * 8 + 4 + c] + r1[x * 8 + c] + r1[x * 8 + 4 + c]) / 4);
        }
        level = next;
        next += static_cast<size_t>(nw) * nw * 4;
    }
}

void BM_RtxMipChain(benchmark::State& state)
{
    std::vector<uint8_t> pixels = picture();
    std::vector<uint8_t> box;
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TextureRtx rtx;
        rtx.setImage(pixels.data(), kSize, kSize, 4, false);
        benchmark::DoNotOptimize(rtx.getChain());
        const auto t1 = Clock::now();
        boxChain(pixels.data(), box);
        benchmark::DoNotOptimize(box.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_RtxMipChain);

} // namespace
