#include "io/riff_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "list/byte_reader.h"

namespace {

class RiffFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        path = "/tmp/pelmora_riff_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".plq";
    }
    void TearDown() override {
        riff.close();
        std::remove(path.c_str());
    }

    std::vector<uint8_t> FileBytes() const {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void WriteBytes(const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    uint32_t SizeAt(size_t headerPosition) const { return GetU32le(FileBytes().data() + headerPosition + 4); }

    std::string path;
    CRiffFile riff;
};

std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(id, id + 4);
    out.resize(8);
    PutU32le(out.data() + 4, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2) out.push_back(0);
    return out;
}

std::vector<uint8_t> Root(const std::vector<uint8_t>& content, uint32_t declared = 0xFFFFFFFF) {
    auto out = Chunk("RIFF", content);
    if (declared != 0xFFFFFFFF) PutU32le(out.data() + 4, declared);
    return out;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string IdText(uint32_t id) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[i] = char(id >> (8 * i));
    return s;
}

// Walks every level, descending into each list, and returns the identifiers met with "[" and
// "]" around list contents. Fails the test if a chunk's data position lies outside the file or
// the walk visits more chunks than the file could hold.
std::string Walk(CRiffFile& riff, int budget = 100000) {
    std::string out;
    if (!riff.first()) return out;
    do {
        if (--budget < 0) {
            ADD_FAILURE() << "walk does not end";
            return out;
        }
        EXPECT_LE(riff.currentPosition(), riff.size());
        out += IdText(riff.currentChunk().id);
        if ((riff.is("LIST") || riff.is("RIFF")) && riff.enter()) {
            out += "[" + Walk(riff, budget) + "]";
            EXPECT_TRUE(riff.dropBack());
        }
    } while (riff.nextChunk());
    return out;
}

}  // namespace

TEST_F(RiffFileTest, CreateThenOneChunk) {
    ASSERT_TRUE(riff.create(path));
    EXPECT_EQ(FileBytes(), (std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0}));
    const uint8_t version[4] = {3, 1, 0, 0};
    ASSERT_TRUE(riff.addChunk("VERS", version, 4));
    EXPECT_EQ(FileBytes(), (std::vector<uint8_t>{'R', 'I', 'F', 'F', 12, 0, 0, 0, 'V', 'E', 'R', 'S', 4, 0, 0, 0, 3, 1, 0, 0}));
    const SChunk c = riff.currentChunk();
    EXPECT_EQ(c.id, RiffId("VERS"));
    EXPECT_EQ(c.dataSize, 4u);
    EXPECT_EQ(c.dataPosition, 16u);
    EXPECT_EQ(c.index, -1);
}

TEST_F(RiffFileTest, OddChunkIsPaddedAndEveryEnclosingSizeGrows) {
    ASSERT_TRUE(riff.create(path));
    ASSERT_TRUE(riff.addChunk("LIST", nullptr, 0));
    ASSERT_TRUE(riff.enter());
    ASSERT_TRUE(riff.addChunk("LIST", nullptr, 0));
    ASSERT_TRUE(riff.enter());
    const uint8_t three[3] = {7, 8, 9};
    ASSERT_TRUE(riff.addChunk("ABC ", three, 3));
    const auto bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 8u + 8 + 8 + 12);
    EXPECT_EQ(SizeAt(0), 28u);   // 8 + 8 + 12
    EXPECT_EQ(SizeAt(8), 20u);   // 8 + 12
    EXPECT_EQ(SizeAt(16), 12u);  // header, data, pad
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.end()),
              (std::vector<uint8_t>{'A', 'B', 'C', ' ', 3, 0, 0, 0, 7, 8, 9, 0}));  // pad byte last
}

TEST_F(RiffFileTest, NestedListSizesAndCurrentAfterDropBack) {
    ASSERT_TRUE(riff.create(path));
    const uint8_t name[8] = {'w', 'a', 'l', 'l', 's', ' ', ' ', ' '};
    ASSERT_TRUE(riff.addChunk("FLDR", name, 8));
    const uint32_t rootBefore = SizeAt(0);
    ASSERT_TRUE(riff.addChunk("LIST", nullptr, 0));
    ASSERT_TRUE(riff.enter());
    ASSERT_TRUE(riff.addChunk("ID  ", name, 8));
    ASSERT_TRUE(riff.dropBack());
    EXPECT_EQ(SizeAt(24), 16u);  // the LIST
    EXPECT_EQ(SizeAt(0), rootBefore + 8 + 16);
    EXPECT_EQ(SizeAt(0), 16u + 16 + 8);  // FLDR, LIST header, its chunk
    EXPECT_TRUE(riff.is("LIST"));
    EXPECT_EQ(riff.currentSize(), 16u);
    EXPECT_EQ(riff.currentPosition(), 32u);
    EXPECT_FALSE(riff.dropBack());  // the root cannot be left
}

// The chunk sequence of a small archive: VERS (4), CONT (2), "ID  " (8), FACE (100),
// FACE (77 + pad), FLDR (8), LIST (74: "ID  " (8), FACE (50)); root size 330, file 338 bytes.
TEST_F(RiffFileTest, ArchiveShapedFileSizesAndWalk) {
    ASSERT_TRUE(riff.create(path));
    std::vector<uint8_t> data(100, 0xAB);
    riff.addChunk("VERS", data.data(), 4);
    riff.addChunk("CONT", "hi", 2);
    riff.addChunk("ID  ", "brick   ", 8);
    riff.addChunk("FACE", data.data(), 100);
    riff.addChunk("FACE", data.data(), 77);
    riff.addChunk("FLDR", "walls   ", 8);
    riff.addChunk("LIST", nullptr, 0);
    riff.enter();
    riff.addChunk("ID  ", "w1      ", 8);
    riff.addChunk("FACE", data.data(), 50);
    riff.dropBack();
    EXPECT_EQ(riff.currentSize(), 74u);
    riff.close();
    const auto bytes = FileBytes();
    EXPECT_EQ(bytes.size(), 338u);
    EXPECT_EQ(GetU32le(bytes.data() + 4), 330u);

    ASSERT_TRUE(riff.open(path));
    EXPECT_FALSE(riff.hasFormType());
    EXPECT_EQ(Walk(riff), "VERSCONTID  FACEFACEFLDRLIST[ID  FACE]");
    ASSERT_TRUE(riff.first());
    ASSERT_TRUE(riff.findChunk("FACE"));
    EXPECT_EQ(riff.currentChunk().index, 3);
    ASSERT_TRUE(riff.nextChunk());
    EXPECT_EQ(riff.currentSize(), 77u);
    std::vector<uint8_t> got(77);
    EXPECT_EQ(riff.get(got.data()), 77u);
    EXPECT_EQ(got, std::vector<uint8_t>(77, 0xAB));
}

TEST_F(RiffFileTest, FormTypeIsRecognisedAndSkipped) {
    WriteBytes(Root(Concat({{'P', 'L', 'Q', '1'}, Chunk("VERS", {1, 0, 0, 0}), Chunk("CONT", {'x'})})));
    ASSERT_TRUE(riff.open(path));
    EXPECT_TRUE(riff.hasFormType());
    EXPECT_EQ(riff.formType(), RiffId("PLQ1"));
    EXPECT_TRUE(riff.is("VERS"));
    EXPECT_EQ(riff.currentPosition(), 20u);
    EXPECT_EQ(Walk(riff), "VERSCONT");

    // Appending keeps the root's header at 0 and counts the form type in its size.
    ASSERT_TRUE(riff.addChunk("TAIL", "ab", 2));
    riff.close();
    const auto bytes = FileBytes();
    EXPECT_EQ(GetU32le(bytes.data() + 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "PLQ1");
    ASSERT_TRUE(riff.open(path));
    EXPECT_EQ(Walk(riff), "VERSCONTTAIL");
}

TEST_F(RiffFileTest, OwnFilesStartTheirChunksAtEight) {
    // Bytes 12 to 15 are the first chunk's size (4 for VERS), which is no form type.
    WriteBytes(Root(Concat({Chunk("VERS", {3, 1, 0, 0})})));
    ASSERT_TRUE(riff.open(path));
    EXPECT_FALSE(riff.hasFormType());
    EXPECT_TRUE(riff.is("VERS"));
    EXPECT_EQ(riff.currentPosition(), 16u);
}

TEST_F(RiffFileTest, EmptyListEntersButHasNoFirstChunk) {
    WriteBytes(Root(Concat({Chunk("LIST", {}), Chunk("VERS", {1, 2, 3, 4})})));
    ASSERT_TRUE(riff.open(path));
    ASSERT_TRUE(riff.is("LIST"));
    EXPECT_TRUE(riff.enter());
    EXPECT_FALSE(riff.first());
    EXPECT_TRUE(riff.dropBack());
    EXPECT_TRUE(riff.nextChunk());
    EXPECT_TRUE(riff.is("VERS"));
    EXPECT_FALSE(riff.enter());  // not a list
}

TEST_F(RiffFileTest, FindChunkSearchesFromTheStartAndRestoresOnFailure) {
    WriteBytes(Root(Concat({Chunk("CONT", {'a'}), Chunk("VERS", {1, 2, 3, 4}), Chunk("ID  ", {})})));
    ASSERT_TRUE(riff.open(path));
    ASSERT_TRUE(riff.findChunk("VERS"));
    EXPECT_TRUE(riff.findChunk("CONT"));  // stands before VERS
    EXPECT_EQ(riff.currentPosition(), 16u);
    ASSERT_TRUE(riff.findChunk("VERS"));
    EXPECT_FALSE(riff.findChunk("NORM"));
    EXPECT_TRUE(riff.is("VERS"));
    EXPECT_EQ(riff.currentChunk().index, 1);
}

TEST_F(RiffFileTest, GetWithALimitReturnsTheFullSize) {
    WriteBytes(Root(Chunk("DATA", {1, 2, 3, 4, 5, 6, 7, 8, 9})));
    ASSERT_TRUE(riff.open(path));
    uint8_t buffer[10] = {};
    EXPECT_EQ(riff.get(buffer, 8), 9u);
    EXPECT_EQ(buffer[7], 8);
    EXPECT_EQ(buffer[8], 0);  // not read
    EXPECT_EQ(riff.readableSize(), 9u);
}

// Size fields that lie: every walk ends, stays inside the file, and sees what fits.
TEST_F(RiffFileTest, WalksOfLyingFilesEndInsideTheFile) {
    auto hugeChunk = Chunk("FACE", {1, 2, 3, 4});
    PutU32le(hugeChunk.data() + 4, 0xFFFFFFF0u);
    auto hugeList = Chunk("LIST", Chunk("ID  ", {}));
    PutU32le(hugeList.data() + 4, 0xFFFFFFFFu);
    auto wrapping = Chunk("FACE", {});
    PutU32le(wrapping.data() + 4, 0xFFFFFFF8u);  // position + size wraps in 32 bits

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* walk;
    } table[] = {
        {"root larger than the file", Root(Chunk("VERS", {1, 2, 3, 4}), 0xFFFFFFFFu), "VERS"},
        {"chunk larger than the file", Root(Concat({Chunk("VERS", {1, 2, 3, 4}), hugeChunk})), "VERSFACE"},
        {"list larger than the file", Root(Concat({hugeList})), "LIST[ID  ]"},
        {"size wrapping around", Root(Concat({Chunk("VERS", {}), wrapping, Chunk("CONT", {})})), "VERSFACE"},
        {"header cut short", Concat({Root(Chunk("VERS", {1, 2, 3, 4}), 100), {'C', 'O', 'N'}}), "VERS"},
        {"root size below a header", Root(Chunk("VERS", {1, 2, 3, 4}), 4), ""},
        {"shorter than a header", {'R', 'I', 'F'}, ""},
        {"empty file", {}, ""},
    };
    for (const auto& row : table) {
        WriteBytes(row.bytes);
        ASSERT_TRUE(riff.open(path)) << row.name;
        EXPECT_EQ(Walk(riff), row.walk) << row.name;
        riff.close();
    }
}

TEST_F(RiffFileTest, DeepNestingStopsAtTheStackLimit) {
    std::vector<uint8_t> inner = Chunk("LEAF", {});
    for (int i = 0; i < 300; ++i) inner = Chunk("LIST", inner);
    WriteBytes(Root(inner));
    ASSERT_TRUE(riff.open(path));
    uint32_t entered = 0;
    while (riff.is("LIST") && riff.enter() && riff.first()) ++entered;
    EXPECT_EQ(entered, CRiffFile::MaxDepth - 1);  // the root takes one place
    EXPECT_EQ(riff.listDepth(), CRiffFile::MaxDepth);
    while (riff.dropBack()) {
    }
    EXPECT_EQ(riff.listDepth(), 1u);
}

TEST_F(RiffFileTest, RandomBytesAreWalkedWithoutHarm) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> bytes(8 + rng() % 300);
        for (auto& b : bytes) b = uint8_t(rng() % 4 == 0 ? "LISTRIFF"[rng() % 8] : rng() % 64);
        std::memcpy(bytes.data(), round % 2 ? "RIFF" : "LIST", 4);
        WriteBytes(bytes);
        ASSERT_TRUE(riff.open(path));
        Walk(riff, 1000);
        riff.close();
    }
}

TEST_F(RiffFileTest, AddChunkRefusesAListThatClaimsMoreThanTheFile) {
    WriteBytes(Root(Chunk("VERS", {1, 2, 3, 4}), 1000));
    ASSERT_TRUE(riff.open(path));
    EXPECT_FALSE(riff.addChunk("CONT", "x", 1));
    EXPECT_EQ(FileBytes().size(), 20u);
}

namespace {
// Every chunk header the walk meets, at every level, entering each list once it is met.
uint64_t CountChunks(CRiffFile& riff) {
    uint64_t seen = 0;
    if (!riff.first()) return 0;
    do {
        ++seen;
        if (riff.enter()) {
            seen += CountChunks(riff);
            EXPECT_TRUE(riff.dropBack());
        }
    } while (riff.nextChunk());
    return seen;
}
}  // namespace

// A list whose size field reaches past the end of the list around it ends with that list: its
// walk never meets its parent's later chunks, which the parent's own walk meets again.
TEST_F(RiffFileTest, ListsReachingPastTheirParentEndWithIt) {
    // Found by fuzzing: the innermost of three lists claims 268 bytes inside a list of 20.
    const std::string found = std::string(PELMORA_TEST_SOURCE) +
                              "/../fuzz/corpus/regressions/chunk_walker/nested_list_past_its_parent.riff";
    std::ifstream in(found, std::ios::binary);
    ASSERT_TRUE(in) << found;
    WriteBytes({std::istreambuf_iterator<char>(in), {}});
    ASSERT_TRUE(riff.open(path));
    EXPECT_EQ(Walk(riff), "LIST[LIST[LIST[DATA]]]ODD LIST[LIST[LIST[DATA]]]");
    riff.close();

    // 200 lists in a row, each claiming just the header of the next: every list's walk would
    // run on into its parent's later lists, and the root's walk over them all again.
    std::vector<uint8_t> chain;
    for (int i = 0; i < 200; ++i) {
        const std::vector<uint8_t> header = {'L', 'I', 'S', 'T', 8, 0, 0, 0};
        chain.insert(chain.end(), header.begin(), header.end());
    }
    WriteBytes(Root(chain));
    ASSERT_TRUE(riff.open(path));
    EXPECT_LE(CountChunks(riff), 200u);
    riff.close();
}

// Small reads come from a window of the file read at once; a change made through the object
// (a chunk added, bytes rewritten, the file cut) must never leave that window's old bytes to be
// read again.
TEST_F(RiffFileTest, ReadsAfterOwnChangesSeeTheNewBytes) {
    WriteBytes(Root(Concat({Chunk("NAME", {'a', 'b', 'c', 'd'}), Chunk("DATA", {1, 2})})));
    ASSERT_TRUE(riff.open(path));
    ASSERT_TRUE(riff.first());
    char name[4] = {};
    riff.get(name, 4);
    EXPECT_EQ(std::string(name, 4), "abcd");

    ASSERT_TRUE(riff.write(riff.currentPosition(), "wxyz", 4));
    riff.get(name, 4);
    EXPECT_EQ(std::string(name, 4), "wxyz");

    ASSERT_TRUE(riff.addChunk("MORE", "new!", 4));
    EXPECT_EQ(Walk(riff), "NAMEDATAMORE");
    ASSERT_TRUE(riff.findChunk("MORE"));
    riff.get(name, 4);
    EXPECT_EQ(std::string(name, 4), "new!");

    // Cut inside the last chunk: its data is no longer read from the window.
    const uint32_t more = riff.currentPosition();
    ASSERT_TRUE(riff.setSize(more + 2));
    char tail[4] = {'-', '-', '-', '-'};
    riff.get(tail, 4);
    EXPECT_EQ(std::string(tail, 4), "ne--");
}
