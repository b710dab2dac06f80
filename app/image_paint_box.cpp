/*
 * Keeps what the widget shows in an off-screen picture, so a repaint only copies it. A resize
 * rebuilds that picture and has it drawn anew, while the drawing routines change its pixels and
 * then ask for a repaint. Mouse events are passed on to whichever callbacks are set.
 */
#include "app/image_paint_box.h"

#include <QMouseEvent>
#include <QPainter>


CImagePaintBox::CImagePaintBox(QWidget* parent) : QWidget(parent) {
    // The canvas covers the widget, so Qt need not erase the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CImagePaintBox::setCanvasSize(int w, int h) {
    // An unchanged size keeps what is already drawn.
    if (canvas.width() == w && canvas.height() == h) return;
    canvas = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    canvas.fill(palette().color(QPalette::Window));
    if (onPaint) onPaint();
    update();
}

void CImagePaintBox::drawImage(const QImage& bitmap) {
    if (bitmap.isNull() || canvas.isNull()) return;
    QPainter painter(&canvas);
    painter.drawImage(0, 0, bitmap);
    update();
}

void CImagePaintBox::xorHorizontalLine(int y, int x0, int x1) {
    if (y < 0 || y >= canvas.height()) return;
    // Clipped to the canvas: at a width of 100, -5 to 200 inverts pixels 0 to 99, and an empty
    // range inverts nothing.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, canvas.width());
    auto* row = reinterpret_cast<QRgb*>(canvas.scanLine(y));
    // White in exclusive-or mode: every colour bit flips, the (opaque) alpha stays.
    for (int x = x0; x < x1; ++x) row[x] ^= 0x00FFFFFFu;
    update();
}

void CImagePaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, canvas);
}

void CImagePaintBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setCanvasSize(width(), height());
}

void CImagePaintBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onMouseDown)
        onMouseDown(int(event->position().x()), int(event->position().y()));
}

void CImagePaintBox::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove) onMouseMove(int(event->position().x()), int(event->position().y()));
}

void CImagePaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onMouseUp)
        onMouseUp(int(event->position().x()), int(event->position().y()));
}
