// The main window's commands that go through the resize window: "Resize" of one face and the
// "Image(s)..." picture import with its name prompt.
#include <QAction>
#include <memory>

#include "app/main_window.h"
#include "app/resize_window.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "codec/face_pack.h"
#include "codec/face_pack_pool.h"
#include "document/document.h"
#include "document/import_transaction.h"
#include "document/operations.h"
#include "model/names.h"
#include "pictures/picture_import.h"

namespace {

void Message(const QString& text) { Ui().message("message", text); }

}  // namespace

void TForm1::ConnectPictureCommands() {
    enableCommand(Rotate1, &TForm1::Rotate1Click);
    enableCommand(Resize1, &TForm1::Resize1Click);
    enableCommand(LoadFromBitmaps1, &TForm1::LoadFromBitmaps1Click);
}

void TForm1::Rotate1Click() {
    CDocument& document = doc();
    const TSelection s = GetSelection();
    if (!s.valid || s.kind == TSelectionKind::Folder || !s.texture) return;
    uint32_t index = s.index;
    if (s.kind == TSelectionKind::Texture) {
        // A whole texture is resized only when it is a single face.
        if (s.texture->faceCount != 1) return;
        index = 0;
    }
    if (index >= s.texture->faceCount || !s.texture->faces[index].image) return;
    SFace& face = s.texture->faces[index];
    Form8->setExponentRange(FaceMinExponent, FaceMaxExponent);
    Form8->resizeSource = face.image;
    Form8->targetWidth = face.image->width;
    Form8->targetHeight = face.image->height;
    const int result = Ui().modal(*Form8);
    Form8->resizeSource = nullptr;
    if (result != 1) return;
    const std::string size = std::to_string(Form8->resizePreview.width) + " x " + std::to_string(Form8->resizePreview.height);
    ChangeFaces(document, "Resize " + s.texture->name + " to " + size, *s.texture, [&] {
        face.image->assign(Form8->resizePreview);
        PackFaces({&face}, document.compressionMode);
    });
    RefreshList();
    RefreshTree();
    ViewerTexturesChanged();
}

CTexture* TForm1::ImportPictureFile(const std::string& path, CTexFolder& folder, std::string* skipped,
                                    CImportTransaction* transaction) {
    const QString busyText = "Importing " + PathText(path);
    std::unique_ptr<CImage> picture;
    std::vector<std::unique_ptr<CImage>> further;  // the other faces of a DDS cube map
    auto skip = [skipped](const char* why) -> CTexture* {
        if (skipped) *skipped = why;
        return nullptr;
    };
    RunBusy(busyText, WorkCancel::NotOffered, [&] { picture.reset(LoadPrimaryPicture(path, &further)); });
    if (!picture) return skip("not read");
    if (picture->width == 0 || picture->height == 0) {
        Message("The picture has no pixels:\n" + PathText(path));
        return skip("no pixels");
    }
    uint32_t width, height;
    ProposedTextureSize(picture->width, picture->height, width, height);
    if (width != picture->width || height != picture->height) {
        Form8->setExponentRange(PictureMinExponent, PictureMaxExponent);
        Form8->resizeSource = picture.get();
        Form8->targetWidth = width;
        Form8->targetHeight = height;
        const int result = Ui().modal(*Form8);
        Form8->resizeSource = nullptr;
        if (result != 1) return skip("cancelled");
        width = Form8->targetWidth;
        height = Form8->targetHeight;
    }
    // Asked again while the name is in use; Cancel skips this picture.
    const auto name = AskFreeTextureName(folder, TextureNameFromPath(path), true, PathText(path));
    if (!name) return skip("cancelled");
    CTexture* texture = nullptr;
    RunBusy(busyText, WorkCancel::NotOffered, [&] {
        texture = ImportPictureUnpacked(picture.release(), path, width, height, *name, folder, std::move(further));
        if (texture && transaction) transaction->addTexture(folder, texture);
    });
    return texture;
}

void TForm1::LoadFromBitmaps1Click() {
    CDocument& document = doc();
    SFileDialog d;
    d.title = "Load Bitmap for inclusion";
    if (loadBitmapFilter.isEmpty()) FormActivate();  // built on activation; the window may not have been active yet
    d.filter = loadBitmapFilter;
    d.defaultSuffix = "bmp";
    d.mustExist = true;
    d.multiple = true;
    const std::optional<QString> chosen = Ui().openFile(d);
    if (!chosen) return;
    if (!viewState.listSelection.folder) viewState.listSelection.folder = &document.rootFolder;
    // Several files come as one text, separated by newlines; each goes through the resize window
    // and the name prompt in turn, and all of them are one step to undo.
    ImportDroppedFiles(chosen->split('\n', Qt::SkipEmptyParts), *viewState.listSelection.folder);
}
