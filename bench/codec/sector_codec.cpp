// Sector encode (with the full level search) and decode against libpng's encode (default zlib
// level) and decode of the same pixels, for three kinds of face at 64, 256, 1024 and 2048 pixels a
// side, 3 bytes per pixel. Both run with the heap settings the programs have (list/heap_tuning.h).
//
//   cmake -S . -B build-codec-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_BENCH=ON
//   cmake --build build-codec-bench --target bench_sector_codec
//   build-codec-bench/bench/bench_sector_codec --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// After the usual report it prints, for each kind and side, the times in microseconds and the
// ratios Sector encode / libpng encode and libpng decode / Sector decode.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "codec/sector.h"
#include "list/heap_tuning.h"
#include "list/messages.h"
#include "sector_images.h"

using bench_faces::Kind;

namespace {

constexpr uint32_t Capacity = 1u << 25;  // a gradient's payload exceeds 16 MiB; give it room

const CImage& Face(Kind kind, uint32_t side) {
    static std::map<std::pair<int, uint32_t>, std::unique_ptr<CImage>> cache;
    auto& slot = cache[{int(kind), side}];
    if (!slot) slot = bench_faces::MakeFace(kind, side, 3);
    return *slot;
}

// --- libpng through memory buffers ---

struct SPngSink {
    std::vector<uint8_t> bytes;
};
struct SPngSource {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<SPngSink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + length);
}
void PngFlush(png_structp) {}
void PngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<SPngSource*>(png_get_io_ptr(png));
    if (source->position + length > source->bytes->size()) png_error(png, "read past the end");
    std::memcpy(data, source->bytes->data() + source->position, length);
    source->position += length;
}

std::vector<png_bytep> Rows(const CImage& image) {
    std::vector<png_bytep> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y) rows[y] = image.pixel(0, y);
    return rows;
}

std::vector<uint8_t> PngEncode(const CImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    SPngSink sink;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    auto rows = Rows(image);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::move(sink.bytes);
}

bool PngDecode(const std::vector<uint8_t>& bytes, CImage& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    SPngSource source{&bytes, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != image.width || png_get_image_height(png, info) != image.height)
        png_error(png, "unexpected shape");
    auto rows = Rows(image);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// --- benchmarks ---

void SetUp(benchmark::State& state, Kind kind, uint32_t side, uint64_t compressedBytes) {
    state.SetLabel(std::string(bench_faces::KindName(kind)) + " " + std::to_string(side));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(side) * side * 3);
    state.counters["ratio"] = double(compressedBytes) / (double(side) * side * 3);
}

void BM_SectorEncode(benchmark::State& state, Kind kind, uint32_t side) {
    const CImage& face = Face(kind, side);
    std::vector<uint8_t> out(Capacity);
    uint32_t length = 0;
    for (auto _ : state) {
        length = CompressSector(face, out.data(), Capacity, true, 2);
        benchmark::DoNotOptimize(out.data());
    }
    if (length == SectorNotApplicable) state.SkipWithError("not applicable");
    SetUp(state, kind, side, length);
}

void BM_SectorDecode(benchmark::State& state, Kind kind, uint32_t side) {
    const CImage& face = Face(kind, side);
    std::vector<uint8_t> payload(Capacity);
    const uint32_t length = CompressSector(face, payload.data(), Capacity, true, 2);
    CImage back(side, side, 3);
    for (auto _ : state) {
        DecompressSector(back, payload.data(), length);
        benchmark::DoNotOptimize(back.data);
    }
    if (std::memcmp(back.data, face.data, size_t(face.byteSize())) != 0 || !RecordedMessages().empty())
        state.SkipWithError("round trip differs");
    SetUp(state, kind, side, length);
}

void BM_PngEncode(benchmark::State& state, Kind kind, uint32_t side) {
    const CImage& face = Face(kind, side);
    size_t length = 0;
    for (auto _ : state) {
        auto bytes = PngEncode(face);
        length = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    SetUp(state, kind, side, length);
}

void BM_PngDecode(benchmark::State& state, Kind kind, uint32_t side) {
    const CImage& face = Face(kind, side);
    const auto bytes = PngEncode(face);
    CImage back(side, side, 3);
    for (auto _ : state) {
        PngDecode(bytes, back);
        benchmark::DoNotOptimize(back.data);
    }
    if (std::memcmp(back.data, face.data, size_t(face.byteSize())) != 0) state.SkipWithError("png round trip differs");
    SetUp(state, kind, side, bytes.size());
}

void RegisterAll() {
    for (Kind kind : {Kind::FewColours, Kind::Photo, Kind::Gradient})
        for (uint32_t side : {64u, 256u, 1024u, 2048u}) {
            const std::string suffix = std::string("/") + bench_faces::KindName(kind) + "/" + std::to_string(side);
            using Fn = void (*)(benchmark::State&, Kind, uint32_t);
            const std::pair<const char*, Fn> runs[] = {{"SectorEncode", BM_SectorEncode},
                                                       {"PngEncode", BM_PngEncode},
                                                       {"SectorDecode", BM_SectorDecode},
                                                       {"PngDecode", BM_PngDecode}};
            for (const auto& [name, fn] : runs)
                benchmark::RegisterBenchmark((std::string(name) + suffix).c_str(), fn, kind, side)
                    ->Unit(benchmark::kMicrosecond);
        }
}

}  // namespace

// The console report, followed by the two ratios the codec is held to for each kind and side:
// Sector encode time over libpng's, and libpng's decode time over Sector's. Each time is the
// median of the repetitions when there are several, else the one measurement.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            SEntry& entry = times_[run.run_name.function_name];
            const bool median = run.aggregate_name == "median";
            if (run.aggregate_name.empty() ? !entry.median : median) {
                entry.time = run.GetAdjustedRealTime();
                entry.median = median;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-12s %5s %12s %12s %12s %12s %9s %9s\n", "kind", "side", "sector enc", "png enc",
                    "sector dec", "png dec", "enc/png", "png/dec");
        for (Kind kind : {Kind::FewColours, Kind::Photo, Kind::Gradient})
            for (uint32_t side : {64u, 256u, 1024u, 2048u}) {
                const std::string suffix = std::string("/") + bench_faces::KindName(kind) + "/" + std::to_string(side);
                const double se = time("SectorEncode" + suffix), pe = time("PngEncode" + suffix);
                const double sd = time("SectorDecode" + suffix), pd = time("PngDecode" + suffix);
                if (se <= 0 && sd <= 0) continue;  // filtered out
                std::printf("%-12s %5u %12.1f %12.1f %12.1f %12.1f %9.3f %9.2f\n", bench_faces::KindName(kind), side, se,
                            pe, sd, pd, pe > 0 ? se / pe : 0.0, sd > 0 ? pd / sd : 0.0);
            }
    }

private:
    struct SEntry {
        double time = 0;
        bool median = false;
    };
    double time(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second.time;
    }
    std::map<std::string, SEntry> times_;
};

int main(int argc, char** argv) {
    TuneHeap();  // the heap the editor and plq code faces in
    RegisterAll();
    // The summary goes with the console format only; json and csv reports stay as they are.
    bool console = true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) console = std::strcmp(argv[i] + 19, "console") == 0;
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    if (console)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
