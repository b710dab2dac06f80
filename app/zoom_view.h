#pragma once
// A paint box that shows its picture enlarged by a zoom, pixel for pixel (nearest neighbour),
// and passes the mouse on in its own (view) coordinates. Only the exposed part is drawn, so a
// picture zoomed far beyond the screen costs no more than the window it is seen through. Each
// view pixel shows the picture pixel PictureAt gives, the very mapping the mouse handlers use.
// The window keeps drawing into `picture` (the exclusive-or marks) and calls update().
#include "app/picture_box.h"

#include "app/zoom.h"

// `picture` is RGB32; the mouse goes out as the paint box passes it.
class CZoomView : public CPictureBox {
    Q_OBJECT
public:
    explicit CZoomView(QWidget* parent = nullptr);
    SZoom zoom;  // of `picture` on screen; the widget is sized to it by its window

protected:
    void paintEvent(QPaintEvent* event) override;
};
