#include "pictures/bmp_header.h"

#include <limits>

#include "pictures/bmp_status.h"
#include "pictures/image_loader_limits.h"

namespace {

constexpr uint32_t CoreHeader = 12;
constexpr uint32_t Os2ShortHeader = 16;
constexpr uint32_t InfoHeader = 40;
constexpr uint32_t V2Header = 52;
constexpr uint32_t V3Header = 56;
constexpr uint32_t Os2Header = 64;
constexpr uint32_t V4Header = 108;
constexpr uint32_t V5Header = 124;

bool KnownHeaderSize(uint32_t size) {
    switch (size) {
    case CoreHeader: case Os2ShortHeader: case InfoHeader: case V2Header: case V3Header:
    case Os2Header: case V4Header: case V5Header:
        return true;
    default:
        return false;
    }
}

// The OS/2 core header: 16-bit sides, no compression, 3-byte table entries.
bool ReadCoreFields(CByteReader& in, SBmpInfo& info) {
    uint16_t width = 0, height = 0, planes = 0;
    if (!in.u16le(width) || !in.u16le(height) || !in.u16le(planes) || !in.u16le(info.bitCount))
        return false;
    info.width = width;
    info.height = height;
    info.tableEntrySize = 3;
    return true;
}

// The fields every other header begins with. `height` keeps the sign of the field.
bool ReadInfoFields(CByteReader& in, uint32_t headerSize, SBmpInfo& info, int32_t& height) {
    uint16_t planes = 0;
    if (!in.u32le(info.width) || !in.i32le(height) || !in.u16le(planes) || !in.u16le(info.bitCount))
        return false;
    if (headerSize == Os2ShortHeader) return true;
    uint32_t ignored = 0;
    if (!in.u32le(info.compression) || !in.u32le(info.imageSize) || !in.u32le(ignored) ||
        !in.u32le(ignored) || !in.u32le(info.coloursUsed) || !in.u32le(ignored))
        return false;
    // V2 and later carry the masks inside the header; they count only where bit fields or
    // (for the alpha mask of 32-bit pictures) the reader's alpha rule use them.
    const size_t masks = headerSize >= V3Header && headerSize != Os2Header ? 4
                         : headerSize == V2Header                         ? 3
                                                                          : 0;
    for (size_t i = 0; i < masks; ++i)
        if (!in.u32le(info.masks[i])) return false;
    return in.skip(headerSize - InfoHeader - masks * 4);
}

bool CompressionAllowed(const SBmpInfo& info) {
    switch (info.compression) {
    case BmpCompressionNone:
        return true;
    case BmpCompressionRle8:
    case BmpCompressionRle4:
        return info.headerSize != Os2ShortHeader;
    // OS/2 headers use 3 and 4 for Huffman and 24-bit run-length coding, which are not read.
    case BmpCompressionBitFields:
    case BmpCompressionAlphaBitFields:
        return info.headerSize != Os2Header && (info.bitCount == 16 || info.bitCount == 32);
    default:
        return false;
    }
}

}  // namespace

int ReadBmpHeaders(CByteReader& in, SBmpInfo& info) {
    uint8_t magic[2] = {0, 0};
    if (!in.bytes(magic, 2) || magic[0] != 'B' || magic[1] != 'M') return BmpMagicBytesMismatch;
    uint32_t fileSize = 0;
    if (!in.u32le(fileSize) || fileSize != in.size()) return BmpSizeMismatch;
    // A file that ends inside the file header cannot be a bitmap of its stated size.
    if (!in.skip(4) || !in.u32le(info.dataOffset)) return BmpSizeMismatch;

    // An unknown header size, or a header the file does not hold completely, is refused as a
    // header of the wrong size.
    if (!in.u32le(info.headerSize) || !KnownHeaderSize(info.headerSize)) return BmpHeaderSizeMismatch;
    int32_t height = 0;
    if (info.headerSize == CoreHeader) {
        if (!ReadCoreFields(in, info)) return BmpHeaderSizeMismatch;
    } else {
        if (!ReadInfoFields(in, info.headerSize, info, height)) return BmpHeaderSizeMismatch;
        // The most negative height has no positive counterpart; no picture is that tall.
        if (height == std::numeric_limits<int32_t>::min()) return BmpImageTooLarge;
        info.topDown = height < 0;
        info.height = uint32_t(height < 0 ? -height : height);
    }
    if (!CompressionAllowed(info)) return BmpUnsupportedCompression;

    // With the plain header the masks follow it.
    if (info.headerSize == InfoHeader && info.bitFields()) {
        const size_t masks = info.compression == BmpCompressionAlphaBitFields ? 4 : 3;
        for (size_t i = 0; i < masks; ++i)
            if (!in.u32le(info.masks[i])) return BmpDataOffsetMismatch;
    }
    info.tableStart = in.position();

    // Run-length data are written bottom-up only; a top-down run-length file is refused.
    if (info.topDown && info.runLength()) return BmpNegativeHeight;
    // A negative width is as meaningless as an enormous one.
    if (info.width > uint32_t(std::numeric_limits<int32_t>::max()) ||
        !PictureFits(info.width, info.height, 3))
        return BmpImageTooLarge;
    return BmpOk;
}
