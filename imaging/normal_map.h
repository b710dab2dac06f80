#pragma once
// "Create NormalMap" and "Create HeightMap": deriving result images from faces under the
// parameters of imaging/height_field.h. The results collect in an SOutput; the commands copy
// them into faces (the results themselves carry no normal-map flag).
#include <cstdint>

#include "model/texture.h"
#include "imaging/height_field.h"
#include "model/image.h"

// The result store: images are reused from run to run (reallocated in place); count says how
// many the last run filled.
struct SOutput {
    static constexpr uint32_t Capacity = 255;
    CImage images[Capacity];
    uint8_t count = 0;
};

// The program-wide result store of the normal-map editor.
extern SOutput normalMapOutput;

// Appends one result for `face` (its index `faceIndex` in the edited texture, used for the cube
// neighbours): in normal-map mode a three-channel image of the encoded unit vectors
// (-gx, -gy, 1); in height-map mode a one-channel image of trunc(height * 255 / 64), the capped
// height scaled so that 64 gives 255 (heights below 0 give 0). A face that is already a normal
// map, or has no image, yields nothing and uses no slot; so does a full store.
void generateFace(const SFace& face, uint32_t faceIndex, bool borderSensitive,
                  const SNormalMapParameters& parameters = normalMapParameters, SOutput& output = normalMapOutput);

// The normal map of `source` as generateFace makes it (three channels of encoded unit vectors
// (-gx, -gy, 1), the green channel flipped by FlipNormalByte when parameters.invertY), whatever
// the source's own normal-map flag; `face` is its index in the edited texture for the cube
// neighbours. `result` is reallocated unless it already has the size.
void writeNormalMap(const CImage& source, uint32_t face, bool borderSensitive, CImage& result,
                    const SNormalMapParameters& parameters = normalMapParameters);

// One encoded normal component negated: 128 is 0, so b becomes 256 - b (0, which no unit vector
// encodes to, becomes 255). Turns a map between the OpenGL and the DirectX convention when
// applied to the green channel; applied twice it gives every byte but 0 back.
inline uint8_t FlipNormalByte(uint8_t b) { return b == 0 ? 255 : uint8_t(256 - b); }

// Negates the green channel (the y component) of every pixel of a normal map, in place.
void FlipNormalMapY(CImage& image);

// Whether slopes look across cube edges: the texture is a cube map (six faces) and the user did
// not force one-sided borders.
bool IsBorderSensitive(const CTexture& texture, bool forceNonBorderSensitive);

// Back to the start-up state: default parameters (no edited texture, so no dangling reference
// once the tree is cleared) and an empty result store.
void ResetNormalMapState();

// The editor's OK run: empties the store, then generates the edited face (parameters.editFace),
// or every face of parameters.editTexture in index order when editFace is AllFaces. Returns the
// number of results.
uint32_t generateFaces(bool borderSensitive, const SNormalMapParameters& parameters = normalMapParameters,
                       SOutput& output = normalMapOutput);
