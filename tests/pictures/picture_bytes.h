#pragma once
// Builds picture files byte by byte (bitmaps, TGA) or with the libraries' writers (PNG, JPEG),
// independently of the readers under test, so each test can feed exactly the layout it needs.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "model/image.h"

namespace pictures {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A bitmap: 14-byte file header, info header (40 bytes unless `headerSize` says otherwise),
// masks, table, gap, pixel data. Every field is right for the parts given unless a test
// overrides it afterwards with Set32 on the result (offsets with the 40-byte header: 2 file
// size, 10 data offset, 14 header size, 18 width, 22 height, 28 bit count, 30 compression,
// 34 image size, 46 colours used, 50 important colours).
// Header sizes: 12 (OS/2 core: 16-bit sides, no further fields), 16 (OS/2 short), 40, 52, 56,
// 64, 108, 124. `masks` go inside headers of 52 bytes and more (red, green, blue, then alpha
// from 56 up; 64 has none) and after the 40-byte header.
struct SBmp {
    uint32_t headerSize = 40;
    uint32_t width = 1;
    uint32_t height = 1;
    bool topDown = false;  // stored as a negative height
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t importantColours = 0;
    std::vector<uint32_t> masks;
    Bytes table;   // 4 bytes per entry (blue, green, red, 0); 3 with the 12-byte header
    size_t gap = 0;  // bytes between the table and the pixel data
    Bytes pixels;  // the pixel data exactly as stored

    Bytes build() const {
        Bytes info;
        const uint32_t signedHeight = topDown ? uint32_t(-int64_t(height)) : height;
        if (headerSize == 12) {
            Put16(info, width);
            Put16(info, height);
            Put16(info, 1);
            Put16(info, bitCount);
        } else {
            Put32(info, width);
            Put32(info, signedHeight);
            Put16(info, 1);
            Put16(info, bitCount);
            if (headerSize > 16) {
                Put32(info, compression);
                Put32(info, uint32_t(pixels.size()));
                Put32(info, 2835);
                Put32(info, 2835);
                Put32(info, coloursUsed);
                Put32(info, importantColours);
            }
            const size_t inHeader = headerSize == 64 ? 0 : headerSize >= 56 ? 4 : headerSize == 52 ? 3 : 0;
            for (size_t i = 0; i < inHeader; ++i) Put32(info, i < masks.size() ? masks[i] : 0);
        }
        info.resize(headerSize - 4, 0);
        if (headerSize == 40)
            for (uint32_t m : masks) Put32(info, m);

        Bytes b = {'B', 'M'};
        const uint32_t offset = 14 + 4 + uint32_t(info.size() + table.size() + gap);
        Put32(b, offset + uint32_t(pixels.size()));
        Put32(b, 0);
        Put32(b, offset);
        Put32(b, headerSize);
        b.insert(b.end(), info.begin(), info.end());
        b.insert(b.end(), table.begin(), table.end());
        b.insert(b.end(), gap, 0xEE);
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    }
};

// A colour table of `entries` entries where entry i is (red i, green 2i, blue 255 - i).
inline Bytes RampTable(size_t entries) {
    Bytes t;
    for (size_t i = 0; i < entries; ++i) {
        t.push_back(uint8_t(255 - i));
        t.push_back(uint8_t(2 * i));
        t.push_back(uint8_t(i));
        t.push_back(0);
    }
    return t;
}

// A TGA file: 18-byte header, ID field, colour map, data.
struct STga {
    uint8_t mapType = 0;
    uint8_t imageType = 2;
    uint16_t firstEntry = 0;
    uint16_t mapLength = 0;
    uint8_t entryBits = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    Bytes id;
    Bytes map;
    Bytes data;

    Bytes build() const {
        Bytes b = {uint8_t(id.size()), mapType, imageType};
        Put16(b, firstEntry);
        Put16(b, mapLength);
        b.push_back(entryBits);
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, width);
        Put16(b, height);
        b.push_back(depth);
        b.push_back(descriptor);
        b.insert(b.end(), id.begin(), id.end());
        b.insert(b.end(), map.begin(), map.end());
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

// PNG of the given colour type and bit depth; `rows` are the picture's rows from the top, each
// exactly as libpng expects them (packed samples, 16-bit big-endian). `transparency` is the
// palette alpha of a tRNS chunk, `colourKey` the transparent colour of grey and RGB pictures.
inline Bytes EncodePng(uint32_t width, uint32_t height, int colourType, int bitDepth,
                       const std::vector<Bytes>& rows, const std::vector<png_color>& palette = {},
                       const Bytes& transparency = {}, bool interlaced = false,
                       const png_color_16* colourKey = nullptr) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    if (colourKey) png_set_tRNS(png, info, nullptr, 0, colourKey);
    std::vector<png_bytep> pointers;
    for (const Bytes& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// JPEG at quality 100 from rows given top first, `components` bytes per pixel (1 grey, 3 RGB,
// 4 CMYK as Adobe software writes it).
inline Bytes EncodeJpeg(uint32_t width, uint32_t height, int components,
                        const std::vector<Bytes>& rows) {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (const Bytes& r : rows) {
        JSAMPROW row = const_cast<JSAMPROW>(r.data());
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

inline Bytes PixelOf(const CImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.pixel(x, y);
    return Bytes(p, p + image.channels);
}

}  // namespace pictures
