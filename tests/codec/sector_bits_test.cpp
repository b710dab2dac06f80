#include "codec/sector_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "codec/sector.h"

TEST(SectorIdWidth, Table) {
    const struct {
        uint32_t n;
        uint8_t e;
    } table[] = {{0, 1},        {1, 1},        {2, 2},          {3, 2},          {4, 3},
                 {127, 7},      {128, 7},      {129, 8},        {255, 8},        {256, 9},
                 {16383, 14},   {16384, 14},   {16385, 15},     {65536, 17},     {4194303, 22},
                 {4194304, 23}, {1u << 24, 25}, {0xFFFFFFFFu, 32}};
    for (const auto& row : table) EXPECT_EQ(SectorIdWidth(row.n), row.e) << row.n;
}

// The stored format's rule itself, trunc(ln N / ln 2 + 1) in 80-bit extended precision, where
// the compiler provides that precision (x86 long double).
TEST(SectorIdWidth, MatchesTheExtendedPrecisionRule) {
    if (LDBL_MANT_DIG != 64) GTEST_SKIP() << "long double is not the 80-bit extended type here";
    auto rule = [](uint32_t n) { return int(std::log((long double)n) / std::log(2.0L) + 1.0L); };
    for (uint32_t n = 1; n <= (1u << 20); ++n) ASSERT_EQ(SectorIdWidth(n), rule(n)) << n;
    for (uint32_t k = 20; k < 32; ++k)
        for (uint32_t n : {(1u << k) - 1, 1u << k, (1u << k) + 1}) ASSERT_EQ(SectorIdWidth(n), rule(n)) << n;
}

TEST(SectorBits, TenBitIdIsStoredByBytesLowByteFirst) {
    uint8_t buffer[4] = {};
    CBitWriter out(buffer, sizeof buffer);
    out.putId(677, 10);  // 0x2A5: byte 0 = 0xA5, then the two low bits of 0x02
    out.flush();
    EXPECT_EQ(out.bitCount(), 10u);
    EXPECT_EQ(buffer[0], 0xA5);
    EXPECT_EQ(buffer[1], 0x80);  // bits 1, 0, then zero fill
    CBitReader in(buffer, 2);
    EXPECT_EQ(in.getId(10), 677u);
}

TEST(SectorBits, SmallIdsAreThePlainValueTopBitFirst) {
    uint8_t buffer[2] = {};
    CBitWriter out(buffer, sizeof buffer);
    out.putBits(4, 3);
    out.putBit(1);
    out.putId(5, 3);  // 101
    out.flush();
    EXPECT_EQ(buffer[0], 0b10011010);
    EXPECT_EQ(out.byteCount(), 1u);
}

TEST(SectorBits, EveryWidthRoundTrips) {
    std::mt19937 rng(11);
    std::vector<uint8_t> buffer(4096);
    std::vector<std::pair<uint32_t, uint8_t>> written;
    CBitWriter out(buffer.data(), buffer.size());
    for (int i = 0; i < 600; ++i) {
        const uint8_t e = uint8_t(1 + i % 32);
        const uint32_t v = e == 32 ? uint32_t(rng()) : uint32_t(rng()) & ((1u << e) - 1);
        out.putId(v, e);
        written.push_back({v, e});
    }
    out.flush();
    ASSERT_FALSE(out.overflow());
    CBitReader in(buffer.data(), size_t(out.byteCount()));
    for (const auto& [v, e] : written) ASSERT_EQ(in.getId(e), v) << int(e);
    EXPECT_FALSE(in.overflow());
}

TEST(SectorBits, ReaderStopsAtTheEndAndFlagsOverflow) {
    const uint8_t one[1] = {0xFF};
    CBitReader in(one, 1);
    EXPECT_EQ(in.getBits(6), 0x3Fu);
    EXPECT_FALSE(in.overflow());
    EXPECT_EQ(in.getBits(4), 0b1100u);  // two real bits, two zeros from beyond the end
    EXPECT_TRUE(in.overflow());
    EXPECT_EQ(in.position(), 8u);
}

TEST(SectorBits, WriterDropsWhatDoesNotFit) {
    uint8_t buffer[2] = {0, 0x5A};
    CBitWriter out(buffer, 1);
    out.putBits(0xFFF, 12);
    out.flush();
    EXPECT_TRUE(out.overflow());
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(buffer[1], 0x5A);  // untouched
}

// The bulk calls give the same bits as one id at a time, for every width, up to the last byte.
TEST(SectorBits, BulkIdsMatchSingleIds) {
    std::mt19937 rng(12);
    for (uint8_t e = 1; e <= 32; ++e) {
        std::vector<uint32_t> ids(37);
        for (auto& v : ids) v = e == 32 ? uint32_t(rng()) : uint32_t(rng()) & ((1u << e) - 1);
        std::vector<uint8_t> single(200), bulk(200);
        CBitWriter one(single.data(), single.size()), many(bulk.data(), bulk.size());
        one.putBits(5, 3);
        many.putBits(5, 3);
        for (uint32_t v : ids) one.putId(v, e);
        many.putIds(ids.data(), ids.size(), e);
        one.flush();
        many.flush();
        ASSERT_EQ(single, bulk) << int(e);

        const size_t bytes = size_t(many.byteCount());
        CBitReader in(bulk.data(), bytes);  // exactly the stream: the tail is read near the end
        EXPECT_EQ(in.getBits(3), 5u);
        ASSERT_TRUE(in.has(uint64_t(ids.size()) * e));
        std::vector<uint32_t> back(ids.size());
        EXPECT_EQ(in.getIds(back.data(), back.size(), e), *std::max_element(ids.begin(), ids.end()));
        EXPECT_EQ(back, ids) << int(e);
        EXPECT_FALSE(in.overflow());
        EXPECT_EQ(in.byteCount(), bytes);

        // A buffer too short for the run: the same bytes are kept and the rest is dropped.
        std::vector<uint8_t> singleShort(9, 0xA5), bulkShort(9, 0xA5);
        CBitWriter oneShort(singleShort.data(), 8), manyShort(bulkShort.data(), 8);
        for (uint32_t v : ids) oneShort.putId(v, e);
        manyShort.putIds(ids.data(), ids.size(), e);
        oneShort.flush();
        manyShort.flush();
        EXPECT_EQ(singleShort, bulkShort) << int(e);
        EXPECT_EQ(manyShort.overflow(), uint64_t(ids.size()) * e > 64) << int(e);
        EXPECT_EQ(bulkShort[8], 0xA5);
    }
}
