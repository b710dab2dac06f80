// ScreenImage, the one way the windows put pixel buffers on screen, against the picture that
// Qt decoded from the bitmap bridge's file image before: the same for every channel count and
// for widths whose bitmap rows are padded. Grey with alpha shows its grey: as the bridge shows the
// grey channel alone.
#include <QImage>

#include "app/screen_image.h"
#include "editor_fixture.h"
#include "imaging/bitmap_handler.h"

using namespace editortest;

TEST(ScreenImage, EqualsTheDecodedBitmapFileImage) {
    struct SCase {
        uint32_t w, h;
        uint8_t channels;
    };
    const std::vector<SCase> cases = {{8, 4, 3}, {5, 3, 3}, {3, 5, 1}, {6, 2, 2}, {7, 7, 4}, {1, 1, 3}, {130, 96, 4}};
    for (const SCase& c : cases) {
        std::unique_ptr<CImage> image(PatternImage(c.w, c.h, c.channels, uint8_t(c.w + c.channels)));
        CImage grey(c.w, c.h, 1);
        for (uint32_t i = 0; i < c.w * c.h; ++i) grey.data[i] = image->data[i * c.channels];
        CIntStream stream;
        ASSERT_TRUE(buildBitmapImage(stream, c.channels == 2 ? grey : *image));
        const QImage decoded =
            QImage::fromData(stream.bytes(), int(stream.bufferLength()), "BMP").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(ScreenImage(*image), decoded) << c.w << " x " << c.h << " x " << int(c.channels);
    }
    EXPECT_TRUE(ScreenImage(CImage()).isNull());
}
