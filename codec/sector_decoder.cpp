#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/sector.h"
#include "codec/sector_bits.h"
#include "list/byte_reader.h"
#include "list/messages.h"

// The decoder paints pixels straight from the palette as their ids are read, instead of
// filling an id image first: each pixel belongs to exactly one block, so the result is the same.
// Pixels that never receive a valid id (an id of N or more, a block outside a non-square
// buffer, a stream cut short) keep their bytes and are reported once at the end. Counting the
// pixels painted replaces the id image's "never written" marker 0x10000, which would be a valid
// id in a palette of more than 65536 colours.
//
// Nothing here trusts the payload: the palette must lie within it, the bit reader stops at its
// end (and decoding stops with it), and every block is clipped to the pixel buffer.

namespace {

// Bpp is the bytes per pixel when it is 1 to 4 (so pixel copies compile to plain moves), or 0
// for any other count, taken from the image at run time.
template <unsigned Bpp>
class CSectorDecoder {
public:
    CSectorDecoder(CImage& image, const uint8_t* palette, uint32_t colours, CBitReader& in)
        : image_(image), palette_(palette), colours_(colours), bpp_(Bpp ? Bpp : image.channels), in_(in),
          idBits_(SectorIdWidth(colours)) {}

    void run() {
        const unsigned level = in_.getBits(3);
        sector_ = 2u << level;
        decodeBlock(0, 0, image_.height);
    }

    uint64_t painted() const { return painted_; }
    bool badId() const { return badId_; }

private:
    void copyPixel(uint8_t* to, const uint8_t* from) const {
        if constexpr (Bpp != 0)
            std::memcpy(to, from, Bpp);
        else
            std::memcpy(to, from, bpp_);
    }

    // False once the stream is exhausted: the rest of the image stays as it is.
    bool decodeBlock(uint64_t x0, uint64_t y0, uint64_t d) {
        const unsigned flag = in_.getBit();
        if (in_.overflow()) return false;
        if (flag) {
            const uint32_t id = in_.getId(idBits_);
            if (in_.overflow()) return false;
            fill(x0, y0, d, id);
            return true;
        }
        if (d > sector_) {
            const uint64_t h = d / 2;
            return decodeBlock(x0, y0, h) && decodeBlock(x0 + h, y0, h) && decodeBlock(x0 + h, y0 + h, h) &&
                   decodeBlock(x0, y0 + h, h);
        }
        if (x0 + d <= image_.width && y0 + d <= image_.height && in_.has(d * d * idBits_)) return decodeSector(x0, y0, d);
        for (uint64_t x = x0; x < x0 + d; ++x)
            for (uint64_t y = y0; y < y0 + d; ++y) {
                const uint32_t id = in_.getId(idBits_);
                if (in_.overflow()) return false;
                paint(x, y, id);
            }
        return true;
    }

    // A sector inside the buffer whose ids all lie within the stream. The ids arrive column by
    // column; they are gathered first and painted row by row, so that pixel rows (and, for
    // smooth faces, palette entries) are visited in order rather than one buffer row apart.
    bool decodeSector(uint64_t x0, uint64_t y0, uint64_t d) {
        const size_t count = size_t(d * d);
        if (ids_.size() < count) ids_.resize(count);
        uint32_t* ids = ids_.data();
        if (in_.getIds(ids, count, idBits_) < colours_)
            paintSector(x0, y0, d, ids);
        else
            paintSectorChecked(x0, y0, d, ids);
        return true;
    }

    // Every id is below the palette size.
    void paintSector(uint64_t x0, uint64_t y0, uint64_t d, const uint32_t* ids) {
        for (uint64_t y = 0; y < d; ++y) {
            uint8_t* p = image_.pixel(uint32_t(x0), uint32_t(y0 + y));
            const uint32_t* column = ids + y;
            uint64_t x = 0;
            if constexpr (Bpp == 3) {
                // Four-byte stores whose fourth byte the next pixel of the row overwrites (the
                // loop stops before the row's last pixel); the palette entry is read as three
                // bytes, so nothing past the palette is touched.
                for (; x + 1 < d; ++x, p += 3, column += d) {
                    const uint8_t* c = palette_ + size_t(*column) * 3;
                    const uint32_t v = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
                    std::memcpy(p, &v, 4);
                }
            }
            for (; x < d; ++x, p += bpp_, column += d) copyPixel(p, palette_ + size_t(*column) * bpp_);
        }
        painted_ += d * d;
    }

    // Some id is not: those pixels keep their bytes.
    void paintSectorChecked(uint64_t x0, uint64_t y0, uint64_t d, const uint32_t* ids) {
        badId_ = true;
        for (uint64_t y = 0; y < d; ++y) {
            uint8_t* p = image_.pixel(uint32_t(x0), uint32_t(y0 + y));
            const uint32_t* column = ids + y;
            for (uint64_t x = 0; x < d; ++x, p += bpp_, column += d) {
                if (*column >= colours_) continue;
                copyPixel(p, palette_ + size_t(*column) * bpp_);
                ++painted_;
            }
        }
    }

    void paint(uint64_t x, uint64_t y, uint32_t id) {
        if (x >= image_.width || y >= image_.height) return;
        if (id >= colours_) {
            badId_ = true;
            return;
        }
        copyPixel(image_.pixel(uint32_t(x), uint32_t(y)), palette_ + size_t(id) * bpp_);
        ++painted_;
    }

    void fill(uint64_t x0, uint64_t y0, uint64_t d, uint32_t id) {
        if (x0 >= image_.width || y0 >= image_.height) return;
        if (id >= colours_) {
            badId_ = true;
            return;
        }
        const uint32_t x1 = uint32_t(std::min<uint64_t>(x0 + d, image_.width));
        const uint32_t y1 = uint32_t(std::min<uint64_t>(y0 + d, image_.height));
        // Painted from a local copy of the colour (the palette lies in the payload, which the
        // compiler must assume may alias the pixels). Narrow blocks, the common case, pixel by
        // pixel; wide ones paint their first row and copy it to the others.
        uint8_t colour[256];
        std::memcpy(colour, palette_ + size_t(id) * bpp_, bpp_);
        const size_t rowLength = size_t(x1 - x0) * bpp_;
        if (bpp_ == 1) {
            for (uint32_t y = uint32_t(y0); y < y1; ++y) std::memset(image_.pixel(uint32_t(x0), y), colour[0], rowLength);
        } else if (rowLength <= 64) {
            for (uint32_t y = uint32_t(y0); y < y1; ++y) {
                uint8_t* p = image_.pixel(uint32_t(x0), y);
                for (uint32_t x = uint32_t(x0); x < x1; ++x, p += bpp_) copyPixel(p, colour);
            }
        } else {
            uint8_t* first = image_.pixel(uint32_t(x0), uint32_t(y0));
            uint8_t* p = first;
            for (uint32_t x = uint32_t(x0); x < x1; ++x, p += bpp_) copyPixel(p, colour);
            for (uint32_t y = uint32_t(y0) + 1; y < y1; ++y) std::memcpy(image_.pixel(uint32_t(x0), y), first, rowLength);
        }
        painted_ += uint64_t(x1 - x0) * (y1 - y0);
    }

    CImage& image_;
    const uint8_t* palette_;
    uint32_t colours_;
    uint32_t bpp_;
    CBitReader& in_;
    uint8_t idBits_;
    uint64_t sector_ = 2;
    uint64_t painted_ = 0;
    bool badId_ = false;
    std::vector<uint32_t> ids_;  // one sector's ids in stream order
};

template <unsigned Bpp>
void Decode(CImage& image, const uint8_t* palette, uint32_t colours, CBitReader& in, uint64_t& painted, bool& badId) {
    CSectorDecoder<Bpp> decoder(image, palette, colours, in);
    decoder.run();
    painted = decoder.painted();
    badId = decoder.badId();
}

}  // namespace

bool DecompressSector(CImage& image, const uint8_t* payload, uint32_t length) {
    const uint64_t pixels = uint64_t(image.width) * image.height;
    bool mismatch = true;
    uint64_t painted = 0;
    bool badId = false;
    if (payload != nullptr && length >= 4 && image.data != nullptr && image.channels > 0) {
        const uint32_t colours = GetU32le(payload);
        const uint64_t paletteEnd = 4 + uint64_t(colours) * image.channels;
        // An empty palette cannot colour anything; a palette running past the payload has no
        // stream. Both are mismatches, and every pixel then counts as having no valid id.
        if (colours > 0 && paletteEnd <= length) {
            CBitReader in(payload + paletteEnd, size_t(length - paletteEnd));
            const uint8_t* palette = payload + 4;
            switch (image.channels) {
                case 1: Decode<1>(image, palette, colours, in, painted, badId); break;
                case 2: Decode<2>(image, palette, colours, in, painted, badId); break;
                case 3: Decode<3>(image, palette, colours, in, painted, badId); break;
                case 4: Decode<4>(image, palette, colours, in, painted, badId); break;
                default: Decode<0>(image, palette, colours, in, painted, badId); break;
            }
            mismatch = in.overflow() || paletteEnd + in.byteCount() != length;
        }
    }
    const bool unpainted = badId || painted < pixels;
    if (mismatch) ShowMessage("decompression_error", "stream range mismatch");
    if (unpainted) ShowMessage("decompression_error", "at least one given id is above color-limit");
    return !mismatch && !unpainted;
}
