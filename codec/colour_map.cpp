#include "codec/colour_map.h"

#include <algorithm>
#include <bit>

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
    for (size_t i = 0; i < count; ++i) {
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

// Replaces each key by its rank: the running count of its bitmap word plus the set bits below
// it in that word. Compiled twice, with and without the processor's popcount instruction, and
// picked at load time, since this loop runs once per pixel.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
void KeysToRanks(uint32_t* ids, size_t count, const uint64_t* present, const uint32_t* rank) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t k = ids[i];
        const uint64_t below = present[k >> 6] & ((uint64_t(1) << (k & 63)) - 1);
        ids[i] = rank[k >> 6] + unsigned(__builtin_popcountll(below));
    }
}

}  // namespace

void CColorMap::build(const CImage& image, uint32_t* ids) {
    bpp_ = image.channels;
    keys_.clear();
    // The bitmap costs time in proportion to the key space (2^24 bits for three bytes), the
    // sort in proportion to the pixels: small faces of three bytes and all faces of four are
    // sorted.
    const size_t pixels = size_t(image.width) * image.height;
    if (bpp_ <= 2 || (bpp_ == 3 && pixels >= (size_t(1) << 24) / 64))
        buildFromBitmap(image, ids);
    else
        buildFromRadixSort(image, ids);
}

// One bit per possible key (at most 2^24 bits, 2 MiB), then a running rank per 64-bit word:
// a key's id is the rank of its word plus the set bits below it in that word.
void CColorMap::buildFromBitmap(const CImage& image, uint32_t* ids) {
    const size_t count = size_t(image.width) * image.height;
    const size_t words = std::max<size_t>(1, (size_t(1) << (8 * bpp_)) / 64);
    std::vector<uint64_t> present(words, 0);
    KeysOf(image, ids, present.data());  // keys first, replaced by ids below

    std::vector<uint32_t> rank(words);
    uint32_t running = 0;
    for (size_t w = 0; w < words; ++w) {
        rank[w] = running;
        running += unsigned(std::popcount(present[w]));
    }
    keys_.resize(running);
    uint32_t* key = keys_.data();
    for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = present[w]; bits; bits &= bits - 1) *key++ = uint32_t(w * 64 + unsigned(std::countr_zero(bits)));
    KeysToRanks(ids, count, present.data(), rank.data());
}

// (key << 32 | pixel) pairs sorted by key with a stable least-significant-digit radix sort; a
// pass whose digit is the same for every pixel is skipped. The digit width follows the face:
// 8 bits (256 buckets, which stay in the first-level cache while the pairs are scattered) for
// faces of up to 512 x 512, up to 12 bits for larger ones, where fewer passes over many pairs
// pay more than the buckets cost.
void CColorMap::buildFromRadixSort(const CImage& image, uint32_t* ids) {
    const size_t count = size_t(image.width) * image.height;
    CScratchArray<uint64_t> a(count), b(count);
    KeysOf(image, ids, nullptr);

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

    uint32_t rank = 0;
    for (size_t j = 0; j < count; ++j) {
        const uint32_t key = uint32_t(a[j] >> 32);
        if (j == 0 || key != keys_.back()) {
            if (j != 0) ++rank;
            keys_.push_back(key);
        }
        ids[uint32_t(a[j])] = rank;
    }
}

namespace {
template <unsigned Bpp>
void WriteColours(const uint32_t* keys, uint32_t n, uint8_t* out) {
    for (uint32_t id = 0; id < n; ++id, out += Bpp)
        for (unsigned c = 0; c < Bpp; ++c) out[c] = uint8_t(keys[id] >> (8 * (Bpp - 1 - c)));
}
}  // namespace

uint32_t CColorMap::writePalette(uint8_t* buffer, uint64_t capacity) const {
    // Colours whose end stays below the capacity: (id + 1) x bpp < capacity.
    const uint64_t fit = capacity == 0 ? 0 : (capacity - 1) / bpp_;
    const uint32_t n = uint32_t(std::min<uint64_t>(keys_.size(), fit));
    switch (bpp_) {
        case 1: WriteColours<1>(keys_.data(), n, buffer); break;
        case 2: WriteColours<2>(keys_.data(), n, buffer); break;
        case 3: WriteColours<3>(keys_.data(), n, buffer); break;
        default: WriteColours<4>(keys_.data(), n, buffer); break;
    }
    return n;
}
