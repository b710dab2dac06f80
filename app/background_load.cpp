// The background load of an opened archive's faces. Worker threads unpack the queued textures;
// each timer tick installs the finished ones in queue order and moves the progress window on,
// so the user-interface thread never waits for a codec.
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>

#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "app/views.h"
#include "document/document.h"
#include "document/parallel_unpack.h"

namespace {
// Longest stretch of one tick, so the window repaints and answers between ticks.
constexpr qint64 TickBudgetMs = 8;
}  // namespace

bool TForm1::loadRunning() const { return doc().loadState.loadingFaces; }

void TForm1::Timer2Timer() {
    CDocument& document = doc();
    if (!document.loadState.loadingFaces || !unpack) return;
    if (!Form3->isVisible()) Form3->show();
    const uint32_t total = document.loadState.loadQueue.count();
    QElapsedTimer clock;
    clock.start();
    while (document.loadState.loadIndex < total && unpack->ready(document.loadState.loadIndex)) {
        const uint32_t i = document.loadState.loadIndex++;
        unpack->install(i);
        Form3->setLabel(NameText(document.loadState.loadQueue.at(i)->texture->name));
        Form3->setGauge(int(double(document.loadState.loadIndex) / double(total) * 100.0));
        if (clock.elapsed() >= TickBudgetMs) return;
    }
    if (document.loadState.loadIndex == total) FinishLoad();
}

void TForm1::CancelLoadClick() {
    CDocument& document = doc();
    if (!document.loadState.loadingFaces) return;
    // An archive import's load drops the other archive's tree and leaves the open one as it was.
    if (document.loadState.importPending) {
        AbandonImportLoad();
        return;
    }
    Timer2->stop();
    if (unpack) {
        unpack->stop();  // the workers have ended before the queue they read goes
        unpack.reset();
    }
    ::CancelLoad(document);
    ReleaseTreeInBackground();
    Form3->hide();
    File1->menuAction()->setEnabled(true);
    ForgetListContent();
    UpdateArchiveControls();
    RefreshTree();
    UpdateCaption();
    Ui().message("message", "Loading " + PathText(document.archiveFileName) + " was cancelled.");
}

void TForm1::FinishLoad() {
    CDocument& document = doc();
    unpack->stop();
    unpack.reset();
    const SLoadStep step = LoadStep(document);  // closes faceFile, ends the load, collects the messages
    // The keyboard goes back to the main window with the progress window (shortcuts of the
    // window answer only in the active one).
    const bool progressActive = Form3->isActiveWindow();
    Form3->hide();
    if (progressActive && isVisible()) activateWindow();
    File1->menuAction()->setEnabled(true);
    UpdateArchiveControls();
    RefreshTree();
    if (!step.mergeImport && document.archiveOpen) RememberArchive(document.archiveFileName);
    // A freshly opened archive starts with its top level listed.
    if (!step.mergeImport && rootNode() && TreeView1->selectedItems().isEmpty()) TreeView1->setCurrentItem(rootNode());
    viewState.listSelection.fromTree = true;
    SelectFromTree();
    if (step.showContent) ViewArchiveCaption1Click(false);
    for (const std::string& text : step.messages) Ui().message("message", PathText(text));
    Timer2->stop();  // before the merge: a merge that fails leaves no load running
    if (step.mergeImport) MergeImport();
}
