#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/height_field.h"
#include "imaging/normal_map.h"
#include "imaging/normal_map_previews.h"
#include "imaging/resample.h"
#include "imaging/thumbnail.h"

namespace {

void Fill(CImage& image, uint32_t w, uint32_t h, uint8_t channels, uint8_t value) {
    image.allocate(w, h, channels);
    std::memset(image.data, value, image.byteSize());
}

TEST(NormalMapPreviews, ResourceShowsTheBoardThroughAlphaOnly) {
    CImage preview, out;
    Fill(preview, 128, 128, 4, 0);  // fully transparent
    makeResourceImage(preview, out);
    ASSERT_EQ(out.width, 128u);
    ASSERT_EQ(out.channels, 3);
    struct Case {
        uint32_t x, y;
        uint8_t grey;
    };
    for (const Case& c : {Case{0, 0, 255}, Case{15, 15, 255}, Case{16, 0, 191}, Case{0, 16, 191}, Case{31, 0, 191},
                          Case{16, 16, 255}, Case{32, 0, 255}, Case{127, 100, 191}, Case{127, 112, 255}}) {
        const uint8_t* p = out.pixel(c.x, c.y);
        EXPECT_EQ(p[0], c.grey) << c.x << "," << c.y;
        EXPECT_EQ(p[2], c.grey);
    }
    // An opaque face and a grey one cover the board.
    Fill(preview, 128, 128, 4, 255);
    preview.pixel(16, 0)[0] = 9;
    makeResourceImage(preview, out);
    EXPECT_EQ(out.pixel(16, 0)[0], 9);
    EXPECT_EQ(out.pixel(16, 0)[1], 255);
    Fill(preview, 128, 128, 1, 7);
    makeResourceImage(preview, out);
    EXPECT_EQ(out.pixel(16, 0)[1], 7);
}

TEST(NormalMapPreviews, TwoChannelsShowAsGreyAndAlphaOrAsTheXAndYOfANormalMap) {
    // One pixel of x 200 and y 50 on a 16-pixel thumbnail and in the editor's face view:
    // a normal map shows red x, green y, blue x and covers the board; a grey face with alpha
    // shows grey 200 blended over the board at alpha 50.
    for (const bool normal : {true, false}) {
        CImage face;
        Fill(face, 16, 16, 2, 0);
        for (uint64_t i = 0; i < face.byteSize(); i += 2) face.data[i] = 200, face.data[i + 1] = 50;
        face.normalMap = normal;
        CImage thumbnail, resource, preview;
        ASSERT_TRUE(DrawThumbnail({&face}, 16, thumbnail));
        preview.assign(face);
        stepTowards(preview, PreviewSide, PreviewSide);
        makeResourceImage(preview, resource);
        for (const CImage* shown : {&thumbnail, &resource}) {
            const uint8_t* p = shown->pixel(0, 0);  // a light square of the board, 255 under the face
            if (normal) {
                EXPECT_EQ(std::vector<int>(p, p + 3), std::vector<int>({200, 50, 200})) << shown->width;
            } else {
                const int blended = (200 * 50 + 255 * 205) / 255;
                EXPECT_NEAR(p[0], blended, 1) << shown->width;
                EXPECT_EQ(p[0], p[1]);
                EXPECT_EQ(p[1], p[2]);
            }
        }
    }
}

TEST(NormalMapPreviews, VisualizationLightsTheNormals) {
    CImage normals, preview, out;
    Fill(normals, 128, 128, 3, 128);
    for (uint32_t i = 0; i < 128 * 128; ++i) normals.data[3 * i + 2] = 255;  // straight up
    normals.pixel(3, 4)[2] = 128;                                             // zero vector
    normals.pixel(5, 6)[2] = 0;                                               // facing away
    SFloat3 light{1, 1, 1};
    light.normalize();
    SNormalMapParameters p;
    ASSERT_TRUE(renderBumpImage(normals, preview, light, out, p));
    EXPECT_EQ(out.pixel(0, 0)[0], 147);  // trunc(255 / sqrt(3))
    EXPECT_EQ(out.pixel(3, 4)[0], 0);
    EXPECT_EQ(out.pixel(5, 6)[0], 0);
    CImage small;
    Fill(small, 64, 64, 3, 128);
    EXPECT_FALSE(renderBumpImage(small, preview, light, out, p));
}

// Zero heights with zero normals: only the front row and the last column are lit.
TEST(NormalMapPreviews, ReliefOfAFlatFieldShowsItsFrontRow) {
    CImage relief, normals, out;
    Fill(relief, 256, 256, 1, 0);
    Fill(normals, 128, 128, 3, 128);
    SNormalMapParameters p;
    ASSERT_TRUE(renderReliefImage(relief, normals, SFloat3{1, 1, 1}, out, 1, p));
    ASSERT_EQ(out.width, 280u);
    ASSERT_EQ(out.height, 130u);
    for (uint32_t x = 0; x < 192; ++x) EXPECT_EQ(out.pixel(x, 0)[0], 76) << x;  // trunc(0.3 x 255)
    // The field ends at column trunc(sqrt(0.4) x 127 + 191) = 271; its neighbour is blended.
    for (uint32_t y = 0; y < 130; ++y) EXPECT_EQ(out.pixel(279, y)[1], 0) << y;
    EXPECT_EQ(out.pixel(100, 60)[0], 0);  // unlit inside
    CImage wrong;
    Fill(wrong, 128, 128, 1, 0);
    EXPECT_FALSE(renderReliefImage(wrong, normals, SFloat3{1, 1, 1}, out, 1, p));
}

// The relief drawn plot by plot, each plot setting its pixel and blending its four neighbours.
void ReferenceRelief(const CImage& relief, const CImage& normals, const SFloat3& light, const SNormalMapParameters& p,
                     CImage& out) {
    out.allocate(280, 130, 3);
    std::memset(out.data, 0, out.byteSize());
    const SFloat3 light2{-light.x, -light.y, 0};
    for (int row = 127; row >= 0; --row)
        for (int q = 0; q < 192; ++q) {
            const uint32_t e0 = q * 256 / 192, e1 = (q + 1) * 256 / 192;
            const float h0 = heightAt(relief, e0, 2 * row, p);
            const float hA = row > 0 ? heightAt(relief, e0, 2 * row - 2, p) : 0;
            const float hB = e1 < 256 ? heightAt(relief, e1, 2 * row, p) : 0;
            const float hC = row > 0 && e1 < 256 ? heightAt(relief, e1, 2 * row - 2, p) : 0;
            const float lo = std::min({hA, hB, hC});
            const SFloat3 n = normals.normalAt(2 * q / 3, row);
            float shade = 0;
            if (n.length() != 0) shade = std::min(1.0f, std::max(0.0f, light.dot(n)) + std::max(0.0f, 0.5f * light2.dot(n)));
            if (q == 191) shade = 0.65f;
            if (row == 0) shade = 0.3f;
            const uint8_t c = SFloat3::truncToByte(shade * 255);
            const uint8_t colour[3] = {c, c, c};
            for (double y = std::trunc(lo - 1.0); y < h0 || y == lo; y += 1) {
                const double X = std::trunc(std::sqrt(0.4) * row + q), Y = std::trunc(std::sqrt(0.4) * row + y);
                if (X < 0 || Y < 0 || X >= 280 || Y >= 130) continue;
                const uint32_t x0 = uint32_t(X), y0 = uint32_t(Y);
                out.setPixel(x0, y0, colour);
                if (x0 > 0) out.blendPixel(x0 - 1, y0, colour, 128);
                if (x0 + 1 < 280) out.blendPixel(x0 + 1, y0, colour, 128);
                if (y0 > 0) out.blendPixel(x0, y0 - 1, colour, 128);
                if (y0 + 1 < 130) out.blendPixel(x0, y0 + 1, colour, 128);
            }
        }
}

// The relief drawn by bands, on any number of workers, is the one drawn plot by plot.
TEST(NormalMapPreviews, ReliefDoesNotDependOnTheWorkers) {
    CImage relief, normals;
    relief.allocate(256, 256, 3);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            uint8_t* px = relief.pixel(x, y);
            px[0] = uint8_t(128 + 120 * std::sin(x * 0.05) * std::cos(y * 0.07));
            px[1] = uint8_t(x ^ y);
            px[2] = uint8_t(y);
        }
    for (float scale : {20.0f, 90.0f, 1323.0f}) {
        SNormalMapParameters p;
        p.heightScale = scale;
        CImage preview;
        preview.assign(relief);
        preview.allocate(128, 128, 3);
        for (uint32_t y = 0; y < 128; ++y)
            for (uint32_t x = 0; x < 128; ++x) std::memcpy(preview.pixel(x, y), relief.pixel(2 * x, 2 * y), 3);
        writeNormalMap(preview, 0, false, normals, p);
        SFloat3 light{1, 1, 1};
        light.normalize();
        CImage one, many;
        ASSERT_TRUE(renderReliefImage(relief, normals, light, one, 1, p));
        if (scale < 100) {  // the plain loop would climb 1323 rows per column
            CImage reference;
            ReferenceRelief(relief, normals, light, p, reference);
            EXPECT_EQ(std::memcmp(one.data, reference.data, one.byteSize()), 0) << scale;
        }
        for (uint32_t workers : {2u, 3u, 7u}) {
            ASSERT_TRUE(renderReliefImage(relief, normals, light, many, workers, p));
            EXPECT_EQ(std::memcmp(one.data, many.data, one.byteSize()), 0) << scale << " " << workers;
        }
        // Something stands above the front row.
        uint32_t lit = 0;
        for (uint32_t i = 0; i < one.byteSize(); ++i) lit += one.data[i] != 0;
        EXPECT_GT(lit, 280u * 3) << scale;
    }
}

}  // namespace
