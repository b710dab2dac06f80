#include "pictures/dds_reader.h"

#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codec/worker_pool.h"
#include "imaging/cube_faces.h"
#include "list/byte_reader.h"
#include "pictures/bc7_decoder.h"
#include "pictures/dds_header.h"
#include "pictures/image_loader_file.h"
#include "pictures/image_loader_limits.h"
#include "pictures/reader_status.h"

namespace {

CReaderStatus& status() {
    static CReaderStatus value({
        {DdsOk, "DDS_OK"},
        {DdsFileIoError, "DDS_FILE_IO_ERROR"},
        {DdsNotDds, "DDS: not a DDS file"},
        {DdsFileSizeError, "DDS: the file is shorter than its faces"},
        {DdsImageTooLarge, "DDS: the picture is too large"},
    }, "no error or undefined error", DdsNotSupported);
    return value;
}

int Refuse(const std::string& what) {
    status().setLibraryError("DDS: " + what + " not supported");
    return DdsNotSupported;
}

// A header that contradicts itself or the format; the text says how.
int RefuseHeader(const std::string& what) {
    status().setLibraryError("DDS: " + what);
    return DdsNotSupported;
}

// The levels a full mip chain of a w x h face has: down to 1 x 1, halving the longer side.
uint32_t MipLevelsOf(uint32_t w, uint32_t h) {
    uint32_t longer = std::max({w, h, 1u}), levels = 1;
    while (longer > 1) longer /= 2, ++levels;
    return levels;
}

uint8_t Channels(DdsFormat f) {
    switch (f) {
    case DdsFormat::RGBA8: case DdsFormat::BGRA8: case DdsFormat::BC1: case DdsFormat::BC2:
    case DdsFormat::BC3: case DdsFormat::BC7: return 4;
    case DdsFormat::L8: case DdsFormat::R8: case DdsFormat::BC4: return 1;
    case DdsFormat::A8L8: case DdsFormat::A8: return 2;
    default: return 3;
    }
}

// One pixel of an uncompressed format into the face's channels.
void ConvertPixel(DdsFormat f, const uint8_t* s, uint8_t* d) {
    switch (f) {
    case DdsFormat::RGBA8: std::memcpy(d, s, 4); break;
    case DdsFormat::BGRA8: d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3]; break;
    case DdsFormat::BGRX8: case DdsFormat::BGR8: d[0] = s[2], d[1] = s[1], d[2] = s[0]; break;
    case DdsFormat::RGBX8: case DdsFormat::RGB8: std::memcpy(d, s, 3); break;
    case DdsFormat::L8: case DdsFormat::R8: d[0] = s[0]; break;
    case DdsFormat::A8L8: d[0] = s[0], d[1] = s[1]; break;
    case DdsFormat::RG8: d[0] = s[0], d[1] = s[1], d[2] = 0; break;
    case DdsFormat::A8: d[0] = 0, d[1] = s[0]; break;
    default: break;
    }
}

void DecodeUncompressed(DdsFormat f, const uint8_t* src, CImage& face) {
    const uint32_t unit = DdsUnitBytes(f);
    for (uint32_t row = 0; row < face.height; ++row) {
        const uint8_t* s = src + size_t(row) * face.width * unit;
        uint8_t* d = face.pixel(0, face.height - 1 - row);
        for (uint32_t x = 0; x < face.width; ++x, s += unit, d += face.channels) ConvertPixel(f, s, d);
    }
}

int SquishFlags(DdsFormat f) {
    switch (f) {
    case DdsFormat::BC1: return squish::kDxt1;
    case DdsFormat::BC2: return squish::kDxt3;
    case DdsFormat::BC3: return squish::kDxt5;
    default: return squish::kDxt5;
    }
}

// One BC4 channel block (the alpha block of BC3) decoded into byte `channel` of 16 RGBA pixels.
void DecodeAlphaBlock(const uint8_t* block, uint8_t* rgba, int channel) {
    uint8_t bc3[16] = {};
    std::memcpy(bc3, block, 8);
    uint8_t decoded[64];
    squish::Decompress(decoded, bc3, squish::kDxt5);
    for (int i = 0; i < 16; ++i) rgba[i * 4 + channel] = decoded[i * 4 + 3];
}

// The z of a unit normal from its stored x and y bytes (the normal encoding's inverse).
uint8_t RebuiltZ(uint8_t x, uint8_t y) {
    const float fx = (float(x) - 128.0f) / 127.0f, fy = (float(y) - 128.0f) / 127.0f;
    return CImage::encodeNormal(std::sqrt(std::max(0.0f, 1.0f - fx * fx - fy * fy)));
}

// Decodes the block rows from `first` on, every `step`-th, into `face` (4 channels for BC1-BC3
// and BC7, 1 for BC4, 3 for BC5). Each block row is independent, so workers share them out.
void DecodeBlockRows(DdsFormat f, const uint8_t* src, CImage& face, uint32_t first, uint32_t step) {
    const int flags = SquishFlags(f);
    const uint32_t unit = DdsUnitBytes(f);
    const uint32_t blocksWide = (face.width + 3) / 4, blocksHigh = (face.height + 3) / 4;
    uint8_t rgba[64];
    for (uint32_t by = first; by < blocksHigh; by += step) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            const uint8_t* block = src + (size_t(by) * blocksWide + bx) * unit;
            if (f == DdsFormat::BC4 || f == DdsFormat::BC5) {
                // The library compresses BC4 and BC5 but decodes neither; each of their
                // channels is a BC3 alpha block, which it does decode.
                DecodeAlphaBlock(block, rgba, 0);
                if (f == DdsFormat::BC5) DecodeAlphaBlock(block + 8, rgba, 1);
            } else if (f == DdsFormat::BC7) {
                DecodeBc7Block(block, rgba);
            } else {
                squish::Decompress(rgba, block, flags);
            }
            for (uint32_t py = 0; py < 4; ++py) {
                const uint32_t row = by * 4 + py;
                if (row >= face.height) break;
                for (uint32_t px = 0; px < 4; ++px) {
                    const uint32_t x = bx * 4 + px;
                    if (x >= face.width) break;
                    const uint8_t* s = rgba + (py * 4 + px) * 4;
                    uint8_t* d = face.pixel(x, face.height - 1 - row);
                    if (f == DdsFormat::BC4) {
                        d[0] = s[0];
                    } else if (f == DdsFormat::BC5) {
                        d[0] = s[0], d[1] = s[1], d[2] = RebuiltZ(s[0], s[1]);
                    } else {
                        std::memcpy(d, s, 4);
                    }
                }
            }
        }
    }
}

void DecodeBlocks(DdsFormat f, const uint8_t* src, CImage& face) {
    const uint32_t blocksHigh = (face.height + 3) / 4;
    // Small faces are not worth a thread.
    const uint32_t workers = uint64_t(face.width) * face.height < (1u << 16) ? 1 : std::min(UsableCores(), blocksHigh);
    RunWorkers(workers, [&](uint32_t w) { DecodeBlockRows(f, src, face, w, workers); });
}

bool AllOpaque(const CImage& face) {
    const uint64_t n = uint64_t(face.width) * face.height;
    for (uint64_t i = 0; i < n; ++i)
        if (face.data[i * 4 + 3] != 255) return false;
    return true;
}

// The bytes of one face's whole mip chain (its stride in the file). A declared count above 32
// levels is taken as 32: no chain of 32-bit sides is longer.
bool FaceStride(const SDdsHeader& h, uint64_t& stride) {
    stride = 0;
    uint32_t w = h.width, hh = h.height;
    const uint32_t levels = std::min<uint32_t>(h.mipCount, 32);
    for (uint32_t i = 0; i < levels; ++i) {
        uint64_t bytes = 0;
        if (!DdsLevelBytes(h.format, w, hh, bytes) || stride > UINT64_MAX - bytes) return false;
        stride += bytes;
        w = std::max(1u, w / 2);
        hh = std::max(1u, hh / 2);
    }
    return true;
}

int ReadFaces(const uint8_t* bytes, size_t size, std::vector<std::unique_ptr<CImage>>& result) {
    SDdsHeader h;
    switch (ReadDdsHeader(bytes, size, h)) {
    case DdsHeaderOk: break;
    case DdsHeaderShort: return DdsFileSizeError;
    case DdsHeaderNotDds: return DdsNotDds;
    }
    if (h.pixelFormatSize != 32)
        return RefuseHeader("the pixel format's size is " + std::to_string(h.pixelFormatSize) + " bytes, not 32");
    if (h.dx10 && h.arraySize == 0) return RefuseHeader("a DX10 header with an array size of 0");
    if (h.mipCount > MipLevelsOf(h.width, h.height))
        return RefuseHeader(std::to_string(h.mipCount) + " mip levels, more than a " + std::to_string(h.width) + " x " +
                            std::to_string(h.height) + " face has (" +
                            std::to_string(MipLevelsOf(h.width, h.height)) + ")");
    if (h.volume()) return Refuse("volume textures are");
    if (h.dx10 && h.arraySize > 1) return Refuse("texture arrays are");
    if (h.dx10 && h.resourceDimension != 3) return Refuse(h.resourceDimension == 2 ? "1-D textures are" : "this resource dimension is");
    if (h.format == DdsFormat::Unknown) return Refuse(h.formatName + " is");
    const bool cube = h.cube();
    // A legacy cube map may list fewer than six faces; a texture is a cube only with all six.
    if (cube && !h.dx10 && (h.caps2 & DdsCubeAllFaces) != DdsCubeAllFaces) return Refuse("a cube map without all six faces is");
    if (cube && h.width != h.height) return Refuse("a cube map with faces that are not square is");

    const uint32_t faceCount = cube ? 6 : 1;
    const uint8_t channels = Channels(h.format);
    if (!PictureFits(uint64_t(h.width) * faceCount, h.height, 4)) return DdsImageTooLarge;
    uint64_t stride = 0, topBytes = 0;
    if (!FaceStride(h, stride) || !DdsLevelBytes(h.format, h.width, h.height, topBytes)) return DdsImageTooLarge;
    if (h.dataOffset > size) return DdsFileSizeError;
    // Every face's top level lies in the file; the last face's smaller levels may be missing
    // (they are never read).
    const uint64_t available = size - h.dataOffset;
    if (faceCount > 1 && (stride > available / (faceCount - 1))) return DdsFileSizeError;
    if ((faceCount - 1) * stride + topBytes > available) return DdsFileSizeError;

    std::vector<std::unique_ptr<CImage>> faces(faceCount);
    for (uint32_t d = 0; d < faceCount; ++d) {
        const uint8_t* src = bytes + h.dataOffset + size_t(d * stride);
        const bool blocks = DdsBlockFormat(h.format);
        // Blocks of BC1-BC3 and BC7 decode to four channels; BC1 and BC7 drop their alpha below
        // when it is opaque everywhere.
        auto face = std::make_unique<CImage>(h.width, h.height, channels);
        if (blocks) DecodeBlocks(h.format, src, *face);
        else DecodeUncompressed(h.format, src, *face);
        if ((h.format == DdsFormat::BC1 || h.format == DdsFormat::BC7) && AllOpaque(*face)) face->setChannelCount(3, FillLeave);
        face->normalMap = h.format == DdsFormat::BC5;
        faces[cube ? CubeFaceOrder[d] : 0] = std::move(face);
    }
    result = std::move(faces);
    return DdsOk;
}

}  // namespace

bool ReadDdsFacesMemory(const uint8_t* bytes, size_t size, std::vector<std::unique_ptr<CImage>>& faces) {
    return status().set(ReadFaces(bytes, size, faces));
}

bool ReadDdsFaces(const std::string& path, std::vector<std::unique_ptr<CImage>>& faces) {
    std::vector<uint8_t> bytes;
    if (!ReadPictureFile(path, bytes)) return status().set(DdsFileIoError);
    return ReadDdsFacesMemory(bytes.data(), bytes.size(), faces);
}

bool ReadDdsMemory(const uint8_t* bytes, size_t size, CImage& image) {
    std::vector<std::unique_ptr<CImage>> faces;
    if (!ReadDdsFacesMemory(bytes, size, faces)) return false;
    faces.front()->moveInto(image);
    image.normalMap = faces.front()->normalMap;
    return true;
}

bool ReadDds(const std::string& path, CImage& image) {
    return ReadPictureWith(path, image, ReadDdsMemory, status(), DdsFileIoError);
}

int DdsStatus() { return status().code(); }
std::string DdsErrorText() { return status().text(); }
