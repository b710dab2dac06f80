#pragma once
// Bit writer and reader of the Sector stream. Bits fill each byte from its most significant bit
// down. Ids of e bits are stored in groups of their bytes, least significant byte first, each
// group from its top bit down (for e <= 8 simply the e-bit value, top bit first): with e = 10,
// 677 (0x2A5) is stored as the eight bits of 0xA5 followed by the two low bits of 0x02.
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

// The e bits of id v in the order they appear in the stream, as one e-bit number whose top bit
// comes first.
inline uint32_t SectorIdToStreamOrder(uint32_t v, uint8_t e) {
    if (e <= 8) return v;
    const unsigned fullBytes = e / 8, rest = e % 8;
    uint64_t w = 0;
    for (unsigned k = 0; k < fullBytes; ++k) w = (w << 8) | ((v >> (8 * k)) & 0xFF);
    if (rest) w = (w << rest) | ((v >> (8 * fullBytes)) & ((1u << rest) - 1));
    return uint32_t(w);
}

// Inverse of SectorIdToStreamOrder.
inline uint32_t SectorIdFromStreamOrder(uint32_t w, uint8_t e) {
    if (e <= 8) return w;
    const unsigned fullBytes = e / 8, rest = e % 8;
    uint32_t v = rest ? (w & ((1u << rest) - 1)) << (8 * fullBytes) : 0;
    for (unsigned k = 0; k < fullBytes; ++k) v |= ((w >> (rest + 8 * (fullBytes - 1 - k))) & 0xFF) << (8 * k);
    return v;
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
        while (pending_ >= 8) {
            pending_ -= 8;
            emit(uint8_t(acc_ >> pending_));
        }
    }
    void putBit(unsigned b) { putBits(b & 1, 1); }
    void putId(uint32_t id, uint8_t e) { putBits(SectorIdToStreamOrder(id, e), e); }
    // Writes the last partial byte, its unused low bits zero.
    void flush() {
        if (pending_) emit(uint8_t(acc_ << (8 - pending_)));
        pending_ = 0;
    }
    uint64_t bitCount() const { return bitCount_; }
    uint64_t byteCount() const { return (bitCount_ + 7) / 8; }
    bool overflow() const { return overflow_; }

private:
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

    uint64_t position() const { return position_; }
    uint64_t byteCount() const { return (position_ + 7) / 8; }
    bool overflow() const { return overflow_; }

private:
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
