// The File menu of the main window: new, open, reopen, save, exit, and the question asked before
// unsaved changes are lost.
#include <malloc.h>

#include "app/main_window.h"
#include "app/archive_dialogs.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "app/progress_window.h"
#include "app/settings.h"
#include "app/views.h"
#include "document/document.h"
#include "document/history.h"
#include "document/recovery.h"
#include "codec/worker_pool.h"
#include "document/parallel_unpack.h"

#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

namespace {

const QString ModifiedQuestion = "Archive has been modified.\nSave Changes?";

}  // namespace

void TForm1::UpdateArchiveControls() {
    CDocument& document = doc();
    const bool open = document.archiveOpen;
    TreeView1->setEnabled(open);
    FilterBox->setEnabled(open);
    ReloadArchive->setEnabled(open);
    SaveArchive->setEnabled(open);
    SaveArchiveAs->setEnabled(open);
    Texture1->menuAction()->setEnabled(open);
    Archive1->menuAction()->setEnabled(open);
    UpdateEditMenu();  // no archive, nothing to undo
}

// The file is named only while it is open (or opening): after a cancelled or failed open nothing is.
void TForm1::UpdateCaption() {
    CDocument& document = doc();
    captionUnprotected = RecoveryUnprotected(document);
    QString title = document.archiveOpen ? PathText(ArchiveCaption(document)) : QString("Pelmora");
    if (document.archiveOpen && RecoveredUntitled(document)) title += " (untitled)";
    if (document.archiveOpen && document.readOnly) title += " (read-only)";
    if (captionUnprotected) title += " (unprotected)";
    setWindowTitle(title);
}

bool TForm1::LostFacesAccepted() {
    CDocument& document = doc();
    const std::string question = LostFacesQuestion(document);
    if (question.empty()) return true;
    // Return must not drop the faces for good: No is the default.
    if (Ui().ask("Pelmora", PathText(question), UiButtons::YesNoDefaultNo) != UiAnswer::Yes) return false;
    document.lostFacesAccepted = true;
    return true;
}

bool TForm1::SaveReported() {
    CDocument& document = doc();
    // A recovered archive whose file changed has no name of its own yet: Save asks for one.
    if (RecoveredUntitled(document)) {
        SaveArchiveAsClick();
        return !document.archiveModified;
    }
    if (document.readOnly) {
        Ui().message("message", PathText(document.archiveFileName + " was opened read-only: use Save As."));
        return false;
    }
    if (!LostFacesAccepted()) return false;
    const SSaveResult result = ::SaveArchive(document);
    ReportSave(result);
    UpdateCaption();
    return result.saved;
}

void TForm1::ReportSave(const SSaveResult& result) {
    CDocument& document = doc();
    // The user stopped it: nothing went wrong, the status bar says what became of it.
    if (result.cancelled)
        StatusBar1->showMessage("Saving cancelled", StatusMessageMs);
    else if (!result.saved)
        Ui().message("message", PathText(result.error));
    if (!result.saved) return;
    // The archive dialogs start where an archive was last saved, never where a save failed.
    RememberDialogFolder(ArchiveDialog(false).title, PathText(document.archiveFileName));
    // Faces lost at the load are not in the saved file: their marks go.
    RefreshTree();
    RefreshList();
}

bool TForm1::RefusedArchive(const std::string& path) {
    const std::string problem = ArchiveFileProblem(path);
    if (problem.empty()) return false;
    ShowRefusal(path, problem);
    return true;
}

void TForm1::ShowRefusal(const std::string& path, const std::string& problem) {
    Ui().message("message", PathText("cannot open " + path + ": " + problem));
}

bool TForm1::ConfirmDiscard(bool yesNoOnly) {
    CDocument& document = doc();
    if (!document.archiveModified) return true;
    switch (Ui().ask("Pelmora", ModifiedQuestion, yesNoOnly ? UiButtons::YesNo : UiButtons::YesNoCancel)) {
    case UiAnswer::Cancel: return false;
    case UiAnswer::No: DiscardRecovery(document); return true;
    case UiAnswer::Yes: return SaveReported();  // a failed save must not lose the changes
    }
    return false;
}

void TForm1::ForgetListContent() {
    viewState.listSelection.folder = nullptr;
    viewState.listSelection.texture = nullptr;
    viewState.listSelection.valid = false;
    RefreshList();
}

void TForm1::NewArchiveClick() {
    CDocument& document = doc();
    const auto chosen = Ui().saveFile(ArchiveDialog(false));
    if (!chosen) return;
    bool readOnly = false;
    if (!ArchiveLockAccepted(PathBytes(*chosen), readOnly)) return;
    if (!ConfirmDiscard(false)) return;
    AbandonImportLoad();
    ClearFilter();
    ForgetListContent();
    ViewerTexturesChanged(true);
    document.readOnly = readOnly;
    ::NewArchive(document, PathBytes(*chosen));
    RememberArchive(document.archiveFileName);
    ShowArchiveAppeared();
}

void TForm1::ShowArchiveAppeared() {
    UpdateArchiveControls();
    RefreshTree();
    if (rootNode()) TreeView1->setCurrentItem(rootNode());
    viewState.listSelection.fromTree = true;
    SelectFromTree();
    UpdateCaption();
}

void TForm1::LoadArchiveClick() {
    CDocument& document = doc();
    const auto chosen = Ui().openFile(ArchiveDialog(true));
    if (!chosen) return;
    // A file that is no archive is refused before anything of the open one is let go.
    if (RefusedArchive(PathBytes(*chosen))) return;
    bool readOnly = false;
    if (!ArchiveLockAccepted(PathBytes(*chosen), readOnly)) return;
    if (!ConfirmDiscard(false)) return;
    document.readOnly = readOnly;
    document.archiveFileName = PathBytes(*chosen);
    document.showContentAfterLoad = true;
    StartReopen();
}

void TForm1::ReloadArchiveClick() {
    CDocument& document = doc();
    if (RefusedArchive(document.archiveFileName)) return;
    if (!ConfirmDiscard(false)) return;
    StartReopen();
}

void TForm1::StartReopen() {
    CDocument& document = doc();
    AbandonImportLoad();
    if (unpack) {  // a load still running is abandoned with the tree it fills
        unpack->stop();
        unpack.reset();
    }
    ClearFilter();
    ForgetListContent();
    ViewerTexturesChanged(true);
    ReleaseTreeInBackground();
    ShowReopening(ReopenUnpacking(document));
}

void TForm1::ShowReopening(SReopening reopening) {
    CDocument& document = doc();
    const ReopenResult result = reopening.result;
    UpdateCaption();
    if (result != ReopenResult::Loading) {
        if (document.archiveOpen) RememberArchive(document.archiveFileName);
        UpdateArchiveControls();
        RefreshTree();
        if (result == ReopenResult::VersionNotSupported) Ui().message("message", VersionNotSupportedText);
        return;
    }
    // The tree shows the new archive's folders and textures from the start, never the old ones;
    // their faces arrive as the load goes on.
    RefreshTree();
    File1->menuAction()->setEnabled(false);
    Texture1->menuAction()->setEnabled(false);
    Archive1->menuAction()->setEnabled(false);
    TreeView1->setEnabled(false);
    FilterBox->setEnabled(false);
    Form3->setLabel(NameText(document.loadState.loadQueue.at(0)->texture->name));
    Form3->setGauge(0);
    unpack = std::move(reopening.unpack);
    Timer2->start();
}

void TForm1::ReleaseTreeInBackground() {
    CDocument& document = doc();
    // Nothing refers to the old tree any more (the list was just emptied, the tree view holds
    // only names). Hundreds of megabytes of faces take a while to give back.
    if (releaser.joinable()) releaser.join();
    auto* old = new CTexFolder;
    while (document.rootFolder.count()) old->push(document.rootFolder.extractAt(document.rootFolder.count() - 1));
    while (document.rootFolder.textures.count()) old->textures.push(document.rootFolder.textures.extractAt(document.rootFolder.textures.count() - 1));
    releaser = std::thread([old] {
        delete old;
        // The heap keeps what was freed in its middle; give the pages back to the system.
        malloc_trim(0);
    });
}

void TForm1::SaveArchiveClick() { SaveReported(); }

void TForm1::SaveArchiveAsClick() {
    CDocument& document = doc();
    const auto chosen = Ui().saveFile(ArchiveDialog(false));
    if (!chosen) return;
    if (!LostFacesAccepted()) return;
    // The archive takes the new name only once it is saved under it.
    const SSaveResult result = ::SaveArchiveAs(document, PathBytes(*chosen));
    if (result.saved) {
        RememberArchive(document.archiveFileName);
    }
    ReportSave(result);
    UpdateCaption();
}

void TForm1::ExitClick() {
    if (busy()) {
        ExitAfterBusy();
        return;
    }
    if (!FormClose()) return;
    closeAsked = true;
    close();
}

bool TForm1::FormClose() {
    CDocument& document = doc();
    // A failed or cancelled save is reported and the question comes back, so the changes are lost
    // only when the user says No.
    while (document.archiveModified) {
        switch (Ui().ask("Pelmora", ModifiedQuestion, UiButtons::YesNoCancel)) {
        case UiAnswer::Cancel: return false;
        case UiAnswer::No:
            // The user lets the unsaved changes go, the recovery journal with them.
            DiscardRecovery(document);
            return true;
        case UiAnswer::Yes: SaveReported(); break;  // read-only: said so, and asked again
        }
    }
    return true;
}
