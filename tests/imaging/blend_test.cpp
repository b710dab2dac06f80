/*
 * Derives four-channel blend images from faces and checks them at three levels: the bare pixel
 * rule, one face of a texture, and a whole texture. The pixel rule moves brightness into alpha and
 * stretches the colour to full strength. The texture calls append each result as a new packed face
 * behind the existing ones and leave the source in place. Both stop at 255 faces, where the single
 * call returns false and the whole-texture call returns how many it managed to add.
 */
#include <gtest/gtest.h>

#include "model/texture.h"
#include "codec/face_pack.h"
#include "codec/face_unpack.h"
#include "fixtures.h"
#include "imaging/blend.h"

using namespace imgproc_test;

namespace {

TEST(DeriveBlendImage, ColourAndBrightness) {
    struct Case {
        std::vector<uint8_t> in, out;
    };
    // Worked through for 51, 102, 0: the largest channel, 102, is stretched to 255, a factor of
    // 2.5, so 51 becomes 127.5 and is cut to 127. Alpha is 255 * sqrt(0.04 + 0.16) / sqrt 3 =
    // 65.8, cut to 65. With a source alpha of 128, pure red's 147.2 shrinks to 73.9, hence 73,
    // while its colour is stretched back to 255.
    const Case cases[] = {
        {{255, 0, 0}, {255, 0, 0, 147}},          // alpha trunc(255 / sqrt 3)
        {{255, 255, 0}, {255, 255, 0, 208}},
        {{255, 0, 0, 128}, {255, 0, 0, 73}},      // weighted by alpha first
        {{255, 255, 255}, {255, 255, 255, 255}},
        {{51, 102, 0}, {127, 255, 0, 65}},        // green stretched to full; sqrt(0.2) / sqrt 3
        {{0, 0, 0}, {0, 0, 0, 0}},                // black: nothing to stretch
        {{200, 100, 50, 0}, {0, 0, 0, 0}},        // alpha 0 weighs to black
        {{102}, {255, 255, 255, 102}},            // grey: white, brightness in alpha
        {{255, 51}, {255, 255, 255, 51}},         // grey and alpha
    };
    for (const Case& c : cases) {
        auto src = Uniform(1, 1, c.in);
        CImage out;
        ASSERT_TRUE(deriveBlendImage(*src, out));
        ASSERT_EQ(out.channels, 4);
        // The casts make a failure print numbers, as a uint8_t would be streamed as a character.
        EXPECT_EQ(PixelOf(out, 0, 0), c.out) << int(c.in[0]) << "," << int(c.in.size() > 1 ? c.in[1] : 0);
        EXPECT_FALSE(out.normalMap);
    }
}

TEST(BlendFace, AppendsThePackedDerivedFace) {
    CTexture t;
    t.appendFace(Uniform(4, 2, {255, 255, 0}).release());
    ASSERT_TRUE(blendFace(t, 0, CompressionMode::BZ2));
    ASSERT_EQ(t.faceCount, 2);
    const SFace& derived = t.faces[1];
    ASSERT_NE(derived.image, nullptr);
    EXPECT_EQ(derived.image->width, 4u);
    EXPECT_EQ(derived.image->height, 2u);
    EXPECT_EQ(PixelOf(*derived.image, 3, 1), (std::vector<uint8_t>{255, 255, 0, 208}));
    ASSERT_NE(derived.packed, nullptr);
    EXPECT_TRUE(RecordCrcMatches(derived.packed, derived.packedSize));
    std::unique_ptr<CImage> unpacked;
    std::string detail;
    // Decoding the record must give back the derived pixels exactly, so record and image cannot
    // drift apart.
    ASSERT_EQ(DecodeRecord(derived.packed, derived.packedSize, unpacked, detail), FaceFailure::None);
    EXPECT_EQ(Bytes(*unpacked), Bytes(*derived.image));
    EXPECT_EQ(PixelOf(*t.faces[0].image, 0, 0), (std::vector<uint8_t>{255, 255, 0}));  // source kept
}

TEST(BlendFace, RefusesMissingFacesAndFullTextures) {
    CTexture t;
    EXPECT_FALSE(blendFace(t, 0, CompressionMode::BZ2));
    t.appendFace(Uniform(1, 1, {1, 2, 3}).release());
    // Index 1 equals the face count, the first index past the end.
    EXPECT_FALSE(blendFace(t, 1, CompressionMode::BZ2));
    while (!t.isFull()) t.appendFace(Uniform(1, 1, {1, 2, 3}).release());
    // Face 0 exists here, so only the full texture can be the reason for the refusal.
    EXPECT_FALSE(blendFace(t, 0, CompressionMode::BZ2));
    EXPECT_EQ(t.faceCount, 255);
    EXPECT_EQ(blendAllFaces(t, CompressionMode::BZ2), 0u);
    EXPECT_EQ(t.faceCount, 255);
}

TEST(BlendAllFaces, DerivesEachSourceOnceInOrder) {
    CTexture t;
    t.appendFace(Uniform(2, 2, {255, 0, 0}).release());
    t.appendFace(Uniform(2, 2, {255, 255, 0}).release());
    t.appendFace(Uniform(2, 2, {255, 0, 0, 128}).release());
    // Only the three faces present at the start are sources. Results land at source index plus 3,
    // and a loop that followed the growing count would derive from its own results.
    EXPECT_EQ(blendAllFaces(t, CompressionMode::BZ2), 3u);
    ASSERT_EQ(t.faceCount, 6);
    EXPECT_EQ(PixelOf(*t.faces[3].image, 1, 1), (std::vector<uint8_t>{255, 0, 0, 147}));
    EXPECT_EQ(PixelOf(*t.faces[4].image, 1, 1), (std::vector<uint8_t>{255, 255, 0, 208}));
    EXPECT_EQ(PixelOf(*t.faces[5].image, 1, 1), (std::vector<uint8_t>{255, 0, 0, 73}));
}

TEST(BlendAllFaces, StopsAtTheFaceLimit) {
    CTexture t;
    while (t.faceCount < 253) t.appendFace(Uniform(1, 1, {9, 9, 9}).release());
    // From 253 faces there is room for two results, so the remaining sources get none and the
    // count returned is 2.
    EXPECT_EQ(blendAllFaces(t, CompressionMode::BZ2), 2u);
    EXPECT_EQ(t.faceCount, 255);
}

} // namespace
