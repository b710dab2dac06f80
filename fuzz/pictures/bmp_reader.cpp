// libFuzzer target: the bitmap reader on arbitrary bytes.
//
// Seeded from the public suites: fuzz_bmp_reader NEW_CORPUS_DIR tests/data/bmp
// (libFuzzer reads the suite folder recursively and writes new inputs to the first folder only).
#include <cstddef>
#include <cstdint>

#include "pictures/bmp_reader.h"
#include "pictures/image_loader_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // 4 MiB per picture keeps each input quick while every size check is still exercised.
    SetPictureByteLimit(4u << 20);
    CImage image;
    if (ReadBmpMemory(data, size, image) && image.byteSize() != 0 && !image.data) __builtin_trap();
    return 0;
}
