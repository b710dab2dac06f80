#include "codec/sector.h"

#include <bit>

// The stored format defines the width as trunc(ln N / ln 2 + 1) in 80-bit extended precision.
// That is the number of binary digits of N, except for the powers of two whose quotient comes
// out just below the integer: 2^7 and 2^14 (and, beyond any face the packer accepts, 2^25 and
// 2^28). Encoder and decoder must agree on these, so they are listed rather than computed with
// a floating-point type whose precision differs between platforms.
uint8_t SectorIdWidth(uint32_t n) {
    if (n <= 1) return 1;
    switch (n) {
        case 1u << 7: return 7;
        case 1u << 14: return 14;
        case 1u << 25: return 25;
        case 1u << 28: return 28;
        default: return uint8_t(std::bit_width(n));
    }
}
