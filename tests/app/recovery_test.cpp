// Unsaved edits left by a killed editor, as the editor offers them at start (Recover, Discard,
// Later), the journal given up with the changes (No at the close question) or cut at Save, the
// lock of an archive another editor has open, and a journal that cannot be written.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "editor_fixture.h"
#include "document/archive_lock.h"
#include "document/history.h"
#include "document/operations.h"
#include "document/recovery.h"
#include "document/recovery_replay.h"
#include "support/journal_files.h"

// Runs the editor's window against a journal store and an archive in the test's own directory, and
// checks what it asks, opens and leaves on disk. LeaveJournal plays the earlier editor by editing
// a document of its own; Start then finds that journal and takes its answers from `ui`, so these
// must be queued first. StartAndSettle also waits for the load, since recovering goes on beside
// the event loop. Where another editor must hold the archive, a child process keeps its lock. The
// tests flush the recovery before they look at the journals or at a write problem.
extern char** environ;

namespace editortest {
namespace {

namespace fs = std::filesystem;

class RecoveryEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        path = dir.file("small.plq");
        WriteSmallArchive(path);
        // Must be set before Start. LeaveJournal uses the same store; with another one the editor
        // would find nothing to offer.
        recovery = SRecoveryOptions{store(), std::chrono::milliseconds(0), {}, {}, {}};
    }
    void TearDown() override {
        // The window goes first, while the base fixture is still set up.
        form.reset();
        EditorTest::TearDown();
    }
    std::string store() const { return dir.file("store"); }

    // Reads the directory afresh at each call, so a count tells what is on disk at that moment.
    std::vector<std::string> Journals() const { return testsupport::JournalFilesIn(store()); }

    // What an editor killed after renaming "top" and making a folder leaves behind.
    void LeaveJournal() {
        // A document apart from Doc(), so nothing of it but the journal reaches the editor started
        // later.
        CDocument earlier;
        EnableRecovery(earlier, {store(), std::chrono::milliseconds(0), {}, {}, {}});
        earlier.archiveFileName = path;
        ASSERT_EQ(Reopen(earlier), ReopenResult::Loading);
        // Reopen only begins the load; the texture "top" can be looked up once FinishLoad has
        // ended it.
        FinishLoad(earlier);
        // This rename and the folder below are the "2 edits" that the recovery question counts.
        ASSERT_EQ(RenameTexture(earlier, earlier.rootFolder, *earlier.rootFolder.textures.find("top"), "renamed", 1).outcome,
                  RenameOutcome::Renamed);
        ASSERT_NE(CreateFolder(earlier, earlier.rootFolder), nullptr);
        // Both edits must be in the file before the journal is let go.
        FlushRecovery(earlier);
        DisableRecovery(earlier);  // as a kill leaves it: the file stays, nobody holds it
        // An ASSERT in a helper returns from the helper only; the calling test goes on.
        ASSERT_EQ(Journals().size(), 1u);
    }
    void StartAndSettle() {
        Start();
        ASSERT_TRUE(WaitForLoad());
    }

    std::string path;
};

TEST_F(RecoveryEditorTest, RecoverOpensTheArchiveWithTheEditsAsOneUndoableStep) {
    LeaveJournal();
    // Noted now, because a successful recovery removes the file.
    const std::string journal = Journals()[0];
    ui.answers = {UiAnswer::Yes};
    Start();
    // The archive is loaded and the journal's faces decoded beside the window's event loop.
    QString shownDuring;
    // Set between Start and WaitForLoad to catch the recovery's own busy display. " Cancel" is
    // added only if the button can be seen, so plain "Recovering" also shows that it is hidden.
    form->busyStarted = [&] { shownDuring = form->BusyLabel->text() + (form->BusyCancel->isHidden() ? "" : " Cancel"); };
    ASSERT_TRUE(WaitForLoad());
    // The hook refers to a local string and the form outlives it, so it is taken off again.
    form->busyStarted = {};
    EXPECT_EQ(shownDuring, "Recovering");
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questionButtons[0], UiButtons::RecoverDiscardLater);
    // The time between this beginning and the ending checked below varies, so it is not compared.
    const QString question = ui.questions[0].text;
    EXPECT_TRUE(question.startsWith(QString::fromStdString(AbsoluteArchivePath(path)) + " has unsaved changes from "))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith("(2 edits). Recover them?")) << question.toStdString();

    EXPECT_TRUE(Doc().archiveOpen);
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_EQ(Doc().archiveFileName, AbsoluteArchivePath(path));
    EXPECT_NE(Doc().rootFolder.textures.find("renamed"), nullptr);
    EXPECT_NE(Doc().rootFolder.find("folder00"), nullptr);
    EXPECT_NE(Node({"renamed"}), nullptr);
    EXPECT_TRUE(form->windowTitle().contains("small.plq"));
    EXPECT_FALSE(fs::exists(journal));  // its state lives on in this editor's own journal
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Shown(form->Undo1), "Undo Recover unsaved changes");
    EXPECT_TRUE(form->Undo1->isEnabled());
    // Two edits went into the journal but one step comes out, so a single undo brings back "top"
    // and takes away "folder00".
    ASSERT_EQ(Doc().history.undoCount(), 1u);
    ASSERT_TRUE(Doc().history.undo());
    EXPECT_NE(Doc().rootFolder.textures.find("top"), nullptr);
    EXPECT_EQ(Doc().rootFolder.find("folder00"), nullptr);
}

TEST_F(RecoveryEditorTest, AFileThatChangedIsSaidAndItsRecoveredArchiveStaysUntitledUntilSaveAs) {
    LeaveJournal();
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));  // changed on disk
    // Only the date was moved, the bytes are the same; they are kept to show at the end that
    // saving elsewhere left this file alone.
    const std::vector<uint8_t> changed = testsupport::ReadBytes(path);
    ui.answers = {UiAnswer::Yes};
    StartAndSettle();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(ui.questions[0].text.endsWith(
        "(2 edits). It changed on disk since it was last saved here; the recovered changes will open as a new "
        "archive. Recover them?"))
        << ui.questions[0].text.toStdString();
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_TRUE(ui.messages.back().text.contains("Use Save As")) << ui.messages.back().text.toStdString();
    const std::string recoveredName = Doc().archiveFileName;
    EXPECT_NE(recoveredName.find("small-recovered.plq"), std::string::npos);
    EXPECT_TRUE(form->windowTitle().contains("(untitled)")) << form->windowTitle().toStdString();

    // Save does not write the name recovery gave it: it asks for one, like Save As.
    const std::string chosen = dir.file("chosen.plq");
    ui.files.push_back(QString::fromStdString(chosen));
    form->SaveArchiveClick();
    EXPECT_EQ(ui.fileDialogs.size(), 1u);
    // Neither recovering nor saving may create the file under the proposed name.
    EXPECT_FALSE(fs::exists(recoveredName));
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_EQ(Doc().archiveFileName, chosen);
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_FALSE(form->windowTitle().contains("(untitled)"));
    EXPECT_EQ(testsupport::ReadBytes(path), changed);
}

TEST_F(RecoveryEditorTest, UnsavedChangesThatNoJournalKeepsShowUnprotectedInTheTitleUntilSaved) {
    int syncs = 0;
    // The first journal's header is synced; every later sync fails.
    recovery = SRecoveryOptions{store(), std::chrono::milliseconds(0), {},
                    [&syncs](int) {
                        // Answers as fsync does: 0 for success, then -1 with errno set.
                        if (syncs++ == 0) return 0;
                        errno = EIO;
                        return -1;
                    },
                    {}};
    StartAndSettle();
    Open(path);
    // The title is plain as long as there are no unsaved changes to lose.
    EXPECT_FALSE(form->windowTitle().contains("(unprotected)"));
    ASSERT_NE(CreateFolder(Doc(), Doc().rootFolder), nullptr);
    FlushRecovery(Doc());
    // Called directly, so the test need not wait for the editor to show the problem by itself.
    form->ShowRecoveryProblem();
    EXPECT_TRUE(form->StatusBar1->currentMessage().contains("sync")) << form->StatusBar1->currentMessage().toStdString();
    EXPECT_TRUE(form->windowTitle().endsWith("(unprotected)")) << form->windowTitle().toStdString();
    form->SaveArchiveClick();
    EXPECT_FALSE(Doc().archiveModified);
    // Syncs would still fail, but after the save nothing is left unsaved, so the mark goes.
    EXPECT_FALSE(form->windowTitle().contains("(unprotected)")) << form->windowTitle().toStdString();
}

TEST_F(RecoveryEditorTest, LaterKeepsTheJournalAndDiscardAsksOnceMore) {
    struct SCase {
        const char* name;
        std::deque<UiAnswer> answers;
        bool kept;
    };
    // At the first question Cancel means Later and No means Discard; only Discard leads to a
    // second question, where Yes removes the journal.
    const SCase cases[] = {
        {"later", {UiAnswer::Cancel}, true},
        {"discard, then no", {UiAnswer::No, UiAnswer::No}, true},
        {"discard, then yes", {UiAnswer::No, UiAnswer::Yes}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases keep their journal, and LeaveJournal insists on finding exactly one.
        for (const std::string& j : Journals()) fs::remove(j);
        LeaveJournal();
        ui.questions.clear();
        ui.answers = c.answers;
        StartAndSettle();
        // Each answer belongs to one question, so a missing or extra question shows in the count.
        EXPECT_EQ(ui.questions.size(), c.answers.size());
        if (c.answers.size() == 2) {
            EXPECT_TRUE(ui.questions[1].text.contains("for good"));
        }
        EXPECT_EQ(Journals().size(), c.kept ? 1u : 0u);
        EXPECT_FALSE(Doc().archiveOpen);  // nothing recovered, nothing opened
        // Ends this editor before the next round leaves a journal and starts another.
        form.reset();
    }
}

TEST_F(RecoveryEditorTest, NoAtTheCloseQuestionAndSaveRemoveTheJournal) {
    // The pass without saving comes first and leaves the archive as it was, so the second opens
    // the same content.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "close, no");
        StartAndSettle();
        Open(path);
        ASSERT_TRUE(RenameTexture(Doc(), Doc().rootFolder, *Doc().rootFolder.textures.at(0), save ? "saved" : "dropped", 1).outcome ==
                    RenameOutcome::Renamed);
        FlushRecovery(Doc());
        // Shows that there was a journal to remove; otherwise the empty store below would prove
        // nothing.
        ASSERT_EQ(Journals().size(), 1u);
        if (save) {
            form->SaveArchiveClick();
        } else {
            ui.answers = {UiAnswer::No};
            form->close();
        }
        FlushRecovery(Doc());
        EXPECT_TRUE(Journals().empty());
        form.reset();
    }
}

// Another editor's lock on `path`: flock(1) holds it, with that process's pid written in it.
pid_t HoldLockElsewhere(const std::string& store, const std::string& archive) {
    // The lock's name comes from the absolute path, so the editor looks at the same file however
    // the archive was named.
    const std::string lock = RecoveryLockPath(store, AbsoluteArchivePath(archive));
    // Not every test has left a journal before this, so the store may not exist yet, and ofstream
    // makes no directories.
    fs::create_directories(store);
    std::ofstream(lock) << "";
    pid_t child = 0;
    // -o: the lock stays with flock itself, not with the command it runs, so killing flock ends it.
    std::vector<char*> argv = {const_cast<char*>("flock"), const_cast<char*>("-x"), const_cast<char*>("-o"),
                               const_cast<char*>(lock.c_str()), const_cast<char*>("sleep"), const_cast<char*>("20"),
                               nullptr};
    // Returns an error number rather than -1. The 0 handed back on failure is caught by the
    // callers' ASSERT_GT. The lock lasts 20 seconds at most, the length of the sleep, so the
    // checks must be done by then.
    if (posix_spawnp(&child, "flock", nullptr, nullptr, argv.data(), environ) != 0) return 0;
    // The pid is known only after the spawn. flock locks are advisory, so the file can still be
    // written while the child holds it.
    std::ofstream(lock) << child << "\n";
    // The child needs a moment to take the lock: up to 500 tries of 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && ArchiveHolder(store, archive) == 0; ++i) usleep(10000);
    return child;
}

TEST_F(RecoveryEditorTest, AnArchiveAnotherEditorHasOpenIsOfferedReadOnlyOrAnyway) {
    const pid_t other = HoldLockElsewhere(store(), path);
    ASSERT_GT(other, 0);
    ASSERT_EQ(ArchiveHolder(store(), path), other);
    StartAndSettle();

    ui.files.push_back(QString::fromStdString(path));
    ui.answers = {UiAnswer::Cancel};
    form->LoadArchiveClick();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].text.toStdString(),
              AbsoluteArchivePath(path) + " is open in another Pelmora window (process " + std::to_string(other) + ").");
    EXPECT_EQ(ui.questionButtons[0], UiButtons::ReadOnlyAnywayCancel);
    EXPECT_FALSE(Doc().archiveOpen);

    // Read-only: it opens, says so in the title, and Save refuses.
    ui.answers = {UiAnswer::Yes};
    Open(path);
    EXPECT_TRUE(Doc().archiveOpen);
    EXPECT_TRUE(form->windowTitle().endsWith(" (read-only)")) << form->windowTitle().toStdString();
    // Editing stays possible in a read-only archive. The change gives Save something to write, so
    // equal bytes afterwards show that it refused.
    ASSERT_TRUE(RenameTexture(Doc(), Doc().rootFolder, *Doc().rootFolder.textures.at(0), "changed", 1).outcome == RenameOutcome::Renamed);
    const std::vector<uint8_t> before = testsupport::ReadBytes(path);
    form->SaveArchiveClick();
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_TRUE(ui.messages.back().text.contains("read-only"));
    EXPECT_EQ(testsupport::ReadBytes(path), before);

    // Once the other editor has ended, its lock is taken over without a question.
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ui.questions.clear();
    ui.answers = {UiAnswer::No};  // the changes made read-only are given up
    Open(path);
    // A question about the lock would make this two.
    EXPECT_EQ(ui.questions.size(), 1u);  // only the modified question
    EXPECT_EQ(ArchiveHolder(store(), path), 0);  // this editor's own lock
    EXPECT_NE(ui.questions.back().text.toStdString().find("Save Changes"), std::string::npos);
}

TEST_F(RecoveryEditorTest, RecoveringAnArchiveAnotherEditorHasOpenAsksFirst) {
    LeaveJournal();
    const pid_t other = HoldLockElsewhere(store(), path);
    ASSERT_GT(other, 0);
    // Cancel at the lock's question: nothing is recovered, the journal stays.
    ui.answers = {UiAnswer::Yes, UiAnswer::Cancel};
    StartAndSettle();
    ASSERT_EQ(ui.questions.size(), 2u);
    EXPECT_TRUE(ui.questions[1].text.contains("is open in another Pelmora window")) << ui.questions[1].text.toStdString();
    EXPECT_FALSE(Doc().archiveOpen);
    EXPECT_EQ(Journals().size(), 1u);
    // The first editor must be gone before the second start, which is offered the same journal
    // again.
    form.reset();

    // Read-only: the edits are recovered, and Save refuses.
    ui.questions.clear();
    // Yes to recover, then Yes for read-only.
    ui.answers = {UiAnswer::Yes, UiAnswer::Yes};
    StartAndSettle();
    EXPECT_TRUE(Doc().archiveOpen);
    EXPECT_NE(Doc().rootFolder.textures.find("renamed"), nullptr);
    const std::vector<uint8_t> before = testsupport::ReadBytes(path);
    form->SaveArchiveClick();
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_TRUE(ui.messages.back().text.contains("read-only"));
    EXPECT_EQ(testsupport::ReadBytes(path), before);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST_F(RecoveryEditorTest, AJournalThatCannotBeWrittenIsSaidOnceInTheStatusBar) {
    // A plain file stands where a directory is needed, so the store below it cannot be made,
    // whatever rights the user has.
    testsupport::WriteBytes(dir.file("blocker"), {1});
    recovery = SRecoveryOptions{dir.file("blocker") + "/store", std::chrono::milliseconds(0), {}, {}, {}};
    StartAndSettle();
    Open(path);
    ASSERT_NE(CreateFolder(Doc(), Doc().rootFolder), nullptr);
    FlushRecovery(Doc());
    form->ShowRecoveryProblem();
    EXPECT_TRUE(form->StatusBar1->currentMessage().contains("cannot write the recovery journal"))
        << form->StatusBar1->currentMessage().toStdString();
    // Emptied so that a second report would be seen.
    form->StatusBar1->clearMessage();
    ASSERT_NE(CreateFolder(Doc(), Doc().rootFolder), nullptr);
    FlushRecovery(Doc());
    form->ShowRecoveryProblem();
    EXPECT_EQ(form->StatusBar1->currentMessage(), "");
    // The edits themselves go through although no journal keeps them: 2 folders from the archive
    // and 2 new ones.
    EXPECT_EQ(Doc().rootFolder.count(), 4u);  // stone, wood and the two new folders
}

}  // namespace
}  // namespace editortest
