// The list's thumbnails: drawn on the workers, shown as they come, kept by the face's record,
// switched off again, and the choice remembered at the next start.
#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <cstring>

#include "app/thumbnails.h"
#include "editor_fixture.h"

using namespace editortest;

namespace {

class ThumbnailsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Three one-colour textures: red, green, and a blue cube of six faces.
        CTexFolder root;
        const std::pair<const char*, uint32_t> colours[] = {{"red", 0x0000FF}, {"green", 0x00FF00}};
        for (const auto& [name, rgb] : colours) AddColour(*root.textures.findOrCreate(name), 128, rgb);
        CTexture* cube = root.textures.findOrCreate("cube");
        for (int i = 0; i < 6; ++i) AddColour(*cube, 32, 0xFF0000);
        path = dir.file("colours.plq");
        WriteArchive(path, root);
        ResetEditorState();
        Start();
        Open(path);
    }
    static void AddColour(CTexture& t, uint32_t side, uint32_t bgr) {
        auto* image = new CImage(side, side, 3);
        for (uint64_t p = 0; p < uint64_t(side) * side; ++p) std::memcpy(image->data + p * 3, &bgr, 3);
        ASSERT_TRUE(PackFace(*t.appendFace(image), CompressionMode::Sector));
    }
    // Waits until every row shows an icon (or 10 s have passed).
    bool WaitForIcons() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            bool all = form->ListView1->topLevelItemCount() > 0;
            for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i)
                all = all && !form->ListView1->topLevelItem(i)->icon(0).isNull();
            if (all) return true;
        }
        return false;
    }
    QRgb Middle(int row) const {
        const QImage image = form->ListView1->topLevelItem(row)->icon(0).pixmap(64, 64).toImage();
        return image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
    }
    std::string path;
};

}  // namespace

TEST_F(ThumbnailsTest, EachRowShowsItsFirstFaceOnceTheWorkersHaveDrawnIt) {
    EXPECT_FALSE(form->Thumbnails1->isChecked());
    EXPECT_TRUE(form->ListView1->topLevelItem(0)->icon(0).isNull());
    form->Thumbnails1->trigger();
    EXPECT_EQ(form->ListView1->iconSize(), QSize(64, 64));
    ASSERT_TRUE(WaitForIcons());
    // Rows in name order: cube, green, red.
    EXPECT_EQ(Middle(0), 0x0000FFu);
    EXPECT_EQ(Middle(1), 0x00FF00u);
    EXPECT_EQ(Middle(2), 0xFF0000u);
    // A texture's faces each get theirs.
    SelectNode(Node({"cube"}));
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 6);
    ASSERT_TRUE(WaitForIcons());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Middle(i), 0x0000FFu) << i;
    // Off again: no icons; and the choice is remembered.
    form->Thumbnails1->trigger();
    EXPECT_TRUE(form->ListView1->topLevelItem(0)->icon(0).isNull());
    form->Thumbnails1->trigger();
    form.reset();
    ResetEditorState();
    Start();
    EXPECT_TRUE(form->Thumbnails1->isChecked());
}

TEST(ThumbnailPictureTest, RowsComeTheRightWayUp) {
    CImage image(2, 2, 3);
    std::memset(image.data, 0, image.byteSize());
    image.pixel(0, 0)[0] = 255;  // bottom-left red
    image.pixel(1, 1)[2] = 255;  // top-right blue
    const QImage picture = PictureOf(image);
    EXPECT_EQ(picture.pixel(0, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0u);
}
