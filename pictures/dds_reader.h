#pragma once
// Reader of DDS files (layout in dds_header.h): the top mip level of one face, or of the six
// faces of a cube map, in the uncompressed 8-bit formats (RGBA, BGRA, BGRX, BGR, RGB, L8, A8L8,
// R8, RG8, A8) and the block formats BC1-BC5 (decoded by libsquish) and BC7 (by our own decoder,
// bc7_decoder.h), with the legacy header or the DX10 one. Texture arrays, volumes and every other
// format are refused with the format named: "DDS: BC6H is not supported".
//
// Channels of the result: RGBA, BGRA and BC2/BC3 keep 4 (R, G, B, A); BC1 keeps 4 only when a
// block uses its transparent colour, BC7 only when a pixel is not opaque, 3 otherwise; RGB, BGR and their X forms 3; L8, R8 and BC4
// are grey (1); A8L8 grey and alpha (2); A8 black with alpha (2); RG8 becomes R, G, 0. BC5 is a
// normal map: x and y are its two channels as stored, z is rebuilt as sqrt(1 - x^2 - y^2), and
// the face is a three-channel normal-map face. Row 0 of each face is the picture's bottom row.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/image.h"

enum DdsStatusCode : int {
    DdsOk = 0,
    DdsFileIoError = 1,
    DdsNotDds = -1,           // no "DDS " magic or a wrong header size
    DdsFileSizeError = -2,    // the file ends before the pixels of the faces it declares
    DdsNotSupported = -3,     // a format or layout we do not read, or a header that contradicts
                              // itself (more mip levels than the sides allow); the text says which
    DdsImageTooLarge = -4,    // more pixels than PictureByteLimit allows
};

// Every face of the file's top level: one, or six for a cube map, already in the texture's face
// slots (see CubeFaceOrder in imaging/cube_faces.h). `faces` is untouched on failure.
bool ReadDdsFacesMemory(const uint8_t* bytes, size_t size, std::vector<std::unique_ptr<CImage>>& faces);
bool ReadDdsFaces(const std::string& path, std::vector<std::unique_ptr<CImage>>& faces);
// The first face slot alone (the loader registry's entry, and the fuzz target's).
bool ReadDdsMemory(const uint8_t* bytes, size_t size, CImage& image);
bool ReadDds(const std::string& path, CImage& image);
int DdsStatus();
std::string DdsErrorText();
