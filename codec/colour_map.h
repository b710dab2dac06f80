#pragma once
// CColorMap: the distinct colours of one face, ordered by their bytes (compared from the
// pixel's first byte on, as unsigned values), and each pixel's id, the rank of its colour.
//
// A colour of up to four bytes is packed into one 32-bit key with its first byte on top, so
// that numeric order is byte order. Ranks come from a presence bitmap over the whole key space
// (one or two bytes per pixel, and three on faces of 512 x 512 and more), from buckets of the
// key's top bits each ranked through a small bitmap (smaller faces of three bytes; one bitmap
// over the buckets in use when they lie close together), or from a radix sort of (key, pixel)
// pairs (four bytes). All take time linear in the pixel count
// whatever order the colours arrive in (a gradient of 4 194 304 colours in sorted order
// included) and use no recursion.
#include <cstdint>

#include "codec/scratch_array.h"
#include "model/image.h"

class CColorMap {
public:
    // Builds the map of all pixels of image (channels 1 to 4) and writes each pixel's id to
    // ids[y * width + x]; ids must hold width x height entries.
    void build(const CImage& image, uint32_t* ids);

    uint32_t count() const { return count_; }
    uint8_t bytesPerColour() const { return bpp_; }

    // Writes colour `id` at offset id x bpp, in ascending order, for as long as
    // (id + 1) x bpp is less than capacity. Returns the number of colours written.
    uint32_t writePalette(uint8_t* buffer, uint64_t capacity) const;

private:
    void buildFromWholeBitmap(const CImage& image, uint32_t* ids);
    // The others take the pixels' keys in ids and replace them by the ids.
    void buildFromRange(uint32_t* ids, size_t count, uint32_t lowest, size_t words);
    void buildFromBuckets(uint32_t* ids, size_t count);
    void buildFromRadixSort(uint32_t* ids, size_t count);
    void rankThroughBitmap(uint32_t* ids, size_t count, size_t words);

    // The colours, from one of two sources. A map built through a bitmap keeps it (present_,
    // whose bit 0 stands for key presentBase_); the others list the distinct keys, ascending:
    // keys_[id], sized once from the thread's scratch blocks rather than grown, since growing a
    // fresh vector pays new pages on every face.
    CScratchArray<uint64_t> present_;
    uint32_t presentBase_ = 0;
    CScratchArray<uint32_t> keys_;
    uint32_t count_ = 0;
    uint8_t bpp_ = 0;
};
