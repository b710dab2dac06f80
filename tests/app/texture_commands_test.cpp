// Channel swaps, rotations, Emulate Blend, the exports and the texture-file import of the editor.
#include <QAction>
#include <filesystem>
#include <unistd.h>

#include "editor_fixture.h"
#include "io/tex_file.h"

using namespace editortest;

namespace {

// Drives the editor's texture commands through its form and checks the result in three places: the
// document's model, the record bytes of each face, and the files on disk. Each test starts from a
// freshly written small archive that is already open, selects a node and perhaps rows, queues
// answers for file dialogs in ui.files, and then fires a click handler or action. The selection
// and the queued answer must be in place before the command runs, because the command reads both
// while it runs.
class TextureCommandsTest : public EditorTest {
protected:
    // The archive has to exist before Open, and the editor state is reset before Start so that
    // settings left by an earlier test don't reach the new form.
    void SetUp() override {
        EditorTest::SetUp();
        const std::string path = dir.file("small.plq");
        WriteSmallArchive(path);
        ResetEditorState();
        Start();
        Open(path);
    }
    // Looked up anew on each call, so a test sees the document as it is after a command instead of
    // holding on to an older object. Both names must exist in the archive, as the result is
    // dereferenced unchecked.
    CTexFolder& stone() { return *Doc().rootFolder.find("stone"); }
    CTexture& mixed() { return *stone().textures.find("mixed"); }
};

TEST_F(TextureCommandsTest, CommandItemsAreEnabled) {
    // Non-fatal checks labelled with the item's text, so one run names every disabled item.
    for (QAction* a : {form->SwapRedBlue, form->SwapRedGreen3, form->RotateClockwise2, form->RotateAClockwise,
                       form->EmulateBlend1, form->ExportSelectedtoTexture1, form->ExportToBitmaps1,
                       form->ExportAlltoexported1, form->LoadFromFile1, form->ExporttoBitmaps2,
                       form->ExporttoTextureFiles1, form->Resize1, form->Rotate1, form->LoadFromBitmaps1})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

// The reference to face 2's image is taken before the command and read after it, so the test also
// relies on the swap changing the pixels in place.
TEST_F(TextureCommandsTest, SwapOnOneFaceChangesOnlyThatFaceAndKeepsARawRecordValid) {
    CImage& f2 = *mixed().faces[2].image;  // 4 x 4, 4 channels, packed raw
    const uint8_t r = f2.data[0], b = f2.data[2];
    const uint8_t other = mixed().faces[1].image->data[0];
    SelectNode(Node({"stone", "mixed"}));
    // Rows of a texture node stand for its faces, so row 2 limits the command to face 2; with no
    // row chosen it would work on the whole texture.
    SelectRows({2});
    form->SwapRedBlueClick();
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_EQ(f2.data[0], b);
    EXPECT_EQ(f2.data[2], r);
    EXPECT_EQ(mixed().faces[1].image->data[0], other);
    EXPECT_EQ(SFaceHeader::read(mixed().faces[2].packed).method(), MethodRaw);
    // The record holds its own copy of the pixels and a checksum over them, so swapping the image
    // alone is not enough: the record must be rebuilt and its CRC with it.
    EXPECT_TRUE(RecordCrcMatches(mixed().faces[2].packed, mixed().faces[2].packedSize));
}

TEST_F(TextureCommandsTest, CommandsOnAFolderOrAnEmptyTextureDoNothing) {
    // SetUp has already opened one dialog, so the count is compared with this starting value and
    // not with zero.
    const size_t dialogs = ui.fileDialogs.size();  // the archive's Open
    for (const QStringList& node : {QStringList{"stone"}, QStringList{"stone", "none"}}) {
        SelectNode(Node(node));
        form->SwapRedGreenClick();
        form->RotateClockwiseClick();
        form->EmulateBlend1Click();
        form->ExportSelectedtoTexture1Click();  // no dialog may open
        EXPECT_FALSE(Doc().archiveModified);
    }
    EXPECT_EQ(ui.fileDialogs.size(), dialogs);
}

TEST_F(TextureCommandsTest, RotatingATextureTurnsEveryFaceAndRepacksIt) {
    SelectNode(Node({"stone", "mixed"}));
    form->RotateClockwiseClick();
    EXPECT_TRUE(Doc().archiveModified);
    for (uint32_t f = 0; f < mixed().faceCount; ++f)
        EXPECT_TRUE(RecordCrcMatches(mixed().faces[f].packed, mixed().faces[f].packedSize)) << f;
    // Four turns bring a plain face back byte for byte.
    const std::vector<uint8_t> start(mixed().faces[1].image->data,
                                     mixed().faces[1].image->data + mixed().faces[1].image->byteSize());
    // The starting bytes were taken after the clockwise turn above, so these four turns must
    // return to that state, not to the one in the archive.
    for (int i = 0; i < 4; ++i) form->RotateAClockwiseClick();
    EXPECT_EQ(std::vector<uint8_t>(mixed().faces[1].image->data,
                                   mixed().faces[1].image->data + mixed().faces[1].image->byteSize()),
              start);
}

TEST_F(TextureCommandsTest, EmulateBlendAppendsOneFourChannelFacePerSource) {
    SelectNode(Node({"top"}));
    form->EmulateBlend1Click();
    CTexture& top = *Doc().rootFolder.textures.find("top");
    // One source face plus one appended face makes 2. The check is fatal because faces[1] is read
    // next.
    ASSERT_EQ(top.faceCount, 2u);
    EXPECT_EQ(top.faces[1].image->channels, 4);
    EXPECT_NE(top.faces[1].packed, nullptr);
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(TextureCommandsTest, FaceExportedToTexAndImportedBackKeepsItsRecord) {
    SelectNode(Node({"top"}));
    const QString file = QString::fromStdString(dir.file("top.tex"));
    ui.files.push_back(file);
    const size_t dialogs = ui.fileDialogs.size();
    form->ExportSelectedtoTexture1Click();
    ASSERT_EQ(ui.fileDialogs.size(), dialogs + 1);
    EXPECT_EQ(ui.fileDialogs.back().title, "Save Texture to .tex-File");
    CTexture& top = *Doc().rootFolder.textures.find("top");
    // Copied out rather than pointed to, so the comparison below doesn't depend on what the import
    // does to the folder's textures.
    const std::vector<uint8_t> record(top.faces[0].packed, top.faces[0].packed + top.faces[0].packedSize);
    // Checked before the import, which does mark the archive as modified; exporting alone must
    // not.
    EXPECT_FALSE(Doc().archiveModified);

    // Imported into the root, where top is taken: the next name.
    SelectNode(form->rootNode());
    ui.files.push_back(file);
    form->LoadFromFile1Click();
    EXPECT_TRUE(ui.fileDialogs.back().multiple);
    CTexture* back = Doc().rootFolder.textures.find("top1");
    ASSERT_NE(back, nullptr);
    // Compares packed bytes, not pixels: a record packed anew into different bytes would fail even
    // if the picture were the same.
    EXPECT_EQ(std::vector<uint8_t>(back->faces[0].packed, back->faces[0].packed + back->faces[0].packedSize), record);
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_NE(Node({"top1"}), nullptr);  // the tree shows it
}

TEST_F(TextureCommandsTest, FaceExportedToBitmapsWritesColourAndAlphaOrOnePng) {
    SelectNode(Node({"stone", "mixed"}));
    SelectRows({2});  // 4 channels
    ui.files.push_back(QString::fromStdString(dir.file("wall.bmp")));
    form->ExportSelectedtoBitmaps1Click();
    EXPECT_TRUE(std::filesystem::exists(dir.file("wall.bmp")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("wall.alpha.bmp")));
    ui.files.push_back(QString::fromStdString(dir.file("wall.png")));
    // The row chosen above is still selected, so the same face goes out again; only the file's
    // extension differs, and a PNG carries the alpha itself.
    form->ExportToBitmaps1->trigger();
    EXPECT_TRUE(std::filesystem::exists(dir.file("wall.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("wall.alpha.png")));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TextureCommandsTest, ExportAllWritesEveryFaceUnderExported) {
    const std::string work = dir.file("work");
    std::filesystem::create_directories(work);
    const std::filesystem::path before = std::filesystem::current_path();
    // Export All asks for no directory and writes to "exported" below the current one, so the test
    // moves into its own directory and goes back before checking anything.
    std::filesystem::current_path(work);
    form->ExportAlltoexported1->trigger();
    std::filesystem::current_path(before);
    const std::filesystem::path out = std::filesystem::path(work) / "exported";
    EXPECT_TRUE(std::filesystem::exists(out / "top"));
    // A texture with several faces gets one file per face, numbered from 0, while a single face
    // takes the plain name: "top", but "mixed_0" to "mixed_2" and no "mixed".
    EXPECT_TRUE(std::filesystem::exists(out / "stone" / "mixed_0"));
    EXPECT_TRUE(std::filesystem::exists(out / "stone" / "mixed_2"));
    EXPECT_FALSE(std::filesystem::exists(out / "stone" / "mixed"));
    // A texture file is one byte longer than the face's packed record.
    EXPECT_EQ(std::filesystem::file_size(out / "top"), Doc().rootFolder.textures.find("top")->faces[0].packedSize + 1);
}

TEST_F(TextureCommandsTest, EveryFileExportAllWritesImportsBackWithItsRecord) {
    namespace fs = std::filesystem;
    const std::string work = dir.file("work");
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    fs::current_path(work);
    form->ExportAlltoexported1->trigger();
    fs::current_path(before);
    ui.messages.clear();  // what Export All wrote
    // Every record exported, keyed by its bytes; each file read back must give one of them.
    std::vector<std::vector<uint8_t>> records;
    // Collected before the folder "back" is added, so only the archive's own records are counted.
    WalkFolders(Doc().rootFolder, [&](CTexFolder& folder, const std::vector<CTexFolder*>&) {
        for (uint32_t k = 0; k < folder.textures.count(); ++k) {
            const CTexture* t = folder.textures.at(k);
            for (uint32_t i = 0; i < t->faceCount; ++i)
                if (t->faces[i].packed)
                    records.emplace_back(t->faces[i].packed, t->faces[i].packed + t->faces[i].packedSize);
        }
        return WalkStep::Continue;
    });
    QStringList files;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(work) / "exported"))
        if (entry.is_regular_file()) files << QString::fromStdString(entry.path().string());
    // One file per record: two faces written to the same path would leave fewer files than
    // records.
    ASSERT_EQ(size_t(files.size()), records.size());
    // Created directly in the model, so the tree must be refreshed before its node can be found
    // and selected.
    CTexFolder* target = Doc().rootFolder.findOrCreate("back");
    form->RefreshTree();
    SelectNode(Node({"back"}));
    // Several chosen files are passed as one dialog answer, separated by newlines.
    ui.files.push_back(files.join('\n'));
    form->LoadFromFile1->trigger();
    const SFileDialog& dialog = ui.fileDialogs.back();
    EXPECT_TRUE(dialog.defaultSuffix.isEmpty());  // a name is opened as it is typed
    EXPECT_NE(dialog.filter.indexOf("Texture files (*.TEX *.tex)"), -1);
    // Export All writes names without an extension, such as "mixed_0", which the *.tex filter
    // alone would hide.
    EXPECT_NE(dialog.filter.indexOf("All files (*)"), -1);
    for (const SShown& m : ui.messages) ADD_FAILURE() << m.text.toStdString();
    ASSERT_EQ(target->textures.count(), records.size());
    for (uint32_t k = 0; k < target->textures.count(); ++k) {
        const CTexture* t = target->textures.at(k);
        ASSERT_EQ(t->faceCount, 1u) << t->name;
        const std::vector<uint8_t> record(t->faces[0].packed, t->faces[0].packed + t->faces[0].packedSize);
        // Directory iteration has no fixed order and imported names may change to avoid clashes,
        // so a record is looked for among all of them instead of being matched by name.
        EXPECT_NE(std::find(records.begin(), records.end(), record), records.end()) << t->name;
    }
}

TEST_F(TextureCommandsTest, FolderExportsWriteEveryFaceOfItsTexturesIntoTheChosenDirectory) {
    namespace fs = std::filesystem;
    const fs::path out = dir.file("out");
    fs::create_directories(out);
    SelectNode(Node({"stone"}));
    ui.files.push_back(QString::fromStdString(out.string()));
    form->ExporttoTextureFiles1->trigger();
    for (const char* name : {"big.tex", "mixed_0.tex", "mixed_1.tex", "mixed_2.tex"})
        EXPECT_TRUE(fs::exists(out / name)) << name;
    // A texture without faces has nothing to write, so it leaves no file.
    EXPECT_FALSE(fs::exists(out / "none.tex"));
    EXPECT_EQ(fs::file_size(out / "mixed_1.tex"), mixed().faces[1].packedSize + 1);

    ui.files.push_back(QString::fromStdString(out.string()));
    form->ExporttoBitmaps2->trigger();
    for (const char* name : {"big.bmp", "mixed_0.bmp", "mixed_2.bmp", "mixed_2.alpha.bmp"})
        EXPECT_TRUE(fs::exists(out / name)) << name;
    // The alpha file is decided face by face: face 2 has 4 channels and gets one, face 0 does not.
    EXPECT_FALSE(fs::exists(out / "mixed_0.alpha.bmp"));
    EXPECT_FALSE(Doc().archiveModified);

    // Cancelled: nothing more is written.
    const auto count = [&] { return std::distance(fs::directory_iterator(out), fs::directory_iterator()); };
    const auto before = count();
    // An empty optional stands for a cancelled dialog, unlike a path, which stands for a choice.
    ui.files.push_back(std::nullopt);
    form->ExporttoBitmaps2Click();
    EXPECT_EQ(count(), before);
}

}  // namespace
