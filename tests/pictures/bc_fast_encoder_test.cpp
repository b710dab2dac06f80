// The fast block encoder: its PSNR against the cluster fit's on the kinds of picture the DDS
// benchmark uses (smaller here), BC1's transparent pixels, and partial blocks at the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "imaging/normal_map.h"
#include "imaging/resample.h"
#include "pictures/bc_fast_encoder.h"
#include "pictures/dds_bytes.h"
#include "pictures/dds_reader.h"
#include "pictures/dds_writer.h"
#include "pictures/image_loader.h"
#include "support/plasma.h"

using pictures::Bytes;

namespace {

constexpr uint32_t Side = 256;

// A plasma cloud by midpoint displacement, one per channel.
std::unique_ptr<CImage> Plasma(uint8_t channels) {
    auto image = std::make_unique<CImage>(Side, Side, channels);
    const uint32_t n = Side + 1;
    for (uint8_t c = 0; c < channels; ++c) {
        const std::vector<float> f = testsupport::PlasmaField(Side, 99u + c, false);
        auto at = [&](uint32_t x, uint32_t y) { return f[size_t(y) * n + x]; };
        for (uint32_t y = 0; y < Side; ++y)
            for (uint32_t x = 0; x < Side; ++x) image->pixel(x, y)[c] = uint8_t(std::clamp(at(x, y), 0.0f, 255.0f));
    }
    return image;
}

std::unique_ptr<CImage> Photograph() {
    std::unique_ptr<CImage> image(LoadNewImage(std::string(PELMORA_TEST_DATA) + "/jpeg/pillow/junk_jpeg_header.jpg"));
    if (image) resample(*image, Side, Side);
    return image;
}

std::unique_ptr<CImage> Grey(const CImage& colour) { return testsupport::GreyOf(colour); }

// PSNR of the top level of `face` written in `format` at `quality`, over its first `channels`.
double Psnr(const CImage& face, DdsFormat format, DdsQuality quality, uint8_t channels) {
    SDdsWriteOptions options;
    options.format = format;
    options.quality = quality;
    options.mips = false;
    Bytes file;
    std::string error;
    EXPECT_TRUE(EncodeDds({&face}, options, file, error)) << error;
    CImage decoded;
    EXPECT_TRUE(ReadDdsMemory(file.data(), file.size(), decoded)) << DdsErrorText();
    double sum = 0;
    for (uint32_t y = 0; y < face.height; ++y)
        for (uint32_t x = 0; x < face.width; ++x)
            for (uint8_t c = 0; c < channels; ++c) {
                const int d = int(face.pixel(x, y)[c]) - int(decoded.pixel(x, y)[std::min<int>(c, decoded.channels - 1)]);
                sum += double(d * d);
            }
    const double mse = sum / (double(face.width) * face.height * channels);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

// At most 1 dB below the exhaustive cluster fit on every kind of picture, in every format.
TEST(BcFastEncoder, StaysWithinOneDecibelOfTheClusterFit) {
    const auto plasma = Plasma(3), alpha = Plasma(4);
    const auto photograph = Photograph();
    ASSERT_TRUE(photograph) << ImageLoadErrorText();
    ASSERT_EQ(photograph->channels, 3);
    const auto grey = Grey(*photograph);
    CImage normal;
    writeNormalMap(*photograph, 0, false, normal);
    normal.normalMap = true;
    const struct {
        const char* name;
        const CImage* face;
        DdsFormat format;
        uint8_t channels;
    } cases[] = {
        {"plasma BC1", plasma.get(), DdsFormat::BC1, 3},
        {"photograph BC1", photograph.get(), DdsFormat::BC1, 3},
        {"plasma BC3", plasma.get(), DdsFormat::BC3, 3},
        {"plasma with alpha BC3", alpha.get(), DdsFormat::BC3, 4},
        {"plasma with alpha BC2", alpha.get(), DdsFormat::BC2, 4},
        {"grey photograph BC4", grey.get(), DdsFormat::BC4, 1},
        {"normal map BC5", &normal, DdsFormat::BC5, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double fast = Psnr(*c.face, c.format, DdsQuality::Fast, c.channels);
        const double high = Psnr(*c.face, c.format, DdsQuality::High, c.channels);
        EXPECT_GE(fast, high - 1.0) << "fast " << fast << " dB, cluster fit " << high << " dB";
    }
}

// BC1 gives pixels of alpha below 128 its transparent colour (index 3 of the three-colour mode)
// and keeps the others opaque, as the cluster fit does; a block of none but transparent pixels
// and blocks cut by the face's edge (6 x 6) are encoded too.
TEST(BcFastEncoder, Bc1KeepsTransparentPixelsTransparent) {
    CImage face(6, 6, 4);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            const bool clear = x < 4 && y >= 2 ? true : (x + y) % 3 == 0;
            const uint8_t p[4] = {uint8_t(40 * x), uint8_t(200 - 30 * y), 90, uint8_t(clear ? 20 : 230)};
            face.setPixel(x, y, p);
        }
    SDdsWriteOptions options;
    options.format = DdsFormat::BC1;
    Bytes file;
    std::string error;
    ASSERT_TRUE(EncodeDds({&face}, options, file, error)) << error;
    CImage decoded;
    ASSERT_TRUE(ReadDdsMemory(file.data(), file.size(), decoded)) << DdsErrorText();
    ASSERT_EQ(decoded.channels, 4);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const uint8_t* want = face.pixel(x, y);
            const uint8_t* got = decoded.pixel(x, y);
            if (want[3] < 128) {
                EXPECT_EQ(got[3], 0);
                continue;
            }
            EXPECT_EQ(got[3], 255);
            // Three colours on a line for a block of varied ones: near, not exact.
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 40) << c;
        }
}

// A block of two colours is reproduced exactly when they are 5:6:5 colours, in either order.
TEST(BcFastEncoder, TwoExactColoursComeBackExactly) {
    const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 255, 255, 255};
    for (const uint8_t* first : {a, b}) {
        const uint8_t* other = first == a ? b : a;
        uint8_t rgba[64];
        for (int p = 0; p < 16; ++p) {
            const uint8_t* colour = p % 3 ? first : other;
            std::copy(colour, colour + 4, rgba + 4 * p);
        }
        uint8_t block[8];
        EncodeBlockFast(DdsFormat::BC1, rgba, 0xFFFF, block);
        pictures::SDds header = pictures::FourCCDds("DXT1");
        header.width = header.height = 4;
        const Bytes file = header.build(Bytes(block, block + 8));
        CImage decoded;
        ASSERT_TRUE(ReadDdsMemory(file.data(), file.size(), decoded)) << DdsErrorText();
        ASSERT_EQ(decoded.channels, 3);
        for (int p = 0; p < 16; ++p) {
            const uint8_t* got = decoded.pixel(uint32_t(p % 4), uint32_t(3 - p / 4));
            EXPECT_EQ(Bytes(got, got + 3), Bytes(rgba + 4 * p, rgba + 4 * p + 3)) << p;
        }
    }
}
