// Cube maps as one picture: where each face sits in the four layouts, the split and the assembly
// undoing each other, the shapes refused and faces that cannot share a picture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/cube_layout.h"

namespace {

// A layout added to the enum has to be added here too, or the round trip below will not cover it.
constexpr CubeLayout AllLayouts[] = {CubeLayout::HorizontalCross, CubeLayout::VerticalCross,
                                     CubeLayout::HorizontalStrip, CubeLayout::VerticalStrip};

// Six faces whose every byte tells its slot, position and channel apart.
std::vector<std::unique_ptr<CImage>> DistinctFaces(uint32_t side, uint8_t channels) {
    std::vector<std::unique_ptr<CImage>> faces;
    for (uint32_t slot = 0; slot < 6; ++slot) {
        auto face = std::make_unique<CImage>(side, side, channels);
        // The cast wraps at 256. Steps of 3 repeat only after 256 bytes and the largest face used
        // here has 5 x 5 x 4 = 100, so no two bytes of one face are equal. The first bytes of
        // slots 0, 1 and 2 are 1, 38 and 75.
        for (uint64_t i = 0; i < face->byteSize(); ++i) face->data[i] = uint8_t(1 + slot * 37 + i * 3);
        faces.push_back(std::move(face));
    }
    return faces;
}

// The pointers are borrowed from faces, which must stay alive during the call. A refusal is
// recorded as a failure and null is returned, so callers assert on the picture before they use it.
std::unique_ptr<CImage> Assemble(const std::vector<std::unique_ptr<CImage>>& faces, CubeLayout layout) {
    const CImage* pointers[6];
    for (int i = 0; i < 6; ++i) pointers[i] = faces[i].get();
    std::string reason;
    auto picture = AssembleCubePicture(pointers, layout, reason);
    EXPECT_TRUE(picture) << reason;
    return picture;
}

// The shape is compared first, and && stops there on a difference, so memcmp never reads past the
// end of the smaller image.
bool SamePixels(const CImage& a, const CImage& b) {
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           std::memcmp(a.data, b.data, size_t(a.byteSize())) == 0;
}

TEST(CubeLayout, EveryLayoutSplitsBackIntoTheFacesItWasMadeOf) {
    for (CubeLayout layout : AllLayouts) {
        SCOPED_TRACE(CubeLayoutName(layout));
        const auto faces = DistinctFaces(5, 4);
        const auto picture = Assemble(faces, layout);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 5 * CubeLayoutColumns(layout));
        EXPECT_EQ(picture->height, 5 * CubeLayoutRows(layout));
        std::string reason;
        // The split is given only the picture, not the layout, so it has to find the layout from
        // the width and height.
        const auto split = SplitCubePicture(*picture, reason);
        ASSERT_EQ(split.size(), 6u) << reason;
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(SamePixels(*split[i], *faces[i])) << "slot " << i;
    }
}

// The cells as a person reads each layout, rows counted from the top of the picture.
TEST(CubeLayout, FacesSitWhereEachLayoutPutsTheirDirection) {
    // One cell of the picture and the face expected in it; turned means that the face lies rotated
    // by half a turn.
    struct SPlace {
        CubeDirection direction;
        uint32_t column, rowFromTop;
        bool turned;
    };
    const struct {
        CubeLayout layout;
        std::vector<SPlace> places;
    } cases[] = {
        {CubeLayout::HorizontalCross,
         {{CubePosY, 1, 0, false}, {CubeNegX, 0, 1, false}, {CubePosZ, 1, 1, false}, {CubePosX, 2, 1, false},
          {CubeNegZ, 3, 1, false}, {CubeNegY, 1, 2, false}}},
        {CubeLayout::VerticalCross,
         {{CubePosY, 1, 0, false}, {CubeNegX, 0, 1, false}, {CubePosZ, 1, 1, false}, {CubePosX, 2, 1, false},
          {CubeNegY, 1, 2, false}, {CubeNegZ, 1, 3, true}}},
        {CubeLayout::HorizontalStrip,
         {{CubePosX, 0, 0, false}, {CubeNegX, 1, 0, false}, {CubePosY, 2, 0, false}, {CubeNegY, 3, 0, false},
          {CubePosZ, 4, 0, false}, {CubeNegZ, 5, 0, false}}},
        {CubeLayout::VerticalStrip,
         {{CubePosX, 0, 0, false}, {CubeNegX, 0, 1, false}, {CubePosY, 0, 2, false}, {CubeNegY, 0, 3, false},
          {CubePosZ, 0, 4, false}, {CubeNegZ, 0, 5, false}}},
    };
    const uint32_t side = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(CubeLayoutName(c.layout));
        const auto faces = DistinctFaces(side, 3);
        const auto picture = Assemble(faces, c.layout);
        ASSERT_TRUE(picture);
        const uint32_t rows = CubeLayoutRows(c.layout);
        for (const SPlace& place : c.places) {
            // A direction is not a slot: CubeFaceOrder gives the index into faces that belongs to
            // the direction.
            const CImage& face = *faces[CubeFaceOrder[place.direction]];
            // The table counts rows from the top, while row 0 of a CImage is the bottom one. In
            // the vertical cross of 4 rows, rowFromTop 0 becomes cell row 3, which is pixel rows 9
            // to 11 at side 3.
            const uint32_t bottomRow = rows - 1 - place.rowFromTop;
            for (uint32_t y = 0; y < side; ++y)
                for (uint32_t x = 0; x < side; ++x) {
                    // Half a turn reverses both axes; reversing one alone would give a mirror
                    // image. At side 3 the cell's pixel (0, 0) must then equal the face's pixel
                    // (2, 2).
                    const uint32_t fx = place.turned ? side - 1 - x : x, fy = place.turned ? side - 1 - y : y;
                    EXPECT_EQ(0, std::memcmp(picture->pixel(place.column * side + x, bottomRow * side + y),
                                             face.pixel(fx, fy), 3))
                        << "direction " << int(place.direction) << " at " << x << "," << y;
                }
        }
    }
}

TEST(CubeLayout, TheCellsACrossLeavesEmptyAreTransparentBlack) {
    // Four channels are needed, as the test also checks that alpha is 0 in the empty cells.
    const auto faces = DistinctFaces(2, 4);
    const auto picture = Assemble(faces, CubeLayout::HorizontalCross);
    ASSERT_TRUE(picture);
    // Row from the bottom 0 and 2 hold one face each, in column 1.
    for (uint32_t column : {0u, 2u, 3u})
        for (uint32_t row : {0u, 2u})
            for (uint32_t y = 0; y < 2; ++y)
                for (uint32_t x = 0; x < 2; ++x) {
                    const uint8_t* p = picture->pixel(column * 2 + x, row * 2 + y);
                    // The OR of the four bytes is 0 only if each of them is 0.
                    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << column << "," << row;
                }
}

TEST(CubeLayout, TheShapeDecidesTheLayoutAndOtherShapesAreRefusedWithTheirSize) {
    // A shape is accepted when it divides into square cells of one layout: 400 x 300 is 4 by 3
    // cells of 100. 401 x 300 and 600 x 101 miss a layout by one pixel, and 500 x 300 has square
    // cells but 5 columns. For refused shapes the layout and side are only placeholders and are
    // not compared.
    const struct {
        uint32_t width, height;
        bool accepted;
        CubeLayout layout;
        uint32_t side;
    } cases[] = {
        {400, 300, true, CubeLayout::HorizontalCross, 100}, {300, 400, true, CubeLayout::VerticalCross, 100},
        {600, 100, true, CubeLayout::HorizontalStrip, 100}, {100, 600, true, CubeLayout::VerticalStrip, 100},
        {4, 3, true, CubeLayout::HorizontalCross, 1},       {500, 300, false, {}, 0},
        {401, 300, false, {}, 0},                          {256, 256, false, {}, 0},
        {0, 0, false, {}, 0},                              {600, 101, false, {}, 0},
    };
    for (const auto& c : cases) {
        CubeLayout layout = CubeLayout::VerticalStrip;
        // No accepted case expects a side of 0, so a call that returns true without setting its
        // results is noticed.
        uint32_t side = 0;
        std::string reason;
        EXPECT_EQ(CubeLayoutOfSize(c.width, c.height, layout, side, reason), c.accepted) << c.width << "x" << c.height;
        if (c.accepted) {
            EXPECT_EQ(layout, c.layout) << c.width << "x" << c.height;
            EXPECT_EQ(side, c.side) << c.width << "x" << c.height;
        } else {
            EXPECT_NE(reason.find(std::to_string(c.width) + " x " + std::to_string(c.height)), std::string::npos) << reason;
            EXPECT_NE(reason.find("cross"), std::string::npos) << reason;
            // The split must refuse the same shapes as the size check, including 0 x 0, and must
            // give a reason as well.
            CImage picture(c.width, c.height, 3);
            std::string why;
            EXPECT_TRUE(SplitCubePicture(picture, why).empty());
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(CubeLayout, FacesOfFewerChannelsAreWidenedAndFacesOfOtherSizesRefused) {
    auto faces = DistinctFaces(2, 4);
    // Slots 2 and 4 get 3 channels and 1 channel while the others keep 4. The picture must take
    // the largest count, so both faces are widened: a missing alpha becomes 255 and a single grey
    // is repeated in all three colours.
    faces[2] = std::make_unique<CImage>(2, 2, 3);
    std::memset(faces[2]->data, 9, size_t(faces[2]->byteSize()));
    faces[4] = std::make_unique<CImage>(2, 2, 1);
    std::memset(faces[4]->data, 70, size_t(faces[4]->byteSize()));
    auto picture = Assemble(faces, CubeLayout::HorizontalStrip);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->channels, 4);
    std::string reason;
    // The faces come back with the picture's 4 channels, not with the counts they went in with.
    const auto split = SplitCubePicture(*picture, reason);
    ASSERT_EQ(split.size(), 6u);
    const uint8_t colour[4] = {9, 9, 9, 255}, grey[4] = {70, 70, 70, 255};
    EXPECT_EQ(0, std::memcmp(split[2]->pixel(1, 1), colour, 4));
    EXPECT_EQ(0, std::memcmp(split[4]->pixel(0, 1), grey, 4));

    // The narrower faces were accepted above, so the size of this one is the only new ground for a
    // refusal.
    faces[5] = std::make_unique<CImage>(4, 4, 4);
    const CImage* pointers[6];
    for (int i = 0; i < 6; ++i) pointers[i] = faces[i].get();
    EXPECT_FALSE(AssembleCubePicture(pointers, CubeLayout::HorizontalCross, reason));
    EXPECT_NE(reason.find("differ in size"), std::string::npos) << reason;
}

}  // namespace
