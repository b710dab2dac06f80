#include "pictures/bmp_bitfields.h"

#include <bit>

bool MakeChannelMask(uint32_t mask, SBmpChannelMask& channel) {
    channel = SBmpChannelMask{};
    if (mask == 0) return true;
    const uint32_t shift = uint32_t(std::countr_zero(mask));
    const uint32_t run = mask >> shift;
    // A contiguous run of ones plus one is a power of two (or wraps to 0 for 32 ones).
    if ((run & (run + 1)) != 0) return false;
    channel.mask = mask;
    channel.shift = shift;
    channel.bits = uint32_t(std::popcount(run));
    return true;
}
