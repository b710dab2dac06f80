// Unpacking the load queue on worker threads gives what the one-texture-per-step load gives:
// the same faces in the same slots and the same failure counts.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "document/document.h"
#include "document/parallel_unpack.h"
#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "io/load_queue.h"
#include "support/temp_dir.h"

namespace {

// Byte i is i * 5 / 3 + seed, cut to eight bits, so the first byte is the seed itself.
// WriteFixture gives each face its own seed (i * 3 + f), so a face in the wrong slot shows up as
// different pixels.
CImage* Pattern(uint32_t side, uint8_t seed) {
    auto* image = new CImage(side, side, 3);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t(i * 5 / 3 + seed);
    return image;
}

// 40 textures in two folders with 1 to 3 faces each; texture 7's second face has a broken CRC
// and texture 12's only face is a bzip2 record that does not decompress.
void WriteFixture(const std::string& path) {
    CTexFolder root;
    for (int i = 0; i < 40; ++i) {
        CTexture* t = root.findOrCreate(i % 2 ? "odd" : "even")->textures.findOrCreate("t" + std::to_string(i));
        for (int f = 0; f <= i % 3; ++f) {
            SFace& face = *t->appendFace(Pattern(8u << (f % 2), uint8_t(i * 3 + f)));
            ASSERT_TRUE(PackFace(face, f == 0 ? CompressionMode::BZ2 : CompressionMode::Sector));
            // The flip comes after packing and hits the first payload byte, so the checksum stored
            // in the header no longer matches.
            if (i == 7 && f == 1) face.packed[FaceHeaderSize] ^= 1;
        }
        if (i == 12) {
            SFace& face = t->faces[0];
            for (uint32_t b = FaceHeaderSize; b < face.packedSize; ++b) face.packed[b] = uint8_t(b);
            // The checksum is made again over everything behind its own four bytes, so the
            // overwritten payload passes the CRC check and fails in the decompressor instead.
            const uint32_t crc = Crc32(face.packed + 4, face.packedSize - 4);
            std::memcpy(face.packed, &crc, 4);
        }
    }
    const SSaveResult r = WriteArchiveFile(path, root, "");
    ASSERT_TRUE(r.saved) << r.error;
}

struct SLoaded {
    std::vector<std::vector<uint8_t>> faces;  // every face's pixels, textures in queue order
    uint32_t crcFailures = 0;
    std::string lastDecompressionError;
    std::vector<std::string> messages;
};

// Copies the result out, so it can be compared after the document is gone. The load must be
// finished, as the image of every counted face is dereferenced.
SLoaded Collect(const CDocument& document, const std::vector<std::string>& messages) {
    SLoaded out;
    for (uint32_t i = 0; i < document.loadState.loadQueue.count(); ++i) {
        const CTexture& t = *document.loadState.loadQueue.at(i)->texture;
        for (uint32_t f = 0; f < t.faceCount; ++f) {
            const CImage& img = *t.faces[f].image;
            out.faces.emplace_back(img.data, img.data + img.byteSize());
            out.faces.back().push_back(uint8_t(f));
        }
        // Without this empty entry a texture left with no faces would leave no trace in the list.
        out.faces.emplace_back();  // texture boundary
    }
    out.crcFailures = document.loadState.crcFailures;
    out.lastDecompressionError = document.loadState.lastDecompressionError;
    out.messages = messages;
    return out;
}

SLoaded LoadInSteps(const std::string& path) {
    CDocument document;
    document.archiveFileName = path;
    EXPECT_EQ(Reopen(document), ReopenResult::Loading);
    const std::vector<std::string> messages = FinishLoad(document);
    return Collect(document, messages);
}

// The consumer takes each texture as soon as it is ready, while the workers still run.
SLoaded LoadInParallel(const std::string& path, uint32_t workers) {
    CDocument document;
    document.archiveFileName = path;
    EXPECT_EQ(Reopen(document), ReopenResult::Loading);
    // Reopen has to come first, as it fills the queue the workers take from. Being declared after
    // the document, the unpacker is also destroyed before it.
    CParallelUnpack unpack(document.loadState, document.faceFile, document.archiveVersion, workers);
    const uint32_t total = document.loadState.loadQueue.count();
    while (document.loadState.loadIndex < total) {
        // A later texture may be ready first, but it waits: installing follows the queue order,
        // whichever worker ends first.
        if (!unpack.ready(document.loadState.loadIndex)) {
            std::this_thread::yield();
            continue;
        }
        unpack.install(document.loadState.loadIndex++);
    }
    unpack.stop();
    // With the cursor at the end of the queue no texture is left to unpack, so one step is enough
    // to finish the load and hand over its messages.
    const SLoadStep end = LoadStep(document);
    EXPECT_TRUE(end.finished);
    return Collect(document, end.messages);
}

}  // namespace

TEST(ParallelUnpack, GivesWhatTheStepwiseLoadGives) {
    testsupport::TempDir dir;
    const std::string path = dir.file("a.plq");
    WriteFixture(path);
    const SLoaded steps = LoadInSteps(path);
    // These checks make sure the fixture's failures really happen, texture 7's CRC and texture
    // 12's decompression. Otherwise the comparisons below could pass on two loads that both missed
    // them.
    ASSERT_EQ(steps.crcFailures, 1u);
    ASSERT_FALSE(steps.lastDecompressionError.empty());
    ASSERT_EQ(steps.messages.size(), 2u);
    for (uint32_t workers : {1u, 2u, 4u}) {
        const SLoaded parallel = LoadInParallel(path, workers);
        EXPECT_EQ(parallel.faces, steps.faces) << workers;
        EXPECT_EQ(parallel.crcFailures, steps.crcFailures);
        EXPECT_EQ(parallel.lastDecompressionError, steps.lastDecompressionError);
        EXPECT_EQ(parallel.messages, steps.messages);
    }
}

TEST(ParallelUnpack, StoppingEarlyLeavesUninstalledTexturesEmpty) {
    testsupport::TempDir dir;
    const std::string path = dir.file("a.plq");
    WriteFixture(path);
    CDocument document;
    document.archiveFileName = path;
    ASSERT_EQ(Reopen(document), ReopenResult::Loading);
    {
        // The inner block ends the unpacker's life before the face counts are read, so they also
        // cover what its destructor does.
        CParallelUnpack unpack(document.loadState, document.faceFile, document.archiveVersion, 2);
        while (!unpack.ready(0)) std::this_thread::yield();
        unpack.install(0);
        EXPECT_GT(document.loadState.loadQueue.at(0)->texture->faceCount, 0);
        unpack.stop();  // the decoded but uninstalled faces are freed by the destructor
    }
    for (uint32_t i = 1; i < document.loadState.loadQueue.count(); ++i)
        EXPECT_EQ(document.loadState.loadQueue.at(i)->texture->faceCount, 0) << i;
}

TEST(ParallelUnpack, ReadyIsFalseOutsideTheQueue) {
    testsupport::TempDir dir;
    const std::string path = dir.file("a.plq");
    WriteFixture(path);
    CDocument document;
    document.archiveFileName = path;
    ASSERT_EQ(Reopen(document), ReopenResult::Loading);
    CParallelUnpack unpack(document.loadState, document.faceFile, document.archiveVersion, 8);
    EXPECT_EQ(unpack.count(), 40u);
    EXPECT_LE(unpack.workerCount(), 8u);
    EXPECT_FALSE(unpack.ready(40));
    // The largest index is tried too, since a bound check that adds one to it would wrap round to
    // 0.
    EXPECT_FALSE(unpack.ready(0xFFFFFFFF));
    unpack.stop();
}
