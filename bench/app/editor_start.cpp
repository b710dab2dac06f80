// What a person waits for when the editor is started on an archive: from the process start until
// the loaded tree is shown, against `plq verify` of the same archive, each in a process of its
// own (so that nothing of an earlier run's memory is reused):
//   EditorStart/<mode>   this program started again as the editor is, with the archive as its
//                        argument (the same start-up, the same main window offscreen); the time
//                        runs from just before the process is spawned until the child has
//                        painted the tree after its load. The counter longest_gap_ms is the
//                        longest time the child's user-interface thread went without serving its
//                        event loop from the first turn of the loop to the end of the load.
//   PlqVerify/<mode>     `plq verify ARCHIVE`, spawned the same way.
//
//   bench_editor_start --plq=PATH --archives=DIR [benchmark flags]
// DIR holds games-bz2.plq, games-sector.plq and games-auto.plq (bench/document/build_game_archives.sh).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line_open.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/ui_services.h"
#include "silent_ui.h"
#include "document/document.h"
#include "io/load_queue.h"
#include "list/heap_tuning.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

std::string selfPath, plqPath, archiveDir;

int64_t MonotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Runs `args` with its output read back; the exit status, or -1 when it could not be started.
int Run(std::vector<std::string> args, std::string& output) {
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (started != 0) {
        close(pipeEnds[0]);
        return -1;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void EditorStart(benchmark::State& state, std::string archive) {
    double longestGap = 0;
    for (auto _ : state) {
        const int64_t spawned = MonotonicNs();
        std::string output;
        if (Run({selfPath, "--child", archive}, output) != 0) {
            state.SkipWithError("the editor's run failed");
            return;
        }
        long long shownNs = 0;
        double gap = 0;
        if (std::sscanf(output.c_str(), "shown %lld gap %lf", &shownNs, &gap) != 2) {
            state.SkipWithError("the editor's run said nothing");
            return;
        }
        state.SetIterationTime(double(shownNs - spawned) / 1e9);
        longestGap = std::max(longestGap, gap);
    }
    state.counters["longest_gap_ms"] = longestGap;
}

void PlqVerify(benchmark::State& state, std::string archive) {
    for (auto _ : state) {
        const int64_t spawned = MonotonicNs();
        std::string output;
        if (Run({plqPath, "verify", archive}, output) != 0) {
            state.SkipWithError("plq verify failed");
            return;
        }
        state.SetIterationTime(double(MonotonicNs() - spawned) / 1e9);
    }
}

// The child: the editor's own start (see app/main.cpp) on `archive`, until the tree is painted.
int EditorChild(int argc, char** argv, const std::string& archive) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the editor does, the load starts before the toolkit.
    std::unique_ptr<SCommandLineOpen> open = StartCommandLineOpen(std::vector<std::string>{archive});
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    CSilentUi silent;
    SetUiServices(&silent);
    SetSettingsFile(QString::fromStdString(archive + ".bench-settings.ini"));
    TForm1 window("bench", {archive}, nullptr, std::move(open));
    window.show();
    // The window takes the load over on its first timer; serve the loop until it has ended.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    bool started = false;
    while (!started || window.doc().loadState.loadingFaces || window.Timer2->isActive()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        started = started || window.doc().loadState.loadingFaces;
    }
    window.repaint();  // the tree as the person sees it
    std::printf("shown %lld gap %.3f\n", (long long)MonotonicNs(), double(longest) / 1e6);
    std::fflush(stdout);
    SetUiServices(nullptr);
    (void)argc;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") {
        TuneHeap();  // as the editor starts
        return EditorChild(argc, argv, argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    selfPath = fs::canonical("/proc/self/exe").string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--archives=", 0) == 0) archiveDir = arg.substr(11);
        if (arg.rfind("--plq=", 0) == 0) plqPath = arg.substr(6);
    }
    if (archiveDir.empty() || plqPath.empty()) {
        std::cerr << "usage: bench_editor_start --plq=PATH --archives=DIR [benchmark flags]\n";
        return 2;
    }
    for (const char* mode : {"sector", "bz2", "auto"}) {
        const std::string path = archiveDir + "/games-" + mode + ".plq";
        if (!fs::exists(path)) {
            std::cerr << "skipping " << path << " (run bench/document/build_game_archives.sh first)\n";
            continue;
        }
        benchmark::RegisterBenchmark((std::string("EditorStart/") + mode).c_str(), EditorStart, path)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((std::string("PlqVerify/") + mode).c_str(), PlqVerify, path)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
