/*
 * Encodes a square image as a payload of a little-endian colour count, a palette and a quadtree
 * bit stream, and decodes such a payload again. Compression ranks the colours, turns pixels into
 * ids and lets RefSectorEncoder send flags and ids through RefBitStream straight into the
 * destination behind the palette. Trial passes and the final pass write over the same memory, so
 * each starts with a reset and the last one clears its padding bits. Decoding copies colours out
 * of the payload while RefBitReader steps through the stream. Both directions must agree on
 * quadrant order, column order and bit order.
 */
#pragma once
// A deliberately plain Sector encoder, written straight from the format's description: an
// ordered map as colour map, an id image, a bit stream with a mark stack whose rewinds take
// bits back, bottom-up merging, and one full trial pass per level for the level search. The
// production encoder computes the same stream by other means; the tests compare the two.
// Likewise a plain decoder: recursive, one bit at a time, one pixel at a time.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "codec/sector.h"
#include "model/image.h"

namespace codec_test {

class RefBitStream {
public:
    RefBitStream(uint8_t* data, uint32_t bytes) : data_(data), capacity_(bytes * 8) {}
    void reset() { position_ = 0, overflow_ = false; }
    void putBit(unsigned b) {
        // A full stream drops the bit and keeps position_, so nothing lands past the buffer. The
        // overflow mark survives rewinds and goes only with reset.
        if (position_ >= capacity_) {
            overflow_ = true;
            return;
        }
        uint8_t& byte = data_[position_ / 8];
        const uint8_t mask = uint8_t(0x80 >> (position_ % 8));
        // A 0 is written as well as a 1, because the byte may still hold bits of a rewound block
        // or an earlier pass.
        byte = b ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
        ++position_;
    }
    void putBits(uint32_t v, unsigned e) {
        // Low byte first, each byte from its top bit down; the last round writes the r bits left
        // over, none if e is a multiple of 8. With v = 0x1A5 and e = 9 the stream gets 10100101,
        // then 1. e must stay below 32, since the last round would otherwise shift by 32.
        for (unsigned r = e, k = 0;; ++k) {
            const uint32_t byte = (v >> (8 * k)) & 0xFF;
            if (r >= 8) {
                for (int i = 7; i >= 0; --i) putBit((byte >> i) & 1);
                r -= 8;
            } else {
                for (int i = int(r) - 1; i >= 0; --i) putBit((byte >> i) & 1);
                break;
            }
        }
    }
    // Each mark is ended by exactly one rewindToMark or dropMark, innermost first.
    void pushMark() { marks_.push_back(position_); }
    void rewindToMark() { position_ = marks_.back(), marks_.pop_back(); }
    void dropMark() { marks_.pop_back(); }
    void flush() {
        // Zeroes the padding without moving position_. After 13 bits it clears the low three bits
        // of the second byte, which a longer trial pass may have set.
        for (uint32_t p = position_; p % 8 != 0 && p < capacity_; ++p) data_[p / 8] &= uint8_t(~(0x80 >> (p % 8)));
    }
    uint32_t byteCount() const { return (position_ + 7) / 8; }
    uint32_t position() const { return position_; }
    bool overflow() const { return overflow_; }

private:
    uint8_t* data_;
    uint32_t capacity_;
    uint32_t position_ = 0;
    std::vector<uint32_t> marks_;
    bool overflow_ = false;
};

class RefSectorEncoder {
public:
    RefSectorEncoder(const std::vector<uint32_t>& ids, uint32_t side, uint8_t e, RefBitStream& out)
        : ids_(ids), side_(side), e_(e), out_(out) {}

    // Returns id + 1 for a block of one colour and 0 for a mixed one, so that id 0 stays distinct
    // from mixed.
    uint32_t encodeBlock(uint32_t x0, uint32_t y0, uint32_t d) {
        if (d > sector) {
            const uint32_t p = out_.position();
            out_.pushMark();
            out_.putBit(0);
            const uint32_t h = d / 2;
            // Clockwise from the top left. Separate declarators are evaluated in order, which the
            // stream order depends on.
            const uint32_t r1 = encodeBlock(x0, y0, h), r2 = encodeBlock(x0 + h, y0, h),
                           r3 = encodeBlock(x0 + h, y0 + h, h), r4 = encodeBlock(x0, y0 + h, h);
            // Four mixed quadrants also return equal values, hence the test for 0. With 1-bit ids
            // a merge turns 9 bits, a flag and four quadrants of 2, into 2 bits.
            if (r1 != 0 && r1 == r2 && r1 == r3 && r1 == r4) {
                out_.rewindToMark();
                if (out_.position() != p) dropBackErrors++;
                out_.putBit(1);
                out_.putBits(r1 - 1, e_);
                return r1;
            }
            out_.dropMark();
            return 0;
        }
        const uint32_t v = ids_[size_t(y0) * side_ + x0];
        bool same = true;
        // The break leaves only the inner loop, so the outer condition has to test same too.
        for (uint32_t x = x0; x < x0 + d && same; ++x)
            for (uint32_t y = y0; y < y0 + d; ++y)
                if (ids_[size_t(y) * side_ + x] != v) {
                    same = false;
                    break;
                }
        if (same) {
            out_.putBit(1);
            out_.putBits(v, e_);
            return v + 1;
        }
        out_.putBit(0);
        // Column by column, as the decoder reads them. A mixed sector of 32 with 7-bit ids takes 1
        // + 1024 * 7 = 7169 bits.
        for (uint32_t x = x0; x < x0 + d; ++x)
            for (uint32_t y = y0; y < y0 + d; ++y) out_.putBits(ids_[size_t(y) * side_ + x], e_);
        return 0;
    }

    uint32_t sector = 2;
    int dropBackErrors = 0;

private:
    const std::vector<uint32_t>& ids_;
    uint32_t side_;
    uint8_t e_;
    RefBitStream& out_;
};

// The reference counterpart of CompressSector.
inline uint32_t ReferenceCompressSector(const CImage& image, uint8_t* dst, uint32_t capacity, bool search,
                                        uint8_t level) {
    // Beyond this check the side must be a power of two, for the halving, and a pixel may have at
    // most four channels, for the key.
    if (image.width != image.height || image.width < 64) return SectorNotApplicable;
    const uint32_t side = image.width, bpp = image.channels;
    // Every key has the image's bpp bytes and zeros after them, so keys sort as the colours do.
    using Colour = std::array<uint8_t, 4>;
    const auto colourAt = [&](uint32_t x, uint32_t y) {
        Colour c{};
        for (uint32_t k = 0; k < bpp; ++k) c[k] = image.pixel(x, y)[k];
        return c;
    };
    std::map<Colour, uint32_t> colours;
    for (uint32_t x = 0; x < side; ++x)
        for (uint32_t y = 0; y < side; ++y) colours[colourAt(x, y)] = 0;
    // A std::map iterates in ascending key order, so an id is the colour's place in the palette:
    // (0, 0, 255) gets 0 and (0, 1, 0) gets 1.
    uint32_t rank = 0;
    for (auto& entry : colours) entry.second = rank++;
    std::vector<uint32_t> ids(size_t(side) * side);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            ids[size_t(y) * side + x] = colours[colourAt(x, y)];

    // At least one byte must remain for the stream: two colours of three bytes end at byte 10, so
    // a capacity of 10 is refused and 11 goes on.
    if (4 + uint64_t(colours.size()) * bpp >= capacity) return SectorNotApplicable;
    uint32_t n = 0;
    for (auto& entry : colours) {
        if ((uint64_t(entry.second) + 1) * bpp >= capacity - 4) break;
        for (uint32_t c = 0; c < bpp; ++c) dst[4 + entry.second * bpp + c] = entry.first[c];
        ++n;
    }
    dst[0] = uint8_t(n), dst[1] = uint8_t(n >> 8), dst[2] = uint8_t(n >> 16), dst[3] = uint8_t(n >> 24);
    const uint8_t e = SectorIdWidth(n);

    RefBitStream out(dst + 4 + n * bpp, capacity - 4 - n * bpp);
    RefSectorEncoder encoder(ids, side, e, out);
    if (search) {
        uint32_t best = 0, bestLevel = 0;
        for (uint32_t L = 0; (2u << L) <= side && L <= 7; ++L) {
            out.reset();
            encoder.sector = 2u << L;
            encoder.encodeBlock(0, 0, side);
            // The strict comparison keeps the lower level on a tie. For 64 x 64 mixed pixels with
            // 2-bit ids, sectors of 32 and 64 need 8197 and 8193 bits, both 1025 bytes, so level 4
            // wins.
            if (L == 0 || out.byteCount() < best) best = out.byteCount(), bestLevel = L;
        }
        level = uint8_t(bestLevel);
    }
    // The reset also forgets an overflow in a trial; only the chosen level decides whether the
    // payload fits.
    out.reset();
    out.putBits(level, 3);
    encoder.sector = 2u << level;
    encoder.encodeBlock(0, 0, side);
    out.flush();
    if (out.overflow() || encoder.dropBackErrors) return SectorNotApplicable;
    return out.byteCount() + n * bpp + 4;
}

// --- decoding ---

class RefBitReader {
public:
    RefBitReader(const uint8_t* data, uint64_t bytes) : data_(data), bits_(bytes * 8) {}
    // One bit, or 0 with the overflow mark once the stream is used up.
    unsigned getBit() {
        if (position_ >= bits_) {
            overflow_ = true;
            return 0;
        }
        const unsigned b = (data_[position_ / 8] >> (7 - position_ % 8)) & 1;
        ++position_;
        return b;
    }
    // An id of e bits: its bytes lowest first, each from its top bit down.
    uint32_t getId(unsigned e) {
        uint64_t v = 0;
        for (unsigned k = 0; e > 0; ++k) {
            const unsigned n = e >= 8 ? 8 : e;
            uint32_t byte = 0;
            for (unsigned i = 0; i < n; ++i) byte = (byte << 1) | getBit();
            v |= uint64_t(byte) << (8 * k);
            e -= n;
        }
        return uint32_t(v);
    }
    uint64_t position() const { return position_; }
    bool overflow() const { return overflow_; }

private:
    const uint8_t* data_;
    uint64_t bits_;
    uint64_t position_ = 0;
    bool overflow_ = false;
};

// Both start as true, so an early return on an unusable header reports failure.
struct SRefDecodeResult {
    bool mismatch = true;
    bool unpainted = true;
};

// Decodes as DecompressSector does, without reporting: each pixel that gets a valid id is
// painted; a stream that runs out stops decoding.
inline SRefDecodeResult ReferenceDecompressSector(CImage& image, const uint8_t* payload, uint32_t length) {
    SRefDecodeResult result;
    if (length < 4 || image.data == nullptr || image.channels == 0) return result;
    const uint32_t n = uint32_t(payload[0]) | uint32_t(payload[1]) << 8 | uint32_t(payload[2]) << 16 |
                       uint32_t(payload[3]) << 24;
    const uint64_t paletteEnd = 4 + uint64_t(n) * image.channels;
    if (n == 0 || paletteEnd > length) return result;
    RefBitReader in(payload + paletteEnd, length - paletteEnd);
    const unsigned e = SectorIdWidth(n);
    std::vector<bool> painted(size_t(image.width) * image.height, false);
    bool badId = false;
    auto paint = [&](uint64_t x, uint64_t y, uint32_t id) {
        // Pixels outside the image are skipped before the id is checked, so a bad id there is not
        // counted.
        if (x >= image.width || y >= image.height) return;
        if (id >= n) {
            badId = true;
            return;
        }
        for (uint32_t c = 0; c < image.channels; ++c)
            image.pixel(uint32_t(x), uint32_t(y))[c] = payload[4 + size_t(id) * image.channels + c];
        painted[size_t(y) * image.width + size_t(x)] = true;
    };
    uint64_t sector = 2;
    // False once the stream is used up.
    auto block = [&](auto& self, uint64_t x0, uint64_t y0, uint64_t d) -> bool {
        // The lambda receives itself as self in order to recurse. A set flag fills the whole block
        // at whatever size it appears, which is how merged blocks are read back.
        const unsigned flag = in.getBit();
        if (in.overflow()) return false;
        if (flag) {
            const uint32_t id = in.getId(e);
            if (in.overflow()) return false;
            for (uint64_t x = x0; x < x0 + d; ++x)
                for (uint64_t y = y0; y < y0 + d; ++y) paint(x, y, id);
            return true;
        }
        if (d > sector) {
            const uint64_t h = d / 2;
            return self(self, x0, y0, h) && self(self, x0 + h, y0, h) && self(self, x0 + h, y0 + h, h) &&
                   self(self, x0, y0 + h, h);
        }
        for (uint64_t x = x0; x < x0 + d; ++x)
            for (uint64_t y = y0; y < y0 + d; ++y) {
                const uint32_t id = in.getId(e);
                if (in.overflow()) return false;
                paint(x, y, id);
            }
        return true;
    };
    unsigned level = 0;
    for (int i = 0; i < 3; ++i) level = (level << 1) | in.getBit();
    sector = uint64_t(2) << level;
    block(block, 0, 0, image.height);
    // The stream must end in the payload's last byte. One colour of three channels with a 1-bit id
    // reads 5 bits, so length must be 4 + 3 + 1 = 8.
    result.mismatch = in.overflow() || paletteEnd + (in.position() + 7) / 8 != length;
    result.unpainted = badId || std::find(painted.begin(), painted.end(), false) != painted.end();
    return result;
}

}  // namespace codec_test
