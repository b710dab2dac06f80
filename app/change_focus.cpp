// Selecting what a change was about: after an undo, a redo, a drop or an import the tree shows
// the texture or folder that the step made, moved or restored (the folder that held it when it
// is gone), and the list its face, instead of whatever node now stands where the selection was.
#include <algorithm>
#include <vector>

#include "app/main_window.h"
#include "document/document.h"
#include "app/list_rows.h"
#include "app/view_state.h"
#include "app/views.h"
#include "document/history.h"
#include "document/operations.h"
#include "model/folder.h"

namespace {

// The folders from below the top level down to `f`; false when f is not in the tree.
bool FolderChain(CDocument& document, const CTexFolder* f, std::vector<const CTexFolder*>& chain) {
    chain.clear();
    while (f != &document.rootFolder) {
        const CTexFolder* parent = document.rootFolder.findParentOf(f);
        if (!parent) return false;
        chain.push_back(f);
        f = parent;
    }
    std::reverse(chain.begin(), chain.end());
    return true;
}

// Position of `x` among the elements of a named vector; -1 when it is not there. Only addresses
// are compared: `x` may be an object that has left the tree.
template <class Vector, class Element>
int PositionOf(const Vector& v, const Element* x) {
    for (uint32_t i = 0; i < v.count(); ++i)
        if (v.at(i) == x) return int(i);
    return -1;
}

}  // namespace

QTreeWidgetItem* TForm1::NodeOf(const CTexFolder* folder, const CTexture* texture) const {
    CDocument& document = doc();
    std::vector<const CTexFolder*> chain;
    if (!folder || !FolderChain(document, folder, chain)) return nullptr;
    // Nodes are filled in model order: a folder's subfolders first, then its textures.
    QTreeWidgetItem* node = rootNode();
    const CTexFolder* at = &document.rootFolder;
    for (const CTexFolder* f : chain) {
        const int i = PositionOf(*at, f);
        node = node && i >= 0 ? node->child(i) : nullptr;
        at = f;
    }
    if (node && texture) {
        const int i = PositionOf(at->textures, texture);
        node = i >= 0 ? node->child(int(at->count()) + i) : nullptr;
    }
    return node;
}

bool TForm1::SelectListedTextures(const std::vector<const CTexture*>& textures) {
    const SListSelection& ls = viewState.listSelection;
    if (textures.empty() || !ls.valid || ls.showsFaces || !ls.folder) return false;
    for (const CTexture* t : textures)
        if (PositionOf(ls.folder->textures, t) < 0) return false;
    RefreshList();
    bool first = true;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView1->topLevelItem(i);
        const CTexture* t = ls.folder->textures.at(uint32_t(std::max(0, ModelRow(*ListView1, i))));
        if (row->isHidden() || std::find(textures.begin(), textures.end(), t) == textures.end()) continue;
        if (first) {
            ListView1->setCurrentItem(row);
            ListView1->scrollToItem(row);
            first = false;
        }
        row->setSelected(true);
    }
    if (first) return false;  // every one hidden by the find filter
    // Commands take the rows now, as after a click on them.
    viewState.listSelection.fromTree = false;
    ScheduleStatus();
    return true;
}

void TForm1::SelectImported(const SImported& imported) {
    std::vector<const CTexture*> textures;
    for (const auto& [folder, t] : imported.textures) textures.push_back(t);
    // Into the folder the list shows: the new rows are selected there, the tree stays.
    if (!SelectListedTextures(textures)) SelectChanged();
}

void TForm1::SelectChanged() {
    CDocument& document = doc();
    const SStepFocus focus = document.history.lastFocus();
    CTexFolder* holder = focus.texture ? document.rootFolder.findFolderOf(focus.texture) : nullptr;
    // The list has the keyboard and shows the texture's folder: its row is selected there.
    if (holder && ListView1->hasFocus() && SelectListedTextures({focus.texture})) return;
    QTreeWidgetItem* node = holder ? NodeOf(holder, focus.texture) : nullptr;
    if (!node && focus.folder) node = NodeOf(focus.folder, nullptr);
    if (!node || node->isHidden()) {
        SelectFromTree();
        return;
    }
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) up->setExpanded(true);
    TreeView1->setCurrentItem(node);
    TreeView1->scrollToItem(node);
    SelectFromTree();
    if (focus.face < 0 || !holder || !viewState.listSelection.showsFaces) return;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView1->topLevelItem(i);
        if (ModelRow(*ListView1, i) != focus.face || row->isHidden()) continue;
        ListView1->setCurrentItem(row);
        ListView1->scrollToItem(row);
        break;
    }
}
