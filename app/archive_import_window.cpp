/*
 * Lets the user choose which textures of another archive are imported. The choices live in the
 * document's importState: the tree mirrors importRoot, and the check list shows the marks of
 * importCurrent. FormActivate() resets the controls and reads the archive named by importFileName,
 * so that name has to be set first. Selecting a folder writes the list back to the old folder
 * before showing the new one. Import stores the last list, drops what was not picked and closes
 * with ImportResult.
 */
#include "app/archive_import_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

#include "app/archive_dialogs.h"
#include "document/document.h"
#include "app/node_icons.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "document/archive_import.h"
#include "io/load_queue.h"

namespace {

// A label that reports double clicks.
class CClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // May be left empty; a double click then gets just QLabel's own handling.
    std::function<void()> doubleClicked;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (doubleClicked) doubleClicked();
        QLabel::mouseDoubleClickEvent(event);
    }
};

constexpr int TreeHeight = 128;

// Adds one node per subfolder, depth first and in folder order. `node` must already belong to a
// tree widget, because setExpanded() has no effect on an item outside a view.
void AddFolderNodes(QTreeWidgetItem* node, const CTexFolder& folder) {
    for (uint32_t i = 0; i < folder.count(); ++i) {
        const CTexFolder& sub = *folder.at(i);
        auto* child = new QTreeWidgetItem(node, QStringList{NameText(sub.name)});
        SetNodeIcons(child, 0, 1, 1);
        AddFolderNodes(child, sub);
    }
    node->setExpanded(true);
}

// The folder a node of the window's tree stands for. The top node is the second tree's root;
// below it every node names a subfolder, so a folder that is itself called "root" is found too.
CTexFolder* FolderOfNode(CDocument& document, const QTreeWidgetItem* node) {
    // Names are gathered from the node upwards and looked up in reverse. For root > a > b the list
    // is {b, a}, and the search finds a in importRoot, then b in a. The top node has no parent,
    // adds no name and so yields importRoot itself. A name that is not found ends the walk with
    // null.
    std::vector<std::string> names;
    for (; node && node->parent(); node = node->parent()) names.push_back(NameBytes(node->text(0)));
    CTexFolder* folder = &document.importState.importRoot;
    for (auto name = names.rbegin(); folder && name != names.rend(); ++name) folder = folder->find(*name);
    return folder;
}

}  // namespace

// The document is asked for anew in each handler rather than kept as a reference, so the callback
// must stay valid as long as the window.
TForm7::TForm7(std::function<CDocument&()> document, QWidget* parent) : QDialog(parent), documentOf(std::move(document)) {
    setObjectName("Form7");
    setWindowTitle("Form7");
    setSizeGripEnabled(true);
    resize(360, 420);

    auto* archiveBox = new QGroupBox("Resource-Archive", this);
    auto* label = new CClickLabel(archiveBox);
    label->doubleClicked = [this] { Label1DblClick(); };
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // A long path is cut at the window's edge rather than widening the window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    Label1 = label;
    Label1->setObjectName("Label1");
    auto* boxLayout = new QVBoxLayout(archiveBox);
    boxLayout->addWidget(Label1);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setChildrenCollapsible(false);
    TreeView1 = new QTreeWidget(Splitter1);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tree and list start disabled to match the ticked "Import all Textures"; CheckBox1Click()
    // enables them.
    TreeView1->setEnabled(false);
    CheckListBox1 = new QListWidget(Splitter1);
    CheckListBox1->setObjectName("CheckListBox1");
    CheckListBox1->setEnabled(false);
    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(CheckListBox1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({TreeHeight, 200});
    // Following the current item rather than mouse clicks makes the arrow keys change the folder
    // too.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1Click(); });

    Button1 = new QPushButton("Import", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    CheckBox1 = new QCheckBox("Import all Textures", this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    auto* mainFolderLabel = new QLabel("MainFolder:", this);
    Edit1 = new QLineEdit("import", this);
    Edit1->setObjectName("Edit1");
    // The limit counts characters of the text, and the width below leaves room for eight wide
    // letters.
    Edit1->setMaxLength(8);
    Edit1->setFixedWidth(Edit1->fontMetrics().horizontalAdvance("MMMMMMMM") + 12);
    mainFolderLabel->setBuddy(Edit1);
    Button2 = new QPushButton("Abort", this);
    Button2->setObjectName("Button2");
    connect(Button1, &QPushButton::clicked, this, &TForm7::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm7::Button2Click);
    // clicked comes from the user alone, unlike toggled, so setChecked() in code does not run
    // CheckBox1Click().
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm7::CheckBox1Click);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button1);
    bottom->addWidget(CheckBox1);
    bottom->addSpacing(8);
    bottom->addWidget(mainFolderLabel);
    bottom->addWidget(Edit1);
    bottom->addStretch(1);
    bottom->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(archiveBox);
    layout->addWidget(Splitter1, 1);
    layout->addLayout(bottom);
}

std::string TForm7::mainFolder() const { return NameBytes(Edit1->text()); }

// Returns the window to "import all" with picking disabled. The MainFolder text is not reset, so
// an earlier entry remains.
void TForm7::FormActivate() {
    CheckBox1->setChecked(true);
    TreeView1->setEnabled(false);
    CheckListBox1->setEnabled(false);
    Edit1->setEnabled(true);
    CheckBox1->setEnabled(true);
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    ReadArchive();
}

void TForm7::Label1DblClick() {
    CDocument& document = documentOf();
    const std::optional<QString> chosen = Ui().openFile(ArchiveDialog(true));
    // A dismissed dialog keeps the current archive, its tree and its marks.
    if (!chosen) return;
    document.importState.importFileName = PathBytes(*chosen);
    ReadArchive();
    CheckBox1Click();  // a file that cannot be read leaves nothing to pick from
}

void TForm7::ReadArchive() {
    CDocument& document = documentOf();
    Label1->setText(PathText(document.importState.importFileName));
    Label1->setToolTip(Label1->text() + "\nDouble-click to choose another archive");
    // The import state must be read first, as the tree and the list are both built from it. The
    // list is filled explicitly because RebuildTree() blocks the signal that would otherwise do
    // it.
    ReadImportArchive(document);
    RebuildTree();
    FillCheckList();
    // An unreadable archive gets its own message; the one about nothing to import appears only
    // when the file did open but the load queue is empty.
    if (!document.importState.importFileOpen)
        Ui().message("message", "cannot read the archive " + PathText(document.importState.importFileName));
    else if (document.loadState.loadQueue.count() == 0)
        Ui().message("message", "no texture to import in " + PathText(document.importState.importFileName));
}

void TForm7::RebuildTree() {
    CDocument& document = documentOf();
    // Rebuilding moves the current node; the old folders are gone, so no checks are stored.
    const QSignalBlocker quiet(TreeView1);
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, QStringList{"root"});
    SetNodeIcons(root, 0, 1, 1);
    AddFolderNodes(root, document.importState.importRoot);
    // Still under the signal blocker, so this selects the top node without running
    // TreeView1Click() or changing importCurrent.
    TreeView1->setCurrentItem(root);
}

void TForm7::FillCheckList() {
    CDocument& document = documentOf();
    CheckListBox1->clear();
    const CTexFolder* folder = document.importState.importCurrent;
    // Without a current folder the list stays empty, which StoreChecks() also accepts.
    if (!folder) return;
    auto add = [this](const QString& text, bool checked) {
        auto* item = new QListWidgetItem(text, CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    // Row 0 is the folder's own entry, so texture i sits in row i + 1; StoreChecks() relies on the
    // same order.
    add("<All Textures in this Folder (" + NameText(folder->name) + ")>", folder->markAll);
    for (uint32_t i = 0; i < folder->textures.count(); ++i) {
        const CTexture& t = *folder->textures.at(i);
        add(NameText(t.name), t.marked);
    }
}

// Copies the ticks back into the marks of importCurrent. The row count has to match before any row
// is read: a folder with 3 textures needs 4 rows, otherwise nothing is stored.
void TForm7::StoreChecks() {
    CDocument& document = documentOf();
    CTexFolder* folder = document.importState.importCurrent;
    // The list shows this folder's entry and one line per texture; anything else is stale.
    if (!folder || uint32_t(CheckListBox1->count()) != folder->textures.count() + 1) return;
    folder->markAll = CheckListBox1->item(0)->checkState() == Qt::Checked;
    for (uint32_t i = 0; i < folder->textures.count(); ++i)
        folder->textures.at(i)->marked = CheckListBox1->item(int(i) + 1)->checkState() == Qt::Checked;
}

void TForm7::TreeView1Click() {
    CDocument& document = documentOf();
    // Must run before importCurrent moves on, or the ticks of the old folder would be written to
    // the new one.
    StoreChecks();
    const QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) return;
    // If the node's path leads to no folder, the previous folder and its list stay in place.
    if (CTexFolder* folder = FolderOfNode(document, node)) {
        document.importState.importCurrent = folder;
        FillCheckList();
    }
}

void TForm7::CheckBox1Click() {
    CDocument& document = documentOf();
    // Picking needs both the box unticked and an archive that opened.
    const bool pick = !CheckBox1->isChecked() && document.importState.importFileOpen;
    TreeView1->setEnabled(pick);
    CheckListBox1->setEnabled(pick);
}

void TForm7::Button1Click() {
    CDocument& document = documentOf();
    // Ticks are otherwise stored only on a change of folder, so those of the folder now showing
    // would be lost without this.
    StoreChecks();
    // An exception here skips done(), so the window stays open.
    DropUnpickedTextures(document);  // throws before it changes anything when the queue does not fit
    done(ImportResult);
}
