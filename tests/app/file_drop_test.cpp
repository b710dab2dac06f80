// Files dropped from the desktop's file manager: which files are taken, the folder under the drop
// point, and the import of pictures and texture files.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "app/file_drop.h"
#include "app/resize_window.h"
#include "app/status_texts.h"
#include "editor_fixture.h"
#include "io/tex_file.h"
#include "pictures/bmp_writer.h"
#include "support/crafted_file_names.h"

using namespace editortest;

namespace {

// Drives file drops from the filter on dropped mime data, through the choice of target folder, to
// the finished textures, and checks the document, tree and status bar afterwards. Input files are
// written into the fixture's `dir`, and the `ui` object supplies scripted answers for the resize
// window and the name prompt. Those answers must be queued before the import that uses them, since
// the windows open inside that call. Deferred imports need `processEvents()` before their result
// can be checked. GoogleTest builds a new fixture for each test, so no import carries over into
// the next test.
class FileDropTest : public SmallArchiveTest {
protected:
    // A failed save is recorded but does not stop the test, because the method has to return a
    // path. The unique_ptr takes over the image that PatternImage returns.
    std::string Picture(const std::string& name, uint32_t w, uint32_t h) {
        std::unique_ptr<CImage> image(PatternImage(w, h, 3, 7));
        const std::string file = dir.file(name);
        EXPECT_TRUE(SaveBmp(*image, file));
        return file;
    }
    // Looks the folder up on each call and dereferences the result unchecked, so the fixture's
    // archive must contain "stone".
    CTexFolder& stone() { return *Doc().rootFolder.find("stone"); }
};

// The accepted files hold only an "x", so the filter goes by name and not by content. An
// upper-case "PNG" counts. The folder "folder.tga" shows that a picture's extension is not enough,
// and "gone.bmp" that the file must exist.
TEST_F(FileDropTest, OnlyLocalPicturesAndTextureFilesAreTaken) {
    const std::string png = dir.file("a.PNG"), tex = dir.file("b.tex"), txt = dir.file("c.txt"),
                      jpeg = dir.file("d.jpeg"), missing = dir.file("gone.bmp");
    for (const std::string& f : {png, tex, txt, jpeg}) std::ofstream(f) << "x";
    std::filesystem::create_directories(dir.file("folder.tga"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(png)), QUrl("https://example.org/e.png"),
                  QUrl::fromLocalFile(QString::fromStdString(txt)), QUrl::fromLocalFile(QString::fromStdString(tex)),
                  QUrl::fromLocalFile(QString::fromStdString(missing)),
                  QUrl::fromLocalFile(QString::fromStdString(dir.file("folder.tga"))),
                  QUrl::fromLocalFile(QString::fromStdString(jpeg))});
    // The survivors keep the order of the URLs, in which tex comes before jpeg, not the order in
    // which the files were created.
    EXPECT_EQ(DroppedFiles(&data), (QStringList{QString::fromStdString(png), QString::fromStdString(tex),
                                                QString::fromStdString(jpeg)}));
    // Plain text that looks like a file name carries no URL, so it yields an empty list.
    QMimeData text;
    text.setText("a.png");
    EXPECT_TRUE(DroppedFiles(&text).isEmpty());
}

TEST_F(FileDropTest, TheFolderUnderTheDropPoint) {
    // A folder's node gives that folder and a texture's node the folder holding it. "top" lies
    // directly in the root, so it gives the root, as do the root node and a null node for empty
    // space.
    EXPECT_EQ(DropFolderOfTreeNode(*form, Node({"stone"})), &stone());
    EXPECT_EQ(DropFolderOfTreeNode(*form, Node({"stone", "mixed"})), &stone());
    EXPECT_EQ(DropFolderOfTreeNode(*form, Node({"top"})), &Doc().rootFolder);
    EXPECT_EQ(DropFolderOfTreeNode(*form, form->rootNode()), &Doc().rootFolder);
    EXPECT_EQ(DropFolderOfTreeNode(*form, nullptr), &Doc().rootFolder);
    SelectNode(Node({"stone", "mixed"}));  // the list shows mixed's faces
    EXPECT_EQ(DropFolderOfList(Doc()), &stone());
    SelectNode(Node({"wood"}));
    EXPECT_EQ(DropFolderOfList(Doc()), Doc().rootFolder.find("wood"));
    EXPECT_EQ(DropFolderPathOfList(), "root\\wood");
}

// The target is handed over as a path, not as a folder reference, and is resolved to "wood" by the
// time the queued import runs. The lookup before `processEvents()` must find nothing; otherwise
// the import ran inside the call.
TEST_F(FileDropTest, ADropImportsOnceTheDropEventHasReturned) {
    const std::string rock = dir.file("rock.tex");
    ASSERT_TRUE(ExportFaceToTexFile(Doc().rootFolder.textures.find("top")->faces[0], rock));
    ImportDroppedFilesLater(*form, {QString::fromStdString(rock)}, DropFolderPathOfTreeNode(*form, Node({"wood"})));
    EXPECT_EQ(Doc().rootFolder.find("wood")->textures.find("rock"), nullptr);
    QApplication::processEvents();
    EXPECT_NE(Doc().rootFolder.find("wood")->textures.find("rock"), nullptr);
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(FileDropTest, AFileDraggedOntoTheListImportsIntoTheFolderItShows) {
    const std::string rock = dir.file("rock.tex");
    ASSERT_TRUE(ExportFaceToTexFile(Doc().rootFolder.textures.find("top")->faces[0], rock));
    SelectNode(Node({"wood"}));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(rock))});
    // Qt delivers drag and drop events of a scrolling view to its viewport, so the events are sent
    // there and not to the list itself.
    QWidget* viewport = form->ListView1->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // `sendEvent` returns once the handler is done, but the import is still queued then, hence the
    // `processEvents()` before the lookup. The events keep only a pointer to `mime`, which must
    // outlive them.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QApplication::processEvents();
    EXPECT_NE(Doc().rootFolder.find("wood")->textures.find("rock"), nullptr);
    EXPECT_TRUE(Doc().archiveModified);

    // Without an open archive nothing is taken.
    Doc().archiveOpen = false;
    // Same position and same mime data as the accepted event, so the closed archive alone accounts
    // for the refusal.
    QDragEnterEvent closed(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &closed);
    EXPECT_FALSE(closed.isAccepted());
}

TEST_F(FileDropTest, DroppedPicturesAndTextureFilesBecomeTexturesOfTheFolder) {
    const std::string wall = Picture("wall.bmp", 256, 256);
    const std::string companion = Picture("wall.alpha.bmp", 256, 256);
    const std::string wide = Picture("wide.bmp", 100, 50);
    // A texture file of the archive's own top, written as "Export" writes it.
    const std::string rock = dir.file("rock.TEX");
    ASSERT_TRUE(ExportFaceToTexFile(Doc().rootFolder.textures.find("top")->faces[0], rock));
    const std::string note = dir.file("note.txt");
    std::ofstream(note) << "ignored";
    // Of the pictures only "wide" has sides that are not powers of two: 100 goes up to 128 and 50
    // to 64. Returning 1 accepts the window, where other tests return 2 to cancel it.
    ui.modalResults.push_back([](QDialog& w) {
        auto& f = static_cast<TForm8&>(w);
        EXPECT_EQ(f.targetWidth, 128u);
        EXPECT_EQ(f.targetHeight, 64u);
        f.FormActivate();
        return 1;
    });
    const QStringList paths = {QString::fromStdString(wall), QString::fromStdString(companion),
                               QString::fromStdString(wide), QString::fromStdString(rock),
                               QString::fromStdString(note)};
    // Five paths give three textures: wall, wide and rock. The companion is merged into wall and
    // the text file is passed over.
    EXPECT_EQ(form->ImportDroppedFiles(paths, stone()), 3);

    EXPECT_EQ(ui.modalWindows, QStringList{"Form8"});
    EXPECT_EQ(stone().textures.find("wall.alp"), nullptr);  // the companion is wall's alpha
    CTexture* w = stone().textures.find("wall");
    ASSERT_NE(w, nullptr);
    // Four channels show that the companion's alpha was joined to the colour picture.
    EXPECT_EQ(w->faces[0].image->channels, 4);
    CTexture* wd = stone().textures.find("wide");
    ASSERT_NE(wd, nullptr);
    EXPECT_EQ(wd->faces[0].image->width, 128u);
    // Both pictures must also have been packed into records with a matching checksum, not just
    // held as images.
    for (CTexture* t : {w, wd}) {
        ASSERT_NE(t->faces[0].packed, nullptr);
        EXPECT_TRUE(RecordCrcMatches(t->faces[0].packed, t->faces[0].packedSize));
    }
    CTexture* r = stone().textures.find("rock");
    ASSERT_NE(r, nullptr);
    const SFace& top = Doc().rootFolder.textures.find("top")->faces[0];
    // Byte equality shows that a texture file's record is taken over as it is; decoding and
    // packing it again could change the bytes.
    EXPECT_EQ(std::vector<uint8_t>(r->faces[0].packed, r->faces[0].packed + r->faces[0].packedSize),
              std::vector<uint8_t>(top.packed, top.packed + top.packedSize));
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_NE(Node({"stone", "wall"}), nullptr);
    EXPECT_NE(Node({"stone", "rock"}), nullptr);
    // The selection lands on what was imported, not on a neighbour that took the old place.
    EXPECT_EQ(form->TreeView1->currentItem(), Node({"stone", "wall"}));
}

// The extension suits a picture but the content does not, so the failure comes from reading. It
// gives one message and must not mark the archive as modified.
TEST_F(FileDropTest, NothingTakenLeavesTheArchiveUnmodified) {
    const std::string note = dir.file("note.bmp");
    std::ofstream(note) << "not a bitmap";
    EXPECT_EQ(form->ImportDroppedFiles({QString::fromStdString(note)}, stone()), 0);
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_EQ(RecordedMessages().size(), 1u);
}

TEST_F(FileDropTest, AMultiImportEndsWithWhatBecameOfEachFile) {
    // Two taken, one whose resize window is left by Cancel, one whose name prompt is cancelled,
    // one that is no picture.
    const std::string a = Picture("a.bmp", 64, 64), b = Picture("b.bmp", 128, 64);
    const std::string npot = Picture("npot.bmp", 100, 50), big = Picture("big.bmp", 64, 64);
    const std::string broken = dir.file("broken.bmp");
    std::ofstream(broken) << "not a bitmap";
    // One queued result is enough: 64 x 64 and 128 x 64 need no resizing, so only npot.bmp opens
    // the window.
    ui.modalResults.push_back([](QDialog&) { return 2; });  // Cancel in the resize window
    ui.promptAnswers = {std::nullopt};                     // "big" is taken in stone: Cancel
    const QStringList paths = {QString::fromStdString(a), QString::fromStdString(npot), QString::fromStdString(b),
                               QString::fromStdString(big), QString::fromStdString(broken)};
    // A cancelled file does not end the run: b.bmp comes after the cancelled npot.bmp and is still
    // imported. The skipped files are named in path order, and 2 + 3 accounts for all five.
    EXPECT_EQ(form->ImportDroppedFiles(paths, stone()), 2);
    EXPECT_EQ(form->StatusBar1->currentMessage(),
              "2 imported, 3 skipped: npot.bmp (cancelled), big.bmp (cancelled), broken.bmp (not read)");
    EXPECT_EQ(stone().textures.find("npot"), nullptr);

    // One picture imported alone needs no summary; one skipped alone says so.
    form->StatusBar1->clearMessage();
    EXPECT_EQ(form->ImportDroppedFiles({QString::fromStdString(Picture("c.bmp", 64, 64))}, stone()), 1);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "");
    ui.modalResults.push_back([](QDialog&) { return 2; });
    EXPECT_EQ(form->ImportDroppedFiles({QString::fromStdString(npot)}, stone()), 0);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "0 imported, 1 skipped: npot.bmp (cancelled)");
}

TEST(ImportSummaryText, NamesAtMostThreeSkippedFiles) {
    EXPECT_EQ(ImportSummary(7, {}), "7 imported");
    EXPECT_EQ(ImportSummary(7, {{"npot.png", "cancelled"}}), "7 imported, 1 skipped: npot.png (cancelled)");
    // Three of the five names are written out and the rest counted, 5 - 3 = 2. With nothing
    // skipped, the text ends after the imported count.
    EXPECT_EQ(ImportSummary(0, {{"a", "x"}, {"b", "x"}, {"c", "y"}, {"d", "y"}, {"e", "z"}}),
              "0 imported, 5 skipped: a (x), b (x), c (y) and 2 more");
}

TEST_F(FileDropTest, TheNamePromptSaysWhichFileAndWhichNameIsTaken) {
    const std::string path = Picture("big.bmp", 64, 64);
    ui.promptAnswers = {QString("boulder")};
    ASSERT_NE(form->ImportPictureFile(path, stone()), nullptr);
    // An assertion, because the checks below index the first label. Exactly one prompt also shows
    // that "boulder" was accepted at once.
    ASSERT_EQ(ui.promptLabels.size(), 1);
    EXPECT_TRUE(ui.promptLabels[0].startsWith("Name already in use. Please enter a new name\n"));
    EXPECT_TRUE(ui.promptLabels[0].contains(QString::fromStdString(path)));
    EXPECT_TRUE(ui.promptLabels[0].contains("big is taken"));
    EXPECT_NE(stone().textures.find("boulder"), nullptr);
}

TEST_F(FileDropTest, PicturesWithCraftedFileNamesGetTheCoreRuleNames) {
    // The editor's import takes a file's path as bytes, as a file manager or dialog passes it on.
    CTexFolder& wood = *Doc().rootFolder.find("wood");
    // The textures pile up in the same folder, so the expected names must differ from each other
    // and from those already in "wood", or a prompt would appear.
    for (const testsupport::SCraftedFileName& c : testsupport::CraftedFileNames()) {
        const std::string path = Picture(c.stem + ".bmp", 64, 64);
        CTexture* t = form->ImportPictureFile(path, wood);
        ASSERT_NE(t, nullptr) << c.why;
        EXPECT_EQ(t->name, c.name) << c.why;
        EXPECT_EQ(wood.textures.find(c.name), t) << c.why;
    }
    // No name was in use, so none was asked for; and no resize window for 64 x 64.
    EXPECT_TRUE(ui.prompts.isEmpty());
    EXPECT_TRUE(ui.modalWindows.isEmpty());
}

}  // namespace
