// Drag and drop in and between the tree and the list. The views only report where something is
// dragged or dropped; these handlers resolve the objects through node paths and the list state
// and leave the rules and the model changes to drop_actions.
#include <QAbstractItemView>
#include <QDropEvent>
#include <QTreeWidget>
#include <algorithm>

#include "app/file_drop.h"
#include "app/main_window.h"
#include "app/node_icons.h"
#include "app/text_codec.h"
#include "app/views.h"
#include "document/document.h"
#include "document/operations.h"
#include "model/folder.h"

namespace {

// Reduces a node to what the drop rules take: that it exists, and its icon index. Over empty space
// the node is null and the defaults stay.
SDragNode DragNode(const QTreeWidgetItem* node) {
    SDragNode d;
    if (node) {
        d.present = true;
        d.imageIndex = ImageIndex(node);
    }
    return d;
}

// The dragged node is taken from the tree's selection, not from the event, so the selection must
// not change while a drag is under way.
QTreeWidgetItem* SelectedNode(const QTreeWidget* tree) {
    const QList<QTreeWidgetItem*> chosen = tree->selectedItems();
    return chosen.isEmpty() ? nullptr : chosen.first();
}

// What a drop came to: nothing at all (no refresh), gone through without a change, or changed.
enum class DropResult { Nothing, Unchanged, Changed };

// For drops of a single tree object: a refused move or merge has altered nothing, so the views
// need no refresh.
DropResult Outcome(bool changed) { return changed ? DropResult::Changed : DropResult::Nothing; }

}  // namespace

// Gives both views their two callbacks: dragOver answers whether a drop is allowed, dropped
// carries it out. The callbacks hold this form's address, so they must not be called after it is
// gone.
void TForm1::connectDragDrop() {
    for (CViewWidget* view : {TreeView1, ListView1}) {
        view->setDragEnabled(true);
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        view->setDragDropMode(QAbstractItemView::DragDrop);
        // After a move action Qt's item views remove the dragged rows themselves. Copy leaves the
        // nodes alone, and RefreshTree brings them in line with the model.
        view->setDefaultDropAction(Qt::CopyAction);
        view->setDropIndicatorShown(false);
    }
    // Qt reports a null source for a drag from another program, which falls through to Outside.
    auto sourceOf = [this](const QDropEvent* e) {
        if (e->source() == TreeView1) return DragSource::Tree;
        if (e->source() == ListView1) return DragSource::List;
        return DragSource::Outside;
    };
    TreeView1->dragOver = [this, sourceOf](QDropEvent* e) {
        QTreeWidgetItem* n = TreeView1->itemAt(e->position().toPoint());
        const DragSource source = sourceOf(e);
        return source == DragSource::Outside ? OutsideDragOver(e->mimeData()) : TreeView1DragOver(source, n);
    };
    TreeView1->dropped = [this, sourceOf](QDropEvent* e) {
        QTreeWidgetItem* n = TreeView1->itemAt(e->position().toPoint());
        const DragSource source = sourceOf(e);
        if (source == DragSource::Outside)
            OutsideDrop(e->mimeData(), DropFolderPathOfTreeNode(*this, n));
        else
            TreeView1DragDrop(source, n);
    };
    ListView1->dragOver = [this, sourceOf](QDropEvent* e) {
        const DragSource source = sourceOf(e);
        return source == DragSource::Outside ? OutsideDragOver(e->mimeData()) : ListView1DragOver(source);
    };
    ListView1->dropped = [this, sourceOf](QDropEvent* e) {
        const DragSource source = sourceOf(e);
        if (source == DragSource::Outside)
            OutsideDrop(e->mimeData(), DropFolderPathOfList());
        else
            ListView1DragDrop(source);
    };
}

bool TForm1::OutsideDragOver(const QMimeData* data) {
    CDocument& document = doc();
    return document.archiveOpen && !loadRunning() && !DroppedFiles(data).isEmpty();
}

// The conditions are tested again at the drop, because a load may have begun since the last drag
// move.
void TForm1::OutsideDrop(const QMimeData* data, const std::string& folderPath) {
    if (OutsideDragOver(data)) ImportDroppedFilesLater(*this, DroppedFiles(data), folderPath);
}

std::vector<uint32_t> TForm1::SelectedRows() const {
    // Model positions, ascending, whatever order the list shows them in.
    std::vector<uint32_t> rows;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (IsChosen(ListView1->topLevelItem(i))) rows.push_back(uint32_t(ModelRow(*ListView1, i)));
    // If the list shows model rows 4, 0, 2 in that order and the first two are chosen, the loop
    // collects 4, 0 and the result is 0, 4.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Only answers whether the drop would be allowed and changes nothing; TreeView1DragDrop looks the
// objects up again.
bool TForm1::TreeView1DragOver(DragSource source, QTreeWidgetItem* target) {
    switch (source) {
    case DragSource::Tree: {
        QTreeWidgetItem* dragged = SelectedNode(TreeView1);
        // Identity is passed separately, because two different folders can have equal SDragNode
        // values.
        return dragged && TreeAcceptsTreeDrag(DragNode(dragged), DragNode(target), target == dragged);
    }
    case DragSource::List: return TreeAcceptsListDrag(DragNode(target), viewState.listSelection.showsFaces);
    case DragSource::Outside: break;
    }
    return false;
}

bool TForm1::ListView1DragOver(DragSource source) {
    // Rows dragged out of the list are refused by the list itself, here and again in
    // ListView1DragDrop.
    return source == DragSource::Tree &&
           ListAcceptsTreeDrag(viewState.listSelection.valid, DragNode(SelectedNode(TreeView1)));
}

namespace {

// The folder that holds a node's object (its parent's path looked up); null for the root node.
CTexFolder* FolderOfNode(const TForm1& form, const QTreeWidgetItem* node) {
    CDocument& document = form.doc();
    // Since the root node gives null, a drag of the top level ends without a move.
    return node && node->parent() ? FindFolderByPath(&document.rootFolder, form.NodePath(node->parent())) : nullptr;
}

// Searches the parent folder by the node's text, which must therefore still be the texture's name.
// Callers first check that the node is a texture's, as a folder's text could match too.
CTexture* TextureOfNode(const TForm1& form, const QTreeWidgetItem* node) {
    CTexFolder* folder = FolderOfNode(form, node);
    return folder ? folder->textures.find(NameBytes(node->text(0))) : nullptr;
}

// The folder a folder node names (its own path looked up).
CTexFolder* FolderNamedBy(const TForm1& form, const QTreeWidgetItem* node) {
    CDocument& document = form.doc();
    return node ? FindFolderByPath(&document.rootFolder, form.NodePath(node)) : nullptr;
}

// The list state holds a plain pointer to its texture, which may have left the tree meanwhile; ask
// this before using what it points to.
bool InTree(CDocument& document, CTexture* t) { return t && document.rootFolder.findFolderOf(t); }

}  // namespace

// What is dragged and what it lands on choose the operation: on a texture, textures and faces are
// merged in; on a folder, textures and folders are moved there. Faces need a texture as target and
// folders need a folder. An object that can no longer be found ends the drop before the model is
// touched.
void TForm1::TreeView1DragDrop(DragSource source, QTreeWidgetItem* target) {
    CDocument& document = doc();
    if (!target) return;
    DropResult result = DropResult::Nothing;
    if (source == DragSource::Tree) {
        QTreeWidgetItem* dragged = SelectedNode(TreeView1);
        if (!dragged || dragged == target) return;
        const SDragNode d = DragNode(dragged), n = DragNode(target);
        if (d.isTexture()) {
            CTexFolder* from = FolderOfNode(*this, dragged);
            CTexture* t = TextureOfNode(*this, dragged);
            if (!from || !t) return;
            if (n.isTexture()) {
                CTexture* u = TextureOfNode(*this, target);
                if (u) result = Outcome(MergeTexture(document, *from, t, *u));
            } else {
                CTexFolder* to = FolderNamedBy(*this, target);
                // Dropping a texture on the folder it is already in is no move and causes no
                // refresh.
                if (to && to != from) result = Outcome(MoveTexture(document, *from, t, *to));
            }
        } else {
            // Climbs from the target to the root. If A holds B and A is dropped on B, the climb
            // meets B, then A, and stops; going on would hang A below itself, cut off from the
            // root.
            for (const QTreeWidgetItem* a = target; a; a = a->parent())
                if (a == dragged) return;  // onto itself or anything below it
            CTexFolder* from = FolderOfNode(*this, dragged);
            CTexFolder* f = from ? from->find(NameBytes(dragged->text(0))) : nullptr;
            // Over a texture this stays null, so a folder dropped there does nothing.
            CTexFolder* to = n.isFolder() ? FolderNamedBy(*this, target) : nullptr;
            if (f && to && to != from) result = Outcome(MoveFolder(document, *from, f, *to));
        }
    } else if (source == DragSource::List) {
        const SListSelection& ls = viewState.listSelection;
        if (!ls.valid) return;
        // These are positions in the listed folder or texture and hold only until the model call
        // below changes it.
        const std::vector<uint32_t> rows = SelectedRows();
        const SDragNode n = DragNode(target);
        if (ls.showsFaces) {
            CTexture* u = n.isTexture() ? TextureOfNode(*this, target) : nullptr;
            if (!u || !InTree(document, ls.texture)) return;
            // Unlike a single tree drop, a false result still refreshes the views and then selects
            // from the tree again.
            result = MoveFaces(document, *ls.texture, rows, *u) ? DropResult::Changed : DropResult::Unchanged;
        } else {
            // Looked up anew by path, so a folder that has since gone gives null and ends the
            // drop.
            CTexFolder* listed = FindFolderByPath(&document.rootFolder, ls.path);
            if (!listed) return;
            if (n.isTexture()) {
                CTexture* u = TextureOfNode(*this, target);
                if (!u) return;
                result = MergeTextures(document, *listed, rows, *u) ? DropResult::Changed : DropResult::Unchanged;
            } else {
                CTexFolder* to = FolderNamedBy(*this, target);
                if (!to) return;
                result = MoveTextures(document, *listed, rows, *to) ? DropResult::Changed : DropResult::Unchanged;
            }
        }
    }
    if (result == DropResult::Nothing) return;
    // The order matters: SelectChanged finds nodes by their position in the model, so the tree
    // must match the model before it runs.
    ViewerTexturesChanged();
    RefreshTree();
    if (result == DropResult::Changed)
        SelectChanged();
    else
        SelectFromTree();
}

// Takes a texture from the tree. A list of faces merges it into the texture shown, a list of a
// folder moves it into that folder. Every refusal returns before the refresh.
void TForm1::ListView1DragDrop(DragSource source) {
    CDocument& document = doc();
    if (source != DragSource::Tree) return;
    const SListSelection& ls = viewState.listSelection;
    QTreeWidgetItem* dragged = SelectedNode(TreeView1);
    if (!ls.valid || !DragNode(dragged).isTexture()) return;
    CTexFolder* from = FolderOfNode(*this, dragged);
    CTexture* t = TextureOfNode(*this, dragged);
    // Dragging the texture whose faces are listed would merge it into itself.
    if (!from || !t || (ls.showsFaces && t == ls.texture)) return;
    if (ls.showsFaces) {
        if (!InTree(document, ls.texture) || !MergeTexture(document, *from, t, *ls.texture)) return;
    } else {
        CTexFolder* listed = FindFolderByPath(&document.rootFolder, ls.path);
        // The tests run left to right: the move is tried only with a folder that exists and is not
        // the source, and the refresh below is reached only if the move succeeded.
        if (!listed || listed == from || !MoveTexture(document, *from, t, *listed)) return;
    }
    ViewerTexturesChanged();
    RefreshTree();
    SelectChanged();
}
