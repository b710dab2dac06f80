#include "app/screen_image.h"

#include "imaging/screen_pixels.h"
#include "model/image.h"

QImage ScreenImage(const CImage& image) {
    if (!image.data || image.width == 0 || image.height == 0 || image.channels == 0) return QImage();
    if (image.width > uint32_t(INT32_MAX / 4) || image.height > uint32_t(INT32_MAX)) return QImage();
    QImage shown(int(image.width), int(image.height), QImage::Format_RGB32);
    if (shown.isNull()) return shown;  // no memory for it
    ScreenPixels(image, reinterpret_cast<uint32_t*>(shown.bits()), size_t(shown.bytesPerLine()) / 4);
    return shown;
}
