#include "codec/crc32.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// Carry-less multiplication folds 64 bytes per step (four 128-bit lanes), then reduces to
// 32 bits with a Barrett step. The constants are powers of x modulo the bit-reflected
// polynomial: x^(4*128+32), x^(4*128-32) for the 4-lane fold, x^(128+32), x^(128-32) for
// 1-lane folds, x^64 for 128 -> 64 bits, and the polynomial with its Barrett quotient.
// Takes and returns the running register (before the final complement); length >= 64 and a
// multiple of 16.
#define PELMORA_CLMUL __attribute__((target("pclmul,sse4.1")))

PELMORA_CLMUL inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// acc * x^hi-constant + acc * x^lo-constant + next: one lane folded forward over 128 bits.
PELMORA_CLMUL inline __m128i Fold(__m128i acc, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, k, 0x11), next), lo);
}

constexpr uint64_t K1 = 0x0154442bd4, K2 = 0x01c6e41596;  // x^(4*128+32), x^(4*128-32)

// The 64-byte steps and the reduction, from four lanes that hold the bytes before buf (the
// running register folded into the first of them); len is a multiple of 16.
PELMORA_CLMUL uint32_t FoldLanes(__m128i x1, __m128i x2, __m128i x3, __m128i x4, const uint8_t* buf, size_t len) {
    alignas(16) static const uint64_t k1k2[2] = {K1, K2};
    alignas(16) static const uint64_t k3k4[2] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[2] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[2] = {0x01db710641, 0x01f7011641};
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    for (; len >= 64; buf += 64, len -= 64) {
        x1 = Fold(x1, x0, Load(buf));
        x2 = Fold(x2, x0, Load(buf + 16));
        x3 = Fold(x3, x0, Load(buf + 32));
        x4 = Fold(x4, x0, Load(buf + 48));
    }
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = Fold(Fold(Fold(x1, x0, x2), x0, x3), x0, x4);
    for (; len >= 16; buf += 16, len -= 16) x1 = Fold(x1, x0, Load(buf));

    // 128 -> 64 bits, then Barrett reduction to 32.
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), x0, 0x00), x2);
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask), x0, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask), x0, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

PELMORA_CLMUL uint32_t FoldClmul(const uint8_t* buf, size_t len, uint32_t crc) {
    const __m128i x1 = _mm_xor_si128(Load(buf), _mm_cvtsi32_si128(int(crc)));
    return FoldLanes(x1, Load(buf + 16), Load(buf + 32), Load(buf + 48), buf + 64, len - 64);
}

// Where the processor has carry-less multiplication on 512-bit registers: 256 bytes per step in
// four registers (sixteen lanes, folded forward by x^(16*128+32) and x^(16*128-32)), then the
// four registers folded into one and its lanes handed to the 64-byte steps. About four times
// the speed of the 128-bit loop, which is bound by the multiplier's throughput. length >= 256
// and a multiple of 16.
#define PELMORA_VPCLMUL __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")))

PELMORA_VPCLMUL inline __m512i Fold512(__m512i acc, __m512i k, __m512i next) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(acc, k, 0x00), _mm512_clmulepi64_epi128(acc, k, 0x11),
                                     next, 0x96);  // a ^ b ^ c
}

PELMORA_VPCLMUL uint32_t FoldVpclmul(const uint8_t* buf, size_t len, uint32_t crc) {
    const __m512i k256 = _mm512_set_epi64(0x01322d1430, 0x011542778a, 0x01322d1430, 0x011542778a, 0x01322d1430,
                                          0x011542778a, 0x01322d1430, 0x011542778a);
    const __m512i k64 = _mm512_set_epi64(long(K2), long(K1), long(K2), long(K1), long(K2), long(K1), long(K2), long(K1));
    __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(buf), _mm512_castsi128_si512(_mm_cvtsi32_si128(int(crc))));
    __m512i z1 = _mm512_loadu_si512(buf + 64), z2 = _mm512_loadu_si512(buf + 128), z3 = _mm512_loadu_si512(buf + 192);
    buf += 256;
    len -= 256;
    for (; len >= 256; buf += 256, len -= 256) {
        z0 = Fold512(z0, k256, _mm512_loadu_si512(buf));
        z1 = Fold512(z1, k256, _mm512_loadu_si512(buf + 64));
        z2 = Fold512(z2, k256, _mm512_loadu_si512(buf + 128));
        z3 = Fold512(z3, k256, _mm512_loadu_si512(buf + 192));
    }
    alignas(64) uint8_t lanes[64];  // through memory: GCC 12 warns inside its own lane-extract intrinsic
    _mm512_store_si512(lanes, Fold512(Fold512(Fold512(z0, k64, z1), k64, z2), k64, z3));
    return FoldLanes(Load(lanes), Load(lanes + 16), Load(lanes + 32), Load(lanes + 48), buf, len);
}

bool HaveVpclmul() {
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                             __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul") &&
                             __builtin_cpu_supports("sse4.1");
    return have;
}

bool HaveClmul() {
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return have;
}
#endif

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t length) {
    const CrcTables& t = Tables();
    uint32_t c = 0xFFFFFFFFu;
#if defined(__x86_64__)
    // Long inputs (face records) go through the carry-less multiply when the processor has it;
    // the result is the same CRC, about ten times faster.
    if (length >= 256 && HaveClmul()) {
        const size_t folded = length & ~size_t(15);
        c = HaveVpclmul() ? FoldVpclmul(bytes, folded, c) : FoldClmul(bytes, folded, c);
        bytes += folded;
        length -= folded;
    }
#endif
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
