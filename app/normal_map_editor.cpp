/*
 * Runs the modal dialog in which a normal map or height map is tuned on small previews before the
 * real faces are generated. FormActivate sets the dialog up from normalMapParameters, and
 * prepareFace scales the current face into the working copies held in temporary. From these,
 * refreshAll derives the normals, the bump view and the relief, while drawProfile plots one row of
 * heights with the scale handle. Control changes reach the shared parameters mostly through
 * readControls, which runs at the start of a redraw. OK generates the faces and closes with 1,
 * whereas a cancelled run leaves the dialog open.
 */
#include "app/normal_map_editor.h"

#include "document/work_runner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/image_paint_box.h"
#include "app/screen_image.h"
#include "app/settings.h"
#include "codec/worker_pool.h"
#include "imaging/height_field.h"
#include "imaging/normal_map.h"
#include "imaging/normal_map_previews.h"
#include "imaging/resample.h"
#include "list/exception.h"
#include "list/work_cancel.h"

STemporary::STemporary() { std::fill(std::begin(include), std::end(include), true); }

namespace {

// A face without pixels shows as one black height pixel, so every routine has something to read.
const CImage& emptyFace() {
    // Static, because prepareFace keeps a reference to it after the call returns.
    static CImage empty(1, 1, 1);
    empty.data[0] = 0;
    return empty;
}

// Screen coordinates from float values that may be far outside the box.
int screenCoordinate(double v) { return int(std::clamp(std::trunc(v), -100000.0, 100000.0)); }

QGroupBox* placedGroup(const char* name, const QString& caption, QWidget* parent, int x, int y, int w, int h) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(x, y, w, h);
    return box;
}

CImagePaintBox* placedPaintBox(const char* name, QWidget* parent, int x, int y, int w, int h) {
    auto* box = new CImagePaintBox(parent);
    box->setObjectName(name);
    box->setGeometry(x, y, w, h);
    box->setFixedSize(w, h);
    // These boxes get their canvas here, at a fixed size, so they can be drawn before the first
    // layout, unlike PaintBox1.
    box->setCanvasSize(w, h);
    return box;
}

}  // namespace

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setObjectName("Form4");
    setWindowTitle("NormalMap");
    resize(626, 498);
    setMinimumSize(626, 498);
    createControls();
}

// Widgets made here belong to their Qt parents and go with the dialog; the members only point at
// them. The paint and mouse callbacks capture this, which holds because the boxes do not outlive
// the dialog.
void TForm4::createControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The tab strip with the views below it; the views are the same for every tab.
    auto* tabArea = new QWidget(this);
    auto* tabLayout = new QVBoxLayout(tabArea);
    tabLayout->setContentsMargins(4, 4, 4, 0);
    tabLayout->setSpacing(0);
    TabControl1 = new QTabBar(tabArea);
    TabControl1->setObjectName("TabControl1");
    TabControl1->setExpanding(false);
    TabControl1->setDrawBase(true);
    TabControl1->addTab("0");
    tabLayout->addWidget(TabControl1);
    auto* page = new QFrame(tabArea);
    page->setFrameShape(QFrame::StyledPanel);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(4, 4, 4, 4);
    pageLayout->setSpacing(4);
    tabLayout->addWidget(page, 1);
    outer->addWidget(tabArea, 1);

    GroupBox1 = new QGroupBox("Map", page);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setFixedWidth(301);
    GroupBox1->setMinimumHeight(414);
    pageLayout->addWidget(GroupBox1);

    RadioGroup1 = placedGroup("RadioGroup1", "Resolve", GroupBox1, 6, 18, 140, 88);
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    const char* resolveItems[3] = {"radial", "highest", "multiply"};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(resolveItems[i], RadioGroup1);
        item->setGeometry(8, 18 + 22 * i, 124, 20);
        // The button id is the resolve mode itself: readControls stores checkedId unchanged, so
        // reordering the labels changes what each one selects.
        RadioGroup1Items->addButton(item, i);
    }
    RadioGroup1Items->button(0)->setChecked(true);
    connect(RadioGroup1Items, &QButtonGroup::idClicked, this, [this](int) { RadioGroup1Click(); });

    GroupBox3 = placedGroup("GroupBox3", "Include", GroupBox1, 154, 18, 140, 88);
    CheckListBox1 = new QListWidget(GroupBox3);
    CheckListBox1->setObjectName("CheckListBox1");
    CheckListBox1->setGeometry(6, 18, 128, 46);
    // itemChanged also fires for changes made by code, so code that fills or ticks this list
    // blocks its signals first.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { CheckListBox1Click(); });
    InvertYBox = new QCheckBox("Invert Y (DirectX)", GroupBox3);
    InvertYBox->setObjectName("InvertYBox");
    InvertYBox->setGeometry(6, 66, 130, 20);
    // clicked comes from user input and not from setChecked, so FormActivate can set the box
    // without starting a refresh before a face is prepared.
    connect(InvertYBox, &QCheckBox::clicked, this, &TForm4::InvertYBoxClick);

    GroupBox4 = placedGroup("GroupBox4", "Resource", GroupBox1, 6, 108, 140, 152);
    ResourceOut = placedPaintBox("ResourceOut", GroupBox4, 6, 18, 128, 128);
    ResourceOut->onPaint = [this] { ResourceOutPaint(); };
    ResourceOut->onMouseDown = [this](int x, int y) { Image1MouseDown(x, y); };
    ResourceOut->onMouseMove = [this](int x, int y) { Image1MouseMove(x, y); };
    ResourceOut->onMouseUp = [this](int x, int y) { Image1MouseUp(x, y); };

    GroupBox5 = placedGroup("GroupBox5", "Visualization", GroupBox1, 154, 108, 140, 152);
    BumpOut = placedPaintBox("BumpOut", GroupBox5, 6, 18, 128, 128);
    BumpOut->onPaint = [this] { BumpOutPaint(); };

    GroupBox6 = placedGroup("GroupBox6", "MapEmulation", GroupBox1, 6, 262, 288, 152);
    MapOut = placedPaintBox("MapOut", GroupBox6, 4, 18, 280, 130);
    MapOut->onPaint = [this] { MapOutPaint(); };

    GroupBox2 = new QGroupBox("Profile", page);
    GroupBox2->setObjectName("GroupBox2");
    auto* profileLayout = new QVBoxLayout(GroupBox2);
    profileLayout->setContentsMargins(2, 2, 2, 2);
    auto* scaleRow = new QHBoxLayout();
    auto* scaleLabel = new QLabel("Height scale:", GroupBox2);
    HeightScaleBox = new QDoubleSpinBox(GroupBox2);
    HeightScaleBox->setObjectName("HeightScaleBox");
    HeightScaleBox->setDecimals(2);
    HeightScaleBox->setRange(0.0, 10000.0);
    HeightScaleBox->setKeyboardTracking(false);  // a typed number counts once it is complete
    scaleLabel->setBuddy(HeightScaleBox);
    scaleRow->addWidget(scaleLabel);
    scaleRow->addWidget(HeightScaleBox);
    scaleRow->addStretch(1);
    profileLayout->addLayout(scaleRow);
    connect(HeightScaleBox, &QDoubleSpinBox::valueChanged, this, &TForm4::HeightScaleBoxChange);
    PaintBox1 = new CImagePaintBox(GroupBox2);
    PaintBox1->setObjectName("PaintBox1");
    PaintBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    PaintBox1->onPaint = [this] { PaintBox1Paint(); };
    PaintBox1->onMouseDown = [this](int x, int y) { PaintBox1MouseDown(x, y); };
    PaintBox1->onMouseMove = [this](int x, int y) { PaintBox1MouseMove(x, y); };
    PaintBox1->onMouseUp = [this](int x, int y) { PaintBox1MouseUp(x, y); };
    profileLayout->addWidget(PaintBox1);
    pageLayout->addWidget(GroupBox2, 1);
    // Connected only now: adding the first tab already changes the current index, and
    // TabControl1Change reads controls that did not exist at that point.
    connect(TabControl1, &QTabBar::currentChanged, this, [this](int) { TabControl1Change(); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(41);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(8, 6, 8, 6);
    Button1 = new QPushButton("OK", Panel1);
    Button1->setObjectName("Button1");
    CheckBox1 = new QCheckBox("Force NonBorderSensitive", Panel1);
    CheckBox1->setObjectName("CheckBox1");
    Button2 = new QPushButton("Abort", Panel1);
    Button2->setObjectName("Button2");
    panelLayout->addWidget(Button1);
    panelLayout->addSpacing(16);
    panelLayout->addWidget(CheckBox1);
    panelLayout->addStretch(1);
    panelLayout->addWidget(Button2);
    outer->addWidget(Panel1);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm4::CheckBox1Click);
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormActivate reads the texture, the face and the mode from normalMapParameters, so the
    // caller has to fill them in before showing the window.
    FormActivate();
}

// A single chosen face wins over the tab strip: with editFace 2 the only tab reads "1", yet 2 is
// returned. For a whole texture the tab index is the face index, as FormActivate adds one tab per
// face in order. Without a current tab Qt reports -1, which becomes face 0.
uint32_t TForm4::currentFaceIndex() const {
    const uint16_t editFace = normalMapParameters.editFace;
    if (editFace != SNormalMapParameters::AllFaces) return editFace;
    return uint32_t(std::max(0, TabControl1->currentIndex()));
}

// Null covers a missing texture, an index past its faces and a face without pixels or with a zero
// side. prepareFace then works on emptyFace, and drawProfile leaves its box black.
const CImage* TForm4::currentImage() const {
    const CTexture* texture = normalMapParameters.editTexture;
    const uint32_t index = currentFaceIndex();
    if (!texture || index >= texture->faceCount) return nullptr;
    const CImage* image = texture->faces[index].image;
    if (!image || !image->data || image->width == 0 || image->height == 0) return nullptr;
    return image;
}

bool TForm4::borderSensitive() const {
    const CTexture* texture = normalMapParameters.editTexture;
    return texture && IsBorderSensitive(*texture, CheckBox1->isChecked());
}

// Gathers the controls into temporary and passes them on to normalMapParameters. Only channels
// that have a row in the list are updated: channel 3 unticked on one face stays unticked after a
// visit to a one-channel face. With no radio button checked the id is -1, which becomes mode 0.
void TForm4::readControls() {
    for (int i = 0; i < CheckListBox1->count() && i < 256; ++i)
        temporary.include[i] = CheckListBox1->item(i)->checkState() == Qt::Checked;
    temporary.resolveMode = uint8_t(std::max(0, RadioGroup1Items->checkedId()));
    std::copy(temporary.include, temporary.include + 255, normalMapParameters.include);
    normalMapParameters.resolveMode = temporary.resolveMode;
    normalMapParameters.heightScale = temporary.heightScale;
}

void TForm4::FormActivate() {
    SNormalMapParameters& p = normalMapParameters;
    p.light.normalize();
    std::fill(std::begin(temporary.include), std::end(temporary.include), true);
    std::fill(std::begin(p.include), std::end(p.include), true);
    temporary.profileRow = 64;
    // The height scale and the convention of the last OK, also from an earlier run.
    const SRememberedMapSettings remembered = RememberedMapSettings(p.normalMode);
    temporary.heightScale = remembered.heightScale;
    p.heightScale = remembered.heightScale;
    // The remembered convention may be absent; the one already in the parameters then stays.
    if (remembered.invertY) p.invertY = *remembered.invertY;
    {
        // Height maps cap the scale as the handle does.
        const QSignalBlocker quiet(HeightScaleBox);
        // Lowering the maximum clamps the shown value and would signal a change, hence the
        // blocker. The limit also has to precede showHeightScale: after a height-map run a
        // remembered 300 would otherwise be cut to 255.
        HeightScaleBox->setMaximum(p.normalMode ? 10000.0 : 255.0);
    }
    showHeightScale();
    // The convention stays as last chosen; it means nothing for height maps.
    InvertYBox->setChecked(p.invertY);
    InvertYBox->setEnabled(p.normalMode);
    setWindowTitle(p.normalMode ? "Create NormalMap" : "Create HeightMap");

    {
        // Removing and adding tabs moves the current index, and each move would run
        // TabControl1Change on a half-built strip.
        const QSignalBlocker quiet(TabControl1);
        while (TabControl1->count() > 0) TabControl1->removeTab(0);
        if (p.editFace != SNormalMapParameters::AllFaces || !p.editTexture) {
            TabControl1->addTab("1");
        } else {
            for (uint32_t i = 0; i < p.editTexture->faceCount; ++i) TabControl1->addTab(QString::number(i + 1));
        }
        TabControl1->setCurrentIndex(0);
    }
    // The ticks of the list carry into `include` when the face is loaded; start them all set.
    {
        const QSignalBlocker quiet(CheckListBox1);
        for (int i = 0; i < CheckListBox1->count(); ++i) CheckListBox1->item(i)->setCheckState(Qt::Checked);
    }
    prepareFace();
    drawProfile();
    refreshAll();
    CheckBox1->setEnabled(p.editTexture && p.editTexture->faceCount == 6 && p.normalMode);
}

void TForm4::prepareFace() {
    const CImage* found = currentImage();
    const CImage& face = found ? *found : emptyFace();
    // Rows are counted in face pixels, so a row kept from a taller face may not exist here: row 64
    // on a face 32 high becomes 16.
    if (temporary.profileRow >= face.height) temporary.profileRow = face.height / 2;

    // Has to run before the list is cleared: it saves the ticks of the outgoing rows, which the
    // new rows take over below.
    readControls();
    {
        const QSignalBlocker quiet(CheckListBox1);
        CheckListBox1->clear();
        // A face of one or two channels is grey, with alpha in its second.
        static const char* const colour[4] = {" (red)", " (green)", " (blue)", " (alpha)"};
        static const char* const grey[2] = {" (grey)", " (alpha)"};
        for (uint32_t c = 0; c < face.channels; ++c) {
            QString line = QString::number(c);
            // With one or two channels c is at most 1 and stays within grey; from the fifth
            // channel of a larger face on, the number stands alone.
            if (face.channels <= 2) line += grey[c];
            else if (c < 4) line += colour[c];
            auto* item = new QListWidgetItem(line, CheckListBox1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(temporary.include[c] ? Qt::Checked : Qt::Unchecked);
        }
    }

    // Two sizes of the same face: preview feeds the resource picture, the curve, the normals and
    // the bump view, while relief is used by renderRelief alone.
    temporary.preview.assign(face);
    temporary.relief.assign(face);
    stepTowards(temporary.preview, PreviewSide, PreviewSide);
    stepTowards(temporary.relief, ReliefSide, ReliefSide);

    CImage board;
    makeResourceImage(temporary.preview, board);
    temporary.resourceBitmap = ScreenImage(board);
    // Preview pixels per face pixel, measured on the width. toggleProfileLine multiplies a row by
    // it and Image1MouseMove divides by it, so the line follows the mouse only while both use the
    // same value.
    temporary.rowScale = float(PreviewSide) / float(face.width);

    drawResource();
    drawProfile();
    BumpOutPaint();
}

// Draws the row marker by XOR, so a second call with the same row and scale erases it; the old row
// must be toggled off before profileRow or rowScale changes under a visible line. Rows count
// upwards from the bottom: row 0 lies at y 127, and row 64 at a rowScale of 0.5 lies at 127 - 32 =
// 95.
void TForm4::toggleProfileLine() {
    const int y = int(std::trunc(127.0f - float(temporary.profileRow) * temporary.rowScale));
    ResourceOut->xorHorizontalLine(y, 0, 128);
}

void TForm4::drawResource() {
    // The picture goes first and covers the previous line; toggling before it would lose the
    // marker.
    ResourceOut->drawImage(temporary.resourceBitmap);
    toggleProfileLine();
}

void TForm4::drawProfile() {
    readControls();
    const CImage* face = currentImage();
    // Divides the row further down, so it must not be 0: currentImage refuses a face of zero
    // width, and 1 serves when there is no face.
    temporary.faceWidth = face ? face->width : 1;
    QImage& canvas = PaintBox1->canvas;
    // Before the window has been laid out the box has no canvas yet; it is drawn once it has.
    if (canvas.isNull()) return;
    canvas.fill(Qt::black);
    // The loop below reads PreviewSide columns and a row up to PreviewSide - 1, so a preview of
    // any other size leaves the box black.
    if (!face || temporary.preview.width != PreviewSide || temporary.preview.height != PreviewSide) {
        PaintBox1->update();
        return;
    }
    const int boxWidth = canvas.width(), boxHeight = canvas.height();
    // Twice the scale puts the handle at mid-height: a scale of 10 gives a top of 20. During a
    // drag the top stays fixed, or the range would shift under the mouse. The floor of 1 keeps the
    // division for k valid when the scale is 0.
    if (!profileDragging) temporary.profileTop = std::max(2.0f * temporary.heightScale, 1.0f);
    // Box pixels per unit of height: the box's height spans 0 to profileTop, whatever the face's size.
    const double k = double(boxHeight) / double(temporary.profileTop);

    // The profile row of the preview; a face taller than wide would otherwise read above it.
    const uint32_t previewRow =
        std::min<uint64_t>(uint64_t(temporary.profileRow) * PreviewSide / temporary.faceWidth, PreviewSide - 1);
    QPolygon curve;
    for (uint32_t j = 0; j < PreviewSide; ++j) {
        const float h = heightAt(temporary.preview, j, previewRow);
        // Canvas y grows downwards, so heights are taken off the bottom edge.
        curve << QPoint(screenCoordinate(double(j) * boxWidth / double(PreviewSide)),
                        boxHeight - screenCoordinate(double(h) * k));
    }
    QPainter painter(&canvas);
    painter.setPen(Qt::white);
    painter.drawPolyline(curve);
    const int handle = screenCoordinate(double(boxHeight) - double(temporary.heightScale) * k);
    painter.drawLine(0, handle, boxWidth, handle);
    PaintBox1->update();
}

void TForm4::computeNormalPreview() {
    // Brings the ticks, the mode and the scale in normalMapParameters up to date before the map is
    // written.
    readControls();
    writeNormalMap(temporary.preview, currentFaceIndex(), borderSensitive(), temporary.normalPreview);
}

// Lights the normals already in normalPreview and computes none, so computeNormalPreview must have
// run for the current face.
void TForm4::rebuildBumpMap() {
    if (temporary.normalPreview.width != PreviewSide || temporary.normalPreview.height != PreviewSide)
        throw new CException("normal_map_editor.cpp", "rebuildBumpMap", 132, "dimension mismatch");
    CImage bump;
    renderBumpImage(temporary.normalPreview, temporary.preview, normalMapParameters.light, bump);
    temporary.bumpBitmap = ScreenImage(bump);
    BumpOutPaint();
}

// Only fills mapBitmap; MapOutPaint puts it on screen. It reads normalPreview as well, so it too
// follows computeNormalPreview.
void TForm4::renderRelief() {
    CImage map;
    renderReliefImage(temporary.relief, temporary.normalPreview, normalMapParameters.light, map, UsableCores());
    temporary.mapBitmap = ScreenImage(map);
}

// The normals come first because both views are lit from them. The curve and handle are not
// redrawn here, so callers that change them also call drawProfile.
void TForm4::refreshAll() {
    computeNormalPreview();
    rebuildBumpMap();
    BumpOutPaint();
    renderRelief();
    MapOutPaint();
}

// Shows the last finished bitmap without computing anything, which keeps repaints cheap.
void TForm4::BumpOutPaint() { BumpOut->drawImage(temporary.bumpBitmap); }

void TForm4::MapOutPaint() { MapOut->drawImage(temporary.mapBitmap); }

void TForm4::TabControl1Change() {
    // Until this has run, temporary still holds the previous tab's face, and the refresh would
    // show that one.
    prepareFace();
    refreshAll();
    drawProfile();
}

void TForm4::RadioGroup1Click() {
    refreshAll();
    drawProfile();
}

void TForm4::CheckListBox1Click() {
    bool anyTicked = false;
    for (int i = 0; i < CheckListBox1->count(); ++i) anyTicked |= CheckListBox1->item(i)->checkState() == Qt::Checked;
    // At least one channel stays ticked: unticking the last one ticks channel 0, even if that was
    // the one just cleared. Without the blocker, setCheckState would call this method again from
    // within itself.
    if (!anyTicked && CheckListBox1->count() > 0) {
        const QSignalBlocker quiet(CheckListBox1);
        CheckListBox1->item(0)->setCheckState(Qt::Checked);
    }
    refreshAll();
    drawProfile();
}

void TForm4::CheckBox1Click() {
    computeNormalPreview();
    rebuildBumpMap();
    BumpOutPaint();
}

void TForm4::InvertYBoxClick() {
    // Stored directly, since readControls does not carry this box.
    normalMapParameters.invertY = InvertYBox->isChecked();
    refreshAll();
}

void TForm4::showHeightScale() {
    // An unblocked setValue would call HeightScaleBoxChange with the value rounded to the box's
    // two decimals, so a dragged 3.14159 would be stored as 3.14 and everything redrawn.
    const QSignalBlocker quiet(HeightScaleBox);
    HeightScaleBox->setValue(double(temporary.heightScale));
}

void TForm4::HeightScaleBoxChange(double value) {
    // temporary holds the lasting copy: readControls writes it over the parameter, so setting the
    // parameter alone would be undone by the next redraw.
    temporary.heightScale = float(value);
    normalMapParameters.heightScale = float(value);
    drawProfile();
    refreshAll();
}

void TForm4::Image1MouseDown(int, int) { resourceDragging = true; }

void TForm4::Image1MouseMove(int, int y) {
    if (!resourceDragging) return;
    toggleProfileLine();
    // The inverse of toggleProfileLine: with a rowScale of 0.5, y 95 gives 32 and so row 64. The
    // clamp keeps a drag that leaves the box at its first or last line.
    const int a = std::clamp(128 - 1 - y, 0, 127);
    temporary.profileRow = uint32_t(std::trunc(float(a) / temporary.rowScale));
    toggleProfileLine();
    drawProfile();
}

void TForm4::Image1MouseUp(int x, int y) {
    if (!resourceDragging) return;
    // The release position is applied while the drag flag is still set, as Image1MouseMove ignores
    // calls without it.
    Image1MouseMove(x, y);
    resourceDragging = false;
}

void TForm4::PaintBox1MouseDown(int, int) { profileDragging = true; }

// The inverse of the handle position in drawProfile: in a box 200 high with a profileTop of 20, y
// 50 gives 20 * 150 / 200 = 15. Below the bottom edge the scale stops at 0; above the top edge it
// grows past profileTop, up to 255 for height maps. A box without a canvas counts as one pixel
// high, which avoids dividing by zero.
void TForm4::setHeightScaleFromMouse(int y) {
    const float boxHeight = float(std::max(1, PaintBox1->canvas.height()));
    float scale = temporary.profileTop * (boxHeight - float(y)) / boxHeight;
    if (scale < 0) scale = 0;
    if (!normalMapParameters.normalMode && scale > 255) scale = 255;
    temporary.heightScale = scale;
    normalMapParameters.heightScale = scale;
    showHeightScale();
}

void TForm4::PaintBox1MouseMove(int, int y) {
    if (!profileDragging) return;
    setHeightScaleFromMouse(y);
    drawProfile();
    // The normals and the relief are not recomputed during the drag; they wait for refreshAll on
    // release.
    if (!normalMapParameters.normalMode) {
        rebuildBumpMap();
        BumpOutPaint();
    }
}

void TForm4::PaintBox1MouseUp(int, int y) {
    if (profileDragging) {
        // Measured against the profileTop of the drag, so it has to come before drawProfile picks
        // a new one: a final scale of 15 makes the top 30 and returns the handle to mid-height.
        setHeightScaleFromMouse(y);
        profileDragging = false;  // the box's range follows the new scale
        drawProfile();
        refreshAll();
    }
    profileDragging = false;
}

void TForm4::Button1Click() {
    readControls();
    // Whole cube maps take seconds: the window stays drawn, and closed to a second click, meanwhile.
    const bool border = borderSensitive();
    // Disabling the dialog also locks the other controls, so the user cannot change the parameters
    // while the faces are made from them. Both the cancelled and the finished path enable it
    // again.
    setEnabled(false);
    try {
        // The border flag was read from the check box beforehand and is captured by value, so the
        // work does not need the dialog's widgets.
        RunWork(normalMapParameters.normalMode ? "Create NormalMap" : "Create HeightMap", WorkCancel::Offered, [border] { generateFaces(border); });
    } catch (const CWorkCancelled&) {
        // Nothing was stored yet: the window stays open with its settings, to try again or leave.
        normalMapOutput.count = 0;
        setEnabled(true);
        return;
    }
    setEnabled(true);
    // Remembered only once the faces are made, so a cancelled run or Abort does not change the
    // settings the next FormActivate starts from.
    RememberMapSettings(normalMapParameters.normalMode, normalMapParameters.heightScale,
                        normalMapParameters.invertY);
    done(1);
}

// CreateDerivedMaps stores results only for 1, so -1 leaves the document as it was.
void TForm4::Button2Click() { done(-1); }
