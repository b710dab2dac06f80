#include "imaging/viewer_screen.h"

#include <algorithm>
#include <cstring>

#include "imaging/cube_faces.h"
#include "imaging/scale_steps.h"
#include "model/texture.h"

namespace {

// Index into VScreen::finer of detail 2, 4 or 8.
int FinerIndex(int detail) { return detail == 2 ? 0 : detail == 4 ? 1 : 2; }

uint32_t LongestSide(const CImage& image) { return std::max(image.width, image.height); }

// Halves the longer side, and the shorter one too while it can be halved: a 1 x 256 face
// shrinks to 1 x 128, keeping its shape as far as whole pixels allow.
bool HalveLongest(CImage& image) {
    if (image.width > 1 && image.height > 1) return halve(image);
    return image.width >= image.height ? halveWidth(image) : halveHeight(image);
}

// Copies the face into the record and, for a face shown in a cell, brings its longer side to
// the cell's side, so that every face of any shape fits its cell. The halving steps that pass
// through a finer detail's side (up to `finestDetail`) are kept as that detail's source.
void Prepare(VScreen& v, const CImage* image, int finestDetail) {
    if (!image || !image->data || image->width == 0 || image->height == 0) return;
    v.source.assign(*image);
    if (v.scaled) {
        const uint32_t cell = uint32_t(v.cell);
        while (LongestSide(v.source) < cell) doubleSize(v.source);
        while (LongestSide(v.source) > cell) {
            for (int d = 2; d <= finestDetail; d *= 2)
                if (LongestSide(v.source) == cell * uint32_t(d)) v.finer[FinerIndex(d)].reset(v.source.clone());
            if (!HalveLongest(v.source)) break;
        }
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

// The checkerboard in picture coordinates: at a finer detail its squares cover as much of the
// picture as at detail 1. Rows repeat with a period of two patterns, so each is made once.
void FillChecker(CImage& canvas, uint32_t scale) {
    if (canvas.width == 0) return;
    std::vector<uint8_t> rows[2];
    for (uint32_t r = 0; r < 2; ++r) {
        rows[r].resize(canvas.rowBytes());
        for (uint32_t x = 0; x < canvas.width; ++x)
            std::memset(&rows[r][3 * size_t(x)], CheckerValue(x / scale, r * 16), 3);
    }
    for (uint32_t y = 0; y < canvas.height; ++y)
        std::memcpy(canvas.pixel(0, y), rows[(y / scale) % 32 < 16 ? 0 : 1].data(), canvas.rowBytes());
}

}  // namespace

const CImage& VScreen::at(int detail) const {
    if (detail <= 1 || !scaled) return source;
    const std::unique_ptr<CImage>& f = finer[FinerIndex(detail)];
    return f ? *f : source;
}

void VScreen::ensureDetail(int detail) {
    if (detail <= 1 || !scaled || !source.data) return;
    std::unique_ptr<CImage>& f = finer[FinerIndex(detail)];
    if (f) return;
    // Not on the face's halving path (a face narrower than the finer cell): the next coarser
    // source doubled, as the cell-sized source is made from a narrow face.
    ensureDetail(detail / 2);
    f.reset(at(detail / 2).clone());
    doubleSize(*f);
}

bool CScreen::showTexture(CTexture* texture, int face) {
    if (!texture || texture->faceCount == 0) return false;
    if (texture == shownTexture && face == shownFace) return false;
    shownTexture = texture;
    shownFace = int16_t(face);
    pictured = texture;
    picturedFace = int16_t(face);
    screens.clear();
    caption = texture->name;
    detailLimit = 1;
    if (face >= AllFaces) {
        const uint32_t n = texture->faceCount;
        uint32_t longest = 0;
        for (uint32_t j = 0; j < n; ++j)
            if (const CImage* img = texture->faces[j].image) longest = std::max(longest, LongestSide(*img));
        const int cell = int(std::min<uint32_t>(longest, MaxCell));
        const bool cube = n == 6;
        int x = 0;
        for (uint32_t j = 0; j < n; ++j) {
            auto v = std::make_unique<VScreen>();
            v->slot = uint8_t(j);
            v->cell = cell;
            const CImage* img = texture->faces[j].image;
            if (cube) {
                v->scaled = true;
                const int cx = CubeCrossCell[j][0], cy = CubeCrossCell[j][1];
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
        if (cube) {
            pictureW = uint32_t(4 * cell);
            pictureH = uint32_t(3 * cell);
        } else {
            const CImage* first = texture->faces[0].image;
            pictureW = uint32_t(x);
            pictureH = n == 1 ? (first ? first->height : 0) : uint32_t(cell);
        }
        // Finer details for cells only, no finer than the largest face's own pixels.
        if (screens.front()->scaled)
            while (detailLimit < MaxDetail && uint64_t(cell) * uint64_t(2 * detailLimit) <= longest &&
                   uint64_t(pictureW) * pictureH * uint64_t(4 * detailLimit * detailLimit) <= MaxDetailPixels)
                detailLimit *= 2;
        for (auto& v : screens) {
            Prepare(*v, texture->faces[v->slot].image, detailLimit);
            if (!cube) {
                // The face stands on the canvas's bottom row, which the view shows lowest.
                v->y1 = int(pictureH);
                v->y0 = v->y1 - int(v->source.height);
            }
        }
    } else {
        pictureW = pictureH = 0;
        if (face >= 0 && face < texture->faceCount) {
            const CImage* img = texture->faces[face].image;
            auto v = std::make_unique<VScreen>();
            v->slot = uint8_t(face);
            Prepare(*v, img, 1);
            v->x1 = int(v->source.width);
            v->y1 = int(v->source.height);
            pictureW = v->source.width;
            pictureH = v->source.height;
            screens.push_back(std::move(v));
        }
        if (texture->faceCount > 1) caption += " (" + std::to_string(face) + ")";
    }
    detail = 1;
    while (detail * 2 <= std::min(wantedDetail, detailLimit)) detail *= 2;
    allocateCanvas();
    renderScreens(false);
    return true;
}

void CScreen::allocateCanvas() {
    canvas.allocate(pictureW * uint32_t(detail), pictureH * uint32_t(detail), 3);
    // A single face covers the canvas completely and needs no board behind it.
    if (shownFace >= AllFaces) FillChecker(canvas, uint32_t(detail));
    for (auto& v : screens) {
        v->ensureDetail(detail);
        const CImage& s = v->at(detail);
        if (v->output.width != s.width || v->output.height != s.height) v->output.allocate(s.width, s.height, 3);
    }
}

bool CScreen::setDetail(double zoom) {
    int wanted = 1;
    while (wanted < MaxDetail && zoom >= 2.0 * wanted) wanted *= 2;
    wantedDetail = wanted;
    const int d = std::min(wanted, detailLimit);
    if (d == detail || screens.empty()) return false;
    detail = d;
    allocateCanvas();
    renderScreens(false);
    return true;
}

void CScreen::renderScreens(bool onlyNormalMaps) {
    const float k = float(detail);
    const SFloat3 light{lightPos.x * k, lightPos.y * k, lightPos.z * k};
    for (auto& v : screens) {
        const CImage& s = v->at(detail);
        if (onlyNormalMaps && !s.normalMap) continue;
        if (!s.data) continue;
        if (s.normalMap && s.channels < 4 && (v->planesOf != &s || !v->planes.fits(s))) {
            v->planes.build(s);
            v->planesOf = &s;
        }
        RenderFace(s, v->output, light, v->drawX * detail, v->drawY * detail, uint32_t(detail), &v->planes);
        PasteRows(canvas, v->output, uint32_t(v->drawX * detail), uint32_t(v->drawY * detail));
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
    pictureW = pictureH = 0;
    detail = detailLimit = 1;
    canvas.allocate(0, 0, 3);
}
