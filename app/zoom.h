#pragma once
// The texture viewer's zoom as an exact fraction, and the mapping between view pixels and
// picture pixels that both the drawing and the mouse use, so what is hit is what is shown.
//
// Steps (Ctrl++ / Ctrl+- / Ctrl+wheel): 1/8, 1/4, 1/3, 1/2, 2/3, 1, 3/2, 2, 3, 4, 6, 8, 12, 16.
// Below 1 they shrink a large face to a window in a few steps; above 1 they alternate powers of
// two (where cells are rendered at a finer detail) with the steps halfway between, up to 16,
// where one pixel of a 128-pixel cell is as large as a fingertip.
#include <QSize>
#include <cstdint>

struct SZoom {
    int64_t num = 1, den = 1;  // one picture pixel is num / den view pixels wide

    double factor() const { return double(num) / double(den); }
    bool operator==(const SZoom& o) const { return num * o.den == o.num * den; }
    bool operator<(const SZoom& o) const { return num * o.den < o.num * den; }
};

// The next step above (below) `zoom`; the last (first) step stays.
SZoom ZoomInStep(SZoom zoom);
SZoom ZoomOutStep(SZoom zoom);
// The largest zoom, up to the last step, at which a picture of `picture` fits in `room`.
SZoom FitZoom(QSize picture, QSize room);
// A length of `pixels` picture pixels on screen: floor(pixels * num / den), at least 1.
int64_t ViewLength(int64_t pixels, SZoom zoom);
// The picture pixel shown at view pixel `v`: the one under the view pixel's centre,
// floor((v + 1/2) * den / num). Also for v outside the picture (a drag past its edge).
int64_t PictureAt(int64_t v, SZoom zoom);
// The zoom reduced to lowest terms.
SZoom Reduced(SZoom zoom);
