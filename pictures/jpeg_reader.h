#pragma once
// JPEG reader on libjpeg-turbo's classic interface (decompression object, memory source,
// one scanline at a time).
//
// The buffer always has 3 channels (R, G, B): greyscale pictures repeat the grey value into
// all three, CMYK and YCCK pictures (as Adobe software writes them, with inverted ink values)
// are converted with R = C x K / 255 (likewise G from M, B from Y), rounded. Row 0 of the
// buffer is the picture's bottom row.
//
// libjpeg's errors never unwind through libjpeg: its error-exit routine formats the message
// for JpegErrorText() and jumps back into this adapter, which releases the decompression
// object and returns false with status JpegLibraryError. Warnings (corrupt but decodable data)
// are neither shown nor printed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/image.h"

enum JpegStatusCode : int {
    JpegOk = 0,
    JpegFileIoError = 1,
    JpegDataError = -1,         // the data ask for more progressive scans than MaxJpegScans
    JpegNotSupported = -2,      // a colour space that is neither grey, colour nor CMYK
    JpegLibraryError = -3,      // libjpeg reported an error; JpegErrorText() is its message
    JpegImageTooLarge = -4,     // more pixels than PictureByteLimit allows
};

// A progressive file can ask for any number of scans, each a pass over the whole picture;
// real encoders use at most a few dozen.
constexpr int MaxJpegScans = 1000;

bool ReadJpeg(const std::string& path, CImage& image);
// The same reading from bytes already in memory (the fuzz target's entry).
bool ReadJpegMemory(const uint8_t* bytes, size_t size, CImage& image);
int JpegStatus();
std::string JpegErrorText();
