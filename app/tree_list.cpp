// The tree and the list of the main window: filling them from the model, the list state, and
// resolving the current selection afresh for every command.
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "app/list_texts.h"
#include "app/main_window.h"
#include "app/node_icons.h"
#include "app/text_codec.h"
#include "app/texture_viewer.h"
#include "app/views.h"
#include "document/document.h"

// RefreshTree uses the result without a null test, so the tree must have its top-level item before
// the first refresh.
QTreeWidgetItem* TForm1::rootNode() const { return TreeView1->topLevelItem(0); }

// Climbs from the node to the top, putting each label in front of what is gathered so far: the
// labels root, a and b give root\a\b. A null node gives an empty path.
std::string TForm1::NodePath(const QTreeWidgetItem* node) const {
    std::string path;
    for (; node; node = node->parent()) path = path.empty() ? NameBytes(node->text(0)) : NameBytes(node->text(0)) + "\\" + path;
    return path;
}

namespace {

constexpr int LostFacesColumn = 4;  // "Faces"

void SetTextIfChanged(QTreeWidgetItem* item, int column, const QString& text) {
    if (item->text(column) != text) item->setText(column, text);
}

// Tree items are not editable by default; without the flag a label could not be renamed in place.
// FillFolderNode overwrites the placeholder text.
QTreeWidgetItem* NewNode() {
    auto* item = new QTreeWidgetItem(QStringList{"temp"});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// Image index of a texture node by its face count.
int TextureIndex(const CTexture& t) { return t.faceCount == 0 ? -1 : t.faceCount == 1 ? 3 : 2; }

}  // namespace

// Matches the node's children to the folder by position, subfolders first and then textures, and
// recurses into the subfolders. Existing items are reused, so an expanded node stays expanded. Two
// subfolders and three textures make five children, with the first texture at position 2.
void TForm1::FillFolderNode(QTreeWidgetItem* node, CTexFolder& folder) {
    CDocument& document = doc();
    const int n = int(folder.count() + folder.textures.count());
    while (node->childCount() > n) delete node->takeChild(node->childCount() - 1);
    if (node->childCount() < n) {
        QList<QTreeWidgetItem*> added;
        for (int i = node->childCount(); i < n; ++i) added << NewNode();
        node->addChildren(added);
    }
    int i = 0;
    for (uint32_t k = 0; k < folder.count(); ++k, ++i) {
        CTexFolder& sub = *folder.at(k);
        QTreeWidgetItem* child = node->child(i);
        SetTextIfChanged(child, 0, NameText(sub.name));
        // The icon number also records what the node stands for: SelectionOfNode reads 0 and 1 as
        // a folder, and -1, 2 and 3 as a texture.
        SetNodeIcons(child, 0, 1, 1);
        // A reused item may have stood for a texture before, so its mark is set afresh with an
        // empty text.
        SetLostFacesMark(child, 0, {});
        FillFolderNode(child, sub);
    }
    for (uint32_t k = 0; k < folder.textures.count(); ++k, ++i) {
        const CTexture& t = *folder.textures.at(k);
        QTreeWidgetItem* child = node->child(i);
        SetTextIfChanged(child, 0, NameText(t.name));
        const int index = TextureIndex(t);
        SetNodeIcons(child, index, index, index);
        SetLostFacesMark(child, 0, QString::fromStdString(LostFacesOfTexture(document, t)));
        // The item may have been a folder until now. takeChildren only detaches the old children,
        // so they are deleted here.
        if (child->childCount()) qDeleteAll(child->takeChildren());
    }
}

void TForm1::RefreshTree() {
    CDocument& document = doc();
    QTreeWidgetItem* root = rootNode();
    if (!document.archiveOpen) {
        qDeleteAll(root->takeChildren());
        return;
    }
    FillFolderNode(root, document.rootFolder);
    root->setExpanded(true);
    // Reused items keep the hidden state of their former content, so an active filter has to be
    // applied again.
    if (filterActive) ApplyTreeFilter();
}

void TForm1::RefreshList() {
    CDocument& document = doc();
    const SListSelection& ls = viewState.listSelection;
    // The list shows either a texture's faces or a folder's textures, and only the pointer for the
    // current mode has to be set.
    if (!ls.valid || !document.archiveOpen || (ls.showsFaces ? !ls.texture : !ls.folder)) {
        ListView1->clear();
        QueueThumbnails();
        return;
    }
    const int n = int(ls.showsFaces ? ls.texture->faceCount : ls.folder->textures.count());
    while (ListView1->topLevelItemCount() > n) delete ListView1->takeTopLevelItem(ListView1->topLevelItemCount() - 1);
    if (ListView1->topLevelItemCount() < n) {
        QList<QTreeWidgetItem*> added;
        for (int i = ListView1->topLevelItemCount(); i < n; ++i) added << new CListRow;
        ListView1->addTopLevelItems(added);
    }
    for (int i = 0; i < n; ++i) {
        const SRowTexts texts =
            ls.showsFaces ? FaceRowTexts(*ls.texture, uint32_t(i)) : TextureRowTexts(*ls.folder->textures.at(uint32_t(i)));
        QTreeWidgetItem* row = ListView1->topLevelItem(i);
        // Rows may still lie in the order of an earlier sort. They are numbered anew by position
        // here, and the number then travels with the row, so ModelRow can lead back to the model
        // after sorting.
        row->setData(0, ModelRowRole, i);
        SetTextIfChanged(row, 0, NameText(texts[0]));
        for (int c = 1; c < 7; ++c) SetTextIfChanged(row, c, QString::fromLatin1(texts[size_t(c)]));
        // A texture that lost faces at load carries the mark on its face count.
        SetLostFacesMark(row, LostFacesColumn,
                         ls.showsFaces ? QString()
                                       : QString::fromStdString(LostFacesOfTexture(document, *ls.folder->textures.at(uint32_t(i)))));
    }
    // Rows were filled in model order; the chosen sort orders them again.
    if (listSort.column >= 0) ListView1->sortItems(listSort.column, listSort.order);
    // Reused rows would otherwise stay selected although they may now show something else.
    ListView1->clearSelection();
    ApplyListFilter();
    QueueThumbnails();
}

// A row hidden by the filter can still be selected in Qt; leaving it out keeps commands off rows
// the user cannot see.
bool IsChosen(const QTreeWidgetItem* row) { return row->isSelected() && !row->isHidden(); }

bool IsReturnKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// For a node below the root, `folder` is the parent and `subfolder` the node's own folder. The
// root has no parent, so its `subfolder` stays null. Names are looked up in the model each time,
// and a failed lookup leaves a null pointer in a selection still marked valid.
TSelection TForm1::SelectionOfNode(QTreeWidgetItem* node) {
    CDocument& document = doc();
    TSelection s;
    if (!node) return s;
    QTreeWidgetItem* parent = node->parent();
    s.valid = true;
    // Counts all the parent's children: after two subfolders the first texture has index 2.
    s.index = parent ? uint32_t(parent->indexOfChild(node)) : 0;
    s.path = parent ? NodePath(parent) : "root";
    s.folder = FindFolderByPath(&document.rootFolder, s.path);
    switch (ImageIndex(node)) {
    case 0:
    case 1:
        s.kind = TSelectionKind::Folder;
        if (parent && s.folder) s.subfolder = s.folder->find(NameBytes(node->text(0)));
        break;
    case -1:
    case 2:
    case 3:
        s.kind = TSelectionKind::Texture;
        if (s.folder) s.texture = s.folder->textures.find(NameBytes(node->text(0)));
        break;
    default: s = TSelection{};
    }
    return s;
}

// Answers from whichever view was used last, as `fromTree` tells. In the list the topmost chosen
// row counts, and an invalid selection comes back when there is none.
TSelection TForm1::GetSelection() {
    CDocument& document = doc();
    TSelection s;
    const SListSelection& ls = viewState.listSelection;
    if (ls.fromTree) {
        const QList<QTreeWidgetItem*> chosen = TreeView1->selectedItems();
        return chosen.isEmpty() ? s : SelectionOfNode(chosen.first());
    }
    if (!ls.valid) return s;
    int row = -1;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (IsChosen(ListView1->topLevelItem(i))) {
            row = i;
            break;
        }
    if (row < 0) return s;
    s.valid = true;
    s.path = ls.path;
    s.folder = FindFolderByPath(&document.rootFolder, s.path);
    // After sorting, the view's row 0 may be the model's row 5, and the model is indexed by the
    // latter.
    s.index = uint32_t(ModelRow(*ListView1, row));
    if (ls.showsFaces) {
        s.kind = TSelectionKind::Face;
        s.texture = ls.texture;
    } else {
        s.kind = TSelectionKind::Texture;
        s.texture = ls.folder ? ls.folder->textures.at(s.index) : nullptr;
    }
    return s;
}

void TForm1::SelectFromTree() {
    SListSelection& ls = viewState.listSelection;
    // Has to come before GetSelection, which would otherwise read the list.
    ls.fromTree = true;
    const TSelection s = GetSelection();
    ls.valid = s.valid;
    ls.texture = s.texture;
    ls.showsFaces = s.kind != TSelectionKind::Folder;
    // Selecting root\a resolves to the path "root" with a as subfolder, but the list must show a's
    // own textures, so folder and path move down one level. For the root itself they stay.
    const bool ownFolder = s.kind == TSelectionKind::Folder && s.subfolder;
    ls.folder = ownFolder ? s.subfolder : s.folder;
    ls.path = s.path;
    if (ownFolder) {
        const QList<QTreeWidgetItem*> chosen = TreeView1->selectedItems();
        if (!chosen.isEmpty()) ls.path = NodePath(chosen.first());
    }
    RefreshList();
    treePopup = s.kind == TSelectionKind::Folder ? PopupMenu2 : PopupMenu1;
    if (Form6 && s.texture) Form6->ShowTexture(s.texture, CScreen::AllFaces);
    if (StatusTimer) ScheduleStatus();
}

void TForm1::TreeView1MouseDown(Qt::MouseButton button, QTreeWidgetItem* underMouse) {
    viewState.editingLabel = false;
    // The right button selects the node under the mouse first, so the context menu acts on that
    // node.
    if (button == Qt::RightButton && underMouse) TreeView1->setCurrentItem(underMouse);
    SelectFromTree();
}

void TForm1::ListView1MouseDown() { viewState.editingLabel = false; }

// Unlike a tree click this leaves the rows alone. A face row shows that single face in the viewer,
// a texture row all its faces.
void TForm1::ListView1Click() {
    viewState.listSelection.fromTree = false;
    const TSelection s = GetSelection();
    if (s.valid && s.texture)
        Form6->ShowTexture(s.texture, s.kind == TSelectionKind::Face ? int(s.index) : CScreen::AllFaces);
    ScheduleStatus();
}

void TForm1::ListHeaderClick(int section) {
    listSort.clicked(section);
    ListView1->header()->setSortIndicatorShown(true);
    ListView1->header()->setSortIndicator(listSort.column, listSort.order);
    ListView1->sortItems(listSort.column, listSort.order);
}

// True tells CViewWidget that the key is used up, which skips the tree's own handling. During a
// label edit keys pass through, so Delete does not remove a texture.
bool TForm1::TreeView1KeyDown(int key) {
    viewState.listSelection.fromTree = true;
    if (viewState.editingLabel) return false;
    if (IsReturnKey(key)) {
        TreeView1DblClick();
        return true;
    }
    if (key != Qt::Key_Delete) return false;
    DeleteTexture1Click();
    return true;
}

void TForm1::connectViews() {
    // The tree is handled after Qt's own press, when the selection has already moved;
    // SelectFromTree depends on that.
    TreeView1->afterMousePress = [this](QMouseEvent* e) {
        TreeView1MouseDown(e->button(), TreeView1->itemAt(e->position().toPoint()));
    };
    TreeView1->keyDown = [this](QKeyEvent* e) { return TreeView1KeyDown(e->key()); };
    // Walking the tree by keyboard lists what is reached, as a click would.
    TreeView1->afterKeyMove = [this] { SelectFromTree(); };
    ListView1->afterKeyMove = [this] { ListView1Click(); };
    connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, &TForm1::ScheduleStatus);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TForm1::ScheduleStatus);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { treePopup->popup(TreeView1->viewport()->mapToGlobal(p)); });
    ListView1->beforeMousePress = [this](QMouseEvent*) { ListView1MouseDown(); };
    ListView1->keyDown = [this](QKeyEvent* e) { return ListView1KeyDown(e->key()); };
    connect(ListView1, &QAbstractItemView::clicked, this, [this] { ListView1Click(); });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(p)); });

    // A view does not own its delegate, so the view is made its parent to have it deleted along
    // with it.
    auto* treeEdits = new CLabelEditDelegate(TreeView1);
    treeEdits->editing = [this](const QModelIndex&) { return TreeView1Editing(); };
    treeEdits->edited = [this](const QModelIndex& index, QString text) {
        TreeView1Edited(text, TreeView1->itemFromIndex(index));
    };
    // Runs whenever the editor is destroyed, so a cancelled edit clears the flag too.
    treeEdits->editEnded = [] { viewState.editingLabel = false; };
    TreeView1->setItemDelegate(treeEdits);
    auto* listEdits = new CLabelEditDelegate(ListView1);
    listEdits->editing = [this](const QModelIndex&) { return ListView1Editing(); };
    listEdits->edited = [this](const QModelIndex& index, QString text) {
        ListView1Edited(ModelRow(*ListView1, index.row()), text);
    };
    listEdits->editEnded = [] { viewState.editingLabel = false; };
    ListView1->setItemDelegate(listEdits);
}
