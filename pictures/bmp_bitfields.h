#pragma once
// Bit-field pixels of 16- and 32-bit bitmaps: each channel is one contiguous run of bits of the
// pixel value, given by a mask.
//
// A channel of n bits becomes a byte by value x 255 / (2^n - 1), rounded down, when n is below
// 8 (the same rule as the 5-bit channels of plain 16-bit bitmaps), and by its top 8 bits when n
// is 8 or more. A channel whose mask is 0 reads as 0.
#include <cstdint>

struct SBmpChannelMask {
    uint32_t mask = 0;
    uint32_t shift = 0;  // position of the mask's lowest bit
    uint32_t bits = 0;   // number of bits, 0 for an empty mask

    uint8_t valueOf(uint32_t pixel) const {
        if (bits == 0) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return uint8_t(v >> (bits - 8));
        return uint8_t(v * 255u / ((1u << bits) - 1u));
    }
};

// The channel of `mask`; false when its bits are not one contiguous run (an empty mask is fine).
bool MakeChannelMask(uint32_t mask, SBmpChannelMask& channel);
