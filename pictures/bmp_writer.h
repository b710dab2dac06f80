#pragma once
// Writes a pixel buffer as an uncompressed 24-bit bitmap: 14-byte file header, 40-byte info
// header (1024 pixels per metre, no colour table), pixel data from offset 54, rows in the
// buffer's order (its row 0 becomes the file's bottom row), each padded to 4 bytes.
//
// A 1-channel buffer becomes grey and a 2-channel one repeats its second channel into blue;
// channels beyond the third (alpha) are dropped. On failure BmpStatus() says why (see
// bmp_status.h): BmpFileIoError when the file cannot be created, BmpSizeMismatch when not all its
// bytes could be written (a full disk), BmpImageTooLarge when the picture's size cannot be
// expressed in a bitmap, BmpDataSizeMismatch for a buffer without pixels for its size. `reason`,
// when given, gets why the file could not be written ("the disk is full", "DIR is read-only").
// The file is written through ReplaceFile (io/replace_file.h): a failed write leaves the old one.
#include <string>

#include "pictures/bmp_status.h"
#include "model/image.h"

bool SaveBmp(const CImage& image, const std::string& path, std::string* reason = nullptr);
