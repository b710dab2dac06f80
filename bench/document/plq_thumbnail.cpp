// The thumbnail of an archive as a file manager asks for it: the whole `plq thumbnail ARCHIVE
// OUT.png --size 256` process, on the game archives that bench/document/build_game_archives.sh
// builds (games-bz2.plq, games-sector.plq, games-auto.plq), against the same work in this process
// (the tree read, the first faces unpacked, the grid drawn and written). The goal is 200 ms for
// the whole process.
//
//   bench_plq_thumbnail --plq=PATH --archives=DIR [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <iostream>

#include "document/document.h"
#include "document/first_faces.h"
#include "imaging/thumbnail.h"
#include "pictures/png_writer.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

std::string plqPath, archiveDir;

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
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PlqThumbnail(benchmark::State& state, std::string archive) {
    const std::string out = archiveDir + "/thumbnail.png";
    for (auto _ : state)
        if (RunQuietly({plqPath, "thumbnail", archive, out, "--size", "256"}) != 0) {
            state.SkipWithError("plq thumbnail failed");
            return;
        }
}

void InProcess(benchmark::State& state, std::string archive) {
    const std::string out = archiveDir + "/thumbnail-in-process.png";
    for (auto _ : state) {
        CDocument document;
        document.archiveFileName = archive;
        Reopen(document);
        std::vector<std::string> skipped;
        const std::vector<SFirstFace> faces = UnpackFirstFaces(document, ThumbnailFaces, skipped);
        std::vector<const CImage*> images;
        for (const SFirstFace& f : faces) images.push_back(f.image.get());
        CImage picture;
        std::string error;
        if (!DrawThumbnail(images, 256, picture) || !SavePng(picture, out, error)) {
            state.SkipWithError("no thumbnail");
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--plq=", 0) == 0) plqPath = arg.substr(6);
        if (arg.rfind("--archives=", 0) == 0) archiveDir = arg.substr(11);
    }
    if (plqPath.empty() || archiveDir.empty()) {
        std::cerr << "usage: bench_plq_thumbnail --plq=PATH --archives=DIR (run bench/document/build_game_archives.sh "
                     "first: it builds DIR/games-*.plq)\n";
        return 2;
    }
    int found = 0;
    for (const char* mode : {"bz2", "sector", "auto"}) {
        const std::string archive = archiveDir + "/games-" + mode + ".plq";
        if (!fs::exists(archive)) continue;
        ++found;
        // The work happens in a child process: iterate by wall-clock time.
        benchmark::RegisterBenchmark((std::string("PlqThumbnail/") + mode).c_str(), PlqThumbnail, archive)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("InProcess/") + mode).c_str(), InProcess, archive)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    if (!found) {
        std::cerr << "no games-*.plq in " << archiveDir << ": run bench/document/build_game_archives.sh first\n";
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
