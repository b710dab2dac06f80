/*
 * Converts a pixel buffer for display by checking its size, readying a 32-bit Qt image and filling
 * it in one pass; the returning form hands the filling form an empty image, so both keep the same
 * checks.
 */
#include "app/screen_image.h"

#include "imaging/screen_pixels.h"
#include "model/image.h"

QImage ScreenImage(const CImage& image) {
    QImage shown;
    ScreenImageInto(image, shown);
    return shown;
}

void ScreenImageInto(const CImage& image, QImage& into) {
    // The width limit keeps four bytes per pixel within an int: 536870911 * 4 is 2147483644.
    if (!image.data || image.width == 0 || image.height == 0 || image.channels == 0 ||
        image.width > uint32_t(INT32_MAX / 4) || image.height > uint32_t(INT32_MAX)) {
        into = QImage();
        return;
    }
    const QSize size(int(image.width), int(image.height));
    if (into.size() != size || into.format() != QImage::Format_RGB32 || !into.isDetached())
        into = QImage(size, QImage::Format_RGB32);
    if (into.isNull()) return;  // no memory for it
    ScreenPixels(image, reinterpret_cast<uint32_t*>(into.bits()), size_t(into.bytesPerLine()) / 4);
}
