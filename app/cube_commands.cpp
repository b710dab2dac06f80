// Cube maps in and out of the editor: Archive > Import > "Cube Map..." makes one texture of six
// faces from a cross or strip picture or six pictures named by direction, Texture > Export >
// "Cube Map as Cross...", "as Strip..." and "as Six Files..." write a cube map's faces as one
// cross or strip picture or as six pictures named by direction, and Texture >
// "Flip Normal-Map Y" turns normal maps between the OpenGL and the DirectX convention.
#include <QAction>
#include <QStringList>
#include <memory>

#include "app/main_window.h"
#include "app/settings.h"
#include "app/export_files.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "codec/face_pack_pool.h"
#include "document/document.h"
#include "document/import_transaction.h"
#include "document/operations.h"
#include "imaging/cube_layout.h"
#include "imaging/face_transforms.h"
#include "io/tex_file.h"
#include "pictures/cube_pictures.h"

namespace {

void Message(const QString& text) { Ui().message("message", text); }

}  // namespace

// Goes step by step, and each step can end it: choose one or six files, read them as faces, ask
// for a name, then build and pack the texture inside a transaction. The folder gets its texture
// only in the last step, so the earlier returns leave the archive as it was.
void TForm1::ImportCubeMap1Click() {
    CDocument& document = doc();
    SFileDialog d;
    d.title = "Load Cube Map (one cross or strip picture, or six pictures named by their directions)";
    if (loadBitmapFilter.isEmpty()) FormActivate();
    d.filter = loadBitmapFilter;
    d.mustExist = true;
    d.multiple = true;
    const std::optional<QString> chosen = Ui().openFile(d);
    if (!chosen) return;
    std::vector<std::string> files;
    // A multiple choice comes back as one string with a line feed between the paths.
    for (const QString& p : chosen->split('\n', Qt::SkipEmptyParts)) files.push_back(PathBytes(p));
    if (files.size() != 1 && files.size() != 6) {
        Message("A cube map is one picture (a cross or a strip) or six pictures named by their directions, not " +
                QString::number(files.size()) + ".");
        return;
    }
    std::string reason;
    std::vector<std::unique_ptr<CImage>> faces;
    RunBusy("Importing cube map", WorkCancel::NotOffered, [&] { faces = LoadCubeFaces(files, reason); });
    // An empty vector is the sign of failure; the cause is then in reason. This check also
    // protects faces[0] below.
    if (faces.empty()) {
        Message("Not a cube map: " + QString::fromStdString(reason));
        return;
    }
    // With no folder behind the list the texture goes to the top level, and the list state keeps
    // that folder from here on.
    if (!viewState.listSelection.folder) viewState.listSelection.folder = &document.rootFolder;
    CTexFolder& folder = *viewState.listSelection.folder;
    // The proposed name comes from the first chosen file alone; without an agreed name nothing is
    // built.
    const auto name = AskFreeTextureName(folder, CubeTextureName(files[0]), true);
    if (!name) return;
    // One side length, worked out from the first face's width, serves the whole cube.
    const uint32_t side = ProposedCubeSide(faces[0]->width);
    CTexture* texture = nullptr;
    // A cancel while packing takes the texture, in the folder already, back out.
    CImportTransaction transaction(document);
    RunBusy("Importing cube map", WorkCancel::Offered, [&] {
        texture = ImportCubeUnpacked(faces, side, *name, folder, reason);
        if (!texture) return;
        // Registered before the packing starts, so a cancel in PackFaces already finds the texture
        // in the transaction.
        transaction.addTexture(folder, texture);
        std::vector<SFace*> unpacked;
        // These pointers aim into the texture's own face array, which must stay in place until
        // PackFaces returns.
        for (uint32_t i = 0; i < texture->faceCount; ++i) unpacked.push_back(&texture->faces[i]);
        PackFaces(unpacked, document.compressionMode);
    });
    // Null means the build itself failed and left a reason. A cancel during packing comes after
    // the pointer was set, so it passes this test and is settled by commit.
    if (!texture) {
        Message("Not imported: " + QString::fromStdString(reason));
        return;
    }
    // The tree is refreshed before the selection, because SelectImported looks for the new
    // texture's row or node in the views.
    if (transaction.commit()) {
        ViewerTexturesChanged();
        RefreshTree();
        SelectImported(transaction.imported());
    }
}

namespace {

// The selection's cube map, or null after a message naming what the export needs.
const CTexture* SelectedCubeMap(const TSelection& s, const QString& command) {
    // With nothing or a folder selected the command ends without a message. A selected face stands
    // for its whole texture.
    if (!s.valid || s.kind == TSelectionKind::Folder || !s.texture) return nullptr;
    if (!s.texture->isCubeMap()) {
        Message(command + " needs a cube map (a texture of six faces); " + NameText(s.texture->name) + " has " +
                QString::number(s.texture->faceCount) + ".");
        return nullptr;
    }
    return s.texture;
}

}  // namespace

void TForm1::ExportCubePicture(CubeLayout layout) {
    // Every layout but the horizontal cross gets the strip's titles.
    const bool cross = layout == CubeLayout::HorizontalCross;
    const CTexture* cube = SelectedCubeMap(GetSelection(), cross ? "Export as cross" : "Export as strip");
    if (!cube) return;
    SFileDialog d;
    d.title = cross ? "Save Cube Map as Cross" : "Save Cube Map as Strip (+X -X +Y -Y +Z -Z)";
    d.filter = "PNG (*.png)|*.png";
    d.defaultSuffix = "png";
    d.proposedName = PathText(SafeFileName(cube->name) + ".png");
    d.confirmOverwrite = true;
    const std::optional<QString> chosen = Ui().saveFile(d);
    if (!chosen) return;
    std::string reason;
    bool written = false;
    // The leading :: reaches the free function; inside this method the plain name would find the
    // method itself.
    RunBusy("Exporting", WorkCancel::NotOffered, [&] { written = ::ExportCubePicture(*cube, layout, PathBytes(*chosen), reason); });
    // The folder is remembered for this dialog title only once the picture has been written.
    if (!written) Message("Unable to save the cube map: " + QString::fromStdString(reason));
    else RememberDialogFolder(d.title, *chosen);
}

void TForm1::ExportCubeCross1Click() { ExportCubePicture(CubeLayout::HorizontalCross); }
void TForm1::ExportCubeStrip1Click() { ExportCubePicture(CubeLayout::HorizontalStrip); }

// The dialog supplies just a folder and a stem. The six names are made from them, go through
// AskExportPlan as one set and are then written by one call.
void TForm1::ExportCubeFaces1Click() {
    const CTexture* cube = SelectedCubeMap(GetSelection(), "Export as six files");
    if (!cube) return;
    const QString name = PathText(SafeFileName(cube->name));
    SFileDialog d;
    d.title = "Save Cube Map as Six Pictures (" + name + "_posx.png, " + name + "_negx.png, ... " + name + "_negz.png)";
    d.filter = "PNG (*.png)|*.png";
    d.defaultSuffix = "png";
    d.proposedName = name + ".png";
    d.confirmOverwrite = false;  // the six files are asked about together below
    const std::optional<QString> chosen = Ui().saveFile(d);
    if (!chosen) return;
    std::string directory, stem;
    // Choosing sky.png leaves the stem sky, from which the names sky_posx.png to sky_negz.png
    // follow, unless the plan renames them.
    SplitChosenPath(PathBytes(*chosen), {".png"}, directory, stem);
    std::vector<SExportItem> items;
    for (const std::string& face : CubeFaceStems(stem)) items.push_back({face, {".png"}});
    const std::optional<SExportPlan> plan = AskExportPlan(directory, items);
    if (!plan) return;
    std::vector<std::string> paths;
    // Plan entries are fetched by position, so items, paths and cube faces must keep the same
    // order. The index d hides the dialog d inside this loop.
    for (size_t d = 0; d < 6; ++d) paths.push_back(plan->path(d, ".png"));
    std::string reason;
    bool written = false;
    RunBusy("Exporting", WorkCancel::NotOffered, [&] { written = ExportCubeFaces(*cube, paths, reason); });
    if (!written) {
        Message("Unable to save the cube map: " + QString::fromStdString(reason));
        return;
    }
    RememberDialogFolder(d.title, *chosen);
    // Said after the export succeeded, since the files then carry names other than the ones the
    // dialog title announced.
    if (!plan->renamed.empty()) Ui().inform("message", RenamedNote(*plan));
}

void TForm1::FlipNormalY1Click() {
    CDocument& document = doc();
    const TSelection s = GetSelection();
    if (!s.valid || s.kind == TSelectionKind::Folder || !s.texture || s.texture->faceCount == 0) return;
    const CTexture& t = *s.texture;
    bool normals = false;
    if (s.kind == TSelectionKind::Texture) {
        // One normal map is enough: a texture with a colour face and a normal-map face passes.
        // Faces without an image are skipped.
        for (uint32_t i = 0; i < t.faceCount; ++i) normals = normals || (t.faces[i].image && t.faces[i].image->normalMap);
    } else {
        // The index is tested before it is used; one beyond the face count, or a face without an
        // image, counts as no normal map.
        normals = s.index < t.faceCount && t.faces[s.index].image && t.faces[s.index].image->normalMap;
    }
    if (!normals) {
        Message("Flip Normal-Map Y works on normal maps; the selection holds none.");
        return;
    }
    // AlterSelection gets one callback for a whole texture and one for a single face. Both hold
    // the document by reference, so the compression mode is read when the change runs.
    AlterSelection("Flip Normal-Map Y", [&document](CTexture& texture) { flipTextureNormalsY(texture, document.compressionMode); },
                   [&document](CTexture& texture, uint32_t face) { flipFaceNormalY(texture, face, document.compressionMode); });
}
