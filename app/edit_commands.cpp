// The main window's commands that rearrange the archive without touching pixels: renames,
// deletions, new folders and empty textures, the compression setting and repacking.
#include <QAction>
#include <QStatusBar>
#include <QTreeWidget>

#include "app/main_window.h"
#include "app/text_codec.h"
#include "app/texture_viewer.h"
#include "app/ui_services.h"
#include "app/views.h"
#include "document/document.h"
#include "document/operations.h"
#include "model/names.h"
#include "codec/face_pack.h"

// Turns away the root node, which is a Folder selection without a subfolder. The flag holds the
// answer until TreeView1Edited clears it; while it is set, ListView1KeyDown handles no key, so
// Delete cannot remove textures in the middle of typing.
bool TForm1::TreeView1Editing() {
    const TSelection s = GetSelection();
    const bool allowed = s.valid && (s.kind != TSelectionKind::Folder || s.subfolder);
    viewState.editingLabel = allowed;
    return allowed;
}

void TForm1::ShowRenameOutcome(const SRenameResult& r) {
    switch (r.outcome) {
    case RenameOutcome::TooShort:
        StatusBar1->showMessage("Names typed in the tree have at least " + QString::number(MinTypedNameLength) +
                                " characters: the name stays " + NameText(r.name),
                                StatusMessageMs);
        return;
    case RenameOutcome::Taken: StatusBar1->showMessage(NameText(r.name) + " is already taken", StatusMessageMs); return;
    // Falls through because a successful rename may have been cut as well. Unchanged shares that
    // check, so a typed name shortened to the one already there still gets an explanation.
    case RenameOutcome::Renamed: Form6->UpdateCaption(); [[fallthrough]];
    case RenameOutcome::Unchanged:
        if (r.cut) StatusBar1->showMessage("Names are at most 8 characters: cut to " + NameText(r.name), StatusMessageMs);
        return;
    }
}

// Loops until the name is free in `folder`; a name that is free from the start comes back without
// a prompt. Cancel gives nullopt only with `cancelSkips`; otherwise the same question returns, and
// the result always holds a name.
std::optional<std::string> TForm1::AskFreeTextureName(CTexFolder& folder, std::string name, bool cancelSkips,
                                                      const QString& forFile) {
    QString question = "Name already in use. Please enter a new name";
    if (!forFile.isEmpty()) question += "\nfor " + forFile;
    while (TextureNameInUse(folder, name)) {
        // The question says which name is taken, and that a longer answer is cut.
        const auto answer = Ui().prompt("Name in use", question + "\n(" + NameText(name) +
                                        " is taken; names are at most 8 characters)", NameText(name));
        // The loop tests the name TypedName made of the answer, not the raw text, so an answer
        // that turns into a taken name is asked about again.
        if (answer)
            name = TypedName(NameBytes(*answer));
        else if (cancelSkips)
            return std::nullopt;
    }
    return name;
}

// `text` goes both ways: it brings the typed name and leaves with the name the model holds. After
// a refused or cut rename the label therefore shows the real name, not what was typed.
void TForm1::TreeView1Edited(QString& text, QTreeWidgetItem* edited) {
    CDocument& document = doc();
    viewState.editingLabel = false;
    const QList<QTreeWidgetItem*> chosen = TreeView1->selectedItems();
    // The edited node takes precedence because the selection may be on another node; the selection
    // only stands in when no node is given.
    QTreeWidgetItem* node = edited ? edited : chosen.isEmpty() ? nullptr : chosen.first();
    const TSelection s = SelectionOfNode(node);
    if (!s.valid || !s.folder) return;
    const std::string typed = NameBytes(text);
    if (s.kind == TSelectionKind::Texture && s.texture) {
        ShowRenameOutcome(RenameTexture(document, *s.folder, *s.texture, typed, MinTypedNameLength));
        text = NameText(s.texture->name);
    } else if (s.kind == TSelectionKind::Folder && s.subfolder) {
        ShowRenameOutcome(RenameFolder(document, *s.folder, *s.subfolder, typed, MinTypedNameLength));
        text = NameText(s.subfolder->name);
    } else {
        return;
    }
    // Only this node's label is set and the tree is not rebuilt; the list is, since it may be
    // showing the renamed texture.
    node->setText(0, text);
    RefreshList();
}

bool TForm1::ListView1Editing() {
    const SListSelection& ls = viewState.listSelection;
    const bool allowed = ls.valid && !ls.showsFaces;
    viewState.editingLabel = allowed;
    return allowed;
}

void TForm1::ListView1Edited(int row, QString& text) {
    CDocument& document = doc();
    viewState.editingLabel = false;
    const SListSelection& ls = viewState.listSelection;
    // The row must be checked before the cast below: -1 would turn into index 4294967295.
    if (!ls.valid || ls.showsFaces || !ls.folder || row < 0) return;
    CTexture* t = ls.folder->textures.at(uint32_t(row));
    if (!t) return;
    // The minimum length is 0 here, so the list does not apply the MinTypedNameLength limit that
    // the tree passes.
    ShowRenameOutcome(RenameTexture(document, *ls.folder, *t, NameBytes(text), 0));
    text = NameText(t->name);
    RefreshTree();
    RefreshList();
}

// Deletes what GetSelection reports, by its kind. Each operation returns false when it deleted
// nothing, and the method then leaves before ArchiveChanged, so the views are updated only after a
// real change.
void TForm1::DeleteTexture1Click() {
    CDocument& document = doc();
    if (TreeView1->selectedItems().isEmpty()) return;
    const TSelection s = GetSelection();
    if (!s.valid) return;
    switch (s.kind) {
    case TSelectionKind::Face:
        if (!s.texture || !DeleteFace(document, *s.texture, s.index)) return;
        break;
    case TSelectionKind::Texture:
        if (!s.texture || !s.folder || !DeleteTexture(document, *s.folder, *s.texture)) return;
        break;
    case TSelectionKind::Folder:
        if (!s.subfolder || !s.folder || !DeleteFolder(document, *s.folder, *s.subfolder)) return;  // the root node deletes nothing
        break;
    }
    ArchiveChanged();
}

// Returns whether the key was used up. Delete counts as used on any valid list, even when no row
// was deleted.
bool TForm1::ListView1KeyDown(int key) {
    CDocument& document = doc();
    viewState.listSelection.fromTree = false;
    const SListSelection& ls = viewState.listSelection;
    if (viewState.editingLabel) return false;
    if (IsReturnKey(key)) {
        ListView1DblClick();
        return true;
    }
    if (key != Qt::Key_Delete || !ls.valid) return false;
    // All rows go to the operation in one call. Deleting them one by one would shift the later
    // ones: once row 2 is gone, the old row 5 is row 4.
    const std::vector<uint32_t> rows = SelectedRows();
    uint32_t deleted = 0;
    if (ls.showsFaces)
        deleted = ls.texture ? DeleteFaces(document, *ls.texture, rows) : 0;
    else
        deleted = ls.folder ? DeleteTextures(document, *ls.folder, rows) : 0;
    if (deleted) {
        ViewerTexturesChanged();  // the viewer must not keep faces of a texture that is gone
        RefreshTree();
        RefreshList();
    }
    return true;
}

void TForm1::CreateFolder1Click() {
    CDocument& document = doc();
    const TSelection s = GetSelection();
    if (!s.valid || s.kind != TSelectionKind::Folder) return;
    // With a subfolder selected the new folder goes inside it; on the root node, which has none,
    // it goes into the root itself.
    CTexFolder* parent = s.subfolder ? s.subfolder : s.folder;
    if (!parent) return;
    if (!CreateFolder(document, *parent)) return;  // every candidate taken: nothing is created
    RefreshTree();
    SelectChanged();
    RenameCreatedFolder();
}

void TForm1::CreateFolder2Click() {
    CDocument& document = doc();
    if (!document.archiveOpen || loadRunning()) return;  // its key works while the menu is off
    const TSelection s = GetSelection();
    // Unlike CreateFolder1Click this accepts any kind of selection, and with none at all the new
    // folder goes into the root.
    CTexFolder* parent = !s.valid ? &document.rootFolder : s.subfolder ? s.subfolder : s.folder;
    if (!parent || !CreateFolder(document, *parent)) return;
    RefreshTree();
    SelectChanged();
    RenameCreatedFolder();
}

// Must run after RefreshTree and SelectChanged, because it opens the first selected node for
// editing, whichever that is.
void TForm1::RenameCreatedFolder() {
    // The new folder is selected; its made-up name is open for typing at once.
    const QList<QTreeWidgetItem*> chosen = TreeView1->selectedItems();
    if (chosen.isEmpty()) return;
    TreeView1->setFocus(Qt::OtherFocusReason);
    TreeView1->editItem(chosen.first(), 0);
}

void TForm1::AddemptyTexture1Click() {
    CDocument& document = doc();
    const TSelection s = GetSelection();
    if (!s.folder) return;
    // The first texture called "empty" in a folder is added without a question; the next one finds
    // the name taken and prompts. Passing false means Cancel does not end that prompt.
    const auto name = AskFreeTextureName(*s.folder, "empty", false);
    if (!name) return;
    AddEmptyTexture(document, *s.folder, *name);
    RefreshTree();
    RefreshList();
}

// `mode` is cast unchecked, so the numbers 0 to 3 in the click handlers must agree with
// CompressionMode and with the order of the items in UpdateCompressionMenu.
void TForm1::SetCompression(QAction* item, int mode) {
    CDocument& document = doc();
    item->setChecked(true);
    SetCompressionMode(document, CompressionMode(mode));
}

void TForm1::UpdateCompressionMenu() {
    CDocument& document = doc();
    QAction* items[] = {Auto1, None1, Sector1, BZ21};
    // The mask keeps the index within the four items whatever the mode holds: 5 & 3 is 1, which
    // checks None1.
    if (QAction* item = items[int(document.compressionMode) & 3]) item->setChecked(true);
}
void TForm1::Auto1Click() { SetCompression(Auto1, 0); }
void TForm1::None1Click() { SetCompression(None1, 1); }
void TForm1::Sector1Click() { SetCompression(Sector1, 2); }
void TForm1::BZ21Click() { SetCompression(BZ21, 3); }

void TForm1::RecompressSelected1Click() {
    CDocument& document = doc();
    const TSelection s = GetSelection();
    // A folder, a missing texture and a texture without faces all end here; the message names the
    // texture only in the last case.
    if (!s.valid || s.kind == TSelectionKind::Folder || !s.texture || s.texture->faceCount == 0) {
        StatusBar1->showMessage(s.valid && s.kind != TSelectionKind::Folder && s.texture
                                    ? NameText(s.texture->name) + " has no faces to recompress"
                                    : QString("Recompress works on a texture or a face: select one in the tree or the list"),
                                StatusMessageMs);
        return;
    }
    if (s.kind == TSelectionKind::Texture) {
        Recompress(document, *s.texture);
    } else {
        // A face index must lie below faceCount: with 2 faces, 0 and 1 pass and 2 is dropped
        // without a message.
        if (s.index >= s.texture->faceCount) return;
        Recompress(document, *s.texture, {s.index});
    }
    RefreshTree();
    RefreshList();
}
