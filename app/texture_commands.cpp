// The main window's commands that change or write pixels of the selection: channel swaps,
// quarter-turn rotations, "Emulate Blend", the exports of faces to bitmaps, PNG and .TEX files,
// "Export All" and the texture-file import.
#include <QAction>
#include <QDir>
#include <QStringList>

#include "app/main_window.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "codec/face_pack.h"
#include "document/document.h"
#include "document/operations.h"
#include "imaging/blend.h"
#include "imaging/channel_swap.h"
#include "imaging/face_transforms.h"
#include "io/tex_file.h"
#include "list/work_cancel.h"
#include "pictures/picture_import.h"
#include "pictures/png_writer.h"

namespace {

// The selection the pixel commands act on: a face, or a texture with at least one face.
bool HasFaces(const TSelection& s) {
    if (!s.valid || s.kind == TSelectionKind::Folder || !s.texture || s.texture->faceCount == 0) return false;
    return s.kind == TSelectionKind::Texture || s.index < s.texture->faceCount;
}

bool EndsWithPng(const QString& path) { return path.endsWith(".png", Qt::CaseInsensitive); }

}  // namespace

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

void TForm1::AlterSelection(const std::string& describe, const std::function<void(CTexture&)>& whole,
                            const std::function<void(CTexture&, uint32_t)>& one) {
    const TSelection s = GetSelection();
    if (!HasFaces(s)) return;
    CTexture& t = *s.texture;
    if (s.kind == TSelectionKind::Texture)
        ChangeFaces(describe, t, [&] { whole(t); });
    else
        ChangeFaces(describe, t, [&] { one(t, s.index); });
    RefreshTree();
    RefreshList();
    ViewerTexturesChanged();
}

void TForm1::SwapChannelsCommand(uint32_t a, uint32_t b) {
    static const char* const channels[] = {"Red", "Green", "Blue"};
    AlterSelection(std::string("Swap ") + channels[a] + "-" + channels[b], [&](CTexture& t) { swapTextureChannels(t, a, b); },
                   [&](CTexture& t, uint32_t face) { swapFaceChannels(t, face, a, b); });
}

void TForm1::RotateCommand(bool clockwise) {
    // The turned faces are packed anew; a whole texture's faces together, on every core.
    AlterSelection(clockwise ? "Rotate Clockwise" : "Rotate Anti-Clockwise",
                   [&](CTexture& t) { rotateTextureFaces(t, clockwise); },
                   [&](CTexture& t, uint32_t face) { rotateFace(t, face, clockwise); });
}

void TForm1::EmulateBlend1Click() {
    AlterSelection("Emulate Blend", [](CTexture& t) { blendAllFaces(t); }, [](CTexture& t, uint32_t face) { blendFace(t, face); });
}

void TForm1::ExportSelection(bool bitmaps) {
    const TSelection s = GetSelection();
    if (!HasFaces(s)) return;
    const uint32_t first = s.kind == TSelectionKind::Texture ? 0 : s.index;
    const uint32_t end = s.kind == TSelectionKind::Texture ? s.texture->faceCount : s.index + 1;
    for (uint32_t f = first; f < end; ++f) {
        if (bitmaps)
            ExportFaceToPicture(s.texture->faces[f]);
        else
            ExportFaceToTex(s.texture->faces[f]);
    }
}

void TForm1::ExportFolderOrSelection(bool bitmaps) {
    const TSelection s = GetSelection();
    if (!s.valid) return;
    if (s.kind != TSelectionKind::Folder) {
        ExportSelection(bitmaps);
        return;
    }
    CTexFolder* folder = s.subfolder ? s.subfolder : s.folder;
    if (!folder || folder->textures.count() == 0) return;
    const std::optional<QString> chosen =
        Ui().chooseDirectory(bitmaps ? "Export Folder to Bitmaps" : "Export Folder to Texture-Files");
    if (!chosen) return;
    const std::string directory = PathBytes(*chosen) + "/";
    RunBusy("Exporting", WorkCancel::Offered, [&] {
        busyProgress.start(folder->textures.count());
        for (uint32_t t = 0; t < folder->textures.count(); ++t) {
            ThrowIfWorkCancelled();  // the files written so far stay; the archive is untouched
            const CTexture& texture = *folder->textures.at(t);
            busyProgress.item(texture.name);
            for (uint32_t f = 0; f < texture.faceCount; ++f) {
                const SFace& face = texture.faces[f];
                const std::string path = directory + ExportFileName(texture, f);
                if (bitmaps && face.image)
                    ExportFaceToBitmaps(*face.image, path + ".bmp");
                else if (!bitmaps && face.packed)
                    ExportFaceToTexFile(face, path + ".tex");
            }
            ++busyProgress.done;
        }
    });
}

void TForm1::ExportFaceToPicture(const SFace& face) {
    if (!face.image) return;
    SFileDialog d;
    d.title = "Save Texture to Bitmaps ([name].bmp + [name].alpha.bmp for alpha-channel)";
    d.filter = "Bitmaps (*.bmp)|*.bmp|PNG (*.png)|*.png";
    d.defaultSuffix = "BMP";
    d.confirmOverwrite = true;
    const std::optional<QString> chosen = Ui().saveFile(d);
    if (!chosen) return;
    const std::string path = PathBytes(*chosen);
    // The file type chosen in the dialog decides, and so does a name typed with ".png".
    const bool png = d.chosenFilter == 1 || EndsWithPng(*chosen);
    if (!png) {
        RunBusy("Exporting", WorkCancel::NotOffered, [&] { ExportFaceToBitmaps(*face.image, path); });
        return;
    }
    // PNG keeps colour and alpha in one file.
    std::string error;
    bool saved = false;
    RunBusy("Exporting", WorkCancel::NotOffered, [&] { saved = SavePng(*face.image, path, error); });
    if (!saved)
        Ui().message("message", "Unable to save PNG (" + QString::fromStdString(error) + "): " + *chosen);
}

void TForm1::ExportFaceToTex(const SFace& face) {
    if (!face.packed) return;
    SFileDialog d;
    d.title = "Save Texture to .tex-File";
    d.filter = "Textures|*.TEX";
    d.defaultSuffix = "tex";
    d.confirmOverwrite = true;
    const std::optional<QString> chosen = Ui().saveFile(d);
    if (!chosen) return;
    RunBusy("Exporting", WorkCancel::NotOffered, [&] { ExportFaceToTexFile(face, PathBytes(*chosen)); });
}

void TForm1::ExportAlltoexported1Click() {
    uint32_t written = 0;
    RunBusy("Export All", WorkCancel::NotOffered, [&written] { written = ExportAll(rootFolder, "./exported"); });
    const QString folder = QDir(QDir::currentPath()).absoluteFilePath("exported");
    Ui().inform("message", "Export All wrote " + QString::number(written) + (written == 1 ? " file to " : " files to ") +
                               folder);
}

void TForm1::LoadFromFile1Click() {
    if (!viewState.listSelection.folder) viewState.listSelection.folder = &rootFolder;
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
    SImported imported;
    const QStringList paths = chosen->split('\n', Qt::SkipEmptyParts);
    try {
        RunBusy("Importing", WorkCancel::Offered, [&] {
            busyProgress.start(uint32_t(paths.size()));
            for (const QString& path : paths) {
                ThrowIfWorkCancelled();
                const std::string bytes = PathBytes(path);
                busyProgress.item(bytes);
                if (CTexture* t = ReadTexFile(bytes, folder)) imported.textures.push_back({&folder, t});
                ++busyProgress.done;
            }
        });
    } catch (const CWorkCancelled&) {
        DiscardImport(imported);  // the textures read before the cancel: no step, no change
        throw;
    }
    if (RecordImport(ImportDescription(imported.textures), imported)) {
        ViewerTexturesChanged();
        RefreshTree();
        SelectImported(imported);
    }
}
