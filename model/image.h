#pragma once
// CImage: the one in-memory image type.
//
// Layout: width x height pixels of `channels` bytes each, rows packed with no gap. Row 0 is the
// bottom row of the picture (bottom-up bitmap order). Channels: 0 red, 1 green, 2 blue, 3 alpha;
// a one-channel image is grey or height. Colours encode as trunc(v * 255); normals (normalMap
// set, three channels x y z) as trunc(v * 127 + 128), both keeping the low 8 bits.
#include <cstddef>
#include <cstdint>

#include "model/float3.h"

enum FillRule : uint8_t {
    FillZero = 0,
    FillReplicate = 1,
    FillLeave = 2,
    FillHalf = 128,
    FillFull = 255,
};

class CImage {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t* data = nullptr;
    uint8_t channels = 3;
    bool normalMap = false;

    CImage() = default;
    CImage(uint32_t width, uint32_t height, uint8_t channels);
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    virtual ~CImage();

    void allocate(uint32_t width, uint32_t height, uint8_t channels);
    void fill(const uint8_t* bytes);
    void assign(const CImage& source);
    CImage* clone() const;
    uint64_t byteSize() const { return uint64_t(width) * height * channels; }
    uint32_t rowBytes() const { return width * channels; }
    // Hands this image's buffer and shape to `into` (whose old buffer is released) and leaves
    // this image empty. Used to install a finished result without copying it.
    void moveInto(CImage& into);

    uint8_t* pixel(uint32_t x, uint32_t y) const {
        return data + (size_t(x) + size_t(y) * width) * channels;
    }
    uint8_t* pixelChecked(uint32_t x, uint32_t y) const;
    uint8_t* channelAt(uint32_t x, uint32_t y, uint32_t c) const { return pixel(x, y) + c; }
    void setChannel(uint32_t x, uint32_t y, uint32_t c, uint8_t value) { *channelAt(x, y, c) = value; }
    void setPixel(uint32_t x, uint32_t y, const uint8_t* bytes);
    void setPixelFloats(uint32_t x, uint32_t y, const float* values);
    void setPixelPartial(uint32_t x, uint32_t y, const uint8_t* bytes, uint32_t n);
    void blendPixel(uint32_t x, uint32_t y, const uint8_t* colour, uint8_t weight);
    void blendPixelPartial(uint32_t x, uint32_t y, const uint8_t* colour, uint8_t weight, uint32_t n);
    void setNormal(uint32_t x, uint32_t y, const SFloat3& normal);
    bool getNormal(uint32_t x, uint32_t y, SFloat3& normal) const;
    SFloat3 normalAt(uint32_t x, uint32_t y) const;

    void swapChannels(uint32_t a, uint32_t b);
    void setChannelCount(uint8_t n, FillRule rule);
    void attachAlpha(const CImage& alpha);
    void takeAlpha(CImage* alpha);
    CImage* extractChannels(uint32_t first, uint32_t count) const;
    void paste(const CImage& source, uint32_t x0, uint32_t y0);
    void flipVertical();

    // Colour encoding of one channel value: trunc(v * 255), low 8 bits.
    static uint8_t encodeColour(float v) { return SFloat3::truncToByte(v * 255.0f); }
    // Normal encoding of one component: trunc(v * 127 + 128), low 8 bits.
    static uint8_t encodeNormal(float v) { return SFloat3::truncToByte(v * 127.0f + 128.0f); }

private:
    void release();
};
