#pragma once
// Adjacency of the six faces of a cube map (a texture with exactly six faces, numbered 0..5).
// For each face and side: the face beyond that edge and how many quarter turns carry this face's
// edge coordinates into that face's frame. Side XMinus lies beyond column 0, XPlus beyond the
// last column, YMinus below row 0, YPlus above the last row.
#include <cstdint>

struct SCubeNeighbour {
    uint8_t face;
    uint8_t turns;
};

enum CubeSide : uint8_t { XMinus = 0, YMinus = 1, XPlus = 2, YPlus = 3 };

// cubeNeighbours[face][side]: six records of four (face, turns) pairs, in the side order above.
extern const SCubeNeighbour cubeNeighbours[6][4];
