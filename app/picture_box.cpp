/*
 * Paints the current picture and turns mouse events into calls to whichever handlers are set.
 */
#include "app/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

void CPictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture);
}

void CPictureBox::mousePressEvent(QMouseEvent* e) {
    // Calling an empty std::function throws, hence the test; toPoint() rounds, so 10.6 becomes 11.
    if (mouseDown) mouseDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void CPictureBox::mouseMoveEvent(QMouseEvent* e) {
    if (mouseMove) mouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}

void CPictureBox::mouseReleaseEvent(QMouseEvent* e) {
    if (mouseUp) mouseUp(e->position().toPoint().x(), e->position().toPoint().y());
}
