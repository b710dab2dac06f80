#include "codec/colour_map.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

template <unsigned Bpp>
inline uint32_t KeyOf(const uint8_t* p) {
    uint32_t k = p[0];
    if constexpr (Bpp > 1) k = (k << 8) | p[1];
    if constexpr (Bpp > 2) k = (k << 8) | p[2];
    if constexpr (Bpp > 3) k = (k << 8) | p[3];
    return k;
}

template <unsigned Bpp>
void KeysOf(const uint8_t* pixels, size_t count, uint32_t* keys) {
    for (size_t i = 0; i < count; ++i) keys[i] = KeyOf<Bpp>(pixels + i * Bpp);
}

void KeysOf(const CImage& image, uint32_t* keys) {
    const size_t count = size_t(image.width) * image.height;
    switch (image.channels) {
        case 1: KeysOf<1>(image.data, count, keys); break;
        case 2: KeysOf<2>(image.data, count, keys); break;
        case 3: KeysOf<3>(image.data, count, keys); break;
        default: KeysOf<4>(image.data, count, keys); break;
    }
}

}  // namespace

void CColorMap::build(const CImage& image, uint32_t* ids) {
    bpp_ = image.channels;
    keys_.clear();
    if (bpp_ <= 3)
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
    KeysOf(image, ids);  // keys first, replaced by ids below
    for (size_t i = 0; i < count; ++i) present[ids[i] >> 6] |= uint64_t(1) << (ids[i] & 63);

    std::vector<uint32_t> rank(words);
    uint32_t running = 0;
    for (size_t w = 0; w < words; ++w) {
        rank[w] = running;
        for (uint64_t bits = present[w]; bits; bits &= bits - 1)
            keys_.push_back(uint32_t(w * 64 + unsigned(std::countr_zero(bits))));
        running += unsigned(std::popcount(present[w]));
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t k = ids[i];
        const uint64_t below = present[k >> 6] & ((uint64_t(1) << (k & 63)) - 1);
        ids[i] = rank[k >> 6] + unsigned(std::popcount(below));
    }
}

// (key << 32 | pixel) pairs sorted by key with a stable least-significant-digit radix sort in
// three passes of 11, 11 and 10 bits; a pass whose digit is the same for every pixel is skipped.
void CColorMap::buildFromRadixSort(const CImage& image, uint32_t* ids) {
    const size_t count = size_t(image.width) * image.height;
    std::unique_ptr<uint64_t[]> a(new uint64_t[count]), b(new uint64_t[count]);
    KeysOf(image, ids);

    constexpr unsigned Shifts[3] = {32, 43, 54};
    constexpr unsigned Buckets = 2048;
    std::vector<std::array<size_t, Buckets>> histogram(3);
    for (auto& h : histogram) h.fill(0);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t pair = (uint64_t(ids[i]) << 32) | i;
        a[i] = pair;
        for (int p = 0; p < 3; ++p) ++histogram[p][(pair >> Shifts[p]) & (Buckets - 1)];
    }
    for (int p = 0; p < 3; ++p) {
        auto& h = histogram[p];
        if (std::find(h.begin(), h.end(), count) != h.end()) continue;  // one digit for all
        size_t offset = 0;
        for (size_t& n : h) {
            const size_t here = n;
            n = offset;
            offset += here;
        }
        for (size_t i = 0; i < count; ++i) b[h[(a[i] >> Shifts[p]) & (Buckets - 1)]++] = a[i];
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

uint32_t CColorMap::writePalette(uint8_t* buffer, uint64_t capacity) const {
    uint32_t written = 0;
    for (uint32_t id = 0; id < keys_.size(); ++id) {
        if (uint64_t(id + 1) * bpp_ >= capacity) break;
        uint8_t* out = buffer + size_t(id) * bpp_;
        for (unsigned c = 0; c < bpp_; ++c) out[c] = uint8_t(keys_[id] >> (8 * (bpp_ - 1 - c)));
        ++written;
    }
    return written;
}
