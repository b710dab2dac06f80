// resample between sizes that differ by a factor of 1000/1024 (no power-of-two steps apply, so
// every target pixel is area-sampled). Items are target pixels: items_per_second shows the time
// per pixel, which should not grow with the size.
#include <benchmark/benchmark.h>

#include "imaging/resample.h"
#include "imgproc_fixtures.h"

namespace {

uint32_t Shrunk(uint32_t side) { return side * 1000 / 1024; }

void Run(benchmark::State& state, uint32_t from, uint32_t to) {
    auto source = BenchPicture(from, from, 3);
    CImage work;
    for (auto _ : state) {
        state.PauseTiming();
        work.assign(*source);
        state.ResumeTiming();
        resample(work, to, to);
        benchmark::DoNotOptimize(work.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(to) * to);
}

// N * 1000/1024 -> N, e.g. 1000 -> 1024.
void BM_ResampleUp(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    Run(state, Shrunk(n), n);
}

// N -> N * 1000/1024, e.g. 1024 -> 1000.
void BM_ResampleDown(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    Run(state, n, Shrunk(n));
}

BENCHMARK(BM_ResampleUp)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleDown)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
