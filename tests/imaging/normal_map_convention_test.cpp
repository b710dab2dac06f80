// Normal maps in the DirectX convention: the green byte negated around 128, in the maps the
// normal-map editor makes (Invert Y) and on faces that are normal maps already (Flip Normal-Map
// Y), repacked so that their records hold the flipped pixels.
#include <gtest/gtest.h>

#include <string>

#include "codec/face_pack.h"
#include "codec/face_unpack.h"
#include "fixtures.h"
#include "imaging/face_transforms.h"
#include "imaging/normal_map.h"
#include "model/texture.h"

using namespace imgproc_test;

namespace {

TEST(NormalMapConvention, TheGreenByteIsNegatedAroundTheEncodedZero) {
    const struct {
        uint8_t in, out;
    } cases[] = {{128, 128}, {255, 1}, {1, 255}, {0, 255}, {200, 56}, {127, 129}};
    for (const auto& c : cases) EXPECT_EQ(FlipNormalByte(c.in), c.out) << int(c.in);
    // It is what encoding the negated component gives, for components that encode exactly.
    for (float v : {-1.0f, -0.5f, 0.0f, 0.25f, 1.0f}) {
        const float scaled = v * 127.0f;
        if (scaled != float(int(scaled))) continue;
        EXPECT_EQ(FlipNormalByte(CImage::encodeNormal(v)), CImage::encodeNormal(-v)) << v;
    }
}

TEST(NormalMapConvention, InvertYChangesOnlyTheGreenOfTheMadeMap) {
    const auto source = Random(9, 7, 3, 11);
    SNormalMapParameters p;
    CImage opengl, directx;
    writeNormalMap(*source, 0, false, opengl, p);
    p.invertY = true;
    writeNormalMap(*source, 0, false, directx, p);
    ASSERT_EQ(directx.byteSize(), opengl.byteSize());
    size_t changed = 0;
    for (uint64_t i = 0; i < opengl.byteSize(); i += 3) {
        EXPECT_EQ(directx.data[i], opengl.data[i]);
        EXPECT_EQ(directx.data[i + 1], FlipNormalByte(opengl.data[i + 1]));
        EXPECT_EQ(directx.data[i + 2], opengl.data[i + 2]);
        changed += directx.data[i + 1] != opengl.data[i + 1];
    }
    EXPECT_GT(changed, 0u);
    // The default parameters make the OpenGL map.
    CImage byDefault;
    writeNormalMap(*source, 0, false, byDefault, SNormalMapParameters{});
    EXPECT_EQ(Bytes(byDefault), Bytes(opengl));
}

void ExpectRecordMatches(const SFace& face) {
    ASSERT_NE(face.packed, nullptr);
    std::unique_ptr<CImage> unpacked;
    std::string detail;
    ASSERT_EQ(DecodeRecord(face.packed, face.packedSize, unpacked, detail), FaceFailure::None) << detail;
    EXPECT_EQ(Bytes(*unpacked), Bytes(*face.image));
}

TEST(NormalMapConvention, FlipTouchesNormalMapFacesOnlyAndRepacksThem) {
    CTexture t;
    auto normal = Uniform(4, 4, {120, 200, 250});
    normal->normalMap = true;
    t.appendFace(normal.release());
    t.appendFace(Uniform(4, 4, {120, 200, 250}).release());
    for (uint32_t i = 0; i < 2; ++i) ASSERT_TRUE(PackFace(t.faces[i], CompressionMode::None));
    const std::vector<uint8_t> photo = Bytes(*t.faces[1].image);

    EXPECT_FALSE(flipFaceNormalY(t, 1, CompressionMode::BZ2));
    EXPECT_FALSE(flipFaceNormalY(t, 2, CompressionMode::BZ2));
    EXPECT_EQ(Bytes(*t.faces[1].image), photo);
    ASSERT_TRUE(flipFaceNormalY(t, 0, CompressionMode::BZ2));
    EXPECT_EQ(PixelOf(*t.faces[0].image, 3, 2), (std::vector<uint8_t>{120, 56, 250}));
    EXPECT_TRUE(t.faces[0].image->normalMap);
    ExpectRecordMatches(t.faces[0]);

    EXPECT_EQ(flipTextureNormalsY(t, CompressionMode::BZ2), 1u);
    EXPECT_EQ(PixelOf(*t.faces[0].image, 0, 0), (std::vector<uint8_t>{120, 200, 250}));
    EXPECT_EQ(Bytes(*t.faces[1].image), photo);
    ExpectRecordMatches(t.faces[0]);
}

}  // namespace
