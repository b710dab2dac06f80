// The resize window's preview while the user changes the size: a 2048 x 2048 face (3 or 4
// channels) brought to the next width the spin box offers (1024, 512, ... 64 and back up), in the
// real window (offscreen), the window painted after each step. The program starts with the
// heap the editor starts with.
//
//   bench_resize_preview [benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSpinBox>
#include <memory>

#include "app/resize_window.h"
#include "model/image.h"
#include "window_bench_main.h"

namespace {

std::unique_ptr<CImage> Source(uint32_t side, uint8_t channels) {
    auto image = std::make_unique<CImage>(side, side, channels);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t((i * 2654435761u) >> 13);
    return image;
}

// range(0): channels.
void SizeStep(benchmark::State& state) {
    const std::unique_ptr<CImage> source = Source(2048, uint8_t(state.range(0)));
    TForm8 window;
    window.resizeSource = source.get();
    window.targetWidth = 1024;
    window.targetHeight = 1024;
    window.show();
    window.FormActivate();
    QApplication::processEvents();
    // Exponents 10 down to 6 and up again: every width the box offers, each step one change.
    const int exponents[] = {9, 8, 7, 6, 7, 8, 9, 10};
    size_t next = 0;
    for (auto _ : state) {
        window.CSpinEdit1->setValue(exponents[next]);
        window.repaint();
        next = (next + 1) % std::size(exponents);
    }
    state.counters["width"] = window.targetWidth;
}

}  // namespace

BENCHMARK(SizeStep)->ArgName("channels")->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
