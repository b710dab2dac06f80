/*
 * Checks that packing a set of faces on several workers gives the same records as packing them one
 * by one, and that the worker runner underneath calls its workers correctly. Two sets built from
 * the same fixed seeds hold equal pixels, so one can be packed serially as the reference for the
 * other. Results are matched by position, refused faces included. The faces only borrow their
 * images, which shapes how the fixtures are torn down.
 */
#include "codec/face_pack_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "codec/worker_pool.h"
#include "test_images.h"

using namespace codec_test;

namespace {

// Faces of every kind the packer meets: Sector-friendly patches, noise that bzip2 cannot shrink,
// non-square and single-channel faces, a normal map, and faces PackFace refuses.
std::vector<std::unique_ptr<CImage>> MixedFaces() {
    std::vector<std::unique_ptr<CImage>> images;
    images.push_back(PatchImage(128, 3, 40, 8, 1));
    images.push_back(NoiseImage(64, 64, 4, 2));
    images.push_back(PatchImage(256, 4, 300, 4, 3));
    images.push_back(NoiseImage(128, 64, 3, 4));
    images.push_back(PatchImage(64, 1, 5, 16, 5));
    images.push_back(PatchImage(64, 3, 129, 2, 6));
    images.back()->normalMap = true;
    images.push_back(NoiseImage(96, 64, 3, 7));             // not a power of two: refused
    images.push_back(std::make_unique<CImage>(0, 0, 3));    // no pixels: refused
    images.push_back(PatchImage(512, 2, 200, 1, 8));
    return images;
}

std::vector<uint8_t> Record(const SFace& face) {
    // A refused face gives an empty vector, so two refusals compare equal without touching a null
    // pointer.
    return face.packed ? std::vector<uint8_t>(face.packed, face.packed + face.packedSize) : std::vector<uint8_t>();
}

struct SFaces {
    // The images own the pixels and must be declared before the faces, whose count is taken from
    // them.
    std::vector<std::unique_ptr<CImage>> images = MixedFaces();
    std::vector<SFace> faces = std::vector<SFace>(images.size());
    SFaces() {
        for (size_t i = 0; i < images.size(); ++i) faces[i].image = images[i].get();
    }
    // Records are dropped and the borrowed image pointers cleared before the members go, so the
    // images are released by their unique_ptr alone.
    ~SFaces() {
        for (SFace& f : faces) {
            f.setPacked(nullptr, 0);
            f.image = nullptr;
        }
    }
    // The pointers stay valid while this object lives, because the vector of faces is sized once
    // and never grows.
    std::vector<SFace*> pointers() {
        std::vector<SFace*> p;
        for (SFace& f : faces) p.push_back(&f);
        return p;
    }
};

}  // namespace

TEST(PackFaces, RecordsEqualThoseOfPackingOneFaceAtATime) {
    for (CompressionMode mode : {CompressionMode::Auto, CompressionMode::None, CompressionMode::Sector, CompressionMode::BZ2}) {
        SFaces alone, together;
        std::vector<bool> expected;
        for (SFace& f : alone.faces) expected.push_back(PackFace(f, mode));
        // The answer at index i belongs to the face at index i, whichever worker finished first.
        // The two refused faces must show up as false in their own places.
        const std::vector<bool> packed = PackFaces(together.pointers(), mode);
        ASSERT_EQ(packed, expected) << "mode " << int(mode);
        for (size_t i = 0; i < alone.faces.size(); ++i)
            EXPECT_EQ(Record(together.faces[i]), Record(alone.faces[i])) << "mode " << int(mode) << " face " << i;
    }
}

TEST(PackFaces, UsesTheGivenModeAndReplacesOldRecords) {
    SFaces faces;
    PackFaces(faces.pointers(), CompressionMode::None);
    // The second pass runs over faces that already hold raw records, so a record left over from
    // the first would still show the raw method.
    const std::vector<bool> packed = PackFaces(faces.pointers(), CompressionMode::BZ2);
    for (size_t i = 0; i < faces.faces.size(); ++i) {
        if (!packed[i]) {
            EXPECT_EQ(faces.faces[i].packed, nullptr);
            continue;
        }
        EXPECT_EQ(SFaceHeader::read(faces.faces[i].packed).method(), MethodBz2) << "face " << i;
    }
}

TEST(PackFaces, EmptyAndSingleSets) {
    EXPECT_TRUE(PackFaces({}, CompressionMode::Auto).empty());
    SFaces faces;
    // This face shares an image that the set still owns. Its record and pointer are therefore
    // cleared by hand at the end.
    SFace alone;
    alone.image = faces.images[0].get();
    ASSERT_EQ(PackFaces({&faces.faces[0]}, CompressionMode::Auto), std::vector<bool>{true});
    PackFace(alone, CompressionMode::Auto);
    EXPECT_EQ(Record(faces.faces[0]), Record(alone));
    alone.setPacked(nullptr, 0);
    alone.image = nullptr;
}

TEST(RunWorkers, EveryWorkerRunsOnceAndAFailureReachesTheCaller) {
    for (uint32_t workers : {1u, 2u, 5u}) {
        std::vector<std::atomic<int>> calls(workers);
        // The counts are read straight after the call, so it must not return before its workers
        // are done. One worker is a case of its own and must still get index 0.
        RunWorkers(workers, [&](uint32_t w) { ++calls[w]; });
        for (uint32_t w = 0; w < workers; ++w) EXPECT_EQ(calls[w], 1) << workers << " workers";
    }
    std::atomic<int> finished{0};
    // Worker 1 throws before reaching the counter, so workers 0 and 2 account for the two finished
    // ones. The counter is atomic because they may add to it at the same time.
    EXPECT_THROW(RunWorkers(3,
                            [&](uint32_t w) {
                                if (w == 1) throw std::runtime_error("worker 1");
                                ++finished;
                            }),
                 std::runtime_error);
    EXPECT_EQ(finished, 2);  // the others still ran to the end before the rethrow
}
