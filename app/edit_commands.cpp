// The main window's commands that rearrange the archive without touching pixels: renames,
// deletions, new folders and empty textures, the compression setting and repacking.
#include <QAction>
#include <QTreeWidget>

#include "app/main_window.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "app/views.h"
#include "document/document.h"
#include "model/names.h"
#include "codec/face_pack.h"

namespace {

// A typed name: without "\" (the node path separator), cut to 8 bytes.
std::string TypedName(const QString& text) {
    QString clean = text;
    clean.remove('\\');
    return CutName(NameBytes(clean));
}

}  // namespace

bool TForm1::TreeView1Editing() {
    const TSelection s = GetSelection();
    const bool allowed = s.valid && (s.kind != TSelectionKind::Folder || s.subfolder);
    viewState.editingLabel = allowed;
    return allowed;
}

void TForm1::TreeView1Edited(QString& text) {
    viewState.editingLabel = false;
    text.remove('\\');
    const TSelection s = GetSelection();
    const QList<QTreeWidgetItem*> chosen = TreeView1->selectedItems();
    if (!s.valid || !s.folder || chosen.isEmpty()) return;
    QTreeWidgetItem* node = chosen.first();
    const std::string name = CutName(NameBytes(text));
    const bool shortName = text.size() < 3;
    if (s.kind == TSelectionKind::Texture && s.texture) {
        if (!shortName && !s.folder->textures.find(name)) {
            document.archiveModified = true;
            CTexture* t = s.folder->textures.detach(s.texture);
            t->name = name;
            s.folder->textures.insert(t);
        }
        text = NameText(s.texture->name);
    } else if (s.kind == TSelectionKind::Folder && s.subfolder) {
        if (!shortName && !s.folder->find(name)) {
            document.archiveModified = true;
            CTexFolder* f = s.folder->detach(s.subfolder);
            f->name = name;
            s.folder->insert(f);
        }
        text = NameText(s.subfolder->name);
    } else {
        return;
    }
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
    viewState.editingLabel = false;
    text.remove('\\');
    const SListSelection& ls = viewState.listSelection;
    if (!ls.valid || ls.showsFaces || !ls.folder || row < 0) return;
    CTexture* t = ls.folder->textures.at(uint32_t(row));
    if (!t) return;
    const std::string name = CutName(NameBytes(text));
    if (!ls.folder->textures.find(name)) {
        CTexture* moved = ls.folder->textures.detach(t);
        moved->name = name;
        ls.folder->textures.insert(moved);
        document.archiveModified = true;
    }
    text = NameText(t->name);
    if (QTreeWidgetItem* item = ListView1->topLevelItem(row)) item->setText(0, text);
    RefreshTree();
    RefreshList();
}

void TForm1::DeleteTexture1Click() {
    if (TreeView1->selectedItems().isEmpty()) return;
    const TSelection s = GetSelection();
    if (!s.valid) return;
    switch (s.kind) {
    case TSelectionKind::Face:
        if (!s.texture || s.index >= s.texture->faceCount) return;
        s.texture->removeFace(uint8_t(s.index));
        break;
    case TSelectionKind::Texture:
        if (!s.texture || !s.folder) return;
        s.folder->textures.remove(s.texture);
        break;
    case TSelectionKind::Folder:
        if (!s.subfolder || !s.folder) return;  // the root node deletes nothing
        s.folder->remove(s.subfolder);
        break;
    }
    document.archiveModified = true;
    ViewerTexturesChanged();
    RefreshTree();
    SelectFromTree();
}

bool TForm1::ListView1KeyDown(int key) {
    viewState.listSelection.fromTree = false;
    const SListSelection& ls = viewState.listSelection;
    if (key != Qt::Key_Delete || viewState.editingLabel || !ls.valid) return false;
    uint32_t deleted = 0;
    for (int p = 0; p < ListView1->topLevelItemCount(); ++p) {
        if (!ListView1->topLevelItem(p)->isSelected()) continue;
        const uint32_t at = uint32_t(p) - deleted;
        if (ls.showsFaces) {
            if (!ls.texture || at >= ls.texture->faceCount) continue;
            ls.texture->removeFace(uint8_t(at));
        } else {
            if (!ls.folder || at >= ls.folder->textures.count()) continue;
            ls.folder->textures.removeAt(at);
        }
        ++deleted;
    }
    if (deleted) {
        ViewerTexturesChanged();  // the viewer must not keep faces of a texture that is gone
        RefreshTree();
        RefreshList();
        document.archiveModified = true;
    }
    return true;
}

void TForm1::CreateFolder1Click() {
    const TSelection s = GetSelection();
    if (!s.valid || s.kind != TSelectionKind::Folder) return;
    CTexFolder* parent = s.subfolder ? s.subfolder : s.folder;
    if (!parent) return;
    const auto name = FirstFreeName("folder00", [parent](const std::string& n) { return parent->find(n) != nullptr; });
    if (!name) return;  // every candidate taken: nothing is created
    parent->findOrCreate(*name);
    document.archiveModified = true;
    RefreshTree();
}

void TForm1::AddemptyTexture1Click() {
    const TSelection s = GetSelection();
    if (!s.folder) return;
    std::string name = "empty";
    while (s.folder->textures.find(name)) {
        const auto answer =
            Ui().prompt("Name in use", "Name already in use. Please enter a new name", NameText(name));
        if (answer) name = TypedName(*answer);
    }
    CTexture* t = s.folder->textures.findOrCreate(name);
    t->parent = s.folder;
    document.archiveModified = true;
    RefreshTree();
    RefreshList();
}

void TForm1::SetCompression(QAction* item, int mode) {
    item->setChecked(true);
    compressionMode = CompressionMode(mode);
}
void TForm1::Auto1Click() { SetCompression(Auto1, 0); }
void TForm1::None1Click() { SetCompression(None1, 1); }
void TForm1::Sector1Click() { SetCompression(Sector1, 2); }
void TForm1::BZ21Click() { SetCompression(BZ21, 3); }

void TForm1::RecompressSelected1Click() {
    const TSelection s = GetSelection();
    if (!s.valid || s.kind == TSelectionKind::Folder || !s.texture || s.texture->faceCount == 0) return;
    if (s.kind == TSelectionKind::Texture) {
        for (uint32_t f = 0; f < s.texture->faceCount; ++f) PackFace(s.texture->faces[f]);
    } else {
        if (s.index >= s.texture->faceCount) return;
        PackFace(s.texture->faces[s.index]);
    }
    RefreshTree();
    RefreshList();
    document.archiveModified = true;
}
