// PackFace in Auto, Sector and BZ2 modes on 1024 x 1024 x 3 and 2048 x 2048 x 4 faces, against
// one call of bzip2 alone on the same pixel bytes. Auto runs its Sector and bzip2 trials on two
// threads, so these benchmarks report wall-clock time.
//
//   cmake -S . -B build-codec-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_BENCH=ON
//   cmake --build build-codec-bench --target bench_pack_face
//   build-codec-bench/bench/bench_pack_face --benchmark_min_time=0.1
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "codec/bz2.h"
#include "codec/face_pack.h"
#include "sector_images.h"

using bench_faces::Kind;

namespace {

// The face is built on the first request for a kind, side and channel count, and later calls get
// the same object, so benchmarks of one shape compress identical pixels. The map keeps ownership
// until the program ends, so callers borrow the reference and must not free it.
CImage& Face(Kind kind, uint32_t side, uint8_t channels) {
    static std::map<std::tuple<int, uint32_t, uint8_t>, std::unique_ptr<CImage>> cache;
    auto& slot = cache[{int(kind), side, channels}];
    if (!slot) slot = bench_faces::MakeFace(kind, side, channels);
    return *slot;
}

// Call it after the timed loop, when the iteration count is final. The ratio is packed over raw
// bytes: a 1024 x 1024 x 3 face has 3145728 raw bytes, so a packed size of 1572864 gives 0.5.
void Label(benchmark::State& state, Kind kind, uint32_t side, uint8_t channels, uint64_t packedBytes) {
    const uint64_t raw = uint64_t(side) * side * channels;
    state.SetLabel(std::string(bench_faces::KindName(kind)) + " " + std::to_string(side) + "x" + std::to_string(side) +
                   "x" + std::to_string(channels));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
    state.counters["ratio"] = double(packedBytes) / double(raw);
}

void BM_PackFace(benchmark::State& state, CompressionMode mode, Kind kind, uint32_t side, uint8_t channels) {
    SFace face;
    face.image = &Face(kind, side, channels);
    for (auto _ : state) {
        if (!PackFace(face, mode)) state.SkipWithError("face refused");
        benchmark::DoNotOptimize(face.packed);
    }
    // The method bits sit in byte 7 of the packed record, so an Auto run reports the method its
    // last record carries; -1 means there is no record.
    state.counters["method"] = face.packed ? face.packed[7] & MethodMask : -1;
    Label(state, kind, side, channels, face.packedSize);
    // The record goes only after Label has read packedSize.
    face.setPacked(nullptr, 0);
    face.image = nullptr;  // owned by the cache
}

void BM_Bz2Alone(benchmark::State& state, Kind kind, uint32_t side, uint8_t channels) {
    const CImage& image = Face(kind, side, channels);
    std::vector<uint8_t> out(PayloadCapacity + PayloadCapacity / 8);
    uint32_t length = 0;
    for (auto _ : state) {
        // The length goes in as the buffer's room and comes back as the compressed size, so it is
        // reset for each pass; otherwise the second pass would be offered only the first one's
        // output size.
        length = uint32_t(out.size());
        Bz2Compress(image.data, uint32_t(image.byteSize()), out.data(), length);
        benchmark::DoNotOptimize(out.data());
    }
    Label(state, kind, side, channels, length);
}

// Registers 16 benchmarks: two kinds, two shapes, and for each pair three PackFace modes plus
// bzip2 alone. Names end in kind, side and channels, such as 1024x3, so a filter can pick one
// shape.
void RegisterAll() {
    const struct {
        uint32_t side;
        uint8_t channels;
    } shapes[] = {{1024, 3}, {2048, 4}};
    for (Kind kind : {Kind::Photo, Kind::FewColours})
        for (const auto& shape : shapes) {
            const std::string suffix = std::string("/") + bench_faces::KindName(kind) + "/" + std::to_string(shape.side) +
                                       "x" + std::to_string(shape.channels);
            const std::pair<const char*, CompressionMode> modes[] = {
                {"PackFaceAuto", CompressionMode::Auto},
                {"PackFaceSector", CompressionMode::Sector},
                {"PackFaceBZ2", CompressionMode::BZ2}};
            for (const auto& [name, mode] : modes)
                benchmark::RegisterBenchmark((name + suffix).c_str(), BM_PackFace, mode, kind, shape.side, shape.channels)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            benchmark::RegisterBenchmark(("Bz2Alone" + suffix).c_str(), BM_Bz2Alone, kind, shape.side, shape.channels)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
}

}  // namespace

int main(int argc, char** argv) {
    // Registration has to precede the run, which covers only benchmarks already registered.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
