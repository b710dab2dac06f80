#include "pictures/bmp_reader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "pictures/bmp_bitfields.h"
#include "pictures/bmp_header.h"
#include "pictures/bmp_rle.h"
#include "pictures/reader_status.h"
#include "pictures/image_loader_limits.h"
#include "list/byte_reader.h"

namespace {

constexpr size_t MaxTableEntries = 256;

// The colour table as 256 RGB triples: the entries the file holds, then black, so that an
// index past a short table reads as black instead of outside the table.
struct SColourTable {
    std::vector<uint8_t> rgb = std::vector<uint8_t>(MaxTableEntries * 3, 0);
    size_t entries = 0;  // entries the file holds
};

// Indexed pictures have as many entries as the colours-used field says, or 2^bits when it is 0
// (OS/2 core headers have no such field). Entries beyond 2^bits can never be addressed, and a
// table is never read into the pixel data: what lies before the data offset is all there is.
int ReadColourTable(CByteReader& in, const SBmpInfo& info, SColourTable& table) {
    const bool indexed = info.bitCount == 1 || info.bitCount == 4 || info.bitCount == 8;
    if (!indexed && !info.runLength()) return BmpOk;
    const uint32_t bits = info.compression == BmpCompressionRle8 ? 8
                          : info.compression == BmpCompressionRle4 ? 4
                                                                   : info.bitCount;
    const size_t possible = size_t(1) << bits;
    size_t entries = info.coloursUsed ? info.coloursUsed : possible;
    if (entries > possible) entries = possible;
    const size_t room = (info.dataOffset - info.tableStart) / info.tableEntrySize;
    if (entries > room) entries = room;
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* bgr = in.take(info.tableEntrySize);
        table.rgb[i * 3 + 0] = bgr[2];
        table.rgb[i * 3 + 1] = bgr[1];
        table.rgb[i * 3 + 2] = bgr[0];
    }
    table.entries = entries;
    return entries ? BmpOk : BmpColorTableInsufficient;
}

// How 16- and 32-bit pixels split into channels. Without bit fields a 16-bit pixel is 5-5-5
// (bit 15 unused) and a 32-bit pixel is blue, green, red and an unused byte, unless a header
// with an alpha mask (V3 and later) gives the fourth byte a meaning.
struct SPixelMasks {
    SBmpChannelMask channel[4];
    bool alpha() const { return channel[3].bits != 0; }
};

int MakePixelMasks(const SBmpInfo& info, SPixelMasks& out) {
    uint32_t masks[4] = {0, 0, 0, 0};
    if (info.bitFields()) {
        std::memcpy(masks, info.masks, sizeof masks);
        // Plain bit fields carry alpha only in headers that have an alpha mask.
        if (info.compression == BmpCompressionBitFields && info.headerSize < 56) masks[3] = 0;
    } else if (info.bitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        if (info.headerSize >= 56 && info.headerSize != 64) masks[3] = info.masks[3];
    }
    if (info.bitCount == 16)
        for (uint32_t& m : masks) m &= 0xFFFF;
    for (int i = 0; i < 4; ++i)
        if (!MakeChannelMask(masks[i], out.channel[i])) return BmpUnsupportedCompression;
    return BmpOk;
}

// Index x of a row of packed indices, most significant bits first.
uint8_t IndexAt(const uint8_t* row, uint32_t x, uint16_t bitCount) {
    switch (bitCount) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    default: return row[x];
    }
}

// One uncompressed row into buffer row y.
void DecodeRow(const uint8_t* row, const SBmpInfo& info, const SColourTable& table,
               const SPixelMasks& masks, CImage& image, uint32_t y) {
    for (uint32_t x = 0; x < image.width; ++x) {
        uint8_t* p = image.pixel(x, y);
        switch (info.bitCount) {
        case 1: case 4: case 8:
            std::memcpy(p, table.rgb.data() + size_t(IndexAt(row, x, info.bitCount)) * 3, 3);
            break;
        case 24: {
            const uint8_t* bgr = row + size_t(x) * 3;
            p[0] = bgr[2];
            p[1] = bgr[1];
            p[2] = bgr[0];
            break;
        }
        default: {
            const uint32_t v = info.bitCount == 16 ? GetU16le(row + size_t(x) * 2)
                                                   : GetU32le(row + size_t(x) * 4);
            for (uint32_t c = 0; c < image.channels; ++c) p[c] = masks.channel[c].valueOf(v);
            break;
        }
        }
    }
}

// A fourth channel that is 0 everywhere is no alpha: writers that do not use the byte leave it
// 0, and taking it at its word would make the picture invisible.
void DropEmptyAlpha(CImage& image) {
    if (image.channels != 4) return;
    const uint64_t pixels = uint64_t(image.width) * image.height;
    for (uint64_t i = 0; i < pixels; ++i)
        if (image.data[i * 4 + 3] != 0) return;
    image.setChannelCount(3, FillLeave);
}

int DecodeUncompressed(const SBmpInfo& info, const uint8_t* data, size_t size,
                       const SColourTable& table, CImage& image) {
    switch (info.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return BmpBitCountNotSupported;
    }
    SPixelMasks masks;
    if (info.bitCount == 16 || info.bitCount == 32)
        if (int status = MakePixelMasks(info, masks); status != BmpOk) return status;
    // Rows are padded to whole 4-byte words. Widths up to 2^31 - 1 keep this within 64 bits.
    const uint64_t rowSize = (uint64_t(info.width) * info.bitCount + 31) / 32 * 4;
    if (rowSize != 0 && uint64_t(size) / rowSize < info.height) return BmpDataSizeMismatch;
    const uint8_t channels = masks.alpha() ? 4 : 3;
    if (!PictureFits(info.width, info.height, channels)) return BmpImageTooLarge;

    image.allocate(info.width, info.height, channels);
    if (info.width == 0) return BmpOk;
    for (uint32_t y = 0; y < info.height; ++y) {
        // Buffer row 0 is the bottom row, which a top-down file stores last.
        const uint32_t fileRow = info.topDown ? info.height - 1 - y : y;
        DecodeRow(data + fileRow * rowSize, info, table, masks, image, y);
    }
    DropEmptyAlpha(image);
    return BmpOk;
}

int ReadBitmap(const uint8_t* bytes, size_t size, CImage& result) {
    CByteReader in(bytes, size);
    SBmpInfo info;
    if (int status = ReadBmpHeaders(in, info); status != BmpOk) return status;
    // The pixel data start at the data offset: never inside the headers, never past the end.
    if (info.dataOffset < info.tableStart || info.dataOffset > size) return BmpDataOffsetMismatch;

    SColourTable table;
    if (int status = ReadColourTable(in, info, table); status != BmpOk) return status;
    in.seek(info.dataOffset);

    // The image-size field says how many bytes of pixel data follow; 0 means "the rest of the
    // file". A field larger than what the file holds is not believed: only bytes that exist
    // are data, and the checks below decide whether they are enough.
    size_t dataSize = info.imageSize ? info.imageSize : in.remaining();
    if (dataSize > in.remaining()) dataSize = in.remaining();
    if (dataSize == 0) return BmpDataSizeMismatch;
    const uint8_t* data = in.current();

    if (!info.runLength()) return DecodeUncompressed(info, data, dataSize, table, result);
    result.allocate(info.width, info.height, 3);
    return DecodeBmpRle(data, dataSize, info.compression == BmpCompressionRle4, table.rgb.data(), result);
}
}  // namespace

bool ReadBmpMemory(const uint8_t* bytes, size_t size, CImage& image) {
    CImage decoded;
    if (!BmpReaderStatus().set(ReadBitmap(bytes, size, decoded))) return false;
    decoded.moveInto(image);
    image.normalMap = false;
    return true;
}

bool ReadBmp(const std::string& path, CImage& image) {
    return ReadPictureWith(path, image, ReadBmpMemory, BmpReaderStatus(), BmpFileIoError);
}

CImage* NewImageFromBmp(const std::string& path) {
    auto image = std::make_unique<CImage>();
    if (!ReadBmp(path, *image)) return nullptr;
    return image.release();
}
