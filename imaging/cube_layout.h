#pragma once
// One picture holding the six faces of a cube map, in one of four layouts, and the split of such
// a picture into faces and back. Cells are square; the layout follows from the picture's shape:
//
//   horizontal cross 4:3      vertical cross 3:4      horizontal strip 6:1   vertical strip 1:6
//        +Y                        +Y                  +X -X +Y -Y +Z -Z      +X (top)
//     -X +Z +X -Z               -X +Z +X                                      -X
//        -Y                        -Y                                         +Y  ... -Z (bottom)
//                                  -Z (turned 180)
//
// The horizontal cross is the viewer's (imaging/cube_faces.h). In the vertical cross the -Z face
// hangs below -Y, folded down from the back, so it stands upside down there: it is turned by
// half a turn on the way in and out. Every other cell holds its face as it is. Cells the layout
// leaves empty are black, transparent when the picture has alpha.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/cube_faces.h"
#include "model/image.h"

enum class CubeLayout : uint8_t { HorizontalCross, VerticalCross, HorizontalStrip, VerticalStrip };

struct SCubeCell {
    uint32_t column;
    uint32_t row;  // counted from the bottom, as a buffer's rows are
    bool turned;   // the face stands upside down in this cell
};

// The grid of a layout in cells.
uint32_t CubeLayoutColumns(CubeLayout layout);
uint32_t CubeLayoutRows(CubeLayout layout);
// Where face slot `slot` (0..5, see CubeFaceOrder) sits in `layout`.
SCubeCell CubeLayoutCell(CubeLayout layout, uint8_t slot);
// "horizontal cross", ...
const char* CubeLayoutName(CubeLayout layout);

// The layout a picture of width x height has, and the side of its cells. False, with the reason
// for a refusal, when the shape is none of the four.
bool CubeLayoutOfSize(uint32_t width, uint32_t height, CubeLayout& layout, uint32_t& side, std::string& reason);

// The six faces of `picture`, in slot order, each with the picture's channels. Empty, with the
// reason, when the picture is no cube-map layout.
std::vector<std::unique_ptr<CImage>> SplitCubePicture(const CImage& picture, std::string& reason);

// The picture of `faces` (six, in slot order) in `layout`. The faces must share one size; the
// picture has the most channels among them (a face without alpha among faces with it is
// opaque; grey faces among colour ones become grey colour). Null, with the reason, when the
// faces cannot share one picture.
std::unique_ptr<CImage> AssembleCubePicture(const CImage* const faces[6], CubeLayout layout, std::string& reason);
