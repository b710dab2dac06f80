// Loading an opened archive: the progress window, the disabled controls, the messages at the
// end, and "View Content".
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTextEdit>

#include "codec/bz2.h"
#include "editor_fixture.h"

using namespace editortest;

namespace {

// A bzip2 record whose payload is no bzip2 stream; its CRC is right.
void PackBrokenBz2(SFace& face) {
    const uint32_t size = FaceHeaderSize + 40;
    auto* record = new uint8_t[size];
    for (uint32_t i = FaceHeaderSize; i < size; ++i) record[i] = uint8_t(i * 37);
    SFaceHeader h;
    h.widthLog2 = h.heightLog2 = 2;
    h.bytesPerPixel = 3;
    h.setMethod(MethodBz2, false);
    h.write(record);
    h.crc = Crc32(record + 4, size - 4);
    h.write(record);
    face.setPacked(record, size);
}

}  // namespace

TEST_F(EditorTest, ProgressFollowsTheTexturesAndTheControlsWaitForTheEnd) {
    CTexFolder root;
    for (const char* name : {"a", "b", "c"}) AddFace(*root.textures.findOrCreate(name), 16, 16, 3, false, CompressionMode::BZ2);
    WriteArchive(dir.file("three.plq"), root, "first\n\nsecond\n\n");
    ResetEditorState();
    TForm1& f = Start();
    std::vector<int> gauge;
    QObject::connect(f.Form3->CGauge1, &QProgressBar::valueChanged, [&](int v) { gauge.push_back(v); });
    ui.files.push_back(QString::fromStdString(dir.file("three.plq")));
    QStringList shownLines;
    ui.modalResults.push_back([&](QDialog&) {
        shownLines = f.Form2->Memo1->toPlainText().split('\n');
        return 1;
    });
    f.LoadArchiveClick();
    EXPECT_TRUE(Doc().loadState.loadingFaces);
    EXPECT_FALSE(f.File1->menuAction()->isEnabled());
    EXPECT_FALSE(f.Texture1->menuAction()->isEnabled());
    EXPECT_FALSE(f.Archive1->menuAction()->isEnabled());
    EXPECT_FALSE(f.TreeView1->isEnabled());
    EXPECT_EQ(f.ListView1->topLevelItemCount(), 0);
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(gauge, std::vector<int>({33, 66, 100}));
    EXPECT_EQ(f.Form3->Label1->text(), "c");
    EXPECT_FALSE(f.Form3->isVisible());
    EXPECT_TRUE(f.File1->menuAction()->isEnabled());
    EXPECT_TRUE(f.Texture1->menuAction()->isEnabled());
    EXPECT_TRUE(f.TreeView1->isEnabled());
    EXPECT_EQ(ChildTexts(f.rootNode()), QStringList({"a", "b", "c"}));
    EXPECT_EQ(Doc().rootFolder.textures.find("b")->faceCount, 1);
    // "View Content" after the open, read-only: first, an empty line, second.
    EXPECT_EQ(ui.modalWindows, QStringList({"Form2"}));
    EXPECT_EQ(shownLines, QStringList({"first", "", "second"}));
    EXPECT_TRUE(f.Form2->Memo1->isReadOnly());
    EXPECT_FALSE(Doc().showContentAfterLoad);
    // Reopen does not ask for the content.
    f.ReloadArchiveClick();
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(ui.modalWindows.size(), 1);
}

TEST_F(EditorTest, FailedFacesAreDroppedAndSummarisedInOrder) {
    CTexFolder root;
    CTexture* three = root.textures.findOrCreate("three");
    AddFace(*three, 4, 4, 3, false, CompressionMode::None, 1);
    SFace& second = AddFace(*three, 4, 4, 3, false, CompressionMode::None, 2);
    second.packed[FaceHeaderSize] ^= 0xFF;  // the CRC no longer matches
    AddFace(*three, 8, 8, 3, false, CompressionMode::None, 3);
    PackBrokenBz2(*root.textures.findOrCreate("broken")->appendFace(PatternImage(4, 4, 3, 9)));
    WriteArchive(dir.file("faulty.plq"), root);
    ResetEditorState();
    Start();
    Open(dir.file("faulty.plq"));
    const CTexture& t = *Doc().rootFolder.textures.find("three");
    ASSERT_EQ(t.faceCount, 2);
    EXPECT_EQ(t.faces[1].image->width, 8u);  // the former third face moved down
    EXPECT_EQ(Doc().rootFolder.textures.find("broken")->faceCount, 0);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].caption, "message");
    EXPECT_TRUE(ui.messages[0].text.startsWith("One or more faces could not me decompressed: "));
    EXPECT_GT(ui.messages[0].text.size(), QString("One or more faces could not me decompressed: ").size());
    EXPECT_EQ(ui.messages[1].text,
              "1 face(s) could not be loaded: CRC mismatch (the stored data does not match its checksum; the file is damaged)\nbroken: face 0 (decompression failed)\n"
              "three: face 1 (crc mismatch)");
}

TEST_F(EditorTest, ManyTexturesLoadInQueueOrderWithTheirOwnFaces) {
    CTexFolder root;
    for (int i = 0; i < 60; ++i) {
        CTexFolder* folder = root.findOrCreate("f" + std::to_string(i % 4));
        CTexture* t = folder->textures.findOrCreate("t" + std::to_string(i));
        AddFace(*t, 16, 16, 3, false, i % 2 ? CompressionMode::BZ2 : CompressionMode::Sector, uint8_t(i));
    }
    WriteArchive(dir.file("many.plq"), root);
    ResetEditorState();
    TForm1& f = Start();
    std::vector<int> gauge;
    QObject::connect(f.Form3->CGauge1, &QProgressBar::valueChanged, [&](int v) { gauge.push_back(v); });
    Open(dir.file("many.plq"));
    ASSERT_EQ(gauge.size(), 60u);
    EXPECT_TRUE(std::is_sorted(gauge.begin(), gauge.end()));
    EXPECT_EQ(gauge.back(), 100);
    for (int i = 0; i < 60; ++i) {
        const CTexture* t = Doc().rootFolder.find("f" + std::to_string(i % 4))->textures.find("t" + std::to_string(i));
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->faceCount, 1);
        std::unique_ptr<CImage> expected(PatternImage(16, 16, 3, uint8_t(i)));
        EXPECT_EQ(std::memcmp(t->faces[0].image->data, expected->data, expected->byteSize()), 0) << i;
    }
    EXPECT_TRUE(ui.messages.empty());
}

// The end-of-load message names at most 20 lost faces; only what goes beyond them is counted in
// an "and N more" line.
TEST_F(EditorTest, TheLostFacesMessageNamesTwentyAndCountsTheRest) {
    struct SCase {
        int lost;
        int named;
        QString last;  // the message's last line
    };
    const SCase cases[] = {
        {19, 19, "t18: face 0 (crc mismatch)"},
        {20, 20, "t19: face 0 (crc mismatch)"},
        {21, 20, "and 1 more"},
        {23, 20, "and 3 more"},
    };
    Start();
    for (const SCase& c : cases) {
        CTexFolder root;
        for (int i = 0; i < c.lost; ++i) {
            const std::string name = (i < 10 ? "t0" : "t") + std::to_string(i);
            SFace& face = AddFace(*root.textures.findOrCreate(name), 4, 4, 3, false, CompressionMode::None, uint8_t(i));
            face.packed[FaceHeaderSize] ^= 0xFF;  // the CRC no longer matches
        }
        const std::string path = dir.file("lost" + std::to_string(c.lost) + ".plq");
        WriteArchive(path, root);
        ui.messages.clear();
        Open(path);
        ASSERT_EQ(ui.messages.size(), 1u) << c.lost;
        const QStringList lines = ui.messages[0].text.split('\n');
        EXPECT_EQ(lines.first(), QString("%1 face(s) could not be loaded: CRC mismatch (the stored data does not match its checksum; the file is damaged)").arg(c.lost));
        EXPECT_EQ(lines.size(), 1 + c.named + (c.lost > 20 ? 1 : 0)) << c.lost;
        EXPECT_EQ(lines.last(), c.last) << c.lost;
        EXPECT_EQ(lines.filter("more").size(), c.lost > 20 ? 1 : 0) << c.lost;
    }
}
