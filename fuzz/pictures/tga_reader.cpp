// libFuzzer target: the TGA reader on arbitrary bytes.
//
// Seeded from the public suites: fuzz_tga_reader NEW_CORPUS_DIR tests/data/tga
// (libFuzzer reads the suite folder recursively and writes new inputs to the first folder only).
#include <cstddef>
#include <cstdint>

#include "pictures/image_loader_limits.h"
#include "pictures/tga_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetPictureByteLimit(4u << 20);
    CImage image;
    if (ReadTgaMemory(data, size, image) && image.byteSize() != 0 && !image.data) __builtin_trap();
    return 0;
}
