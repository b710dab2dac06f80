/*
 * Changes the pixels of faces in place, then packs those faces again from the new pixels. Each
 * operation resolves the image first and leaves before touching anything when there is none. The
 * single-face functions pack straight away; the whole-texture ones gather the changed faces and
 * hand them to PackFaces in one call after the loop.
 */
#include "imaging/face_transforms.h"

#include <vector>

#include "codec/face_pack.h"
#include "codec/face_pack_pool.h"
#include "imaging/normal_map.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "list/work_cancel.h"

namespace {

CImage* imageOf(CTexture& texture, uint32_t index) {
    // The bound is tested before faces is read, so null covers both a missing face and a face
    // without an image.
    return index < texture.faceCount ? texture.faces[index].image : nullptr;
}

} // namespace

bool rotateFace(CTexture& texture, uint32_t index, bool clockwise, CompressionMode mode) {
    CImage* image = imageOf(texture, index);
    if (!image) return false;
    clockwise ? rotateClockwise(*image) : rotateAnticlockwise(*image);
    PackFace(texture.faces[index], mode);
    return true;
}

uint32_t rotateTextureFaces(CTexture& texture, bool clockwise, CompressionMode mode) {
    // Points into texture.faces, whose elements must stay in place until PackFaces returns.
    std::vector<SFace*> turned;
    for (uint32_t i = 0; i < texture.faceCount; ++i) {
        CImage* image = imageOf(texture, i);
        if (!image) continue;
        ThrowIfWorkCancelled();
        clockwise ? rotateClockwise(*image) : rotateAnticlockwise(*image);
        turned.push_back(&texture.faces[i]);
    }
    PackFaces(turned, mode);
    return uint32_t(turned.size());
}

bool resizeFace(CTexture& texture, uint32_t index, uint32_t width, uint32_t height, CompressionMode mode) {
    CImage* image = imageOf(texture, index);
    if (!image) return false;
    resample(*image, width, height);  // tries stepTowards first
    PackFace(texture.faces[index], mode);
    return true;
}

bool flipFaceNormalY(CTexture& texture, uint32_t index, CompressionMode mode) {
    CImage* image = imageOf(texture, index);
    if (!image || !image->normalMap) return false;
    FlipNormalMapY(*image);
    PackFace(texture.faces[index], mode);
    return true;
}

uint32_t flipTextureNormalsY(CTexture& texture, CompressionMode mode) {
    std::vector<SFace*> flipped;
    for (uint32_t i = 0; i < texture.faceCount; ++i) {
        CImage* image = imageOf(texture, i);
        // A face skipped here is neither repacked nor counted.
        if (!image || !image->normalMap) continue;
        FlipNormalMapY(*image);
        flipped.push_back(&texture.faces[i]);
    }
    PackFaces(flipped, mode);
    return uint32_t(flipped.size());
}
