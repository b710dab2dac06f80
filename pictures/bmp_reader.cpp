#include "pictures/bmp_reader.h"

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "pictures/bmp_rle.h"
#include "pictures/image_loader_file.h"
#include "pictures/image_loader_limits.h"
#include "list/byte_reader.h"

namespace {
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t CompressionNone = 0;
constexpr uint32_t CompressionRle8 = 1;
constexpr uint32_t CompressionRle4 = 2;

struct SBmpInfo {
    uint32_t dataOffset = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t importantColours = 0;
};

// The file header and the info header; BmpOk or the status that refuses them.
int ReadHeaders(CByteReader& in, SBmpInfo& info) {
    uint8_t magic[2] = {0, 0};
    if (!in.bytes(magic, 2) || magic[0] != 'B' || magic[1] != 'M') return BmpMagicBytesMismatch;
    uint32_t fileSize = 0;
    if (!in.u32le(fileSize) || fileSize != in.size()) return BmpSizeMismatch;
    // A file that ends inside the file header cannot be a bitmap of its stated size.
    if (!in.skip(4) || !in.u32le(info.dataOffset)) return BmpSizeMismatch;

    // Anything but the complete 40-byte info header, a shorter file included, is refused as a
    // header of the wrong size.
    uint32_t headerSize = 0;
    uint16_t planes = 0;
    uint32_t ignored = 0;
    if (!in.u32le(headerSize) || headerSize != InfoHeaderSize) return BmpHeaderSizeMismatch;
    if (!in.u32le(info.width) || !in.u32le(info.height) || !in.u16le(planes) ||
        !in.u16le(info.bitCount) || !in.u32le(info.compression) || !in.u32le(info.imageSize) ||
        !in.u32le(ignored) || !in.u32le(ignored) || !in.u32le(ignored) ||
        !in.u32le(info.importantColours))
        return BmpHeaderSizeMismatch;
    if (info.compression != CompressionNone && info.compression != CompressionRle8 &&
        info.compression != CompressionRle4)
        return BmpUnsupportedCompression;

    // Top-down bitmaps store a negative height; they are refused rather than read upside down.
    if (info.height > uint32_t(std::numeric_limits<int32_t>::max())) return BmpNegativeHeight;
    // A negative width is as meaningless as an enormous one.
    if (info.width > uint32_t(std::numeric_limits<int32_t>::max()) ||
        !PictureFits(info.width, info.height, 3))
        return BmpImageTooLarge;
    return BmpOk;
}

size_t TableEntries(const SBmpInfo& info) {
    if (info.compression == CompressionNone) {
        switch (info.bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: break;
        }
    }
    return info.importantColours;
}

// Reads `entries` table entries as RGB triples. A table that would run past the end of the file
// cannot end at the pixel data: that is the data-offset mismatch.
int ReadColourTable(CByteReader& in, size_t entries, std::vector<uint8_t>& table) {
    if (entries > in.remaining() / 4) return BmpDataOffsetMismatch;
    table.resize(entries * 3);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* bgrx = in.take(4);
        table[i * 3 + 0] = bgrx[2];
        table[i * 3 + 1] = bgrx[1];
        table[i * 3 + 2] = bgrx[0];
    }
    return BmpOk;
}

uint8_t Scale5(uint32_t v) { return uint8_t((v & 0x1F) * 255 / 31); }

// One uncompressed row of `bitCount` bits per pixel into buffer row y.
void DecodeRow(const uint8_t* row, uint16_t bitCount, const uint8_t* table, CImage& image,
               uint32_t y) {
    for (uint32_t x = 0; x < image.width; ++x) {
        uint8_t* p = image.pixel(x, y);
        switch (bitCount) {
        case 1:
            std::memcpy(p, table + size_t((row[x / 8] >> (7 - x % 8)) & 1) * 3, 3);
            break;
        case 4:
            std::memcpy(p, table + size_t((x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F) * 3, 3);
            break;
        case 8:
            std::memcpy(p, table + size_t(row[x]) * 3, 3);
            break;
        case 16: {
            // Without bit fields a 16-bit pixel is 5-5-5: bit 15 unused, red in bits 10-14,
            // green in bits 5-9, blue in bits 0-4.
            const uint32_t v = GetU16le(row + size_t(x) * 2);
            p[0] = Scale5(v >> 10);
            p[1] = Scale5(v >> 5);
            p[2] = Scale5(v);
            break;
        }
        case 24:
        case 32: {
            const uint8_t* bgr = row + size_t(x) * (bitCount / 8);
            p[0] = bgr[2];
            p[1] = bgr[1];
            p[2] = bgr[0];
            break;
        }
        default:
            break;
        }
    }
}

int DecodeUncompressed(const SBmpInfo& info, const uint8_t* data, size_t size,
                       const std::vector<uint8_t>& table, CImage& image) {
    switch (info.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return BmpBitCountNotSupported;
    }
    // Rows are padded to whole 4-byte words. Widths up to 2^31 - 1 keep this within 64 bits.
    const uint64_t rowSize = (uint64_t(info.width) * info.bitCount + 31) / 32 * 4;
    if (rowSize != 0 && uint64_t(size) / rowSize < info.height) return BmpDataSizeMismatch;
    const size_t minEntries = info.bitCount <= 8 ? size_t(1) << info.bitCount : 0;
    if (table.size() / 3 < minEntries) return BmpColorTableInsufficient;

    image.allocate(info.width, info.height, 3);
    if (info.width == 0) return BmpOk;
    for (uint32_t y = 0; y < info.height; ++y)
        DecodeRow(data + y * rowSize, info.bitCount, table.data(), image, y);
    return BmpOk;
}

int DecodeRunLength(const SBmpInfo& info, const uint8_t* data, size_t size,
                    const std::vector<uint8_t>& table, CImage& image) {
    const bool fourBit = info.compression == CompressionRle4;
    if (table.size() / 3 < (fourBit ? 16u : 256u)) return BmpColorTableInsufficient;
    image.allocate(info.width, info.height, 3);
    return DecodeBmpRle(data, size, fourBit, table.data(), image);
}

int ReadBitmap(const uint8_t* bytes, size_t size, CImage& result) {
    CByteReader in(bytes, size);
    SBmpInfo info;
    if (int status = ReadHeaders(in, info); status != BmpOk) return status;

    std::vector<uint8_t> table;
    if (int status = ReadColourTable(in, TableEntries(info), table); status != BmpOk) return status;
    if (in.position() != info.dataOffset) return BmpDataOffsetMismatch;

    // The image-size field says how many bytes of pixel data follow; 0 means "the rest of the
    // file". A field larger than what the file holds is not believed: only bytes that exist
    // are data, and the checks below decide whether they are enough.
    size_t dataSize = info.imageSize ? info.imageSize : in.remaining();
    if (dataSize > in.remaining()) dataSize = in.remaining();
    if (dataSize == 0) return BmpDataSizeMismatch;
    const uint8_t* data = in.current();

    if (info.compression == CompressionNone)
        return DecodeUncompressed(info, data, dataSize, table, result);
    return DecodeRunLength(info, data, dataSize, table, result);
}
}  // namespace

bool ReadBmpMemory(const uint8_t* bytes, size_t size, CImage& image) {
    CImage decoded;
    const int status = ReadBitmap(bytes, size, decoded);
    SetBmpStatus(status);
    if (status != BmpOk) return false;
    decoded.moveInto(image);
    image.normalMap = false;
    return true;
}

bool ReadBmp(const std::string& path, CImage& image) {
    std::vector<uint8_t> bytes;
    if (!ReadPictureFile(path, bytes)) {
        SetBmpStatus(BmpFileIoError);
        return false;
    }
    return ReadBmpMemory(bytes.data(), bytes.size(), image);
}

CImage* NewImageFromBmp(const std::string& path) {
    auto image = std::make_unique<CImage>();
    if (!ReadBmp(path, *image)) return nullptr;
    return image.release();
}
