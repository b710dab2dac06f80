/*
 * Writes the fixed BMP header fields at their byte offsets; the caller supplies the pixel byte
 * count.
 */
#include "imaging/bmp_headers.h"

#include <cstring>

#include "list/byte_reader.h"

void PutBmpHeaders(uint8_t* h, uint32_t width, uint32_t height, uint32_t imageSize, uint32_t pixelsPerMetre) {
    // Clearing first sets the reserved, compression and colour-count fields, which are not written
    // below.
    std::memset(h, 0, BmpHeadersSize);
    h[0] = 'B';
    h[1] = 'M';
    PutU32le(h + 2, BmpHeadersSize + imageSize);
    PutU32le(h + 10, BmpHeadersSize);
    PutU32le(h + 14, 40);
    PutU32le(h + 18, width);
    PutU32le(h + 22, height);
    PutU16le(h + 26, 1);
    PutU16le(h + 28, 24);
    PutU32le(h + 34, imageSize);
    PutU32le(h + 38, pixelsPerMetre);
    PutU32le(h + 42, pixelsPerMetre);
}
