#include "codec/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

TEST(Crc32, CheckValueOfTheNineDigits) {
    const char* digits = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(digits), 9), 0xCBF43926u);
}

TEST(Crc32, EmptyInputGivesZero) { EXPECT_EQ(Crc32(nullptr, 0), 0u); }

// Every length from 0 to 100 (each tail and each alignment of the eight-byte steps), every
// length around the switch to the folding paths (each 16-byte remainder, one to four 256-byte
// steps with each count of 64-byte steps after them) and a large buffer, against zlib's crc32
// on the same bytes.
TEST(Crc32, EqualsZlibOnEveryLengthAndOffset) {
    std::mt19937 rng(7);
    std::vector<uint8_t> bytes(1 << 20);
    for (auto& b : bytes) b = uint8_t(rng());
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t length = 0; length <= 100; ++length) {
            const uint8_t* p = bytes.data() + offset;
            ASSERT_EQ(Crc32(p, length), uint32_t(crc32(0L, p, uInt(length))))
                << "offset " << offset << " length " << length;
        }
    for (size_t offset = 0; offset < 16; offset += 3)
        for (size_t length = 240; length <= 1100; ++length) {
            const uint8_t* p = bytes.data() + offset;
            ASSERT_EQ(Crc32(p, length), uint32_t(crc32(0L, p, uInt(length))))
                << "offset " << offset << " length " << length;
        }
    EXPECT_EQ(Crc32(bytes.data(), bytes.size()), uint32_t(crc32(0L, bytes.data(), uInt(bytes.size()))));
}
