#pragma once
// The largest picture the readers agree to decode. Size fields in picture files are never
// trusted: before a reader allocates a pixel buffer it asks whether the picture fits, and a
// picture that does not is refused with the reader's "too large" status instead of an
// allocation that fails or exhausts the machine.
#include <cstdint>

// Default: 1 GiB of decoded pixels, far beyond the 1024 x 1024 faces the editor produces but
// well within a desktop's memory.
constexpr uint64_t DefaultPictureByteLimit = uint64_t(1) << 30;

uint64_t PictureByteLimit();
// Tests and fuzzers lower the limit to keep single inputs cheap; 0 restores the default.
void SetPictureByteLimit(uint64_t bytes);

// True when width x height x bytesPerPixel (computed without overflow) is within the limit.
bool PictureFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel);
