#pragma once
// The six faces of a cube map (a texture of exactly six faces) and where each one sits in the
// viewer's cross. Every reader or writer that turns directions into face slots (DDS cube maps,
// crosses, strips, six named pictures) goes through CubeFaceOrder, so that all of them agree
// with the cross the viewer draws:
//
//              +----+
//              | +Y |                 slot 3
//         +----+----+----+----+
//         | -X | +Z | +X | -Z |  slots 1  4  0  5
//         +----+----+----+----+
//              | -Y |                 slot 2
//              +----+
//
// Faces are stored as they appear in that cross, with no turn: the cross's +Y cell shows the +Y
// face upright, and so on. A direction's picture is taken as it is and put in its slot.
#include <cstdint>

// Directions in the order DDS files (and OpenGL's cube-map targets) list them.
enum CubeDirection : uint8_t {
    CubePosX = 0,
    CubeNegX = 1,
    CubePosY = 2,
    CubeNegY = 3,
    CubePosZ = 4,
    CubeNegZ = 5,
};

// CubeFaceOrder[direction]: the texture's face slot that holds that direction.
constexpr uint8_t CubeFaceOrder[6] = {0, 1, 3, 2, 4, 5};

// The direction a face slot holds (the inverse of CubeFaceOrder).
constexpr CubeDirection CubeSlotDirection(uint8_t slot) {
    for (uint8_t d = 0; d < 6; ++d)
        if (CubeFaceOrder[d] == slot) return CubeDirection(d);
    return CubePosX;
}

// The cross cell of each face slot: (column, row counted from the bottom) in a 4 x 3 grid.
constexpr int CubeCrossCell[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
