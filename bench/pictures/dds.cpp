// DDS in and out at texture size:
//   DdsExport/<bc>/<workers>/<high>: a 2048 x 2048 face to BC1 (colour) or BC3 (with alpha) with
//     its whole mip chain, on one worker and on every usable core (goal: all cores at most 0.6x
//     the time of one when there are 2), by the fast encoder (high 0) or the cluster fit (high 1).
//   DdsImportBc3 against PngDecode: reading the top level of a BC3 2048 x 2048 file against
//     libpng's decode of the same picture as PNG (goal: faster).
//
//   bench_dds [benchmark flags]
//
// Against NVIDIA Texture Tools' nvcompress (Debian's libnvtt-bin), a table instead of the
// benchmarks: processor time (user + system, every thread) and PSNR of the top level for a
// plasma, a photograph of the test data, a picture with alpha, a grey picture and a normal map,
// each 2048 x 2048 with its mip chain; ours fast, nvcompress -fast and ours high quality taken in
// turn, medians of RUNS (3) runs; the cluster fit takes half a minute a run, so it runs HIGH (1)
// times. nvcompress reads an uncompressed TGA of the picture. Skipped when nvcompress is missing.
//
//   bench_dds --against-nvcompress [--runs=RUNS] [--high-runs=HIGH] [--photo=JPEG] [--scratch=DIR]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "dds_against_nvcompress.h"
#include "codec/worker_pool.h"
#include "pictures/dds_reader.h"
#include "pictures/dds_writer.h"
#include "pictures/image_loader_file.h"
#include "pictures/png_reader.h"
#include "pictures/png_writer.h"

namespace {

constexpr uint32_t Side = 2048;

// A picture with smooth areas, edges and fine detail, as texture art has.
std::unique_ptr<CImage> TexturePicture(uint8_t channels) {
    auto image = std::make_unique<CImage>(Side, Side, channels);
    for (uint32_t y = 0; y < Side; ++y)
        for (uint32_t x = 0; x < Side; ++x) {
            uint8_t* p = image->pixel(x, y);
            const float wave = std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.03f);
            p[0] = uint8_t(128 + 100 * wave);
            p[1] = uint8_t((x ^ y) & 0xFF);
            p[2] = uint8_t(((x / 64 + y / 64) & 1) ? 200 : 40);
            if (channels == 4) p[3] = uint8_t(std::min(255u, (x + y) / 16));
        }
    return image;
}

void DdsExport(benchmark::State& state) {
    const bool bc3 = state.range(0) == 3;
    const bool high = state.range(2) == 1;
    const uint32_t workers = state.range(1) == 0 ? UsableCores() : uint32_t(state.range(1));
    const auto face = TexturePicture(bc3 ? 4 : 3);
    SDdsWriteOptions options;
    options.format = bc3 ? DdsFormat::BC3 : DdsFormat::BC1;
    options.workers = workers;
    options.quality = high ? DdsQuality::High : DdsQuality::Fast;
    std::vector<uint8_t> bytes;
    std::string error;
    for (auto _ : state) {
        if (!EncodeDds({face.get()}, options, bytes, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["workers"] = workers;
}
// range(1) 0: every usable core.
BENCHMARK(DdsExport)
    ->Args({1, 1, 0})->Args({1, 0, 0})->Args({3, 1, 0})->Args({3, 0, 0})->Args({1, 0, 1})->Args({3, 0, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<uint8_t>& Bc3File() {
    static const std::vector<uint8_t> bytes = [] {
        const auto face = TexturePicture(4);
        SDdsWriteOptions options;
        options.format = DdsFormat::BC3;
        std::vector<uint8_t> out;
        std::string error;
        EncodeDds({face.get()}, options, out, error);
        return out;
    }();
    return bytes;
}

// The same picture as BC3 decodes it, so that both readers make the same pixels.
const std::vector<uint8_t>& PngFile() {
    static const std::vector<uint8_t> bytes = [] {
        CImage decoded;
        ReadDdsMemory(Bc3File().data(), Bc3File().size(), decoded);
        const std::string path = "/tmp/pelmora_bench_dds_" + std::to_string(::getpid()) + ".png";
        std::string error;
        std::vector<uint8_t> out;
        if (SavePng(decoded, path, error)) ReadPictureFile(path, out);
        std::remove(path.c_str());
        return out;
    }();
    return bytes;
}

void DdsImportBc3(benchmark::State& state) {
    const std::vector<uint8_t>& file = Bc3File();
    for (auto _ : state) {
        CImage image;
        if (!ReadDdsMemory(file.data(), file.size(), image)) state.SkipWithError("DDS read failed");
        benchmark::DoNotOptimize(image.data);
    }
    state.counters["file_MiB"] = double(file.size()) / (1 << 20);
}
BENCHMARK(DdsImportBc3)->Unit(benchmark::kMillisecond)->UseRealTime();

void PngDecode(benchmark::State& state) {
    const std::vector<uint8_t>& file = PngFile();
    for (auto _ : state) {
        CImage image;
        if (!ReadPngMemory(file.data(), file.size(), image)) state.SkipWithError("PNG read failed");
        benchmark::DoNotOptimize(image.data);
    }
    state.counters["file_MiB"] = double(file.size()) / (1 << 20);
}
BENCHMARK(PngDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--against-nvcompress") return CompareWithNvcompress(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
