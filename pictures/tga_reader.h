#pragma once
// Reader of Truevision TGA files: uncompressed and run-length coded, true-colour and
// colour-mapped, with 15/16-, 24- and 32-bit colours. The result always has 3 channels
// (R, G, B); alpha is not kept. Row 0 of the buffer is the picture's bottom row.
//
// Byte layout (little-endian): an 18-byte header
//   u8 ID length, u8 colour-map type, u8 image type, u16 first entry index, u16 colour-map
//   length, u8 colour-map entry size (bits), u16 x origin, u16 y origin, u16 width,
//   u16 height, u8 pixel depth (bits), u8 image descriptor (bit 4: right-to-left, bit 5:
//   top-to-bottom)
// then the ID field, the colour map (colour-map length entries of 15, 16, 24 or 32 bits, for
// the indices from the first entry index on), and the pixels (raw, or packets: a byte h, n = (h & 0x7F)
// + 1; h bit 7 set: one value for n pixels, clear: n values).
// A colour of fewer than 24 bits is a 16-bit value with red in bits 10-14, green 5-9, blue 0-4
// (bit 15 ignored); otherwise three bytes blue, green, red (a fourth, alpha, is ignored).
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/image.h"

enum TgaStatusCode : int {
    TgaOk = 0,
    TgaFileIoError = 1,
    TgaMagicBytesMismatch = -1,        // never raised: TGA files have no magic bytes
    TgaTypeError = -2,                 // image type not among 0, 1, 2, 3, 9, 10, 11, 32, 33
    TgaInvalidBpp = -3,                // unusable pixel depth for the image type
    TgaInvalidBpc = -4,                // colour-map entries not of 15, 16, 24 or 32 bits
    TgaMapMissing = -5,                // colour-mapped type without a colour map
    TgaFileSizeError = -6,             // the file is shorter than its parts need
    TgaIndexOutOfBounds = -7,          // a colour index outside the colour map's entries
    TgaCompressionNotSupported = -8,   // grey (3, 11) and Huffman (32, 33) types
    // Pictures the reader refuses although their headers are whole.
    TgaImageTooLarge = -9,             // more pixels than PictureByteLimit allows
};

bool ReadTga(const std::string& path, CImage& image);
// The same reading from bytes already in memory (the fuzz target's entry).
bool ReadTgaMemory(const uint8_t* bytes, size_t size, CImage& image);
int TgaStatus();
std::string TgaErrorText();
