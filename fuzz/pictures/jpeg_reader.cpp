// libFuzzer target: the JPEG adapter on arbitrary bytes.
//
// Seeded from the public suites: fuzz_jpeg_reader NEW_CORPUS_DIR tests/data/jpeg
// (libFuzzer reads the suite folder recursively and writes new inputs to the first folder only).
#include <cstddef>
#include <cstdint>

#include "pictures/image_loader_limits.h"
#include "pictures/jpeg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetPictureByteLimit(4u << 20);
    CImage image;
    const bool ok = ReadJpegMemory(data, size, image);
    if (ok && image.byteSize() != 0 && !image.data) __builtin_trap();
    if (!ok && JpegErrorText().empty()) __builtin_trap();
    return 0;
}
