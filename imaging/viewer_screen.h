#pragma once
// CScreen: the texture viewer's picture, without the window. It lays the faces of a texture out
// in cells (side by side, or a cross for a cube map), renders each face (alpha over the
// checkerboard, normal maps lit by a point light) and composes them into `canvas`. It is part of
// the core so that plq draws the very pictures the editor's viewer shows.
//
// Coordinates: the canvas's row 0 is shown at the bottom (canvas coordinates count rows from the
// bottom); view coordinates are the window's, rows counted from the top. Every record holds its
// own copy of the face's pixels, so rendering never reads the texture again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/float3.h"
#include "model/image.h"

class CTexture;

// One face on screen.
struct VScreen {
    uint8_t slot = 0;           // face slot of the shown texture
    CImage source;              // the face's pixels, scaled to `cell` when `scaled`
    CImage output;              // the rendered face, 3 bytes per pixel
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // rectangle in view coordinates
    int drawX = 0, drawY = 0;   // where `output` goes in the canvas, canvas coordinates
    int cell = 0;
    bool scaled = false;
};

class CScreen {
public:
    static constexpr int AllFaces = 256;
    static constexpr int MaxCell = 128;

    std::vector<std::unique_ptr<VScreen>> screens;
    CTexture* shownTexture = nullptr;  // last passed to showTexture; null after forget()
    int16_t shownFace = -1;            // AllFaces: every face
    CImage canvas;                     // 3 bytes per pixel
    SFloat3 lightPos{1000, 1000, 1000};
    // The name shown in the caption: the texture's, with " (face)" for one face of several.
    std::string caption;
    // The texture the records were made from. Kept apart from shownTexture (which forget()
    // clears) so that a command that destroyed it can tell the viewer to let go of the picture.
    CTexture* pictured = nullptr;
    int16_t picturedFace = -1;

    // Rebuilds the records for `face` (AllFaces or one face) of `texture` and renders them.
    // False, and nothing changed, when the texture has no faces or is shown so already.
    bool showTexture(CTexture* texture, int face);
    // Renders the faces again (only the normal maps when asked) into the canvas.
    void renderScreens(bool onlyNormalMaps);
    // 1-based number of the face under view position (x, y), 0 for none.
    int hitTest(int x, int y) const;
    void invalidate() { shownFace = -1; }
    void forget() { shownTexture = nullptr; }
    // Lets go of everything shown: no records, no texture, an empty canvas.
    void clear();
};

// The checkerboard behind faces with alpha: 191 where exactly one of x mod 32 < 16 and
// y mod 32 < 16 holds, else 255.
uint8_t CheckerValue(uint32_t x, uint32_t y);
// Grey level of a normal-map pixel lit by a light at `light` (canvas coordinates) when the pixel
// sits at canvas position (px, py): the clamped dot product of its normal and the unit vector
// towards the light, times 255, truncated.
uint8_t LitValue(const SFloat3& normal, const SFloat3& light, float px, float py);
// Renders `source` into `output` (allocated alike, 3 bytes per pixel); (drawX, drawY) is where the
// face sits in the canvas, which the light direction depends on.
void RenderFace(const CImage& source, CImage& output, const SFloat3& light, int drawX, int drawY);
