/*
 * Zoom arithmetic in whole-number fractions: stepping through a fixed table, fitting a picture to
 * a room, and converting lengths and positions between view and picture.
 */
#include "app/zoom.h"

#include <algorithm>
#include <numeric>

namespace {

// Must stay in ascending order: both step functions return the first match of a linear scan.
constexpr SZoom Steps[] = {{1, 8}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {1, 1}, {3, 2},
                           {2, 1}, {3, 1}, {4, 1}, {6, 1}, {8, 1}, {12, 1}, {16, 1}};

// Rounds down where plain division truncates toward zero: -1 / 6 gives -1, so positions left of
// the picture stay negative.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

SZoom Reduced(SZoom zoom) {
    const int64_t g = std::gcd(zoom.num, zoom.den);
    return g > 1 ? SZoom{zoom.num / g, zoom.den / g} : zoom;
}

SZoom ZoomInStep(SZoom zoom) {
    for (const SZoom& s : Steps)
        if (zoom < s) return s;
    return std::end(Steps)[-1];
}

SZoom ZoomOutStep(SZoom zoom) {
    for (auto s = std::rbegin(Steps); s != std::rend(Steps); ++s)
        if (*s < zoom) return *s;
    return Steps[0];
}

SZoom FitZoom(QSize picture, QSize room) {
    if (picture.isEmpty() || room.isEmpty()) return {1, 1};
    // The tighter of the two sides decides.
    SZoom fit = int64_t(room.width()) * picture.height() <= int64_t(room.height()) * picture.width()
                    ? SZoom{room.width(), picture.width()}
                    : SZoom{room.height(), picture.height()};
    const SZoom last = std::end(Steps)[-1];
    return last < fit ? last : Reduced(fit);
}

int64_t ViewLength(int64_t pixels, SZoom zoom) { return std::max<int64_t>(1, pixels * zoom.num / zoom.den); }

// Doubling both sides keeps the half pixel whole: at zoom 3/1, v = 4 gives 9 / 6 = 1.
int64_t PictureAt(int64_t v, SZoom zoom) { return FloorDiv((2 * v + 1) * zoom.den, 2 * zoom.num); }
