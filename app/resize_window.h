#pragma once
// TForm8, the resize window: a live preview of a picture at a chosen power-of-two size, with two
// lines at its right and bottom edges that can be dragged, and spin boxes holding the base-2
// exponents of width and height. The picture import proposes sides from 64 to 1024 (exponents 6
// to 10, the range the window starts with); the resize command widens the range to every side a
// face can have, so that the face's own size is always shown and OK without a change keeps it.
// Sizes whose pixels would not fit a face record are not taken. "OK" closes it with result 1; the
// caller then takes resizePreview.
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <functional>

#include "app/picture_box.h"
#include "model/image.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

// The power of two a dragged line snaps to: walking 64, 128, ... while each comes closer to the
// coordinate than the last (the first compared with the coordinate itself), the last power
// before the walk stops, halved: up to 32 -> 32, 33 to 96 -> 64, 97 to 192 -> 128, and so on
// (the smaller power on a tie).
uint32_t SnapToPowerOfTwo(int64_t a);

// The picture import's range of side exponents: 64 to 1024.
constexpr int PictureMinExponent = 6;
constexpr int PictureMaxExponent = 10;
// The resize command's: one pixel up to the longest side a one-byte face record holds (16 MiB).
constexpr int FaceMinExponent = 0;
constexpr int FaceMaxExponent = 24;

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget* parent = nullptr);

    // Set by the caller before the window is shown.
    const CImage* resizeSource = nullptr;
    uint32_t targetWidth = 0, targetHeight = 0;
    // The source at the chosen size: the result on "OK".
    CImage resizePreview;
    // resizePreview as shown, and the size it was made for.
    QImage resizeBitmap;
    uint32_t shownWidth = 0, shownHeight = 0;
    bool dragging = false;
    bool draggingWidth = false;

    QSpinBox* CSpinEdit1 = nullptr;  // width exponent
    QSpinBox* CSpinEdit2 = nullptr;  // height exponent
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "Cancel"
    QLabel* WidthPixels = nullptr;   // "512 px"
    QLabel* HeightPixels = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    CPictureBox* SizeView = nullptr;

    // Sets the spin boxes' range of exponents; the window keeps it until it is set again.
    void setExponentRange(int lowest, int highest);

    void FormActivate();
    void SizeViewPaint();
    void SizeViewMouseDown(int x, int y);
    void SizeViewMouseMove(int x, int y);
    void SizeViewMouseUp(int x, int y);
    void CSpinEdit1Change();
    void CSpinEdit2Change();
    void Button1Click() { done(1); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdatePreview();
    void DragTo(int x, int y);
    // Limits a spin box's value to the range and makes it the target of its axis when it differs.
    void SpinChanged(QSpinBox* box, uint32_t& target);
    // The exponent a box shows for a side, and the side that makes of it.
    int ShownExponent(uint32_t side) const;
    uint32_t InRange(uint32_t side) const;
    // True when a face of that size (with the source's channels) fits a face record.
    bool Holds(uint32_t width, uint32_t height) const;
    int minExponent = PictureMinExponent, maxExponent = PictureMaxExponent;
    bool updating = false;
};
