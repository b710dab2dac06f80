/*
 * Checks reading and writing of archive files down to single bytes, mostly with chunk sequences
 * built by hand. In the reading tests a byte vector goes to a temporary file, Reopen walks its
 * chunks and queues the faces, and FinishLoad or repeated LoadStep calls then decode them; images
 * and summary messages can be checked once that has ended. The saving tests fill
 * document.rootFolder, call SaveArchive and inspect the bytes on disk. Messages shown during a
 * load land in a recorder that outlives a single test, so the fixture clears it first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "document/document.h"
#include "model/names.h"
#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "io/load_queue.h"
#include "io/archive_format.h"
#include "list/face_memory.h"
#include "list/messages.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// Googletest builds a new fixture object for each test, so the document, the directory and the
// path carry nothing over from the test before.
class ArchiveTest : public ::testing::Test {
protected:
    // SectorFaultsAreShownButKeepTheFace looks at recorded message 0, which could be a leftover of
    // an earlier test without this.
    void SetUp() override { ClearRecordedMessages(); }

    // Opens `bytes` as an archive file and runs the whole load; returns the summary messages.
    std::vector<std::string> load(const Bytes& bytes, ReopenResult expected = ReopenResult::Loading) {
        WriteBytes(path, bytes);
        document.archiveFileName = path;
        // This has to be EXPECT_EQ: the ASSERT macros return without a value and do not compile in
        // a function that returns one. A mismatch therefore does not stop the helper, and
        // FinishLoad runs after a refused reopen too.
        EXPECT_EQ(Reopen(document), expected);
        return FinishLoad(document);
    }

    CDocument document;
    TempDir dir;
    // The initializer calls dir.file, and members are initialized in the order of declaration, so
    // dir must stay above path.
    std::string path = dir.file("a.plq");
};

// A face record of exactly `size` bytes whose contents do not matter to the writer.
void SetFakeRecord(SFace& face, uint32_t size, uint8_t fill) {
    auto* record = new uint8_t[size];
    std::memset(record, fill, size);
    // The buffer is handed over to the face and is not freed here.
    face.setPacked(record, size);
}

// Fills the image with a repeatable pattern in which the seed shifts every byte, so faces made
// with different seeds differ. The sum is cut to 8 bits: byte 40 with seed 0 is 280 + 0 + 3 = 283,
// stored as 27. The caller owns the image until a face takes it.
CImage* Pattern(uint32_t w, uint32_t h, uint8_t channels, uint8_t seed) {
    auto* img = new CImage(w, h, channels);
    for (uint64_t i = 0; i < img->byteSize(); ++i) img->data[i] = uint8_t(i * 7 + seed + (i / 13));
    return img;
}

// A current-format record of a patterned face, packed with `mode`.
Bytes Record(uint32_t side, uint8_t channels, CompressionMode mode, uint8_t seed = 1, bool normal = false) {
    SFace face;
    face.image = Pattern(side, side, channels, seed);
    face.image->normalMap = normal;
    EXPECT_TRUE(PackFace(face, mode));
    Bytes b(face.packed, face.packed + face.packedSize);
    // The bytes were copied into b above, so the local face's image and record can go; both are
    // released by hand, the record through ReleaseFaceBytes.
    delete face.image;
    ReleaseFaceBytes(face.packed);
    return b;
}

// Makes a deliberately altered record pass the checksum again, so that a test reaches the
// decoder's own checks instead of stopping at a CRC mismatch. The checksum covers everything after
// the first four bytes and is stored in those four, lowest byte first.
void FixCrc(Bytes& record) {
    const uint32_t crc = Crc32(record.data() + 4, record.size() - 4);
    for (int i = 0; i < 4; ++i) record[i] = uint8_t(crc >> (8 * i));
}

// Pins the layout with records of known size. Each chunk is an 8-byte header plus its data, padded
// to an even length, so the offsets below follow from the sizes: the 77-byte FACE at 154 has its
// data at 162 to 238, a pad byte at 239, and the next chunk starts at 240.
TEST_F(ArchiveTest, WritesTheDocumentedByteLayout) {
    document.contentText = "hi";
    CTexture* brick = document.rootFolder.textures.findOrCreate("brick");
    SetFakeRecord(*brick->appendFace(new CImage(1, 1, 1)), 100, 0xA1);
    SetFakeRecord(*brick->appendFace(new CImage(1, 1, 1)), 77, 0xB2);
    CTexture* w1 = document.rootFolder.findOrCreate("walls")->textures.findOrCreate("w1");
    SetFakeRecord(*w1->appendFace(new CImage(1, 1, 1)), 50, 0xC3);

    document.archiveFileName = path;
    ASSERT_TRUE(SaveArchive(document).saved);
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), 338u);
    // The RIFF size leaves out its own 8-byte header: 338 - 8 = 330.
    EXPECT_EQ(U32At(file, 4), 330u);

    struct Expected {
        size_t offset;
        const char* id;
        uint32_t size;
    };
    // The size in a header excludes the pad byte, hence 77 and not 78. The LIST holds an ID chunk
    // of 16 bytes and a FACE of 8 + 50, which makes 74; its first inner chunk follows the header
    // directly at 264, with no list type in between.
    const Expected chunks[] = {
        {8, "VERS", 4},    {20, "CONT", 2},   {30, "ID  ", 8},   {46, "FACE", 100}, {154, "FACE", 77},
        {240, "FLDR", 8},  {256, "LIST", 74}, {264, "ID  ", 8},  {280, "FACE", 50},
    };
    for (const Expected& c : chunks) {
        EXPECT_EQ(std::string(file.begin() + c.offset, file.begin() + c.offset + 4), c.id) << c.offset;
        EXPECT_EQ(U32At(file, c.offset + 4), c.size) << c.id << " at " << c.offset;
    }
    EXPECT_EQ(U32At(file, 16), 259u);
    // Names are filled up with blanks to 8 bytes, for textures as for folders.
    EXPECT_EQ(std::string(file.begin() + 38, file.begin() + 46), "brick   ");
    EXPECT_EQ(file[162 + 77], 0);  // the pad byte of the odd FACE
    EXPECT_EQ(std::string(file.begin() + 248, file.begin() + 256), "walls   ");
    EXPECT_FALSE(document.archiveModified);
}

TEST_F(ArchiveTest, SaveThenReadReproducesEveryRecord) {
    document.contentText = "a content text";
    CTexture* a = document.rootFolder.textures.findOrCreate("a");
    const CompressionMode modes[] = {CompressionMode::None, CompressionMode::BZ2, CompressionMode::Sector,
                                     CompressionMode::Auto};
    uint8_t seed = 0;
    for (CompressionMode m : modes) {
        // The running seed also picks the channel count, giving 1, 2, 3 and 4 channels over the
        // four modes. The normal map falls on seed 2, the face with three channels, which is the
        // one checked as faces[2] after the load.
        SFace* f = a->appendFace(Pattern(64, 64, uint8_t(1 + seed % 4), seed));
        f->image->normalMap = seed == 2;
        ++seed;
        ASSERT_TRUE(PackFace(*f, m));
    }
    CTexFolder* deep = document.rootFolder.findOrCreate("x")->findOrCreate("y");
    PackFace(*deep->textures.findOrCreate("z")->appendFace(Pattern(128, 32, 3, 9)), CompressionMode::BZ2);
    // A folder without textures or subfolders must survive the round trip as well.
    document.rootFolder.findOrCreate("empty");

    std::vector<Bytes> before;
    // The records are copied because clearing the folder tree below would leave pointers into it
    // dangling.
    for (uint32_t i = 0; i < a->faceCount; ++i) before.emplace_back(a->faces[i].packed, a->faces[i].packed + a->faces[i].packedSize);
    document.archiveFileName = path;
    ASSERT_TRUE(SaveArchive(document).saved);
    const Bytes firstFile = ReadBytes(path);

    // With the tree emptied first, whatever is found afterwards must have come from the file.
    document.rootFolder.clear();
    EXPECT_TRUE(load(firstFile).empty());
    EXPECT_EQ(document.contentText, "a content text");
    CTexture* back = document.rootFolder.textures.find("a");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->faceCount, 4);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Bytes(back->faces[i].packed, back->faces[i].packed + back->faces[i].packedSize), before[i]) << i;
        ASSERT_NE(back->faces[i].image, nullptr);
    }
    EXPECT_TRUE(back->faces[2].image->normalMap);
    // The lookup takes a path with the leading root as well as one without it; the check of z
    // below uses the short form.
    ASSERT_NE(FindFolderByPath(&document.rootFolder, "root\\x\\y"), nullptr);
    EXPECT_NE(FindFolderByPath(&document.rootFolder, "root\\empty"), nullptr);
    EXPECT_EQ(FindFolderByPath(&document.rootFolder, "x\\y")->textures.find("z")->faces[0].image->width, 128u);

    // A second save of what was read gives the same file, byte for byte.
    ASSERT_TRUE(SaveArchive(document).saved);
    EXPECT_EQ(ReadBytes(path), firstFile);
}

// A second texture chunk with a name already taken does not merge into the first one. Its name
// counts on from tex1 to tex2, and the faces that follow go to the new texture; the channel count
// of 3 shows that the records were not mixed up.
TEST_F(ArchiveTest, DuplicateNamesAdvanceAndKeepTheirOwnFaces) {
    const Bytes r1 = Record(64, 1, CompressionMode::None, 1), r2 = Record(64, 3, CompressionMode::None, 2);
    load(Riff(Concat({Version(259), Chunk("CONT", ""), Chunk("ID  ", "tex1    "), Chunk("FACE", r1),
                      Chunk("ID  ", "tex1    "), Chunk("FACE", r2), Chunk("FACE", r2)})));
    CTexture* t1 = document.rootFolder.textures.find("tex1");
    CTexture* t2 = document.rootFolder.textures.find("tex2");
    ASSERT_TRUE(t1 && t2);
    EXPECT_EQ(t1->faceCount, 1);
    EXPECT_EQ(t2->faceCount, 2);
    EXPECT_EQ(t2->faces[0].image->channels, 3);
}

TEST_F(ArchiveTest, ReaderIgnoresStrayFacesListsAndUnknownChunks) {
    const Bytes r = Record(64, 1, CompressionMode::None);
    // The first FACE has no texture before it, and the first LIST has no FLDR before it, so
    // neither may leave anything in the tree. The blanks in front of ab are dropped from the name,
    // which is why it is found as "ab" below.
    load(Riff(Concat({Version(259), Chunk("FACE", r), Chunk("LIST", Chunk("ID  ", "lost    ")), Chunk("JUNK", "xyz"),
                      Chunk("ID  ", "  ab    "), Chunk("FACE", r), Chunk("FLDR", "sub     "),
                      Chunk("LIST", Concat({Chunk("ID  ", "inner   "), Chunk("FACE", r)})), Chunk("FACE", r)})));
    EXPECT_EQ(document.rootFolder.textures.count(), 1u);
    CTexture* ab = document.rootFolder.textures.find("ab");
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->faceCount, 2);  // the FACE after the sublist still belongs to ab
    CTexFolder* sub = document.rootFolder.find("sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->markAll);
    EXPECT_NE(sub->textures.find("inner"), nullptr);
    EXPECT_EQ(ab->parent, &document.rootFolder);
}

// The walk tells its observer of exactly the faces it queues, as it queues them: not the stray
// faces before any texture nor those beyond a texture's 255th, and with the entry, face number
// and record place the queue holds.
TEST_F(ArchiveTest, TheWalkReportsEachQueuedFaceAsItQueuesIt) {
    const Bytes r = Record(64, 1, CompressionMode::None);
    Bytes chunks = Concat({Version(259), Chunk("FACE", r), Chunk("ID  ", "  ab    "), Chunk("FACE", r),
                           Chunk("FLDR", "sub     "), Chunk("LIST", Concat({Chunk("ID  ", "inner   "), Chunk("FACE", r)})),
                           Chunk("FACE", r), Chunk("ID  ", "full    ")});
    // Two more faces than a texture can keep, so the walk has to pass over the last two without
    // reporting them.
    for (int i = 0; i < 257; ++i) chunks = Concat({chunks, Chunk("FACE", r)});
    WriteBytes(path, Riff(chunks));
    document.archiveFileName = path;
    // queuedThen is the queue length at the moment of the call, which can't be recovered once the
    // walk has gone on.
    struct SFound {
        uint32_t entry, face, offset, size, queuedThen;
    };
    std::vector<SFound> found;
    EXPECT_EQ(Reopen(document, [&](uint32_t entry, uint32_t face, uint32_t offset, uint32_t size) {
                  found.push_back({entry, face, offset, size, document.loadState.loadQueue.count()});
              }),
              ReopenResult::Loading);
    ASSERT_EQ(document.loadState.loadQueue.count(), 3u);
    // In file order: ab's first face, inner's face in the sublist, ab's face after the sublist,
    // then the 255 faces "full" keeps.
    std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 0}, {1, 0}, {0, 1}};
    for (uint32_t f = 0; f < 255; ++f) expected.push_back({2, f});
    // The sizes must agree before the loop indexes both vectors: 3 faces from ab and inner plus
    // 255 from full make 258.
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        const SResource& entry = *document.loadState.loadQueue.at(found[i].entry);
        EXPECT_EQ(std::make_pair(found[i].entry, found[i].face), expected[i]) << i;
        EXPECT_EQ(found[i].offset, entry.chunkOffset[found[i].face]) << i;
        EXPECT_EQ(found[i].size, entry.chunkSize[found[i].face]) << i;
        // An entry index below the queue length at that moment means the entry was already in the
        // queue when the observer heard of it.
        EXPECT_LT(found[i].entry, found[i].queuedThen) << i;  // queued by the time it is reported
    }
    EXPECT_EQ(document.loadState.loadQueue.at(found.back().entry)->texture->name, "full");
    FinishLoad(document);
}

TEST_F(ArchiveTest, OlderVersionsReadNineByteIdsAndConvertOlderFaces) {
    // Older face format: side exponent 6 (64), 3 bytes per pixel, method 0, then raw pixels.
    Bytes pixels(64 * 64 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 251);
    Bytes older = {6, 3, 0};
    older.insert(older.end(), pixels.begin(), pixels.end());
    for (uint32_t version : {257u, 258u}) {
        SCOPED_TRACE(version);
        // Version 257 has 9-byte ids whose first byte is not part of the name, so the X must
        // vanish. Version 258 has 8-byte ids, yet its faces are still in the older format.
        const Bytes id = version == 257 ? Bytes{'X', 'n', 'o', 'r', 'm', ' ', ' ', ' ', ' '} : Bytes{'n', 'o', 'r', 'm', ' ', ' ', ' ', ' '};
        EXPECT_TRUE(load(Riff(Concat({Version(version), Chunk("ID  ", id), Chunk("NORM", older), Chunk("FACE", older)}))).empty());
        CTexture* t = document.rootFolder.textures.find("norm");
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->faceCount, 2);
        const SFace& n = t->faces[0];
        EXPECT_TRUE(n.image->normalMap);
        // The 3-byte older header is replaced by the current 8-byte one, and the raw pixels follow
        // unchanged: 8 + 12288 = 12296 bytes.
        ASSERT_EQ(n.packedSize, 8 + pixels.size());
        const SFaceHeader h = SFaceHeader::read(n.packed);
        // The older face bytes are the same in both chunks; the NORM id alone makes the first a
        // normal map, which the converted header carries as 0x80.
        EXPECT_EQ(h.flags, 0x80);
        EXPECT_EQ(h.widthLog2, 6);
        EXPECT_EQ(h.heightLog2, 6);
        EXPECT_TRUE(RecordCrcMatches(n.packed, n.packedSize));
        EXPECT_EQ(Bytes(n.image->data, n.image->data + n.image->byteSize()), pixels);
        EXPECT_FALSE(t->faces[1].image->normalMap);
    }
    // Saving writes the current format: reading it back as 259 gives the same records.
    const Bytes record(document.rootFolder.textures.find("norm")->faces[0].packed,
                       document.rootFolder.textures.find("norm")->faces[0].packed + 8 + pixels.size());
    ASSERT_TRUE(SaveArchive(document).saved);
    load(ReadBytes(path));
    EXPECT_EQ(document.archiveVersion, 259u);
    const SFace& again = document.rootFolder.textures.find("norm")->faces[0];
    EXPECT_EQ(Bytes(again.packed, again.packed + again.packedSize), record);
}

TEST_F(ArchiveTest, FailedFacesAreDroppedAndSummarised) {
    Bytes good = Record(64, 3, CompressionMode::None, 5);
    Bytes badCrc = good;
    // Byte 100 lies in the pixels, well past the 8-byte header, so the header still reads
    // correctly and the checksum is what rejects the face.
    badCrc[100] ^= 0xFF;
    Bytes badBz2 = Record(64, 3, CompressionMode::BZ2, 6);
    badBz2[8] = 'X';  // no bzip2 stream any more, but a valid CRC
    FixCrc(badBz2);
    // The header still announces 64 x 64 x 3 = 12288 bytes of pixels while 12278 remain.
    Bytes shortRaw(good.begin(), good.end() - 10);  // a raw payload shorter than its pixels
    FixCrc(shortRaw);
    // Each broken face fails for a different reason, and each reason gets its own summary. The
    // good third face has one channel, so it can be told apart from the first once it has moved
    // down. The face numbers in the summary are those from the file: the dropped face of t is
    // still called face 1 although another face now has that place.
    const std::vector<std::string> messages =
        load(Riff(Concat({Version(259), Chunk("ID  ", "t"), Chunk("FACE", good), Chunk("FACE", badCrc), Chunk("FACE", Record(64, 1, CompressionMode::None, 7)),
                          Chunk("ID  ", "u"), Chunk("FACE", badBz2), Chunk("FACE", shortRaw)})));
    CTexture* t = document.rootFolder.textures.find("t");
    ASSERT_EQ(t->faceCount, 2);
    EXPECT_EQ(t->faces[1].image->channels, 1);  // the former third face moved down
    EXPECT_EQ(document.rootFolder.textures.find("u")->faceCount, 0);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "One or more faces could not me decompressed: bz2_error: 'BZ_DATA_ERROR_MAGIC'");
    EXPECT_EQ(messages[1], "1 face(s) could not be loaded: CRC mismatch (the stored data does not match its checksum; the file is damaged)");
    // The last summary goes on to name every face that was dropped.
    EXPECT_EQ(messages[2],
              "1 face(s) failed to load: malformed face record\nt: face 1 (crc mismatch)\n"
              "u: face 0 (decompression failed)\nu: face 1 (malformed face record)");
    // One bad checksum, one broken bzip2 stream and one short payload.
    EXPECT_EQ(document.lostFaces, 3u);
}

TEST_F(ArchiveTest, SectorFaultsAreShownButKeepTheFace) {
    SFace face;  // four colours in stripes: Sector packs it well
    face.image = new CImage(64, 64, 1);
    // Dividing by 64 gives the row and by 16 the stripe, so the values are 0, 60, 120 and 180 in
    // bands of 16 rows.
    for (uint32_t i = 0; i < 64 * 64; ++i) face.image->data[i] = uint8_t((i / 64 / 16) * 60);
    ASSERT_TRUE(PackFace(face, CompressionMode::Sector));
    Bytes cut(face.packed, face.packed + face.packedSize);
    delete face.image;
    ReleaseFaceBytes(face.packed);
    // Without this check a record packed by another method would let the test go on without
    // reaching the Sector decoder.
    ASSERT_EQ(SFaceHeader::read(cut.data()).method(), MethodSector);
    cut.erase(cut.end() - 3, cut.end());  // cut the stream short
    FixCrc(cut);
    // The damage is reported through a message while loading, not through the summary, which stays
    // empty; the face counts as loaded and is kept.
    EXPECT_TRUE(load(Riff(Concat({Version(259), Chunk("ID  ", "s"), Chunk("FACE", cut)}))).empty());
    EXPECT_EQ(document.rootFolder.textures.find("s")->faceCount, 1);
    ASSERT_FALSE(RecordedMessages().empty());
    EXPECT_EQ(RecordedMessages()[0].caption, "decompression_error");
    EXPECT_EQ(RecordedMessages()[0].text, "stream range mismatch");
}

// Three textures with one face each give three steps, and the percentages are rounded down: 100 /
// 3 = 33 and 200 / 3 = 66. The step that reports 100 is not yet the finished one; a further call
// ends the load, closes the face file and hands over the request to show the content, clearing it
// in the document.
TEST_F(ArchiveTest, LoadStepsReportProgress) {
    const Bytes r = Record(64, 1, CompressionMode::None);
    WriteBytes(path, Riff(Concat({Version(259), Chunk("ID  ", "a"), Chunk("FACE", r), Chunk("ID  ", "b"),
                                  Chunk("FACE", r), Chunk("ID  ", "c"), Chunk("FACE", r)})));
    document.archiveFileName = path;
    document.showContentAfterLoad = true;
    ASSERT_EQ(Reopen(document), ReopenResult::Loading);
    std::vector<int> percents;
    SLoadStep step;
    while (!(step = LoadStep(document)).finished) percents.push_back(step.percent);
    EXPECT_EQ(percents, (std::vector<int>{33, 66, 100}));
    EXPECT_TRUE(step.showContent);
    EXPECT_FALSE(document.showContentAfterLoad);
    EXPECT_FALSE(document.faceFile.isOpen());
    EXPECT_FALSE(document.loadState.loadingFaces);
}

TEST_F(ArchiveTest, ReopenRefusesNewVersionsAndEmptyArchives) {
    // 260 is one above the current version. The archive has a valid face, so the version alone is
    // the reason for the refusal, and no texture may reach the tree.
    load(Riff(Concat({Version(260), Chunk("ID  ", "a"), Chunk("FACE", Record(64, 1, CompressionMode::None))})),
         ReopenResult::VersionNotSupported);
    EXPECT_FALSE(document.archiveOpen);
    EXPECT_EQ(document.rootFolder.textures.count(), 0u);

    // Folders alone do not make an archive: without a single texture the result is the same as for
    // a missing file.
    load(Riff(Concat({Version(259), Chunk("FLDR", "only    "), Chunk("LIST", Bytes{})})), ReopenResult::NoArchive);
    EXPECT_FALSE(document.archiveOpen);

    document.archiveFileName = dir.file("missing.plq");
    EXPECT_EQ(Reopen(document), ReopenResult::NoArchive);

    // A "VERS" chunk of 2 bytes means version 0: 9-byte ids and the older face format.
    Bytes older = {6, 1, 0};
    older.resize(3 + 64 * 64, 9);
    // Read as a 16-bit number the two bytes 3 and 1 would be 259, the current version, so this
    // shows that a short chunk is not interpreted at all. The underscore is the extra first byte
    // of a 9-byte id and is dropped.
    load(Riff(Concat({Chunk("VERS", Bytes{3, 1}), Chunk("ID  ", "_name    "), Chunk("FACE", older)})));
    EXPECT_EQ(document.archiveVersion, 0u);
    ASSERT_NE(document.rootFolder.textures.find("name"), nullptr);
    EXPECT_EQ(document.rootFolder.textures.find("name")->faceCount, 1);
}

TEST_F(ArchiveTest, ContentStopsAtAZeroByteButIsSavedWhole) {
    // The explicit length is needed, because a string built from the literal alone would end at
    // the zero byte.
    document.contentText = std::string("ab\0cd", 5);
    // The archive needs a texture, or reopening it would give NoArchive instead of Loading.
    document.rootFolder.textures.findOrCreate("t")->appendFace(Pattern(64, 64, 1, 0));
    document.archiveFileName = path;
    ASSERT_TRUE(SaveArchive(document).saved);
    const Bytes file = ReadBytes(path);
    // CONT starts at offset 20, after the RIFF header and the 12-byte VERS chunk, so its size
    // field is at 24. All five characters are in the file; the cut to "ab" happens on reading.
    EXPECT_EQ(U32At(file, 24), 5u);
    load(file);
    EXPECT_EQ(document.contentText, "ab");
}

// Guards against an endless search for a free name. The hundred names ab00 to ab99 are all taken
// when ab00 comes again, so counting on within two digits can't succeed, and the texture ends up
// as ab000000, using the full 8 characters.
TEST_F(ArchiveTest, CyclingNamesAndOverfullTexturesStillEnd) {
    Bytes chunks = Version(259);
    const Bytes r = Record(64, 1, CompressionMode::None);
    for (int i = 0; i < 100; ++i) {
        // Two letters, two digits and four blanks fill 8 bytes; the ninth is for the terminating
        // zero that snprintf writes.
        char name[9];
        std::snprintf(name, sizeof name, "ab%02d    ", i);
        chunks = Concat({chunks, Chunk("ID  ", std::string(name, 8))});
    }
    chunks = Concat({chunks, Chunk("ID  ", "ab00    ")});
    // These follow the last ID chunk, so they belong to the renamed texture, and 45 of the 300 are
    // left out.
    for (int i = 0; i < 300; ++i) chunks = Concat({chunks, Chunk("FACE", r)});
    load(Riff(chunks));
    EXPECT_EQ(document.rootFolder.textures.count(), 101u);
    CTexture* extra = document.rootFolder.textures.find("ab000000");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->faceCount, 255);  // the faces beyond the 255th are ignored
}

TEST_F(ArchiveTest, FailedSavesLeaveTheOldFileAndTheModifiedFlag) {
    document.rootFolder.textures.findOrCreate("t")->appendFace(Pattern(64, 64, 1, 0));
    document.archiveFileName = path;
    ASSERT_TRUE(SaveArchive(document).saved);
    const Bytes old = ReadBytes(path);
    // The tree now differs from the file, so a save that got through by mistake would change the
    // bytes compared below.
    document.rootFolder.textures.findOrCreate("u")->appendFace(Pattern(64, 64, 1, 1));
    document.archiveModified = true;

    // A directory without write permission (refused even for users who could override it).
    ::chmod(dir.path().c_str(), 0555);
    SSaveResult r = SaveArchive(document);
    EXPECT_FALSE(r.saved);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(document.archiveModified);
    ::chmod(dir.path().c_str(), 0755);
    // The comparison comes after write permission is restored, which the next case needs too:
    // there the file itself must be the cause of the refusal, not the directory.
    EXPECT_EQ(ReadBytes(path), old);

    // A read-only archive file.
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(SaveArchive(document).saved);
    EXPECT_EQ(ReadBytes(path), old);
    ::chmod(path.c_str(), 0644);

    // A name longer than 153 characters.
    document.archiveFileName = dir.path().string() + "/" + std::string(160, 'n');
    EXPECT_FALSE(SaveArchive(document).saved);
    EXPECT_TRUE(document.archiveModified);
    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".plq-save", 0), std::string::npos) << e.path();
}

TEST_F(ArchiveTest, SaveRefusesFacesThatCannotBePacked) {
    // 4096 x 4096 x 3 is 48 MiB of pixels, beyond what a record holds.
    document.rootFolder.textures.findOrCreate("huge")->appendFace(new CImage(4096, 4096, 3));
    document.archiveFileName = path;
    SSaveResult r = SaveArchive(document);
    EXPECT_FALSE(r.saved);
    EXPECT_NE(r.error.find("16 MiB"), std::string::npos);
    // The refusal must not leave a partly written archive under the final name.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The size is worked out from the tree and a content length of 1. The 3-byte record and the 1-byte
// content each get a pad byte, a one-letter name still takes 8 bytes, and the empty folder costs a
// FLDR and an empty LIST chunk, 82 bytes in total.
TEST(ArchiveSize, CountsChunksAndPadding) {
    CTexFolder root;
    CTexture* t = root.textures.findOrCreate("t");
    SetFakeRecord(*t->appendFace(new CImage(1, 1, 1)), 3, 0);
    root.findOrCreate("f");
    // RIFF 8 + VERS 12 + CONT 8+1+1 + ID 16 + FACE 12 + FLDR 16 + LIST 8
    EXPECT_EQ(ArchiveFileSize(root, 1), 8u + 12 + 10 + 16 + 12 + 16 + 8);
}

}  // namespace

// Both documents are alive at once, so the checks would fail if the setting were shared between
// them; the last one makes sure that creating the second does not reset the first.
TEST(DocumentStateTest, ANewDocumentPacksWithBzip2) {
    // Whatever another document chose, a new one starts with the BZ2 setting.
    CDocument earlier;
    earlier.compressionMode = CompressionMode::None;
    CDocument document;
    EXPECT_EQ(document.compressionMode, CompressionMode::BZ2);
    EXPECT_EQ(earlier.compressionMode, CompressionMode::None);
}
