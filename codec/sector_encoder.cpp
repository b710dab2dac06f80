#include <algorithm>
#include <memory>
#include <vector>

#include "codec/colour_map.h"
#include "codec/scratch_array.h"
#include "codec/sector.h"
#include "codec/sector_bits.h"
#include "list/byte_reader.h"

// The encoder works from a pyramid of the id image: level k holds, for each aligned block of
// side 2^k, the block's id when all its pixels share one colour, or Mixed. Level 0 is the id
// image itself. From the pyramid both the exact stream length of every sector size (for the
// level search) and the stream itself follow directly. The result is bit for bit the stream of
// coding each block bottom-up (quadrants first, merging four equal quadrants into one flag and
// id), since a block merges exactly when all its pixels have one colour.

namespace {

constexpr uint32_t Mixed = 0xFFFFFFFFu;  // never an id: ids are below the pixel count
constexpr uint32_t MinSide = 64;
constexpr uint32_t MaxSide = 32768;  // keeps pixel positions within 32 bits
constexpr uint32_t StripColumns = 16;  // 16 ids fill a 64-byte cache line

class CSectorEncoder {
public:
    CSectorEncoder(uint32_t side, const uint32_t* ids, uint8_t idBits)
        : side_(side), levels_(unsigned(std::countr_zero(side))), idBits_(idBits) {
        buildPyramid(ids);
    }

    // Stream bits of the root block (without the 3-bit level field) for sector level s
    // (sector side 2^s, s >= 1; s above the top level makes the root itself a sector).
    uint64_t blockBits(unsigned s) const {
        s = std::min(s, levels_);
        const uint64_t idCost = 1 + uint64_t(idBits_);
        uint64_t bits = 0;
        for (unsigned k = s + 1; k <= levels_; ++k) bits += mixed_[k] + maximal_[k] * idCost;
        const uint64_t sectorPixels = uint64_t(1) << (2 * s);
        bits += maximal_[s] * idCost + mixed_[s] * (1 + sectorPixels * idBits_);
        return bits;
    }

    void write(CBitWriter& out, unsigned s) {
        s = std::min(s, levels_);
        sectorIds_.allocate(size_t(StripColumns) << s);
        writeBlock(out, s, levels_, 0, 0);
    }

private:
    uint32_t at(unsigned k, uint32_t bx, uint32_t by) const {
        return level_[k][size_t(by) * (side_ >> k) + bx];
    }

    void buildPyramid(const uint32_t* ids) {
        level_.assign(levels_ + 1, nullptr);
        mixed_.assign(levels_ + 1, 0);
        maximal_.assign(levels_ + 1, 0);
        level_[0] = ids;
        storage_.reset(new CScratchArray<uint32_t>[levels_ + 1]);
        for (unsigned k = 1; k <= levels_; ++k) {
            const uint32_t n = side_ >> k, below = side_ >> (k - 1);
            storage_[k].allocate(size_t(n) * n);
            const uint32_t* src = level_[k - 1];
            uint32_t* dst = storage_[k].get();
            uint64_t mixed = 0, maximalBelow = 0;
            for (uint32_t by = 0; by < n; ++by) {
                const uint32_t* row0 = src + size_t(2 * by) * below;
                const uint32_t* row1 = row0 + below;
                for (uint32_t bx = 0; bx < n; ++bx) {
                    const uint32_t a = row0[2 * bx], b = row0[2 * bx + 1], c = row1[2 * bx], d = row1[2 * bx + 1];
                    if (a != Mixed && a == b && a == c && a == d) {
                        dst[size_t(by) * n + bx] = a;
                    } else {
                        dst[size_t(by) * n + bx] = Mixed;
                        ++mixed;
                        // Quadrants of one colour under a mixed block are coded as flag + id.
                        maximalBelow += (a != Mixed) + (b != Mixed) + (c != Mixed) + (d != Mixed);
                    }
                }
            }
            level_[k] = dst;
            mixed_[k] = mixed;
            maximal_[k - 1] = maximalBelow;
        }
        if (level_[levels_][0] != Mixed) maximal_[levels_] = 1;
    }

    void writeBlock(CBitWriter& out, unsigned s, unsigned k, uint32_t bx, uint32_t by) {
        const uint32_t id = at(k, bx, by);
        if (id != Mixed) {
            out.putBit(1);
            out.putId(id, idBits_);
            return;
        }
        out.putBit(0);
        if (k > s) {
            writeBlock(out, s, k - 1, 2 * bx, 2 * by);
            writeBlock(out, s, k - 1, 2 * bx + 1, 2 * by);
            writeBlock(out, s, k - 1, 2 * bx + 1, 2 * by + 1);
            writeBlock(out, s, k - 1, 2 * bx, 2 * by + 1);
            return;
        }
        // The ids go out column by column. They are gathered a strip of StripColumns columns
        // at a time into a transposed copy, reading each pixel row's part of the strip as one
        // run, and the strip's run of ids is then appended: the copy stays in the first-level
        // cache, and each cache line of the id image is visited once.
        const uint32_t d = 1u << k, x0 = bx << k, y0 = by << k;
        uint32_t* columns = sectorIds_.get();
        const uint32_t strip = std::min(d, StripColumns);
        for (uint32_t sx = 0; sx < d; sx += strip) {
            for (uint32_t y = 0; y < d; ++y) {
                const uint32_t* row = level_[0] + size_t(y0 + y) * side_ + x0 + sx;
                for (uint32_t c = 0; c < strip; ++c) columns[size_t(c) * d + y] = row[c];
            }
            out.putIds(columns, size_t(strip) * d, idBits_);
        }
    }

    uint32_t side_;
    unsigned levels_;  // side = 2^levels_
    uint8_t idBits_;
    std::vector<const uint32_t*> level_;
    std::unique_ptr<CScratchArray<uint32_t>[]> storage_;
    std::vector<uint64_t> mixed_;    // blocks of each level that are not of one colour
    std::vector<uint64_t> maximal_;  // one-colour blocks of each level whose parent is mixed
    CScratchArray<uint32_t> sectorIds_;  // one strip of a sector's ids in stream order
};

bool Applicable(const CImage& image) {
    return image.data != nullptr && image.width == image.height && image.width >= MinSide &&
           image.width <= MaxSide && std::has_single_bit(image.width) && image.channels >= 1 &&
           image.channels <= 4;
}

}  // namespace

uint32_t CompressSector(const CImage& image, uint8_t* destination, uint32_t capacity, bool search,
                        uint8_t level) {
    if (!Applicable(image) || (!search && level > 7)) return SectorNotApplicable;
    const uint32_t side = image.width;
    const uint32_t bpp = image.channels;

    CScratchArray<uint32_t> ids(size_t(side) * side);
    CColorMap colours;
    colours.build(image, ids.get());

    const uint64_t paletteEnd = 4 + uint64_t(colours.count()) * bpp;
    if (paletteEnd >= capacity) return SectorNotApplicable;
    const uint32_t n = colours.writePalette(destination + 4, capacity - 4);
    PutU32le(destination, n);
    const uint8_t e = SectorIdWidth(n);

    CSectorEncoder encoder(side, ids.get(), e);
    unsigned chosen = level;
    if (search) {
        // Level L uses sectors of side 2^(L+1). The first level with the fewest stream bytes
        // wins; byte counts exclude the 3-bit level field, as in a trial pass. They are the
        // streams' true lengths, not cut at the capacity as a trial pass into the buffer would
        // be, so a level whose stream does not fit never wins over one whose stream does; for
        // every stream that fits the choice is the same.
        uint64_t bestBytes = 0;
        for (unsigned L = 0; L <= 7 && (2u << L) <= side; ++L) {
            const uint64_t bytes = (encoder.blockBits(L + 1) + 7) / 8;
            if (L == 0 || bytes < bestBytes) {
                bestBytes = bytes;
                chosen = L;
            }
        }
    }

    const uint64_t streamCapacity = capacity - paletteEnd;
    const uint64_t streamBytes = (3 + encoder.blockBits(chosen + 1) + 7) / 8;
    if (streamBytes > streamCapacity) return SectorNotApplicable;
    CBitWriter out(destination + paletteEnd, size_t(streamCapacity));
    out.putBits(chosen, 3);
    encoder.write(out, chosen + 1);
    out.flush();
    if (out.overflow() || out.byteCount() != streamBytes) return SectorNotApplicable;
    return uint32_t(paletteEnd + streamBytes);
}
