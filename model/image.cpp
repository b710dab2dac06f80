/*
 * Manages one owned pixel buffer and the shape that describes it, and edits pixels in place.
 * Copies get their buffer through allocate, while setChannelCount builds a second buffer and swaps
 * it in, so pointers into the old one become invalid. The pixel writers trust their coordinates
 * and expect a buffer; pixelChecked and getNormal test both first.
 */
#include "model/image.h"

#include "list/face_memory.h"

#include <algorithm>
#include <cstring>
#include <memory>

CImage::CImage(uint32_t w, uint32_t h, uint8_t c) { allocate(w, h, c); }

CImage::~CImage() { release(); }

void CImage::release() {
    ReleaseFaceBytes(data);
    data = nullptr;
}

void CImage::allocate(uint32_t w, uint32_t h, uint8_t c) {
    uint64_t bytes = uint64_t(w) * h * c;
    // byteSize() still describes the old shape here, so this test must come before the fields
    // change. An equal byte count keeps the buffer and its old contents: 4x2 and 2x4 with three
    // channels both need 24 bytes.
    if (bytes != byteSize() || (bytes != 0 && !data)) {
        release();
        if (bytes) data = AllocateFaceBytes(size_t(bytes));
    }
    width = w;
    height = h;
    channels = c;
}

void CImage::fill(const uint8_t* bytes) {
    if (bytes && data) std::memcpy(data, bytes, byteSize());
}

void CImage::assign(const CImage& source) {
    if (&source == this) return;
    allocate(source.width, source.height, source.channels);
    normalMap = source.normalMap;
    fill(source.data);
}

CImage* CImage::clone() const {
    auto* copy = new CImage();
    copy->assign(*this);
    return copy;
}

void CImage::moveInto(CImage& into) {
    if (&into == this) return;
    // Only the buffer and its shape move; `into` keeps its own normalMap flag. The pointer is
    // cleared below so that two images never release the same buffer.
    into.release();
    into.data = data;
    into.width = width;
    into.height = height;
    into.channels = channels;
    data = nullptr;
    width = height = 0;
}

uint8_t* CImage::pixelChecked(uint32_t x, uint32_t y) const {
    if (x >= width || y >= height || channels == 0 || !data) return nullptr;
    return pixel(x, y);
}

void CImage::setPixel(uint32_t x, uint32_t y, const uint8_t* bytes) {
    if (bytes) std::memcpy(pixel(x, y), bytes, channels);
}

void CImage::setPixelFloats(uint32_t x, uint32_t y, const float* values) {
    if (!values) return;
    uint8_t* p = pixel(x, y);
    for (uint32_t c = 0; c < channels; ++c) p[c] = encodeColour(values[c]);
}

void CImage::setPixelPartial(uint32_t x, uint32_t y, const uint8_t* bytes, uint32_t n) {
    if (!bytes || n == 0) return;
    n = std::min<uint32_t>(n, channels);
    uint8_t* p = pixel(x, y);
    // Channels past the n given bytes repeat the last one: two bytes 10, 20 written to four
    // channels give 10, 20, 20, 20.
    for (uint32_t c = 0; c < channels; ++c) p[c] = bytes[c < n ? c : n - 1];
}

void CImage::blendPixel(uint32_t x, uint32_t y, const uint8_t* colour, uint8_t weight) {
    blendPixelPartial(x, y, colour, weight, channels);
}

void CImage::blendPixelPartial(uint32_t x, uint32_t y, const uint8_t* colour, uint8_t weight,
                               uint32_t n) {
    uint8_t* p = pixel(x, y);
    n = std::min<uint32_t>(n, channels);
    // Weight 0 keeps the old value and 255 gives exactly the new one. Blending 200 over 100 at
    // weight 128 gives (100 * 127 + 200 * 128) / 255 = 150, rounded down.
    for (uint32_t c = 0; c < n; ++c)
        p[c] = static_cast<uint8_t>((uint32_t(p[c]) * (255u - weight) + uint32_t(colour[c]) * weight) / 255u);
}

void CImage::setNormal(uint32_t x, uint32_t y, const SFloat3& n) {
    const float v[3] = {n.x, n.y, n.z};
    uint8_t* p = pixel(x, y);
    // A fourth channel, if there is one, is left as it was.
    for (uint32_t c = 0; c < channels && c < 3; ++c) p[c] = encodeNormal(v[c]);
}

bool CImage::getNormal(uint32_t x, uint32_t y, SFloat3& normal) const {
    if (x >= width || y >= height || channels != 3 || !data) return false;
    normal = normalAt(x, y);
    return true;
}

// Reads three bytes without checks, so the image needs at least three channels. Byte 1 decodes to
// -1, 128 to 0 and 255 to 1; byte 0 falls slightly below -1. The result is not normalized.
SFloat3 CImage::normalAt(uint32_t x, uint32_t y) const {
    SFloat3 n;
    n.fromBytes(pixel(x, y));
    n.subtractScalar(128.0f);
    n.divide(127.0f);
    return n;
}

void CImage::swapChannels(uint32_t a, uint32_t b) {
    if (a >= channels || b >= channels || a == b || !data) return;
    uint8_t* p = data;
    uint8_t* end = data + byteSize();
    for (; p < end; p += channels) std::swap(p[a], p[b]);
}

void CImage::setChannelCount(uint8_t n, FillRule rule) {
    if (n == 0 || n == channels) return;
    // With no channels there is no last one to replicate, and src[channels - 1] would read before
    // the pixel.
    if (channels == 0 && rule == FillReplicate) rule = FillLeave;
    const uint64_t pixels = uint64_t(width) * height;
    // The old buffer has to live until every pixel is copied, so the new one is held separately,
    // with the deleter that matches its allocator.
    std::unique_ptr<uint8_t[], void (*)(uint8_t*)> fresh(AllocateFaceBytes(size_t(pixels * n)), ReleaseFaceBytes);
    const uint32_t kept = std::min<uint32_t>(channels, n);
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint8_t* src = data + i * channels;
        uint8_t* dst = fresh.get() + i * n;
        std::memcpy(dst, src, kept);
        if (n > channels) {
            switch (rule) {
            case FillLeave:
                // The added bytes are not written here; the caller fills them, as attachAlpha does
                // with channel 3.
                break;
            case FillReplicate:
                std::memset(dst + kept, src[channels - 1], n - kept);
                break;
            default:
                // The rule's own number is the byte written: FillHalf stores 128, FillFull 255 and
                // FillZero 0.
                std::memset(dst + kept, static_cast<uint8_t>(rule), n - kept);
                break;
            }
        }
    }
    release();
    data = fresh.release();
    channels = n;
}

void CImage::attachAlpha(const CImage& alpha) {
    if (alpha.channels == 0 || alpha.width != width || alpha.height != height || !alpha.data) return;
    setChannelCount(4, FillLeave);
    const uint64_t pixels = uint64_t(width) * height;
    // Alpha comes from the first channel of `alpha`, whatever its channel count. An image that
    // already had four channels gets its old alpha overwritten.
    for (uint64_t i = 0; i < pixels; ++i) data[i * 4 + 3] = alpha.data[i * alpha.channels];
}

// Takes ownership: `alpha` must be non-null and is deleted even when attachAlpha rejects its
// shape.
void CImage::takeAlpha(CImage* alpha) {
    attachAlpha(*alpha);
    delete alpha;
}

// The caller owns the result. First 3 with count 1 pulls the alpha out of a four-channel image; a
// range past the last channel gives null.
CImage* CImage::extractChannels(uint32_t first, uint32_t count) const {
    if (count == 0 || first + count > channels) return nullptr;
    auto* out = new CImage(width, height, static_cast<uint8_t>(count));
    const uint64_t pixels = uint64_t(width) * height;
    for (uint64_t i = 0; i < pixels; ++i)
        std::memcpy(out->data + i * count, data + i * channels + first, count);
    return out;
}

void CImage::paste(const CImage& source, uint32_t x0, uint32_t y0) {
    // The source must fit completely or nothing is drawn. The sums are 64-bit so that a large
    // offset cannot wrap and pass the test.
    if (uint64_t(width) < uint64_t(x0) + source.width || uint64_t(height) < uint64_t(y0) + source.height)
        return;
    const uint32_t n = std::min(channels, source.channels);
    for (uint32_t j = 0; j < source.height; ++j)
        for (uint32_t i = 0; i < source.width; ++i) {
            // A four-channel source is blended by its own alpha, which also blends the target's
            // alpha if it has one; other sources overwrite, repeating their last channel where the
            // target has more.
            const uint8_t* s = source.pixel(i, j);
            if (source.channels == 4)
                blendPixelPartial(x0 + i, y0 + j, s, s[3], n);
            else
                setPixelPartial(x0 + i, y0 + j, s, n);
        }
}

void CImage::flipVertical() {
    if (!data || height < 2) return;
    const size_t row = rowBytes();
    std::unique_ptr<uint8_t[]> tmp(new uint8_t[row]);
    // Stopping at half the height swaps each pair once; with 5 rows, 0 and 4 then 1 and 3 change
    // places and row 2 stays.
    for (uint32_t y = 0; y < height / 2; ++y) {
        uint8_t* a = data + y * row;
        uint8_t* b = data + (height - 1 - y) * row;
        std::memcpy(tmp.get(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.get(), row);
    }
}
