/*
 * Builds a 24-bit BMP file in memory from an image and serves its bytes through a seekable stream.
 * buildBitmapImage fills the headers and the buffer and rewinds, so Read can start at once. Read
 * and Seek use position as a byte offset while Write uses it as a count of writes, so a save must
 * begin with position at 0. Read is bounded by length, the bytes really held, whereas a seek from
 * the end uses size, which setBuffer leaves alone.
 */
#include "imaging/bitmap_handler.h"

#include "imaging/bmp_headers.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "list/byte_reader.h"

namespace {

int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

CIntStream::~CIntStream() { delete[] buffer; }

// The old buffer is freed first, so source must not point into it. Pointer and length are reset
// before the allocation, so one that throws leaves an empty stream. The position stays as it was.
void CIntStream::setBuffer(const uint8_t* source, uint32_t count) {
    delete[] buffer;
    buffer = nullptr;
    length = 0;
    if (count == 0) return;
    buffer = new uint8_t[count];
    if (source) std::memcpy(buffer, source, count);
    else std::memset(buffer, 0, count);
    length = count;
}

int32_t CIntStream::Read(void* destination, int32_t count) {
    // Seek can leave a negative position, so the sign is tested before the cast to unsigned. This
    // also keeps the subtraction below from wrapping: at position 90 of 100, a request for 20
    // copies 10.
    if (count <= 0 || !destination || position < 0 || uint32_t(position) >= length) return 0;
    const uint32_t n = std::min<uint32_t>(uint32_t(count), length - uint32_t(position));
    std::memcpy(destination, buffer + position, n);
    position += int32_t(n);
    return int32_t(n);
}

int32_t CIntStream::Write(const void* source, int32_t count) {
    // A refused write is counted too, so the write after a bad file header is judged as the
    // information header.
    if (position < std::numeric_limits<int32_t>::max()) ++position;  // numbers this write
    if (count < 0 || (count > 0 && !source)) return 0;
    const auto* bytes = static_cast<const uint8_t*>(source);
    switch (position) {
    case 1:
        if (count != int32_t(sizeof fileHeader)) return 0;
        std::memcpy(fileHeader, bytes, sizeof fileHeader);
        if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return 0;
        break;
    case 2:
        if (count != int32_t(sizeof infoHeader)) return 0;
        std::memcpy(infoHeader, bytes, sizeof infoHeader);
        break;
    case 3:
        setBuffer(bytes, uint32_t(count));  // `size` keeps describing the built image
        break;
    default:
        break;
    }
    return count;
}

int32_t CIntStream::Seek(int32_t offset, uint16_t origin) {
    switch (origin) {
    case FromBeginning: position = offset; break;
    case FromCurrent: position = clampToInt32(int64_t(position) + offset); break;
    // The sum is made in 64 bits and clamped: with size 70, offset 0 gives 69.
    case FromEnd: position = clampToInt32(int64_t(offset) + size - 1); break;
    default: break;
    }
    return position;
}

int64_t CIntStream::Seek(int64_t offset, uint16_t origin) {
    // The cast selects the 32-bit overload, so this does not call itself; offset 4294967295
    // becomes -1.
    return Seek(static_cast<int32_t>(static_cast<uint32_t>(uint64_t(offset) & 0xFFFFFFFFu)), origin);
}

bool buildBitmapImage(CIntStream& stream, const CImage& image) {
    const uint64_t w = image.width, h = image.height;
    // Rounds a row up to a multiple of four: width 2 gives 6 bytes, stored as 8.
    const uint64_t rowBytes = (3 * w + 3) & ~uint64_t(3);
    uint64_t pixelBytes = 0;
    // Leaves room for the headers, so that the total still fits the signed size field.
    const bool fits = CheckedMultiply(rowBytes, h, pixelBytes) &&
                      pixelBytes <= uint64_t(std::numeric_limits<int32_t>::max()) - BmpHeadersSize;
    if (!fits) {
        stream.setBuffer(nullptr, 0);
        stream.size = 0;
        stream.position = 0;
        return false;
    }
    const uint32_t n = uint32_t(pixelBytes);

    // The stream's bitmaps state 2800 pixels per metre.
    uint8_t headers[BmpHeadersSize];
    PutBmpHeaders(headers, uint32_t(w), uint32_t(h), n, 2800);
    std::memcpy(stream.fileHeader, headers, sizeof stream.fileHeader);
    std::memcpy(stream.infoHeader, headers + BmpFileHeaderSize, sizeof stream.infoHeader);

    stream.setBuffer(nullptr, n + BmpHeadersSize);  // zero-filled, so row filler bytes are 0
    stream.size = int32_t(n + BmpHeadersSize);
    uint8_t* out = stream.bytes();
    std::memcpy(out, headers, BmpHeadersSize);

    const uint32_t channels = image.channels;
    if (image.data && channels) {
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* row = out + BmpHeadersSize + y * rowBytes;
            const uint8_t* src = image.pixel(0, y);
            for (uint32_t x = 0; x < w; ++x, src += channels) {
                // Index 2 - j turns red, green, blue into the file's blue, green, red.
                for (uint32_t j = 0; j < 3; ++j) row[3 * x + (2 - j)] = src[j < channels ? j : 0];
            }
        }
    }
    stream.position = 0;
    return true;
}
