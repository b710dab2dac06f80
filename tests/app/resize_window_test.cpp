// The resize window: snapping, the spin boxes, dragging the nearer line, the preview and its
// edge lines, and the "Resize" command on one face.
#include <QPushButton>
#include <QSpinBox>

#include "app/resize_window.h"
#include "editor_fixture.h"

using namespace editortest;

namespace {

// Tests TForm8 alone first and then through the main form's commands. Alone, it is given a source
// image and a target size, and FormActivate turns these into spin box exponents and a preview;
// after that, a box change or a drag updates target, box and preview together. In the command
// tests a handler queued in ui.modalResults plays the user: it receives the dialog, activates it,
// may change a box and returns the modal result, where 1 means OK. The handler must be queued
// before the command is triggered.
TEST(SnapToPowerOfTwo, PowersFrom64UpAgainstTheCoordinateAnd32AtOrBelow32) {
    // Above 64 the nearer power wins and the midpoint goes down: 96 lies halfway between 64 and
    // 128 and gives 64, 97 gives 128. From 33 to 64 the result is 64, even for 33, which is nearer
    // to 32. Negative coordinates, from a drag past the edge, end at 32.
    const struct {
        int64_t a;
        uint32_t snapped;
    } cases[] = {{-40, 32}, {0, 32}, {10, 32}, {32, 32}, {33, 64}, {48, 64}, {49, 64}, {96, 64},
                 {97, 128}, {100, 128}, {300, 256}, {384, 256}, {385, 512}, {768, 512}, {1500, 1024}, {3100, 4096}};
    for (const auto& c : cases) EXPECT_EQ(SnapToPowerOfTwo(c.a), c.snapped) << c.a;
}

class ResizeWindowTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        source.reset(PatternImage(128, 128, 3, 9));
        window = std::make_unique<TForm8>();
        window->resizeSource = source.get();
        window->targetWidth = 128;
        window->targetHeight = 128;
        // Comes last because it reads the source and the target size set above.
        window->FormActivate();
    }
    // Declared before window and so destroyed after it: the window holds only a raw pointer to
    // this image.
    std::unique_ptr<CImage> source;
    std::unique_ptr<TForm8> window;
};

TEST_F(ResizeWindowTest, OpensWithTheFaceUnchangedAndItsEdgesMarked) {
    // The boxes hold exponents, not pixels: 7 stands for 2^7 = 128.
    EXPECT_EQ(window->CSpinEdit1->value(), 7);
    EXPECT_EQ(window->CSpinEdit2->value(), 7);
    ASSERT_EQ(window->resizePreview.width, 128u);
    ASSERT_EQ(window->resizePreview.height, 128u);
    EXPECT_EQ(0, std::memcmp(window->resizePreview.data, source->data, source->byteSize()));
    const QImage& c = window->SizeView->picture;
    // The 128 pixels of the preview plus a white margin of 50 on the right and at the bottom.
    ASSERT_EQ(c.size(), QSize(178, 178));
    // Lines in exclusive-or: black over the white margin, the picture's inverse over the picture,
    // and where they cross the two inversions cancel.
    EXPECT_EQ(c.pixel(128, 150) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(c.pixel(150, 128) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(c.pixel(128, 128) & 0xFFFFFF, 0xFFFFFFu);
    // One column past the width line the margin is white again.
    EXPECT_EQ(c.pixel(129, 150) & 0xFFFFFF, 0xFFFFFFu);
    // Screen row 0 is the picture's top row (its last row in memory).
    const uint8_t* top = source->pixel(5, 127);
    // The mask drops QImage's alpha byte; what is left is 0xRRGGBB, so the image's channel 0 is
    // red.
    EXPECT_EQ(c.pixel(5, 0) & 0xFFFFFF, (uint32_t(top[0]) << 16) | (uint32_t(top[1]) << 8) | top[2]);
}

TEST_F(ResizeWindowTest, RaisingTheWidthBoxWidensThePreview) {
    window->CSpinEdit1->setValue(9);
    EXPECT_EQ(window->targetWidth, 512u);
    EXPECT_EQ(window->resizePreview.width, 512u);
    EXPECT_EQ(window->resizePreview.height, 128u);
    // 512 + 50 across, while the height keeps its 128 + 50.
    EXPECT_EQ(window->SizeView->picture.size(), QSize(562, 178));
}

TEST_F(ResizeWindowTest, DraggingTheNearerLineSnapsAndStaysWithin64To1024) {
    window->SizeViewMouseDown(131, 20);  // 3 from the width line, 108 from the height line
    EXPECT_TRUE(window->dragging);
    EXPECT_TRUE(window->draggingWidth);
    // 300 is under 384, the midpoint between 256 and 512, so the width becomes 256 and the box
    // shows 8.
    window->SizeViewMouseMove(300, 20);
    EXPECT_EQ(window->targetWidth, 256u);
    EXPECT_EQ(window->resizePreview.width, 256u);
    EXPECT_EQ(window->CSpinEdit1->value(), 8);
    window->SizeViewMouseMove(10, 20);  // snaps to 32, which the box brings back to 64
    EXPECT_EQ(window->targetWidth, 64u);
    window->SizeViewMouseUp(10, 20);  // and again on release: the window never ends at 32
    EXPECT_FALSE(window->dragging);
    EXPECT_EQ(window->targetWidth, 64u);
    EXPECT_EQ(window->resizePreview.width, 64u);
    EXPECT_EQ(window->targetHeight, 128u);
    // A move without a pressed button changes nothing.
    window->SizeViewMouseMove(700, 700);
    EXPECT_EQ(window->targetWidth, 64u);
    EXPECT_EQ(window->targetHeight, 128u);
}

TEST_F(ResizeWindowTest, ATieTakesTheHeightLine) {
    // 138 is 10 past both lines, so neither is nearer.
    window->SizeViewMouseDown(138, 138);
    EXPECT_FALSE(window->draggingWidth);
    // The release applies its own position, with no move before it: 2000 snaps to 2048, and the
    // box, which ends at 10, brings that down to 1024.
    window->SizeViewMouseUp(138, 2000);
    EXPECT_EQ(window->targetHeight, 1024u);
    EXPECT_EQ(window->CSpinEdit2->value(), 10);
    EXPECT_EQ(window->targetWidth, 128u);
}

TEST_F(ResizeWindowTest, OKGivesResultOneAndSizesOutsideTheBoxesAreBroughtIntoRange) {
    window->Button1Click();
    EXPECT_EQ(window->result(), 1);
    std::unique_ptr<CImage> small(PatternImage(16, 2048, 1, 3));
    window->resizeSource = small.get();
    // 2^4 and 2^11 lie outside the window's own range of 6 to 10, so activation shows 6 and 10 and
    // builds the preview at 64 x 1024.
    window->targetWidth = 16;
    window->targetHeight = 2048;
    window->FormActivate();
    EXPECT_EQ(window->CSpinEdit1->value(), 6);
    EXPECT_EQ(window->CSpinEdit2->value(), 10);
    EXPECT_EQ(window->resizePreview.width, 64u);
    EXPECT_EQ(window->resizePreview.height, 1024u);
    EXPECT_EQ(window->resizePreview.channels, 1);
}

// root: brick (one 128 x 128 face), pair (two 64 x 64 faces).
class ResizeCommandTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        CTexFolder root;
        AddFace(*root.textures.findOrCreate("brick"), 128, 128, 3, false, CompressionMode::None, 1);
        CTexture* pair = root.textures.findOrCreate("pair");
        AddFace(*pair, 64, 64, 3, false, CompressionMode::None, 2);
        AddFace(*pair, 64, 64, 3, false, CompressionMode::None, 3);
        const std::string path = dir.file("resize.plq");
        // The archive goes to disk and is opened through the form, so the tests work on loaded
        // faces rather than on the ones built here.
        WriteArchive(path, root);
        ResetEditorState();
        Start();
        Open(path);
    }
    // Returns a copy, so bytes taken before a command can still be compared after it has changed
    // the image.
    static std::vector<uint8_t> Bytes(const CImage& i) { return {i.data, i.data + i.byteSize()}; }
};

TEST_F(ResizeCommandTest, OKWithoutAChangeKeepsTheFaceAndMarksTheArchive) {
    const std::vector<uint8_t> before = Bytes(*Doc().rootFolder.textures.find("brick")->faces[0].image);
    SelectNode(Node({"brick"}));
    ui.modalResults.push_back([](QDialog& w) {
        static_cast<TForm8&>(w).FormActivate();
        return 1;
    });
    form->Resize1->trigger();
    ASSERT_EQ(ui.modalWindows, QStringList{"Form8"});
    const SFace& face = Doc().rootFolder.textures.find("brick")->faces[0];
    EXPECT_EQ(Bytes(*face.image), before);
    // Equal pixels are not enough: the packed record must also carry a checksum that matches its
    // contents.
    EXPECT_TRUE(RecordCrcMatches(face.packed, face.packedSize));
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(ResizeCommandTest, EveryFaceOpensAtItsOwnSizeAndOKWithoutAChangeKeepsItsBytes) {
    // Sides outside the picture import's 64 to 1024 are shown as they are, not brought into it.
    for (const uint32_t side : {32u, 64u, 1024u, 2048u, 1u}) {
        CTexture* t = Doc().rootFolder.textures.find("brick");
        // The one-pixel width is paired with a height of 8, so that case also has unequal sides,
        // with exponents 0 and 3.
        auto* image = PatternImage(side, side == 1 ? 8 : side, 1, side);
        // The face keeps its own image object and only takes on the pattern's size and pixels, so
        // the temporary can be deleted next.
        t->faces[0].image->assign(*image);
        delete image;
        const std::vector<uint8_t> before = Bytes(*t->faces[0].image);
        SelectNode(Node({"brick"}));
        // No side has the exponent -1, so the checks below fail if the handler did not run.
        int shownWidth = -1, shownHeight = -1;
        ui.modalResults.push_back([&](QDialog& w) {
            auto& f = static_cast<TForm8&>(w);
            f.FormActivate();
            shownWidth = f.CSpinEdit1->value();
            shownHeight = f.CSpinEdit2->value();
            return 1;
        });
        form->Resize1->trigger();
        // 32 must show 5 and 2048 must show 11. Both are outside 6 to 10, so the command has to
        // widen the range before the window is activated.
        EXPECT_EQ(shownWidth, int(SideLog2(side))) << side;
        EXPECT_EQ(shownHeight, int(SideLog2(side == 1 ? 8 : side))) << side;
        EXPECT_EQ(Bytes(*t->faces[0].image), before) << side;
        EXPECT_EQ(t->faces[0].image->width, side);
    }
}

TEST_F(ResizeWindowTest, OpensWithOKFocusedAndRefusesSizesNoFaceRecordHolds) {
    // Without this the boxes would stop at 6 and 10, and neither the 13 nor the 0 below could be
    // entered.
    window->setExponentRange(FaceMinExponent, FaceMaxExponent);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), static_cast<QWidget*>(window->Button1));
    // 2^13 x 2^13 of three bytes is far beyond 16 MiB: the box goes back, nothing is made.
    window->CSpinEdit1->setValue(13);
    // The width alone was accepted, as 8192 x 128 x 3 is 3 MiB. With this height it would be 192
    // MiB, so only the height returns to 7.
    window->CSpinEdit2->setValue(13);
    EXPECT_EQ(window->targetWidth, 8192u);
    EXPECT_EQ(window->targetHeight, 128u);
    EXPECT_EQ(window->CSpinEdit2->value(), 7);
    EXPECT_EQ(window->resizePreview.height, 128u);
    // Down to one pixel, below the picture import's 64.
    window->CSpinEdit1->setValue(0);
    EXPECT_EQ(window->resizePreview.width, 1u);
    window->hide();
}

TEST_F(EditorTest, SizesThatExactlyFillAFaceRecordAreTaken) {
    // 2048 x 2048 of four bytes and 4096 x 4096 of one are 16 MiB each: the most a record holds.
    const struct {
        uint8_t channels;
        int exponent;
    } cases[] = {{4, 11}, {1, 12}};
    for (const auto& c : cases) {
        std::unique_ptr<CImage> source(PatternImage(64, 64, c.channels, 3));
        TForm8 window;
        window.resizeSource = source.get();
        window.targetWidth = 64;
        window.targetHeight = 64;
        window.setExponentRange(FaceMinExponent, FaceMaxExponent);
        window.FormActivate();
        // The sides change one at a time, so the size in between must fit too: 2048 x 64 x 4 is
        // 512 KiB.
        window.CSpinEdit1->setValue(c.exponent);
        window.CSpinEdit2->setValue(c.exponent);
        EXPECT_EQ(window.targetWidth, 1u << c.exponent) << int(c.channels);
        EXPECT_EQ(window.targetHeight, 1u << c.exponent) << int(c.channels);
        EXPECT_EQ(window.CSpinEdit2->value(), c.exponent) << int(c.channels);
        // One step more in either direction is beyond the record.
        window.CSpinEdit1->setValue(c.exponent + 1);
        // An accepted step would double the product to 32 MiB; staying at 16 MiB shows that the
        // width went back. The cast makes the whole product 64 bits wide.
        EXPECT_EQ(uint64_t(window.targetWidth) * window.targetHeight * c.channels, uint64_t(16) << 20)
            << int(c.channels);
    }
}

TEST_F(ResizeCommandTest, AFaceTakesThePreviewOnOKAndNothingOnCancel) {
    SelectNode(Node({"pair"}));
    // Row 1 is the second face; choosing a single row tells the command which face of the pair to
    // resize.
    SelectRows({1});
    ui.modalResults.push_back([](QDialog& w) {
        auto& f = static_cast<TForm8&>(w);
        f.FormActivate();
        // The preview is already 256 wide when the window closes, so the unchanged face shows that
        // only the result decides.
        f.CSpinEdit1->setValue(8);
        return 2;  // closed without OK
    });
    // Whatever its name says, this action opens the resize window for the chosen face.
    form->Rotate1->trigger();
    CTexture& pair = *Doc().rootFolder.textures.find("pair");
    EXPECT_EQ(pair.faces[1].image->width, 64u);
    EXPECT_FALSE(Doc().archiveModified);

    SelectRows({1});
    ui.modalResults.push_back([](QDialog& w) {
        auto& f = static_cast<TForm8&>(w);
        f.FormActivate();
        f.CSpinEdit1->setValue(8);
        return 1;
    });
    form->Rotate1Click();
    EXPECT_EQ(pair.faces[1].image->width, 256u);
    EXPECT_EQ(pair.faces[1].image->height, 64u);
    // The record stores the width as an exponent, 256 = 2^8, so this shows that the face was
    // packed again and not only its image changed.
    EXPECT_EQ(SFaceHeader::read(pair.faces[1].packed).widthLog2, 8);
    // The sibling keeps its size: faces of one texture may differ.
    EXPECT_EQ(pair.faces[0].image->width, 64u);
    EXPECT_TRUE(Doc().archiveModified);
    // The list shows width*height*channels and must have been refreshed by the command.
    EXPECT_EQ(Row(1)[2], "256*64*3");
}

TEST_F(ResizeCommandTest, AWholeTextureOfTwoFacesIsNotResized) {
    SelectNode(Node({"pair"}));
    // No row is chosen and the texture has two faces, so there is no single face to resize and the
    // command returns before it opens a window.
    form->Rotate1Click();
    EXPECT_TRUE(ui.modalWindows.isEmpty());
    EXPECT_FALSE(Doc().archiveModified);
}

}  // namespace
