#pragma once
// CScreen: the texture viewer's picture, without the window. It lays the faces of a texture out
// in cells (side by side, or a cross for a cube map), renders each face (alpha over the
// checkerboard, normal maps lit by a point light) and composes them into `canvas`. It is part of
// the core so that plq draws the very pictures the editor's viewer shows.
//
// Coordinates: the canvas's row 0 is shown at the bottom (canvas coordinates count rows from the
// bottom); view coordinates are the window's, rows counted from the top. Both are picture
// coordinates: the layout at detail 1, whatever detail the canvas is rendered at. Every record
// holds its own copy of the face's pixels, so rendering never reads the texture again.
//
// Cells: with several faces, each face is scaled by powers of two until its longer side is the
// cell's side (the largest face's longer side, at most 128 pixels), so a face of any shape fits
// its cell; it stands in the cell's lower left corner.
//
// Detail: faces shown in cells are brought down to cells of at most 128 pixels. When the window
// zooms in, the cells are rendered again from the face's own pixels at 2, 4 or 8 times the cell
// size, so a zoomed cube-map face shows its real detail rather than enlarged cell pixels. The
// finer sources come from the halving steps that make the cell-sized source anyway (kept, not
// redone), and the canvas at a finer detail stays within MaxDetailPixels, so a zoom step costs at
// most one render of a canvas of that size. A single face is shown unscaled and needs no detail.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/face_render.h"
#include "model/float3.h"
#include "model/image.h"

class CTexture;

// One face on screen.
struct VScreen {
    uint8_t slot = 0;           // face slot of the shown texture
    CImage source;              // the face's pixels, fitted into the cell when `scaled`
    CImage output;              // the rendered face at the screen's detail, 3 bytes per pixel
    // The face scaled to 2, 4 and 8 times `cell`, for the finer details; made when first needed.
    std::unique_ptr<CImage> finer[3];
    // A normal map's normals as planes, made from `planesOf` (the source at the detail last lit)
    // once rather than at every light move.
    SNormalPlanes planes;
    const CImage* planesOf = nullptr;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // rectangle in view coordinates
    int drawX = 0, drawY = 0;   // where `output` goes in the canvas, canvas coordinates at detail 1
    int cell = 0;
    bool scaled = false;

    // The pixels rendered at `detail` (1, 2, 4 or 8; detail 1 is `source`). Finer ones need
    // ensureDetail first.
    const CImage& at(int detail) const;
    void ensureDetail(int detail);
};

class CScreen {
public:
    static constexpr int AllFaces = 256;
    static constexpr int MaxCell = 128;
    static constexpr int MaxDetail = 8;
    // The largest canvas a finer detail may make: a cube of 1024-pixel faces stops at 512-pixel
    // cells (2048 x 1536), a picture the window shows a part of when zoomed that far anyway.
    static constexpr uint64_t MaxDetailPixels = uint64_t(2048) * 2048;

    std::vector<std::unique_ptr<VScreen>> screens;
    CTexture* shownTexture = nullptr;  // last passed to showTexture; null after forget()
    int16_t shownFace = -1;            // AllFaces: every face
    CImage canvas;                     // 3 bytes per pixel, pictureWidth() x detail wide
    SFloat3 lightPos{1000, 1000, 1000};  // picture coordinates
    // The name shown in the caption: the texture's, with " (face)" for one face of several.
    std::string caption;
    // The texture the records were made from. Kept apart from shownTexture (which forget()
    // clears) so that a command that destroyed it can tell the viewer to let go of the picture.
    CTexture* pictured = nullptr;
    int16_t picturedFace = -1;
    // The detail the canvas is rendered at, the finest the shown records allow, and the one the
    // window asked for (kept for the next texture shown).
    int detail = 1;
    int detailLimit = 1;
    int wantedDetail = 1;

    // Rebuilds the records for `face` (AllFaces or one face) of `texture` and renders them.
    // False, and nothing changed, when the texture has no faces or is shown so already.
    bool showTexture(CTexture* texture, int face);
    // Renders the faces again (only the normal maps when asked) into the canvas.
    void renderScreens(bool onlyNormalMaps);
    // Asks for a detail (the zoom factor, rounded down to 1, 2, 4 or 8 within detailLimit).
    // True when the canvas was rendered anew at another detail.
    bool setDetail(double zoom);
    // 1-based number of the face under view position (x, y), 0 for none.
    int hitTest(int x, int y) const;
    void invalidate() { shownFace = -1; }
    void forget() { shownTexture = nullptr; }
    // Lets go of everything shown: no records, no texture, an empty canvas.
    void clear();
    // The picture's size in picture coordinates (the canvas at detail 1).
    uint32_t pictureWidth() const { return pictureW; }
    uint32_t pictureHeight() const { return pictureH; }

private:
    uint32_t pictureW = 0, pictureH = 0;
    void allocateCanvas();
};
