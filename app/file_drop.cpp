#include "app/file_drop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>
#include <set>
#include <strings.h>

#include "app/main_window.h"
#include "app/node_icons.h"
#include "app/status_texts.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "codec/face_pack_pool.h"
#include "document/document.h"
#include "document/import_transaction.h"
#include "document/operations.h"
#include "io/tex_file.h"
#include "list/exception.h"
#include "pictures/image_loader.h"
#include "pictures/image_loader_companion.h"
#include "pictures/import_walk.h"
#include "pictures/picture_import.h"

namespace {

bool IsTexFileName(const std::string& path) { return strcasecmp(PathExtension(path).c_str(), "tex") == 0; }

}  // namespace

bool IsDroppableFile(const QString& path) {
    const std::string bytes = PathBytes(path);
    return IsPictureFileName(bytes) || IsTexFileName(bytes);
}

QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (IsDroppableFile(path) && QFileInfo(path).isFile()) files << path;
    }
    return files;
}

std::string DropFolderPathOfTreeNode(const TForm1& window, const QTreeWidgetItem* node) {
    if (!node) return "root";
    // A folder node imports into its folder; a texture node into the folder that holds it.
    const int image = ImageIndex(node);
    const QTreeWidgetItem* folderNode = (image == 0 || image == 1) ? node : node->parent();
    return folderNode ? window.NodePath(folderNode) : std::string("root");
}

std::string DropFolderPathOfList() {
    const SListSelection& l = viewState.listSelection;
    return l.valid && !l.path.empty() ? l.path : std::string("root");
}

CTexFolder* DropFolderOfTreeNode(const TForm1& window, const QTreeWidgetItem* node) {
    CDocument& document = window.doc();
    return FindFolderByPath(&document.rootFolder, DropFolderPathOfTreeNode(window, node));
}

CTexFolder* DropFolderOfList(CDocument& document) { return FindFolderByPath(&document.rootFolder, DropFolderPathOfList()); }

void ImportDroppedFilesLater(TForm1& window, const QStringList& files, const std::string& folderPath) {
    if (files.isEmpty()) return;
    QTimer::singleShot(0, &window, [&window, files, folderPath] {
        // Nothing may have changed the tree meanwhile, but the folder is looked up afresh all the same.
        if (CTexFolder* folder = FindFolderByPath(&window.doc().rootFolder, folderPath))
            window.ImportDroppedFiles(files, *folder);
    });
}

int TForm1::ImportDroppedFiles(const QStringList& paths, CTexFolder& folder) {
    CDocument& document = doc();
    // A picture's alpha companion dropped along with it becomes its alpha, not a texture.
    std::set<std::string> companions;
    for (const QString& p : paths) {
        const std::string bytes = PathBytes(p);
        if (IsPictureFileName(bytes)) companions.insert(AlphaCompanionPath(bytes, PathExtension(bytes)));
    }
    int added = 0, files = 0;
    std::vector<SFace*> unpacked;
    std::vector<SSkippedFile> skipped;
    // Whatever ends the import early (a cancel, a reader's exception, memory) takes it back whole.
    CImportTransaction transaction(document);
    for (const QString& p : paths) {
        const std::string path = PathBytes(p);
        if (companions.count(path)) continue;
        std::string whySkipped = "not read";
        CTexture* texture = nullptr;
        if (IsPictureFileName(path)) {
            ++files;
            try {
                texture = ImportPictureFile(path, folder, &whySkipped, &transaction);
            } catch (CException* e) {
                // One unreadable picture does not stop the others.
                Ui().message("message", "Primary File could not be loaded (" +
                                            QString::fromStdString(PictureExceptionText(*e)) + "):\n" + p);
                delete e;
            }
            if (texture) unpacked.push_back(&texture->faces[0]);
        } else if (IsTexFileName(path)) {
            ++files;
            RunBusy("Importing " + p, WorkCancel::NotOffered, [&] {
                texture = ReadTexFile(path, folder, document.compressionMode);
                if (texture) transaction.addTexture(folder, texture);
            });
        } else {
            continue;
        }
        if (texture)
            ++added;
        else
            skipped.push_back({QFileInfo(p).fileName().toStdString(), whySkipped});
    }
    // The pictures' faces packed together, on every core.
    if (!unpacked.empty()) RunBusy("Packing", WorkCancel::Offered, [&unpacked, &document] { PackFaces(unpacked, document.compressionMode); });
    if (transaction.commit()) {
        ViewerTexturesChanged();
        RefreshTree();
        SelectImported(transaction.imported());
    }
    // Several files, or one that was left out, end with what became of each.
    if (files > 1 || !skipped.empty())
        StatusBar1->showMessage(QString::fromStdString(ImportSummary(added, skipped)), StatusMessageMs);
    return added;
}
