#pragma once
// TForm4, the normal-map editor: the parameters of "Create NormalMap" and "Create HeightMap"
// (which channels count, how they combine, the height scale, cube seams) with their effect shown
// live: the face with its movable profile line ("Resource"), the height profile along that line
// with the draggable height-scale handle ("Profile"), the lit normals or grey heights
// ("Visualization") and an oblique relief of the height field ("MapEmulation"). OK (result 1)
// fills the result store normalMapOutput; Abort (result -1) changes nothing.
//
// The edited texture, face, mode and light are the program-wide normalMapParameters, set by the
// commands before the window is shown.
#include <QDialog>
#include <QImage>

#include "model/image.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QTabBar;
class QWidget;
class CImagePaintBox;

// The editor's working record, kept for the program's lifetime.
struct STemporary {
    bool include[256];           // "Include" ticks per channel index
    uint32_t profileRow = 64;    // the profile row of the current face
    uint32_t faceWidth = 0;      // width of the current face
    uint8_t resolveMode = 0;     // selected "Resolve" item
    float heightScale = 20.0f;
    float rowScale = 1.0f;       // 128 / current face width
    // The height at the profile box's top edge. The handle rests halfway up: the range is twice
    // the height scale, taken anew whenever the scale is not being dragged, so that a curve of
    // any face size fills the box and each drag can double the scale.
    float profileTop = 40.0f;
    CImage preview;              // the current face at 128 x 128
    CImage relief;               // the current face at 256 x 256
    CImage normalPreview;        // 128 x 128 x 3 normals of preview
    QImage resourceBitmap, bumpBitmap, mapBitmap;

    STemporary();
};

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    QWidget* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;  // "OK"
    QCheckBox* CheckBox1 = nullptr;  // "Force NonBorderSensitive"
    QPushButton* Button2 = nullptr;  // "Abort"
    QTabBar* TabControl1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // "Map"
    QGroupBox* GroupBox2 = nullptr;  // "Profile"
    CImagePaintBox* PaintBox1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;  // "Resolve"
    QButtonGroup* RadioGroup1Items = nullptr;
    QGroupBox* GroupBox3 = nullptr;  // "Include"
    QListWidget* CheckListBox1 = nullptr;
    QCheckBox* InvertYBox = nullptr;          // "Invert Y (DirectX)", below the channels
    QDoubleSpinBox* HeightScaleBox = nullptr;  // the height scale as a number, beside the handle
    QGroupBox* GroupBox4 = nullptr;  // "Resource"
    CImagePaintBox* ResourceOut = nullptr;
    QGroupBox* GroupBox5 = nullptr;  // "Visualization"
    CImagePaintBox* BumpOut = nullptr;
    QGroupBox* GroupBox6 = nullptr;  // "MapEmulation"
    CImagePaintBox* MapOut = nullptr;

    STemporary temporary;
    bool resourceDragging = false;
    bool profileDragging = false;

    // Events.
    void FormActivate();
    void TabControl1Change();
    void RadioGroup1Click();
    void CheckListBox1Click();
    void CheckBox1Click();
    // "Invert Y (DirectX)": the maps and the previews made from them take the DirectX convention.
    void InvertYBoxClick();
    // A height scale typed or stepped in the number box: the handle and the previews follow.
    void HeightScaleBoxChange(double value);
    void Image1MouseDown(int x, int y);
    void Image1MouseMove(int x, int y);
    void Image1MouseUp(int x, int y);
    void PaintBox1MouseDown(int x, int y);
    void PaintBox1MouseMove(int x, int y);
    void PaintBox1MouseUp(int x, int y);
    void PaintBox1Paint() { drawProfile(); }
    void ResourceOutPaint() { drawResource(); }
    void BumpOutPaint();
    void MapOutPaint();
    void Button1Click();
    void Button2Click();

    // Routines.
    void prepareFace();
    void drawProfile();
    void drawResource();
    void toggleProfileLine();
    void computeNormalPreview();
    void rebuildBumpMap();
    void renderRelief();
    void refreshAll();

    // The face the views show: the edited face, or the one of the selected tab.
    uint32_t currentFaceIndex() const;
    // Slopes look across cube edges: six faces and "Force NonBorderSensitive" not ticked.
    bool borderSensitive() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    // Copies the "Include" ticks and the "Resolve" item into the record and the parameters.
    void readControls();
    void setHeightScaleFromMouse(int y);
    // Shows the record's height scale in the number box without it reporting a change.
    void showHeightScale();
    const CImage* currentImage() const;
};
