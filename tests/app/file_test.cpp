// The File menu: New, Open, Reopen, Save, Save As, Exit, closing the window, and the question
// before unsaved changes are lost, also when saving fails.
#include <sys/stat.h>

#include <QMenu>
#include <filesystem>

#include "document/history.h"
#include "editor_fixture.h"
#include "support/faulty_disk.h"

using namespace editortest;

namespace {

const QString Question = "Archive has been modified.\nSave Changes?";

class FileTest : public SmallArchiveTest {
protected:
    // An unsaved change: the texture "top" deleted through the tree.
    void Modify() {
        SelectNode(Node({"top"}));
        form->DeleteTexture1Click();
        ASSERT_TRUE(Doc().archiveModified);
        ASSERT_EQ(Doc().rootFolder.textures.find("top"), nullptr);
    }
    std::vector<uint8_t> FileBytes() const { return testsupport::ReadBytes(path); }
};

}  // namespace

TEST_F(FileTest, OpenShowsTheArchiveAndEnablesItsControls) {
    EXPECT_TRUE(Doc().archiveOpen);
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_TRUE(form->TreeView1->isEnabled());
    EXPECT_TRUE(form->File1->menuAction()->isEnabled());
    EXPECT_TRUE(form->Texture1->menuAction()->isEnabled());
    EXPECT_TRUE(form->Archive1->menuAction()->isEnabled());
    EXPECT_TRUE(form->ReloadArchive->isEnabled());
    EXPECT_EQ(form->windowTitle(), QString::fromStdString("Pelmora (" + path + ")"));
    ASSERT_FALSE(ui.fileDialogs.empty());
    EXPECT_EQ(ui.fileDialogs[0].filter, "MultiPelmora|*.plq");
    EXPECT_EQ(ui.fileDialogs[0].defaultSuffix, "plq");
    EXPECT_TRUE(ui.fileDialogs[0].mustExist);
    // An empty content shows no window after the load.
    EXPECT_TRUE(ui.modalWindows.isEmpty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FileTest, CancelKeepsEverythingAsItWas) {
    Modify();
    const auto before = FileBytes();
    ui.files.push_back(QString::fromStdString(dir.file("other.plq")));
    ui.answers.push_back(UiAnswer::Cancel);
    form->NewArchiveClick();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].caption, "Pelmora");
    EXPECT_EQ(ui.questions[0].text, Question);
    EXPECT_EQ(ui.questionButtons[0], UiButtons::YesNoCancel);
    EXPECT_EQ(Doc().archiveFileName, path);
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"stone", "wood"}));
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(FileTest, NoDiscardsAndYesSavesTheOldArchiveUnderItsOldName) {
    Modify();
    const auto before = FileBytes();
    ui.files.push_back(QString::fromStdString(dir.file("other.plq")));
    ui.answers.push_back(UiAnswer::No);
    form->NewArchiveClick();
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(Doc().archiveFileName, dir.file("other.plq"));
    EXPECT_TRUE(Doc().archiveOpen);
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_EQ(form->rootNode()->childCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.plq")));  // nothing written until Save

    // Back to the old archive, change it, then Yes: it is written before the new name is taken.
    Open(path);
    Modify();
    ui.files.push_back(QString::fromStdString(dir.file("third.plq")));
    ui.answers.push_back(UiAnswer::Yes);
    form->NewArchiveClick();
    EXPECT_NE(FileBytes(), before);
    EXPECT_EQ(Doc().archiveFileName, dir.file("third.plq"));
    Open(path);
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"stone", "wood"}));
}

// Like an opened archive, a new one starts with its top level selected and listed, so that
// adding a texture works without a click in the tree first.
TEST_F(FileTest, ANewArchiveStartsWithItsTopLevelSelected) {
    ui.files.push_back(QString::fromStdString(dir.file("fresh.plq")));
    form->NewArchiveClick();
    ASSERT_EQ(Doc().archiveFileName, dir.file("fresh.plq"));
    EXPECT_EQ(form->TreeView1->currentItem(), form->rootNode());
    form->AddemptyTexture1Click();
    ASSERT_NE(Doc().rootFolder.textures.find("empty"), nullptr);
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"empty"}));
    EXPECT_EQ(Row(0).value(0), "empty");
}

TEST_F(FileTest, AFailedSaveIsReportedAndKeepsTheChanges) {
    Modify();
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const auto before = FileBytes();
    form->SaveArchiveClick();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "message");
    EXPECT_TRUE(ui.messages[0].text.contains(QString::fromStdString(path))) << ui.messages[0].text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.contains("read-only"));
    EXPECT_TRUE(Doc().archiveModified);

    // Open: Yes, the save fails, so the open stops and nothing is lost.
    ui.files.push_back(QString::fromStdString(path));
    ui.answers.push_back(UiAnswer::Yes);
    form->LoadArchiveClick();
    EXPECT_FALSE(Doc().loadState.loadingFaces);
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_EQ(Doc().rootFolder.textures.find("top"), nullptr);
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"stone", "wood"}));

    // Exit: the question comes again after the failed save; Cancel and the program goes on.
    ui.answers = {UiAnswer::Yes, UiAnswer::Cancel};
    const size_t askedBeforeExit = ui.questions.size();
    form->ExitClick();
    EXPECT_EQ(ui.questions.size(), askedBeforeExit + 2);
    EXPECT_FALSE(form->programEnded);
    EXPECT_TRUE(Doc().archiveModified);

    // Closing the window: after the failed save the question comes again.
    ui.answers = {UiAnswer::Yes, UiAnswer::No};
    const size_t asked = ui.questions.size();
    form->close();
    EXPECT_TRUE(form->programEnded);
    ASSERT_EQ(ui.questions.size(), asked + 2);
    EXPECT_EQ(ui.questionButtons[asked], UiButtons::YesNoCancel);
    EXPECT_EQ(ui.questionButtons[asked + 1], UiButtons::YesNoCancel);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(FileTest, ExitAsksWithCancelAndEndsOnlyWhenAllowed) {
    Modify();
    ui.answers.push_back(UiAnswer::Cancel);
    form->ExitClick();
    EXPECT_FALSE(form->programEnded);
    ui.answers.push_back(UiAnswer::No);
    form->ExitClick();
    EXPECT_TRUE(form->programEnded);
    EXPECT_EQ(ui.questions.size(), 2u);  // closing after Exit does not ask again
}

TEST_F(FileTest, ReopenAsksBeforeDiscardingChangesAndReloadsAnUnchangedArchiveAtOnce) {
    Modify();
    ui.answers.push_back(UiAnswer::Cancel);
    form->ReloadArchiveClick();
    ASSERT_EQ(ui.questionButtons.size(), 1u);
    EXPECT_EQ(ui.questionButtons[0], UiButtons::YesNoCancel);
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_EQ(Doc().rootFolder.textures.find("top"), nullptr);
    EXPECT_TRUE(Doc().history.canUndo());

    ui.answers.push_back(UiAnswer::No);
    form->ReloadArchiveClick();
    ASSERT_TRUE(WaitForLoad());
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_NE(Doc().rootFolder.textures.find("top"), nullptr);
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"stone", "wood", "top"}));
    EXPECT_FALSE(Doc().history.canUndo());  // a reopened archive starts a new history

    form->ReloadArchiveClick();  // nothing to lose: no question
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(ui.questions.size(), 2u);
}

TEST_F(FileTest, SaveAsRenamesAndWrites) {
    Modify();
    const std::string other = dir.file("copy.plq");
    ui.files.push_back(QString::fromStdString(other));
    form->SaveArchiveAsClick();
    EXPECT_TRUE(ui.fileDialogs.back().confirmOverwrite);
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_EQ(form->windowTitle(), QString::fromStdString("Pelmora (" + other + ")"));
    EXPECT_TRUE(std::filesystem::exists(other));
    // A file that cannot be created: nothing written, the changes and the old name stay.
    const std::string unwritable = dir.file("no-such-directory/other.plq");
    ui.files.push_back(QString::fromStdString(unwritable));
    SelectNode(Node({"stone", "big"}));
    form->DeleteTexture1Click();
    form->SaveArchiveAsClick();
    EXPECT_EQ(Doc().archiveFileName, other);
    EXPECT_EQ(form->windowTitle(), QString::fromStdString("Pelmora (" + other + ")"));
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(unwritable));
    // Reopen after the failed Save As asks first and finds the archive it names.
    ui.answers.push_back(UiAnswer::Cancel);
    form->ReloadArchiveClick();
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_EQ(Doc().rootFolder.find("stone")->textures.find("big"), nullptr);
    ui.answers.push_back(UiAnswer::Yes);  // saved to copy.plq, then reopened from there
    form->ReloadArchiveClick();
    ASSERT_TRUE(WaitForLoad());
    EXPECT_TRUE(Doc().archiveOpen);
    EXPECT_EQ(Doc().rootFolder.find("stone")->textures.find("big"), nullptr);
    EXPECT_EQ(Doc().rootFolder.textures.find("top"), nullptr);
}

TEST_F(FileTest, AnArchiveWithoutTexturesLeavesNoArchiveOpen) {
    CTexFolder root;
    root.findOrCreate("only")->findOrCreate("folders");
    WriteArchive(dir.file("empty.plq"), root);
    Open(dir.file("empty.plq"));
    EXPECT_FALSE(Doc().archiveOpen);
    EXPECT_EQ(form->rootNode()->childCount(), 0);
    EXPECT_FALSE(form->TreeView1->isEnabled());
    EXPECT_FALSE(form->Texture1->menuAction()->isEnabled());
    EXPECT_TRUE(ui.messages.empty());
    // A missing file is refused with its reason.
    Open(dir.file("missing.plq"));
    EXPECT_FALSE(Doc().archiveOpen);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.toStdString(), "cannot open " + dir.file("missing.plq") + ": no such file");
}

TEST_F(FileTest, AFullDiskDuringSaveKeepsTheChangesAndTheOldFile) {
    Modify();
    const auto before = FileBytes();
    {
        testsupport::SFaultyDiskScope full(100, ENOSPC);
        form->SaveArchiveClick();
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "message");
    EXPECT_TRUE(ui.messages[0].text.contains(QString::fromStdString(path))) << ui.messages[0].text.toStdString();
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_EQ(FileBytes(), before);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // small.plq, share
    // Once the disk has room, the same command saves.
    form->SaveArchiveClick();
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_NE(FileBytes(), before);
}
