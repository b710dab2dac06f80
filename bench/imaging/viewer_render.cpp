// The texture viewer's refresh: CScreen laying a texture out and rendering it, then the bitmap
// bridge turning the canvas into BMP bytes. A cube map of six 1024-pixel faces (scaled to
// 128-pixel cells) is the common case; one large face is shown unscaled and is the worst case.
// BM_LightMove times a light move, which renders the normal maps alone. Items are canvas pixels.
#include <benchmark/benchmark.h>

#include <memory>

#include "imaging/viewer_screen.h"
#include "imaging/bitmap_handler.h"
#include "model/texture.h"

namespace {

CImage* Face(uint32_t side, uint8_t channels, bool normal, uint8_t seed) {
    auto* image = new CImage(side, side, channels);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t(i * 7 + seed);
    image->normalMap = normal;
    return image;
}

std::unique_ptr<CTexture> Texture(uint32_t faces, uint32_t side) {
    auto t = std::make_unique<CTexture>();
    t->name = "bench";
    for (uint32_t f = 0; f < faces; ++f) t->appendFace(Face(side, f == 1 ? 4 : 3, f == 0, uint8_t(f)));
    return t;
}

// Args: face count, face side.
void BM_ShowTexture(benchmark::State& state) {
    auto t = Texture(uint32_t(state.range(0)), uint32_t(state.range(1)));
    CScreen screen;
    CIntStream stream;
    for (auto _ : state) {
        screen.invalidate();
        screen.showTexture(t.get(), CScreen::AllFaces);
        buildBitmapImage(stream, screen.canvas);
        benchmark::DoNotOptimize(stream.bytes());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(screen.canvas.width) * screen.canvas.height);
}

void BM_LightMove(benchmark::State& state) {
    auto t = Texture(uint32_t(state.range(0)), uint32_t(state.range(1)));
    CScreen screen;
    CIntStream stream;
    screen.showTexture(t.get(), CScreen::AllFaces);
    float x = 0;
    for (auto _ : state) {
        screen.lightPos = SFloat3{x, 40, 500};
        x += 1;
        screen.renderScreens(true);
        buildBitmapImage(stream, screen.canvas);
        benchmark::DoNotOptimize(stream.bytes());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(screen.canvas.width) * screen.canvas.height);
}

}  // namespace

BENCHMARK(BM_ShowTexture)->Args({6, 1024})->Args({3, 256})->Args({1, 512})->Args({1, 2048})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightMove)->Args({6, 1024})->Args({1, 2048})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
