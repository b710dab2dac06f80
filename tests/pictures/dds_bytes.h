#pragma once
// DDS files built byte by byte for the reader's tests, independently of the writer's header, and
// ImageMagick as the outside decoder that DDS files are checked against.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pictures/picture_bytes.h"

namespace pictures {

constexpr uint32_t Code(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

// A DDS header; every field is as given (data follows once the test appends it).
struct SDds {
    uint32_t width = 1, height = 1, mips = 0, depth = 0, flags = 0x1007, caps2 = 0;
    uint32_t pfFlags = 0, fourCC = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
    bool dx10 = false;
    uint32_t dxgi = 0, dimension = 3, misc = 0, arraySize = 1;
    uint32_t pfSize = 32;

    Bytes build(const Bytes& data) const {
        Bytes out;
        Put32(out, Code("DDS "));
        Put32(out, 124);
        Put32(out, flags);
        Put32(out, height);
        Put32(out, width);
        Put32(out, 0);
        Put32(out, depth);
        Put32(out, mips);
        for (int i = 0; i < 11; ++i) Put32(out, 0);
        Put32(out, pfSize);
        Put32(out, dx10 ? 0x4 : pfFlags);
        Put32(out, dx10 ? Code("DX10") : fourCC);
        for (uint32_t v : {bits, r, g, b, a}) Put32(out, v);
        Put32(out, 0x1000);
        Put32(out, caps2);
        for (int i = 0; i < 3; ++i) Put32(out, 0);
        if (dx10)
            for (uint32_t v : {dxgi, dimension, misc, arraySize, 0u}) Put32(out, v);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

inline SDds Masks(uint32_t pfFlags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    SDds d;
    d.pfFlags = pfFlags, d.bits = bits, d.r = r, d.g = g, d.b = b, d.a = a;
    return d;
}
inline SDds FourCCDds(const char (&code)[5]) {
    SDds d;
    d.pfFlags = 0x4, d.fourCC = Code(code);
    return d;
}
inline SDds Dx10Dds(uint32_t dxgi) {
    SDds d;
    d.dx10 = true, d.dxgi = dxgi;
    return d;
}

inline bool HaveImageMagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

inline bool RunCommand(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// ImageMagick's decode of `path` as 8-bit RGBA, rows top first; empty when it failed.
inline Bytes MagickRgba(const std::string& path, const std::string& raw) {
    if (!RunCommand("convert '" + path + "' -depth 8 rgba:'" + raw + "'")) return {};
    return FileBytes(raw);
}

// A face as 8-bit RGBA rows top first, the way ImageMagick gives it (grey spread, no alpha
// opaque).
inline Bytes FaceRgba(const CImage& face) {
    Bytes out;
    for (uint32_t row = face.height; row-- > 0;)
        for (uint32_t x = 0; x < face.width; ++x) {
            const uint8_t* p = face.pixel(x, row);
            switch (face.channels) {
            case 1: out.insert(out.end(), {p[0], p[0], p[0], 255}); break;
            case 2: out.insert(out.end(), {p[0], p[0], p[0], p[1]}); break;
            case 3: out.insert(out.end(), {p[0], p[1], p[2], 255}); break;
            default: out.insert(out.end(), p, p + 4); break;
            }
        }
    return out;
}

}  // namespace pictures
