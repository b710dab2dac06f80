#pragma once
// The headers of a Windows or OS/2 bitmap, read into one description of the picture.
//
// Byte layout (little-endian):
//   file header, 14 bytes: "BM", u32 file size, u32 reserved, u32 pixel-data offset
//   info header, by its leading u32 size:
//     12  OS/2 1.x core header: u16 width, u16 height, u16 planes, u16 bit count
//     16  OS/2 2.x short header: u32 width, i32 height, u16 planes, u16 bit count
//     40  BITMAPINFOHEADER: u32 width, i32 height (negative: rows top-down), u16 planes,
//         u16 bit count, u32 compression, u32 image size, u32 x and u32 y pixels per metre,
//         u32 colours used, u32 important colours
//     52  the same plus u32 red, green and blue masks (V2)
//     56  the same plus u32 alpha mask (V3)
//     64  OS/2 2.x header: the 40-byte fields, then OS/2 fields that change nothing here
//    108  V3 plus colour space and end points (V4)
//    124  V4 plus rendering intent and profile fields (V5)
//   masks: with the 40-byte header, compression 3 (bit fields) stores the red, green and blue
//     masks right after the header, compression 6 (bit fields with alpha) adds the alpha mask
//   colour table: 3 bytes per entry (blue, green, red) after a 12-byte header, otherwise 4
//     (blue, green, red, reserved)
//   pixel data at the data offset; a gap between the table and the data is allowed
#include <cstddef>
#include <cstdint>

#include "list/byte_reader.h"

constexpr uint32_t BmpCompressionNone = 0;
constexpr uint32_t BmpCompressionRle8 = 1;
constexpr uint32_t BmpCompressionRle4 = 2;
constexpr uint32_t BmpCompressionBitFields = 3;
constexpr uint32_t BmpCompressionAlphaBitFields = 6;

struct SBmpInfo {
    uint32_t dataOffset = 0;
    uint32_t headerSize = 0;
    uint32_t width = 0;
    uint32_t height = 0;     // rows, whatever their order
    bool topDown = false;    // rows stored from the top (a negative height field)
    uint16_t bitCount = 0;
    uint32_t compression = BmpCompressionNone;
    uint32_t imageSize = 0;
    uint32_t coloursUsed = 0;
    // Masks of red, green, blue and alpha; all 0 unless the file gives them.
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t tableStart = 0;   // file position of the colour table (after headers and masks)
    size_t tableEntrySize = 4;

    bool runLength() const {
        return compression == BmpCompressionRle8 || compression == BmpCompressionRle4;
    }
    bool bitFields() const {
        return compression == BmpCompressionBitFields || compression == BmpCompressionAlphaBitFields;
    }
};

// Reads the file header, the info header and any masks after it, leaving `in` at the colour
// table. Returns BmpOk or the status that refuses the file.
int ReadBmpHeaders(CByteReader& in, SBmpInfo& info);
