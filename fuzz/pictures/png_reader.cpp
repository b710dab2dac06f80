// libFuzzer target: the PNG adapter on arbitrary bytes. A libpng error leaves as the system's
// exception, thrown by pointer; anything else escaping (or a crash inside libpng's frames after
// an error) is a finding.
//
// Seeded from the public suites: fuzz_png_reader NEW_CORPUS_DIR tests/data/png
// (libFuzzer reads the suite folder recursively and writes new inputs to the first folder only).
#include <cstddef>
#include <cstdint>

#include "pictures/image_loader_limits.h"
#include "pictures/png_reader.h"
#include "list/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetPictureByteLimit(4u << 20);
    CImage image;
    try {
        if (ReadPngMemory(data, size, image) && image.byteSize() != 0 && !image.data) __builtin_trap();
    } catch (CException* e) {
        if (PngErrorText().empty()) __builtin_trap();
        delete e;
    }
    return 0;
}
