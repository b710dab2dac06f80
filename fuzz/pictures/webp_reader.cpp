// libFuzzer target: the WebP adapter on arbitrary bytes. Every failure must come back as a
// status with a text; a crash, a leak or a buffer returned without pixels is a finding.
//
// Seeded with four small pictures ImageMagick wrote (lossy, lossless, each with and without
// alpha), kept in fuzz/corpus/webp_reader.
#include <cstddef>
#include <cstdint>

#include "pictures/image_loader_limits.h"
#include "pictures/webp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetPictureByteLimit(4u << 20);
    CImage image;
    if (ReadWebpMemory(data, size, image)) {
        if (image.byteSize() == 0 || !image.data) __builtin_trap();
    } else if (WebpErrorText().empty()) {
        __builtin_trap();
    }
    return 0;
}
