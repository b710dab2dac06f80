#pragma once
// TForm6 ("ImageView"): the texture viewer, a tool window of the main window (above it, below
// modal dialogs and message boxes). It shows the picture CScreen composes, scaled down when it
// would not fit on the screen, moves the normal-map light with the mouse in light mode, and swaps
// two faces of the shown texture when one is dragged onto the other. Mouse positions are turned
// into picture positions before anything is hit or lit.
#include <QDialog>
#include <QImage>
#include <functional>

#include "app/picture_box.h"
#include "imaging/bitmap_handler.h"
#include "imaging/viewer_screen.h"

class QLabel;
class CTexFolder;

class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);

    CPictureBox* TexView = nullptr;
    QLabel* Output = nullptr;  // hidden, unused
    CScreen screen;
    CIntStream stream;
    QImage bitmap;

    bool lightMode = false;
    bool lightHeld = false;
    bool faceDrag = false;
    uint8_t pressedFace = 0;
    uint8_t hoverFace = 0;

    // The picture's scale on screen: 1, or less when the picture is larger than the screen.
    double viewScale = 1.0;
    // Where the window must fit; empty: the available area of its screen.
    QSize screenLimit;
    // Told to the main window: a face swap changed the archive (refresh the list), and the user
    // closed the window (uncheck the menu items).
    std::function<void()> facesSwapped;
    std::function<void()> closed;

    void ShowTexture(CTexture* texture, int face);
    void InvalidateView() { screen.invalidate(); }
    void ForgetTexture() { screen.forget(); }
    void RenderScreens(bool onlyNormalMaps);
    // After a command that may have destroyed textures or changed their faces: when the pictured
    // texture is no longer in `root`, the viewer empties itself; otherwise it shows it afresh.
    // `treeReplaced` (new or reopened archive): it empties itself in any case.
    void TexturesChanged(CTexFolder& root, bool treeReplaced = false);
    // Light mode on or off; off puts the light back and re-renders the normal maps.
    void SetLightMode(bool on);

    void FormClose();
    void TexViewPaint();
    void TexViewMouseDown(int x, int y);
    void TexViewMouseMove(int x, int y);
    void TexViewMouseUp(int x, int y);
    // The largest inside the window may have on its screen.
    QSize AvailableSize() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Present();
    void Empty();
    void DrawDragMarks();
    void MoveLight(int x, int y);
};
