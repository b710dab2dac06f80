// Drag and drop in the main window, driven through its drag handlers as the views call them.
#include <QDragEnterEvent>
#include <fstream>
#include <QMimeData>
#include <QUrl>

#include "app/drop_actions.h"
#include "editor_fixture.h"

using namespace editortest;

namespace {

// Builds a small archive of folders and textures, opens it in the main window and calls the drag
// handlers on it. A drag has two steps: DragOver says whether the target is accepted, and DragDrop
// does the work on whatever is selected, with limits of its own that DragOver does not test. The
// tests then check the document, the tree and archiveModified, which has to stay false after a
// drop that changed nothing. Image pointers stand for the identity of a face, so a moved face can
// be told from a copied one.
void AddFaces(CTexture& t, uint32_t n, uint8_t seed = 1) {
    for (uint32_t i = 0; i < n; ++i) AddFace(t, 2, 2, 3, false, CompressionMode::None, uint8_t(seed + i));
}

// root: folders a\b\c, dest (tex, tex1), src (f100, f155, h156, one, tex, two), pix (4 faces).
class DragDropTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        CTexFolder root;
        root.findOrCreate("a")->findOrCreate("b")->findOrCreate("c");
        CTexFolder* dest = root.findOrCreate("dest");
        AddFaces(*dest->textures.findOrCreate("tex"), 1);
        AddFaces(*dest->textures.findOrCreate("tex1"), 1);
        CTexFolder* src = root.findOrCreate("src");
        // The counts sit on both sides of the limit of 255 faces: 100 + 155 just fits, 100 + 156
        // is one too many.
        AddFaces(*src->textures.findOrCreate("f100"), 100);
        AddFaces(*src->textures.findOrCreate("f155"), 155);
        AddFaces(*src->textures.findOrCreate("h156"), 156);
        AddFaces(*src->textures.findOrCreate("one"), 1);
        AddFaces(*src->textures.findOrCreate("tex"), 2);
        AddFaces(*src->textures.findOrCreate("two"), 2);
        AddFaces(*root.textures.findOrCreate("pix"), 4, 10);
        const std::string path = dir.file("drop.plq");
        // The archive is written out and opened like a user's file, so the tree and the document
        // are built by the editor itself.
        WriteArchive(path, root);
        ResetEditorState();
        Start();
        Open(path);
        // Cleared last, so that from here on the flag speaks only of what the test does.
        Doc().archiveModified = false;
    }
    // Looks the folder up on each call and does not check for null: the name must be a folder
    // directly below the root.
    CTexFolder& folder(const char* name) { return *Doc().rootFolder.find(name); }
    // Drags the tree node `from` onto the tree node `onto`; true when the drag was accepted.
    bool DragTreeNode(const QStringList& from, const QStringList& onto) {
        // The handlers are given only the target; what is dragged is the tree's selected node, so
        // it has to be selected first.
        SelectNode(Node(from));
        QTreeWidgetItem* target = Node(onto);
        const bool accepted = form->TreeView1DragOver(DragSource::Tree, target);
        // As in a real drag, a target that was refused gets no drop.
        if (accepted) form->TreeView1DragDrop(DragSource::Tree, target);
        return accepted;
    }
};

}  // namespace

TEST_F(DragDropTest, MergeIsRefusedAt256FacesAndGoesThroughUpTo255) {
    CTexture* h156 = folder("src").textures.find("h156");
    CTexture* f100 = folder("src").textures.find("f100");
    EXPECT_TRUE(DragTreeNode({"src", "f100"}, {"src", "h156"}));  // accepted while dragging ...
    EXPECT_EQ(h156->faceCount, 156);                               // ... but the drop does nothing
    // The same pointer as before: the refused texture was neither removed nor made anew.
    EXPECT_EQ(folder("src").textures.find("f100"), f100);
    EXPECT_FALSE(Doc().archiveModified);

    // Noted before the merge, because f100 is gone afterwards.
    CImage* firstMoved = f100->faces[0].image;
    EXPECT_TRUE(DragTreeNode({"src", "f100"}, {"src", "f155"}));
    CTexture* f155 = folder("src").textures.find("f155");
    EXPECT_EQ(f155->faceCount, 255);
    // f155 filled indices 0 to 154, so the first face added is at 155, and it is the very image
    // that f100 held.
    EXPECT_EQ(f155->faces[155].image, firstMoved);
    EXPECT_EQ(folder("src").textures.find("f100"), nullptr);
    EXPECT_EQ(Node({"src", "f100"}), nullptr);  // the tree follows
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(DragDropTest, FolderOntoItsOwnDescendantChangesNothing) {
    const QStringList before = ChildTexts(form->rootNode());
    for (const QStringList& onto : {QStringList{"a", "b", "c"}, QStringList{"a", "b"}}) {
        // The result is left unchecked: whether the drag is refused or the drop does nothing, the
        // tree must stay as it was.
        DragTreeNode({"a"}, onto);
        EXPECT_EQ(ChildTexts(form->rootNode()), before);
        ASSERT_NE(Doc().rootFolder.find("a"), nullptr);
        EXPECT_NE(Doc().rootFolder.find("a")->find("b")->find("c"), nullptr);
    }
    EXPECT_FALSE(DragTreeNode({"a"}, {"a"}));  // onto itself: refused
    SelectNode(Node({"a", "b"}));
    // Calls the drop directly, without asking DragOver, so the drop itself has to notice that b is
    // already in a.
    form->TreeView1DragDrop(DragSource::Tree, Node({"a"}));  // onto its own parent
    EXPECT_NE(Doc().rootFolder.find("a")->find("b"), nullptr);
    // Covers every attempt so far, since the flag has not been cleared in between.
    EXPECT_FALSE(Doc().archiveModified);
    // Onto another folder it moves, with everything below it.
    EXPECT_TRUE(DragTreeNode({"a", "b"}, {"dest"}));
    EXPECT_NE(folder("dest").find("b")->find("c"), nullptr);
    EXPECT_NE(Node({"dest", "b", "c"}), nullptr);
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(DragDropTest, TheSelectionFollowsWhatWasDroppedAndWhatAnUndoRestores) {
    ASSERT_TRUE(DragTreeNode({"src", "one"}, {"dest"}));
    // Nodes are looked up by path after each step, so no item pointer is kept across a drop or an
    // undo.
    EXPECT_EQ(form->TreeView1->currentItem(), Node({"dest", "one"}));
    form->Undo1->trigger();
    EXPECT_EQ(form->TreeView1->currentItem(), Node({"src", "one"}));
    ASSERT_TRUE(DragTreeNode({"a", "b"}, {"dest"}));
    EXPECT_EQ(form->TreeView1->currentItem(), Node({"dest", "b"}));
    form->Undo1->trigger();
    EXPECT_EQ(form->TreeView1->currentItem(), Node({"a", "b"}));
}

TEST_F(DragDropTest, TextureOntoAFolderTakesTheNextFreeName) {
    EXPECT_TRUE(DragTreeNode({"src", "tex"}, {"dest"}));
    // dest already has tex and tex1, so tex2 is the first free name.
    EXPECT_NE(folder("dest").textures.find("tex2"), nullptr);
    EXPECT_EQ(folder("src").textures.find("tex"), nullptr);
    EXPECT_NE(Node({"dest", "tex2"}), nullptr);
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(DragDropTest, ThreeRowsOntoAFolderWithANameClash) {
    SelectNode(Node({"src"}));
    // Rows are in name order: f100 f155 h156 one tex two.
    ASSERT_EQ(form->ListView1->topLevelItem(4)->text(0), "tex");
    // The rows one, tex and two; of these only tex clashes with a name in dest.
    SelectRows({3, 4, 5});
    ASSERT_TRUE(form->TreeView1DragOver(DragSource::List, Node({"dest"})));
    form->TreeView1DragDrop(DragSource::List, Node({"dest"}));
    EXPECT_EQ(ChildTexts(Node({"dest"})), QStringList({"one", "tex", "tex1", "tex2", "two"}));
    // Two faces show that tex2 is the texture from src, as those already in dest have one.
    EXPECT_EQ(folder("dest").textures.find("tex2")->faceCount, 2);
    EXPECT_EQ(folder("src").textures.count(), 3u);
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_TRUE(form->ListView1->selectedItems().isEmpty());
}

TEST_F(DragDropTest, FacesOntoTheirOwnTextureMoveToTheEndHighestFirst) {
    SelectNode(Node({"pix"}));
    CTexture* pix = Doc().rootFolder.textures.find("pix");
    // The images in their old order, to trace where each face ends up.
    const std::vector<CImage*> was = {pix->faces[0].image, pix->faces[1].image, pix->faces[2].image,
                                      pix->faces[3].image};
    SelectRows({0, 2});
    EXPECT_FALSE(form->TreeView1DragOver(DragSource::List, Node({"src"})));  // faces onto a folder
    ASSERT_TRUE(form->TreeView1DragOver(DragSource::List, Node({"pix"})));
    // The faces go one at a time, the highest first, so the lower index still fits: from 0 1 2 3,
    // moving 2 gives 0 1 3 2, then moving 0 gives 1 3 2 0.
    form->TreeView1DragDrop(DragSource::List, Node({"pix"}));
    ASSERT_EQ(pix->faceCount, 4);
    EXPECT_EQ(pix->faces[0].image, was[1]);
    EXPECT_EQ(pix->faces[1].image, was[3]);
    EXPECT_EQ(pix->faces[2].image, was[2]);
    EXPECT_EQ(pix->faces[3].image, was[0]);
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(DragDropTest, FaceMoveStopsWhenTheTargetIsFull) {
    SelectNode(Node({"src", "two"}));
    SelectRows({0, 1});
    // One free slot left in f155: of the two faces only the last one moves.
    CTexture* f155 = folder("src").textures.find("f155");
    // 155 + 99 = 254. Row 1 moves first and fills the texture to 255, so row 0 stays behind in
    // two.
    AddFaces(*f155, 99);  // 254 faces
    form->TreeView1DragDrop(DragSource::List, Node({"src", "f155"}));
    EXPECT_EQ(f155->faceCount, 255);
    EXPECT_EQ(folder("src").textures.find("two")->faceCount, 1);
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(DragDropTest, TreeTextureOntoTheList) {
    // A press on a tree node lists it; the node is made the dragged one here without that, so
    // the list keeps what it showed.
    auto dragFromTree = [this](const QStringList& node) { form->TreeView1->setCurrentItem(Node(node)); };
    SelectNode(Node({"src", "one"}));
    EXPECT_TRUE(form->ListView1DragOver(DragSource::Tree));
    // The list takes drags from the tree but none of its own rows.
    EXPECT_FALSE(form->ListView1DragOver(DragSource::List));
    form->ListView1DragDrop(DragSource::Tree);  // onto the list of its own faces: nothing
    EXPECT_EQ(folder("src").textures.find("one")->faceCount, 1);
    EXPECT_FALSE(Doc().archiveModified);

    SelectNode(Node({"dest"}));
    // Only the current node changes; the list still shows dest, which is therefore where the
    // texture goes.
    dragFromTree({"src", "tex"});
    form->ListView1DragDrop(DragSource::Tree);  // onto dest's textures: moves, renamed
    EXPECT_NE(folder("dest").textures.find("tex2"), nullptr);
    EXPECT_TRUE(Doc().archiveModified);

    SelectNode(Node({"pix"}));
    dragFromTree({"src", "one"});
    form->ListView1DragDrop(DragSource::Tree);  // onto pix's faces: merges
    // The 4 faces of pix and the single one of src's texture.
    EXPECT_EQ(Doc().rootFolder.textures.find("pix")->faceCount, 5);
    EXPECT_EQ(folder("src").textures.find("one"), nullptr);

    SelectNode(Node({"dest"}));
    dragFromTree({"src"});
    EXPECT_FALSE(form->ListView1DragOver(DragSource::Tree));  // a folder never
}

TEST_F(DragDropTest, FilesFromOutsideThatAreNoPicturesAreRefused) {
    // The two files fail for different reasons: this one exists but is no picture, the other has a
    // picture's extension but does not exist.
    const std::string notes = dir.file("notes.txt");
    std::ofstream(notes) << "x";
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(notes)),
                  QUrl::fromLocalFile(QString::fromStdString(dir.file("missing.png")))});
    for (CViewWidget* view : {form->TreeView1, form->ListView1}) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Sent to the viewport, since that is the widget on which an item view gets its drag
        // events.
        QApplication::sendEvent(view->viewport(), &enter);
        EXPECT_FALSE(enter.isAccepted()) << view->objectName().toStdString();
    }
    // dest would do as a target, but nothing usable came in with the drag.
    EXPECT_FALSE(form->TreeView1DragOver(DragSource::Outside, Node({"dest"})));
}
