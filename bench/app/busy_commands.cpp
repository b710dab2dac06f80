// How long the editor's window goes without serving its events while a long command runs on
// 2048 x 2048 faces. Each benchmark runs one command from its menu handler on the real main
// window (offscreen) with a 1 ms timer ticking on the user-interface thread; the counter
// longest_gap_ms is the longest time between two ticks (the goal is under 50 ms), the time is
// the whole command.
//
//   bench_busy_commands [--dir=DIR] [benchmark flags]
// DIR (default /tmp/pelmora-busy-bench) receives the test archive and pictures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidgetItem>
#include <filesystem>
#include <functional>
#include <iostream>

#include "app/application.h"
#include "app/main_window.h"
#include "app/normal_map_editor.h"
#include "app/settings.h"
#include "app/ui_services.h"
#include "app/view_state.h"
#include "app/views.h"
#include "codec/face_pack.h"
#include "document/document.h"
#include "document/history.h"
#include "model/folder.h"
#include "pictures/png_writer.h"

namespace fs = std::filesystem;

namespace {

std::string benchDir = "/tmp/pelmora-busy-bench";

std::string ArchivePath() { return benchDir + "/busy.plq"; }
std::string PicturePath() { return benchDir + "/picture.png"; }

// Answers every dialog so that the command goes ahead: the picture for open dialogs, OK (with
// the editor's own OK handler) for the normal-map editor. The question before a reopen is
// answered No, so every run starts from the archive as built.
class CGoAheadUi : public UiServices {
public:
    void message(const QString&, const QString&) override {}
    void error(const QString&) override {}
    UiAnswer ask(const QString&, const QString&, UiButtons) override { return UiAnswer::No; }
    std::optional<QString> openFile(const SFileDialog&) override { return QString::fromStdString(PicturePath()); }
    std::optional<QString> saveFile(const SFileDialog&) override { return std::nullopt; }
    std::optional<QString> prompt(const QString&, const QString&, const QString& text) override { return text + "x"; }
    int modal(QDialog& window) override {
        if (auto* editor = qobject_cast<TForm4*>(&window)) {
            editor->Button1Click();
            return 1;
        }
        return 2;
    }
};

CImage* Noise(uint32_t side, uint8_t channels, uint32_t seed) {
    auto* image = new CImage(side, side, channels);
    uint32_t x = seed * 2654435761u + 1;
    for (uint64_t i = 0; i < image->byteSize(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Smooth enough to pack like a picture, varied enough to take the codecs' time.
        image->data[i] = uint8_t((i / 3 % 2048) / 8 + (x & 15));
    }
    return image;
}

void BuildFiles() {
    fs::create_directories(benchDir);
    if (!fs::exists(ArchivePath())) {
        CTexFolder root;
        PackFace(*root.textures.findOrCreate("big")->appendFace(Noise(2048, 3, 1)), CompressionMode::Sector);
        CTexture* cube = root.textures.findOrCreate("cube");
        for (uint32_t f = 0; f < 6; ++f) PackFace(*cube->appendFace(Noise(2048, 3, 10 + f)), CompressionMode::Sector);
        if (!WriteArchiveFile(ArchivePath(), root, "").saved) std::cerr << "cannot write " << ArchivePath() << "\n";
    }
    if (!fs::exists(PicturePath())) {
        std::unique_ptr<CImage> picture(Noise(2048, 3, 99));
        std::string error;
        if (!SavePng(*picture, PicturePath(), error)) std::cerr << "cannot write " << PicturePath() << ": " << error << "\n";
    }
}

// Runs `command` with a 1 ms timer ticking; the longest time between two ticks, in ms.
double LongestGap(const std::function<void()>& command) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    command();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

// Opens the archive and selects `texture` in the tree.
void OpenAndSelect(TForm1& form, const std::string& texture) {
    form.doc().archiveFileName = ArchivePath();
    form.doc().showContentAfterLoad = false;
    form.ReloadArchiveClick();
    while (form.doc().loadState.loadingFaces || form.Timer2->isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QTreeWidgetItem* root = form.rootNode();
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0).toStdString() == texture) form.TreeView1->setCurrentItem(root->child(i));
    form.TreeView1MouseDown(Qt::LeftButton, form.TreeView1->currentItem());
}

void Command(benchmark::State& state, std::string texture, std::function<void(TForm1&)> command) {
    ResetEditorState();
    TForm1 form("bench", {});
    form.show();
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenAndSelect(form, texture);
        state.ResumeTiming();
        longest = std::max(longest, LongestGap([&] { command(form); }));
    }
    state.counters["longest_gap_ms"] = longest;
    ResetEditorState();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--dir=", 0) == 0) benchDir = arg.substr(6);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    CGoAheadUi goAhead;
    SetUiServices(&goAhead);
    BuildFiles();
    SetSettingsFile(QString::fromStdString(benchDir + "/settings.ini"));
    const std::pair<const char*, std::pair<std::string, std::function<void(TForm1&)>>> commands[] = {
        {"RotateCube", {"cube", [](TForm1& f) { f.RotateClockwiseClick(); }}},
        {"SwapChannelsCube", {"cube", [](TForm1& f) { f.SwapRedBlueClick(); }}},
        {"RecompressCubeBz2", {"cube", [](TForm1& f) {
             f.BZ21Click();
             f.RecompressSelected1Click();
         }}},
        {"EmulateBlendBig", {"big", [](TForm1& f) { f.EmulateBlend1Click(); }}},
        {"NormalMapOkBig", {"big", [](TForm1& f) { f.CreateNormalMap1Click(); }}},
        {"HeightMapOkBig", {"big", [](TForm1& f) { f.CreateHeightMap1Click(); }}},
        {"ImportPng", {"big", [](TForm1& f) { f.LoadFromBitmaps1Click(); }}},
        {"UndoRotateCube", {"cube", [](TForm1& f) {
             f.RotateClockwiseClick();
             f.Undo1Click();
         }}},
        {"SaveCube", {"cube", [](TForm1& f) {
             f.RotateClockwiseClick();
             f.SaveArchiveClick();
         }}},
    };
    for (const auto& [name, what] : commands)
        benchmark::RegisterBenchmark(name, Command, what.first, what.second)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetUiServices(nullptr);
    return 0;
}
