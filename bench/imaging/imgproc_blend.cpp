// blendFace on N x N colour faces: the derived four-channel face, appended and packed (raw, so
// that a compressor does not dominate). BM_DeriveBlend times the pixel
// derivation alone. Items are pixels.
#include <benchmark/benchmark.h>

#include "model/texture.h"
#include "codec/face_pack.h"
#include "imaging/blend.h"
#include "imgproc_fixtures.h"

namespace {

void BM_BlendFace(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    CTexture texture;
    texture.appendFace(BenchPicture(n, n, 3).release());
    for (auto _ : state) {
        if (!blendFace(texture, 0, CompressionMode::None)) state.SkipWithError("blendFace refused");
        state.PauseTiming();
        texture.removeFace(1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}

void BM_DeriveBlend(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    auto source = BenchPicture(n, n, 3);
    CImage out;
    for (auto _ : state) {
        deriveBlendImage(*source, out);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}

BENCHMARK(BM_BlendFace)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeriveBlend)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
