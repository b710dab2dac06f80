// The Edit menu: undo and redo of the document's history.
#include <QAction>
#include <QMenu>

#include "app/main_window.h"
#include "app/text_codec.h"
#include "app/views.h"
#include "document/document.h"
#include "document/history.h"

void TForm1::UpdateEditMenu() {
    if (!Undo1) return;
    const bool usable = document.archiveOpen && !loadRunning();
    Undo1->setEnabled(usable && history.canUndo());
    Redo1->setEnabled(usable && history.canRedo());
    // Descriptions hold stored names, which are Latin-1.
    Undo1->setText(history.canUndo() ? "Undo " + NameText(history.undoDescription()) : QString("Undo"));
    Redo1->setText(history.canRedo() ? "Redo " + NameText(history.redoDescription()) : QString("Redo"));
}

void TForm1::Undo1Click() {
    if (!Undo1->isEnabled() || !history.undo()) return;
    ShowHistoryMove();
}

void TForm1::Redo1Click() {
    if (!Redo1->isEnabled() || !history.redo()) return;
    ShowHistoryMove();
}

void TForm1::ShowHistoryMove() {
    ViewerTexturesChanged();
    RefreshTree();
    SelectFromTree();
    UpdateCompressionMenu();
}

void TForm1::ArchiveChanged() {
    ViewerTexturesChanged();
    RefreshTree();
    SelectFromTree();
}
