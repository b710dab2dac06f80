// The user can get out of every long command, question and save without losing work: Cancel
// beside the gauge or Escape stops a command and leaves the archive as it was, the close question
// has a Cancel, Exit pressed during a command is asked afterwards, a cancelled save keeps the old
// file.
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "document/history.h"
#include "document/operations.h"
#include "editor_fixture.h"
#include "list/work_cancel.h"
#include "support/cube_pictures.h"

using namespace editortest;

namespace {

const QString ModifiedQuestion = "Archive has been modified.\nSave Changes?";

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How the user asks a running command to stop.
enum class CancelBy { Button, Escape };

class CancelTest : public SmallArchiveTest, public ::testing::WithParamInterface<CancelBy> {
protected:
    // A texture of large faces, saved: long enough work that the cancel arrives while it runs.
    void AddLargeTexture() {
        CTexture* large = Doc().rootFolder.textures.findOrCreate("large");
        large->parent = &Doc().rootFolder;
        for (uint8_t seed = 1; seed <= 3; ++seed) AddFace(*large, 1024, 1024, 3, false, CompressionMode::BZ2, seed);
        ASSERT_TRUE(::SaveArchive(Doc()).saved);
        ASSERT_FALSE(Doc().archiveModified);
        form->RefreshTree();
        SelectNode(Node({"large"}));
    }
    void AskToStop() {
        if (GetParam() == CancelBy::Button)
            form->BusyCancel->click();
        else
            QTest::keyClick(form.get(), Qt::Key_Escape);
    }
};

}  // namespace

TEST_P(CancelTest, ACancelledCommandLeavesTheArchiveAsItWasWithoutAStep) {
    AddLargeTexture();
    const std::vector<uint8_t> before = ArchiveBytes();
    const size_t steps = Doc().history.undoCount();
    struct SCommand {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<SCommand> commands = {
        {"Rotate Clockwise", [&] { form->RotateClockwiseClick(); }},
        {"Swap Red-Blue", [&] { form->SwapRedBlueClick(); }},
        {"Recompress large", [&] { form->RecompressSelected1Click(); }},
    };
    for (const SCommand& command : commands) {
        SCOPED_TRACE(command.name);
        bool buttonShown = false;
        form->busyStarted = [&] {
            buttonShown = !form->BusyCancel->isHidden() && form->BusyCancel->isEnabled();
            AskToStop();
        };
        // As the event loop runs a command: what it throws is reported there.
        ui.errors.clear();
        ReportingExceptions(command.run);
        form->busyStarted = {};
        EXPECT_TRUE(buttonShown);
        EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join("|").toStdString();
        EXPECT_EQ(form->StatusBar1->currentMessage(), QString(command.name) + " cancelled");
        EXPECT_EQ(Doc().history.undoCount(), steps);
        EXPECT_FALSE(Doc().archiveModified);
        EXPECT_TRUE(ArchiveBytes() == before);
        EXPECT_TRUE(form->BusyCancel->isHidden());
        EXPECT_TRUE(form->SaveArchive->isEnabled());
    }
    // The next command runs to its end: no cancel is left over.
    form->RotateClockwiseClick();
    EXPECT_EQ(Doc().history.undoCount(), steps + 1);
    EXPECT_FALSE(ArchiveBytes() == before);
}

// Commands whose work is a decode and a pack: a cancel while packing takes the import back whole,
// and a DDS export cancelled while its blocks are compressed makes no file.
TEST_P(CancelTest, ACancelledCubeImportOrDdsExportLeavesNothingBehind) {
    AddLargeTexture();
    const size_t steps = Doc().history.undoCount();
    const uint32_t textures = Doc().rootFolder.textures.count();
    // Faces large enough that packing them is still under way when the cancel comes.
    const char* names[6] = {"posx.png", "negx.png", "posy.png", "negy.png", "posz.png", "negz.png"};
    QStringList six;
    for (uint8_t slot = 0; slot < 6; ++slot) {
        std::unique_ptr<CImage> face(PatternImage(512, 512, 3, uint8_t(20 + slot)));
        six << QString::fromStdString(testsupport::SavedPng(dir, *face, names[slot]));
    }
    const std::string dds = dir.file("large.dds");
    struct SCommand {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<SCommand> commands = {
        {"Importing cube map",
         [&] {
             ui.files.push_back(six.join('\n'));
             form->ImportCubeMap1Click();
         }},
        {"Exporting",
         [&] {
             SelectNode(Node({"large"}));
             ui.files.push_back(QString::fromStdString(dds));
             form->ExportSelectedtoDds1Click();
         }},
    };
    for (const SCommand& command : commands) {
        SCOPED_TRACE(command.name);
        // The cube import decodes its pictures first, which cannot stop; its packing can.
        std::vector<bool> offered;
        form->busyStarted = [&] {
            offered.push_back(!form->BusyCancel->isHidden());
            AskToStop();
        };
        ui.errors.clear();
        ReportingExceptions(command.run);
        form->busyStarted = {};
        EXPECT_EQ(offered.back(), true);
        EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join("|").toStdString();
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(form->StatusBar1->currentMessage(), QString(command.name) + " cancelled");
        EXPECT_EQ(Doc().history.undoCount(), steps);
        EXPECT_EQ(Doc().rootFolder.textures.count(), textures);
        EXPECT_FALSE(Doc().archiveModified);
    }
    EXPECT_FALSE(std::filesystem::exists(dds));
    EXPECT_EQ(Doc().rootFolder.textures.find("cube"), nullptr);
}

// A folder's DDS export is one job: cancelled, it leaves no new file in the chosen directory and
// the file that was there as it was.
TEST_P(CancelTest, ACancelledFolderExportToDdsLeavesNoFile) {
    AddLargeTexture();
    const std::filesystem::path out = dir.file("out");
    std::filesystem::create_directories(out);
    testsupport::WriteBytes((out / "top.dds").string(), {'o', 'l', 'd'});
    SelectNode(Node({}));
    ui.files.push_back(QString::fromStdString(out.string()));
    ui.answers.push_back(UiAnswer::Yes);  // top.dds may be replaced: the cancel keeps it all the same
    form->busyStarted = [&] { AskToStop(); };
    ui.errors.clear();
    ReportingExceptions([&] { form->ExporttoDds2Click(); });
    form->busyStarted = {};
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join("|").toStdString();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Exporting cancelled");
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"top.dds"});
    EXPECT_EQ(testsupport::ReadBytes((out / "top.dds").string()), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// Work that cannot stop half-way shows no Cancel, and neither the button nor Escape stops it.
TEST_P(CancelTest, AStepUndoneRunsToItsEndWithoutACancel) {
    AddLargeTexture();
    form->RotateClockwiseClick();
    const size_t steps = Doc().history.undoCount();
    const std::vector<uint8_t> rotated = ArchiveBytes();
    bool buttonShown = true;
    form->busyStarted = [&] {
        buttonShown = !form->BusyCancel->isHidden();
        AskToStop();
    };
    ReportingExceptions([&] { form->Undo1Click(); });
    form->busyStarted = {};
    EXPECT_FALSE(buttonShown);
    EXPECT_EQ(Doc().history.undoCount(), steps - 1);
    EXPECT_FALSE(ArchiveBytes() == rotated);
    EXPECT_NE(form->StatusBar1->currentMessage(), "Undo Rotate Clockwise cancelled");
    // Nothing is left asked for: the next command that can stop runs to its end.
    form->RotateClockwiseClick();
    EXPECT_EQ(Doc().history.undoCount(), steps);
    EXPECT_TRUE(ArchiveBytes() == rotated);
}

TEST_P(CancelTest, ACancelledSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    AddLargeTexture();
    const std::vector<uint8_t> saved = testsupport::ReadBytes(path);
    // Faces without records make the save pack them first: long work.
    CTexture* fresh = Doc().rootFolder.textures.findOrCreate("fresh");
    fresh->parent = &Doc().rootFolder;
    for (uint8_t seed = 1; seed <= 3; ++seed) fresh->appendFace(PatternImage(1024, 1024, 3, seed));
    Doc().history.reset();  // as if a command had added it: unsaved
    Doc().archiveModified = true;
    const std::vector<std::string> files = FilesIn(dir.path());
    form->busyStarted = [&] { AskToStop(); };
    form->SaveArchiveClick();
    form->busyStarted = {};
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Saving cancelled");
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_TRUE(testsupport::ReadBytes(path) == saved);
    EXPECT_EQ(FilesIn(dir.path()), files);
}

INSTANTIATE_TEST_SUITE_P(ByButtonAndKey, CancelTest, ::testing::Values(CancelBy::Button, CancelBy::Escape),
                         [](const auto& info) { return info.param == CancelBy::Button ? "Button" : "Escape"; });

// The close question: Yes / No / Cancel. Cancel (also Escape and the box's close button, see
// QuestionBox tests) keeps the program with its changes; No lets them go; Yes saves.
TEST_F(SmallArchiveTest, TheCloseQuestionsCancelKeepsTheProgramAndItsChanges) {
    struct SCase {
        const char* name;
        void (*close)(TForm1&);
    };
    const SCase cases[] = {
        {"close button", [](TForm1& f) { f.close(); }},
        {"Exit", [](TForm1& f) { f.ExitClick(); }},
    };
    ASSERT_TRUE(DeleteTexture(Doc(), *Doc().rootFolder.findOrCreate("stone"), *Doc().rootFolder.findOrCreate("stone")->textures.find("big")));
    const size_t steps = Doc().history.undoCount();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui.questions.clear();
        ui.questionButtons.clear();
        ui.answers.push_back(UiAnswer::Cancel);
        c.close(*form);
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_EQ(ui.questions[0].text, ModifiedQuestion);
        EXPECT_EQ(ui.questionButtons[0], UiButtons::YesNoCancel);
        EXPECT_FALSE(form->programEnded);
        EXPECT_TRUE(Doc().archiveModified);
        EXPECT_EQ(Doc().history.undoCount(), steps);
    }
    // No: the window closes without saving.
    const std::vector<uint8_t> saved = testsupport::ReadBytes(path);
    ui.answers.push_back(UiAnswer::No);
    form->close();
    EXPECT_TRUE(form->programEnded);
    EXPECT_TRUE(testsupport::ReadBytes(path) == saved);
}

// Exit or the close button pressed while a long command runs is not dropped: it is asked once
// the command has ended, with the command's result there to keep.
TEST_F(SmallArchiveTest, ExitDuringALongCommandIsAskedAfterItEnds) {
    CTexture* large = Doc().rootFolder.textures.findOrCreate("large");
    large->parent = &Doc().rootFolder;
    AddFace(*large, 1024, 1024, 3, false, CompressionMode::BZ2, 9);
    form->RefreshTree();
    SelectNode(Node({"large"}));
    struct SCase {
        const char* name;
        std::function<void()> press;
    };
    const std::vector<SCase> cases = {
        {"Ctrl+Q", [&] { QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier); }},
        {"close button", [&] { form->close(); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui.questions.clear();
        size_t questionsDuring = 99;
        form->busyStarted = [&] {
            c.press();
            questionsDuring = ui.questions.size();
        };
        form->RotateClockwiseClick();
        form->busyStarted = {};
        EXPECT_EQ(questionsDuring, 0u);
        EXPECT_FALSE(form->programEnded);
        EXPECT_EQ(Shown(form->Undo1), "Undo Rotate Clockwise");
        // Once the command is over the question comes; Cancel keeps the program.
        ui.answers.push_back(UiAnswer::Cancel);
        QElapsedTimer clock;
        clock.start();
        while (ui.questions.empty() && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_EQ(ui.questions[0].text, ModifiedQuestion);
        EXPECT_FALSE(form->programEnded);
        EXPECT_TRUE(Doc().archiveModified);
    }
}
