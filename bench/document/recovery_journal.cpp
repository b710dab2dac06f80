// What the recovery journal costs the user-interface thread: a rename and a rotation of a
// 2048 x 2048 face with the journal off (0) and on (1), and the longest a rename takes while the
// writer thread is busy with the rotations' records (max_gap_ms; the goal is under 50 ms).
// The journal's own writing runs on its thread; journal_mb_per_step says how much it writes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "codec/face_pack.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/recovery.h"
#include "imaging/face_transforms.h"

namespace {

namespace fs = std::filesystem;

std::string Store() { return (fs::temp_directory_path() / ("pelmora-bench-journal-" + std::to_string(::getpid()))).string(); }

// A new archive of `textures` small textures and one texture "big" of one side x side face.
void Build(CDocument& document, uint32_t textures, uint32_t side) {
    NewArchive(document, (fs::temp_directory_path() / "pelmora-bench-journal.plq").string());
    document.compressionMode = CompressionMode::None;  // the pixel work stays small beside the journal's
    CTexture source;
    for (uint32_t i = 0; i < textures; ++i) {
        CTexture one;
        PackFace(*one.appendFace(new CImage(8, 8, 4)), document.compressionMode);
        AppendFaces(document, document.rootFolder, "t" + std::to_string(i), one);
    }
    auto* image = new CImage(side, side, 4);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t(i * 2654435761u >> 13);
    PackFace(*source.appendFace(image), document.compressionMode);
    AppendFaces(document, document.rootFolder, "big", source);
}

void Journal(CDocument& document, bool on) {
    if (on) EnableRecovery(document, {Store(), std::chrono::milliseconds(500), {}, {}, {}});
    else DisableRecovery(document);
}

void Finish(CDocument& document, benchmark::State& state, bool on) {
    if (on) FlushRecovery(document);
    DisableRecovery(document);
    fs::remove_all(Store());
    (void)state;
}

void BM_Rename(benchmark::State& state) {
    const bool on = state.range(0) != 0;
    CDocument document;
    Build(document, 1000, 64);
    Journal(document, on);
    CTexture* t = document.rootFolder.textures.find("t0");
    bool flip = false;
    for (auto _ : state) {
        RenameTexture(document, document.rootFolder, *t, (flip = !flip) ? "renamed" : "t0", 1);
    }
    Finish(document, state, on);
}
BENCHMARK(BM_Rename)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Rotate2048(benchmark::State& state) {
    const bool on = state.range(0) != 0;
    CDocument document;
    Build(document, 10, 2048);
    Journal(document, on);
    CTexture* big = document.rootFolder.textures.find("big");
    for (auto _ : state) {
        ChangeFaces(document, "Rotate", *big, [&] { rotateFace(*big, 0, true, document.compressionMode); });
    }
    state.counters["journal_mb_per_step"] = on ? double(big->faces[0].packedSize) / (1 << 20) : 0.0;
    Finish(document, state, on);
}
BENCHMARK(BM_Rotate2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);

// Renames while the writer thread writes and syncs the 16 MiB records of rotations: the
// user-interface thread never waits for it.
void BM_UiGapWhileWriting(benchmark::State& state) {
    CDocument document;
    Build(document, 1000, 2048);
    Journal(document, true);
    CTexture* big = document.rootFolder.textures.find("big");
    CTexture* t = document.rootFolder.textures.find("t0");
    double longest = 0;
    bool flip = false;
    for (auto _ : state) {
        ChangeFaces(document, "Rotate", *big, [&] { rotateFace(*big, 0, true, document.compressionMode); });
        for (int i = 0; i < 50; ++i) {
            const auto start = std::chrono::steady_clock::now();
            RenameTexture(document, document.rootFolder, *t, (flip = !flip) ? "renamed" : "t0", 1);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (ms > longest) longest = ms;
            usleep(2000);
        }
    }
    state.counters["max_gap_ms"] = longest;
    Finish(document, state, true);
}
BENCHMARK(BM_UiGapWhileWriting)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
