// Importing whole directories of pictures: `plq add --rename` of every picture below the given
// directories into a new archive, against an anchor measured in the same run: the same files
// decoded by their libraries (libpng for PNG) with their pixels compressed by bzip2, in one loop
// and one thread, as the least any import of them must do.
//
//   bench_picture_import --plq=PATH --scratch=DIR PICTURE_DIR... [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "codec/bz2.h"
#include "pictures/image_loader.h"
#include "pictures/import_walk.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

std::string plqPath, scratchDir;
std::vector<std::string> directories;
std::vector<std::string> pictures;

// Runs plq with its output thrown away; false when it fails.
bool RunPlqQuietly(std::vector<std::string> args) {
    args.insert(args.begin(), plqPath);
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PlqAddRename(benchmark::State& state) {
    const std::string archive = scratchDir + "/imported.plq";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(archive);
        if (!RunPlqQuietly({"new", archive})) state.SkipWithError("plq new failed");
        state.ResumeTiming();
        std::vector<std::string> args = {"add", "--rename", "--quiet", archive};
        args.insert(args.end(), directories.begin(), directories.end());
        if (!RunPlqQuietly(args)) state.SkipWithError("plq add failed");
    }
    state.counters["files"] = double(pictures.size());
    state.counters["archive_MB"] = fs::exists(archive) ? double(fs::file_size(archive)) / 1e6 : 0;
}

void DecodeAndBzip2(benchmark::State& state) {
    uint64_t pixelBytes = 0, compressed = 0;
    std::vector<uint8_t> out;
    for (auto _ : state) {
        pixelBytes = compressed = 0;
        for (const std::string& picture : pictures) {
            std::unique_ptr<CImage> image(LoadNewImage(picture));
            if (!image) continue;
            const uint32_t size = uint32_t(image->byteSize());
            out.resize(size + size / 100 + 600);
            uint32_t length = uint32_t(out.size());
            Bz2Compress(image->data, size, out.data(), length);
            pixelBytes += size;
            compressed += length;
        }
    }
    state.counters["MB_pixels"] = double(pixelBytes) / 1e6;
    state.counters["MB_bzip2"] = double(compressed) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--plq=", 0) == 0)
            plqPath = arg.substr(6);
        else if (arg.rfind("--scratch=", 0) == 0)
            scratchDir = arg.substr(10);
        else
            directories.push_back(arg);
    }
    if (plqPath.empty() || scratchDir.empty() || directories.empty()) {
        std::cerr << "usage: bench_picture_import --plq=PATH --scratch=DIR PICTURE_DIR...\n";
        return 2;
    }
    // The pictures plq add takes from the directories (texture files aside).
    for (const std::string& d : directories) {
        std::vector<SImportFile> files;
        std::vector<SImportSkip> skipped;
        std::string error;
        if (!ListImportDirectory(d, files, skipped, error)) {
            std::cerr << error << "\n";
            return 2;
        }
        for (const SImportFile& f : files)
            if (f.picture) pictures.push_back(f.path);
    }
    fs::create_directories(scratchDir);
    std::cerr << pictures.size() << " pictures\n";
    benchmark::RegisterBenchmark("PlqAddRename", PlqAddRename)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("DecodeAndBzip2", DecodeAndBzip2)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
