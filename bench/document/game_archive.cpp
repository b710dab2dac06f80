// Opening and unpacking a large archive: `plq verify` on archives built from the textures of two
// games (every PNG below the given directories), against two anchors measured in the same run:
//   codec floor  the same face records decoded by a bare loop of the codec calls
//   png decode   the original PNG files decoded with libpng
// Also reports the peak memory of `plq verify` against the archive's unpacked pixel bytes, and
// times `plq repack --mode bz2` of the BZ2 archive on every core against the same command held to
// one core with `taskset -c 0`, checking that both write the same bytes.
//
//   bench_game_archive --plq=PATH --archives=DIR PICTURE_DIR... [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "document/document.h"
#include "model/names.h"
#include "codec/face_pack.h"
#include "codec/face_unpack.h"
#include "io/load_queue.h"
#include "pictures/image_loader.h"
#include "imaging/resample.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

std::string plqPath, archiveDir;
std::vector<std::string> pictures;

struct SModeArchive {
    const char* name;
    CompressionMode mode;
    std::string path;
    std::vector<std::vector<uint8_t>> records;  // every face record, read once
    uint64_t pixelBytes = 0;
};
std::vector<SModeArchive> archives = {{"bz2", CompressionMode::BZ2, {}, {}, 0},
                                      {"sector", CompressionMode::Sector, {}, {}, 0},
                                      {"auto", CompressionMode::Auto, {}, {}, 0}};

uint32_t NextPow2AtLeast64(uint32_t v) {
    uint32_t p = 64;
    while (p < v) p <<= 1;
    return p;
}

// Builds the archive of one mode as the editor's picture import would: sides brought to the
// proposed powers of two, the name from the file name, folders mirroring the directories.
void BuildArchive(const SModeArchive& a) {
    CTexFolder root;
    uint32_t skipped = 0;
    for (const std::string& picture : pictures) {
        std::unique_ptr<CImage> image(LoadNewImage(picture));
        if (!image) {
            ++skipped;
            continue;
        }
        resample(*image, NextPow2AtLeast64(image->width), NextPow2AtLeast64(image->height));
        if (image->byteSize() > PayloadCapacity) {
            ++skipped;
            continue;
        }
        CTexFolder* folder = &root;
        for (const auto& part : fs::relative(fs::path(picture).parent_path(), "/usr/share/games"))
            folder = folder->findOrCreate(CutName(part.string()));
        const auto name = FirstFreeName(CutName(fs::path(picture).stem().string()),
                                        [&](const std::string& n) { return folder->textures.find(n) != nullptr; });
        if (!name) {
            ++skipped;
            continue;
        }
        CTexture* t = folder->textures.findOrCreate(*name);
        PackFace(*t->appendFace(image.release()), a.mode);
    }
    if (!WriteArchiveFile(a.path, root, "benchmark archive").saved) {
        std::cerr << "cannot write " << a.path << "\n";
        std::exit(1);
    }
    std::cerr << "built " << a.path << " (" << skipped << " pictures skipped)\n";
}

void LoadRecords(SModeArchive& a) {
    CDocument document;
    document.archiveFileName = a.path;
    Reopen(document);
    for (uint32_t i = 0; i < document.loadState.loadQueue.count(); ++i) {
        const SResource& e = *document.loadState.loadQueue.at(i);
        for (uint32_t f = 0; f < e.faceCount; ++f) {
            std::vector<uint8_t> record(e.chunkSize[f]);
            document.faceFile.read(e.chunkOffset[f], record.data(), uint32_t(record.size()));
            a.pixelBytes += SFaceHeader::read(record.data()).rawSize();
            a.records.push_back(std::move(record));
        }
    }
}

void CodecFloor(benchmark::State& state, SModeArchive* a) {
    for (auto _ : state) {
        for (const auto& record : a->records) {
            std::unique_ptr<CImage> image;
            std::string detail;
            DecodeRecord(record.data(), uint32_t(record.size()), image, detail);
            benchmark::DoNotOptimize(image.get());
        }
    }
    state.counters["MB_pixels"] = double(a->pixelBytes) / 1e6;
}

// Runs a program with its output sent to /dev/null; its exit status, or -1 when it could not be
// started or did not exit.
int RunQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Times `plq verify` spawned straight from here, as a script runs it. Its peak memory comes from
// one more run through GNU time, which forks it from its own small process: a child spawned from
// this (large) benchmark process would inherit our resident size in its peak, and timing through
// GNU time would add that program's own start to every run.
void PlqVerify(benchmark::State& state, SModeArchive* a) {
    for (auto _ : state) {
        const int status = RunQuietly({plqPath, "verify", a->path});
        if (status < 0) {
            state.SkipWithError("cannot start plq");
            return;
        }
        if (status != 0) state.SkipWithError("plq verify failed");
    }
    const std::string report = archiveDir + "/peak.txt";
    if (RunQuietly({"/usr/bin/time", "-f", "%M", "-o", report, plqPath, "verify", a->path}) < 0) {
        state.SkipWithError("cannot start /usr/bin/time (package time)");
        return;
    }
    std::ifstream in(report);
    long peakKiB = 0;
    in >> peakKiB;
    state.counters["peak_MB"] = double(peakKiB) * 1024 / 1e6;
    state.counters["peak_per_pixel_bytes"] = double(peakKiB) * 1024 / double(a->pixelBytes);
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `plq repack --mode bz2` of a copy of the BZ2 archive (unpack every face, pack it again, save),
// on every core or, with oneCore, held to core 0 by taskset. Both must write the same bytes.
void PlqRepackBz2(benchmark::State& state, bool oneCore) {
    const std::string source = archives[0].path, copy = archiveDir + (oneCore ? "/repack-one.plq" : "/repack-all.plq");
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        std::vector<std::string> args = {plqPath, "repack", copy, "--mode", "bz2"};
        if (oneCore) args.insert(args.begin(), {"taskset", "-c", "0"});
        if (RunQuietly(args) != 0) {
            state.SkipWithError(oneCore ? "taskset -c 0 plq repack failed" : "plq repack failed");
            return;
        }
    }
    const std::string other = archiveDir + (oneCore ? "/repack-all.plq" : "/repack-one.plq");
    if (fs::exists(other)) state.counters["same_bytes_as_other_run"] = FileBytes(copy) == FileBytes(other) ? 1 : 0;
}

void PngDecode(benchmark::State& state) {
    uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::string& picture : pictures) {
            std::unique_ptr<CImage> image(LoadNewImage(picture));
            if (image) bytes += image->byteSize();
        }
    }
    state.counters["MB_pixels"] = double(bytes) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> dirs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--plq=", 0) == 0)
            plqPath = arg.substr(6);
        else if (arg.rfind("--archives=", 0) == 0)
            archiveDir = arg.substr(11);
        else
            dirs.push_back(arg);
    }
    if (plqPath.empty() || archiveDir.empty() || dirs.empty()) {
        std::cerr << "usage: bench_game_archive --plq=PATH --archives=DIR PICTURE_DIR...\n";
        return 2;
    }
    uint64_t pngBytes = 0;
    for (const std::string& d : dirs)
        for (const auto& e : fs::recursive_directory_iterator(d))
            if (e.is_regular_file() && e.path().extension() == ".png") {
                pictures.push_back(e.path().string());
                pngBytes += e.file_size();
            }
    std::sort(pictures.begin(), pictures.end());
    fs::create_directories(archiveDir);
    std::cerr << pictures.size() << " PNG files, " << pngBytes << " bytes\n";
    for (SModeArchive& a : archives) {
        a.path = archiveDir + "/games-" + a.name + ".plq";
        if (!fs::exists(a.path)) BuildArchive(a);
        LoadRecords(a);
        std::cerr << a.name << ": " << fs::file_size(a.path) << " bytes, " << a.records.size() << " faces, "
                  << a.pixelBytes << " pixel bytes\n";
        benchmark::RegisterBenchmark((std::string("CodecFloor/") + a.name).c_str(), CodecFloor, &a)->Unit(benchmark::kMillisecond);
        // The work happens in a child process: iterate by wall-clock time, not by our own CPU time.
        benchmark::RegisterBenchmark((std::string("PlqVerify/") + a.name).c_str(), PlqVerify, &a)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (bool oneCore : {true, false})
        benchmark::RegisterBenchmark(oneCore ? "PlqRepackBz2/one_core" : "PlqRepackBz2/all_cores", PlqRepackBz2, oneCore)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    benchmark::RegisterBenchmark("PngDecode/libpng", PngDecode)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
