#pragma once
// Writes a pixel buffer as an 8-bit PNG on libpng: 1 channel grey, 2 grey and alpha, 3 RGB,
// 4 RGBA (the buffer's row 0, the picture's bottom row, becomes the file's last row).
// libpng's errors jump back into this adapter and become a false result with the message in
// `error`; nothing unwinds through libpng. The file is written through ReplaceFile
// (io/replace_file.h), libpng's bytes going to the temporary: a failed write leaves the old file.
#include <string>

#include "model/image.h"

bool SavePng(const CImage& image, const std::string& path, std::string& error);
