#pragma once
// TForm1, the main window: the folder tree on the left, the list of a folder's textures or a
// texture's faces on the right, the main menu, the two context menus and the seven secondary
// windows. Handlers keep the names of the commands they run; tests call them directly.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line_open.h"
#include "app/drop_actions.h"
#include "app/list_rows.h"
#include "app/view_state.h"
#include "document/work_runner.h"
#include "list/work_cancel.h"

class QAction;
class QLabel;
class QLineEdit;
class QSplitter;
class QProgressBar;
class QToolButton;
class QImage;
class CThumbnailMaker;
class QActionGroup;
class QMenu;
class QMimeData;
class QStatusBar;
enum class CubeLayout : uint8_t;
class QTimer;
class QTreeWidgetItem;
class CViewWidget;
class CParallelUnpack;
class CDocument;
struct SFace;
struct SRenameResult;
struct SSaveResult;
class CTexture;
class CTexFolder;
struct SImported;
class CImportTransaction;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;

// The width a list header section needs to show its caption whole, with its sort mark.
class QHeaderView;
int HeaderCaptionWidth(const QHeaderView& header, int section);

// How long a command's message stays in the status bar over the selection's text.
constexpr int StatusMessageMs = 8000;
// A list row that is selected and shown: rows the find filter hides take part in no command.
bool IsChosen(const QTreeWidgetItem* row);
// Return or the keypad's Enter.
bool IsReturnKey(int key);

// How far the work of a long command has come, told by the worker, shown by the window.
class CBusyProgress {
public:
    std::atomic<uint32_t> done{0};
    std::atomic<uint32_t> total{0};  // 0: not known
    void start(uint32_t items);
    void item(const std::string& name);  // what is being worked on (a texture's name)
    std::string currentItem();

private:
    std::mutex mutex;
    std::string current;
};

// Whether the failure a long command's work ended with is its cancel (CWorkCancelled).
bool IsCancellation(const std::exception_ptr& failure);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` are the command-line arguments after the program's own path; the archive they
    // name is opened at once, unless `started` already holds that open (the program starts it
    // before the toolkit). The window shows its outcome on its first tick.
    TForm1(std::string programPath, std::vector<std::string> arguments, QWidget* parent = nullptr,
           std::unique_ptr<SCommandLineOpen> started = nullptr);
    ~TForm1() override;

    // The archive this window edits. Recovery may put another document in its place.
    CDocument& doc() const { return *document_; }
    // Puts `document` in the place of the one open; the views must have let go of the old tree.
    void ReplaceDocument(std::unique_ptr<CDocument> document);

    // Controls, named as the program names them.
    CViewWidget* TreeView1 = nullptr;
    CViewWidget* ListView1 = nullptr;
    QLineEdit* FilterBox = nullptr;  // find by name, above the tree
    QSplitter* Splitter1 = nullptr;  // between the tree and the list
    QStatusBar* StatusBar1 = nullptr;
    QLabel* SelectionStatus = nullptr;  // what the selection is, in the status bar
    QLabel* ModifiedStatus = nullptr;   // "Modified" while the archive has unsaved changes
    QTimer* StatusTimer = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;
    TForm5* Form5 = nullptr;
    TForm6* Form6 = nullptr;
    TForm7* Form7 = nullptr;
    TForm8* Form8 = nullptr;

    QMenu* File1 = nullptr;
    QAction *NewArchive = nullptr, *LoadArchive = nullptr, *ReloadArchive = nullptr, *SaveArchive = nullptr,
            *SaveArchiveAs = nullptr, *Exit1 = nullptr;
    QMenu* Recent1 = nullptr;  // the last archives opened or saved, newest first
    QAction* RecentClear = nullptr;
    QMenu* Edit1 = nullptr;
    QAction *Undo1 = nullptr, *Redo1 = nullptr;
    QMenu* View1 = nullptr;
    QAction *Find1 = nullptr, *Thumbnails1 = nullptr;
    QMenu* Texture1 = nullptr;
    QAction *DeleteTexture1 = nullptr, *RecompressSelected1 = nullptr;
    QMenu *Alter1 = nullptr, *Create1 = nullptr, *Export1 = nullptr;
    QAction *SwapRedBlue = nullptr, *SwapRedGreen = nullptr, *SwapBlueGreen = nullptr, *RotateClockwise = nullptr,
            *RotateAClockwise = nullptr, *Resize1 = nullptr;
    QAction *EmulateBlend1 = nullptr, *CreateNormalMap1 = nullptr, *CreateHeightMap1 = nullptr;
    QAction *ExportSelectedtoBitmaps1 = nullptr, *ExportSelectedtoTexture1 = nullptr, *ExportAlltoexported1 = nullptr;
    QAction* ExportSelectedtoDds1 = nullptr;
    QAction *ViewTexture1 = nullptr, *PickNormalLight1 = nullptr;
    QMenu* Archive1 = nullptr;
    QMenu *Import1 = nullptr, *Compression1 = nullptr;
    QAction *LoadFromBitmaps1 = nullptr, *LoadFromFile1 = nullptr, *ImportArchive1 = nullptr;
    QAction *ImportCubeMap1 = nullptr, *ExportCubeCross1 = nullptr, *FlipNormalY1 = nullptr;
    QAction *ExportCubeStrip1 = nullptr, *ExportCubeFaces1 = nullptr;
    QAction *AddemptyTexture1 = nullptr, *ViewArchiveCaption1 = nullptr, *EditArchiveCaption1 = nullptr;
    QAction *Auto1 = nullptr, *None1 = nullptr, *Sector1 = nullptr, *BZ21 = nullptr;
    QActionGroup* CompressionGroup = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;

    // Context menu of the list, and of the tree while a texture or face is selected.
    QMenu* PopupMenu1 = nullptr;
    QAction *ExportToBitmaps1 = nullptr, *ExportToTexFile1 = nullptr, *ExportToDds1 = nullptr;
    QMenu *Alter2 = nullptr, *SwapChannels1 = nullptr, *Rotate2 = nullptr, *Create2 = nullptr;
    QAction *SwapRedBlue2 = nullptr, *SwapRedGreen3 = nullptr, *SwapBlueGreen2 = nullptr,
            *RotateAntiClockwise2 = nullptr, *RotateClockwise2 = nullptr, *Rotate1 = nullptr;
    QAction *EmulateBlend2 = nullptr, *CreateNormalMap3 = nullptr, *CreateHeightMap3 = nullptr;
    QAction *Erasetexture1 = nullptr, *ViewTexture2 = nullptr, *Recompress1 = nullptr;
    // Context menu of the tree while a folder is selected.
    QMenu* PopupMenu2 = nullptr;
    QAction* CreateFolder2 = nullptr;  // the Archive menu's
    QAction *ExporttoBitmaps2 = nullptr, *ExporttoTextureFiles1 = nullptr, *ExporttoDds2 = nullptr, *CreateFolder1 = nullptr,
            *DeleteFolder1 = nullptr;
    // The tree's context menu of the moment (PopupMenu1 or PopupMenu2).
    QMenu* treePopup = nullptr;
    // Items created disabled until enableCommand gives them their command (empty once the
    // window is built).
    std::vector<QAction*> pendingActions;

    // The filter of the picture import dialog, built on activation.
    QString loadBitmapFilter;
    // Set once Exit or a closed window has ended the program.
    bool programEnded = false;

    // Life cycle.
    void FormCreate();
    void FormActivate();
    void Timer1Timer();
    // Asks before unsaved changes are lost: Yes saves (a failed save asks again), No lets the
    // changes go, Cancel (Escape, the question's close button) keeps the program with them. True
    // when the window may close.
    bool FormClose();

    // File menu.
    void NewArchiveClick();
    void LoadArchiveClick();
    void ReloadArchiveClick();
    void SaveArchiveClick();
    void SaveArchiveAsClick();
    void ExitClick();
    // False when the user cancelled, or when the changes were to be saved and the save failed.
    bool ConfirmDiscard(bool yesNoOnly);
    void UpdateArchiveControls();
    void UpdateCaption();
    // An archive that appeared whole at once (made new, or recovered) shown with its top level
    // listed, as an opened one is: the commands that add to the selected folder then work at once.
    void ShowArchiveAppeared();
    // Save with its failure shown: a message naming the file and the reason. True when saved.
    bool SaveReported();
    // A save's failure as a message; a cancelled save in the status bar.
    void ReportSave(const SSaveResult& result);
    // Asks once before saving an archive whose load dropped faces; false when the user says No.
    bool LostFacesAccepted();
    // Says why `path` cannot be opened as an archive; false (and nothing said) when it can.
    bool RefusedArchive(const std::string& path);
    void ShowRefusal(const std::string& path, const std::string& problem);

    // Recovery of unsaved edits (app/recovery_commands.cpp). At start: offers each journal that
    // an editor no longer running left; true when one was recovered (the archive `open` names,
    // when given, gives way to it).
    bool OfferRecovery(SCommandLineOpen* open = nullptr);
    // Says that another running editor has `path` open and asks: open read-only (`readOnly`),
    // open anyway, or cancel (false).
    bool ArchiveLockAccepted(const std::string& path, bool& readOnly);
    void ShowRecoveryProblem();
    bool captionUnprotected = false;  // the title says "(unprotected)"

    // Thumbnails in the list (app/list_thumbnails.cpp).
    void Thumbnails1Click();
    void ShowThumbnailSize();
    void QueueThumbnails();
    void AskForThumbnails();
    void ShowThumbnail(int row, const QImage& picture);
    CThumbnailMaker* thumbnails = nullptr;
    QTimer* ThumbnailTimer = nullptr;
    std::deque<int> pendingThumbnails;               // model rows still to ask for, in list order
    std::vector<QTreeWidgetItem*> thumbnailRows;     // the list's rows by model row
    std::vector<bool> thumbnailDue;                  // by model row: not asked for yet

    // Remembered between runs (app/remembered.cpp).
    QStringList RecentArchives() const;
    void FillRecentMenu();
    void RememberArchive(const std::string& path);
    void ClearRecent();
    void OpenRecent(const QString& path);
    void RestoreSettings();
    // The window's size and place before the user has chosen any.
    void FitFirstGeometry();
    void SaveSettings();

    void Undo1Click();
    void Redo1Click();
    // The Edit menu's texts and enabled state from the history.
    void UpdateEditMenu();
    // After an undo or redo: the views and the viewer show the archive as it now is.
    void ShowHistoryMove();
    // Checks the compression item of the present setting.
    void UpdateCompressionMenu();

    // Long work (app/busy_work.cpp): `work` runs on a thread of its own while this thread keeps
    // the window alive, its commands disabled, the cursor busy and `what` in the status bar with
    // a gauge, and with Cancel beside it when `cancel` offers one. Returns when the work has ended;
    // an exception it threw is thrown on here, and the messages it showed are shown afterwards.
    // The work must not touch the views or UiServices.
    void RunBusy(const QString& what, WorkCancel cancel, const std::function<void()>& work);
    // The document's busy state (ModelBusy): the status bar, the thumbnails and closing ask it
    // before they read the model.
    bool busy() const;
    CBusyProgress busyProgress;
    QLabel* BusyLabel = nullptr;
    QProgressBar* BusyGauge = nullptr;
    QToolButton* BusyCancel = nullptr;  // beside the gauge; Escape does the same
    // Asks the running work, when it was offered a cancel, to stop at its next face: the command
    // is taken back as if it had never run, and the status bar says "<command> cancelled".
    void CancelBusyClick();
    // Exit or the close button while the work runs: asked once it has ended.
    void ExitAfterBusy();
    bool exitAfterBusy = false;
    // Called once the work has started and the window is waiting for it (tests look in then).
    std::function<void()> busyStarted;

    // Background load.
    void Timer2Timer();
    // The loading window's "Cancel": the load stops at once and the archive is closed, as if it
    // could not be opened.
    void CancelLoadClick();
    bool loadRunning() const;

    // Views.
    void RefreshTree();
    void RefreshList();
    void SelectFromTree();
    // The tree node of a folder, or of a texture in it; null when either is not in the tree.
    QTreeWidgetItem* NodeOf(const CTexFolder* folder, const CTexture* texture = nullptr) const;
    // Selects what the history's last step made, moved or restored, and lists it.
    void SelectChanged();
    // Selects the rows of `textures` when the list shows their folder; false (nothing changed)
    // when it does not.
    bool SelectListedTextures(const std::vector<const CTexture*>& textures);
    // After an import: its textures selected in the list when it shows their folder, else in the
    // tree.
    void SelectImported(const SImported& imported);
    TSelection GetSelection();
    // What `node` of the tree stands for, as GetSelection gives it for a selected node.
    TSelection SelectionOfNode(QTreeWidgetItem* node);
    QTreeWidgetItem* rootNode() const;
    std::string NodePath(const QTreeWidgetItem* node) const;
    void TreeView1MouseDown(Qt::MouseButton button, QTreeWidgetItem* underMouse);
    void ListView1MouseDown();
    void ListView1Click();
    // A click on a list header: sorted by that column, the other way round on a second click.
    void ListHeaderClick(int section);
    SListSort listSort;
    // The status bar's texts now, and once the events of the moment have been handled.
    void UpdateStatus();
    void ScheduleStatus();
    std::string SelectionStatusText();
    // Find by name (app/find_filter.cpp): the tree and the list show what the filter box finds.
    void ApplyFilter();
    void ClearFilter();
    // The typed text as name bytes; nullopt while the box is empty.
    std::optional<std::string> FilterText() const;
    QTreeWidgetItem* NodeByPath(const std::string& path) const;
    bool filterActive = false;
    // Key handlers; true when the key was used.
    bool TreeView1KeyDown(int key);
    bool ListView1KeyDown(int key);

    // Editing commands.
    bool TreeView1Editing();
    // `text` comes back as the label the node shows afterwards.
    // The label edit of `edited` (default: the selected node) ended with `text`. A click
    // elsewhere ends an edit after the selection has moved on: the edited node is renamed.
    void TreeView1Edited(QString& text, QTreeWidgetItem* edited = nullptr);
    bool ListView1Editing();
    void ListView1Edited(int row, QString& text);
    // Says in the status bar why a rename did not take the typed name as it was.
    void ShowRenameOutcome(const SRenameResult& result);
    // Opens the selected (just created) folder's name for editing.
    void RenameCreatedFolder();
    // The "Name in use" prompt: asks again while `name` is in use in `folder` (TextureNameInUse),
    // taking each answer as a rename takes it (TypedName). A cancelled prompt gives null when
    // `cancelSkips`, otherwise it is asked again.
    // Asks for another name while `name` is taken in `folder`; `forFile` (the file being
    // imported, if any) is named in the question. Null when Cancel skips (with `cancelSkips`).
    std::optional<std::string> AskFreeTextureName(CTexFolder& folder, std::string name, bool cancelSkips,
                                                  const QString& forFile = {});
    void DeleteTexture1Click();
    void Erasetexture1Click() { DeleteTexture1Click(); }
    void DeleteFolder1Click() { DeleteTexture1Click(); }
    void CreateFolder1Click();
    // The Archive menu's "Create Folder": in the selected folder, or the folder of the selection.
    void CreateFolder2Click();
    void AddemptyTexture1Click();
    void Auto1Click();
    void None1Click();
    void Sector1Click();
    void BZ21Click();
    void RecompressSelected1Click();
    void Recompress1Click() { RecompressSelected1Click(); }

    // Texture viewer.
    void ViewTexture1Click();
    void ViewTexture2Click() { ViewTexture1Click(); }
    void ListView1DblClick();
    void TreeView1DblClick() { ListView1DblClick(); }
    void PickNormalLight1Click();
    // After a command that destroyed textures or moved faces: the viewer lets go of what is gone.
    void ViewerTexturesChanged(bool treeReplaced = false);

    // Drag and drop. `target` is the node under the mouse (null: none).
    bool TreeView1DragOver(DragSource source, QTreeWidgetItem* target);
    void TreeView1DragDrop(DragSource source, QTreeWidgetItem* target);
    bool ListView1DragOver(DragSource source);
    void ListView1DragDrop(DragSource source);
    // Drags from outside the program: local picture and texture files, taken while an archive is
    // open and not loading, imported into the folder `folderPath` names once the drop has returned.
    bool OutsideDragOver(const QMimeData* data);
    void OutsideDrop(const QMimeData* data, const std::string& folderPath);
    // Pixel commands, exports and the texture-file import (app/texture_commands.cpp).
    // Runs `whole` on the selected texture or `one` on the selected face (nothing without a
    // face), then marks the archive modified and refreshes the views and the viewer.
    // A pixel command on the selection, undone as one step named `describe`.
    void AlterSelection(const std::string& describe, const std::function<void(CTexture&)>& whole,
                        const std::function<void(CTexture&, uint32_t)>& one);
    // The views after a command changed the archive (or refused to).
    void ArchiveChanged();
    void SwapChannelsCommand(uint32_t a, uint32_t b);
    void SwapRedBlueClick() { SwapChannelsCommand(0, 2); }
    void SwapRedGreenClick() { SwapChannelsCommand(0, 1); }
    void SwapBlueGreenClick() { SwapChannelsCommand(1, 2); }
    void RotateCommand(bool clockwise);
    void RotateClockwiseClick() { RotateCommand(true); }
    void RotateAClockwiseClick() { RotateCommand(false); }
    void EmulateBlend1Click();
    // The export body of the selection: one face through a save dialog proposing its name, or
    // every face of a texture through one dialog (NAME_0, NAME_1, ... beside the name chosen,
    // files already there asked about once); bitmaps (or PNG) or .TEX files.
    void ExportSelection(bool bitmaps);
    void ExportSelectedtoBitmaps1Click() { ExportSelection(true); }
    void ExportSelectedtoTexture1Click() { ExportSelection(false); }
    // The folder context menu's exports: for a folder, every face of its textures into one chosen
    // directory, named as "Export All" names them; otherwise the export of the selection.
    void ExportFolderOrSelection(bool bitmaps);
    void ExporttoBitmaps2Click() { ExportFolderOrSelection(true); }
    void ExporttoTextureFiles1Click() { ExportFolderOrSelection(false); }
    void ExportFaceToPicture(const CTexture& texture, uint32_t face);
    void ExportFaceToTex(const CTexture& texture, uint32_t face);
    void ExportTextureFaces(const CTexture& texture, bool bitmaps);
    // DDS export (app/dds_export_commands.cpp): a six-face texture selected whole becomes one cube
    // map, any other selection one file per face, each through a save dialog whose file type
    // picks the compression; a folder's textures go into a chosen directory in the usual format.
    void ExportSelectedtoDds1Click();
    void ExporttoDds2Click();
    // Writes `faces` (one, or six of a cube map) to a DDS file chosen in the save dialog, which
    // proposes `proposedName`.
    void ExportFacesToDds(const std::vector<const CImage*>& faces, const std::string& proposedName);
    void ExportAlltoexported1Click();
    void LoadFromFile1Click();
    // Cube maps and normal-map conventions (app/cube_commands.cpp). A cube map goes out as one
    // cross or strip picture, or as six pictures named by their directions.
    void ImportCubeMap1Click();
    void ExportCubeCross1Click();
    void ExportCubeStrip1Click();
    void ExportCubeFaces1Click();
    void ExportCubePicture(CubeLayout layout);
    void FlipNormalY1Click();

    // Commands through the resize window (app/picture_commands.cpp).
    void Rotate1Click();
    void Resize1Click() { Rotate1Click(); }
    void LoadFromBitmaps1Click();
    // "Image(s)..." for one file, without packing: load, the resize window when the sides are not
    // powers of two of at least 64, the name prompt while the name is taken, the alpha companion.
    // The new texture's face is left for the caller to pack; null when refused or cancelled.
    // Null when the picture was not taken; `skipped` then says why ("cancelled", "not read",
    // "no pixels"). A texture made is handed to `transaction`, when given, as soon as it is in.
    CTexture* ImportPictureFile(const std::string& path, CTexFolder& folder, std::string* skipped = nullptr,
                                CImportTransaction* transaction = nullptr);
    // Files dropped from outside (app/file_drop.cpp): pictures as "Image(s)..." imports them,
    // texture files as "Texture..." does, into `folder`. Returns the textures added.
    int ImportDroppedFiles(const QStringList& paths, CTexFolder& folder);
    // "Create NormalMap" and "Create HeightMap": the editor window, then its results stored.
    void CreateNormalMap1Click();
    void CreateHeightMap1Click();
    void CreateNormalMap3Click() { CreateNormalMap1Click(); }
    void CreateHeightMap3Click() { CreateHeightMap1Click(); }
    void CreateDerivedMaps(bool normalMode);
    // Archive import: the import window, then a load of the picked textures, then the merge.
    void ImportArchive1Click();
    void MergeImport();

    // Content and about windows.
    // `fromMenu` false: the load asks for it, and an empty content shows nothing.
    void ViewArchiveCaption1Click(bool fromMenu = true);
    void EditArchiveCaption1Click();
    void About1Click();

    // The command-line arguments after the program path.
    const std::vector<std::string>& startArguments() const { return arguments; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createControls();
    void createMainMenu();
    void createContextMenus();
    void AssignShortcuts();
    void createStatusBar();
    void createRecentMenu();
    void createBusyLine();
    void createThumbnails();
    void createRecoveryWatch();
    void EnterBusy(const QString& what, WorkCancel cancel);
    void LeaveBusy();
    void ShowBusyProgress(const QString& what);
    int busyDepth = 0;
    bool busyCancellable = false;  // the outermost work's; nested work runs under its terms
    CCancelToken* busyToken = nullptr;  // the outermost work's: Cancel and Escape ask through it
    // While the work runs: Escape cancels it, the Exit keys are remembered.
    class BusyKeyFilter : public QObject {
    public:
        explicit BusyKeyFilter(TForm1& form) : form(form) {}
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        TForm1& form;
    };
    std::unique_ptr<BusyKeyFilter> busyKeys;
    std::vector<QAction*> disabledWhileBusy;
    std::vector<QWidget*> widgetsDisabledWhileBusy;
    // The widget that had the keyboard when a long command began: disabling the views takes it
    // away, and it is given back when the command ends.
    QPointer<QWidget> focusBeforeBusy;
    void createFilterBox(QWidget* parent);
    void ApplyTreeFilter();
    void ApplyListFilter();
    bool FilterFolderNode(QTreeWidgetItem* node, const CTexFolder& folder, const std::string& needle);
    std::vector<std::string> expandedBeforeFilter;  // node paths of the folders open before the filter
    void ConnectTextureCommands();
    void ConnectPictureCommands();
    void connectViews();
    void connectViewer();
    void connectDragDrop();
    bool DropTreeNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    bool DropListRows(QTreeWidgetItem* target);
    std::vector<uint32_t> SelectedRows() const;
    QAction* pending(QAction* action);
    // Gives a pending item its command: enabled, and connected to `handler`.
    void enableCommand(QAction* action, void (TForm1::*handler)());
    void FillFolderNode(QTreeWidgetItem* node, CTexFolder& folder);
    void ForgetListContent();
    void StartReopen();
    // The window after a reopen: the caption, and either the load's progress or the outcome.
    void ShowReopening(SReopening reopening);
    void FinishLoad();
    void AbandonImportLoad();
    void SetCompression(QAction* item, int mode);
    void ListenToHistory();

    std::string programPath;
    std::vector<std::string> arguments;
    std::unique_ptr<SCommandLineOpen> commandLineOpen;  // until the first tick shows it
    std::unique_ptr<CDocument> document_;
    std::unique_ptr<CParallelUnpack> unpack;
    // Frees the tree of the archive that was open before a reopen, away from the event loop.
    std::thread releaser;
    void ReleaseTreeInBackground();
    bool closeAsked = false;  // Exit asked already; closing does not ask again
};
