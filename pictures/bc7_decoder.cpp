/*
 * Turns one 16-byte block into 16 RGBA pixels. The leading bits choose a row of the mode table,
 * and that row gives the width of every later field, so a single path serves all eight modes.
 * CBitReader hands the fields out strictly in stored order; a skipped or reordered read would
 * shift everything after it. Once endpoints and indices are read, each pixel is computed on its
 * own from its subset's endpoint pair.
 */
#include "pictures/bc7_decoder.h"

#include <cstring>

namespace {

// One mode's layout. subsets is a count, endpointPBits and sharedPBits act as flags, and the rest
// are widths in bits. A zero means that the mode lacks the field.
struct SBc7Mode {
    uint8_t subsets, partitionBits, rotationBits, indexSelectionBits, colourBits, alphaBits;
    uint8_t endpointPBits, sharedPBits, indexBits, secondaryIndexBits;
};

constexpr SBc7Mode Modes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// The subset of each pixel, 2 bits a pixel from pixel 0 up, for each of the 64 patterns.
constexpr uint32_t TwoSubsets[64] = {
    0x50505050, 0x40404040, 0x54545454, 0x54505040, 0x50404000, 0x55545450, 0x55545040, 0x54504000,
    0x50400000, 0x55555450, 0x55544000, 0x54400000, 0x55555440, 0x55550000, 0x55555500, 0x55000000,
    0x55150100, 0x00004054, 0x15010000, 0x00405054, 0x00004050, 0x15050100, 0x05010000, 0x40505054,
    0x00404050, 0x05010100, 0x14141414, 0x05141450, 0x01155440, 0x00555500, 0x15014054, 0x05414150,
    0x44444444, 0x55005500, 0x11441144, 0x05055050, 0x05500550, 0x11114444, 0x41144114, 0x44111144,
    0x15055054, 0x01055040, 0x05041050, 0x05455150, 0x14414114, 0x50050550, 0x41411414, 0x00141400,
    0x00041504, 0x00105410, 0x10541000, 0x04150400, 0x50410514, 0x41051450, 0x05415014, 0x14054150,
    0x41050514, 0x41505014, 0x40011554, 0x54150140, 0x50505500, 0x00555050, 0x15151010, 0x54540404,
};
constexpr uint32_t ThreeSubsets[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050, 0x5555A0A0, 0x5A5A5050,
    0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090, 0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250,
    0xA5945040, 0x0A425054, 0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414, 0x50A4A450, 0x6A5A0200,
    0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424, 0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50,
    0x500AA550, 0xAAAA4444, 0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580, 0xAA141414, 0x96960000,
    0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000, 0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254,
};

// The anchor pixel of subset 1 of a two-subset pattern, and of subsets 1 and 2 of a three-subset one.
constexpr uint8_t TwoAnchor[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2,  2,  8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8,  2,  2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15,
};
constexpr uint8_t ThreeAnchor1[64] = {
    3, 3,  15, 15, 8,  3, 15, 15, 8, 8,  6, 6,  6, 5,  3,  3,  3,  3,  8,  15, 3, 3,
    6, 10, 5,  8,  8,  6, 8,  5,  15, 15, 8, 15, 3, 5,  6,  10, 8,  15, 15, 3,  15, 5,
    15, 15, 15, 15, 3, 15, 5,  5,  5,  8,  5, 10, 5, 10, 8,  13, 15, 12, 3,  3,
};
constexpr uint8_t ThreeAnchor2[64] = {
    15, 8,  8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
    15, 8,  3,  15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
    3,  6,  6,  8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

constexpr uint8_t Weights2[4] = {0, 21, 43, 64};
constexpr uint8_t Weights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr uint8_t Weights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Only widths 2, 3 and 4 occur in the mode table, so the last case stands for 4.
const uint8_t* WeightTable(uint32_t bits) { return bits == 2 ? Weights2 : bits == 3 ? Weights3 : Weights4; }

// Reads the block's 128 bits from the lowest up.
class CBitReader {
public:
    explicit CBitReader(const uint8_t* block) : bytes(block) {}
    // The first bit read becomes the lowest bit of the result. A count of 0 returns 0 and leaves
    // the position alone, which lets the decoder read absent fields without testing for them.
    // There is no end check: the widths of each mode add up to exactly 128 bits.
    uint32_t take(uint32_t count) {
        uint32_t value = 0;
        for (uint32_t i = 0; i < count; ++i, ++position)
            value |= uint32_t((bytes[position >> 3] >> (position & 7)) & 1) << i;
        return value;
    }

private:
    const uint8_t* bytes;
    uint32_t position = 0;
};

// A field of `bits` bits (p-bit included) made a byte by repeating its high bits below it.
uint8_t Expand(uint32_t value, uint32_t bits) {
    // For example, the 5-bit value 10101 (21) becomes 168, and 168 >> 5 adds 5, giving 173. One
    // repeat fills the byte only for widths of 4 or more; the narrowest used is 5. At 8 bits the
    // repeat adds nothing.
    const uint32_t shifted = value << (8 - bits);
    return uint8_t(shifted | (shifted >> bits));
}

uint32_t SubsetOf(const SBc7Mode& mode, uint32_t partition, uint32_t pixel) {
    // Modes with one subset have no pattern, and their partition of 0 must not be looked up in a
    // table.
    if (mode.subsets == 1) return 0;
    const uint32_t pattern = mode.subsets == 2 ? TwoSubsets[partition] : ThreeSubsets[partition];
    return (pattern >> (2 * pixel)) & 3;
}

bool IsAnchor(const SBc7Mode& mode, uint32_t partition, uint32_t pixel) {
    // Pixel 0 is the anchor of subset 0 in every mode, so the tables list only the other subsets.
    if (pixel == 0) return true;
    if (mode.subsets == 2) return pixel == TwoAnchor[partition];
    if (mode.subsets == 3) return pixel == ThreeAnchor1[partition] || pixel == ThreeAnchor2[partition];
    return false;
}

uint8_t Interpolate(uint8_t e0, uint8_t e1, uint8_t weight) {
    // The weights run from 0 to 64, and 32 rounds to nearest. Endpoints 0 and 255 with weight 21
    // give (5355 + 32) >> 6 = 84. The largest sum, 64 * 255 + 32, still shifts down to 255.
    return uint8_t(((64 - weight) * e0 + weight * e1 + 32) >> 6);
}

}  // namespace

void DecodeBc7Block(const uint8_t block[16], uint8_t rgba[64]) {
    uint32_t m = 0;
    while (m < 8 && !((block[0] >> m) & 1)) ++m;
    if (m == 8) {
        std::memset(rgba, 0, 64);
        return;
    }
    const SBc7Mode& mode = Modes[m];
    CBitReader in(block);
    // The scan above did not move the reader, so the mode's zeros and its closing one are consumed
    // here: mode 5 takes 6 bits.
    in.take(m + 1);
    const uint32_t partition = in.take(mode.partitionBits);
    const uint32_t rotation = in.take(mode.rotationBits);
    const uint32_t indexSelection = in.take(mode.indexSelectionBits);

    // Endpoint e of subset s is endpoints[2 * s + e], its channels R, G, B, A as stored (before p-bits).
    const uint32_t endpointCount = 2u * mode.subsets;
    uint32_t raw[6][4] = {};
    // The channel is the outer loop because the block stores one channel of all endpoints before
    // the next channel.
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t e = 0; e < endpointCount; ++e) raw[e][c] = in.take(mode.colourBits);
    for (uint32_t e = 0; e < endpointCount; ++e) raw[e][3] = in.take(mode.alphaBits);
    uint32_t pbits[6] = {};
    bool hasPBit = false;
    if (mode.endpointPBits) {
        for (uint32_t e = 0; e < endpointCount; ++e) pbits[e] = in.take(1);
        hasPBit = true;
    } else if (mode.sharedPBits) {
        // Both endpoints of a subset get the same bit, so the expansion below need not know
        // whether p-bits were shared.
        for (uint32_t s = 0; s < mode.subsets; ++s) pbits[2 * s] = pbits[2 * s + 1] = in.take(1);
        hasPBit = true;
    }
    uint8_t endpoints[6][4];
    for (uint32_t e = 0; e < endpointCount; ++e) {
        for (uint32_t c = 0; c < 3; ++c)
            endpoints[e][c] = hasPBit ? Expand((raw[e][c] << 1) | pbits[e], mode.colourBits + 1u)
                                      : Expand(raw[e][c], mode.colourBits);
        // Modes without alpha are opaque. Setting both endpoints to 255 makes any weight
        // interpolate to 255. This test comes first because a p-bit would otherwise be expanded as
        // if it were alpha.
        if (mode.alphaBits == 0) endpoints[e][3] = 255;
        else endpoints[e][3] = hasPBit ? Expand((raw[e][3] << 1) | pbits[e], mode.alphaBits + 1u)
                                       : Expand(raw[e][3], mode.alphaBits);
    }

    // An anchor's missing top bit is zero, so its shorter read already gives the full index: with
    // 3-bit indices an anchor holds 0 to 3. The whole primary set precedes the secondary one,
    // whose only anchor is pixel 0 since modes 4 and 5 have one subset.
    uint32_t primary[16], secondary[16] = {};
    for (uint32_t p = 0; p < 16; ++p)
        primary[p] = in.take(mode.indexBits - (IsAnchor(mode, partition, p) ? 1u : 0u));
    if (mode.secondaryIndexBits)
        for (uint32_t p = 0; p < 16; ++p) secondary[p] = in.take(mode.secondaryIndexBits - (p == 0 ? 1u : 0u));

    // Which index set and weight table colour and alpha take.
    const bool colourFromSecondary = indexSelection == 1;
    // Without a secondary set, alpha shares the primary indices with colour. In mode 4 the
    // selection bit exchanges the sets: at 0 colour uses 2-bit indices and alpha 3-bit ones, at 1
    // the reverse. The weight table must follow the same choice, as its length matches the index
    // width.
    const bool alphaFromSecondary = mode.secondaryIndexBits && indexSelection == 0;
    const uint8_t* colourWeights = WeightTable(colourFromSecondary ? mode.secondaryIndexBits : mode.indexBits);
    const uint8_t* alphaWeights = WeightTable(alphaFromSecondary ? mode.secondaryIndexBits : mode.indexBits);

    for (uint32_t p = 0; p < 16; ++p) {
        const uint32_t s = SubsetOf(mode, partition, p);
        const uint8_t* e0 = endpoints[2 * s];
        const uint8_t* e1 = endpoints[2 * s + 1];
        const uint8_t cw = colourWeights[colourFromSecondary ? secondary[p] : primary[p]];
        const uint8_t aw = alphaWeights[alphaFromSecondary ? secondary[p] : primary[p]];
        uint8_t* out = rgba + 4 * p;
        for (uint32_t c = 0; c < 3; ++c) out[c] = Interpolate(e0[c], e1[c], cw);
        out[3] = Interpolate(e0[3], e1[3], aw);
        // Rotation 1, 2 or 3 names R, G or B, hence the index rotation - 1. The swap has to follow
        // interpolation, so that the channel stored in alpha's place keeps alpha's own indices and
        // precision.
        if (rotation) {
            const uint8_t t = out[3];
            out[3] = out[rotation - 1];
            out[rotation - 1] = t;
        }
    }
}
