// The editor's memory after loading an archive through its main window (offscreen): resident
// memory before and after the load, against what the archive's faces hold (pixels and packed
// records). The program starts with the heap the editor starts with. One archive per run, so
// that nothing of an earlier load is counted:
//
//   for a in DIR/games-sector.plq DIR/games-bz2.plq DIR/games-auto.plq DIR/editor-10000-textures.plq; do
//       build-bench/bench/bench_load_memory "$a"; done
//
//   build-bench/bench/bench_load_memory --core ARCHIVE   (the core's load alone, as plq's)
//
// Printed: textures, faces, pixel and record bytes, resident memory after the load against the
// goal 1.2 x (pixels + records) + 60 MiB, the bookkeeping: what the load added to the bytes in
// use beyond the faces' bytes (texture, face and picture objects, allocation headers, blocks
// rounded to pages, and in the editor the tree's items), and the face memory's regions.
#include <malloc.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "app/application.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/ui_services.h"
#include "silent_ui.h"
#include "document/document.h"
#include "io/load_queue.h"
#include "list/face_memory.h"
#include "list/heap_tuning.h"
#include "model/folder.h"

namespace {

// Bytes handed out: the heap's small blocks and those it maps on their own, and the blocks in
// face memory, which holds the larger faces' pixels and records outside the heap.
size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd + FaceMemoryUse().blockBytes;
}

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct SFaceBytes {
    uint64_t textures = 0, faces = 0, pixels = 0, records = 0;
};

void Count(const CTexFolder& folder, SFaceBytes& out) {
    for (uint32_t i = 0; i < folder.textures.count(); ++i) {
        const CTexture& t = *folder.textures.at(i);
        ++out.textures;
        for (uint32_t f = 0; f < t.faceCount; ++f) {
            ++out.faces;
            if (t.faces[f].image) out.pixels += t.faces[f].image->byteSize();
            out.records += t.faces[f].packedSize;
        }
    }
    for (uint32_t i = 0; i < folder.count(); ++i) Count(*folder.at(i), out);
}

}  // namespace

int main(int argc, char** argv) {
    TuneHeap();  // the heap the editor has
    const bool coreOnly = argc == 3 && std::string(argv[1]) == "--core";
    if (argc != 2 && !coreOnly) {
        std::cerr << "usage: bench_load_memory [--core] ARCHIVE\n";
        return 2;
    }
    const std::string path = argv[argc - 1];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    CSilentUi silent;
    SetUiServices(&silent);
    SetSettingsFile(QString::fromStdString(path + ".bench-settings.ini"));
    ResetEditorState();
    TForm1 form("bench", {});
    form.show();
    QApplication::processEvents();
    const double before = ResidentMiB();
    const size_t heldBefore = HeapInUse();

    CDocument& document = form.doc();
    document.archiveFileName = path;
    document.showContentAfterLoad = false;
    if (coreOnly) {
        if (Reopen(document) == ReopenResult::Loading) FinishLoad(document);
    } else {
        form.ReloadArchiveClick();
        while (document.loadState.loadingFaces || form.Timer2->isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    }
    const double after = ResidentMiB();
    const size_t heldAfter = HeapInUse();

    SFaceBytes bytes;
    Count(document.rootFolder, bytes);
    const double faceMiB = double(bytes.pixels + bytes.records) / (1024.0 * 1024.0);
    std::printf("%s%s\n  textures %llu, faces %llu, pixels %.1f MiB, records %.1f MiB\n", path.c_str(),
                coreOnly ? " (core)" : " (editor)", (unsigned long long)bytes.textures, (unsigned long long)bytes.faces,
                double(bytes.pixels) / (1024.0 * 1024.0), double(bytes.records) / (1024.0 * 1024.0));
    std::printf("  resident before the load %.1f MiB, after %.1f MiB (goal at most %.1f MiB)\n", before, after,
                1.2 * faceMiB + 60.0);
    const double heldMiB = double(heldAfter - heldBefore) / (1024.0 * 1024.0);
    std::printf("  heap in use grew %.2f MiB: bookkeeping beyond the faces' bytes %.2f MiB (%.0f bytes a texture)\n",
                heldMiB, heldMiB - faceMiB, (heldMiB - faceMiB) * 1024.0 * 1024.0 / double(bytes.textures ? bytes.textures : 1));
    const SFaceMemoryUse regions = FaceMemoryUse();
    std::printf("  face memory: %zu regions, %.1f MiB mapped, %.1f MiB of it in %zu blocks\n", regions.regions,
                double(regions.mappedBytes) / (1024.0 * 1024.0), double(regions.blockBytes) / (1024.0 * 1024.0),
                regions.blocks);
    ResetEditorState();
    SetUiServices(nullptr);
    return 0;
}
