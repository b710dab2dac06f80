#pragma once
// How a pixel buffer reaches the screen: one conversion pass into a Qt RGB32 image (top row
// first, the bitmap bridge's colours), with no bitmap file in between.
#include <QImage>

class CImage;

// A null QImage when the image has no pixels.
QImage ScreenImage(const CImage& image);
// The same into `into`, whose pixels are reused when it has the size already and shares them
// with no other QImage (a window redrawing the same picture, without a fresh allocation).
void ScreenImageInto(const CImage& image, QImage& into);
