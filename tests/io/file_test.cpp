/*
 * Checks CFile against real files in a temporary directory. The fixture makes the directory and
 * offers writeFile and fileBytes, which use standard streams, so starting content and results are
 * judged without the class under test. A derived fixture adds a write fault shared by all CFile
 * objects, to see what a refused or half-done write leaves behind; it has to be taken off before
 * the next test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "io/file.h"
#include "support/faulty_disk.h"

namespace fs = std::filesystem;

namespace {

class CFileTest : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time out of each other's directory.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pelmora_file_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        path = (dir / "f.bin").string();
    }
    // Deleting entries needs rights on the directory, not on the file, so these are restored
    // first; a read-only f.bin is no obstacle.
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a CFile opens it.
    void writeFile(const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::vector<uint8_t> fileBytes() {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
    std::string path;
};

TEST_F(CFileTest, NameLengthLimitIs153) {
    std::string base = dir.string() + "/";
    // The limit covers the whole path, so the name is padded by what the directory leaves. A
    // directory longer than 153 would make the unsigned subtraction wrap.
    std::string name153 = base + std::string(153 - base.size(), 'n');
    std::string name154 = base + std::string(154 - base.size(), 'n');
    ASSERT_EQ(name153.size(), 153u);
    CFile f;
    EXPECT_TRUE(f.create(name153));
    EXPECT_FALSE(f.create(name154));
    EXPECT_FALSE(fs::exists(name154));
    EXPECT_FALSE(f.open(name154));
    EXPECT_FALSE(f.open(""));
    // The first create opened a file; the refused calls must not leave the object holding it.
    EXPECT_FALSE(f.isOpen());
}

TEST_F(CFileTest, CreateTruncatesAndOpenFailsOnMissingFiles) {
    writeFile({1, 2, 3});
    CFile f;
    ASSERT_TRUE(f.create(path));
    EXPECT_EQ(f.size(), 0u);
    EXPECT_TRUE(fileBytes().empty());
    EXPECT_FALSE(f.open((dir / "missing").string()));
}

TEST_F(CFileTest, PositionedReads) {
    writeFile({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    CFile f;
    ASSERT_TRUE(f.open(path));
    uint8_t buf[10] = {};
    // Reading at the end fails, while offset 6 of 10 yields 4 of the 10 bytes asked for and
    // succeeds, so success does not mean a full buffer.
    EXPECT_FALSE(f.read(f.size(), buf, 1));
    EXPECT_TRUE(f.read(f.size() - 4, buf, 10));  // short read still counts
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{7, 8, 9, 10}));
    EXPECT_EQ(f.readAlloc(3, 0), nullptr);
    // The array is the caller's to free with delete[], which unique_ptr does here.
    std::unique_ptr<uint8_t[]> some(f.readAlloc(2, 3));
    EXPECT_EQ(std::vector<uint8_t>(some.get(), some.get() + 3), (std::vector<uint8_t>{3, 4, 5}));
}

TEST_F(CFileTest, WritingOperationsAndLength) {
    struct Case {
        const char* what;
        std::vector<uint8_t> expected;
        bool (*op)(CFile&);
    };
    // Inserting at 2 moves 3, 4, 5 back by three places. fillBytes takes offset, value, count;
    // appendFill takes value, count.
    const Case cases[] = {
        {"insert at 0", {7, 8, 9, 1, 2, 3, 4, 5},
         [](CFile& f) { const uint8_t d[] = {7, 8, 9}; return f.insertBytes(0, d, 3); }},
        {"insert in the middle", {1, 2, 7, 8, 9, 3, 4, 5},
         [](CFile& f) { const uint8_t d[] = {7, 8, 9}; return f.insertBytes(2, d, 3); }},
        {"insert at the end appends", {1, 2, 3, 4, 5, 7, 8, 9},
         [](CFile& f) { const uint8_t d[] = {7, 8, 9}; return f.insertBytes(f.size(), d, 3); }},
        {"setSize grows with zeros", {1, 2, 3, 4, 5, 0, 0}, [](CFile& f) { return f.setSize(7); }},
        {"setSize cuts", {1, 2}, [](CFile& f) { return f.setSize(2); }},
        {"appendFill", {1, 2, 3, 4, 5, 0xAA, 0xAA}, [](CFile& f) { return f.appendFill(0xAA, 2); }},
        {"fillBytes inside", {1, 6, 6, 4, 5}, [](CFile& f) { return f.fillBytes(1, 6, 2); }},
        {"write inside keeps the length", {1, 2, 3, 9, 5},
         [](CFile& f) { const uint8_t d[] = {9}; return f.write(3, d, 1); }},
    };
    for (const Case& c : cases) {
        writeFile({1, 2, 3, 4, 5});
        CFile f;
        ASSERT_TRUE(f.open(path));
        EXPECT_TRUE(c.op(f)) << c.what;
        EXPECT_EQ(f.size(), c.expected.size()) << c.what;
        f.close();
        EXPECT_EQ(fileBytes(), c.expected) << c.what;
    }
}

TEST_F(CFileTest, ReadOnlyFilesRefuseEveryWrite) {
    writeFile({1, 2, 3});
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CFile f;
    ASSERT_TRUE(f.open(path));
    EXPECT_FALSE(f.isWritable());
    const uint8_t d[] = {9};
    EXPECT_FALSE(f.append(d, 1));
    EXPECT_FALSE(f.write(0, d, 1));
    EXPECT_FALSE(f.setSize(1));
    EXPECT_FALSE(f.insertBytes(0, d, 1));
    EXPECT_FALSE(f.fillBytes(0, 0, 1));
    EXPECT_FALSE(f.appendFill(0, 1));
    EXPECT_EQ(f.size(), 3u);
    f.close();
    EXPECT_EQ(fileBytes(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(CFileTest, TwoHandlesOnOneFileSeeEachOthersWrites) {
    writeFile({0, 0, 0, 0});
    CFile writer, reader;
    ASSERT_TRUE(writer.open(path));
    ASSERT_TRUE(reader.open(path));
    const uint8_t d[] = {5, 6};
    // The writer is not closed before the read, so written bytes may not wait in a buffer of its
    // own.
    ASSERT_TRUE(writer.write(1, d, 2));
    uint8_t got[2] = {};
    ASSERT_TRUE(reader.read(1, got, 2));
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(got[1], 6);
}

class CFileFaultTest : public CFileTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        // Runs even when an ASSERT ends the test early; otherwise the shared fault would break
        // writes in later tests.
        CFile::setWriteFault(nullptr);
        CFileTest::TearDown();
    }
    void failAfter(uint64_t bytes) {
        testsupport::FailWritesAfter(bytes, GetParam());
    }
};

TEST_P(CFileFaultTest, FailedWritesReportTheErrorAndLeaveTheLengthAlone) {
    writeFile({1, 2, 3, 4, 5});
    CFile f;
    ASSERT_TRUE(f.open(path));
    const uint8_t data[8] = {9, 9, 9, 9, 9, 9, 9, 9};

    failAfter(0);
    EXPECT_FALSE(f.write(0, data, 3));
    EXPECT_EQ(f.lastError(), GetParam());
    EXPECT_FALSE(f.append(data, 8));
    EXPECT_FALSE(f.appendFill(0, 100));
    EXPECT_FALSE(f.insertBytes(1, data, 2));
    EXPECT_EQ(f.size(), 5u);
    EXPECT_EQ(fileBytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    // The partial write case: the disk takes some bytes of the write, then refuses.
    failAfter(3);
    // Three of the eight bytes are taken before the refusal, so the file has to end up back at 5.
    EXPECT_FALSE(f.append(data, 8));
    EXPECT_EQ(f.size(), 5u);
    EXPECT_EQ(fileBytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    // An error does not stick to the handle: it writes again once the disk does, giving 5 + 2
    // bytes.
    CFile::setWriteFault(nullptr);
    EXPECT_TRUE(f.append(data, 2));
    EXPECT_EQ(f.size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(Errors, CFileFaultTest, ::testing::Values(ENOSPC, EFBIG, EIO));

TEST(WriteErrorText, NamesTheCommonCausesInPlainWords) {
    EXPECT_EQ(WriteErrorText(ENOSPC), "the disk is full");
    EXPECT_EQ(WriteErrorText(EFBIG), "the file would exceed the size limit");
    // EIO gets the system's own text, compared through strerror because the wording depends on the
    // C library.
    EXPECT_EQ(WriteErrorText(EIO), std::strerror(EIO));
}

}  // namespace
