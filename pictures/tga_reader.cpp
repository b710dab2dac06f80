#include "pictures/tga_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pictures/reader_status.h"
#include "pictures/image_loader_limits.h"
#include "list/byte_reader.h"

namespace {
CReaderStatus& status() {
    static CReaderStatus value({
        {TgaOk, "TGA_OK"},
        {TgaFileIoError, "TGA_FILE_IO_ERROR"},
        {TgaMagicBytesMismatch, "TGA_MAGIC_BYTES_MISMATCH"},
        {TgaTypeError, "TGA_TYPE_ERROR"},
        {TgaInvalidBpp, "TGA_INVALID_BPP"},
        {TgaInvalidBpc, "TGA_INVALID_BPC"},
        {TgaMapMissing, "TGA_MAP_MISSING"},
        {TgaFileSizeError, "TGA_FILE_SIZE_ERROR"},
        {TgaIndexOutOfBounds, "TGA_INDEX_OUT_OF_BOUNDS"},
        {TgaCompressionNotSupported, "TGA_COMPRESSION_NOT_SUPPORTED"},
        {TgaImageTooLarge, "TGA_IMAGE_TOO_LARGE"},
    }, "no error or undefined error");
    return value;
}

struct STgaHeader {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 0;
    uint16_t firstEntry = 0;
    uint16_t mapLength = 0;
    uint8_t entryBits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t descriptor = 0;
};

constexpr uint8_t DescriptorRightToLeft = 0x10;
constexpr uint8_t DescriptorTopToBottom = 0x20;

bool ColourMapped(uint8_t type) { return type == 1 || type == 9 || type > 12; }
bool RunLength(uint8_t type) { return type == 9 || type == 10; }

// A colour of `bits` bits at p as R, G, B.
void ConvertColour(const uint8_t* p, unsigned bits, uint8_t* rgb) {
    if (bits < 24) {
        const uint32_t v = GetU16le(p);
        rgb[0] = uint8_t(((v >> 10) & 0x1F) * 255 / 31);
        rgb[1] = uint8_t(((v >> 5) & 0x1F) * 255 / 31);
        rgb[2] = uint8_t((v & 0x1F) * 255 / 31);
    } else {
        rgb[0] = p[2];
        rgb[1] = p[1];
        rgb[2] = p[0];
    }
}

// Turns the values of a picture (indices or colours of P bytes each) into pixels.
class CTgaPixels {
public:
    CTgaPixels(const STgaHeader& h, const std::vector<uint8_t>& table, CImage& image)
        : header(h), table(table), image(image),
          total(uint64_t(h.width) * h.height) {}

    bool complete() const { return next >= total; }

    // The colour of one value; false for an index not below the colour-map length.
    bool colour(const uint8_t* value, uint8_t* rgb) const {
        if (!ColourMapped(header.imageType)) {
            ConvertColour(value, header.depth, rgb);
            return true;
        }
        // The index is the top `depth` bits of the value's byte or 16-bit word. The map holds
        // the entries from the first entry index on: index F addresses its first entry.
        const uint32_t index = header.depth <= 8 ? uint32_t(value[0] >> (8 - header.depth))
                                                 : uint32_t(GetU16le(value) >> (16 - header.depth));
        if (index < header.firstEntry || index - header.firstEntry >= header.mapLength) return false;
        std::memcpy(rgb, table.data() + size_t(index - header.firstEntry) * 3, 3);
        return true;
    }

    // Gives the next pixel in file order its colour.
    void put(const uint8_t* rgb) {
        if (complete()) return;
        std::memcpy(image.pixel(uint32_t(next % header.width), uint32_t(next / header.width)), rgb, 3);
        ++next;
    }

private:
    const STgaHeader& header;
    const std::vector<uint8_t>& table;
    CImage& image;
    uint64_t total;
    uint64_t next = 0;
};

int DecodeRaw(CByteReader& in, unsigned bytesPerPixel, CTgaPixels& pixels) {
    uint8_t rgb[3];
    while (!pixels.complete()) {
        const uint8_t* value = in.take(bytesPerPixel);
        if (!value) return TgaFileSizeError;
        if (!pixels.colour(value, rgb)) return TgaIndexOutOfBounds;
        pixels.put(rgb);
    }
    return TgaOk;
}

// Packets up to the end of the data. Decoding stops once every pixel has its colour: what
// follows (the extension area and footer of TGA 2.0 files) is not pixel data.
int DecodePackets(CByteReader& in, bool indexed, unsigned bytesPerPixel, CTgaPixels& pixels) {
    // Data ending inside a packet: a colour-mapped file is refused, a true-colour file keeps
    // the pixels decoded so far.
    const int cutShort = indexed ? TgaFileSizeError : TgaOk;
    uint8_t rgb[3];
    while (!pixels.complete()) {
        uint8_t h = 0;
        if (!in.u8(h)) return TgaOk;
        const unsigned n = (h & 0x7F) + 1u;
        if (h & 0x80) {
            const uint8_t* value = in.take(bytesPerPixel);
            if (!value) return cutShort;
            if (!pixels.colour(value, rgb)) return TgaIndexOutOfBounds;
            for (unsigned i = 0; i < n; ++i) pixels.put(rgb);
        } else {
            for (unsigned i = 0; i < n; ++i) {
                const uint8_t* value = in.take(bytesPerPixel);
                if (!value) return cutShort;
                if (!pixels.colour(value, rgb)) return TgaIndexOutOfBounds;
                pixels.put(rgb);
            }
        }
    }
    return TgaOk;
}

void MirrorRows(CImage& image) {
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width / 2; ++x)
            std::swap_ranges(image.pixel(x, y), image.pixel(x, y) + 3,
                             image.pixel(image.width - 1 - x, y));
}

int ReadTarga(const uint8_t* bytes, size_t size, CImage& result) {
    if (size < 18) return TgaFileSizeError;
    CByteReader in(bytes, size);
    STgaHeader h;
    uint16_t origin = 0;
    in.u8(h.idLength);
    in.u8(h.mapType);
    in.u8(h.imageType);
    if (h.imageType == 0) {  // no image data
        result.allocate(0, 0, 3);
        return TgaOk;
    }
    switch (h.imageType) {
    case 1: case 2: case 3: case 9: case 10: case 11: case 32: case 33: break;
    default: return TgaTypeError;
    }
    const bool indexed = ColourMapped(h.imageType);
    if (indexed && h.mapType == 0) return TgaMapMissing;

    in.u16le(h.firstEntry);
    in.u16le(h.mapLength);
    in.u8(h.entryBits);
    // Entries are stored in whole bytes: a 15-bit entry takes 2. Colour-mapped pictures must
    // use 15-, 16-, 24- or 32-bit entries; an unused map of true-colour pictures is only
    // skipped, and skipping it by its real size keeps the pixels that follow in place.
    const unsigned entryBytes = (h.entryBits + 7u) / 8u;
    const bool knownEntry = h.entryBits == 15 || h.entryBits == 16 || h.entryBits == 24 || h.entryBits == 32;
    if (h.mapType != 0 && indexed && !knownEntry) return TgaInvalidBpc;
    in.u16le(origin);
    in.u16le(origin);
    in.u16le(h.width);
    in.u16le(h.height);
    in.u8(h.depth);
    in.u8(h.descriptor);

    // The colour map follows the ID field; all of it must lie in the file.
    const size_t mapBytes = size_t(h.mapLength) * entryBytes;
    if (!in.skip(h.idLength) || in.remaining() < mapBytes) return TgaFileSizeError;
    std::vector<uint8_t> table;
    if (h.mapType != 0 && indexed) {
        table.resize(size_t(h.mapLength) * 3);
        for (size_t i = 0; i < h.mapLength; ++i)
            ConvertColour(in.take(entryBytes), h.entryBits, &table[i * 3]);
    } else {
        in.skip(mapBytes);
    }

    // The pixel size comes from the depth alone; the descriptor's orientation bits are applied
    // to the finished picture instead, and its interleaving bits (6-7, obsolete) are ignored.
    const unsigned bytesPerPixel = (h.depth + 7u) / 8u;
    if (bytesPerPixel == 0 || bytesPerPixel > 4 || (indexed && bytesPerPixel > 2)) return TgaInvalidBpp;
    if (h.imageType == 3 || h.imageType == 11 || h.imageType > 12) return TgaCompressionNotSupported;
    // True colour of 8 bits or less is no TGA format; its 16-bit colour would read past a pixel.
    if (h.depth <= 8 && !indexed) return TgaInvalidBpp;
    if (!PictureFits(h.width, h.height, 3)) return TgaImageTooLarge;
    // Uncompressed pixels must all be there (W x H x P bytes after the colour map).
    if (!RunLength(h.imageType) && in.remaining() / bytesPerPixel < uint64_t(h.width) * h.height)
        return TgaFileSizeError;

    CImage image(h.width, h.height, 3);
    // Pixels that the data of a cut-short true-colour file do not reach stay black.
    if (image.data) std::memset(image.data, 0, image.byteSize());
    CTgaPixels pixels(h, table, image);
    const int decoded = RunLength(h.imageType) ? DecodePackets(in, indexed, bytesPerPixel, pixels)
                                               : DecodeRaw(in, bytesPerPixel, pixels);
    if (decoded != TgaOk) return decoded;

    if (h.descriptor & DescriptorTopToBottom) image.flipVertical();
    if (h.descriptor & DescriptorRightToLeft) MirrorRows(image);
    image.moveInto(result);
    result.normalMap = false;
    return TgaOk;
}
}  // namespace

int TgaStatus() { return status().code(); }

bool ReadTgaMemory(const uint8_t* bytes, size_t size, CImage& image) {
    return status().set(ReadTarga(bytes, size, image));
}

bool ReadTga(const std::string& path, CImage& image) {
    return ReadPictureWith(path, image, ReadTgaMemory, status(), TgaFileIoError);
}

std::string TgaErrorText() { return status().text(); }
