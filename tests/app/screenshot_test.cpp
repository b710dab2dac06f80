// Renders the editor's windows for a person to look at: the main window with a small archive
// loaded (tree expanded, a folder listed) into build/screenshots/main_window.png, and the
// normal-map editor.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include "app/image_paint_box.h"
#include "app/normal_map_editor.h"
#include "editor_fixture.h"
#include "imaging/height_field.h"
#include "imaging/resample.h"
#include "model/texture.h"
#include "pictures/image_loader.h"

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

// The normal-map editor on a photograph brought to a 256 x 256 face, as it opens:
// build/screenshots/normal_map_editor.png.
TEST_F(EditorTest, NormalMapEditorScreenshot) {
    CImage* photo = LoadNewImage(std::string(PELMORA_TEST_DATA) + "/jpeg/libjpeg-turbo/testorig.jpg");
    ASSERT_NE(photo, nullptr);
    resample(*photo, 256, 256);
    CTexture texture;
    texture.name = "photo";
    texture.appendFace(photo);
    normalMapParameters.editTexture = &texture;
    normalMapParameters.editFace = SNormalMapParameters::AllFaces;
    normalMapParameters.normalMode = true;
    normalMapParameters.light = SFloat3{1, 1, 1};
    TForm4 editor;
    editor.show();  // opening fills every view
    QApplication::processEvents();
    const QImage shot = editor.grab().toImage();
    editor.hide();
    normalMapParameters.editTexture = nullptr;
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(626, 498));
    // Every view shows a picture: none of the four is one flat colour.
    for (QWidget* view : {(QWidget*)editor.ResourceOut, (QWidget*)editor.BumpOut, (QWidget*)editor.MapOut,
                          (QWidget*)editor.PaintBox1}) {
        const QRect r(view->mapTo(&editor, QPoint(0, 0)), view->size());
        ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(r)) << view->objectName().toStdString();
        QSet<QRgb> colours;
        for (int y = r.top(); y <= r.bottom(); y += 3)
            for (int x = r.left(); x <= r.right(); x += 3) colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 1) << view->objectName().toStdString();
    }
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/normal_map_editor.png"));
}
