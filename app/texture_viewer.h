#pragma once
// TForm6 ("ImageView"): the texture viewer, a tool window of the main window (above it, below
// modal dialogs and message boxes). It shows the picture CScreen composes in a scroll area, at a
// zoom the user picks (Ctrl++, Ctrl+-, Ctrl+wheel about the mouse, Ctrl+0 to fit the window,
// Ctrl+1 for 1:1), moves the normal-map light with the mouse in light mode, and swaps two faces
// of the shown texture when one is dragged onto the other. Mouse positions are turned into
// picture positions (PictureAt, the mapping the drawing uses) before anything is hit or lit.
//
// A picture of a new size is shown as a whole: 1:1, or fitted to the screen when larger, with
// the window sized to it. Once the user has zoomed or resized the window, a picture of the same
// size (the light moved, faces swapped, another cube of the same faces) keeps the zoom, the
// window and the scroll position. Enlarged, the
// picture is shown pixel for pixel; shrunk, smoothed. Zoomed to 2, 4 or 8 and more, the cells
// of a texture with several faces are rendered at that detail from the faces' own pixels
// (CScreen::setDetail).
#include <QDialog>
#include <QImage>
#include <functional>

#include "app/zoom.h"
#include "app/zoom_view.h"
#include "imaging/viewer_screen.h"

class QAction;
class QLabel;
class QScrollArea;
class CTexFolder;

class CDocument;

class TForm6 : public QDialog {
    Q_OBJECT
public:
    // `document` gives the document whose textures the viewer shows; without one (a texture shown
    // on its own) its faces cannot be swapped.
    explicit TForm6(std::function<CDocument&()> document = {}, QWidget* parent = nullptr);

    QScrollArea* ScrollBox = nullptr;
    CZoomView* TexView = nullptr;
    QLabel* Output = nullptr;  // hidden, unused
    // Says why there is no picture: no texture to show, or a texture without faces.
    QLabel* Note = nullptr;
    // The zoom commands with their keys (see CreateZoomActions).
    QAction* ZoomIn1 = nullptr;
    QAction* ZoomOut1 = nullptr;
    QAction* ZoomFit1 = nullptr;
    QAction* ZoomActual1 = nullptr;
    CScreen screen;
    // The canvas on screen, at the canvas's detail; TexView shows it (or, shrunk, a smoothed
    // copy) with the drag marks drawn in.
    QImage bitmap;

    bool lightMode = false;
    bool lightHeld = false;
    bool faceDrag = false;
    uint8_t pressedFace = 0;
    uint8_t hoverFace = 0;

    // One picture pixel is zoom.num / zoom.den view pixels.
    SZoom zoom;
    // Where the window must fit; empty: the available area of its screen.
    QSize screenLimit;
    // Told to the main window: a face swap changed the archive (refresh the list), and the user
    // closed the window (uncheck the menu items).
    std::function<void()> facesSwapped;
    std::function<void()> closed;

    // Shows `texture` (all faces, or the one at `face`); a texture without faces shows its name
    // and a note, a null texture the note that there is nothing to show.
    void ShowTexture(CTexture* texture, int face);
    // The title after the pictured texture was renamed.
    void UpdateCaption();
    // What a hidden viewer is to show once it opens (null: nothing new).
    CTexture* deferredTexture = nullptr;
    int deferredFace = CScreen::AllFaces;
    void InvalidateView() { screen.invalidate(); }
    void ForgetTexture() { screen.forget(); }
    void RenderScreens(bool onlyNormalMaps);
    // After a command that may have destroyed textures or changed their faces: when the pictured
    // texture is no longer in `root`, the viewer empties itself; otherwise it shows it afresh.
    // `treeReplaced` (new or reopened archive): it empties itself in any case.
    void TexturesChanged(CTexFolder& root, bool treeReplaced = false);
    // Light mode on or off; off puts the light back and re-renders the normal maps.
    void SetLightMode(bool on);

    // Zooms keeping the picture point under `anchor` (viewport coordinates) where it is; without
    // an anchor, the point in the middle of the viewport.
    void SetZoom(SZoom to, const QPoint* anchor = nullptr);
    void ZoomIn(const QPoint* anchor = nullptr) { SetZoom(ZoomInStep(zoom), anchor); }
    void ZoomOut(const QPoint* anchor = nullptr) { SetZoom(ZoomOutStep(zoom), anchor); }
    void ZoomToFit();
    void ZoomActualSize() { SetZoom(SZoom{1, 1}); }
    // The picture pixel shown at a view (TexView) position.
    QPoint PictureAtView(QPoint view) const;

    void FormClose();
    void TexViewPaint();
    void TexViewMouseDown(int x, int y);
    void TexViewMouseMove(int x, int y);
    void TexViewMouseUp(int x, int y);
    // The largest inside the window may have on its screen.
    QSize AvailableSize() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<CDocument&()> documentOf;
    void CreateZoomActions();
    void ZoomInKey() { ZoomIn(); }
    void ZoomOutKey() { ZoomOut(); }
    QSize pictureSize() const { return QSize(int(screen.pictureWidth()), int(screen.pictureHeight())); }
    void Present();
    // No picture: the note says why, the title names the texture when there is one.
    void Empty(const QString& note, const QString& title);
    void Empty();
    void DrawDragMarks();
    void MoveLight(int x, int y);
    // The last fit: the picture's size, the zoom and the window size it chose. Another size
    // of picture, or an unchanged zoom and window, are fitted anew.
    QSize fittedPicture, fittedWindow;
    SZoom fittedZoom;
    // Wheel turns not yet a whole step (fine-grained wheels and touchpads).
    int wheelRest = 0;
};
