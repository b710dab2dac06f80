// Screen pixels against the bitmap bridge: the same colours, rows turned top first; grey with
// alpha shows grey.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "imaging/bitmap_handler.h"
#include "imaging/screen_pixels.h"

using namespace imgproc_test;

TEST(ScreenPixels, SameColoursAsTheBitmapBridgeTopRowFirst) {
    struct SCase {
        uint32_t w, h;
        uint8_t channels;
        bool normal = false;
    };
    // Odd widths (rows of the bitmap padded), every channel count, and one large enough to be
    // split over several threads. Two channels of a normal map keep the bridge's layout.
    const std::vector<SCase> cases = {{5, 3, 3},       {2, 7, 1}, {3, 2, 2, true}, {6, 5, 4},
                                      {1, 1, 3},       {700, 600, 3}, {3, 2, 2}, {600, 700, 2}};
    for (const SCase& c : cases) {
        auto image = Random(c.w, c.h, c.channels, c.w * 31 + c.channels);
        image->normalMap = c.normal;
        const bool greyAlpha = c.channels == 2 && !c.normal;
        CIntStream stream;
        ASSERT_TRUE(buildBitmapImage(stream, *image));
        const uint8_t* bmp = stream.bytes() + 54;
        const uint32_t rowBytes = (3 * c.w + 3) & ~3u;
        const size_t stride = c.w + 3;  // wider than the image: the gap stays untouched
        std::vector<uint32_t> out(stride * c.h, 0x12345678u);
        ScreenPixels(*image, out.data(), stride);
        int wrong = 0;
        for (uint32_t r = 0; r < c.h; ++r) {
            // Bitmap rows are stored bottom first: screen row r is bitmap row h - 1 - r.
            const uint8_t* b = bmp + size_t(c.h - 1 - r) * rowBytes;
            for (uint32_t x = 0; x < c.w; ++x) {
                uint32_t want = 0xFF000000u | uint32_t(b[3 * x + 2]) << 16 | uint32_t(b[3 * x + 1]) << 8 | b[3 * x];
                if (greyAlpha) want = 0xFF000000u | 0x010101u * image->pixel(x, c.h - 1 - r)[0];
                if (out[r * stride + x] != want && ++wrong <= 3)
                    ADD_FAILURE() << c.w << " x " << c.h << " x " << int(c.channels) << " at (" << x << ", " << r << ")";
            }
            for (size_t x = c.w; x < stride; ++x) EXPECT_EQ(out[r * stride + x], 0x12345678u);
        }
    }
}
