#pragma once
// PNG reader on libpng 1.6 (read structure, info structure, row-by-row image read).
//
// The buffer keeps the file's channels: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA; a palette
// picture becomes RGB. A transparency chunk adds alpha: palette alpha makes a palette picture
// RGBA, a colour key makes grey grey-and-alpha and RGB RGBA (the key colour transparent,
// everything else opaque). Gamma and every other ancillary chunk have no effect. Every valid
// PNG loads: samples of 1, 2 or 4 bits are expanded to 8 bits
// (grey scaled up to 0-255, palette indices unpacked), 16-bit samples are scaled to 8 bits
// with rounding, interlaced pictures are de-interlaced. Row 0 of the buffer is the picture's
// bottom row.
//
// libpng's errors never unwind through libpng: its error routine jumps back into this adapter,
// which releases the library's structures, keeps libpng's message for PngErrorText() and then
// raises CException("pictures/png_reader", "handleError", 17, "critical png-error") (thrown by pointer).
// Failures of our own (file, structures, size) return false with the status set.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/image.h"

enum PngStatusCode : int {
    PngOk = 0,
    PngFileIoError = 1,
    PngNotSupported = -1,       // a row layout the adapter does not know (not expected from libpng)
    PngCreateFailed = -2,       // the read or info structure cannot be created
    PngLibraryError = -3,       // libpng reported an error; PngErrorText() is its message
    PngImageTooLarge = -4,      // more pixels than PictureByteLimit allows
};

bool ReadPng(const std::string& path, CImage& image);
// The same reading from bytes already in memory (the fuzz target's entry).
bool ReadPngMemory(const uint8_t* bytes, size_t size, CImage& image);
int PngStatus();
std::string PngErrorText();
