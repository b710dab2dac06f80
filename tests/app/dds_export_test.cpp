// DDS in the editor: a DDS cube map imports as one six-face texture and goes back out as one
// cube-map file; the save dialog's file type picks the compression; a folder exports its
// textures into a chosen directory.
#include <QAction>
#include <cstdio>
#include <filesystem>

#include "editor_fixture.h"
#include "list/byte_reader.h"
#include "pictures/dds_reader.h"
#include "pictures/dds_writer.h"

using namespace editortest;

namespace {

using Bytes = std::vector<uint8_t>;

// Sends pictures through the editor's DDS import and export and checks the files on disk, by
// decoded pixels, by format code or by whole content. A test queues a path in ui.files and, where
// the file type matters, an index in ui.filterChoices, then triggers the action. Pixels are
// compared only for uncompressed files, since block compression loses detail; compressed ones are
// told apart by FourCC or compared with the output of EncodeDds.
Bytes Pixels(const CImage& image) { return Bytes(image.data, image.data + image.byteSize()); }

// The four-character code of a DDS file's pixel format.
std::string FourCC(const std::string& path) {
    // A DDS file starts with a 4-byte signature, and the code lies at bytes 84 to 87, so 88 bytes
    // are just enough. A missing or shorter file gives an empty string, which matches none of the
    // expected codes.
    Bytes b(88);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    const size_t n = std::fread(b.data(), 1, b.size(), f);
    std::fclose(f);
    return n == b.size() ? std::string(b.begin() + 84, b.begin() + 88) : std::string();
}

class DdsExportTest : public SmallArchiveTest {};

TEST_F(DdsExportTest, CubeMapGoesInAsOneTextureAndBackOutWhole) {
    std::vector<std::unique_ptr<CImage>> faces;
    std::vector<const CImage*> slots;
    for (uint8_t i = 0; i < 6; ++i) {
        faces.emplace_back(PatternImage(64, 64, 3, uint8_t(20 + i)));
        // Borrowed pointers: the images stay where they are when the vector of owners grows.
        slots.push_back(faces.back().get());
    }
    SDdsWriteOptions options;
    // Uncompressed, so the pixels can be compared exactly after the import.
    options.format = DdsFormat::BGR8;
    std::string error;
    ASSERT_TRUE(SaveDds(slots, dir.file("sky.dds"), options, error)) << error;

    SelectNode(Node({"wood"}));
    ui.files.push_back(QString::fromStdString(dir.file("sky.dds")));
    form->LoadFromBitmaps1->trigger();
    CTexture* sky = Doc().rootFolder.find("wood")->textures.find("sky");
    ASSERT_NE(sky, nullptr);
    ASSERT_EQ(sky->faceCount, 6);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Pixels(*sky->faces[i].image), Pixels(*faces[i])) << i;

    SelectNode(Node({"wood", "sky"}));
    ui.files.push_back(QString::fromStdString(dir.file("out.dds")));
    ui.filterChoices.push_back(6);  // uncompressed
    form->ExportSelectedtoDds1->trigger();
    // The title shows that the six faces were taken as one cube map and not as a single picture.
    ASSERT_EQ(ui.fileDialogs.back().title, "Save Cube Map to DDS");
    EXPECT_TRUE(ui.fileDialogs.back().filter.startsWith("DDS BC1, usual for this texture (*.dds)|*.dds|"));
    std::vector<std::unique_ptr<CImage>> back;
    ASSERT_TRUE(ReadDdsFaces(dir.file("out.dds"), back)) << DdsErrorText();
    ASSERT_EQ(back.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Pixels(*back[i]), Pixels(*faces[i])) << i;
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DdsExportTest, TheChosenFileTypePicksTheCompression) {
    SelectNode(Node({"stone", "mixed"}));
    SelectRows({2});  // 4 channels: BC3 is the usual choice
    // Indices into the dialog's file types, from 0. The high-quality types repeat the order 7
    // places on: 0 and 7 give DXT5, 1 and 8 DXT1, 5 and 12 ATI2. BC1 to BC5 carry the codes DXT1,
    // DXT3, DXT5, ATI1 and ATI2.
    const struct {
        int choice;
        const char* fourCC;
    } cases[] = {{0, "DXT5"}, {1, "DXT1"}, {2, "DXT3"}, {4, "ATI1"}, {5, "ATI2"}, {7, "DXT5"}, {8, "DXT1"}, {12, "ATI2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        // A file for each choice, because those of choices 1 and 8 are read again below.
        const std::string path = dir.file("face" + std::to_string(c.choice) + ".dds");
        ui.files.push_back(QString::fromStdString(path));
        ui.filterChoices.push_back(c.choice);
        form->ExportToDds1->trigger();
        EXPECT_EQ(ui.fileDialogs.back().title, "Save Texture to DDS");
        EXPECT_TRUE(ui.fileDialogs.back().filter.startsWith("DDS BC3, usual"));
        EXPECT_EQ(FourCC(path), c.fourCC);
    }
    // The types after the uncompressed one are the high-quality encoder's.
    EXPECT_TRUE(ui.fileDialogs.back().filter.contains(
        "|DDS BC3, usual for this texture, high quality (*.dds)|*.dds|DDS BC1, high quality (*.dds)|*.dds|"));
    const CImage& face = *Doc().rootFolder.find("stone")->textures.find("mixed")->faces[2].image;
    // Both files say DXT1, so the code cannot tell the fast encoder from the high-quality one; the
    // whole file is compared with what the encoder gives for that quality.
    for (const auto& [choice, quality] : {std::pair{1, DdsQuality::Fast}, std::pair{8, DdsQuality::High}}) {
        SDdsWriteOptions options;
        options.format = DdsFormat::BC1;
        options.quality = quality;
        Bytes expected;
        std::string error;
        ASSERT_TRUE(EncodeDds({&face}, options, expected, error)) << error;
        EXPECT_EQ(testsupport::ReadBytes(dir.file("face" + std::to_string(choice) + ".dds")), expected) << choice;
    }
    // Cancelled: nothing is written.
    ui.files.push_back(std::nullopt);
    form->ExportSelectedtoDds1Click();
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DdsExportTest, FolderExportWritesEachTextureIntoTheChosenDirectory) {
    namespace fs = std::filesystem;
    const fs::path out = dir.file("out");
    fs::create_directories(out);
    SelectNode(Node({"stone"}));
    ui.files.push_back(QString::fromStdString(out.string()));
    form->ExporttoDds2->trigger();
    // A texture of one face is written under its own name; with several faces the face index is
    // added, as in mixed_2.
    for (const char* name : {"big.dds", "mixed_0.dds", "mixed_2.dds"}) {
        SCOPED_TRACE(name);
        CImage image;
        EXPECT_TRUE(ReadDds((out / name).string(), image)) << DdsErrorText();
    }
    // No file type is chosen for a folder, so the 4-channel face gets its usual one, BC3.
    EXPECT_EQ(FourCC((out / "mixed_2.dds").string()), "DXT5");
    // A texture without faces leaves no file behind.
    EXPECT_FALSE(fs::exists(out / "none.dds"));
    EXPECT_FALSE(Doc().archiveModified);
}

}  // namespace
