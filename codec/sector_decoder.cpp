#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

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
//
// Speed: the blocks are taken from an explicit stack in one loop whose bit position, counters
// and image pointers live in locals. Pixel stores go through byte pointers, which may alias
// anything, so state kept in members would be reloaded after every pixel. Away from the
// stream's last 8 bytes a flag and its id come from one 64-bit load; near the end the checked
// reader takes over. Blocks that lie inside the buffer are painted with stores of a fixed size.
// A block inside the buffer whose stream cannot reach those last bytes, however it is coded,
// is decoded by a routine compiled for its side, which needs no bounds checks and visits its
// quadrants by calls (the recursion is at most 15 deep).

namespace {

struct SBlock {
    uint64_t x, y, d;
};

// Blocks still to decode. The fields live in three arrays, so that each is stored and loaded
// as one word: a block pushed and popped at once is then forwarded from the store buffer
// rather than waiting for a wider load to find its pieces.
class CBlockStack {
public:
    bool empty() const { return top_ == 0; }
    void push(uint64_t x, uint64_t y, uint64_t d) {
        x_[top_] = x;
        y_[top_] = y;
        d_[top_] = d;
        ++top_;
    }
    SBlock pop() {
        --top_;
        return {x_[top_], y_[top_], d_[top_]};
    }

private:
    // Deep enough for any side: each split pops one block and pushes four, and a side of
    // 32 bits splits at most 32 times.
    static constexpr size_t Depth = 3 * 64 + 1;
    uint64_t x_[Depth], y_[Depth], d_[Depth];
    size_t top_ = 0;
};

// One colour repeated along a row, as the three 64-bit words of its 24-byte period (3 pixels
// of 8 bytes, or 8 pixels of 3): rows of fixed length are then stored from registers.
template <unsigned Bpp>
struct SColourRun {
    uint64_t word[3];
    explicit SColourRun(const uint8_t* c) {
        // The colour's bytes are combined in registers: copying them into a zeroed 64-bit
        // local compiles to narrow stores followed by one wide load, which waits for the
        // stores to retire instead of being forwarded from them, on every one-colour block.
        uint64_t v = 0;
        for (unsigned i = 0; i < Bpp; ++i) v |= uint64_t(c[i]) << (8 * i);
        if constexpr (Bpp == 3) {
            word[0] = v | v << 24 | v << 48;
            word[1] = v >> 16 | v << 8 | v << 32 | v << 56;
            word[2] = v >> 8 | v << 16 | v << 40;
        } else {
            for (unsigned shift = 8 * Bpp; shift < 64; shift *= 2) v |= v << shift;
            word[0] = word[1] = word[2] = v;
        }
    }
};

// Stores the run's first RowBytes bytes at p and at each of the following rows.
template <size_t RowBytes, unsigned Bpp>
void PaintRows(uint8_t* p, size_t stride, const SColourRun<Bpp>& run, uint64_t rows) {
    for (uint64_t y = 0; y < rows; ++y, p += stride) {
        for (size_t k = 0; k < RowBytes / 8; ++k) std::memcpy(p + 8 * k, &run.word[k % 3], 8);
        if constexpr (RowBytes % 8 != 0) {
            // Little-endian word: its first bytes are the low ones.
            static_assert(std::endian::native == std::endian::little);
            std::memcpy(p + RowBytes / 8 * 8, &run.word[RowBytes / 8 % 3], RowBytes % 8);
        }
    }
}

// The largest side decoded with its side known at compile time (that of the largest face the
// encoder codes).
constexpr unsigned MaxFastLog2 = 15;

// The largest sector side (level 7), and the columns of a sector decoded at a time.
constexpr size_t MaxSector = 256;
constexpr size_t StripColumns = 16;

// A strip of a sector's ids, tile[y][c] for column c of the strip and row y.
using SStrip = uint32_t[MaxSector][StripColumns];

// Reads `columns` whole columns of d ids each into tile[y][c], the first column's ids starting
// at bit `first`. A column's ids follow each other in the stream, so one 64-bit window holds
// Ids of them (Ids x e <= 57). Returns the largest id read. E is the id width e when it is known
// at compile time (then every shift is by a constant, and no shift count waits in memory for
// the one register that takes variable counts), else 0.
template <unsigned FullBytes, unsigned Ids, unsigned E = 0>
uint32_t ReadStripOf(const CBitReader& in, uint64_t first, size_t columns, size_t d, uint8_t width, SStrip& tile) {
    const unsigned e = E ? E : width;
    const uint64_t peekEnd = in.peekEnd();
    const unsigned r = e % 8;
    const uint32_t restMask = (1u << r) - 1;
    const size_t grouped = d / Ids * Ids;
    uint32_t largest = 0;
    uint64_t p = first;
    auto put = [&](size_t y, size_t c, uint32_t w) {
        uint32_t v = w;
        if constexpr (FullBytes == 1)
            v = ((w >> r) & 0xFFu) | ((w & restMask) << 8);
        else if constexpr (FullBytes > 1)
            v = (__builtin_bswap32(w >> r) >> (32 - 8 * FullBytes)) | uint32_t(uint64_t(w & restMask) << (8 * FullBytes));
        tile[y][c] = v;
        largest = std::max(largest, v);
    };
    for (size_t c = 0; c < columns; ++c) {
        size_t y = 0;
        for (; y < grouped; y += Ids, p += Ids * e) {
            const uint64_t window = p < peekEnd ? in.peek(p) : in.peekAny(p);
            if constexpr (E != 0 && FullBytes == 1) {
                // With the width known, the id's byte and its rest are taken from the window in
                // place, each with one shift and one mask.
                for (unsigned j = 0; j < Ids; ++j) {
                    const uint32_t low = uint32_t(window >> (56 - j * E)) & 0xFFu;
                    constexpr unsigned restMaskAbove = ((1u << (E % 8)) - 1) << 8;
                    const int restShift = 64 - int((j + 1) * E) - 8;  // moves the rest to bit 8
                    const uint32_t rest = restShift >= 0 ? uint32_t(window >> restShift) : uint32_t(window << -restShift);
                    const uint32_t v = low | (rest & restMaskAbove);
                    tile[y + j][c] = v;
                    largest = std::max(largest, v);
                }
            } else {
                for (unsigned j = 0; j < Ids; ++j) put(y + j, c, uint32_t((window << (j * e)) >> (64 - e)));
            }
        }
        for (; y < d; ++y, p += e) put(y, c, uint32_t(in.peekAny(p) >> (64 - e)));
    }
    return largest;
}

// Ids per window for a width known at compile time: as many as 57 bits hold, up to 16.
constexpr unsigned IdsPerWindow(unsigned e) { return std::min(57 / e, 16u); }

using ReadStripFunction = uint32_t (*)(const CBitReader&, uint64_t, size_t, size_t, uint8_t, SStrip&);

// ReadStripOf for each width from 1 to 24 bits (palettes of up to 2^24 colours, which covers
// faces of up to 4096 x 4096), indexed by the width.
template <unsigned... Widths>
constexpr std::array<ReadStripFunction, sizeof...(Widths) + 1> ReadStripTable(std::integer_sequence<unsigned, Widths...>) {
    return {nullptr, &ReadStripOf<(Widths + 1) / 8, IdsPerWindow(Widths + 1), Widths + 1>...};
}
constexpr auto ReadStripOfWidth = ReadStripTable(std::make_integer_sequence<unsigned, 24>());

// ReadStripOf for the width: compiled for it up to 24 bits, otherwise for its count of full bytes.
uint32_t ReadStrip(const CBitReader& in, uint64_t first, size_t columns, size_t d, uint8_t e, SStrip& tile) {
    if (e < ReadStripOfWidth.size()) return ReadStripOfWidth[e](in, first, columns, d, e, tile);
    return e <= 28 ? ReadStripOf<3, 2>(in, first, columns, d, e, tile) : ReadStripOf<3, 1>(in, first, columns, d, e, tile);
}

// Bpp is the bytes per pixel when it is 1 to 4 (so pixel copies compile to plain moves), or 0
// for any other count, taken from the image at run time.
template <unsigned Bpp>
class CSectorDecoder {
public:
    CSectorDecoder(CImage& image, const uint8_t* palette, uint32_t colours, CBitReader& in)
        : image_(image), palette_(palette), colours_(colours), bpp_(Bpp ? Bpp : image.channels), in_(in),
          idBits_(SectorIdWidth(colours)) {}

    void run();

    uint64_t painted() const { return painted_; }
    bool badId() const { return badId_; }

private:
    size_t bytesPerPixel() const { return Bpp ? Bpp : bpp_; }
    const uint8_t* colour(uint32_t id) const { return palette_ + size_t(id) * bytesPerPixel(); }
    void copyPixel(uint8_t* to, const uint8_t* from) const {
        if constexpr (Bpp != 0)
            std::memcpy(to, from, Bpp);
        else
            std::memcpy(to, from, bpp_);
    }

    bool inside(const SBlock& b) const { return b.x + b.d <= image_.width && b.y + b.d <= image_.height; }
    uint64_t blockWithin(const SBlock& b, uint64_t& pos);
    template <uint64_t D>
    uint64_t blockOf(uint64_t x, uint64_t y, uint64_t& pos);
    bool sectorOfTwo(const SBlock& b, uint64_t& pos);
    uint64_t fill(const SBlock& b, uint32_t id);
    uint64_t fillInside(uint8_t* p, size_t stride, uint64_t d, const uint8_t* c);
    uint64_t sectorColumns(const SBlock& b, uint64_t& pos);
    uint64_t sectorRows(const SBlock& b, uint64_t& pos);
    bool sectorClipped(const SBlock& b, uint64_t& painted);

    CImage& image_;
    const uint8_t* palette_;
    uint32_t colours_;
    uint32_t bpp_;
    CBitReader& in_;
    uint8_t idBits_;
    uint64_t sector_ = 0;
    // The most stream bits a block of side 2^k can take: one flag and, down to the sector side,
    // four quadrants, then all its ids.
    uint64_t mostBits_[MaxFastLog2 + 1] = {};
    uint64_t painted_ = 0;
    bool badId_ = false;
};

template <unsigned Bpp>
void CSectorDecoder<Bpp>::run() {
    const uint64_t sector = 2u << in_.getBits(3);
    const uint8_t e = idBits_;
    const uint64_t peekEnd = in_.peekEnd();
    uint64_t pos = in_.position();
    uint64_t painted = 0;
    sector_ = sector;
    for (unsigned k = 0; k <= MaxFastLog2; ++k) {
        const uint64_t d = uint64_t(1) << k;
        mostBits_[k] = d <= sector ? 1 + d * d * e : 1 + 4 * mostBits_[k - 1];
    }

    CBlockStack stack;
    stack.push(0, 0, image_.height);
    while (!stack.empty()) {
        const SBlock b = stack.pop();
        const unsigned log2 = std::has_single_bit(b.d) ? unsigned(std::countr_zero(b.d)) : MaxFastLog2 + 1;
        if (log2 <= MaxFastLog2 && inside(b) && pos <= peekEnd && mostBits_[log2] <= peekEnd - pos) {
            painted += blockWithin(b, pos);
            continue;
        }
        unsigned flag;
        uint32_t id = 0;
        if (pos < peekEnd) {
            const uint64_t window = in_.peek(pos);
            flag = unsigned(window >> 63);
            if (flag) {
                id = SectorIdFromStreamOrder(uint32_t((window << 1) >> (64 - e)), e);
                pos += 1 + e;
            } else {
                pos += 1;
            }
        } else {
            in_.seek(pos);
            flag = in_.getBit();
            if (flag && !in_.overflow()) id = in_.getId(e);
            pos = in_.position();
            if (in_.overflow()) break;
        }
        if (flag) {
            painted += fill(b, id);
        } else if (b.d > sector) {
            const uint64_t h = b.d / 2;
            // Popped in the stream's order: (x0,y0) (x0+h,y0) (x0+h,y0+h) (x0,y0+h).
            stack.push(b.x, b.y + h, h);
            stack.push(b.x + h, b.y + h, h);
            stack.push(b.x + h, b.y, h);
            stack.push(b.x, b.y, h);
        } else if (inside(b) && in_.hasFrom(pos, b.d * b.d * e)) {
            if (b.d <= 8) {
                painted += sectorColumns(b, pos);
            } else {
                painted += sectorRows(b, pos);
            }
        } else {
            in_.seek(pos);
            const bool more = sectorClipped(b, painted);
            pos = in_.position();
            if (!more) break;
        }
    }
    in_.seek(pos);
    painted_ = painted;
}

// A one-colour block; returns the pixels painted.
template <unsigned Bpp>
uint64_t CSectorDecoder<Bpp>::fill(const SBlock& b, uint32_t id) {
    if (b.x >= image_.width || b.y >= image_.height) return 0;
    if (id >= colours_) {
        badId_ = true;
        return 0;
    }
    const size_t stride = size_t(image_.width) * bytesPerPixel();
    uint8_t* p = image_.pixel(uint32_t(b.x), uint32_t(b.y));
    if (b.d == 1) {
        copyPixel(p, colour(id));
        return 1;
    }
    if (inside(b)) return fillInside(p, stride, b.d, colour(id));
    const uint32_t w = uint32_t(std::min<uint64_t>(b.x + b.d, image_.width) - b.x);
    const uint32_t h = uint32_t(std::min<uint64_t>(b.y + b.d, image_.height) - b.y);
    for (uint32_t y = 0; y < h; ++y, p += stride)
        for (uint32_t x = 0; x < w; ++x) copyPixel(p + size_t(x) * bytesPerPixel(), colour(id));
    return uint64_t(w) * h;
}

// A one-colour block of side d >= 2 inside the buffer. Its first row is laid out once; the
// common small sides copy it with stores of a fixed size, larger ones row by row.
template <unsigned Bpp>
uint64_t CSectorDecoder<Bpp>::fillInside(uint8_t* p, size_t stride, uint64_t d, const uint8_t* c) {
    const size_t bpp = bytesPerPixel();
    if constexpr (Bpp != 0) {
        const SColourRun<Bpp> run(c);
        switch (d) {
            case 2: PaintRows<2 * Bpp>(p, stride, run, 2); return 4;
            case 4: PaintRows<4 * Bpp>(p, stride, run, 4); return 16;
            case 8: PaintRows<8 * Bpp>(p, stride, run, 8); return 64;
            case 16: PaintRows<16 * Bpp>(p, stride, run, 16); return 256;
            default: break;
        }
    }
    uint8_t* first = p;
    for (uint64_t x = 0; x < d; ++x) copyPixel(first + x * bpp, c);
    for (uint64_t y = 1; y < d; ++y) std::memcpy(first + y * stride, first, size_t(d) * bpp);
    return d * d;
}

// A block inside the buffer whose stream, however it is coded, ends before peekEnd: decoded
// by blockOf for its side, where the side, the fills' stores and the quadrants' places are
// constants and the quadrants are visited by calls instead of the block stack. On faces of small
// sectors, most blocks are decoded this way.
template <unsigned Bpp>
uint64_t CSectorDecoder<Bpp>::blockWithin(const SBlock& b, uint64_t& pos) {
    switch (std::countr_zero(b.d)) {
        case 0: return blockOf<1>(b.x, b.y, pos);
        case 1: return blockOf<2>(b.x, b.y, pos);
        case 2: return blockOf<4>(b.x, b.y, pos);
        case 3: return blockOf<8>(b.x, b.y, pos);
        case 4: return blockOf<16>(b.x, b.y, pos);
        case 5: return blockOf<32>(b.x, b.y, pos);
        case 6: return blockOf<64>(b.x, b.y, pos);
        case 7: return blockOf<128>(b.x, b.y, pos);
        case 8: return blockOf<256>(b.x, b.y, pos);
        case 9: return blockOf<512>(b.x, b.y, pos);
        case 10: return blockOf<1024>(b.x, b.y, pos);
        case 11: return blockOf<2048>(b.x, b.y, pos);
        case 12: return blockOf<4096>(b.x, b.y, pos);
        case 13: return blockOf<8192>(b.x, b.y, pos);
        case 14: return blockOf<16384>(b.x, b.y, pos);
        default: return blockOf<32768>(b.x, b.y, pos);
    }
}

template <unsigned Bpp>
template <uint64_t D>
uint64_t CSectorDecoder<Bpp>::blockOf(uint64_t x, uint64_t y, uint64_t& pos) {
    const uint8_t e = idBits_;
    const uint64_t window = in_.peek(pos);
    if (window >> 63) {
        const uint32_t id = SectorIdFromStreamOrder(uint32_t((window << 1) >> (64 - e)), e);
        pos += 1 + e;
        if (id >= colours_) {
            badId_ = true;
            return 0;
        }
        uint8_t* p = image_.pixel(uint32_t(x), uint32_t(y));
        if constexpr (Bpp != 0 && D >= 2 && D <= 16) {
            PaintRows<D * Bpp>(p, size_t(image_.width) * Bpp, SColourRun<Bpp>(colour(id)), D);
            return D * D;
        } else {
            return fillInside(p, size_t(image_.width) * bytesPerPixel(), D, colour(id));
        }
    }
    pos += 1;
    if constexpr (D >= 2) {
        if (D > sector_) {
            constexpr uint64_t h = D / 2;
            uint64_t painted = blockOf<h>(x, y, pos);
            painted += blockOf<h>(x + h, y, pos);
            painted += blockOf<h>(x + h, y + h, pos);
            return painted + blockOf<h>(x, y + h, pos);
        }
    }
    const SBlock b{x, y, D};
    if (D == 2 && sectorOfTwo(b, pos)) return 4;
    return D <= 8 ? sectorColumns(b, pos) : sectorRows(b, pos);
}

// A sector of side 2 whose four ids are valid and fit in one window (ids of up to 14 bits):
// painted from that window. False, with nothing read or painted, otherwise.
template <unsigned Bpp>
bool CSectorDecoder<Bpp>::sectorOfTwo(const SBlock& b, uint64_t& pos) {
    const uint8_t e = idBits_;
    if (e > 14 || pos >= in_.peekEnd()) return false;
    const uint64_t window = in_.peek(pos);
    uint32_t id[4];
    for (unsigned j = 0; j < 4; ++j) id[j] = SectorIdFromStreamOrder(uint32_t((window << (j * e)) >> (64 - e)), e);
    if (std::max(std::max(id[0], id[1]), std::max(id[2], id[3])) >= colours_) return false;
    pos += 4 * e;
    // Column by column: (0,0) (0,1) (1,0) (1,1).
    uint8_t* p = image_.pixel(uint32_t(b.x), uint32_t(b.y));
    const size_t stride = size_t(image_.width) * bytesPerPixel();
    if constexpr (Bpp == 3) {
        // The left column's four-byte copies reach into the right column, painted after them.
        // Reading four bytes of a palette entry stays inside the payload: the stream follows.
        std::memcpy(p, palette_ + size_t(id[0]) * 3, 4);
        std::memcpy(p + stride, palette_ + size_t(id[1]) * 3, 4);
    } else {
        copyPixel(p, colour(id[0]));
        copyPixel(p + stride, colour(id[1]));
    }
    copyPixel(p + bytesPerPixel(), colour(id[2]));
    copyPixel(p + stride + bytesPerPixel(), colour(id[3]));
    return true;
}

// A small sector inside the buffer whose ids all lie within the stream, painted as the ids
// arrive, column by column.
template <unsigned Bpp>
uint64_t CSectorDecoder<Bpp>::sectorColumns(const SBlock& b, uint64_t& pos) {
    const uint8_t e = idBits_;
    const uint64_t peekEnd = in_.peekEnd();
    const size_t stride = size_t(image_.width) * bytesPerPixel();
    uint64_t painted = 0;
    for (uint64_t x = 0; x < b.d; ++x) {
        uint8_t* p = image_.pixel(uint32_t(b.x + x), uint32_t(b.y));
        for (uint64_t y = 0; y < b.d; ++y, p += stride) {
            uint32_t id;
            if (pos < peekEnd) {
                id = SectorIdFromStreamOrder(uint32_t(in_.peek(pos) >> (64 - e)), e);
                pos += e;
            } else {
                in_.seek(pos);
                id = in_.getId(e);
                pos = in_.position();
            }
            if (id < colours_) {
                copyPixel(p, colour(id));
                ++painted;
            } else {
                badId_ = true;
            }
        }
    }
    return painted;
}

// A larger sector inside the buffer whose ids all lie within the stream. The ids arrive column
// by column but are painted row by row, a strip of StripColumns columns at a time: the strip's
// ids are read in stream order into a tile that stays in the first-level cache, then painted
// along the rows, so that neither the stream nor the pixel buffer is visited one column apart.
template <unsigned Bpp>
uint64_t CSectorDecoder<Bpp>::sectorRows(const SBlock& b, uint64_t& pos) {
    const size_t d = size_t(b.d);  // at most the sector side, MaxSector
    const uint8_t e = idBits_;
    SStrip tile;
    uint64_t painted = 0;
    for (size_t x0 = 0; x0 < d; x0 += StripColumns) {
        const size_t w = std::min(StripColumns, d - x0);
        const bool allValid = ReadStrip(in_, pos + x0 * d * e, w, d, e, tile) < colours_;
        if (!allValid) badId_ = true;
        const size_t stride = size_t(image_.width) * bytesPerPixel();
        uint8_t* row = image_.pixel(uint32_t(b.x + x0), uint32_t(b.y));
        for (size_t y = 0; y < d; ++y, row += stride) {
            uint8_t* p = row;
            const uint32_t* id = tile[y];
            const uint32_t* const end = id + w;
            if (allValid && w == StripColumns) {
                // A whole strip's row (sectors are 16 and more a side), in copies of a fixed count.
                if constexpr (Bpp == 3) {
                    // Four-byte copies whose fourth byte the next pixel of the row overwrites (all
                    // but the row's last pixel). Reading four bytes of a palette entry stays
                    // inside the payload: the stream, which holds at least this sector's ids,
                    // follows the palette.
                    for (size_t k = 0; k + 1 < StripColumns; ++k) std::memcpy(p + 3 * k, palette_ + size_t(id[k]) * 3, 4);
                    copyPixel(p + 3 * (StripColumns - 1), colour(id[StripColumns - 1]));
                } else {
                    for (size_t k = 0; k < StripColumns; ++k) copyPixel(p + k * bytesPerPixel(), colour(id[k]));
                }
                painted += StripColumns;
            } else if (allValid) {
                for (; id < end; ++id, p += bytesPerPixel()) copyPixel(p, colour(*id));
                painted += w;
            } else {
                for (; id < end; ++id, p += bytesPerPixel()) {
                    if (*id >= colours_) continue;
                    copyPixel(p, colour(*id));
                    ++painted;
                }
            }
        }
    }
    pos += uint64_t(d) * d * e;
    return painted;
}

// A sector partly outside the buffer, or cut short by the stream's end: ids are read one by
// one and painted where they land inside. False once the stream is exhausted.
template <unsigned Bpp>
bool CSectorDecoder<Bpp>::sectorClipped(const SBlock& b, uint64_t& painted) {
    for (uint64_t x = b.x; x < b.x + b.d; ++x)
        for (uint64_t y = b.y; y < b.y + b.d; ++y) {
            const uint32_t id = in_.getId(idBits_);
            if (in_.overflow()) return false;
            if (x >= image_.width || y >= image_.height) continue;
            if (id >= colours_) {
                badId_ = true;
                continue;
            }
            copyPixel(image_.pixel(uint32_t(x), uint32_t(y)), colour(id));
            ++painted;
        }
    return true;
}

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
