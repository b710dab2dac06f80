#include "imaging/cube_neighbours.h"

const SCubeNeighbour cubeNeighbours[6][4] = {
    //  x-      y-      x+      y+
    {{4, 0}, {2, 3}, {5, 0}, {3, 1}},  // face 0
    {{5, 0}, {2, 1}, {4, 0}, {3, 3}},  // face 1
    {{1, 3}, {5, 2}, {0, 1}, {4, 0}},  // face 2
    {{1, 1}, {4, 0}, {0, 3}, {5, 2}},  // face 3
    {{1, 0}, {2, 0}, {0, 0}, {3, 0}},  // face 4
    {{0, 0}, {2, 2}, {1, 0}, {3, 2}},  // face 5
};
