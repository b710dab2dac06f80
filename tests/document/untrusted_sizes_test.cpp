// Sizes at and beyond what a record holds: the largest face there is goes through save, reopen
// and the real load; size fields that claim more than the file holds allocate nothing of that
// size; an older-format face beyond the 16 MiB record is refused before anything is copied; a
// bzip2 record that yields fewer bytes than its face needs is a failed face.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "codec/bz2.h"
#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "document/document.h"
#include "io/load_queue.h"
#include "list/face_memory.h"
#include "list/messages.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;

// ThreadSanitizer's runtime brings its own operator new, which cannot be replaced; that build
// runs the tests without the allocation check.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PELMORA_NO_NEW_REPLACEMENT 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define PELMORA_NO_NEW_REPLACEMENT 1
#endif

namespace {
// The largest single allocation while `watching` is set, through every operator new of this
// program (replaced below).
std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};

[[maybe_unused]] void* Allocate(size_t n) {
    if (watching.load(std::memory_order_relaxed)) {
        size_t seen = largest.load(std::memory_order_relaxed);
        while (n > seen && !largest.compare_exchange_weak(seen, n)) {
        }
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

#ifndef PELMORA_NO_NEW_REPLACEMENT
void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
constexpr bool AllocationsWatched = true;
#else
constexpr bool AllocationsWatched = false;
#endif

namespace {

class UntrustedSizesTest : public ::testing::Test {
protected:
    void SetUp() override { ClearRecordedMessages(); }
    void TearDown() override { ClearRecordedMessages(); }

    // Opens the archive (dropping the one open before) and runs the whole load; the largest
    // allocation made meanwhile.
    size_t OpenAndLoad(const std::string& path) {
        document.archiveFileName = path;
        largest = 0;
        watching = true;
        if (Reopen(document) == ReopenResult::Loading) FinishLoad(document);
        watching = false;
        return largest;
    }

    TempDir dir;
    CDocument document;
};

Bytes Name(const char* name) {
    Bytes b(name, name + std::strlen(name));
    b.resize(8, ' ');
    return b;
}

Bytes SmallRecord() {
    SFace face;
    face.image = new CImage(4, 4, 3);
    for (uint64_t i = 0; i < face.image->byteSize(); ++i) face.image->data[i] = uint8_t(i);
    EXPECT_TRUE(PackFace(face, CompressionMode::None));
    Bytes record(face.packed, face.packed + face.packedSize);
    delete face.image;
    ReleaseFaceBytes(face.packed);
    return record;
}

// A chunk header whose size field says `claimed` while only `data` follows.
Bytes Claiming(const char* id, uint32_t claimed, const Bytes& data) {
    Bytes b(id, id + 4);
    AppendU32(b, claimed);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST_F(UntrustedSizesTest, TheLargestFaceGoesThroughSaveReopenAndLoad) {
    CTexFolder root;
    CTexture* t = root.textures.findOrCreate("big");
    CImage* image = new CImage(2048, 2048, 4);
    ASSERT_EQ(image->byteSize(), uint64_t(PayloadCapacity));
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t(i * 7 + i / 4099);
    SFace* face = t->appendFace(image);
    ASSERT_TRUE(PackFace(*face, CompressionMode::None));
    ASSERT_EQ(face->packedSize, FaceHeaderSize + PayloadCapacity);
    const std::string path = dir.file("big.plq");
    ASSERT_TRUE(WriteArchiveFile(path, root, "").saved);

    document.archiveFileName = path;
    ASSERT_EQ(Reopen(document), ReopenResult::Loading);
    const std::vector<std::string> summary = FinishLoad(document);
    EXPECT_TRUE(summary.empty());
    const CTexture* back = document.rootFolder.textures.find("big");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->faceCount, 1);
    const SFace& loaded = back->faces[0];
    ASSERT_NE(loaded.image, nullptr);
    ASSERT_EQ(loaded.image->byteSize(), image->byteSize());
    EXPECT_EQ(std::memcmp(loaded.image->data, image->data, image->byteSize()), 0);
    ASSERT_EQ(loaded.packedSize, face->packedSize);
    EXPECT_EQ(std::memcmp(loaded.packed, face->packed, face->packedSize), 0);
}

TEST_F(UntrustedSizesTest, SizeFieldsBeyondTheFileAllocateNothingThatLarge) {
    const Bytes record = SmallRecord();
    struct SCase {
        const char* name;
        Bytes chunks;  // after "VERS"
        uint32_t version;
    };
    const SCase cases[] = {
        {"content", Claiming("CONT", 0xFFFFFFF0u, Bytes(10, 'x')), 259},
        {"current face", Concat({Chunk("CONT", std::string()), Chunk("ID  ", Name("t")), Chunk("FACE", record),
                                 Claiming("FACE", 0xFFFFFFF0u, record)}),
         259},
        {"older face", Concat({Chunk("ID  ", Name("t")), Claiming("FACE", 0xFFFFFFF0u, Bytes{2, 3, 0, 1, 2, 3})}), 258},
        {"name", Concat({Claiming("ID  ", 0xFFFFFFF0u, Name("t"))}), 259},
        {"folder list", Concat({Chunk("FLDR", Name("f")), Claiming("LIST", 0xFFFFFFF0u, Chunk("ID  ", Name("t")))}),
         259},
    };
    for (const SCase& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".plq");
        // The root itself claims the most a size field can say.
        WriteBytes(path, Claiming("RIFF", 0xFFFFFFFFu, Concat({Version(c.version), c.chunks})));
        const size_t peak = OpenAndLoad(path);
        if (AllocationsWatched) {
            EXPECT_LT(peak, size_t(1) << 20) << c.name;
        }
    }
    // The whole record before the claiming one still loads; the claiming one is dropped.
    OpenAndLoad(dir.file("current face.plq"));
    const CTexture* t = document.rootFolder.textures.find("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->faceCount, 1);
    EXPECT_EQ(document.contentText, "");
    OpenAndLoad(dir.file("content.plq"));
    EXPECT_EQ(document.contentText, std::string(10, 'x'));
}

TEST_F(UntrustedSizesTest, OlderFaceBeyondTheRecordIsRefusedBeforeAnyCopy) {
    // Side 2048, 4 bytes per pixel, raw: its pixels fill 16 MiB exactly, but the chunk carries
    // one payload byte more than a record can hold.
    Bytes big = {11, 4, 0};
    big.resize(3 + PayloadCapacity + 1, 0x5A);
    const Bytes small = {1, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::string path = dir.file("older.plq");
    WriteBytes(path, Riff(Concat({Version(258), Chunk("CONT", std::string()), Chunk("ID  ", Name("t")),
                                  Chunk("FACE", big), Chunk("FACE", small)})));
    const size_t peak = OpenAndLoad(path);
    if (AllocationsWatched) {
        EXPECT_LT(peak, size_t(PayloadCapacity)) << "the oversized payload was copied";
    }
    const CTexture* t = document.rootFolder.textures.find("t");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->faceCount, 1);
    EXPECT_EQ(t->faces[0].image->width, 2u);
    EXPECT_EQ(document.loadState.malformedFaces, 1u);
}

TEST_F(UntrustedSizesTest, Bz2DataShorterThanTheFaceIsAFailedFace) {
    // A whole bzip2 stream of 1000 bytes behind a header of 32 x 32 x 3 (3072 bytes).
    Bytes raw(1000, 0x33), packed(2000);
    uint32_t length = uint32_t(packed.size());
    ASSERT_NE(Bz2Compress(raw.data(), uint32_t(raw.size()), packed.data(), length), 0xFFFFFFFFu);
    packed.resize(length);
    Bytes record = {0, 0, 0, 0, 5, 5, 3, MethodBz2};
    record.insert(record.end(), packed.begin(), packed.end());
    const uint32_t crc = Crc32(record.data() + 4, uint32_t(record.size() - 4));
    for (int i = 0; i < 4; ++i) record[i] = uint8_t(crc >> (8 * i));
    // The same stream in the older format, where no CRC guards it.
    Bytes older = {5, 3, MethodBz2};
    older.insert(older.end(), packed.begin(), packed.end());
    const Bytes good = SmallRecord();
    const Bytes goodOlder = {2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                             23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
                             46, 47, 48};
    struct SCase {
        uint32_t version;
        Bytes shortFace, goodFace;
    };
    for (const SCase& c : {SCase{259, record, good}, SCase{258, older, goodOlder}}) {
        const std::string path = dir.file("short" + std::to_string(c.version) + ".plq");
        WriteBytes(path, Riff(Concat({Version(c.version), Chunk("CONT", std::string()), Chunk("ID  ", Name("t")),
                                      Chunk("FACE", c.shortFace), Chunk("FACE", c.goodFace)})));
        OpenAndLoad(path);
        const CTexture* t = document.rootFolder.textures.find("t");
        ASSERT_NE(t, nullptr) << c.version;
        ASSERT_EQ(t->faceCount, 1) << c.version << ": the short face was kept";
        EXPECT_EQ(t->faces[0].image->width, 4u) << c.version;
    }
}

}  // namespace
