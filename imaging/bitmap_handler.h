#pragma once
// The bitmap bridge: how a pixel buffer reaches the screen. buildBitmapImage lays a CImage out
// as a 24-bit bottom-up BMP file in memory; the windowing side loads its bitmap from those bytes
// (through Read and Seek, or at once from bytes()).
//
// Layout built from a W x H image (little-endian):
//   0  "BM"            2  file size (54 + image size)   6  two reserved words, 0
//   10 pixel offset 54
//   14 header size 40  18 width W    22 height H (positive: bottom row first)
//   26 planes 1        28 bits 24    30 compression 0   34 image size (row bytes x H)
//   38 / 42 resolution 2800 pixels per metre            46 / 50 colours 0, important 0
//   54 pixels: blue, green, red per pixel, in CImage order, each row filled up to a multiple of
//      four bytes as every BMP reader expects (only rows of 3 x W bytes with W not a multiple of
//      four, such as faces 1 or 2 pixels wide, get filler bytes).
// Channel j of the triple is the image's channel j when it has one, otherwise channel 0: a grey
// image shows grey, a two-channel image shows (c0, c1, c0), alpha is dropped.
#include <cstdint>

#include "model/image.h"

class CIntStream {
public:
    enum Origin : uint16_t { FromBeginning = 0, FromCurrent = 1, FromEnd = 2 };

    uint8_t infoHeader[40] = {};
    uint8_t fileHeader[14] = {};
    int32_t position = 0;   // read position; while writing, the number of writes so far
    int32_t size = 0;       // byte count of the image built by buildBitmapImage

    CIntStream() = default;
    CIntStream(const CIntStream&) = delete;
    CIntStream& operator=(const CIntStream&) = delete;
    virtual ~CIntStream();

    // Copies up to count bytes from the read position and advances it; returns the bytes copied,
    // which are fewer than asked only at the end of the buffer (never past it).
    int32_t Read(void* destination, int32_t count);
    // Accepts the three writes of a bitmap save: a 14-byte file header starting "BM", the 40-byte
    // information header, then the pixels (kept as the new buffer). Returns count, or 0 when a
    // header write is refused. Later writes are accepted and dropped.
    int32_t Write(const void* source, int32_t count);
    // Origin FromEnd places the position at offset + size - 1, on the last byte rather than one
    // past it; the other origins as usual, and an unknown origin leaves the position alone.
    // Returns the new position. The 64-bit form seeks by the offset's low 32 bits.
    int32_t Seek(int32_t offset, uint16_t origin);
    int64_t Seek(int64_t offset, uint16_t origin);

    const uint8_t* bytes() const { return buffer; }
    uint8_t* bytes() { return buffer; }
    // Bytes actually held by the buffer (the built image, or the last pixel write).
    uint32_t bufferLength() const { return length; }

    // Replaces the buffer with a copy of `count` bytes (or none).
    void setBuffer(const uint8_t* source, uint32_t count);

private:
    uint8_t* buffer = nullptr;
    uint32_t length = 0;
};

// Fills the stream with the bitmap file image of `image` and rewinds it. False (the stream left
// empty) only for an image too large for a bitmap file.
bool buildBitmapImage(CIntStream& stream, const CImage& image);
