// Feeds arbitrary payloads to the Sector decoder on faces of arbitrary shape, and checks that
// whatever the encoder writes decodes back to the same pixels.
//
// Input: byte 0 picks the case. Bit 7 clear: decoding; bits 0-2 of byte 1 and 2 are the side
// exponents (1 to 128 pixels, square or not), byte 3 the channels (1 to 4), the rest the payload.
// Bit 7 set: round trip; bit 0 of byte 0 picks the side (64 or 128), bits 2-3 the channels,
// bit 4 the level search, and the remaining bytes, repeated, are the pixels.
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/sector.h"
#include "list/messages.h"

namespace {

void DecodeArbitrary(const uint8_t* data, size_t size) {
    if (size < 4) return;
    const uint32_t width = 1u << (data[1] & 7);
    const uint32_t height = 1u << (data[2] & 7);
    const uint8_t channels = uint8_t(1 + data[3] % 4);
    CImage image(width, height, channels);
    std::memset(image.data, 0xA5, image.byteSize());
    DecompressSector(image, data + 4, uint32_t(size - 4));
}

void RoundTrip(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const uint32_t side = 64u << (data[0] & 1);
    const uint8_t channels = uint8_t(1 + ((data[0] >> 2) & 3));
    const bool search = (data[0] & 0x10) != 0;
    const uint8_t* pixels = data + 1;
    const size_t count = size - 1;
    CImage image(side, side, channels);
    for (uint64_t i = 0; i < image.byteSize(); ++i) image.data[i] = pixels[i % count];
    // The largest payload: palette of every pixel plus a 24-bit id per pixel and the flags.
    const uint64_t capacity = 4 + image.byteSize() * 2 + uint64_t(side) * side * 3 + 4096;
    std::vector<uint8_t> payload(capacity);
    const uint32_t length = CompressSector(image, payload.data(), uint32_t(capacity), search, 0);
    if (length == SectorNotApplicable) __builtin_trap();
    CImage back(side, side, channels);
    if (!DecompressSector(back, payload.data(), length)) __builtin_trap();
    if (std::memcmp(back.data, image.data, image.byteSize()) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetMessageSink([](const SMessage&) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    if (data[0] & 0x80)
        RoundTrip(data, size);
    else
        DecodeArbitrary(data, size);
    return 0;
}
