#include "imaging/viewer_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/scale_steps.h"
#include "model/texture.h"

uint8_t CheckerValue(uint32_t x, uint32_t y) { return ((x % 32 < 16) != (y % 32 < 16)) ? 191 : 255; }

uint8_t LitValue(const SFloat3& normal, const SFloat3& light, float px, float py) {
    SFloat3 l{light.x - px, light.y - py, light.z};
    const float length = l.length();
    if (!(length > 0.0f)) return 0;  // no direction: the dot product would be no number
    l.divide(length);
    float d = normal.dot(l);
    if (!(d >= 0.0f)) d = 0.0f;  // facing away, or not a number
    if (d > 1.0f) d = 1.0f;      // a decoded normal can be a little longer than 1
    return SFloat3::truncToByte(d * 255.0f);
}

void RenderFace(const CImage& source, CImage& output, const SFloat3& light, int drawX, int drawY) {
    if (source.channels == 3 && !source.normalMap) {  // shown as it is
        std::memcpy(output.data, source.data, source.byteSize());
        return;
    }
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < source.width; ++x) {
            const uint8_t* s = source.pixel(x, y);
            uint8_t* o = output.pixel(x, y);
            if (source.channels >= 4) {
                const float a = float(s[3]) / 255.0f;
                const float bg = CheckerValue(x, y);
                for (int j = 0; j < 3; ++j) o[j] = SFloat3::truncToByte((1.0f - a) * bg + a * float(s[j]));
            } else if (source.normalMap) {
                const uint8_t g = LitValue(source.normalAt(x, y), light, float(x) + float(drawX), float(y) + float(drawY));
                o[0] = o[1] = o[2] = g;
            } else {
                for (int j = 0; j < 3; ++j) o[j] = s[j < source.channels ? j : 0];
            }
        }
}

namespace {

// Cells of the cube-map cross, by face: (column, row from the bottom).
constexpr int CubeCell[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};

// Copies the face into the record and brings it to the cell width. A face that would end up
// taller than `maxHeight` could not be drawn anyway; it keeps an empty record instead of being
// blown up (a 1 x 256 face would grow to 128 x 32768).
void Prepare(VScreen& v, const CImage* image, uint32_t maxHeight) {
    if (!image || !image->data || image->width == 0 || image->height == 0) return;
    if (v.scaled) {
        uint64_t h = image->height;
        for (uint32_t w = image->width; w < uint32_t(v.cell); w *= 2) h *= 2;
        for (uint32_t w = image->width; w > uint32_t(v.cell) && w % 2 == 0 && h % 2 == 0; w /= 2) h /= 2;
        if (h > maxHeight) return;
    }
    v.source.assign(*image);
    if (v.scaled) {
        while (v.source.width < uint32_t(v.cell)) doubleSize(v.source);
        while (v.source.width > uint32_t(v.cell))
            if (!halve(v.source)) break;
    }
    v.output.allocate(v.source.width, v.source.height, 3);
}

// Copies the rendered face into the canvas row by row (both 3 bytes per pixel); like
// CImage::paste, nothing when it does not fit.
void PasteRows(CImage& canvas, const CImage& output, uint32_t x0, uint32_t y0) {
    if (uint64_t(x0) + output.width > canvas.width || uint64_t(y0) + output.height > canvas.height) return;
    for (uint32_t y = 0; y < output.height; ++y)
        std::memcpy(canvas.pixel(x0, y0 + y), output.pixel(0, y), output.rowBytes());
}

void FillChecker(CImage& canvas) {
    for (uint32_t y = 0; y < canvas.height; ++y)
        for (uint32_t x = 0; x < canvas.width; ++x) {
            uint8_t* p = canvas.pixel(x, y);
            p[0] = p[1] = p[2] = CheckerValue(x, y);
        }
}

}  // namespace

bool CScreen::showTexture(CTexture* texture, int face) {
    if (!texture || texture->faceCount == 0) return false;
    if (texture == shownTexture && face == shownFace) return false;
    shownTexture = texture;
    shownFace = int16_t(face);
    pictured = texture;
    picturedFace = int16_t(face);
    screens.clear();
    caption = texture->name;
    if (face >= AllFaces) {
        const uint32_t n = texture->faceCount;
        uint32_t widest = 0;
        for (uint32_t j = 0; j < n; ++j)
            if (const CImage* img = texture->faces[j].image) widest = std::max(widest, img->width);
        const int cell = int(std::min<uint32_t>(widest, MaxCell));
        const bool cube = n == 6;
        int x = 0;
        for (uint32_t j = 0; j < n; ++j) {
            auto v = std::make_unique<VScreen>();
            v->slot = uint8_t(j);
            v->cell = cell;
            const CImage* img = texture->faces[j].image;
            if (cube) {
                v->scaled = true;
                const int cx = CubeCell[j][0], cy = CubeCell[j][1];
                v->drawX = v->x0 = cx * cell;
                v->drawY = cy * cell;
                v->x1 = v->x0 + cell;
                v->y1 = (3 - cy) * cell;
                v->y0 = v->y1 - cell;
            } else {
                v->scaled = n > 1;
                v->drawX = v->x0 = x;
                v->drawY = 0;
                x += v->scaled ? cell : int(img ? img->width : 0);
                v->x1 = x;
            }
            screens.push_back(std::move(v));
        }
        if (cube)
            canvas.allocate(uint32_t(4 * cell), uint32_t(3 * cell), 3);
        else {
            const CImage* first = texture->faces[0].image;
            canvas.allocate(uint32_t(x), n == 1 ? (first ? first->height : 0) : uint32_t(cell), 3);
        }
        for (auto& v : screens) {
            Prepare(*v, texture->faces[v->slot].image, cube ? uint32_t(cell) : canvas.height);
            if (!cube) {
                // The face stands on the canvas's bottom row, which the view shows lowest.
                v->y1 = int(canvas.height);
                v->y0 = v->y1 - int(v->source.height);
            }
        }
        FillChecker(canvas);
    } else {
        if (face >= 0 && face < texture->faceCount) {
            const CImage* img = texture->faces[face].image;
            auto v = std::make_unique<VScreen>();
            v->slot = uint8_t(face);
            Prepare(*v, img, UINT32_MAX);
            v->x1 = int(v->source.width);
            v->y1 = int(v->source.height);
            canvas.allocate(v->source.width, v->source.height, 3);
            screens.push_back(std::move(v));
        }
        if (texture->faceCount > 1) caption += " (" + std::to_string(face) + ")";
    }
    renderScreens(false);
    return true;
}

void CScreen::renderScreens(bool onlyNormalMaps) {
    for (auto& v : screens) {
        if (onlyNormalMaps && !v->source.normalMap) continue;
        if (!v->source.data) continue;
        RenderFace(v->source, v->output, lightPos, v->drawX, v->drawY);
        PasteRows(canvas, v->output, uint32_t(v->drawX), uint32_t(v->drawY));
    }
}

int CScreen::hitTest(int x, int y) const {
    for (size_t i = 0; i < screens.size(); ++i) {
        const VScreen& v = *screens[i];
        if (v.x0 < x && x < v.x1 && v.y0 < y && y < v.y1) return int(i + 1);
    }
    return 0;
}

void CScreen::clear() {
    screens.clear();
    shownTexture = nullptr;
    pictured = nullptr;
    shownFace = -1;
    picturedFace = -1;
    caption.clear();
    canvas.allocate(0, 0, 3);
}
