#pragma once
// CRC-32 as zlib, PNG and Ethernet compute it: polynomial 0x04C11DB7 processed bit-reflected,
// initial value 0xFFFFFFFF, result complemented. The check value of "123456789" is 0xCBF43926.
#include <cstddef>
#include <cstdint>

uint32_t Crc32(const uint8_t* bytes, size_t length);
