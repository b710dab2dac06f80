#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "codec/sector.h"
#include "list/byte_reader.h"
#include "sector_reference.h"
#include "test_images.h"

using namespace codec_test;

namespace {

constexpr uint32_t Capacity = 1 << 22;

std::vector<uint8_t> Encode(const CImage& image, bool search = true, uint8_t level = 2, uint32_t capacity = Capacity) {
    std::vector<uint8_t> out(capacity);
    const uint32_t n = CompressSector(image, out.data(), capacity, search, level);
    if (n == SectorNotApplicable) return {};
    out.resize(n);
    return out;
}

std::vector<uint8_t> EncodeReference(const CImage& image, bool search = true, uint8_t level = 2) {
    std::vector<uint8_t> out(Capacity);
    const uint32_t n = ReferenceCompressSector(image, out.data(), Capacity, search, level);
    if (n == SectorNotApplicable) return {};
    out.resize(n);
    return out;
}

// Level field of a payload: the top 3 bits of the stream's first byte.
unsigned LevelOf(const std::vector<uint8_t>& payload, uint32_t bpp) {
    const uint32_t n = GetU32le(payload.data());
    return payload[4 + n * bpp] >> 5;
}

}  // namespace

TEST(SectorEncoder, OneColourFaceIsAFiveBitStream) {
    for (uint8_t bpp = 1; bpp <= 4; ++bpp) {
        auto image = MakeImage(64, 64, bpp, [](uint32_t, uint32_t, uint32_t c) { return uint8_t(40 + c); });
        const auto payload = Encode(*image);
        ASSERT_EQ(payload.size(), 4u + bpp + 1) << int(bpp);
        EXPECT_EQ(GetU32le(payload.data()), 1u);
        for (uint32_t c = 0; c < bpp; ++c) EXPECT_EQ(payload[4 + c], 40 + c);
        EXPECT_EQ(payload[4 + bpp], 0b00010000);  // level 0, flag 1, id 0
    }
}

TEST(SectorEncoder, CheckerboardKeepsLevelFourWith1025StreamBytes) {
    auto image = MakeImage(64, 64, 3, [](uint32_t x, uint32_t y, uint32_t) { return uint8_t((x + y) % 2 ? 200 : 10); });
    const auto payload = Encode(*image);
    ASSERT_EQ(payload.size(), 4u + 2 * 3 + 1025);
    EXPECT_EQ(LevelOf(payload, 3), 4u);  // sector 32; sector 64 ties at 1025 bytes and loses
    EXPECT_EQ(payload, EncodeReference(*image));
}

// 64 x 64 faces in which no two neighbours share a colour: the payload length follows from the
// id width alone, so 128 and 129 colours tell 7-bit from 8-bit ids.
TEST(SectorEncoder, IdWidthOf128And129Colours) {
    for (uint32_t colours : {128u, 129u}) {
        auto image = MakeImage(64, 64, 1, [&](uint32_t x, uint32_t y, uint32_t) { return uint8_t((x + 64 * y) % colours); });
        const auto payload = Encode(*image);
        ASSERT_FALSE(payload.empty());
        const uint32_t e = colours == 128 ? 7 : 8;
        // As with the checkerboard, sectors of 32 and 64 tie and level 4 is kept: 3 level bits,
        // the root's flag, then four sectors of one flag and 1024 ids each.
        const uint32_t streamBytes = (3 + 1 + 4 * (1 + 1024 * e) + 7) / 8;
        EXPECT_EQ(GetU32le(payload.data()), colours);
        EXPECT_EQ(payload.size(), 4 + colours + streamBytes) << colours;
        EXPECT_EQ(LevelOf(payload, 1), 4u);
        EXPECT_EQ(payload, EncodeReference(*image));
    }
}

TEST(SectorEncoder, PaletteIsSortedByBytes) {
    // (0, 1, 0) comes first in the pixels; (0, 0, 255) sorts before it.
    auto image = MakeImage(64, 64, 3, [](uint32_t x, uint32_t, uint32_t c) {
        const uint8_t first[3] = {0, 1, 0}, second[3] = {0, 0, 255};
        return x < 32 ? first[c] : second[c];
    });
    const auto payload = Encode(*image);
    ASSERT_GE(payload.size(), 10u);
    EXPECT_EQ(GetU32le(payload.data()), 2u);
    const std::vector<uint8_t> palette(payload.begin() + 4, payload.begin() + 10);
    EXPECT_EQ(palette, (std::vector<uint8_t>{0, 0, 255, 0, 1, 0}));
}

TEST(SectorEncoder, LargeFacesNeverUseALevelAboveSeven) {
    auto image = MakeImage(512, 512, 1, [](uint32_t x, uint32_t y, uint32_t) { return uint8_t((x + y) % 2); });
    const auto payload = Encode(*image);
    ASSERT_FALSE(payload.empty());
    EXPECT_EQ(LevelOf(payload, 1), 7u);  // sector 256; 512 would be one flag shorter
    EXPECT_EQ(payload, EncodeReference(*image));
}

TEST(SectorEncoder, NotApplicableShapes) {
    const struct {
        uint32_t w, h;
        uint8_t channels;
    } table[] = {{128, 64, 3}, {64, 128, 3}, {32, 32, 3}, {96, 96, 3}, {64, 64, 5}};
    for (const auto& row : table) {
        auto image = MakeImage(row.w, row.h, row.channels, [](uint32_t, uint32_t, uint32_t) { return uint8_t(1); });
        std::vector<uint8_t> out(1 << 16);
        EXPECT_EQ(CompressSector(*image, out.data(), uint32_t(out.size()), true, 2), SectorNotApplicable)
            << row.w << "x" << row.h << "x" << int(row.channels);
    }
}

TEST(SectorEncoder, CapacityLimits) {
    auto image = PatchImage(64, 3, 10, 4, 5);
    const auto full = Encode(*image);
    ASSERT_FALSE(full.empty());
    const uint32_t n = GetU32le(full.data());
    // Exactly enough room, one byte short, and a palette that reaches the capacity.
    EXPECT_EQ(Encode(*image, true, 2, uint32_t(full.size())), full);
    EXPECT_TRUE(Encode(*image, true, 2, uint32_t(full.size()) - 1).empty());
    EXPECT_TRUE(Encode(*image, true, 2, 4 + n * 3).empty());
}

TEST(SectorEncoder, FixedLevelWithoutSearch) {
    auto image = PatchImage(128, 2, 40, 8, 9);
    for (uint8_t level = 0; level <= 7; ++level) {
        const auto payload = Encode(*image, false, level);
        ASSERT_FALSE(payload.empty());
        EXPECT_EQ(LevelOf(payload, 2), level);
        EXPECT_EQ(payload, EncodeReference(*image, false, level)) << int(level);
    }
    std::vector<uint8_t> out(Capacity);
    EXPECT_EQ(CompressSector(*image, out.data(), Capacity, false, 8), SectorNotApplicable);
}

// The production encoder against the plain reference over a table of faces: sides, channel
// counts, palette sizes and patch sizes that make different levels win.
TEST(SectorEncoder, MatchesThePlainEncoderBitForBit) {
    const struct {
        uint32_t side;
        uint8_t channels;
        uint32_t colours, patch;
    } table[] = {
        {64, 1, 2, 1},     {64, 2, 5, 2},      {64, 3, 300, 4},  {64, 4, 17, 64},  {128, 1, 256, 8},
        {128, 3, 1000, 1}, {128, 4, 3, 16},    {256, 3, 60, 32}, {256, 4, 9000, 2}, {256, 1, 7, 128},
        {512, 2, 129, 64}, {512, 3, 20000, 4}, {64, 3, 4096, 1},
    };
    uint32_t seed = 1;
    for (const auto& row : table) {
        auto image = PatchImage(row.side, row.channels, row.colours, row.patch, seed++);
        const auto payload = Encode(*image);
        ASSERT_FALSE(payload.empty());
        EXPECT_EQ(payload, EncodeReference(*image))
            << row.side << " side, " << int(row.channels) << " channels, " << row.colours << " colours, patch " << row.patch;
    }
    // Three-byte colours spread evenly (about 16 pixels in each group of colours sharing their
    // top 12 bits) and packed densely (4096 distinct colours in each such group).
    const auto noise = NoiseImage(256, 256, 3, 7);
    EXPECT_EQ(Encode(*noise), EncodeReference(*noise)) << "noise";
    const auto dense = MakeImage(256, 256, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        const uint32_t i = (y * 256 + x) * 40503u % 65536u;  // every colour once, out of order
        return uint8_t(i >> (16 - 8 * c));
    });
    EXPECT_EQ(Encode(*dense), EncodeReference(*dense)) << "dense";
}

// Faces whose colours lie within a narrow range of values (a dark or nearly grey face): a
// range starting anywhere within a 64-colour group, colours in order and scattered, some
// groups full and others sparse, at three and four bytes.
TEST(SectorEncoder, NarrowRangesOfColoursMatchThePlainEncoder) {
    const struct {
        uint8_t channels;
        uint32_t lowest, span;
        bool scattered;
    } table[] = {
        {3, 0x123457, 3000, true}, {3, 0x800000, 4096, false}, {3, 0xFFF000, 4096, true},
        {4, 0x40302011, 900, true}, {4, 0x7F000000, 4096, false}, {3, 0x000040, 200, true},
    };
    for (const auto& row : table) {
        std::mt19937 rng(row.lowest);
        for (const uint32_t side : {64u, 128u}) {
            auto face = MakeImage(side, side, row.channels, [](uint32_t, uint32_t, uint32_t) { return uint8_t(0); });
            for (uint32_t i = 0; i < side * side; ++i) {
                const uint32_t key = row.lowest + (row.scattered ? rng() % row.span : i % row.span);
                for (uint32_t c = 0; c < row.channels; ++c) face->data[size_t(i) * row.channels + c] = uint8_t(key >> (8 * (row.channels - 1 - c)));
            }
            const auto payload = Encode(*face);
            ASSERT_FALSE(payload.empty());
            EXPECT_EQ(payload, EncodeReference(*face)) << std::hex << row.lowest << std::dec << " side " << side;
            CImage back(side, side, row.channels);
            EXPECT_TRUE(DecompressSector(back, payload.data(), uint32_t(payload.size())));
            EXPECT_EQ(Bytes(back), Bytes(*face)) << std::hex << row.lowest;
        }
    }
}

// All 2^22 colours of a 2048 x 2048 face in ascending order: the colour map handles it without
// recursion, every id is distinct and the palette is the sorted run of colours.
TEST(SectorEncoder, GradientOfFourMillionSortedColours) {
    auto image = MakeImage(2048, 2048, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        const uint32_t i = y * 2048 + x;
        return uint8_t(i >> (16 - 8 * c));
    });
    std::vector<uint8_t> out(1 << 25);
    const uint32_t length = CompressSector(*image, out.data(), uint32_t(out.size()), true, 2);
    ASSERT_NE(length, SectorNotApplicable);
    EXPECT_EQ(GetU32le(out.data()), 1u << 22);
    for (uint32_t i : {0u, 1u, 255u, 256u, 65536u, (1u << 22) - 1}) {
        EXPECT_EQ(out[4 + 3 * i], uint8_t(i >> 16));
        EXPECT_EQ(out[4 + 3 * i + 1], uint8_t(i >> 8));
        EXPECT_EQ(out[4 + 3 * i + 2], uint8_t(i));
    }
    // No block is of one colour; the largest sector (256) needs the fewest flags: 21 inner
    // blocks, 64 sectors, 2^22 ids of 23 bits.
    const uint64_t bits = 3 + 21 + 64 + (uint64_t(1) << 22) * 23;
    EXPECT_EQ(length, 4 + 3 * (1u << 22) + (bits + 7) / 8);
    EXPECT_EQ(out[4 + 3 * (1u << 22)] >> 5, 7);
}

// The kinds of face the codec benchmark times, at each channel count: a smooth face reduced to
// six levels a channel, the same with grain (a photo), and a gradient whose pixel i has colour
// i. Payloads are those of the plain encoder, and decode back to the face.
TEST(SectorEncoder, BenchmarkKindsOfFaceMatchThePlainEncoder) {
    std::mt19937 grain(3);
    const auto smooth = [](uint32_t x, uint32_t y, uint32_t c) { return (x * (2 + c) + y * (3 - c % 2) + 40 * c) % 256; };
    const struct {
        const char* kind;
        std::function<uint8_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> f;  // (x, y, c, side, channels)
    } kinds[] = {
        {"few colours", [&](uint32_t x, uint32_t y, uint32_t c, uint32_t, uint32_t) { return uint8_t(smooth(x / 4, y / 4, c) / 51 * 51); }},
        {"photo", [&](uint32_t x, uint32_t y, uint32_t c, uint32_t, uint32_t) { return uint8_t(smooth(x, y, c) + grain() % 7); }},
        {"gradient", [](uint32_t x, uint32_t y, uint32_t c, uint32_t side, uint32_t channels) {
             const uint32_t i = y * side + x;  // the last colour channel takes the low byte
             return uint8_t(c == 3 ? 255 : i >> (8 * (std::min(channels, 3u) - 1 - c)));
         }},
    };
    for (const auto& kind : kinds)
        for (const uint32_t side : {64u, 128u})
            for (uint8_t channels = 1; channels <= 4; ++channels) {
                const auto face = MakeImage(side, side, channels, [&](uint32_t x, uint32_t y, uint32_t c) { return kind.f(x, y, c, side, channels); });
                const auto payload = Encode(*face);
                ASSERT_FALSE(payload.empty());
                EXPECT_EQ(payload, EncodeReference(*face)) << kind.kind << " " << side << " x " << int(channels);
                CImage back(side, side, channels);
                EXPECT_TRUE(DecompressSector(back, payload.data(), uint32_t(payload.size())));
                EXPECT_EQ(Bytes(back), Bytes(*face)) << kind.kind << " " << side << " x " << int(channels);
            }
}
