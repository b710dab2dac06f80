// The texture viewer window as the user feels it: showing a large normal map, and moving the
// light over it in light mode, each up to the picture the window paints (offscreen). The window is
// given room for the whole picture (1:1), so no shrinking hides the cost of the full picture.
//
//   bench_viewer_window [benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "app/application.h"
#include "app/texture_viewer.h"
#include "model/texture.h"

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
    explicit SViewerOnFace(uint32_t side) {
        texture.name = "bench";
        texture.appendFace(BumpFace(side));
        form = std::make_unique<TForm6>();
        form->screenLimit = QSize(4096, 4096);
        form->show();
    }
};

// range(0): face side. Shows the face afresh each time (layout, render, hand-over, paint).
void ShowNormalMap(benchmark::State& state) {
    SViewerOnFace v(uint32_t(state.range(0)));
    for (auto _ : state) {
        v.form->InvalidateView();
        v.form->ShowTexture(&v.texture, CScreen::AllFaces);
        QApplication::processEvents();
    }
}

// range(0): face side. One drag step of the light in light mode.
void MoveLight(benchmark::State& state) {
    SViewerOnFace v(uint32_t(state.range(0)));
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

BENCHMARK(ShowNormalMap)->ArgName("side")->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MoveLight)->ArgName("side")->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
