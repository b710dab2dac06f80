#pragma once
// Area sampling: the value of a rectangle of a source image, the building block of resample.
//
// A rectangle (x0, y0)-(x1, y1) in coordinates 0..1 of the source covers whole source pixels
// (weight 1) and cuts border pixels. A border pixel's weight is the smoothed coverage
// f(t) = (cos((1 - t) * pi) + 1) / 2 of the fraction t it covers (f(0) = 0, f(0.5) = 0.5,
// f(1) = 1). When the rectangle is no wider than a source pixel (enlarging), the pixel under it
// is blended with the next one by complementary smoothed weights.
#include <cstdint>

#include "model/image.h"

// f(t) above.
double coverageWeight(double t);

// Covered source pixels and their weights along one axis: pixels first..last, the first with
// weight wFirst, the last with wLast, those in between with 1. last is above first for every
// interval that does not run backwards; either may lie outside the image, where nothing is read.
struct SAxisSpan {
    int64_t first = 0;
    int64_t last = 1;
    float wFirst = 1;
    float wLast = 0;
};

// Span of the interval [a, b] given in source pixel units (a = size * x0, b = size * x1), with
// `atMostOnePixel` true when b - a is not greater than one source pixel.
SAxisSpan AxisSpan(double a, double b, bool atMostOnePixel);
// The same for target pixel `index` of `targetSize` over a source of `sourceSize` pixels,
// computed with exact integer positions so that edges on pixel boundaries stay exact.
SAxisSpan AxisSpanOfTarget(uint32_t sourceSize, uint32_t targetSize, uint32_t index);

// Writes `channels` bytes: the weighted mean of the source over the rectangle, each
// trunc(sum / total weight). Pixels outside the source are skipped.
void sampleArea(const CImage& image, double x0, double y0, double x1, double y1, uint8_t* out);
// Writes three bytes: the unit mean normal over the rectangle (vectors weighted, then made unit
// length with normalizeSafe), in the normal encoding. Pixels getNormal rejects contribute nothing.
void sampleAreaNormal(const CImage& image, double x0, double y0, double x1, double y1, uint8_t* out);

// The same two over precomputed spans; resample calls these once per target pixel.
void sampleSpans(const CImage& image, const SAxisSpan& sx, const SAxisSpan& sy, uint8_t* out);
void sampleSpansNormal(const CImage& image, const SAxisSpan& sx, const SAxisSpan& sy, uint8_t* out);
