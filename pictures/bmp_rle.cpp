#include "pictures/bmp_rle.h"

#include <cstring>

#include "pictures/bmp_status.h"
#include "list/byte_reader.h"

namespace {
class CRleCursor {
public:
    CRleCursor(CImage& image, const uint8_t* table) : image(image), table(table) {}

    // Writes one pixel at the cursor and steps right; false when the cursor is outside.
    bool put(uint8_t index) {
        if (x >= image.width || y >= image.height) return false;
        std::memcpy(image.pixel(uint32_t(x), uint32_t(y)), table + size_t(index) * 3, 3);
        ++x;
        return true;
    }
    void endRow() {
        x = 0;
        ++y;
    }
    // Positions may run far outside the picture; only writing there is an error. 64 bits keep
    // any number of moves from wrapping around into the picture again.
    void move(uint8_t dx, uint8_t dy) {
        x += dx;
        y += dy;
    }

private:
    CImage& image;
    const uint8_t* table;
    uint64_t x = 0;
    uint64_t y = 0;
};

// Index i of a sequence of indices packed one per byte (RLE8) or two per byte, high nibble
// first (RLE4).
uint8_t IndexAt(const uint8_t* bytes, size_t i, bool fourBit) {
    if (!fourBit) return bytes[i];
    const uint8_t b = bytes[i / 2];
    return (i % 2 == 0) ? uint8_t(b >> 4) : uint8_t(b & 0x0F);
}

// Index i of a run of value v: v itself (RLE8) or its nibbles alternately, high first (RLE4).
uint8_t RunIndex(uint8_t v, size_t i, bool fourBit) {
    if (!fourBit) return v;
    return (i % 2 == 0) ? uint8_t(v >> 4) : uint8_t(v & 0x0F);
}
}  // namespace

int DecodeBmpRle(const uint8_t* data, size_t size, bool fourBit, const uint8_t* table,
                 CImage& image) {
    if (image.data) std::memset(image.data, 0, image.byteSize());
    CRleCursor cursor(image, table);
    CByteReader in(data, size);
    for (;;) {
        uint8_t n = 0, v = 0;
        if (!in.u8(n)) return BmpOk;  // the data end between codes: the bitmap ends there
        if (!in.u8(v)) return BmpUnexpectedDecompressionEof;
        if (n > 0) {
            for (size_t i = 0; i < n; ++i)
                if (!cursor.put(RunIndex(v, i, fourBit))) return BmpDecompressionPixelOutOfRange;
            continue;
        }
        switch (v) {
        case 0:
            cursor.endRow();
            break;
        case 1:
            return BmpOk;
        case 2: {
            uint8_t dx = 0, dy = 0;
            if (!in.u8(dx) || !in.u8(dy)) return BmpUnexpectedDecompressionEof;
            cursor.move(dx, dy);
            break;
        }
        default: {
            const size_t count = v;
            const size_t bytes = fourBit ? (count + 1) / 2 : count;
            const uint8_t* literal = in.take(bytes);
            if (!literal) return BmpUnexpectedDecompressionEof;
            for (size_t i = 0; i < count; ++i)
                if (!cursor.put(IndexAt(literal, i, fourBit))) return BmpDecompressionPixelOutOfRange;
            // Runs are padded to an even byte count. A file that ends instead of giving the last
            // filler byte has said everything; it is read without complaint.
            if (bytes % 2 == 1) in.skip(1);
            break;
        }
        }
    }
}
