// Saving when the disk refuses: the old archive stays byte for byte, no temporary file is left,
// and plq says why with exit status 2.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "cli/plq.h"
#include "support/faulty_disk.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

struct SRun {
    int status;
    std::string err;
};

SRun Plq(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunPlq(args, out, err);
    return {status, err.str()};
}

// A version-0 texture file: a w x h RGB picture.
std::string TexFile(const std::string& path, uint32_t w, uint32_t h) {
    Bytes b = {0};
    AppendU32(b, w);
    AppendU32(b, h);
    for (uint32_t i = 0; i < w * h * 3; ++i) b.push_back(uint8_t(i * 7 + i / 251));
    WriteBytes(path, b);
    return path;
}

bool HasTemporaryFiles(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(".plq-save-", 0) == 0) return true;
    return false;
}

// An archive holding one small texture, and the bytes it has on disk.
struct SArchive {
    std::string path;
    Bytes bytes;
    SArchive(const TempDir& dir, const std::string& name) : path(dir.file(name)) {
        EXPECT_EQ(Plq({"new", path}).status, 0);
        EXPECT_EQ(Plq({"add", path, TexFile(dir.file("small.tex"), 16, 16), "--mode", "none"}).status, 0);
        bytes = ReadBytes(path);
    }
};

struct SFaultCase {
    const char* name;
    int error;
    uint64_t budget;  // bytes the disk takes before it refuses
    std::string reason;
};

class SaveFaultTest : public ::testing::TestWithParam<SFaultCase> {};

TEST_P(SaveFaultTest, RefusedWriteKeepsTheOldArchive) {
    TempDir dir;
    const SArchive archive(dir, "a.plq");
    const std::string picture = TexFile(dir.file("big.tex"), 256, 256);
    SRun run;
    {
        SFaultyDiskScope disk(GetParam().budget, GetParam().error);
        run = Plq({"add", archive.path, picture, "--mode", "none"});
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot save " + archive.path + ": " + GetParam().reason), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(archive.path), archive.bytes);
    EXPECT_FALSE(HasTemporaryFiles(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, SaveFaultTest,
    ::testing::Values(SFaultCase{"FullBeforeTheHeader", ENOSPC, 0, "the disk is full"},
                      SFaultCase{"FullHalfwayThroughAFace", ENOSPC, 60 * 1024, "the disk is full"},
                      SFaultCase{"SizeLimit", EFBIG, 4096, "the file would exceed the size limit"},
                      SFaultCase{"InputOutputError", EIO, 100, std::strerror(EIO)}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes that only reached the cache are not a saved archive: a refused fsync fails the save.
TEST(SaveFlushFault, RefusedFlushKeepsTheOldArchive) {
    TempDir dir;
    const SArchive archive(dir, "a.plq");
    FailFlush(EIO);
    const SRun run = Plq({"content", archive.path, "--set", "changed"});
    CFile::setWriteFault(nullptr);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot save " + archive.path + ": " + std::strerror(EIO)), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(archive.path), archive.bytes);
    EXPECT_FALSE(HasTemporaryFiles(dir.path()));
}

// The same on a real file system that runs out of space; mounting needs the right to do so.
TEST(SaveOnFullDisk, SmallTmpfsRefusesTheSave) {
    TempDir dir;
    const fs::path mountPoint = dir.path() / "small";
    fs::create_directories(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (" << std::strerror(errno)
                     << "); the write seam cases cover the same path";
    const std::string archive = (mountPoint / "a.plq").string();
    const int created = Plq({"new", archive}).status;
    const Bytes before = ReadBytes(archive);
    const SRun run = Plq({"add", archive, TexFile(dir.file("big.tex"), 256, 256), "--mode", "none"});
    const Bytes after = ReadBytes(archive);
    const bool leftovers = HasTemporaryFiles(mountPoint);
    const SRun verify = Plq({"verify", archive});
    ::umount2(mountPoint.c_str(), MNT_DETACH);

    ASSERT_EQ(created, 0);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("the disk is full"), std::string::npos) << run.err;
    EXPECT_EQ(after, before);
    EXPECT_FALSE(leftovers);
    EXPECT_EQ(verify.status, 0) << verify.err;
}

// The real program under a file-size limit: the limit's signal must not end it halfway.
TEST(SaveUnderFileSizeLimit, PlqReportsTheLimitAndKeepsTheOldArchive) {
    TempDir dir;
    const SArchive archive(dir, "a.plq");
    const std::string picture = TexFile(dir.file("big.tex"), 256, 256);
    const std::string errors = dir.file("stderr.txt");
    const std::string plq = std::string(PELMORA_BINARY_DIR) + "/cli/plq";
    ASSERT_TRUE(fs::exists(plq)) << plq;

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (!std::freopen(errors.c_str(), "w", stderr)) ::_exit(100);
        ::execl(plq.c_str(), "plq", "add", archive.path.c_str(), picture.c_str(), "--mode", "none", nullptr);
        ::_exit(101);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "plq ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const Bytes text = ReadBytes(errors);
    EXPECT_NE(std::string(text.begin(), text.end()).find("the file would exceed the size limit"), std::string::npos);
    EXPECT_EQ(ReadBytes(archive.path), archive.bytes);
    EXPECT_FALSE(HasTemporaryFiles(dir.path()));
}

struct SUmaskCase {
    const char* name;
    mode_t umask;
    mode_t mode;
};

class NewArchiveModeTest : public ::testing::TestWithParam<SUmaskCase> {};

TEST_P(NewArchiveModeTest, NewArchivesFollowTheUmaskExistingOnesKeepTheirMode) {
    TempDir dir;
    const std::string path = dir.file("m.plq");
    const mode_t saved = ::umask(GetParam().umask);
    const int created = Plq({"new", path}).status;
    struct stat st {};
    ::stat(path.c_str(), &st);
    ::chmod(path.c_str(), 0640);
    const int edited = Plq({"content", path, "--set", "x"}).status;
    struct stat after {};
    ::stat(path.c_str(), &after);
    ::umask(saved);

    ASSERT_EQ(created, 0);
    EXPECT_EQ(st.st_mode & 07777, GetParam().mode);
    ASSERT_EQ(edited, 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, NewArchiveModeTest,
                         ::testing::Values(SUmaskCase{"Umask022", 022, 0644}, SUmaskCase{"Umask077", 077, 0600}),
                         [](const auto& info) { return std::string(info.param.name); });


// A directory the user may not write to: plq refuses before it writes anything. The refusal
// rests on the directory's permission bits, so it holds for root too, whom the kernel would let
// write there.
TEST(SaveIntoReadOnlyDirectory, PlqRefusesAndKeepsTheOldArchive) {
    TempDir dir;
    const fs::path sub = dir.path() / "ro";
    fs::create_directories(sub);
    const SArchive archive(dir, "ro/a.plq");
    ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
    const SRun run = Plq({"content", archive.path, "--set", "changed"});
    ::chmod(sub.c_str(), 0755);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("the directory " + sub.string() + " is read-only"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(archive.path), archive.bytes);
    EXPECT_FALSE(HasTemporaryFiles(sub));
}

// Saves that die halfway: the old archive stays as it was, and the next save, by any process,
// clears what the dead one left behind.
struct SKillPoint {
    static inline uint64_t budget = 0;
    static inline bool atFlush = false;
    static int fault(uint64_t, size_t& count) {
        if (count == 0) {
            if (atFlush) ::kill(::getpid(), SIGKILL);
            return 0;
        }
        if (count >= budget) ::kill(::getpid(), SIGKILL);
        budget -= count;
        return 0;
    }
};

// Runs `plq args` in a child process that kills itself once `budget` bytes of the save are
// written (or when it flushes); true when the child died by SIGKILL.
bool KilledDuringSave(const std::vector<std::string>& args, uint64_t budget, bool atFlush) {
    const pid_t child = ::fork();
    if (child == 0) {
        SKillPoint::budget = budget;
        SKillPoint::atFlush = atFlush;
        CFile::setWriteFault(&SKillPoint::fault);
        std::ostringstream out, err;
        RunPlq(args, out, err);
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(SaveKilled, AtAnyByteOfTheWriteTheOldArchiveStays) {
    TempDir dir;
    const SArchive archive(dir, "a.plq");
    const std::string picture = TexFile(dir.file("big.tex"), 128, 128);
    const std::vector<std::string> add = {"add", archive.path, picture, "--mode", "none"};
    // How large the new archive is, from a save that is left to finish on a copy.
    const std::string copy = dir.file("copy.plq");
    fs::copy_file(archive.path, copy);
    ASSERT_EQ(Plq({"add", copy, picture, "--mode", "none"}).status, 0);
    const uint64_t newSize = fs::file_size(copy);

    std::mt19937_64 draw(4242);
    std::vector<uint64_t> budgets = {0, 1, 8, newSize - 1};
    for (int i = 0; i < 8; ++i) budgets.push_back(draw() % newSize);
    for (uint64_t budget : budgets) {
        ASSERT_TRUE(KilledDuringSave(add, budget, false)) << "budget " << budget;
        EXPECT_EQ(ReadBytes(archive.path), archive.bytes) << "budget " << budget;
        EXPECT_TRUE(HasTemporaryFiles(dir.path())) << "a killed save leaves its temporary file";
    }
    ASSERT_TRUE(KilledDuringSave(add, newSize + 1, true)) << "kill while flushing";
    EXPECT_EQ(ReadBytes(archive.path), archive.bytes);

    // The next save takes every abandoned file away and leaves a sound archive.
    const SRun next = Plq({"content", archive.path, "--set", "after"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_FALSE(HasTemporaryFiles(dir.path()));
    EXPECT_EQ(Plq({"verify", archive.path}).status, 0);
}

// The real program, killed from outside at moments spread over its run: before the rename the
// old archive is there byte for byte, after it the whole new one.
TEST(SaveKilled, TheRealProgramKilledAtRandomMomentsLeavesOneWholeArchive) {
    TempDir dir;
    const SArchive archive(dir, "a.plq");
    const std::string picture = TexFile(dir.file("big.tex"), 512, 512);
    const std::string plq = std::string(PELMORA_BINARY_DIR) + "/cli/plq";
    ASSERT_TRUE(fs::exists(plq)) << plq;
    const std::string copy = dir.file("copy.plq");
    fs::copy_file(archive.path, copy);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Plq({"add", copy, picture, "--mode", "bz2"}).status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const Bytes finished = ReadBytes(copy);

    std::mt19937_64 draw(77);
    for (int i = 0; i < 6; ++i) {
        const std::chrono::microseconds delay(draw() % (uint64_t(took.count()) + 1));
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            std::freopen("/dev/null", "w", stderr);
            ::execl(plq.c_str(), "plq", "add", archive.path.c_str(), picture.c_str(), "--mode", "bz2",
                    nullptr);
            ::_exit(101);
        }
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const Bytes now = ReadBytes(archive.path);
        EXPECT_TRUE(now == archive.bytes || now == finished) << "after " << delay.count() << " us";
        if (now == finished) WriteBytes(archive.path, archive.bytes);  // it finished first: start again
    }
    const SRun next = Plq({"content", archive.path, "--set", "after"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_FALSE(HasTemporaryFiles(dir.path()));
}

}  // namespace
