// The BC7 decoder against blocks built here field by field, whose pixels this test works out on
// its own from the format's description: the mode table, the endpoints' p-bits and bit
// replication, the weights by their formulas, the partitions and anchors of the chosen patterns,
// rotation and index selection.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/bc7_decoder.h"
#include "pictures/dds_bytes.h"
#include "pictures/dds_reader.h"

using pictures::Bytes;

namespace {

// Subsets, partition bits, rotation bits, index selection bits, colour bits, alpha bits,
// p-bits per endpoint, shared p-bits, index bits, second index bits.
struct SModeFields {
    int subsets, partitionBits, rotationBits, selectionBits, colourBits, alphaBits, endpointPBits, sharedPBits,
        indexBits, secondIndexBits;
};
const SModeFields ModeFields[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

class CBitWriter {
public:
    void put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i, ++position)
            if ((value >> i) & 1) block[position / 8] |= uint8_t(1u << (position % 8));
    }
    uint8_t block[16] = {};
    int position = 0;
};

// A small generator, so that every run builds the same blocks.
struct SRandom {
    uint32_t state;
    uint32_t below(uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

// `bits` bits of `value` made 8: its highest bits repeated below it until the byte is full.
uint8_t Replicate(uint32_t value, int bits) {
    uint32_t byte = 0;
    for (int k = 0; k < 8; ++k) byte |= ((value >> (bits - 1 - (k % bits))) & 1) << (7 - k);
    return uint8_t(byte);
}

int Weight(uint32_t index, int bits) {
    if (bits == 2) return int(index * 21 + (index >> 1));
    if (bits == 3) return int(index * 9 + (index >> 2));
    return int((index << 2) + (index >> 2) + ((index >> 1) & 1));
}

struct SCase {
    const char* name;
    int mode, partition, rotation, selection;
    const char* subsets;       // the pattern's subset of each pixel, in row order
    std::vector<int> anchors;  // the anchor pixel of each subset
};

// One block of `c` with random endpoints, p-bits and indices, and the pixels it must decode to.
void BuildBlock(const SCase& c, SRandom& random, uint8_t block[16], uint8_t expected[64]) {
    const SModeFields& m = ModeFields[c.mode];
    const int endpoints = 2 * m.subsets;
    uint32_t raw[6][4] = {}, pbit[6] = {}, primary[16] = {}, second[16] = {};
    for (int e = 0; e < endpoints; ++e) {
        for (int ch = 0; ch < 3; ++ch) raw[e][ch] = random.below(1u << m.colourBits);
        if (m.alphaBits) raw[e][3] = random.below(1u << m.alphaBits);
    }
    if (m.endpointPBits)
        for (int e = 0; e < endpoints; ++e) pbit[e] = random.below(2);
    if (m.sharedPBits)
        for (int s = 0; s < m.subsets; ++s) pbit[2 * s] = pbit[2 * s + 1] = random.below(2);
    auto anchor = [&](int p) {
        for (int a : c.anchors)
            if (a == p) return true;
        return false;
    };
    for (int p = 0; p < 16; ++p) {
        primary[p] = random.below(1u << (m.indexBits - (anchor(p) ? 1 : 0)));
        if (m.secondIndexBits) second[p] = random.below(1u << (m.secondIndexBits - (p == 0 ? 1 : 0)));
    }

    CBitWriter w;
    w.put(1u << c.mode, c.mode + 1);
    w.put(uint32_t(c.partition), m.partitionBits);
    w.put(uint32_t(c.rotation), m.rotationBits);
    w.put(uint32_t(c.selection), m.selectionBits);
    for (int ch = 0; ch < 3; ++ch)
        for (int e = 0; e < endpoints; ++e) w.put(raw[e][ch], m.colourBits);
    for (int e = 0; e < endpoints && m.alphaBits; ++e) w.put(raw[e][3], m.alphaBits);
    for (int e = 0; e < endpoints && m.endpointPBits; ++e) w.put(pbit[e], 1);
    for (int s = 0; s < m.subsets && m.sharedPBits; ++s) w.put(pbit[2 * s], 1);
    for (int p = 0; p < 16; ++p) w.put(primary[p], m.indexBits - (anchor(p) ? 1 : 0));
    for (int p = 0; p < 16 && m.secondIndexBits; ++p) w.put(second[p], m.secondIndexBits - (p == 0 ? 1 : 0));
    ASSERT_EQ(w.position, 128) << "the mode's fields fill the block";
    std::copy(w.block, w.block + 16, block);

    const bool hasPBit = m.endpointPBits || m.sharedPBits;
    uint8_t colour[6][4];
    for (int e = 0; e < endpoints; ++e) {
        for (int ch = 0; ch < 4; ++ch) {
            const int bits = ch < 3 ? m.colourBits : m.alphaBits;
            if (bits == 0) colour[e][ch] = 255;
            else if (hasPBit) colour[e][ch] = Replicate((raw[e][ch] << 1) | pbit[e], bits + 1);
            else colour[e][ch] = Replicate(raw[e][ch], bits);
        }
    }
    for (int p = 0; p < 16; ++p) {
        const int s = c.subsets[p] - '0';
        const bool colourFromSecond = c.selection == 1;
        const bool alphaFromSecond = m.secondIndexBits && c.selection == 0;
        const int cw = colourFromSecond ? Weight(second[p], m.secondIndexBits) : Weight(primary[p], m.indexBits);
        const int aw = alphaFromSecond ? Weight(second[p], m.secondIndexBits) : Weight(primary[p], m.indexBits);
        uint8_t* out = expected + 4 * p;
        for (int ch = 0; ch < 4; ++ch) {
            const int wt = ch < 3 ? cw : aw;
            out[ch] = uint8_t(((64 - wt) * colour[2 * s][ch] + wt * colour[2 * s + 1][ch] + 32) >> 6);
        }
        if (c.rotation) std::swap(out[3], out[c.rotation - 1]);
    }
}

}  // namespace

TEST(Bc7Decoder, EveryModeDecodesAsTheFormatDescribes) {
    const char* one = "0000000000000000";
    const SCase cases[] = {
        {"mode 0, three subsets (pattern 13), p-bits per endpoint", 0, 13, 0, 0, "0122012201220122", {0, 5, 15}},
        {"mode 1, two subsets (pattern 17, anchor 2), shared p-bits", 1, 17, 0, 0, "0111000100000000", {0, 2}},
        {"mode 2, three subsets (pattern 38, anchors 8 and 9)", 2, 38, 0, 0, "0120201212010120", {0, 8, 9}},
        {"mode 3, two subsets (pattern 34, anchor 6)", 3, 34, 0, 0, "0101101001011010", {0, 6}},
        {"mode 4, alpha from the 3-bit indices", 4, 0, 0, 0, one, {0}},
        {"mode 4, colour from the 3-bit indices, alpha swapped with blue", 4, 0, 3, 1, one, {0}},
        {"mode 4, alpha swapped with red", 4, 0, 1, 0, one, {0}},
        {"mode 5, alpha swapped with green", 5, 0, 2, 0, one, {0}},
        {"mode 5, no rotation", 5, 0, 0, 0, one, {0}},
        {"mode 6, 4-bit indices", 6, 0, 0, 0, one, {0}},
        {"mode 7, two subsets with alpha (pattern 21, anchor 8)", 7, 21, 0, 0, "0000100011001110", {0, 8}},
        {"mode 7, pattern 0", 7, 0, 0, 0, "0011001100110011", {0, 15}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SRandom random{uint32_t(c.mode * 7919 + c.partition * 31 + c.rotation * 3 + c.selection)};
        for (int round = 0; round < 40; ++round) {
            uint8_t block[16], expected[64], decoded[64];
            BuildBlock(c, random, block, expected);
            if (HasFatalFailure()) return;
            DecodeBc7Block(block, decoded);
            ASSERT_EQ(Bytes(decoded, decoded + 64), Bytes(expected, expected + 64)) << "round " << round;
        }
    }
}

TEST(Bc7Decoder, ABlockWithoutAModeIsZero) {
    uint8_t block[16] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t decoded[64];
    std::fill(decoded, decoded + 64, uint8_t(7));
    DecodeBc7Block(block, decoded);
    EXPECT_EQ(Bytes(decoded, decoded + 64), Bytes(64, 0));
}

// A BC7 DDS file of two blocks side by side (8 x 4): the reader puts each block's pixels in their
// place, the file's top row as the face's last, and keeps alpha only where a pixel is not opaque.
TEST(Bc7Decoder, DdsFilesOfBc7ReadThroughTheReader) {
    const SCase translucent{"mode 6", 6, 0, 0, 0, "0000000000000000", {0}};
    const SCase mode1{"mode 1", 1, 17, 0, 0, "0111000100000000", {0, 2}};
    const SCase mode3{"mode 3", 3, 34, 0, 0, "0101101001011010", {0, 6}};
    auto opaque = [](const uint8_t* pixels) {
        for (int p = 0; p < 16; ++p)
            if (pixels[4 * p + 3] != 255) return false;
        return true;
    };
    SRandom random{12345};
    uint8_t left[16], right[16], leftPixels[64], rightPixels[64];
    BuildBlock(mode1, random, left, leftPixels);  // modes 0 to 3 have no alpha: opaque
    for (uint32_t dxgi : {97u, 98u, 99u}) {
        SCOPED_TRACE(dxgi);
        for (bool withAlpha : {false, true}) {
            if (withAlpha) {
                do BuildBlock(translucent, random, right, rightPixels);
                while (opaque(rightPixels));
            } else {
                BuildBlock(mode3, random, right, rightPixels);
            }
            pictures::SDds header = pictures::Dx10Dds(dxgi);
            header.width = 8, header.height = 4;
            Bytes data(left, left + 16);
            data.insert(data.end(), right, right + 16);
            const Bytes file = header.build(data);
            CImage face;
            ASSERT_TRUE(ReadDdsMemory(file.data(), file.size(), face)) << DdsErrorText();
            ASSERT_EQ(face.width, 8u);
            ASSERT_EQ(face.height, 4u);
            ASSERT_EQ(face.channels, withAlpha ? 4 : 3);
            for (uint32_t row = 0; row < 4; ++row)
                for (uint32_t x = 0; x < 8; ++x) {
                    const uint8_t* want = (x < 4 ? leftPixels : rightPixels) + 4 * (row * 4 + x % 4);
                    const uint8_t* got = face.pixel(x, 3 - row);
                    EXPECT_EQ(Bytes(got, got + face.channels), Bytes(want, want + face.channels)) << x << "," << row;
                }
        }
    }
}
