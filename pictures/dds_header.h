#pragma once
// The DDS container: its header, read with bounded reads and written by us, and the pixel
// formats we know by name.
//
// Byte layout (little-endian, offsets from the start of the file):
//     0  "DDS " (4 bytes)
//     4  u32 header size (124)
//     8  u32 flags: 0x1 caps, 0x2 height, 0x4 width, 0x8 pitch, 0x1000 pixel format,
//                   0x20000 mip count, 0x80000 linear size, 0x800000 depth
//    12  u32 height          16  u32 width
//    20  u32 pitch or linear size (not trusted: sizes are worked out from the format)
//    24  u32 depth           28  u32 mip count (0 or 1: the top level only)
//    32  u32 reserved[11]
//    76  pixel format (32 bytes): u32 size (32), u32 flags (0x1 alpha pixels, 0x2 alpha only,
//        0x4 four-character code, 0x40 RGB, 0x200 YUV, 0x20000 luminance, 0x80000 bump),
//        u32 four-character code, u32 bits per pixel, u32 red, green, blue and alpha masks
//   108  u32 caps (0x8 complex, 0x1000 texture, 0x400000 mipmap)
//   112  u32 caps2 (0x200 cube map, 0x400 .. 0x8000 faces +X -X +Y -Y +Z -Z, 0x200000 volume)
//   116  u32 caps3, caps4, reserved
//   128  when the four-character code is "DX10", 20 more bytes: u32 DXGI format, u32 resource
//        dimension (2 1-D, 3 2-D, 4 3-D), u32 misc flags (0x4 cube), u32 array size, u32 misc2
// then the data: for each face (the cube's faces in the order +X, -X, +Y, -Y, +Z, -Z) its mip
// levels from the largest down, each level's rows top first. Block formats store 4 x 4 blocks
// (8 bytes for BC1 and BC4, 16 for BC2, BC3, BC5 and BC7), a row of blocks per 4 rows of pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class DdsFormat : uint8_t {
    Unknown,
    RGBA8,  // bytes R, G, B, A
    BGRA8,  // bytes B, G, R, A
    BGRX8,  // bytes B, G, R, unused
    RGBX8,  // bytes R, G, B, unused
    BGR8,   // bytes B, G, R
    RGB8,   // bytes R, G, B
    L8,     // luminance
    A8L8,   // bytes luminance, alpha
    R8,     // red only
    RG8,    // bytes red, green
    A8,     // alpha only
    BC1,
    BC2,
    BC3,
    BC4,
    BC5,
    BC7,  // read only
};

constexpr size_t DdsHeaderBytes = 128;
constexpr size_t DdsHeaderDx10Bytes = 20;
constexpr uint32_t DdsCubeAllFaces = 0xFC00;  // caps2 bits of the six faces

struct SDdsHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t mipCount = 1;   // at least 1
    uint32_t flags = 0;
    uint32_t caps2 = 0;
    bool dx10 = false;
    uint32_t dxgiFormat = 0;
    uint32_t resourceDimension = 0;
    uint32_t miscFlags = 0;
    uint32_t arraySize = 1;
    uint32_t pixelFormatSize = 32;  // as the file states it; 32 in every sound file
    DdsFormat format = DdsFormat::Unknown;
    std::string formatName;  // the file's format in words, for a refusal ("BC7", "DXT2", ...)
    size_t dataOffset = 0;   // where the first face's top level starts

    bool cube() const;
    bool volume() const;
};

enum DdsHeaderResult : int {
    DdsHeaderOk = 0,
    DdsHeaderShort = 1,      // fewer bytes than the header needs
    DdsHeaderNotDds = 2,     // no "DDS " or a header size other than 124
};

// Reads the header (and the DX10 extension) from `bytes`; the format is left Unknown with its
// name set when it is not one we decode.
DdsHeaderResult ReadDdsHeader(const uint8_t* bytes, size_t size, SDdsHeader& header);

bool DdsBlockFormat(DdsFormat format);
// Bytes per pixel of an uncompressed format, or per 4 x 4 block of a block format.
uint32_t DdsUnitBytes(DdsFormat format);
// Bytes of one level of width x height in `format`, or false when it does not fit in 64 bits.
bool DdsLevelBytes(DdsFormat format, uint32_t width, uint32_t height, uint64_t& bytes);
// The name of one of our formats, as the save dialog and plq show it.
const char* DdsFormatName(DdsFormat format);

// A header for `faces` faces (1, or 6 for a cube map) of width x height with `mips` levels,
// written with the legacy pixel format (four-character codes for the block formats).
std::vector<uint8_t> BuildDdsHeader(DdsFormat format, uint32_t width, uint32_t height, uint32_t mips,
                                    bool cube);
