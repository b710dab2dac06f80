#include "imaging/sample_area.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;

// Edge weights from the whole and fractional parts of both ends.
SAxisSpan spanFrom(int64_t first, double fracFirst, int64_t last, double fracLast, bool atMostOnePixel) {
    SAxisSpan span;
    span.first = first;
    span.last = last;
    span.wFirst = static_cast<float>(coverageWeight(1.0 - fracFirst));
    span.wLast = static_cast<float>(coverageWeight(fracLast));
    if (first == last) {
        // Inside one source pixel: blend it with the next one.
        span.last = first + 1;
        if (span.wFirst < 1e-6f) span.wFirst = 1.0f - span.wLast;
    } else if (atMostOnePixel) {
        span.wLast = 1.0f - span.wFirst;
    }
    return span;
}

// Positions far outside any image are clamped so that the conversion to an integer is defined.
double tame(double v) {
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -1e15, 1e15);
}

float weightAt(const SAxisSpan& span, int64_t k) {
    if (k == span.first) return span.wFirst;
    if (k == span.last) return span.wLast;
    return 1.0f;
}

// Visible part of a span: indices inside 0..size-1.
void visibleRange(const SAxisSpan& span, uint32_t size, int64_t& from, int64_t& to) {
    from = std::max<int64_t>(span.first, 0);
    to = std::min<int64_t>(span.last, int64_t(size) - 1);
}

// trunc(v), low 8 bits (v is a mean of bytes, so 0..255 plus rounding).
uint8_t truncByte(double v) {
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF);
}

} // namespace

double coverageWeight(double t) { return (std::cos((1.0 - t) * Pi) + 1.0) * 0.5; }

SAxisSpan AxisSpan(double a, double b, bool atMostOnePixel) {
    a = tame(a);
    b = tame(b);
    const double ta = std::trunc(a), tb = std::trunc(b);
    return spanFrom(int64_t(ta), a - ta, int64_t(tb), b - tb, atMostOnePixel);
}

SAxisSpan AxisSpanOfTarget(uint32_t sourceSize, uint32_t targetSize, uint32_t index) {
    if (targetSize == 0) return SAxisSpan{};
    const uint64_t a = uint64_t(sourceSize) * index;
    const uint64_t b = uint64_t(sourceSize) * (uint64_t(index) + 1);
    return spanFrom(int64_t(a / targetSize), double(a % targetSize) / targetSize,
                    int64_t(b / targetSize), double(b % targetSize) / targetSize,
                    sourceSize <= targetSize);
}

void sampleSpans(const CImage& image, const SAxisSpan& sx, const SAxisSpan& sy, uint8_t* out) {
    const uint32_t channels = image.channels;
    // Sums in double: the weighted mean of equal bytes then comes out as that byte, where float
    // sums could land just below it and truncate one lower (a flat colour would darken).
    double sum[256];
    std::fill(sum, sum + channels, 0.0);
    double total = 0;
    int64_t i0, i1, j0, j1;
    visibleRange(sx, image.width, i0, i1);
    visibleRange(sy, image.height, j0, j1);
    if (image.data) {
        for (int64_t j = j0; j <= j1; ++j) {
            const double wy = weightAt(sy, j);
            for (int64_t i = i0; i <= i1; ++i) {
                const double w = weightAt(sx, i) * wy;
                const uint8_t* p = image.pixel(uint32_t(i), uint32_t(j));
                for (uint32_t c = 0; c < channels; ++c) sum[c] += p[c] * w;
                total += w;
            }
        }
    }
    if (total > 0) {
        // The tolerance absorbs the last-bit rounding of the division and nothing more.
        for (uint32_t c = 0; c < channels; ++c) out[c] = truncByte(sum[c] / total + 1e-9);
        return;
    }
    // No weight at all (a rectangle that only touches pixels at weight 0, or lies outside):
    // the nearest pixel stands in, or black for an empty image.
    if (!image.data || image.width == 0 || image.height == 0) {
        std::fill(out, out + channels, uint8_t(0));
        return;
    }
    const int64_t nx = std::clamp<int64_t>(sx.first, 0, image.width - 1);
    const int64_t ny = std::clamp<int64_t>(sy.first, 0, image.height - 1);
    std::copy_n(image.pixel(uint32_t(nx), uint32_t(ny)), channels, out);
}

void sampleSpansNormal(const CImage& image, const SAxisSpan& sx, const SAxisSpan& sy, uint8_t* out) {
    SFloat3 sum;
    if (image.channels == 3 && image.data) {
        int64_t i0, i1, j0, j1;
        visibleRange(sx, image.width, i0, i1);
        visibleRange(sy, image.height, j0, j1);
        for (int64_t j = j0; j <= j1; ++j) {
            const float wy = weightAt(sy, j);
            for (int64_t i = i0; i <= i1; ++i)
                sum.addScaled(image.normalAt(uint32_t(i), uint32_t(j)), weightAt(sx, i) * wy);
        }
    }
    sum.normalizeSafe();
    sum.scale(127.0f);
    sum.toBiasedBytes(128.0f, out);
}

void sampleArea(const CImage& image, double x0, double y0, double x1, double y1, uint8_t* out) {
    const double w = image.width, h = image.height;
    sampleSpans(image, AxisSpan(w * x0, w * x1, (x1 - x0) * w <= 1.0),
                AxisSpan(h * y0, h * y1, (y1 - y0) * h <= 1.0), out);
}

void sampleAreaNormal(const CImage& image, double x0, double y0, double x1, double y1, uint8_t* out) {
    const double w = image.width, h = image.height;
    sampleSpansNormal(image, AxisSpan(w * x0, w * x1, (x1 - x0) * w <= 1.0),
                      AxisSpan(h * y0, h * y1, (y1 - y0) * h <= 1.0), out);
}
