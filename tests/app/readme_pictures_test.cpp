// The editor as the README shows it, into build/screenshots/readme_main_window.png: the main
// window with an archive of real pictures (the photographs, PNG and TGA suites of tests/data,
// brought to powers of two as the picture import does), its tree open and a folder listed.
// docs/make_pictures copies it (with viewer.png, the cube map with a lit normal map) into docs/.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <memory>

#include "editor_fixture.h"
#include "imaging/resample.h"
#include "model/texture.h"
#include "pictures/image_loader.h"

using namespace editortest;

namespace {

uint32_t PowerOfTwoAtLeast64(uint32_t v) {
    uint32_t p = 64;
    while (p < v && p < 1024) p <<= 1;
    return p;
}

// Adds the picture at tests/data/`file` as a face of `texture` in `folder`; false when it does
// not load.
bool AddPicture(CTexFolder& folder, const std::string& texture, const std::string& file, CompressionMode mode) {
    std::unique_ptr<CImage> image(LoadNewImage(std::string(PELMORA_TEST_DATA) + "/" + file));
    if (!image) return false;
    resample(*image, PowerOfTwoAtLeast64(image->width), PowerOfTwoAtLeast64(image->height));
    CTexture* t = folder.textures.findOrCreate(texture);
    t->parent = &folder;
    return PackFace(*t->appendFace(image.release()), mode);
}

}  // namespace

TEST_F(EditorTest, ReadmeMainWindowPicture) {
    const std::string path = dir.file("pictures.plq");
    {
        CTexFolder root;
        CTexFolder& photos = *root.findOrCreate("photos");
        CTexFolder& suite = *root.findOrCreate("pngsuite");
        CTexFolder& targa = *root.findOrCreate("targa");
        ASSERT_TRUE(AddPicture(photos, "testorig", "jpeg/libjpeg-turbo/testorig.jpg", CompressionMode::BZ2));
        ASSERT_TRUE(AddPicture(photos, "testimg", "jpeg/libjpeg-turbo/testimgari.jpg", CompressionMode::Sector));
        ASSERT_TRUE(AddPicture(photos, "testimg", "jpeg/libjpeg-turbo/testimgint.jpg", CompressionMode::BZ2));
        for (const char* name : {"basn2c08", "basn3p08", "basn4a08", "basn6a08", "bgan6a16", "ccwn2c08", "cdfn2c08",
                                 "cs8n2c08"})
            ASSERT_TRUE(AddPicture(suite, name, std::string("png/pngsuite/") + name + ".png", CompressionMode::Auto));
        for (const char* name : {"ctc24", "utc24", "utc32"})
            ASSERT_TRUE(AddPicture(targa, name, std::string("tga/image-rs-testsuite/") + name + ".tga", CompressionMode::None));
        WriteArchive(path, root, "Pictures of the test suites");
    }
    ResetEditorState();
    TForm1& f = Start();
    f.resize(820, 520);
    f.show();
    Open(path);
    for (const char* folder : {"photos", "pngsuite", "targa"}) ASSERT_NE(Node({folder}), nullptr) << folder;
    Node({"pngsuite"})->setExpanded(true);
    Node({"photos"})->setExpanded(true);
    SelectNode(Node({"pngsuite"}));
    QApplication::processEvents();
    EXPECT_EQ(f.ListView1->topLevelItemCount(), 8);
    const QImage shot = f.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(820, 520));
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/readme_main_window.png"));
}

// For a person to look at: build/screenshots/thumbnails_png.png, the list's thumbnails of PNG
// suite pictures of every colour type, grey with alpha among them (drawn grey over the
// checkerboard, not green and magenta).
TEST_F(EditorTest, ThumbnailsOfPngPicturesScreenshot) {
    const std::string path = dir.file("png.plq");
    const char* const names[] = {"basn0g08", "basn2c08", "basn3p08", "basn4a08", "basn4a16", "basn6a08", "bgai4a08"};
    {
        CTexFolder root;
        CTexFolder& png = *root.findOrCreate("png");
        for (const char* name : names)
            ASSERT_TRUE(AddPicture(png, name, std::string("png/pngsuite/") + name + ".png", CompressionMode::BZ2));
        WriteArchive(path, root);
    }
    ResetEditorState();
    TForm1& f = Start();
    f.resize(820, 620);
    f.show();
    Open(path);
    if (!f.Thumbnails1->isChecked()) f.Thumbnails1->trigger();
    SelectNode(Node({"png"}));
    // Until every row shows its picture: a row waiting for it has a transparent icon.
    auto drawn = [&f] {
        for (int i = 0; i < f.ListView1->topLevelItemCount(); ++i) {
            const QImage icon = f.ListView1->topLevelItem(i)->icon(0).pixmap(64, 64).toImage();
            if (icon.isNull() || qAlpha(icon.pixel(32, 32)) == 0) return false;
        }
        return f.ListView1->topLevelItemCount() > 0;
    };
    QElapsedTimer clock;
    clock.start();
    while (!drawn() && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(drawn());
    // basn4a08 (grey with alpha) is drawn grey: red, green and blue alike in its middle.
    const QImage grey = f.ListView1->topLevelItem(3)->icon(0).pixmap(64, 64).toImage();
    ASSERT_EQ(f.ListView1->topLevelItem(3)->text(0), "basn4a08");
    for (const QPoint p : {QPoint(32, 32), QPoint(20, 40), QPoint(45, 15)}) {
        const QRgb c = grey.pixel(p);
        EXPECT_EQ(qRed(c), qGreen(c)) << p.x() << "," << p.y();
        EXPECT_EQ(qGreen(c), qBlue(c)) << p.x() << "," << p.y();
    }
    const QImage shot = f.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/thumbnails_png.png"));
    if (f.Thumbnails1->isChecked()) f.Thumbnails1->trigger();  // the setting is kept for the next start
}
