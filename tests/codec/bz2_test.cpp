/*
 * Checks the bzip2 wrapper on a repeatable, partly noisy buffer: first a round trip, then calls
 * made to fail. The length argument goes in as the buffer's capacity and comes back as the bytes
 * produced, so a test sets it again before reusing a buffer. The error text and last result
 * describe the latest call, so they are read right after the call under test.
 */
#include "codec/bz2.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {
std::vector<uint8_t> SomeBytes(size_t n) {
    std::mt19937 rng(3);
    std::vector<uint8_t> v(n);
    // One byte in 17 is random and the rest hold each value for 64 positions, so the data shrinks
    // but still needs far more than 16 bytes. The fixed seed makes repeated calls return equal
    // bytes.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i % 17 == 0 ? rng() : i / 64);
    return v;
}
}  // namespace

TEST(Bz2, RoundTripReportsTheLengths) {
    const auto source = SomeBytes(100000);
    std::vector<uint8_t> packed(200000);
    uint32_t packedLength = uint32_t(packed.size());
    const uint32_t written = Bz2Compress(source.data(), uint32_t(source.size()), packed.data(), packedLength);
    ASSERT_NE(written, 0xFFFFFFFFu);
    EXPECT_EQ(written, packedLength);
    EXPECT_EQ(packed[0], 'B');
    EXPECT_EQ(packed[3], '9');  // block size 9

    std::vector<uint8_t> back(source.size());
    uint32_t backLength = uint32_t(back.size());
    ASSERT_TRUE(Bz2Decompress(packed.data(), packedLength, back.data(), backLength));
    EXPECT_EQ(backLength, source.size());
    EXPECT_EQ(back, source);
}

TEST(Bz2, FailuresReturnSentinelsAndNameTheLibraryCode) {
    const auto source = SomeBytes(100000);
    std::vector<uint8_t> tiny(16);
    uint32_t length = uint32_t(tiny.size());
    EXPECT_EQ(Bz2Compress(source.data(), uint32_t(source.size()), tiny.data(), length), 0xFFFFFFFFu);
    EXPECT_EQ(length, 0xFFFFFFFFu);
    EXPECT_EQ(Bz2ErrorText(), "bz2_error: 'BZ_OUTBUFF_FULL'");

    const uint8_t garbage[] = "this is no bzip2 stream";
    std::vector<uint8_t> out(100);
    uint32_t outLength = uint32_t(out.size());
    EXPECT_FALSE(Bz2Decompress(garbage, sizeof garbage, out.data(), outLength));
    EXPECT_EQ(Bz2ErrorText(), "bz2_error: 'BZ_DATA_ERROR_MAGIC'");

    std::vector<uint8_t> packed(200000);
    uint32_t packedLength = uint32_t(packed.size());
    Bz2Compress(source.data(), uint32_t(source.size()), packed.data(), packedLength);
    // The capacity is given afresh because a failed call overwrites the length with 0xFFFFFFFF, as
    // checked below.
    outLength = uint32_t(out.size());
    EXPECT_FALSE(Bz2Decompress(packed.data(), packedLength, out.data(), outLength));
    EXPECT_EQ(Bz2ErrorText(), "bz2_error: 'BZ_OUTBUFF_FULL'");  // 100 bytes cannot hold it
    EXPECT_EQ(outLength, 0xFFFFFFFFu);
    std::vector<uint8_t> roomy(source.size());
    uint32_t roomyLength = uint32_t(roomy.size());
    // Here the output has room for everything and the input stops halfway, so the code must blame
    // the input, not the buffer.
    EXPECT_FALSE(Bz2Decompress(packed.data(), packedLength / 2, roomy.data(), roomyLength));
    EXPECT_EQ(Bz2ErrorText(), "bz2_error: 'BZ_UNEXPECTED_EOF'");
    EXPECT_EQ(Bz2LastResult(), BZ_UNEXPECTED_EOF);
}

TEST(Bz2, ErrorTextForEveryCode) {
    const struct {
        int code;
        const char* text;
    } table[] = {
        {-1, "bz2_error: 'BZ_SEQUENCE_ERROR'"}, {-2, "bz2_error: 'BZ_PARAM_ERROR'"},
        {-3, "bz2_error: 'BZ_MEM_ERROR'"},      {-4, "bz2_error: 'BZ_DATA_ERROR'"},
        {-5, "bz2_error: 'BZ_DATA_ERROR_MAGIC'"}, {-6, "bz2_error: 'BZ_IO_ERROR'"},
        {-7, "bz2_error: 'BZ_UNEXPECTED_EOF'"}, {-8, "bz2_error: 'BZ_OUTBUFF_FULL'"},
        {-9, "bz2_error: 'BZ_CONFIG_ERROR'"},   {0, "bz2_error: unknown error"},
        {-10, "bz2_error: unknown error"},      {4, "bz2_error: unknown error"},
    };
    // Only -1 to -9 have names. 0, 4 and -10 lie on either side of that range and must get the
    // fallback text.
    for (const auto& row : table) EXPECT_EQ(Bz2ErrorTextFor(row.code), row.text) << row.code;
}
