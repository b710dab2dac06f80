#pragma once
// How a pixel buffer reaches the screen: one conversion pass into a Qt RGB32 image (top row
// first, the bitmap bridge's colours), with no bitmap file in between.
#include <QImage>

class CImage;

// A null QImage when the image has no pixels.
QImage ScreenImage(const CImage& image);
