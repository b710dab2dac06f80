#include "codec/colour_map.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/scratch_array.h"

namespace {

template <unsigned Bpp>
inline uint32_t KeyOf(const uint8_t* p) {
    uint32_t k = p[0];
    if constexpr (Bpp > 1) k = (k << 8) | p[1];
    if constexpr (Bpp > 2) k = (k << 8) | p[2];
    if constexpr (Bpp > 3) k = (k << 8) | p[3];
    return k;
}

// Writes every pixel's key to keys and, when present is given, marks it there.
template <unsigned Bpp>
void KeysOf(const uint8_t* pixels, size_t count, uint32_t* keys, uint64_t* present) {
    size_t i = 0;
    if constexpr (Bpp == 3) {
        // One four-byte load a pixel, its first byte on top, the next pixel's byte shifted out;
        // the last pixel, whose fourth byte lies past the face, goes byte by byte.
        for (; i + 1 < count; ++i) {
            uint32_t word;
            std::memcpy(&word, pixels + i * 3, 4);
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
            const uint32_t k = word >> 8;
            keys[i] = k;
            if (present) present[k >> 6] |= uint64_t(1) << (k & 63);
        }
    }
    for (; i < count; ++i) {
        const uint32_t k = KeyOf<Bpp>(pixels + i * Bpp);
        keys[i] = k;
        if (present) present[k >> 6] |= uint64_t(1) << (k & 63);
    }
}

void KeysOf(const CImage& image, uint32_t* keys, uint64_t* present) {
    const size_t count = size_t(image.width) * image.height;
    switch (image.channels) {
        case 1: KeysOf<1>(image.data, count, keys, present); break;
        case 2: KeysOf<2>(image.data, count, keys, present); break;
        case 3: KeysOf<3>(image.data, count, keys, present); break;
        default: KeysOf<4>(image.data, count, keys, present); break;
    }
}

// The loops that count bits once per pixel are compiled twice, with and without the
// processor's popcount instruction, and picked at load time; without it, every count is a call.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WITH_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define WITH_POPCOUNT_CLONES
#endif

// Replaces each key by its rank: the running count of its bitmap word plus the set bits below
// it in that word. Bit 0 of the bitmap stands for key `base`.
WITH_POPCOUNT_CLONES
void KeysToRanks(uint32_t* ids, size_t count, uint32_t base, const uint64_t* present, const uint32_t* rank) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t k = ids[i] - base;
        const uint64_t below = present[k >> 6] & ((uint64_t(1) << (k & 63)) - 1);
        ids[i] = rank[k >> 6] + unsigned(__builtin_popcountll(below));
    }
}

// The running rank of each bitmap word: the keys marked in the words before it. Returns the
// number of keys marked.
WITH_POPCOUNT_CLONES
uint32_t RankWords(const uint64_t* present, size_t words, uint32_t* rank) {
    uint32_t running = 0;
    for (size_t w = 0; w < words; ++w) {
        rank[w] = running;
        running += unsigned(std::popcount(present[w]));
    }
    return running;
}

// Three-byte keys are split into a bucket (the top bits) and a low part. Faces of up to 64 x 64
// take 14-bit low parts, so that their tables of 1024 buckets cost less to clear and walk than
// the pixels; larger faces take 12 bits (4096 buckets). A low part and a pixel index share one
// 32-bit entry.
constexpr unsigned BucketLowBitsFor(size_t pixels) { return pixels <= (size_t(1) << 12) ? 14 : 12; }
constexpr unsigned MaxBucketLowBits = 14;

// Marks bitOf(*e) in the bitmap for each entry from first to last. Where neighbouring entries
// share a bitmap word (a smooth face), the word's bits are gathered in a register: marking each
// in memory would make every entry wait for the store of the one before.
template <class BitOf>
void MarkBits(const uint32_t* first, const uint32_t* last, BitOf bitOf, bool longRuns, uint64_t* present) {
    if (!longRuns) {
        for (const uint32_t* e = first; e != last; ++e) {
            const uint32_t bit = bitOf(*e);
            present[bit >> 6] |= uint64_t(1) << (bit & 63);
        }
        return;
    }
    uint32_t word = bitOf(*first) >> 6;
    uint64_t bits = 0;
    for (const uint32_t* e = first; e != last; ++e) {
        const uint32_t bit = bitOf(*e);
        if ((bit >> 6) != word) {
            present[word] |= bits;
            bits = 0;
            word = bit >> 6;
        }
        bits |= uint64_t(1) << (bit & 63);
    }
    present[word] |= bits;
}

// Whether the first values (up to 256) change their group (value >> shift) at most once in
// eight on average, as the colours of a smooth face do.
bool HasLongRuns(const uint32_t* values, size_t count, unsigned shift) {
    const size_t sample = std::min<size_t>(count, 256);
    size_t changes = 0;
    for (size_t j = 1; j < sample; ++j) changes += (values[j] >> shift) != (values[j - 1] >> shift);
    return changes * 8 <= sample;
}

// Ranks the low parts of the entries of each bucket in use (see CColorMap::buildFromBuckets): writes the
// distinct keys in ascending order to keys and each pixel's id to ids; returns the number of
// distinct keys.
WITH_POPCOUNT_CLONES
uint32_t RankBuckets(uint32_t* entries, const uint32_t* start, const std::vector<uint16_t>& used, unsigned lowBits,
                     unsigned indexBits, bool longRuns, uint32_t* keys, uint32_t* ids) {
    const uint32_t indexMask = uint32_t((uint64_t(1) << indexBits) - 1);
    uint32_t distinct = 0;
    const size_t words = (size_t(1) << lowBits) / 64;
    uint64_t present[(size_t(1) << MaxBucketLowBits) / 64];
    uint32_t rank[(size_t(1) << MaxBucketLowBits) / 64];
    for (const uint16_t b : used) {
        uint32_t* first = entries + start[b];
        uint32_t* last = entries + start[b + 1];
        const uint32_t top = uint32_t(b) << lowBits;
        if (last - first <= 16) {
            std::sort(first, last);
            for (uint32_t* e = first; e != last; ++e) {
                const uint32_t low = *e >> indexBits;
                if (e == first || low != (e[-1] >> indexBits)) keys[distinct++] = top | low;
                ids[*e & indexMask] = distinct - 1;
            }
            continue;
        }
        std::fill(present, present + words, 0);
        MarkBits(first, last, [indexBits](uint32_t entry) { return entry >> indexBits; }, longRuns, present);
        for (size_t w = 0; w < words; ++w) {
            rank[w] = distinct;
            const uint64_t bits = present[w];
            if (bits == ~uint64_t(0)) {  // 64 consecutive colours (a smooth face): no bit to search
                const uint32_t base = top | uint32_t(w * 64);
                for (uint32_t j = 0; j < 64; ++j) keys[distinct + j] = base + j;
                distinct += 64;
                continue;
            }
            for (uint64_t left = bits; left; left &= left - 1)
                keys[distinct++] = top | uint32_t(w * 64 + unsigned(std::countr_zero(left)));
        }
        for (uint32_t* e = first; e != last; ++e) {
            const uint32_t low = *e >> indexBits;
            const uint64_t below = present[low >> 6] & ((uint64_t(1) << (low & 63)) - 1);
            ids[*e & indexMask] = rank[low >> 6] + unsigned(std::popcount(below));
        }
    }
    return distinct;
}

// Faces of three bytes below 512 x 512 are ranked in buckets: a pixel index then takes at most
// 17 bits, which leaves room in a 32-bit bucket entry for a 12-bit low part. From 512 x 512 on,
// the whole-space bitmap is faster (measured with the codec benchmark).
constexpr size_t WholeBitmapFromPixels = size_t(1) << 18;

// A bitmap over the buckets a face's keys fill is used while it has at most one word for every
// four pixels: clearing and ranking it then costs little against the passes over the pixels.
constexpr size_t PixelsPerRangeWord = 4;

}  // namespace

void CColorMap::build(const CImage& image, uint32_t* ids) {
    bpp_ = image.channels;
    count_ = 0;
    // The whole-space bitmap costs time in proportion to the key space, which for three bytes
    // (2^24 bits) only the largest faces repay; the buckets and the sort cost time in proportion
    // to the pixels.
    const size_t pixels = size_t(image.width) * image.height;
    if (bpp_ <= 2 || (bpp_ == 3 && pixels >= WholeBitmapFromPixels)) {
        buildFromWholeBitmap(image, ids);
        return;
    }
    KeysOf(image, ids, nullptr);  // keys first, replaced by ids
    if (bpp_ == 3)
        buildFromBuckets(ids, pixels);
    else
        buildFromRadixSort(ids, pixels);
}

// One bit per possible key (at most 2^24 bits, 2 MiB), marked as the keys are taken from the
// pixels.
void CColorMap::buildFromWholeBitmap(const CImage& image, uint32_t* ids) {
    const size_t words = std::max<size_t>(1, (size_t(1) << (8 * bpp_)) / 64);
    present_.allocate(words);
    std::fill(present_.get(), present_.get() + words, 0);
    KeysOf(image, ids, present_.get());  // keys first, replaced by ids
    rankThroughBitmap(ids, size_t(image.width) * image.height, words);
}

// One bit per key from the lowest key of the face to the highest.
void CColorMap::buildFromRange(uint32_t* ids, size_t count, uint32_t lowest, size_t words) {
    present_.allocate(words);
    presentBase_ = lowest;
    std::fill(present_.get(), present_.get() + words, 0);
    MarkBits(ids, ids + count, [lowest](uint32_t key) { return key - lowest; }, HasLongRuns(ids, count, 6),
             present_.get());
    rankThroughBitmap(ids, count, words);
}

// With every key marked in present_, a running rank per 64-bit word: a key's id is the rank of
// its word plus the set bits below it in that word. The bitmap is kept, and the palette is
// written from it: a list of the keys would take as many entries as the face has colours
// (16 MiB for a gradient of 2048 x 2048), written once and read once. The bitmap and the ranks
// come from the thread's scratch blocks: fresh vectors of 2 MiB and 1 MiB for three-byte faces
// paid new pages on every face.
void CColorMap::rankThroughBitmap(uint32_t* ids, size_t count, size_t words) {
    CScratchArray<uint32_t> rank(words);
    count_ = RankWords(present_.get(), words, rank.get());
    KeysToRanks(ids, count, presentBase_, present_.get(), rank.get());
}

// Three-byte keys split into a top part, the bucket, and a low part (BucketLowBitsFor). One
// counting pass and one stable scatter put each pixel's (low part, pixel index) entry, packed
// into 32 bits, in its bucket, in bucket order; each bucket then ranks its low parts through a
// bitmap of at most 16384 bits, which stays in the first-level cache. Against a radix sort of
// 64-bit pairs this is one scatter of half the bytes instead of three, and the scatter of a
// smooth face writes into few buckets at a time. Buckets of a few entries skip the bitmap:
// their entries are sorted in place, the low part being on top.
void CColorMap::buildFromBuckets(uint32_t* ids, size_t count) {
    const unsigned lowBits = BucketLowBitsFor(count);
    const size_t bucketCount = size_t(1) << (24 - lowBits);
    const uint32_t lowMask = (uint32_t(1) << lowBits) - 1;
    const unsigned indexBits = std::max(1u, unsigned(std::bit_width(count - 1)));
    // Whether one bucket tends to hold runs of neighbouring pixels (eight and more on average over
    // the first pixels, as on smooth faces). Then the counting, the scatter and the marking keep
    // a run's count or position in a register (a branch per pixel, rarely taken) instead of a
    // chain through memory, where each pixel waits for the store of the one before.
    const bool longRuns = HasLongRuns(ids, count, lowBits);
    std::vector<uint32_t> start(bucketCount + 1, 0), odd(bucketCount, 0);
    size_t i = 0;
    if (longRuns) {
        while (i < count) {
            const uint32_t bucket = ids[i] >> lowBits;
            const size_t first = i;
            while (++i < count && (ids[i] >> lowBits) == bucket) {
            }
            start[bucket + 1] += uint32_t(i - first);
        }
    } else {
        // Two tables, even and odd pixels apart, so that neighbours in one bucket do not wait
        // for each other's count.
        for (; i + 1 < count; i += 2) {
            ++start[(ids[i] >> lowBits) + 1];
            ++odd[ids[i + 1] >> lowBits];
        }
        if (i < count) ++start[(ids[i] >> lowBits) + 1];
    }
    // The buckets in use, listed without a branch: on small faces most buckets are empty, and
    // testing each one in the ranking loop would cost a mispredicted branch per pixel.
    std::vector<uint16_t> used(bucketCount);
    size_t inUse = 0;
    uint32_t running = 0;
    for (size_t b = 0; b < bucketCount; ++b) {
        const uint32_t here = start[b + 1] + odd[b];
        used[inUse] = uint16_t(b);
        inUse += here != 0;
        running += here;
        start[b + 1] = running;
    }
    used.resize(inUse);
    // Colours that lie close together (a gradient, a dark or nearly grey face) fill a few
    // neighbouring buckets. A bitmap over those buckets' keys then ranks them for less than the
    // scatter costs.
    const size_t rangeWords = (size_t(used.back() - used.front()) + 1) << (lowBits - 6);
    if (rangeWords <= count / PixelsPerRangeWord) {
        buildFromRange(ids, count, uint32_t(used.front()) << lowBits, rangeWords);
        return;
    }
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    CScratchArray<uint32_t> entries(count);
    if (longRuns) {
        for (i = 0; i < count;) {
            const uint32_t bucket = ids[i] >> lowBits;
            uint32_t at = next[bucket];
            do {
                entries[at++] = (ids[i] & lowMask) << indexBits | uint32_t(i);
                ++i;
            } while (i < count && (ids[i] >> lowBits) == bucket);
            next[bucket] = at;
        }
    } else {
        for (i = 0; i < count; ++i) {
            const uint32_t key = ids[i];
            entries[next[key >> lowBits]++] = (key & lowMask) << indexBits | uint32_t(i);
        }
    }

    keys_.allocate(count);  // the pixel count bounds the distinct keys
    count_ = RankBuckets(entries.get(), start.data(), used, lowBits, indexBits, longRuns, keys_.get(), ids);
}

// (key << 32 | pixel) pairs sorted by key with a stable least-significant-digit radix sort; a
// pass whose digit is the same for every pixel is skipped. The digit width follows the face:
// 8 bits (256 buckets, which stay in the first-level cache while the pairs are scattered) for
// faces of up to 512 x 512, up to 12 bits for larger ones, where fewer passes over many pairs
// pay more than the buckets cost.
void CColorMap::buildFromRadixSort(uint32_t* ids, size_t count) {
    CScratchArray<uint64_t> a(count), b(count);

    const unsigned keyBits = 8 * bpp_;
    const unsigned widestDigit = count <= (size_t(1) << 18) ? 8 : 12;
    const unsigned passes = (keyBits + widestDigit - 1) / widestDigit;
    const unsigned digitBits = (keyBits + passes - 1) / passes;
    const size_t buckets = size_t(1) << digitBits;
    std::vector<uint32_t> histogram(passes * buckets, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t pair = (uint64_t(ids[i]) << 32) | i;
        a[i] = pair;
        for (unsigned p = 0; p < passes; ++p) ++histogram[p * buckets + ((pair >> (32 + p * digitBits)) & (buckets - 1))];
    }
    for (unsigned p = 0; p < passes; ++p) {
        uint32_t* h = histogram.data() + p * buckets;
        if (std::find(h, h + buckets, uint32_t(count)) != h + buckets) continue;  // one digit for all
        uint32_t offset = 0;
        for (size_t d = 0; d < buckets; ++d) {
            const uint32_t here = h[d];
            h[d] = offset;
            offset += here;
        }
        const unsigned shift = 32 + p * digitBits;
        for (size_t i = 0; i < count; ++i) b[h[(a[i] >> shift) & (buckets - 1)]++] = a[i];
        a.swap(b);
    }

    // The pixel count bounds the distinct keys.
    keys_.allocate(count);
    uint32_t* keys = keys_.get();
    uint32_t rank = 0;
    for (size_t j = 0; j < count; ++j) {
        const uint32_t key = uint32_t(a[j] >> 32);
        if (j == 0 || key != keys[rank - 1]) keys[rank++] = key;
        ids[uint32_t(a[j])] = rank - 1;
    }
    count_ = rank;
}

namespace {
// Writes the colour of `key` at out, first byte first. A three-byte colour is one four-byte
// store of the key moved to the top: its fourth byte is overwritten by the next colour, or lies
// within the capacity writePalette leaves.
template <unsigned Bpp>
inline void PutColour(uint8_t* out, uint32_t key) {
    if constexpr (Bpp == 3) {
        uint32_t bytes = key << 8;
        if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap32(bytes);
        std::memcpy(out, &bytes, 4);
    } else {
        for (unsigned c = 0; c < Bpp; ++c) out[c] = uint8_t(key >> (8 * (Bpp - 1 - c)));
    }
}

template <unsigned Bpp>
void WriteColours(const uint32_t* keys, uint32_t n, uint8_t* out) {
    for (uint32_t id = 0; id < n; ++id, out += Bpp) PutColour<Bpp>(out, keys[id]);
}

// The first n colours marked in the bitmap, ascending. A full word is 64 consecutive colours
// (a smooth face) and needs no search for its bits.
template <unsigned Bpp>
void WriteColoursFromBitmap(const uint64_t* present, uint32_t base, uint32_t n, uint8_t* out) {
    auto put = [&out](uint32_t key) {
        PutColour<Bpp>(out, key);
        out += Bpp;
    };
    uint32_t written = 0;
    for (size_t w = 0; written < n; ++w) {
        const uint32_t first = base + uint32_t(w * 64);
        const uint64_t bits = present[w];
        if (bits == ~uint64_t(0) && n - written >= 64) {
            for (uint32_t j = 0; j < 64; ++j) put(first + j);
            written += 64;
            continue;
        }
        for (uint64_t left = bits; left && written < n; left &= left - 1, ++written)
            put(first + unsigned(std::countr_zero(left)));
    }
}
}  // namespace

uint32_t CColorMap::writePalette(uint8_t* buffer, uint64_t capacity) const {
    // Colours whose end stays below the capacity: (id + 1) x bpp < capacity. The four-byte store
    // of a three-byte colour (PutColour) thus stays within the capacity too.
    const uint64_t fit = capacity == 0 ? 0 : (capacity - 1) / bpp_;
    const uint32_t n = uint32_t(std::min<uint64_t>(count_, fit));
    if (present_.get() != nullptr) {
        switch (bpp_) {
            case 1: WriteColoursFromBitmap<1>(present_.get(), presentBase_, n, buffer); break;
            case 2: WriteColoursFromBitmap<2>(present_.get(), presentBase_, n, buffer); break;
            case 3: WriteColoursFromBitmap<3>(present_.get(), presentBase_, n, buffer); break;
            default: WriteColoursFromBitmap<4>(present_.get(), presentBase_, n, buffer); break;
        }
        return n;
    }
    switch (bpp_) {
        case 1: WriteColours<1>(keys_.get(), n, buffer); break;
        case 2: WriteColours<2>(keys_.get(), n, buffer); break;
        case 3: WriteColours<3>(keys_.get(), n, buffer); break;
        default: WriteColours<4>(keys_.get(), n, buffer); break;
    }
    return n;
}
