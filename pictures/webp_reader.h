#pragma once
// WebP reader on libwebp's advanced decoding interface (features first, then one decode into a
// buffer of our own).
//
// Lossy and lossless pictures alike: the buffer has 4 channels (R, G, B, A) when the file says
// it carries alpha, otherwise 3 (R, G, B). An animated file is refused (a texture face is one
// picture). Row 0 of the buffer is the picture's bottom row: libwebp writes the rows flipped.
//
// The sides are taken from the file's header and checked against PictureByteLimit before any
// pixel buffer is made; libwebp itself checks every length inside the file against the bytes
// it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/image.h"

enum WebpStatusCode : int {
    WebpOk = 0,
    WebpFileIoError = 1,
    WebpNotWebp = -1,          // the bytes are no WebP file, or its header is cut off
    WebpNotSupported = -2,     // an animated file
    WebpDecodeFailed = -3,     // libwebp refused the picture data; WebpErrorText() says why
    WebpImageTooLarge = -4,    // more pixels than PictureByteLimit allows
};

bool ReadWebp(const std::string& path, CImage& image);
// The same reading from bytes already in memory (the fuzz target's entry).
bool ReadWebpMemory(const uint8_t* bytes, size_t size, CImage& image);
int WebpStatus();
std::string WebpErrorText();
