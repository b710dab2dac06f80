#pragma once
// A face of one colour, for tests whose expected pixels are worked out by hand.
#include <array>
#include <cstdint>

#include "codec/face_pack.h"
#include "model/image.h"

namespace testsupport {

struct SFlatFace {
    uint32_t width = 64, height = 64;
    uint8_t channels = 3;
    std::array<uint8_t, 4> colour{0, 0, 0, 255};
    CompressionMode mode = CompressionMode::None;
    bool normal = false;
};

// A new image of the face's size and channels, every pixel its colour.
inline CImage* FlatImage(const SFlatFace& flat) {
    auto* image = new CImage(flat.width, flat.height, flat.channels);
    image->normalMap = flat.normal;
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = flat.colour[i % flat.channels];
    return image;
}

}  // namespace testsupport
