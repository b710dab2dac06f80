#pragma once
// Bit writer and reader of the Sector stream. Bits fill each byte from its most significant bit
// down. Ids of e bits are stored in groups of their bytes, least significant byte first, each
// group from its top bit down (for e <= 8 simply the e-bit value, top bit first): with e = 10,
// 677 (0x2A5) is stored as the eight bits of 0xA5 followed by the two low bits of 0x02.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return w;
}

inline void StoreBigEndian32(uint8_t* p, uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    std::memcpy(p, &word, 4);
}

// The e bits of id v in the order they appear in the stream, as one e-bit number whose top bit
// comes first: the f = e / 8 full bytes of v, lowest first, then the low r = e % 8 bits of the
// next byte.
inline uint32_t SectorIdToStreamOrder(uint32_t v, uint8_t e) {
    if (e < 8) return v;
    const unsigned f = e / 8, r = e % 8;
    const uint32_t fullBytes = __builtin_bswap32(v) >> (32 - 8 * f);  // byte 0 on top
    const uint32_t rest = uint32_t((uint64_t(v) >> (8 * f)) & ((1u << r) - 1));
    return (fullBytes << r) | rest;
}

// Inverse of SectorIdToStreamOrder.
inline uint32_t SectorIdFromStreamOrder(uint32_t w, uint8_t e) {
    if (e < 8) return w;
    const unsigned f = e / 8, r = e % 8;
    const uint32_t fullBytes = __builtin_bswap32(w >> r) >> (32 - 8 * f);
    return fullBytes | uint32_t(uint64_t(w & ((1u << r) - 1)) << (8 * f));
}

// Appends bits to a buffer of fixed size. Bits that do not fit are dropped and set `overflow`.
class CBitWriter {
public:
    CBitWriter(uint8_t* data, size_t byteCapacity) : data_(data), capacity_(byteCapacity) {}

    // Appends the low n bits of value (n <= 32), top bit first.
    void putBits(uint32_t value, unsigned n) {
        acc_ = (acc_ << n) | (value & (n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1)));
        pending_ += n;
        bitCount_ += n;
        if (pending_ >= 32) {
            pending_ -= 32;
            emit32(uint32_t(acc_ >> pending_));
        }
    }
    void putBit(unsigned b) { putBits(b & 1, 1); }
    void putId(uint32_t id, uint8_t e) { putBits(SectorIdToStreamOrder(id, e), e); }
    // Appends count ids of e bits. When the whole run fits, the loop keeps the writer's state
    // in locals and stores words without a capacity check; a sector of up to 65536 ids repays it.
    void putIds(const uint32_t* ids, size_t count, uint8_t e) {
        const uint64_t words = (pending_ + uint64_t(count) * e) / 32;
        if (words > (capacity_ - written_) / 4) {
            for (size_t i = 0; i < count; ++i) putId(ids[i], e);
            return;
        }
        uint64_t acc = acc_;
        unsigned pending = pending_;
        uint8_t* out = data_ + written_;
        auto put = [&](uint32_t bits) {
            acc = (acc << e) | bits;
            pending += e;
            if (pending >= 32) {
                pending -= 32;
                StoreBigEndian32(out, uint32_t(acc >> pending));
                out += 4;
            }
        };
        if (e < 8) {
            for (size_t i = 0; i < count; ++i) put(ids[i]);
        } else if (e < 16) {
            // One full byte: the id's low byte, then its top e - 8 bits.
            const unsigned r = e - 8;
            const uint32_t restMask = (1u << r) - 1;
            for (size_t i = 0; i < count; ++i) put(((ids[i] & 0xFFu) << r) | ((ids[i] >> 8) & restMask));
        } else {
            const unsigned f = e / 8, r = e % 8, fullShift = 32 - 8 * f;
            const uint32_t restMask = (1u << r) - 1;
            for (size_t i = 0; i < count; ++i) {
                const uint32_t v = ids[i];
                put(((__builtin_bswap32(v) >> fullShift) << r) | (uint32_t(uint64_t(v) >> (8 * f)) & restMask));
            }
        }
        acc_ = acc;
        pending_ = pending;
        written_ = size_t(out - data_);
        bitCount_ += uint64_t(count) * e;
    }
    // Writes the pending bits, the last partial byte's unused low bits zero.
    void flush() {
        while (pending_ >= 8) {
            pending_ -= 8;
            emit(uint8_t(acc_ >> pending_));
        }
        if (pending_) emit(uint8_t(acc_ << (8 - pending_)));
        pending_ = 0;
    }
    uint64_t bitCount() const { return bitCount_; }
    uint64_t byteCount() const { return (bitCount_ + 7) / 8; }
    bool overflow() const { return overflow_; }

private:
    void emit32(uint32_t word) {
        if (capacity_ - written_ >= 4) {
            StoreBigEndian32(data_ + written_, word);
            written_ += 4;
        } else {
            for (int shift = 24; shift >= 0; shift -= 8) emit(uint8_t(word >> shift));
        }
    }
    void emit(uint8_t byte) {
        if (written_ < capacity_)
            data_[written_++] = byte;
        else
            overflow_ = true;
    }

    uint8_t* data_;
    size_t capacity_;
    size_t written_ = 0;
    uint64_t acc_ = 0;
    unsigned pending_ = 0;
    uint64_t bitCount_ = 0;
    bool overflow_ = false;
};

// Reads bits from a buffer of fixed size. Asked for bits beyond its end, it sets `overflow`,
// yields zero bits for them and stays at the end: it never reads past the buffer.
class CBitReader {
public:
    CBitReader(const uint8_t* data, size_t byteCount) : data_(data), bytes_(byteCount), bits_(uint64_t(byteCount) * 8) {}

    // The next n bits (1 <= n <= 32), first bit on top.
    uint32_t getBits(unsigned n) {
        if (position_ + n > bits_) return readPastEnd(n);
        const size_t byte = size_t(position_ >> 3);
        const unsigned shift = unsigned(position_ & 7);
        uint64_t window;
        if (byte + 8 <= bytes_) {
            window = LoadBigEndian64(data_ + byte);
        } else {
            window = 0;
            for (size_t i = 0; i < 8; ++i) window = (window << 8) | (byte + i < bytes_ ? data_[byte + i] : 0);
        }
        position_ += n;
        return uint32_t((window << shift) >> (64 - n));
    }
    unsigned getBit() { return getBits(1); }
    uint32_t getId(uint8_t e) { return SectorIdFromStreamOrder(getBits(e), e); }
    // True when n more bits lie within the buffer, from the reader's position or from p.
    bool has(uint64_t n) const { return n <= bits_ - position_; }
    bool hasFrom(uint64_t p, uint64_t n) const { return p <= bits_ && n <= bits_ - p; }

    // Reads count ids of e bits and returns the largest; the caller has checked
    // has(count * e). The loop keeps its state in locals and is compiled for each count of full
    // bytes in an id, which a sector of up to 65536 ids repays.
    uint32_t getIds(uint32_t* out, size_t count, uint8_t e) {
        switch (e / 8) {
            case 0: return getIdsOf<0>(out, count, e);
            case 1: return getIdsOf<1>(out, count, e);
            case 2: return getIdsOf<2>(out, count, e);
            case 3: return getIdsOf<3>(out, count, e);
            default: return getIdsOf<4>(out, count, e);
        }
    }

    uint64_t position() const { return position_; }
    uint64_t byteCount() const { return (position_ + 7) / 8; }

    // For loops that keep the bit position in a local: peek(p) gives the 64 bits from position
    // p on, first bit on top, with at least 57 of them read from the buffer, for any p below
    // peekEnd(); seek(p) hands a position back to the reader (p <= the buffer's bit count).
    uint64_t peekEnd() const { return bytes_ >= 8 ? (uint64_t(bytes_) - 8) * 8 + 1 : 0; }
    uint64_t peek(uint64_t p) const { return LoadBigEndian64(data_ + (p >> 3)) << (p & 7); }
    void seek(uint64_t p) { position_ = std::min(p, bits_); }
    // peek(p) for any p: bytes past the buffer's end read as zero.
    uint64_t peekAny(uint64_t p) const {
        if (p < peekEnd()) return peek(p);
        const size_t byte = size_t(std::min(p, bits_) >> 3);
        uint64_t window = 0;
        for (size_t i = 0; i < 8; ++i) window = (window << 8) | (byte + i < bytes_ ? data_[byte + i] : 0);
        return window << (p & 7);
    }
    bool overflow() const { return overflow_; }

private:
    template <unsigned FullBytes>
    uint32_t getIdsOf(uint32_t* out, size_t count, uint8_t e) {
        const uint8_t* const data = data_;
        const uint64_t fastEnd = peekEnd();
        const unsigned r = e % 8;
        const uint32_t restMask = (1u << r) - 1;
        uint64_t position = position_;
        uint32_t largest = 0;
        size_t i = 0;
        for (; i < count && position < fastEnd; ++i, position += e) {
            const uint32_t w = uint32_t((LoadBigEndian64(data + (position >> 3)) << (position & 7)) >> (64 - e));
            uint32_t v = w;
            if constexpr (FullBytes > 0)
                v = (__builtin_bswap32(w >> r) >> (32 - 8 * FullBytes)) | uint32_t(uint64_t(w & restMask) << (8 * FullBytes));
            out[i] = v;
            largest = std::max(largest, v);
        }
        position_ = position;
        for (; i < count; ++i) {  // the last bytes of the buffer
            out[i] = getId(e);
            largest = std::max(largest, out[i]);
        }
        return largest;
    }

    uint32_t readPastEnd(unsigned n) {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            unsigned b = 0;
            if (position_ < bits_) {
                b = (data_[size_t(position_ >> 3)] >> (7 - (position_ & 7))) & 1;
                ++position_;
            } else {
                overflow_ = true;
            }
            v = (v << 1) | b;
        }
        return v;
    }

    const uint8_t* data_;
    size_t bytes_;
    uint64_t bits_;
    uint64_t position_ = 0;
    bool overflow_ = false;
};
