/*
 * Resizes an image in two stages: stepTowards doubles or halves each axis in place as far as whole
 * steps go, and resample area-samples whatever difference remains into a new buffer that then
 * replaces the image.
 */
#include "imaging/resample.h"

#include <cstring>
#include <vector>

#include "imaging/sample_area.h"
#include "imaging/scale_steps.h"

// From width 100 to 450 it doubles to 200 and 400, then stops as 450 / 2 = 225 is below 400. From
// 300 to 100 it halves once to 150.
bool stepTowards(CImage& image, uint32_t w, uint32_t h) {
    if (image.width == 0 || image.height == 0) return false;
    // Each loop stops when a step no longer changes the size (a side too large to double).
    for (uint32_t before = 0; w / 2 >= image.width && before != image.width;) {
        before = image.width;
        doubleWidth(image);
    }
    for (uint32_t before = 0; h / 2 >= image.height && before != image.height;) {
        before = image.height;
        doubleHeight(image);
    }
    // The 64-bit products keep 2 * w from wrapping. The evenness test also ends the loop for a
    // target of 0, at width 1 at the latest.
    while (uint64_t(image.width) >= 2 * uint64_t(w) && image.width % 2 == 0 && image.width > 0)
        halveWidth(image);
    while (uint64_t(image.height) >= 2 * uint64_t(h) && image.height % 2 == 0 && image.height > 0)
        halveHeight(image);
    return image.width == w && image.height == h;
}

void resample(CImage& image, uint32_t w, uint32_t h) {
    if (stepTowards(image, w, h)) return;
    CImage target(w, h, image.channels);
    if (target.data) {
        if (image.width == 0 || image.height == 0 || !image.data) {
            // Nothing to sample from.
            std::memset(target.data, 0, target.byteSize());
        } else {
            // The spans depend on the column or the row alone: work them out once.
            std::vector<SAxisSpan> columns(w), rows(h);
            // Shrinking 150 columns to 100, target column 1 covers 1.5 to 3.0: source column 1 at
            // weight 0.5, column 2 in full and column 3 at 0.
            for (uint32_t i = 0; i < w; ++i) columns[i] = AxisSpanOfTarget(image.width, w, i);
            for (uint32_t j = 0; j < h; ++j) rows[j] = AxisSpanOfTarget(image.height, h, j);
            const bool vectors = image.normalMap && image.channels == 3;
            for (uint32_t j = 0; j < h; ++j)
                for (uint32_t i = 0; i < w; ++i) {
                    if (vectors)
                        sampleSpansNormal(image, columns[i], rows[j], target.pixel(i, j));
                    else
                        sampleSpans(image, columns[i], rows[j], target.pixel(i, j));
                }
        }
    }
    target.moveInto(image);
}
