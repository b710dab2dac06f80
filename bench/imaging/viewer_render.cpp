// The texture viewer's refresh: CScreen laying a texture out and rendering it, then the canvas
// turned into screen pixels (32-bit words, top row first) that the window shows as they are.
// Items are canvas pixels. Goals, on the two-core machine the editor is built on:
//   BM_DrawLitFace/2048   a 2048 x 2048 normal map laid out, lit and made screen-ready: 30 ms
//   BM_LightMove/1/2048   one light move over it (the normal maps alone re-rendered): 16 ms
//   BM_ZoomStep           a zoom step that changes the cells' detail on a cube of six
//                         1024 x 1024 faces (128-pixel cells rendered at 256 and 512): 30 ms
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "imaging/screen_pixels.h"
#include "imaging/viewer_screen.h"
#include "model/texture.h"

namespace {

CImage* Face(uint32_t side, uint8_t channels, bool normal, uint8_t seed) {
    auto* image = new CImage(side, side, channels);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t(i * 7 + seed);
    image->normalMap = normal;
    return image;
}

// Face 0 a normal map, face 1 with alpha, the others plain colour.
std::unique_ptr<CTexture> Texture(uint32_t faces, uint32_t side) {
    auto t = std::make_unique<CTexture>();
    t->name = "bench";
    for (uint32_t f = 0; f < faces; ++f) t->appendFace(Face(side, f == 1 ? 4 : 3, f == 0, uint8_t(f)));
    return t;
}

// What the window holds: the canvas as screen pixels.
struct SScreenBuffer {
    std::vector<uint32_t> pixels;
    void fill(const CImage& canvas) {
        pixels.resize(size_t(canvas.width) * canvas.height);
        ScreenPixels(canvas, pixels.data(), canvas.width);
        benchmark::DoNotOptimize(pixels.data());
    }
};

// Args: face count, face side.
void BM_ShowTexture(benchmark::State& state) {
    auto t = Texture(uint32_t(state.range(0)), uint32_t(state.range(1)));
    CScreen screen;
    SScreenBuffer buffer;
    for (auto _ : state) {
        screen.invalidate();
        screen.showTexture(t.get(), CScreen::AllFaces);
        buffer.fill(screen.canvas);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(screen.canvas.width) * screen.canvas.height);
}

// Arg: face side. One normal map, shown alone.
void BM_DrawLitFace(benchmark::State& state) {
    auto t = std::make_unique<CTexture>();
    t->name = "lit";
    t->appendFace(Face(uint32_t(state.range(0)), 3, true, 5));
    CScreen screen;
    SScreenBuffer buffer;
    for (auto _ : state) {
        screen.invalidate();
        screen.showTexture(t.get(), CScreen::AllFaces);
        buffer.fill(screen.canvas);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(screen.canvas.width) * screen.canvas.height);
}

void BM_LightMove(benchmark::State& state) {
    auto t = Texture(uint32_t(state.range(0)), uint32_t(state.range(1)));
    CScreen screen;
    SScreenBuffer buffer;
    screen.showTexture(t.get(), CScreen::AllFaces);
    float x = 0;
    for (auto _ : state) {
        screen.lightPos = SFloat3{x, 40, 500};
        x += 1;
        screen.renderScreens(true);
        buffer.fill(screen.canvas);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(screen.canvas.width) * screen.canvas.height);
}

// Zooming between 3 and 4 on a cube of six 1024 x 1024 faces: the cells go from detail 2 to 4
// and back, every face rendered again each time (the finer sources are kept from the first show).
void BM_ZoomStep(benchmark::State& state) {
    auto t = Texture(6, 1024);
    CScreen screen;
    SScreenBuffer buffer;
    screen.showTexture(t.get(), CScreen::AllFaces);
    bool in = true;
    for (auto _ : state) {
        screen.setDetail(in ? 4.0 : 3.0);
        in = !in;
        buffer.fill(screen.canvas);
    }
    state.counters["detail"] = screen.detail;
}

}  // namespace

BENCHMARK(BM_ShowTexture)->Args({6, 1024})->Args({3, 256})->Args({1, 512})->Args({1, 2048})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawLitFace)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LightMove)->Args({6, 1024})->Args({1, 2048})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
