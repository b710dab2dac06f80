/*
 * Translates between the bytes of a DDS header and the program's own pixel formats. Reading picks
 * one of three routes, the DXGI code of the extension, a legacy four-character code or the channel
 * masks, and each searches its own constant table. A miss leaves the format Unknown and records a
 * readable name, so an unsupported file still parses successfully. Writing uses the legacy
 * description only, and shares the mask table with the reader so that uncompressed formats come
 * back as they were written. The size helpers in between serve the writer too.
 */
#include "pictures/dds_header.h"

#include <cstdio>

#include "list/byte_reader.h"

namespace {

constexpr uint32_t FlagCaps = 0x1, FlagHeight = 0x2, FlagWidth = 0x4, FlagPixelFormat = 0x1000,
                   FlagMipCount = 0x20000, FlagLinearSize = 0x80000, FlagPitch = 0x8;
constexpr uint32_t PfAlphaPixels = 0x1, PfAlpha = 0x2, PfFourCC = 0x4, PfRGB = 0x40, PfLuminance = 0x20000;
constexpr uint32_t CapsComplex = 0x8, CapsTexture = 0x1000, CapsMipmap = 0x400000;
constexpr uint32_t Caps2Cube = 0x200, Caps2Volume = 0x200000;
constexpr uint32_t Dx10MiscCube = 0x4;

// Puts the first letter in the lowest byte, matching a little-endian read of the file: "DXT1"
// becomes 0x31545844. The array reference accepts only literals of four characters plus the
// terminator.
constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

struct SPixelFormat {
    uint32_t flags = 0, fourCC = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
};

struct SFourCCFormat {
    uint32_t code;
    DdsFormat format;
};
// BC4 and BC5 each have two accepted codes; BuildDdsHeader writes the ATI1 and ATI2 spellings,
// which must therefore stay in this table.
constexpr SFourCCFormat FourCCFormats[] = {
    {FourCC("DXT1"), DdsFormat::BC1}, {FourCC("DXT3"), DdsFormat::BC2}, {FourCC("DXT5"), DdsFormat::BC3},
    {FourCC("ATI1"), DdsFormat::BC4}, {FourCC("BC4U"), DdsFormat::BC4}, {FourCC("ATI2"), DdsFormat::BC5},
    {FourCC("BC5U"), DdsFormat::BC5},
};

// Linear and SRGB codes map to the same format, so the difference survives only in the header's
// dxgiFormat. The name is used only for rows marked Unknown; other rows report DdsFormatName.
struct SDxgiFormat {
    uint32_t code;
    DdsFormat format;  // Unknown: refused under `name`
    const char* name;
};
// The DXGI formats we decode, and the names of the common ones we refuse.
constexpr SDxgiFormat DxgiFormats[] = {
    {2, DdsFormat::Unknown, "R32G32B32A32_FLOAT"},
    {10, DdsFormat::Unknown, "R16G16B16A16_FLOAT"},
    {11, DdsFormat::Unknown, "R16G16B16A16_UNORM"},
    {24, DdsFormat::Unknown, "R10G10B10A2_UNORM"},
    {26, DdsFormat::Unknown, "R11G11B10_FLOAT"},
    {28, DdsFormat::RGBA8, "R8G8B8A8_UNORM"},
    {29, DdsFormat::RGBA8, "R8G8B8A8_UNORM_SRGB"},
    {41, DdsFormat::Unknown, "R32_FLOAT"},
    {49, DdsFormat::RG8, "R8G8_UNORM"},
    {54, DdsFormat::Unknown, "R16_FLOAT"},
    {56, DdsFormat::Unknown, "R16_UNORM"},
    {61, DdsFormat::R8, "R8_UNORM"},
    {65, DdsFormat::A8, "A8_UNORM"},
    {71, DdsFormat::BC1, "BC1_UNORM"},
    {72, DdsFormat::BC1, "BC1_UNORM_SRGB"},
    {74, DdsFormat::BC2, "BC2_UNORM"},
    {75, DdsFormat::BC2, "BC2_UNORM_SRGB"},
    {77, DdsFormat::BC3, "BC3_UNORM"},
    {78, DdsFormat::BC3, "BC3_UNORM_SRGB"},
    {80, DdsFormat::BC4, "BC4_UNORM"},
    {81, DdsFormat::Unknown, "BC4_SNORM"},
    {83, DdsFormat::BC5, "BC5_UNORM"},
    {84, DdsFormat::Unknown, "BC5_SNORM"},
    {85, DdsFormat::Unknown, "B5G6R5_UNORM"},
    {86, DdsFormat::Unknown, "B5G5R5A1_UNORM"},
    {87, DdsFormat::BGRA8, "B8G8R8A8_UNORM"},
    {88, DdsFormat::BGRX8, "B8G8R8X8_UNORM"},
    {91, DdsFormat::BGRA8, "B8G8R8A8_UNORM_SRGB"},
    {93, DdsFormat::BGRX8, "B8G8R8X8_UNORM_SRGB"},
    {94, DdsFormat::Unknown, "BC6H"},
    {95, DdsFormat::Unknown, "BC6H"},
    {96, DdsFormat::Unknown, "BC6H"},
    {97, DdsFormat::BC7, "BC7_TYPELESS"},
    {98, DdsFormat::BC7, "BC7_UNORM"},
    {99, DdsFormat::BC7, "BC7_UNORM_SRGB"},
    {115, DdsFormat::Unknown, "B4G4R4A4_UNORM"},
};

// Searched both ways: by masks when reading, by format when writing. Each format has a single row,
// which keeps the reverse search unambiguous.
struct SMaskFormat {
    uint32_t flags;  // PfRGB, PfLuminance or PfAlpha (alpha pixels counted apart)
    uint32_t bits, r, g, b, a;
    DdsFormat format;
};
// Uncompressed legacy formats by their masks. A mask of alpha without the alpha-pixels flag is
// unused bytes.
constexpr SMaskFormat MaskFormats[] = {
    {PfRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, DdsFormat::BGRA8},
    {PfRGB, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, DdsFormat::RGBA8},
    {PfRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, DdsFormat::BGRX8},
    {PfRGB, 32, 0xFF, 0xFF00, 0xFF0000, 0, DdsFormat::RGBX8},
    {PfRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, DdsFormat::BGR8},
    {PfRGB, 24, 0xFF, 0xFF00, 0xFF0000, 0, DdsFormat::RGB8},
    {PfRGB, 16, 0xFF, 0xFF00, 0, 0, DdsFormat::RG8},
    {PfRGB, 8, 0xFF, 0, 0, 0, DdsFormat::R8},
    {PfLuminance, 8, 0xFF, 0, 0, 0, DdsFormat::L8},
    {PfLuminance, 16, 0xFF, 0, 0, 0xFF00, DdsFormat::A8L8},
    {PfAlpha, 8, 0, 0, 0, 0xFF, DdsFormat::A8},
};

// Reads the characters from the low byte up, the reverse of FourCC. One unprintable byte turns the
// whole code into a number: 113 starts with a printable 'q', but its second byte is 0, so the text
// is "D3D format 113".
std::string FourCCText(uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((code >> (8 * i)) & 0xFF);
        if (c < 0x20 || c > 0x7E) {
            // Older files put a Direct3D format number where the code goes.
            return "D3D format " + std::to_string(code);
        }
        text += c;
    }
    return text;
}

// On a miss only the name is set; the format stays Unknown because ReadDdsHeader resets the header
// first. FromDxgi and FromMasks rely on the same reset.
void FromFourCC(uint32_t code, SDdsHeader& h) {
    for (const SFourCCFormat& f : FourCCFormats)
        if (f.code == code) {
            h.format = f.format;
            h.formatName = DdsFormatName(f.format);
            return;
        }
    h.formatName = FourCCText(code);
}

void FromDxgi(uint32_t code, SDdsHeader& h) {
    for (const SDxgiFormat& f : DxgiFormats)
        if (f.code == code) {
            h.format = f.format;
            h.formatName = f.format == DdsFormat::Unknown ? f.name : DdsFormatName(f.format);
            return;
        }
    h.formatName = "DXGI format " + std::to_string(code);
}

// Needs an exact match of bit count and all masks, plus a shared kind flag. The kind is what
// separates R8 from L8, whose masks are identical. If a file sets several kind flags, the earliest
// matching row wins.
void FromMasks(const SPixelFormat& pf, SDdsHeader& h) {
    const bool alphaPixels = (pf.flags & PfAlphaPixels) != 0;
    const uint32_t kind = pf.flags & (PfRGB | PfLuminance | PfAlpha);
    for (const SMaskFormat& f : MaskFormats) {
        // Alpha-only formats carry their mask without the alpha-pixels flag, so theirs is always
        // taken. For the rest an undeclared mask counts as 0: 32-bit BGR masks with alpha
        // 0xFF000000 but no flag match BGRX8, not BGRA8.
        const uint32_t a = f.flags == PfAlpha || alphaPixels ? pf.a : 0;
        if (!(kind & f.flags) || f.bits != pf.bits || f.r != pf.r || f.g != pf.g || f.b != pf.b || f.a != a)
            continue;
        h.format = f.format;
        h.formatName = DdsFormatName(f.format);
        return;
    }
    char text[96];
    // The longest possible text is 56 characters, well within the buffer.
    std::snprintf(text, sizeof text, "%u-bit masks %X/%X/%X/%X", pf.bits, pf.r, pf.g, pf.b, pf.a);
    h.formatName = text;
}

void Put(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { PutU32le(bytes.data() + offset, value); }

}  // namespace

// With the DX10 extension present its own fields decide, here and in volume(), and the legacy
// caps2 bits are ignored.
bool SDdsHeader::cube() const { return dx10 ? (miscFlags & Dx10MiscCube) != 0 : (caps2 & Caps2Cube) != 0; }
bool SDdsHeader::volume() const {
    // Without the extension, the depth flag counts only together with a depth above 1, so a flat
    // picture that states depth 1 is not taken for a volume.
    return dx10 ? resourceDimension == 4 : (caps2 & Caps2Volume) != 0 || (flags & 0x800000 && depth > 1);
}

// Ok means only that the header is complete and well formed; the caller still has to check for an
// Unknown format, a volume or odd sizes. The header is reset first, so nothing is left from an
// earlier file, but after a failure it may be partly filled.
DdsHeaderResult ReadDdsHeader(const uint8_t* bytes, size_t size, SDdsHeader& h) {
    h = SDdsHeader{};
    CByteReader in(bytes, size);
    uint32_t magic = 0, headerSize = 0, pitch = 0, mips = 0;
    if (!in.u32le(magic)) return DdsHeaderShort;
    // Tested before the full length, so a short file of another kind is reported as not DDS; only
    // one under 4 bytes is called short without this test.
    if (magic != FourCC("DDS ")) return DdsHeaderNotDds;
    // From here all 128 bytes are present, which is why the results of the reads below go
    // unchecked. Their order must follow the file's layout exactly.
    if (size < DdsHeaderBytes) return DdsHeaderShort;
    in.u32le(headerSize);
    if (headerSize != 124) return DdsHeaderNotDds;
    in.u32le(h.flags);
    in.u32le(h.height);
    in.u32le(h.width);
    in.u32le(pitch);
    in.u32le(h.depth);
    in.u32le(mips);
    h.mipCount = mips == 0 ? 1 : mips;
    // Passes the 11 reserved words, from offset 32 to the pixel format at 76.
    in.skip(44);
    SPixelFormat pf;
    in.u32le(h.pixelFormatSize);
    in.u32le(pf.flags);
    in.u32le(pf.fourCC);
    in.u32le(pf.bits);
    in.u32le(pf.r);
    in.u32le(pf.g);
    in.u32le(pf.b);
    in.u32le(pf.a);
    uint32_t caps = 0;
    in.u32le(caps);
    in.u32le(h.caps2);
    h.dataOffset = DdsHeaderBytes;

    if ((pf.flags & PfFourCC) && pf.fourCC == FourCC("DX10")) {
        h.dx10 = true;
        // The extension needs 148 bytes in total, so the length is tested again before its fields
        // are read.
        if (size < DdsHeaderBytes + DdsHeaderDx10Bytes) return DdsHeaderShort;
        // The reads above stop at 116, after caps2; this jumps over the three unused words to the
        // extension.
        in.seek(DdsHeaderBytes);
        in.u32le(h.dxgiFormat);
        in.u32le(h.resourceDimension);
        in.u32le(h.miscFlags);
        in.u32le(h.arraySize);
        h.dataOffset = DdsHeaderBytes + DdsHeaderDx10Bytes;
        FromDxgi(h.dxgiFormat, h);
    } else if (pf.flags & PfFourCC) {
        FromFourCC(pf.fourCC, h);
    } else {
        FromMasks(pf, h);
    }
    return DdsHeaderOk;
}

bool DdsBlockFormat(DdsFormat f) {
    return f == DdsFormat::BC1 || f == DdsFormat::BC2 || f == DdsFormat::BC3 || f == DdsFormat::BC4 ||
           f == DdsFormat::BC5 || f == DdsFormat::BC7;
}

// Returns 0 for Unknown, which DdsLevelBytes uses to refuse it. The switch has no default, so a
// new format needs its own case here.
uint32_t DdsUnitBytes(DdsFormat f) {
    switch (f) {
    case DdsFormat::RGBA8: case DdsFormat::BGRA8: case DdsFormat::BGRX8: case DdsFormat::RGBX8: return 4;
    case DdsFormat::BGR8: case DdsFormat::RGB8: return 3;
    case DdsFormat::A8L8: case DdsFormat::RG8: return 2;
    case DdsFormat::L8: case DdsFormat::R8: case DdsFormat::A8: return 1;
    case DdsFormat::BC1: case DdsFormat::BC4: return 8;
    case DdsFormat::BC2: case DdsFormat::BC3: case DdsFormat::BC5: case DdsFormat::BC7: return 16;
    case DdsFormat::Unknown: break;
    }
    return 0;
}

// Also false for Unknown, leaving bytes untouched. Partial blocks count as whole ones: 5 x 5 in
// BC1 takes 2 x 2 blocks of 8 bytes, 32 in all, and 1 x 1 still takes 8. Widening before adding 3
// keeps a width near the 32-bit limit from wrapping.
bool DdsLevelBytes(DdsFormat f, uint32_t width, uint32_t height, uint64_t& bytes) {
    const uint64_t unit = DdsUnitBytes(f);
    if (unit == 0) return false;
    const uint64_t w = DdsBlockFormat(f) ? (uint64_t(width) + 3) / 4 : width;
    const uint64_t h = DdsBlockFormat(f) ? (uint64_t(height) + 3) / 4 : height;
    uint64_t units = 0;
    return CheckedMultiply(w, h, units) && CheckedMultiply(units, unit, bytes);
}

const char* DdsFormatName(DdsFormat f) {
    switch (f) {
    case DdsFormat::RGBA8: return "RGBA";
    case DdsFormat::BGRA8: return "BGRA";
    case DdsFormat::BGRX8: return "BGRX";
    case DdsFormat::RGBX8: return "RGBX";
    case DdsFormat::BGR8: return "BGR";
    case DdsFormat::RGB8: return "RGB";
    case DdsFormat::L8: return "L8";
    case DdsFormat::A8L8: return "A8L8";
    case DdsFormat::R8: return "R8";
    case DdsFormat::RG8: return "RG8";
    case DdsFormat::A8: return "A8";
    case DdsFormat::BC1: return "BC1";
    case DdsFormat::BC2: return "BC2";
    case DdsFormat::BC3: return "BC3";
    case DdsFormat::BC4: return "BC4";
    case DdsFormat::BC5: return "BC5";
    case DdsFormat::BC7: return "BC7";
    case DdsFormat::Unknown: break;
    }
    return "unknown";
}

// Returns exactly 128 bytes, without the DX10 extension; fields not put, such as the depth, stay
// zero. Only formats with a legacy description here belong in it, which leaves out BC7 and
// Unknown.
std::vector<uint8_t> BuildDdsHeader(DdsFormat format, uint32_t width, uint32_t height, uint32_t mips, bool cube) {
    std::vector<uint8_t> b(DdsHeaderBytes, 0);
    const bool block = DdsBlockFormat(format);
    uint64_t levelBytes = 0;
    DdsLevelBytes(format, width, height, levelBytes);
    Put(b, 0, FourCC("DDS "));
    Put(b, 4, 124);
    Put(b, 8, FlagCaps | FlagHeight | FlagWidth | FlagPixelFormat | (mips > 1 ? FlagMipCount : 0) |
                  (block ? FlagLinearSize : FlagPitch));
    Put(b, 12, height);
    Put(b, 16, width);
    // Holds the whole top level for block formats but one row for the others, in step with the
    // flag chosen above: 256 x 256 gives 32768 in BC1 and 1024 in BGRA8.
    Put(b, 20, block ? uint32_t(levelBytes) : width * DdsUnitBytes(format));
    Put(b, 28, mips);
    Put(b, 76, 32);
    uint32_t pfFlags = 0, fourCC = 0, bits = 0, r = 0, g = 0, bl = 0, a = 0;
    switch (format) {
    case DdsFormat::BC1: fourCC = FourCC("DXT1"); break;
    case DdsFormat::BC2: fourCC = FourCC("DXT3"); break;
    case DdsFormat::BC3: fourCC = FourCC("DXT5"); break;
    case DdsFormat::BC4: fourCC = FourCC("ATI1"); break;
    case DdsFormat::BC5: fourCC = FourCC("ATI2"); break;
    default: break;
    }
    if (block) {
        pfFlags = PfFourCC;
    } else {
        for (const SMaskFormat& f : MaskFormats)
            if (f.format == format) {
                // Restores the alpha-pixels flag that the table leaves out. BGRA8 gets 0x41;
                // without the 0x1, FromMasks would read it back as BGRX8. A8 keeps its alpha-only
                // flag alone.
                pfFlags = f.flags | (f.a && f.flags != PfAlpha ? PfAlphaPixels : 0);
                bits = f.bits, r = f.r, g = f.g, bl = f.b, a = f.a;
                break;
            }
    }
    Put(b, 80, pfFlags);
    Put(b, 84, fourCC);
    Put(b, 88, bits);
    Put(b, 92, r);
    Put(b, 96, g);
    Put(b, 100, bl);
    Put(b, 104, a);
    // Complex marks more than one surface, whether from mip levels or cube faces: a plain picture
    // gets 0x1000, one with mip levels 0x401008.
    Put(b, 108, CapsTexture | (mips > 1 || cube ? CapsComplex : 0) | (mips > 1 ? CapsMipmap : 0));
    // A cube declares all six faces present, giving 0xFE00, so the data after the header must hold
    // all six.
    Put(b, 112, cube ? Caps2Cube | DdsCubeAllFaces : 0);
    return b;
}
