// The editor's exports of many files: a texture's faces through one save dialog, folder exports
// whose names collide, files already there asked about once, save dialogs that propose the
// texture's name, and a cube map out as a strip or as six pictures named by direction.
#include <QAction>
#include <filesystem>
#include <sys/stat.h>

#include "editor_fixture.h"
#include "imaging/cube_layout.h"
#include "pictures/bmp_reader.h"
#include "pictures/png_reader.h"
#include "support/cube_pictures.h"

using namespace editortest;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the pixels out, so that two images are compared by content and not by pointer.
Bytes BytesOf(const CImage& image) { return {image.data, image.data + image.byteSize()}; }

// Starts with the small archive loaded and holds six pictures from which a cube map can be
// imported. The exports are later compared with these pictures or with the faces in the document.
class ExportFilesTest : public SmallArchiveTest {
protected:
    void SetUp() override {
        SmallArchiveTest::SetUp();
        // Seeds 10 to 15 make two faces differ at every byte: byte 0 is 10 in slot 0 and 15 in
        // slot 5. A face exported under another's direction therefore fails the comparison.
        for (uint32_t slot = 0; slot < 6; ++slot) faces.emplace_back(PatternImage(64, 64, 3, uint8_t(10 + slot)));
    }
    // The cube map "sky" in wood, imported from a strip of `faces`.
    CTexture& ImportSky() {
        // The selected folder decides where the import lands, and the file name sky.png gives the
        // texture its name. The path must be queued before the trigger, because the scripted
        // dialog takes it while the command runs.
        SelectNode(Node({"wood"}));
        ui.files.push_back(QString::fromStdString(
            testsupport::SavedPng(dir, *testsupport::AssembledCube(faces, CubeLayout::HorizontalStrip), "sky.png")));
        form->ImportCubeMap1->trigger();
        CTexture* sky = Doc().rootFolder.find("wood")->textures.find("sky");
        EXPECT_NE(sky, nullptr);
        return *sky;
    }
    // Exports get a folder of their own, apart from the archive in `dir`, so the files counted
    // there are the exported ones. Calling it again is harmless, as create_directories accepts a
    // folder that exists.
    fs::path Out() {
        const fs::path out = dir.file("out");
        fs::create_directories(out);
        return out;
    }
    // In slot order, the order in which the tests compare them with a texture's faces.
    std::vector<std::unique_ptr<CImage>> faces;
};

// The six faces of a cube map go out through one dialog, not six identical ones; a second
// export into the same place asks once about the six files there.
TEST_F(ExportFilesTest, ACubeMapsBitmapExportAsksOnce) {
    CTexture& sky = ImportSky();
    SelectNode(Node({"wood", "sky"}));
    const fs::path out = Out();
    // The import has already used a file dialog, so the export is measured from this count and not
    // from zero.
    const size_t dialogs = ui.fileDialogs.size();
    ui.files.push_back(QString::fromStdString((out / "cube.bmp").string()));
    form->ExportSelectedtoBitmaps1->trigger();
    ASSERT_EQ(ui.fileDialogs.size(), dialogs + 1);
    // The proposal comes from the texture's name, while the files written below follow the name
    // chosen in the dialog: cube.bmp becomes cube_0.bmp to cube_5.bmp.
    EXPECT_EQ(ui.fileDialogs.back().proposedName, "sky.bmp");
    EXPECT_TRUE(ui.fileDialogs.back().title.contains("sky_0.bmp to sky_5.bmp")) << ui.fileDialogs.back().title.toStdString();
    EXPECT_TRUE(ui.questions.empty());
    for (uint32_t f = 0; f < 6; ++f) {
        CImage back;
        ASSERT_TRUE(ReadBmp((out / ("cube_" + std::to_string(f) + ".bmp")).string(), back)) << f;
        EXPECT_EQ(BytesOf(back), BytesOf(*sky.faces[f].image)) << f;
    }
    // The chosen name serves only as the stem of the numbered names; no file is written under it.
    EXPECT_FALSE(fs::exists(out / "cube.bmp"));

    // Again: one question naming the files; No keeps them and writes beside them.
    const Bytes first = testsupport::ReadBytes((out / "cube_0.bmp").string());
    ui.files.push_back(QString::fromStdString((out / "cube.bmp").string()));
    ui.answers.push_back(UiAnswer::No);
    form->ExportSelectedtoBitmaps1->trigger();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questionButtons.back(), UiButtons::YesNoCancel);
    EXPECT_TRUE(ui.questions[0].text.startsWith("6 files already exist in " + QString::fromStdString(out.string()) +
                                                 ": cube_0.bmp, cube_1.bmp"))
        << ui.questions[0].text.toStdString();
    // The suffix goes after the face number, before the extension: cube_0.bmp stays and the new
    // file is cube_0-1.bmp.
    for (uint32_t f = 0; f < 6; ++f) EXPECT_TRUE(fs::exists(out / ("cube_" + std::to_string(f) + "-1.bmp"))) << f;
    EXPECT_EQ(testsupport::ReadBytes((out / "cube_0.bmp").string()), first);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_TRUE(ui.messages.back().text.contains("cube_0.bmp as cube_0-1.bmp")) << ui.messages.back().text.toStdString();

    // Cancel writes nothing.
    const auto count = [&] { return std::distance(fs::directory_iterator(out), fs::directory_iterator()); };
    // Twelve files by now: six from the first export and six written beside them after No.
    const auto before = count();
    ui.files.push_back(QString::fromStdString((out / "cube.bmp").string()));
    ui.answers.push_back(UiAnswer::Cancel);
    form->ExportSelectedtoBitmaps1->trigger();
    EXPECT_EQ(count(), before);
}

// Face 0 of a texture "a" and a texture "a_0" want the same file: the later gets a_0-1, and the
// message says so; a file already there is replaced only after Yes.
TEST_F(ExportFilesTest, AFolderExportNeverOverwritesSilently) {
    CTexFolder& wood = *Doc().rootFolder.find("wood");
    // Two faces, so this texture wants a_0.tex and a_1.tex. The texture a_0 has a single face,
    // gets no number and wants a_0.tex as well.
    CTexture* a = wood.textures.findOrCreate("a");
    AddFace(*a, 8, 8, 3, false, CompressionMode::None, 10);
    AddFace(*a, 8, 8, 3, false, CompressionMode::None, 20);
    AddFace(*wood.textures.findOrCreate("a_0"), 8, 8, 3, false, CompressionMode::None, 30);
    // The textures were added straight to the model, so the tree has to be rebuilt to show them.
    form->RefreshTree();
    const fs::path out = Out();
    testsupport::WriteBytes((out / "a_1.tex").string(), {1, 2, 3});

    SelectNode(Node({"wood"}));
    ui.files.push_back(QString::fromStdString(out.string()));
    // Yes covers only a_1.tex, the one name found on disk. The clash between the two new a_0.tex
    // files is settled by renaming, without a question.
    ui.answers.push_back(UiAnswer::Yes);
    form->ExporttoTextureFiles1->trigger();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].text.toStdString(),
              "1 file already exists in " + out.string() +
                  ": a_1.tex.\nReplace them? (No keeps them and writes the new files under other names.)");
    // A .tex file is expected to hold one byte of value 2 and then the face's packed record
    // unchanged.
    const auto record = [](const SFace& face) {
        Bytes b = {2};
        b.insert(b.end(), face.packed, face.packed + face.packedSize);
        return b;
    };
    EXPECT_EQ(testsupport::ReadBytes((out / "a_0.tex").string()), record(a->faces[0]));
    EXPECT_EQ(testsupport::ReadBytes((out / "a_1.tex").string()), record(a->faces[1]));
    EXPECT_EQ(testsupport::ReadBytes((out / "a_0-1.tex").string()), record(wood.textures.find("a_0")->faces[0]));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.toStdString(),
              "1 file got another name, as another file of this export or one already there had the same: "
              "a_0.tex as a_0-1.tex.");
}

// The DDS folder export names the first file that failed and counts the others.
TEST_F(ExportFilesTest, ADdsFolderExportWithTwoFailuresCountsOneMore) {
    const fs::path out = Out();
    // The folder stone yields big.dds and mixed_0.dds to mixed_2.dds; none has no faces. Two of
    // these four names are taken by read-only files.
    for (const char* name : {"big.dds", "mixed_0.dds"}) {
        testsupport::WriteBytes((out / name).string(), {7});
        ::chmod((out / name).c_str(), 0444);
    }
    SelectNode(Node({"stone"}));
    ui.files.push_back(QString::fromStdString(out.string()));
    // Both files exist, so the export asks first. Yes permits replacing them, yet writing still
    // fails because they are read-only.
    ui.answers.push_back(UiAnswer::Yes);
    form->ExporttoDds2->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string big = (out / "big.dds").string();
    EXPECT_EQ(ui.messages[0].text.toStdString(), "Unable to save DDS: " + big + " (" + big + " is read-only) and 1 more");
    // The failed file keeps its old content, and the faces after it are still written.
    EXPECT_EQ(testsupport::ReadBytes((out / "mixed_0.dds").string()), Bytes{7});
    EXPECT_TRUE(fs::exists(out / "mixed_1.dds"));
    EXPECT_TRUE(fs::exists(out / "mixed_2.dds"));
}

// A texture exported whole proposes its plain name, and a face picked in the list adds its number:
// row 2 of mixed gives mixed_2.bmp.
TEST_F(ExportFilesTest, SaveDialogsProposeTheTexturesNameAndExtension) {
    ImportSky();
    const struct {
        QStringList node;
        int row;  // -1: the node itself
        QAction* TForm1::*action;
        const char* proposed;
    } cases[] = {
        {{"top"}, -1, &TForm1::ExportSelectedtoBitmaps1, "top.bmp"},
        {{"top"}, -1, &TForm1::ExportSelectedtoTexture1, "top.tex"},
        {{"top"}, -1, &TForm1::ExportSelectedtoDds1, "top.dds"},
        {{"stone", "mixed"}, 2, &TForm1::ExportSelectedtoBitmaps1, "mixed_2.bmp"},
        {{"stone", "mixed"}, 1, &TForm1::ExportSelectedtoTexture1, "mixed_1.tex"},
        {{"stone", "mixed"}, 0, &TForm1::ExportSelectedtoDds1, "mixed_0.dds"},
        {{"stone", "mixed"}, -1, &TForm1::ExportSelectedtoTexture1, "mixed.tex"},
        {{"wood", "sky"}, -1, &TForm1::ExportSelectedtoDds1, "sky.dds"},
        {{"wood", "sky"}, -1, &TForm1::ExportCubeCross1, "sky.png"},
        {{"wood", "sky"}, -1, &TForm1::ExportCubeStrip1, "sky.png"},
        {{"wood", "sky"}, -1, &TForm1::ExportCubeFaces1, "sky.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposed);
        SelectNode(Node(c.node));
        // Selecting a row makes the list the source of the selection. Without it the source stays
        // the tree node chosen just above, and the whole texture is exported.
        if (c.row >= 0) SelectRows({c.row});
        const size_t dialogs = ui.fileDialogs.size();
        // The scripted UI records a dialog before it takes the answer, so the proposed name can be
        // checked even though nothing is saved.
        ui.files.push_back(std::nullopt);  // cancelled: only the dialog matters here
        (form.get()->*c.action)->trigger();
        ASSERT_EQ(ui.fileDialogs.size(), dialogs + 1);
        EXPECT_EQ(ui.fileDialogs.back().proposedName, c.proposed);
    }
}

TEST_F(ExportFilesTest, ACubeMapGoesOutAsAStripAndAsSixPicturesThatImportBack) {
    ImportSky();
    SelectNode(Node({"wood", "sky"}));
    const fs::path out = Out();
    ui.files.push_back(QString::fromStdString((out / "strip.png").string()));
    form->ExportCubeStrip1->trigger();
    CImage strip;
    ASSERT_TRUE(ReadPng((out / "strip.png").string(), strip));
    EXPECT_EQ(BytesOf(strip), BytesOf(*testsupport::AssembledCube(faces, CubeLayout::HorizontalStrip)));

    ui.files.push_back(QString::fromStdString((out / "night.png").string()));
    form->ExportCubeFaces1->trigger();
    EXPECT_TRUE(ui.messages.empty());
    QStringList six;
    // These directions are in slot order 0 to 5, which the comparison at the end relies on.
    for (const char* d : {"posx", "negx", "posy", "negy", "posz", "negz"}) {
        const fs::path file = out / ("night_" + std::string(d) + ".png");
        ASSERT_TRUE(fs::exists(file)) << file;
        six << QString::fromStdString(file.string());
    }
    // Importing into the root keeps the new texture apart from sky in wood. Its name, night, is
    // what the six file names share before the direction.
    SelectNode(form->rootNode());
    // Several chosen files come back from the open dialog as one string, with a line break between
    // paths.
    ui.files.push_back(six.join('\n'));
    form->ImportCubeMap1->trigger();
    const CTexture* night = Doc().rootFolder.textures.find("night");
    ASSERT_NE(night, nullptr);
    // Checked before the loop, which indexes six faces.
    ASSERT_TRUE(night->isCubeMap());
    for (uint32_t slot = 0; slot < 6; ++slot) EXPECT_EQ(BytesOf(*night->faces[slot].image), BytesOf(*faces[slot])) << slot;
}

}  // namespace
