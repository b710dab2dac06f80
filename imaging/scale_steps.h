#pragma once
// Power-of-two size steps of a pixel buffer: halving by averaging and doubling with linear
// in-between values. Channels and the normal-map flag never change.
//
// A normal map with exactly three channels averages its decoded vectors and renormalises them
// (halve, halveWidth, halveHeight, doubleWidth, doubleHeight); any other image averages bytes,
// truncating. doubleSize (the viewer's zoom) averages bytes for every image.
#include "model/image.h"

// Both sides halved by 2 x 2 averaging; false and no change when either side is odd.
bool halve(CImage& image);
// Pairs of columns averaged; false and no change when the width is odd.
bool halveWidth(CImage& image);
// Pairs of rows averaged; false and no change when the height is odd.
bool halveHeight(CImage& image);

// Both sides doubled; new pixels between old ones are means of their neighbours, the last
// column and row repeat. A 0-sized image only has its sides doubled.
void doubleSize(CImage& image);
// Width doubled: old columns at even positions, means in between, the last column repeated.
// Nothing for width 0 (or a width too large to double).
void doubleWidth(CImage& image);
// Height doubled like doubleWidth, on rows.
void doubleHeight(CImage& image);
