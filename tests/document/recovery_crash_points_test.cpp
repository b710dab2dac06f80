// An editor killed at each moment of a save and of a recovery: the next start recovers exactly
// the edits, or (once the save is complete) offers nothing; two editors started together never
// both recover one journal.
//
// A child process is the editor: it opens a saved archive with the journal on, makes edits and
// then saves or recovers, and it is killed (SIGKILL) at a named moment. The journal's own
// moments are reached through the recovery's test hook. A kill leaves the page cache as it was,
// so for a kill a file written is a file synced and a rename done is a rename whose directory
// was synced: the moments inside the archive's save are made by the child writing exactly what
// the save has written by then (a whole temporary file beside the archive; the archive renamed
// over without the journal told). These files live on the real disk (the test's temporary
// directory), unlike the many random kills of recovery_kill_test.cpp.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "codec/face_pack.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/random_edits.h"
#include "document/recovery.h"
#include "document/recovery_replay.h"
#include "support/journal_files.h"
#include "support/temp_dir.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t Seed = 77;

// The child stops at its moment only once the work it is about has begun: an undo back to the
// saved state among the edits removes a journal too.
bool armed = false;
constexpr int Edits = 12;

class RecoveryCrashPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        archive = AbsoluteArchivePath(dir.file("base.plq"));
        store = dir.file("store");
        // The archive the edits start from.
        CDocument builder;
        NewArchive(builder, archive);
        CRandomEdits build(builder, Seed + 1000, 16);
        for (int i = 0; i < 10; ++i) build.next();
        CTexture source;
        PackFace(*source.appendFace(new CImage(16, 16, 3)), builder.compressionMode);
        ASSERT_NE(AppendFaces(builder, builder.rootFolder, "base", source), nullptr);
        ASSERT_TRUE(SaveArchive(builder).saved);
        base = ReadBytes(archive);
        // What the edits make of it, as Save writes it.
        CDocument edited;
        Open(edited);
        Edit(edited);
        expected = Saved(edited);
    }

    // Opens the archive in `editor`, a fresh document.
    void Open(CDocument& editor) {
        editor.archiveFileName = archive;
        ASSERT_EQ(Reopen(editor), ReopenResult::Loading);
        FinishLoad(editor);
    }
    // The same edits each time, ending away from the saved state.
    void Edit(CDocument& editor) {
        CRandomEdits edits(editor, Seed, 16);
        for (int i = 0; i < Edits; ++i) edits.next();
        ASSERT_NE(CreateFolder(editor, editor.rootFolder), nullptr);
    }
    // Written apart from the archive's directory: a save there would remove the temporaries an
    // ended save left, which the next start must do itself.
    std::vector<uint8_t> Saved(CDocument& from) {
        fs::create_directories(dir.file("out"));
        const std::string out = dir.file("out/out.plq");
        EXPECT_TRUE(WriteArchiveFile(out, from.rootFolder, from.contentText, from.compressionMode).saved);
        return ReadBytes(out);
    }
    // An editor that leaves a journal of the edits behind.
    void LeaveJournal() {
        CDocument first;
        EnableRecovery(first, Options());
        Open(first);
        Edit(first);
        FlushRecovery(first);
        DisableRecovery(first);
    }
    SRecoveryOptions Options(std::function<void(const char*)> reached = {}) {
        return {store, std::chrono::milliseconds(0), {}, {}, std::move(reached)};
    }

    // Runs `work` on a fresh document in a child editor with the journal on, and kills it once it
    // says it has reached the moment `stopAt` (or has ended its work).
    // `work` may make a moment itself and tell of it with RecoveryReached.
    void KillAt(const char* stopAt, const std::function<void(CDocument&)>& work) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            const int out = fds[1];
            auto stop = [out](char c = 'S') {
                if (::write(out, &c, 1) != 1) _exit(3);
                for (;;) ::pause();
            };
            armed = false;
            CDocument editor;
            EnableRecovery(editor, Options([stop, stopAt](const char* moment) {
                if (armed && std::strcmp(moment, stopAt) == 0) stop();
            }));
            work(editor);
            stop('E');  // the work ended without the moment
        }
        ::close(fds[1]);
        char c = 0;
        EXPECT_EQ(::read(fds[0], &c, 1), 1) << "the child ended before " << stopAt;
        EXPECT_EQ(c, 'S') << "the child never reached " << stopAt;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status)) << stopAt;
    }

    // The next start, in `editor` (a fresh document, left with its journal on): what it offers,
    // and what recovering the one offer gives.
    struct SNextStart {
        size_t offers = 0;
        SRecovered recovered;
        std::vector<uint8_t> bytes;  // the archive as recovered, or as its file holds it
    };
    SNextStart NextStart(CDocument& editor) {
        SNextStart next;
        EnableRecovery(editor, Options());
        const std::vector<SRecoveryOffer> offers = FindRecoveryJournals(store);
        next.offers = offers.size();
        if (offers.size() == 1) {
            next.recovered = RecoverJournal(editor, offers[0]);
            EXPECT_TRUE(next.recovered.ok) << next.recovered.problem;
            EXPECT_EQ(next.recovered.missingFaces, 0u);
            EXPECT_TRUE(next.recovered.journalRemoved);
            next.bytes = Saved(editor);
        } else {
            next.bytes = ReadBytes(archive);
        }
        return next;
    }

    TempDir dir;
    std::string archive, store;
    std::vector<uint8_t> base, expected;
};

TEST_F(RecoveryCrashPointTest, AKillAtEachMomentOfASaveRecoversTheEditsOrOffersNothing) {
    struct SCase {
        const char* moment;
        size_t offers;      // at the next start
        bool asNewArchive;  // the file changed under the journal: the edits come as a new archive
    };
    const SCase cases[] = {
        {"temporary written and synced", 1, false},
        {"renamed, directory synced", 1, true},
        {"journal saved", 0, false},
        {"journal removed", 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.moment);
        WriteBytes(archive, base);
        fs::remove_all(store);
        const std::string temporary = dir.file(".plq-save-Ab12Cd");
        KillAt(c.moment, [&](CDocument& editor) {
            Open(editor);
            Edit(editor);
            FlushRecovery(editor);
            armed = true;
            if (c.moment == std::string("temporary written and synced")) {
                WriteArchiveFile(temporary, editor.rootFolder, editor.contentText, editor.compressionMode);
                RecoveryReached(editor, c.moment);
            } else if (c.moment == std::string("renamed, directory synced")) {
                WriteArchiveFile(archive, editor.rootFolder, editor.contentText, editor.compressionMode);
                RecoveryReached(editor, c.moment);
            } else {
                SaveArchive(editor);
            }
        });
        if (c.offers == 0) {
            EXPECT_EQ(ReadBytes(archive), expected);  // the save was whole
        }
        CDocument nextEditor;
        const SNextStart next = NextStart(nextEditor);
        EXPECT_EQ(next.offers, c.offers);
        EXPECT_EQ(next.recovered.asNewArchive, c.asNewArchive);
        if (c.asNewArchive) {
            EXPECT_NE(next.recovered.summary().find("changed on disk since it was last saved here"),
                      std::string::npos);
        }
        EXPECT_EQ(next.bytes, expected);
        EXPECT_FALSE(fs::exists(temporary));  // the ended save's temporary went at the start
        // Nothing is left to offer a third time.
        DisableRecovery(nextEditor);
        EXPECT_TRUE(FindRecoveryJournals(store).size() == (next.offers ? 1u : 0u));
    }
}

TEST_F(RecoveryCrashPointTest, AKillAtEachMomentOfARecoveryLeavesExactlyOneOffer) {
    for (const char* moment : {"journal read", "state recovered", "journal flushed", "old journal removed"}) {
        SCOPED_TRACE(moment);
        fs::remove_all(store);
        // The first editor leaves a journal of the edits.
        LeaveJournal();
        ASSERT_EQ(JournalFilesIn(store).size(), 1u);

        // The second recovers it and is killed.
        KillAt(moment, [&](CDocument& editor) {
            const std::vector<SRecoveryOffer> offers = FindRecoveryJournals(store);
            if (offers.size() != 1) _exit(4);
            armed = true;
            RecoverJournal(editor, offers[0]);
        });

        // The third finds one offer, of exactly the edits, over the unchanged file.
        CDocument third;
        const SNextStart next = NextStart(third);
        EXPECT_EQ(next.offers, 1u);
        EXPECT_FALSE(next.recovered.asNewArchive);
        EXPECT_EQ(next.bytes, expected);
        EXPECT_EQ(JournalFilesIn(store).size(), 1u) << "only this editor's own journal is left";
        DisableRecovery(third);
    }
}

TEST_F(RecoveryCrashPointTest, TwoEditorsStartedTogetherRecoverAJournalOnce) {
    LeaveJournal();

    int go[2], told[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(told), 0);
    std::vector<pid_t> editors;
    for (int e = 0; e < 2; ++e) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char c = 0;
            if (::read(go[0], &c, 1) != 1) _exit(3);
            CDocument editor;
            EnableRecovery(editor, Options());
            const std::vector<SRecoveryOffer> offers = FindRecoveryJournals(store);
            char recovered = '0';
            for (const SRecoveryOffer& offer : offers)
                if (RecoverJournal(editor, offer).ok) ++recovered;
            if (::write(told[1], &recovered, 1) != 1) _exit(3);
            DisableRecovery(editor);
            _exit(0);
        }
        editors.push_back(child);
    }
    const char start[2] = {'g', 'g'};
    ASSERT_EQ(::write(go[1], start, 2), 2);
    int recovered = 0;
    for (int e = 0; e < 2; ++e) {
        char c = 0;
        ASSERT_EQ(::read(told[0], &c, 1), 1);
        recovered += c - '0';
    }
    for (pid_t child : editors) ::waitpid(child, nullptr, 0);
    for (int fd : {go[0], go[1], told[0], told[1]}) ::close(fd);
    EXPECT_EQ(recovered, 1);
}

}  // namespace
