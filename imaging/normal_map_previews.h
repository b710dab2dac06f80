#pragma once
// The pictures of the normal-map editor, worked out without any windowing: the face on a
// checkerboard ("Resource"), the lit normals or grey heights ("Visualization") and the oblique
// relief of the height field ("MapEmulation"). The editor turns them into bitmaps.
#include <cstdint>

#include "imaging/height_field.h"
#include "model/image.h"

// Sizes of the editor's previews.
constexpr uint32_t PreviewSide = 128;   // preview, normal preview, resource and visualization
constexpr uint32_t ReliefSide = 256;    // the face as the relief samples it
constexpr uint32_t ReliefWidth = 280;   // the relief picture
constexpr uint32_t ReliefHeight = 130;

// `preview` (128 x 128) laid on a 128 x 128 three-channel checkerboard of 16-pixel squares, grey
// 191 where exactly one of x mod 32 < 16 and y mod 32 < 16 holds and white elsewhere; a
// four-channel preview is blended over the board by its alpha, and grey with alpha (two channels,
// no normal map) as grey by its alpha.
void makeResourceImage(const CImage& preview, CImage& out);

// The grey "Visualization" picture, 128 x 128 x 3. Normal-map mode: light . n for the normals of
// `normalPreview` (0 for a zero vector, negative values 0); height-map mode: the height of
// `preview` / 64. Values above 1 give white. False (nothing drawn) when `normalPreview` is not
// 128 x 128 with three channels, or in height-map mode `preview` is not 128 x 128.
bool renderBumpImage(const CImage& normalPreview, const CImage& preview, const SFloat3& light, CImage& out,
                     const SNormalMapParameters& parameters = normalMapParameters);

// The "MapEmulation" picture (280 x 130 x 3): the height field of `relief` (256 x 256) seen
// obliquely from the front, back rows first, each column of the field drawn as a vertical run
// shaded by the normals of `normalPreview` (128 x 128) under `light`. The output rows are shared
// out to `workers` threads; every pixel still receives its writes in drawing order, so the
// picture does not depend on the number of workers. False (out left black) when the inputs have
// other sizes.
bool renderReliefImage(const CImage& relief, const CImage& normalPreview, const SFloat3& light, CImage& out,
                       uint32_t workers = 1, const SNormalMapParameters& parameters = normalMapParameters);
