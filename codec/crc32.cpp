#include "codec/crc32.h"

#include <array>

namespace {

uint32_t Reflect(uint32_t value, int bits) {
    uint32_t out = 0;
    for (int i = 0; i < bits; ++i)
        if (value & (1u << i)) out |= 1u << (bits - 1 - i);
    return out;
}

// tables[0] is the classic byte table; tables[k][i] is the CRC of byte i followed by k zero
// bytes, which lets the loop below fold eight input bytes per step (slicing by 8). The result is
// the same as the byte-at-a-time loop; it only takes fewer table look-ups per byte.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

CrcTables BuildTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = Reflect(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        t[0][i] = Reflect(c, 32);
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    return t;
}

// Built on first use (thread-safe static initialisation) and kept for the program's lifetime.
const CrcTables& Tables() {
    static const CrcTables tables = BuildTables();
    return tables;
}

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t length) {
    const CrcTables& t = Tables();
    uint32_t c = 0xFFFFFFFFu;
    while (length >= 8) {
        const uint32_t lo = c ^ (uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                 uint32_t(bytes[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
        bytes += 8;
        length -= 8;
    }
    while (length--) c = t[0][(c ^ *bytes++) & 0xFF] ^ (c >> 8);
    return ~c;
}
