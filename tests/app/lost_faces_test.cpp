// Faces an archive lost at load are never dropped by a reflex: the textures that lost them carry
// a warning mark naming the faces in the tree and the list, the end-of-load message says "CRC
// mismatch" in words, and the question before saving without them answers No to Return.
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "editor_fixture.h"
#include "app/node_icons.h"

using namespace editortest;

namespace {

// stone/brick has three faces, the second with a CRC that does not match; stone/wall is whole.
class LostFacesTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        path = dir.file("lost.plq");
        CTexFolder root;
        CTexture* brick = root.findOrCreate("stone")->textures.findOrCreate("brick");
        for (uint8_t seed = 1; seed <= 3; ++seed) AddFace(*brick, 8, 8, 3, false, CompressionMode::None, seed);
        brick->faces[1].packed[FaceHeaderSize] ^= 0xFF;
        AddFace(*root.findOrCreate("stone")->textures.findOrCreate("wall"), 8, 8, 3, false, CompressionMode::None, 4);
        WriteArchive(path, root);
        ResetEditorState();
        Start();
        Open(path);
    }
    std::string path;
};

bool Marked(const QTreeWidgetItem* item, int column) {
    return item && item->data(column, LostFacesRole).toBool() && !item->toolTip(column).isEmpty();
}

}  // namespace

TEST_F(LostFacesTest, TheTexturesThatLostFacesAreMarkedInTheTreeAndTheList) {
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith("1 face(s) could not be loaded: CRC mismatch")) << ui.messages[0].text.toStdString();
    EXPECT_FALSE(ui.messages[0].text.contains("crc-mismatch"));

    QTreeWidgetItem* brick = Node({"stone", "brick"});
    QTreeWidgetItem* wall = Node({"stone", "wall"});
    ASSERT_TRUE(brick && wall);
    EXPECT_TRUE(Marked(brick, 0));
    EXPECT_TRUE(brick->toolTip(0).contains("1 (crc mismatch)")) << brick->toolTip(0).toStdString();
    EXPECT_FALSE(Marked(wall, 0));
    EXPECT_TRUE(wall->toolTip(0).isEmpty());
    EXPECT_NE(brick->icon(0).cacheKey(), wall->icon(0).cacheKey());

    SelectNode(Node({"stone"}));
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 2);
    int marked = 0;
    for (int r = 0; r < 2; ++r) {
        QTreeWidgetItem* row = form->ListView1->topLevelItem(r);
        const bool isBrick = row->text(0) == "brick";
        EXPECT_EQ(Marked(row, 4), isBrick) << row->text(0).toStdString();
        marked += Marked(row, 4) ? 1 : 0;
    }
    EXPECT_EQ(marked, 1);

    // The open of an archive without losses takes every mark away from the reused nodes.
    {
        CTexFolder root;
        AddFace(*root.findOrCreate("stone")->textures.findOrCreate("brick"), 8, 8, 3, false, CompressionMode::None, 1);
        WriteArchive(dir.file("whole.plq"), root);
    }
    Open(dir.file("whole.plq"));
    ASSERT_NE(Node({"stone", "brick"}), nullptr);
    EXPECT_FALSE(Marked(Node({"stone", "brick"}), 0));
    EXPECT_TRUE(Node({"stone", "brick"})->toolTip(0).isEmpty());
}

TEST_F(LostFacesTest, SavingWithoutTheFacesIsAskedWithNoAsTheDefault) {
    const std::vector<uint8_t> file = testsupport::ReadBytes(path);
    SelectNode(Node({"stone", "wall"}));
    form->RotateClockwiseClick();
    ui.answers.push_back(UiAnswer::No);
    form->SaveArchiveClick();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(ui.questions[0].text.endsWith("Save anyway?"));
    EXPECT_EQ(ui.questionButtons[0], UiButtons::YesNoDefaultNo);
    EXPECT_EQ(testsupport::ReadBytes(path), file);
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(LostFacesTest, ASaveWithoutTheFacesTakesTheirMarkAwayAndAsksNoMore) {
    ASSERT_TRUE(Marked(Node({"stone", "brick"}), 0));
    SelectNode(Node({"stone", "wall"}));
    form->RotateClockwiseClick();
    ui.answers.push_back(UiAnswer::Yes);
    form->SaveArchiveClick();
    ASSERT_FALSE(Doc().archiveModified);
    // The saved file holds brick's two whole faces: nothing is missing from it any more.
    EXPECT_FALSE(Marked(Node({"stone", "brick"}), 0));
    SelectNode(Node({"stone"}));
    for (int r = 0; r < form->ListView1->topLevelItemCount(); ++r)
        EXPECT_FALSE(Marked(form->ListView1->topLevelItem(r), 4)) << r;
    form->RotateClockwiseClick();
    form->SaveArchiveClick();
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_FALSE(Doc().archiveModified);
}

// Qt's box for that question: Return and Escape both answer No; Yes has to be clicked.
TEST(QuestionBox, ReturnAndEscapeAnswerNoWhereYesLosesSomething) {
    EnsureApplication();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        std::unique_ptr<QMessageBox> box(MakeQuestionBox("Pelmora", "Save anyway?", UiButtons::YesNoDefaultNo));
        box->open();
        QApplication::processEvents();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box.get(), &press);
        ASSERT_TRUE(QuestionAnswer(*box).has_value()) << key;
        EXPECT_EQ(*QuestionAnswer(*box), UiAnswer::No) << key;
    }
    std::unique_ptr<QMessageBox> box(MakeQuestionBox("Pelmora", "Save anyway?", UiButtons::YesNoDefaultNo));
    box->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(QuestionAnswer(*box).has_value());
    EXPECT_EQ(*QuestionAnswer(*box), UiAnswer::Yes);
}
