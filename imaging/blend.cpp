/*
 * Derives from a face a picture of its colour at full strength with the brightness in alpha, and
 * appends it to the same texture. deriveBlendImage does the pixel work and appendBlendFace adds
 * the result unpacked. blendFace then packs that one face, while blendAllFaces gathers the new
 * faces and packs them in one call. The gathered pointers must stay valid while further faces are
 * appended.
 */
#include "imaging/blend.h"

#include <cmath>
#include <memory>
#include <vector>

#include "codec/face_pack.h"
#include "codec/face_pack_pool.h"

namespace {

// The three colour components of a pixel in 0..1, weighted by its alpha when it has one.
SFloat3 weightedColour(const uint8_t* p, uint32_t channels) {
    SFloat3 c;
    if (channels >= 3) {
        c.fromBytes(p);
    } else {
        c = {float(p[0]), float(p[0]), float(p[0])};
    }
    // Grey 200 with alpha 128 becomes 0.784 here and about 0.394 after the weighting below.
    c.divide(255.0f);
    if (channels >= 4)
        c.scale(p[3] * (1.0f / 255.0f));
    else if (channels == 2)
        c.scale(p[1] * (1.0f / 255.0f));
    return c;
}

} // namespace

bool deriveBlendImage(const CImage& source, CImage& out) {
    if (source.channels == 0 || (!source.data && source.byteSize() != 0)) return false;
    out.allocate(source.width, source.height, 4);
    out.normalMap = false;
    // White has length sqrt(3), so dividing by it brings the brightness into 0..1.
    const float rootThree = std::sqrt(3.0f);
    for (uint32_t y = 0; y < source.height; ++y) {
        const uint8_t* p = source.pixel(0, y);
        for (uint32_t x = 0; x < source.width; ++x, p += source.channels) {
            SFloat3 c = weightedColour(p, source.channels);
            // Brightness must be taken before the colour is stretched: (0.5, 0.25, 0) gives alpha
            // 0.32 and then colour (1, 0.5, 0).
            const float a = c.length() / rootThree;
            const float m = c.maxComponent();
            // Keeps the division by m below from dividing by zero.
            if (!(m > 0.0f)) {
                // Black (also every pixel with alpha 0): no colour to stretch, no brightness.
                out.setChannel(x, y, 0, 0);
                out.setChannel(x, y, 1, 0);
                out.setChannel(x, y, 2, 0);
                out.setChannel(x, y, 3, 0);
                continue;
            }
            c.divide(m);
            const float v[4] = {c.x, c.y, c.z, a};
            out.setPixelFloats(x, y, v);
        }
    }
    return true;
}

namespace {

// Appends the blend face of face `index`, not yet packed; null when none was appended.
SFace* appendBlendFace(CTexture& texture, uint32_t index) {
    if (index >= texture.faceCount || texture.isFull()) return nullptr;
    const CImage* source = texture.faces[index].image;
    if (!source) return nullptr;
    auto derived = std::make_unique<CImage>();
    if (!deriveBlendImage(*source, *derived)) return nullptr;
    return texture.appendFace(derived.release());
}

} // namespace

bool blendFace(CTexture& texture, uint32_t index, CompressionMode mode) {
    SFace* face = appendBlendFace(texture, index);
    if (!face) return false;
    PackFace(*face, mode);
    return true;
}

uint32_t blendAllFaces(CTexture& texture, CompressionMode mode) {
    // The count is fixed before the loop because appending raises faceCount; otherwise the loop
    // would go on to blend its own results.
    const uint32_t sources = texture.faceCount;
    std::vector<SFace*> appended;
    for (uint32_t i = 0; i < sources; ++i)
        if (SFace* face = appendBlendFace(texture, i)) appended.push_back(face);
    PackFaces(appended, mode);
    return uint32_t(appended.size());
}
