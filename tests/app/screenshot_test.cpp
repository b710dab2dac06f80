// Renders the editor's windows for a person to look at, into build/screenshots/: the main window
// with a small archive loaded (tree expanded, a folder listed), the texture viewer showing a cube
// map (also zoomed in), the resize window, the normal-map editor and the import window.
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QSet>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "app/archive_import_window.h"
#include "app/image_paint_box.h"
#include "app/normal_map_editor.h"
#include "app/resize_window.h"
#include "app/texture_viewer.h"
#include "document/archive_import.h"
#include "editor_fixture.h"
#include "imaging/height_field.h"
#include "imaging/resample.h"
#include "model/texture.h"
#include "pictures/image_loader.h"

using namespace editortest;

namespace {

// Writes a picture of a window into build/screenshots/.
bool SaveScreenshot(const QImage& shot, const QString& name) {
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return shot.save(folder + "/" + name);
}

}  // namespace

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
    EXPECT_TRUE(SaveScreenshot(shot, "main_window.png"));
}

namespace {


// A cube-map face of side x side (64 unless asked): a colour gradient, a normal-map dome, or
// colour with a round alpha hole. Larger faces carry detail that only a zoomed viewer shows: a
// grid of dark lines every 16 pixels, and ripples on the dome.
enum class FaceLook { Gradient, Dome, Alpha };

CImage* CubeFace(FaceLook look, uint8_t tint, uint32_t side = 64) {
    const uint8_t channels = look == FaceLook::Alpha ? 4 : 3;
    auto* image = new CImage(side, side, channels);
    image->normalMap = look == FaceLook::Dome;
    const float half = float(side) / 2.0f;
    const bool detailed = side > 64;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            uint8_t* p = image->pixel(x, y);
            const float dx = (float(x) - (half - 0.5f)) / half, dy = (float(y) - (half - 0.5f)) / half;
            if (look == FaceLook::Dome) {
                const float r2 = dx * dx + dy * dy;
                SFloat3 n{0, 0, 1};
                if (r2 < 0.8f) n = SFloat3{dx, dy, std::sqrt(1.0f - r2)};
                if (detailed) n.add(SFloat3{0.25f * std::sin(float(x) * 0.4f), 0.25f * std::sin(float(y) * 0.4f), 0});
                n.normalizeSafe();
                image->setNormal(x, y, n);
                continue;
            }
            p[0] = uint8_t(x * 256 / side);
            p[1] = uint8_t(y * 256 / side);
            p[2] = tint;
            if (detailed && (x % 16 == 0 || y % 16 == 0)) p[0] = p[1] = p[2] = 30;
            if (look == FaceLook::Alpha) p[3] = uint8_t(std::min(255.0f, (dx * dx + dy * dy) * 300.0f));
        }
    return image;
}

}  // namespace

TEST_F(EditorTest, ViewerScreenshotOfACubeMap) {
    const std::string path = dir.file("cube.plq");
    {
        CTexFolder root;
        CTexture* cube = root.textures.findOrCreate("cube");
        const FaceLook looks[6] = {FaceLook::Alpha, FaceLook::Gradient, FaceLook::Gradient,
                                   FaceLook::Gradient, FaceLook::Dome, FaceLook::Gradient};
        for (int f = 0; f < 6; ++f) {
            SFace& face = *cube->appendFace(CubeFace(looks[f], uint8_t(40 * f)));
            ASSERT_TRUE(PackFace(face, CompressionMode::None));
        }
        WriteArchive(path, root);
    }
    ResetEditorState();
    TForm1& f = Start();
    f.show();
    Open(path);
    SelectNode(Node({"cube"}));
    f.ViewTexture1Click();
    TForm6& viewer = *f.Form6;
    // A light to the upper left of the dome (face 4, the middle of the cross) shades it visibly.
    f.PickNormalLight1Click();
    viewer.TexViewMouseDown(70, 70);
    viewer.TexViewMouseUp(70, 70);
    QApplication::processEvents();
    EXPECT_EQ(viewer.TexView->size(), QSize(256, 192));
    EXPECT_EQ(viewer.windowTitle(), "cube");
    const QImage shot = viewer.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The middle of the cross shows the lit dome in grey; the corner cells show the checkerboard.
    const QRgb middle = shot.pixel(64 + 32, 64 + 32);
    EXPECT_EQ(qRed(middle), qGreen(middle));
    EXPECT_EQ(qGreen(middle), qBlue(middle));
    // The bottom row of the picture is the canvas's row 0, where the checkerboard starts light.
    EXPECT_EQ(shot.pixel(2, 191), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(20, 191), qRgb(191, 191, 191));
    EXPECT_TRUE(SaveScreenshot(shot, "viewer.png"));
}

// The viewer zoomed in on a cube map of 512-pixel faces, into build/screenshots/viewer_zoomed.png:
// a window the user made smaller, zoom 3 (the cells rendered at 256 pixels from the faces' own
// pixels), scrolled to the lit dome in the middle of the cross with the alpha face beside it.
TEST_F(EditorTest, ViewerZoomedScreenshot) {
    CTexture cube;
    cube.name = "cube";
    const FaceLook looks[6] = {FaceLook::Alpha, FaceLook::Gradient, FaceLook::Gradient,
                               FaceLook::Gradient, FaceLook::Dome, FaceLook::Gradient};
    for (int f = 0; f < 6; ++f) cube.appendFace(CubeFace(looks[f], uint8_t(40 * f), 512));
    CDocument document;
    TForm6 viewer([&document]() -> CDocument& { return document; });
    viewer.screenLimit = QSize(1200, 900);
    viewer.show();
    viewer.ShowTexture(&cube, CScreen::AllFaces);
    viewer.resize(520, 360);
    QApplication::processEvents();
    viewer.SetZoom(SZoom{3, 1});
    // The light to the upper left of the dome, as a user puts it in light mode.
    viewer.SetLightMode(true);
    viewer.TexViewMouseDown(150, 150);
    viewer.TexViewMouseUp(150, 150);
    // The dome's cell (128..256 in both directions) and the alpha face's left part in sight.
    viewer.ScrollBox->horizontalScrollBar()->setValue(3 * 150);
    viewer.ScrollBox->verticalScrollBar()->setValue(3 * 130);
    QApplication::processEvents();
    EXPECT_EQ(viewer.screen.detail, 2);
    EXPECT_EQ(viewer.TexView->size(), QSize(3 * 512, 3 * 384));
    const QImage shot = viewer.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The dome is grey (lit); the alpha face right of it is coloured.
    const QRgb dome = shot.pixel(3 * (200 - 150), 3 * (190 - 130));
    EXPECT_EQ(qRed(dome), qGreen(dome));
    EXPECT_EQ(qGreen(dome), qBlue(dome));
    const QRgb alpha = shot.pixel(3 * (300 - 150), 3 * (140 - 130));
    EXPECT_NE(qRed(alpha), qBlue(alpha));
    EXPECT_TRUE(SaveScreenshot(shot, "viewer_zoomed.png"));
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
    EXPECT_TRUE(SaveScreenshot(shot, "resize_window.png"));
}

// Grey faces with alpha (two channels, as a PNG import makes them) and a tall face beside a
// wide one, into build/screenshots/viewer_grey_alpha.png: grey over the checkerboard, every face
// in its cell.
TEST_F(EditorTest, ViewerScreenshotOfGreyAlphaFaces) {
    CTexture t;
    t.name = "smoke";
    for (const auto& [w, h] : {std::pair{128u, 128u}, std::pair{64u, 128u}, std::pair{128u, 64u}}) {
        auto* face = new CImage(w, h, 2);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const float dx = (float(x) + 0.5f) / float(w) - 0.5f, dy = (float(y) + 0.5f) / float(h) - 0.5f;
                const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
                face->pixel(x, y)[0] = uint8_t(60 + (x * 150) / w);
                face->pixel(x, y)[1] = uint8_t(r >= 1.0f ? 0 : 255.0f * (1.0f - r));
            }
        t.appendFace(face);
    }
    CDocument document;
    TForm6 viewer([&document]() -> CDocument& { return document; });
    viewer.show();
    viewer.ShowTexture(&t, CScreen::AllFaces);
    QApplication::processEvents();
    const QImage shot = viewer.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The middle of each face is grey (no green, no magenta).
    for (const int x : {64, 128 + 32, 256 + 64}) {
        const QRgb p = shot.pixel(x, 128 - 16);
        EXPECT_EQ(qRed(p), qGreen(p)) << x;
        EXPECT_EQ(qGreen(p), qBlue(p)) << x;
    }
    EXPECT_TRUE(SaveScreenshot(shot, "viewer_grey_alpha.png"));
}

// The resize window on a 2048 x 2048 face as the Resize command opens it, into
// build/screenshots/resize_window_2048.png: the face's own size shown, OK focused.
TEST_F(EditorTest, ResizeWindowScreenshotOfA2048Face) {
    TForm1& f = Start();
    std::unique_ptr<CImage> face(PatternImage(2048, 2048, 3, 5));
    f.Form8->setExponentRange(FaceMinExponent, FaceMaxExponent);
    f.Form8->resizeSource = face.get();
    f.Form8->targetWidth = 2048;
    f.Form8->targetHeight = 2048;
    f.Form8->show();
    QApplication::processEvents();
    EXPECT_EQ(f.Form8->CSpinEdit1->value(), 11);
    EXPECT_EQ(f.Form8->WidthPixels->text(), "2048 px");
    EXPECT_EQ(f.Form8->focusWidget(), static_cast<QWidget*>(f.Form8->Button1));
    const QImage shot = f.Form8->grab().toImage();
    f.Form8->hide();
    f.Form8->resizeSource = nullptr;
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(SaveScreenshot(shot, "resize_window_2048.png"));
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
    EXPECT_TRUE(SaveScreenshot(shot, "normal_map_editor.png"));
}

// The import window reading the small archive, with "Import all Textures" off and the folder
// stone chosen, into build/screenshots/import_window.png.
TEST_F(EditorTest, ImportWindowScreenshot) {
    const std::string path = dir.file("small.plq");
    WriteSmallArchive(path);
    ResetEditorState();
    TForm1& f = Start();
    f.show();
    TForm7& w = *f.Form7;
    Doc().importState.importFileName = path;
    w.FormActivate();
    w.show();
    w.CheckBox1->click();
    QTreeWidgetItem* root = w.TreeView1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 2);
    w.TreeView1->setCurrentItem(root->child(0));
    ASSERT_EQ(w.CheckListBox1->count(), 4);  // the entry for all, then big, mixed, none
    w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    w.CheckListBox1->item(2)->setCheckState(Qt::Checked);
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(w.TreeView1->isEnabled());
    EXPECT_GE(w.TreeView1->height(), 100);
    EXPECT_TRUE(SaveScreenshot(shot, "import_window.png"));
    w.hide();
}
