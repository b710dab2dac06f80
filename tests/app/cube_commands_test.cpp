// The editor's cube-map commands (Archive > Import > "Cube Map...", Texture > Export > "Cube Map
// as Cross..."), Texture > "Flip Normal-Map Y" with its undo, and the normal-map editor's
// "Invert Y (DirectX)" box and height-scale number box.
#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTemporaryDir>
#include <cstring>

#include "app/image_paint_box.h"
#include "app/normal_map_editor.h"
#include "editor_fixture.h"
#include "imaging/cube_layout.h"
#include "imaging/height_field.h"
#include "imaging/normal_map.h"
#include "pictures/png_reader.h"
#include "pictures/png_writer.h"
#include "support/cube_pictures.h"

using namespace editortest;

namespace {

// Drives menu commands and the normal-map window with scripted answers and compares the outcome
// byte by byte with pictures the tests make themselves. CubeCommandsTest builds six faces,
// assembles them into a layout, saves that as PNG, queues the path in ui.files and triggers the
// action; the queue must be filled first, because the command takes its answer while it runs.
// NormalMapConventionWindowTest goes without the main window: it fills the shared
// normalMapParameters, opens TForm4 on them and reads the result from normalMapOutput.
class CubeCommandsTest : public SmallArchiveTest {
protected:
    void SetUp() override {
        SmallArchiveTest::SetUp();
        // A comparison slot by slot notices swapped faces only if the pictures differ, hence the
        // last argument of 10 to 15.
        for (uint32_t slot = 0; slot < 6; ++slot) faces.emplace_back(PatternImage(64, 64, 3, uint8_t(10 + slot)));
    }
    std::unique_ptr<CImage> picture(CubeLayout layout) { return testsupport::AssembledCube(faces, layout); }
    std::string save(const CImage& image, const std::string& name) { return testsupport::SavedPng(dir, image, name); }
    // Returns a copy, so a result taken before a command still holds the old pixels after the
    // command has changed the image.
    static std::vector<uint8_t> BytesOf(const CImage& image) { return {image.data, image.data + image.byteSize()}; }

    // The index is the cube slot, the same index the imported texture's faces are compared under.
    std::vector<std::unique_ptr<CImage>> faces;
};

TEST_F(CubeCommandsTest, ACrossBecomesOneCubeMapInOneStepAndUndoTakesItAway) {
    SelectNode(Node({"wood"}));
    // The base name of the queued file, sky, is the name the texture is looked up by below.
    ui.files.push_back(QString::fromStdString(save(*picture(CubeLayout::VerticalCross), "sky.png")));
    form->ImportCubeMap1->trigger();
    EXPECT_TRUE(ui.messages.empty()) << (ui.messages.empty() ? "" : ui.messages[0].text.toStdString());
    CTexture* t = Doc().rootFolder.find("wood")->textures.find("sky");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->isCubeMap());
    for (int i = 0; i < 6; ++i) {
        // Compared with the source face and not with the assembled cross, so a face cut from the
        // wrong cell or left turned fails here.
        EXPECT_EQ(BytesOf(*t->faces[i].image), BytesOf(*faces[i])) << "slot " << i;
        EXPECT_NE(t->faces[i].packed, nullptr);
    }
    EXPECT_NE(Node({"wood", "sky"}), nullptr);
    EXPECT_EQ(form->Undo1->text(), "&Undo Import sky");
    form->Undo1Click();
    EXPECT_EQ(Doc().rootFolder.find("wood")->textures.find("sky"), nullptr);
}

TEST_F(CubeCommandsTest, SixNamedPicturesAreOneImportAndAPlainPictureIsRefused) {
    SelectNode(form->rootNode());
    // Indexed by slot. The y pair stands the other way round from x and z: slot 2 is negy and slot
    // 3 is posy.
    const char* names[6] = {"posx.png", "negx.png", "negy.png", "posy.png", "posz.png", "negz.png"};
    QStringList six;
    // The files are handed over as posz, negx, posx, negz, negy, posy, so the slots come out right
    // only if they are taken from the names and not from the order of selection.
    for (int slot : {4, 1, 0, 5, 2, 3}) six << QString::fromStdString(save(*faces[slot], names[slot]));
    // One queued answer is one dialog; several chosen files are a single string with line breaks
    // between the paths.
    ui.files.push_back(six.join('\n'));
    form->ImportCubeMap1->trigger();
    CTexture* t = Doc().rootFolder.textures.find("cube");
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(BytesOf(*t->faces[i].image), BytesOf(*faces[i])) << "slot " << i;

    const uint32_t before = Doc().rootFolder.textures.count();
    ui.files.push_back(QString::fromStdString(save(*faces[0], "plain.png")));
    form->ImportCubeMap1->trigger();
    // Exactly one message for the whole test, so the import of the six files above passed without
    // any.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith("Not a cube map: ")) << ui.messages[0].text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.contains("64 x 64")) << ui.messages[0].text.toStdString();
    EXPECT_EQ(Doc().rootFolder.textures.count(), before);
}

TEST_F(CubeCommandsTest, ExportAsCrossWritesTheFacesOwnPixels) {
    SelectNode(Node({"wood"}));
    // Imported from a strip but exported as a cross, so the export cannot pass by handing back the
    // file that came in.
    ui.files.push_back(QString::fromStdString(save(*picture(CubeLayout::HorizontalStrip), "sky.png")));
    form->ImportCubeMap1->trigger();
    SelectNode(Node({"wood", "sky"}));
    const std::string out = dir.file("cross.png");
    ui.files.push_back(QString::fromStdString(out));
    form->ExportCubeCross1->trigger();
    EXPECT_TRUE(ui.messages.empty());
    CImage written;
    ASSERT_TRUE(ReadPng(out, written));
    // Assembled from the original faces and not from the imported texture; an error in either the
    // import or the export shows.
    const auto expected = picture(CubeLayout::HorizontalCross);
    // Equal bytes alone do not prove an equal shape, so the width is compared as well.
    EXPECT_EQ(written.width, expected->width);
    EXPECT_EQ(BytesOf(written), BytesOf(*expected));

    // A texture of one face is no cube map: a message, no file dialog.
    SelectNode(Node({"top"}));
    // The import and the first export have already opened dialogs, so the count is taken here and
    // must merely stay the same.
    const size_t dialogs = ui.fileDialogs.size();
    form->ExportCubeCross1->trigger();
    EXPECT_EQ(ui.fileDialogs.size(), dialogs);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains("has 1")) << ui.messages[0].text.toStdString();
}

TEST_F(CubeCommandsTest, FlipNormalMapYFlipsTheNormalFacesAndIsUndone) {
    CTexture* mixed = Doc().rootFolder.find("stone")->textures.find("mixed");
    ASSERT_NE(mixed, nullptr);
    std::vector<std::vector<uint8_t>> before;
    // The flip changes the pixels in place of the old ones, so they are copied first; the copies
    // serve both the check of the flip and that of the undo.
    for (uint32_t i = 0; i < mixed->faceCount; ++i) before.push_back(BytesOf(*mixed->faces[i].image));
    SelectNode(Node({"stone", "mixed"}));
    form->FlipNormalY1->trigger();
    for (uint32_t i = 0; i < mixed->faceCount; ++i) {
        const CImage& image = *mixed->faces[i].image;
        std::vector<uint8_t> expected = before[i];
        // Y is the second byte of a pixel: bytes 1, 4, 7 with 3 channels, bytes 1, 5, 9 with 4.
        // Faces not marked as normal maps must keep every byte.
        if (image.normalMap)
            for (size_t b = 1; b < expected.size(); b += image.channels) expected[b] = FlipNormalByte(expected[b]);
        EXPECT_EQ(BytesOf(image), expected) << "face " << i;
    }
    // Without this the loop above would also pass if no face were marked as a normal map and
    // nothing had been flipped.
    EXPECT_NE(BytesOf(*mixed->faces[0].image), before[0]);
    EXPECT_EQ(form->Undo1->text(), "&Undo Flip Normal-Map Y");
    form->Undo1Click();
    // Looked up again, so the check does not depend on the old pointer outliving the undo.
    mixed = Doc().rootFolder.find("stone")->textures.find("mixed");
    for (uint32_t i = 0; i < mixed->faceCount; ++i) EXPECT_EQ(BytesOf(*mixed->faces[i].image), before[i]) << i;

    // A face that is no normal map: a message and nothing to undo.
    SelectNode(Node({"stone", "big"}));
    form->FlipNormalY1->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains("normal maps")) << ui.messages[0].text.toStdString();
}

class NormalMapConventionWindowTest : public ::testing::Test {
protected:
    // The parameters hold a plain pointer to this texture, so it has to outlive the window;
    // declared before form, it is also destroyed after it.
    CTexture texture;
    std::unique_ptr<TForm4> form;

    QTemporaryDir settingsDir;

    void SetUp() override {
        EnsureApplication();
        ResetEditorState();
        // Set before a window is opened, which keeps the tests away from the user's own settings.
        SetSettingsFile(settingsDir.filePath("settings.ini"));  // OK remembers its choices there
        texture.name = "rock";
        texture.appendFace(PatternImage(128, 128, 3, 7));
        normalMapParameters.editTexture = &texture;
        normalMapParameters.editFace = 0;
        normalMapParameters.light = SFloat3{1, 1, 1};
    }
    void TearDown() override {
        // The window goes first, while the state it works on and the texture are still there.
        form.reset();
        ResetEditorState();
        SetSettingsFile({});
    }
    TForm4& Open(bool normalMode) {
        // The mode and the canvas size have to be in place before FormActivate. Calling Open again
        // replaces the window, so a reference from an earlier call must not be used afterwards.
        normalMapParameters.normalMode = normalMode;
        form = std::make_unique<TForm4>();
        form->PaintBox1->setCanvasSize(305, 394);
        form->FormActivate();
        return *form;
    }
};

TEST_F(NormalMapConventionWindowTest, InvertYFlipsThePreviewAndTheResultAndStaysChosen) {
    TForm4& f = Open(true);
    EXPECT_FALSE(f.InvertYBox->isChecked());
    EXPECT_TRUE(f.InvertYBox->isEnabled());
    // The click rewrites the preview, so its bytes are copied out beforehand.
    const std::vector<uint8_t> opengl(f.temporary.normalPreview.data,
                                      f.temporary.normalPreview.data + f.temporary.normalPreview.byteSize());
    const QImage litOpenGl = f.temporary.bumpBitmap;
    f.InvertYBox->click();
    EXPECT_TRUE(normalMapParameters.invertY);
    const CImage& preview = f.temporary.normalPreview;
    ASSERT_EQ(preview.byteSize(), opengl.size());
    // The preview has 3 bytes a pixel: i is X, which must stay, and i + 1 is Y, which must be
    // flipped.
    for (size_t i = 0; i < opengl.size(); i += 3) {
        ASSERT_EQ(preview.data[i + 1], FlipNormalByte(opengl[i + 1])) << i;
        ASSERT_EQ(preview.data[i], opengl[i]) << i;
    }
    EXPECT_NE(f.temporary.bumpBitmap, litOpenGl);  // the visualization follows
    f.Button1Click();
    ASSERT_EQ(normalMapOutput.count, 1u);
    CImage expected;
    // The parameters as the window left them, with invertY set; the result must equal a direct
    // call with the same values.
    SNormalMapParameters p = normalMapParameters;
    writeNormalMap(*texture.faces[0].image, 0, false, expected, p);
    EXPECT_EQ(0, std::memcmp(normalMapOutput.images[0].data, expected.data, size_t(expected.byteSize())));
    p.invertY = false;
    CImage openglResult;
    writeNormalMap(*texture.faces[0].image, 0, false, openglResult, p);
    // The comparison above would also pass if writeNormalMap took no notice of invertY; this one
    // shows that the flag makes a difference.
    EXPECT_NE(0, std::memcmp(normalMapOutput.images[0].data, openglResult.data, size_t(expected.byteSize())));

    // Opened again, the box shows the convention chosen; height maps have none.
    EXPECT_TRUE(Open(true).InvertYBox->isChecked());
    EXPECT_FALSE(Open(false).InvertYBox->isEnabled());
}

TEST_F(NormalMapConventionWindowTest, TheNumberBoxAndTheHandleMoveTogether) {
    TForm4& f = Open(true);
    EXPECT_DOUBLE_EQ(f.HeightScaleBox->value(), 20.0);
    // The handle dragged: the box shows the new scale.
    f.PaintBox1MouseDown(10, 300);
    // Window y grows downwards, so going from 300 to 100 raises the handle past the middle at 197,
    // and the scale must end above 20.
    f.PaintBox1MouseMove(10, 100);  // above the handle's resting place halfway up the box
    f.PaintBox1MouseUp(10, 100);
    // The tolerance is half a hundredth, which leaves room for a box that rounds to two decimals.
    EXPECT_NEAR(f.HeightScaleBox->value(), f.temporary.heightScale, 0.005);
    EXPECT_GT(f.temporary.heightScale, 20.0f);

    // A number typed: the parameters, the handle line and the previews follow.
    const QImage lit = f.temporary.bumpBitmap;
    f.HeightScaleBox->setValue(3.5);
    EXPECT_FLOAT_EQ(f.temporary.heightScale, 3.5f);
    EXPECT_FLOAT_EQ(normalMapParameters.heightScale, 3.5f);
    EXPECT_NE(f.temporary.bumpBitmap, lit);
    // Half of the canvas height of 394 that Open sets.
    const int handle = 197;  // the box spans twice the scale typed: the handle rests halfway up
    // True only if the row is white over the full width of 305 pixels, so stray white pixels of a
    // preview do not pass for the handle line.
    auto whiteRow = [&](int y) {
        for (int x = 0; x < 305; ++x)
            if (f.PaintBox1->canvas.pixel(x, y) != qRgb(255, 255, 255)) return false;
        return true;
    };
    // Rounding may put the line on row 197 or 196; either will do.
    EXPECT_TRUE(whiteRow(handle) || whiteRow(handle - 1)) << handle;

    // Height maps cap the box as the handle does.
    EXPECT_DOUBLE_EQ(Open(false).HeightScaleBox->maximum(), 255.0);
    // Read through form, since f went with the first window. The 3.5 typed for normal maps is not
    // carried over to height maps.
    EXPECT_DOUBLE_EQ(form->HeightScaleBox->value(), 20.0);
}

}  // namespace
