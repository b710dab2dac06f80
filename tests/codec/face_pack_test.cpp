/*
 * Packs generated images into face records and checks the header bytes, the CRC, the method picked
 * in each mode and the pixels after unpacking. A record is an eight-byte header followed by the
 * payload: four bytes of CRC, two side exponents, the channel count, and a byte joining the method
 * with the normal-map bit. Images are handed to a wrapper that frees them together with their
 * record, so tests copy the pixels they expect before packing. CRCs are compared with zlib's as an
 * independent reference.
 */
#include "codec/face_pack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "codec/bz2.h"
#include "codec/crc32.h"
#include "codec/sector.h"
#include "list/byte_reader.h"
#include "test_images.h"

using namespace codec_test;

namespace {

// Unpacks a record the way an archive reader does, for round trips.
std::unique_ptr<CImage> Unpack(const uint8_t* record, uint32_t size) {
    // The record must hold at least the eight header bytes. The header alone decides the shape and
    // the decoder, so a wrong field shows up as a wrong image.
    const SFaceHeader h = SFaceHeader::read(record);
    auto image = std::make_unique<CImage>(h.width(), h.height(), h.bytesPerPixel);
    image->normalMap = h.normal();
    const uint8_t* payload = record + FaceHeaderSize;
    const uint32_t length = size - FaceHeaderSize;
    switch (h.method()) {
        case MethodRaw:
            EXPECT_EQ(length, image->byteSize());
            // The copy is capped at the smaller size because the check above only records a
            // mismatch and lets the code run on.
            std::memcpy(image->data, payload, std::min<size_t>(length, size_t(image->byteSize())));
            break;
        case MethodSector:
            DecompressSector(*image, payload, length);
            break;
        case MethodBz2: {
            // Goes in as the room in the image and comes back as the bytes decoded. Both must
            // equal the raw size, or the stream did not fill the face.
            uint32_t produced = uint32_t(image->byteSize());
            EXPECT_TRUE(Bz2Decompress(payload, length, image->data, produced));
            EXPECT_EQ(produced, image->byteSize());
            break;
        }
        default:
            ADD_FAILURE() << "method " << int(h.method());
    }
    return image;
}

// Owns both the image and the record of its face. An image assigned to it must come from new or a
// released unique_ptr, since the destructor deletes it.
struct PackedFace {
    SFace face;
    ~PackedFace() {
        delete face.image;
        face.setPacked(nullptr, 0);
    }
    SFaceHeader header() const { return SFaceHeader::read(face.packed); }
};

std::unique_ptr<PackedFace> Pack(std::unique_ptr<CImage> image, CompressionMode mode) {
    auto f = std::make_unique<PackedFace>();
    f->face.image = image.release();
    EXPECT_TRUE(PackFace(f->face, mode));
    return f;
}

const CompressionMode AllModes[] = {CompressionMode::Auto, CompressionMode::None, CompressionMode::Sector,
                                    CompressionMode::BZ2};

}  // namespace

TEST(FacePack, NoneStoresTheRawBytesBehindTheHeader) {
    for (bool normal : {false, true}) {
        auto image = NoiseImage(64, 64, 3, 1);
        image->normalMap = normal;
        const auto expected = Bytes(*image);
        auto f = Pack(std::move(image), CompressionMode::None);
        // The size is fixed in this mode: 8 + 64 * 64 * 3 = 12296 bytes. The sides are stored as
        // exponents, so 64 appears as 6 in bytes 4 and 5.
        ASSERT_EQ(f->face.packedSize, 8u + 64 * 64 * 3);
        EXPECT_EQ(f->face.packed[4], 6);
        EXPECT_EQ(f->face.packed[5], 6);
        EXPECT_EQ(f->face.packed[6], 3);
        EXPECT_EQ(f->face.packed[7], normal ? 0x80 : 0x00);
        EXPECT_EQ(0, std::memcmp(f->face.packed + 8, expected.data(), expected.size()));
        // The CRC covers what follows its own four bytes, so the rest of the header is protected
        // along with the payload.
        EXPECT_EQ(GetU32le(f->face.packed), uint32_t(crc32(0L, f->face.packed + 4, f->face.packedSize - 4)));
    }
}

// Every mode over a table of shapes and channel counts unpacks to the same pixels, with a CRC
// that matches zlib's and the normal-map bit kept.
TEST(FacePack, EveryModeRoundTrips) {
    const struct {
        uint32_t w, h;
        uint8_t channels;
        uint32_t colours;  // 0: noise
    } table[] = {{1, 1, 1, 1},      {2, 8, 2, 3},   {64, 64, 1, 4},  {64, 64, 3, 0},  {128, 128, 4, 9},
                 {128, 64, 3, 2},   {64, 256, 4, 0}, {256, 256, 3, 300}, {32, 32, 4, 2}, {512, 512, 2, 40}};
    uint32_t seed = 50;
    for (const auto& row : table)
        for (CompressionMode mode : AllModes) {
            // PatchImage takes a single side, so rows that are not square start from noise.
            auto image = row.colours == 0 || row.w != row.h ? NoiseImage(row.w, row.h, row.channels, seed)
                                                              : PatchImage(row.w, row.channels, row.colours, 4, seed);
            if (row.colours != 0 && row.w != row.h) {
                // Limits byte values, not pixel colours: with 2, each byte is 0 or 1, which still
                // allows eight colours of three channels. The count is narrowed to a byte, so a
                // multiple of 256 in such a row would divide by zero.
                for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] %= uint8_t(row.colours);
            }
            // The seed rises once per case and each row runs four modes from an even seed. Auto
            // and Sector therefore run with the flag set, None and BZ2 without it.
            image->normalMap = seed % 2 == 0;
            const auto expected = Bytes(*image);
            auto f = Pack(std::move(image), mode);
            ASSERT_NE(f->face.packed, nullptr);
            EXPECT_TRUE(RecordCrcMatches(f->face.packed, f->face.packedSize));
            EXPECT_EQ(GetU32le(f->face.packed), uint32_t(crc32(0L, f->face.packed + 4, f->face.packedSize - 4)));
            auto back = Unpack(f->face.packed, f->face.packedSize);
            EXPECT_EQ(Bytes(*back), expected) << row.w << "x" << row.h << "x" << int(row.channels) << " mode "
                                             << int(mode);
            EXPECT_EQ(back->normalMap, seed % 2 == 0);
            ++seed;
        }
}

TEST(FacePack, SectorModeStoresRawWhenNotApplicableOrNotSmaller) {
    auto notSquare = Pack(PatchImage(128, 3, 2, 8, 1), CompressionMode::Sector);
    EXPECT_EQ(notSquare->header().method(), MethodSector);  // square 128: applicable

    // A face of one value would shrink to very little, so the raw record shows that the shape
    // ruled Sector out, not the size.
    auto rect = Pack(MakeImage(128, 64, 3, [](uint32_t, uint32_t, uint32_t) { return uint8_t(5); }),
                     CompressionMode::Sector);
    EXPECT_EQ(rect->header().method(), MethodRaw);
    EXPECT_EQ(rect->face.packedSize, 8u + 128 * 64 * 3);

    auto noise = Pack(NoiseImage(64, 64, 1, 2), CompressionMode::Sector);  // palette + ids > raw
    EXPECT_EQ(noise->header().method(), MethodRaw);
}

TEST(FacePack, Bz2ModeKeepsALargerResult) {
    // Unlike Sector, an explicit BZ2 request has no fallback to raw: noise of 16384 bytes is
    // stored as a bzip2 stream even though it grows.
    auto f = Pack(NoiseImage(64, 64, 4, 3), CompressionMode::BZ2);
    EXPECT_EQ(f->header().method(), MethodBz2);
    EXPECT_GT(f->face.packedSize, 8u + 64 * 64 * 4);
}

TEST(FacePack, AutoKeepsTheSmallest) {
    auto flat = Pack(PatchImage(256, 3, 4, 64, 4), CompressionMode::Auto);
    EXPECT_EQ(flat->header().method(), MethodSector);  // a handful of bytes beats bzip2's header
    auto noise = Pack(NoiseImage(64, 64, 3, 5), CompressionMode::Auto);
    EXPECT_EQ(noise->header().method(), MethodRaw);
    // As 7 is odd, x * 7 modulo 256 takes each value once per row, so no neighbouring pixels are
    // equal. The same order returns in each row, shifted, which is the kind of repetition bzip2
    // can use.
    auto text = MakeImage(256, 256, 1, [](uint32_t x, uint32_t y, uint32_t) { return uint8_t((x * 7 + y * 3) % 256); });
    auto smooth = Pack(std::move(text), CompressionMode::Auto);
    EXPECT_EQ(smooth->header().method(), MethodBz2);
}

TEST(FacePack, AutoRuleAndItsTies) {
    // Stands for a compressor that gave no result. It is the largest 32-bit value, so it loses
    // even to a raw size of 0xFFFFFFFE.
    const uint32_t F = 0xFFFFFFFFu;
    const struct {
        uint32_t raw, sector, bz2;
        uint8_t method;
    } table[] = {
        {100, 100, 100, MethodRaw}, {100, 50, 50, MethodSector}, {100, 60, 50, MethodBz2},
        {100, 50, 60, MethodSector}, {100, F, F, MethodRaw},      {100, F, 99, MethodBz2},
        {100, 99, F, MethodSector}, {100, 101, 100, MethodRaw},   {0xFFFFFFFEu, F, F, MethodRaw},
    };
    // Raw wins unless something is strictly smaller, and Sector wins a tie with bzip2: 100, 50, 50
    // gives Sector, while 100, 101, 100 stays raw.
    for (const auto& row : table)
        EXPECT_EQ(ChooseAutoMethod(row.raw, row.sector, row.bz2), row.method)
            << row.raw << " " << row.sector << " " << row.bz2;
}

TEST(FacePack, RepackingUsesTheModeOfEachCall) {
    PackedFace f;
    f.face.image = PatchImage(64, 3, 2, 32, 6).release();
    EXPECT_TRUE(PackFace(f.face, CompressionMode::None));
    EXPECT_EQ(f.header().method(), MethodRaw);
    EXPECT_TRUE(PackFace(f.face, CompressionMode::Sector));
    EXPECT_EQ(f.header().method(), MethodSector);
}

// A 2048 x 2048 face of 4 bytes per pixel fills the payload capacity exactly. (Mostly one grey
// with a noisy corner, which keeps bzip2 quick on 16 MiB.)
TEST(FacePack, LargestFaceFillsThePayloadInEveryMode) {
    for (CompressionMode mode : AllModes) {
        auto image = MakeImage(2048, 2048, 4, [](uint32_t x, uint32_t y, uint32_t c) {
            return uint8_t(x < 64 && y < 64 ? (x * 13 + y * 7 + c * 101) % 251 : 0x40);
        });
        const auto expected = Bytes(*image);
        auto f = Pack(std::move(image), mode);
        const SFaceHeader h = f->header();
        EXPECT_EQ(h.widthLog2, 11);
        // 2048 * 2048 * 4 = 16777216 bytes, computed from the header's exponents (2 to the 11th is
        // 2048) and channel count, so it is the same whatever method was chosen.
        EXPECT_EQ(h.rawSize(), uint64_t(PayloadCapacity));
        if (mode == CompressionMode::None) {
            EXPECT_EQ(f->face.packedSize, 8 + PayloadCapacity);
        }
        EXPECT_EQ(Bytes(*Unpack(f->face.packed, f->face.packedSize)), expected) << int(mode);
    }
}

// Faces a record cannot describe are refused in every mode and left without a record.
TEST(FacePack, RefusedFacesKeepNoRecord) {
    const struct {
        const char* name;
        uint32_t w, h;
        uint8_t channels;
    } table[] = {{"above 16 MiB", 4096, 4096, 3}, {"not a power of two", 96, 64, 3}, {"five channels", 64, 64, 5}};
    for (const auto& row : table)
        for (CompressionMode mode : AllModes) {
            PackedFace f;
            f.face.image = new CImage(row.w, row.h, row.channels);
            // The face takes over this array. Refusal has to clear it, or the face would keep a
            // record that does not describe its image.
            f.face.setPacked(new uint8_t[4](), 4);  // a stale record
            EXPECT_FALSE(PackFace(f.face, mode)) << row.name;
            EXPECT_EQ(f.face.packed, nullptr) << row.name;
            EXPECT_EQ(f.face.packedSize, 0u) << row.name;
        }
    // A face without an image is refused as well, with no crash on the null pointer.
    SFace none;
    EXPECT_FALSE(PackFace(none, CompressionMode::None));
}

TEST(FacePack, HeaderChangesFailTheCrc) {
    auto f = Pack(PatchImage(64, 3, 5, 8, 7), CompressionMode::Auto);
    ASSERT_TRUE(RecordCrcMatches(f->face.packed, f->face.packedSize));
    // Bytes 4 to 7 are the header fields behind the CRC. The second flip restores the byte, so
    // each pass tests one change alone.
    for (uint32_t i = 4; i < 8; ++i) {
        f->face.packed[i] ^= 0x01;
        EXPECT_FALSE(RecordCrcMatches(f->face.packed, f->face.packedSize)) << i;
        f->face.packed[i] ^= 0x01;
    }
    // Seven bytes cannot hold a header, so the answer is a mismatch whatever the bytes are.
    EXPECT_FALSE(RecordCrcMatches(f->face.packed, 7));
}

TEST(FacePack, RepackingANormalMapKeepsBitSeven) {
    auto image = PatchImage(64, 3, 5, 8, 8);
    image->normalMap = true;
    auto f = Pack(std::move(image), CompressionMode::Sector);
    EXPECT_EQ(f->face.packed[7], 0x80 | MethodSector);
    // The flag comes from the image on each packing, while the low bits follow the new method, so
    // changing the mode must leave bit seven set.
    EXPECT_TRUE(PackFace(f->face, CompressionMode::BZ2));
    EXPECT_EQ(f->face.packed[7], 0x80 | MethodBz2);
}

TEST(FaceHeader, ReadWriteAndShape) {
    // The CRC is little-endian, the width is 2 to the 3rd, and 0x82 is the normal-map bit plus
    // method 2. The impossible height exponent 40 reads as side 0 but must still be written back
    // unchanged.
    const uint8_t bytes[8] = {0x78, 0x56, 0x34, 0x12, 3, 40, 4, 0x82};
    const SFaceHeader h = SFaceHeader::read(bytes);
    EXPECT_EQ(h.crc, 0x12345678u);
    EXPECT_EQ(h.width(), 8u);
    EXPECT_EQ(h.height(), 0u);  // exponent 40: no such side
    EXPECT_EQ(h.rawSize(), 0u);
    EXPECT_EQ(h.method(), 2);
    EXPECT_TRUE(h.normal());
    uint8_t out[8] = {};
    h.write(out);
    EXPECT_EQ(0, std::memcmp(out, bytes, 8));

    SFaceHeader big;
    big.widthLog2 = 31, big.heightLog2 = 31, big.bytesPerPixel = 255;
    // The true product, 2 to the 62nd times 255, does not fit in 64 bits. It has to stick at the
    // maximum, since a wrapped value could pass for a small face.
    EXPECT_EQ(big.rawSize(), UINT64_MAX);
    EXPECT_EQ(SideLog2(1), 0);
    EXPECT_EQ(SideLog2(64), 6);
    // The exponent is rounded up: 65 gives 7, which stands for 128. The result alone does not
    // prove that a side is a power of two.
    EXPECT_EQ(SideLog2(65), 7);
}
