/*
 * Builds the main window around one document, shows the outcome of an archive opened from the
 * command line, and takes everything down again in a fixed order. The constructor makes the tree,
 * list and menus first, then attaches commands and secondary windows to them, and starts Timer1
 * last. Its first tick offers recovery, then settles the lock question and hands the load over for
 * display. Handlers reach the archive through doc(), because ReplaceDocument can swap the document
 * under them. The work runner and the history listener both capture the window, so the destructor
 * removes them before anything else goes.
 */
#include "app/main_window.h"

#include "document/history.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <algorithm>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/about_window.h"
#include "app/archive_import_window.h"
#include "app/content_window.h"
#include "app/file_association.h"
#include "app/node_icons.h"
#include "app/normal_map_editor.h"
#include "app/progress_window.h"
#include "app/texture_viewer.h"
#include "app/resize_window.h"
#include "app/ui_services.h"
#include "app/views.h"
#include "codec/compression_texts.h"
#include "document/document.h"
#include "document/parallel_unpack.h"
#include "document/recovery.h"
#include "document/work_runner.h"
#include "pictures/image_loader.h"

// Members are initialised in the order the class declares them, so arguments is already filled
// when StartCommandLineOpen(arguments) reads it. It must read the member, as args has been moved
// from by then. An open handed in through started is used instead of starting a second one.
TForm1::TForm1(std::string program, std::vector<std::string> args, QWidget* parent,
               std::unique_ptr<SCommandLineOpen> started)
    : QMainWindow(parent), programPath(std::move(program)), arguments(std::move(args)),
      commandLineOpen(started ? std::move(started) : StartCommandLineOpen(arguments)) {
    // Only the document is taken out here; commandLineOpen keeps the name, problem, messages and
    // reopening for the first tick. With no open, or one without a document, an empty document is
    // made, so doc() has an object to refer to before any control or menu is built.
    document_ = commandLineOpen && commandLineOpen->document ? std::move(commandLineOpen->document)
                                                             : std::make_unique<CDocument>();
    setObjectName("Form1");
    setWindowTitle("Pelmora");
    move(94, 124);
    resize(751, 570);
    createControls();
    createMainMenu();
    createContextMenus();
    AssignShortcuts();
    // These follow the menu builders because enableCommand needs the actions that pending created
    // there.
    ConnectTextureCommands();
    ConnectPictureCommands();
    connectViews();
    connectDragDrop();
    // The secondary windows, created once, hidden, in their order.
    Form2 = new TForm2(this);
    Form3 = new TForm3(this);
    Form4 = new TForm4(this);
    Form5 = new TForm5(this);
    // Form6 and Form7 get a function instead of a reference, so each call finds the present
    // document. A stored reference would dangle after ReplaceDocument.
    Form6 = new TForm6([this]() -> CDocument& { return doc(); }, this);
    Form7 = new TForm7([this]() -> CDocument& { return doc(); }, this);
    Form8 = new TForm8(this);
    connectViewer();
    Form3->cancelled = [this] { CancelLoadClick(); };

    // The tick comes about a millisecond after the event loop begins to run, and Timer1Timer stops
    // the timer, so it serves as a single shot.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(10);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    FormCreate();
    // The core's long work runs beside this window's event loop.
    SetWorkRunner([this](const std::string& what, WorkCancel cancel, const std::function<void()>& work) {
        // RunBusy returns once the work has ended and throws on what the work threw, so to the
        // core this is an ordinary blocking call.
        RunBusy(QString::fromStdString(what), cancel, work);
    });
    ListenToHistory();
    UpdateArchiveControls();
    RestoreSettings();
    createThumbnails();
    Timer1->start();
}

// The listener belongs to the history of one document, so it has to be set again whenever
// document_ changes.
void TForm1::ListenToHistory() {
    doc().history.setListener([this] {
        // Work on a thread of its own may move the history too (a recovery at start): the window
        // follows on its own thread, at once when the move was made there.
        QMetaObject::invokeMethod(this, [this] {
            // invokeMethod without a connection type runs the lambda directly when called on the
            // window's thread and queues it otherwise. The menu and status bar are thus touched on
            // the window's own thread only.
            UpdateEditMenu();
            ScheduleStatus();
        });
    });
}

// Takes ownership of the new document. The old history loses its listener first, so nothing it
// does while being destroyed calls back into the window.
void TForm1::ReplaceDocument(std::unique_ptr<CDocument> document) {
    doc().history.setListener({});
    // After the swap doc() gives the new document, and the parameter holds the old one until the
    // function returns. ListenToHistory therefore attaches to the new history.
    std::swap(document_, document);
    ListenToHistory();
    // The old document and its tree go here, after the views have let go of them.
}

// Adds four header margins and the sort mark to the caption's width in the header's own font. With
// a caption of 50 pixels, a margin of 4 and a mark of 16, the result is 50 + 16 + 16 = 82.
int HeaderCaptionWidth(const QHeaderView& header, int section) {
    const QString caption = header.model()->headerData(section, Qt::Horizontal).toString();
    const QStyle* style = header.style();
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const int mark = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header);
    return header.fontMetrics().horizontalAdvance(caption) + 4 * margin + mark;
}

// The order matters. The callbacks that hold this window go first, then background unpacking is
// stopped, then the releaser thread is joined, since destroying a std::thread that is still
// joinable ends the program. Only direct children are deleted by hand: each takes its own children
// along, and listing those too would delete them twice.
TForm1::~TForm1() {
    SetWorkRunner({});
    doc().history.setListener({});
    if (unpack) unpack->stop();
    if (releaser.joinable()) releaser.join();
    // The widgets may still call in as they go (a name being edited is committed): they go while
    // the document and every other member are still there.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TForm1::createControls() {
    auto* splitter = Splitter1 = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(false);

    // The left side: the filter box over the tree.
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    // createFilterBox has to run before the layout lines below, which add FilterBox.
    createFilterBox(left);
    TreeView1 = new CViewWidget(left);
    leftLayout->addWidget(FilterBox);
    leftLayout->addWidget(TreeView1);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView1->setAllColumnsShowFocus(true);
    TreeView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Dragging is switched on with the drop handling (connectDragDrop).
    TreeView1->setDragEnabled(false);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setEnabled(false);
    auto* root = new QTreeWidgetItem(TreeView1, QStringList{"root"});
    // Tree items are not editable by default, so without this flag the edit triggers set above
    // would do nothing on the root.
    root->setFlags(root->flags() | Qt::ItemIsEditable);
    SetNodeIcons(root, 0, 0, 1);

    ListView1 = new CViewWidget(splitter);
    ListView1->setObjectName("ListView1");
    ListView1->setRootIsDecorated(false);
    // Lets the view measure one row and use its height for all, which keeps long lists quick; it
    // holds only while the rows really are equally high.
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    ListView1->setDragEnabled(false);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setColumnCount(7);
    ListView1->setHeaderLabels({"Name", "NormalMap", "Dimension", "Ratio", "Faces", "Final Size", "crc"});
    // "Ratio" and "Faces" have the list's default column width. These widths are the least a
    // column gets: every caption shows whole, with room for the sort mark, in the user's font.
    const int widths[7] = {100, 70, 80, 50, 50, 80, 80};
    QHeaderView* header = ListView1->header();
    // The larger of the two widths wins: a column listed at 50 whose caption needs 62 gets 62,
    // while one listed at 100 with the same need stays at 100.
    for (int c = 0; c < 7; ++c) header->resizeSection(c, std::max(widths[c], HeaderCaptionWidth(*header, c)));
    // The last column takes whatever width is left over, so its entry in the table above does not
    // fix its final size.
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &TForm1::ListHeaderClick);

    // The order of these two calls fixes the indexes: 0 is the tree side and 1 the list, as the
    // stretch factors and sizes below expect.
    splitter->addWidget(left);
    splitter->addWidget(ListView1);
    splitter->setStretchFactor(0, 0);
    // With factors 0 and 1 the list takes the extra width when the window grows, and the tree side
    // keeps its own.
    splitter->setStretchFactor(1, 1);
    // The parts add up to the window's starting width of 751: 233 for the tree side, 3 for the
    // handle and 515 for the list.
    splitter->setSizes({233, 751 - 233 - 3});
    setCentralWidget(splitter);

    createStatusBar();
    createRecoveryWatch();
}

// Returns its argument so that it can wrap an addAction call. The action stays disabled and listed
// until enableCommand takes it over.
QAction* TForm1::pending(QAction* action) {
    action->setEnabled(false);
    pendingActions.push_back(action);
    return action;
}

// Call it once for each action: a second call would add a second connection, and one click would
// then run the handler twice.
void TForm1::enableCommand(QAction* action, void (TForm1::*handler)()) {
    std::erase(pendingActions, action);
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, handler);
}

// Items given a handler here work as soon as they are built, while those wrapped in pending wait
// for enableCommand. The context menus repeat many commands as separate QAction objects, so
// enabling or checking an item here does not change its twin there.
void TForm1::createMainMenu() {
    QMenuBar* bar = menuBar();
    File1 = bar->addMenu("&File");
    NewArchive = File1->addAction("&New...", this, &TForm1::NewArchiveClick);
    LoadArchive = File1->addAction("&Open...", this, &TForm1::LoadArchiveClick);
    ReloadArchive = File1->addAction("&Reopen", this, &TForm1::ReloadArchiveClick);
    File1->addSeparator();
    SaveArchive = File1->addAction("&Save", this, &TForm1::SaveArchiveClick);
    SaveArchiveAs = File1->addAction("Save &As...", this, &TForm1::SaveArchiveAsClick);
    File1->addSeparator();
    Exit1 = File1->addAction("E&xit", this, &TForm1::ExitClick);
    createRecentMenu();

    Edit1 = bar->addMenu("&Edit");
    Undo1 = Edit1->addAction("&Undo", this, &TForm1::Undo1Click);
    Redo1 = Edit1->addAction("&Redo", this, &TForm1::Redo1Click);

    View1 = bar->addMenu("&View");
    Find1 = View1->addAction("&Find...", this, [this] {
        activateWindow();  // Ctrl+F from the viewer too
        FilterBox->setFocus(Qt::ShortcutFocusReason);
        FilterBox->selectAll();
    });
    Thumbnails1 = View1->addAction("&Thumbnails", this, &TForm1::Thumbnails1Click);
    Thumbnails1->setCheckable(true);

    Texture1 = bar->addMenu("&Texture");
    DeleteTexture1 = Texture1->addAction("&Delete Selected", this, &TForm1::DeleteTexture1Click);
    Texture1->addSeparator();
    RecompressSelected1 = Texture1->addAction("Re&compress Selected", this, &TForm1::RecompressSelected1Click);
    Texture1->addSeparator();
    Alter1 = Texture1->addMenu("&Alter");
    SwapRedBlue = pending(Alter1->addAction("Swap &Red <-> Blue"));
    SwapRedGreen = pending(Alter1->addAction("Swap Red <-> &Green"));
    SwapBlueGreen = pending(Alter1->addAction("Swap &Blue <-> Green"));
    Alter1->addSeparator();
    RotateClockwise = pending(Alter1->addAction("Rotate &Clockwise"));
    RotateAClockwise = pending(Alter1->addAction("Rotate &AntiClockwise"));
    Resize1 = pending(Alter1->addAction("Re&size"));
    FlipNormalY1 = Texture1->addAction("&Flip Normal-Map Y", this, &TForm1::FlipNormalY1Click);
    Create1 = Texture1->addMenu("C&reate");
    EmulateBlend1 = pending(Create1->addAction("Emulate &Blend"));
    CreateNormalMap1 = Create1->addAction("Create &NormalMap", this, &TForm1::CreateNormalMap1Click);
    CreateHeightMap1 = Create1->addAction("Create &HeightMap", this, &TForm1::CreateHeightMap1Click);
    Export1 = Texture1->addMenu("E&xport");
    ExportSelectedtoBitmaps1 = pending(Export1->addAction("to &Bitmap(s)"));
    ExportSelectedtoTexture1 = pending(Export1->addAction("to &Texture"));
    ExportSelectedtoDds1 = pending(Export1->addAction("to &DDS..."));
    ExportCubeCross1 = Export1->addAction("&Cube Map as Cross...", this, &TForm1::ExportCubeCross1Click);
    ExportCubeStrip1 = Export1->addAction("Cube Map as &Strip...", this, &TForm1::ExportCubeStrip1Click);
    ExportCubeFaces1 = Export1->addAction("Cube Map as Six &Files...", this, &TForm1::ExportCubeFaces1Click);
    Export1->addSeparator();
    ExportAlltoexported1 = pending(Export1->addAction("Export &All to .\\exported\\"));
    Texture1->addSeparator();
    ViewTexture1 = Texture1->addAction("&View Texture", this, &TForm1::ViewTexture1Click);
    ViewTexture1->setCheckable(true);
    PickNormalLight1 = Texture1->addAction("&Move Normal-Light", this, &TForm1::PickNormalLight1Click);
    PickNormalLight1->setCheckable(true);

    Archive1 = bar->addMenu("&Archive");
    Import1 = Archive1->addMenu("&Import");
    LoadFromBitmaps1 = pending(Import1->addAction("&Image(s)..."));
    LoadFromFile1 = pending(Import1->addAction("&Texture..."));
    ImportCubeMap1 = Import1->addAction("&Cube Map...", this, &TForm1::ImportCubeMap1Click);
    Import1->addSeparator();
    ImportArchive1 = Import1->addAction("&Archive...", this, &TForm1::ImportArchive1Click);
    Archive1->addSeparator();
    CreateFolder2 = Archive1->addAction("Create &Folder", this, &TForm1::CreateFolder2Click);
    AddemptyTexture1 = Archive1->addAction("Add &empty Texture", this, &TForm1::AddemptyTexture1Click);
    Archive1->addSeparator();
    // The lambda is needed because triggered carries the checked state. Connected directly, the
    // handler would receive false for this uncheckable item as fromMenu, and an empty content
    // would show nothing.
    ViewArchiveCaption1 = Archive1->addAction("&View Content", this, [this] { ViewArchiveCaption1Click(true); });
    EditArchiveCaption1 = Archive1->addAction("E&dit Content", this, &TForm1::EditArchiveCaption1Click);
    Archive1->addSeparator();
    Compression1 = Archive1->addMenu("&Compression");
    CompressionGroup = new QActionGroup(this);
    CompressionGroup->setExclusive(true);
    // The settings' names are the core's; each takes its first letter as its accelerator.
    auto radio = [this](CompressionMode mode, void (TForm1::*handler)()) {
        QAction* a = Compression1->addAction(QString("&") + CompressionModeName(mode), this, handler);
        a->setCheckable(true);
        CompressionGroup->addAction(a);
        return a;
    };
    Auto1 = radio(CompressionMode::Auto, &TForm1::Auto1Click);
    Compression1->addSeparator();
    None1 = radio(CompressionMode::None, &TForm1::None1Click);
    Sector1 = radio(CompressionMode::Sector, &TForm1::Sector1Click);
    BZ21 = radio(CompressionMode::BZ2, &TForm1::BZ21Click);
    // setChecked does not emit triggered, so BZ21Click does not run and the document's setting is
    // left alone.
    BZ21->setChecked(true);
    // "Auto" is the submenu's default item, shown bold.
    QFont bold = Auto1->font();
    bold.setBold(true);
    Auto1->setFont(bold);
    Compression1->setDefaultAction(Auto1);

    Help1 = bar->addMenu("&Help");
    About1 = Help1->addAction("&About...", this, &TForm1::About1Click);
}

// Needs the same later step as the main menu: the pending items here get their commands only
// through enableCommand.
void TForm1::createContextMenus() {
    PopupMenu1 = new QMenu(this);
    ExportToBitmaps1 = pending(PopupMenu1->addAction("Export To &Bitmap(s)"));
    ExportToTexFile1 = pending(PopupMenu1->addAction("Export To &Texture-File"));
    ExportToDds1 = pending(PopupMenu1->addAction("Export To &DDS..."));
    PopupMenu1->addSeparator();
    Alter2 = PopupMenu1->addMenu("&Alter");
    SwapChannels1 = Alter2->addMenu("Swap C&hannels");
    SwapRedBlue2 = pending(SwapChannels1->addAction("Swap &Red <-> Blue"));
    SwapRedGreen3 = pending(SwapChannels1->addAction("Swap Red <-> &Green"));
    SwapBlueGreen2 = pending(SwapChannels1->addAction("Swap &Blue <-> Green"));
    Rotate2 = Alter2->addMenu("R&otate");
    RotateAntiClockwise2 = pending(Rotate2->addAction("Rotate &AntiClockwise"));
    RotateClockwise2 = pending(Rotate2->addAction("Rotate &Clockwise"));
    Rotate1 = pending(Alter2->addAction("Re&size"));
    Create2 = PopupMenu1->addMenu("&Create");
    EmulateBlend2 = pending(Create2->addAction("Emulate &Blend"));
    CreateNormalMap3 = Create2->addAction("Create &NormalMap", this, &TForm1::CreateNormalMap3Click);
    CreateHeightMap3 = Create2->addAction("Create &HeightMap", this, &TForm1::CreateHeightMap3Click);
    PopupMenu1->addSeparator();
    Erasetexture1 = PopupMenu1->addAction("&Erase Texture (Del)", this, &TForm1::Erasetexture1Click);
    PopupMenu1->addSeparator();
    ViewTexture2 = PopupMenu1->addAction("&View Texture", this, &TForm1::ViewTexture2Click);
    ViewTexture2->setCheckable(true);
    Recompress1 = PopupMenu1->addAction("&Recompress", this, &TForm1::Recompress1Click);

    PopupMenu2 = new QMenu(this);
    ExporttoBitmaps2 = pending(PopupMenu2->addAction("Export to &Bitmaps"));
    ExporttoTextureFiles1 = pending(PopupMenu2->addAction("Export to &Texture-Files"));
    ExporttoDds2 = pending(PopupMenu2->addAction("Export to DD&S..."));
    PopupMenu2->addSeparator();
    CreateFolder1 = PopupMenu2->addAction("Create &Folder", this, &TForm1::CreateFolder1Click);
    DeleteFolder1 = PopupMenu2->addAction("&Delete Folder", this, &TForm1::DeleteFolder1Click);
    // Gives the tree a valid menu before any selection has chosen between the two.
    treePopup = PopupMenu1;
}

void TForm1::FormCreate() {
    // The remembered list selection starts without a folder, and this is set before SelectFromTree
    // works out the first selection.
    viewState.listSelection.folder = nullptr;
    SelectFromTree();
    // An installed editor's package registers the type system-wide; only a build-tree editor
    // writes its own association (with its own path) into the user's home.
    if (!IsInstalledProgram(programPath)) WriteFileAssociation(programPath);
}

// Runs each time the window becomes active, and rebuilds the filter from the loader table.
void TForm1::FormActivate() {
    Form6->ForgetTexture();
    // The first extension is written outside the loop because it takes no semicolon, so the table
    // must have at least one entry. For the extensions bmp and png the result is "All
    // Image-Types|*.bmp;*.png|BMP|*.bmp|PNG|*.png".
    QString filter = "All Image-Types|*." + QString(ImageLoaders[0].extension);
    for (size_t i = 1; i < ImageLoaderCount; ++i) filter += ";*." + QString(ImageLoaders[i].extension);
    for (size_t i = 0; i < ImageLoaderCount; ++i) {
        const QString ext = ImageLoaders[i].extension;
        filter += "|" + ext.toUpper() + "|*." + ext;
    }
    loadBitmapFilter = filter;
}

void TForm1::changeEvent(QEvent* event) {
    // ActivationChange arrives both when the window gains activation and when it loses it;
    // isActiveWindow lets only the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QMainWindow::changeEvent(event);
}

void TForm1::Timer1Timer() {
    CDocument& document = doc();
    // Stopped before anything else, because the questions below can run an event loop of their
    // own, in which a timer still repeating would enter this function again.
    Timer1->stop();
    // Moving it into a local empties the member, so the outcome is shown once and the rest of the
    // open is freed on return.
    const std::unique_ptr<SCommandLineOpen> open = std::move(commandLineOpen);
    // Recovery is offered even when no archive was named. A recovered document takes the place of
    // the named archive, so nothing more of that open is shown.
    if (OfferRecovery(open.get()) || !open) return;
    if (!open->problem.empty()) {
        ShowRefusal(open->name, open->problem);
        return;
    }
    bool readOnly = false;
    if (!ArchiveLockAccepted(open->name, readOnly)) {
        // Unpacking is stopped and its object released before the load is cancelled and the tree
        // emptied, so that it does not work on while the faces are removed. The views are
        // refreshed last, from the empty tree.
        if (open->reopening.unpack) open->reopening.unpack->stop();
        open->reopening.unpack.reset();
        CancelLoad(document);
        document.rootFolder.clear();
        UpdateArchiveControls();
        RefreshTree();
        return;
    }
    // The question comes after the program's own open: the lock follows the answer.
    document.readOnly = readOnly;
    KeepArchiveLock(document);
    for (const SMessage& m : open->messages) ShowMessage(m.caption, m.text);
    // The reopening, with any unpacking still in progress, is handed over here, so open->reopening
    // must not be used afterwards.
    ShowReopening(std::move(open->reopening));
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The work of a long command holds the archive; the window stays until it has ended, and
    // closing is asked then.
    if (busy()) {
        ExitAfterBusy();
        event->ignore();
        return;
    }
    // closeAsked is tested first, so a close that follows Exit does not ask about unsaved changes
    // a second time. When FormClose returns false the event is ignored and the window stays open
    // with its changes.
    if (!closeAsked && !FormClose()) {
        event->ignore();
        return;
    }
    // Settings are written only once closing is certain, while the widgets still exist to be read.
    SaveSettings();
    if (unpack) unpack->stop();
    programEnded = true;
    event->accept();
}

// Shows the one Form5 made in the constructor, so every call reuses the same window.
void TForm1::About1Click() { Ui().modal(*Form5); }
