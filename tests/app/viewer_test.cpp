// The texture viewer window as the main window drives it: selection, show and hide, the light,
// face swaps by dragging, and commands that destroy the texture it shows.
#include <QAction>
#include <QLabel>
#include <cmath>

#include "app/texture_viewer.h"
#include "editor_fixture.h"

using namespace editortest;

namespace {

class ViewerTest : public SmallArchiveTest {
protected:
    // The viewer draws what is selected while it is open; hidden, it only remembers it.
    void SetUp() override {
        SmallArchiveTest::SetUp();
        form->Form6->show();
    }
    TForm6& viewer() { return *form->Form6; }
    CTexture* mixed() { return Doc().rootFolder.find("stone")->textures.find("mixed"); }
    // Drags with the mouse in the picture from one view position to another.
    void DragFace(QPoint from, QPoint to) {
        viewer().TexViewMouseDown(from.x(), from.y());
        viewer().TexViewMouseMove(to.x(), to.y());
        viewer().TexViewMouseUp(to.x(), to.y());
    }
};

}  // namespace

TEST_F(ViewerTest, SelectionFeedsTheViewer) {
    SelectNode(Node({"stone", "mixed"}));
    EXPECT_EQ(viewer().screen.shownTexture, mixed());
    EXPECT_EQ(viewer().screen.screens.size(), 3u);
    // Three faces of widths 8, 8, 4 in a row of 8-pixel cells.
    EXPECT_EQ(viewer().TexView->size(), QSize(24, 8));
    EXPECT_EQ(viewer().windowTitle(), "mixed");
    SelectRows({2});  // a face row of the list shows that face alone
    EXPECT_EQ(viewer().windowTitle(), "mixed (2)");
    EXPECT_EQ(viewer().TexView->size(), QSize(4, 4));
    SelectNode(Node({"stone", "none"}));  // no faces: its name and a note, nothing of mixed
    EXPECT_EQ(viewer().windowTitle(), "none");
    EXPECT_TRUE(viewer().screen.screens.empty());
    EXPECT_TRUE(viewer().Note->isVisibleTo(&viewer()));
    EXPECT_EQ(viewer().Note->text(), "none has no faces");
    SelectNode(Node({"top"}));
    EXPECT_FALSE(viewer().Note->isVisibleTo(&viewer()));
    EXPECT_EQ(viewer().windowTitle(), "top");
}

TEST_F(ViewerTest, LayoutSizesOfTheWindow) {
    struct SCase {
        std::vector<uint32_t> widths;
        QSize picture;
    };
    const std::vector<SCase> cases = {
        {{256, 256, 256, 256, 256, 256}, {512, 384}},
        {{128, 128, 128}, {384, 128}},
        {{512}, {512, 512}},
    };
    for (const SCase& c : cases) {
        CTexture t;
        t.name = "probe";
        for (uint32_t w : c.widths) t.appendFace(PatternImage(w, w, 3, 1));
        viewer().ShowTexture(&t, CScreen::AllFaces);
        EXPECT_EQ(viewer().TexView->size(), c.picture);
        EXPECT_EQ(viewer().bitmap.size(), c.picture);
        EXPECT_TRUE(viewer().TexView->isVisibleTo(&viewer()));
        EXPECT_EQ(viewer().windowTitle(), "probe");
        viewer().TexturesChanged(Doc().rootFolder);  // t is in no folder: the viewer lets go of it
        EXPECT_TRUE(viewer().screen.screens.empty());
    }
}

TEST_F(ViewerTest, LitPixelReachesTheScreen) {
    // A 2 x 2 normal map; the pixel at (0, 1) (the top-left one on screen) holds (30, 140, 250).
    CTexture t;
    t.name = "lit";
    CImage* image = PatternImage(2, 2, 3, 128);
    std::memset(image->data, 128, image->byteSize());
    image->normalMap = true;
    image->pixel(0, 1)[0] = 30;
    image->pixel(0, 1)[1] = 140;
    image->pixel(0, 1)[2] = 250;
    t.appendFace(image);
    viewer().ShowTexture(&t, CScreen::AllFaces);
    // Light at (1000, 1000, 1000); pixel at canvas (0, 1).
    const float nx = -98.0f / 127.0f, ny = 12.0f / 127.0f, nz = 122.0f / 127.0f;
    const float lx = 1000.0f, ly = 999.0f, lz = 1000.0f;
    const float len = std::sqrt(lx * lx + ly * ly + lz * lz);
    const int grey = int((nx * lx + ny * ly + nz * lz) / len * 255.0f);
    EXPECT_EQ(qRed(viewer().bitmap.pixel(0, 0)), grey);
    EXPECT_EQ(qGreen(viewer().bitmap.pixel(0, 0)), grey);
    // Bytes (128, 128, 128) decode to no normal at all: black.
    EXPECT_EQ(viewer().bitmap.pixel(1, 0), qRgb(0, 0, 0));
    viewer().TexturesChanged(Doc().rootFolder);
}

TEST_F(ViewerTest, DraggingAFaceOntoAnotherSwapsThem) {
    SelectNode(Node({"stone", "mixed"}));
    CTexture* t = mixed();
    CImage* first = t->faces[0].image;
    CImage* third = t->faces[2].image;
    Doc().archiveModified = false;
    // Onto itself and onto empty space (past the picture's right edge): nothing.
    DragFace({3, 4}, {4, 4});
    DragFace({3, 4}, {30, 4});
    EXPECT_EQ(t->faces[0].image, first);
    EXPECT_FALSE(Doc().archiveModified);
    // Face 1 onto face 3.
    DragFace({3, 4}, {18, 6});
    EXPECT_EQ(t->faces[0].image, third);
    EXPECT_EQ(t->faces[2].image, first);
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_FALSE(viewer().faceDrag);
    EXPECT_EQ(Row(0)[2], "4*4*4");  // the list follows
    EXPECT_EQ(viewer().screen.screens[0]->source.channels, 4);
}

TEST_F(ViewerTest, DragMarksAreDrawnAndRemovedWithExclusiveOr) {
    SelectNode(Node({"stone", "mixed"}));
    const QImage clean = viewer().TexView->picture;
    viewer().TexViewMouseDown(3, 4);
    ASSERT_TRUE(viewer().faceDrag);
    EXPECT_EQ(viewer().TexView->picture.pixel(2, 2), clean.pixel(2, 2) ^ 0x00FFFFFF);
    EXPECT_EQ(viewer().TexView->picture.pixel(12, 2), clean.pixel(12, 2));
    viewer().TexViewMouseMove(12, 4);  // over face 2: both marked
    EXPECT_EQ(viewer().TexView->picture.pixel(12, 2), clean.pixel(12, 2) ^ 0x00FFFFFF);
    viewer().TexViewMouseMove(3, 4);  // back over face 1: face 2's mark goes
    EXPECT_EQ(viewer().TexView->picture.pixel(12, 2), clean.pixel(12, 2));
    viewer().TexViewMouseUp(3, 4);
    EXPECT_EQ(viewer().TexView->picture, clean);
}

TEST_F(ViewerTest, LightModeMovesTheLight) {
    CTexture t;
    t.name = "bump";
    CImage* image = PatternImage(128, 128, 3, 3);
    image->normalMap = true;
    t.appendFace(image);
    viewer().ShowTexture(&t, CScreen::AllFaces);
    form->PickNormalLight1Click();
    EXPECT_TRUE(form->PickNormalLight1->isChecked());
    const QImage before = viewer().bitmap;
    viewer().TexViewMouseDown(40, 10);
    EXPECT_FLOAT_EQ(viewer().screen.lightPos.x, 40);
    EXPECT_FLOAT_EQ(viewer().screen.lightPos.y, 118);
    EXPECT_FLOAT_EQ(viewer().screen.lightPos.z, 500);
    EXPECT_FALSE(viewer().faceDrag);
    EXPECT_NE(viewer().bitmap, before);
    viewer().TexViewMouseUp(40, 10);
    form->PickNormalLight1Click();
    EXPECT_FALSE(form->PickNormalLight1->isChecked());
    EXPECT_FLOAT_EQ(viewer().screen.lightPos.x, 1000);
    EXPECT_FLOAT_EQ(viewer().screen.lightPos.y, 1000);
    EXPECT_FLOAT_EQ(viewer().screen.lightPos.z, 1000);
    EXPECT_EQ(viewer().bitmap, before);
    viewer().TexturesChanged(Doc().rootFolder);
}

TEST_F(ViewerTest, ShowAndHideWithCheckMarks) {
    viewer().hide();
    form->ViewTexture1Click();
    EXPECT_TRUE(viewer().isVisible());
    EXPECT_TRUE(form->ViewTexture1->isChecked());
    EXPECT_TRUE(form->ViewTexture2->isChecked());
    form->ViewTexture2Click();
    EXPECT_FALSE(viewer().isVisible());
    EXPECT_FALSE(form->ViewTexture1->isChecked());
    form->TreeView1DblClick();
    EXPECT_TRUE(viewer().isVisible());
    EXPECT_TRUE(form->ViewTexture2->isChecked());
    viewer().close();  // the user closes it: hidden, unchecked
    EXPECT_FALSE(viewer().isVisible());
    EXPECT_FALSE(form->ViewTexture1->isChecked());
    EXPECT_FALSE(form->ViewTexture2->isChecked());
}

TEST_F(ViewerTest, DeletingTheShownTextureEmptiesTheViewer) {
    struct SCase {
        bool byListKey;
    };
    for (const SCase c : {SCase{false}, SCase{true}}) {
        SelectNode(Node({"stone"}));
        ASSERT_EQ(Row(1)[0], "mixed");
        SelectRows({1});
        ASSERT_EQ(viewer().screen.shownTexture, mixed());
        if (c.byListKey)
            form->ListView1KeyDown(Qt::Key_Delete);
        else
            form->DeleteTexture1Click();
        ASSERT_EQ(mixed(), nullptr);
        EXPECT_TRUE(viewer().screen.screens.empty());
        EXPECT_EQ(viewer().screen.shownTexture, nullptr);
        EXPECT_FALSE(viewer().TexView->isVisibleTo(&viewer()));
        DragFace({3, 4}, {18, 6});  // nothing left to swap
        // Bring mixed back for the next round.
        CTexture* again = Doc().rootFolder.find("stone")->textures.findOrCreate("mixed");
        again->parent = Doc().rootFolder.find("stone");
        AddFace(*again, 8, 8, 3, false, CompressionMode::None);
        AddFace(*again, 8, 8, 3, false, CompressionMode::None);
        form->RefreshTree();
    }
}

TEST_F(ViewerTest, DeletingAFaceRefreshesTheViewer) {
    SelectNode(Node({"stone", "mixed"}));
    SelectRows({2});  // face 2 alone
    ASSERT_EQ(viewer().windowTitle(), "mixed (2)");
    form->ListView1KeyDown(Qt::Key_Delete);
    EXPECT_EQ(mixed()->faceCount, 2);
    EXPECT_EQ(viewer().screen.screens.size(), 2u);  // its face is gone: the texture's others
    EXPECT_EQ(viewer().windowTitle(), "mixed");
    SelectNode(Node({"stone", "mixed"}));
    EXPECT_EQ(viewer().screen.screens.size(), 2u);
    form->ListView1->topLevelItem(1)->setSelected(true);
    form->ListView1KeyDown(Qt::Key_Delete);
    EXPECT_EQ(viewer().screen.screens.size(), 1u);  // all faces shown: the one left
    EXPECT_EQ(viewer().TexView->size(), QSize(8, 8));
}

TEST_F(ViewerTest, ReopenLetsGoOfTheOldTree) {
    SelectNode(Node({"stone", "mixed"}));
    ASSERT_FALSE(viewer().screen.screens.empty());
    form->ReloadArchiveClick();
    EXPECT_TRUE(viewer().screen.screens.empty());
    EXPECT_EQ(viewer().screen.shownTexture, nullptr);
    ASSERT_TRUE(WaitForLoad());
    CTexture* shown = viewer().screen.shownTexture;
    EXPECT_TRUE(shown == nullptr || Doc().rootFolder.findFolderOf(shown) != nullptr);
    DragFace({3, 4}, {18, 6});
}

TEST_F(ViewerTest, NewArchiveLetsGoOfTheOldTree) {
    SelectNode(Node({"stone", "mixed"}));
    ASSERT_FALSE(viewer().screen.screens.empty());
    ui.files.push_back(QString::fromStdString(dir.file("new.plq")));
    form->NewArchiveClick();
    EXPECT_TRUE(viewer().screen.screens.empty());
    EXPECT_EQ(viewer().windowTitle(), "ImageView");
    DragFace({3, 4}, {18, 6});
}

TEST_F(ViewerTest, DropMergingTheShownTextureLetsGoOfIt) {
    SelectNode(Node({"stone", "big"}));
    const CTexture* big = Doc().rootFolder.find("stone")->textures.find("big");
    ASSERT_EQ(viewer().screen.pictured, big);
    form->TreeView1DragDrop(DragSource::Tree, Node({"stone", "mixed"}));
    EXPECT_EQ(mixed()->faceCount, 4);
    // `big` is gone; whatever the viewer shows now is in the tree.
    CTexture* shown = viewer().screen.pictured;
    EXPECT_NE(shown, big);
    EXPECT_TRUE(shown == nullptr || Doc().rootFolder.findFolderOf(shown) != nullptr);
    DragFace({3, 4}, {18, 6});
}

TEST_F(ViewerTest, AlteringTheShownTextureRefreshesThePicture) {
    SelectNode(Node({"stone", "mixed"}));
    ASSERT_EQ(viewer().screen.screens.size(), 3u);
    const QImage before = viewer().TexView->picture.copy();
    form->SwapRedBlueClick();
    const QImage refreshed = viewer().TexView->picture.copy();
    EXPECT_NE(refreshed, before);
    // The picture is the one a fresh look at the altered texture gives.
    SelectNode(Node({"top"}));
    SelectNode(Node({"stone", "mixed"}));
    EXPECT_EQ(viewer().TexView->picture, refreshed);
}

TEST_F(SmallArchiveTest, AHiddenViewerDrawsNothingUntilItOpensAndForgetsWhatIsGone) {
    TForm6& viewer = *form->Form6;
    ASSERT_FALSE(viewer.isVisible());
    SelectNode(Node({"stone", "mixed"}));
    EXPECT_TRUE(viewer.screen.screens.empty());
    form->ViewTexture1Click();  // opens it: now it draws the selection
    EXPECT_EQ(viewer.screen.screens.size(), 3u);
    EXPECT_EQ(viewer.windowTitle(), "mixed");
    // Hidden again, a texture selected and then deleted is not drawn when it opens: the picture
    // it had stays.
    form->ViewTexture1Click();
    SelectNode(Node({"top"}));
    EXPECT_EQ(viewer.deferredTexture, Doc().rootFolder.textures.find("top"));
    form->DeleteTexture1Click();
    EXPECT_EQ(viewer.deferredTexture, Doc().rootFolder.find("stone")->textures.find("mixed"));
    form->ViewTexture1Click();
    EXPECT_EQ(viewer.windowTitle(), "mixed");
    EXPECT_EQ(viewer.screen.screens.size(), 3u);
}

TEST_F(ViewerTest, NeverStaleAfterDeleteUndoRenameOrAnotherArchive) {
    auto showsNote = [&](const QString& note) {
        return viewer().screen.screens.empty() && viewer().Note->isVisibleTo(&viewer()) &&
               viewer().Note->text() == note && !viewer().TexView->isVisibleTo(&viewer());
    };
    // Delete from the tree: the tree selects the folder, which has no picture of its own.
    SelectNode(Node({"stone", "mixed"}));
    form->DeleteTexture1Click();
    EXPECT_TRUE(showsNote("No texture selected"));
    EXPECT_EQ(viewer().windowTitle(), "ImageView");

    // Undo brings mixed back selected, and the viewer shows it again.
    form->Undo1Click();
    ASSERT_NE(mixed(), nullptr);
    EXPECT_EQ(viewer().screen.shownTexture, mixed());
    EXPECT_FALSE(viewer().Note->isVisibleTo(&viewer()));

    // Redo takes it away once more: no grey window with nothing in it.
    form->Redo1Click();
    EXPECT_EQ(mixed(), nullptr);
    EXPECT_TRUE(viewer().screen.shownTexture == nullptr || Doc().rootFolder.findFolderOf(viewer().screen.shownTexture));
    if (!viewer().screen.shownTexture) {
        EXPECT_TRUE(showsNote("No texture selected"));
    }
    form->Undo1Click();

    // A rename in the tree retitles the picture at once.
    SelectNode(Node({"stone", "mixed"}));
    QString typed = "pebbles";
    ASSERT_TRUE(form->TreeView1Editing());
    form->TreeView1Edited(typed);
    EXPECT_EQ(viewer().windowTitle(), "pebbles");

    // Another archive: nothing of the old one stays on screen.
    ui.files.push_back(QString::fromStdString(dir.file("other.plq")));
    ui.answers.push_back(UiAnswer::No);  // the edits above are let go
    form->NewArchiveClick();
    EXPECT_TRUE(showsNote("No texture selected"));
}
