/*
 * Checks that exchanging two colour channels of a face keeps its pixels and its packed record in
 * step. The tests hand a small image to a CTexture, pack it with PackFace where a record is
 * wanted, call swapFaceChannels and then look at both the image and the record. The expected
 * pixels come from CImage::swapChannels on a second copy of the same picture. swapPackedChannels
 * is tried on copies of a record, so that damage done for a test stays out of the face. PackFace
 * has to come before anything that reads face->packed, which is null until then.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/texture.h"
#include "codec/face_pack.h"
#include "codec/face_unpack.h"
#include "fixtures.h"
#include "imaging/channel_swap.h"
#include "list/byte_reader.h"

using namespace imgproc_test;

namespace {

// A 64 x 64 face of a few colours, so that Sector packing is worth it.
std::unique_ptr<CImage> FewColours(uint8_t channels) {
    auto img = std::make_unique<CImage>(64, 64, channels);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            // k cycles through 0, 1 and 2 over blocks of 16 x 16 pixels: the block at (16, 16)
            // gets 2, the one at (32, 16) gets 3 % 3 = 0. For k = 1 red and blue are both 110, so
            // a swap of channels 0 and 2 shows only in the blocks of the other two colours.
            const uint8_t k = uint8_t((x / 16 + y / 16) % 3);
            const uint8_t px[4] = {uint8_t(10 + 100 * k), uint8_t(20 + 50 * k), uint8_t(200 - 90 * k), uint8_t(255 - k)};
            img->setPixel(x, y, px);
        }
    return img;
}

// Works from the record alone and never looks at face.image, so a record left behind by a change
// of the pixels shows up as a difference.
std::unique_ptr<CImage> Decoded(const SFace& face) {
    std::unique_ptr<CImage> out;
    std::string detail;
    EXPECT_EQ(DecodeRecord(face.packed, face.packedSize, out, detail), FaceFailure::None) << detail;
    return out;
}

// Reads the header at the start of the record, so the face must have been packed first.
uint8_t MethodOf(const SFace& face) { return SFaceHeader::read(face.packed).method(); }

TEST(SwapChannels, PackedRecordKeepsItsMethodAndAValidCrc) {
    struct Case {
        CompressionMode pack;
        uint8_t method;
        uint8_t channels;
        uint32_t a, b;
    };
    const Case cases[] = {
        {CompressionMode::None, MethodRaw, 3, 0, 2},    {CompressionMode::None, MethodRaw, 4, 0, 1},
        {CompressionMode::Sector, MethodSector, 3, 0, 2}, {CompressionMode::Sector, MethodSector, 4, 1, 2},
    };
    for (const Case& c : cases) {
        CTexture t;
        // release() gives up the unique_ptr's ownership, so the test must not free the image. The
        // returned face is the one that index 0 names in the swap below.
        SFace* face = t.appendFace(FewColours(c.channels).release());
        ASSERT_TRUE(PackFace(*face, c.pack));
        ASSERT_EQ(MethodOf(*face), c.method);
        // Only the address is kept: the bytes are meant to change, but a new buffer would mean
        // that the record was packed again.
        const uint8_t* recordBefore = face->packed;
        auto expected = FewColours(c.channels);
        expected->swapChannels(c.a, c.b);

        // BZ2 must not be used: the record changes in place.
        ASSERT_TRUE(swapFaceChannels(t, 0, c.a, c.b, CompressionMode::BZ2));
        EXPECT_EQ(face->packed, recordBefore);
        EXPECT_EQ(MethodOf(*face), c.method);
        EXPECT_TRUE(RecordCrcMatches(face->packed, face->packedSize));
        EXPECT_EQ(Bytes(*face->image), Bytes(*expected));
        EXPECT_EQ(Bytes(*Decoded(*face)), Bytes(*expected)) << "method " << int(c.method);
    }
}

TEST(SwapChannels, Bzip2RecordIsPackedAnewWithTheGivenMode) {
    CTexture t;
    SFace* face = t.appendFace(FewColours(3).release());
    ASSERT_TRUE(PackFace(*face, CompressionMode::BZ2));
    ASSERT_EQ(MethodOf(*face), MethodBz2);
    // None differs from the mode the face was packed with, so the raw method expected below can
    // only come from a fresh pack.
    ASSERT_TRUE(swapFaceChannels(t, 0, 0, 2, CompressionMode::None));
    EXPECT_EQ(MethodOf(*face), MethodRaw);
    EXPECT_TRUE(RecordCrcMatches(face->packed, face->packedSize));
    auto expected = FewColours(3);
    expected->swapChannels(0, 2);
    EXPECT_EQ(Bytes(*Decoded(*face)), Bytes(*expected));
}

TEST(SwapChannels, FaceWithoutRecordSwapsItsPixelsOnly) {
    CTexture t;
    SFace* face = t.appendFace(MakeImage(1, 1, 3, {1, 2, 3}).release());
    ASSERT_TRUE(swapFaceChannels(t, 0, 1, 2, CompressionMode::BZ2));
    EXPECT_EQ(PixelOf(*face->image, 0, 0), (std::vector<uint8_t>{1, 3, 2}));
    EXPECT_EQ(face->packed, nullptr);
}

TEST(SwapChannels, RefusedFacesStayUnchanged) {
    CTexture t;
    t.appendFace(MakeImage(1, 1, 1, {9}).release());           // height map: one channel
    t.appendFace(MakeImage(1, 1, 2, {9, 200}).release());      // grey and alpha
    t.appendFace(MakeImage(1, 1, 3, {1, 2, 3}).release());
    ASSERT_TRUE(PackFace(t.faces[0], CompressionMode::None));
    // A copy of the bytes, because comparing through the face's own pointer would not reveal a
    // change made in place.
    const std::vector<uint8_t> record(t.faces[0].packed, t.faces[0].packed + t.faces[0].packedSize);
    EXPECT_FALSE(swapFaceChannels(t, 0, 0, 2, CompressionMode::BZ2));
    // Channels 0 and 1 both exist here; the refusal is about swapping grey with alpha, not about
    // an index out of range.
    EXPECT_FALSE(swapFaceChannels(t, 1, 0, 1, CompressionMode::BZ2));
    EXPECT_FALSE(swapFaceChannels(t, 2, 0, 3, CompressionMode::BZ2));  // no fourth channel
    EXPECT_FALSE(swapFaceChannels(t, 3, 0, 1, CompressionMode::BZ2));  // no such face
    EXPECT_EQ(std::vector<uint8_t>(t.faces[0].packed, t.faces[0].packed + t.faces[0].packedSize), record);
    EXPECT_EQ(PixelOf(*t.faces[1].image, 0, 0), (std::vector<uint8_t>{9, 200}));
    EXPECT_EQ(PixelOf(*t.faces[2].image, 0, 0), (std::vector<uint8_t>{1, 2, 3}));

    // The whole texture: only the colour face changes.
    EXPECT_EQ(swapTextureChannels(t, 0, 2, CompressionMode::BZ2), 1u);
    EXPECT_EQ(PixelOf(*t.faces[2].image, 0, 0), (std::vector<uint8_t>{3, 2, 1}));
}

TEST(SwapPackedChannels, RefusesWhatItCannotChangeSafely) {
    CTexture t;
    SFace* face = t.appendFace(FewColours(3).release());
    ASSERT_TRUE(PackFace(*face, CompressionMode::Sector));
    std::vector<uint8_t> record(face->packed, face->packed + face->packedSize);
    const std::vector<uint8_t> original = record;
    const uint32_t size = uint32_t(record.size());
    EXPECT_FALSE(swapPackedChannels(record.data(), size, 0, 3));  // beyond bytes per pixel
    EXPECT_FALSE(swapPackedChannels(record.data(), 7, 0, 1));     // shorter than a header
    // A palette count that runs past the record.
    PutU32le(record.data() + 8, 0x40000000);
    EXPECT_FALSE(swapPackedChannels(record.data(), size, 0, 1));
    // Puts back only the four bytes of the count. The comparison after it therefore also proves
    // that none of the refused calls changed any other byte.
    PutU32le(record.data() + 8, GetU32le(original.data() + 8));
    EXPECT_EQ(record, original);

    // A raw record cut short of its pixels.
    ASSERT_TRUE(PackFace(*face, CompressionMode::None));
    std::vector<uint8_t> raw(face->packed, face->packed + face->packedSize);
    EXPECT_FALSE(swapPackedChannels(raw.data(), uint32_t(raw.size() - 1), 0, 1));
    EXPECT_TRUE(swapPackedChannels(raw.data(), uint32_t(raw.size()), 0, 1));
    EXPECT_TRUE(RecordCrcMatches(raw.data(), uint32_t(raw.size())));
    // The pixels of a raw record start at offset 8, so these are the first two channels of its
    // first pixel. face->packed still holds the old order because raw is a copy.
    EXPECT_EQ(raw[8], face->packed[9]);
    EXPECT_EQ(raw[9], face->packed[8]);
}

TEST(SwapChannels, MalformedRecordIsReplaced) {
    CTexture t;
    SFace* face = t.appendFace(FewColours(3).release());
    ASSERT_TRUE(PackFace(*face, CompressionMode::Sector));
    // Such a count rules out a change in place, yet the call must still succeed: the test expects
    // a new raw record, in the mode passed in, with a matching CRC.
    PutU32le(face->packed + 8, 0xFFFFFFFF);  // palette count past the end
    ASSERT_TRUE(swapFaceChannels(t, 0, 0, 2, CompressionMode::None));
    EXPECT_EQ(MethodOf(*face), MethodRaw);
    EXPECT_TRUE(RecordCrcMatches(face->packed, face->packedSize));
}

} // namespace
