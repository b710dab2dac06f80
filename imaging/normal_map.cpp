/*
 * Turns the pixel heights of a texture's faces into normal maps or grey height images and collects
 * them in an SOutput. generateFaces empties the store and runs generateFace on the edited face or
 * faces; that takes the next slot, sizes it and hands it to writeNormalMap or writeHeightMap,
 * which both read heights a row at a time through heightRow. The next run starts again at the
 * first slot, so results have to be copied out before it.
 */
#include "imaging/normal_map.h"

#include <algorithm>
#include <vector>

#include "imaging/height_kernel.h"
#include "list/work_cancel.h"

SOutput normalMapOutput;

namespace {

// Heights of one row of the source.
void heightRow(const CImage& image, uint32_t y, const SChannelPick& pick, const SNormalMapParameters& p,
               float* out) {
    const uint8_t* px = image.pixel(0, y);
    for (uint32_t x = 0; x < image.width; ++x, px += image.channels) out[x] = HeightOfPixel(px, pick, p);
}

// Expects `result` to be allocated already at the source's size with one byte per pixel. A height
// of 32 becomes 32 * 255 / 64 = 127.5 and is stored as 127.
void writeHeightMap(const CImage& source, CImage& result, const SNormalMapParameters& p) {
    const SChannelPick pick(source.channels, p);
    std::vector<float> row(source.width);
    for (uint32_t y = 0; y < source.height; ++y) {
        heightRow(source, y, pick, p, row.data());
        uint8_t* out = result.pixel(0, y);
        for (uint32_t x = 0; x < source.width; ++x) {
            // A negative scale would give negative heights whose bytes wrap round; they stay 0.
            const float v = std::max(row[x], 0.0f) * 255.0f * 0.015625f;
            out[x] = SFloat3::truncToByte(v);
        }
    }
}

} // namespace

// Normal map over a rolling window of three rows of heights, each worked out once.
void writeNormalMap(const CImage& source, uint32_t face, bool borderSensitive, CImage& result,
                    const SNormalMapParameters& p) {
    // An image prepared by generateFace already fits and keeps its buffer.
    if (result.width != source.width || result.height != source.height || result.channels != 3 || !result.data)
        result.allocate(source.width, source.height, 3);
    if (!result.data) return;
    const uint32_t w = source.width, h = source.height;
    const SChannelPick pick(source.channels, p);
    const SSeams seams(face, borderSensitive, p);
    std::vector<float> window(size_t(w) * 3);
    // Row y of the source lives in slot y % 3 while rows y - 1..y + 1 are in use.
    auto slot = [&](uint32_t y) { return window.data() + size_t(y % 3) * w; };
    auto height = [&](uint32_t x, uint32_t y) { return slot(y)[x]; };
    // Row 0 is loaded ahead of the loop because each pass loads only row y + 1.
    if (h) heightRow(source, 0, pick, p, slot(0));
    for (uint32_t y = 0; y < h; ++y) {
        // The new row replaces row y - 2, which is no longer needed: at y = 2, row 3 goes into
        // slot 0 over row 0.
        if (y + 1 < h) heightRow(source, y + 1, pick, p, slot(y + 1));
        uint8_t* out = result.pixel(0, y);
        for (uint32_t x = 0; x < w; ++x, out += 3) {
            const float gx = GradientWith(height, w, h, face, 0, x, y, seams, p);
            const float gy = GradientWith(height, w, h, face, 1, x, y, seams, p);
            // The z of 1 keeps the length above zero. Slopes gx = 1, gy = 0 give about (-0.707, 0,
            // 0.707), leaning away from the rise.
            SFloat3 n{-gx, -gy, 1.0f};
            n.normalize();
            out[0] = CImage::encodeNormal(n.x);
            out[1] = p.invertY ? FlipNormalByte(CImage::encodeNormal(n.y)) : CImage::encodeNormal(n.y);
            out[2] = CImage::encodeNormal(n.z);
        }
    }
}

void generateFace(const SFace& face, uint32_t faceIndex, bool borderSensitive, const SNormalMapParameters& p,
                  SOutput& output) {
    const CImage* source = face.image;
    // The capacity test also keeps the 8-bit count from wrapping from 255 to 0.
    if (!source || source->normalMap || output.count >= SOutput::Capacity) return;
    CImage& result = output.images[output.count++];
    result.allocate(source->width, source->height, p.normalMode ? 3 : 1);
    // A reused slot may still carry a flag; appendResults sets the final one on its copies.
    result.normalMap = false;
    if (!result.data) return;
    // A source without channels has no pixel bytes; it reads as height 0 everywhere.
    if (p.normalMode)
        writeNormalMap(*source, faceIndex, borderSensitive, result, p);
    else
        writeHeightMap(*source, result, p);
}

void FlipNormalMapY(CImage& image) {
    if (image.channels < 2 || !image.data) return;
    // The product is taken in 64 bits: 65536 x 65536 pixels would wrap to 0 in 32.
    const uint64_t pixels = uint64_t(image.width) * image.height;
    for (uint64_t i = 0; i < pixels; ++i) {
        uint8_t& g = image.data[i * image.channels + 1];
        g = FlipNormalByte(g);
    }
}

void ResetNormalMapState() {
    normalMapParameters = SNormalMapParameters{};
    normalMapOutput.count = 0;
}

bool IsBorderSensitive(const CTexture& texture, bool forceNonBorderSensitive) {
    return texture.isCubeMap() && !forceNonBorderSensitive;
}

// An editFace at or past faceCount, other than AllFaces, generates nothing and returns 0.
uint32_t generateFaces(bool borderSensitive, const SNormalMapParameters& p, SOutput& output) {
    output.count = 0;
    const CTexture* texture = p.editTexture;
    if (!texture) return 0;
    if (p.editFace == SNormalMapParameters::AllFaces) {
        for (uint32_t i = 0; i < texture->faceCount; ++i) {
            ThrowIfWorkCancelled();
            generateFace(texture->faces[i], i, borderSensitive, p, output);
        }
    } else if (p.editFace < texture->faceCount) {
        generateFace(texture->faces[p.editFace], p.editFace, borderSensitive, p, output);
    }
    return output.count;
}
