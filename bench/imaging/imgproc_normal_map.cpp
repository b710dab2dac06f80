// generateFace in normal-map mode on N x N faces, alone and as a cube-map face whose border
// slopes look into the adjacent faces. Items are pixels.
#include <benchmark/benchmark.h>

#include "model/texture.h"
#include "imaging/normal_map.h"
#include "imgproc_fixtures.h"

namespace {

void Run(benchmark::State& state, bool cubeSeams) {
    const uint32_t n = uint32_t(state.range(0));
    CTexture texture;
    for (uint32_t f = 0; f < 6; ++f) texture.appendFace(BenchPicture(n, n, 3, f + 1).release());
    SNormalMapParameters parameters;  // radial over every channel, scale 20: the editor's defaults
    parameters.editTexture = &texture;
    SOutput output;
    for (auto _ : state) {
        output.count = 0;
        generateFace(texture.faces[4], 4, cubeSeams, parameters, output);
        benchmark::DoNotOptimize(output.images[0].data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}

void BM_NormalMap(benchmark::State& state) { Run(state, false); }
void BM_NormalMapCubeSeams(benchmark::State& state) { Run(state, true); }

BENCHMARK(BM_NormalMap)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalMapCubeSeams)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
