#pragma once
// The height field that "Create NormalMap" and "Create HeightMap" read out of a face's colour
// channels, and its slopes. The parameters are program-wide (the normal-map editor sets them
// from its controls); every function also takes them explicitly, so that the command-line tool
// and the tests can work with their own set.
//
// Cube maps: on a texture of six faces a slope at a face's border takes the height beyond the
// edge from the adjacent face (imaging/cube_neighbours.h), so the normal map has no seams.
#include <cstdint>

#include "model/texture.h"
#include "imaging/cube_neighbours.h"
#include "model/image.h"

// How the included channels combine into one height (the order of the editor's radio items).
enum ResolveMode : uint8_t {
    ResolveRadial = 0,   // root mean square of the included channels
    ResolveHighest = 1,  // the largest included channel
    ResolveMultiply = 2, // the product of the included channels
};

struct SNormalMapParameters {
    static constexpr uint16_t AllFaces = 256;
    // Heights of "Create HeightMap" are capped here; the stored byte maps this to 255.
    static constexpr float HeightCap = 64.0f;

    bool normalMode = true;              // true: normal map; false: height map
    uint8_t resolveMode = ResolveRadial;
    bool include[255];                   // per channel index: does it take part
    float heightScale = 20.0f;           // multiplies the combined value
    // Normal maps in the DirectX convention: the green channel points down the picture instead
    // of up (see FlipNormalByte). Off gives the OpenGL convention, the maps as always made.
    bool invertY = false;
    CTexture* editTexture = nullptr;     // the texture being processed (not owned)
    uint16_t editFace = AllFaces;        // the face index, or AllFaces
    SFloat3 light{1.0f, 1.0f, 1.0f};     // the editor previews' light direction

    SNormalMapParameters();
};

// The program-wide parameters, used when a call does not name its own.
extern SNormalMapParameters normalMapParameters;

// Height of pixel (x, y): the included channels (byte / 255) combined by the resolve mode, times
// the height scale, capped at HeightCap in height-map mode. "radial" over no included channel
// present in the image is 0.
float heightAt(const CImage& image, uint32_t x, uint32_t y,
               const SNormalMapParameters& parameters = normalMapParameters);

// Height in face `entry.face` of the edited texture (at its full size) at edge coordinates
// (u, v) in -1..1, after `entry.turns` quarter turns (u, v) -> (-v, u). 0 when that face does not
// exist or has no pixels.
float neighbourHeight(SCubeNeighbour entry, float u, float v,
                      const SNormalMapParameters& parameters = normalMapParameters);

// Slope of the height field of `image` at (x, y) along axis 0 (x) or 1 (y): the mean of the
// backward and forward differences. At a border the missing side comes from the adjacent cube
// face when `borderSensitive` is set, the edited texture is a cube map (six faces) and `face`
// is 0..5; otherwise the difference is one-sided. An image one pixel long along the axis with no
// neighbour has slope 0.
float gradientAt(const CImage& image, uint32_t face, uint32_t axis, uint32_t x, uint32_t y,
                 bool borderSensitive, const SNormalMapParameters& parameters = normalMapParameters);
