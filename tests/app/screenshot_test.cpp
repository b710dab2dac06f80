// Renders the main window with a small archive loaded (tree expanded, a folder listed) into
// build/screenshots/main_window.png, for a person to look at.
#include <QDir>
#include <QImage>
#include <QPixmap>

#include "app/resize_window.h"
#include "editor_fixture.h"

using namespace editortest;

TEST_F(EditorTest, MainWindowScreenshot) {
    const std::string path = dir.file("small.plq");
    WriteSmallArchive(path);
    ResetEditorState();
    TForm1& f = Start();
    f.show();
    Open(path);
    Node({"stone"})->setExpanded(true);
    SelectNode(Node({"stone"}));
    QApplication::processEvents();
    const QImage shot = f.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 700);
    // Something was drawn: the picture is not one flat colour.
    bool varied = false;
    for (int y = 0; y < shot.height() && !varied; y += 7)
        for (int x = 0; x < shot.width() && !varied; x += 7) varied = shot.pixel(x, y) != shot.pixel(0, 0);
    EXPECT_TRUE(varied);
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/main_window.png"));
}

// The resize window proposing 256 x 128 for a 200 x 120 picture, into
// build/screenshots/resize_window.png.
TEST_F(EditorTest, ResizeWindowScreenshot) {
    TForm1& f = Start();
    CImage picture(200, 120, 3);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t px[3] = {uint8_t(x), uint8_t(y * 2), uint8_t((x / 25 + y / 15) % 2 ? 200 : 40)};
            picture.setPixel(x, y, px);
        }
    f.Form8->resizeSource = &picture;
    f.Form8->targetWidth = 256;
    f.Form8->targetHeight = 128;
    f.Form8->show();  // activation builds the preview
    QApplication::processEvents();
    EXPECT_EQ(f.Form8->resizePreview.width, 256u);
    const QImage shot = f.Form8->grab().toImage();
    f.Form8->hide();
    f.Form8->resizeSource = nullptr;
    ASSERT_FALSE(shot.isNull());
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/resize_window.png"));
}
