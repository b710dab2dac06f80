// ReplaceFile: a write that fails in any way leaves the file that was there byte for byte and no
// temporary; one that succeeds replaces it whole, keeps its mode and follows a symbolic link.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "io/replace_file.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Tests whether the name starts with the prefix: rfind with position 0 can match only at index 0.
// It looks at the direct entries of dir and does not descend, so a test that writes through two
// directories must ask about each.
bool HasTemporaries(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(ReplaceTemporaryPrefix, 0) == 0) return true;
    return false;
}

const Bytes Old = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
// At 5000 bytes this is longer than Old and longer than the largest budget in the fault table, so
// each of those limits strikes before the content is complete.
const Bytes New(5000, 'n');

struct SFailure {
    const char* name;
    uint64_t budget;  // bytes the disk takes
    int error;
    // Selects a failing flush in place of a full disk; budget is then not used.
    bool flushOnly;
    const char* reason;
};

class ReplaceFailureTest : public ::testing::TestWithParam<SFailure> {};

TEST_P(ReplaceFailureTest, KeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.file("f.bin");
    WriteBytes(path, Old);
    SReplaceResult r;
    if (GetParam().flushOnly) {
        FailFlush(GetParam().error);
        r = ReplaceFileBytes(path, New.data(), New.size());
        // The fault belongs to the class and not to one file, so it is cleared by hand before the
        // checks below open the file again.
        CFile::setWriteFault(nullptr);
    } else {
        // The scope ends with this branch, so the old file is read back with no fault in place.
        SFaultyDiskScope disk(GetParam().budget, GetParam().error);
        r = ReplaceFileBytes(path, New.data(), New.size());
    }
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, GetParam().error);
    EXPECT_EQ(r.reason, GetParam().reason);
    EXPECT_EQ(ReadBytes(path), Old);
    EXPECT_FALSE(HasTemporaries(dir.path()));
}

// FullHalfway lets 2048 of the 5000 bytes through before ENOSPC, so a partly written temporary has
// to be cleaned up, while FullAtOnce fails on the first byte. SyncRefused expects the C library's
// own text for EIO, in contrast to the worded reasons of the other cases. The names become test
// name suffixes, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, ReplaceFailureTest,
                         ::testing::Values(SFailure{"FullAtOnce", 0, ENOSPC, false, "the disk is full"},
                                           SFailure{"FullHalfway", 2048, ENOSPC, false, "the disk is full"},
                                           SFailure{"SizeLimit", 100, EFBIG, false, "the file would exceed the size limit"},
                                           SFailure{"SyncRefused", 0, EIO, true, "Input/output error"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceFile, ReplacesWholeAndKeepsTheOldMode) {
    TempDir dir;
    const std::string path = dir.file("f.bin");
    WriteBytes(path, Old);
    // 0640 differs from the 0600 a temporary has while it is written, so a mode that was not
    // carried over from the old file would show.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const SReplaceResult r = ReplaceFileBytes(path, New.data(), New.size());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(ReadBytes(path), New);
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(HasTemporaries(dir.path()));
}

TEST(ReplaceFile, ANewFileTakesTheUmasksMode) {
    TempDir dir;
    const std::string path = dir.file("new.bin");
    // The umask belongs to the whole process, so it is restored before the first ASSERT, which
    // could leave the test early. A new file gets 0666 & ~027 = 0640.
    const mode_t saved = ::umask(027);
    const SReplaceResult r = ReplaceFileBytes(path, New.data(), New.size());
    ::umask(saved);
    ASSERT_TRUE(r.ok) << r.reason;
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ReplaceFile, ALinkKeepsPointingAtTheReplacedFile) {
    TempDir dir;
    // Link and target lie in different directories, so a temporary left beside either one can be
    // told apart and is looked for in both.
    fs::create_directories(dir.path() / "real");
    const std::string real = dir.file("real/target.bin");
    const std::string link = dir.file("link.bin");
    WriteBytes(real, Old);
    fs::create_symlink(real, link);
    ASSERT_TRUE(ReplaceFileBytes(link, New.data(), New.size()).ok);
    // Renaming a new file onto the link's own path would turn the link into a regular file and
    // leave the target old; this check and the next rule out both.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), New);
    EXPECT_FALSE(HasTemporaries(dir.path()));
    EXPECT_FALSE(HasTemporaries(dir.path() / "real"));
}

TEST(ReplaceFile, AnExceptionOrARefusalOfTheWriterLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("f.bin");
    WriteBytes(path, Old);
    // 100 bytes are already in the temporary when the writer throws. The exception must reach the
    // caller unchanged, with the temporary removed on the way.
    EXPECT_THROW(ReplaceFile(path,
                             [](CFileSink& sink) -> bool {
                                 sink.write(New.data(), 100);
                                 throw std::runtime_error("cancelled");
                             }),
                 std::runtime_error);
    EXPECT_EQ(ReadBytes(path), Old);
    EXPECT_FALSE(HasTemporaries(dir.path()));

    // The write itself succeeds and "&& false" turns the result into a refusal. As no system call
    // failed, error stays 0 and reason stays empty, which lets a caller tell a refusal by the
    // writer from a failure of the disk.
    const SReplaceResult refused = ReplaceFile(path, [](CFileSink& sink) { return sink.write(New.data(), 10) && false; });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, 0);
    EXPECT_TRUE(refused.reason.empty());
    EXPECT_EQ(ReadBytes(path), Old);
    EXPECT_FALSE(HasTemporaries(dir.path()));
}

TEST(ReplaceFile, RefusesWhatItMayNotReplace) {
    TempDir dir;
    const std::string path = dir.file("f.bin");
    WriteBytes(path, Old);
    ::chmod(path.c_str(), 0444);
    // Write permission on the directory is enough to rename over a read-only file, so this refusal
    // has to come from looking at the file's own mode.
    EXPECT_EQ(ReplaceFileBytes(path, New.data(), New.size()).reason, path + " is read-only");
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(ReplaceFileBytes(dir.path().string(), New.data(), 1).reason, dir.path().string() + " is a directory");
    EXPECT_EQ(ReplaceFileBytes(dir.file("none/x"), New.data(), 1).reason, "no directory " + dir.file("none"));
    ::chmod(dir.path().c_str(), 0555);
    // Here the file is writable again and only the directory refuses. Its mode is put back
    // afterwards, since an ordinary user could not delete the file inside it otherwise.
    EXPECT_EQ(ReplaceFileBytes(path, New.data(), 1).reason, "the directory " + dir.path().string() + " is read-only");
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(ReadBytes(path), Old);
}

// A temporary whose writer ended is removed by the next write into its directory; one a running
// writer holds locked stays.
TEST(ReplaceFile, RemovesAbandonedTemporariesOnly) {
    TempDir dir;
    // Both files carry the prefix and the same content, so the lock taken below is the only thing
    // that sets them apart.
    const std::string abandoned = dir.file(std::string(ReplaceTemporaryPrefix) + "aaaaaa");
    const std::string held = dir.file(std::string(ReplaceTemporaryPrefix) + "bbbbbb");
    WriteBytes(abandoned, Old);
    WriteBytes(held, Old);
    // The descriptor stays open until the checks are done, because closing it would release the
    // lock.
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file description, so a second open of the same file in this
    // process cannot take it either.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(ReplaceFileBytes(dir.file("f.bin"), New.data(), New.size()).ok);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(held));
    ::close(fd);
}

// The temporary never follows a link planted under a temporary's name.
TEST(ReplaceFile, TheTemporaryIsMadeExclusivelyAndPrivately) {
    TempDir dir;
    const std::string path = dir.file("f.bin");
    // Both are filled in while the writer runs, the only time the temporary can be examined under
    // its own name.
    mode_t seen = 0;
    bool regular = false;
    ASSERT_TRUE(ReplaceFile(path, [&](CFileSink& sink) {
                    // lstat does not follow links, so a link in the temporary's place would show
                    // up as a link and not as a regular file.
                    struct stat st {};
                    ::lstat(sink.path().c_str(), &st);
                    seen = st.st_mode & 07777;
                    regular = S_ISREG(st.st_mode);
                    // A path outside the directory or without the prefix makes the writer return
                    // false, which fails the ASSERT around the call.
                    return sink.path().rfind(dir.path().string() + "/" + ReplaceTemporaryPrefix, 0) == 0 &&
                           sink.write(New.data(), New.size());
                }).ok);
    EXPECT_TRUE(regular);
    EXPECT_EQ(seen, 0600u);
    EXPECT_EQ(ReadBytes(path), New);
}

}  // namespace
