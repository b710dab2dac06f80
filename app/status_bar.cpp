// The main window's status bar: what the selection is and how large, and whether the archive is
// modified. Messages of the commands ("Content updated", rename outcomes) show over the
// selection's text for a while.
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "app/main_window.h"
#include "app/status_texts.h"
#include "document/document.h"
#include "model/folder.h"

void TForm1::createStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    SelectionStatus = new QLabel(StatusBar1);
    SelectionStatus->setObjectName("SelectionStatus");
    StatusBar1->addWidget(SelectionStatus, 1);
    ModifiedStatus = new QLabel(StatusBar1);
    ModifiedStatus->setObjectName("ModifiedStatus");
    StatusBar1->addPermanentWidget(ModifiedStatus);
    createBusyLine();
    // A label's least width is its whole text, and a status bar's least width becomes the
    // window's: a long selection text beside "Importing <path>" would widen the window. The
    // texts are cut at the window's edge instead.
    for (QLabel* label : {SelectionStatus, BusyLabel}) label->setMinimumWidth(1);
    setStatusBar(StatusBar1);
    // Selections change in bursts (a click selects and then reports the click); the text is
    // worked out once the burst is over.
    StatusTimer = new QTimer(this);
    StatusTimer->setSingleShot(true);
    StatusTimer->setInterval(0);
    connect(StatusTimer, &QTimer::timeout, this, &TForm1::UpdateStatus);
}

void TForm1::ScheduleStatus() {
    if (!StatusTimer->isActive()) StatusTimer->start();
}

void TForm1::UpdateStatus() {
    CDocument& document = doc();
    StatusTimer->stop();
    if (busy()) return;  // the model is the work's until it ends; LeaveBusy asks again
    ModifiedStatus->setText(document.archiveOpen && document.archiveModified ? "Modified" : "");
    SelectionStatus->setText(QString::fromLatin1(SelectionStatusText()));
}

std::string TForm1::SelectionStatusText() {
    CDocument& document = doc();
    if (!document.archiveOpen || loadRunning()) return {};
    const SListSelection& ls = viewState.listSelection;
    if (!ls.fromTree && ls.valid) {
        const std::vector<uint32_t> rows = SelectedRows();
        if (rows.size() > 1 && ls.showsFaces && ls.texture) return FacesStatus(*ls.texture, rows);
        if (rows.size() > 1 && !ls.showsFaces && ls.folder) {
            std::vector<const CTexture*> textures;
            for (uint32_t r : rows)
                if (r < ls.folder->textures.count()) textures.push_back(ls.folder->textures.at(r));
            return TexturesStatus(textures);
        }
    }
    const TSelection s = GetSelection();
    if (!s.valid) {
        // No row chosen in the list: what the list shows.
        if (!ls.valid) return {};
        if (ls.showsFaces) return ls.texture ? TextureStatus(*ls.texture) : std::string();
        return ls.folder ? FolderStatus(*ls.folder) : std::string();
    }
    switch (s.kind) {
    case TSelectionKind::Folder: {
        const CTexFolder* folder = s.subfolder ? s.subfolder : s.folder;
        return folder ? FolderStatus(*folder) : std::string();
    }
    case TSelectionKind::Texture: return s.texture ? TextureStatus(*s.texture) : std::string();
    case TSelectionKind::Face: return s.texture ? FaceStatus(*s.texture, s.index) : std::string();
    }
    return {};
}
