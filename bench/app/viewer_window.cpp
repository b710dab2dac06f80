// The texture viewer window as the user feels it: showing a large normal map, moving the light
// over it in light mode, and zooming a cube map, each up to the picture the window paints
// (offscreen). "room" is the screen area the window may take: 4096 shows a 2048 x 2048 face 1:1,
// 1264 x 976 (a 1280 x 1024 screen) shrinks it to fit, smoothed.
//
//   bench_viewer_window [benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "app/texture_viewer.h"
#include "model/texture.h"
#include "window_bench_main.h"

namespace {

// A normal map of gentle bumps: every byte pattern the lighting meets in practice.
CImage* BumpFace(uint32_t side) {
    auto* image = new CImage(side, side, 3);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            uint8_t* p = image->pixel(x, y);
            p[0] = uint8_t(128 + int(x % 64) - 32);
            p[1] = uint8_t(128 + int(y % 64) - 32);
            p[2] = 240;
        }
    image->normalMap = true;
    return image;
}

struct SViewerOnFace {
    CTexture texture;
    std::unique_ptr<TForm6> form;
    SViewerOnFace(uint32_t side, int room) {
        texture.name = "bench";
        texture.appendFace(BumpFace(side));
        form = std::make_unique<TForm6>();
        form->screenLimit = room >= 4096 ? QSize(room, room) : QSize(1264, 976);
        form->show();
    }
};

// range(0): face side, range(1): room. Shows the face afresh each time (layout, render, hand-over,
// paint).
void ShowNormalMap(benchmark::State& state) {
    SViewerOnFace v(uint32_t(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        v.form->InvalidateView();
        v.form->ShowTexture(&v.texture, CScreen::AllFaces);
        QApplication::processEvents();
    }
}

// range(0): face side, range(1): room. One drag step of the light in light mode.
void MoveLight(benchmark::State& state) {
    SViewerOnFace v(uint32_t(state.range(0)), int(state.range(1)));
    v.form->ShowTexture(&v.texture, CScreen::AllFaces);
    v.form->SetLightMode(true);
    v.form->TexViewMouseDown(10, 10);
    int x = 10;
    for (auto _ : state) {
        x = x % 500 + 1;
        v.form->TexViewMouseMove(x, 40);
        QApplication::processEvents();
    }
    v.form->TexViewMouseUp(x, 40);
}

}  // namespace

// Zoom steps on a cube of six 1024 x 1024 faces in a 640 x 480 window, between 3 and 4 (the
// cells' detail changes from 2 to 4 and back) and between 4 and 6 (same detail: enlarging only).
// range(0): the lower zoom.
void ZoomStep(benchmark::State& state) {
    CTexture cube;
    cube.name = "cube";
    for (uint32_t f = 0; f < 6; ++f) {
        CImage* face = BumpFace(1024);
        face->normalMap = f == 4;
        cube.appendFace(face);
    }
    TForm6 form;
    form.screenLimit = QSize(4096, 4096);
    form.show();
    form.ShowTexture(&cube, CScreen::AllFaces);
    form.resize(640, 480);
    const SZoom low{state.range(0), 1};
    form.SetZoom(low);
    QApplication::processEvents();
    bool in = true;
    for (auto _ : state) {
        if (in)
            form.ZoomIn();
        else
            form.SetZoom(low);
        in = !in;
        QApplication::processEvents();
    }
}

BENCHMARK(ShowNormalMap)->ArgNames({"side", "room"})->Args({2048, 4096})->Args({2048, 1264})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MoveLight)->ArgNames({"side", "room"})->Args({2048, 4096})->Args({2048, 1264})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZoomStep)->ArgName("from")->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
