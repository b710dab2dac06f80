/*
 * Checks that turning or resizing a face changes its pixels and leaves a record that decodes to
 * those new pixels. Each test calls the transform on a CTexture, looks at the new size and passes
 * the face to ExpectRecordMatches. Faces need not be packed beforehand, since the transforms are
 * expected to leave a record either way.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/texture.h"
#include "codec/face_pack.h"
#include "codec/face_unpack.h"
#include "fixtures.h"
#include "imaging/face_transforms.h"

using namespace imgproc_test;

namespace {

// The face's record decodes to exactly its pixels.
void ExpectRecordMatches(const SFace& face) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(face.packed, nullptr);
    EXPECT_TRUE(RecordCrcMatches(face.packed, face.packedSize));
    std::unique_ptr<CImage> unpacked;
    std::string detail;
    ASSERT_EQ(DecodeRecord(face.packed, face.packedSize, unpacked, detail), FaceFailure::None) << detail;
    EXPECT_EQ(unpacked->width, face.image->width);
    EXPECT_EQ(unpacked->height, face.image->height);
    EXPECT_EQ(Bytes(*unpacked), Bytes(*face.image));
}

TEST(RotateFace, TurnsAndRepacks) {
    CTexture t;
    // The sides differ, so a turn that forgot to exchange width and height would be seen.
    t.appendFace(Random(4, 2, 3, 5).release());
    ASSERT_TRUE(PackFace(t.faces[0], CompressionMode::None));
    ASSERT_TRUE(rotateFace(t, 0, true, CompressionMode::BZ2));
    EXPECT_EQ(t.faces[0].image->width, 2u);
    EXPECT_EQ(t.faces[0].image->height, 4u);
    ExpectRecordMatches(t.faces[0]);
    EXPECT_FALSE(rotateFace(t, 1, true, CompressionMode::BZ2));
}

TEST(RotateFace, WholeTextureInOrder) {
    CTexture t;
    t.appendFace(Random(8, 2, 3, 1).release());
    t.appendFace(Random(2, 4, 1, 2).release());
    EXPECT_EQ(rotateTextureFaces(t, false, CompressionMode::BZ2), 2u);
    EXPECT_EQ(t.faces[0].image->width, 2u);
    EXPECT_EQ(t.faces[1].image->width, 4u);
    ExpectRecordMatches(t.faces[0]);
    ExpectRecordMatches(t.faces[1]);
}

TEST(ResizeFace, ReachesTheSizeAndRepacks) {
    CTexture t;
    t.appendFace(Random(64, 128, 4, 3).release());
    // The width grows from 64 to 256 while the height shrinks from 128 to 64, so one call covers
    // both directions.
    ASSERT_TRUE(resizeFace(t, 0, 256, 64, CompressionMode::BZ2));
    EXPECT_EQ(t.faces[0].image->width, 256u);
    EXPECT_EQ(t.faces[0].image->height, 64u);
    EXPECT_EQ(t.faces[0].image->channels, 4);
    ExpectRecordMatches(t.faces[0]);
    EXPECT_FALSE(resizeFace(t, 3, 64, 64, CompressionMode::BZ2));
}

} // namespace
