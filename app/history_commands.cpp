// The Edit menu: undo and redo of the document's history.
#include <QAction>
#include <QMenu>

#include "app/main_window.h"
#include "app/text_codec.h"
#include "app/views.h"
#include "document/document.h"
#include "document/history.h"

void TForm1::UpdateEditMenu() {
    CDocument& document = doc();
    // While work runs the history is the work's and every command is off; LeaveBusy comes back here.
    if (!Undo1 || busy()) return;
    const bool usable = document.archiveOpen && !loadRunning();
    Undo1->setEnabled(usable && document.history.canUndo());
    Redo1->setEnabled(usable && document.history.canRedo());
    // Descriptions hold stored names, which are Latin-1.
    // "&" in a name is doubled so that it shows as itself, not as a menu letter.
    auto item = [](const char* verb, const std::string& what) {
        return what.empty() ? QString(verb) : QString(verb) + " " + NameText(what).replace("&", "&&");
    };
    Undo1->setText(item("&Undo", document.history.canUndo() ? document.history.undoDescription() : std::string()));
    Redo1->setText(item("&Redo", document.history.canRedo() ? document.history.redoDescription() : std::string()));
}

void TForm1::Undo1Click() {
    CDocument& document = doc();
    if (!Undo1->isEnabled() || !document.history.undo()) return;
    ShowHistoryMove();
}

void TForm1::Redo1Click() {
    CDocument& document = doc();
    if (!Redo1->isEnabled() || !document.history.redo()) return;
    ShowHistoryMove();
}

void TForm1::ShowHistoryMove() {
    ViewerTexturesChanged();
    RefreshTree();
    SelectChanged();
    UpdateCompressionMenu();
}

void TForm1::ArchiveChanged() {
    ViewerTexturesChanged();
    RefreshTree();
    SelectChanged();
}
