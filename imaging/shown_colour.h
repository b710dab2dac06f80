#pragma once
// How a face's pixel looks wherever a face is drawn (viewer, render, thumbnails, previews):
// three or four channels are red, green, blue (and alpha); one channel is grey; two channels are
// grey and alpha, as picture imports make them from grey pictures with transparency. A normal
// map of two channels holds the x and y of its normals instead: its stored bytes show as the
// bitmap bridge lays them out (red x, green y, blue x), and the viewer lights it.
#include <cstdint>

#include "model/image.h"

// True when the face's pixels carry an alpha the screen lays over the checkerboard.
inline bool ShowsAlpha(const CImage& image) {
    return image.channels >= 4 || (image.channels == 2 && !image.normalMap);
}

// True when the face is shown as grey from its first channel.
inline bool ShowsGrey(const CImage& image) {
    return image.channels == 1 || (image.channels == 2 && !image.normalMap);
}

// The colour and alpha shown for the pixel at `s` of `image` (alpha 255 where it has none).
inline void ShownRgba(const CImage& image, const uint8_t* s, uint8_t rgba[4]) {
    if (ShowsGrey(image)) {
        rgba[0] = rgba[1] = rgba[2] = s[0];
    } else {
        const uint32_t channels = image.channels;
        for (uint32_t j = 0; j < 3; ++j) rgba[j] = s[j < channels ? j : 0];
    }
    rgba[3] = !ShowsAlpha(image) ? 255 : image.channels >= 4 ? s[3] : s[1];
}
