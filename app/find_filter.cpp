// Find by name: the filter box above the tree. While it holds text, the tree shows only the
// textures whose names contain it (ignoring Latin-1 case) and the folders that lead to them,
// opened; the list shows only those textures of its folder. Rows are hidden, never removed, so
// node positions and list rows keep meaning what they mean to the commands, and hidden rows are
// never selected. Clearing the box shows everything again with the folders opened as they were.
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QTreeWidget>

#include "app/main_window.h"
#include "app/text_codec.h"
#include "app/views.h"
#include "document/document.h"
#include "model/folder.h"
#include "model/latin1.h"

namespace {

void SetHidden(QTreeWidgetItem* item, bool hidden) {
    if (item->isHidden() != hidden) item->setHidden(hidden);
    if (hidden && item->isSelected()) item->setSelected(false);
}

void ShowAll(QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        SetHidden(child, false);
        if (child->childCount()) ShowAll(child);
    }
}

void CollectExpanded(const TForm1& form, QTreeWidgetItem* node, std::vector<std::string>& paths) {
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (child->childCount() == 0) continue;
        if (child->isExpanded()) paths.push_back(form.NodePath(child));
        CollectExpanded(form, child, paths);
    }
}

void CollapseAll(QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (child->childCount() == 0) continue;
        CollapseAll(child);
        if (child->isExpanded()) child->setExpanded(false);
    }
}

}  // namespace

void TForm1::createFilterBox(QWidget* parent) {
    FilterBox = new QLineEdit(parent);
    FilterBox->setObjectName("FilterBox");
    FilterBox->setPlaceholderText("Find texture (Ctrl+F)");
    FilterBox->setClearButtonEnabled(true);
    FilterBox->setEnabled(false);
    connect(FilterBox, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), FilterBox, nullptr, nullptr, Qt::WidgetShortcut);
    // Escape gives up the search and hands the keyboard back to the tree.
    connect(escape, &QShortcut::activated, this, [this] {
        ClearFilter();
        TreeView1->setFocus(Qt::ShortcutFocusReason);
    });
}

std::optional<std::string> TForm1::FilterText() const {
    const QString text = FilterBox ? FilterBox->text() : QString();
    if (text.isEmpty()) return std::nullopt;
    // Typed as a rename would store it: a character beyond Latin-1 is "_".
    return NameBytes(text);
}

void TForm1::ClearFilter() {
    if (!FilterBox->text().isEmpty()) FilterBox->clear();  // clearing applies itself
}

void TForm1::ApplyFilter() {
    const bool wasActive = filterActive;
    filterActive = FilterText().has_value();
    QTreeWidgetItem* root = rootNode();
    if (filterActive && !wasActive) {
        expandedBeforeFilter.clear();
        CollectExpanded(*this, root, expandedBeforeFilter);
    }
    ApplyTreeFilter();
    if (!filterActive && wasActive) {
        CollapseAll(root);
        for (const std::string& path : expandedBeforeFilter)
            if (QTreeWidgetItem* node = NodeByPath(path)) node->setExpanded(true);
        expandedBeforeFilter.clear();
    }
    ApplyListFilter();
    // The selected node may have been hidden: its nearest shown folder is listed instead.
    const QList<QTreeWidgetItem*> chosen = TreeView1->selectedItems();
    QTreeWidgetItem* current = TreeView1->currentItem();
    if (current && current->isHidden()) {
        while (current && current->isHidden()) current = current->parent();
        TreeView1->setCurrentItem(current ? current : root);
        SelectFromTree();
    } else if (chosen.isEmpty() && viewState.listSelection.fromTree && current) {
        current->setSelected(true);
    }
    ScheduleStatus();
}

bool TForm1::FilterFolderNode(QTreeWidgetItem* node, const CTexFolder& folder, const std::string& needle) {
    bool any = false;
    int i = 0;
    for (uint32_t k = 0; k < folder.count() && i < node->childCount(); ++k, ++i) {
        QTreeWidgetItem* child = node->child(i);
        const bool shown = FilterFolderNode(child, *folder.at(k), needle);
        SetHidden(child, !shown);
        if (shown && !child->isExpanded()) child->setExpanded(true);
        any = any || shown;
    }
    for (uint32_t k = 0; k < folder.textures.count() && i < node->childCount(); ++k, ++i) {
        const bool shown = Latin1Contains(folder.textures.at(k)->name, needle);
        SetHidden(node->child(i), !shown);
        any = any || shown;
    }
    return any;
}

void TForm1::ApplyTreeFilter() {
    CDocument& document = doc();
    QTreeWidgetItem* root = rootNode();
    if (!root) return;
    const std::optional<std::string> needle = FilterText();
    if (!needle || !document.archiveOpen)
        ShowAll(root);
    else
        FilterFolderNode(root, document.rootFolder, *needle);
}

void TForm1::ApplyListFilter() {
    const SListSelection& ls = viewState.listSelection;
    const std::optional<std::string> needle = FilterText();
    // A texture's faces are all shown: the filter finds textures, not faces.
    const bool filtering = needle && ls.valid && !ls.showsFaces && ls.folder;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView1->topLevelItem(i);
        bool shown = true;
        if (filtering) {
            const int model = ModelRow(*ListView1, i);
            shown = model >= 0 && uint32_t(model) < ls.folder->textures.count() &&
                    Latin1Contains(ls.folder->textures.at(uint32_t(model))->name, *needle);
        }
        SetHidden(row, !shown);
    }
}

QTreeWidgetItem* TForm1::NodeByPath(const std::string& path) const {
    QTreeWidgetItem* node = rootNode();
    if (!node || path == "root") return node;
    if (path.rfind("root\\", 0) != 0) return nullptr;
    size_t start = 5;
    while (node && start <= path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        const QString name = NameText(path.substr(start, end - start));
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < node->childCount() && !found; ++i)
            if (node->child(i)->text(0) == name && node->child(i)->childCount()) found = node->child(i);
        node = found;
        start = end + 1;
    }
    return node;
}
