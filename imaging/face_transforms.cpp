#include "imaging/face_transforms.h"

#include "codec/face_pack.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"

namespace {

CImage* imageOf(CTexture& texture, uint32_t index) {
    return index < texture.faceCount ? texture.faces[index].image : nullptr;
}

} // namespace

bool rotateFace(CTexture& texture, uint32_t index, bool clockwise) {
    CImage* image = imageOf(texture, index);
    if (!image) return false;
    clockwise ? rotateClockwise(*image) : rotateAnticlockwise(*image);
    PackFace(texture.faces[index]);
    return true;
}

uint32_t rotateTextureFaces(CTexture& texture, bool clockwise) {
    uint32_t turned = 0;
    for (uint32_t i = 0; i < texture.faceCount; ++i)
        if (rotateFace(texture, i, clockwise)) ++turned;
    return turned;
}

bool resizeFace(CTexture& texture, uint32_t index, uint32_t width, uint32_t height) {
    CImage* image = imageOf(texture, index);
    if (!image) return false;
    resample(*image, width, height);  // tries stepTowards first
    PackFace(texture.faces[index]);
    return true;
}
