// "Image(s)...": the proposed size in the resize window, the name prompt, the alpha companion.
#include <QAction>

#include "app/resize_window.h"
#include "editor_fixture.h"
#include "pictures/bmp_writer.h"
#include "pictures/png_writer.h"

using namespace editortest;

namespace {

// Drives the picture import through the form's action or its click handler, then checks the
// texture tree, the packed faces, the messages and the modified flag. File choices, resize results
// and prompt answers wait in the queues of `ui`, so they must be pushed before the import starts,
// because it takes them while it runs. The archive of the fixture already holds a texture "top" 8
// pixels wide, which the tests of taken names run into.
class PictureImportTest : public SmallArchiveTest {
protected:
    // The texture takes its name from the file's, without the extension: "wide.bmp" is later
    // looked up as "wide".
    std::string Picture(const std::string& name, uint32_t w, uint32_t h, uint8_t channels = 3, uint8_t seed = 1) {
        std::unique_ptr<CImage> image(PatternImage(w, h, channels, seed));
        const std::string file = dir.file(name);
        EXPECT_TRUE(SaveBmp(*image, file));
        return file;
    }
    // Imports `file` through the dialog, answering the resize window with `result` after noting
    // the size it proposed.
    void Import(const std::string& file, int result = 1) {
        ui.files.push_back(QString::fromStdString(file));
        // The cast holds only while the resize window is the next modal window to open, so an
        // answer queued here must not be left over for another dialog.
        ui.modalResults.push_back([this, result](QDialog& w) {
            auto& f = static_cast<TForm8&>(w);
            // Noted before FormActivate runs, so it is the size the import itself put into the
            // window.
            proposed = QSize(int(f.targetWidth), int(f.targetHeight));
            f.FormActivate();
            return result;
        });
        form->LoadFromBitmaps1->trigger();
    }
    // Stays an invalid QSize when no resize window opens, which is what an empty `proposal` is
    // compared with.
    QSize proposed;
};

// Each side goes up to the next power of two by itself: 100 to 128 and 50 to 64, so the
// proportions need not be kept exactly.
TEST_F(PictureImportTest, A100By50PictureIsProposedAs128By64) {
    SelectNode(Node({"wood"}));
    Import(Picture("wide.bmp", 100, 50));
    EXPECT_EQ(proposed, QSize(128, 64));
    EXPECT_EQ(ui.fileDialogs.back().title, "Load Bitmap for inclusion");
    CTexture* t = Doc().rootFolder.find("wood")->textures.find("wide");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->faceCount, 1u);
    EXPECT_EQ(t->faces[0].image->width, 128u);
    EXPECT_EQ(t->faces[0].image->height, 64u);
    ASSERT_NE(t->faces[0].packed, nullptr);
    EXPECT_TRUE(RecordCrcMatches(t->faces[0].packed, t->faces[0].packedSize));
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_NE(Node({"wood", "wide"}), nullptr);
}

// 32 is raised to the least side, 64; 1000 goes to 1024 and 513, just past 512, also to 1024. A
// 256 by 256 picture fits as it is and opens no window.
TEST_F(PictureImportTest, ProposalsFollowThePictureSize) {
    const struct {
        uint32_t w, h;
        bool asks;
        QSize proposal;
    } cases[] = {{32, 32, true, {64, 64}}, {256, 256, false, {}}, {64, 1000, true, {64, 1024}}, {513, 64, true, {1024, 64}}};
    int n = 0;
    for (const auto& c : cases) {
        ui.modalWindows.clear();
        proposed = {};
        SelectNode(form->rootNode());
        // The counter gives each picture a new name (p0, p1 and so on), so no name prompt gets in
        // the way.
        Import(Picture("p" + std::to_string(n++) + ".bmp", c.w, c.h));
        EXPECT_EQ(ui.modalWindows.size(), c.asks ? 1 : 0) << c.w << "x" << c.h;
        EXPECT_EQ(proposed, c.proposal) << c.w << "x" << c.h;
        // Import queued an answer that no window took; left there, it would be handed to the next
        // case's window.
        if (!c.asks) ui.modalResults.clear();
    }
}

TEST_F(PictureImportTest, CancellingTheResizeWindowImportsNothing) {
    SelectNode(form->rootNode());
    // The result 2 cancels here, where the default 1 accepts.
    Import(Picture("wide.bmp", 100, 50), 2);
    EXPECT_EQ(Doc().rootFolder.textures.find("wide"), nullptr);
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(RecordedMessages().empty());
}

TEST_F(PictureImportTest, ATakenNameIsAskedForUntilAFreeOneIsGiven) {
    SelectNode(form->rootNode());
    const std::string file = Picture("top.bmp", 64, 64);
    // The first two answers are refused, one as taken and one as empty, and the third ends the
    // loop. At 64 by 64 the picture needs no resize window, so no modal result is queued.
    ui.promptAnswers = {QString("top"), QString(""), QString("new\\name12")};
    ui.files.push_back(QString::fromStdString(file));
    form->LoadFromBitmaps1Click();
    // Each prompt starts from the name just refused: the file's own, then the answer "top", then
    // the empty one.
    EXPECT_EQ(ui.prompts, (QStringList{"top", "top", ""}));
    // The backslash goes, the rest is cut to 8 characters.
    CTexture* t = Doc().rootFolder.textures.find("newname1");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->faces[0].image->width, 64u);
    EXPECT_EQ(Doc().rootFolder.textures.find("top")->faces[0].image->width, 8u);  // untouched
}

TEST_F(PictureImportTest, SeveralPicturesImportInOneGoAndCancelSkipsOnlyThatOne) {
    SelectNode(form->rootNode());
    const std::string taken = Picture("top.bmp", 64, 64);
    const std::string free = Picture("brick.bmp", 64, 64);
    const std::string other = Picture("wall.bmp", 128, 64);
    ui.promptAnswers = {std::nullopt};  // "Name in use" for top: Cancel
    // One answer of the file dialog carries several paths, split by newlines. The taken name
    // stands in the middle, so finding "wall" shows that the import went on after the cancel.
    ui.files.push_back(QString::fromStdString(free + "\n" + taken + "\n" + other));
    form->LoadFromBitmaps1Click();
    EXPECT_TRUE(ui.fileDialogs.back().multiple);
    EXPECT_EQ(ui.prompts, QStringList{"top"});
    ASSERT_NE(Doc().rootFolder.textures.find("brick"), nullptr);
    ASSERT_NE(Doc().rootFolder.textures.find("wall"), nullptr);
    EXPECT_EQ(Doc().rootFolder.textures.find("wall")->faces[0].image->width, 128u);
    EXPECT_EQ(Doc().rootFolder.textures.find("top")->faces[0].image->width, 8u);
    // One step to undo, and the list shows every texture of the folder at once.
    EXPECT_EQ(Shown(form->Undo1), "Undo Import 2 textures");
    EXPECT_EQ(form->ListView1->topLevelItemCount(), int(Doc().rootFolder.textures.count()));
}

TEST_F(PictureImportTest, TheCompanionGivesAlphaFromItsRedChannelResampledToThePicture) {
    SelectNode(form->rootNode());
    const std::string file = Picture("wall.bmp", 64, 64);
    std::unique_ptr<CImage> alpha(new CImage(32, 32, 3));
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            // The three values differ so that the alpha tells its source: 200 can only be red,
            // where green would give 10 and blue 20.
            const uint8_t px[3] = {200, 10, 20};
            alpha->setPixel(x, y, px);
        }
    ASSERT_TRUE(SaveBmp(*alpha, dir.file("wall.alpha.bmp")));
    ui.files.push_back(QString::fromStdString(file));
    form->LoadFromBitmaps1Click();
    CTexture* t = Doc().rootFolder.textures.find("wall");
    ASSERT_NE(t, nullptr);
    const CImage& face = *t->faces[0].image;
    ASSERT_EQ(face.channels, 4);
    // Both points lie outside the companion's 32 by 32 pixels, so they have an alpha only if it
    // was resampled to 64 by 64. An even picture keeps its 200 through that.
    EXPECT_EQ(face.pixel(10, 50)[3], 200);
    EXPECT_EQ(face.pixel(63, 0)[3], 200);
    EXPECT_EQ(SFaceHeader::read(t->faces[0].packed).bytesPerPixel, 4);
}

TEST_F(PictureImportTest, ACompanionThatIsNoBitmapIsReportedAndTheColourImportedAlone) {
    SelectNode(form->rootNode());
    std::unique_ptr<CImage> image(PatternImage(64, 64, 3, 2));
    std::string error;
    ASSERT_TRUE(SavePng(*image, dir.file("wall.png"), error)) << error;
    // A valid PNG, yet refused: the companion is read as a bitmap, while the picture itself may be
    // a PNG.
    ASSERT_TRUE(SavePng(*image, dir.file("wall.alpha.png"), error)) << error;
    ui.files.push_back(QString::fromStdString(dir.file("wall.png")));
    form->LoadFromBitmaps1Click();
    ASSERT_EQ(RecordedMessages().size(), 1u);
    EXPECT_EQ(RecordedMessages()[0].text,
              "Secondary File could not be loaded (BM_MAGIC_BYTES_MISMATCH):\n" + dir.file("wall.alpha.png"));
    CTexture* t = Doc().rootFolder.textures.find("wall");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->faces[0].image->channels, 3);
}

TEST_F(PictureImportTest, AnUnreadablePictureIsRefusedWithTheLoadersReason) {
    SelectNode(form->rootNode());
    const std::string file = dir.file("broken.bmp");
    { std::ofstream(file) << "not a bitmap"; }
    ui.files.push_back(QString::fromStdString(file));
    form->LoadFromBitmaps1Click();
    ASSERT_EQ(RecordedMessages().size(), 1u);
    // rfind from position 0 tests for a prefix. The reason in the parentheses is left open; the
    // next check only wants the path after it.
    EXPECT_EQ(RecordedMessages()[0].text.rfind("Primary File could not be loaded (", 0), 0u);
    EXPECT_NE(RecordedMessages()[0].text.find("):\n" + file), std::string::npos);
    EXPECT_EQ(Doc().rootFolder.textures.find("broken"), nullptr);
    EXPECT_FALSE(Doc().archiveModified);
}

}  // namespace
