// The editor's load path, measured on the real main window (offscreen):
//   EditorLoad/<mode>        Reopen of a games archive until every texture is installed and the
//                            tree is filled, against CodecFloor/<mode>: the same face records
//                            decoded by a bare loop of the codec calls on one thread. The counter
//                            longest_gap_ms is the longest time the user-interface thread went
//                            without serving its event loop during the load.
//   EditorReopenBigTree      an archive of 10 000 one-face textures in 200 folders: Reopen until
//                            the tree is filled.
//   EditorRefreshTree        RefreshTree of that unchanged tree.
//   EditorFindFilter         one keystroke in the find box over that tree: "t", "te", ... "tex0123",
//                            then emptied, each with the window's layout and paint; the counter
//                            slowest_ms is the slowest keystroke.
//
//   bench_editor_load --archives=DIR [benchmark flags]
// DIR holds games-bz2.plq, games-sector.plq and games-auto.plq as bench_game_archive builds them
// (bench/document/build_game_archives.sh); missing ones are skipped. The big tree is built in DIR.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidgetItem>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/application.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/ui_services.h"
#include "silent_ui.h"
#include "app/view_state.h"
#include "app/views.h"
#include "document/document.h"
#include "codec/face_pack.h"
#include "codec/face_unpack.h"
#include "io/load_queue.h"
#include "list/heap_tuning.h"

namespace fs = std::filesystem;

namespace {

std::string archiveDir;

std::vector<std::vector<uint8_t>> ReadRecords(const std::string& path) {
    CDocument document;
    document.archiveFileName = path;
    Reopen(document);
    std::vector<std::vector<uint8_t>> records;
    for (uint32_t i = 0; i < document.loadState.loadQueue.count(); ++i) {
        const SResource& e = *document.loadState.loadQueue.at(i);
        for (uint32_t f = 0; f < e.faceCount; ++f) {
            std::vector<uint8_t> record(e.chunkSize[f]);
            document.faceFile.read(e.chunkOffset[f], record.data(), uint32_t(record.size()));
            records.push_back(std::move(record));
        }
    }
    return records;
}

void CodecFloor(benchmark::State& state, std::string path) {
    const auto records = ReadRecords(path);
    for (auto _ : state) {
        for (const auto& record : records) {
            std::unique_ptr<CImage> image;
            std::string detail;
            DecodeRecord(record.data(), uint32_t(record.size()), image, detail);
            benchmark::DoNotOptimize(image.get());
        }
    }
    state.counters["faces"] = double(records.size());
}

// Reopens `path` in `form` and runs the event loop until the load has ended. Returns the
// longest time between two turns of the loop (waiting for the next event included), in
// milliseconds; reading the tree before the load starts counts as one such turn.
double LoadInWindow(TForm1& form, const std::string& path) {
    form.doc().archiveFileName = path;
    form.doc().showContentAfterLoad = false;
    QElapsedTimer clock;
    clock.start();
    form.ReloadArchiveClick();
    qint64 last = clock.nsecsElapsed(), longest = last;
    while (form.doc().loadState.loadingFaces || form.Timer2->isActive()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
    return double(longest) / 1e6;
}

void EditorLoad(benchmark::State& state, std::string path) {
    ResetEditorState();
    TForm1 form("bench", {});
    double longestGap = 0;
    for (auto _ : state) longestGap = std::max(longestGap, LoadInWindow(form, path));
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["textures"] = double(form.doc().rootFolder.count() + form.doc().loadState.loadQueue.count());
    ResetEditorState();
}

std::string BigTreePath() { return archiveDir + "/editor-10000-textures.plq"; }

void BuildBigTree() {
    if (fs::exists(BigTreePath())) return;
    CTexFolder root;
    for (int i = 0; i < 10000; ++i) {
        char folder[16], name[16];
        std::snprintf(folder, sizeof folder, "dir%03d", i % 200);
        std::snprintf(name, sizeof name, "tex%05d", i);
        CTexture* t = root.findOrCreate(folder)->textures.findOrCreate(name);
        auto* image = new CImage(8, 8, 3);
        for (uint64_t b = 0; b < image->byteSize(); ++b) image->data[b] = uint8_t(b + i);
        PackFace(*t->appendFace(image), CompressionMode::None);
    }
    if (!WriteArchiveFile(BigTreePath(), root, "").saved) std::cerr << "cannot write " << BigTreePath() << "\n";
}

void EditorReopenBigTree(benchmark::State& state) {
    ResetEditorState();
    TForm1 form("bench", {});
    for (auto _ : state) LoadInWindow(form, BigTreePath());
    state.counters["tree_nodes"] = double(form.rootNode()->childCount());
    ResetEditorState();
}

void EditorRefreshTree(benchmark::State& state) {
    ResetEditorState();
    TForm1 form("bench", {});
    LoadInWindow(form, BigTreePath());
    for (int i = 0; i < form.rootNode()->childCount(); i += 2) form.rootNode()->child(i)->setExpanded(true);
    for (auto _ : state) form.RefreshTree();
    ResetEditorState();
}

void EditorFindFilter(benchmark::State& state) {
    ResetEditorState();
    TForm1 form("bench", {});
    form.show();
    LoadInWindow(form, BigTreePath());
    for (int i = 0; i < form.rootNode()->childCount(); i += 2) form.rootNode()->child(i)->setExpanded(true);
    form.TreeView1->setCurrentItem(form.rootNode()->child(1));
    form.SelectFromTree();
    QApplication::processEvents();
    const QStringList typed = {"t", "te", "tex", "tex0", "tex01", "tex012", "tex0123", "tex012", "tex01", ""};
    qsizetype next = 0;
    double slowest = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        form.FilterBox->setText(typed[next]);
        QApplication::processEvents();
        slowest = std::max(slowest, double(clock.nsecsElapsed()) / 1e6);
        next = (next + 1) % typed.size();
    }
    state.counters["slowest_ms"] = slowest;
    ResetEditorState();
}

}  // namespace

int main(int argc, char** argv) {
    TuneHeap();  // the heap the editor has
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--archives=", 0) == 0) archiveDir = arg.substr(11);
    }
    if (archiveDir.empty()) {
        std::cerr << "usage: bench_editor_load --archives=DIR [benchmark flags]\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    CSilentUi silent;
    SetUiServices(&silent);
    fs::create_directories(archiveDir);
    // The editor remembers the archives it opens; the benchmark's stay out of the user's list.
    SetSettingsFile(QString::fromStdString(archiveDir + "/bench-settings.ini"));
    for (const char* mode : {"bz2", "sector", "auto"}) {
        const std::string path = archiveDir + "/games-" + mode + ".plq";
        if (!fs::exists(path)) {
            std::cerr << "skipping " << path << " (run bench/document/build_game_archives.sh first)\n";
            continue;
        }
        benchmark::RegisterBenchmark((std::string("CodecFloor/") + mode).c_str(), CodecFloor, path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("EditorLoad/") + mode).c_str(), EditorLoad, path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    BuildBigTree();
    benchmark::RegisterBenchmark("EditorReopenBigTree", EditorReopenBigTree)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("EditorRefreshTree", EditorRefreshTree)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("EditorFindFilter", EditorFindFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetUiServices(nullptr);
    return 0;
}
