// The Edit menu, undo and redo as the editor shows them, prompts that cannot discard by accident,
// files that are no archive refused while the open one stays, and the question before saving an
// archive that lost faces at load.
#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

#include "app/texture_viewer.h"
#include "codec/crc32.h"
#include "document/history.h"
#include "editor_fixture.h"

using namespace editortest;

namespace {

class UndoTest : public SmallArchiveTest {
protected:
    std::vector<uint8_t> SavedBytes() {
        const std::string copy = dir.file("copy.plq");
        const SSaveResult r = WriteArchiveFile(copy, Doc().rootFolder, Doc().contentText);
        EXPECT_TRUE(r.saved) << r.error;
        return testsupport::ReadBytes(copy);
    }
    QStringList ListTexts() const {
        QStringList texts;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) texts << form->ListView1->topLevelItem(i)->text(0);
        return texts;
    }
};

}  // namespace

TEST_F(EditorTest, UndoAndRedoAreOffWithoutAnArchive) {
    Start();
    ASSERT_TRUE(form->Undo1 && form->Redo1);
    EXPECT_FALSE(form->Undo1->isEnabled());
    EXPECT_FALSE(form->Redo1->isEnabled());
    EXPECT_EQ(Shown(form->Undo1), "Undo");
}

TEST_F(UndoTest, TheEditMenuUndoesAndRedoesWhatItNames) {
    ASSERT_TRUE(form->Undo1 && form->Redo1);
    EXPECT_EQ(form->Undo1->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_TRUE(form->Redo1->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));
    EXPECT_TRUE(form->Redo1->shortcuts().contains(QKeySequence("Ctrl+Y")));
    EXPECT_FALSE(form->Undo1->isEnabled());
    EXPECT_FALSE(form->Redo1->isEnabled());

    const std::vector<uint8_t> original = SavedBytes();
    SelectNode(Node({"stone"}));
    EXPECT_EQ(ListTexts(), QStringList({"big", "mixed", "none"}));
    SelectNode(Node({"stone", "mixed"}));
    form->DeleteTexture1Click();
    EXPECT_EQ(Shown(form->Undo1), "Undo Delete mixed");
    EXPECT_TRUE(form->Undo1->isEnabled());
    EXPECT_EQ(ChildTexts(Node({"stone"})), QStringList({"big", "none"}));

    form->Undo1->trigger();
    EXPECT_EQ(SavedBytes(), original);
    EXPECT_EQ(ChildTexts(Node({"stone"})), QStringList({"big", "mixed", "none"}));
    // The selection stays where it was, and the list shows the restored faces without a click.
    ASSERT_EQ(form->TreeView1->selectedItems().size(), 1);
    EXPECT_EQ(form->TreeView1->selectedItems()[0]->text(0), "mixed");
    EXPECT_EQ(ListTexts(), QStringList({"mixed_0", "mixed_1", "mixed_2"}));
    EXPECT_FALSE(Doc().archiveModified);  // back where the file is
    EXPECT_FALSE(form->Undo1->isEnabled());
    EXPECT_EQ(Shown(form->Redo1), "Redo Delete mixed");

    form->Redo1->trigger();
    EXPECT_EQ(ChildTexts(Node({"stone"})), QStringList({"big", "none"}));
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_EQ(Shown(form->Undo1), "Undo Delete mixed");
    EXPECT_EQ(Shown(form->Redo1), "Redo");
}

TEST_F(UndoTest, PixelCommandsAndSavingSetTheSavedPoint) {
    const std::vector<uint8_t> original = SavedBytes();
    SelectNode(Node({"stone", "mixed"}));
    form->RotateClockwiseClick();
    form->SwapRedBlueClick();
    EXPECT_EQ(Shown(form->Undo1), "Undo Swap Red-Blue");
    const std::vector<uint8_t> altered = SavedBytes();
    ASSERT_NE(altered, original);
    form->SaveArchiveClick();
    EXPECT_FALSE(Doc().archiveModified);

    form->Undo1Click();
    form->Undo1Click();
    EXPECT_EQ(SavedBytes(), original);
    EXPECT_TRUE(Doc().archiveModified);  // the file holds the altered faces
    form->Redo1Click();
    form->Redo1Click();
    EXPECT_EQ(SavedBytes(), altered);
    EXPECT_FALSE(Doc().archiveModified);
}

TEST_F(UndoTest, DeletingAFolderAndUndoingBringsBackEverythingInIt) {
    const std::vector<uint8_t> original = SavedBytes();
    SelectNode(Node({"stone"}));
    form->DeleteFolder1Click();
    EXPECT_EQ(Node({"stone"}), nullptr);
    EXPECT_EQ(Shown(form->Undo1), "Undo Delete folder stone");
    form->Undo1Click();
    EXPECT_EQ(SavedBytes(), original);
    EXPECT_EQ(ChildTexts(Node({"stone"})), QStringList({"big", "mixed", "none"}));
}

TEST_F(UndoTest, NewOpenAndReopenStartANewHistory) {
    SelectNode(Node({"top"}));
    form->DeleteTexture1Click();
    ui.answers.push_back(UiAnswer::No);
    form->ReloadArchiveClick();
    ASSERT_TRUE(WaitForLoad());
    EXPECT_FALSE(Doc().history.canUndo());
    EXPECT_FALSE(form->Undo1->isEnabled());
    EXPECT_EQ(Shown(form->Undo1), "Undo");
}

// Qt's question box, as the program shows it.
TEST(QuestionBox, YesNoCannotBeEscapedNorClosedAndCancelCan) {
    EnsureApplication();
    std::unique_ptr<QMessageBox> box(MakeQuestionBox("Pelmora", "Archive has been modified.\nSave Changes?", UiButtons::YesNo));
    box->open();
    QApplication::processEvents();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box.get(), &escape);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(QuestionAnswer(*box).has_value());
    EXPECT_FALSE(box->close());  // the title bar's close button sends this
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(QuestionAnswer(*box).has_value());
    QAbstractButton* no = box->findChild<QPushButton*>("no");
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->text().remove('&'), "No");
    no->click();
    ASSERT_TRUE(QuestionAnswer(*box).has_value());
    EXPECT_EQ(*QuestionAnswer(*box), UiAnswer::No);

    std::unique_ptr<QMessageBox> withCancel(MakeQuestionBox("Pelmora", "?", UiButtons::YesNoCancel));
    withCancel->open();
    QApplication::processEvents();
    QApplication::sendEvent(withCancel.get(), &escape);
    EXPECT_FALSE(withCancel->isVisible());
    ASSERT_TRUE(QuestionAnswer(*withCancel).has_value());
    EXPECT_EQ(*QuestionAnswer(*withCancel), UiAnswer::Cancel);
}

TEST_F(UndoTest, FilesThatAreNoArchiveAreRefusedAndTheOpenArchiveStays) {
    SelectNode(Node({"top"}));
    form->DeleteTexture1Click();
    const std::vector<uint8_t> before = SavedBytes();
    const QString title = form->windowTitle();

    const std::vector<uint8_t> good = testsupport::ReadBytes(path);
    testsupport::WriteBytes(dir.file("empty.plq"), {});
    testsupport::WriteBytes(dir.file("picture.plq"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0});
    testsupport::WriteBytes(dir.file("cut.plq"), std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)));
    std::filesystem::create_directory(dir.file("folder.plq"));
    struct SCase {
        const char* file;
        const char* reason;
    };
    for (const SCase& c : {SCase{"missing.plq", "no such file"}, SCase{"folder.plq", "is a directory"},
                           SCase{"empty.plq", "empty file"}, SCase{"picture.plq", "not an archive"},
                           SCase{"cut.plq", "damaged (the tree reaches past the end of the file)"}}) {
        ui.messages.clear();
        ui.files.push_back(QString::fromStdString(dir.file(c.file)));
        form->LoadArchiveClick();  // no question: nothing is let go
        ASSERT_EQ(ui.messages.size(), 1u) << c.file;
        EXPECT_EQ(ui.messages[0].caption, "message");
        EXPECT_EQ(ui.messages[0].text.toStdString(), "cannot open " + dir.file(c.file) + ": " + c.reason);
        EXPECT_TRUE(ui.questions.empty()) << c.file;
        EXPECT_TRUE(Doc().archiveOpen) << c.file;
        EXPECT_TRUE(Doc().archiveModified) << c.file;
        EXPECT_EQ(form->windowTitle(), title) << c.file;
        EXPECT_EQ(SavedBytes(), before) << c.file;
        EXPECT_EQ(Shown(form->Undo1), "Undo Delete top") << c.file;
        EXPECT_TRUE(form->TreeView1->isEnabled());
    }
}

TEST_F(EditorTest, TheCommandLineStartSaysWhyAFileIsNoArchive) {
    testsupport::WriteBytes(dir.file("empty.plq"), {});
    Start({dir.file("empty.plq")});
    ASSERT_TRUE(WaitForLoad());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.toStdString(), "cannot open " + dir.file("empty.plq") + ": empty file");
    EXPECT_FALSE(Doc().archiveOpen);
}

TEST_F(EditorTest, FacesLostAtLoadAreNamedAndSavingWithoutThemIsAsked) {
    CTexFolder root;
    CTexture* t = root.findOrCreate("stone")->textures.findOrCreate("brick");
    AddFace(*t, 8, 8, 3, false, CompressionMode::None, 1);
    AddFace(*t, 8, 8, 3, false, CompressionMode::None, 2);
    t->faces[1].packed[FaceHeaderSize] ^= 0xFF;  // the CRC no longer matches
    const std::string path = dir.file("lost.plq");
    WriteArchive(path, root);
    const std::vector<uint8_t> file = testsupport::ReadBytes(path);
    Start();
    Open(path);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "1 face(s) could not be loaded: CRC mismatch (the stored data does not match its checksum; the file is damaged)\nstone/brick: face 1 (crc mismatch)");

    SelectNode(Node({"stone", "brick"}));
    form->RotateClockwiseClick();
    ui.answers.push_back(UiAnswer::No);
    form->SaveArchiveClick();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].text.toStdString(),
              "1 face(s) of " + path + " could not be loaded and will be missing from the saved archive. Save anyway?");
    EXPECT_EQ(ui.questionButtons[0], UiButtons::YesNoDefaultNo);
    EXPECT_EQ(testsupport::ReadBytes(path), file);  // No keeps everything as it is
    EXPECT_TRUE(Doc().archiveModified);

    ui.answers.push_back(UiAnswer::Yes);
    form->SaveArchiveClick();
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_NE(testsupport::ReadBytes(path), file);
    form->Undo1Click();
    form->SaveArchiveClick();  // asked once only
    EXPECT_EQ(ui.questions.size(), 2u);
}

TEST_F(EditorTest, SaveAsAfterALoadThatLostFacesAsksAsSaveDoes) {
    CTexFolder root;
    CTexture* t = root.findOrCreate("stone")->textures.findOrCreate("brick");
    AddFace(*t, 8, 8, 3, false, CompressionMode::None, 1);
    AddFace(*t, 8, 8, 3, false, CompressionMode::None, 2);
    t->faces[1].packed[FaceHeaderSize] ^= 0xFF;  // the CRC no longer matches
    const std::string path = dir.file("lost.plq");
    const std::string copy = dir.file("copy.plq");
    WriteArchive(path, root);
    Start();
    Open(path);
    ASSERT_EQ(ui.messages.size(), 1u);

    // No: nothing is written and the archive keeps its name.
    ui.files.push_back(QString::fromStdString(copy));
    ui.answers.push_back(UiAnswer::No);
    form->SaveArchiveAsClick();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].text.toStdString(),
              "1 face(s) of " + path + " could not be loaded and will be missing from the saved archive. Save anyway?");
    EXPECT_EQ(ui.questionButtons[0], UiButtons::YesNoDefaultNo);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(Doc().archiveFileName, path);

    // Yes: the copy holds the face that loaded, and later saves ask no more.
    ui.files.push_back(QString::fromStdString(copy));
    ui.answers.push_back(UiAnswer::Yes);
    form->SaveArchiveAsClick();
    EXPECT_EQ(ui.questions.size(), 2u);
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(Doc().archiveFileName, copy);
    SelectNode(Node({"stone", "brick"}));
    form->RotateClockwiseClick();
    form->SaveArchiveClick();
    ui.files.push_back(QString::fromStdString(dir.file("third.plq")));
    form->SaveArchiveAsClick();
    EXPECT_EQ(ui.questions.size(), 2u);
    Open(copy);
    EXPECT_EQ(ui.messages.size(), 1u);  // no face lost this time
    ASSERT_NE(Node({"stone", "brick"}), nullptr);
    EXPECT_EQ(Doc().rootFolder.find("stone")->textures.find("brick")->faceCount, 1);
}

TEST_F(EditorTest, ASecondLoadCountsOnlyItsOwnLostFaces) {
    CTexFolder root;
    CTexture* t = root.textures.findOrCreate("brick");
    AddFace(*t, 8, 8, 3, false, CompressionMode::None, 1);
    t->faces[0].packed[FaceHeaderSize] ^= 0xFF;
    WriteArchive(dir.file("one.plq"), root);
    AddFace(*root.textures.findOrCreate("wall"), 8, 8, 3, false, CompressionMode::None, 2);
    root.textures.find("wall")->faces[0].packed[FaceHeaderSize] ^= 0xFF;
    WriteArchive(dir.file("two.plq"), root);
    Start();
    Open(dir.file("two.plq"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith("2 face(s) could not be loaded: CRC mismatch (the stored data does not match its checksum; the file is damaged)"));
    Open(dir.file("one.plq"));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, "1 face(s) could not be loaded: CRC mismatch (the stored data does not match its checksum; the file is damaged)\nbrick: face 0 (crc mismatch)");
}

// The main window after a few edits, its Edit menu open, into build/screenshots/edit_menu.png.
TEST_F(UndoTest, EditMenuScreenshot) {
    form->resize(760, 420);
    form->show();
    SelectNode(Node({"stone", "mixed"}));
    form->RotateClockwiseClick();
    SelectNode(Node({"top"}));
    form->DeleteTexture1Click();
    form->Undo1Click();
    SelectNode(Node({"stone"}));
    QApplication::processEvents();
    form->Edit1->popup(form->mapToGlobal(form->menuBar()->actionGeometry(form->Edit1->menuAction()).bottomLeft()));
    QApplication::processEvents();
    QImage shot = form->grab().toImage();
    const QImage menu = form->Edit1->grab().toImage();
    {
        QPainter p(&shot);
        p.drawImage(form->menuBar()->actionGeometry(form->Edit1->menuAction()).bottomLeft() +
                        QPoint(0, form->menuBar()->y()),
                    menu);
    }
    form->Edit1->hide();
    EXPECT_EQ(Shown(form->Undo1), "Undo Rotate Clockwise");
    EXPECT_EQ(Shown(form->Redo1), "Redo Delete top");
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/edit_menu.png"));
}
