// Archive > Import > Archive...: the import window picks from the other archive, the worker
// threads of the background load unpack the picked textures, and the merge moves them into the
// open archive once the load has ended.
#include <QAction>
#include <QTimer>

#include "app/archive_dialogs.h"
#include "app/archive_import_window.h"
#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "codec/worker_pool.h"
#include "document/archive_import.h"
#include "document/document.h"
#include "document/parallel_unpack.h"
#include "io/load_queue.h"

void TForm1::ImportArchive1Click() {
    CDocument& document = doc();
    // One load at a time: the queue and faceFile are shared. And a merge needs an open archive.
    if (loadRunning() || !document.archiveOpen) return;
    const std::optional<QString> chosen = Ui().openFile(ArchiveDialog(true));
    if (!chosen) return;
    document.importState.importFileName = PathBytes(*chosen);
    Form7->FormActivate();  // reads the file as the window opens
    if (Ui().modal(*Form7) != TForm7::ImportResult || document.loadState.loadQueue.count() == 0) return;
    if (!document.faceFile.open(document.importState.importFileName)) {
        Ui().message("message", "cannot read the archive " + PathText(document.importState.importFileName));
        return;
    }
    StartLoad(document, true);
    // The open archive stays usable meanwhile; only another import waits for this one.
    ImportArchive1->setEnabled(false);
    Form3->setLabel(NameText(document.loadState.loadQueue.at(0)->texture->name));
    Form3->setGauge(0);
    Form3->show();
    unpack = std::make_unique<CParallelUnpack>(document.loadState, document.faceFile, document.importState.archiveVersion,
                                               UsableCores());
    Timer2->start();
}

void TForm1::MergeImport() {
    // The next import is possible also after a merge that failed (and was taken back).
    ImportArchive1->setEnabled(true);
    const SMergeResult result = ::MergeImport(doc(), doc().rootFolder, Form7->mainFolder());
    RefreshTree();
    SelectFromTree();
    for (const std::string& name : result.unplaced)
        Ui().message("message", "not imported: every name for " + NameText(name) + " is taken");
}

void TForm1::AbandonImportLoad() {
    CDocument& document = doc();
    if (!document.loadState.loadingFaces || !document.loadState.importPending) return;
    if (unpack) {
        unpack->stop();
        unpack.reset();
    }
    Timer2->stop();
    document.faceFile.close();
    document.loadState.loadingFaces = false;
    document.loadState.importPending = false;
    AbandonImport(document);
    Form3->hide();
    ImportArchive1->setEnabled(true);
}
