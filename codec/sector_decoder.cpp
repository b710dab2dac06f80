#include <cstring>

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

class CSectorDecoder {
public:
    CSectorDecoder(CImage& image, const uint8_t* palette, uint32_t colours, CBitReader& in)
        : image_(image), palette_(palette), colours_(colours), bpp_(image.channels), in_(in),
          idBits_(SectorIdWidth(colours)) {}

    void run() {
        const unsigned level = in_.getBits(3);
        sector_ = 2u << level;
        decodeBlock(0, 0, image_.height);
    }

    uint64_t painted() const { return painted_; }
    bool badId() const { return badId_; }

private:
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
        for (uint64_t x = x0; x < x0 + d; ++x)
            for (uint64_t y = y0; y < y0 + d; ++y) {
                const uint32_t id = in_.getId(idBits_);
                if (in_.overflow()) return false;
                paint(x, y, id);
            }
        return true;
    }

    void paint(uint64_t x, uint64_t y, uint32_t id) {
        if (x >= image_.width || y >= image_.height) return;
        if (id >= colours_) {
            badId_ = true;
            return;
        }
        std::memcpy(image_.pixel(uint32_t(x), uint32_t(y)), palette_ + size_t(id) * bpp_, bpp_);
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
        const uint8_t* colour = palette_ + size_t(id) * bpp_;
        for (uint32_t y = uint32_t(y0); y < y1; ++y) {
            uint8_t* p = image_.pixel(uint32_t(x0), y);
            if (bpp_ == 1) {
                std::memset(p, colour[0], x1 - uint32_t(x0));
            } else {
                for (uint32_t x = uint32_t(x0); x < x1; ++x, p += bpp_) std::memcpy(p, colour, bpp_);
            }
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
};

}  // namespace

void DecompressSector(CImage& image, const uint8_t* payload, uint32_t length) {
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
            CSectorDecoder decoder(image, payload + 4, colours, in);
            decoder.run();
            painted = decoder.painted();
            badId = decoder.badId();
            mismatch = in.overflow() || paletteEnd + in.byteCount() != length;
        }
    }
    if (mismatch) ShowMessage("decompression_error", "stream range mismatch");
    if (badId || painted < pixels) ShowMessage("decompression_error", "at least one given id is above color-limit");
}
