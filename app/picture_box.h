#pragma once
// A paint box that shows a picture its window renders (top-left, unscaled) and passes the mouse
// to that window as view coordinates. The window keeps drawing into `picture` (for example the
// exclusive-or marks that a second draw removes) and calls update().
#include <QImage>
#include <QWidget>
#include <functional>

class CPictureBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QImage picture;
    std::function<void(int, int)> mouseDown, mouseMove, mouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
