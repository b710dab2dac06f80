// The normal-map editor while the user drags: one full refresh of its views (refreshAll and
// drawProfile) on 1024 x 1024 and 2048 x 2048 faces, in the real window (offscreen), at the opening height scale
// and with the handle dragged high (tall relief columns), for a single face and for a cube map
// (six faces: slopes at the borders read the neighbouring faces). The relief alone is also timed
// on one worker and on every usable core.
//
//   bench_normal_map_refresh [benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <memory>

#include "app/image_paint_box.h"
#include "app/normal_map_editor.h"
#include "app/view_state.h"
#include "codec/worker_pool.h"
#include "imaging/height_field.h"
#include "imaging/normal_map_previews.h"
#include "model/texture.h"
#include "window_bench_main.h"

namespace {

// Rolling hills with a fine ripple, in four channels: a face with real relief.
CImage* HillFace(uint32_t side, uint32_t seed) {
    auto* image = new CImage(side, side, 4);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const double u = double(x) / side, v = double(y) / side;
            const double hill = 0.5 + 0.3 * std::sin(6.3 * u * (2 + seed)) * std::cos(6.3 * v * 3) +
                                0.2 * std::sin(80 * u + 55 * v);
            const uint8_t h = uint8_t(std::clamp(hill, 0.0, 1.0) * 255);
            uint8_t* p = image->pixel(x, y);
            p[0] = h;
            p[1] = uint8_t(h / 2 + 60);
            p[2] = uint8_t(255 - h);
            p[3] = 255;
        }
    return image;
}

struct SEditorOnFaces {
    CTexture texture;
    std::unique_ptr<TForm4> form;

    explicit SEditorOnFaces(uint32_t faces, uint32_t side = 1024) {
        ResetEditorState();
        for (uint32_t i = 0; i < faces; ++i) texture.appendFace(HillFace(side, i));
        normalMapParameters.editTexture = &texture;
        normalMapParameters.editFace = SNormalMapParameters::AllFaces;
        normalMapParameters.normalMode = true;
        normalMapParameters.light = SFloat3{1, 1, 1};
        form = std::make_unique<TForm4>();
        // The profile box as the window lays it out at its opening size.
        form->PaintBox1->setCanvasSize(305, 394);
        form->FormActivate();
    }
    ~SEditorOnFaces() {
        form.reset();
        ResetEditorState();
    }
};

// range(0): faces (1 or 6); range(1): mouse row of the height-scale handle in the 394-high box
// (388 gives about the opening scale 20, 0 the highest drag, about 1323 on a 1024 face);
// range(2): the faces' side.
void FullRefresh(benchmark::State& state) {
    SEditorOnFaces editor(uint32_t(state.range(0)), uint32_t(state.range(2)));
    TForm4& f = *editor.form;
    f.PaintBox1MouseDown(10, 300);
    f.PaintBox1MouseMove(10, int(state.range(1)));
    for (auto _ : state) {
        f.refreshAll();
        f.drawProfile();
        QApplication::processEvents();
    }
    f.PaintBox1MouseUp(10, int(state.range(1)));
    state.counters["heightScale"] = f.temporary.heightScale;
}

// One relief picture from the editor's previews; range(0) workers (0: every usable core).
void Relief(benchmark::State& state) {
    SEditorOnFaces editor(1);
    TForm4& f = *editor.form;
    f.temporary.heightScale = 1323.0f;
    normalMapParameters.heightScale = 1323.0f;
    const uint32_t workers = state.range(0) ? uint32_t(state.range(0)) : UsableCores();
    CImage map;
    for (auto _ : state) {
        renderReliefImage(f.temporary.relief, f.temporary.normalPreview, normalMapParameters.light, map, workers);
        benchmark::DoNotOptimize(map.data);
    }
    state.counters["workers"] = workers;
}

}  // namespace

BENCHMARK(FullRefresh)
    ->ArgNames({"faces", "mouseY", "side"})
    ->Args({1, 388, 1024})
    ->Args({1, 0, 1024})
    ->Args({6, 388, 1024})
    ->Args({6, 0, 1024})
    ->Args({1, 388, 2048})
    ->Args({1, 0, 2048})
    ->Args({6, 388, 2048})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Relief)->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
