/*
 * Converts between six square face images in slot order and one picture that holds them as a cross
 * or a strip. Splitting recognises the layout from the picture's proportions, while assembling is
 * told which one to use. Both take each slot's place from CubeLayoutCell and move the pixels with
 * CopyCell, so what one writes the other reads back from the same cells. Cell rows count from the
 * bottom, as the image rows do. A failure yields an empty list or null, with the cause in reason.
 */
#include "imaging/cube_layout.h"

#include <algorithm>
#include <cstring>

namespace {

// The direction in each row of the vertical cross, from its top, for the middle column; the
// middle row also holds -X left and +X right.
//   row 3: +Y   row 2: -X +Z +X   row 1: -Y   row 0: -Z (turned)
constexpr SCubeCell VerticalCrossCell[6] = {
    // slots: +X, -X, -Y, +Y, +Z, -Z
    {2, 2, false}, {0, 2, false}, {1, 1, false}, {1, 3, false}, {1, 2, false}, {1, 0, true},
};

// Copies a side x side square between a face and a cell of the picture, turning it by half a
// turn when asked. `toFace` picks the direction (both buffers hand out writable pixels).
void CopyCell(const CImage& picture, const CImage& face, const SCubeCell& cell, bool toFace) {
    const uint32_t side = face.width;
    // This many bytes are copied per pixel on both sides, so picture and face must have equal
    // channel counts. Splitting creates its faces that way, and assembling widens them beforehand.
    const uint32_t n = face.channels;
    const uint32_t x0 = cell.column * side, y0 = cell.row * side;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            // Mirroring both axes is a half turn: with side 4, cell pixel (0, 0) pairs with face
            // pixel (3, 3). A half turn undoes itself, so the same mapping serves both copy
            // directions.
            const uint32_t fx = cell.turned ? side - 1 - x : x;
            const uint32_t fy = cell.turned ? side - 1 - y : y;
            uint8_t* p = picture.pixel(x0 + x, y0 + y);
            uint8_t* f = face.pixel(fx, fy);
            if (toFace)
                std::memcpy(f, p, n);
            else
                std::memcpy(p, f, n);
        }
}

}  // namespace

uint32_t CubeLayoutColumns(CubeLayout layout) {
    switch (layout) {
    case CubeLayout::HorizontalCross: return 4;
    case CubeLayout::VerticalCross: return 3;
    case CubeLayout::HorizontalStrip: return 6;
    case CubeLayout::VerticalStrip: return 1;
    }
    return 0;
}

uint32_t CubeLayoutRows(CubeLayout layout) {
    switch (layout) {
    case CubeLayout::HorizontalCross: return 3;
    case CubeLayout::VerticalCross: return 4;
    case CubeLayout::HorizontalStrip: return 1;
    case CubeLayout::VerticalStrip: return 6;
    }
    return 0;
}

SCubeCell CubeLayoutCell(CubeLayout layout, uint8_t slot) {
    // The crosses are looked up by slot, the strips by direction. Slot 3 holds +Y, direction 2, so
    // it is the third cell of a horizontal strip. The slot must be below 6, since it indexes
    // six-entry tables.
    const CubeDirection direction = CubeSlotDirection(slot);
    switch (layout) {
    case CubeLayout::HorizontalCross: return {uint32_t(CubeCrossCell[slot][0]), uint32_t(CubeCrossCell[slot][1]), false};
    case CubeLayout::VerticalCross: return VerticalCrossCell[slot];
    // Strips list the directions in their own order, +X first: left to right, top to bottom.
    case CubeLayout::HorizontalStrip: return {direction, 0, false};
    // Rows count from the bottom, so +X (0) goes to row 5, at the top, and -Z (5) to row 0.
    case CubeLayout::VerticalStrip: return {0, 5u - direction, false};
    }
    return {0, 0, false};
}

const char* CubeLayoutName(CubeLayout layout) {
    switch (layout) {
    case CubeLayout::HorizontalCross: return "horizontal cross";
    case CubeLayout::VerticalCross: return "vertical cross";
    case CubeLayout::HorizontalStrip: return "horizontal strip";
    case CubeLayout::VerticalStrip: return "vertical strip";
    }
    return "";
}

bool CubeLayoutOfSize(uint32_t width, uint32_t height, CubeLayout& layout, uint32_t& side, std::string& reason) {
    const uint64_t w = width, h = height;
    for (CubeLayout candidate : {CubeLayout::HorizontalCross, CubeLayout::VerticalCross, CubeLayout::HorizontalStrip,
                                 CubeLayout::VerticalStrip}) {
        // Cross-multiplying in 64 bits compares the proportions without rounding or overflow: 1024
        // x 768 gives 3072 on both sides for the horizontal cross, so side is 256. Zero width is
        // refused separately because 0 x 0 would fit every ratio.
        const uint64_t columns = CubeLayoutColumns(candidate), rows = CubeLayoutRows(candidate);
        // w : h = columns : rows with whole cells.
        if (w == 0 || w * rows != h * columns || w % columns != 0) continue;
        layout = candidate;
        side = uint32_t(w / columns);
        return true;
    }
    reason = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
             ": a cube map in one picture is a horizontal cross (4:3), a vertical cross (3:4), a horizontal strip "
             "(6:1) or a vertical strip (1:6)";
    return false;
}

std::vector<std::unique_ptr<CImage>> SplitCubePicture(const CImage& picture, std::string& reason) {
    std::vector<std::unique_ptr<CImage>> faces;
    CubeLayout layout;
    uint32_t side = 0;
    // layout and side are set only when this succeeds; on failure reason is already filled in.
    if (!CubeLayoutOfSize(picture.width, picture.height, layout, side, reason)) return faces;
    if (!picture.data) {
        reason = "the picture has no pixels";
        return faces;
    }
    for (uint8_t slot = 0; slot < 6; ++slot) {
        auto face = std::make_unique<CImage>(side, side, picture.channels);
        CopyCell(picture, *face, CubeLayoutCell(layout, slot), true);
        faces.push_back(std::move(face));
    }
    return faces;
}

std::unique_ptr<CImage> AssembleCubePicture(const CImage* const faces[6], CubeLayout layout, std::string& reason) {
    uint8_t channels = 0;
    for (int i = 0; i < 6; ++i) {
        // Face 0 passes this test before any other face is compared with it, so reading faces[0]
        // below is valid.
        if (!faces[i] || !faces[i]->data) {
            reason = "face " + std::to_string(i) + " has no pixels";
            return nullptr;
        }
        if (faces[i]->width != faces[0]->width || faces[i]->height != faces[0]->height) {
            reason = "the faces differ in size (face 0 is " + std::to_string(faces[0]->width) + " x " +
                     std::to_string(faces[0]->height) + ", face " + std::to_string(i) + " " +
                     std::to_string(faces[i]->width) + " x " + std::to_string(faces[i]->height) + ")";
            return nullptr;
        }
        // The picture takes the largest channel count among the faces, so one RGBA face makes the
        // whole picture RGBA.
        channels = std::max(channels, faces[i]->channels);
    }
    if (faces[0]->width != faces[0]->height) {
        reason = "the faces are not square (" + std::to_string(faces[0]->width) + " x " +
                 std::to_string(faces[0]->height) + ")";
        return nullptr;
    }
    const uint32_t side = faces[0]->width;
    auto picture = std::make_unique<CImage>(side * CubeLayoutColumns(layout), side * CubeLayoutRows(layout), channels);
    // A cross uses 6 of its 12 cells; the rest keep these zeros.
    std::memset(picture->data, 0, size_t(picture->byteSize()));
    for (uint8_t slot = 0; slot < 6; ++slot) {
        const CImage* face = faces[slot];
        // Declared outside the branch so that the widened copy lives until CopyCell has read it.
        // Working on a clone leaves the caller's face unchanged.
        std::unique_ptr<CImage> widened;
        if (face->channels != channels) {
            widened.reset(face->clone());
            // Grey (with or without alpha) becomes grey colour first; missing alpha is opaque.
            if (channels >= 3 && widened->channels <= 2) {
                // Alpha is set aside before the cut to one channel drops it, so that only the grey
                // is replicated: (90, 40) becomes 90, then (90, 90, 90), then (90, 90, 90, 40).
                const bool alpha = widened->channels == 2;
                std::unique_ptr<CImage> a(alpha ? widened->extractChannels(1, 1) : nullptr);
                widened->setChannelCount(1, FillLeave);
                widened->setChannelCount(3, FillReplicate);
                if (a) widened->attachAlpha(*a);
            }
            // Brings every widened face to the picture's count, which also drops the alpha just
            // attached when the picture has only three channels.
            widened->setChannelCount(channels, FillFull);
            face = widened.get();
        }
        CopyCell(*picture, *face, CubeLayoutCell(layout, slot), false);
    }
    return picture;
}
