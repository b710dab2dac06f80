#pragma once
// The one entry for outside pictures: picks a reader by the file's extension from a fixed table
// and keeps a status whose text the calling command shows.
//
//   #  extension  reader    error text
//   0  "bmp"      ReadBmp   BmpErrorText
//   1  "jpg"      ReadJpeg  JpegErrorText
//   2  "jpeg"     ReadJpeg  JpegErrorText
//   3  "png"      ReadPng   PngErrorText
//   4  "tga"      ReadTga   TgaErrorText
//   5  "dds"      ReadDds   DdsErrorText
//   6  "webp"     ReadWebp  WebpErrorText
//
// Extensions compare without regard to letter case. The result has its rows bottom first and
// 3 channels (R, G, B), except PNG pictures, which keep 1 (grey), 2 (grey, alpha) or 4 (RGBA),
// WebP pictures with alpha (RGBA), bitmaps whose alpha mask gives them a fourth channel (see
// bmp_reader.h), and DDS files, whose channels follow their format (see dds_reader.h; a BC5 file
// is a normal map, the only result with normalMap set). LoadImageFaces gives every face of a DDS
// cube map.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/image.h"

enum ImageLoadStatusCode : int {
    ImageLoadOk = 0,
    ImageLoadNoReader = -1,      // no reader for the extension ("MC_EXT_NOT_SUPPORTED")
    ImageLoadReaderFailed = -2,  // the reader failed; the text is the reader's
    ImageLoadEmpty = -3,         // the reader succeeded but the picture has no pixels
};

struct SImageLoader {
    const char* extension;
    bool (*read)(const std::string& path, CImage& image);
    std::string (*errorText)();
};

constexpr size_t ImageLoaderCount = 7;
// The table above, in its order (the import dialog builds its file filter from it).
extern const SImageLoader ImageLoaders[ImageLoaderCount];

// Reads the picture at `path` into `image` with the reader for `extension` (without the dot).
// A null extension means the one of the path; when the path has none, every reader is tried in
// table order. On failure `image` is unchanged and ImageLoadErrorText() says why. A PNG
// library error leaves as CException* (see png_reader.h) when the PNG reader was chosen by
// extension.
bool LoadImageFile(const std::string& path, const char* extension, CImage& image);
// Every face of the picture: the one face LoadImageFile reads, or for a DDS cube map its six
// faces in the texture's face slots. The status is kept as LoadImageFile keeps it.
bool LoadImageFaces(const std::string& path, std::vector<std::unique_ptr<CImage>>& faces);
// The same into a new buffer that the caller owns, or null on failure.
CImage* LoadNewImage(const std::string& path, const char* extension = nullptr);

// The extension of a path's file name: what follows its last ".", which must not be the path's
// first character; empty when there is none.
std::string PathExtension(const std::string& path);

int ImageLoadStatus();
// "MB_OK", "MC_EXT_NOT_SUPPORTED", the failed reader's text (captured when it failed),
// "MC_EMPTY_IMAGE", or "no error or undefined error".
std::string ImageLoadErrorText();
