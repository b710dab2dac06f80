#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/sector.h"
#include "codec/sector_bits.h"
#include "list/byte_reader.h"
#include "list/messages.h"
#include "sector_reference.h"
#include "test_images.h"

using namespace codec_test;

namespace {

const char* const Mismatch = "stream range mismatch";
const char* const AboveLimit = "at least one given id is above color-limit";

std::vector<uint8_t> Encode(const CImage& image) {
    std::vector<uint8_t> out(1 << 22);
    const uint32_t n = CompressSector(image, out.data(), uint32_t(out.size()), true, 2);
    EXPECT_NE(n, SectorNotApplicable);
    out.resize(n == SectorNotApplicable ? 0 : n);
    return out;
}

std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& m : RecordedMessages()) {
        EXPECT_EQ(m.caption, "decompression_error");
        texts.push_back(m.text);
    }
    return texts;
}

// Decodes into a fresh buffer of the given shape pre-filled with 0xEE and returns the messages.
std::vector<std::string> Decode(const std::vector<uint8_t>& payload, CImage& into) {
    std::memset(into.data, 0xEE, size_t(into.byteSize()));
    ClearRecordedMessages();
    DecompressSector(into, payload.data(), uint32_t(payload.size()));
    return Texts();
}

// Payload with the given palette and stream bytes.
std::vector<uint8_t> Payload(uint32_t n, const std::vector<uint8_t>& palette, const std::vector<uint8_t>& stream) {
    // Sized once and filled in place: GCC 12 at -O3 misreads inserts into the 4-byte start.
    std::vector<uint8_t> p(4 + palette.size() + stream.size());
    PutU32le(p.data(), n);
    std::copy(palette.begin(), palette.end(), p.begin() + 4);
    std::copy(stream.begin(), stream.end(), p.begin() + 4 + std::ptrdiff_t(palette.size()));
    return p;
}

}  // namespace

TEST(SectorDecoder, RoundTripsOverShapesAndChannels) {
    const struct {
        uint32_t side;
        uint8_t channels;
        uint32_t colours, patch;
    } table[] = {{64, 1, 1, 64},  {64, 2, 3, 1},    {64, 3, 129, 2},     {64, 4, 70000, 1},
                 {128, 3, 50, 8}, {256, 4, 500, 4}, {512, 1, 256, 16}, {256, 3, 100000, 1}};
    uint32_t seed = 100;
    for (const auto& row : table) {
        auto image = PatchImage(row.side, row.channels, row.colours, row.patch, seed++);
        const auto payload = Encode(*image);
        CImage back(row.side, row.side, row.channels);
        EXPECT_TRUE(Decode(payload, back).empty());
        EXPECT_EQ(Bytes(back), Bytes(*image)) << row.side << " " << int(row.channels) << " " << row.colours;
    }
}

// Whole payloads at every level, then the same with bits flipped or the end cut off, decoded
// into buffers of their own shape and of others: the pixels and the faults are those of the
// plain decoder. The streams are long enough for every path: one-colour blocks of each size,
// sectors read as they arrive and gathered first, and the last bytes of the stream.
TEST(SectorDecoder, MatchesThePlainDecoderOnWholeAndDamagedPayloads) {
    std::mt19937 rng(5);
    const struct {
        uint32_t side;
        uint8_t channels;
        uint32_t colours, patch;
    } faces[] = {{64, 3, 6, 4}, {128, 1, 3, 8}, {64, 4, 300, 2}, {128, 2, 20, 1}, {256, 3, 40, 16}};
    const struct {
        uint32_t w, h;
    } shapes[] = {{0, 0}, {32, 64}, {128, 64}, {40, 24}};
    for (const auto& face : faces) {
        const auto image = PatchImage(face.side, face.channels, face.colours, face.patch, uint32_t(rng()));
        for (uint8_t level = 0; level <= 7; ++level) {
            std::vector<uint8_t> whole(1 << 20);
            const uint32_t n = CompressSector(*image, whole.data(), uint32_t(whole.size()), false, level);
            ASSERT_NE(n, SectorNotApplicable);
            whole.resize(n);
            for (int damage = 0; damage < 6; ++damage) {
                std::vector<uint8_t> payload = whole;
                const size_t streamStart = 4 + GetU32le(whole.data()) * size_t(face.channels);
                if (damage == 1 || damage == 2) payload.resize(streamStart + rng() % (payload.size() - streamStart));
                if (damage >= 3)
                    for (int flips = 0; flips < damage - 2; ++flips)
                        payload[streamStart + rng() % (payload.size() - streamStart)] ^= uint8_t(1 << (rng() % 8));
                for (const auto& shape : shapes) {
                    const uint32_t w = shape.w ? shape.w : face.side, h = shape.h ? shape.h : face.side;
                    CImage ours(w, h, face.channels), plain(w, h, face.channels);
                    const auto texts = Decode(payload, ours);
                    std::memset(plain.data, 0xEE, size_t(plain.byteSize()));
                    const SRefDecodeResult expected = ReferenceDecompressSector(plain, payload.data(), uint32_t(payload.size()));
                    std::vector<std::string> expectedTexts;
                    if (expected.mismatch) expectedTexts.push_back(Mismatch);
                    if (expected.unpainted) expectedTexts.push_back(AboveLimit);
                    ASSERT_EQ(texts, expectedTexts) << face.side << "/" << int(face.channels) << " level " << int(level)
                                                    << " damage " << damage << " into " << w << "x" << h;
                    ASSERT_EQ(Bytes(ours), Bytes(plain)) << face.side << "/" << int(face.channels) << " level "
                                                         << int(level) << " damage " << damage << " into " << w << "x" << h;
                }
            }
        }
    }
    // Pixels of five bytes (a count the decoder does not specialise): the stream of a one-byte
    // face with its palette widened.
    const auto grey = PatchImage(64, 1, 9, 2, 3);
    const auto greyPayload = Encode(*grey);
    const uint32_t n = GetU32le(greyPayload.data());
    std::vector<uint8_t> palette;
    for (uint32_t id = 0; id < n; ++id)
        for (int c = 0; c < 5; ++c) palette.push_back(uint8_t(greyPayload[4 + id] + c));
    const auto wide = Payload(n, palette, std::vector<uint8_t>(greyPayload.begin() + 4 + n, greyPayload.end()));
    CImage ours(64, 64, 5), plain(64, 64, 5);
    EXPECT_TRUE(Decode(wide, ours).empty());
    std::memset(plain.data, 0xEE, size_t(plain.byteSize()));
    const SRefDecodeResult expected = ReferenceDecompressSector(plain, wide.data(), uint32_t(wide.size()));
    EXPECT_FALSE(expected.mismatch || expected.unpainted);
    EXPECT_EQ(Bytes(ours), Bytes(plain));
    EXPECT_EQ(ours.pixel(10, 20)[4], uint8_t(*grey->pixel(10, 20) + 4));
}

TEST(SectorDecoder, TrailingByteIsAMismatchButStillDecodes) {
    auto image = PatchImage(64, 3, 20, 4, 1);
    auto payload = Encode(*image);
    payload.push_back(0);
    CImage back(64, 64, 3);
    EXPECT_EQ(Decode(payload, back), std::vector<std::string>{Mismatch});
    EXPECT_EQ(Bytes(back), Bytes(*image));
}

// Every payload cut short is reported; the pixels decoded before the cut are right, the others
// keep their bytes, and nothing is read past the (exactly sized) payload copy.
TEST(SectorDecoder, EveryTruncationIsReported) {
    auto image = PatchImage(64, 2, 6, 2, 2);
    const auto payload = Encode(*image);
    CImage back(64, 64, 2);
    for (size_t cut = 0; cut < payload.size(); ++cut) {
        const std::vector<uint8_t> shorter(payload.begin(), payload.begin() + cut);
        const auto texts = Decode(shorter, back);
        ASSERT_FALSE(texts.empty()) << cut;
        EXPECT_EQ(texts[0], Mismatch) << cut;
        for (uint32_t i = 0; i < 64 * 64 * 2; i += 2) {
            const bool untouched = back.data[i] == 0xEE && back.data[i + 1] == 0xEE;
            ASSERT_TRUE(untouched || (back.data[i] == image->data[i] && back.data[i + 1] == image->data[i + 1])) << cut;
        }
    }
}

TEST(SectorDecoder, IdAboveThePaletteLeavesThePixel) {
    // N = 1 (e = 1), level 0, root split into sectors of 2: first quadrant chain ends in a
    // sector whose one id is 1, which is not below N.
    // Stream: level 000, then for 64 -> 32 -> 16 -> 8 -> 4 flag 0, then 2x2 sector flag 1 id 1.
    // The zero bits after it give the next sector flag 0 and four ids 0, then the stream ends.
    CImage back(64, 64, 1);
    std::vector<uint8_t> stream = {0b00000000, 0b11000000};  // 000 00000 | 1 1 0 0000 0
    const auto texts = Decode(Payload(1, {9}, stream), back);
    // The stream ends long before the face is covered: both messages, mismatch first.
    EXPECT_EQ(texts, (std::vector<std::string>{Mismatch, AboveLimit}));
    for (uint32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(*back.pixel(0, y), 0xEE);
        EXPECT_EQ(*back.pixel(1, y), 0xEE);
        EXPECT_EQ(*back.pixel(2, y), 9);
        EXPECT_EQ(*back.pixel(3, y), 9);
    }
    EXPECT_EQ(*back.pixel(0, 2), 0xEE);
}

// One bad id among the listed ids of a sector: only that pixel keeps its bytes, its neighbours
// in the row (written with wide stores elsewhere) are painted and it is left whole.
TEST(SectorDecoder, BadIdInsideASectorLeavesOnlyThatPixel) {
    for (uint8_t bpp : {1, 3, 4}) {
        std::vector<uint8_t> stream(1030);
        CBitWriter bits(stream.data(), stream.size());
        bits.putBits(5, 3);  // sectors of 64: the root is one sector
        bits.putBit(0);
        for (uint32_t x = 0; x < 64; ++x)
            for (uint32_t y = 0; y < 64; ++y) bits.putId(x == 5 && y == 7 ? 3 : (x + y) % 2, 2);
        bits.flush();
        stream.resize(size_t(bits.byteCount()));
        std::vector<uint8_t> palette(2 * bpp);
        for (uint32_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(10 + i);
        CImage back(64, 64, bpp);
        EXPECT_EQ(Decode(Payload(2, palette, stream), back), std::vector<std::string>{AboveLimit}) << int(bpp);
        for (uint32_t c = 0; c < bpp; ++c) {
            EXPECT_EQ(back.pixel(5, 7)[c], 0xEE) << int(bpp);
            // Neighbours have odd x + y: id 1.
            EXPECT_EQ(back.pixel(4, 7)[c], palette[bpp + c]) << int(bpp);
            EXPECT_EQ(back.pixel(6, 7)[c], palette[bpp + c]) << int(bpp);
            EXPECT_EQ(back.pixel(5, 6)[c], palette[bpp + c]) << int(bpp);
            EXPECT_EQ(back.pixel(0, 0)[c], palette[c]) << int(bpp);
            EXPECT_EQ(back.pixel(63, 63)[c], palette[c]) << int(bpp);
        }
    }
}

TEST(SectorDecoder, OneColourStreamOnlyReportsTheBadId) {
    CImage back(64, 64, 1);
    // level 000, flag 1, id 1 with N = 1: exact length, but the id is out of range.
    EXPECT_EQ(Decode(Payload(1, {9}, {0b00011000}), back), std::vector<std::string>{AboveLimit});
    EXPECT_EQ(back.data[0], 0xEE);
    EXPECT_TRUE(Decode(Payload(1, {9}, {0b00010000}), back).empty());
    EXPECT_EQ(back.data[4095], 9);
}

// With more than 65536 colours an unwritten pixel must still be reported: a marker of 0x10000
// in an id image would be a valid id there.
TEST(SectorDecoder, UnwrittenPixelsAreReportedWithLargePalettes) {
    const uint32_t n = 70000;
    CImage back(64, 64, 1);
    // e = 17; level 0, flag 1 followed by only 7 id bits: the stream is cut inside the id.
    const auto texts = Decode(Payload(n, std::vector<uint8_t>(n, 7), {0b00010000}), back);
    EXPECT_EQ(texts, (std::vector<std::string>{Mismatch, AboveLimit}));
    EXPECT_EQ(back.data[0], 0xEE);
}

TEST(SectorDecoder, MalformedHeadersNeverReadOrWriteOutside) {
    const struct {
        const char* name;
        std::vector<uint8_t> payload;
    } table[] = {
        {"empty", {}},
        {"short count", {1, 0}},
        {"no colours", Payload(0, {}, {0x10})},
        {"palette past the end", Payload(1000, {1, 2, 3}, {})},
        {"huge count", Payload(0xFFFFFFFFu, {1, 2, 3, 4}, {0x10})},
    };
    for (const auto& row : table) {
        CImage back(64, 64, 1);
        EXPECT_EQ(Decode(row.payload, back), (std::vector<std::string>{Mismatch, AboveLimit})) << row.name;
        EXPECT_EQ(back.data[0], 0xEE) << row.name;
    }
}

// A buffer that is not the square the stream describes: blocks are clipped to it, and pixels
// it has but the stream does not cover are reported.
TEST(SectorDecoder, ClipsToBuffersOfOtherShapes) {
    auto image = PatchImage(64, 3, 5, 4, 3);
    const auto payload = Encode(*image);

    CImage narrow(32, 64, 3);  // root side = height 64, half of it outside the buffer
    EXPECT_TRUE(Decode(payload, narrow).empty());
    for (uint32_t y = 0; y < 64; ++y)
        ASSERT_EQ(0, std::memcmp(narrow.pixel(0, y), image->pixel(0, y), 32 * 3)) << y;

    CImage wide(128, 64, 3);  // columns 64 to 127 never get an id
    EXPECT_EQ(Decode(payload, wide), std::vector<std::string>{AboveLimit});
    EXPECT_EQ(wide.pixel(100, 10)[0], 0xEE);

    // A side that is not a power of two: quadrants of a 3-pixel block are 1 pixel, so the
    // split of 6 -> 3 -> 1 misses the third row and column of each 3 x 3 quadrant.
    std::vector<uint8_t> stream(5);
    CBitWriter bits(stream.data(), stream.size());
    bits.putBits(0, 3);  // level 0, sectors of 2
    bits.putBit(0);      // root 6: split
    for (int q = 0; q < 4; ++q) {
        bits.putBit(0);                                  // 3: split
        for (int p = 0; p < 4; ++p) bits.putBits(0b10, 2);  // 1-pixel sectors: flag 1, id 0
    }
    bits.flush();
    ASSERT_EQ(bits.byteCount(), 5u);
    CImage odd(6, 6, 1);
    EXPECT_EQ(Decode(Payload(1, {42}, stream), odd), std::vector<std::string>{AboveLimit});
    EXPECT_EQ(*odd.pixel(0, 0), 42);
    EXPECT_EQ(*odd.pixel(4, 4), 42);
    EXPECT_EQ(*odd.pixel(2, 2), 0xEE);
}

// Random payloads on buffers of several shapes: when the decoder reports nothing, every pixel
// was painted (decoding over two different backgrounds gives the same bytes); otherwise the
// first report is about the stream or the ids. Run under the sanitizers, this also checks that
// no byte outside the payload or the buffer is touched.
TEST(SectorDecoder, RandomPayloadsPaintEverythingOrReport) {
    std::mt19937 rng(77);
    const struct {
        uint32_t w, h;
        uint8_t channels;
    } shapes[] = {{64, 64, 1}, {64, 64, 3}, {128, 64, 4}, {64, 128, 2}, {8, 8, 3}, {5, 3, 1}, {1, 1, 4}};
    int silent = 0;
    for (int round = 0; round < 3000; ++round) {
        const auto& shape = shapes[rng() % std::size(shapes)];
        const uint32_t n = 1 + rng() % (round % 3 == 0 ? 2 : 300);
        std::vector<uint8_t> palette(size_t(n) * shape.channels);
        for (auto& b : palette) b = uint8_t(rng());
        // Mostly ones in the first bits make early one-colour blocks likely, so that some
        // payloads are complete.
        std::vector<uint8_t> stream(rng() % 40);
        for (auto& b : stream) b = uint8_t(rng() % 2 ? rng() : 0x1F | (rng() & 0x80));
        const auto payload = Payload(n, palette, stream);

        CImage a(shape.w, shape.h, shape.channels), b(shape.w, shape.h, shape.channels);
        std::memset(a.data, 0x00, size_t(a.byteSize()));
        std::memset(b.data, 0xFF, size_t(b.byteSize()));
        ClearRecordedMessages();
        DecompressSector(a, payload.data(), uint32_t(payload.size()));
        const auto texts = Texts();
        ClearRecordedMessages();
        DecompressSector(b, payload.data(), uint32_t(payload.size()));
        ASSERT_EQ(Texts(), texts);
        if (texts.empty()) {
            ++silent;
            ASSERT_EQ(Bytes(a), Bytes(b)) << round;
        } else {
            ASSERT_TRUE(texts[0] == Mismatch || texts[0] == AboveLimit) << texts[0];
        }
    }
    EXPECT_GT(silent, 0);
}

// An id equal to the palette size names no colour, whichever way the stream reaches it: a
// one-colour block above the sector size, a one-colour sector, the listed ids of a whole sector
// (checked as a run), and listed ids read one at a time when the stream is cut short.
TEST(SectorDecoder, IdEqualToThePaletteSizeIsAFaultOnEveryPath) {
    struct SCase {
        const char* path;
        uint32_t colours;
        uint32_t level;
        bool oneColour;
        uint32_t listedIds;  // ids written when not one colour: 4096 for the whole sector
    };
    const SCase cases[] = {
        {"one colour above the sector size", 1, 0, true, 0},
        {"one colour sector", 2, 7, true, 0},
        {"one colour sector, wide ids", 256, 7, true, 0},
        {"listed ids of a whole sector", 2, 5, false, 4096},
        {"listed wide ids of a whole sector", 256, 5, false, 4096},
        {"listed ids, stream cut short", 2, 5, false, 40},
    };
    for (const SCase& c : cases) {
        const uint8_t e = SectorIdWidth(c.colours);
        std::vector<uint8_t> stream(4096 * 2 + 16);
        CBitWriter bits(stream.data(), stream.size());
        bits.putBits(c.level, 3);
        bits.putBit(c.oneColour ? 1 : 0);
        if (c.oneColour) {
            bits.putId(c.colours, e);
        } else {
            // Column by column; the bad id at (3, 9), every other id valid.
            for (uint32_t k = 0; k < c.listedIds; ++k) bits.putId(k == 3 * 64 + 9 ? c.colours : k % c.colours, e);
        }
        bits.flush();
        stream.resize(size_t(bits.byteCount()));
        std::vector<uint8_t> palette(c.colours);
        for (uint32_t i = 0; i < c.colours; ++i) palette[i] = uint8_t(i + 1);
        CImage back(64, 64, 1);
        const auto texts = Decode(Payload(c.colours, palette, stream), back);
        EXPECT_NE(std::find(texts.begin(), texts.end(), AboveLimit), texts.end()) << c.path;
        EXPECT_FALSE(DecompressSector(back, Payload(c.colours, palette, stream).data(),
                                      uint32_t(Payload(c.colours, palette, stream).size())))
            << c.path;
        // The pixel that got the bad id keeps what it had.
        const uint32_t x = c.oneColour ? 0 : 3, y = c.oneColour ? 0 : 9;
        Decode(Payload(c.colours, palette, stream), back);
        EXPECT_EQ(*back.pixel(x, y), 0xEE) << c.path;
    }
    ClearRecordedMessages();
}

// Sectors of side 2 (level 0) on a 64 x 64 face of colour 0, except the 8 x 8 block at the
// origin, made of sectors of listed ids 0 and 1 (colour 1 in odd rows). Its first sector is
// instead one bad colour, or has one of its four ids bad. Only the pixels of the bad id keep
// their bytes; every neighbour is painted, whatever the width of its stores.
TEST(SectorDecoder, BadIdInTheSmallestSectorsLeavesOnlyItsPixels) {
    const uint32_t colours = 3, bad = 3;
    const uint8_t e = SectorIdWidth(colours);
    for (const uint8_t channels : {1, 3}) {
        for (int badAt = -1; badAt < 4; ++badAt) {  // -1: a bad one-colour sector
            std::vector<uint8_t> stream(64);
            CBitWriter bits(stream.data(), stream.size());
            bits.putBits(0, 3);
            for (int split = 0; split < 4; ++split) bits.putBit(0);  // 64, 32, 16 and 8 at the origin
            for (int block = 0; block < 4; ++block) {                 // the four 4 x 4 blocks of the 8
                bits.putBit(0);
                for (int sector = 0; sector < 4; ++sector) {
                    const bool first = block == 0 && sector == 0;
                    if (first && badAt < 0) {
                        bits.putBit(1);
                        bits.putId(bad, e);
                        continue;
                    }
                    bits.putBit(0);
                    for (int k = 0; k < 4; ++k) bits.putId(first && k == badAt ? bad : uint32_t(k % 2), e);
                }
            }
            for (int block = 0; block < 3 * 3; ++block) {  // the other quadrants of 16, 32 and 64
                bits.putBit(1);
                bits.putId(0, e);
            }
            bits.flush();
            stream.resize(size_t(bits.byteCount()));
            std::vector<uint8_t> palette;
            for (uint32_t id = 0; id < colours; ++id)
                for (uint8_t c = 0; c < channels; ++c) palette.push_back(uint8_t(10 * id + c + 1));
            CImage back(64, 64, channels);
            ASSERT_EQ(Decode(Payload(colours, palette, stream), back), std::vector<std::string>{AboveLimit})
                << int(channels) << " bad at " << badAt;
            for (uint32_t y = 0; y < 64; ++y)
                for (uint32_t x = 0; x < 64; ++x) {
                    // Ids of a sector go column by column: (0,0) (0,1) (1,0) (1,1).
                    const int k = int(x * 2 + y);
                    const bool keeps = x < 2 && y < 2 && (badAt < 0 || k == badAt);
                    const uint32_t id = x < 8 && y < 8 ? y % 2 : 0;
                    for (uint8_t c = 0; c < channels; ++c)
                        ASSERT_EQ(back.pixel(x, y)[c], keeps ? 0xEE : uint8_t(10 * id + c + 1))
                            << int(channels) << " bad at " << badAt << ", pixel " << x << "," << y;
                }
        }
    }
    ClearRecordedMessages();
}

// Sectors of listed ids at every id width from 1 to 24 bits (one byte of palette per colour
// keeps the widest palettes at 8 MiB), in sectors of 16, 32 and 64 on faces of 64 and 128,
// each whole, with one id equal to the palette size, and cut short: the pixels and the faults
// are those of the plain decoder. The widths cover every count of ids taken from one 64-bit
// load and every count of full bytes in an id.
TEST(SectorDecoder, ListedIdsOfEveryWidthMatchThePlainDecoder) {
    std::mt19937 rng(11);
    const uint32_t widths[] = {1, 2, 3, 7, 8, 9, 13, 14, 15, 16, 17, 22, 23, 24};
    for (const uint32_t e : widths) {
        // The smallest palette whose ids take e bits (128 and 16384 colours take one bit less).
        uint32_t n = e == 1 ? 1 : 1u << (e - 1);
        while (SectorIdWidth(n) != e) ++n;
        ASSERT_EQ(SectorIdWidth(n), e);
        std::vector<uint8_t> palette(n);
        for (auto& b : palette) b = uint8_t(rng());
        for (const uint32_t side : {64u, 128u})
            for (const uint32_t level : {3u, 4u, 5u}) {
                const uint32_t sector = 2u << level;
                // Every block above the sector side is split, every sector lists its ids.
                std::vector<uint8_t> stream(size_t(side) * side * e / 8 + 64);
                CBitWriter bits(stream.data(), stream.size());
                bits.putBits(level, 3);
                const auto block = [&](const auto& self, uint32_t d) -> void {
                    bits.putBit(0);
                    if (d > sector) {
                        for (int q = 0; q < 4; ++q) self(self, d / 2);
                        return;
                    }
                    for (uint32_t i = 0; i < d * d; ++i) bits.putId(rng() % n, uint8_t(e));
                };
                block(block, side);
                bits.flush();
                ASSERT_FALSE(bits.overflow());
                stream.resize(size_t(bits.byteCount()));
                const auto whole = Payload(n, palette, stream);
                auto badId = whole;
                // An id of all ones in the last sector's middle, at or above the palette size.
                const uint64_t lastSector = bits.bitCount() - uint64_t(sector) * sector * e;
                const uint64_t at = lastSector + uint64_t(sector) * sector / 2 * e;
                for (uint32_t k = 0; k < e; ++k) badId[4 + n + (at + k) / 8] |= uint8_t(0x80 >> ((at + k) % 8));
                const auto cut = std::vector<uint8_t>(whole.begin(), whole.end() - std::ptrdiff_t(1 + e));
                const std::pair<const char*, const std::vector<uint8_t>*> payloads[] = {
                    {"whole", &whole}, {"bad id", &badId}, {"cut short", &cut}};
                for (const auto& [name, payload] : payloads) {
                    CImage ours(side, side, 1), plain(side, side, 1);
                    const auto texts = Decode(*payload, ours);
                    std::memset(plain.data, 0xEE, size_t(plain.byteSize()));
                    const SRefDecodeResult expected =
                        ReferenceDecompressSector(plain, payload->data(), uint32_t(payload->size()));
                    std::vector<std::string> expectedTexts;
                    if (expected.mismatch) expectedTexts.push_back(Mismatch);
                    if (expected.unpainted) expectedTexts.push_back(AboveLimit);
                    ASSERT_EQ(texts, expectedTexts) << "e " << e << ", side " << side << ", level " << level << ", " << name;
                    ASSERT_EQ(Bytes(ours), Bytes(plain)) << "e " << e << ", side " << side << ", level " << level << ", " << name;
                    EXPECT_EQ(texts.empty(), payload == &whole) << "e " << e << ", " << name;
                }
            }
    }
}
