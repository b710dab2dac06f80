#pragma once
// A paint box: a widget that shows its own backing picture. Routines draw into `canvas` and the
// widget shows it; whenever the canvas has to be made anew (the widget got its size, or a new
// one) it is cleared and `onPaint` draws it again. Mouse presses, moves and releases arrive as
// widget coordinates.
#include <QImage>
#include <QWidget>
#include <functional>

class CImagePaintBox : public QWidget {
    Q_OBJECT
public:
    explicit CImagePaintBox(QWidget* parent = nullptr);

    QImage canvas;  // opaque RGB32, the widget's size
    std::function<void()> onPaint;
    std::function<void(int x, int y)> onMouseDown, onMouseMove, onMouseUp;

    // Sizes the canvas as a paint box of w x h, without waiting for a layout (the window sizes the
    // box itself when it is shown).
    void setCanvasSize(int w, int h);
    // Draws a picture (ScreenImage of a pixel buffer) at the top-left corner.
    void drawImage(const QImage& bitmap);
    // Inverts the colour of the pixels (x0..x1 - 1, y): drawing the same line twice erases it.
    void xorHorizontalLine(int y, int x0, int x1);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
