/*
 * Holds one byte limit for the whole process and measures picture sizes against it.
 */
#include "pictures/image_loader_limits.h"

#include "list/byte_reader.h"

namespace {
uint64_t& limit() {
    static uint64_t bytes = DefaultPictureByteLimit;
    return bytes;
}
}  // namespace

uint64_t PictureByteLimit() { return limit(); }

void SetPictureByteLimit(uint64_t bytes) { limit() = bytes ? bytes : DefaultPictureByteLimit; }

bool PictureFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel) {
    uint64_t pixels = 0, bytes = 0;
    // A product too large for 64 bits counts as a picture that does not fit.
    if (!CheckedMultiply(width, height, pixels) || !CheckedMultiply(pixels, bytesPerPixel, bytes))
        return false;
    return bytes <= limit();
}
