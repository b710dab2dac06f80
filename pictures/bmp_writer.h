#pragma once
// Writes a pixel buffer as an uncompressed 24-bit bitmap: 14-byte file header, 40-byte info
// header (1024 pixels per metre, no colour table), pixel data from offset 54, rows in the
// buffer's order (its row 0 becomes the file's bottom row), each padded to 4 bytes.
//
// A 1-channel buffer becomes grey and a 2-channel one repeats its second channel into blue;
// channels beyond the third (alpha) are dropped. On failure BmpStatus() says why (see
// bmp_status.h): BmpFileIoError when the file cannot be created, BmpDataOffsetMismatch when the
// headers did not end at byte 54, BmpSizeMismatch when the file has not the expected length,
// BmpImageTooLarge when the picture's size cannot be expressed in a bitmap, BmpDataSizeMismatch
// for a buffer without pixels for its size.
#include <string>

#include "pictures/bmp_status.h"
#include "model/image.h"

bool SaveBmp(const CImage& image, const std::string& path);
