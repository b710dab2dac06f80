/*
 * Paints the exposed area in one of three ways: plain background when there is no picture, a
 * direct copy at 1:1, otherwise a tile sampled through PictureAt.
 */
#include "app/zoom_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

// Qt does not erase the background for an opaque widget, so paintEvent has to cover the whole
// exposed area itself.
CZoomView::CZoomView(QWidget* parent) : CPictureBox(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void CZoomView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect area = event->rect().intersected(rect());
    if (picture.isNull() || area.isEmpty()) {
        p.fillRect(area, palette().color(QPalette::Window));
        return;
    }
    // Equality cross-multiplies, so an unreduced 2/2 takes this path too.
    if (zoom == SZoom{1, 1}) {
        // The copy reaches only as far as the picture does, so the background goes down first.
        if (!picture.rect().contains(area)) p.fillRect(area, palette().color(QPalette::Window));
        p.drawImage(area.topLeft(), picture, area);
        return;
    }
    // The exposed area, pixel by pixel: each column and row looked up once.
    QImage tile(area.size(), QImage::Format_RGB32);
    const QRgb background = palette().color(QPalette::Window).rgb();
    std::vector<int> columns(size_t(area.width()));
    for (int x = 0; x < area.width(); ++x) {
        const int64_t c = PictureAt(area.left() + x, zoom);
        // -1 marks a column outside the picture, painted as background below.
        columns[size_t(x)] = c >= 0 && c < picture.width() ? int(c) : -1;
    }
    for (int y = 0; y < area.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(tile.scanLine(y));
        const int64_t r = PictureAt(area.top() + y, zoom);
        if (r < 0 || r >= picture.height()) {
            std::fill(out, out + area.width(), background);
            continue;
        }
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(int(r)));
        for (int x = 0; x < area.width(); ++x) out[x] = columns[size_t(x)] >= 0 ? in[columns[size_t(x)]] : background;
    }
    p.drawImage(area.topLeft(), tile);
}
