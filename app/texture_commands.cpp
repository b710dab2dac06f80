// The main window's commands that change or write pixels of the selection: channel swaps,
// quarter-turn rotations, "Emulate Blend", the exports of faces to bitmaps, PNG and .TEX files,
// "Export All" and the texture-file import.
#include <QAction>
#include <QDir>
#include <QStringList>

#include "app/main_window.h"
#include "app/settings.h"
#include "app/export_files.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "codec/face_pack.h"
#include "document/document.h"
#include "document/import_transaction.h"
#include "document/operations.h"
#include "imaging/blend.h"
#include "imaging/channel_swap.h"
#include "imaging/face_transforms.h"
#include "io/tex_file.h"
#include "list/messages.h"
#include "list/work_cancel.h"
#include "pictures/picture_import.h"
#include "pictures/png_writer.h"

namespace {

// The selection the pixel commands act on: a face, or a texture with at least one face.
bool HasFaces(const TSelection& s) {
    // Once this holds, the caller may follow s.texture, and for a face selection s.index is a
    // valid index into its faces.
    if (!s.valid || s.kind == TSelectionKind::Folder || !s.texture || s.texture->faceCount == 0) return false;
    return s.kind == TSelectionKind::Texture || s.index < s.texture->faceCount;
}

bool EndsWithPng(const QString& path) { return path.endsWith(".png", Qt::CaseInsensitive); }

}  // namespace

// Connects the actions to their handlers. Many handlers serve two actions, as SwapRedBlue and
// SwapRedBlue2 do, so a change in a handler reaches both.
void TForm1::ConnectTextureCommands() {
    enableCommand(SwapRedBlue, &TForm1::SwapRedBlueClick);
    enableCommand(SwapRedGreen, &TForm1::SwapRedGreenClick);
    enableCommand(SwapBlueGreen, &TForm1::SwapBlueGreenClick);
    enableCommand(SwapRedBlue2, &TForm1::SwapRedBlueClick);
    enableCommand(SwapRedGreen3, &TForm1::SwapRedGreenClick);
    enableCommand(SwapBlueGreen2, &TForm1::SwapBlueGreenClick);
    enableCommand(RotateClockwise, &TForm1::RotateClockwiseClick);
    enableCommand(RotateClockwise2, &TForm1::RotateClockwiseClick);
    enableCommand(RotateAClockwise, &TForm1::RotateAClockwiseClick);
    enableCommand(RotateAntiClockwise2, &TForm1::RotateAClockwiseClick);
    enableCommand(EmulateBlend1, &TForm1::EmulateBlend1Click);
    enableCommand(EmulateBlend2, &TForm1::EmulateBlend1Click);
    enableCommand(ExportSelectedtoBitmaps1, &TForm1::ExportSelectedtoBitmaps1Click);
    enableCommand(ExportToBitmaps1, &TForm1::ExportSelectedtoBitmaps1Click);
    enableCommand(ExportSelectedtoTexture1, &TForm1::ExportSelectedtoTexture1Click);
    enableCommand(ExportToTexFile1, &TForm1::ExportSelectedtoTexture1Click);
    enableCommand(ExporttoBitmaps2, &TForm1::ExporttoBitmaps2Click);
    enableCommand(ExporttoTextureFiles1, &TForm1::ExporttoTextureFiles1Click);
    enableCommand(ExportAlltoexported1, &TForm1::ExportAlltoexported1Click);
    enableCommand(ExportSelectedtoDds1, &TForm1::ExportSelectedtoDds1Click);
    enableCommand(ExportToDds1, &TForm1::ExportSelectedtoDds1Click);
    enableCommand(ExporttoDds2, &TForm1::ExporttoDds2Click);
    enableCommand(LoadFromFile1, &TForm1::LoadFromFile1Click);
}

// The common path of the commands that alter pixels: the selection decides whether `whole` runs on
// the texture or `one` on a single face, and either runs inside ChangeFaces under the text in
// `describe`. Without a face to work on nothing happens, not even a refresh.
void TForm1::AlterSelection(const std::string& describe, const std::function<void(CTexture&)>& whole,
                            const std::function<void(CTexture&, uint32_t)>& one) {
    CDocument& document = doc();
    const TSelection s = GetSelection();
    if (!HasFaces(s)) return;
    CTexture& t = *s.texture;
    if (s.kind == TSelectionKind::Texture)
        ChangeFaces(document, describe, t, [&] { whole(t); });
    else
        ChangeFaces(document, describe, t, [&] { one(t, s.index); });
    // The tree, the list and the viewer follow after ChangeFaces has returned, so they are brought
    // up to date from the altered faces.
    RefreshTree();
    RefreshList();
    ViewerTexturesChanged();
}

// The channel numbers index the names below and must be 0, 1 or 2: 0 and 2 give "Swap Red-Blue".
void TForm1::SwapChannelsCommand(uint32_t a, uint32_t b) {
    CDocument& document = doc();
    static const char* const channels[] = {"Red", "Green", "Blue"};
    AlterSelection(std::string("Swap ") + channels[a] + "-" + channels[b], [&](CTexture& t) { swapTextureChannels(t, a, b, document.compressionMode); },
                   [&](CTexture& t, uint32_t face) { swapFaceChannels(t, face, a, b, document.compressionMode); });
}

void TForm1::RotateCommand(bool clockwise) {
    CDocument& document = doc();
    // The turned faces are packed anew; a whole texture's faces together, on every core.
    AlterSelection(clockwise ? "Rotate Clockwise" : "Rotate Anti-Clockwise",
                   [&](CTexture& t) { rotateTextureFaces(t, clockwise, document.compressionMode); },
                   [&](CTexture& t, uint32_t face) { rotateFace(t, face, clockwise, document.compressionMode); });
}

// Both forms pass on the document's compression mode, as the swaps and rotations do, so an altered
// face follows the current setting and not the one it was packed with.
void TForm1::EmulateBlend1Click() {
    CDocument& document = doc();
    AlterSelection("Emulate Blend", [&document](CTexture& t) { blendAllFaces(t, document.compressionMode); },
                   [&document](CTexture& t, uint32_t face) { blendFace(t, face, document.compressionMode); });
}

// Sends a texture of several faces to the many-file export and everything else to a dialog for one
// file, in the format that `bitmaps` selects.
void TForm1::ExportSelection(bool bitmaps) {
    const TSelection s = GetSelection();
    if (!HasFaces(s)) return;
    const CTexture& t = *s.texture;
    if (s.kind == TSelectionKind::Texture && t.faceCount > 1) {
        ExportTextureFaces(t, bitmaps);
        return;
    }
    // A texture that gets this far has exactly one face: HasFaces ruled out none, and the branch
    // above took those with more.
    const uint32_t face = s.kind == TSelectionKind::Texture ? 0 : s.index;
    if (bitmaps)
        ExportFaceToPicture(t, face);
    else
        ExportFaceToTex(t, face);
}

namespace {

// Writes the faces of a many-file export at the names `plan` gives them; `suffixes` and `faces`
// side by side with the plan's items. Runs as the busy work: failures go to the message sink,
// which the window shows afterwards.
void WriteFaces(const std::vector<const SFace*>& faces, const std::vector<std::vector<std::string>>& suffixes,
                const SExportPlan& plan, bool bitmaps, CBusyProgress& progress) {
    // The three lists run in step: item i of the plan, suffixes[i] and faces[i] belong to the same
    // face.
    progress.start(uint32_t(faces.size()));
    // The count advances in the loop header, so a face whose file could not be saved still moves
    // the progress on.
    for (size_t i = 0; i < faces.size(); ++i, ++progress.done) {
        ThrowIfWorkCancelled();  // the files written so far stay; the archive is untouched
        const SFace& face = *faces[i];
        // The path is made from the first suffix alone, so no face may have an empty suffix list.
        // That suffix also tells PNG from bitmaps below.
        const std::string path = plan.path(i, suffixes[i][0]);
        if (!bitmaps) {
            ExportFaceToTexFile(face, path);
        } else if (suffixes[i][0] == ".png") {
            std::string error;
            // A failed PNG is reported and the loop goes on with the next face.
            if (!SavePng(*face.image, path, error)) ShowMessage("message", "Unable to save PNG (" + error + "): " + path);
        } else {
            ExportFaceToBitmaps(*face.image, path);
        }
    }
}

// The files a face writes in a many-file export.
std::vector<std::string> FaceSuffixes(const SFace& face, bool bitmaps, bool png) {
    // For bitmaps the pixels are followed without a test, so Exportable must have accepted the
    // face before this is called.
    if (!bitmaps) return {".tex"};
    return png ? std::vector<std::string>{".png"} : BitmapExportSuffixes(*face.image);
}

// Bitmaps are made from the pixels and .tex files from the packed record; a face may have one
// without the other.
bool Exportable(const SFace& face, bool bitmaps) { return bitmaps ? face.image != nullptr : face.packed != nullptr; }

}  // namespace

// Writes the faces of one texture to numbered files. The dialog gives a folder, a stem and a file
// type, the lists are built from these, AskExportPlan settles the final names, and only then does
// WriteFaces run as busy work. Leaving either question unanswered ends the export before a file is
// written.
void TForm1::ExportTextureFaces(const CTexture& texture, bool bitmaps) {
    const QString name = PathText(SafeFileName(texture.name));
    const QString last = QString::number(texture.faceCount - 1);
    SFileDialog d;
    d.title = bitmaps ? "Save the Faces of " + NameText(texture.name) + " to Bitmaps (" + name + "_0.bmp to " + name +
                            "_" + last + ".bmp, + .alpha.bmp for alpha-channel)"
                      : "Save the Faces of " + NameText(texture.name) + " to .tex-Files (" + name + "_0.tex to " +
                            name + "_" + last + ".tex)";
    d.filter = bitmaps ? "Bitmaps (*.bmp)|*.bmp|PNG (*.png)|*.png" : "Textures|*.TEX";
    d.defaultSuffix = bitmaps ? "BMP" : "tex";
    d.proposedName = name + (bitmaps ? ".bmp" : ".tex");
    // The dialog's name is not a file that is written: the faces' files are asked about below.
    d.confirmOverwrite = false;
    const std::optional<QString> chosen = Ui().saveFile(d);
    if (!chosen) return;
    // The chosen filter is read after the dialog has returned, counted from 0, so 1 is the PNG
    // entry. A .tex export has no second filter and is kept out by `bitmaps`.
    const bool png = bitmaps && (d.chosenFilter == 1 || EndsWithPng(*chosen));
    std::string directory, stem;
    SplitChosenPath(PathBytes(*chosen), {".bmp", ".png", ".tex"}, directory, stem);
    std::vector<const SFace*> faces;
    std::vector<std::vector<std::string>> suffixes;
    std::vector<SExportItem> items;
    for (uint32_t f = 0; f < texture.faceCount; ++f) {
        const SFace& face = texture.faces[f];
        // Skipped faces leave a gap, because f counts them too: if face 1 has nothing to export,
        // the stem "wall" gives wall_0 and wall_2.
        if (!Exportable(face, bitmaps)) continue;
        // The list holds pointers into the texture's own array, so its faces must not be moved or
        // freed until WriteFaces is done.
        faces.push_back(&face);
        suffixes.push_back(FaceSuffixes(face, bitmaps, png));
        items.push_back({stem + "_" + std::to_string(f), suffixes.back()});
    }
    const std::optional<SExportPlan> plan = AskExportPlan(directory, items);
    if (!plan) return;
    // The lists and the plan are locals captured by reference, which relies on RunBusy not
    // returning before the work has ended.
    RunBusy("Exporting", WorkCancel::Offered, [&] { WriteFaces(faces, suffixes, *plan, bitmaps, busyProgress); });
    // The folder is kept under the dialog's title, which here contains the texture's name and last
    // face number, so the entry belongs to this texture and not to the command as a whole.
    RememberDialogFolder(d.title, *chosen);
    if (!plan->renamed.empty()) Ui().inform("message", RenamedNote(*plan));
}

// For a folder, exports the faces of the textures directly in it, without going into its
// subfolders; a texture or face selection is passed to ExportSelection.
void TForm1::ExportFolderOrSelection(bool bitmaps) {
    const TSelection s = GetSelection();
    if (!s.valid) return;
    if (s.kind != TSelectionKind::Folder) {
        ExportSelection(bitmaps);
        return;
    }
    // When both are set the subfolder wins, as it is the row selected inside the folder.
    CTexFolder* folder = s.subfolder ? s.subfolder : s.folder;
    if (!folder || folder->textures.count() == 0) return;
    const std::optional<QString> chosen =
        Ui().chooseDirectory(bitmaps ? "Export Folder to Bitmaps" : "Export Folder to Texture-Files");
    if (!chosen) return;
    std::vector<const SFace*> faces;
    std::vector<std::vector<std::string>> suffixes;
    std::vector<SExportItem> items;
    for (uint32_t t = 0; t < folder->textures.count(); ++t) {
        const CTexture& texture = *folder->textures.at(t);
        for (uint32_t f = 0; f < texture.faceCount; ++f) {
            const SFace& face = texture.faces[f];
            if (!Exportable(face, bitmaps)) continue;
            faces.push_back(&face);
            // A directory dialog offers no file type, so PNG is off and the pixels go out as
            // bitmaps.
            suffixes.push_back(FaceSuffixes(face, bitmaps, false));
            // The name comes from the texture as well as the face index, as faces of many textures
            // land in one directory.
            items.push_back({ExportFileName(texture, f), suffixes.back()});
        }
    }
    // One plan covers the files of all textures, so existing files are asked about once and not
    // per texture.
    const std::optional<SExportPlan> plan = AskExportPlan(PathBytes(*chosen), items);
    if (!plan) return;
    RunBusy("Exporting", WorkCancel::Offered, [&] { WriteFaces(faces, suffixes, *plan, bitmaps, busyProgress); });
    if (!plan->renamed.empty()) Ui().inform("message", RenamedNote(*plan));
}

// Saves the pixels of one face under a name chosen in the dialog. The index must be valid, which
// ExportSelection has made sure of; a face without pixels is left before any dialog opens.
void TForm1::ExportFaceToPicture(const CTexture& texture, uint32_t index) {
    const SFace& face = texture.faces[index];
    if (!face.image) return;
    SFileDialog d;
    d.title = "Save Texture to Bitmaps ([name].bmp + [name].alpha.bmp for alpha-channel)";
    d.filter = "Bitmaps (*.bmp)|*.bmp|PNG (*.png)|*.png";
    d.defaultSuffix = "BMP";
    d.proposedName = PathText(ExportFileName(texture, index) + ".bmp");
    // The chosen name is itself the file to be written, so the dialog asks about overwriting,
    // unlike in the many-file export.
    d.confirmOverwrite = true;
    const std::optional<QString> chosen = Ui().saveFile(d);
    if (!chosen) return;
    const std::string path = PathBytes(*chosen);
    // The file type chosen in the dialog decides, and so does a name typed with ".png".
    const bool png = d.chosenFilter == 1 || EndsWithPng(*chosen);
    if (!png) {
        bool saved = false;
        // `saved` starts as false and is set inside the work, so the folder is remembered only
        // after a save that succeeded.
        RunBusy("Exporting", WorkCancel::NotOffered, [&] { saved = ExportFaceToBitmaps(*face.image, path); });
        if (saved) RememberDialogFolder(d.title, *chosen);
        return;
    }
    // PNG keeps colour and alpha in one file.
    std::string error;
    bool saved = false;
    // The work fills both `saved` and `error`; the message waits until RunBusy has returned.
    RunBusy("Exporting", WorkCancel::NotOffered, [&] { saved = SavePng(*face.image, path, error); });
    if (!saved)
        Ui().message("message", "Unable to save PNG (" + QString::fromStdString(error) + "): " + *chosen);
    else
        RememberDialogFolder(d.title, *chosen);
}

// Needs only the packed record, so a face without pixels can still be saved this way.
void TForm1::ExportFaceToTex(const CTexture& texture, uint32_t index) {
    const SFace& face = texture.faces[index];
    if (!face.packed) return;
    SFileDialog d;
    d.title = "Save Texture to .tex-File";
    d.filter = "Textures|*.TEX";
    d.defaultSuffix = "tex";
    d.proposedName = PathText(ExportFileName(texture, index) + ".tex");
    d.confirmOverwrite = true;
    const std::optional<QString> chosen = Ui().saveFile(d);
    if (!chosen) return;
    bool saved = false;
    RunBusy("Exporting", WorkCancel::NotOffered, [&] { saved = ExportFaceToTexFile(face, PathBytes(*chosen)); });
    if (saved) RememberDialogFolder(d.title, *chosen);
}

void TForm1::ExportAlltoexported1Click() {
    CDocument& document = doc();
    const std::string base = "./exported";
    // This first plan serves only the question about existing files. The answer goes to ExportAll,
    // which fills a plan of its own, and the note about renamed files is taken from that one.
    const std::optional<ExistingFiles> existing =
        AskAboutExistingFiles(PlanExportAll(document.rootFolder, base, ExistingFiles::Replace));
    if (!existing) return;
    uint32_t written = 0;
    SExportPlan plan;
    // No cancel is offered here, unlike in the folder and texture exports.
    RunBusy("Export All", WorkCancel::NotOffered, [&] { written = ExportAll(document.rootFolder, base, *existing, &plan); });
    // Resolves the same "exported" folder as `base` against the current directory, so the message
    // can show a full path.
    const QString folder = QDir(QDir::currentPath()).absoluteFilePath("exported");
    QString text = "Export All wrote " + QString::number(written) + (written == 1 ? " file to " : " files to ") + folder;
    if (!plan.renamed.empty()) text += ".\n" + RenamedNote(plan);
    Ui().inform("message", text);
}

void TForm1::LoadFromFile1Click() {
    CDocument& document = doc();
    // Without a folder in the list the textures go to the root. The choice is written back into
    // the view's state, so it stays even when the dialog is cancelled.
    if (!viewState.listSelection.folder) viewState.listSelection.folder = &document.rootFolder;
    CTexFolder& folder = *viewState.listSelection.folder;
    SFileDialog d;
    d.title = "Open";
    // Texture files are known by their content: Export All writes them without an extension.
    d.filter = "Texture files (*.TEX *.tex)|*.TEX;*.tex|All files (*)|*";
    d.mustExist = true;
    d.multiple = true;
    const std::optional<QString> chosen = Ui().openFile(d);
    if (!chosen) return;
    // Several files come as one text, separated by newlines.
    const QStringList paths = chosen->split('\n', Qt::SkipEmptyParts);
    // A cancel or any failure takes back the textures read before it: no step, no change.
    CImportTransaction transaction(document);
    // Cancelling is checked before each file, so a file whose reading has begun is finished first.
    RunBusy("Importing", WorkCancel::Offered, [&] {
        busyProgress.start(uint32_t(paths.size()));
        for (const QString& path : paths) {
            ThrowIfWorkCancelled();
            const std::string bytes = PathBytes(path);
            // The name is announced before the read, so the progress shows the file being worked
            // on.
            busyProgress.item(bytes);
            // A null result adds nothing and the loop goes on. Each texture read must be handed to
            // the transaction, as it can take back only what it knows of.
            if (CTexture* t = ReadTexFile(bytes, folder, document.compressionMode)) transaction.addTexture(folder, t);
            ++busyProgress.done;
        }
    });
    // The views are refreshed only when the commit reports success.
    if (transaction.commit()) {
        ViewerTexturesChanged();
        RefreshTree();
        // Selecting comes last, on the tree that already contains the new textures.
        SelectImported(transaction.imported());
    }
}
