// The recovery store is the user's own: a private directory that is never a link or another
// user's, files that are never reached through a planted link, journals under names no later
// process reuses, and an archive lock that never has two holders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "document/archive_lock.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/recovery.h"
#include "document/recovery_replay.h"
#include "support/journal_files.h"
#include "support/temp_dir.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

SRecoveryOptions Options(const std::string& store) { return {store, std::chrono::milliseconds(0), {}, {}, {}}; }

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class RecoveryStoreTest : public ::testing::Test {
protected:
    void TearDown() override { DisableRecovery(document); }
    // An edit of a new archive in `editor` (the fixture's document when not given), so that a
    // journal is due.
    void Edit(CDocument& editor) {
        NewArchive(editor, dir.file("a.plq"));
        ASSERT_NE(CreateFolder(editor, editor.rootFolder), nullptr);
        FlushRecovery(editor);
    }
    void Edit() { Edit(document); }
    TempDir dir;
    CDocument document;
};

TEST_F(RecoveryStoreTest, TheStoreIsMadePrivateAndNeverALinkANonDirectoryOrAnotherUsers) {
    const std::string target = dir.file("elsewhere");
    fs::create_directories(target);
    const std::string file = dir.file("file");
    WriteBytes(file, {7});
    struct SCase {
        const char* name;
        std::string store;
        bool usable;
    };
    fs::create_directories(dir.file("open"));
    fs::permissions(dir.file("open"), fs::perms::all);
    fs::create_symlink(target, dir.file("link"));
    const SCase cases[] = {
        {"missing, with its parents", dir.file("state/pelmora/recovery"), true},
        {"present but open to others", dir.file("open"), true},
        {"a link to a directory", dir.file("link"), false},
        {"a file", file, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrepareRecoveryStore(c.store).empty(), c.usable) << PrepareRecoveryStore(c.store);
        if (c.usable) {
            EXPECT_EQ(ModeOf(c.store), 0700u);
        }
        EnableRecovery(document, Options(c.store));
        Edit();
        EXPECT_EQ(JournalFilesIn(c.store).size(), c.usable ? 1u : 0u);
        if (!c.usable) {
            EXPECT_FALSE(RecoveryEnabled(document));
            EXPECT_NE(RecoveryTakeProblem(document).find("cannot write the recovery journal"), std::string::npos);
            EXPECT_TRUE(RecoveryUnprotected(document));
        }
        DisableRecovery(document);
    }
    EXPECT_TRUE(fs::is_empty(target));  // nothing went through the link
    EXPECT_EQ(ReadBytes(file), std::vector<uint8_t>{7});

    // Another user's directory (only root can make one here).
    if (::geteuid() == 0) {
        const std::string foreign = dir.file("foreign");
        fs::create_directories(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 12345, 12345), 0);
        EXPECT_NE(PrepareRecoveryStore(foreign).find("another user"), std::string::npos);
        EnableRecovery(document, Options(foreign));
        Edit();
        EXPECT_TRUE(fs::is_empty(foreign));
    }
}

// Environment variables set for one scope.
class CEnvironment {
public:
    CEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~CEnvironment() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST_F(RecoveryStoreTest, WithoutHomeThereIsNoJournalNoSharedStoreAndTheEditorIsToldOnce) {
    CEnvironment home("HOME", nullptr), state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(RecoveryDirectory(), "");
    EnableRecovery(document);
    EXPECT_FALSE(RecoveryEnabled(document));
    EXPECT_NE(RecoveryTakeProblem(document).find("neither XDG_STATE_HOME nor HOME"), std::string::npos);
    EXPECT_EQ(RecoveryTakeProblem(document), "");
    Edit();
    EXPECT_TRUE(RecoveryUnprotected(document));
    EXPECT_FALSE(fs::exists("/tmp/pelmora/recovery/" + StoreStem(AbsoluteArchivePath(dir.file("a.plq"))) + ".lock"));
    {
        CEnvironment set("XDG_STATE_HOME", dir.file("xdg").c_str());
        EXPECT_EQ(RecoveryDirectory(), dir.file("xdg") + "/pelmora/recovery");
    }
}

TEST_F(RecoveryStoreTest, PlantedLinksInTheStoreAreNeitherFollowedNorOffered) {
    const std::string store = dir.file("store");
    ASSERT_EQ(PrepareRecoveryStore(store), "");
    const std::string victim = dir.file("victim");
    WriteBytes(victim, {1, 2, 3});
    const std::string archive = AbsoluteArchivePath(dir.file("a.plq"));
    fs::create_symlink(victim, RecoveryLockPath(store, archive));
    EXPECT_LT(OpenStoreFile(RecoveryLockPath(store, archive), O_RDWR), 0);
    EXPECT_EQ(errno, ELOOP);
    fs::create_symlink(victim, store + "/" + NewJournalName(archive) + ".journal");
    fs::create_symlink(victim, store + "/" + NewJournalName(archive) + ".part");

    EnableRecovery(document, Options(store));
    CArchiveLock lock;
    pid_t holder = 0;
    EXPECT_TRUE(lock.take(store, archive, holder));  // goes on without a lock
    EXPECT_EQ(ArchiveHolder(store, archive), 0);
    Edit();
    EXPECT_TRUE(FindRecoveryJournals(store).empty());
    lock.release();
    DisableRecovery(document);
    EXPECT_EQ(ReadBytes(victim), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(fs::is_symlink(RecoveryLockPath(store, archive)));
}

TEST_F(RecoveryStoreTest, AReusedPidNeverTouchesAnAbandonedJournal) {
    // An editor of this very pid left a journal (the user answered Later); this process now edits
    // the same archive again, as a later editor that got the same pid would.
    const std::string store = dir.file("store");
    EnableRecovery(document, Options(store));
    Edit();
    DisableRecovery(document);
    const std::vector<std::string> left = JournalFilesIn(store);
    ASSERT_EQ(left.size(), 1u);
    const std::vector<uint8_t> before = ReadBytes(left[0]);

    CDocument later;
    EnableRecovery(later, Options(store));
    Edit(later);
    ASSERT_NE(CreateFolder(later, later.rootFolder), nullptr);
    FlushRecovery(later);
    EXPECT_EQ(JournalFilesIn(store).size(), 2u);
    EXPECT_EQ(ReadBytes(left[0]), before);
    EXPECT_NE(RecoveryJournalFile(later), left[0]);
    const std::vector<SRecoveryOffer> offers = FindRecoveryJournals(store);
    ASSERT_EQ(offers.size(), 1u);  // this editor's own journal is held
    EXPECT_EQ(offers[0].journalPath, left[0]);
    DisableRecovery(later);
}

// Several processes take and release one archive's lock as fast as they can; a file made
// exclusively while the lock is held shows whether two ever held it at once.
TEST(ArchiveLockTest, TwoEditorsNeverHoldOneArchiveAtOnce) {
    TempDir dir;
    const std::string store = dir.file("store");
    ASSERT_EQ(PrepareRecoveryStore(store), "");
    const std::string archive = dir.file("a.plq");
    const std::string inside = dir.file("inside");
    constexpr int Children = 4, Holds = 40;
    int counts[2];
    ASSERT_EQ(::pipe(counts), 0);
    std::vector<pid_t> children;
    for (int c = 0; c < Children; ++c) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int held = 0;
            for (int attempt = 0; held < Holds && attempt < 100000; ++attempt) {
                CArchiveLock lock;
                pid_t holder = 0;
                if (!lock.take(store, archive, holder)) {
                    ::usleep(50);
                    continue;
                }
                const int fd = ::open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
                if (fd < 0) _exit(1);  // another holder is inside
                ::close(fd);
                ++held;
                ::usleep(20);
                ::unlink(inside.c_str());
                lock.release();
            }
            if (::write(counts[1], &held, sizeof held) != sizeof held) _exit(3);
            _exit(0);
        }
        children.push_back(child);
    }
    ::close(counts[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "two holders at once";
    }
    // Each held it as often as it set out to: the lock went round.
    int total = 0, held = 0;
    while (::read(counts[0], &held, sizeof held) == sizeof held) total += held;
    ::close(counts[0]);
    EXPECT_EQ(total, Children * Holds);
}

}  // namespace
